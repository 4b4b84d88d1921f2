// Media Settings opened from the main menu: its "Supertitle Text" page fits
// the dialog, every spin control whole with its "+" on the screen.
#include <gtest/gtest.h>

#include <wx/notebook.h>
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
  const operator_steps steps({
      [&] {
        dialog = shown_top_level<zvr_dialogmedia>();
        if (!dialog || x_window_titled(dialog->GetTitle().utf8_string()) == 0) return false;
        dialog->notebook->SetSelection(dialog->notebook->GetPageCount() - 1);
        return true;
      },
      [&] {
        wxImage picture;
        std::string why;
        const unsigned long window = x_window_titled(dialog->GetTitle().utf8_string());
        if (!zvr_test::capture_window(window, picture, why)) {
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
          if (r.GetRight() > client.GetRight() - 2) seen += name + " reaches past the dialog; ";
          if (r.width < spin->GetBestSize().x)
            seen += name + " is narrower than its " + std::to_string(spin->GetBestSize().x) + "; ";
          // The "+" (greyed at the top of the range) stands out of its
          // button's plain background at the right end.
          int darkest = 255, lightest = 0;
          for (int x = r.GetRight() - 28; x <= r.GetRight() - 10; ++x)
            for (int y = r.y + r.height / 2 - 3; y <= r.y + r.height / 2 + 3; ++y)
              if (x >= 0 && x < picture.GetWidth() && y >= 0 && y < picture.GetHeight()) {
                const zvr_test::t_rgb p = zvr_test::pixel(picture, x, y);
                darkest = std::min(darkest, p[0]);
                lightest = std::max(lightest, p[0]);
              }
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
  ASSERT_TRUE(steps.all_done()) << "stuck at step " << steps.failed_at();
  EXPECT_EQ(seen, "");
}

}  // namespace
