#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/textctrl.h>

#include "core/logging.h"
#include "core/logwindow.h"
#include "log_capture.h"
#include "test_environment.h"

namespace {

// The window chains to a capture, which stands in for the GUI target.
struct logwindow_fixture : ::testing::Test {
  void SetUp() override {
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    capture = std::make_unique<zvr_test::log_capture>();
  }
  void TearDown() override {
    window.reset();  // restores the capture as the active target
    capture.reset();
  }

  void make_window(size_t limit = zvr_logwindow::default_queue_limit,
                   size_t records = zvr_logwindow::default_record_limit) {
    window = std::make_unique<zvr_logwindow>(nullptr, limit, records);
  }

  wxTextCtrl* text_control() const {
    for (wxWindow* child : window->GetFrame()->GetChildren())
      if (auto* text = dynamic_cast<wxTextCtrl*>(child)) return text;
    return nullptr;
  }

  // What the window's own text control shows, one record a line, once it
  // has written what it has.
  std::vector<std::string> shown_lines() const {
    window->flush_shown();
    std::vector<std::string> lines;
    wxFrame* frame = window->GetFrame();
    if (!frame) return lines;
    for (wxWindow* child : frame->GetChildren()) {
      auto* text = dynamic_cast<wxTextCtrl*>(child);
      if (!text) continue;
      const std::string all(text->GetValue().utf8_str());
      size_t start = 0;
      while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        if (end > start) lines.push_back(all.substr(start, end - start));
        start = end + 1;
      }
    }
    return lines;
  }

  // Marked records shown, in order, by their number.
  std::vector<int> shown_numbers(const std::string& marker) const {
    std::vector<int> out;
    for (const auto& line : shown_lines()) {
      const size_t at = line.find(marker);
      if (at != std::string::npos) out.push_back(std::stoi(line.substr(at + marker.size())));
    }
    return out;
  }

  // Logs count records "<marker><i>" from a real second thread and hands them
  // to the main thread's log target, as the toolkit does at idle time.
  static void log_from_thread(const std::string& marker, int first, int count) {
    std::thread worker([&] {
      for (int i = first; i < first + count; ++i) log_info("%s%d", marker.c_str(), i);
    });
    worker.join();
    wxLog::FlushActive();
  }

  std::unique_ptr<zvr_test::log_capture> capture;
  std::unique_ptr<zvr_logwindow> window;
};

std::vector<int> iota_from(int first, int count) {
  std::vector<int> v;
  for (int i = first; i < first + count; ++i) v.push_back(i);
  return v;
}

}  // namespace

TEST_F(logwindow_fixture, CreatedHiddenAtItsPlaceAndActive) {
  make_window();
  wxFrame* frame = window->GetFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetTitle(), "ZVR Log Window");
  EXPECT_FALSE(frame->IsShown());
  EXPECT_EQ(frame->GetPosition(), wxPoint(50, 50));
  EXPECT_EQ(frame->GetSize(), wxSize(600, 400));
  EXPECT_EQ(wxLog::GetActiveTarget(), window.get());
  EXPECT_TRUE(window->IsPassingMessages());
}

TEST_F(logwindow_fixture, MainThreadRecordPassedOnAtOnceAndShown) {
  make_window();
  log_info("main-%d", 7);
  EXPECT_EQ(window->queued_count(), 0u);
  EXPECT_EQ(shown_numbers("main-"), std::vector<int>{7});
  const auto status = capture->texts(wxLOG_Status);
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0], "main-7");
}

TEST_F(logwindow_fixture, ThreadRecordsWaitForTheFrameThenKeepOrderLevelAndTime) {
  make_window();
  const wxString saved_stamp = wxLog::GetTimestamp();
  wxLog::SetTimestamp("%Y-%m-%d");
  constexpr time_t k_logged = 946684800;  // 2000-01-01 UTC
  std::thread worker([] {
    wxLog::OnLog(wxLOG_Status, "thread-A", k_logged);
    wxLog::OnLog(wxLOG_Error, "thread-B", k_logged);
    wxLog::OnLog(wxLOG_Status, "thread-C", k_logged);
  });
  worker.join();
  wxLog::FlushActive();

  EXPECT_EQ(window->queued_count(), 3u);
  EXPECT_TRUE(shown_lines().empty());
  EXPECT_FALSE(capture->contains("thread-"));

  window->replay_queue();
  wxLog::SetTimestamp(saved_stamp);
  EXPECT_EQ(window->queued_count(), 0u);
  const std::vector<std::string> expected{"2000-01-01: thread-A", "2000-01-01: Error: thread-B",
                                          "2000-01-01: thread-C"};
  EXPECT_EQ(shown_lines(), expected);
  const auto records = capture->records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].level, wxLOG_Status);
  EXPECT_EQ(records[1].level, wxLOG_Error);
  EXPECT_EQ(records[1].text, "thread-B");
  EXPECT_EQ(records[2].text, "thread-C");
}

// Records beyond the first thousand are not lost: each frame shows the next
// thousand, and there is no closing note.
TEST_F(logwindow_fixture, ThousandPerFrameAndRecordsKeepFlowingAfterTheFirstThousand) {
  make_window(zvr_logwindow::default_queue_limit, 10000);
  log_from_thread("rec-", 0, 2500);
  ASSERT_EQ(window->queued_count(), 2500u);

  window->replay_queue();
  EXPECT_EQ(shown_numbers("rec-"), iota_from(0, 1000));
  EXPECT_EQ(window->queued_count(), 1500u);
  window->replay_queue();
  window->replay_queue();
  EXPECT_EQ(window->queued_count(), 0u);

  log_from_thread("rec-", 2500, 10);  // long after the first thousand
  window->replay_queue();
  EXPECT_EQ(shown_numbers("rec-"), iota_from(0, 2510));
  EXPECT_EQ(capture->texts(wxLOG_Status).size(), 2510u);
  EXPECT_FALSE(capture->contains("last entry"));
}

TEST_F(logwindow_fixture, FullQueueDropsTheOldestWithOneNote) {
  make_window(100);
  log_from_thread("flood-", 0, 250);
  EXPECT_EQ(window->queued_count(), 100u);

  window->replay_queue();
  const auto lines = shown_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.front().find("150 older entries were dropped"), std::string::npos) << lines.front();
  EXPECT_EQ(shown_numbers("flood-"), iota_from(150, 100));

  log_from_thread("flood-", 250, 5);  // the note is not repeated
  window->replay_queue();
  EXPECT_EQ(shown_numbers("flood-"), iota_from(150, 105));
  int notes = 0;
  for (const auto& line : shown_lines()) notes += line.find("dropped") != std::string::npos;
  EXPECT_EQ(notes, 1);
}

// A thread whose own log target is the window queues straight into it while
// the main thread replays: nothing lost, order kept.
TEST_F(logwindow_fixture, ConcurrentQueueingAndReplay) {
  make_window(zvr_logwindow::default_queue_limit, 10000);
  constexpr int k_count = 5000;
  std::atomic<bool> done{false};
  zvr_logwindow* target = window.get();
  std::thread worker([&] {
    wxLog::SetThreadActiveTarget(target);
    for (int i = 0; i < k_count; ++i) log_info("conc-%d", i);
    wxLog::SetThreadActiveTarget(nullptr);
    done = true;
  });
  while (!done) {
    window->replay_queue();
    std::this_thread::yield();
  }
  worker.join();
  while (window->queued_count() > 0) window->replay_queue();
  EXPECT_EQ(shown_numbers("conc-"), iota_from(0, k_count));
}

// A peer that floods unknown addresses makes one record per datagram: the
// window keeps the newest of them only, and a text it shows is counted.
TEST_F(logwindow_fixture, KeepsItsBoundOfRecordsAndCountsRepeatedTexts) {
  make_window(zvr_logwindow::default_queue_limit, 50);
  for (int i = 0; i < 500; ++i) log_info("could not resolve /flood/%d", i);
  EXPECT_EQ(shown_numbers("/flood/"), iota_from(450, 50));
  EXPECT_EQ(window->shown_count(), 50u);

  for (int i = 0; i < 300; ++i) log_info("could not resolve /same");
  log_info("could not resolve /flood/%d", 449 + 50);  // shown already: moves to the end
  std::vector<std::string> lines = shown_lines();
  ASSERT_EQ(lines.size(), 50u);
  EXPECT_NE(lines[48].find("could not resolve /same (repeated 299 times)"), std::string::npos) << lines[48];
  EXPECT_NE(lines[49].find("/flood/499 (repeated 1 times)"), std::string::npos) << lines[49];
  int same = 0;
  for (const std::string& line : lines) same += line.find("/same") != std::string::npos;
  EXPECT_EQ(same, 1);
  // Every record still reaches the previous target.
  EXPECT_EQ(capture->texts(wxLOG_Status).size(), 801u);

  // The same from other threads, through the queue.
  log_from_thread("thread-flood-", 0, 200);
  window->replay_queue();
  EXPECT_EQ(shown_numbers("thread-flood-"), iota_from(150, 50));

  // The window's own Clear: the count starts afresh.
  text_control()->Clear();
  log_info("could not resolve /same");
  lines = shown_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].find("repeated"), std::string::npos) << lines[0];
}

// A flood of records, repeated and distinct, made while the frames run:
// the text control is written a few times a second, not once a record, and
// then shows each text once with its count.
TEST_F(logwindow_fixture, AFloodReachesTheTextControlAFewTimesASecond) {
  make_window();
  wxTextCtrl* text = text_control();
  ASSERT_NE(text, nullptr);
  int writes = 0;
  text->Bind(wxEVT_TEXT, [&](wxCommandEvent&) { ++writes; });
  log_info("before the flood");
  window->replay_queue();  // the first record of a quiet window is written at once
  EXPECT_NE(text->GetValue().Find("before the flood"), wxNOT_FOUND);
  writes = 0;
  const auto begin = std::chrono::steady_clock::now();
  constexpr int k_records = 20000;
  for (int i = 0; i < k_records; ++i) {
    log_info("could not resolve /same");
    if (i % 1000 == 0) log_info("could not resolve /other/%d", i);
    if (i % 100 == 99) window->replay_queue();  // a frame
  }
  const auto elapsed = std::chrono::steady_clock::now() - begin;
  const long periods = static_cast<long>(elapsed / zvr_logwindow::flush_period) + 1;
  // Each write removes what changed and appends the rest: a few changes of the text.
  EXPECT_LE(writes, 3 * periods) << periods << " flush periods";

  // The loop's last frame may have written everything (a slow run reaches a
  // flush period there): one record more leaves a change to write.
  log_info("after the flood");
  std::this_thread::sleep_for(zvr_logwindow::flush_period);
  const int before = writes;
  window->replay_queue();
  EXPECT_GT(writes, before) << "the writes are counted";
  const std::string all(text->GetValue().utf8_str());
  EXPECT_NE(all.find("could not resolve /same (repeated 19999 times)\n"), std::string::npos) << all;
  EXPECT_NE(all.find("could not resolve /other/19000\n"), std::string::npos) << all;
  EXPECT_EQ(all.find("/same", all.find("/same") + 1), std::string::npos) << "one line for the text";
}

// Written in parts (lines that stayed kept, the rest replaced), the text
// control shows after every write what the records say: each text once,
// newest last, with its count, at most the bound of them.
TEST_F(logwindow_fixture, EveryWriteLeavesTheTextControlAsTheRecordsSay) {
  make_window(zvr_logwindow::default_queue_limit, 20);
  const wxString saved_stamp = wxLog::GetTimestamp();
  wxLog::SetTimestamp(wxEmptyString);
  std::mt19937 random(64);
  std::vector<std::pair<int, int>> expected;  // text number and count, oldest first
  for (int i = 0; i < 3000; ++i) {
    const int n = static_cast<int>(random() % 30);
    log_info("text %d", n);
    const auto found = std::find_if(expected.begin(), expected.end(), [n](const auto& e) { return e.first == n; });
    const int count = found == expected.end() ? 1 : found->second + 1;
    if (found != expected.end()) expected.erase(found);
    expected.emplace_back(n, count);
    if (expected.size() > 20) expected.erase(expected.begin());
    if (random() % 7 != 0) continue;
    std::vector<std::string> lines;
    for (const auto& [text, times] : expected)
      lines.push_back("text " + std::to_string(text) +
                      (times > 1 ? " (repeated " + std::to_string(times - 1) + " times)" : std::string()));
    ASSERT_EQ(shown_lines(), lines) << "after record " << i;
  }
  wxLog::SetTimestamp(saved_stamp);
}
