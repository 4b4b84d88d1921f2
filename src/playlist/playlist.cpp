// The playlist widget: construction, containers and the transport.
#include "playlist/playlist.h"

#include <algorithm>

#include <wx/datetime.h>
#include <wx/intl.h>

#include "core/config.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "io/io_timer.h"
#include "playlist/playlist_item.h"
#include "widgets/osc_value.h"
#include "widgets/widget_registry.h"

const float playlist_background_colour[4] = {0.15f, 0.15f, 0.15f, 1.0f};
const float playlist_control_colour[4] = {0.45f, 0.45f, 0.45f, 1.0f};
const float playlist_rehearsal_colour[4] = {0.6f, 0.0f, 0.0f, 1.0f};
const float playlist_print_colour[3] = {0.45f, 0.45f, 0.45f};
const float playlist_edge_colour[4] = {0.0f, 0.0f, 0.0f, 0.4f};

namespace {

constexpr const char* grid_section = "/windows/misc/playlistgrid";
constexpr const char* zoom_key = "slider_ui_playlist_zoom";

// Whole seconds in the default hours, minutes and seconds format: 83500 ms reads 00:01:23.
wxString clip_time_text(int32_t ms) { return wxTimeSpan::Milliseconds(ms).Format(); }

}  // namespace

zvr_playlist_cuenumberbutton::~zvr_playlist_cuenumberbutton() = default;

bool zvr_playlist_cuenumberbutton::receive_osc(const osc::ReceivedMessage& message, const wxString& message_id) {
  // The value setter forwards the cue number to the playlist already; the
  // widget's own handling would tell it a second time (with the clamped
  // value) and run a second cue.
  return set_value_from_osc(message, message_id) != t_osc_value_kind::other;
}

// Gives the controls their child ids, under which child_changed hears of them, and builds the
// first container, so that a new playlist has a grid to play from at once.
zvr_playlist::zvr_playlist()
    : zvr_filesaveable("playlist", "*.zvrplaylist", wxGetTranslation("Select a Playlist"), false),
      rehearsal_switch(308, 371, 0, 64) {
  const zvr_wptr<zvr_widget> self(this);
  transport_buttons = {&start_button, &previous_button, &play_button, &skip_button, &pause_button, &next_button};
  const struct {
    zvr_button* button;
    int32_t id;
    const char* label;
  } transport[] = {{&start_button, id_start, "GoToStart"}, {&previous_button, id_previous, "GoToPrev"},
                   {&play_button, id_play, "Play"},        {&skip_button, id_skip, "SkipToNext"},
                   {&pause_button, id_pause, "Pause"},     {&next_button, id_next, "GoToNext"}};
  for (const auto& t : transport) {
    t.button->set_parent(self, t.id);
    add_child(t.label, zvr_wptr<zvr_widget>(t.button));
    t.button->set_box(0.0f, 0.0f, 2.0f, 1.5f);
    t.button->marker_sides = 1;
  }
  play_button.toggle_state = true;
  play_button.play_symbol_only = true;
  pause_button.toggle_state = true;

  set_box(0.0f, 0.0f, 30.0f, 30.0f);
  if (g_widgetregistry) g_widgetregistry->add_to_update_set(self);
  paused = false;
  go_requested = false;
  rewind_requested = false;
  add_container();

  vertical_scroll.set_box(0.0f, 0.0f, 1.0f, 16.0f);
  // The qualified call runs the base widget's setter even where the scrollbar has one of its own.
  // The same form is used wherever this code sets a scroll position or restores the zoom.
  vertical_scroll.zvr_widget::setValue(1.0f);
  horizontal_scroll.horizontal = true;
  horizontal_scroll.set_box(0.0f, 0.0f, 30.0f, 1.0f);
  horizontal_scroll.marker_sides = 2;
  horizontal_scroll.zvr_widget::setValue(0.0f);
  for (zvr_textbutton* clock : {&running_cue_time, &next_cue_time}) {
    clock->set_box(0.0f, 0.0f, 9.0f, 1.5f);
    clock->text = "00:00:00";
    clock->font_size = 24;
    clock->alignment = 1;
  }
  running_cue_time.marker_sides = 1;
  for (zvr_textbutton* title : {&running_cue_title, &next_cue_title}) {
    title->set_box(0.0f, 0.0f, 13.5f, 2.0f);
    title->text = wxGetTranslation("(no clip)");
    title->font_size = 36;
    title->alignment = 1;
    title->marker_sides = 2;
  }
  cue_number_button.set_parent(self, id_cue_number);
  add_child("GoToCue", zvr_wptr<zvr_widget>(&cue_number_button));
  cue_number_button.set_box(0.0f, 0.0f, 3.0f, 2.0f);
  cue_number_button.text = "";
  cue_number_button.font_size = 24;
  cue_number_button.alignment = 1;
  cue_number_button.marker_sides = 2;
  // Takes its width from the cue number button, whose box must therefore be set first.
  timecode_display.set_box(0.0f, 0.0f, cue_number_button.get_width(), 2.0f);
  timecode_display.font_size = 14;

  // Relies on the 30 unit box set above: the label gets 29 units and leaves 1 for the switch
  // beside it.
  const float width = get_width();
  rehearsal_label.set_parent(self, id_rehearsal_label);
  rehearsal_label.set_label("Rehearsal Mode");
  rehearsal_label.set_box(0.0f, 0.0f, width - 1.0f, 1.0f);
  rehearsal_label.text = wxGetTranslation("Rehearsal Mode");
  rehearsal_switch.set_parent(self, id_rehearsal_switch);
  rehearsal_switch.set_box(0.0f, 0.0f, 1.0f, 1.0f);
  rehearsal_panel.show_scrollbar = false;
  rehearsal_panel.fix_width = true;
  rehearsal_panel.fix_height = true;
  rehearsal_panel.set_box(0.0f, 0.0f, width, 1.0f);
  rehearsal_panel.resize_limits = {0.0f, 0.0f, width, 0.0f};
  active_container = 0;

  reset_timecode_display();
  file_version = initial_file_version;
  zvr_mutual_exclusive_eventreceiver<wxMouseEvent>::mutual_receiver_register_for_receiving_permanent();

  zoom_slider.setDefaultValue(1.0f);
  zoom_slider.value_low = min_zoom;
  zoom_slider.value_high = 1.0;
  SingletonAccessor<zvr_config> cfg;
  zoom_slider.zvr_widget::setValue(static_cast<float>(cfg->get_double(grid_section, zoom_key, 1.0)));
}

// Members are destroyed in reverse order of declaration, so the scrollbars, the zoom slider and
// the time code texts would be gone before the containers. Emptying the list in the body lets the
// containers go while the rest of the playlist still exists.
zvr_playlist::~zvr_playlist() {
  while (!containers.empty()) containers.pop_back();
  SingletonAccessor<zvr_config> cfg;
  cfg->set_double(grid_section, zoom_key, zoom_slider.getValue());
}

void zvr_playlist::add_container() {
  // The container's first instance builds the shared outline shader.
  auto container = std::make_unique<zvr_playlistcontainer>(this);
  container->clear();
  SingletonAccessor<zvr_config> cfg;
  const int cols = cfg->get_int(grid_section, "cols", 3);
  const int cues = cfg->get_int(grid_section, "cues", 20);
  // Configured sizes below 1 are raised to 1 before the conversion to unsigned, where a negative
  // number would become a huge one.
  container->resize(static_cast<uint32_t>(std::max(cols, 1)), static_cast<uint32_t>(std::max(cues, 1)));
  // The plain pointer stays valid after the move, which hands over ownership but leaves the object
  // in place.
  zvr_playlistcontainer* added = container.get();
  containers.push_back(std::move(container));
  // The child id is the container's index in the list, so it can be worked out this way only after
  // the push: the first container gets 0.
  added->set_parent(zvr_wptr<zvr_widget>(this), static_cast<int32_t>(containers.size()) - 1);
}

zvr_playlistcontainer* zvr_playlist::active() const {
  if (active_container < 0 || active_container >= static_cast<int32_t>(containers.size())) return nullptr;
  return containers[static_cast<std::size_t>(active_container)].get();
}

// The floor applies to whatever the slider holds, so a value of 0.02 still scales the grid by 0.1.
float zvr_playlist::zoom() const { return std::max(zoom_slider.getValue(), min_zoom); }

void zvr_playlist::clear_pause() {
  paused = false;
  pause_button.toggle_state = true;
}

void zvr_playlist::stop_all_containers(int32_t cue) {
  for (const auto& c : containers) c->stop(cue);
}

void zvr_playlist::prepare_all_containers() {
  for (const auto& c : containers) c->prepare_play_func();
}

void zvr_playlist::rewind() {
  // A valid active container also proves that the list is not empty, which containers.front()
  // below depends on.
  if (!active()) return;
  clear_pause();
  stop_all_containers(0);
  active_container = 0;
  zvr_playlistcontainer& first = *containers.front();
  first.chased_timecodes.clear();
  first.stop_all_items();
  first.last_played_cue = -33;
  // A first column with fewer than two cells leaves current_cue at -33, which the displays treat
  // as row 0.
  first.current_cue = (!first.columns.empty() && first.columns.front().size() >= 2) ? 0 : -33;
  // Reads active_container and current_cue, so both must be reset before it.
  update_cue_displays();
  vertical_scroll.zvr_widget::setValue(1.0f);
  prepare_all_containers();
  zvr_iotimer::stop_warp();
}

// While paused, a go only releases the held clips and plays no new cue; the next go does that.
// Without an active container the pause stays in force.
void zvr_playlist::go() {
  zvr_playlistcontainer* c = active();
  if (paused) {
    pause_time = frame_time_ms.load();
    if (!c) return;
    // Must be done here, since clear_pause() resets only the flag and the button.
    c->hold_running_clips(false);
    clear_pause();
    return;
  }
  if (c) c->play_func(true);
}

void zvr_playlist::toggle_pause() {
  pause_time = frame_time_ms.load();
  zvr_playlistcontainer* c = active();
  if (!c) return;
  // `paused` still has its old value here, so its negation is the state being entered: true holds
  // the clips, false releases them. The flag flips only after the warp has been stopped on the way
  // into a pause.
  c->hold_running_clips(!paused);
  if (!paused) zvr_iotimer::stop_warp();
  paused = !paused;
  pause_button.toggle_state = !paused;
}

void zvr_playlist::advance_cue() {
  zvr_playlistcontainer* c = active();
  if (!c) return;
  // current_cue may go one past the last row: with 20 cues it stops at 20, and row 19 is then the
  // one shown as running.
  if (c->current_cue < c->cue_count()) c->set_current_cue(c->current_cue + 1, true);
  play_button.toggle_state = false;
  pause_button.toggle_state = true;
  update_cue_displays();
}

// current_cue is the row the next go is due to play, so the running cue is the row above it: at 5,
// row 4 is shown as running and row 5 as next. At row 0 there is no row above and the running
// display is blank.
void zvr_playlist::update_cue_displays() {
  zvr_playlistcontainer* c = active();
  if (!c) return;
  const int32_t cue = c->current_cue == -33 ? 0 : c->current_cue;
  // The running time comes from the first column alone, unlike the next cue's time, which is the
  // longest of its row.
  if (zvr_playlistitem* running = c->get_item(0, cue - 1).get()) {
    running_cue_title.text = c->cue_title(cue - 1);
    running_cue_time.text = clip_time_text(running->clip_time_ms());
  } else {
    running_cue_title.text.clear();
    running_cue_time.text.clear();
  }
  zvr_playlistitem* longest = nullptr;
  int32_t longest_ms = 0;
  for (int32_t column = 0; column < c->column_count(); ++column) {
    zvr_playlistitem* cell = c->get_item(column, cue).get();
    if (!cell) continue;
    const int32_t ms = cell->clip_time_ms();
    // The first cell found is taken whatever its time, so a row of cells without length still
    // shows its title. On equal times the leftmost cell stays.
    if (!longest || ms > longest_ms) {
      longest = cell;
      longest_ms = ms;
    }
  }
  if (longest) {
    next_cue_title.text = c->cue_title(cue);
    next_cue_time.text = clip_time_text(longest_ms);
  } else {
    next_cue_title.text.clear();
    next_cue_time.text.clear();
  }
}

void zvr_playlist::run_routes() {
  // In place of the widget's own routes and conditions, which the playlist has none of.
  // The chase runs a requested rewind itself, before it chases.
  chase_timecode();
  // Tested after the chase, so a go that the chase requests runs in this same pass. The flag is
  // cleared before go(), so a request raised while the cue is being played survives until the next
  // pass.
  if (go_requested) {
    go_requested = false;
    go();
  }
}

// Snapshots are made and put back in playlist_undo.cpp, the file in playlist_file*.cpp.
void zvr_playlist::undo() { zvr_undoable<foreach_vector<zvr_playlistcontainer_state>>::undo(); }
// The base class must be named: a plain redo() would call this override again without end. The
// same holds for undo().
void zvr_playlist::redo() { zvr_undoable<foreach_vector<zvr_playlistcontainer_state>>::redo(); }
bool zvr_playlist::can_undo() { return playlist_page_shown(); }

bool zvr_playlist::playlist_page_shown() const {
  // The test for an empty entry has to come first, because calling an empty std::function throws.
  return !editor_links.playlist_page_shown || editor_links.playlist_page_shown();
}
