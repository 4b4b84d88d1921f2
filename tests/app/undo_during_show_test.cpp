// Ctrl+Z and Ctrl+Shift+Z (real keys) while a show plays: a saved show with
// a three-cue playlist is opened, ▶ (the real pointer) runs cue 1's still on
// the output window, cue 2 is next. Each kind of undo step the program
// stores is made, undone and redone; the edited value goes back and comes
// again, and the output (read back), the running cell's layer and the
// playlist's position stay as they were throughout.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <wx/defs.h>
#include <wx/image.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/gl_canvas.h"
#include "app/keystone_editor_setup.h"
#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/output_window.h"
#include "app/zvr_app.h"
#include "controls/control_drawing.h"
#include "controls/integer_control.h"
#include "core/modal_answers.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_element_list.h"
#include "media/cached_pic.h"
#include "media/globalmediacache.h"
#include "output_pictures.h"
#include "playlist/cell_property_editor.h"
#include "playlist/patch_drop.h"
#include "playlist/playlist.h"
#include "playlist/playlist_item.h"
#include "playlist_stand.h"
#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "real_output_window.h"
#include "show/patch.h"
#include "show/set.h"
#include "show/snapshot_name_prompt.h"
#include "test_environment.h"
#include "ui/editor.h"
#include "widgets/undo_group.h"

namespace {

using zvr_test::t_rgb;

const t_rgb k_cue_colours[3] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}};

class RealUndoDuringShow : public zvr_test::real_output_window_test {
 protected:
  void SetUp() override {
    open_main_and_output_windows();
    if (IsSkipped() || HasFatalFailure()) return;
    zvr_modal_answers::clear();
    ASSERT_NE(editor_instance, nullptr);
    bank_ = zvr_preloadbank::instance;
    ASSERT_NE(bank_, nullptr);
    playlist_ = zvr_test::playlist_stand::current();
    ASSERT_NE(playlist_, nullptr);
    canvas_->SetCurrent(*session_->app().get_glcontext());
    for (int i = 0; i < 3; ++i) {
      // No digits in the names: numbered files are offered as a sequence.
      const wxString file = zvr_test::write_still(std::string("cue_") + "abc"[i], k_cue_colours[i], 640, 360);
      if (auto* pic = dynamic_cast<zvr_cached_pic*>(g_globalmediacache->get_media(file))) pic->wait_for_loader();
      bank_->import_multiple_clips({file}, i);
    }
    // The saved show's playlist: cue q triggers place q, cue 1 at once, the others fading in.
    editor_instance->switch_tab(zvr_editor::playlist_page);
    for (int q = 0; q < 3; ++q) {
      zvr_playlistitem& cell = *grid().get_item(0, q);
      cell.set_type(playlistitem_trigger);
      cell.FadeInTime = q == 0 ? 0 : 2500;
      cell.ClipPlayMode = "loop";
      cell.ClearOnEnd = false;
    }
    // Saved and opened again, as the operator opens the show.
    const wxString show = wxString::FromUTF8(zvr_test::scratch_directory().c_str()) + "/three_cues.zvr";
    zvr_modal_answers::queue_file(show);
    command(zvr_menu_id::save_show_as);
    ASSERT_EQ(zvr_modal_answers::pending_files(), 0u);
    const uint64_t built = cell(0, 0)->serial;
    zvr_modal_answers::queue_file(show);
    command(zvr_menu_id::load_show);
    ASSERT_EQ(zvr_modal_answers::pending_files(), 0u);
    ASSERT_TRUE(frames_until([this, built] {
      if (!cell(0, 0) || cell(0, 0)->serial == built) return false;  // the playlist read from the file
      for (int q = 0; q < 3; ++q) {
        const zvr_wptr<zvr_preloadclip> place = bank_->get_clip(q);
        if (!place || !place->media || !cell(0, q) || cell(0, q)->Type != playlistitem_trigger) return false;
      }
      return true;
    })) << "the show opened with its three cues";
    editor_instance->switch_tab(zvr_editor::playlist_page);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());

    // ▶ under the real pointer.
    ASSERT_TRUE(move_then(screen_point_of(playlist_->play_button, 0.5f), {"click", "1"},
                          [this] { return grid().current_cue == 1; }));
    wxImage picture;
    ASSERT_TRUE(frames_until_pixel(320, 180, k_cue_colours[0], picture)) << "cue 1's still on the output";
    first_ = grid().get_item(0, 0);
    ASSERT_TRUE(first_ && first_->running_layer) << "cue 1 runs";
    layer_ = first_->running_layer.get();
  }
  void TearDown() override {
    zvr_modal_answers::clear();
    real_output_window_test::TearDown();
  }

  void command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    session_->app().main_frame()->ProcessWindowEvent(event);
  }
  bool frames_until(const std::function<bool()>& done) {
    for (int i = 0; i < 200; ++i) {
      if (done()) return true;
      if (!frame()) return false;
      zvr_test::pump_events(10);
    }
    return done();
  }
  zvr_playlistcontainer& grid() { return *playlist_->containers.front(); }
  // Looked up each time: the cell at a place may be another after an undo.
  zvr_playlistitem* cell(int column, int cue) { return grid().get_item(column, cue).get(); }

  // A second and more of frames: cue 1's still stays on the output, its cell
  // runs the same layer, cue 2 is next.
  void expect_show_goes_on(const std::string& when) {
    for (int i = 0; i < 30; ++i) {
      ASSERT_TRUE(frame());
      if (i % 6 != 5) continue;
      wxImage picture;
      ASSERT_TRUE(capture(picture));
      ASSERT_TRUE(zvr_test::near(zvr_test::pixel(picture, 320, 180), k_cue_colours[0], 3))
          << when << ": the output after " << (i + 1) * 40 << " ms";
    }
    ASSERT_TRUE(first_) << when << ": cue 1's cell is still there";
    EXPECT_EQ(first_->running_layer.get(), layer_) << when << ": cue 1's cell runs the same layer";
    EXPECT_EQ(playlist_->active_container, 0) << when;
    EXPECT_EQ(grid().current_cue, 1) << when << ": cue 2 is next";
  }

  // The edit (as the operator makes it), then Ctrl+Z and Ctrl+Shift+Z with
  // the show checked after each; `value` reads what the edit changed.
  void edit_undo_redo(const std::function<void()>& edit, const std::function<long()>& value) {
    const long before = value();
    edit();
    if (HasFatalFailure()) return;
    const long after = value();
    ASSERT_NE(after, before) << "the edit changed the value";
    expect_show_goes_on("after the edit");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(chord({"Control_L", "z"}, [&] { return value() == before; })) << "Ctrl+Z takes the edit back";
    expect_show_goes_on("after Ctrl+Z");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(chord({"Control_L", "Shift_L", "z"}, [&] { return value() == after; }))
        << "Ctrl+Shift+Z brings it again";
    expect_show_goes_on("after Ctrl+Shift+Z");
  }

  zvr_preloadbank* bank_ = nullptr;
  zvr_playlist* playlist_ = nullptr;
  zvr_wptr<zvr_playlistitem> first_;
  const zvr_layer* layer_ = nullptr;
};

// The steps of the report: cue 2 clicked, "Fade in (ms)" double-clicked, 5000 typed, OK.
TEST_F(RealUndoDuringShow, AFadeTypedIntoTheNextCueIsUndoneAndRedoneWhileCueOnePlays) {
  ASSERT_TRUE(move_then(screen_point_of(*cell(0, 1), 0.5f), {"click", "1"},
                        [this] { return grid().edited_cell.get() == cell(0, 1); }));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());  // the cell's panel is drawn
  zvr_intcontrol& fade_in = *zvr_cellpropertyeditor::fade_in_control;
  ASSERT_GT(fade_in.screen_rect.x2 - fade_in.screen_rect.x1, 4.0f) << "the fade in control is shown";
  edit_undo_redo(
      [&] {
        zvr_modal_answers::queue_result(wxID_OK);
        zvr_modal_answers::queue_file("5000");
        ASSERT_TRUE(move_then(screen_point_of(fade_in, 0.5f), {"click", "--repeat", "2", "--delay", "60", "1"},
                              [this] { return cell(0, 1)->FadeInTime == 5000; }));
        EXPECT_EQ(zvr_modal_answers::pending_results(), 0u);
      },
      [this] { return static_cast<long>(cell(0, 1)->FadeInTime); });
  EXPECT_EQ(cell(0, 1)->FadeInTime, 5000);
}

// The other kinds share one shape: an edit made as its command makes it,
// inside one user action, and the value it changed.
class RealUndoKindsDuringShow;
struct t_undo_kind {
  const char* name;
  std::function<void(RealUndoKindsDuringShow&)> edit;
  std::function<long(RealUndoKindsDuringShow&)> value;
};

class RealUndoKindsDuringShow : public RealUndoDuringShow, public ::testing::WithParamInterface<int> {
 public:
  static const std::vector<t_undo_kind>& kinds();

 protected:
  // Type and preload place of a cell, in one number.
  long trigger_of(int column, int cue) {
    const zvr_playlistitem& c = *cell(column, cue);
    return static_cast<long>(c.Type) * 1000 + c.PreloadIndex;
  }
};

const std::vector<t_undo_kind>& RealUndoKindsDuringShow::kinds() {
  static const std::vector<t_undo_kind> table = {
      // Grid: a cue inserted below the next one, from a cell's menu.
      {"a cue inserted into the grid",
       [](RealUndoKindsDuringShow& t) {
         const zvr_undo_group_scope action(0);
         t.cell(0, 2)->on_menu_command(zvr_playlistitem::menu_insert_cue);
       },
       [](RealUndoKindsDuringShow& t) { return static_cast<long>(t.grid().cue_count()); }},
      // Preload places: a picture dropped on an empty cell goes into a free
      // place, which the cell then triggers.
      {"media dropped on a cell into a preload place",
       [](RealUndoKindsDuringShow& t) {
         const wxString file = zvr_test::write_still("dropped", {200, 200, 40}, 64, 36);
         const zvr_undo_group_scope action(0);
         ASSERT_TRUE(t.cell(1, 2)->drop_files({file}));
       },
       [](RealUndoKindsDuringShow& t) { return t.trigger_of(1, 2); }},
      // Layers and tracks: a snapshot of the playing track, dropped on a cell.
      {"a track snapshot dropped on a cell",
       [](RealUndoKindsDuringShow& t) {
         ASSERT_NE(g_set, nullptr);
         zvr_patch_name_answers::queue("playing");
         g_set->create_patch_snapshot(1);
         ASSERT_EQ(g_set->patch_count(), 1);
         const zvr_undo_group_scope action(0);
         zvr_convert_patch_to_cells(*t.cell(1, 1), *g_set->patch_at(0));
       },
       [](RealUndoKindsDuringShow& t) { return t.trigger_of(1, 1); }},
      // Keystone elements: a keystone (warp) element added in the keystone editor.
      {"a keystone element added",
       [](RealUndoKindsDuringShow&) {
         zvr_keystone2* editor = zvr_keystone_editor();
         ASSERT_NE(editor, nullptr);
         const zvr_undo_group_scope action(0);
         editor->create_element("Keystone");
       },
       [](RealUndoKindsDuringShow&) {
         const zvr_keystone2* editor = zvr_keystone_editor();
         return editor ? static_cast<long>(editor->list.elements().size()) : -1L;
       }},
  };
  return table;
}

TEST_P(RealUndoKindsDuringShow, IsUndoneAndRedoneWhileCueOnePlays) {
  const t_undo_kind& kind = kinds().at(static_cast<std::size_t>(GetParam()));
  SCOPED_TRACE(kind.name);
  edit_undo_redo([&] { kind.edit(*this); }, [&] { return kind.value(*this); });
}

INSTANTIATE_TEST_SUITE_P(Kinds, RealUndoKindsDuringShow,
                         ::testing::Range(0, static_cast<int>(RealUndoKindsDuringShow::kinds().size())));

// The set stores no undo step of its own: on its page Ctrl+Z and
// Ctrl+Shift+Z change neither the set nor the show.
TEST_F(RealUndoDuringShow, OnTheSetPageUndoAndRedoLeaveTheSetAndTheShow) {
  ASSERT_NE(g_set, nullptr);
  editor_instance->switch_tab(zvr_editor::set_page);
  zvr_patch_name_answers::queue("playing");
  {
    const zvr_undo_group_scope action(0);
    g_set->create_patch_snapshot(1);
  }
  ASSERT_EQ(g_set->patch_count(), 1);
  const std::size_t undo_steps = undo_groups().size();
  // The keys go to the main canvas, as after any click on the page.
  canvas_->SetFocus();
  zvr_test::pump_events(50);
  ASSERT_TRUE(chord({"Control_L", "z"}, [&] { return undo_groups().size() != undo_steps; }));
  EXPECT_EQ(g_set->patch_count(), 1);
  expect_show_goes_on("after Ctrl+Z on the set page");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(chord({"Control_L", "Shift_L", "z"}, [&] { return undo_groups().size() == undo_steps; }));
  EXPECT_EQ(g_set->patch_count(), 1);
  expect_show_goes_on("after Ctrl+Shift+Z on the set page");
}

}  // namespace
