// The movie, camera-calibration, HTTPS and script libraries are loaded when
// first called, not at start-up: the running program maps none of them
// until a movie is loaded, and then plays it. One that cannot be loaded is
// told at start-up, and the action that needs it fails with its code while
// the show goes on.
#include <gtest/gtest.h>

#include <unistd.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

extern "C" {
#include <libavformat/version.h>
}

#include "app/zvr_app.h"
#include "controls/lower_left_panel.h"
#include "core/logwindow.h"
#include "log_capture.h"
#include "output_pictures.h"
#include "program_test.h"
#include "test_environment.h"

namespace {

// A 2 s movie of one colour, made once per process.
const std::string& movie_path() {
  static const std::string path = [] {
    const std::string folder = zvr_test::scratch_directory() + "lazy-libraries";
    wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
    const std::string file = folder + "/blue.mp4";
    const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i color=c=0x2060d0:s=64x48:rate=25 -t 2 "
                                "-c:v mpeg4 -q:v 2 -pix_fmt yuv420p '" + file + "'";
    return std::system(command.c_str()) == 0 ? file : std::string();
  }();
  return path;
}

bool mapped(const std::string& library) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find("/" + library) != std::string::npos) return true;
  return false;
}

class LazyLibrariesProgram : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    ZVR_REQUIRE_DISPLAY();
    if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
    if (movie_path().empty()) GTEST_SKIP() << "ffmpeg cannot make the movie";
    start_program_with_osc(64, 48);
  }
};

TEST_F(LazyLibrariesProgram, NoneIsLoadedAtStartUpAndAMovieLoadsTheMovieLibraries) {
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame());
  // Built without the stubs the libraries are linked: mapped from the start, the movie plays the same.
  if (ZVR_LAZY_STUBS) {
    for (const char* library : {"libavcodec.so", "libavformat.so", "libswscale.so", "libopencv_core.so",
                                "libopencv_calib3d.so", "libcurl.so", "libmozjs-"})
      EXPECT_FALSE(mapped(library)) << library << " is loaded at start-up";
  }

  ASSERT_TRUE(send_osc("/zvr/preload/1 s '" + movie_path() + "'"));
  for (int i = 0; i < 25; ++i) ASSERT_TRUE(frame());
  ASSERT_TRUE(send_osc("/zvr/preload/1/trigger f 1"));
  const std::array<int, 3> blue{0x20, 0x60, 0xd0};
  EXPECT_TRUE(frames_until([&] { return near_rgb(output_centre(), blue, 12); }))
      << output_centre()[0] << " " << output_centre()[1] << " " << output_centre()[2];
  EXPECT_TRUE(mapped("libavcodec.so"));
  EXPECT_TRUE(mapped("libavformat.so"));
  if (ZVR_LAZY_STUBS) {
    EXPECT_FALSE(mapped("libcurl.so"));
  }
}

// Set (to the movie's path) in the run of this test process that has a
// broken libavformat on its library path.
constexpr const char* k_broken_run = "ZVR_TEST_BROKEN_AVFORMAT_MOVIE";
const std::string avformat_soname = "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR);

// What the log window shows, written out now.
std::string log_window_text(zvrApp& app) {
  zvr_logwindow* window = app.log_window();
  if (!window || !window->GetFrame()) return {};
  window->flush_shown();
  for (wxWindow* child : window->GetFrame()->GetChildren())
    if (auto* text = dynamic_cast<wxTextCtrl*>(child)) return std::string(text->GetValue().utf8_str());
  return {};
}

class BrokenMovieLibraryProgram : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    ZVR_REQUIRE_DISPLAY();
    if (!ZVR_LAZY_STUBS) GTEST_SKIP() << "built without the stubs: the libraries are linked";
    if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
    if (!std::getenv(k_broken_run)) return;  // the outer run only starts the inner one
    log_ = std::make_unique<zvr_test::log_capture>();
    start_program_with_osc(64, 48);
  }
  void TearDown() override {
    program_test::TearDown();
    log_.reset();
  }
  // Runs this test again with a garbage file under libavformat's SONAME
  // first on the library path; its exit status.
  int run_with_broken_avformat(const std::string& test, const std::string& movie) {
    const std::string folder = zvr_test::scratch_directory() + "broken-avformat";
    wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
    // Longer than an ELF header, so that the loader reads it and finds it none.
    std::ofstream(folder + "/" + avformat_soname) << std::string(4096, 'x');
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return -1;
    const char* old = std::getenv("LD_LIBRARY_PATH");
    const std::string command = "env LD_LIBRARY_PATH='" + folder + (old && *old ? std::string(":") + old : "") +
                                "' " + k_broken_run + "='" + movie + "' '" + self + "' --gtest_filter=" + test;
    return std::system(command.c_str());
  }
  std::unique_ptr<zvr_test::log_capture> log_;
};

TEST_F(BrokenMovieLibraryProgram, IsToldAtStartUpAndAMovieFailsWithItsCodeWhileAStillPlays) {
  const char* movie = std::getenv(k_broken_run);
  if (!movie) {
    ASSERT_FALSE(movie_path().empty()) << "ffmpeg cannot make the movie";
    const int status = run_with_broken_avformat(
        "BrokenMovieLibraryProgram.IsToldAtStartUpAndAMovieFailsWithItsCodeWhileAStillPlays", movie_path());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run with the broken library failed: " << status;
    return;
  }
  // At start-up, before any movie: the log window and the status line tell it.
  const std::string told = "LZ001: cannot load library " + avformat_soname + ": ";
  EXPECT_TRUE(frames_until([&] {
    wxLog::FlushActive();
    return log_->contains(told) && log_window_text(session_->app()).find(told) != std::string::npos;
  })) << log_window_text(session_->app());
  EXPECT_NE(log_window_text(session_->app()).find("invalid ELF header"), std::string::npos);
  EXPECT_TRUE(frames_until([&] {
    return std::string(zvr_get_linksunten()->status_button.text.utf8_str()).find(told) != std::string::npos;
  })) << zvr_get_linksunten()->status_button.text;
  EXPECT_FALSE(mapped(avformat_soname)) << "the check maps nothing into the program";

  const wxString green = zvr_test::write_still("broken-avformat-green", {40, 200, 60}, 16, 12);
  ASSERT_FALSE(green.empty());
  ASSERT_TRUE(send_osc("/zvr/preload/2 s '" + std::string(green.utf8_str()) + "'"));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame());
  ASSERT_TRUE(send_osc("/zvr/preload/2/trigger f 1"));
  ASSERT_TRUE(frames_until([&] { return near_rgb(output_centre(), {40, 200, 60}, 12); }))
      << output_centre()[0] << " " << output_centre()[1] << " " << output_centre()[2];

  log_->clear();
  ASSERT_TRUE(send_osc("/zvr/preload/1 s '" + std::string(movie) + "'"));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame());
  ASSERT_TRUE(send_osc("/zvr/preload/1/trigger f 1"));
  // The kind is settled without the libraries as well: the movie's own opening tells the code.
  EXPECT_TRUE(frames_until([&] {
    wxLog::FlushActive();
    return log_->contains(told) && log_->contains("invalid ELF header: the movie blue.mp4 cannot play");
  })) << "the movie's load does not tell its code:\n" << log_window_text(session_->app());
  for (int i = 0; i < 25; ++i) {
    ASSERT_TRUE(frame());
    ASSERT_TRUE(near_rgb(output_centre(), {40, 200, 60}, 12))
        << "frame " << i << ": " << output_centre()[0] << " " << output_centre()[1] << " " << output_centre()[2];
  }
}

}  // namespace
