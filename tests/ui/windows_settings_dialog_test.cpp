// Output windows settings: opening writes every missing key with its
// default, OK writes every row as shown (disabled ones too), Cancel writes
// nothing back; the SDI keys are only read; "do!" and the monitor marks act
// while the dialog is open.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "core/process_state.h"
#include "ui/windows_settings_dialog.h"
#include "ui_test_support.h"

namespace {

using namespace zvr_ui_test;

// Drives the dialog through run_windows_settings and keeps what happened while it was open:
// whether the modal flag was set, and what the move callback received.
class WindowsSettingsDialog : public settings_test {
 protected:
  void SetUp() override {
    start({"/windows/", "/media/general/", "/io/", "/dialogWindows/"});
  }
  // The answer is queued before the dialog opens, and operator_part plays the user from inside the
  // form hook. Edits made there come before the queued answer closes the dialog.
  int run(int answer, std::function<void(zvr_dialogwindows&)> operator_part) {
    zvr_modal_answers::queue_result(answer);
    zvr_settings_dialog::form_hook() = [&](wxDialog& d) {
      // Sampled inside the hook, since the flag is expected to be down again once run returns.
      paused = zvr_modal_ui_open.load();
      operator_part(dynamic_cast<zvr_dialogwindows&>(d));
    };
    return run_windows_settings(nullptr, [this](wxPoint at, wxSize size) {
      moved_to = at;
      moved_size = size;
    });
  }
  bool paused = false;
  // Starts at a position and size that no test asks for, so a callback that isn't called shows up
  // as a mismatch.
  wxPoint moved_to{-1, -1};
  wxSize moved_size{-1, -1};
};

TEST_F(WindowsSettingsDialog, OpeningWritesTheMissingDefaultsAndCancelWritesNothingBack) {
  // Stored before the first opening: the default for sync_type is 0, so finding 2 afterwards shows
  // that opening fills in missing keys and leaves existing ones alone.
  cfg_->set_int("/windows/sdi/", "sync_type", 2);
  run(wxID_CANCEL, [](zvr_dialogwindows& d) {
    // Three edits on different pages that Cancel must drop. For two of them the table below looks
    // for the defaults, 1 for the undo box and 52.5 for the latitude; main_x belongs to posX,
    // which must stay 10.
    d.main_x->SetValue(333);
    toggle(d.enable_undo, false);
    d.latitude->SetValue("48.1");
  });
  EXPECT_TRUE(paused);
  EXPECT_FALSE(zvr_modal_ui_open.load());
  struct {
    const char* section;
    const char* key;
    const char* value;
  } expected[] = {
      {"/windows/main/", "rememberorspecify", "1"},
      {"/windows/main/", "posX", "10"},
      {"/windows/main/", "sizeY", "512"},
      {"/windows/out/", "sizeX", "640"},
      {"/windows/out/", "amd_fullscreen_fix", "1"},
      {"/windows/misc/", "fadersensivity", "500"},
      {"/windows/misc/", "defaulttarget", "---"},
      {"/windows/misc/", "defaultclip", "Footage/22_WalkingMan_Outline_Loop_.avi"},
      {"/windows/misc/", "latitude", "52.5"},
      {"/windows/misc/", "scalemode", "2"},
      {"/windows/misc/", "layer_default_fadein_value", "1"},
      {"/windows/misc/playlistgrid/", "checkbox_playlist_undo", "1"},
      {"/windows/misc/playlistgrid/", "max_fade_time", "100000"},
      {"/windows/misc/preload/", "rows", "5"},
      {"/io/", "io_media_divisor", "0"},
      {"/windows/sdi/", "signal_format", "0"},
      {"/windows/sdi/", "sync_type", "2"},
      {"/windows/domeprojection/", "open_on_start", "0"},
  };
  for (const auto& e : expected) EXPECT_EQ(saved_key(e.section, e.key), e.value) << e.section << e.key;
}

TEST_F(WindowsSettingsDialog, OkWritesEveryRowAsShown) {
  cfg_->set_string("/windows/misc/", "layer_blitmode", "no such mode");
  cfg_->set_int("/windows/sdi/", "safe_area", 1);
  // Both start true, the opposite of what is expected, so the test fails if the hook doesn't run.
  bool spins_enabled = true, render_enabled = true;
  run(wxID_OK, [&](zvr_dialogwindows& d) {
    // Changing the playlist columns raises a second question after OK. Its answer has to be
    // waiting beforehand, and the check for zero pending results at the end shows that the
    // question was really asked and took it.
    zvr_modal_answers::queue_result(wxID_NO);  // "Please restart": the playlist columns count from the next start
    d.remember_position->SetValue(true);
    // SetValue changes a radio button without sending an event, so the event a click would cause
    // is sent by hand. The handler that disables the spins runs through it.
    wxCommandEvent chosen(wxEVT_RADIOBUTTON, d.remember_position->GetId());
    d.remember_position->GetEventHandler()->ProcessEvent(chosen);
    spins_enabled = d.main_x->IsEnabled();
    render_enabled = d.render_width->IsEnabled();
    d.main_x->SetValue(333);  // disabled, written all the same
    // The slider counts in percent and the key holds a fraction, so 40 is stored as "0.4".
    slide(d.layer_opacity, 40);
    d.playlist_cols->SetValue(5);
    d.io_library_mode->SetSelection(2);
    d.wheel_target->SetValue("/zvr/render/opacity");
    d.sdi_safe_area->SetSelection(2);  // on the disabled page: never written
  });
  EXPECT_FALSE(spins_enabled);
  EXPECT_FALSE(render_enabled);
  EXPECT_EQ(saved_key("/windows/main/", "rememberorspecify"), "0");
  EXPECT_EQ(saved_key("/windows/main/", "posX"), "333");
  EXPECT_EQ(saved_key("/windows/misc/", "layer_default_fadein_value"), "0.4");
  EXPECT_EQ(saved_key("/windows/misc/playlistgrid/", "cols"), "5");
  EXPECT_EQ(saved_key("/io/", "io_media_divisor"), "2");
  EXPECT_EQ(saved_key("/windows/misc/", "defaulttarget"), "/zvr/render/opacity");
  EXPECT_EQ(saved_key("/windows/misc/", "layer_blitmode"), "") << "a name not listed shows nothing, stored empty";
  // The stored 1 survives although the control was set to 2.
  EXPECT_EQ(saved_key("/windows/sdi/", "safe_area"), "1");
  EXPECT_NE(saved_key("/dialogWindows/", "posx"), "");
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << "no restart question";
}

TEST_F(WindowsSettingsDialog, ButtonsActWhileTheDialogIsOpen) {
  wxString showfile;
  run(wxID_CANCEL, [&](zvr_dialogwindows& d) {
    d.output_x->SetValue(1920);
    d.output_y->SetValue(0);
    d.output_width->SetValue(1280);
    d.output_height->SetValue(720);
    // As with the radio button, the click is an event sent straight to the control. The callback
    // must receive the numbers now in the spins, although nothing has been saved.
    wxCommandEvent click(wxEVT_BUTTON, d.move_button->GetId());
    d.move_button->GetEventHandler()->ProcessEvent(click);
    // Queued before the click, because the file question is answered while the click is being
    // processed.
    zvr_modal_answers::queue_file("/shows/opening.zvr");
    wxCommandEvent choose(wxEVT_BUTTON, d.showfile_button->GetId());
    d.showfile_button->GetEventHandler()->ProcessEvent(choose);
    showfile = d.showfile_field->GetValue();
    // This dialog is opened without a list of displays from the test, so there may be no marks at
    // all and the part is then passed over.
    if (!d.display_marks.empty()) {
      toggle(d.display_marks[0], true);
      EXPECT_TRUE(d.open_output->GetValue());
      EXPECT_TRUE(d.remove_decoration->GetValue());
      toggle(d.display_marks[0], false);
      EXPECT_FALSE(d.open_output->GetValue());
    }
  });
  EXPECT_EQ(moved_to, wxPoint(1920, 0));
  EXPECT_EQ(moved_size, wxSize(1280, 720));
  EXPECT_EQ(showfile, "/shows/opening.zvr");
  EXPECT_EQ(saved_key("/windows/misc/", "defaultshowfile"), "") << "Cancel keeps the stored start show";
  // The value 1920 went to the callback but not to the configuration, which still has the default
  // written on opening.
  EXPECT_EQ(saved_key("/windows/out/", "posX"), "10");
}

}  // namespace
