// The operator's own import into the preload bank asks its questions when
// its files open, after the frame that took them from the queue: "Reset
// clip?" for a modified place under "Ask per preload", answered with the
// real pointer, where "Cancel All" ends the import. What OSC opens asks
// nobody: the default is taken, logged (S019), and not stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <wx/button.h>
#include <wx/stattext.h>

#include "app/gl_canvas.h"
#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "core/config.h"
#include "core/modal_answers.h"
#include "core/singleton.h"
#include "log_capture.h"
#include "media/cached_media.h"
#include "media/cached_pic.h"
#include "media/globalmediacache.h"
#include "media/media_kinds.h"
#include "modal_steps.h"
#include "output_pictures.h"
#include "preload/preload_bank.h"
#include "preload/preload_reset_dialogs.h"
#include "program_test.h"
#include "real_main_window.h"
#include "test_environment.h"

namespace {

namespace fs = std::filesystem;
using zvr_test::click_on;
using zvr_test::operator_steps;
using zvr_test::shown_top_level;

class RealPreloadImportQuestions : public zvr_test::real_main_window_test {
 protected:
  void TearDown() override {
    zvr_modal_answers::clear();
    zvr_preload_import_answers::clear();
    real_main_window_test::TearDown();
  }
};

TEST_F(RealPreloadImportQuestions, ResetClipShowsForAModifiedPlaceAndCancelAllEndsTheImport) {
  zvr_preloadbank* bank = open_on_preload_page();
  if (IsSkipped() || HasFatalFailure() || !bank) return;
  ASSERT_TRUE(frame());
  canvas_->SetCurrent(*session_->app().get_glcontext());
  const wxString first = zvr_test::write_still("ask_first", {200, 30, 30}, 16, 16);
  const wxString second = zvr_test::write_still("ask_second", {30, 200, 30}, 16, 16);
  const wxString third = zvr_test::write_still("ask_third", {30, 30, 200}, 16, 16);
  for (const wxString& f : {first, second, third})
    if (auto* pic = dynamic_cast<zvr_cached_pic*>(g_globalmediacache->get_media(f))) pic->wait_for_loader();
  // Place 1 holds a picture whose settings were edited.
  bank->import_multiple_clips({first}, 0);
  for (int i = 0; i < 10 && !bank->get_clip(0)->media; ++i) ASSERT_TRUE(frame());
  zvr_preloadclip& place = *bank->get_clip(0);
  ASSERT_NE(place.media, nullptr);
  place.is_modified = true;

  // Preload > "Import Multiple Clips": two files from place 1 on, "Ask per preload".
  zvr_modal_answers::queue_file(second + "\n" + third);
  zvr_preload_import_answers::queue_form(1, 2);
  zvr_modal_answers::queue_result(wxID_OK);
  wxCommandEvent command(wxEVT_MENU, zvr_menu_id::import_multiple_clips);
  session_->app().main_frame()->ProcessWindowEvent(command);
  ASSERT_EQ(zvr_modal_answers::pending_results(), 0u);
  ASSERT_EQ(bank->load_queue.size(), 2u);

  wxString asked;
  const operator_steps steps({
      [&] {
        auto* dialog = shown_top_level<zvr_dialog_preload_reset_this>();
        if (!dialog || !dialog->cancel_all_button->IsShownOnScreen()) return false;
        asked = dialog->message_text->GetLabel();
        return click_on(*dialog->cancel_all_button);
      },
  });
  // The frame hands the place over; the question opens after it.
  ASSERT_TRUE(frame());
  ASSERT_TRUE(zvr_test::pump_until([&] { return bank->load_queue.empty(); }, 10000));
  EXPECT_TRUE(steps.all_done()) << "stuck at step " << steps.failed_at();
  EXPECT_EQ(asked, preload_reset_question(0));
  EXPECT_EQ(place.media->filename.GetFullName(), "ask_first.png") << "Cancel All leaves the place as it was";
  ASSERT_TRUE(frame() && frame());
  EXPECT_EQ(bank->get_clip(1)->media, nullptr) << "and ends the rest of the import";
}

class PreloadRemoteQuestions : public zvr_test::program_test {};

TEST_F(PreloadRemoteQuestions, AnOscLoadFromAnUndecidedSequenceFolderReadsASequenceAndStoresNothing) {
  start_program_with_osc(160, 90);
  if (IsSkipped() || HasFatalFailure()) return;
  const fs::path folder = fs::path(zvr_test::scratch_directory()) / "osc-sequence";
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (int i = 1; i <= 3; ++i)
    ASSERT_FALSE(zvr_test::write_still("osc-sequence/shot_000" + std::to_string(i), {200, 30, 30}, 8, 8).empty());
  const wxString folder_path = wxString::FromUTF8(folder.string().c_str());
  const std::string section = std::string("/media/mediafilesettings/") + make_config_key(folder_path).utf8_string() + "/";
  const std::string picture = (folder / "shot_0001.png").string();
  ASSERT_TRUE(fs::exists(picture)) << picture;
  zvr_modal_answers::queue_result(wxID_OK);  // "Compress To Hardware", were it asked
  zvr_test::log_capture log;
  ASSERT_TRUE(send_osc("/zvr/preload/1 s '" + picture + "'"));
  ASSERT_TRUE(frames_until([] {
    const zvr_wptr<zvr_preloadclip> clip = zvr_preloadbank::instance->get_clip(0);
    return clip && clip->media;
  }));
  EXPECT_EQ(zvr_preloadbank::instance->get_clip(0)->media->get_type(), media_kind::picture_folder);
  EXPECT_TRUE(log.contains("S019")) << "the question is in the log";
  EXPECT_TRUE(log.contains("Image Sequence detected"));
  SingletonAccessor<zvr_config> cfg;
  EXPECT_EQ(cfg->get_string(section.c_str(), "internal_externalcodec", "unknown"), "unknown")
      << "nobody decided for the folder";
}

}  // namespace
