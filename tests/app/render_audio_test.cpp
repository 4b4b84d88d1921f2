// The renderer's audio channel volume sliders: built per output channel,
// linked, kept in the settings across rebuilds, and handed to the audio
// manager every frame.
#include <string>
#include <vector>

#include "controls/audio_slider.h"
#include "controls/transform_set.h"
#include "jack_dummy_server.h"
#include "media/audio_devices.h"
#include "media/audio_manager.h"
#include "render_fixture.h"

namespace zvr_rtest {
namespace {

class RenderAudio : public render_fixture {
 protected:
  void TearDown() override {
    // The switch is global and one test ends with it off; left so, the sliders of the next test
    // would not be linked.
    transformset_linking_enabled = true;
    render_fixture::TearDown();
  }
  // Reads what the settings hold for a channel counted from 0, so section audiocontrol_0 belongs
  // to "Audio Channel 1". The default of -1 lies below any volume and marks a value that is
  // missing.
  double stored(int channel) {
    const std::string section = "/render/audiocontrol_" + std::to_string(channel);
    return cfg().get_double(section.c_str(), "Volume", -1.0);
  }
  static std::vector<float> volumes(const zvr_render& r) {
    std::vector<float> v;
    for (const auto& s : r.audio_sliders) v.push_back(s->getValue());
    return v;
  }
  // Gives each slider its own value. With linking on, setting the second slider would shift the
  // first one again, so the link is off during the loop. More values than sliders make at() throw.
  static void set_unlinked(zvr_render& r, const std::vector<float>& v) {
    transformset_linking_enabled = false;
    for (std::size_t i = 0; i < v.size(); ++i) r.audio_sliders.at(i)->setValue(v[i]);
    transformset_linking_enabled = true;
  }
};

TEST_F(RenderAudio, StereoGivesTwoFullVolumeSlidersWrittenToTheSettings) {
  zvr_render& r = make_render();
  r.set_audio_channel_count(2);
  ASSERT_EQ(r.audio_sliders.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const zvr_audioslider& s = *r.audio_sliders[static_cast<std::size_t>(i)];
    EXPECT_EQ(s.label, wxString::Format("Audio Channel %d", i + 1));
    EXPECT_FLOAT_EQ(s.getValue(), 1.0f);
    EXPECT_FLOAT_EQ(s.getDefaultValue(), 1.0f);
    EXPECT_EQ(s.level, 0.0);
    EXPECT_FALSE(s.parent) << "the sliders do not notify the renderer";
    // The set counts the other sliders and not the slider itself: one for two channels, three for
    // four.
    EXPECT_EQ(s.get_transformset().size(), 1u) << "linked with the other one";
    EXPECT_DOUBLE_EQ(stored(i), 1.0) << "a first start writes the default back";
  }
  EXPECT_LT(stored(2), 0.0) << "no section for a channel that is not there";
}

TEST_F(RenderAudio, LinkedSlidersMoveTogetherUnlessAltIsHeld) {
  zvr_render& r = make_render();
  r.set_audio_channel_count(2);
  set_unlinked(r, {1.0f, 0.6f});
  r.audio_sliders[0]->setValue(0.8f);
  // The first slider goes from 1.0 to 0.8, and the same change of -0.2 takes the second from 0.6
  // to 0.4.
  EXPECT_NEAR(r.audio_sliders[1]->getValue(), 0.4f, 1e-6);

  set_unlinked(r, {1.0f, 0.6f});
  transformset_linking_enabled = false;  // what the canvas sets while Alt is held
  r.audio_sliders[0]->setValue(0.8f);
  EXPECT_NEAR(r.audio_sliders[1]->getValue(), 0.6f, 1e-6);
}

TEST_F(RenderAudio, RebuildKeepsTheVolumesOfTheChannelsThatStay) {
  // Both values are in the settings before the channels they belong to exist, so they are read
  // when the count grows to 4.
  cfg().set_double("/render/audiocontrol_2", "Volume", 0.25);
  cfg().set_string("/render/audiocontrol_3", "Volume", "loud");  // not a number
  zvr_render& r = make_render();
  r.set_audio_channel_count(2);
  set_unlinked(r, {0.3f, 0.7f});
  // The address tells a kept slider from a rebuilt one with the same volume.
  zvr_audioslider* const first = r.audio_sliders[0].get();

  r.set_audio_channel_count(2);
  EXPECT_EQ(r.audio_sliders[0].get(), first) << "the same count rebuilds nothing";

  r.set_audio_channel_count(4);
  const std::vector<float> four = volumes(r);
  ASSERT_EQ(four.size(), 4u);
  EXPECT_NEAR(four[0], 0.3f, 1e-6);
  EXPECT_NEAR(four[1], 0.7f, 1e-6);
  EXPECT_NEAR(four[2], 0.25f, 1e-6) << "its stored value";
  EXPECT_FLOAT_EQ(four[3], 1.0f) << "no number reads as full volume";
  EXPECT_DOUBLE_EQ(stored(3), 1.0) << "and is written back";
  EXPECT_EQ(r.audio_sliders[0]->get_transformset().size(), 3u) << "all four linked";

  // Dropping the sliders must store their volumes first, or 0.7 would be lost here.
  r.set_audio_channel_count(0);
  EXPECT_TRUE(r.audio_sliders.empty());
  EXPECT_NEAR(stored(1), 0.7, 1e-6);

  r.set_audio_channel_count(1);
  r.audio_sliders[0]->setValue(0.45f);
  // No frame or rebuild follows the change to 0.45, so the destructor alone can have written it.
  render_.reset();
  EXPECT_NEAR(stored(0), 0.45, 1e-6) << "the destructor stores the volumes";
}

TEST_F(RenderAudio, WithoutAnAudioManagerTheFrameCarriesNoSliders) {
  // Another holder of the manager would keep it alive, and the exchange would then take its other
  // path.
  ASSERT_FALSE(Singleton<zvr_audiomanager>::exists());
  zvr_render& r = make_render();
  r.set_audio_channel_count(2);
  begin_frame(64, 64);
  r.exchange_audio_channels();
  // The two sliders built above are dropped again, since no manager means no output channels.
  EXPECT_TRUE(r.audio_sliders.empty());
  EXPECT_FALSE(Singleton<zvr_audiomanager>::exists()) << "none is made from inside a frame";
}

// The exchange with a real stream: JACK's dummy device, two channels.
TEST_F(RenderAudio, FrameExchangeHandsTheSliderValuesToTheStream) {
  const zvr_test::jack_dummy_server& jack = zvr_test::shared_jack_server();
  if (!jack.running()) GTEST_SKIP() << "no paced audio device: " << jack.why_not();
  {
    // The accessor keeps the manager alive for this block; the check after the closing brace
    // relies on it being the last holder.
    SingletonAccessor<zvr_audiomanager> audio;
    // Stays -1 when no output belongs to JACK, which the assertion below turns into a failure
    // before the index is used.
    int out = -1;
    const std::vector<t_audiodevice>& outputs = audio->devices().outputs();
    for (std::size_t i = 0; i < outputs.size(); ++i)
      if (audio->host_api_name(outputs[i]) == L"JACK Audio Connection Kit") out = static_cast<int>(i);
    ASSERT_GE(out, 0);
    ASSERT_EQ(audio->open_stream(out, 48000.0, 0.1, -1), 0);
    ASSERT_EQ(audio->output_channel_count(), 2);

    zvr_render& r = make_render();
    r.set_box(0.0f, 0.0f, 5.0f, 5.0f);
    begin_frame(64, 64);
    // The slider count comes from the stream here: nobody calls set_audio_channel_count(), yet two
    // sliders appear.
    r.exchange_audio_channels();
    ASSERT_EQ(r.audio_sliders.size(), 2u);
    EXPECT_EQ(r.audio_sliders[1]->label, "Audio Channel 2");
    EXPECT_FLOAT_EQ(audio->gain(0), 1.0f);

    // Two different values show that each slider reaches its own channel and that the link does
    // not mix them.
    set_unlinked(r, {0.0f, 0.5f});
    r.exchange_audio_channels();
    EXPECT_FLOAT_EQ(audio->gain(0), 0.0f) << "silenced from the next buffer on";
    EXPECT_FLOAT_EQ(audio->gain(1), 0.5f);
    EXPECT_GT(r.audio_sliders[0]->screen_rect.y2, r.audio_sliders[0]->screen_rect.y1) << "drawn";
    // The renderer goes first, while the manager and its stream still exist.
    render_.reset();
    audio->close_stream();
  }
  EXPECT_FALSE(Singleton<zvr_audiomanager>::exists());
}

}  // namespace
}  // namespace zvr_rtest
