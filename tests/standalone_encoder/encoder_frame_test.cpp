// The encoder window under the X display: its first look, jobs through the
// drop target and the open dialog, the grid's read-back and the job thread's events.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dnd.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/thread.h>

#include "core/modal_answers.h"
#include "encoder_media_fixtures.h"
#include "standalone_encoder/encoder_frame.h"
#include "test_environment.h"

namespace {

// One window per test, closed and deleted (its job thread ended) after it.
class EncoderFrame : public ::testing::Test {
 protected:
  // If the display check leaves SetUp early, frame stays null, and TearDown allows for that.
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    // Answers left from an earlier test would otherwise be taken by this test's dialogs.
    zvr_modal_answers::clear();
    frame = new zvrse_frame(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize);
    frame->Show();
  }
  void TearDown() override {
    if (frame) {
      // Destroy only schedules a top-level window for deletion. ProcessIdle carries it out, so the
      // window is gone before the next test makes its own.
      frame->Destroy();
      wxTheApp->ProcessIdle();
    }
    zvr_modal_answers::clear();
  }

  wxSizer& grid() const { return *frame->job_panel()->GetSizer(); }
  // Gives null where the sizer has no item or the item holds no window, so callers can test the
  // result.
  wxWindow* cell(size_t index) const {
    wxSizerItem* const item = grid().GetItem(index);
    return item ? item->GetWindow() : nullptr;
  }
  // The cell of job row `row` in column `column`.
  template <typename T>
  T* job_cell(size_t row, size_t column) const {
    // The 7 header cells come first, then 7 cells for each job: row 1, column 3 is 7 + 7 + 3 = 17.
    // The cast gives null when the cell holds another kind of control. A rebuild replaces the
    // controls, so cells are fetched again after one.
    return dynamic_cast<T*>(cell(7 + 7 * row + column));
  }
  wxString label(size_t index) const {
    wxWindow* const window = cell(index);
    // The placeholder makes a missing cell show up as a failed comparison and not as a crash.
    return window ? window->GetLabel() : wxString("<none>");
  }
  std::string header_row() const {
    std::string out;
    // The bar goes between labels only, so the seventh has none after it.
    for (size_t i = 0; i < 7; ++i) out += std::string(label(i).utf8_str()) + (i < 6 ? "|" : "");
    return out;
  }

  void drop(const wxArrayString& paths) {
    auto* const target = dynamic_cast<wxFileDropTarget*>(frame->job_panel()->GetDropTarget());
    // A failed assertion returns from this helper only; the calling test goes on.
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->OnDropFiles(10, 10, paths));
  }
  void drop(const std::string& path) {
    wxArrayString paths;
    paths.Add(wxString::FromUTF8(path));
    drop(paths);
  }
  // Picks an entry of a row's choice as the operator would.
  void choose(wxChoice* choice, int selection) {
    ASSERT_NE(choice, nullptr);
    // SetSelection sends no event, so the choice event is built by hand. It goes to the choice's
    // own handler and, as a command event, can travel up to the window from there.
    choice->SetSelection(selection);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(selection);
    choice->GetEventHandler()->ProcessEvent(event);
  }
  // Returns a copy made under the lock, so a test can read it while the job thread goes on
  // changing the original. A missing index throws.
  compressiontask job(size_t i) {
    std::lock_guard<std::recursive_mutex> lock(frame->job_state().job_mutex);
    return frame->job_state().jobs.at(i);
  }
  size_t job_count() {
    std::lock_guard<std::recursive_mutex> lock(frame->job_state().job_mutex);
    return frame->job_state().jobs.size();
  }
  void post(wxEventType type, const wxString& text = wxString(), int id = 13000) {
    wxCommandEvent event(type, id);
    event.SetString(text);
    // The event is queued as a copy and handled only when the loop runs, so pumping here lets a
    // test check the result right after the call.
    wxPostEvent(frame, event);
    zvr_test::pump_events(30);
  }

  zvrse_frame* frame = nullptr;
};

// 1000 frames of 40 ms, which the tests expect to take 52 seconds at Fast.
const zvrse_videoinfo full_hd{1920, 1080, 1000, 40};

TEST_F(EncoderFrame, ANewWindowIsIdleWithTheFirstHeaderRow) {
  EXPECT_EQ(frame->GetTitle(), "Video Batch Encoder");
  EXPECT_EQ(frame->GetSize(), wxSize(900, 450));
  EXPECT_EQ(frame->status_text(0), "zvrencoder");
  EXPECT_EQ(frame->status_text(1), "Idle");
  EXPECT_EQ(frame->status_text(2), wxString::Format("CPU Cores: %d", wxThread::GetCPUCount()));
  EXPECT_FALSE(frame->job_state().running);
  EXPECT_EQ(grid().GetItemCount(), 7u);
  // This order holds only until the first rebuild, which puts Overwrite second and Quality fourth.
  // The column numbers given to job_cell follow the later order.
  EXPECT_EQ(header_row(), "Filename|Quality|Fps|Overwrite|Estimated|Remaining|Status");
  EXPECT_EQ(frame->run_button()->GetLabel(), "Run");
  EXPECT_EQ(frame->pause_button()->GetLabel(), "Pause");

  wxMenuBar* const bar = frame->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetMenuLabelText(0), "File");
  // GetItemLabel keeps the tab and the shortcut, while GetItemLabelText gives the bare text.
  EXPECT_EQ(bar->FindItem(zvrse_frame::id_open_video)->GetItemLabel(), "Open Video\tCTRL+O");
  EXPECT_EQ(bar->FindItem(zvrse_frame::id_quit)->GetItemLabelText(), "Quit");
  EXPECT_TRUE(bar->FindItem(zvrse_frame::id_show_errors)->IsCheckable());
  EXPECT_FALSE(bar->IsChecked(zvrse_frame::id_show_errors));
}

TEST_F(EncoderFrame, ADroppedMovieIsAWaitingRowWithItsEstimate) {
  const std::string movie = zvrse_sources::full_hd_thousand_frames();
  ASSERT_FALSE(movie.empty());
  drop(movie);

  ASSERT_EQ(job_count(), 1u);
  // 7 header cells and 7 for the one job.
  EXPECT_EQ(grid().GetItemCount(), 14u);
  EXPECT_EQ(header_row(), "Filename|Overwrite|FPS|Quality|Estimated|Remaining|Status");
  EXPECT_EQ(job_cell<wxTextCtrl>(0, 0)->GetValue(), wxString::FromUTF8(movie));
  EXPECT_EQ(job_cell<wxChoice>(0, 6)->GetStringSelection(), "Waiting");
  EXPECT_EQ(job_cell<wxChoice>(0, 3)->GetStringSelection(), "Fast");
  // The movie decoder's probe: 1920 x 1080, 40 s at 25 frames per second.
  EXPECT_EQ(job_cell<wxStaticText>(0, 4)->GetLabel(), "0:00:00:52");
  EXPECT_EQ(job_cell<wxStaticText>(0, 5)->GetLabel(), "0:00:00:52");
  // A movie keeps its own rate: the FPS choice is empty and off, and the
  // first read-back leaves no rate index.
  wxChoice* const rate = job_cell<wxChoice>(0, 2);
  EXPECT_EQ(rate->GetCount(), 0u);
  EXPECT_FALSE(rate->IsEnabled());
  frame->refresh_job_list();
  EXPECT_EQ(job(0).fps_index, -1);
}

TEST_F(EncoderFrame, ChangingAQualityRecomputesEveryEstimateWithoutARebuild) {
  wxArrayString paths;
  paths.Add("/nowhere/a.mov");
  paths.Add("/nowhere/b.mov");
  // The files do not exist. Their estimates come from the video info stored here, which therefore
  // has to be in place before the drop.
  for (const wxString& path : paths) frame->remember_video_info(path, full_hd);
  drop(paths);
  // Kept to compare addresses later: a rebuild would make new controls, and this pointer must not
  // be used after one.
  wxStaticText* const first_estimate = job_cell<wxStaticText>(0, 4);
  ASSERT_NE(first_estimate, nullptr);

  choose(job_cell<wxChoice>(1, 3), compressiontask::high_quality);
  EXPECT_EQ(job(1).quality, compressiontask::high_quality);
  // 1000 frames at 600 ms each.
  EXPECT_EQ(job(1).estimated_ms, 600000);
  EXPECT_EQ(job_cell<wxStaticText>(1, 4)->GetLabel(), "0:00:10:00");
  EXPECT_EQ(job_cell<wxStaticText>(0, 4), first_estimate);  // the same controls: no rebuild
  EXPECT_EQ(first_estimate->GetLabel(), "0:00:00:52");

  // The remaining time is the estimate a rebuild shows, not the read-back.
  EXPECT_EQ(job_cell<wxStaticText>(1, 5)->GetLabel(), "0:00:00:52");
  frame->refresh_job_list();
  EXPECT_EQ(job_cell<wxStaticText>(1, 5)->GetLabel(), "0:00:10:00");
}

TEST_F(EncoderFrame, NamesOutsideAsciiKeepTheirOwnProbe) {
  // Keyed by the multibyte form in the C locale, both would be the empty text.
  const wxString first = wxString::FromUTF8("/nowhere/\xc3\xa9t\xc3\xa9.mov");
  // The literal is split because a hex escape takes in every hex digit after it, and the b and e
  // of the name would become part of the character.
  const wxString second = wxString::FromUTF8("/nowhere/\xc3\xbc" "ber.mov");
  frame->remember_video_info(first, full_hd);
  // So small a movie is estimated at under a second and shows as zero, so a probe shared by both
  // names would give two equal labels.
  frame->remember_video_info(second, zvrse_videoinfo{64, 48, 100, 40});
  wxArrayString paths;
  paths.Add(first);
  paths.Add(second);
  drop(paths);
  EXPECT_EQ(job_cell<wxStaticText>(0, 4)->GetLabel(), "0:00:00:52");
  EXPECT_EQ(job_cell<wxStaticText>(1, 4)->GetLabel(), "0:00:00:00");
}

TEST_F(EncoderFrame, RemainingCellByState) {
  wxArrayString paths;
  for (const char* path : {"/nowhere/w.mov", "/nowhere/r.mov", "/nowhere/d.mov", "/nowhere/e.mov"}) {
    paths.Add(path);
    // All four rows get the same estimate, so the differences checked below come from the job
    // states alone.
    frame->remember_video_info(path, full_hd);
  }
  drop(paths);
  {
    std::lock_guard<std::recursive_mutex> lock(frame->job_state().job_mutex);
    auto& jobs = frame->job_state().jobs;
    jobs[1].state = compressiontask::ready;
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, shown as 0:01:02:05.
    jobs[1].remaining_ms = 3725000;
    jobs[2].state = compressiontask::disabled;
    jobs[3].state = compressiontask::error;
  }
  // The cells show the changed jobs only after a rebuild. The waiting row shows its estimate, the
  // ready row its own remaining_ms.
  frame->rebuild_job_grid();
  EXPECT_EQ(job_cell<wxStaticText>(0, 5)->GetLabel(), "0:00:00:52");
  EXPECT_EQ(job_cell<wxStaticText>(1, 5)->GetLabel(), "0:01:02:05");
  EXPECT_EQ(job_cell<wxStaticText>(2, 5)->GetLabel(), "No time");
  EXPECT_EQ(job_cell<wxStaticText>(3, 5)->GetLabel(), "No time");
  EXPECT_EQ(job_cell<wxChoice>(3, 6)->GetStringSelection(), "Error");
}

TEST_F(EncoderFrame, TheOpenDialogProbesWhereADropDoesNot) {
  const std::string odd = zvrse_sources::odd_width_movie();
  const std::string picture = zvrse_sources::small_picture();
  ASSERT_FALSE(odd.empty());
  ASSERT_FALSE(picture.empty());
  // The dialog's answer is one string, with a newline between the chosen paths.
  const wxString chosen = wxString::FromUTF8(odd + "\n" + picture + "\n/nowhere/missing.mov");

  zvr_modal_answers::queue_file(chosen);
  wxCommandEvent open(wxEVT_MENU, zvrse_frame::id_open_video);
  frame->GetEventHandler()->ProcessEvent(open);
  ASSERT_EQ(job_count(), 3u);
  EXPECT_EQ(job(0).filename, wxString::FromUTF8(odd));
  EXPECT_EQ(job(0).quality, compressiontask::lossless);  // 1918 wide
  EXPECT_EQ(job(1).quality, compressiontask::fast);      // 16 x 16
  EXPECT_EQ(job(2).quality, compressiontask::fast);      // unreadable: unchanged, nothing said

  // The same files dropped are new jobs again, at Fast whatever their size.
  drop(odd);
  // A drop does not look for duplicates: the path of job 0 is added again as job 3.
  ASSERT_EQ(job_count(), 4u);
  EXPECT_EQ(job(3).filename, wxString::FromUTF8(odd));
  EXPECT_EQ(job(3).quality, compressiontask::fast);

  // A picture row keeps its frame-rate choice.
  wxChoice* const rate = job_cell<wxChoice>(1, 2);
  EXPECT_TRUE(rate->IsEnabled());
  EXPECT_EQ(rate->GetStringSelection(), "30");
  // A file nobody can probe estimates 0, shown as a zero span.
  EXPECT_EQ(job_cell<wxStaticText>(2, 4)->GetLabel(), "0:00:00:00");

  // Cancelled: nothing changes.
  zvr_modal_answers::queue_file(wxString());
  frame->GetEventHandler()->ProcessEvent(open);
  EXPECT_EQ(job_count(), 4u);
}

TEST_F(EncoderFrame, TheStatusColumnIsTakenOnlyWhereTheOperatorChangedIt) {
  wxArrayString paths;
  paths.Add("/nowhere/a.mov");
  paths.Add("/nowhere/b.mov");
  drop(paths);

  // The job thread finished job 0 while its row still shows Waiting; a
  // change in another row must not put Waiting back.
  {
    std::lock_guard<std::recursive_mutex> lock(frame->job_state().job_mutex);
    frame->job_state().jobs[0].state = compressiontask::ready;
  }
  // The event makes the window read back the rows, including row 0, whose choice still says
  // Waiting although its job is ready.
  choose(job_cell<wxChoice>(1, 6), compressiontask::disabled);
  EXPECT_EQ(job(0).state, compressiontask::ready);
  EXPECT_EQ(job(1).state, compressiontask::disabled);

  // Back to Waiting queues it again; the check box is read back too.
  choose(job_cell<wxChoice>(1, 6), compressiontask::waiting);
  EXPECT_EQ(job(1).state, compressiontask::waiting);
  wxCheckBox* const overwrite = job_cell<wxCheckBox>(1, 1);
  // SetValue sends no event, so the click is made by hand below.
  overwrite->SetValue(true);
  wxCommandEvent click(wxEVT_CHECKBOX, overwrite->GetId());
  click.SetEventObject(overwrite);
  overwrite->GetEventHandler()->ProcessEvent(click);
  EXPECT_TRUE(job(1).overwrite);

  // Typing into the name changes nothing; the next rebuild shows the job's name.
  job_cell<wxTextCtrl>(0, 0)->ChangeValue("/elsewhere/typed.mov");
  // This rebuilds the grid, so the name cell is looked up anew afterwards.
  frame->refresh_job_list();
  EXPECT_EQ(job(0).filename, "/nowhere/a.mov");
  EXPECT_EQ(job_cell<wxTextCtrl>(0, 0)->GetValue(), "/nowhere/a.mov");
}

TEST_F(EncoderFrame, MoreRowsThanJobsSaysOutOfSyncAndRebuildsFromTheList) {
  wxArrayString paths;
  paths.Add("/nowhere/a.mov");
  paths.Add("/nowhere/b.mov");
  drop(paths);
  {
    std::lock_guard<std::recursive_mutex> lock(frame->job_state().job_mutex);
    // Taken out behind the grid's back, which leaves two rows for one job.
    frame->job_state().jobs.pop_back();
  }
  // The message box takes this answer; without one queued it would have nobody to close it.
  zvr_modal_answers::queue_result(wxID_OK);
  frame->refresh_job_list();
  // One header row and the one job left: 7 + 7 cells.
  EXPECT_EQ(grid().GetItemCount(), 14u);
  // The box may come up only once the loop runs, so the test waits until the queued answer has
  // been used.
  EXPECT_TRUE(zvr_test::pump_until([] { return zvr_modal_answers::pending_results() == 0; }));
}

TEST_F(EncoderFrame, EventsOfTheJobThread) {
  frame->remember_video_info("/nowhere/a.mov", full_hd);
  drop("/nowhere/a.mov");

  post(zvrse_evt_status_text, "Compress, Frame 50", wxID_ANY);
  EXPECT_EQ(frame->status_text(1), "Compress, Frame 50");

  // The remaining time goes to the running job's cell; a row the grid does
  // not hold, or no job yet, changes nothing.
  const struct {
    int32_t current_job;
    const char* expected;
  } cases[] = {{-1, "0:00:00:52"}, {3, "0:00:00:52"}, {0, "0:00:00:30"}};
  // The case that changes the cell comes last, since its text would hide a wrong write by the
  // others.
  for (const auto& c : cases) {
    {
      std::lock_guard<std::recursive_mutex> lock(frame->job_state().job_mutex);
      frame->job_state().current_job = c.current_job;
    }
    post(zvrse_evt_remaining_text, "0:00:00:30", wxID_ANY);
    EXPECT_EQ(job_cell<wxStaticText>(0, 5)->GetLabel(), c.expected) << "current job " << c.current_job;
    // Taking row -1 literally would give cell 7 - 7 + 5 = 5, the header of this column, so the
    // header is checked as well.
    EXPECT_EQ(label(5), "Remaining");
  }

  // A state change by the thread shows after its jobs-changed event.
  {
    std::lock_guard<std::recursive_mutex> lock(frame->job_state().job_mutex);
    frame->job_state().jobs[0].state = compressiontask::running;
  }
  // The row is compared only after this event, which makes the window take up the new state.
  post(zvrse_evt_jobs_changed);
  EXPECT_EQ(job_cell<wxChoice>(0, 6)->GetStringSelection(), "Running");
}

TEST_F(EncoderFrame, ErrorsAreShownOnlyWhileShowErrorsIsChecked) {
  {
    std::lock_guard<std::recursive_mutex> lock(frame->job_state().job_mutex);
    frame->job_state().last_error = "FreeImage open error";
  }
  // The queued answer serves as a probe: it stays pending while no box opens and is used up by the
  // first one that does.
  zvr_modal_answers::queue_result(wxID_OK);
  post(zvrse_evt_job_error);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 1u);  // no box

  frame->GetMenuBar()->Check(zvrse_frame::id_show_errors, true);
  post(zvrse_evt_job_error);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u);
}

TEST_F(EncoderFrame, RunWithNothingWaitingPausesWithinAPoll) {
  wxCommandEvent run(wxEVT_BUTTON, zvrse_frame::id_run);
  frame->GetEventHandler()->ProcessEvent(run);
  EXPECT_EQ(frame->status_text(1), "Running");
  EXPECT_TRUE(frame->job_state().running);
  // The job thread finds no Waiting job and says so.
  EXPECT_TRUE(zvr_test::pump_until([&] { return !frame->job_state().running; }, 3000));
  EXPECT_EQ(frame->status_text(1), "Paused");

  // The thread has already cleared the flag, so it is set again by hand to give the pause button
  // something to change.
  frame->job_state().running = true;
  wxCommandEvent pause(wxEVT_BUTTON, zvrse_frame::id_pause);
  frame->GetEventHandler()->ProcessEvent(pause);
  EXPECT_FALSE(frame->job_state().running);
  EXPECT_EQ(frame->status_text(1), "Paused");
}

TEST_F(EncoderFrame, ADroppedMovieRunsToReady) {
  const std::string movie = zvrse_sources::small_movie();
  ASSERT_FALSE(movie.empty());
  drop(movie);
  EXPECT_EQ(job_cell<wxChoice>(0, 6)->GetStringSelection(), "Waiting");

  wxCommandEvent run(wxEVT_BUTTON, zvrse_frame::id_run);
  frame->GetEventHandler()->ProcessEvent(run);
  // The wait ends at ready or at any state numbered above it. The next line then insists on ready
  // and prints the last error otherwise, which tells more than a timeout. Each poll takes a fresh
  // copy of the job under the lock.
  ASSERT_TRUE(zvr_test::pump_until([&] { return job(0).state >= compressiontask::ready; }, 20000));
  EXPECT_EQ(job(0).state, compressiontask::ready) << frame->job_state().last_error;
  // The job is ready before the window has handled the thread's events, so the display needs a
  // wait of its own. The cell is fetched in every poll because a rebuild replaces it, and it may
  // be null.
  EXPECT_TRUE(zvr_test::pump_until([&] {
    wxChoice* const status = job_cell<wxChoice>(0, 6);
    return status && status->GetStringSelection() == "Ready" && !frame->job_state().running;
  }));
  EXPECT_EQ(frame->status_text(1), "Paused");
  // The frame cache beside the movie holds its one chunk.
  const std::string folder = movie.substr(0, movie.rfind('/') + 1);
  // The dot of the movie's name is dropped in the folder name, and folder already ends in a slash.
  EXPECT_TRUE(std::filesystem::exists(folder + "cache/smallavi/__0.zvc"));
}

TEST_F(EncoderFrame, QuitWhileAJobRunsCancelsItAndCloses) {
  const std::string movie = zvrse_sources::full_hd_thousand_frames();
  ASSERT_FALSE(movie.empty());
  drop(movie);
  choose(job_cell<wxChoice>(0, 3), compressiontask::ultra_quality);  // minutes of work
  wxCommandEvent run(wxEVT_BUTTON, zvrse_frame::id_run);
  frame->GetEventHandler()->ProcessEvent(run);
  // Quitting before the thread has taken up the job would leave nothing to cancel, so the test
  // waits for the running state first.
  ASSERT_TRUE(zvr_test::pump_until([&] { return job(0).state == compressiontask::running; }, 5000));

  wxCommandEvent quit(wxEVT_MENU, zvrse_frame::id_quit);
  frame->GetEventHandler()->ProcessEvent(quit);
  // Carries out the deletion that closing the window only scheduled.
  wxTheApp->ProcessIdle();
  // Only the address is looked up in the list; the window itself must not be touched any more.
  EXPECT_TRUE(wxTopLevelWindows.Find(frame) == nullptr);
  // Keeps TearDown from destroying the window a second time.
  frame = nullptr;
}

}  // namespace
