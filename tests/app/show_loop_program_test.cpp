// A show that runs for hours loads the same movie into a preload place and
// launches it again and again while the interface's clocks tick. What the
// program keeps for it (layers, clips, decoders, media, widgets, the text
// renderer's strings and measures) must stay as it was a few rounds in, not
// grow with every round or every second shown.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include <wx/filename.h>

#include "app/editor_clips.h"
#include "media/globalmediacache.h"
#include "media/movie_decoder.h"
#include "program_test.h"
#include "show/layer.h"
#include "test_environment.h"
#include "widgets/text_renderer.h"
#include "widgets/widget_registry.h"

namespace {

// A short looping movie and a still; made once per process.
const std::string& media_folder() {
  static const std::string folder = [] {
    const std::string f = zvr_test::scratch_directory() + "show-loop-media";
    wxFileName::Mkdir(f, 0777, wxPATH_MKDIR_FULL);
    const std::string command =
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x48:rate=25 -t 2 -c:v mpeg4 -q:v 5 '" + f +
        "/loop.mp4' && ffmpeg -nostdin -v error -y -f lavfi -i color=c=red:s=64x48 -frames:v 1 '" + f +
        "/red.png'";
    return std::system(command.c_str()) == 0 ? f : std::string();
  }();
  return folder;
}

struct t_kept {
  int64_t layers;
  std::size_t clips, media, widgets, strings, measures;
  int32_t decoders;
};

// The interface draws its small texts at 14 pixels.
t_kept kept_now() {
  return {zvr_layer::alive_count(),
          zvr_editor_clip_count(),
          zvr_globalmediacache::media_map().size(),
          g_widgetregistry->live_widget_count(),
          g_glfont->geometry_cache_size(14),
          g_glfont->measure_cache_size(14),
          t_decoder::running_count()};
}

class ShowLoopProgram : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    ZVR_REQUIRE_DISPLAY();
    if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
    if (media_folder().empty()) GTEST_SKIP() << "ffmpeg cannot make the media";
    start_program_with_osc(160, 90, {{"/windows/main/", "sizeX", "400"}, {"/windows/main/", "sizeY", "300"}});
  }
  bool frames(int n) {
    for (int i = 0; i < n; ++i) {
      if (!frame()) return false;
      zvr_test::pump_events(1);
    }
    return true;
  }
  // One round of the show: the movie into place 2 and the still into
  // place 1, both launched, 6 s of show time in all.
  void round() {
    const std::string m = media_folder() + "/";
    ASSERT_TRUE(send_osc("/zvr/preload/2 s '" + m + "loop.mp4'"));
    ASSERT_TRUE(send_osc("/zvr/preload/1 s '" + m + "red.png'"));
    ASSERT_TRUE(frames(25));
    for (const char* place : {"2", "1"}) {
      ASSERT_TRUE(send_osc(std::string("/zvr/preload/") + place + "/flipflop f 1"));
      ASSERT_TRUE(frames(10));
      ASSERT_TRUE(send_osc(std::string("/zvr/preload/") + place + "/flipflop f 0"));
      ASSERT_TRUE(frames(40));
    }
    ASSERT_TRUE(frames(25));
  }
};

TEST_F(ShowLoopProgram, RepeatedPreloadLoadsAndLaunchesKeepNoMoreThanAFewRoundsIn) {
  // A launch toggles a place's layer: rounds two apart end alike.
  for (int i = 0; i < 2; ++i) ASSERT_NO_FATAL_FAILURE(round());
  const t_kept before = kept_now();
  ASSERT_GT(before.layers, 0);
  ASSERT_GT(before.measures, 0u) << "the interface measured no text";
  for (int i = 0; i < 2; ++i) ASSERT_NO_FATAL_FAILURE(round());
  const t_kept after = kept_now();
  EXPECT_EQ(after.layers, before.layers);
  EXPECT_EQ(after.clips, before.clips);
  EXPECT_EQ(after.media, before.media);
  EXPECT_EQ(after.widgets, before.widgets);
  EXPECT_EQ(after.decoders, before.decoders);
  // The running time and the wall clock show a new text each second (12 s
  // of show time here): only those of the last seconds are kept. A second
  // or two either way at the ends.
  EXPECT_LE(after.strings, before.strings + 4) << "before " << before.strings;
  EXPECT_LE(after.measures, before.measures + 4) << "before " << before.measures;
}

}  // namespace
