#pragma once
#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>
#include <wx/string.h>

// Reads one folder on a thread of its own, so that a folder of a hundred
// thousand entries never holds up a frame: the main thread takes what has
// arrived each frame and draws it at once. Subfolders (hidden ones included)
// and files (without those whose name starts with ".") are handed over in
// two lists, each in the order the folder enumeration yields them. The
// thread is owned and joined: by the next start, by stop and by the destructor.
class zvr_folder_listing {
 public:
  zvr_folder_listing() = default;
  ~zvr_folder_listing();
  zvr_folder_listing(const zvr_folder_listing&) = delete;
  zvr_folder_listing& operator=(const zvr_folder_listing&) = delete;

  // Ends a reading in progress (what it found is dropped) and starts reading
  // `folder`, whose entries become folder + "/" + name ("/" + name for the root).
  void start(const wxString& folder);
  // Ends a reading in progress and drops what it found.
  void stop();
  // Appends what has arrived since the last call; true when anything came.
  bool take(std::vector<wxString>& folders, std::vector<wxString>& files);
  // The reading has come to its end and everything was taken.
  bool done() const;

 private:
  void read(wxString folder);

  std::thread thread_;  // owner's thread (main) starts and joins it
  // Written by the owner before start and read by the thread: stop asking.
  std::atomic<bool> stop_{false};

  // Written by the reading thread, taken by the owner; under mutex_.
  mutable std::mutex mutex_;
  std::vector<wxString> folders_;
  std::vector<wxString> files_;
  bool finished_ = true;
};
