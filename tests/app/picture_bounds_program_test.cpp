// Pictures whose headers claim more than the program may hold, reached as an
// operator's OSC peer reaches them: refused with their coded message before
// anything is allocated for them, and the next picture plays.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include <wx/log.h>

#include "crafted_picture.h"
#include "log_capture.h"
#include "output_pictures.h"
#include "process_memory.h"
#include "program_test.h"
#include "test_environment.h"

namespace {

using zvr_test::reset_peak;
using zvr_test::status_kb;

class PictureBoundsProgram : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    ZVR_REQUIRE_DISPLAY();
    if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
    start_program_with_osc(64, 48);
  }
};

TEST_F(PictureBoundsProgram, A70BytePictureClaiming60000SquaredIsRefusedAndTheNextOnePlays) {
  const std::string folder = zvr_test::scratch_directory() + "picture-bounds/";
  ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
  const std::string huge = folder + "claims_60000.png";
  const std::vector<uint8_t> bytes = zvr_test::crafted_png(60000, 60000);
  ASSERT_TRUE(zvr_test::write_bytes(huge, bytes));
  const wxString green = zvr_test::write_still("picture-bounds-green", {40, 200, 60}, 16, 12);
  ASSERT_FALSE(green.empty());
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(frame());

  zvr_test::log_capture log;
  ASSERT_TRUE(reset_peak()) << "the kernel keeps no resettable peak";
  const long resident_before = status_kb("VmRSS");
  ASSERT_GT(resident_before, 0);
  ASSERT_TRUE(send_osc("/zvr/preload/1 s '" + huge + "'"));
  ASSERT_TRUE(send_osc("/zvr/preload/1/trigger f 1"));
  const std::string message = "ME016: Picture refused: " + huge +
                              " is 60000 x 60000 pixels (14400000000 bytes decoded), past the bound of 1073741824 bytes";
  EXPECT_TRUE(frames_until([&] {
    wxLog::FlushActive();  // the loader thread's records
    return log.contains(message);
  })) << "a " << bytes.size() << "-byte file";
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame());
  const long peak_after = status_kb("VmHWM");
  EXPECT_LT(peak_after - resident_before, zvr_test::refused_request_peak_kb) << "kB above the resident size before: " << resident_before
                                                      << " -> peak " << peak_after;

  ASSERT_TRUE(send_osc("/zvr/preload/2 s '" + std::string(green.utf8_str()) + "'"));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame());
  ASSERT_TRUE(send_osc("/zvr/preload/2/trigger f 1"));
  EXPECT_TRUE(frames_until([&] { return near_rgb(output_centre(), {40, 200, 60}, 12); }))
      << output_centre()[0] << " " << output_centre()[1] << " " << output_centre()[2];
}

}  // namespace
