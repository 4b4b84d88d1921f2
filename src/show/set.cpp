/*
 * Keeps the patch list in order, together with the numbers that depend on positions. move_patch,
 * remove_patch and delete_all_patches end in renumber_patches, which rewrites indexes and numeric
 * titles; append_patch leaves that to its caller. The constructor wires the set, its step buttons
 * and its receivers to fixed child numbers, and child_changed in set_commands.cpp switches on
 * those numbers. Remembered values come from the configuration in the constructor and go back in
 * the destructor.
 */
#include "show/set.h"

#include <algorithm>
#include <cstddef>

#include <wx/intl.h>

#include "core/config.h"
#include "core/singleton.h"
#include "show/patch.h"
#include "show/track_links.h"
#include "widgets/widget_registry.h"

zvr_set* g_set = nullptr;

namespace {

const char* const k_settings = "/windows/misc/set";

// Entirely a base-10 integer: such titles are numbers the set gave and
// follow the position.
bool plain_number(const wxString& text) {
  std::size_t i = 0;
  if (i < text.length() && (text[i] == '-' || text[i] == '+')) ++i;
  // Empty text or a lone sign stops here: the loop below would find no wrong character and accept
  // it. "7" and "-12" pass, "3a" does not.
  if (i == text.length()) return false;
  for (; i < text.length(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

void mark_show_unsaved() {
  if (const auto& mark = track_links().update_title_mark) mark(false);
}

}  // namespace

zvr_set::zvr_set()
    : zvr_ioreceiver_widget(100),
      zvr_filesaveable("set", "*.zvs", _("Select a Set File"), false) {
  set_box(0.0f, 0.0f, 1.0f, 1.0f);
  set_name("/zvr/set");
  // A value given to the set itself comes back as child 4 after the quiet time.
  set_parent(zvr_wptr<zvr_widget>(this), 4);
  set_label("set - drag from layermanager to create snapshots");
  scrollbar.setValue(1.0f);
  active_index = -33;

  const zvr_wptr<zvr_widget> self(this);
  struct receiver_entry {
    zvr_ioreceiver_widget* receiver;
    const char* name;
  };
  const receiver_entry receivers[] = {{&play_indexed, "play_patch_indexed"},
                                      {&stop_indexed, "stop_patch_indexed"},
                                      {&pause_indexed, "pause_patch_indexed"},
                                      {&active_indexed, "active_patch_indexed"},
                                      {&active_action_indexed, "active_patch_action_indexed"}};
  // The receivers take 5 to 9 in the array's order, which has to match t_set_child; swapping two
  // rows would swap their commands.
  int32_t index = 5;
  for (const receiver_entry& r : receivers) {
    r.receiver->set_parent(self, index++);
    add_child(r.name, zvr_wptr<zvr_widget>(r.receiver));
  }

  // The order here gives both the child numbers 0 to 3 and the places from left to right in
  // draw().
  step_buttons = {zvr_wptr<zvr_button>(&first_button), zvr_wptr<zvr_button>(&play_button),
                  zvr_wptr<zvr_button>(&prev_button), zvr_wptr<zvr_button>(&next_button)};
  const char* const step_names[] = {"first", "play", "prev", "next"};
  for (std::size_t i = 0; i < step_buttons.size(); ++i) {
    step_buttons[i]->set_parent(self, static_cast<int32_t>(i));
    add_child(step_names[i], zvr_wptr<zvr_widget>(step_buttons[i].get()));
  }

  SingletonAccessor<zvr_config> cfg;
  last_name = cfg->get_string(k_settings, "last_name", "");
  last_fademode = cfg->get_string(k_settings, "last_fademode", "");
  last_fade_in_time = cfg->get_int(k_settings, "last_fade_in_time", 0);
  last_keep_running = cfg->get_bool(k_settings, "last_keep_running", false);
}

zvr_set::~zvr_set() {
  {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_double(k_settings, "width", static_cast<double>(box.x2 - box.x1));
    // An empty name leaves the stored one in place instead of erasing it.
    if (!last_name.empty()) cfg->set_string(k_settings, "last_name", last_name);
    // The three fade values belong together: written only with a fade mode.
    if (!last_fademode.empty()) {
      cfg->set_string(k_settings, "last_fademode", last_fademode);
      cfg->set_int(k_settings, "last_fade_in_time", last_fade_in_time);
      cfg->set_bool(k_settings, "last_keep_running", last_keep_running);
    }
  }
  // Cleared before the patches go, so code run by their destructors finds g_set empty.
  if (g_set == this) g_set = nullptr;
  delete_all_patches();
}

// draw() moves the scroll bar every frame while the flag stands, which would work against a user
// who scrolls by hand.
void zvr_set::on_mouse(const t_widget_mouse_event& event) {
  if (event.kind == -1 || event.kind == -2) scroll_to_active = false;
}

// A patch titled "5" at position 2 becomes "2", while "Intro" stays. Entries are dereferenced
// unchecked, so a patch has to leave the list before it is deleted.
void zvr_set::renumber_patches() {
  for (std::size_t i = 0; i < patches.size(); ++i) {
    zvr_patch& p = *patches[i];
    p.index = static_cast<int32_t>(i);
    const wxString t = p.title_text();
    if (t.empty() || plain_number(t)) p.set_title_text(wxString::Format("%d", static_cast<int>(i)));
  }
  mark_show_unsaved();
}

void zvr_set::set_active_patch(const zvr_wptr<zvr_patch>& patch) {
  for (std::size_t i = 0; i < patches.size(); ++i)
    if (patches[i] == patch) {
      active_index = static_cast<int32_t>(i);
      break;
    }
  active_patch = patch;
}

void zvr_set::move_patch(const zvr_wptr<zvr_patch>& patch_arg, const zvr_wptr<zvr_patch>& target_arg) {
  // Copies: the arguments may be elements of the list that is edited below.
  const zvr_wptr<zvr_patch> patch = patch_arg, target = target_arg;
  if (!patch || !target) return;
  // The target's place as it was before the patch left its own.
  const int32_t to = target->index;
  // -33 marks a patch outside the list, as remove_patch leaves it; then only the insertion runs.
  if (patch->index != -33) {
    const auto at = std::find(patches.begin(), patches.end(), patch);
    if (at != patches.end()) patches.erase(at);
  }
  // With A B C D, moving A onto C gives B C A D, and moving D onto B gives A D B C. A target
  // outside the list (negative index) means the end.
  const std::size_t place = to < 0 ? patches.size() : std::min(static_cast<std::size_t>(to), patches.size());
  patches.insert(patches.begin() + static_cast<std::ptrdiff_t>(place), patch);
  renumber_patches();
}

void zvr_set::remove_patch(const zvr_wptr<zvr_patch>& patch_arg) {
  const zvr_wptr<zvr_patch> patch = patch_arg;  // may be an element of the list
  const auto at = std::find(patches.begin(), patches.end(), patch);
  if (at != patches.end() && patch) {
    if (g_widgetregistry) g_widgetregistry->delete_later(zvr_wptr<zvr_widget>(patch.get()));
    patch->index = -33;
    patches.erase(at);
  }
  // Runs even when nothing was found, so the unsaved mark is requested then too.
  renumber_patches();
}

// Index, titles and unsaved mark stay as they were: call renumber_patches once after the last
// append, as restore_undo_snapshot does.
void zvr_set::append_patch(zvr_patch* patch) {
  if (!patch) return;
  patches.emplace_back(patch);
}

void zvr_set::delete_all_patches() {
  while (!patches.empty()) {
    zvr_patch* p = patches.back().get();
    // Out of the list before the deletion, so the patch's destructor cannot meet its own entry
    // there.
    patches.pop_back();
    delete p;
  }
  renumber_patches();
}

zvr_wptr<zvr_patch> zvr_set::patch_at(int32_t position) const {
  if (position < 0 || static_cast<std::size_t>(position) >= patches.size()) return {};
  return patches[static_cast<std::size_t>(position)];
}
