#pragma once
#include <vector>
#include <wx/modalhook.h>

// Every modal dialog of the program passes here before it shows (the
// toolkit's own boxes too: its log's error box, file choosers, wizards).
// Asked for by what nobody at the screen caused (core/action_origin.h: the
// frame's own work, a peer, a device, a script, a cue), the dialog is not
// shown: it is logged (S090) and answered Cancel (No, or Ok for a notice).
// So is one that a frame's work asks for while the operator already has a
// dialog up: nobody answers two at once. The operator's own dialog leaves
// the show running; the commands that freeze it say so themselves
// (core/frame_work_pause.h), and no frame runs inside another (the frame
// handler's own guard), so a box a frame shows holds the frames.
// Registered while it lives, before any other hook: hooks run newest first.
// Main thread.
class zvr_modal_dialog_guard : public wxModalDialogHook {
 public:
  zvr_modal_dialog_guard();
  ~zvr_modal_dialog_guard() override;
  zvr_modal_dialog_guard(const zvr_modal_dialog_guard&) = delete;
  zvr_modal_dialog_guard& operator=(const zvr_modal_dialog_guard&) = delete;

  // The answer a dialog not shown gives its caller.
  static int unattended_answer(wxDialog* dialog);
  // Nobody can answer a question asked now on the main thread: its action
  // is remote, or a frame's work asks while an operator's dialog is up.
  static bool nobody_to_ask();
  // The operator's dialogs up now, over every guard.
  static int operator_dialogs_up();

 protected:
  int Enter(wxDialog* dialog) override;
  void Exit(wxDialog* dialog) override;

 private:
  // The operator's dialogs up now, innermost last (main thread only).
  std::vector<wxDialog*> shown_;
};
