#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include <wx/string.h>
#include <wx/thread.h>

#include "core/heapmanager.h"
#include "core/singleton.h"

class zvr_cached_media;
class zvr_compressionprogress;

// The chunks of one medium still to be written, and its progress.
struct t_cachetask {
  bool suspended = false;  // the writer passes the task over (toggled by the progress widget)
  int total = 0;           // frames of every chunk queued so far
  int done = 0;            // frames written (or found good) so far
  std::set<long> chunks;   // first frames of the chunks still to write
};
using t_cachetask_map = std::map<zvr_cached_media*, t_cachetask>;

// The frame-cache writer: a background thread that turns the frames of media
// into chunk files, one chunk per pass. Producers queue chunks, the progress
// widget shows and suspends tasks, the writer reports every frame to the
// widget and as an OSC "compressionstatus" reply.
//
// Lock order: task_mutex before the progress widget's mutex.
class zvr_compressthread : public wxThread {
 public:
  // How long a frame may stay without data before its chunk fails.
  static constexpr int32_t k_frame_wait_ms = 5000;
  // Frames of more pixel bytes than this are let go as soon as they are written.
  static constexpr int64_t k_release_frame_bytes = 2097152;

  // Joinable; not started. frame_wait_ms is k_frame_wait_ms in the program.
  explicit zvr_compressthread(int32_t frame_wait_ms = k_frame_wait_ms);
  // Stops the thread (waits for it), detaches the progress widget and gives
  // the work buffers back. Main thread.
  ~zvr_compressthread() override;
  zvr_compressthread(const zvr_compressthread&) = delete;
  zvr_compressthread& operator=(const zvr_compressthread&) = delete;

  // Creates the thread and runs it at priority 10; false when it cannot.
  bool start();
  // Asks the thread to end and waits for it; nothing when it is not running.
  void stop();

  // Queues the chunk of each frame (its first frame) unless already queued,
  // adding its frames to the task's total. Only media of kinds 0 to 2. Any thread.
  void queue_frames(zvr_cached_media* medium, const std::vector<int32_t>& frames);
  // Queues every chunk of the medium.
  void queue_medium(zvr_cached_media* medium);
  // Drops the medium's task (a medium that failed to open). Any thread.
  void forget(zvr_cached_media* medium);
  // A copy of the task map. Any thread.
  t_cachetask_map tasks() const;
  // The job list the progress panel shows, with its number: every task, and
  // those that ended (all their chunks written) since the list last changed.
  // Queued chunks and dropped tasks make a new list of the tasks alone and a
  // new number; a task that ends changes neither, so its row stays and reads
  // "Done" until then. Any thread.
  t_cachetask_map job_list(uint64_t& number) const;
  // Sets the task's suspended flag; nothing without a task. Any thread.
  void set_suspended(zvr_cached_media* medium, bool suspended);

  // The widget whose rows the writer updates; null detaches. The widget
  // calls this itself (fill and destruction). Main thread.
  void attach_progress(zvr_compressionprogress* widget);
  // Guards the task map, the tasks and the attached widget.
  std::recursive_mutex& task_mutex() const { return task_mutex_; }

 protected:
  ExitCode Entry() override;

 private:
  // The job list changes: the ended tasks leave it. task_mutex_ held.
  void new_job_list();
  struct t_work_buffer {
    void* data = nullptr;  // a zvr_heapmanager block or none
    std::size_t capacity = 0;
  };
  enum class t_chunk_result { written, failed, stopped };

  // The work of one pass: a medium and the first frame of its chunk, or none.
  bool take_work(zvr_cached_media*& medium, long& first_frame);
  t_chunk_result write_chunk(zvr_cached_media* medium, long first_frame);
  // Adds frames to the task's done count and shows it (row, OSC).
  void count_done(zvr_cached_media* medium, int frames);
  // The medium's cache is complete once every frame counts and the last
  // chunk is closed and unlocked, not while it is still being written.
  void complete_if_done(zvr_cached_media* medium);
  // The failed chunk's report; removes the file when there is one.
  void report_failed_chunk(zvr_cached_media* medium, long first_frame, const wxString& path, bool remove);
  bool reserve(t_work_buffer& buffer, std::size_t need);
  void release_buffers();

  const int32_t frame_wait_ms_;
  // Guarded by task_mutex_: written by producers, the widget and the writer.
  t_cachetask_map tasks_;
  // Guarded by task_mutex_: the tasks that ended since the job list last
  // changed, and the number of that list (job_list).
  t_cachetask_map ended_;
  uint64_t job_list_ = 0;
  zvr_compressionprogress* progress_ = nullptr;
  mutable std::recursive_mutex task_mutex_;
  // The pool the work buffers come from, held as long as they may exist.
  SingletonAccessor<zvr_heapmanager> heap_;
  // The writer thread's alone (and the destructor's, after the thread ended).
  t_work_buffer buffer_a_, buffer_b_;
};

// Where the writer's OSC status bundles go: the start-up points it at the
// OSC module's reply sender; empty sends nothing. Any thread.
void set_cache_status_sender(std::function<void(const char* data, std::size_t size)> sender);
// Builds the "/zvr/reply" bundle with immediate time tag: [time tag 1,
// word, media path, value] and hands it to the sender.
void send_cache_status(const char* word, const wxString& media_path, float value);

// The writer does nothing until the start-up says the show editor exists.
void set_cache_writer_editor_exists(bool exists);
bool cache_writer_editor_exists();

// Fills the media cache's start_cache_writer, stop_cache_writer and
// forget_compression_tasks hooks with the program's one writer. Main thread.
void install_cache_writer();
// The writer started by the hook, null while none runs. Main thread.
zvr_compressthread* cache_writer();
