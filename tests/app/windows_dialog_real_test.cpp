// The windows settings dialog opened from its menu command and worked with
// the real keyboard and pointer: a formula typed into Width is stored as its
// value, and its dome projection wizard, clicked open, is filled in and
// finished through its own windows and writes the three maps.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/wizard.h>

#include "app/gl_canvas.h"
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

// Runs the settings dialog inside the real main window. A test first builds its operator_steps,
// then calls run_dialog, which blocks while the steps work the dialog, and checks the results once
// the dialog has closed.
class RealWindowsDialog : public zvr_test::real_main_window_test {
 protected:
  void open() {
    open_main_window({40, 40, 480, 320}, {});
    // A skip or failure inside open_main_window ends only that call. The tests repeat this check
    // after open() for the same reason.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(frame());
  }
  // The menu command; returns when the dialog is closed again.
  void run_dialog() {
    wxCommandEvent command(wxEVT_MENU, zvr_menu_id::settings_windows);
    // The event is handled before this call returns, so whatever is to act on the dialog must be
    // set up beforehand.
    session_->app().main_frame()->ProcessWindowEvent(command);
  }
  // Sends the button's event straight to its handler, without pointer or keyboard. It serves where
  // leaving the dialog is a means and not the thing tested.
  static void press(wxWindow* dialog, int id) {
    wxWindow* button = dialog->FindWindow(id);
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
  }
  // Climbs from the control through its parents until one of them is a notebook page, and selects
  // that page. This works however deeply the control is nested; a control on no page leaves the
  // selection as it was.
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
  // A step returns true when it is done and false to be tried again later. Its code must therefore
  // bear being repeated, and must not wait in a loop of its own, which would hold up the dialog.
  const operator_steps steps({
      [&] {
        dialog = shown_top_level<zvr_dialogwindows>();
        // The dialog object can exist before the X server shows its window, and the keys are sent
        // to that window, so both are waited for.
        if (!dialog || !x_window_titled(dialog->GetTitle().utf8_string())) return false;
        show_page_of(*dialog, dialog->main_width);
        dialog->main_width->SetFocus();
        return true;
      },
      [&] {
        // The list holds key names with true for press and false for release. The keys spell 2*512
        // with the keypad's multiply sign, and Return ends the entry.
        std::vector<std::pair<std::string, bool>> keys = typing("2");
        for (const char* k : {"KP_Multiply", "5", "1", "2", "Return"}) {
          keys.push_back({k, true});
          keys.push_back({k, false});
        }
        return keyboard_.send(x_window_titled(dialog->GetTitle().utf8_string()), keys);
      },
      [&] {
        // The keys arrive some time after they were sent, so the step repeats until the field
        // holds 2 * 512 = 1024. The value is copied now because the dialog is not to be touched
        // after it closes.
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
  // The default of 0 makes a setting that was never stored fail the check.
  EXPECT_EQ(cfg->get_int("/windows/main/", "sizeX", 0), 1024);
}

// A formula counts however the field is left: Tab to the next field, or OK
// while the field still has the focus; a wrong one keeps the value it had.
TEST_F(RealWindowsDialog, AFormulaCountsWhenTheFieldIsLeftByTabOrOk) {
  open();
  if (IsSkipped() || HasFatalFailure()) return;
  zvr_dialogwindows* dialog = nullptr;
  // Focuses a field and sends it the named keys as press and release pairs. Alt_L is the
  // exception: it is only pressed at its place in the list, so that it is held during the key that
  // follows.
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
    // Lets go of Alt after the last key: {"Alt_L", "o"} becomes Alt down, o down, o up, Alt up.
    // The size is tested first because the index would wrap around on a list of one name.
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
        // The answer has to be queued before the keys go out, since the message appears while they
        // are being handled. The next step sees from the empty queue that the message did come up.
        zvr_modal_answers::queue_result(wxID_OK);
        return keys_into(dialog->output_x, {"d", "o", "Tab"});
      },
      [&] { return zvr_modal_answers::pending_results() == 0; },
      // OK by its mnemonic, Alt+O: the field keeps the focus up to the end.
      [&] { return keys_into(dialog->output_height, {"2", "KP_Multiply", "1", "0", "0", "Alt_L", "o"}); },
  });
  {
    // A value of its own for posX shows later that the wrong formula changed nothing. The inner
    // block ends the accessor's life before the dialog starts to use the configuration.
    SingletonAccessor<zvr_config> cfg;
    cfg->set_int("/windows/out/", "posX", 70);
  }
  run_dialog();
  // If the steps got stuck, a queued answer may be left over, and it would answer a message of a
  // later test.
  zvr_modal_answers::clear();
  ASSERT_TRUE(steps.all_done()) << "stuck at step " << steps.failed_at();
  SingletonAccessor<zvr_config> cfg;
  // The expected values are the formulas' results, 3 * 100 = 300 by Tab and 2 * 100 = 200 by
  // Alt+O, while posX keeps the 70 it was given.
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
  // Removes both folders when the test's scope is left, which includes the early return of a
  // failed ASSERT. It exists before the folder is made, so nothing created later escapes it.
  struct t_cleanup {
    std::string folder;
    wxString maps;
    ~t_cleanup() {
      wxFileName::Rmdir(wxString::FromUTF8(folder), wxPATH_RMDIR_RECURSIVE);
      wxFileName::Rmdir(maps, wxPATH_RMDIR_RECURSIVE);
    }
  } cleanup{folder, maps};
  // Maps left by an earlier run would satisfy the checks at the end, so the folder goes before the
  // wizard starts.
  wxFileName::Rmdir(maps, wxPATH_RMDIR_RECURSIVE);
  ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(folder), 0700, wxPATH_MKDIR_FULL));
  const char* stems[] = {"warpmap_", "blending_", "blackLevelAdjust_"};
  const char* colours[] = {"red", "green", "blue", "yellow"};
  for (int s = 0; s < 3; ++s)
    for (int i = 0; i < 4; ++i) {
      const std::string file = folder + "/" + stems[s] + std::to_string(i) + ".png";
      // The white corner makes all twelve tiles differ: its x tells the kind of map and its y the
      // projector. For s = 1 and i = 2 it reaches 15,15. A tile in the wrong place or in the wrong
      // map then shows up in the pixel comparison.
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
  // Finds the first control of a type that is visible in the wizard, searching depth first. The
  // argument is a null pointer used only for its type. Controls on hidden pages are passed over,
  // and without a wizard the result is null.
  const auto wizard_child = [&](auto* kind) {
    using T = std::remove_pointer_t<decltype(kind)>;
    // Held in a std::function because a lambda cannot call itself by its own name.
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
        // Next is clicked only when the whole folder name has arrived; a click in the middle of
        // the typing would hand over a shortened path.
        if (folder_field->GetValue() != wxString::FromUTF8(folder)) return false;
        typed = folder_field->GetValue();
        wxWindow* next = wizard->FindWindow(wxID_FORWARD);
        return next && click_on(*next);
      },
      // Page 2: the four projectors clicked two by two, Finish clicked.
      [&] {
        grid = wizard_child(static_cast<wxGrid*>(nullptr));
        if (!grid || grid->GetNumberRows() != 4) return false;
        // Goes on only when the cell clicked last has received its number. Each call makes at most
        // one click and returns false, so the step is entered again for the next cell; after the
        // fourth click it still waits for that cell's number before it is done.
        if (clicked > 0 && grid->GetCellValue(cells[clicked - 1][0], cells[clicked - 1][1]).empty()) return false;
        if (clicked == 4) return true;
        const wxRect cell = grid->CellToRect(cells[clicked][0], cells[clicked][1]);
        // The cell's middle is relative to the grid's inner window, while the pointer needs screen
        // coordinates.
        const wxPoint at = grid->GetGridWindow()->ClientToScreen(cell.GetPosition() + cell.GetSize() / 2);
        // Apart in time as well as in place: no double click (which starts over).
        if (!xdotool({"sleep", "0.5"}) || !click_at(at)) return false;
        ++clicked;
        return false;
      },
      [&] {
        for (const auto& c : cells) numbered.Add(grid->GetCellValue(c[0], c[1]));
        // A wizard's last page keeps the id wxID_FORWARD for the button that now reads Finish.
        wxWindow* finish = wizard->FindWindow(wxID_FORWARD);
        return finish && click_on(*finish);
      },
      // The maps written, the windows dialog left with Cancel.
      [&] {
        // The wizard's disappearance is the sign that it has finished; cancelling the dialog
        // earlier would pull its parent away.
        if (shown_top_level<wxWizard>()) return false;
        press(dialog, wxID_CANCEL);
        return true;
      },
  });
  run_dialog();
  ASSERT_TRUE(steps.all_done()) << "stuck at step " << steps.failed_at();
  EXPECT_EQ(typed, wxString::FromUTF8(folder));
  // The cells are read in the order in which they were clicked, so the numbers must rise from 01
  // to 04.
  EXPECT_EQ(wxJoin(numbered, ','), "01,02,03,04");
  SingletonAccessor<zvr_config> cfg;
  EXPECT_EQ(cfg->get_string("/filesaving/lastfile/wxfolderwizard", "lastdirname", ""), wxString::FromUTF8(folder))
      << "the typed folder is remembered";
  const char* written[] = {"warpmap.png", "blendmap.png", "blackadjustmap.png"};
  for (int s = 0; s < 3; ++s) {
    SCOPED_TRACE(written[s]);
    const std::string map = std::string(maps.utf8_str()) + written[s];
    ASSERT_TRUE(wxFileExists(wxString::FromUTF8(map)));
    // Two tiles of 64x36 side by side and two rows of them make 128x72.
    EXPECT_EQ(run_output("identify -format '%wx%h' '" + map + "'"), "128x72");
    const std::string tiles = folder + "/" + stems[s];
    const std::string expected = folder + "/expected.png";
    // Builds the reference from the same tiles, 0 and 1 above 2 and 3, as the cells were clicked,
    // with no gaps between them. The AE metric counts differing pixels, so "0" below means that
    // the two images are equal.
    run_output("montage '" + tiles + "0.png' '" + tiles + "1.png' '" + tiles + "2.png' '" + tiles +
        "3.png' -tile 2x2 -geometry +0+0 '" + expected + "'");
    EXPECT_EQ(run_output("compare -metric AE '" + map + "' '" + expected + "' null:"), "0");
  }
}

// The pages as the operator sees them, read from the widgets' places on the
// screen: "Track" in three rows of four cells, "Preload/Playlist" in two rows
// of eight, "SDI Output" one column in the middle of its page.
TEST_F(RealWindowsDialog, TheTrackPreloadAndSdiPagesStandInTheirRowsColumnsAndMiddle) {
  open();
  if (IsSkipped() || HasFatalFailure()) return;
  zvr_dialogwindows* dialog = nullptr;
  // Rectangles are copied while the dialog is open, since its widgets are not available to the
  // checks that follow run_dialog.
  std::map<std::string, wxRect> at;  // control -> its screen rectangle
  std::vector<wxRect> sdi;          // the SDI page's controls, top to bottom
  wxRect sdi_page;
  // Looks at the page's direct children only and wants the exact text, line break included. A
  // missing label gives null, which take() refuses, so the test ends with the number of the stuck
  // step.
  const auto label_on = [](wxWindow* page, const char* text) -> wxWindow* {
    for (wxWindow* c : page->GetChildren())
      if (dynamic_cast<wxStaticText*>(c) && c->GetLabel() == text) return c;
    return nullptr;
  };
  // Every control of the page shown on the screen, or false to look again.
  const auto take = [&](wxWindow* page, const std::vector<std::pair<const char*, wxWindow*>>& controls) {
    for (const auto& [name, w] : controls) {
      // An empty rectangle means that the control has no size yet. Rectangles already taken in
      // this round are simply overwritten by the next.
      if (!w || !w->IsShownOnScreen() || w->GetScreenRect().IsEmpty()) return false;
      at[name] = w->GetScreenRect();
    }
    return page->IsShownOnScreen();
  };
  // The page of the control chosen at one tick, read at a later one.
  bool switched = false;
  // Takes at least two calls: the first selects the page and returns false, a later one reads it.
  // While reading fails, switched stays true and only the reading is repeated; on success it is
  // reset, so that the next step selects its own page.
  const auto on_page = [&](wxWindow* control, const std::function<bool(wxWindow*)>& read) {
    wxWindow* page = control;
    while (page && page->GetParent() != dialog->notebook) page = page->GetParent();
    if (!page) return false;
    if (!switched) {
      show_page_of(*dialog, control);
      switched = true;
      return false;
    }
    if (!read(page)) return false;
    switched = false;
    return true;
  };
  std::vector<std::function<bool()>> steps_list;
  steps_list.push_back([&] {
    dialog = shown_top_level<zvr_dialogwindows>();
    return dialog && x_window_titled(dialog->GetTitle().utf8_string());
  });
  steps_list.push_back([&] {
    return on_page(dialog->track_count, [&](wxWindow* page) {
      return take(page, {{"crossfade", dialog->crossfade_on_start},
                         {"track label", label_on(page, "Default track count (r)")},
                         {"track", dialog->track_count},
                         {"layers label", label_on(page, "Layers per track (r)")},
                         {"layers", dialog->layers_per_track},
                         {"visible label", label_on(page, "Visible Layers\nin Layermanager")},
                         {"visible", dialog->visible_layers}});
    });
  });
  steps_list.push_back([&] {
    return on_page(dialog->preload_cols, [&](wxWindow* page) {
      return take(page, {{"preload cols label", label_on(page, "Default preload cols (r)")},
                         {"preload cols", dialog->preload_cols},
                         {"preload rows label", label_on(page, "Default preload rows (r)")},
                         {"preload rows", dialog->preload_rows},
                         {"io label", label_on(page, "IO Library Changed Mode")},
                         {"io", dialog->io_library_mode},
                         {"playlist cols label", label_on(page, "Default playlist cols (r)")},
                         {"playlist cols", dialog->playlist_cols},
                         {"playlist rows label", label_on(page, "Default playlist rows (r)")},
                         {"playlist rows", dialog->playlist_rows},
                         {"max fade label", label_on(page, "Maximum fade and\nauto step time in ms")},
                         {"max fade", dialog->max_fade_time},
                         {"undo", dialog->enable_undo}});
    });
  });
  steps_list.push_back([&] {
    return on_page(dialog->sdi_open, [&](wxWindow* page) {
      // A round that broke off halfway leaves entries behind, and without this they would be
      // counted twice.
      sdi.clear();
      for (wxWindow* c : page->GetChildren()) {
        if (!c->IsShownOnScreen() || c->GetScreenRect().IsEmpty()) return false;
        sdi.push_back(c->GetScreenRect());
      }
      sdi_page = page->GetScreenRect();
      return page->IsShownOnScreen();
    });
  });
  steps_list.push_back([&] {
    press(dialog, wxID_CANCEL);
    return true;
  });
  const operator_steps steps(steps_list);
  run_dialog();
  ASSERT_TRUE(steps.all_done()) << "stuck at step " << steps.failed_at();

  const auto middle_y = [](const wxRect& r) { return r.y + r.height / 2; };
  // Controls of a row differ in height, so their tops need not agree. It is enough that the middle
  // of b lies within a: with a from 100 to 129, a b at 105 that is 20 high has its middle at 115
  // and counts. The names must be those recorded above, because at[] gives an empty rectangle for
  // an unknown one instead of an error.
  const auto same_row = [&](const char* a, const char* b) {
    EXPECT_TRUE(at[a].GetTop() <= middle_y(at[b]) && middle_y(at[b]) <= at[a].GetBottom()) << a << " | " << b;
  };
  const auto left_of = [&](const char* a, const char* b) {
    EXPECT_LT(at[a].GetRight(), at[b].GetLeft()) << a << " left of " << b;
  };
  const auto same_column = [&](const char* a, const char* b) { EXPECT_NEAR(at[a].x, at[b].x, 1) << a << " over " << b; };
  const auto above = [&](const char* a, const char* b) { EXPECT_LT(at[a].GetBottom(), at[b].GetTop()) << a << " above " << b; };
  // Compares the cells with the first one for height and with their left neighbour for order, so
  // the list must be given from left to right.
  const auto row = [&](const std::vector<const char*>& cells) {
    for (std::size_t i = 1; i < cells.size(); ++i) {
      same_row(cells[0], cells[i]);
      left_of(cells[i - 1], cells[i]);
    }
  };

  {
    SCOPED_TRACE("Track");
    above("crossfade", "track label");
    above("track label", "layers label");
    same_column("crossfade", "track label");
    same_column("track label", "layers label");
    row({"track label", "track"});
    row({"layers label", "layers", "visible label", "visible"});
    same_column("track", "layers");
    left_of("track", "visible label");
  }
  {
    SCOPED_TRACE("Preload/Playlist");
    row({"preload cols label", "preload cols", "preload rows label", "preload rows", "io label", "io"});
    row({"playlist cols label", "playlist cols", "playlist rows label", "playlist rows", "max fade label", "max fade",
         "undo"});
    above("preload cols", "playlist cols");
    // Six columns have a control in both rows; "undo" is a seventh with nothing above it, so it is
    // only checked to lie right of "io".
    for (const auto& [top, bottom] : std::vector<std::pair<const char*, const char*>>{
             {"preload cols label", "playlist cols label"}, {"preload cols", "playlist cols"},
             {"preload rows label", "playlist rows label"}, {"preload rows", "playlist rows"},
             {"io label", "max fade label"}, {"io", "max fade"}})
      same_column(top, bottom);
    left_of("io", "undo");
  }
  {
    SCOPED_TRACE("SDI Output");
    ASSERT_EQ(sdi.size(), 8u) << "the checkbox, five choices, two buttons";
    const int page_middle = sdi_page.x + sdi_page.width / 2;
    int widest = 0;
    for (std::size_t i = 0; i < sdi.size(); ++i) {
      // Halving whole pixels can shift either middle a little, hence the tolerance of 2.
      EXPECT_NEAR(sdi[i].x + sdi[i].width / 2, page_middle, 2) << "control " << i;
      if (i > 0) {
        EXPECT_LE(sdi[i - 1].GetBottom(), sdi[i].GetTop()) << "control " << i;
      }
      widest = std::max(widest, sdi[i].width);
    }
    // A column that filled the page would be centred in any case; the margin of 40 pixels makes
    // the check above mean something.
    EXPECT_LT(widest + 40, sdi_page.width) << "the page is wider than its column";
  }
}

// Every caption of every page shows whole: no box is narrower than its
// caption, no label narrower than its longest line.
TEST_F(RealWindowsDialog, EveryBoxAndLabelOfEveryPageShowsItsWholeText) {
  open();
  if (IsSkipped() || HasFatalFailure()) return;
  zvr_dialogwindows* dialog = nullptr;
  std::vector<std::string> cut;
  std::size_t page = 0;
  bool switched = false;
  // Measures with the control's own font, line by line, because a label such as "Visible
  // Layers\nin Layermanager" needs only the width of its longer line.
  const auto widest_line = [](const wxWindow& w) {
    int widest = 0;
    for (const wxString& line : wxSplit(w.GetLabel(), '\n')) widest = std::max(widest, w.GetTextExtent(line).x);
    return widest;
  };
  // Walks down the whole tree of a page and notes captions that do not fit. A hidden control is
  // passed over together with its children. A box needs 10 pixels more than its caption, a label
  // just its text.
  std::function<void(wxWindow*)> check = [&](wxWindow* w) {
    for (wxWindow* c : w->GetChildren()) {
      if (!c->IsShown()) continue;
      if (dynamic_cast<wxStaticBox*>(c) && c->GetSize().x < widest_line(*c) + 10)
        cut.push_back("box \"" + c->GetLabel().utf8_string() + "\"");
      if (dynamic_cast<wxStaticText*>(c) && c->GetSize().x < widest_line(*c))
        cut.push_back("label \"" + c->GetLabel().utf8_string() + "\"");
      check(c);
    }
  };
  const operator_steps steps({
      [&] {
        dialog = shown_top_level<zvr_dialogwindows>();
        return dialog && x_window_titled(dialog->GetTitle().utf8_string());
      },
      [&] {
        // One step goes through all pages: it keeps returning false, first to select a page and
        // then after checking it, and is done when the page index reaches the page count.
        if (page == dialog->notebook->GetPageCount()) return true;
        if (!switched) {
          dialog->notebook->SetSelection(page);
          switched = true;
          return false;
        }
        if (!dialog->notebook->GetPage(page)->IsShownOnScreen()) return false;
        check(dialog->notebook->GetPage(page));
        switched = false;
        ++page;
        return false;
      },
      [&] {
        press(dialog, wxID_CANCEL);
        return true;
      },
  });
  run_dialog();
  ASSERT_TRUE(steps.all_done()) << "stuck at step " << steps.failed_at();
  // The cut captions are collected over all pages, so that one failure lists them together.
  EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
}

// On a fresh start a real wheel notch over the canvas stores the wheel
// sensitivity's one default, which the dialog then shows on a slider of at
// least 200 pixels.
TEST_F(RealWindowsDialog, AFreshStartStoresTheWheelSensitivityTheDialogShows) {
  open();
  if (IsSkipped() || HasFatalFailure()) return;
  const wxPoint middle = canvas_->ClientToScreen(wxPoint(canvas_->GetClientSize().x / 2, canvas_->GetClientSize().y / 2));
  ASSERT_TRUE(move_to(middle) && frame());
  // The empty default tells a setting not yet stored from a stored one. The accessor lives only
  // for this expression, so it is not held between two looks.
  const auto stored = [] { return SingletonAccessor<zvr_config>()->get_string("/windows/misc/", "fadersensivity", ""); };
  // Button 5 is how X reports a wheel notch downwards.
  ASSERT_TRUE(real({"click", "5"}, [&] { return !stored().empty(); })) << "the wheel read no sensitivity";
  EXPECT_EQ(stored(), "500");

  zvr_dialogwindows* dialog = nullptr;
  int value = 0, width = 0, right = 0, dialog_width = 0;
  const operator_steps steps({
      [&] {
        dialog = shown_top_level<zvr_dialogwindows>();
        return dialog && x_window_titled(dialog->GetTitle().utf8_string());
      },
      [&] {
        show_page_of(*dialog, dialog->wheel_sensitivity);
        return true;
      },
      [&] {
        if (!dialog->wheel_sensitivity->IsShownOnScreen()) return false;
        value = dialog->wheel_sensitivity->GetValue();
        width = dialog->wheel_sensitivity->GetSize().x;
        // The slider's right edge is brought into the dialog's own coordinates, so that it can be
        // compared with the dialog's width wherever the window stands.
        right = dialog->ScreenToClient(dialog->wheel_sensitivity->GetScreenPosition()).x + width;
        // Takes the width the X server has for the window. If no visible window bears the title,
        // dialog_width stays 0 and the last check fails.
        for (const zvr_test::x_window& w : zvr_test::top_level_windows())
          if (w.title == dialog->GetTitle().utf8_string() && w.viewable) dialog_width = w.width;
        press(dialog, wxID_CANCEL);
        return true;
      },
  });
  run_dialog();
  ASSERT_TRUE(steps.all_done()) << "stuck at step " << steps.failed_at();
  EXPECT_EQ(value, 500);
  EXPECT_GE(width, 200) << "the wheel sensitivity slider";
  EXPECT_LE(right, dialog_width) << "the slider lies in the dialog";
}

}  // namespace
