// Pages 2 to 6 of the IO settings dialog: the controls, their layout and
// what the constructor sets on them. The opener's reading and writing of
// their keys is io_settings_pages_keys.cpp.
#include <algorithm>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/config.h"
#include "core/singleton.h"
#include "io/io_settings_dialog.h"
#include "io/io_settings_pages.h"

namespace {

namespace id = zvr_iodialog_id;

// The English text is also the key into the message catalogue: wxGetTranslation returns it
// unchanged when no translation is loaded, so editing a literal detaches it from its translation.
wxString tr(const char* text) { return wxGetTranslation(text); }

// The name the OSC box titles give as an example of a remote control.
constexpr const char* remote_control_example = "a tablet remote";

// The new control becomes a child of `parent`, which destroys it; the dialog's members are plain
// pointers that nobody deletes. The same holds for the other helpers here.
wxStaticText* label(wxWindow* parent, const char* text) { return new wxStaticText(parent, wxID_ANY, tr(text)); }

// Without a window_id the box gets wxID_ANY. Only "Open Art-Net" and "Open CITP" pass an id of
// their own.
wxCheckBox* check(wxWindow* parent, const char* text, wxWindowID window_id = wxID_ANY) {
  return new wxCheckBox(parent, window_id, tr(text));
}

wxTextCtrl* field(wxWindow* parent, long style = 0) {
  return new wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, style);
}

// Only the OSC sending ports step with the arrow keys.
wxSpinCtrl* spin(wxWindow* parent, const char* text, int minimum, int maximum, bool arrow_keys = false) {
  // An empty text starts at the minimum: the COM port's "" gives 1, while "7000" gives 7000. The
  // number is needed besides the text because wxSpinCtrl takes both.
  const int initial = *text ? wxAtoi(text) : minimum;
  return new wxSpinCtrl(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, arrow_keys ? wxSP_ARROW_KEYS : 0,
                        minimum, maximum, initial);
}

// The entries are only suggestions. wxCB_DROPDOWN without wxCB_READONLY leaves the text editable,
// so any address can be typed and a stored one need not be in the list.
wxComboBox* host_box(wxWindow* parent, std::initializer_list<const char*> hosts) {
  wxArrayString items;
  for (const char* h : hosts) items.Add(h);
  return new wxComboBox(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, items, wxCB_DROPDOWN);
}

// The two halves are translated separately and the example between them is inserted as it stands.
// " )" as `end` gives a title that closes with "a tablet remote )". Blanks next to the example
// belong to the halves, so a translation has to keep them.
wxString osc_box_title(const char* begin, const char* end) {
  return tr(begin) + remote_control_example + tr(end);
}

// At least `width`, and never below what the control needs: a squeezed spin
// control loses its buttons.
void set_min_width(wxWindow* w, int width) { w->SetMinSize(wxSize(std::max(width, w->GetBestSize().x), -1)); }

}  // namespace

// Has to run before the other methods here, since they dereference the controls made in it, and
// after the pages exist, since those are the parents. The order of creation within a page is also
// the Tab order, so a control moved here moves for keyboard users, while its place on screen comes
// from layout_settings_pages.
void zvr_IOdialog::create_settings_pages() {
  // Page 2 "DMX/Art-Net".
  wxWindow* p = dmx_page;
  log_dmx_input_check = check(p, "Log DMX Input");
  enttec_label = label(p, "Enttec");
  enttec_check = check(p, "Enttec DMX USB Pro (r)");
  // init_network_settings builds its checkbox event with this same id, so the two have to stay
  // equal.
  open_artnet_check = check(p, "Open Art-Net", id::open_artnet);
  network_card_label = label(p, "Network Card");
  network_card_choice = new wxChoice(p, wxID_ANY);
  receive_local_check = check(p, "Receive local");
  subnet_label = label(p, "Subnet");
  // The initial numbers on these pages hold only until io_settings_load replaces them with the
  // stored value or the key's own default. With nothing stored, First Universe goes from 0 to 1,
  // Layer Count from 64 to 8 and DMX Channels per Layer from 512 to 20. A changed default
  // therefore belongs in the key table, while the ranges are set here.
  subnet_spin = spin(p, "0", 0, 15);
  first_universe_label = label(p, "First Universe");
  first_universe_spin = spin(p, "0", 0, 15);
  universe_count_label = label(p, "Universe Count");
  // At least one universe and at most four; zero cannot be entered.
  universe_count_spin = spin(p, "1", 1, 4);
  button_connect = new wxButton(p, id::connect_artnet, tr("Connect"));
  artnet_names_label = label(p, "Art-Net Short Name / Art-Net Long Name");
  short_name_field = field(p);
  long_name_field = field(p);
  open_citp_check = check(p, "Open CITP (rps)", id::open_citp);
  fixture_mode_check = check(p, "Fixture Mode (r)");
  citp_library_label = label(p, "CITP Footage Library Base Path");
  citp_library_field = field(p);
  button_citp_library = new wxButton(p, id::citp_library, "...");
  citp_name_label = label(p, "CITP Name (r)");
  citp_name_field = field(p);
  citp_port_label = label(p, "CITP TCP Port (r)");
  citp_port_spin = spin(p, "60000", 0, 65535);
  layer_count_label = label(p, "Layer Count (r)");
  layer_count_spin = spin(p, "64", 0, 64);
  ultra_mode_check = check(p, "Ultra-Mode ( With Master control )");
  dmx_channels_label = label(p, "DMX Channels per Layer (r)");
  dmx_channels_spin = spin(p, "512", 0, 512);
  ecue_check = check(p, "Start e:cue DMX to Butler Output");
  ecue_line = new wxStaticLine(p, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL);
  patch_file_label = label(p, "Patchelor Filename");
  patch_file_field = field(p);
  button_patch_file = new wxButton(p, id::patch_file, "...");

  // Page 3 "OSC".
  p = osc_page;
  osc_receive_check = check(p, "Receive OSC(r)(s)(p)");
  listen_port_label = label(p, "Listen on port");
  listen_port_spin = spin(p, "7000", 1024, 65535);
  log_received_check = check(p, "Log received data");
  rs232_connect_check = check(p, "Connect on start (r)");
  com_port_label = label(p, "Com Port");
  com_port_spin = spin(p, "", 1, 64);
  translate_int_check = check(p, "Translate Integer Range ( 0..65535, Creston etc )");
  osc_send_check = check(p, "Send OSC(s)(p)");
  send_port_label = label(p, "To Port");
  // Sending and reply ports both start at 7000 here, but their keys default to 7001 and 7002, so
  // with nothing stored they differ from each other and from the listening port 7000.
  send_port_spin = spin(p, "7000", 1024, 65535, true);
  send_host_label = label(p, "To host/subnet");
  send_host_box = host_box(p, {"10.0.0.2", "192.168.0.10", "192.168.0.255"});
  filter_label = label(p, "Filter string");
  // Multi-line because the filter holds one rule per line, as its tooltip shows.
  filter_field = field(p, wxTE_MULTILINE);
  timesync_check = check(p, "Broadcast And Receive Time Over OSC(r)(s)");
  broadcast_host_label = label(p, "To host/subnet");
  broadcast_box = host_box(p, {"192.168.0.255"});
  forward_io_check = check(p, "Forward IO Events");
  send_replies_check = check(p, "Send OSC command replies");
  reply_host_label = label(p, "To host/subnet");
  reply_host_box = host_box(p, {"10.0.0.2", "192.168.0.10", "192.168.0.255"});
  reply_port_label = label(p, "To Port");
  reply_port_spin = spin(p, "7000", 1024, 65535, true);

  // Page 4 "MIDI/Generators".
  p = midi_page;
  // wxLB_MULTIPLE lets several devices be active at once. io_settings_load also depends on it:
  // with this style each SetSelection adds a row, whereas in a single-selection list it would
  // replace the one before.
  midi_device_list = new wxListBox(p, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_MULTIPLE);
  midi_line = new wxStaticLine(p, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL);
  translate_note_check = check(p, "Translate NoteOn/NoteOff");
  motor_fader_check = check(p, "Send Midi to Motor Fader");
  sync_mtc_check = check(p, "Sync Time to MTC(r)");
  timecode_playlist_check = check(p, "Send Timecode to Playlist(r)");
  audio_analyzer_check = check(p, "Open Audio Analyzer(r)(p)");
  analyzer_channels_label = label(p, "Number of Channels(r)");
  analyzer_channels_spin = spin(p, "4", 2, 256);
  show_beat_loop_check = check(p, "Show beat loop(r)");
  // The position of an entry is what the configuration stores: 0 is Automatic, 1 Manual, 2 Midi
  // Sync. Reordering them, or inserting one before the end, would change the meaning of stored
  // settings.
  const wxString beat_types[] = {tr("Automatic"), tr("Manual"), tr("Midi Sync")};
  // The 3 is the number of entries in beat_types and has to follow it. The 1 with
  // wxRA_SPECIFY_COLS means one column, so the buttons stand below each other.
  beat_detection_radio = new wxRadioBox(p, wxID_ANY, tr("Beat Detection Type(r)"), wxDefaultPosition, wxDefaultSize,
                                        3, beat_types, 1, wxRA_SPECIFY_COLS);

  // Page 5 "Audio Devices".
  p = audio_page;
  open_audio_label = label(p, "Open Audio (r)");
  audio_clock_check = check(p, "( Audio stream time is used as a very precise clock for video display, too. )");
  output_device_label = label(p, "Device");
  // The long entry gives the choice its width before the real names come.
  const wxString widest[] = {tr("Longest Audio Device Name You Can Imagine")};
  output_device_choice = new wxChoice(p, id::audio_device, wxDefaultPosition, wxDefaultSize, 1, widest);
  input_device_label = label(p, "IN Device");
  input_device_choice = new wxChoice(p, id::audio_input_device, wxDefaultPosition, wxDefaultSize, 1, widest);
  samplerate_label = label(p, "Samplerate");
  // One blank entry, so that init_settings_pages has an entry 0 to select.
  const wxString one_empty[] = {wxEmptyString};
  samplerate_choice = new wxChoice(p, wxID_ANY, wxDefaultPosition, wxDefaultSize, 1, one_empty);
  latency_label = label(p, "Latency");
  // Starts at 0 and runs to 1000 in single steps. The slider does no rounding itself; holding a
  // value to multiples of 5 is the job of latency_step.
  latency_slider = new wxSlider(p, wxID_ANY, 0, 0, 1000, wxDefaultPosition, wxDefaultSize,
                                wxSL_HORIZONTAL | wxSL_LABELS | wxSL_MIN_MAX_LABELS | wxSL_VALUE_LABEL);
  button_reopen = new wxButton(p, id::reopen_audio, tr("Reopen"));
  fade_label = label(p, "Audio Fade Behaviour");
  cascading_fade_check = check(p, "Use Cascading Fade");
  silent_clips_check = check(p, "Clips without Layers are silent");

  // Page 6 "Wii".
  open_wii_check = check(wii_page, "Open Wii Controller (r)");
}

// Sets what the constructors in create_settings_pages could not take: tooltips, minimum sizes and
// first selections. The selections are starting values, and io_settings_load may move the beat
// detection one afterwards. The minimum sizes count whenever the sizers lay out a page.
void zvr_IOdialog::init_settings_pages() {
  network_card_choice->SetToolTip(tr("Under OSX all Interfaces are used automatically"));
  receive_local_check->SetToolTip(
      tr("Receive Art-Net sent locally.\nUseful when working with console software.\nDo not use with Art-Net "
         "grabbers"));
  subnet_spin->SetToolTip(tr("Art-Net allows max. 16 Subnets"));
  first_universe_spin->SetToolTip(tr("Index of first universe"));
  universe_count_spin->SetToolTip(tr("Art-Net allows max. 16 universes,\n so first plus Count must not exceed 16"));
  // Asks for 60 pixels, but a control whose best width is 75 gets 75, so larger fonts or wider
  // buttons do not clip the numbers.
  for (wxWindow* w : {static_cast<wxWindow*>(subnet_spin), static_cast<wxWindow*>(first_universe_spin),
                      static_cast<wxWindow*>(universe_count_spin)})
    set_min_width(w, 60);
  fixture_mode_check->SetToolTip(tr("Translates 'active' in  /zvr/track/active\nRecommended for most Personalities."));
  const wxString library_tip = tr("Inside this library may be up to 255 Folders with\nup to 255 Media elements inside");
  citp_library_label->SetToolTip(library_tip);
  citp_name_label->SetToolTip(library_tip);
  // Room for a path. The field also grows with the dialog, since it stands in the growable column
  // of the CITP grid.
  set_min_width(citp_library_field, 400);
  citp_port_label->SetToolTip(tr("TCP Listening Port ( Not 4809! ). Must not interfere with other applications"));
  layer_count_label->SetToolTip(tr("Amount of layers. Check personality and console"));
  ultra_mode_check->SetToolTip(tr("Include master, track, cuelist and keystone"));
  dmx_channels_label->SetToolTip(tr("DMX channel count per layer. Check personality and console."));
  set_min_width(patch_file_field, 300);

  osc_receive_check->SetToolTip(tr("Check this to listen to OSC commands"));
  listen_port_spin->SetToolTip(tr("Port number to open. If you have a webserver port '80' may be in use already"));
  set_min_width(listen_port_spin, 80);
  set_min_width(com_port_spin, 50);
  const wxString send_tip = tr("Check this to send OSC commands. Be aware of network traffic issues.");
  osc_send_check->SetToolTip(send_tip);
  send_port_spin->SetToolTip(tr("The port you send to. Other applications must listen to this port."));
  set_min_width(send_port_spin, 80);
  const wxString host_tip = tr("Choose a range or type in your own. '255' defines subnets.");
  send_host_box->SetToolTip(host_tip);
  filter_field->SetToolTip(
      tr("OSC sending filter: (+,-,/),*token*,comment\n+,*translationX*,osc adresspatterns must contain "
         "'translationX'\n-,*speed*, osc adresspatterns must not contain 'speed'\n-,*position*, osc adresspatterns "
         "must not contain 'position'\n"));
  // Set directly and not through set_min_width, because this field needs a minimum height too: 150
  // pixels keep several rules visible at once.
  filter_field->SetMinSize(wxSize(300, 150));
  timesync_check->SetToolTip(tr("Check this to sync a pool of Zorvander programs.\nLowest IP will be master"));
  broadcast_box->SetToolTip(host_tip);
  forward_io_check->SetToolTip(tr("Enable this on the master\nbut not on the slaves"));
  send_replies_check->SetToolTip(send_tip);
  reply_host_box->SetToolTip(host_tip);
  reply_port_spin->SetToolTip(tr("The port you send your replies to."));
  set_min_width(reply_port_spin, 80);
  // A wxScrolled window does not scroll in a direction whose rate is zero. With 10 pixels a step
  // both ways, the boxes of this tall page stay reachable in a small dialog.
  osc_page->SetScrollRate(10, 10);

  // Each of these four controls already has an entry 0: the radio box its three types, the choices
  // their single placeholder. Selecting in an empty control would be an invalid index, so the
  // entries have to come first.
  beat_detection_radio->SetSelection(0);
  output_device_choice->SetSelection(0);
  input_device_choice->SetSelection(0);
  samplerate_choice->SetSelection(0);
}

// Fills the address list and brings the Art-Net controls into the state that belongs to the stored
// "open_artnet" value. This has to happen before io_settings_load, which looks up the stored
// address among the entries appended here.
void zvr_IOdialog::init_network_settings() {
  network_card_choice->Append(io_settings_network_addresses());
  {
    // The key table marks this key as not read by the opener, so this is where the check box gets
    // its stored value. The block ends the accessor's life before on_open_artnet runs.
    SingletonAccessor<zvr_config> cfg;
    open_artnet_check->SetValue(cfg->get_bool("/io/dmx/artnet/", "open_artnet", false));
  }
  // SetValue sends no event, so the handler would not learn of the loaded state. It is called
  // directly with an event made like a real click: the type, id and object of the check box, and 1
  // or 0 as the value that IsChecked reads.
  wxCommandEvent opened(wxEVT_CHECKBOX, id::open_artnet);
  opened.SetEventObject(open_artnet_check);
  opened.SetInt(open_artnet_check->GetValue() ? 1 : 0);
  on_open_artnet(opened);

  // The casts give the braced list a single element type; without them the different control
  // pointers would not deduce. Disabling only keeps the user out: the e:cue check box and the
  // patch file field are still loaded from their keys and written back on OK.
  for (wxWindow* w : {static_cast<wxWindow*>(ecue_check), static_cast<wxWindow*>(patch_file_label),
                      static_cast<wxWindow*>(patch_file_field), static_cast<wxWindow*>(button_patch_file),
                      static_cast<wxWindow*>(latency_slider)})
    w->Enable(false);
  // The node binds the configured address; the choice only carries it.
  network_card_label->Hide();
  // Hidden, not removed: io_settings_load still selects the stored address in it and
  // io_settings_store writes the selection back. A sizer skips hidden windows, so the Art-Net row
  // closes up without a gap.
  network_card_choice->Hide();
  network_card_choice->SetToolTip(tr("Under OSX all Interfaces are used automatically"));
}

// The stored values of these three controls stay intact, because loading and storing do not look
// at whether a control is enabled. On OK each writes back the value it shows.
void zvr_IOdialog::disable_unavailable_settings() {
  open_wii_check->Enable(false);
  rs232_connect_check->Enable(false);
  com_port_spin->Enable(false);
}

// Arranges the existing controls and creates none besides the static boxes. Each page gets one
// vertical column of titled boxes. SetSizer hands that column to the page, and every sizer owns
// the sizers added to it, so nothing here is deleted by hand. A control left out of its sizer
// would stay at the page's top left corner, over the others.
void zvr_IOdialog::layout_settings_pages() {
  // Page 2 "DMX/Art-Net".
  {
    wxWindow* p = dmx_page;
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* log_box = new wxStaticBoxSizer(wxVERTICAL, p, tr("Log DMX Input"));
    log_box->Add(log_dmx_input_check, 0, wxALL, 5);
    column->Add(log_box, 0, wxEXPAND);

    auto* devices_box = new wxStaticBoxSizer(wxVERTICAL, p, tr("DMX IO Devices"));
    // One row of two columns. Both columns are growable with equal weight, so extra width is
    // shared between them and the check box starts near the middle.
    auto* devices_grid = new wxFlexGridSizer(1, 2, 0, 0);
    devices_grid->AddGrowableCol(0);
    devices_grid->AddGrowableCol(1);
    devices_grid->Add(enttec_label, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    devices_grid->Add(enttec_check, 0, wxALL, 5);
    devices_box->Add(devices_grid, 0, wxEXPAND);
    column->Add(devices_box, 0, wxEXPAND);

    auto* artnet_box = new wxStaticBoxSizer(wxVERTICAL, p, tr("Art-Net"));
    auto* row1 = new wxBoxSizer(wxHORIZONTAL);
    // The list type is spelled out so that check boxes, labels, spin controls and the button all
    // convert to wxWindow*. The order in the list is the order from left to right.
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             open_artnet_check, network_card_label, network_card_choice, receive_local_check, subnet_label,
             subnet_spin, first_universe_label, first_universe_spin, universe_count_label, universe_count_spin,
             button_connect})
      row1->Add(w, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    auto* row2 = new wxBoxSizer(wxHORIZONTAL);
    row2->Add(artnet_names_label, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    row2->Add(short_name_field, 0, wxALL, 5);
    // Proportion 1 gives the long name all the width left over in the row; the short name keeps
    // its natural width.
    row2->Add(long_name_field, 1, wxALL, 5);
    artnet_box->Add(row1, 0, wxEXPAND);
    artnet_box->Add(row2, 0, wxEXPAND);
    column->Add(artnet_box, 0, wxEXPAND);

    auto* citp_box = new wxStaticBoxSizer(wxVERTICAL, p, tr("CITP"));
    // 6 rows of 3 make 18 cells, filled from left to right and top to bottom. Each source line
    // below fills one row. A new setting needs three cells and a higher row count, since the grid
    // is sized for exactly these.
    auto* citp_grid = new wxFlexGridSizer(6, 3, 10, 10);
    citp_grid->AddGrowableCol(1);
    auto add = [&](wxWindow* w) { citp_grid->Add(w, 0, wxALIGN_CENTER_VERTICAL | wxEXPAND); };
    // A blank 20 by 20 cell. Without it the next label would slide into the third column and every
    // later row would be shifted by one.
    auto empty = [&] { citp_grid->Add(20, 20); };
    // The comma operator evaluates from left to right, so the cells are added in the order they
    // are written.
    add(open_citp_check), add(fixture_mode_check), empty();
    add(citp_library_label), add(citp_library_field), add(button_citp_library);
    add(citp_name_label), add(citp_name_field), empty();
    add(citp_port_label), add(citp_port_spin), empty();
    add(layer_count_label), add(layer_count_spin), add(ultra_mode_check);
    add(dmx_channels_label), add(dmx_channels_spin), empty();
    citp_box->Add(citp_grid, 0, wxEXPAND | wxALL, 5);
    column->Add(citp_box, 0, wxEXPAND);

    auto* ecue_box = new wxStaticBoxSizer(wxHORIZONTAL, p, tr("e:cue DMX Video Output"));
    ecue_box->Add(ecue_check, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    ecue_box->Add(ecue_line, 0, wxALL | wxEXPAND, 5);
    ecue_box->Add(patch_file_label, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    ecue_box->Add(patch_file_field, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    ecue_box->Add(button_patch_file, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    column->Add(ecue_box, 0, wxEXPAND);
    p->SetSizer(column);
  }

  // Page 3 "OSC".
  {
    wxWindow* p = osc_page;
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Builds one titled row and appends it to the page, so the order of the calls is the order of
    // the boxes. `stretching` names the window that takes the spare width; nullptr matches none of
    // them, and then all keep their natural width.
    auto row_box = [&](const wxString& title, std::initializer_list<wxWindow*> windows, wxWindow* stretching) {
      auto* box = new wxStaticBoxSizer(wxHORIZONTAL, p, title);
      for (wxWindow* w : windows) box->Add(w, w == stretching ? 1 : 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
      column->Add(box, 0, wxEXPAND);
      return box;
    };
    row_box(osc_box_title("Receive OSC ( Needed for LAN based remote control eg. receiving DMX from e:cue, pure data, ",
                          " etc. )"),
            {osc_receive_check, listen_port_label, listen_port_spin, log_received_check}, nullptr);

    auto* rs232_box = new wxStaticBoxSizer(wxHORIZONTAL, p, tr("Receive OSC over RS232"));
    rs232_box->Add(rs232_connect_check, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    rs232_box->Add(com_port_label, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    rs232_box->Add(com_port_spin, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // A gap that sets the integer translation apart from the port controls.
    rs232_box->Add(20, 20);
    rs232_box->Add(translate_int_check, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    column->Add(rs232_box, 0, wxEXPAND);

    auto* send_box = new wxStaticBoxSizer(
        wxVERTICAL, p,
        osc_box_title("Send OSC ( Useful to sync a pool of Zorvander systems - NOT needed for eg. ", " )"));
    // 4 rows of 2 cells. Only the second column grows, which lets the filter field widen with the
    // dialog while the labels keep their width.
    auto* send_grid = new wxFlexGridSizer(4, 2, 0, 0);
    send_grid->AddGrowableCol(1);
    send_grid->Add(osc_send_check, 0, wxALL, 5);
    // Fills the cell beside the check box, so that the port label starts the second row and each
    // label stays next to its control.
    send_grid->Add(20, 20);
    send_grid->Add(send_port_label, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // The column is as wide as the filter field below, so the port and the host box line up at its
    // right edge.
    send_grid->Add(send_port_spin, 0, wxALL | wxALIGN_RIGHT, 5);
    send_grid->Add(send_host_label, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    send_grid->Add(send_host_box, 0, wxALL | wxALIGN_RIGHT, 5);
    send_grid->Add(filter_label, 0, wxALL, 5);
    send_grid->Add(filter_field, 0, wxALL | wxEXPAND, 5);
    send_box->Add(send_grid, 0, wxEXPAND);
    column->Add(send_box, 0, wxEXPAND);

    row_box(osc_box_title("Broadcast And Receive Time Over OSC ( Useful to time-sync a pool of Zorvander systems - "
                          "NOT needed for eg. ",
                          " )"),
            {timesync_check, broadcast_host_label, broadcast_box, forward_io_check}, broadcast_box);
    row_box(osc_box_title("OSC reply channel ( Reply to received osc commands. Needed for eg. ", " )"),
            {send_replies_check, reply_host_label, reply_host_box, reply_port_label, reply_port_spin}, nullptr);
    p->SetSizer(column);
  }

  // Page 4 "MIDI/Generators".
  {
    wxWindow* p = midi_page;
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* devices_box = new wxStaticBoxSizer(wxHORIZONTAL, p, tr("Midi Device Selection"));
    // The list takes all the width that the line and the check boxes leave. Together with the
    // proportion 1 of devices_box in the column, it also takes the page's spare height.
    devices_box->Add(midi_device_list, 1, wxALL | wxEXPAND, 5);
    devices_box->Add(midi_line, 0, wxALL | wxEXPAND, 5);
    auto* checks = new wxBoxSizer(wxVERTICAL);
    checks->Add(translate_note_check, 0, wxALL, 5);
    checks->Add(motor_fader_check, 0, wxALL | wxALIGN_RIGHT, 5);
    checks->Add(sync_mtc_check, 0, wxALL, 5);
    checks->Add(timecode_playlist_check, 0, wxALL, 5);
    devices_box->Add(checks, 0);
    column->Add(devices_box, 1, wxEXPAND);

    auto* audio_box = new wxStaticBoxSizer(wxHORIZONTAL, p, tr("Audio"));
    audio_box->Add(audio_analyzer_check, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    audio_box->Add(analyzer_channels_label, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    audio_box->Add(analyzer_channels_spin, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    column->Add(audio_box, 0, wxEXPAND);

    auto* loop_box = new wxStaticBoxSizer(wxHORIZONTAL, p, tr("Time Loop"));
    loop_box->Add(show_beat_loop_check, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    loop_box->Add(20, 20);
    loop_box->Add(beat_detection_radio, 0, wxALL, 5);
    column->Add(loop_box, 0, wxEXPAND);
    p->SetSizer(column);
  }

  // Page 5 "Audio Devices".
  {
    wxWindow* p = audio_page;
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* output_box = new wxStaticBoxSizer(wxVERTICAL, p, tr("Audio Output"));
    // 7 rows of 3 make 21 cells. Five calls of `row` fill 15 of them, and the six adds after those
    // fill the button row and a last row of spacers.
    auto* grid = new wxFlexGridSizer(7, 3, 5, 5);
    auto row = [&](wxWindow* a, wxWindow* b) {
      // The first column holds nothing but this 100 pixel spacer, which indents the labels.
      grid->Add(100, 20);
      grid->Add(a, 0, wxALIGN_CENTER_VERTICAL);
      grid->Add(b, 0, wxALIGN_CENTER_VERTICAL | wxEXPAND);
    };
    row(open_audio_label, audio_clock_check);
    row(output_device_label, output_device_choice);
    row(input_device_label, input_device_choice);
    row(samplerate_label, samplerate_choice);
    row(latency_label, latency_slider);
    grid->Add(100, 20);
    grid->Add(20, 20);
    // The two spacers before it place the button in the third column, below the controls it
    // belongs to.
    grid->Add(button_reopen, 0);
    grid->Add(100, 20);
    grid->Add(100, 20);
    // No column of this grid is growable, so its widest cell decides a column's width. This spacer
    // keeps the third column at least 500 pixels wide, and the choices and the slider are to fill
    // that width.
    grid->Add(500, 20);
    output_box->Add(grid, 0, wxEXPAND);
    column->Add(output_box, 0, wxEXPAND);

    auto* settings_box = new wxStaticBoxSizer(wxVERTICAL, p, tr("Audio Settings"));
    auto* settings_grid = new wxFlexGridSizer(2, 3, 0, 0);
    // These three spacers are the whole first row. They hold each column to at least 150 pixels
    // and leave 30 pixels above the settings, which then start the second row.
    for (int i = 0; i < 3; ++i) settings_grid->Add(150, 30);
    settings_grid->Add(fade_label, 0, wxALL, 5);
    settings_grid->Add(cascading_fade_check, 0, wxALL, 5);
    settings_grid->Add(silent_clips_check, 0, wxALL, 5);
    settings_box->Add(settings_grid, 0, wxEXPAND);
    // Proportion 1 lets the lower box take the rest of the page's height, while the output box
    // keeps the height its rows need.
    column->Add(settings_box, 1, wxEXPAND);
    p->SetSizer(column);
  }

  // Page 6 "Wii".
  {
    auto* box = new wxStaticBoxSizer(wxVERTICAL, wii_page, tr("Wii"));
    box->Add(open_wii_check, 0, wxALL, 5);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(box, 0, wxEXPAND);
    wii_page->SetSizer(column);
  }
}
