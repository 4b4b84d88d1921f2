/*
 * Builds the cells of the playlist grid, gives them their defaults and carries out the side
 * effects of changing a cell's type, preload place, curve or receiver. A new cell runs through
 * reset, so it starts with the same settings as one emptied later. Turning a cell into a trigger
 * ties it to a place of the preload bank, and turning it into a timeline gives it a fresh curve.
 * All cells share the controls of zvr_cellpropertyeditor, built with the first cell and torn down
 * with the last, and shows_in_property_editor decides whether a cell may write to them.
 */
#include "playlist/playlist_item.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/intl.h>

#include "clips/clip.h"
#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "controls/dropdown_choice.h"
#include "controls/integer_control.h"
#include "controls/spline_control.h"
#include "core/singleton.h"
#include "core/undoable.h"
#include "media/cached_media.h"
#include "media/media_kinds.h"
#include "playlist/cell_property_editor.h"
#include "playlist/playlist_container.h"
#include "show/layer.h"
#include "widgets/widget_registry.h"
#include "widgets/widget_resolver.h"

// The cell's context-menu commands are bound where the menu is built.
wxBEGIN_EVENT_TABLE(zvr_playlistitem, wxEvtHandler)
wxEND_EVENT_TABLE()

double playlistitem_clip_length_ms(const zvr_clip& clip) {
  if (!clip.media) return 0.0;
  float speed = clip.speed();
  // A speed of 0 would divide by zero. A negative speed passes and gives a negative length, so
  // callers must be ready for one.
  if (std::fabs(speed) < FLT_EPSILON) speed = 1.0f;
  // For example, 250 frames of 40 ms at speed 2 give 5000 ms.
  return static_cast<double>(clip.media->frame_count) * static_cast<double>(clip.media->frame_time.load()) /
         static_cast<double>(speed);
}

namespace {
// Cells are made on the main thread only.
uint64_t next_cell_serial() {
  // Counted up before use: the first cell gets 1, so no cell has the serial 0 until the counter
  // wraps.
  static uint64_t last = 0;
  return ++last;
}
}  // namespace

zvr_playlistitem::zvr_playlistitem(zvr_playlistcontainer* owner, int32_t column_index, int32_t cue_index)
    : container(owner), serial(next_cell_serial()), column(column_index), cue(cue_index) {
  font_size = 18;
  // The instance count already includes this cell.
  if (alive_count() == 1) zvr_cellpropertyeditor::build();
  reset();
  resize_flags |= 2;  // the right edge resizes the column
  marker_sides = 8;
  set_highlight_enabled(true);
}

zvr_playlistitem::~zvr_playlistitem() {
  // The curve belongs to the cell and must go with it; a cell that never was a timeline has none.
  if (zvr_splinecontrol* spline = timeline_spline_control.get()) delete spline;
  running_layer.release();
  // The base count still includes this cell.
  if (alive_count() == 1) destroy_property_editor();
}

void zvr_playlistitem::destroy_property_editor() { zvr_cellpropertyeditor::teardown(); }

// Puts back settings and timers only: a curve the cell already has and the layer it runs in are
// left alone.
void zvr_playlistitem::reset() {
  CellText = wxString();
  PreloadTitleTextString = CellText;
  text = PreloadTitleTextString;
  set_type(playlistitem_empty);
  // With no place remembered, the next valid place given to set_preload_index counts as new and
  // brings its rehearsal range along.
  PreloadIndex = playlistitem_unset;
  PreloadTriggerTextOrMedia = "media";
  RepeatPlayback = 0;
  StartDelay = 0;
  FadeInTime = 1000;
  FadeOutTime = 1000;
  ClearOnEnd = true;
  ClearAfterFade = false;
  IOCommand = wxString();
  KeystoneFilename = wxString();
  ClipPlayMode = "oneshot";
  ClipTriggerMode = "manual";
  FadeTargetTime = 1000;
  FadeTargetValue = 0.0;
  timer_paused = false;
  timer_base = timer_start = 0;
  RehearsalInTime = RehearsalOutTime = playlistitem_unset;
  TimelineStopBehavior = 1;
  TimelineReceiver = wxGetTranslation("(Drop Receiver Here)");
  TimelineReceiverMinimum = 0.0;
  TimelineReceiverMaximum = 1.0;
  TimelineDuration = 10000;
  timeline_range_start = 0.0;
  // Covers the whole TimelineDuration of 10000 ms set above; the two have to agree.
  timeline_range_end = 10000.0;
  timeline_running = false;
  TimelineLoop = false;
  TimelineCurveType = 0;
  stop_start = -1;
  CondJumpAmount = 1;
  CondJumpName = wxString();
  CondSwitchToken = "Before";
  CondBackforthToken = "Go forward";
  CondDateToken = wxDateTime::Now();
  CondTimeToken = 86399000;
  hover_outline = false;
  playlistitem_type_color(playlistitem_empty, CellColor);
}

void zvr_playlistitem::set_type(int32_t type) {
  Type = type;
  playlistitem_type_color(type, CellColor);  // other types keep their colour
  if (type == playlistitem_trigger) {
    // Cues count from 0 and preload places from 1, so a trigger made at cue 4 starts out on place
    // 5.
    PreloadIndex = cue + 1;
    set_preload_index(cue + 1);
  } else if (type == playlistitem_timeline) {
    // Replaces the curve even when the cell already was a timeline, so a stored curve has to be
    // loaded after the type is set.
    create_timeline_spline(0.1);
  }
  // Empty cells stay out of the per-frame pass; leaving it is not needed.
  if (type != playlistitem_empty && g_widgetregistry)
    g_widgetregistry->add_to_update_set(zvr_wptr<zvr_widget>(this));
}

zvr_wptr<zvr_clip> zvr_playlistitem::running_clip() const {
  if (!running_layer) return {};
  return running_layer->clip;
}

zvr_wptr<zvr_widget> zvr_playlistitem::resolve_receiver() {
  // A lookup that finds nothing leaves the cache empty, so the next call tries again.
  if (!receiver_cache) {
    zvr_widgetresolver* resolver = Singleton<zvr_widgetresolver>::request();
    try {
      receiver_cache = resolver->resolve(TimelineReceiver);
    } catch (...) {
      // Each request is paired with one release, on the throwing path as well; the exception then
      // goes on to the caller.
      Singleton<zvr_widgetresolver>::release();
      throw;
    }
    Singleton<zvr_widgetresolver>::release();
  }
  return receiver_cache;
}

// Needed whenever TimelineReceiver changes, because resolve_receiver does not compare a cached
// widget with the address.
void zvr_playlistitem::clear_receiver_cache() { receiver_cache.release(); }

void zvr_playlistitem::resolve_jump_amount() {
  if (!CondJumpAmountString.empty()) CondJumpAmount = zvr_intcontrol::random_from_pool(CondJumpAmountString);
}

bool zvr_playlistitem::shows_in_property_editor() const {
  // A cell without a container counts as shown. That test must stay first, since the rest reads
  // through the container pointer.
  if (!container || container->edited_cell.get() == this) return true;
  return std::any_of(container->selection.begin(), container->selection.end(),
                     [this](const zvr_wptr<zvr_playlistitem>& c) { return c.get() == this; });
}

void zvr_playlistitem::set_preload_index(int32_t index) {
  // Without a preload bank the call changes nothing, not even PreloadIndex.
  if (!zvr_preloadbank::instance) return;
  const zvr_wptr<zvr_preloadclip> clip = zvr_preloadbank::instance->get_clip(index - 1);
  // The shared controls show the edited cell and its selection; another cell
  // (one being loaded or retyped) leaves them, and the cells they notify, alone.
  const bool shown = shows_in_property_editor();
  zvr_intcontrol* const index_control = zvr_cellpropertyeditor::preload_index_control.get();
  if (!clip) {
    // A place the bank does not have yet (the editor offers 1 to 500 in a
    // small bank): the cell keeps the index the operator gave it, and its
    // rehearsal range is taken from the place once one is there.
    if (index < 1 || index == PreloadIndex) return;
    RehearsalInTime = RehearsalOutTime = playlistitem_unset;
    PreloadIndex = index;
    if (shown && index_control) PreloadIndexString = index_control->pool_text;
    return;
  }
  // Done before the index is compared, so a call for the place the cell already has still picks up
  // the play mode of a medium that changed there.
  if (clip->media) {
    ClipPlayMode = clip->media->get_type() == media_kind::live_capture ? "loop" : "oneshot";
    if (zvr_choice2* choice = zvr_cellpropertyeditor::play_mode_choice.get(); choice && shown)
      zvr_cellpropertyeditor::select_stored(*choice, zvr_cellpropertyeditor::play_mode_names, ClipPlayMode);
  }
  // The same place again keeps the rehearsal range, which would otherwise be set back to the full
  // clip.
  if (index == PreloadIndex) return;
  // Held to 0 .. the int range (a backwards speed, a huge medium crawling).
  double length = playlistitem_clip_length_ms(*clip);
  // The limit must be applied before the cast below, because converting a double beyond the int
  // range is undefined.
  length = length > 0.0 ? std::min(length, static_cast<double>(INT32_MAX)) : 0.0;
  RehearsalInTime = 0;
  RehearsalOutTime = static_cast<int32_t>(length);
  {
    // Holds to the end of this block, so the control updates and the new PreloadIndex all fall
    // under it.
    const zvr_undo_detail::restore_guard undo_lock;
    if (shown) {
      const int32_t l = static_cast<int32_t>(length);
      // Longer clips get coarser steps: 4 minutes (240000 ms) steps by 1000, 10 minutes (600000
      // ms) by 5000, and from 3000000 ms on by 30000.
      const int32_t step = l < 300000 ? 1000 : (l < 3000000 ? 5000 : 30000);
      zvr_intcontrol* in = zvr_cellpropertyeditor::rehearsal_in_control.get();
      zvr_intcontrol* out = zvr_cellpropertyeditor::rehearsal_out_control.get();
      for (zvr_intcontrol* c : {in, out}) {
        if (!c) continue;
        c->step = step;
        c->min_value = 0;
        c->max_value = l;
        // Brings a value left from a longer clip into the new range: 90000 becomes 60000 when the
        // new clip lasts 60000 ms. The text is redrawn only if the value moved.
        const int32_t clamped = std::clamp(c->value, 0, std::max(l, 0));
        if (clamped != c->value) {
          c->value = clamped;
          c->update_text(19);
        }
      }
      if (in) {
        // std::clamp is undefined when its upper bound lies below the lower one; the std::max
        // rules that out.
        in->value = std::clamp(RehearsalInTime, in->min_value, std::max(in->min_value, in->max_value));
        in->update_text(19);
      }
      if (out) {
        out->value = std::clamp(RehearsalOutTime, out->min_value, std::max(out->min_value, out->max_value));
        out->update_text(19);
      }
    }
    PreloadIndex = index;
    if (index_control && shown) PreloadIndexString = index_control->pool_text;
  }
}

void zvr_playlistitem::create_timeline_spline(double initial_value) {
  if (zvr_splinecontrol* old = timeline_spline_control.get()) delete old;
  // Three points of equal height make a flat curve, with x running from 0 to 1 whatever the
  // duration: 0.1 gives (0, 0.1), (0.5, 0.1) and (1, 0.1).
  const std::vector<wxRealPoint> points{{0.0, initial_value}, {0.5, initial_value}, {1.0, initial_value}};
  auto* spline = new zvr_splinecontrol(points);
  spline->set_x2(5.0f);
  spline->set_label(wxGetTranslation("Spline for the timeline"));
  spline->show_zoompan = true;
  spline->show_time_labels = true;
  spline->show_value_labels = true;
  timeline_spline_control = zvr_wptr<zvr_splinecontrol>(spline);
  spline->repeat_mode = TimelineCurveType;
  spline->mark_curve_changed();
  spline->set_parent(zvr_wptr<zvr_widget>(this), zvr_cellpropertyeditor::id_timeline_spline);
  // The container is tested separately because shows_in_property_editor is also true without one,
  // and such a cell must not put its curve into the shared editor.
  if (container && shows_in_property_editor()) zvr_cellpropertyeditor::timeline_spline = timeline_spline_control;
}

void zvr_playlistitem::load_timeline_spline(const TiXmlElement* element, int32_t offset) {
  timeline_spline_control->load_xml(element, offset);
  // Taken after the load, so that the snapshot holds the loaded points and not those of the flat
  // starting curve.
  timeline_spline_control->snapshot_points();
}

void zvr_playlistitem::on_box_changed(float x1, float, float x2, float) {
  if (!container) return;
  // Only the width counts. It is held to at least 1, so an edge dragged past the left side (x2 -
  // x1 = -5) leaves a column of width 1.
  container->sync_column_widths(column, std::max(1.0, static_cast<double>(x2 - x1)));
}

zvr_playlist* zvr_playlistitem::owning_playlist() const { return container ? container->playlist : nullptr; }
