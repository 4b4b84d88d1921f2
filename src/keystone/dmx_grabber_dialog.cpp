/*
 * Runs the dialog that describes a DMX grabber's fixture in a few numbers, and the two control
 * panel actions that change a grabber. The controls hold the working state: layout() reads them,
 * set_layout() fills them, and update_preview() redraws the grid and the warning from them. The
 * fixture is a reference to the caller's object, read into the controls by show_fixture() and
 * regenerated from them by build_fixture(). Turning a control therefore changes the preview alone,
 * while loading, saving or a confirmed definition reaches the fixture.
 */
#include "keystone/dmx_grabber_dialog.h"

#include <tinyxml.h>

#include <algorithm>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/grid.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "core/logging.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "keystone/artnet_patch.h"
#include "keystone/grabber_artnet.h"
#include "keystone/grabber_dmx.h"

namespace {

enum : int { id_x = 7000, id_y = 7003, id_start = 7006, id_load = 7009, id_save = 7012, id_before = 7015,
             id_type = 7018, id_after = 7021 };
// 16 x 32 is 512, the size of t_dmx_preview; update_preview indexes that array by these two, so
// they must keep this product.
constexpr int rows = 16, columns = 32;
constexpr int cell_size = 20;     // pixels, while the numbers fit in it
constexpr int number_margin = 6;  // pixels beside a number, both sides together

}  // namespace

// Keeps a reference to the fixture, which must outlive the dialog. The spin controls start at 0
// whatever the fixture holds; the caller runs show_fixture() to bring its layout in.
zvr_dialogdmxgrabber::zvr_dialogdmxgrabber(wxWindow* parent, zvr_fixture& fixture)
    : wxDialog(parent, wxID_ANY, wxGetTranslation("DMX Grabber"), wxDefaultPosition, wxSize(1034, 680),
               wxDEFAULT_DIALOG_STYLE),
      fixture_(fixture) {
  // The dialog is the parent of these controls and deletes them with itself, so the members are
  // plain pointers that own nothing.
  const auto spin = [this](int id, int hi) {
    return new wxSpinCtrl(this, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, hi, 0);
  };
  size_x_ = spin(id_x, 100);
  size_y_ = spin(id_y, 100);
  start_ = spin(id_start, 511);
  before_ = spin(id_before, 100);
  after_ = spin(id_after, 100);
  wxArrayString types;
  // The order is the meaning: layout() takes the selected index as grab_type, so RGB must stay 0,
  // RGBW 1 and RGB Sum 2. The translated labels play no part.
  for (const char* t : {"RGB", "RGBW", "RGB Sum"}) types.Add(wxGetTranslation(t));
  grab_type_ = new wxChoice(this, id_type, wxDefaultPosition, wxDefaultSize, types);
  grab_type_->SetSelection(0);
  grid_ = new wxGrid(this, wxID_ANY);
  grid_->CreateGrid(rows, columns);
  // The grid is output only; the next update_preview() would overwrite anything typed into a cell.
  grid_->EnableEditing(false);
  grid_->EnableDragRowSize(false);
  grid_->EnableDragColSize(false);
  grid_->SetGridLineColour(wxColour(16, 16, 16));
  grid_->SetLabelBackgroundColour(*wxWHITE);
  grid_->SetDefaultCellAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
  grid_->SetDefaultColSize(cell_size);
  grid_->SetDefaultRowSize(cell_size);
  grid_->SetRowLabelSize(0);
  grid_->SetColLabelSize(0);

  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* upper = new wxBoxSizer(wxVERTICAL);
  auto* size_box = new wxStaticBoxSizer(wxVERTICAL, this, wxGetTranslation("Grabber Pixel Size and DMX Channel"));
  auto* size_grid = new wxFlexGridSizer(3, 3, 5, 5);
  size_grid->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation("Size in Pixels ( X / Y )")));
  size_grid->Add(size_x_);
  size_grid->Add(size_y_);
  size_grid->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation("DMX Start Channel")));
  size_grid->Add(start_);
  // Fills the third column of the start channel's row, so that the two buttons begin a row of
  // their own.
  size_grid->AddSpacer(0);
  size_grid->Add(new wxButton(this, id_load, wxGetTranslation("Load Fixture")));
  size_grid->Add(new wxButton(this, id_save, wxGetTranslation("Save Fixture")));
  size_box->Add(size_grid);
  auto* layout_box = new wxStaticBoxSizer(wxVERTICAL, this, wxGetTranslation("Fixture DMX Layout"));
  auto* layout_grid = new wxFlexGridSizer(2, 3, 5, 5);
  // Three controls fill the first row and their labels the second, so the labels must come in the
  // same order as the controls.
  layout_grid->Add(before_);
  layout_grid->Add(grab_type_);
  layout_grid->Add(after_);
  for (const char* label : {"DMX channels before RGB", "Grab Type", "DMX channels after RGB"})
    layout_grid->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation(label)));
  layout_box->Add(layout_grid);
  upper->Add(size_box, 0, wxEXPAND | wxALL, 5);
  upper->Add(layout_box, 0, wxEXPAND | wxALL, 5);
  top->Add(upper, 2, wxEXPAND);
  auto* preview_box = new wxStaticBoxSizer(wxVERTICAL, this, wxGetTranslation("DMX Preview"));
  too_large_ = new wxStaticText(this, wxID_ANY, wxGetTranslation("Warning: sum greater than one Universe!"));
  too_large_->SetForegroundColour(*wxRED);
  // Hidden from the start, in agreement with the empty layout; whether it is shown is also the
  // record of the last fit that update_preview() compares with.
  too_large_->Hide();
  preview_box->Add(too_large_, 0, wxALL, 2);
  preview_box->Add(grid_, 1, wxEXPAND);
  top->Add(preview_box, 3, wxEXPAND | wxALL, 5);
  top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_CENTER, 5);
  SetSizer(top);
  // The sizers have to place the grid first, because fit_cells_to_numbers() divides the width the
  // grid has been given.
  Layout();
  fit_cells_to_numbers();
  Centre();

  // Bound without an id, so one handler serves all five spin controls; their events travel up to
  // the dialog.
  Bind(wxEVT_SPINCTRL, &zvr_dialogdmxgrabber::on_spin, this);
  Bind(wxEVT_CHOICE, &zvr_dialogdmxgrabber::on_choice, this, id_type);
  Bind(wxEVT_BUTTON, &zvr_dialogdmxgrabber::on_load, this, id_load);
  Bind(wxEVT_BUTTON, &zvr_dialogdmxgrabber::on_save, this, id_save);
  update_preview();
}

zvr_dialogdmxgrabber::~zvr_dialogdmxgrabber() = default;

// Measures the numbers 1 to 512 in the cell font and enlarges the cells where they need it. If the
// widest takes 18 pixels, 24 are needed, more than the 20 of a cell; a grid 960 pixels wide then
// gives columns of 30, and one 640 wide has room for 20 and gives 24.
void zvr_dialogdmxgrabber::fit_cells_to_numbers() {
  wxClientDC dc(grid_->GetGridWindow());
  dc.SetFont(grid_->GetDefaultCellFont());
  wxCoord widest = 0, highest = 0;
  // All numbers are measured, as in a proportional font the widest need not be the last.
  for (int channel = 1; channel <= rows * columns; ++channel) {
    wxCoord w = 0, h = 0;
    dc.GetTextExtent(wxString::Format("%d", channel), &w, &h);
    widest = std::max(widest, w);
    highest = std::max(highest, h);
  }
  const int row_height = std::max(cell_size, static_cast<int>(highest) + 4);
  // The true applies the new height to the rows already created, not just to later ones.
  if (row_height != cell_size) grid_->SetDefaultRowSize(row_height, true);
  const int needed = static_cast<int>(widest) + number_margin;
  if (needed <= cell_size) return;
  // Three digits do not fit the small cells in this font: the columns share
  // the width the preview has, and are never narrower than a number.
  const int room = grid_->GetClientSize().GetWidth() / columns;
  grid_->SetDefaultColSize(std::max(needed, room), true);
  Layout();
}

t_dmx_layout zvr_dialogdmxgrabber::layout() const {
  t_dmx_layout l;
  l.width = size_x_->GetValue();
  l.height = size_y_->GetValue();
  l.start = start_->GetValue();
  l.before = before_->GetValue();
  l.after = after_->GetValue();
  l.grab_type = grab_type_->GetSelection();
  return l;
}

// Setting these controls from code sends no change event, so the preview has to be updated here by
// hand.
void zvr_dialogdmxgrabber::set_layout(const t_dmx_layout& l) {
  size_x_->SetValue(l.width);
  size_y_->SetValue(l.height);
  start_->SetValue(l.start);
  before_->SetValue(l.before);
  after_->SetValue(l.after);
  grab_type_->SetSelection(l.grab_type);
  update_preview();
}

// Starts from the present control values and leaves them alone when the fixture has no sub-fixture
// with channels to read a layout from.
void zvr_dialogdmxgrabber::show_fixture() {
  t_dmx_layout l = layout();
  if (zvr_layout_of_fixture(fixture_, l)) set_layout(l);
}

void zvr_dialogdmxgrabber::build_fixture() { zvr_build_fixture(layout(), fixture_); }

void zvr_dialogdmxgrabber::update_preview() {
  const t_dmx_layout l = layout();
  const bool fits = zvr_dmx_preview(l, preview_);
  for (int i = 0; i < rows * columns; ++i) {
    const t_dmx_preview_cell& c = preview_[static_cast<std::size_t>(i)];
    // Cells run row by row: channel index 33 is row 1, column 1.
    const int r = i / columns, col = i % columns;
    grid_->SetCellBackgroundColour(r, col, wxColour(c.background[0], c.background[1], c.background[2]));
    grid_->SetCellTextColour(r, col, c.marked ? *wxWHITE : wxColour(200, 200, 200));
    grid_->SetCellValue(r, col, c.text);
  }
  grid_->ForceRefresh();
  // Leaves when the warning already tells the truth: a fitting layout with it hidden, or one too
  // large with it shown. The layout pass and the log line below thus happen on a change alone.
  if (fits == !too_large_->IsShown()) return;
  too_large_->Show(!fits);
  // A hidden control takes no room in its sizer, so showing or hiding it moves the grid.
  Layout();
  if (!fits)
    log_info_text(wxString::Format("G009: DMX layout of %d channels exceeds one universe", static_cast<int>(l.channel_count())));
}

bool zvr_dialogdmxgrabber::warns_too_large() const { return too_large_->IsShown(); }

bool zvr_dialogdmxgrabber::load_fixture(const std::string& path) {
  // On failure the fixture and the controls both stay as they were.
  if (!zvr_load_fixture_file(fixture_, path)) return false;
  show_fixture();
  update_preview();
  return true;
}

bool zvr_dialogdmxgrabber::save_fixture(const std::string& path) {
  // Rebuilt first, so the file holds what the controls show. This replaces the sub-fixtures, also
  // those of a loaded file, but keeps texts such as name and manufacturer.
  build_fixture();
  return zvr_save_fixture_file(fixture_, path);
}

void zvr_dialogdmxgrabber::on_spin(wxSpinEvent&) { update_preview(); }
void zvr_dialogdmxgrabber::on_choice(wxCommandEvent&) { update_preview(); }

void zvr_dialogdmxgrabber::on_load(wxCommandEvent&) {
  wxString path;
  // A queued answer is used first and the file dialog opens only without one. Cancel or an empty
  // path loads nothing.
  if (!zvr_modal_answers::take_file(path, "Select a Fixture File")) {
    wxFileDialog d(this, wxGetTranslation("Select a Fixture File"), "", "", "*.zvr_dmx_fixture", wxFD_OPEN);
    if (d.ShowModal() != wxID_OK) return;
    path = d.GetPath();
  }
  if (!path.IsEmpty()) load_fixture(std::string(path.utf8_str()));
}

void zvr_dialogdmxgrabber::on_save(wxCommandEvent&) {
  wxString path;
  if (!zvr_modal_answers::take_file(path, "Select a Fixture File")) {
    wxFileDialog d(this, wxGetTranslation("Select a Fixture File"), "", "", "*.zvr_dmx_fixture",
                   wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (d.ShowModal() != wxID_OK) return;
    path = d.GetPath();
  }
  // The path is passed on as UTF-8, as it is for loading.
  if (!path.IsEmpty()) save_fixture(std::string(path.utf8_str()));
}

bool zvr_define_fixture(zvr_keystone2grabber_dmx& grabber) {
  zvr_dialogdmxgrabber dialog(zvr_main_window(), grabber.fixture);
  t_dmx_layout l = dialog.layout();
  // The grabber's start channel goes in first and show_fixture() second, so a fixture that has a
  // layout shows its own start channel and the grabber's value remains only for one without.
  l.start = grabber.dmx_start_value;
  dialog.set_layout(l);
  dialog.show_fixture();
  int result = wxID_CANCEL;
  if (!zvr_modal_answers::take_result(result, wxID_CANCEL, "DMX Grabber")) {
    result = dialog.ShowModal();
  }
  // Cancel leaves the start channel and the grab size, but a fixture loaded or saved in the dialog
  // has already changed grabber.fixture.
  if (result != wxID_OK) return false;
  grabber.dmx_start_value = dialog.layout().start;
  if (grabber.dmx_sendtype == 0) {
    // The fixture must be built before the next line, which takes the grab size from the matrix
    // size just written. With another send type the start channel is all that OK takes over.
    dialog.build_fixture();
    grabber.set_grab_size(grabber.fixture.matrix_width, grabber.fixture.matrix_height);
  }
  return true;
}

bool zvr_set_patch_file(zvr_keystone2grabber_artnet& grabber, const std::string& path) {
  std::unique_ptr<TiXmlElement> patch = zvr_read_patch_file(path);
  // Returns before the grabber is touched, so it keeps its patch when none could be read.
  if (!patch) return false;
  grabber.set_patch(std::move(patch));
  // Asks the grabber, since the local pointer was given away in the line above.
  return !grabber.patch.empty();
}
