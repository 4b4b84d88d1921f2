/*
 * Shows the cache writer's jobs as rows of three buttons and passes presses on the status button
 * back to the writer. A fill copies a task map into rows; after that the writer pushes counts in
 * through show_progress, while child_changed sends suspend requests out. The vector owns the rows,
 * and two maps index them, by button id for presses and by medium for the writer. One mutex covers
 * all three, and draw holds it while it walks the rows.
 */
#include "media/compression_progress.h"

#include <algorithm>

#include <wx/intl.h>

#include "controls/control_drawing.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "media/cached_media.h"

namespace {

// Made once; set through the colour cache, which sends only changes to GL.
constexpr t_color4f k_background{0.15f, 0.15f, 0.15f, 1.0f};
constexpr t_color4f k_status_colour{0.6f, 0.0f, 0.0f, 1.0f};
constexpr t_color4f k_field_colour{0.45f, 0.45f, 0.45f, 1.0f};

constexpr int k_first_status_id = 100;

wxString progress_label(int done, int total) { return wxString::Format(" %d/%d", done, total); }

}  // namespace

zvr_compressionprogress::zvr_compressionprogress() { scrollbar.horizontal = false; }

zvr_compressionprogress::~zvr_compressionprogress() {
  // Detached first: from then on the writer cannot reach the rows.
  if (writer_) writer_->attach_progress(nullptr);
  writer_ = nullptr;
  clear_jobs();
}

void zvr_compressionprogress::on_mouse(const t_widget_mouse_event&) {}

void zvr_compressionprogress::clear_jobs() {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  rows_by_id.clear();
  rows_by_media.clear();
  rows.clear();
}

void zvr_compressionprogress::fill_jobs(zvr_compressthread& writer) {
  uint64_t number = 0;
  fill_jobs(writer, writer.job_list(number));
}

// Attaching comes before our mutex is taken, so the writer is not called with it held. A refill
// from the same writer skips that step and only rebuilds the rows.
void zvr_compressionprogress::fill_jobs(zvr_compressthread& writer, const t_cachetask_map& tasks) {
  if (writer_ != &writer) {
    if (writer_) writer_->attach_progress(nullptr);
    writer_ = &writer;
    writer.attach_progress(this);
  }
  clear_jobs();
  std::lock_guard<std::recursive_mutex> lock(mutex);
  const zvr_wptr<zvr_widget> self(static_cast<zvr_widget*>(this));
  for (const auto& [medium, task] : tasks) {
    auto row = std::make_unique<t_compressionjob>();
    row->media = medium;
    row->status_button.set_x2(4.0f);
    row->file_button.set_x2(12.0f);
    row->progress_button.set_x2(6.0f);
    // The row follows the task: a task suspended before the fill says so,
    // one filled in late shows how far it is, one that ended reads "Done".
    row->suspended = task.suspended;
    row->status_button.text = task.suspended ? _("(Suspended)") : _("Suspend");
    // With nothing done the row shows no count, and a task whose counts are both 0 does not read
    // "Done". At 50 of 50 the label is " 50/50", and "Done" replaces even "(Suspended)".
    if (task.done > 0) {
      row->done = task.done;
      row->total = task.total;
      row->progress_button.text = progress_label(task.done, task.total);
      if (task.done == task.total) row->status_button.text = _("Done");
    }
    // Counted before the insert, so the first row gets 100 and the third 102. child_changed
    // receives this number back as a float and finds the row by it.
    const int id = k_first_status_id + static_cast<int>(rows_by_id.size());
    row->status_button.set_parent(self, id);
    if (medium) row->file_button.text = medium->filename.GetFullPath();
    // Both maps keep the plain pointer. It stays valid after the move below and when the vector
    // grows, because only the unique_ptr moves, not the row.
    rows_by_id[id] = row.get();
    rows_by_media[medium] = row.get();
    rows.push_back(std::move(row));
  }
}

void zvr_compressionprogress::show_progress(zvr_cached_media* medium, int done, int total) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  const auto found = rows_by_media.find(medium);
  if (found == rows_by_media.end()) return;
  t_compressionjob& row = *found->second;
  row.done = done;
  row.total = total;
  row.progress_button.text = progress_label(done, total);
  if (done == total) row.status_button.text = _("Done");
}

void zvr_compressionprogress::forget_medium(zvr_cached_media* medium) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  const auto found = rows_by_media.find(medium);
  if (found == rows_by_media.end()) return;
  // A later press on this row hands set_suspended a null medium instead of a stale pointer. The id
  // entry stays, so the button still toggles.
  found->second->media = nullptr;
  rows_by_media.erase(found);
}

void zvr_compressionprogress::writer_gone() { writer_ = nullptr; }

void zvr_compressionprogress::child_changed(float child_index, float, float, float kind) {
  if (static_cast<int>(kind) != 1) return;
  zvr_cached_media* medium = nullptr;
  bool suspend = false;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    const auto found = rows_by_id.find(static_cast<int>(child_index));
    if (found == rows_by_id.end()) return;
    t_compressionjob& row = *found->second;
    row.status_button.text = row.suspended ? _("Running") : _("(Suspended)");
    row.suspended = !row.suspended;
    medium = row.media;
    suspend = row.suspended;
  }
  // Our mutex is released: the writer takes its task mutex before ours.
  if (writer_) writer_->set_suspended(medium, suspend);
}

void zvr_compressionprogress::draw() {
  gl_set_color(k_background);
  zvr_widget::draw();
  z_offset_scope z;
  z.step(0.01f);

  bool have_rows = false;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    have_rows = !rows.empty();
    modelview_scope list;
    matrix_translate(0.0f, box.y2, 0.0f);
    const float screen_width = screen_rect.x2 - screen_rect.x1;
    // Turns 17 screen units into the widget's own: a box 2 wide shown over 400 gives 2 / 400 * 17
    // = 0.085. A screen width of 0 gives no strip, which avoids dividing by zero.
    const float strip = screen_width != 0.0f ? (box.x2 - box.x1) / screen_width * 17.0f : 0.0f;
    for (const std::unique_ptr<t_compressionjob>& row : rows) {
      matrix_translate(0.0f, -row->status_button.get_height(), 0.0f);
      row->status_button.set_x2(8.0f);
      row->progress_button.set_x2(8.0f);
      const float file_width =
          (box.x2 - box.x1) - strip - row->status_button.get_width() - row->progress_button.get_width();
      // The file field gets what the two buttons and the strip leave, at least 0, so in a narrow
      // panel its right edge cannot pass left of x1.
      row->file_button.set_x2(row->file_button.box.x1 + std::max(0.0f, file_width));

      modelview_scope one_row;
      gl_set_color(k_status_colour);
      row->status_button.draw();
      matrix_translate(row->status_button.get_width() + 0.05f, 0.0f, 0.0f);
      gl_set_color(k_field_colour);
      row->file_button.draw();
      matrix_translate(row->file_button.get_width() + 0.05f, 0.0f, 0.0f);
      gl_set_color(k_field_colour);
      row->progress_button.draw();
    }
  }
  if (have_rows) scrollbar.thumb_size = 1.0f;  // the whole list is shown

  modelview_scope bar;
  // The bar's box starts at x 0; the translation below moves it to the widget's right edge.
  scrollbar.set_box(0.0f, box.y1, 1.0f, box.y2);
  matrix_translate(box.x2, 0.0f, 0.0f);
  gl_set_color(k_field_colour);
  scrollbar.draw();
}
