/*
 * Builds the input and output settings window: a notebook of six pages, with controls tied to
 * their handlers by a static event table. The constructor works in a fixed order: it creates the
 * controls, initialises them, lays them out, fills the lists and then plays the remembered device
 * through the same handler a click would use. Keys are handed to the callbacks in links_ or,
 * through receive, to the global keyboard device. commit_event_map runs before a page change and
 * again in the destructor, so both ways of leaving the events page pass through it.
 */
#include "io/io_settings_dialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/gdicmn.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/config.h"
#include "core/singleton.h"
#include "io/io_keyboard.h"
#include "widgets/osc_example_addresses.h"

namespace {

namespace id = zvr_iodialog_id;

// wxGetTranslation gives back the text itself when the catalogue has no entry for it, so the
// English wording doubles as key and fallback.
wxString tr(const char* text) { return wxGetTranslation(text); }

// wxTAB_TRAVERSAL lets the Tab key move between the controls of the page. Without an explicit id
// wxWidgets assigns one.
wxPanel* make_page(wxWindow* notebook, wxWindowID window_id = wxID_ANY) {
  return new wxPanel(notebook, window_id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
}

// The style lacks wxCB_READONLY, so the lists are suggestions: the operator can type a time of 350
// although no preset offers it.
wxComboBox* make_combo(wxWindow* parent, wxWindowID window_id) {
  return new wxComboBox(parent, window_id, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                        wxCB_DROPDOWN);
}

void fill(wxComboBox* box, const wxArrayString& items) {
  // Cleared first, so that filling a box a second time replaces its entries instead of appending
  // duplicates.
  box->Clear();
  box->Append(items);
}

}  // namespace

// Command events climb from a control to its parents, so an entry with wxID_ANY answers for every
// control of that kind on any page unless a nearer handler takes the event. A slider added
// anywhere in the dialog would reach on_latency_moved, and a new combo box
// on_action_field_changed. A single slider movement can raise several of the scroll events, so
// on_latency_moved has to cope with repeated calls.
wxBEGIN_EVENT_TABLE(zvr_IOdialog, wxDialog)
  EVT_CHOICE(id::device_choice, zvr_IOdialog::on_choose_device)
  EVT_LIST_BEGIN_LABEL_EDIT(wxID_ANY, zvr_IOdialog::on_row_label_edit_begins)
  EVT_LIST_END_LABEL_EDIT(wxID_ANY, zvr_IOdialog::on_row_label_edit_ended)
  EVT_LIST_ITEM_DESELECTED(wxID_ANY, zvr_IOdialog::on_row_deselected)
  EVT_LIST_ITEM_FOCUSED(wxID_ANY, zvr_IOdialog::on_row_focused)
  EVT_LIST_ITEM_SELECTED(wxID_ANY, zvr_IOdialog::on_row_selected)
  EVT_BUTTON(id::line_up, zvr_IOdialog::on_line_up)
  EVT_BUTTON(id::line_down, zvr_IOdialog::on_line_down)
  EVT_BUTTON(id::add_line, zvr_IOdialog::on_add_line)
  EVT_BUTTON(id::delete_lines, zvr_IOdialog::on_delete_lines)
  EVT_BUTTON(id::copy_line, zvr_IOdialog::on_copy_line)
  EVT_BUTTON(id::reindex, zvr_IOdialog::on_reindex)
  EVT_BUTTON(id::clear_all, zvr_IOdialog::on_clear_all)
  EVT_BUTTON(id::load_map, zvr_IOdialog::on_load_map)
  EVT_BUTTON(id::insert_map, zvr_IOdialog::on_insert_map)
  EVT_BUTTON(id::save_map, zvr_IOdialog::on_save_map)
  EVT_BUTTON(id::save_map_html, zvr_IOdialog::on_save_map_html)
  EVT_BUTTON(id::learn, zvr_IOdialog::on_learn)
  EVT_CHOICE(id::event_suggestion, zvr_IOdialog::on_event_suggestion)
  EVT_CHOICE(id::io_map, zvr_IOdialog::on_io_map_chosen)
  EVT_COMBOBOX(wxID_ANY, zvr_IOdialog::on_action_field_changed)
  EVT_CHECKBOX(id::show_console, zvr_IOdialog::on_show_script_console)
  EVT_BUTTON(id::apply, zvr_IOdialog::on_apply_line)
  EVT_CHECKBOX(id::open_artnet, zvr_IOdialog::on_open_artnet)
  EVT_BUTTON(id::connect_artnet, zvr_IOdialog::on_connect_artnet)
  EVT_CHECKBOX(id::open_citp, zvr_IOdialog::on_open_citp)
  EVT_BUTTON(id::citp_library, zvr_IOdialog::on_browse_citp_library)
  EVT_BUTTON(id::patch_file, zvr_IOdialog::on_browse_patch_file)
  EVT_CHOICE(id::audio_device, zvr_IOdialog::on_audio_device_chosen)
  EVT_CHOICE(id::audio_input_device, zvr_IOdialog::on_audio_device_chosen)
  EVT_COMMAND_SCROLL_TOP(wxID_ANY, zvr_IOdialog::on_latency_moved)
  EVT_COMMAND_SCROLL_BOTTOM(wxID_ANY, zvr_IOdialog::on_latency_moved)
  EVT_COMMAND_SCROLL_LINEUP(wxID_ANY, zvr_IOdialog::on_latency_moved)
  EVT_COMMAND_SCROLL_LINEDOWN(wxID_ANY, zvr_IOdialog::on_latency_moved)
  EVT_COMMAND_SCROLL_PAGEUP(wxID_ANY, zvr_IOdialog::on_latency_moved)
  EVT_COMMAND_SCROLL_PAGEDOWN(wxID_ANY, zvr_IOdialog::on_latency_moved)
  EVT_COMMAND_SCROLL_THUMBTRACK(wxID_ANY, zvr_IOdialog::on_latency_moved)
  EVT_COMMAND_SCROLL_THUMBRELEASE(wxID_ANY, zvr_IOdialog::on_latency_moved)
  EVT_COMMAND_SCROLL_CHANGED(wxID_ANY, zvr_IOdialog::on_latency_moved)
  EVT_BUTTON(id::reopen_audio, zvr_IOdialog::on_reopen_audio)
  EVT_NOTEBOOK_PAGE_CHANGED(id::notebook, zvr_IOdialog::on_page_changed)
  EVT_NOTEBOOK_PAGE_CHANGING(id::notebook, zvr_IOdialog::on_page_changing)
  EVT_KEY_DOWN(zvr_IOdialog::on_key_down)
  EVT_KEY_UP(zvr_IOdialog::on_key_up)
wxEND_EVENT_TABLE()

const wxArrayString& zvr_IOdialog::action_names() {
  // Built at the first call and kept, so the names stay in the language that was active then.
  static const wxArrayString names = [] {
    wxArrayString a;
    // Added in type order without gaps, which makes the position in the list equal to the action
    // type number.
    for (int32_t type = 0; type < io_action_count; ++type) a.Add(wxGetTranslation(io_action_name(type)));
    return a;
  }();
  return names;
}

const wxArrayString& zvr_IOdialog::time_presets() {
  static const wxArrayString presets = [] {
    wxArrayString a;
    // Kept as text because the combo box takes strings; the order here is the order in the
    // drop-down.
    for (const char* t : {"0", "10", "100", "200", "500", "1000", "2000", "10000"}) a.Add(t);
    return a;
  }();
  return presets;
}

const wxArrayString& zvr_IOdialog::value_presets() {
  static const wxArrayString presets = [] {
    wxArrayString a;
    for (const char* v : {"10.0", "2.0", "1.0", "0.5", "0.1", "0.0", "-0.1"}) a.Add(v);
    return a;
  }();
  return presets;
}

zvr_IOdialog::zvr_IOdialog(wxWindow* parent, wxWindowID window_id, const wxString& title,
                           const wxPoint& position, const wxSize& size, const t_iodialog_links& links)
    : wxDialog(parent, window_id, title, position, size, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      links_(links) {
  // Pages are made last to first, as the notebook's children.
  notebook = new wxNotebook(this, id::notebook);
  wii_page = make_page(notebook);
  audio_page = make_page(notebook);
  midi_page = make_page(notebook);
  osc_page = new wxScrolledWindow(notebook, id::osc_page, wxDefaultPosition, wxDefaultSize,
                                  wxTAB_TRAVERSAL | wxNO_BORDER | wxHSCROLL | wxVSCROLL);
  dmx_page = make_page(notebook, id::dmx_page);
  events_page = make_page(notebook);

  create_events_page();
  create_settings_pages();
  // The standard ids bring the stock labels and the closing behaviour of wxDialog, so neither
  // button needs an entry in the event table.
  button_ok = new wxButton(this, wxID_OK);
  button_cancel = new wxButton(this, wxID_CANCEL);


  // Only a starting value; the remembered device replaces it further down.
  device_choice->SetSelection(0);
  // A height of -1 keeps the button's natural height; just the width has a lower bound.
  button_learn->SetMinSize(wxSize(100, -1));
  // Room for a letter's key text with both modifiers, by the field's own font.
  key_field->SetMinSize(
      wxSize(key_field->GetSizeFromTextSize(key_field->GetTextExtent("(shift+)(ctrl+)a").GetWidth()).GetWidth(), -1));
  button_learn->SetToolTip(tr("Press Button to Learn"));
  suggestion_choice->SetToolTip(tr("Event suggestions"));
  // The editor enables both for a device with more than one map.
  io_map_label->Enable(false);
  io_map_choice->Enable(false);

  init_settings_pages();

  layout_events_page();
  layout_settings_pages();
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(button_ok, 0, wxALL, 5);
  buttons->Add(button_cancel, 0, wxALL, 5);
  auto* column = new wxBoxSizer(wxVERTICAL);
  // Proportion 1 gives the notebook all extra height when the dialog grows, while the button row
  // keeps its own.
  column->Add(notebook, 1, wxEXPAND);
  column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
  SetSizer(column);
  // The order of these calls sets the order of the tabs, whatever order the pages were created in.
  // The first page added is the one shown at the start.
  notebook->AddPage(events_page, tr("DMX/MIDI/Keyboard Events"));
  notebook->AddPage(dmx_page, tr("DMX/Art-Net"));
  notebook->AddPage(osc_page, tr("OSC"));
  notebook->AddPage(midi_page, tr("MIDI/Generators"));
  notebook->AddPage(audio_page, tr("Audio Devices"));
  notebook->AddPage(wii_page, tr("Wii"));
  // The OSC page shows whole where the screen has room; beyond that it scrolls.
  if (wxSizer* osc = osc_page->GetSizer()) {
    const wxSize need = osc->CalcMin();
    const wxRect screen = wxGetClientDisplayRect();
    // Multiplying before dividing matters in integers, as 9 / 10 alone would be 0. On a client
    // area of 1920 by 1040 the page asks for at most 1728 by 780.
    osc_page->SetMinSize(wxSize(std::min(need.x, screen.width * 9 / 10), std::min(need.y, screen.height * 3 / 4)));
  }
  // Takes the window's minimum size from the sizers, so it has to follow the minimum set for the
  // OSC page. Centring comes last because it needs the final size.
  column->SetSizeHints(this);
  Fit();
  Layout();
  Centre(wxBOTH);

  fill_audio_choices();

  fill(receiver_box, [] {
    wxArrayString a;
    for (const wchar_t* address : osc_address_examples) a.Add(address);
    return a;
  }());
  // The entries go in unsorted, so a selection index in this box is still the action type.
  fill(type_box, action_names());
  fill(time_box, time_presets());
  fill(value_box, value_presets());

  // The remembered device, chosen as the operator would; one outside the
  // choice leaves it without a selection and no device current.
  {
    SingletonAccessor<zvr_config> cfg;
    const int last = cfg->get_int("/io/dialogsettings/", "lastopen", 0);
    // The choice has six entries, so 0 to 5 are accepted; a stored 6 or -1 ends up as wxNOT_FOUND.
    device_choice->SetSelection(last >= 0 && last < static_cast<int>(device_choice->GetCount()) ? last
                                                                                                 : wxNOT_FOUND);
  }
  // SetSelection raises no event, so one is built by hand with the fields a real choice would
  // carry and given straight to the handler.
  wxCommandEvent choose(wxEVT_CHOICE, id::device_choice);
  choose.SetEventObject(device_choice);
  choose.SetInt(device_choice->GetSelection());
  choose.SetString(device_choice->GetStringSelection());
  on_choose_device(choose);

  init_network_settings();

  // The char hook sees a key before the focused control does, which the learning mode depends on.
  // The destructor undoes this binding with the same arguments.
  Bind(wxEVT_CHAR_HOOK, &zvr_IOdialog::on_char_hook, this);

  {
    SingletonAccessor<zvr_config> cfg;
    citp_library_field->SetValue(cfg->get_string("/io/dmx/artnet/", "citp_footage_library_base_dir", ""));
  }

  const int wii = device_choice->FindString("Wii", true);
  // The entry is renamed rather than removed, so Timer and Tuio keep positions 4 and 5 and a
  // stored "lastopen" still points at the same device.
  if (wii != wxNOT_FOUND) device_choice->SetString(static_cast<unsigned>(wii), "---");

  disable_unavailable_settings();

  // Registered as the last step, so receive is not called on a half-built dialog; the destructor
  // takes the registration back.
  mutual_receiver_register_for_receiving();
}

zvr_IOdialog::~zvr_IOdialog() {
  // Has to come before lines is emptied, and while the controls still exist: the child windows are
  // destroyed later, by the base class.
  commit_event_map();
  lines.clear();
  Unbind(wxEVT_CHAR_HOOK, &zvr_IOdialog::on_char_hook, this);
  mutual_receiver_unregister();
}

// Passes the key to the keyboard device as a copy, so nothing done with it reaches the sender's
// event. Without a keyboard device the key is dropped; the result is 0 either way.
int32_t zvr_IOdialog::receive(zvr_wxkeyevent& event) {
  if (g_iokeyboard) {
    const zvr_wxkeyevent copy(event);
    g_iokeyboard->on_key(copy);
  }
  return 0;
}

void zvr_IOdialog::on_page_changed(wxBookCtrlEvent& event) { event.Skip(); }

// Runs while the old page is still showing, so its edits are committed before the switch. Nothing
// here vetoes the change, and Skip lets the notebook carry on with it.
void zvr_IOdialog::on_page_changing(wxBookCtrlEvent& event) {
  commit_event_map();
  event.Skip();
}

// Key events do not climb to parent windows, so this sees just the keys sent to the dialog itself.
// Keys typed in a child control come through on_char_hook instead. An empty callback swallows the
// key, as the event is not skipped.
void zvr_IOdialog::on_key_down(wxKeyEvent& event) {
  if (links_.key_down) links_.key_down(event);
}

void zvr_IOdialog::on_key_up(wxKeyEvent& event) {
  if (links_.key_up) links_.key_up(event);
}

// A char hook event reports a press and has no counterpart for the release, so key_up is called
// right after key_down and the receiver gets a complete stroke. Learning counts only while the
// keyboard is the current device; if another device is selected, typing goes on to the focused
// control as usual.
void zvr_IOdialog::on_char_hook(wxKeyEvent& event) {
  // Asked before the key is handed on: the device may take it as the answer.
  const bool learning = g_iokeyboard && current_device == g_iokeyboard && g_iokeyboard->is_learning();
  // Copies: the canvas's handlers mark what they get as skipped, which would
  // pass the key on to the focused control even while learning.
  if (links_.key_down) {
    wxKeyEvent copy(event);
    links_.key_down(copy);
  }
  if (links_.key_up) {
    wxKeyEvent copy(event);
    links_.key_up(copy);
  }
  // The focused control still gets the key, except the one the keyboard is
  // learning: that key is the operator's answer to "Learn", not typing (an
  // arrow would move the list to another line, a letter land in a field).
  event.Skip(!learning);
}

void zvr_IOdialog::create_events_page() {
  wxPanel* p = events_page;
  wxArrayString devices;
  // The position in this list is what the constructor restores from "lastopen": 2 selects
  // Keyboard. Inserting a device in the middle would shift the meaning of stored numbers, so a new
  // one belongs at the end.
  for (const char* d : {"DMX", "Midi", "Keyboard", "Wii", "Timer", "Tuio"}) devices.Add(tr(d));
  device_choice = new wxChoice(p, id::device_choice, wxDefaultPosition, wxDefaultSize, devices);
  // wxLC_EDIT_LABELS is what makes the list raise the two label-edit events of the event table.
  event_list = new wxListCtrl(p, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxLC_EDIT_LABELS);
  button_up = new wxButton(p, id::line_up, tr("^"));
  button_down = new wxButton(p, id::line_down, tr("v"));
  button_add = new wxButton(p, id::add_line, tr("+"));
  button_delete = new wxButton(p, id::delete_lines, tr("-"));
  button_copy = new wxButton(p, id::copy_line, tr("Copy"));
  button_reindex = new wxButton(p, id::reindex, tr("Re-Index"));
  button_clear_all = new wxButton(p, id::clear_all, tr("Clear All"));
  button_load = new wxButton(p, id::load_map, tr("Load"));
  button_insert = new wxButton(p, id::insert_map, tr("Insert"));
  button_save = new wxButton(p, id::save_map, tr("Save"));
  button_save_html = new wxButton(p, id::save_map_html, tr("Save HTML"));
  button_learn = new wxButton(p, id::learn, tr("Learn"));
  key_field = new wxTextCtrl(p, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_CENTRE);
  // Both choices start with one blank entry instead of an empty list.
  const wxString one_empty[] = {wxEmptyString};
  suggestion_choice = new wxChoice(p, id::event_suggestion, wxDefaultPosition, wxDefaultSize, 1, one_empty);
  io_map_label = new wxStaticText(p, wxID_ANY, tr("IO Map(r)"));
  io_map_choice = new wxChoice(p, id::io_map, wxDefaultPosition, wxDefaultSize, 1, one_empty);
  receiver_label = new wxStaticText(p, wxID_ANY, tr("Receiver"));
  receiver_box = make_combo(p, id::receiver);
  type_label = new wxStaticText(p, wxID_ANY, tr("Type"));
  type_box = make_combo(p, wxID_ANY);
  time_label = new wxStaticText(p, wxID_ANY, tr("Time"));
  time_box = make_combo(p, id::time);
  value_label = new wxStaticText(p, wxID_ANY, tr("Value"));
  value_box = make_combo(p, id::value);
  // wxWANTS_CHARS lets the editor receive Tab and Enter, which the dialog would otherwise use for
  // navigation and its default button.
  script_editor = new wxRichTextCtrl(p, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                     wxRE_MULTILINE | wxWANTS_CHARS | wxHSCROLL);
  show_console_check = new wxCheckBox(p, id::show_console, tr("Show Javascript Console"));
  button_apply = new wxButton(p, id::apply, tr("Apply"));
}

// Arranges controls that create_events_page has already made as children of the page, so it must
// run after it. The nested sizers need no delete: each belongs to the one it is added to, and the
// outermost to the page.
void zvr_IOdialog::layout_events_page() {
  wxPanel* p = events_page;

  auto* events_box = new wxStaticBoxSizer(wxVERTICAL, p, tr("Events"));
  events_box->Add(device_choice, 0, wxALL, 5);
  events_box->Add(event_list, 1, wxEXPAND);
  // Three rows of four cells, filled row by row: up, down, add and delete; then copy, re-index, a
  // gap and clear all; then load, insert, save and save HTML.
  auto* small_buttons = new wxGridSizer(3, 4, 5, 5);
  for (wxButton* b : {button_up, button_down, button_add, button_delete, button_copy, button_reindex})
    small_buttons->Add(b, 0, wxALL, 2);
  // This spacer takes the seventh cell and pushes Clear All into the last column; without it the
  // buttons after it would each move one place left.
  small_buttons->Add(10, 10);
  small_buttons->Add(button_clear_all, 0, wxALL, 2);
  for (wxButton* b : {button_load, button_insert, button_save, button_save_html}) small_buttons->Add(b, 0, wxALL, 2);
  events_box->Add(small_buttons, 0, wxALIGN_CENTER_HORIZONTAL);

  auto* settings_box = new wxStaticBoxSizer(wxVERTICAL, p, tr("Event Settings"));
  auto* learn_row = new wxBoxSizer(wxHORIZONTAL);
  learn_row->Add(button_learn, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
  learn_row->Add(key_field, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
  learn_row->Add(suggestion_choice, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  learn_row->Add(io_map_label, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  learn_row->Add(io_map_choice, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  settings_box->Add(learn_row, 0, wxEXPAND);

  auto* action_box = new wxStaticBoxSizer(wxHORIZONTAL, p, tr("Do Action"));
  auto* action_grid = new wxFlexGridSizer(4, 2, 5, 5);
  // Columns count from 0, so it is the combo boxes that widen with the window while the labels
  // keep their width.
  action_grid->AddGrowableCol(1);
  const std::pair<wxStaticText*, wxComboBox*> rows[] = {
      {receiver_label, receiver_box}, {type_label, type_box}, {time_label, time_box}, {value_label, value_box}};
  // Each pass adds one label and one box, which fills a row of the two-column grid; the order of
  // the pairs is the order on screen.
  for (const auto& [label, box] : rows) {
    action_grid->Add(label, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    action_grid->Add(box, 0, wxALL | wxEXPAND, 5);
  }
  action_box->Add(action_grid, 1, wxEXPAND);
  settings_box->Add(action_box, 0, wxEXPAND);

  auto* script_box = new wxStaticBoxSizer(wxVERTICAL, p, tr("Do Script"));
  // The editor gets the spare height of this box, and the box in turn gets that of the settings
  // column.
  script_box->Add(script_editor, 1, wxEXPAND);
  script_box->Add(show_console_check, 0, wxALL, 2);
  settings_box->Add(script_box, 1, wxEXPAND);
  settings_box->Add(button_apply, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 2);
  // An empty strip 500 wide, which keeps the settings column from becoming narrower than that.
  settings_box->Add(500, 20);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // With proportion 0 the event list keeps its minimum width, and any extra width goes to the
  // settings beside it.
  row->Add(events_box, 0, wxEXPAND);
  row->Add(settings_box, 1, wxEXPAND);
  p->SetSizer(row);
}
