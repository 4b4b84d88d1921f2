// Every modal dialog passes the guard: one that nobody at the screen asked
// for (the frame's own work, a remote action) is not shown but logged and
// answered; the operator's own leaves the frame work running, and so do two
// nested ones. The program's end of the log chain keeps the frame's errors
// out of its box.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>

#include "core/action_origin.h"
#include "core/error_box_log.h"
#include "core/modal_dialog_guard.h"
#include "core/process_state.h"
#include "log_capture.h"
#include "test_environment.h"

namespace {

// Registered before the guard, so it sees what the guard lets through; answers Ok unshown.
class dialogs_seen : public wxModalDialogHook {
 public:
  dialogs_seen() { Register(); }
  int count = 0;

 protected:
  int Enter(wxDialog*) override {
    ++count;
    return wxID_OK;
  }
};

// Shows the dialog for real and ends it from its own loop, reading the pause
// flag and the count of the operator's dialogs meanwhile; `inside` runs there first.
bool paused_while_up(wxDialog& dialog, int& dialogs_up, const std::function<void()>& inside = {}) {
  bool paused = false;
  wxTheApp->CallAfter([&] {
    if (inside) inside();
    paused = zvr_modal_ui_open.load();
    dialogs_up = zvr_modal_dialog_guard::operator_dialogs_up();
    dialog.EndModal(wxID_OK);
  });
  EXPECT_EQ(dialog.ShowModal(), wxID_OK);
  return paused;
}

TEST(ModalDialogGuard, WhatNobodyAskedForIsAnsweredUnshownAndTheOperatorsDialogLeavesTheFramesRunning) {
  ZVR_REQUIRE_DISPLAY();
  zvr_test::log_capture log;
  auto seen = std::make_unique<dialogs_seen>();
  const zvr_modal_dialog_guard guard;
  {
    const zvr_action_origin_scope frame(zvr_action_origin::frame);
    struct {
      long style;
      int answer;
    } cases[] = {{wxOK, wxID_OK}, {wxYES_NO, wxID_NO}, {wxYES_NO | wxCANCEL, wxID_CANCEL}};
    for (const auto& c : cases) {
      wxMessageDialog box(nullptr, "ME031: Not opening x.png", "Error", c.style);
      EXPECT_EQ(box.ShowModal(), c.answer) << c.style;
    }
    wxDialog plain(nullptr, wxID_ANY, "Enter values");
    EXPECT_EQ(plain.ShowModal(), wxID_CANCEL);
  }
  EXPECT_EQ(seen->count, 0) << "a dialog of the frame went on to be shown";
  seen.reset();
  EXPECT_TRUE(log.contains("S090: frame would have opened the dialog \"Error\": ME031: Not opening x.png"));
  EXPECT_TRUE(log.contains("\"Enter values\"; not shown, answered Cancel"));

  zvr_modal_ui_open = false;
  wxDialog own(nullptr, wxID_ANY, "Settings");
  wxDialog nested(nullptr, wxID_ANY, "Choose a folder");
  int up = 0, nested_up = 0;
  bool nested_paused = true;
  EXPECT_FALSE(paused_while_up(own, up, [&] { nested_paused = paused_while_up(nested, nested_up); }));
  EXPECT_FALSE(nested_paused);
  EXPECT_EQ(nested_up, 2);
  EXPECT_EQ(up, 1);
  EXPECT_EQ(zvr_modal_dialog_guard::operator_dialogs_up(), 0);
  EXPECT_FALSE(zvr_modal_ui_open.load());
}

TEST(ErrorBoxLog, TheFramesErrorsGoToTheStatusLineAndTheOperatorsToTheBox) {
  ZVR_REQUIRE_DISPLAY();
  auto* end = new zvr_error_box_log;
  wxLog* previous = wxLog::SetActiveTarget(end);
  int boxes = 0;
  {
    dialogs_seen seen;
    {
      const zvr_action_origin_scope frame(zvr_action_origin::frame);
      wxLogError("ME031: Not opening x.png");
      wxLogWarning("a toolkit warning");
    }
    end->Flush();
    boxes = seen.count;
    wxLogError("the operator's failure");
    end->Flush();
    boxes = seen.count - boxes;
    EXPECT_EQ(seen.count, 1);
  }
  EXPECT_EQ(boxes, 1);
  delete wxLog::SetActiveTarget(previous);
}

}  // namespace
