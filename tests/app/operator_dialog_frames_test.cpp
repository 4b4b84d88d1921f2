// The show under the operator's dialogs, in the running program: each kind
// of dialog is opened as the operator opens it and shown for real, and while
// it is up the frame clock ticks. The four commands that freeze the show
// (the playlist wizard, Media Settings, the output windows settings and the
// compression settings) run no frame; every other dialog and box leaves the
// frames running. Meanwhile the frame's own work opens no second dialog: a
// question it asks takes its default and is logged.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "core/action_origin.h"
#include "core/config.h"
#include "core/messagebox.h"
#include "core/modal_answers.h"
#include "core/modal_dialog_guard.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "core/zvr_clock.h"
#include "log_capture.h"
#include "media/cached_media.h"
#include "media/compression_check.h"
#include "program_test.h"
#include "test_environment.h"

namespace {

using zvr_test::pump_until;

wxDialog* modal_dialog_up() {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal() && d->IsShownOnScreen()) return d;
  return nullptr;
}

// A picture folder of 640 x 480 without cache chunks: the compression
// settings ask about it.
class uncached_folder : public zvr_cached_media {
 public:
  uncached_folder() {
    width = 640;
    height = 480;
    frame_count = 120;
    set_filename(wxFileName(wxString(zvr_test::scratch_directory()) + "shots/walk_0001.png"));
    cache_folder = wxFileName(wxString(zvr_test::scratch_directory()) + "no-cache/walk/x.zvc");
  }
  int32_t get_type() const override { return 1; }
  bool openVerifyInit(const wxString&) override { return true; }
  void get_texture(uint32_t& texture, const zvr_wptr<zvr_widget>&, int32_t) override { texture = 0; }
};

class OperatorDialogFrames : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    start_program(160, 90, {{"/windows/misc/", "showsplash", "0"}});
  }

  // Opens a dialog through `open`; once it is up, the clock runs five frame
  // periods inside its loop and `while_up` runs, then it is cancelled.
  // Frames drawn while it was up; -1 when it never showed.
  int frames_while_up(const std::function<void()>& open, const std::function<void()>& while_up = {}) {
    int drawn = -1;
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      wxDialog* d = modal_dialog_up();
      if (!d) return;
      watch.Stop();
      const int32_t before = frame_counter;
      for (int i = 0; i < 5; ++i) {
        const int32_t at = frame_counter;
        zvr_clock::step_ms(40.0);
        // A frozen show draws nothing: a short bound then.
        pump_until([&] { return frame_counter > at; }, 400);
      }
      drawn = frame_counter - before;
      if (while_up) while_up();
      d->EndModal(wxID_CANCEL);
    });
    watch.Start(20);
    open();
    watch.Stop();
    return drawn;
  }

  void command(int id) {
    wxCommandEvent c(wxEVT_MENU, id);
    session_->app().main_frame()->ProcessWindowEvent(c);
  }
};

TEST_F(OperatorDialogFrames, OnlyTheFourFreezingCommandsStopTheFramesUnderTheirDialogs) {
  uncached_folder folder;
  struct {
    const char* kind;
    std::function<void()> open;
    bool frames_run;
  } kinds[] = {
      {"External IO Settings (Ctrl+1)", [&] { command(zvr_menu_id::settings_io); }, true},
      {"Stability and Performance", [&] { command(zvr_menu_id::settings_stability); }, true},
      {"the operator's message box",
       [] {
         zvr_messagebox box(nullptr, "V004: Filename / filepath contains '#', cannot store to this location.", "Error",
                            wxOK);
         box.ShowModal();
       },
       true},
      {"Media Settings", [&] { command(zvr_menu_id::settings_media); }, false},
      {"Output windows settings", [&] { command(zvr_menu_id::settings_windows); }, false},
      {"Preload-to-playlist wizard", [&] { command(zvr_menu_id::playlist_wizard); }, false},
      {"Compress To Hardware",
       [&] {
         bool ok = false;
         ask_compression_settings(&folder, ok, 0);
       },
       false},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.kind);
    const int drawn = frames_while_up(k.open);
    ASSERT_GE(drawn, 0) << "the dialog never showed";
    if (k.frames_run)
      EXPECT_GE(drawn, 5) << "the show stood still under the dialog";
    else
      EXPECT_EQ(drawn, 0) << "a frame ran under a freezing dialog";
    EXPECT_FALSE(zvr_modal_ui_open.load());
    EXPECT_EQ(zvr_modal_dialog_guard::operator_dialogs_up(), 0);
    ASSERT_TRUE(frame()) << "the frames run again after it";
  }
}

// Under the operator's dialog, the frame's dispatch runs an OSC command that
// would ask a question: it is not shown, it takes its default, and the log
// names the question and the answer.
TEST_F(OperatorDialogFrames, AQuestionTheFrameAsksUnderTheOperatorsDialogTakesItsDefault) {
  zvr_test::log_capture log;
  int second = -1;
  const int drawn = frames_while_up([&] { command(zvr_menu_id::settings_stability); },
                                    [&] {
                                      int answer = 0;
                                      const zvr_action_origin_scope frame(zvr_action_origin::frame);
                                      const bool taken = zvr_modal_answers::take_result(
                                          answer, wxID_NO, "Lossless?: Still want to use lossless?", "No");
                                      second = taken ? answer : -2;
                                      zvr_messagebox box(nullptr, "Reset clip?", "Preload 1", wxYES_NO | wxNO_DEFAULT);
                                      if (box.ShowModal() != wxID_NO) second = -3;
                                    });
  EXPECT_GE(drawn, 5);
  EXPECT_EQ(second, wxID_NO);
  EXPECT_TRUE(log.contains("S019: frame asked \"Lossless?: Still want to use lossless?\" with nobody to answer: answered No"));
  EXPECT_TRUE(log.contains("S019: frame asked \"Preload 1: Reset clip?\""));
  EXPECT_FALSE(log.contains("a dialog"));
}

}  // namespace
