// Media Settings: the boxes that store at once keep their value whatever
// ends the dialog, the other rows are stored on OK only; the live device
// dialog, the font and colour choosers, and the formula spin.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "core/process_state.h"
#include "ui/media_settings_dialog.h"
#include "ui/settings_spin_control.h"
#include "ui_test_support.h"

namespace {

using namespace zvr_ui_test;

// Fixture that opens the dialog with a queued answer and lets the test act as the operator through
// hooks, which TearDown clears.
class MediaSettingsDialog : public settings_test {
 protected:
  void SetUp() override { start({"/media/", "/dialogMedia/"}); }
  void TearDown() override {
    // The choosers and the device hook are shared by all dialogs and would stay set for the next
    // test, holding references to local variables that are gone.
    zvr_dialogmedia::font_chooser() = nullptr;
    zvr_dialogmedia::colour_chooser() = nullptr;
    zvr_dialog_livedevice_settings::form_hook() = nullptr;
    settings_test::TearDown();
  }
  int run(int answer, std::function<void(zvr_dialogmedia&)> operator_part) {
    zvr_modal_answers::queue_result(answer);
    zvr_settings_dialog::form_hook() = [&](wxDialog& d) {
      // Reads the global flag while the dialog is open; together with a reading after run() it
      // shows that the flag is raised and lowered again.
      paused = zvr_modal_ui_open.load();
      operator_part(dynamic_cast<zvr_dialogmedia&>(d));
    };
    return run_media_settings(nullptr);
  }
  bool paused = false;
};

// Two boxes that store at once and two fields that wait for OK are changed in the same session,
// then Cancel is answered. Only the boxes may have left a trace.
TEST_F(MediaSettingsDialog, CancelKeepsWhatStoredAtOnceAndNothingElse) {
  run(wxID_CANCEL, [](zvr_dialogmedia& d) {
    toggle(d.avi_open, false);
    toggle(d.live_open, false);
    d.images_max_edge->SetValue(640);
    d.syphon_name->SetValue("Stage");
  });
  EXPECT_TRUE(paused);
  EXPECT_FALSE(zvr_modal_ui_open.load());
  EXPECT_EQ(saved_key("/media/avi/", "open"), "0");
  EXPECT_EQ(saved_key("/media/live/", "open"), "0");
  // Opening fills in missing keys, so after Cancel the default 1920 is found here, neither an
  // empty value nor the 640 typed above.
  EXPECT_EQ(saved_key("/media/images/", "maxedge"), "1920") << "opening wrote the default";
  EXPECT_EQ(saved_key("/media/virtual/", "syphon_server_name"), "Zorvander");
  EXPECT_EQ(saved_key("/media/text/", "text_layer_pos"), "7");
}

TEST_F(MediaSettingsDialog, OkStoresTheShownValues) {
  // Positions are stored counting from 0 and shown counting from 1: 7 appears as 8, and 0 as 1.
  // The 3 entered below is stored as 2, and the untouched 8 goes back as 7.
  cfg_->set_int("/media/text/", "text_layer_pos", 7);
  cfg_->set_int("/media/text/", "text_track_pos", 0);
  int layer_shown = 0, track_shown = 0;
  // strict and strict_enabled start as the opposite of what is expected, so the checks fail if the
  // hook never ran.
  bool strict = false, strict_enabled = true, edge_enabled = true;
  run(wxID_OK, [&](zvr_dialogmedia& d) {
    layer_shown = d.text_layer_position->GetValue();
    track_shown = d.text_track_position->GetValue();
    strict = d.strict_feedback->GetValue();
    strict_enabled = d.strict_feedback->IsEnabled();
    // Must be read before images_shrink is changed at the end of this hook, as that disables the
    // field.
    edge_enabled = d.images_max_edge->IsEnabled();
    d.text_track_position->SetValue(3);
    d.bridge_count->SetValue(2);
    slide(d.text_alpha, 100);
    d.syphon_name->SetValue("Stage");
    toggle(d.syphon_server, true);
    select(d.images_shrink, 0);  // stores at once and disables the edge
  });
  EXPECT_EQ(layer_shown, 8);
  EXPECT_EQ(track_shown, 1);
  EXPECT_TRUE(strict);
  EXPECT_FALSE(strict_enabled);
  EXPECT_TRUE(edge_enabled) << "\"Specify Limit\" is the default";
  EXPECT_EQ(saved_key("/media/text/", "text_layer_pos"), "7");
  EXPECT_EQ(saved_key("/media/text/", "text_track_pos"), "2");
  EXPECT_EQ(saved_key("/media/jitter_bridges/", "open"), "2");
  EXPECT_EQ(saved_key("/media/text/", "text_bg_alpha"), "100");
  EXPECT_EQ(saved_key("/media/virtual/", "syphon_server_name"), "Stage");
  EXPECT_EQ(saved_key("/media/virtual/", "start_syphon_server"), "1");
  EXPECT_EQ(saved_key("/media/virtual/", "pure_internal"), "1");
  EXPECT_EQ(saved_key("/media/images/", "shrink"), "0");
  // The place of the window depends on the display, so only the presence of a stored position is
  // checked.
  EXPECT_NE(saved_key("/dialogMedia/", "posx"), "");
}

TEST_F(MediaSettingsDialog, TheVirtualDeviceBoxEnablesTheCaptureSizeAndStoresAtOnce) {
  bool before = false, after = true;
  run(wxID_CANCEL, [&](zvr_dialogmedia& d) {
    before = d.capture_width->IsEnabled();
    toggle(d.virtual_open, false);
    // True if either field is still enabled, so the later check demands that both are disabled.
    after = d.capture_width->IsEnabled() || d.capture_height->IsEnabled();
  });
  EXPECT_TRUE(before);
  EXPECT_FALSE(after);
  EXPECT_EQ(saved_key("/media/virtual/", "open"), "0");
}

// Two dialogs deep: a made-up device is put in the list, edited in its own dialog and then saved
// by the OK of the media settings.
TEST_F(MediaSettingsDialog, ALiveDeviceThatCannotOpenShowsFailAndOkStoresUnknown) {
  wxString state_after_fail, shown_width;
  run(wxID_OK, [&](zvr_dialogmedia& d) {
    EXPECT_EQ(d.live_list->GetItemCount(), 0) << "no device was found at start-up";
    // No such device exists, so opening it has to fail. The row is filled column by column as the
    // dialog would show it: state, width, height and rate.
    const long row = d.live_list->InsertItem(0, "Cam A");
    d.live_list->SetItem(row, 1, "unknown");
    d.live_list->SetItem(row, 2, "-");
    d.live_list->SetItem(row, 3, "240");
    d.live_list->SetItem(row, 4, "25");
    zvr_dialog_livedevice_settings::form_hook() = [&](zvr_dialog_livedevice_settings& device) {
      shown_width = device.width_spin->GetTextValue();
      // Setting the choice from code sends no event, so it is sent by hand. The handler turns a
      // chosen "fail" back into "unknown", which state_after_fail records.
      device.state_choice->SetStringSelection("fail");
      wxCommandEvent chosen(wxEVT_CHOICE, device.state_choice->GetId());
      device.state_choice->GetEventHandler()->ProcessEvent(chosen);
      state_after_fail = device.state_choice->GetStringSelection();
      // The operator claims "known", yet the row shows "fail" after the device couldn't be opened.
      device.state_choice->SetStringSelection("known");
      device.width_spin->SetValue(640);
    };
    // The answer for the device dialog, which edit_live_device() opens and finishes before it
    // returns.
    zvr_modal_answers::queue_result(wxID_OK);
    d.edit_live_device(row);
    EXPECT_EQ(d.live_list->GetItemText(row, 1), "fail");
    EXPECT_EQ(d.live_list->GetItemText(row, 2), "640");
  });
  EXPECT_EQ(state_after_fail, "unknown");
  EXPECT_EQ(saved_key("/media/live/cam_a/", "size_w"), "640");
  // "fail" is shown but not stored; the saved state is "unknown". The section name is the device's
  // name in lower case with the space replaced: "Cam A" gives "cam_a".
  EXPECT_EQ(saved_key("/media/live/cam_a/", "opening_state"), "unknown");
}

TEST_F(MediaSettingsDialog, TheTextButtonsStoreAChosenFontOrColourAtOnceAndNothingWhenCancelled) {
  // A known value that the cancelled chooser must leave alone.
  cfg_->set_int("/media/text/textFG/", "col_r", 1);
  run(wxID_CANCEL, [](zvr_dialogmedia& d) {
    // Returning false means that the operator cancelled; true means that the reference now holds
    // the choice.
    zvr_dialogmedia::colour_chooser() = [](wxColour&) { return false; };
    wxCommandEvent click(wxEVT_BUTTON, d.text_colour_button->GetId());
    d.text_colour_button->GetEventHandler()->ProcessEvent(click);
    zvr_dialogmedia::colour_chooser() = [](wxColour& c) {
      c = wxColour(10, 20, 30);
      return true;
    };
    wxCommandEvent background(wxEVT_BUTTON, d.background_colour_button->GetId());
    d.background_colour_button->GetEventHandler()->ProcessEvent(background);
    zvr_dialogmedia::font_chooser() = [](wxFont& f) {
      f = wxFont(wxFontInfo(17).Family(wxFONTFAMILY_SWISS));
      return true;
    };
    wxCommandEvent font(wxEVT_BUTTON, d.font_button->GetId());
    d.font_button->GetEventHandler()->ProcessEvent(font);
  });
  EXPECT_EQ(saved_key("/media/text/textFG/", "col_r"), "1") << "the cancelled chooser stored nothing";
  EXPECT_EQ(saved_key("/media/text/textBG/", "col_r"), "10");
  EXPECT_EQ(saved_key("/media/text/textBG/", "col_b"), "30");
  // The layout of the font text differs between platforms, so only the chosen size of 17 points is
  // looked for.
  EXPECT_NE(saved_key("/media/text/", "font_string").find("17"), std::string::npos);
}

// The text as the operator left it in the field: the toolkit's own setter
// would read the number it starts with.
class typed_spin : public wxSpinCtrl {
 public:
  // The range of -100 to 100 is what the "1000" case runs into.
  typed_spin(wxWindow* parent) : wxSpinCtrl(parent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, -100, 100, 5) {}
  // Hands evaluate_expression() the raw text, such as "2*8", which a numeric field wouldn't keep.
  wxString GetTextValue() const override { return typed; }
  wxString typed;
};

TEST_F(MediaSettingsDialog, ASettingsSpinTakesAFormula) {
  wxDialog parent(nullptr, wxID_ANY, "spin");
  typed_spin spin(&parent);
  struct {
    const char* typed;
    bool taken;
    int value;
  } cases[] = {
      {"2*8", true, 16}, {"7.9", true, 7}, {"-7.9", true, -7}, {"1000", true, 100}, {"2*", false, 5}, {"sqrt(81)", true, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Back to 5 before each case, so a refused formula can be seen to leave the old value in
    // place.
    spin.SetValue(5);
    spin.typed = c.typed;
    // Only a refused formula shows a message. The empty queue at the end of the case proves that
    // it did.
    if (!c.taken) zvr_modal_answers::queue_result(wxID_OK);  // the parser's message
    EXPECT_EQ(zvr_wxspinctrl::evaluate_expression(spin), c.taken);
    // Fractions are cut towards zero, 7.9 to 7 and -7.9 to -7, and 1000 is limited to the maximum
    // of 100.
    EXPECT_EQ(spin.GetValue(), c.value);
    EXPECT_EQ(zvr_modal_answers::pending_results(), 0u);
  }
}

}  // namespace
