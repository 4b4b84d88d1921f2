// "Compress To Hardware": asked when a cached medium opens with missing
// chunks; it shows the time 1000 frames take, and only Import, past the
// lossless and size checks, stores the choices and lets the chunks queue.
#include <gtest/gtest.h>

#include <vector>

#include <wx/radiobox.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include "core/process_state.h"
#include "core/progress_lines.h"
#include "media/cached_media.h"
#include "media/compression_check.h"
#include "ui/compression_dialog.h"
#include "ui_test_support.h"

namespace {

using namespace zvr_ui_test;

class folder_medium : public zvr_cached_media {
 public:
  folder_medium(uint32_t w, uint32_t h) {
    width = w;
    height = h;
    frame_count = 120;
    set_filename(wxFileName(wxString(zvr_test::scratch_directory()) + "shots/walk_0001.png"));
    cache_folder = wxFileName(wxString(zvr_test::scratch_directory()) + "no-cache/walk/x.zvc");
  }
  int32_t get_type() const override { return 1; }  // a picture folder
  bool openVerifyInit(const wxString&) override { return true; }
  void get_texture(uint32_t& texture, const zvr_wptr<zvr_widget>&, int32_t) override { texture = 0; }
};

class CompressionDialog : public settings_test {
 protected:
  void SetUp() override {
    start({"/compression/"});
    install_compression_dialog();
  }
  void TearDown() override {
    compression_dialog_link() = nullptr;
    settings_test::TearDown();
  }
  // Opens the medium's check with the dialog answered `answer` after the
  // slider went to `quality` and the rate to `rate`; the proceed flag.
  bool open(folder_medium& medium, int answer, int quality, int rate = 2, int mode = 0) {
    zvr_modal_answers::queue_result(answer);
    zvr_settings_dialog::form_hook() = [&, quality, rate](wxDialog& d) {
      auto& dialog = dynamic_cast<zvr_dialog_compressionsettings&>(d);
      title = dialog.GetTitle();
      shown_time = dialog.time_label->GetLabel();
      shown_file = dialog.file_label->GetLabel();
      slide(dialog.quality_slider, quality);
      quality_name = dialog.quality_label->GetLabel();
      dialog.fps_box->SetSelection(rate);
      paused = zvr_modal_ui_open.load();
    };
    bool ok = false;
    ask_compression_settings(&medium, ok, mode);
    return ok;
  }

  wxString title, shown_time, shown_file, quality_name;
  bool paused = false;
};

TEST(CompressionEstimate, ThousandFramesAtEachQuality) {
  struct {
    int w, h, quality;
    const char* shown;
  } cases[] = {
      {1920, 1080, 0, "00:06:35"},  // 2073.6 Mpx at 5.24 Mpx/s
      {1920, 1080, 1, "00:18:00"},
      {1920, 1080, 2, "01:24:22"},
      {1920, 1080, 3, "00:01:19"},
      {0, 0, 0, "00:00:00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(compression_time_text(compression_estimate_ms(c.w, c.h, 1000, c.quality)), c.shown)
        << c.w << "x" << c.h << " at " << c.quality;
}

TEST_F(CompressionDialog, ImportShowsTheEstimateAndStoresTheChoices) {
  folder_medium medium(1920, 1080);
  EXPECT_TRUE(open(medium, wxID_OK, 0, 3));
  EXPECT_EQ(title, "Compress To Hardware");
  EXPECT_EQ(shown_time, "00:06:35");
  EXPECT_EQ(shown_file, "walk_0001.png");
  EXPECT_EQ(quality_name, "Very Fast");
  EXPECT_TRUE(paused) << "the frame work stands still while the question is open";
  EXPECT_FALSE(zvr_modal_ui_open.load());
  EXPECT_FALSE(medium.is_lossless());
  EXPECT_EQ(saved_key("/compression/", "quality"), "0");
  EXPECT_EQ(saved_key("/compression/", "framespersecond"), "3");
}

TEST_F(CompressionDialog, RefusalsStoreNothing) {
  struct {
    uint32_t w, h;
    int quality;
    int answer;               // of the dialog
    int follow_up;            // of the lossless or size message, 0: none asked
    bool proceeds;
  } cases[] = {
      {64, 48, 1, wxID_CANCEL, 0, false},      // Do not import
      {1025, 1024, 3, wxID_OK, wxID_NO, false},  // large and lossless: No
      {1025, 1024, 3, wxID_OK, wxID_YES, true},
      {1024, 1024, 3, wxID_OK, 0, true},       // not large: nothing asked
      {1282, 720, 0, wxID_OK, wxID_OK, false},  // not a multiple of four
      {1282, 720, 3, wxID_OK, 0, true},        // lossless takes any size
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " quality " << c.quality);
    cfg_->remove_section("/compression/");
    cfg_->set_int("/zvrtest/", "touched", 2);
    folder_medium medium(c.w, c.h);
    zvr_modal_answers::queue_result(c.answer);
    if (c.follow_up) zvr_modal_answers::queue_result(c.follow_up);
    zvr_settings_dialog::form_hook() = [&](wxDialog& d) {
      slide(dynamic_cast<zvr_dialog_compressionsettings&>(d).quality_slider, c.quality);
    };
    bool ok = false;
    ask_compression_settings(&medium, ok, 0);
    EXPECT_EQ(ok, c.proceeds);
    EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << "the follow-up question was asked";
    EXPECT_EQ(saved_key("/compression/", "quality"), c.proceeds ? std::to_string(c.quality) : "0");
    EXPECT_EQ(medium.is_lossless(), c.proceeds && c.quality == 3);
  }
}

class recorded_lines : public zvr_load_progress_lines {
 public:
  void set_progress_status_line(int line, const wxString& text) override {
    if (line == 2) seen.Add(text);
  }
  void set_progress_gauge_fraction(double fraction) override { fractions.push_back(fraction); }
  wxArrayString seen;
  std::vector<double> fractions;
};

TEST_F(CompressionDialog, TheQuietCheckAsksNothingAndNamesEveryEighthChunkChecked) {
  folder_medium medium(64, 48);
  medium.frame_count = 450;  // chunks 0 to 400
  recorded_lines window;
  set_load_progress_lines(&window);
  bool ok = false;
  ask_compression_settings(&medium, ok, 1);
  set_load_progress_lines(nullptr);
  EXPECT_TRUE(ok);
  EXPECT_EQ(medium.cache_complete.load(), 0);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u);
  EXPECT_TRUE(title.empty());
  ASSERT_EQ(window.seen.size(), 2u);
  EXPECT_EQ(window.seen[0], "Check Cache: __0.zvc");
  EXPECT_EQ(window.seen[1], "Check Cache: __400.zvc");
  // The gauge at (n + 400) / frames, pinned to the range by the window.
  ASSERT_EQ(window.fractions.size(), 2u);
  EXPECT_DOUBLE_EQ(window.fractions[0], 400.0 / 450.0);
  EXPECT_DOUBLE_EQ(window.fractions[1], 800.0 / 450.0);
}

}  // namespace
