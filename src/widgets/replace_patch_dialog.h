#pragma once
#include <cstddef>

#include <wx/dialog.h>

class wxChoice;
class wxCommandEvent;
class wxSpinCtrl;
class wxWindow;

// What the operator answered the replace-patch question with.
struct t_replacepatch_answer {
  int modal_result = 0;    // wxID_OK or wxID_CANCEL
  int selection = 0;       // 0 "New", 1 "Replace"
  int patch_number = 0;    // the patch to replace (0-based)
};

// Asked when a snapshot is made while a patch is active: create a new patch,
// or replace the patch with the number given (enabled only for "Replace").
// Modal, centred on its parent.
class zvr_dialog_replacepatch : public wxDialog {
 public:
  // Numbers 0 ... patch_count - 1, starting at `initial_number`.
  zvr_dialog_replacepatch(wxWindow* parent, int patch_count, int initial_number);
  ~zvr_dialog_replacepatch() override;

  // The answer; a queued one (zvr_replacepatch_answers) is returned without
  // showing the dialog. The modal flag of the frame cycle is raised while
  // the real dialog is up.
  t_replacepatch_answer ask();

  // The number field follows the choice: usable only for "Replace".
  void on_choice(wxCommandEvent& event);

  wxChoice* mode_choice = nullptr;
  wxSpinCtrl* patch_number = nullptr;

 private:
  wxDECLARE_EVENT_TABLE();
};

// The test seam: answers queued ahead are taken, front first, instead of
// showing the dialog. Main thread.
namespace zvr_replacepatch_answers {
void queue(const t_replacepatch_answer& answer);
bool take(t_replacepatch_answer& answer);
void clear();
std::size_t pending();
}  // namespace zvr_replacepatch_answers
