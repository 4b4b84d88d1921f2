// GLEW must come before any GL header, the canvas header included.
#include <GL/glew.h>

#include "app/gl_canvas.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "app/frame_clock.h"
#include "app/frame_time_history.h"
#include "app/lasting_references.h"
#include "app/main_frame.h"
#include "app/media_upkeep.h"
#include "app/menu_ids.h"
#include "app/output_window.h"
#include "app/render.h"
#include "app/zvr_app.h"
#include "core/progress_lines.h"
#include "core/action_origin.h"
#include "core/canvas_mouse.h"
#include "core/show_framerate.h"
#include "core/textured_quad.h"
#include "core/config.h"
#include "core/gl_state_cache.h"
#include "core/gl_viewport_state.h"
#include "core/heapmanager.h"
#include "core/logging.h"
#include "core/logwindow.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "io/io_dispatch.h"
#include "media/globalmediacache.h"
#include "net/osc_module.h"
#include "widgets/pick_list.h"
#include "widgets/text_renderer.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"
#include "ui/editor.h"

namespace {

// The frame-busy flag for one handler run, cleared on every way out.
class busy_scope {
 public:
  busy_scope() { zvr_frame_busy = true; }
  ~busy_scope() {
    zvr_frame_busy = false;
    zvr_frame_clock_frame_ended();  // a clock waiting for this frame posts the next tick
  }
  busy_scope(const busy_scope&) = delete;
  busy_scope& operator=(const busy_scope&) = delete;
};

// Texture and model-view pushed with the identity loaded; popped (model-view
// first) on every way out.
class identity_texture_modelview_scope {
 public:
  identity_texture_modelview_scope() {
    matrix_mode(GL_TEXTURE);
    matrix_push();
    matrix_load_identity();
    matrix_mode(GL_MODELVIEW);
    matrix_push();
    matrix_load_identity();
  }
  ~identity_texture_modelview_scope() {
    matrix_mode(GL_MODELVIEW);
    matrix_pop();
    matrix_mode(GL_TEXTURE);
    matrix_pop();
    matrix_mode(GL_MODELVIEW);
  }
  identity_texture_modelview_scope(const identity_texture_modelview_scope&) = delete;
  identity_texture_modelview_scope& operator=(const identity_texture_modelview_scope&) = delete;
};

double frame_period_ms() { return 1000.0 / static_cast<double>(configured_framerate()); }

// How long a followed master may stay silent before this instance says that
// it runs alone (it runs on from the master's time by its own clock anyway).
constexpr double k_alone_after_ms = 1000.0;
// How much of its wait in the queue the first frame after a signal takes on.
constexpr double k_first_run_on_ms = 10000.0;
// How far back the signals reach whose least delayed gives the sender's
// time, in frame periods: the last few signals, so that a single late one
// does not count, and a single early one (a late frame of the sender's that
// took the time of its posting) does not hold for long.
constexpr double k_offset_window_periods = 3.0;
// A signal this far off the sender's time as the others show it is a sender
// whose time moved (or another sender): the signals before it no longer count.
constexpr double k_offset_jump_ms = 500.0;

// With Shift and Alt held, the editor's open dialogs and the focused modal
// dialog come to the mouse: a dialog left on a screen that is gone (or under
// the output window) is got back this way.
void rescue_dialogs() {
  if (!wxGetKeyState(WXK_SHIFT) || !wxGetKeyState(WXK_ALT)) return;
  std::vector<wxWindow*> windows;
  if (editor_instance)
    for (const auto& [kind, dialogs] : editor_instance->tab_dialogs)
      for (wxDialog* dialog : dialogs)
        if (dialog) windows.push_back(dialog);
  wxWindow* top = wxWindow::FindFocus();
  while (top && !top->IsTopLevel()) top = top->GetParent();
  if (auto* dialog = dynamic_cast<wxDialog*>(top); dialog && dialog->IsModal()) windows.push_back(dialog);
  const wxPoint mouse = wxGetMousePosition();
  for (wxWindow* w : windows) w->Move(mouse);
}

// Collapses widgets touched more than 4 s ago that the mouse has left.
void collapse_pass() {
  auto& touched = zvr_widget::touched_widgets();
  std::vector<const zvr_widget*> due;
  for (auto& [key, entry] : touched) {
    zvr_widget* w = entry.widget.get();
    // A widget gone meanwhile has nothing to collapse; its entry would stay for the show.
    if (!w) {
      due.push_back(key);
      continue;
    }
    if (entry.time_ms + 4000 >= frame_time_ms) continue;
    if (w->get_hover_time() != 0 || w->is_mouse_near()) continue;
    due.push_back(key);
  }
  for (const zvr_widget* key : due) {
    auto it = touched.find(key);
    if (it == touched.end()) continue;
    if (zvr_widget* w = it->second.widget.get()) w->collapse();
    touched.erase(key);
  }
}

bool shift_held() { return wxGetKeyState(WXK_SHIFT); }

// The rubber band of a route drag and the highlight of the pressed widget.
void draw_active_widget_feedback() {
  if (!g_widgetregistry || !g_widgetregistry->active_widget) return;
  zvr_widget& active = *g_widgetregistry->active_widget;
  const int32_t type = active.get_type_id();
  const float unit = 17.0f / static_cast<float>(canvas_width);
  bool highlight = false;
  switch (type) {
    case 2:
    case 18:
    case 51: {
      const zvr_wptr<zvr_widget>& under = g_widgetregistry->drop_target;
      if (under && under.get() != &active && shift_held() && under->get_type_id() == 2) {
        const wxPoint mouse = canvas_mouse_position();
        const GLfloat line[4] = {static_cast<float>(mouse.x) * unit,
                                 static_cast<float>(canvas_height - mouse.y) * unit,
                                 active.screen_rect.x1 * unit, active.screen_rect.y1 * unit};
        const bool smooth = gl_set_enabled(GL_LINE_SMOOTH, true);
        const bool depth = gl_set_enabled(GL_DEPTH_TEST, false);
        gl_set_color(gl_current_color());
        glVertexPointer(2, GL_FLOAT, 0, line);
        glDrawArrays(GL_LINES, 0, 2);
        gl_set_enabled(GL_DEPTH_TEST, depth);
        gl_set_enabled(GL_LINE_SMOOTH, smooth);
      }
      highlight = true;
      break;
    }
    case 1:
    case 5:
    case 7:
    case 13:
    case 15:
    case 24:
    case 26:
    case 53:
      highlight = true;
      break;
    default:
      break;
  }
  if (highlight && !active.is_mouse_near() && active.highlight_enabled) {
    active.draw_highlight();
    active.value = active.value_at_press;  // no route or notification
  }
}

void pacing_sleep() {
  const double wait = zvr_tick_stamp.load() - zvr_frame_clock_now_ms();
  if (wait > 0.0 && wait < 10.0) {
    const auto us = static_cast<long long>(wait * 1000.0);
    if (us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
  }
}

}  // namespace

void zvrGLCanvas::impose_time(int32_t frame_ms, int32_t hold_frames, std::optional<double> since_ms) {
  const double stamp = static_cast<double>(frame_ms);
  imposed_.reset();
  if (since_ms) {
    // A frame reaches the screen its drawing time after it began: the
    // sender's had when it sent, the next one here will have after its
    // drawing. The least of the last frames' drawings stands for it: one
    // frame's own (a load, a long frame before a short one) would put this
    // instance ahead of the sender by the difference.
    const double drawing =
        frame_began_ms_ ? least_drawing(std::clamp(zvr_frame_clock_now_ms() - *frame_began_ms_, 0.0, frame_period_ms()))
                        : 0.0;
    const double at = *since_ms - drawing;
    const double offset = stamp - at;
    const auto most = [this] {
      double m = signal_offsets_.front().second;
      for (const auto& o : signal_offsets_) m = std::max(m, o.second);
      return m;
    };
    if (!signal_offsets_.empty() && std::fabs(offset - most()) > k_offset_jump_ms) signal_offsets_.clear();
    const double window = k_offset_window_periods * frame_period_ms();
    while (!signal_offsets_.empty() && at - signal_offsets_.front().first > window) signal_offsets_.pop_front();
    signal_offsets_.emplace_back(at, offset);
    imposed_ = running_time{stamp, at, most(), std::nullopt};
    if (running_alone_) {
      running_alone_ = false;
      log_info_text("OSC time sync: a master's time signal came: this instance follows it again");
    }
  } else {
    signal_offsets_.clear();
  }
  clock_stamp = stamp;
  hold_counter = hold_frames;
}

void zvrGLCanvas::move_time(int32_t frame_ms) {
  const double stamp = static_cast<double>(frame_ms);
  imposed_.reset();
  signal_offsets_.clear();
  hold_counter = 0;
  clock_stamp = stamp;
  // The frames on this clock take the tick stamp read in the frame before
  // (run_frame): the frame after the next one is a period on from it.
  own_offset_ms_ = stamp - zvr_tick_stamp.load();
}

void zvrGLCanvas::note_drawing(double ms) {
  drawings_[drawings_next_] = ms;
  drawings_next_ = (drawings_next_ + 1) % k_drawing_history;
  drawings_count_ = std::min(drawings_count_ + 1, k_drawing_history);
}

double zvrGLCanvas::least_drawing(double this_frame_ms) const {
  double least = this_frame_ms;
  for (std::size_t i = 0; i < drawings_count_; ++i) least = std::min(least, drawings_[i]);
  return least;
}

void zvrGLCanvas::OnFrameTick(wxCommandEvent& event) { run_frame(event.GetString() == "zvr_update_live"); }

void zvrGLCanvas::OnUpdateLive(wxCommandEvent& event) {
  event.SetString("zvr_update_live");
  OnFrameTick(event);
  update_live_limit_ = frame_time + frame_period_ms();
}

void zvrGLCanvas::run_frame(bool update_live) {
  zvr_pending_ticks.fetch_sub(1);
  rescue_dialogs();
  // Never a frame inside a frame: one would change what the outer one is
  // in the middle of (the outer frame's work opens no dialog, but a toolkit
  // loop it runs may still dispatch a tick).
  if (in_frame_) return;
  struct frame_entry {
    bool& in_frame;
    explicit frame_entry(bool& flag) : in_frame(flag) { in_frame = true; }
    ~frame_entry() { in_frame = false; }
  } entry{in_frame_};
  busy_scope busy;
  if (zvr_shutting_down || canvas_width == 0) return;
  // Drawing, the dispatch and the media callbacks wait on nobody: what they
  // would ask or show in a box is logged instead (core/action_origin.h).
  const zvr_action_origin_scope frame_work(zvr_action_origin::frame);
  // A load the frames serve (the preload bank's places) reports its progress
  // without the loaders' pause: the output would stand still for it.
  const zvr_progress_unpaused_scope unpaused;
  if (zvr_modal_ui_open) {
    // The show stands still, but the output window shows its last frame
    // again: a window laid over it or a new size leaves no black behind.
    composite_output();
    return;
  }

  const double began = zvr_frame_clock_now_ms();
  frame_began_ms_ = began;
  struct frame_scope {
    std::optional<double>& began;
    ~frame_scope() { began.reset(); }
  } in_frame{frame_began_ms_};
  zvrApp* app = zvr_app();
  wxMenu* capture = app ? app->capture_menu() : nullptr;
  wxMenuItem* fixed = capture ? capture->FindItem(zvr_menu_id::record_fixed_frame_times) : nullptr;
  double stamp = clock_stamp.load();
  if (imposed_) {
    // The imposed time ran on while it waited for this frame, and runs on
    // with the frames after it until the next signal: one that arrives just
    // after a frame's dispatch leaves that frame none, and it would stand
    // still for a period and then jump two. It runs on from the least
    // delayed of the recent signals: each one's own wait would carry over
    // (under load, the sender's late frames). A stamp the MIDI time code wrote
    // meanwhile stands as written. A sender that falls silent leaves the
    // time running on by this clock: an audience sees no stand-still, and
    // when the hold ends this instance's own time goes on from there.
    const bool first = !imposed_->taken;
    const double ran = std::max(began - imposed_->since_ms, 0.0);
    const double taken = imposed_->since_ms + (first ? std::min(ran, k_first_run_on_ms) : ran) + imposed_->offset_ms;
    const double expected = first ? imposed_->stamp : *imposed_->taken;
    if (expected == stamp && clock_stamp.compare_exchange_strong(stamp, std::max(taken, stamp))) {
      stamp = std::max(taken, stamp);
      imposed_->taken = stamp;
      own_offset_ms_ = stamp + frame_period_ms() - zvr_tick_stamp.load();
      if (!running_alone_ && ran > k_alone_after_ms) {
        running_alone_ = true;
        log_info_text("OSC time sync: no time signal from the master for a second: this instance runs alone on its own clock");
      }
    } else {
      imposed_.reset();
    }
  }
  const double new_time = (fixed && !fixed->IsChecked()) ? stamp : frame_time + frame_period_ms();
  set_frame_time(new_time);

  const int32_t hold = hold_counter;
  if (hold == 0) {
    clock_stamp = zvr_tick_stamp.load() + own_offset_ms_;
    imposed_.reset();  // this instance's own time again
    signal_offsets_.clear();
  } else if (hold > 0) {
    hold_counter = hold - 1;
  }

  if (!update_live && new_time < update_live_limit_) return;

  ++frame_counter;
  pick_list_begin_frame(g_widgetregistry ? g_widgetregistry->live_widget_count() : 0);
  setup_viewport();

  try {
    collapse_pass();
    if (g_widgetregistry) g_widgetregistry->process_frame();
    // Above everything the tree drew, whatever its depth.
    if (editor_instance) editor_instance->draw_kiosk_overlay();
    {
      identity_texture_modelview_scope identity;
      draw_active_widget_feedback();
      if (history_framerate_ == 0) history_framerate_ = configured_framerate();
      zvr_frame_times().append(frame_time, history_framerate_);
    }
    // The texts of this frame are drawn: those long unused go.
    if (g_glfont) g_glfont->next_frame();
    pacing_sleep();
    SwapBuffers();
    composite_output();
    // Received messages act on this frame's state; replies, live sign and time signal go out.
    note_drawing(std::clamp(zvr_frame_clock_now_ms() - began, 0.0, frame_period_ms()));
    if (zvr_osc* osc = osc_module()) osc->process_frame();
    // A show read off the frame loads its members here, once it is ready.
    if (editor_instance) editor_instance->finish_background_load();
    if (editor_instance && app) app->follow_unsaved_changes(editor_instance->unsaved_changes());
    if (g_globalmediacache) zvr_globalmediacache::service_pools();
    if (frame_time_ms - last_memory_upkeep_ms_ >= 1000) {
      last_memory_upkeep_ms_ = frame_time_ms;
      memory_upkeep();
    }
    // Queued device events reach their widgets; drawn on the next frame.
    dispatch_io_devices();
    if (zvr_logwindow* log = app ? app->log_window() : nullptr) log->replay_queue();
  } catch (...) {
    // A failing frame is dropped without a report; the next tick runs anew.
  }
  if (GLEW_GREMEDY_frame_terminator && glFrameTerminatorGREMEDY) glFrameTerminatorGREMEDY();
}

void zvrGLCanvas::composite_output() {
  zvrApp* app = zvr_app();
  zvrSlaveframe* output = app ? app->output_frame() : nullptr;
  if (!output) return;
  {
    SingletonAccessor<zvr_config> cfg;
    output->Show(cfg->get_bool("/windows/out/", "showoutwin", true));
  }
  zvrGLSlaveCanvas* out_canvas = output->canvas;
  wxGLContext* context = app->get_glcontext();
  if (!output->IsShown() || !zvr_canvas_drawable(out_canvas) || !context) {
    output_drawn_from_.clear();
    return;
  }
  // The final output, keystone mapping included; the plain composite while
  // the keystone pass has made nothing. No renderer: the window stays black.
  const uint32_t picture =
      g_render ? (g_render->keystone_texture ? g_render->keystone_texture : g_render->output_texture) : 0;
  // The window keeps what it shows until the toolkit says it was covered or
  // resized: the kept composite unchanged is neither drawn nor swapped again.
  const wxSize size = out_canvas->GetClientSize();
  t_picture_key key;
  if (g_render) g_render->kept_picture_key(picture, key);
  if (!key.empty()) {
    zvr_render::add_drawing_state(key);
    key.add(static_cast<int32_t>(size.x));
    key.add(static_cast<int32_t>(size.y));
    // A window made anew (Init Second Window) shows nothing yet.
    key.add(static_cast<const void*>(out_canvas));
    key.add(static_cast<uint64_t>(out_canvas->GetXWindow()));
    key.add(out_canvas->repaints_asked());
    if (key == output_drawn_from_) return;
  }

  const t_viewport4f saved = canvas_viewport();
  // Back to the main canvas on every way out.
  struct restore_main {
    zvrGLCanvas* canvas;
    wxGLContext* context;
    t_viewport4f viewport;
    ~restore_main() {
      canvas->SetCurrent(*context);
      glViewport(static_cast<GLint>(viewport.x), static_cast<GLint>(viewport.y),
                 static_cast<GLsizei>(viewport.width), static_cast<GLsizei>(viewport.height));
      set_canvas_viewport(viewport.x, viewport.y, viewport.width, viewport.height);
    }
  } restore{this, context, saved};
  output_drawn_from_.clear();
  if (!out_canvas->SetCurrent(*context)) return;
  output_drawn_from_ = key;

  struct restore_depth {
    bool depth;
    ~restore_depth() { gl_set_enabled(GL_DEPTH_TEST, depth); }
  } depth_back{gl_set_enabled(GL_DEPTH_TEST, false)};
  const unit_square_matrices unit_square;

  glViewport(0, 0, size.x, size.y);
  set_canvas_viewport(0.0f, 0.0f, static_cast<float>(size.x), static_cast<float>(size.y));
  glClear(GL_COLOR_BUFFER_BIT);
  if (picture)
    draw_textured_rect({0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, picture, false, white_color, white_color);
  out_canvas->SwapBuffers();
}

void zvrGLCanvas::memory_upkeep() {
  if (g_heapmanager) g_heapmanager->trim(zvr_heapmanager::trim_age_ms);
  zvr_media_memory_upkeep();
}
