/*
 * Asks whether a snapshot becomes a new patch or replaces an existing one. ask first looks in the
 * shared answer queue and opens the dialog only when that is empty. While the dialog runs, a scope
 * object holds the modal flag up; afterwards the answer is read from the two controls.
 */
#include "widgets/replace_patch_dialog.h"

#include <deque>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "core/process_state.h"

namespace {

std::deque<t_replacepatch_answer>& answers() {
  static std::deque<t_replacepatch_answer> queue;
  return queue;
}

// The frame cycle leaves early while a modal dialog is up: its nested event
// loop would otherwise run frames inside the snapshot being made.
class modal_ui_scope {
 public:
  // exchange raises the flag and returns its former state in one step, so a scope opened inside
  // another leaves the flag raised when it ends.
  modal_ui_scope() : was_open_(zvr_modal_ui_open.exchange(true)) {}
  ~modal_ui_scope() { zvr_modal_ui_open = was_open_; }
  modal_ui_scope(const modal_ui_scope&) = delete;
  modal_ui_scope& operator=(const modal_ui_scope&) = delete;

 private:
  bool was_open_;
};

}  // namespace

namespace zvr_replacepatch_answers {
void queue(const t_replacepatch_answer& answer) { answers().push_back(answer); }
bool take(t_replacepatch_answer& answer) {
  // On an empty queue the caller's answer is left as it was.
  if (answers().empty()) return false;
  answer = answers().front();
  answers().pop_front();
  return true;
}
void clear() { answers().clear(); }
std::size_t pending() { return answers().size(); }
}  // namespace zvr_replacepatch_answers

// wxID_ANY matches every choice control, and mode_choice is the only one in the dialog.
wxBEGIN_EVENT_TABLE(zvr_dialog_replacepatch, wxDialog)
  EVT_CHOICE(wxID_ANY, zvr_dialog_replacepatch::on_choice)
wxEND_EVENT_TABLE()

zvr_dialog_replacepatch::zvr_dialog_replacepatch(wxWindow* parent, int patch_count, int initial_number)
    : wxDialog(parent, wxID_ANY, _("Replace Or Create New Patch?")) {
  auto* question = new wxStaticText(this, wxID_ANY, _("Replace specific patch or create\na new one?"),
                                    wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
  mode_choice = new wxChoice(this, wxID_ANY);
  mode_choice->Append(_("New"));
  mode_choice->Append(_("Replace"));
  mode_choice->SetSelection(0);
  // Five patches give the range 0 ... 4, where an initial 9 becomes 4 and -1 becomes 0. With no
  // patches the range is 0 ... 0.
  const int highest = patch_count > 0 ? patch_count - 1 : 0;
  patch_number = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxSP_ARROW_KEYS, 0, highest,
                                initial_number < 0 ? 0 : (initial_number > highest ? highest : initial_number));
  // Matches the initial selection "New"; on_choice keeps the two in step from then on.
  patch_number->Enable(false);

  auto* grid = new wxFlexGridSizer(3, 3, 0, 0);
  grid->Add(20, 20);
  grid->Add(question, 0, wxALIGN_CENTRE_HORIZONTAL);
  grid->Add(20, 20);
  grid->Add(50, 20);
  grid->Add(mode_choice, 0, wxEXPAND);
  grid->Add(50, 20);
  grid->Add(20, 20);
  grid->Add(patch_number, 0, wxEXPAND);
  grid->Add(20, 20);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, wxID_OK), 0, wxALL, 5);
  buttons->Add(new wxButton(this, wxID_CANCEL), 0, wxALL, 5);

  auto* main_sizer = new wxBoxSizer(wxVERTICAL);
  main_sizer->Add(grid, 1, wxALL, 5);
  main_sizer->Add(buttons, 0, wxALL, 5);
  SetSizerAndFit(main_sizer);
  if (parent) CentreOnParent();
}

zvr_dialog_replacepatch::~zvr_dialog_replacepatch() = default;

void zvr_dialog_replacepatch::on_choice(wxCommandEvent&) {
  patch_number->Enable(mode_choice->GetSelection() == 1);
}

t_replacepatch_answer zvr_dialog_replacepatch::ask() {
  t_replacepatch_answer answer;
  // A queued answer is returned whole, its modal_result included, and the controls are not read.
  if (zvr_replacepatch_answers::take(answer)) return answer;
  {
    modal_ui_scope modal;
    answer.modal_result = ShowModal();
  }
  // The controls are read after a cancel too, so callers have to check modal_result before using
  // the other fields.
  answer.selection = mode_choice->GetSelection();
  answer.patch_number = patch_number->GetValue();
  return answer;
}
