#pragma once
// Steps for tests that work the Input and Output dialog (Ctrl+1) while its
// modal loop runs.
#include <functional>
#include <utility>

#include <wx/timer.h>
#include <wx/toplevel.h>

#include "io/io_settings_dialog.h"

namespace zvr_test {

// The dialog while it is up and modal; null otherwise.
inline zvr_IOdialog* modal_settings_dialog() {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* d = dynamic_cast<zvr_IOdialog*>(w); d && d->IsModal() && d->IsShownOnScreen()) return d;
  return nullptr;
}

// Runs `actions` once, as soon as the dialog is up, inside its modal loop.
class when_dialog_shown {
 public:
  explicit when_dialog_shown(std::function<void(zvr_IOdialog&)> actions) : actions_(std::move(actions)) {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      zvr_IOdialog* d = modal_settings_dialog();
      if (!d) return;
      timer_.Stop();
      actions_(*d);
    });
    timer_.Start(20);
  }

 private:
  std::function<void(zvr_IOdialog&)> actions_;
  wxTimer timer_;
};

}  // namespace zvr_test
