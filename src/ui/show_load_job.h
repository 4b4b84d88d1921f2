#pragma once
#include <atomic>
#include <thread>
#include <vector>

#include <wx/string.h>

#include "ui/show_file.h"

// The first half of a show load (zvr_read_show_file: read, unpack, check,
// parse) on a thread of its own, so that the frame runs on while a large
// show is read. The main thread asks `ready` each frame and then takes the
// result to load the members itself. Destroying the job tells the thread to
// stop and waits for it.
class zvr_show_load_job {
 public:
  zvr_show_load_job(const wxString& source, const std::vector<wxString>& extensions);
  ~zvr_show_load_job();
  zvr_show_load_job(const zvr_show_load_job&) = delete;
  zvr_show_load_job& operator=(const zvr_show_load_job&) = delete;

  // Main thread.
  bool ready() const { return ready_.load(std::memory_order_acquire); }
  // Main thread, once ready; waits for the thread otherwise.
  t_show_read take();

 private:
  std::atomic<bool> stop_{false};   // written by the owner's thread, read by the reading thread
  std::atomic<bool> ready_{false};  // written by the reading thread once result_ is whole, read by the owner's
  t_show_read result_;              // the reading thread's until ready_, then the owner's
  std::thread thread_;
};
