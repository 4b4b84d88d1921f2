// Media Settings opened from the main menu: its "Supertitle Text" page fits
// the dialog, every spin control whole with its "+" on the screen.
#include <gtest/gtest.h>

#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/spinctrl.h>

#include <algorithm>
#include <string>

#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "modal_steps.h"
#include "output_pictures.h"
#include "real_main_window.h"
#include "ui/media_settings_dialog.h"

namespace {

using zvr_test::click_on;
using zvr_test::operator_steps;
using zvr_test::shown_top_level;
using zvr_test::x_window_titled;

class RealMediaSettings : public zvr_test::real_main_window_test {};

TEST_F(RealMediaSettings, TheSupertitlePageFitsTheDialogWithItsSpinsWhole) {
  open_main_window({40, 40, 480, 320}, {});
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(frame());
  zvr_dialogmedia* dialog = nullptr;
  std::string seen;
  // Built before the menu event is sent, because the steps work the dialog while
  // ProcessWindowEvent is still running. A step that returns false is not done yet. The steps hold
  // dialog and seen by reference, so both are declared first.
  const operator_steps steps({
      [&] {
        dialog = shown_top_level<zvr_dialogmedia>();
        if (!dialog || x_window_titled(dialog->GetTitle().utf8_string()) == 0) return false;
        // The page under test is the notebook's last; it has to be selected before the next step
        // takes the picture.
        dialog->notebook->SetSelection(dialog->notebook->GetPageCount() - 1);
        return true;
      },
      [&] {
        wxImage picture;
        std::string why;
        const unsigned long window = x_window_titled(dialog->GetTitle().utf8_string());
        if (!zvr_test::capture_window(window, picture, why)) {
          // Noted and counted as done, so the cancel step still closes the dialog; the note then
          // fails the comparison with "" at the end.
          seen += "no picture: " + why;
          return true;
        }
        const wxRect client(dialog->GetClientAreaOrigin(), dialog->GetClientSize());
        for (wxSpinCtrl* spin : {dialog->text_standard_time, dialog->text_offset_vertical,
                                 dialog->text_offset_horizontal, dialog->text_layer_position,
                                 dialog->text_track_position}) {
          const wxRect r(dialog->ScreenToClient(spin->GetScreenPosition()), spin->GetSize());
          const std::string name = spin->GetName().utf8_string() + " at " + std::to_string(r.x) + "," +
                                   std::to_string(r.y) + " " + std::to_string(r.width) + " wide";
          // GetRight is the last pixel inside a rectangle: with a client area 480 wide from 0 it
          // is 479, so a spin may end at 477 at the furthest.
          if (r.GetRight() > client.GetRight() - 2) seen += name + " reaches past the dialog; ";
          if (r.width < spin->GetBestSize().x)
            seen += name + " is narrower than its " + std::to_string(spin->GetBestSize().x) + "; ";
          // The "+" (greyed at the top of the range) stands out of its
          // button's plain background at the right end.
          int darkest = 255, lightest = 0;
          // For a spin with its right edge at 300, y 100 and height 30, this reads x 272 to 290
          // and y 112 to 118. Pixels outside the picture are skipped; if all are, lightest -
          // darkest is 0 - 255 and the '+' counts as not shown.
          for (int x = r.GetRight() - 28; x <= r.GetRight() - 10; ++x)
            for (int y = r.y + r.height / 2 - 3; y <= r.y + r.height / 2 + 3; ++y)
              if (x >= 0 && x < picture.GetWidth() && y >= 0 && y < picture.GetHeight()) {
                const zvr_test::t_rgb p = zvr_test::pixel(picture, x, y);
                darkest = std::min(darkest, p[0]);
                lightest = std::max(lightest, p[0]);
              }
          // Only the red channel is compared: 240 against 200 differs by 40 and passes, 240
          // against 215 by 25 and does not.
          const bool dark = lightest - darkest > 30;
          if (!dark) seen += name + " shows no '+'; ";
        }
        return true;
      },
      [&] {
        wxWindow* cancel = dialog->FindWindow(wxID_CANCEL);
        return cancel && click_on(*cancel);
      },
  });
  wxCommandEvent command(wxEVT_MENU, zvr_menu_id::settings_media);
  session_->app().main_frame()->ProcessWindowEvent(command);
  // Asserted before seen is looked at: if the steps had stopped early, an empty seen would prove
  // nothing.
  ASSERT_TRUE(steps.all_done()) << "stuck at step " << steps.failed_at();
  EXPECT_EQ(seen, "");
}

// The bridge page's bold title shows to its last word, and each column of the
// live devices' list is as wide as its heading in the list's own font.
TEST_F(RealMediaSettings, TheBridgeTitleAndTheLiveListHeadingsShowWhole) {
  open_main_window({40, 40, 480, 320}, {});
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(frame());
  zvr_dialogmedia* dialog = nullptr;
  std::string seen;
  const operator_steps steps({
      [&] {
        dialog = shown_top_level<zvr_dialogmedia>();
        if (!dialog || x_window_titled(dialog->GetTitle().utf8_string()) == 0 || !dialog->bridge_heading) return false;
        // The page is found through the heading's parent, so its place in the notebook may change,
        // but the heading must stay a direct child of the page.
        for (size_t i = 0; i < dialog->notebook->GetPageCount(); ++i)
          if (dialog->notebook->GetPage(i) == dialog->bridge_heading->GetParent()) dialog->notebook->SetSelection(i);
        return true;
      },
      [&] {
        const wxStaticText& title = *dialog->bridge_heading;
        // Measured with the title's own font, so the width needed follows the font the dialog
        // gives it.
        const wxSize text = title.GetTextExtent("Jitter To Zorvander Bridge");
        if (title.GetSize().x < text.x)
          seen += "the title is " + std::to_string(title.GetSize().x) + " of its " + std::to_string(text.x) + " px; ";
        wxImage picture;
        std::string why;
        if (!zvr_test::capture_window(x_window_titled(dialog->GetTitle().utf8_string()), picture, why)) {
          seen += "no picture: " + why;
          return true;
        }
        // The last word's letters: dark pixels in the title's last sixth.
        const wxPoint at = dialog->ScreenToClient(title.GetScreenPosition()) + dialog->GetClientAreaOrigin();
        int dark = 0;
        // The product is taken first, then the integer division: a text 180 px wide starts at 150
        // and reads the last 30 columns.
        for (int x = at.x + text.x * 5 / 6; x < at.x + text.x; ++x)
          for (int y = at.y; y < at.y + title.GetSize().y; ++y)
            if (x >= 0 && x < picture.GetWidth() && y >= 0 && y < picture.GetHeight() &&
                zvr_test::pixel(picture, x, y)[0] < 100)
              ++dark;
        // A few dark pixels are enough, since thin or smoothed letters leave few with red below
        // 100; a title cut short leaves the background there.
        if (dark < 5) seen += "the title's last word is not on the screen; ";
        const wxListCtrl& list = *dialog->live_list;
        for (int c = 0; c < list.GetColumnCount(); ++c) {
          wxListItem item;
          item.SetMask(wxLIST_MASK_TEXT);
          const_cast<wxListCtrl&>(list).GetColumn(c, item);
          const int need = list.GetTextExtent(item.GetText()).x;
          // The 8 px are room beside the text: a heading 60 px wide needs a column of at least 68.
          if (list.GetColumnWidth(c) < need + 8)
            seen += "the heading \"" + item.GetText().utf8_string() + "\" in " + std::to_string(list.GetColumnWidth(c)) +
                    " px for " + std::to_string(need) + "; ";
        }
        return true;
      },
      [&] {
        wxWindow* cancel = dialog->FindWindow(wxID_CANCEL);
        // A missing button gives false, so the step is not done and the click is not tried on
        // null.
        return cancel && click_on(*cancel);
      },
  });
  wxCommandEvent command(wxEVT_MENU, zvr_menu_id::settings_media);
  session_->app().main_frame()->ProcessWindowEvent(command);
  ASSERT_TRUE(steps.all_done()) << "stuck at step " << steps.failed_at();
  EXPECT_EQ(seen, "");
}

}  // namespace
