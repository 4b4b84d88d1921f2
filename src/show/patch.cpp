/*
 * Builds a patch's controls and carries out what the user does with them. Buttons and fields
 * report to child_changed by child index, while clicks and drags arrive in on_mouse, which picks
 * an action from the type id of the widget under the drop. Playing hands the patch to the track
 * manager; the clips and layers made from it are registered here through the track links, and
 * pause and stop work on those two lists. Requests that concern the whole set go through the patch
 * links, which install_patch_links fills.
 */
#include "show/patch.h"

#include <GL/glew.h>
#include <tinyxml.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include <wx/intl.h>

#include "clips/clip.h"
#include "core/config.h"
#include "core/link_entries.h"
#include "core/messagebox.h"
#include "core/singleton.h"
#include "media/globalmediacache.h"
#include "show/layer.h"
#include "show/patch_links.h"
#include "show/set.h"
#include "show/track.h"
#include "show/track_links.h"
#include "show/track_manager.h"
#include "widgets/widget_registry.h"

namespace {

// Child indexes the patch's notifications come back with.
constexpr int32_t play_index = 0;
// The constructor passes these numbers to set_parent and child_changed switches on them, so both
// ends must use the same constant.
constexpr int32_t pause_index = 1;
constexpr int32_t stop_index = 2;
constexpr int32_t delete_index = 3;
constexpr int32_t minimize_index = 4;
constexpr int32_t load_index_index = 5;
constexpr int32_t title_index = 6;
// The remaining controls tell the patch too, under indexes it ignores.
constexpr int32_t fade_mode_index = 7;
constexpr int32_t keep_running_index = 8;
constexpr int32_t fade_in_index = 9;

// Type ids of the drop targets.
constexpr int32_t lower_left_delete_area_type = 3;
constexpr int32_t layer_manager_type = 4;
// Has to equal the number zvr_patch::get_type_id returns.
constexpr int32_t patch_type = 7;
constexpr int32_t editor_type = 9;
constexpr int32_t track_type = 10;
constexpr int32_t io_map_face_type = 18;
constexpr int32_t playlist_item_type = 26;
constexpr int32_t patch_receiving_button_type = 48;

// In the units of the widget boxes. The fade row adds up to it: 3 for the control, 1 + 1 for the
// step buttons and 3 for the choice.
constexpr float patch_width = 8.0f;
// Half the fade row less one step button: control + "-" + "+" + choice = patch_width.
constexpr float fade_row_half = patch_width / 2.0f - 1.0f;

// Drops the entries whose target has died and keeps the order of the rest.
template <class T>
void prune(std::vector<zvr_wptr<T>>& entries) {
  entries.erase(std::remove_if(entries.begin(), entries.end(), [](const zvr_wptr<T>& p) { return !p; }),
                entries.end());
}

template <class T>
void add_unique(std::vector<zvr_wptr<T>>& entries, const zvr_wptr<T>& entry) {
  // Runs even when the new entry turns out to be null or already listed, so each call also tidies
  // the list.
  prune(entries);
  if (!entry) return;
  if (std::find(entries.begin(), entries.end(), entry) == entries.end()) entries.push_back(entry);
}

// Null when the active index is negative or past the last track. The sign is tested first because
// a negative index cast to size_t would become a huge number.
zvr_wptr<zvr_track> active_track_of(const zvr_trackmanager& manager) {
  if (manager.active_track < 0 || static_cast<std::size_t>(manager.active_track) >= manager.tracks.size())
    return zvr_wptr<zvr_track>();
  return manager.tracks[static_cast<std::size_t>(manager.active_track)];
}

void clear_active_widget() {
  if (g_widgetregistry) g_widgetregistry->active_widget = zvr_wptr<zvr_widget>();
}

}  // namespace

// Constructed at the first call, so code that runs early in start-up can already use the table.
t_patch_links& patch_links() {
  static t_patch_links links;
  return links;
}

zvr_patch::zvr_patch() : element_(new TiXmlElement("ZorvanderPatch_V2_0")) {
  set_box(0.0f, 0.0f, 8.0f, 8.0f);
  set_label("Patch - drag to track or layermanager");
  current_box = collapsed_box;
  preview_texture = zvr_globalmediacache::get_pooled_texture(preview_size, preview_size, pooled_texture::tag_held,
                                                             pooled_texture::kind_uncompressed, GL_RGBA);
  // A pooled texture holds what its last holder drew there (another
  // patch's picture): a patch of no track shows an empty preview of its own.
  if (preview_texture != 0) {
    // 256 * 256 * 4 = 262144 zero bytes, which is transparent black over the whole preview.
    const std::vector<unsigned char> empty(static_cast<std::size_t>(preview_size) * preview_size * 4, 0);
    GLint alignment = 4;
    // The unpack alignment is state of the GL context and also governs other uploads, so it is
    // read here and put back afterwards. The texture binding is not saved; it ends at 0.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, preview_texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, preview_size, preview_size, GL_RGBA, GL_UNSIGNED_BYTE, empty.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  }

  // The children get a weak pointer to the patch as their parent, together with the index they
  // report under.
  const zvr_wptr<zvr_widget> self(static_cast<zvr_widget*>(this));
  play_button.play_symbol_only = true;
  play_button.set_parent(self, play_index);
  pause_button.set_parent(self, pause_index);
  stop_button.toggle_state = true;  // the square
  stop_button.set_parent(self, stop_index);
  delete_button.set_parent(self, delete_index);
  minimize_button.set_parent(self, minimize_index);

  if (zvr_trackmanager::instance) {
    fade_mode_names = zvr_trackmanager::instance->wipe_mode_names;
  } else {
    // Without a track manager the names come straight from the wipe-mode table, so the choice is
    // filled either way.
    for (const std::string& n : track_wipe_modes().names) fade_mode_names.Add(wxString::FromUTF8(n.c_str()));
  }
  fade_mode_choice.set_elements(&fade_mode_names);
  // At most four rows show at once: ten names give 4 rows, two names give 2.
  fade_mode_choice.set_visible_rows(static_cast<uint32_t>(std::min<std::size_t>(fade_mode_names.size(), 4)));
  // The fade-in control, its two step buttons and the choice share one row
  // of the cell: one unit each comes off the control and the choice.
  fade_mode_choice.set_x2(fade_row_half);
  // The text is one unit narrower than its choice: 3 - 1 = 2.
  fade_mode_choice.shown_text.set_x2(fade_row_half - 1.0f);
  fade_mode_choice.set_parent(self, fade_mode_index);

  keep_running_toggle.setValue(0.0f);
  keep_running_toggle.set_parent(self, keep_running_index);
  keep_running_label.text = wxGetTranslation("Keep running clips");
  keep_running_label.set_x2(patch_width - 1.0f);

  title.text = wxString();
  title.set_parent(self, title_index);

  fade_in_control.label = fade_in_control.shown_label = wxGetTranslation("FadeIn ");
  fade_in_control.min_value = 0;
  fade_in_control.max_value = 30000;
  fade_in_control.step = 250;
  {
    // The block ends the accessor's life as soon as the value is read. 2000 ms applies when the
    // configuration has no entry.
    SingletonAccessor<zvr_config> config;
    fade_in_control.value = config->get_int("/windows/misc/", "track_default_fadein", 2000);
  }
  fade_in_control.set_x2(fade_row_half);
  fade_in_control.update_text(19);
  fade_in_control.set_parent(self, fade_in_index);

  load_index_control.label = load_index_control.shown_label = wxGetTranslation("DMX Value") + " ";
  load_index_control.min_value = 0;
  load_index_control.max_value = 256;
  load_index_control.step = 1;
  load_index_control.value = 0;
  load_index_control.set_x2(patch_width - 2.0f);
  load_index_control.set_parent(self, load_index_index);
  load_index_control.update_text(19);
}

zvr_patch::~zvr_patch() { zvr_globalmediacache::release_pooled_texture(preview_texture); }

// ---- what the loader made ----

void zvr_patch::add_layer(const zvr_wptr<zvr_layer>& layer) { add_unique(layers, layer); }
void zvr_patch::add_clip(const zvr_wptr<zvr_clip>& clip) { add_unique(clips, clip); }
void zvr_patch::prune_clips() { prune(clips); }
void zvr_patch::prune_layers() { prune(layers); }

// ---- transport ----

void zvr_patch::apply_hold() {
  // Passes the held flag on to the clips without changing it, so callers set the flag first.
  // Pausing reaches each live clip of the patch.
  prune_clips();
  for (const zvr_wptr<zvr_clip>& c : clips) {
    zvr_clip* clip = c.get();
    if (!clip) continue;
    if (held)
      clip->hold(true);
    else if (zvr_clip::mode_name_of(clip->mode_slider.getValue()) == "stop")
      clip->hold(false);  // only the clips the pause stopped resume
  }
}

// Acts on the clips already registered; it loads nothing.
void zvr_patch::toggle_hold() {
  held = !held;
  apply_hold();
}

void zvr_patch::play() {
  // On a paused patch, play only resumes. Going on to the loader would bring in the content a
  // second time.
  if (held) {
    held = false;
    apply_hold();
    return;
  }
  // True goes with a patch that is not paused; on_mouse sets false for a held one.
  pause_button.toggle_state = true;
  if (zvr_trackmanager* manager = zvr_trackmanager::instance)
    manager->loadPatch(zvr_wptr<zvr_patch>(this), active_track_of(*manager));
  clear_active_widget();
}

// Takes off what the loader registered here. The patch itself, its element and its settings stay,
// so it can be played again.
void zvr_patch::stop() {
  stop_button.toggle_state = true;
  pause_button.toggle_state = true;
  // Layers first, so that no layer is left showing a clip that has gone.
  prune_layers();
  // The loop runs over a copy and the member is emptied first, so a deletion that reaches back
  // into the patch cannot upset the iteration. Each pointer is tested again in the loop because
  // one deletion may end another entry's target.
  const std::vector<zvr_wptr<zvr_layer>> started_layers = layers;
  layers.clear();
  if (zvr_trackmanager* manager = zvr_trackmanager::instance)
    for (const zvr_wptr<zvr_layer>& layer : started_layers)
      if (layer) manager->delete_layer(layer);
  prune_clips();
  // Copied and emptied for the same reason as the layers. The list is pruned only now, as deleting
  // the layers may have ended some clips.
  const std::vector<zvr_wptr<zvr_clip>> started_clips = clips;
  clips.clear();
  if (const auto& remove = patch_links().remove_editor_clip)
    for (const zvr_wptr<zvr_clip>& clip : started_clips)
      if (clip) remove(*clip);
}

// ---- notifications ----

void zvr_patch::child_changed(float child_index_value, float, float, float kind) {
  // Notifications carry their numbers as floats; index and code are whole numbers, so the casts
  // lose nothing.
  const int32_t child = static_cast<int32_t>(child_index_value);
  const int32_t code = static_cast<int32_t>(kind);
  switch (child) {
    case play_index:
      if (code == 1) play();
      break;
    case pause_index:
      if (code == 1) toggle_hold();
      break;
    case stop_index:
      if (code == 1) stop();
      break;
    case delete_index:
      if (code == 1) {
        zvr_messagebox box(nullptr, "Delete patch?", "Delete patch", wxYES_NO);
        // Nothing of the patch is used after this call, which may end its life.
        if (box.ShowModal() == wxID_YES)
          if (const auto& remove = patch_links().remove_patch) remove(zvr_wptr<zvr_patch>(this));
      }
      break;
    case minimize_index:
      if (code == 1) {
        // Checks for a clash whether the cell is about to open or close, while a click on the cell
        // checks only when it is fully open.
        toggle_expansion();
        check_load_index();
      }
      break;
    case load_index_index:
      // A changed load index is copied into the title at once.
      if (code == 19) append_load_index();
      break;
    case title_index:
      // Codes 12 and 13 take the index suffix off the title and put it back. With load index 12,
      // "Intro/12" becomes "Intro" on 12, and "Intro" becomes "Intro/12" again on 13.
      if (code == 12) {
        // The test is needed because BeforeLast returns an empty string when there is no slash,
        // which would wipe a plain title.
        if (title.text.Find('/') != wxNOT_FOUND) title.text = title.text.BeforeLast('/');
      } else if (code == 13) {
        // Has to come before the suffix: "42" becomes "#42" and then "#42/7", whereas "42/7" would
        // no longer count as a number.
        mark_numeric_title(title.text);
        append_load_index();
      }
      break;
    default:
      break;
  }
}

// ---- titles and load index ----

void zvr_patch::mark_numeric_title(wxString& text) {
  if (text.IsNumber()) text = "#" + text;
}

void zvr_patch::append_load_index() {
  const int32_t n = load_index();
  // 0 means no index, and the title is left as it is.
  if (n < 1) return;
  // Replaces whatever follows the first slash, so repeated calls do not pile up suffixes:
  // "Intro/12" with index 7 becomes "Intro/7". BeforeFirst returns the whole text when there is no
  // slash.
  title.text = title.text.BeforeFirst('/') + "/" + wxString::Format("%d", n);
}

void zvr_patch::toggle_expansion() {
  // Acts only within FLT_EPSILON of 0 or 1. In the middle of the animation neither branch applies,
  // and the cell carries on in its present direction.
  if (std::fabs(expansion) < FLT_EPSILON)
    expansion_direction = 1.0f;
  else if (std::fabs(expansion - 1.0f) < FLT_EPSILON)
    expansion_direction = -1.0f;
}

wxString zvr_patch::load_index_clash_text() const {
  const int32_t n = load_index();
  // Index 0 is shared freely by patches without an index, so it never counts as a clash. Without a
  // linked set there is nothing to compare with.
  if (n <= 0 || !patch_links().set_patches) return wxString();
  wxString lines;
  for (const zvr_wptr<zvr_patch>& p : patch_links().set_patches()) {
    const zvr_patch* other = p.get();
    if (!other || other == this || other->load_index() != n) continue;
    lines += "  " + wxGetTranslation("Patch ") + "\"" + other->title_text() + "\" " +
             wxGetTranslation("has same IO load index") + "\n";
  }
  if (lines.empty()) return wxString();
  return wxGetTranslation("Warning, IO load index already taken") + ":\n\n" + lines + "\n" +
         wxGetTranslation("Only first match will be loaded");
}

// Blocks in a modal box until the user answers, but only when there is a clash.
void zvr_patch::check_load_index() {
  const wxString message = load_index_clash_text();
  if (message.empty()) return;
  zvr_messagebox box(nullptr, message, "Warning", wxOK);
  box.ShowModal();
}

// ---- settings ----

wxString zvr_patch::fade_mode_text() const {
  // The selection may lie outside the list, for instance when there are no names at all; the
  // result is then empty.
  const int32_t i = fade_mode_choice.selected;
  if (i < 0 || static_cast<std::size_t>(i) >= fade_mode_names.size()) return wxString();
  return fade_mode_names[static_cast<std::size_t>(i)];
}

void zvr_patch::set_fade_in_time(int32_t ms) {
  // Out-of-range times are pulled to the nearest end: 40000 becomes 30000 and -5 becomes 0.
  fade_in_control.value = std::clamp(ms, fade_in_control.min_value, fade_in_control.max_value);
  fade_in_control.update_text(19);
}

void zvr_patch::set_load_index(int32_t n) {
  // Here 300 becomes 256, and a negative number becomes 0, which means no index.
  load_index_control.value = std::clamp(n, load_index_control.min_value, load_index_control.max_value);
  load_index_control.update_text(19);
}

// ---- mouse ----

void zvr_patch::on_mouse(const t_widget_mouse_event& event) {
  zvr_widget::on_mouse(event);
  zvr_widget* target = g_widgetregistry ? g_widgetregistry->drop_target.get() : nullptr;
  // With the patch itself as target, a release falls through to the click branch below and toggles
  // the cell.
  if (target == this) target = nullptr;
  const zvr_wptr<zvr_patch> self(this);

  // Kind 1 with another widget as target is a drop, and that widget's type decides what happens.
  if (event.kind == 1 && target) {
    switch (target->get_type_id()) {
      case lower_left_delete_area_type:
        if (const auto& remove = patch_links().remove_patch) remove(self);
        break;
      case layer_manager_type:
      case editor_type:
      case track_type: {
        // A paused patch stays paused when dropped: its registered clips are held again and the
        // pause button shows it.
        if (held) {
          apply_hold();
          pause_button.toggle_state = false;
        } else {
          pause_button.toggle_state = true;
        }
        if (zvr_trackmanager* manager = zvr_trackmanager::instance) {
          // The active track is the default for all three targets. Only a drop on a track replaces
          // it, and if the cast fails the active track remains.
          zvr_wptr<zvr_track> into = active_track_of(*manager);
          if (target->get_type_id() == track_type)
            if (auto* track = dynamic_cast<zvr_track*>(target)) into = zvr_wptr<zvr_track>(track);
          manager->loadPatch(self, into);
        }
        clear_active_widget();
        break;
      }
      case patch_type:
        if (auto* other = dynamic_cast<zvr_patch*>(target))
          if (const auto& move = patch_links().move_patch) move(self, zvr_wptr<zvr_patch>(other));
        break;
      case io_map_face_type:
        // This entry belongs to the track links, unlike the other drop actions, which use the
        // patch links.
        if (const auto& connect = track_links().connect_map_face) connect(*target, *this);
        break;
      case playlist_item_type:
        if (const auto& convert = patch_links().drop_on_playlist_item) convert(*target, *this);
        break;
      case patch_receiving_button_type:
        if (const auto& create = patch_links().create_sequence) create(*target, self);
        break;
      default:
        break;
    }
  } else if (event.kind == 1) {
    // A click, or a drop on the patch itself.
    if (std::fabs(expansion - 1.0f) < FLT_EPSILON) check_load_index();
    toggle_expansion();
  } else if (event.kind == -1 && target && target->get_type_id() == patch_type) {
    // The mark is assigned on each live patch of the set, so moving from one patch to the next
    // also clears the mark on the one just left.
    if (const auto& list = patch_links().set_patches)
      for (const zvr_wptr<zvr_patch>& p : list())
        if (zvr_patch* each = p.get()) each->drop_target = each == target;
  }
  // Clears only this patch's own mark; the mark on a patch under the pointer is left standing.
  drop_target = false;
}

// ---- links ----

void install_patch_links() {
  // The lambdas capture nothing and get the patch with each call, so they do not depend on any one
  // patch being alive.
  t_track_links& links = track_links();
  links.add_patch_clip = [](const zvr_wptr<zvr_patch>& patch, const zvr_wptr<zvr_clip>& clip) {
    patch->add_clip(clip);  // a gone patch raises "Null pointer" to the loader
  };
  links.add_patch_layer = [](const zvr_wptr<zvr_patch>& patch, const zvr_wptr<zvr_layer>& layer) {
    patch->add_layer(layer);
  };
  links.patch_fade_in_ms = [](const zvr_wptr<zvr_patch>& patch) { return patch->fade_in_time(); };
  // Lets a caller ask first, since the entries above raise on a patch that has gone.
  links.patch_exists = [](const zvr_wptr<zvr_patch>& patch) { return static_cast<bool>(patch); };

  // The set is read afresh: the entries answer "nothing" once it is gone.
  t_patch_links& own = patch_links();
  own.set_active_patch = [](const zvr_wptr<zvr_patch>& patch) {
    if (g_set) g_set->set_active_patch(patch);
  };
  own.remove_patch = [](const zvr_wptr<zvr_patch>& patch) {
    if (g_set) g_set->remove_patch(patch);
  };
  own.move_patch = [](const zvr_wptr<zvr_patch>& patch, const zvr_wptr<zvr_patch>& target) {
    if (g_set) g_set->move_patch(patch, target);
  };
  // Hands out a copy, so a caller can walk the list while the set changes. Without a set it is
  // empty.
  own.set_patches = [] { return g_set ? g_set->patches : std::vector<zvr_wptr<zvr_patch>>(); };
}

std::vector<std::string> t_patch_links::unfilled() const {
  // Adding or removing an entry changes the table's size and stops the build here until this list
  // is brought up to date.
  static_assert(sizeof(t_patch_links) == link_table_size(7), "every entry is listed here");
  return unfilled_link_entries({
      link_entry("set_active_patch", set_active_patch),
      link_entry("remove_patch", remove_patch),
      link_entry("move_patch", move_patch),
      link_entry("set_patches", set_patches),
      link_entry("remove_editor_clip", remove_editor_clip),
      link_entry("create_sequence", create_sequence),
      link_entry("drop_on_playlist_item", drop_on_playlist_item),
  });
}
