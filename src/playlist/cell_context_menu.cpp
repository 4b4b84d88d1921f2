// The cell's context menu: the cell types, the grid edits, clearing,
// copy and paste, the cell colour and the cell text. Every command acts on
// the container's selection, which the menu makes this cell's when it was
// not selected.
#include <exception>
#include <set>
#include <vector>

#include <wx/intl.h>
#include <wx/menu.h>

#include "core/context_menu.h"
#include "core/logging.h"
#include "core/undoable.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "widgets/undo_group.h"

namespace {

// One row of the menu table. Both strings are catalogue keys, translated only when the entry is
// appended, so the table itself can be a compile-time constant.
struct t_menu_entry {
  int32_t id;
  const char* text;
  const char* help;
};

// Row order does not matter, since append searches by id and build_context_menu sets the order
// shown. The part after a tab in a text is the shortcut wxWidgets displays beside the entry.
constexpr t_menu_entry k_entries[] = {
    {zvr_playlistitem::menu_trigger, "Trigger a preload clip", "Use this to trigger a clip"},
    {zvr_playlistitem::menu_fade, "Start fade", "Use this to set a clip fade"},
    {zvr_playlistitem::menu_clear_column, "Stop clips in this column", "Use this to stop and remove all running clips "},
    {zvr_playlistitem::menu_auto_step, "Make auto step", "Use this to step after certain time"},
    {zvr_playlistitem::menu_io_command, "Send I/O command", "Issue an I/O command"},
    {zvr_playlistitem::menu_keystone, "Load a keystone file", "Load a keystone file"},
    {zvr_playlistitem::menu_dmx, "Send DMX value", "Send a signal to a DMX device"},
    {zvr_playlistitem::menu_midi, "Send MIDI value", "Send a signal to a MIDI device"},
    {zvr_playlistitem::menu_time_condition, "Create a time condition", "Create a time condition"},
    {zvr_playlistitem::menu_date_condition, "Create a date condition", "Create a date condition"},
    {zvr_playlistitem::menu_timeline, "Timeline", ""},
    {zvr_playlistitem::menu_stop_timeline, "Stop timeline", ""},
    {zvr_playlistitem::menu_insert_cell, "Insert cell", "Use this to insert a cell"},
    {zvr_playlistitem::menu_insert_cue, "Insert cue", "Use this to insert a cue"},
    {zvr_playlistitem::menu_remove_cell, "Remove cell", "Use this to remove a cell"},
    {zvr_playlistitem::menu_remove_cue, "Remove cue", "Use this to remove a cue"},
    {zvr_playlistitem::menu_insert_column, "Insert column", "Use this to insert a column"},
    {zvr_playlistitem::menu_remove_column, "Remove column", "Use this to remove a column"},
    {zvr_playlistitem::menu_clear, "Clear this cell", "Use this to clear this cell"},
    {zvr_playlistitem::menu_copy, "Copy\tCTRL+C", ""},
    {zvr_playlistitem::menu_paste, "Paste\tCTRL+V", ""},
    {zvr_playlistitem::menu_color, "Color", ""},
    {zvr_playlistitem::menu_change_text, "Change Text", ""},
};

// An empty help text stays empty: the catalogue's header is no help.
wxString translated(const char* text) { return *text ? wxString(wxGetTranslation(text)) : wxString(); }

// An id without a row in k_entries adds nothing and reports nothing, so a new command needs its
// row there before it can appear.
void append(wxMenu& menu, int32_t id) {
  for (const t_menu_entry& e : k_entries)
    if (e.id == id) menu.Append(e.id, translated(e.text), translated(e.help));
}

void append_all(wxMenu& menu, std::initializer_list<int32_t> ids) {
  for (const int32_t id : ids) append(menu, id);
}

// The type each "set type" entry gives.
int32_t type_of_entry(int32_t id) {
  // menu_timeline has no case here because on_menu_timeline must open an undo group before it sets
  // the type. The -1 tells on_menu_command that the id is not a plain type change.
  switch (id) {
    case zvr_playlistitem::menu_trigger: return playlistitem_trigger;
    case zvr_playlistitem::menu_fade: return playlistitem_fade;
    case zvr_playlistitem::menu_clear_column: return playlistitem_clear;
    case zvr_playlistitem::menu_auto_step: return playlistitem_auto_step;
    case zvr_playlistitem::menu_io_command: return playlistitem_io_command;
    case zvr_playlistitem::menu_keystone: return playlistitem_load_keystone;
    case zvr_playlistitem::menu_dmx: return playlistitem_send_dmx;
    case zvr_playlistitem::menu_midi: return playlistitem_send_midi;
    case zvr_playlistitem::menu_time_condition: return playlistitem_time_condition;
    case zvr_playlistitem::menu_date_condition: return playlistitem_date_condition;
    case zvr_playlistitem::menu_stop_timeline: return playlistitem_stop_timeline;
    default: return -1;
  }
}

// The selection as it stands; a command's own edits may change the set.
std::vector<zvr_wptr<zvr_playlistitem>> selected_cells(const zvr_playlistcontainer& c) {
  // Returned by value so that the callers' loops run over their own list and keep valid iterators
  // if show_item_properties or a reset alters the container's set.
  return {c.selection.begin(), c.selection.end()};
}

// The commands reach the cell while its menu is up: bound for that time
// only, so cells never collect handlers.
class bound_commands {
 public:
  explicit bound_commands(zvr_playlistitem& cell) : cell_(cell) {
    // Binds the whole id range, both ends included. A command whose id lies outside menu_trigger
    // to menu_change_text would show in the menu but never reach on_menu_event.
    cell_.Bind(wxEVT_MENU, &zvr_playlistitem::on_menu_event, &cell_, zvr_playlistitem::menu_trigger,
               zvr_playlistitem::menu_change_text);
  }
  ~bound_commands() {
    // Unbind finds the handler by the same event type, method, sink and id range, so these
    // arguments must stay identical to those of Bind; otherwise the handler stays on the cell.
    cell_.Unbind(wxEVT_MENU, &zvr_playlistitem::on_menu_event, &cell_, zvr_playlistitem::menu_trigger,
                 zvr_playlistitem::menu_change_text);
  }
  // A copy would unbind the same handler a second time.
  bound_commands(const bound_commands&) = delete;
  bound_commands& operator=(const bound_commands&) = delete;

 private:
  // Held by reference, so the cell must outlive this object.
  zvr_playlistitem& cell_;
};

}  // namespace

// Builds a fresh menu on each call and hands it to the caller. It reads no cell state: the same
// entries appear whatever the cell's type.
std::unique_ptr<wxMenu> zvr_playlistitem::build_context_menu() const {
  auto menu = std::make_unique<wxMenu>();
  append_all(*menu, {menu_trigger, menu_fade, menu_clear_column, menu_auto_step, menu_timeline, menu_stop_timeline,
                     menu_clear});
  menu->AppendSeparator();
  append_all(*menu, {menu_copy, menu_paste});
  menu->AppendSeparator();
  // The submenus are plain pointers because AppendSubMenu gives them to the parent menu, which
  // deletes them with itself.
  auto* io = new wxMenu;
  append_all(*io, {menu_io_command, menu_dmx, menu_midi, menu_keystone});
  menu->AppendSubMenu(io, wxGetTranslation("IO Command"), wxGetTranslation("Commands that send / load / trigger"));
  auto* conditions = new wxMenu;
  append_all(*conditions, {menu_time_condition, menu_date_condition});
  menu->AppendSubMenu(conditions, wxGetTranslation("Conditions"),
                      wxGetTranslation("Commands that jump depending on date or time"));
  menu->AppendSeparator();
  auto* grid = new wxMenu;
  append_all(*grid, {menu_insert_cell, menu_remove_cell, menu_insert_cue, menu_remove_cue, menu_insert_column,
                     menu_remove_column});
  menu->AppendSubMenu(grid, wxGetTranslation("Change playlist"), wxGetTranslation("Add / remove playlist cels"));
  menu->AppendSeparator();
  append_all(*menu, {menu_color, menu_change_text});
  return menu;
}

void zvr_playlistitem::show_context_menu() {
  if (container) {
    const zvr_wptr<zvr_playlistitem> self(this);
    // A cell already in the selection leaves it alone, so with five cells selected a right click
    // on one of them still acts on all five.
    if (container->selection.count(self) == 0) container->show_item_properties(self);
  }
  const std::unique_ptr<wxMenu> menu = build_context_menu();
  // Declared after the menu and so destroyed before it: the handlers are gone by the time the menu
  // is deleted.
  const bound_commands bound(*this);
  popup_context_menu(this, menu.get());
}

void zvr_playlistitem::on_menu_event(wxCommandEvent& event) { on_menu_command(event.GetId()); }

// Works in three stages: plain type changes, then commands that cope with a missing container
// themselves, then grid edits, which need one. Unknown ids fall through and do nothing.
void zvr_playlistitem::on_menu_command(int32_t id) {
  // A menu command must not let an error into the toolkit's event loop.
  try {
    if (const int32_t type = type_of_entry(id); type >= 0) {
      set_type_of_selection(type);
      return;
    }
    switch (id) {
      case menu_timeline: on_menu_timeline(); return;
      case menu_clear: on_menu_clear(); return;
      case menu_color: on_menu_color(); return;
      case menu_change_text: on_menu_change_text(); return;
      case menu_copy: copy_through_pressed_widget(); return;
      case menu_paste: paste_through_pressed_widget(); return;
      default: break;
    }
    if (!container) return;
    switch (id) {
      // The three flags are insert, whole cue and whole column. With both of the last two false
      // the edit concerns the single cell: true, false, false inserts a cell, while false, false,
      // true removes a column.
      case menu_insert_cell: container->insert_or_remove(column, cue, true, false, false); break;
      case menu_remove_cell: container->insert_or_remove(column, cue, false, false, false); break;
      case menu_insert_cue: container->insert_or_remove(column, cue, true, true, false); break;
      case menu_remove_cue: container->insert_or_remove(column, cue, false, true, false); break;
      case menu_insert_column: container->insert_or_remove(column, cue, true, false, true); break;
      case menu_remove_column: container->insert_or_remove(column, cue, false, false, true); break;
      default: break;
    }
  } catch (const std::exception& e) {
    log_error(wxString("Playlist cell command: ") + e.what());
  }
}

// Without a container there is no selection, panel or checkpoint, so only this cell changes.
void zvr_playlistitem::set_type_of_selection(int32_t type) {
  if (!container) {
    set_type(type);
    return;
  }
  {
    // The braces matter: the guard must be gone before checkpoint_if_enabled runs below, so that
    // the checkpoint is taken outside it, once for the whole selection.
    const zvr_undo_detail::restore_guard one_step;
    // Each cell becomes the edited one in turn, so the panel ends on the last.
    for (const zvr_wptr<zvr_playlistitem>& cell : selected_cells(*container)) {
      // The type is set before the panel is shown, so the panel finds the cell with its new type.
      cell->set_type(type);
      container->show_item_properties(cell);
    }
  }
  container->checkpoint_if_enabled();
}

void zvr_playlistitem::on_menu_timeline() {
  // The timeline's new curve is a group of its own that undo passes over.
  const zvr_undo_group_scope group(1);
  set_type_of_selection(playlistitem_timeline);
}

// Resets every selected cell under one guard and then makes one checkpoint, as
// set_type_of_selection does, but without moving the properties panel from cell to cell.
void zvr_playlistitem::on_menu_clear() {
  if (!container) {
    reset();
    return;
  }
  {
    const zvr_undo_detail::restore_guard one_step;
    for (const zvr_wptr<zvr_playlistitem>& cell : selected_cells(*container)) cell->reset();
  }
  container->checkpoint_if_enabled();
}
