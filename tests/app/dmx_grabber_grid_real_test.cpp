// The DMX grabber dialog as "Define Fixture" opens it over the running
// program: every channel number of its preview grid reads whole from the
// screen, its ink as wide as the grid's font draws it, inside its cell, and
// the 32 columns lie within the dialog. Read from the screen: it runs alone
// (Real), so no other test's window lies over the dialog.
#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/grid.h>
#include <wx/image.h>

#include <algorithm>
#include <string>

#include "core/modal_answers.h"
#include "keystone/dmx_grabber_dialog.h"
#include "keystone/grabber_dmx.h"
#include "modal_steps.h"
#include "output_pictures.h"
#include "program_test.h"
#include "test_environment.h"

namespace {

using zvr_test::mapped_top_level;
using zvr_test::operator_steps;

wxGrid* grid_of(wxWindow& dialog) {
  for (wxWindow* child : dialog.GetChildren())
    if (auto* grid = dynamic_cast<wxGrid*>(child)) return grid;
  return nullptr;
}

class RealDmxGrabberGrid : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    ZVR_REQUIRE_DISPLAY();
    if (!have_tool("import")) GTEST_SKIP() << "ImageMagick missing";
    start_program(64, 48);
  }
};

TEST_F(RealDmxGrabberGrid, EveryChannelNumberReadsWholeInItsCell) {
  zvr_keystone2grabber_dmx grabber;
  zvr_modal_answers::clear();
  zvr_dialogdmxgrabber* dialog = nullptr;
  wxImage picture;
  std::string why;
  int waited = 0;
  std::string cut;
  int checked = 0;
  const operator_steps steps({
      [&] {
        dialog = mapped_top_level<zvr_dialogdmxgrabber>();
        return dialog != nullptr;
      },
      // Read back until the grid shows every number whole, or for a few
      // seconds: a loaded machine may paint the dialog late.
      [&] {
        dialog->Update();
        const unsigned long window = zvr_test::x_window_titled(dialog->GetTitle().utf8_string());
        if (window == 0 || !zvr_test::capture_window(window, picture, why)) return false;
        cut.clear();
        checked = 0;
        wxGrid* grid = grid_of(*dialog);
        if (!grid) {
          cut = "no grid";
          return true;
        }
        wxWindow* cells = grid->GetGridWindow();
        const wxPoint origin = cells->GetScreenPosition() - dialog->GetScreenPosition();
        wxClientDC dc(cells);
        dc.SetFont(grid->GetDefaultCellFont());
        // The cells' right edge within the grid's window and the dialog.
        const wxRect last = grid->CellToRect(15, 31);
        if (last.GetRight() >= cells->GetClientSize().GetWidth() || origin.x + last.GetRight() >= picture.GetWidth())
          cut += "the last column lies past the dialog; ";
        for (int channel : {1, 9, 10, 99, 100, 101, 256, 400, 488, 499, 511, 512}) {
          const int row = (channel - 1) / 32, column = (channel - 1) % 32;
          const wxRect cell = grid->CellToRect(row, column);
          const wxString number = wxString::Format("%d", channel);
          if (grid->GetCellValue(row, column) != number) {
            cut += "channel " + std::to_string(channel) + " shows " + grid->GetCellValue(row, column).utf8_string() + "; ";
            continue;
          }
          // Ink: pixels unlike the cell's background, inside its grid lines.
          const wxColour bg = grid->GetCellBackgroundColour(row, column);
          int left = -1, right = -1;
          for (int x = cell.GetLeft() + 1; x < cell.GetRight(); ++x)
            for (int y = cell.GetTop() + 1; y < cell.GetBottom(); ++y) {
              const zvr_test::t_rgb p = zvr_test::pixel(picture, origin.x + x, origin.y + y);
              if (zvr_test::near(p, {bg.Red(), bg.Green(), bg.Blue()}, 20)) continue;
              if (left < 0) left = x;
              right = x;
              break;
            }
          wxCoord w = 0, h = 0;
          dc.GetTextExtent(number, &w, &h);
          ++checked;
          const std::string at = "channel " + std::to_string(channel) + ": ink ";
          if (left < 0) {
            cut += at + "none; ";
          } else if (right - left + 1 < w - 4 || left <= cell.GetLeft() + 1 || right >= cell.GetRight() - 1) {
            cut += at + std::to_string(left - cell.GetLeft()) + ".." + std::to_string(right - cell.GetLeft()) +
                   " of a " + std::to_string(cell.GetWidth()) + " pixel cell, the font draws it " + std::to_string(w) +
                   " wide; ";
          }
        }
        return cut.empty() || ++waited > 60;
      },
      [&] {
        dialog->EndModal(wxID_CANCEL);
        return true;
      },
  });
  EXPECT_FALSE(zvr_define_fixture(grabber)) << "cancelled";
  ASSERT_TRUE(steps.all_done()) << "stuck at step " << steps.failed_at() << " " << why;
  EXPECT_EQ(checked, 12);
  EXPECT_EQ(cut, "");
}

}  // namespace
