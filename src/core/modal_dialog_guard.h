#pragma once
#include <utility>
#include <vector>
#include <wx/modalhook.h>

// Every modal dialog of the program passes here before it shows (the
// toolkit's own boxes too: its log's error box, file choosers, wizards).
// Asked for by what nobody at the screen caused (core/action_origin.h: the
// frame's own work, a peer, a device, a script, a cue), the dialog is not
// shown: it is logged (S090) and answered Cancel (No, or Ok for a notice).
// Asked for by the operator, it stops the frame work while it is up
// (core/frame_work_pause.h): its event loop dispatches the frame clock's
// ticks, and a frame run there would re-enter what opened it. A dialog named
// "zvr_modaldialog_but_keep_painting" lets the frames run on.
// Registered while it lives, before any other hook: hooks run newest first,
// and one run after it that refused a dialog would leave the frames paused.
// Main thread.
class zvr_modal_dialog_guard : public wxModalDialogHook {
 public:
  zvr_modal_dialog_guard();
  ~zvr_modal_dialog_guard() override;
  zvr_modal_dialog_guard(const zvr_modal_dialog_guard&) = delete;
  zvr_modal_dialog_guard& operator=(const zvr_modal_dialog_guard&) = delete;

  // The answer a dialog not shown gives its caller.
  static int unattended_answer(wxDialog* dialog);

 protected:
  int Enter(wxDialog* dialog) override;
  void Exit(wxDialog* dialog) override;

 private:
  // The operator's dialogs up now, innermost last, each with the frame-work
  // pause as it was before it (main thread only).
  std::vector<std::pair<wxDialog*, bool>> shown_;
};
