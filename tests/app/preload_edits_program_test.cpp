// Edits of the preload bank are edits of the show that holds it: a file
// dropped on a place and Preload > Clear Preload make the quit ask to save
// and put "*" in the window's title; the default preload file, once loaded,
// is written again at the quit with what the places hold.
#include <gtest/gtest.h>

#include <wx/dnd.h>
#include <wx/event.h>
#include <wx/filename.h>

#include <fstream>
#include <iterator>
#include <string>

#include "app/gl_canvas.h"
#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "app_session.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "output_pictures.h"
#include "preload/preload_bank.h"
#include "test_environment.h"
#include "ui/editor.h"

namespace {

using zvr_test::app_session;
using zvr_test::pump_until;

class PreloadEdits : public zvr_test::app_session_test {
 protected:
  static void command(app_session& s, int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    s.app().main_frame()->ProcessWindowEvent(event);
  }
  // The title the main window shows ends with the unsaved mark.
  static bool title_marked(app_session& s) { return s.app().main_frame()->GetTitle().EndsWith("*"); }
  static bool frames(int n) {
    const int32_t first = frame_counter;
    return pump_until([&] { return frame_counter > first + n; }, 10000);
  }
  // The file dropped through the canvas's drop target on the place's tile,
  // as the desktop delivers it.
  static void drop_on_place(app_session& s, int place, const wxString& file) {
    zvrGLCanvas* canvas = s.app().main_frame()->canvas;
    const t_rect4f& r = zvr_preloadbank::instance->places[static_cast<std::size_t>(place)]->button.screen_rect;
    wxArrayString files;
    files.Add(file);
    auto* target = static_cast<wxFileDropTarget*>(canvas->GetDropTarget());
    ASSERT_NE(target, nullptr);
    target->OnDropFiles(static_cast<int>((r.x1 + r.x2) / 2.0f), canvas_height - static_cast<int>((r.y1 + r.y2) / 2.0f),
                        files);
  }
};

TEST_F(PreloadEdits, ADropAndClearPreloadAreUnsavedChangesAndTheDefaultFileIsWrittenAtTheQuit) {
  app_session s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(pump_until([] { return canvas_width > 0; }));
  zvr_preloadbank* bank = zvr_preloadbank::instance;
  ASSERT_NE(bank, nullptr);
  ASSERT_NE(editor_instance, nullptr);
  ASSERT_TRUE(frames(2));
  ASSERT_FALSE(editor_instance->unsaved_changes());
  ASSERT_FALSE(title_marked(s));

  // The default preload file, chosen in Load Preload by its plain path.
  wxFileName default_file(zvr_preloadbank::default_file_path());
  default_file.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
  const std::string default_path = default_file.GetFullPath().utf8_string();
  ASSERT_EQ(default_path.find("/./"), std::string::npos);
  wxFileName::Mkdir(default_file.GetPath(), 0777, wxPATH_MKDIR_FULL);
  std::ofstream(default_path) << "<zorvander_preload_file version=\"3222\" />";
  zvr_modal_answers::queue_file(default_file.GetFullPath());
  command(s, zvr_menu_id::load_preload);
  ASSERT_EQ(zvr_modal_answers::pending_files(), 0u);

  // A still dropped on place 1 fills it: the show is unsaved and says so.
  const wxString red = zvr_test::write_still("dropped_red", {220, 20, 20}, 32, 18);
  ASSERT_FALSE(red.empty());
  drop_on_place(s, 0, red);
  ASSERT_TRUE(pump_until([&] { return bank->get_clip(0)->media != nullptr; }, 10000)) << "the drop filled place 1";
  EXPECT_TRUE(editor_instance->unsaved_changes()) << "the dropped file is an edit of the show";
  EXPECT_TRUE(pump_until([&] { return title_marked(s); }, 5000)) << s.app().main_frame()->GetTitle();

  // File > Exit asks to save; Cancel keeps the program.
  zvr_modal_answers::queue_result(wxID_YES);
  zvr_modal_answers::queue_result(wxID_CANCEL);
  s.app().main_frame()->Close(false);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << "the save question was asked";
  EXPECT_FALSE(zvr_shutting_down.load());
  zvr_modal_answers::clear();

  // Saved: no mark. Clear Preload is an edit again.
  const std::string show = zvr_test::scratch_directory() + "/edits.zvr";
  zvr_modal_answers::queue_file(wxString::FromUTF8(show.c_str()));
  command(s, zvr_menu_id::save_show_as);
  ASSERT_FALSE(editor_instance->unsaved_changes());
  ASSERT_TRUE(frames(2));
  EXPECT_FALSE(title_marked(s));
  command(s, zvr_menu_id::clear_preload);
  EXPECT_EQ(bank->get_clip(0)->media, nullptr);
  EXPECT_TRUE(editor_instance->unsaved_changes()) << "Clear Preload is an edit of the show";
  EXPECT_TRUE(pump_until([&] { return title_marked(s); }, 5000)) << s.app().main_frame()->GetTitle();

  // Place 2 filled, then the quit answered No to saving: the default file
  // holds what the places hold.
  drop_on_place(s, 1, red);
  ASSERT_TRUE(pump_until([&] { return bank->get_clip(1)->media != nullptr; }, 10000));
  zvr_modal_answers::queue_result(wxID_YES);
  zvr_modal_answers::queue_result(wxID_NO);
  s.app().main_frame()->Close(false);
  EXPECT_TRUE(zvr_shutting_down.load());
  s.close();
  std::ifstream in(default_path);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(written.find("place=\"1\""), std::string::npos) << written;
  EXPECT_NE(written.find("dropped_red"), std::string::npos) << written;
}

}  // namespace
