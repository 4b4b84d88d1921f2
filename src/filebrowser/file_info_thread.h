#pragma once
#include <cstddef>
#include <wx/string.h>
#include <wx/thread.h>

class zvr_fileinfo_store;

// The file-information thread: cleans the cache folder once, then probes
// the store's queued paths one at a time, smallest first, and writes a
// cache file for every record it probed afresh; paths whose probing
// failed the store keeps as failed, so they are not probed again. Joinable; its owner starts
// it with start() and stops it with stop() (or by destroying it), which
// lets a probe in progress finish.
class zvr_fileinfo_thread : public wxThread {
 public:
  explicit zvr_fileinfo_thread(zvr_fileinfo_store& store);
  ~zvr_fileinfo_thread() override;
  zvr_fileinfo_thread(const zvr_fileinfo_thread&) = delete;
  zvr_fileinfo_thread& operator=(const zvr_fileinfo_thread&) = delete;

  // Creates and runs the thread at the lowest priority; false when it could not.
  bool start();
  // Asks the thread to end and waits for it.
  void stop();

  // Deletes every cache file of the folder that does not read back or whose
  // media file is gone or changed. Run by the thread at its start.
  static void clean_cache_folder(const wxString& folder);

 protected:
  ExitCode Entry() override;

 private:
  void probe_and_finish(const wxString& path);

  zvr_fileinfo_store& store_;
  bool started_ = false;  // owner's thread only
};
