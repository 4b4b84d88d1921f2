// How a layer reacts: fade-in, its buttons, the mouse, OSC commands to its
// address and the motor-fader feedback.
#include <oscpack/osc/OscOutboundPacketStream.h>
#include <oscpack/osc/OscReceivedElements.h>

#include "osc_request.h"

#include <string>
#include <utility>
#include <vector>

#include "../net/udp_listener.h"
#include "layer_fixture.h"
#include "log_capture.h"
#include "net/osc_module.h"

namespace zvr_stest {
namespace {

// A received OSC message to the first layer of the first track.
template <class... A>
osc_request t_request(A... args) {
  return osc_request("/zvr/track/1/layer/1", args...);
}

class LayerCommands : public layer_fixture {
 protected:
  void TearDown() override {
    // The Delete test forces Alt to 1 and leaves it so; the override is not part of the fixture
    // and would reach later tests unless withdrawn here.
    zvr_pivot::force_alt_for_tests(-1);
    layer_fixture::TearDown();
  }
  // The opacity's ramp applied at a frame time, as the widget core does every frame.
  static float opacity_at(zvr_layer& l, double ms) {
    // The frame time goes first: run_routes takes the ramp's value from it, so the other order
    // would read the previous frame's opacity.
    set_frame_time(ms);
    l.opacity_slider.run_routes();
    return l.opacity();
  }
};

TEST_F(LayerCommands, FadeInRisesOverFrameTime) {
  zvr_layer& l = make_layer();
  l.opacity_slider.setValue(0.8f);
  set_frame_time(10000.0);
  l.start_fade_in(100);
  EXPECT_FLOAT_EQ(l.opacity(), 0.8f) << "100 ms or less does nothing";
  EXPECT_EQ(l.opacity_slider.get_value_ramp().mode, 0);

  // The opacity at the call becomes the ramp's target, and the ramp starts from 0 at frame time
  // 10000: after 50 of 200 ms it is 0.8 * 50 / 200 = 0.2, after 150 ms 0.6.
  l.start_fade_in(200);
  EXPECT_FLOAT_EQ(l.opacity(), 0.0f);
  EXPECT_NEAR(opacity_at(l, 10050.0), 0.2f, 1e-4f);
  EXPECT_NEAR(opacity_at(l, 10150.0), 0.6f, 1e-4f);
  EXPECT_NEAR(opacity_at(l, 10200.0), 0.8f, 1e-6f);
  EXPECT_EQ(l.opacity_slider.get_value_ramp().mode, 0) << "over at the end";

  cfg().set_int("/windows/misc/", "layer_default_fadein", 1000);
  set_frame_time(20000.0);
  // -33 takes the duration from layer_default_fadein, here 1000 ms. The earlier fade ended on 0.8,
  // so halfway, at 20500, the opacity is 0.4.
  l.start_fade_in(-33);
  EXPECT_NEAR(opacity_at(l, 20500.0), 0.4f, 1e-4f);
}

TEST_F(LayerCommands, ButtonsActOnlyOnALayerWithClip) {
  zvr_layer& l = make_layer();
  l.scale_slider.setValue(0.7f);
  // Child 0 is the Reset button. The 0.7 set before differs from the 0.2 a reset gives, so an
  // ignored press and an obeyed one can be told apart.
  l.child_changed(0, 0, 0, 1);
  EXPECT_FLOAT_EQ(l.scale_slider.getValue(), 0.7f) << "no clip: Reset ignored";
  t_widget_mouse_event e{};
  e.kind = 2;
  l.on_mouse(e);
  EXPECT_FLOAT_EQ(l.scale_slider.getValue(), 0.2f) << "a double click resets without clip";

  zvr_clip& c = make_clip();
  l.set_clip(zvr_wptr<zvr_clip>(&c));
  l.scale_slider.setValue(0.7f);
  l.child_changed(0, 0, 0, 1);
  EXPECT_FLOAT_EQ(l.scale_slider.getValue(), 0.2f);
}

TEST_F(LayerCommands, DeleteButtonRemovesAtOnceOrAfterAFade) {
  zvr_layer& l = make_layer();
  zvr_clip& c = make_clip();
  l.set_clip(zvr_wptr<zvr_clip>(&c));
  std::vector<zvr_layer*> removed;
  int cleared = 0;
  // The link only records the pointer, so l stays alive in the fixture and can be deleted again in
  // the next steps.
  layer_links().remove_layer = [&](const zvr_wptr<zvr_layer>& p) { removed.push_back(p.get()); };
  layer_links().clear_active_track = [&] { ++cleared; };

  cfg().set_int("/windows/misc/", "layer_default_fadein", 100);
  l.child_changed(10, 0, 0, 1);
  EXPECT_EQ(removed, std::vector<zvr_layer*>{&l});

  removed.clear();
  cfg().set_int("/windows/misc/", "layer_default_fadein", 101);
  l.opacity_slider.setValue(1.0f);
  set_frame_time(5000.0);
  l.child_changed(10, 0, 0, 1);
  EXPECT_TRUE(removed.empty()) << "fades first";
  // 50.5 ms is half of 101 ms, so the opacity is halfway from 1.0 down to 0.
  EXPECT_NEAR(opacity_at(l, 5050.5), 0.5f, 1e-3f);
  l.child_changed(12, 0, 0, 0);  // the condition's call when the fade is over
  EXPECT_EQ(removed, std::vector<zvr_layer*>{&l});

  zvr_pivot::force_alt_for_tests(1);
  l.child_changed(10, 0, 0, 1);
  EXPECT_EQ(cleared, 1);
}

TEST_F(LayerCommands, DraggingMovesThePictureWithTheMouse) {
  zvr_layer& l = make_layer();
  t_widget_mouse_event e{};
  e.rect_x1 = 100;
  e.rect_x2 = 300;
  e.rect_y1 = 0;
  e.rect_y2 = 100;
  e.kind = 0;
  e.x = 100;
  e.y = 50;
  l.on_mouse(e);
  e.kind = -1;
  e.x = 300;  // the full width to the right
  l.on_mouse(e);
  EXPECT_FLOAT_EQ(l.translation_x_slider.getValue(), 0.0f);
  // Going back half the width, 100 pixels, raises the slider by 0.25: it runs against the mouse,
  // at half its range for a full width.
  e.x = 200;
  l.on_mouse(e);
  EXPECT_FLOAT_EQ(l.translation_x_slider.getValue(), 0.25f);
  // At that rate another 1200 pixels, six widths, would add 3.0 to the 0.25.
  e.x = -1000;
  l.on_mouse(e);
  EXPECT_FLOAT_EQ(l.translation_x_slider.getValue(), 1.0f) << "stops at 1";
}

TEST_F(LayerCommands, FeedbackAddressesTurnEveryIndexIntoActive) {
  // The numbers after track and layer are replaced whole, so 12 and 16 leave no digit behind.
  // Digits in the last part, as in Slider7 or a bare 7, belong to the widget and stay; capitals
  // there turn to lower case.
  const std::pair<const char*, const char*> cases[] = {
      {"/zvr/track/1/layer/3/Opacity", "/zvr/track/active/layer/active/opacity"},
      {"/zvr/track/12/layer/3/Opacity", "/zvr/track/active/layer/active/opacity"},
      {"/zvr/track/2/layer/16/TranslationX", "/zvr/track/active/layer/active/translationx"},
      {"/zvr/track/10/layer/10/ScaleXY", "/zvr/track/active/layer/active/scalexy"},
      {"/zvr/track/1/layer/2/Slider7", "/zvr/track/active/layer/active/slider7"},
      {"/zvr/track/1/layer/2/7", "/zvr/track/active/layer/active/7"},
  };
  for (const auto& c : cases) EXPECT_EQ(motorfader_feedback_address(c.first), c.second) << c.first;

  zvr_layer& l = make_layer();
  std::vector<std::pair<std::string, float>> sent;
  layer_links().widget_path = [&](const zvr_widget& w) { return "/zvr/track/12/layer/10/" + w.label; };
  layer_links().send_midi_feedback = [&](const wxString& a, float v) { sent.emplace_back(a.ToStdString(), v); };
  l.send_feedback_values();
  EXPECT_TRUE(sent.empty()) << "motor faders off by default";
  cfg().set_bool("/io/midi/", "send_to_motorfader", true);
  l.opacity_slider.setValue(0.3f);
  l.send_feedback_values();
  // ASSERT, since sent[0] and sent[5] are read below. The order counts too: opacity goes first,
  // rotation last.
  ASSERT_EQ(sent.size(), 6u);
  EXPECT_EQ(sent[0].first, "/zvr/track/active/layer/active/opacity");
  EXPECT_FLOAT_EQ(sent[0].second, 0.3f);
  EXPECT_EQ(sent[5].first, "/zvr/track/active/layer/active/rotation");
}

TEST_F(LayerCommands, OscValuesAndLoadByPlace) {
  zvr_layer& l = make_layer();
  l.zvr_widget::setValue(0.5f);
  EXPECT_TRUE(l.receive_osc(t_request().message(), ""));
  EXPECT_FLOAT_EQ(l.getValue(), 0.0f) << "no argument sets 0";
  EXPECT_TRUE(l.receive_osc(t_request(0.25f).message(), ""));
  EXPECT_FLOAT_EQ(l.getValue(), 0.25f);
  EXPECT_FALSE(l.receive_osc(t_request("other").message(), ""));

  zvr_clip& before = make_clip();
  zvr_clip& preload = make_clip();
  zvr_clip& copy = make_clip();
  l.set_clip(zvr_wptr<zvr_clip>(&before));
  std::vector<int32_t> asked;
  // Places count from 1 in the message and from 0 in the link: 3.7 is cut to 3 and asks for place
  // 2.
  layer_links().preload_clip = [&](int32_t place) {
    asked.push_back(place);
    return place == 2 ? zvr_wptr<zvr_clip>(&preload) : zvr_wptr<zvr_clip>();
  };
  // The layer must end up with the duplicate, not the preloaded clip itself, so the link answers
  // only for preload.
  layer_links().duplicate_clip = [&](const zvr_wptr<zvr_clip>& p) {
    return p.get() == &preload ? zvr_wptr<zvr_clip>(&copy) : zvr_wptr<zvr_clip>();
  };
  cfg().set_int("/windows/misc/", "repeatmode", 3);
  // The message ID is the first argument and is also passed on its own; the command word is then
  // the argument after it.
  EXPECT_TRUE(l.receive_osc(t_request("MSGID4", "load", 3.7f).message(), "MSGID4"));
  EXPECT_EQ(asked, std::vector<int32_t>{2});
  EXPECT_EQ(l.clip.get(), &copy);
  EXPECT_TRUE(shows(copy, l));
  EXPECT_TRUE(before.layers.empty());
  EXPECT_EQ(l.tiling_index(), 3);

  // 0 becomes place -1, for which the link gives an empty pointer; the layer is left without a
  // clip and drops out of copy's list.
  EXPECT_TRUE(l.receive_osc(t_request("load", 0).message(), ""));
  EXPECT_EQ(asked.back(), -1);
  EXPECT_EQ(l.clip.get(), nullptr);
  EXPECT_TRUE(copy.layers.empty());
}

TEST_F(LayerCommands, LoadOfANameThatDoesNotOpenKeepsTheClipAndSaysWhy) {
  zvr_layer& l = make_layer();
  zvr_clip& before = make_clip();
  l.set_clip(zvr_wptr<zvr_clip>(&before));
  int made = 0;
  layer_links().new_clip = [&](zvr_cached_media*) {
    ++made;
    return zvr_wptr<zvr_clip>();
  };
  zvr_test::log_capture log;
  // true means the command was recognised, not that the load succeeded.
  EXPECT_TRUE(l.receive_osc(t_request("load", "/nonexistent/zvr-layer-test.mov").message(), ""));
  EXPECT_EQ(l.clip.get(), &before);
  EXPECT_EQ(before.layers.size(), 1u) << "the clip still shows on the layer";
  EXPECT_EQ(made, 0);
  EXPECT_TRUE(log.contains("L001: Layer load error, cannot open media /nonexistent/zvr-layer-test.mov"));
}

class LayerPreview : public LayerCommands {
 protected:
  void SetUp() override {
    LayerCommands::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked here before going on.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(listener_.ok());
    // Before the module exists, as the start-up has them.
    for (const char* section : {"/osc/sending/", "/osc/sendingreply/", "/osc/broadcast/"})
      cfg().set_string(section, "address", "127.0.0.1");
    cfg().set_int("/osc/sendingreply/", "port", listener_.port());
    cfg().set_bool("/osc/", "sendingreply", true);
    osc_ = std::make_unique<zvr_osc>();
    set_osc_module(osc_.get());
  }
  void TearDown() override {
    // The global pointer is cleared before the module it points to is destroyed; the layers and
    // clips go after both.
    set_osc_module(nullptr);
    osc_.reset();
    LayerCommands::TearDown();
  }
  zvr_test::udp_listener listener_;
  std::unique_ptr<zvr_osc> osc_;
};

TEST_F(LayerPreview, PreviewInAnyCaseRepliesWithAPicture) {
  zvr_layer& l = make_layer();
  zvr_clip& c = make_clip(true, true);
  l.set_clip(zvr_wptr<zvr_clip>(&c));
  EXPECT_TRUE(l.receive_osc(t_request("MSGID9", "PreView").message(), "MSGID9"));
  const std::vector<char> packet = listener_.receive(2000);
  ASSERT_FALSE(packet.empty());
  // oscpack's received classes point into the packet's bytes without copying them, so packet has
  // to outlive bundle, m and a.
  osc::ReceivedPacket received(packet.data(), static_cast<osc::osc_bundle_element_size_t>(packet.size()));
  ASSERT_TRUE(received.IsBundle());
  osc::ReceivedBundle bundle(received);
  osc::ReceivedMessage m(*bundle.ElementsBegin());
  EXPECT_STREQ(m.AddressPattern(), "/zvr/reply");
  auto a = m.ArgumentsBegin();
  ASSERT_TRUE(a->IsString());
  EXPECT_STREQ(a->AsString(), "MSGID9");
  EXPECT_EQ(l.preview_width(), 128);
}

}  // namespace
}  // namespace zvr_stest
