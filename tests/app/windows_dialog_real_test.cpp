// The windows settings dialog opened from its menu command and worked with
// the real keyboard and pointer: a formula typed into Width is stored as its
// value, and its dome projection wizard, clicked open, is filled in and
// finished through its own windows and writes the three maps.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/wizard.h>

#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "core/config.h"
#include "core/modal_answers.h"
#include "core/resource_paths.h"
#include "core/singleton.h"
#include "real_main_window.h"
#include "test_environment.h"
#include "ui/windows_settings_dialog.h"
#include "modal_steps.h"
#include "x11_windows.h"

namespace {

using zvr_test::click_at;
using zvr_test::click_on;
using zvr_test::operator_steps;
using zvr_test::shown_top_level;
using zvr_test::typing;
using zvr_test::x_window_titled;
using zvr_test::run_output;
using zvr_test::xdotool;

class RealWindowsDialog : public zvr_test::real_main_window_test {
 protected:
  void open() {
    open_main_window({40, 40, 480, 320}, {});
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(frame());
  }
  // The menu command; returns when the dialog is closed again.
  void run_dialog() {
    wxCommandEvent command(wxEVT_MENU, zvr_menu_id::settings_windows);
    session_->app().main_frame()->ProcessWindowEvent(command);
  }
  static void press(wxWindow* dialog, int id) {
    wxWindow* button = dialog->FindWindow(id);
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
  }
  static void show_page_of(zvr_dialogwindows& d, wxWindow* control) {
    for (std::size_t i = 0; i < d.notebook->GetPageCount(); ++i)
      for (wxWindow* w = control; w; w = w->GetParent())
        if (w == d.notebook->GetPage(i)) {
          d.notebook->SetSelection(i);
          return;
        }
  }
};

TEST_F(RealWindowsDialog, AFormulaTypedIntoWidthIsStoredAsItsValue) {
  open();
  if (IsSkipped() || HasFatalFailure()) return;
  zvr_dialogwindows* dialog = nullptr;
  int shown_width = 0;
  const operator_steps steps({
      [&] {
        dialog = shown_top_level<zvr_dialogwindows>();
        if (!dialog || !x_window_titled(dialog->GetTitle().utf8_string())) return false;
        show_page_of(*dialog, dialog->main_width);
        dialog->main_width->SetFocus();
        return true;
      },
      [&] {
        std::vector<std::pair<std::string, bool>> keys = typing("2");
        for (const char* k : {"KP_Multiply", "5", "1", "2", "Return"}) {
          keys.push_back({k, true});
          keys.push_back({k, false});
        }
        return keyboard_.send(x_window_titled(dialog->GetTitle().utf8_string()), keys);
      },
      [&] {
        if (dialog->main_width->GetValue() != 1024) return false;
        shown_width = dialog->main_width->GetValue();
        press(dialog, wxID_OK);
        return true;
      },
  });
  run_dialog();
  ASSERT_TRUE(steps.all_done()) << "stuck at step " << steps.failed_at();
  EXPECT_EQ(shown_width, 1024);
  SingletonAccessor<zvr_config> cfg;
  EXPECT_EQ(cfg->get_int("/windows/main/", "sizeX", 0), 1024);
}

// A formula counts however the field is left: Tab to the next field, or OK
// while the field still has the focus; a wrong one keeps the value it had.
TEST_F(RealWindowsDialog, AFormulaCountsWhenTheFieldIsLeftByTabOrOk) {
  open();
  if (IsSkipped() || HasFatalFailure()) return;
  zvr_dialogwindows* dialog = nullptr;
  const auto keys_into = [&](wxSpinCtrl* spin, const std::vector<const char*>& names) {
    spin->SetFocus();
    std::vector<std::pair<std::string, bool>> keys = typing("");
    for (const char* k : names) {
      if (std::string(k) == "Alt_L") {
        keys.push_back({k, true});
        continue;
      }
      keys.push_back({k, true});
      keys.push_back({k, false});
    }
    if (names.size() > 1 && std::string(names[names.size() - 2]) == "Alt_L") keys.push_back({"Alt_L", false});
    return keyboard_.send(x_window_titled(dialog->GetTitle().utf8_string()), keys);
  };
  const operator_steps steps({
      [&] {
        dialog = shown_top_level<zvr_dialogwindows>();
        if (!dialog || !x_window_titled(dialog->GetTitle().utf8_string())) return false;
        show_page_of(*dialog, dialog->output_width);
        return true;
      },
      [&] { return keys_into(dialog->output_width, {"3", "KP_Multiply", "1", "0", "0", "Tab"}); },
      [&] { return dialog->output_width->GetValue() == 300; },
      // The parser's message is answered; the field goes back to the value kept.
      [&] {
        zvr_modal_answers::queue_result(wxID_OK);
        return keys_into(dialog->output_x, {"d", "o", "Tab"});
      },
      [&] { return zvr_modal_answers::pending_results() == 0; },
      // OK by its mnemonic, Alt+O: the field keeps the focus up to the end.
      [&] { return keys_into(dialog->output_height, {"2", "KP_Multiply", "1", "0", "0", "Alt_L", "o"}); },
  });
  {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_int("/windows/out/", "posX", 70);
  }
  run_dialog();
  zvr_modal_answers::clear();
  ASSERT_TRUE(steps.all_done()) << "stuck at step " << steps.failed_at();
  SingletonAccessor<zvr_config> cfg;
  EXPECT_EQ(cfg->get_int("/windows/out/", "sizeX", 0), 300) << "Tab";
  EXPECT_EQ(cfg->get_int("/windows/out/", "posX", 0), 70) << "a wrong formula";
  EXPECT_EQ(cfg->get_int("/windows/out/", "sizeY", 0), 200) << "OK";
}

TEST_F(RealWindowsDialog, TheDomeWizardClickedOpenAndFinishedByHandWritesTheMontagedMaps) {
  if (run_output("command -v montage").empty()) GTEST_SKIP() << "ImageMagick is needed";
  open();
  if (IsSkipped() || HasFatalFailure()) return;
  // Typed by hand: lower-case letters, digits and slashes only.
  const std::string folder = "/tmp/zvrdome" + std::to_string(::getpid());
  const wxString maps = resource_path("domeprojection/");
  struct t_cleanup {
    std::string folder;
    wxString maps;
    ~t_cleanup() {
      wxFileName::Rmdir(wxString::FromUTF8(folder), wxPATH_RMDIR_RECURSIVE);
      wxFileName::Rmdir(maps, wxPATH_RMDIR_RECURSIVE);
    }
  } cleanup{folder, maps};
  wxFileName::Rmdir(maps, wxPATH_RMDIR_RECURSIVE);
  ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(folder), 0700, wxPATH_MKDIR_FULL));
  const char* stems[] = {"warpmap_", "blending_", "blackLevelAdjust_"};
  const char* colours[] = {"red", "green", "blue", "yellow"};
  for (int s = 0; s < 3; ++s)
    for (int i = 0; i < 4; ++i) {
      const std::string file = folder + "/" + stems[s] + std::to_string(i) + ".png";
      const std::string mark = std::to_string(5 + 10 * s) + "," + std::to_string(3 + 6 * i);
      run_output("convert -size 64x36 xc:" + std::string(colours[i]) + " -fill white -draw 'rectangle 0,0 " + mark +
          "' '" + file + "'");
      ASSERT_TRUE(wxFileExists(file)) << file;
    }

  zvr_dialogwindows* dialog = nullptr;
  wxWizard* wizard = nullptr;
  wxTextCtrl* folder_field = nullptr;
  wxGrid* grid = nullptr;
  wxString typed;
  wxArrayString numbered;
  const auto wizard_child = [&](auto* kind) {
    using T = std::remove_pointer_t<decltype(kind)>;
    std::function<T*(wxWindow*)> find = [&](wxWindow* w) -> T* {
      if (auto* t = dynamic_cast<T*>(w); t && t->IsShownOnScreen()) return t;
      for (wxWindow* c : w->GetChildren())
        if (T* t = find(c)) return t;
      return nullptr;
    };
    return wizard ? find(wizard) : nullptr;
  };
  const int cells[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  int clicked = 0;
  const operator_steps steps({
      // The windows dialog: its domeprojection page, the wizard's button clicked.
      [&] {
        dialog = shown_top_level<zvr_dialogwindows>();
        if (!dialog || !x_window_titled(dialog->GetTitle().utf8_string())) return false;
        show_page_of(*dialog, dialog->dome_wizard_button);
        return true;
      },
      [&] { return dialog->dome_wizard_button->IsShownOnScreen() && click_on(*dialog->dome_wizard_button); },
      // Page 1: the folder typed into its field, Next clicked.
      [&] {
        wizard = shown_top_level<wxWizard>();
        folder_field = wizard_child(static_cast<wxTextCtrl*>(nullptr));
        if (!folder_field || !x_window_titled(wizard->GetTitle().utf8_string())) return false;
        return click_on(*folder_field) &&
               keyboard_.send(x_window_titled(wizard->GetTitle().utf8_string()), typing(folder));
      },
      [&] {
        if (folder_field->GetValue() != wxString::FromUTF8(folder)) return false;
        typed = folder_field->GetValue();
        wxWindow* next = wizard->FindWindow(wxID_FORWARD);
        return next && click_on(*next);
      },
      // Page 2: the four projectors clicked two by two, Finish clicked.
      [&] {
        grid = wizard_child(static_cast<wxGrid*>(nullptr));
        if (!grid || grid->GetNumberRows() != 4) return false;
        if (clicked > 0 && grid->GetCellValue(cells[clicked - 1][0], cells[clicked - 1][1]).empty()) return false;
        if (clicked == 4) return true;
        const wxRect cell = grid->CellToRect(cells[clicked][0], cells[clicked][1]);
        const wxPoint at = grid->GetGridWindow()->ClientToScreen(cell.GetPosition() + cell.GetSize() / 2);
        // Apart in time as well as in place: no double click (which starts over).
        if (!xdotool({"sleep", "0.5"}) || !click_at(at)) return false;
        ++clicked;
        return false;
      },
      [&] {
        for (const auto& c : cells) numbered.Add(grid->GetCellValue(c[0], c[1]));
        wxWindow* finish = wizard->FindWindow(wxID_FORWARD);
        return finish && click_on(*finish);
      },
      // The maps written, the windows dialog left with Cancel.
      [&] {
        if (shown_top_level<wxWizard>()) return false;
        press(dialog, wxID_CANCEL);
        return true;
      },
  });
  run_dialog();
  ASSERT_TRUE(steps.all_done()) << "stuck at step " << steps.failed_at();
  EXPECT_EQ(typed, wxString::FromUTF8(folder));
  EXPECT_EQ(wxJoin(numbered, ','), "01,02,03,04");
  SingletonAccessor<zvr_config> cfg;
  EXPECT_EQ(cfg->get_string("/filesaving/lastfile/wxfolderwizard", "lastdirname", ""), wxString::FromUTF8(folder))
      << "the typed folder is remembered";
  const char* written[] = {"warpmap.png", "blendmap.png", "blackadjustmap.png"};
  for (int s = 0; s < 3; ++s) {
    SCOPED_TRACE(written[s]);
    const std::string map = std::string(maps.utf8_str()) + written[s];
    ASSERT_TRUE(wxFileExists(wxString::FromUTF8(map)));
    EXPECT_EQ(run_output("identify -format '%wx%h' '" + map + "'"), "128x72");
    const std::string tiles = folder + "/" + stems[s];
    const std::string expected = folder + "/expected.png";
    run_output("montage '" + tiles + "0.png' '" + tiles + "1.png' '" + tiles + "2.png' '" + tiles +
        "3.png' -tile 2x2 -geometry +0+0 '" + expected + "'");
    EXPECT_EQ(run_output("compare -metric AE '" + map + "' '" + expected + "' null:"), "0");
  }
}

}  // namespace
