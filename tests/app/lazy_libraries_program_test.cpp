// The movie, camera-calibration, HTTPS and script libraries are loaded when
// first called, not at start-up: the running program maps none of them
// until a movie is loaded, and then plays it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>


#include <wx/filename.h>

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
  if (!ZVR_LAZY_STUBS) GTEST_SKIP() << "built without the stubs: the libraries are linked";
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame());
  for (const char* library : {"libavcodec.so", "libavformat.so", "libswscale.so", "libopencv_core.so",
                              "libopencv_calib3d.so", "libcurl.so", "libmozjs-"})
    EXPECT_FALSE(mapped(library)) << library << " is loaded at start-up";

  ASSERT_TRUE(send_osc("/zvr/preload/1 s '" + movie_path() + "'"));
  for (int i = 0; i < 25; ++i) ASSERT_TRUE(frame());
  ASSERT_TRUE(send_osc("/zvr/preload/1/trigger f 1"));
  const std::array<int, 3> blue{0x20, 0x60, 0xd0};
  EXPECT_TRUE(frames_until([&] { return near_rgb(output_centre(), blue, 12); }))
      << output_centre()[0] << " " << output_centre()[1] << " " << output_centre()[2];
  EXPECT_TRUE(mapped("libavcodec.so"));
  EXPECT_TRUE(mapped("libavformat.so"));
  EXPECT_FALSE(mapped("libcurl.so"));
}

}  // namespace
