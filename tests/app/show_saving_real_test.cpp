// Saving the show as the operator does, with the real pointer and keys: a
// name typed into the save dialog without an extension gets the show's, and
// the question at quitting about unsaved changes comes after an edit only,
// never after playing cues with GO and selecting pivots.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <string>
#include <typeinfo>
#include <vector>

#include <wx/filename.h>

#include "app/gl_canvas.h"
#include "app/keystone_editor_setup.h"
#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "child_program.h"
#include "controls/control_drawing.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_pivot.h"
#include "modal_steps.h"
#include "output_pictures.h"
#include "playlist/playlist.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "playlist_stand.h"
#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "real_keystone_editor.h"
#include "test_environment.h"
#include "ui/editor.h"
#include "widgets/undo_group.h"
#include "widgets/widget_registry.h"

namespace {

using zvr_test::operator_steps;
using zvr_test::x_window_titled;

class RealShowSaving : public zvr_test::real_keystone_editor_test {
 protected:
  void SetUp() override {
    open_keystone_editor();
    if (IsSkipped() || HasFatalFailure()) return;
    folder_ = zvr_test::scratch_directory();
    while (!folder_.empty() && folder_.back() == '/') folder_.pop_back();
    folder_ += "/saving";
    ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(folder_.c_str()), 0700, wxPATH_MKDIR_FULL));
    focus_canvas();
  }
  void TearDown() override {
    zvr_modal_answers::clear();
    real_keystone_editor_test::TearDown();
  }
  void menu(int id) {
    wxCommandEvent command(wxEVT_MENU, id);
    session_->app().main_frame()->ProcessWindowEvent(command);
  }
  bool click_tab(int32_t page) {
    const zvr_widget& tab = *editor_instance->tab_buttons[static_cast<std::size_t>(page)];
    if (!move_then(screen_point_of(tab, 0.5f), {"click", "1"}, [page] { return editor_instance->current_page() == page; }))
      return false;
    return frame() && frame();
  }
  wxPoint centre(const t_rect4f& r) const {
    return screen_point(static_cast<int>(0.5f * (r.x1 + r.x2)), static_cast<int>(0.5f * (r.y1 + r.y2)));
  }
  // What the user actions since the show was saved or loaded stored undo steps for.
  static std::string undo_members() {
    std::string names;
    for (const t_undo_group& g : undo_groups()) {
      for (const auto& entry : g.widgets)
        if (const zvr_widget* w = entry.second.get()) names += std::string(typeid(*w).name()) + " ";
      names += "| ";
    }
    return names;
  }
  // GO on the Playlist page, `count` times.
  void go(int count) {
    ASSERT_TRUE(click_tab(zvr_editor::playlist_page));
    zvr_playlist* playlist = zvr_test::playlist_stand::current();
    ASSERT_NE(playlist, nullptr);
    zvr_playlistcontainer& grid = *playlist->active();
    for (int i = 0; i < count; ++i) {
      const int32_t before = grid.current_cue;
      // Pointed at and drawn, so the playlist knows the button is hovered, then clicked.
      ASSERT_TRUE(move_to(screen_point_of(playlist->play_button, 0.5f)) && frame() && frame());
      ASSERT_TRUE(real({"click", "1"}, [&] { return grid.current_cue != before; }))
          << "GO at cue " << before << " of " << grid.cue_count();
      for (int f = 0; f < 3; ++f) ASSERT_TRUE(frame());
    }
  }
  // On the Keystone page, each of the first element's corners pressed and let go where it is.
  void select_corners() {
    ASSERT_TRUE(click_tab(zvr_editor::keystone_page));
    for (const std::size_t i : {0u, 2u}) {
      ASSERT_NE(first_element_pivot(i), nullptr) << "no element showing its corners";
      zvr_keystone2pivot& corner = *first_element_pivot(i);
      ASSERT_GT(corner.screen_rect.x2 - corner.screen_rect.x1, 4.0f) << "the corner's handle is not drawn";
      ASSERT_TRUE(move_then(centre(corner.screen_rect), {"click", "1"}, [&] {
        return corner.is_selected() && g_widgetregistry->active_widget.get() == nullptr;
      }));
      ASSERT_TRUE(frame());
    }
  }
  std::string folder_;
};

// GO runs cues that launch a picture, corners are selected: nothing of the
// show changed, so quitting asks only whether to shut down. A corner carried
// aside is an edit: quitting asks to save it.
TEST_F(RealShowSaving, OnlyAnEditMakesTheQuitAskToSaveTheShow) {
  zvr_playlist* playlist = zvr_test::playlist_stand::current();
  ASSERT_NE(playlist, nullptr);
  const wxString still = zvr_test::write_still("cue", {200, 40, 40}, 32, 18);
  canvas_->SetCurrent(*session_->app().get_glcontext());
  zvr_wptr<zvr_preloadclip> place = zvr_preloadbank::instance->get_clip(0);
  ASSERT_TRUE(place);
  place->open_media(still, preload_reset);
  zvr_playlistcontainer& grid = *playlist->active();
  for (int cue = 0; cue < 5; ++cue) {
    zvr_playlistitem& cell = *grid.get_item(0, cue);
    cell.set_type(playlistitem_trigger);
    cell.PreloadIndex = 1;
    cell.PreloadIndexString.clear();
  }
  const wxString show = wxString::FromUTF8((folder_ + "/show.zvr").c_str());
  ASSERT_TRUE(editor_instance->save_file(wxFileName(show)));
  // The show loaded as the operator loads it.
  zvr_modal_answers::queue_file(show);
  menu(zvr_menu_id::load_show);
  ASSERT_EQ(zvr_modal_answers::pending_files(), 0u);
  ASSERT_EQ(editor_instance->current_file.GetFullPath(), show);
  for (int f = 0; f < 3; ++f) ASSERT_TRUE(frame());
  ASSERT_FALSE(editor_instance->unsaved_changes()) << "a show just loaded";

  go(2);
  select_corners();
  EXPECT_FALSE(editor_instance->unsaved_changes()) << "after playing and selecting; undo steps of: " << undo_members();

  // A corner carried aside: an edit. The question comes; Cancel keeps the program.
  ASSERT_NE(first_element_pivot(0), nullptr);
  zvr_keystone2pivot& corner = *first_element_pivot(0);
  const float x_before = corner.transX;
  const wxPoint from = centre(corner.screen_rect);
  ASSERT_TRUE(move_then(from, {"mousedown", "1"}, [] { return g_widgetregistry->active_widget.get() != nullptr; }));
  for (int step = 1; step <= 4; ++step) {
    ASSERT_TRUE(move_to(from + wxPoint(6 * step, 0)));
    ASSERT_TRUE(frame());
  }
  ASSERT_TRUE(real({"mouseup", "1"}, [] { return g_widgetregistry->active_widget.get() == nullptr; }));
  ASSERT_TRUE(frame());
  ASSERT_NE(corner.transX, x_before) << "the corner did not move";
  zvr_modal_answers::queue_result(wxID_YES);     // shut down?
  zvr_modal_answers::queue_result(wxID_CANCEL);  // save the changes?
  session_->app().main_frame()->Close(false);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << "an edit was not asked about";
  ASSERT_FALSE(zvr_shutting_down.load());
  zvr_modal_answers::clear();

  // Saved: playing and selecting again, and the quit asks only to shut down.
  menu(zvr_menu_id::save_show);
  ASSERT_FALSE(editor_instance->unsaved_changes());
  go(2);
  select_corners();
  zvr_modal_answers::queue_result(wxID_YES);
  zvr_modal_answers::queue_result(wxID_CANCEL);
  session_->app().main_frame()->Close(false);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 1u) << "asked to save after playing; undo steps of: " << undo_members();
  EXPECT_TRUE(zvr_shutting_down.load());
}

// File > Save as.., "trial" typed into the save dialog's name: the show is
// written as trial.zvr, which the Load dialog (showing *.zvr) lists.
TEST_F(RealShowSaving, SaveAsANameWithoutExtensionWritesTheShowsExtension) {
  editor_instance->current_file = wxFileName(wxString::FromUTF8((folder_ + "/first.zvr").c_str()));
  std::vector<std::pair<std::string, bool>> keys = zvr_test::typing("trial");
  keys.push_back({"Return", true});
  keys.push_back({"Return", false});
  const std::string title(editor_instance->title.utf8_str());
  const operator_steps steps({
      [&] {
        const unsigned long window = x_window_titled(title);
        return window && keyboard_.send(window, keys);
      },
  });
  menu(zvr_menu_id::save_show_as);
  ASSERT_TRUE(steps.all_done()) << "stuck at step " << steps.failed_at();
  const std::string trial = folder_ + "/trial.zvr";
  EXPECT_TRUE(zvr_test::file_exists(trial)) << "written as " << editor_instance->current_file.GetFullPath();
  EXPECT_FALSE(zvr_test::file_exists(folder_ + "/trial"));
  EXPECT_EQ(std::string(editor_instance->current_file.GetFullPath().utf8_str()), trial);
}

}  // namespace
