#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "controls/scrollbar.h"
#include "controls/text_buttons.h"
#include "media/cache_writer.h"
#include "widgets/widget.h"

class zvr_cached_media;

// One row of the progress list: a medium's cache-writing job.
struct t_compressionjob {
  zvr_cached_media* media = nullptr;  // not owned
  int done = 0;                       // copied from the task by the writer
  int total = 0;
  bool suspended = false;             // the row's own state, toggled by its status button
  zvr_textbutton status_button;       // "Suspend", "(Suspended)", "Running" or "Done"
  zvr_textbutton file_button;         // the media file's full path
  zvr_textbutton progress_button;     // " done/total"
};

// The show editor's panel of cache-writing jobs: per medium a status button
// that suspends and resumes the job, the file and the frames written. The
// main thread fills, draws and handles presses; the cache writer updates the
// rows. Every access to the rows goes under `mutex`; the writer holds its
// task mutex around it, the press handler releases `mutex` before it takes
// the task mutex, so the two are always taken in that order.
class zvr_compressionprogress : public zvr_widget {
 public:
  zvr_compressionprogress();
  // Detaches from the writer, then deletes the rows.
  ~zvr_compressionprogress() override;

  int32_t get_type_id() const override { return 28; }
  // The list is not resized with the mouse.
  void on_mouse(const t_widget_mouse_event& event) override;
  void draw() override;
  // A status button's press (kind 1): toggles its row and the medium's task.
  void child_changed(float child_index, float value, float extra, float kind) override;

  // Deletes every row.
  void clear_jobs();
  // One row per task of the writer's job list (a copy), status buttons
  // numbered 100, 101, ... in row order; the widget attaches itself to the
  // writer, whose rows updates then reach it. A row starts as its task is:
  // suspended, part written, or "Done" with all its frames.
  void fill_jobs(zvr_compressthread& writer);  // the writer's present job list
  void fill_jobs(zvr_compressthread& writer, const t_cachetask_map& tasks);

  // Called by the writer with its task mutex held: shows the task's counts
  // in the medium's row (when it has one), "Done" once all are written.
  void show_progress(zvr_cached_media* medium, int done, int total);
  // The medium's task is gone (its medium failed to open): its row stays
  // shown but no longer follows any medium. Called with the task mutex held.
  void forget_medium(zvr_cached_media* medium);
  // The writer is going away. Main thread.
  void writer_gone();

  // Guards rows, both maps and every row's fields.
  std::recursive_mutex mutex;
  std::vector<std::unique_ptr<t_compressionjob>> rows;  // creation (drawing) order
  std::map<int, t_compressionjob*> rows_by_id;
  std::map<zvr_cached_media*, t_compressionjob*> rows_by_media;
  zvr_scrollbar scrollbar;

 private:
  // Main thread only: the writer the rows came from.
  zvr_compressthread* writer_ = nullptr;
};
