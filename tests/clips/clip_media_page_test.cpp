// The media page of a clip's settings panel: the information lines of a
// medium (checked against ffprobe for a real movie), when their buttons are
// made and refreshed, and what an open choice hides.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "clip_test_support.h"
#include "clips/clip_media_page.h"
#include "controls/integer_control.h"
#include "media/media_kinds.h"
#include "media/movie_media.h"
#include "movie_fixtures.h"
#include "test_environment.h"
#include "widget_frame.h"

namespace zvr_ctest {
namespace {

using ClipMediaPageTest = clip_test;

// Makes std::string copies so that expected lines can be written as plain literals and matched by
// prefix with rfind.
std::vector<std::string> narrow(const std::vector<wxString>& lines) {
  std::vector<std::string> out;
  for (const wxString& l : lines) out.push_back(l.ToStdString());
  return out;
}

TEST_F(ClipMediaPageTest, InformationLinesByWhatTheMediumDescribes) {
  fake_medium still(1, 40.0f);
  still.filename = wxFileName("/pics/a.png");
  still.width = 640;
  still.height = 480;
  // The rate is worked out from the frame duration: 1000 / 40 ms gives 25.00. The name line ends
  // in a space here because the second argument, an empty text, still follows the separator.
  EXPECT_EQ(narrow(media_info_lines(still, "")),
            (std::vector<std::string>{"Name:/pics/a.png ", "Size:640x480", "Length:1/25.00fps"}));

  // With a duration of 0 there is no rate to divide out. The line stays in the list as an empty
  // string, so the lines keep their positions.
  fake_medium unknown_rate(12, 0.0f);  // no frame duration: an empty length line
  unknown_rate.filename = wxFileName("/m/b.mov");
  EXPECT_EQ(narrow(media_info_lines(unknown_rate, "")),
            (std::vector<std::string>{"Name:/m/b.mov ", "Size:64x48", ""}));

  fake_medium movie(250, 40.0f, 6);
  movie.filename = wxFileName("/m/c.mov");
  movie.width = 1920;
  movie.height = 1080;
  movie.video_codec_name = "h264";
  movie.pixel_format_label = "yuv420p";
  // The text handed in is appended twice, to the name line and to the video line.
  EXPECT_EQ(narrow(media_info_lines(movie, "decoder 2")),
            (std::vector<std::string>{"Name:/m/c.mov decoder 2", "Size:1920x1080", "Length:250/25.00fps",
                                      "Video:h264 / yuv420p decoder 2"}));

  movie.audio_codec_name = "AAC (Advanced Audio Coding)";
  movie.channel_count = 2;
  movie.sample_rate = 48000;
  movie.audio_bit_rate = 128000;
  // The duration is about 33.367 ms, which must come back as 29.97 after the division and the
  // rounding to two decimals.
  movie.frame_time = 1000.0f / 29.97f;
  const std::vector<std::string> lines = narrow(media_info_lines(movie, ""));
  // The sound description adds three lines to the four from before. The assertion stops the test
  // before the indexing below could run past the end.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[2], "Length:250/29.97fps");
  EXPECT_EQ(lines[4], "Audio:AAC (Advanced Audio Coding)");
  EXPECT_EQ(lines[5], "Channels:2 / 48000 Hz");
  EXPECT_EQ(lines[6], "Audio Bitrate:128000");
}

TEST_F(ClipMediaPageTest, AMoviesSizeAndLengthAgreeWithFfprobe) {
  // 250 frames at 25 a second make a ten second movie with a picture stream only; no sound source
  // is given to ffmpeg.
  ASSERT_TRUE(zvr_mtest::make_movie("page_1080p.mp4",
                                    "-f lavfi -i \"color=c=gray:s=1920x1080:r=25\" -frames:v 250 -c:v mpeg4 -q:v 31"));
  const std::string path = zvr_mtest::movie_path("page_1080p.mp4");
  // With -count_frames ffprobe decodes the stream and counts what it reads, so the expected length
  // does not rest on a count stored in the container.
  const std::string probe = zvr_mtest::command_output(
      "ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=width,height,nb_read_frames,r_frame_rate "
      "-of default=noprint_wrappers=1 '" + path + "'");
  // The denominator starts at 1 so that a missing rate line cannot lead to a division by zero
  // further down.
  int width = 0, height = 0, frames = 0, rate_num = 0, rate_den = 1;
  // Each line is tried against all four patterns. sscanf leaves its target untouched when the
  // literal part before the number does not match, so the order in which ffprobe prints the fields
  // does not matter.
  for (std::size_t at = 0; at < probe.size();) {
    const std::size_t end = probe.find('\n', at);
    const std::string line = probe.substr(at, end - at);
    std::sscanf(line.c_str(), "width=%d", &width);
    std::sscanf(line.c_str(), "height=%d", &height);
    std::sscanf(line.c_str(), "nb_read_frames=%d", &frames);
    std::sscanf(line.c_str(), "r_frame_rate=%d/%d", &rate_num, &rate_den);
    // Without this break a last line lacking its newline would loop forever, since npos + 1 wraps
    // to 0 and the scan would start again.
    if (end == std::string::npos) break;
    at = end + 1;
  }
  ASSERT_EQ(width, 1920) << probe;
  char expected_length[64];
  // For a reported rate of 25/1 this gives "Length:250/25.00fps", the same text as the literal
  // checked at the end.
  std::snprintf(expected_length, sizeof expected_length, "Length:%d/%.2ffps", frames,
                static_cast<double>(rate_num) / rate_den);

  // The movie kind is installed before the cache is asked for the file.
  install_movie_kind();
  zvr_cached_media* medium = g_globalmediacache->get_media(path);
  ASSERT_NE(medium, nullptr);
  const std::vector<std::string> lines = narrow(media_info_lines(*medium, ""));
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[1], "Size:" + std::to_string(width) + "x" + std::to_string(height));
  EXPECT_EQ(lines[1], "Size:1920x1080");
  EXPECT_EQ(lines[2], expected_length);
  EXPECT_EQ(lines[2], "Length:250/25.00fps");
  // rfind with position 0 is a prefix test; the pixel format that follows the codec name is left
  // open.
  EXPECT_EQ(lines[3].rfind("Video:mpeg4", 0), 0u) << lines[3];
  EXPECT_TRUE(medium->has_audio()) << "every movie offers the clip's audio controls";
}

// Drawn as the settings panel draws it: the page of a clip whose panel exists.
class ClipMediaPageDrawTest : public clip_test {
 protected:
  void SetUp() override {
    clip_test::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // checked here before the clip is built.
    if (IsSkipped() || HasFatalFailure()) return;
    zvr_test::begin_widget_frame(64, 64);
    clip_ = std::make_unique<zvr_clip>();
    clip_->create_settings_panel();
  }
  void TearDown() override {
    // The window's context is made current before the clip is destroyed, and the clip goes before
    // the base fixture is taken down.
    if (win_) win_->make_current();
    clip_.reset();
    clip_test::TearDown();
  }
  std::vector<wxString> shown_lines() const {
    std::vector<wxString> out;
    // An empty pointer shows up as "<gone>", so a missing button fails the comparison with a
    // readable text instead of crashing the test.
    for (const auto& b : clip_->media_info_buttons) out.push_back(b ? b->text : wxString("<gone>"));
    return out;
  }
  std::unique_ptr<zvr_clip> clip_;
};

TEST_F(ClipMediaPageDrawTest, LinesAreMadeOnTheFirstDrawRefreshedAfterAndMadeAnewForANewMedium) {
  clip_->draw_media_page();
  EXPECT_TRUE(clip_->media_info_buttons.empty()) << "no medium, no lines";

  fake_medium first(100, 40.0f);
  first.filename = wxFileName("/m/first.png");
  clip_->set_media(&first, true);
  clip_->draw_media_page();
  ASSERT_EQ(shown_lines(), (std::vector<wxString>{"Name:/m/first.png ", "Size:64x48", "Length:100/25.00fps"}));
  EXPECT_FLOAT_EQ(clip_->media_info_buttons[0]->box.x2, clip_->open_button->get_width());
  // Kept to tell a refresh from a rebuild: the next draw must change the text on this same button
  // object.
  const zvr_textbutton* made = clip_->media_info_buttons[0].get();

  first.width = 32;  // the size line follows the medium
  clip_->draw_media_page();
  EXPECT_EQ(clip_->media_info_buttons[0].get(), made);
  EXPECT_EQ(clip_->media_info_buttons[1]->text, "Size:32x48");

  fake_medium second(10, 40.0f, 6);
  second.filename = wxFileName("/m/second.mov");
  second.video_codec_name = "mpeg4";
  second.pixel_format_label = "yuv420p";
  clip_->set_media(&second, true);
  // The old lines go at once with the change of medium, not at the next draw; that draw then makes
  // the new set.
  EXPECT_TRUE(clip_->media_info_buttons.empty());
  clip_->draw_media_page();
  EXPECT_EQ(shown_lines(), (std::vector<wxString>{"Name:/m/second.mov ", "Size:64x48", "Length:10/25.00fps",
                                                  "Video:mpeg4 / yuv420p "}));
  // The media are locals while the clip lives until TearDown, so the clip must let go of them
  // before the test returns.
  clip_->set_media(nullptr, true);
}

// A medium that says whether it reloads and has sound.
class described_medium : public fake_medium {
 public:
  described_medium(bool reloadable, bool audio) : fake_medium(10, 40.0f), reloadable_(reloadable), audio_(audio) {}
  bool is_reloadable() const override { return reloadable_; }
  bool has_audio() const override { return audio_; }

 private:
  bool reloadable_, audio_;
};

TEST_F(ClipMediaPageDrawTest, TheReloadButtonForStillsAndTheAudioSectionForMoviesOnly) {
  const struct {
    bool reloadable, audio;
  } cases[] = {{false, false}, {true, false}, {false, true}};
  for (const auto& c : cases) {
    described_medium medium(c.reloadable, c.audio);
    clip_->set_media(&medium, true);
    // Drawing a widget gives it a new screen_rect. The value -7 serves as a mark: a widget still
    // holding it after the draw was not drawn.
    for (zvr_widget* w : {static_cast<zvr_widget*>(clip_->reload_button.get()),
                          static_cast<zvr_widget*>(clip_->audio_fade_slider.get()),
                          static_cast<zvr_widget*>(clip_->index_channel_control.get()),
                          static_cast<zvr_widget*>(&clip_->cascading_fade_toggle)})
      w->screen_rect = t_rect4f{-7.0f, -7.0f, -7.0f, -7.0f};
    clip_->draw_media_page();
    EXPECT_EQ(clip_->reload_button->screen_rect.x1 != -7.0f, c.reloadable);
    EXPECT_EQ(clip_->audio_fade_slider->screen_rect.x1 != -7.0f, c.audio);
    EXPECT_EQ(clip_->index_channel_control->screen_rect.x1 != -7.0f, c.audio);
    EXPECT_EQ(clip_->cascading_fade_toggle.screen_rect.x1 != -7.0f, c.audio);
    // Detached in each pass, because the medium is destroyed at the end of the loop body.
    clip_->set_media(nullptr, true);
  }
}

TEST_F(ClipMediaPageDrawTest, AnOpenChoiceCoversTheRestOfThePage) {
  fake_medium still(1, 40.0f);
  clip_->set_media(&still, true);
  clip_->picture_choice->screen_rect = t_rect4f{-7.0f, -7.0f, -7.0f, -7.0f};
  // An open list takes the room below it, so drawing stops there and both the later rows and the
  // information lines are left out.
  clip_->flash_choice->open = true;
  clip_->draw_media_page();
  EXPECT_FLOAT_EQ(clip_->picture_choice->screen_rect.x1, -7.0f) << "the rows below are not drawn";
  EXPECT_TRUE(clip_->media_info_buttons.empty()) << "nor the information lines";

  clip_->flash_choice->open = false;
  clip_->draw_media_page();
  EXPECT_NE(clip_->picture_choice->screen_rect.x1, -7.0f);
  // Name, size and length: this medium describes neither a picture codec nor sound.
  EXPECT_EQ(clip_->media_info_buttons.size(), 3u);
  clip_->set_media(nullptr, true);
}

}  // namespace
}  // namespace zvr_ctest
