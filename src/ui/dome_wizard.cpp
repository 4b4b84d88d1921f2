/*
 * Runs the two-step wizard that turns a folder of warp maps and a clicked projector grid into the
 * composed dome maps. Both steps work on one t_dome_wizard_state: the folder step sets the
 * projector count and tile size, the layout step sizes its grid from that count and sets columns
 * and rows, and write_maps() needs all of them. The step checks are free functions called by the
 * page handlers and by the windowless path, which passes a null page.
 */
#include "ui/dome_wizard.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/wizard.h>

#include "core/config.h"
#include "core/logging.h"
#include "core/messagebox.h"
#include "core/modal_answers.h"
#include "core/resource_paths.h"
#include "core/singleton.h"
#include "ui/dome_projection_maps.h"

namespace {

constexpr const char* folder_section = "/filesaving/lastfile/wxfolderwizard";

void tell(wxWindow* page, const wxString& message, const wxString& caption) {
  zvr_messagebox box(page, message, caption, wxOK);
  box.ShowModal();
}

// Page 1: the folder of the exported maps.
class folder_page : public wxWizardPageSimple {
 public:
  // Keeps a reference to the state, which must outlive the page; the same holds for layout_page.
  folder_page(wxWizard* wizard, t_dome_wizard_state& state) : wxWizardPageSimple(wizard), state_(state) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Select a folder for domeprojection files\n"), 0, wxALL, 5);
    field_ = new wxTextCtrl(this, wxID_ANY, state_.folder, wxDefaultPosition, wxSize(300, -1));
    row->Add(field_, 1, wxALL, 5);
    auto* pick = new wxButton(this, wxID_ANY, "...");
    row->Add(pick, 0, wxALL, 5);
    SetSizerAndFit(row);
    Centre();
    pick->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { choose(); });
    Bind(wxEVT_WIZARD_PAGE_CHANGING, [this](wxWizardEvent& e) {
      // Going back is let through unchecked, so a wrong folder never traps the user on the page.
      if (!e.GetDirection()) return;
      // A folder typed into the field counts as much as one chosen with "...".
      take_field();
      if (!dome_wizard_leave_folder_page(this, state_)) e.Veto();
    });
  }

 private:
  void take_field() {
    const wxString typed = field_->GetValue();
    // An emptied field keeps the earlier folder, and an unchanged one spares the config write.
    if (typed.empty() || typed == state_.folder) return;
    state_.folder = typed;
    SingletonAccessor<zvr_config> cfg;
    cfg->set_string(folder_section, "lastdirname", typed);
  }
  void choose() {
    wxString path;
    if (!zvr_modal_answers::take_file(path, "Select a new directory")) {
      wxDirDialog chooser(this, wxGetTranslation("Select a new directory"), state_.folder);
      if (chooser.ShowModal() != wxID_OK) return;
      path = chooser.GetPath();
    }
    if (path.empty()) return;
    state_.folder = path;
    // Keeps the field equal to state_.folder, so take_field() finds no difference when the page is
    // left.
    field_->SetValue(path);
    SingletonAccessor<zvr_config> cfg;
    cfg->set_string(folder_section, "lastdirname", path);
  }
  t_dome_wizard_state& state_;
  wxTextCtrl* field_;
};

// Page 2: the projector layout on a grid.
class layout_page : public wxWizardPageSimple {
 public:
  layout_page(wxWizard* wizard, t_dome_wizard_state& state) : wxWizardPageSimple(wizard), state_(state) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY,
                                 "Please enter the projector layout,\nContinue when this linear layout is correct.\nElse "
                                 "click first projector, then second, continue - \nDoubleclick to start over\n"),
                0, wxALL, 5);
    grid_ = new wxGrid(this, wxID_ANY);
    // A placeholder size: the projector count is known only after page 1, and the shown handler
    // rebuilds the grid.
    grid_->CreateGrid(1, 1);
    grid_->HideRowLabels();
    grid_->HideColLabels();
    grid_->SetDefaultRowSize(30);
    grid_->SetDefaultColSize(40);
    grid_->SetDefaultCellAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    grid_->EnableEditing(false);
    column->Add(grid_, 1, wxEXPAND | wxALL, 5);
    SetSizerAndFit(column);
    Centre();
    // The event is not skipped, so the grid's own cursor move and selection do not run; show()
    // sets the selection instead.
    grid_->Bind(wxEVT_GRID_CELL_LEFT_CLICK, [this](wxGridEvent& e) {
      state_.layout.click(e.GetRow(), e.GetCol());
      show();
    });
    // The first press of a double click has already gone through click(); clear() discards
    // whatever that did.
    grid_->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, [this](wxGridEvent&) {
      state_.layout.clear();
      show();
    });
    Bind(wxEVT_WIZARD_PAGE_SHOWN, [this](wxWizardEvent&) {
      // Runs each time the page appears, so going back and forward again drops a clicked layout
      // and returns to the linear one.
      state_.layout.reset(state_.projectors);
      const int n = state_.projectors;
      if (grid_->GetNumberRows() > 0) grid_->DeleteRows(0, grid_->GetNumberRows());
      if (grid_->GetNumberCols() > 0) grid_->DeleteCols(0, grid_->GetNumberCols());
      // The grid needs its n by n cells before show() writes to them. n is at least 1, since page
      // 1 refuses a folder without maps.
      grid_->AppendRows(n);
      grid_->AppendCols(n);
      show();
    });
    Bind(wxEVT_WIZARD_PAGE_CHANGING, [this](wxWizardEvent& e) {
      // Finish on the last page raises this event with the forward direction too, so a refused
      // layout keeps the wizard open.
      if (e.GetDirection() && !dome_wizard_finish_layout_page(this, state_)) e.Veto();
    });
  }

 private:
  // Redraws all numbers from the layout, 3 as "03". Once every projector is numbered, the block
  // from the top left cell to the highest number is selected: with 4 projectors in the linear
  // layout, row 0 from column 0 to 3.
  void show() {
    const zvr_dome_projector_layout& l = state_.layout;
    for (int r = 0; r < l.size(); ++r)
      for (int c = 0; c < l.size(); ++c)
        grid_->SetCellValue(r, c, l.at(r, c) ? wxString::Format("%02i", l.at(r, c)) : wxString());
    grid_->ClearSelection();
    int last_r = 0, last_c = 0;
    bool any = false;
    for (int r = 0; r < l.size(); ++r)
      for (int c = 0; c < l.size(); ++c)
        if (l.at(r, c) == l.numbered() && l.numbered() > 0) {
          last_r = r;
          last_c = c;
          any = true;
        }
    if (any && l.numbered() == l.size()) grid_->SelectBlock(0, 0, last_r, last_c);
  }
  t_dome_wizard_state& state_;
  wxGrid* grid_;
};

void write_maps(const t_dome_wizard_state& s) {
  const wxBusyCursor busy;
  write_domeprojection_maps(s.layout, s.columns, s.rows, s.folder, s.tile_width, s.tile_height);
}

}  // namespace

// Overwrites the projector count even when it fails, so after a refusal for missing maps it is 0.
bool dome_wizard_leave_folder_page(wxWindow* page, t_dome_wizard_state& state) {
  state.projectors = count_warp_maps(state.folder);
  if (state.projectors == 0) {
    tell(page, "No warpmaps found", "Export erroneous");
    return false;
  }
  if (!warp_map_tile_size(state.folder, state.tile_width, state.tile_height)) {
    tell(page, "Cannot open warpmap", "Export erroneous");
    return false;
  }
  return true;
}

// A refused layout leaves columns and rows as they were; write_maps() may only follow a true
// result.
bool dome_wizard_finish_layout_page(wxWindow* page, t_dome_wizard_state& state) {
  const zvr_dome_projector_layout::t_verdict v = state.layout.finish();
  if (!v.accepted) {
    tell(page, v.message, v.caption);
    return false;
  }
  state.columns = v.columns;
  state.rows = v.rows;
  return true;
}

// The static lives as long as the program, so a hook assigned through the reference stays until
// replaced. An empty one is skipped.
std::function<void(t_dome_wizard_state&)>& dome_wizard_folder_hook() {
  static std::function<void(t_dome_wizard_state&)> hook;
  return hook;
}

std::function<void(t_dome_wizard_state&)>& dome_wizard_layout_hook() {
  static std::function<void(t_dome_wizard_state&)> hook;
  return hook;
}

namespace {

// The side picture from the resources folder, else the working directory.
wxBitmap wizard_picture() {
  const wxString name = "skin/recast/ConfSmall.bmp";
  for (const wxString& path : {resource_path(name), name}) {
    if (!wxFileName::FileExists(path)) continue;
    const wxLogNull quiet;  // an unreadable file is reported below, not in the toolkit's box
    wxBitmap picture;
    if (picture.LoadFile(path, wxBITMAP_TYPE_BMP) && picture.IsOk()) return picture;
  }
  log_info_text("S091: The dome wizard's picture " + name + " is missing or unreadable: the wizard shows none");
  return wxNullBitmap;
}

}  // namespace

void run_domeprojection_wizard(bool correction_checked) {
  // Declared before the wizard, so it is still alive when the pages that refer to it are
  // destroyed.
  t_dome_wizard_state state;
  {
    SingletonAccessor<zvr_config> cfg;
    state.folder = cfg->get_string(folder_section, "lastdirname", wxGetHomeDir());
  }
  int answer = 0;
  if (zvr_modal_answers::take_result(answer, wxID_CANCEL, "DomePro Auto Projection Correction Wizard")) {
    // The pages' steps without their windows.
    bool finished = false;
    // Called whatever the queued answer is, and before the folder check so that the check sees the
    // hook's folder.
    if (dome_wizard_folder_hook()) dome_wizard_folder_hook()(state);
    if (answer == wxID_OK && dome_wizard_leave_folder_page(nullptr, state)) {
      // Stands in for the page's shown handler; the hook's clicks then start from the linear
      // layout, as a user's do.
      state.layout.reset(state.projectors);
      if (dome_wizard_layout_hook()) dome_wizard_layout_hook()(state);
      finished = dome_wizard_finish_layout_page(nullptr, state);
    }
    if (finished) write_maps(state);
  } else {
    wxWizard wizard(nullptr, wxID_ANY, "DomePro Auto Projection Correction Wizard", wizard_picture());
    // The pages are children of the wizard window, which deletes them.
    auto* first = new folder_page(&wizard, state);
    auto* second = new layout_page(&wizard, state);
    wxWizardPageSimple::Chain(first, second);
    // Adding the first page lets the wizard size itself for the pages chained to it as well.
    wizard.GetPageAreaSizer()->Add(first);
    // True only after Finish, which the layout check had to let through, so columns and rows are
    // set by then.
    if (wizard.RunWizard(first)) write_maps(state);
  }
  if (correction_checked) {
    zvr_messagebox box(nullptr, wxGetTranslation("Restart to activate correction.\nSet Render Size to full Warpmap Size."),
                       wxGetTranslation("Restart to activate correction"), wxOK);
    box.ShowModal();
  }
}
