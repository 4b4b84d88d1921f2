/*
 * Builds the show editor, switches its pages and routes what reaches it: tab presses, numeric
 * values, OSC messages, dropped files and double clicks. Page changes go through switch_tab(),
 * which keeps dialogs, links, label and undo state in step with current_tab. Children are told
 * apart by the ids given to them in the constructor, and child_changed() dispatches on the same
 * ids, so the two must agree.
 */
#include "ui/editor.h"
#include "ui/show_load_job.h"

#include <algorithm>
#include <cmath>

#include <osc/OscReceivedElements.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "core/config.h"
#include "core/logging.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "media/globalmediacache.h"
#include "playlist/playlist.h"
#include "show/set.h"
#include "widgets/undo_group.h"

zvr_editor* editor_instance = nullptr;

namespace {

// Tab button text and the editor's status-line label while the page is shown
// (empty: the label stays).
struct t_page_text {
  const char* tab;
  const char* label;
};
// Indexed by page id, so the rows must keep the order of the page enum. The constructor takes the
// tab texts from here, switch_tab() the labels.
const t_page_text k_pages[zvr_editor::page_count] = {
    {"Preload", "Preloads - click to open"},
    {"Playlist", "Playlist - arrange and play preloads sequentially"},
    {"Live Editor", "Editor - doubleclick to open file dialog"},
    {"Keystone", ""},
    {"Set", ""},
    {"Capture", "Capture - lock capturing at the capture progress bars"},
};

// Open Movie of the main window's File menu.
constexpr int k_open_movie_command = 6012;

}  // namespace

// Each of the three may be null; its handle then stays empty and the code using it skips its work.
zvr_editor::zvr_editor(zvr_preloadbank* bank, zvr_playlist* playlist, zvr_set* set)
    : zvr_filesaveable("packed_showfile", "*.zvr", wxGetTranslation("Select a Zorvander File"), false),
      bank_(bank ? zvr_wptr<zvr_widget>(static_cast<zvr_widget*>(bank)) : zvr_wptr<zvr_widget>()),
      playlist_(playlist ? zvr_wptr<zvr_widget>(static_cast<zvr_widget*>(playlist)) : zvr_wptr<zvr_widget>()),
      set_(set ? zvr_wptr<zvr_widget>(static_cast<zvr_widget*>(set)) : zvr_wptr<zvr_widget>()) {
  editor_instance = this;
  set_label(wxGetTranslation("Editor - doubleclick to open file dialog"));
  const zvr_wptr<zvr_widget> me(this);
  for (int32_t i = 0; i < page_count; ++i) {
    auto button = std::make_unique<zvr_textbutton>();
    button->alignment = 1;
    button->text = wxGetTranslation(k_pages[i].tab);
    // The tabs get ids 100 to 105, from which child_changed() subtracts first_tab_child to get the
    // page.
    button->set_parent(me, first_tab_child + i);
    tab_buttons.push_back(std::move(button));
  }
  new_clip_button.set_x2(13.0f);
  new_clip_button.text = wxGetTranslation("New Clip ..");
  new_clip_button.set_parent(me, 0);
  timeline_button.set_x2(10.0f);
  timeline_button.text = wxGetTranslation("Patch to Timeline");
  timeline_button.set_label(wxGetTranslation("A patch dropped here gets a timeline sequence"));
  timeline_button.set_parent(me, 6);
  active_track_label.set_x2(14.0f);
  active_track_label.set_y2(1.0f);
  active_track_label.text = wxGetTranslation("Show active track only");
  active_track_label.set_label(wxGetTranslation("Only clips on active tracks are visible"));
  active_track_switch.set_x2(1.0f);
  active_track_switch.set_y2(1.0f);
  active_track_switch.set_parent(me, 5);
  header_panel.set_x2(30.0f);
  header_panel.set_y2(1.0f);
  header_panel.show_scrollbar = false;
  // Its lower edge drags down to -7, uncovering the audio and beat row.
  header_panel.fix_width = true;
  header_panel.resize_limits.x2 = 30.0f;
  header_panel.resize_limits.y1 = -7.0f;
  add_child("add", zvr_wptr<zvr_widget>(&add_receiver));
  add_child("swap", zvr_wptr<zvr_widget>(&swap_receiver));
  add_child("flipflop", zvr_wptr<zvr_widget>(&flipflop_receiver));
  add_receiver.set_parent(me, 2);
  swap_receiver.set_parent(me, 3);
  flipflop_receiver.set_parent(me, 4);
  compression_progress.set_x2(30.0f);
  compression_progress.set_y2(30.0f);

  SingletonAccessor<zvr_config> cfg;
  const int32_t last = cfg->get_int("/windows/misc/editor", "last_active_tab", 0);
  // The links are still empty here, so restoring the page calls none of them. A stored 9 is cut to
  // 5, the Capture page; a negative value keeps the Live Editor default.
  if (last >= 0) switch_tab(std::min(page_count - 1, last));
  in_kiosk_mode = cfg->get_bool("/windows/misc/", "kiosk_mode", false);
  kiosk_overlay.set_parent(me, 1);
  // Comes after the restore, so kiosk mode wins over the stored page.
  if (in_kiosk_mode) switch_tab(capture_page);
  // DirName takes the whole path as a folder; the plain constructor would take its last part for a
  // file name.
  show_folder = wxFileName::DirName(wxFileName::GetCwd());
}

zvr_editor::~zvr_editor() {
  {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_int("/windows/misc/editor", "last_active_tab", current_tab);
  }
  tab_buttons.clear();
  // Leaves the pointer alone if another editor has since taken it over.
  if (editor_instance == this) editor_instance = nullptr;
}

int32_t zvr_editor::shown_tab_count() {
  // The rows are read under their own mutex. Without jobs the count is 5, which drops the last
  // tab, Capture.
  std::lock_guard<std::recursive_mutex> lock(compression_progress.mutex);
  return compression_progress.rows.empty() ? page_count - 1 : page_count;
}

void zvr_editor::switch_tab(int32_t index) {
  if (index < 0 || index >= page_count) return;
  // Dialogs of the page left hide; those this hid before come back.
  std::set<wxDialog*>& hidden = hidden_dialogs_[current_tab];
  // Recorded anew on each departure, so a dialog closed by the user while the page was shown does
  // not come back. If index is the current page, this same set is filled and then shown again,
  // leaving its dialogs visible.
  hidden.clear();
  for (wxDialog* dialog : tab_dialogs[current_tab])
    if (dialog && dialog->IsShown()) {
      hidden.insert(dialog);
      dialog->Hide();
    }
  for (wxDialog* dialog : hidden_dialogs_[index])
    if (tab_dialogs[index].count(dialog)) dialog->Show();
  hidden_dialogs_[index].clear();
  // Both are worked out before current_tab changes. Choosing Keystone while already on it sets
  // neither, so the link hears of real arrivals and departures only.
  const bool keystone_left = current_tab == keystone_page && index != keystone_page;
  const bool keystone_chosen = index == keystone_page && current_tab != keystone_page;
  // Set before the links are called, so a callback that asks for current_page() gets the new page.
  current_tab = index;
  if (links.tab_switched) links.tab_switched();
  if ((keystone_left || keystone_chosen) && links.keystone_page_shown) links.keystone_page_shown(keystone_chosen);
  if (*k_pages[index].label) set_label(wxGetTranslation(k_pages[index].label));
  if (index == playlist_page) {
    if (auto* p = dynamic_cast<zvr_playlist*>(playlist_.get())) {
      // Closing the group before and after keeps the checkpoint apart from the user's neighbouring
      // actions.
      close_undo_group();
      {
        // The playlist as it stands, to come back to: showing it changes nothing.
        const zvr_undo_baseline_scope as_it_stands;
        p->store_undo_checkpoint_if_enabled(respect_lock);
      }
      close_undo_group();
    }
  } else if (index == keystone_page) {
    SingletonAccessor<zvr_config> cfg;
    if (cfg->get_bool("/osc/broadcast/", "timesync", false) && !timesync_warned_) {
      log_error(
          "\nWarning: OSC timesync activated and Keystone Tab active,\nother computers may move our pivots with their "
          "keystrokes.\nPlease *disable* OSC receiving during Keystone operations.");
      // The warning is logged once per editor, not at each visit to the page.
      timesync_warned_ = true;
    }
  }
}

void zvr_editor::setValue(float v) {
  // NaN has to leave before the cast to an integer below, which is undefined for it.
  if (std::isnan(v)) return zvr_widget::setValue(v);
  float scaled = v;
  if (v < 1.0f) {
    SingletonAccessor<zvr_config> cfg;
    const int32_t divisor = cfg->get_int("/io", "io_media_divisor", 0);
    // With a divisor setting of 0, 0.01171875 (3/256) becomes 3 and opens Keystone; with 1,
    // 0.0234375 (3/128) does. With other settings a fraction stays as it is and truncates to page
    // 0.
    scaled = v * (divisor == 0 ? 256.0f : divisor == 1 ? 128.0f : 1.0f);
  }
  switch_tab(static_cast<int32_t>(scaled));
  // The base gets the scaled value, even when switch_tab() ignored it as out of range.
  zvr_widget::setValue(scaled);
}

bool zvr_editor::receive_osc(const osc::ReceivedMessage& message, const wxString& message_id) {
  if (message.ArgumentCount() == 0) return zvr_widget::receive_osc(message, message_id);
  osc::ReceivedMessageArgumentIterator arg = message.ArgumentsBegin();
  // A non-empty id means that the first argument is that id, so the command word comes second.
  if (!message_id.empty()) ++arg;
  // The word matches in any letter case. A first argument of another type, such as a page number,
  // falls through to the base.
  if (arg != message.ArgumentsEnd() && arg->IsString() && wxString(arg->AsString()).IsSameAs("loadkeystone", false)) {
    ++arg;
    if (arg == message.ArgumentsEnd()) throw osc::MissingArgumentException();
    load_keystone_file(wxString::FromUTF8(arg->AsString()));  // a non-string throws WrongArgumentType
    return true;
  }
  return zvr_widget::receive_osc(message, message_id);
}

void zvr_editor::on_mouse(const t_widget_mouse_event& event) {
  zvr_widget::on_mouse(event);
  if (event.kind != 2 || current_tab != live_editor_page) return;
  wxWindow* top = zvr_main_window();
  if (!top && wxTheApp) top = wxTheApp->GetTopWindow();
  // QueueEvent takes ownership of the event and delivers it later, so the file dialog does not
  // open inside this mouse handler.
  if (top) top->GetEventHandler()->QueueEvent(new wxCommandEvent(wxEVT_MENU, k_open_movie_command));
}

bool zvr_editor::drop_files(const std::set<wxString>& files) {
  for (const wxString& name : files) {
    // A file that yields no medium is skipped and the remaining ones are still tried.
    zvr_cached_media* medium = g_globalmediacache ? g_globalmediacache->get_media(name) : nullptr;
    if (medium) new_clip(medium);
  }
  return true;
}

// Presses arrive as kind 1 from the buttons, and values as kind 4 from the three receivers. Other
// combinations, among them children 5 and 6, do nothing here.
void zvr_editor::child_changed(float child_index, float value, float /*extra*/, float kind) {
  const auto id = static_cast<int32_t>(child_index);
  const auto k = static_cast<int32_t>(kind);
  if (k == 1) {
    if (id == 1) {
      run_kiosk_dialog();
    } else if (id == 0) {
      SingletonAccessor<zvr_config> cfg;
      const wxString clip = cfg->get_string("/windows/misc/", "defaultclip",
                                            wxString("Footage") + wxFileName::GetPathSeparator() +
                                                "22_WalkingMan_Outline_Loop_.avi");
      if (wxFileName::FileExists(clip) && g_globalmediacache) {
        wxArrayString names;
        names.Add(clip);
        g_globalmediacache->open_files_at(-1, names, -1);
      }
    } else if (id >= first_tab_child && id < first_tab_child + page_count) {
      switch_tab(id - first_tab_child);
    }
  } else if (k == 4 && id >= 2 && id <= 4) {
    press_preload_child(id, value);
  }
}

void zvr_editor::press_preload_child(int32_t receiver, float value) {
  auto* bank = dynamic_cast<zvr_preloadbank*>(bank_.get());
  if (!bank) return;
  // Senders count places from 1: a value of 3 gives place 2, while 0 gives -1 and is refused
  // below.
  const auto place = static_cast<int32_t>(std::trunc(value - 1.0f));
  if (place < 0 || place >= bank->place_count()) return;
  const zvr_wptr<zvr_preloadclip> clip = bank->get_clip(place);
  if (!clip.get()) return;
  const char* word = receiver == 2 ? "add" : receiver == 3 ? "swap" : "flipflop";
  // The clip's own child of that name does the work; setting it to 0 is the press.
  const zvr_wptr<zvr_widget> child = clip->find_child(word);
  if (zvr_widget* c = child.get())
    c->setValue(0.0f);
  else
    log_error("Could not resolve command");
}

// The sets hold raw pointers that switch_tab() dereferences, so a dialog must be untracked before
// it is destroyed. Untracking also removes it from the hidden sets, or returning to the page could
// reach it again.
void zvr_editor::track_dialog(wxDialog* dialog, bool track) {
  if (!dialog) return;
  if (track) {
    tab_dialogs[keystone_page].insert(dialog);
  } else {
    tab_dialogs[keystone_page].erase(dialog);
    for (auto& entry : hidden_dialogs_) entry.second.erase(dialog);
  }
}
