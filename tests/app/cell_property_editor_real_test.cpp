// The cell property editor below the running program's playlist, worked with
// the real pointer and keys: its open lists show every entry, its dialogs
// take Return and show their title, its preload index takes the whole range,
// and the cue displays follow a cleared playlist.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/datetime.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/gl_canvas.h"
#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "controls/control_drawing.h"
#include "controls/dropdown_choice.h"
#include "controls/integer_control.h"
#include "controls/integer_control_dialog.h"
#include "controls/integer_field.h"
#include "controls/lower_left_panel.h"
#include "controls/panel.h"
#include "controls/text_buttons.h"
#include "drawn_texts.h"
#include "io/timer_dialogs.h"
#include "modal_steps.h"
#include "output_pictures.h"
#include "playlist/cell_property_editor.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_file_commands.h"
#include "playlist/playlist_item.h"
#include "real_playlist_stand.h"
#include "widgets/widget_registry.h"
#include "x11_windows.h"

namespace {

using ed = zvr_cellpropertyeditor;
using zvr_test::click_on;
using zvr_test::mapped_top_level;
using zvr_test::operator_steps;
using zvr_test::shown_top_level;
using zvr_test::x_window_titled;

class RealCellPropertyEditor : public zvr_test::real_playlist_stand_test {
 protected:
  void SetUp() override {
    open_playlist_stand();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(frame() && frame());
    canvas_->SetFocus();
    zvr_test::pump_events(50);
  }
  // A click on the cell makes it the edited one; two frames draw its editor.
  bool edit(zvr_playlistitem& cell) {
    return move_to(screen_point_of(cell, 0.5f, 0.5f)) && frame() &&
           real({"click", "1"}, [&] { return grid().edited_cell.get() == &cell; }) && frame() && frame();
  }
  // A double click on a control of the editor, whose dialog `steps` work.
  bool double_click(const zvr_widget& control, const operator_steps& steps) {
    return move_to(screen_point_of(control, 0.5f, 0.5f)) && frame() &&
           real({"click", "--repeat", "2", "--delay", "60", "1"}, [&] { return steps.all_done(); });
  }
  // The index control's "Integer Settings" box opened by a double click,
  // `typed` typed into its number field and OK clicked.
  ::testing::AssertionResult type_into_index_box(const zvr_widget& index, const std::string& typed) {
    zvr_dialog_intcontrol* dialog = nullptr;
    const operator_steps steps({
        [&] {
          dialog = mapped_top_level<zvr_dialog_intcontrol>();
          return dialog != nullptr;
        },
        [&] {
          return click_on(*dialog->number_field->text) &&
                 keyboard_.send(x_window_titled(dialog->GetTitle().utf8_string()), zvr_test::typing(typed));
        },
        [&] {
          if (dialog->number_field->GetText() != typed) return false;
          wxWindow* ok = dialog->FindWindow(wxID_OK);
          return ok && click_on(*ok);
        },
        [&] { return shown_top_level<zvr_dialog_intcontrol>() == nullptr; },
    });
    if (double_click(index, steps)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "stuck at step " << steps.failed_at();
  }
};

TEST_F(RealCellPropertyEditor, TheOpenStopBehaviourListShowsEveryEntryOverTheRowsBelow) {
  zvr_playlistitem& cell = *grid().get_item(0, 0);
  cell.set_type(playlistitem_timeline);
  ASSERT_TRUE(edit(cell));
  zvr_choice2& stop = *ed::timeline_stop_behaviour_choice;
  ASSERT_GT(stop.screen_rect.x2 - stop.screen_rect.x1, 2.0f) << "the stop behaviour is drawn";
  const float arrow = 1.0f - 0.5f / (stop.box.x2 - stop.box.x1);
  ASSERT_TRUE(move_to(screen_point_of(stop, arrow)) && frame());
  ASSERT_TRUE(real({"click", "1"}, [&] { return stop.open; }));
  ASSERT_TRUE(frame() && frame());
  ASSERT_EQ(stop.rows.size(), 4u);
  wxImage canvas;
  ASSERT_TRUE(capture_canvas(canvas));
  // Each entry is at least eleven letters long: its light text reaches past
  // a third of the row, where a short text of a row below ("keep") does not.
  const auto lit_text_pixels = [&](const t_rect4f& r) {
    int lit = 0;
    for (int x = static_cast<int>(r.x1 + 0.32f * (r.x2 - r.x1)); x < r.x1 + 0.5f * (r.x2 - r.x1); ++x)
      for (int y = static_cast<int>(r.y1 + 0.25f * (r.y2 - r.y1)); y < r.y1 + 0.75f * (r.y2 - r.y1); ++y) {
        const zvr_test::t_rgb p = zvr_test::pixel(canvas, x, canvas.GetHeight() - 1 - y);
        if (std::min({p[0], p[1], p[2]}) > 180) ++lit;
      }
    return lit;
  };
  for (const zvr_wptr<zvr_textbutton>& p : stop.rows) {
    const zvr_textbutton& row = *p;
    SCOPED_TRACE(row.text.utf8_string());
    ASSERT_GT(row.screen_rect.x2 - row.screen_rect.x1, 2.0f) << "drawn";
    EXPECT_GT(lit_text_pixels(row.screen_rect), 3) << "the entry's text shows";
    const t_rect4f& r = row.screen_rect;
    const auto hits = zvr_widget::pick_at(static_cast<int>((r.x1 + r.x2) / 2), static_cast<int>((r.y1 + r.y2) / 2));
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front(), row.id) << "the row is the pointer's first hit";
  }

  // The second entry, the one the row below hid, is chosen by the pointer.
  ASSERT_TRUE(move_to(screen_point_of(*stop.rows[1], 0.5f)) && frame());
  ASSERT_TRUE(real({"click", "1"}, [&] { return !stop.open; }));
  EXPECT_EQ(cell.TimelineStopBehavior, 1) << "jump to end";
}

// A time condition cell that jumps to a named cue: its time dialog takes
// Return as OK, and its row comment dialog is wide enough for its title.
TEST_F(RealCellPropertyEditor, TheTimeDialogTakesReturnAndTheRowCommentDialogShowsItsTitle) {
  zvr_playlistitem& cell = *grid().get_item(0, 0);
  cell.set_type(playlistitem_time_condition);
  cell.CondBackforthToken = "Go to";
  grid().row_comments[4]->text = "Finale";
  ASSERT_TRUE(edit(cell));

  zvr_getdateortimefromuser* time_dialog = nullptr;
  const operator_steps time_steps({
      [&] {
        time_dialog = mapped_top_level<zvr_getdateortimefromuser>();
        return time_dialog != nullptr;
      },
      // Two hours, then Return in the field.
      [&] {
        return click_on(*time_dialog->time_field) &&
               keyboard_.send(x_window_titled(time_dialog->GetTitle().utf8_string()),
                              {{"Control_L", true}, {"a", true}, {"a", false}, {"Control_L", false},
                               {"2", true}, {"2", false}, {"Return", true}, {"Return", false}});
      },
      [&] { return shown_top_level<zvr_getdateortimefromuser>() == nullptr; },
  });
  ASSERT_TRUE(double_click(*ed::time_button, time_steps)) << "stuck at step " << time_steps.failed_at();
  EXPECT_EQ(cell.CondTimeToken, 2 * 3600 * 1000) << "Return ends the time dialog with OK";
  EXPECT_EQ(ed::time_button->text, "02:00:00");

  wxDialog* comment_dialog = nullptr;
  int shown_width = 0, title_width = 0;
  const operator_steps comment_steps({
      [&] {
        for (wxWindow* w : wxTopLevelWindows)
          if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsShownOnScreen() && d->GetTitle() == "Select Row Comment")
            comment_dialog = d;
        return comment_dialog && x_window_titled("Select Row Comment") != 0;
      },
      [&] {
        for (const zvr_test::x_window& w : zvr_test::top_level_windows())
          if (w.title == "Select Row Comment" && w.viewable) shown_width = w.width;
        title_width = comment_dialog->GetTextExtent("Select Row Comment").GetWidth();
        auto* combo = dynamic_cast<wxComboBox*>(comment_dialog->FindWindow(wxID_ANY));
        for (wxWindow* child : comment_dialog->GetChildren())
          for (wxWindow* inner : child->GetChildren())
            if (auto* c = dynamic_cast<wxComboBox*>(inner)) combo = c;
        if (combo) combo->SetValue("Finale");
        wxWindow* ok = comment_dialog->FindWindow(wxID_OK);
        return ok && click_on(*ok);
      },
      [&] { return x_window_titled("Select Row Comment") == 0; },
  });
  ASSERT_TRUE(double_click(*ed::jump_name_button, comment_steps)) << "stuck at step " << comment_steps.failed_at();
  // A title bar also holds its buttons beside the title.
  EXPECT_GE(shown_width, title_width + 120) << "the title is " << title_width << " pixels wide";
  EXPECT_EQ(cell.CondJumpName, "Finale");
}

// The timeline cell's settings panel narrows by its resize corner, dragged
// left with the real pointer, down to its folded width.
TEST_F(RealCellPropertyEditor, TheTimelinePanelNarrowsByItsResizeCorner) {
  zvr_playlistitem& cell = *grid().get_item(0, 0);
  cell.set_type(playlistitem_timeline);
  ASSERT_TRUE(edit(cell));
  zvr_panel& panel = *ed::timeline_panel;
  ASSERT_FLOAT_EQ(panel.box.x2 - panel.box.x1, 15.0f) << "drawn at its full width";
  const zvr_widget& grip = panel.resize_pivot;
  ASSERT_GT(grip.screen_rect.x2 - grip.screen_rect.x1, 2.0f) << "the resize corner is drawn";
  const wxPoint from = screen_point_of(grip, 0.5f, 0.5f);
  const int panel_pixels = static_cast<int>(panel.screen_rect.x2 - panel.screen_rect.x1);
  const wxPoint to(from.x - panel_pixels / 3, from.y);
  const auto n = [](int v) { return std::to_string(v); };
  ASSERT_TRUE(move_to(from) && frame());
  ASSERT_TRUE(real({"mousedown", "1"}, [] { return g_widgetregistry->active_widget.get() != nullptr; }));
  for (int i = 1; i <= 4; ++i)
    ASSERT_TRUE(real({"mousemove", n(from.x + (to.x - from.x) * i / 4), n(from.y)}, [] { return true; }) && frame());
  ASSERT_TRUE(real({"mouseup", "1"}, [] { return g_widgetregistry->active_widget.get() == nullptr; }) && frame());
  const float narrowed = panel.box.x2 - panel.box.x1;
  EXPECT_LT(narrowed, 12.0f) << "a third of its width to the left";
  EXPECT_GT(narrowed, 7.0f);

  // To its left edge: folded to one unit, the spline almost the whole width.
  const wxPoint folded(screen_point_of(panel, 0.0f).x + 2, from.y);
  const wxPoint grip_now = screen_point_of(grip, 0.5f, 0.5f);
  ASSERT_TRUE(move_to(grip_now) && frame());
  ASSERT_TRUE(real({"mousedown", "1"}, [] { return g_widgetregistry->active_widget.get() != nullptr; }));
  ASSERT_TRUE(real({"mousemove", n(folded.x), n(folded.y)}, [] { return true; }) && frame());
  ASSERT_TRUE(real({"mouseup", "1"}, [] { return g_widgetregistry->active_widget.get() == nullptr; }) && frame());
  EXPECT_FLOAT_EQ(panel.box.x2 - panel.box.x1, 1.0f);
}

// The preload index of a trigger cell takes numbers up to 500 in its
// settings dialog, in a bank of fewer places.
TEST_F(RealCellPropertyEditor, ThePreloadIndexTakesFiveHundred) {
  zvr_playlistitem& cell = *grid().get_item(0, 0);
  cell.set_type(playlistitem_trigger);
  ASSERT_TRUE(edit(cell));
  zvr_intcontrol& index = *ed::preload_index_control;
  ASSERT_GT(index.screen_rect.x2 - index.screen_rect.x1, 2.0f) << "the preload index is drawn";

  ASSERT_TRUE(type_into_index_box(index, "500"));
  EXPECT_EQ(index.value, 500);
  EXPECT_EQ(index.max_value, 500);
  EXPECT_EQ(cell.PreloadIndex, 500) << "the cell takes the index its box shows";
}

// A preload index typed in the box of a trigger cell stays with the cell,
// also for a place past the bank's last one: another cell edited and this
// one again shows it.
TEST_F(RealCellPropertyEditor, APreloadIndexTypedInItsBoxStaysWithTheCell) {
  zvr_playlistitem& cell = *grid().get_item(0, 0);
  zvr_playlistitem& other = *grid().get_item(0, 1);
  cell.set_type(playlistitem_trigger);
  other.set_type(playlistitem_trigger);
  ASSERT_TRUE(edit(cell));
  zvr_intcontrol& index = *ed::preload_index_control;
  ASSERT_TRUE(type_into_index_box(index, "42"));
  ASSERT_EQ(index.value, 42);
  EXPECT_EQ(cell.PreloadIndex, 42);
  ASSERT_TRUE(edit(other));
  EXPECT_NE(index.value, 42) << "the other cell's index shows";
  ASSERT_TRUE(edit(cell));
  EXPECT_EQ(index.value, 42) << "the cell's own index shows again";
  EXPECT_EQ(cell.PreloadIndex, 42);
}

// Clear Playlist from the main menu: the running and next cue displays
// drop the names of the cues that are gone.
TEST_F(RealCellPropertyEditor, ClearPlaylistEmptiesTheCueDisplays) {
  grid().row_comments[0]->text = "Opening";
  grid().row_comments[1]->text = "Second";
  ASSERT_TRUE(move_to(screen_point_of(playlist_->play_button, 0.5f, 0.5f)) && frame());
  ASSERT_TRUE(real({"click", "1"}, [this] { return grid().current_cue == 1; }));
  ASSERT_TRUE(frame());
  ASSERT_EQ(playlist_->running_cue_title.text, "Opening");
  ASSERT_EQ(playlist_->next_cue_title.text, "Second");

  wxCommandEvent command(wxEVT_MENU, zvr_menu_id::clear_playlist);
  session_->app().main_frame()->ProcessWindowEvent(command);
  ASSERT_TRUE(frame());
  EXPECT_EQ(grid().current_cue, 0);
  EXPECT_NE(playlist_->running_cue_title.text, "Opening");
  EXPECT_EQ(playlist_->next_cue_title.text, grid().cue_title(0));
}

// Each control of the editor that has a hover text puts it on the status
// line when the real pointer moves over it, and the status line shows it
// on the screen, whole where it fits.
TEST_F(RealCellPropertyEditor, EachControlPutsItsHoverTextOnTheStatusLine) {
  struct hover_case {
    int32_t type;
    std::function<zvr_widget&()> control;
    const char* hover;
    std::function<void(zvr_playlistitem&)> setup;
    float at = 0.5f;  // of the control's width; -0.5 is on the label left of it, as wide
  };
  const auto none = [](zvr_playlistitem&) {};
  const auto rehearsal = [this](zvr_playlistitem&) { playlist_->rehearsal_switch.setValue(1.0f); };
  const std::vector<hover_case> cases = {
      {playlistitem_trigger, []() -> zvr_widget& { return *ed::preload_index_control; },
       "The index of the preload triggered by this cell", none},
      {playlistitem_trigger, []() -> zvr_widget& { return *ed::start_delay_control; },
       "The start delay for the clip media", none},
      {playlistitem_trigger, []() -> zvr_widget& { return *ed::fade_in_control; },
       "The fade in time for the clip media", none},
      {playlistitem_trigger, []() -> zvr_widget& { return *ed::fade_out_control; },
       "The fade out time for the clip media", none},
      {playlistitem_trigger, []() -> zvr_widget& { return *ed::repeat_count_control; }, "Repeat the playback",
       [](zvr_playlistitem& c) { c.ClipTriggerMode = "auto"; }},
      {playlistitem_trigger, []() -> zvr_widget& { return *ed::title_text_button; }, "Title Text",
       [](zvr_playlistitem& c) {
         c.PreloadTriggerTextOrMedia = "text";
         c.PreloadTitleTextString = "Hello";
       }},
      {playlistitem_trigger, []() -> zvr_widget& { return *ed::rehearsal_in_control; },
       "The rehearsal in time for the clip media", rehearsal},
      {playlistitem_trigger, []() -> zvr_widget& { return *ed::rehearsal_out_control; },
       "The rehearsal out time for the clip media", rehearsal},
      {playlistitem_io_command, []() -> zvr_widget& { return *ed::io_command_button; }, "IO Command",
       [](zvr_playlistitem& c) { c.IOCommand = "Keyboard a"; }},
      {playlistitem_load_keystone, []() -> zvr_widget& { return *ed::keystone_file_button; }, "Keystone file to load",
       none},
      {playlistitem_time_condition, []() -> zvr_widget& { return *ed::condition_switch_choice; },
       "Behaviour: choose either 'when' or 'until'", none},
      {playlistitem_time_condition, []() -> zvr_widget& { return *ed::time_button; }, "Doubleclick to enter a time",
       none},
      {playlistitem_date_condition, []() -> zvr_widget& { return *ed::date_button; }, "Doubleclick to enter a date",
       none},
      {playlistitem_send_dmx, []() -> zvr_widget& { return *ed::dmx_channel_control; }, "DMX Channel", none},
      {playlistitem_send_dmx, []() -> zvr_widget& { return *ed::dmx_value_control; }, "DMX Value", none},

      {playlistitem_send_midi, []() -> zvr_widget& { return *ed::midi_device_control; }, "MIDI Device", none},
      {playlistitem_send_midi, []() -> zvr_widget& { return *ed::midi_channel_control; }, "MIDI Channel", none},
      {playlistitem_send_midi, []() -> zvr_widget& { return *ed::midi_value_control; }, "MIDI Value", none},
      // A label has none; "Channel:" is not the label painted last.
      {playlistitem_send_midi, []() -> zvr_widget& { return *ed::midi_channel_control; }, "", none, -0.5f},
      {playlistitem_timeline, []() -> zvr_widget& { return *ed::timeline_receiver_button; },
       "Receiver for the timeline", none},
      {playlistitem_timeline, []() -> zvr_widget& { return *ed::timeline_loop_toggle; }, "Loop the timeline", none},
      {playlistitem_timeline, []() -> zvr_widget& { return *ed::timeline_duration_control; },
       "Duration for the timeline", none},
      {playlistitem_timeline, []() -> zvr_widget& { return *ed::timeline_stop_behaviour_choice; },
       "Stop behaviour for the timeline", none},
      {playlistitem_timeline, []() -> zvr_widget& { return *ed::timeline_loop_behaviour_choice; }, "Loop behaviour",
       none},
      {playlistitem_stop_timeline, []() -> zvr_widget& { return *ed::timeline_stop_duration_control; },
       "Duration to stop the timeline", none},
  };
  zvr_linksunten* panel = zvr_get_linksunten();
  ASSERT_NE(panel, nullptr);
  zvr_playlistitem& cell = *grid().get_item(0, 0);
  for (const hover_case& c : cases) {
    SCOPED_TRACE(c.hover);
    cell.set_type(c.type);
    c.setup(cell);
    if (!edit(cell)) {
      ADD_FAILURE() << "not edited";
      continue;
    }
    zvr_widget& control = c.control();
    if (control.screen_rect.x2 - control.screen_rect.x1 < 2.0f) {
      ADD_FAILURE() << "not drawn";
      continue;
    }
    // Right of the corner where the status line shows the frame rate instead.
    const wxPoint at = screen_point_of(control, c.at, 0.5f);
    const wxString want = wxString("[ ") + c.hover + " ]";
    ASSERT_TRUE(move_to(at) && frame() && frame());
    EXPECT_EQ(panel->status_button.text.utf8_string(), want.utf8_string());
    wxImage canvas;
    ASSERT_TRUE(capture_canvas(canvas));
    // Whole where the status line has room for it by the font's own letters
    // (the program font's have it for every hover text).
    EXPECT_TRUE(zvr_test::shown_fitted(panel->status_button, canvas));
  }
}

// A date condition shows its date whole, in the locale's date format with
// its year, as the date dialog leaves it.
TEST_F(RealCellPropertyEditor, TheDateButtonShowsTheWholeDate) {
  zvr_playlistitem& cell = *grid().get_item(0, 0);
  cell.set_type(playlistitem_date_condition);
  const wxDateTime date(29, wxDateTime::Dec, 2026, 21, 30, 0);
  cell.CondDateToken = date;
  ASSERT_TRUE(edit(cell));
  const zvr_textbutton& button = *ed::date_button;
  EXPECT_EQ(button.text.utf8_string(), date.FormatDate().utf8_string());
  EXPECT_NE(button.text.Find(date.Format("%y")), wxNOT_FOUND) << button.text << " has the year";
  wxImage canvas;
  ASSERT_TRUE(capture_canvas(canvas));
  EXPECT_TRUE(zvr_test::shown_whole(button, canvas));
}

}  // namespace
