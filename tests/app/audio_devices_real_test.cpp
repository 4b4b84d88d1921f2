// The audio page of the IO settings dialog after a failed "Reopen": the
// devices and rates stay listed and "Reopen" stays available, so the
// operator brings the sound back from there (a real wheel on the rate and a
// real click on "Reopen"), not by editing config.xml.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/timer.h>

#include "app/gl_canvas.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "core/zvr_clock.h"
#include "core/singleton.h"
#include "io/io_settings_dialog.h"
#include "io_dialog_steps.h"
#include "jack_device_settings.h"
#include "jack_dummy_server.h"
#include "media/audio_manager.h"
#include "real_main_window.h"
#include "test_environment.h"

namespace {

class RealAudioDevices : public zvr_test::real_main_window_test {
 protected:
  void TearDown() override {
    real_main_window_test::TearDown();
    zvr_modal_answers::clear();
  }
  // A real click on the centre of a control of the dialog.
  bool click(const wxWindow& w, const std::function<bool()>& delivered) {
    const wxRect r = w.GetScreenRect();
    return move_then(wxPoint(r.x + r.width / 2, r.y + r.height / 2), {"click", "1"}, delivered);
  }
  // "Reopen", its result box answered as the operator would.
  bool reopen(zvr_IOdialog& d) {
    zvr_modal_answers::queue_result(wxID_OK);
    return click(*d.button_reopen, [] { return zvr_modal_answers::pending_results() == 0; });
  }
};

TEST_F(RealAudioDevices, AfterAFailedReopenTheListsStayAndReopenAt48000BringsTheSoundBack) {
  if (!zvr_test::shared_jack_server().running())
    GTEST_SKIP() << "no paced audio device: " << zvr_test::shared_jack_server().why_not();
  const std::vector<zvr_test::setting> jack = zvr_test::jack_device_settings();
  ASSERT_FALSE(jack.empty()) << "PortAudio lists no JACK device";
  open_main_window({240, 150, 800, 520}, jack);
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(frame());
  SingletonAccessor<zvr_audiomanager> audio;
  ASSERT_TRUE(audio->is_stream_open());
  const int jack_output = audio->output_index();

  bool failed_closed = false, reopen_enabled = false, wheel_delivered = false, back = false;
  unsigned outputs = 0, inputs = 0, rates = 0;
  int output_shown = -2;
  wxString rate_shown;
  bool done = false;
  wxTimer hand;
  hand.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    zvr_IOdialog* d = zvr_test::modal_settings_dialog();
    if (!d) return;
    hand.Stop();
    d->notebook->SetSelection(4);  // "Audio Devices"
    zvr_test::pump_events(50);
    // The JACK server runs at 48000 Hz only.
    d->samplerate_choice->SetStringSelection("44100");
    if (reopen(*d)) {
      failed_closed = !audio->is_stream_open();
      outputs = d->output_device_choice->GetCount();
      inputs = d->input_device_choice->GetCount();
      rates = d->samplerate_choice->GetCount();
      output_shown = d->output_device_choice->GetSelection();
      rate_shown = d->samplerate_choice->GetStringSelection();
      reopen_enabled = d->button_reopen->IsEnabled();
      // The wheel over the rate moves it on to the next, 48000.
      const wxRect r = d->samplerate_choice->GetScreenRect();
      wheel_delivered = move_then(wxPoint(r.x + r.width / 2, r.y + r.height / 2), {"click", "5"},
                                  [&] { return d->samplerate_choice->GetStringSelection() == "48000"; });
      if (wheel_delivered && reopen(*d)) back = audio->is_stream_open();
    }
    d->EndModal(wxID_CANCEL);
    done = true;
  });
  hand.Start(20);
  canvas_->SetFocus();
  zvr_test::pump_events(50);
  ASSERT_TRUE(chord({"Control_L", "1"}, [&] { return done && !zvr_test::modal_settings_dialog(); }));

  EXPECT_TRUE(failed_closed) << "the stream opened at 44100 Hz on a 48000 Hz server";
  EXPECT_GT(outputs, 0u) << "the output devices went from the list";
  EXPECT_GT(inputs, 0u) << "the input devices went from the list";
  EXPECT_EQ(rates, 12u) << "the rates went from the list";
  EXPECT_EQ(output_shown, jack_output) << "the device tried stays chosen";
  EXPECT_EQ(rate_shown, "44100") << "the rate tried stays chosen";
  EXPECT_TRUE(reopen_enabled) << "Reopen is greyed";
  ASSERT_TRUE(wheel_delivered) << "the wheel did not reach the rate";
  EXPECT_TRUE(back) << "Reopen at 48000 brought no sound back";
  EXPECT_DOUBLE_EQ(audio->stream_sample_rate(), 48000.0);
  EXPECT_EQ(audio->output_index(), jack_output);
  const uint64_t blocks = audio->blocks_run();
  EXPECT_TRUE(zvr_test::pump_until([&] { return audio->blocks_run() > blocks + 3; }, 5000)) << "no sound runs";
}

// Reopen while the JACK server is held by a signal: the click answers at once
// (its box says the server does not answer), the frames go on meanwhile,
// and once the server goes on Reopen brings the stream back.
TEST_F(RealAudioDevices, ReopenWithTheServerHeldLeavesTheFramesGoingAndWorksOnceItGoesOn) {
  if (!zvr_test::shared_jack_server().running())
    GTEST_SKIP() << "no paced audio device: " << zvr_test::shared_jack_server().why_not();
  const zvr_test::jack_dummy_server& server = zvr_test::shared_jack_server();
  const std::vector<zvr_test::setting> jack = zvr_test::jack_device_settings();
  ASSERT_FALSE(jack.empty()) << "PortAudio lists no JACK device";
  open_main_window({240, 150, 800, 520}, jack);
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(frame());
  SingletonAccessor<zvr_audiomanager> audio;
  ASSERT_TRUE(audio->is_stream_open());
  // The frames at their own pace, on the sound's clock, as in a show.
  zvr_clock::release();

  using steady = std::chrono::steady_clock;
  // The server goes on by itself after a while, whatever the main thread does.
  constexpr auto k_hold = std::chrono::seconds(8);
  std::atomic<bool> resumed{false};
  std::thread resumer;
  double reopen_s = -1.0;
  bool delivered = false, open_while_held = true, back = false;
  int32_t frames_at = 0;
  steady::time_point counted_at, resumed_seen;
  int32_t frames_while_held = 0;
  double held_s = 0.0;
  bool done = false;
  int step = 0;
  // Steps, each returning to the dialog's own loop, which runs the frames.
  wxTimer hand;
  hand.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    zvr_IOdialog* d = zvr_test::modal_settings_dialog();
    if (!d || done) return;
    if (step == 0) {
      d->notebook->SetSelection(4);  // "Audio Devices"
      zvr_test::pump_events(50);
      const auto held_at = steady::now();
      step = 1;
      if (::kill(server.pid(), SIGSTOP) != 0) {
        step = 3;
        return;
      }
      resumer = std::thread([&, held_at] {
        std::this_thread::sleep_until(held_at + k_hold);
        ::kill(server.pid(), SIGCONT);
        resumed = true;
      });
      const auto clicked = steady::now();
      delivered = reopen(*d);
      reopen_s = std::chrono::duration<double>(steady::now() - clicked).count();
      open_while_held = audio->is_stream_open();
      frames_at = frame_counter;
      counted_at = steady::now();
    } else if (step == 1) {
      if (!resumed.load()) return;
      frames_while_held = frame_counter - frames_at;
      held_s = std::chrono::duration<double>(steady::now() - counted_at).count();
      resumed_seen = steady::now();
      step = 2;
    } else if (step == 2) {
      // The server answers what it was asked meanwhile; then the operator reopens.
      if (steady::now() - resumed_seen < std::chrono::milliseconds(1500)) return;
      if (reopen(*d)) back = audio->is_stream_open();
      step = 3;
    } else {
      hand.Stop();
      d->EndModal(wxID_CANCEL);
      done = true;
    }
  });
  hand.Start(20);
  canvas_->SetFocus();
  zvr_test::pump_events(50);
  ASSERT_TRUE(chord({"Control_L", "1"}, [&] { return done && !zvr_test::modal_settings_dialog(); }));
  if (resumer.joinable()) resumer.join();

  ASSERT_TRUE(delivered) << "the click did not reach Reopen";
  EXPECT_LT(reopen_s, 3.0) << "Reopen waited for the held server";
  EXPECT_FALSE(open_while_held);
  ASSERT_GT(held_s, 1.0);
  EXPECT_GT(frames_while_held / held_s, 25.0 * 0.6) << frames_while_held << " frames in " << held_s << " s";
  EXPECT_TRUE(back) << "Reopen after the server went on brought no sound back";
  const uint64_t blocks = audio->blocks_run();
  EXPECT_TRUE(zvr_test::pump_until([&] { return audio->blocks_run() > blocks + 3; }, 5000)) << "no sound runs";
}

}  // namespace
