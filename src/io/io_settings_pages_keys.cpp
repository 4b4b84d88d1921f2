// The opener's side of the settings pages: every control mirrors one
// configuration key, read before the dialog shows and written back on OK.
#include <memory>
#include <variant>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "core/config.h"
#include "core/dialog_position.h"
#include "core/singleton.h"
#include "io/io_midi.h"
#include "io/io_settings_pages.h"
#include "net/osc_module.h"
#include "platform/midi_backend.h"

namespace {

// A choice is matched and stored by its entry's text, a radio box by its index.
using t_control = std::variant<wxCheckBox* zvr_IOdialog::*, wxSpinCtrl* zvr_IOdialog::*, wxTextCtrl* zvr_IOdialog::*,
                               wxComboBox* zvr_IOdialog::*, wxChoice* zvr_IOdialog::*, wxRadioBox* zvr_IOdialog::*>;

// One row of the table. The type of the member pointer decides how the value is read, shown and
// written, and so which default counts: a spin control uses default_number, a text field
// default_text. The row of a text control has to give a default_text, because load_key passes it
// on as it is; the others leave it null. Member pointers let the table be constant and serve any
// dialog object.
struct t_setting_key {
  t_control control;
  const char* section;
  const char* key;
  int default_number;          // check boxes (0 or 1), spin controls, radio boxes
  const char* default_text;    // text fields, combo boxes, choices
  bool read_by_opener = true;  // false: the constructor reads it, the opener only writes it
};

using D = zvr_IOdialog;

// In the order the opener reads them. The OSC filter and the MIDI device
// list have their own paths (the OSC module, the device list).
const t_setting_key setting_keys[] = {
    // OSC
    {&D::osc_receive_check, "/osc/", "receive", 0, nullptr},
    {&D::listen_port_spin, "/osc/receiving/", "port", 7000, nullptr},
    {&D::log_received_check, "/osc/", "dump_received", 0, nullptr},
    {&D::osc_send_check, "/osc/", "send", 0, nullptr},
    {&D::send_port_spin, "/osc/sending/", "port", 7001, nullptr},
    {&D::send_host_box, "/osc/sending/", "address", 0, "10.0.0.2"},
    {&D::timesync_check, "/osc/broadcast/", "timesync", 0, nullptr},
    {&D::broadcast_box, "/osc/broadcast/", "address", 0, "192.168.0.255"},
    {&D::forward_io_check, "/osc/broadcast/", "distribute_io_events", 0, nullptr},
    {&D::send_replies_check, "/osc/", "sendingreply", 0, nullptr},
    {&D::reply_host_box, "/osc/sendingreply/", "address", 0, "10.0.0.2"},
    {&D::reply_port_spin, "/osc/sendingreply/", "port", 7002, nullptr},
    // RS232
    {&D::rs232_connect_check, "/osc/rs232/", "receive_osc_rs232", 0, nullptr},
    {&D::com_port_spin, "/osc/rs232/", "comport_number", 1, nullptr},
    {&D::translate_int_check, "/osc/rs232/", "translate_int", 0, nullptr},
    // DMX
    {&D::log_dmx_input_check, "/io/dmx/", "log_dmx_input", 0, nullptr},
    {&D::enttec_check, "/io/dmx/", "connectonstart", 0, nullptr},
    // e:cue
    {&D::ecue_check, "/io/dmx/ecue/", "startRENDER2BUTLER", 0, nullptr},
    {&D::patch_file_field, "/io/dmx/ecue/", "patchelorfile", 0, ""},
    // Art-Net
    {&D::open_artnet_check, "/io/dmx/artnet/", "open_artnet", 0, nullptr, false},
    {&D::network_card_choice, "/io/dmx/artnet/", "networkinterface", 0, "2.0.0.2"},
    {&D::receive_local_check, "/io/dmx/artnet/", "receive_local", 1, nullptr},
    {&D::subnet_spin, "/io/dmx/artnet/", "subnet", 0, nullptr},
    {&D::first_universe_spin, "/io/dmx/artnet/", "firstuniverse", 1, nullptr},
    {&D::universe_count_spin, "/io/dmx/artnet/", "universe_count", 1, nullptr},
    {&D::short_name_field, "/io/dmx/artnet/", "shortname", 0, "Zorvander1"},
    {&D::long_name_field, "/io/dmx/artnet/", "longname", 0, "Zorvander Mediaserver Long Name"},
    // CITP; the library field shows the preload bank's media folder, not the
    // CITP folder the constructor put there.
    {&D::open_citp_check, "/io/dmx/artnet/", "open_citp", 0, nullptr},
    {&D::fixture_mode_check, "/io/", "translate_active_to_fixture_mode", 0, nullptr},
    {&D::citp_library_field, "/windows/misc/preload/", "media_base_lib_path", 0, ""},
    {&D::citp_name_field, "/io/dmx/artnet/", "citp_name", 0, "Zorvander Mediaserver"},
    {&D::citp_port_spin, "/io/dmx/artnet/", "citp_tcp_port", 60000, nullptr},
    {&D::layer_count_spin, "/io/dmx/artnet/", "citp_layercount", 8, nullptr},
    {&D::ultra_mode_check, "/io/dmx/artnet/", "citp_ultra", 0, nullptr},
    {&D::dmx_channels_spin, "/io/dmx/artnet/", "citp_dmxchannelsperlayer", 20, nullptr},
    // generators
    {&D::audio_analyzer_check, "/generators/", "openaudioanalyzer", 1, nullptr},
    {&D::analyzer_channels_spin, "/generators/", "audiocontrols", 16, nullptr},
    {&D::show_beat_loop_check, "/generators/", "showtimeloop", 1, nullptr},
    {&D::beat_detection_radio, "/generators/", "beatdetectiontype", 0, nullptr},
    // audio
    {&D::audio_clock_check, "/audiomanager/out/", "open_audio", 1, nullptr},
    {&D::cascading_fade_check, "/audiomanager/clips/", "use_cascading_fade", 1, nullptr},
    {&D::silent_clips_check, "/audiomanager/clips/", "silent_if_no_layer", 1, nullptr},
    // MIDI (the device list follows these)
    {&D::translate_note_check, "/io/midi/", "translate_note_on_off", 0, nullptr},
    {&D::motor_fader_check, "/io/midi/", "send_to_motorfader", 0, nullptr},
    {&D::sync_mtc_check, "/io/midi/", "timesynctomtc", 1, nullptr},
    {&D::timecode_playlist_check, "/io/midi/", "sendtimecodetoplaylist", 1, nullptr},
};

// Kept out of the table because Wii comes last: both directions handle it after the MIDI device
// list, which itself follows the table.
const t_setting_key wii_key = {&D::open_wii_check, "/io/wii", "open_wii", 0, nullptr};

// Loading and storing share these two names, so the device list is read back from where it was
// written.
constexpr const char* midi_section = "/io/midi/devices/";
constexpr const char* midi_key = "active_midi_devices";

// Joins several lambdas into one object by inheriting from all of them and bringing each
// operator() into one overload set. std::visit then picks the lambda by the control's type. A new
// alternative in t_control without a lambda for it does not compile, in load_key as well as in
// store_key.
template <class... F>
struct overloaded : F... {
  using F::operator()...;
};
// Lets overloaded{...} deduce its base classes from the lambdas, whose types cannot be written
// out.
template <class... F>
overloaded(F...) -> overloaded<F...>;

// Shows one key's value, or its default, in its control. Text fields use ChangeValue, which unlike
// SetValue sends no text event, so filling the dialog does not look like typing.
void load_key(zvr_IOdialog& dialog, zvr_config& cfg, const t_setting_key& k) {
  std::visit(overloaded{
                 [&](wxCheckBox* D::*c) {
                   (dialog.*c)->SetValue(cfg.get_bool(k.section, k.key, k.default_number != 0));
                 },
                 [&](wxSpinCtrl* D::*c) { (dialog.*c)->SetValue(cfg.get_int(k.section, k.key, k.default_number)); },
                 [&](wxTextCtrl* D::*c) { (dialog.*c)->ChangeValue(cfg.get_string(k.section, k.key, k.default_text)); },
                 [&](wxComboBox* D::*c) { (dialog.*c)->SetValue(cfg.get_string(k.section, k.key, k.default_text)); },
                 [&](wxChoice* D::*c) {
                   // A stored text not among the entries leaves no entry selected.
                   wxChoice* choice = dialog.*c;
                   // The comparison heeds case. When nothing matches, FindString gives
                   // wxNOT_FOUND, and SetSelection takes that as "select nothing", the state in
                   // which store_key leaves the stored text alone.
                   choice->SetSelection(choice->FindString(cfg.get_string(k.section, k.key, k.default_text), true));
                 },
                 [&](wxRadioBox* D::*c) {
                   wxRadioBox* radio = dialog.*c;
                   const int index = cfg.get_int(k.section, k.key, k.default_number);
                   // A stored index outside the box is ignored and the current selection stays.
                   // With the three beat types, 0 to 2 are taken, while -1 or 3 change nothing.
                   // The test for negative values has to come before the cast, which would turn -1
                   // into a huge number.
                   if (index >= 0 && static_cast<unsigned>(index) < radio->GetCount()) radio->SetSelection(index);
                 },
             },
             k.control);
}

// The counterpart of load_key. It writes whether or not the value changed, so after the first OK
// the defaults stand in the configuration as values of their own: a listening port that was never
// set is stored as 7000, and a later change of the default no longer reaches it.
void store_key(const zvr_IOdialog& dialog, zvr_config& cfg, const t_setting_key& k) {
  std::visit(overloaded{
                 [&](wxCheckBox* D::*c) { cfg.set_bool(k.section, k.key, (dialog.*c)->GetValue()); },
                 [&](wxSpinCtrl* D::*c) { cfg.set_int(k.section, k.key, (dialog.*c)->GetValue()); },
                 [&](wxTextCtrl* D::*c) { cfg.set_string(k.section, k.key, (dialog.*c)->GetValue()); },
                 [&](wxComboBox* D::*c) { cfg.set_string(k.section, k.key, (dialog.*c)->GetValue()); },
                 [&](wxChoice* D::*c) {
                   // A stored text the choice cannot show (an interface not
                   // listed now) survives; only a chosen entry replaces it.
                   if ((dialog.*c)->GetSelection() != wxNOT_FOUND)
                     cfg.set_string(k.section, k.key, (dialog.*c)->GetStringSelection());
                 },
                 [&](wxRadioBox* D::*c) { cfg.set_int(k.section, k.key, (dialog.*c)->GetSelection()); },
             },
             k.control);
}

}  // namespace

wxArrayString io_settings_midi_entries(zvr_midi_backend& backend) {
  wxArrayString entries;
  // An empty list is the answer when the library did not start; the devices are then not asked
  // for.
  if (!backend.initialised()) return entries;
  const int count = backend.count_devices();
  for (int i = 0; i < count; ++i) {
    t_midi_device_info info;
    // A device that gives no information is left out, so a row's position need not be its device
    // number: if device 1 of 0 to 2 fails, row 1 shows device 2. This is why the selection is
    // stored by name.
    if (!backend.device_info(i, info)) continue;
    wxString text = wxString::FromUTF8(info.name);
    // The suffix is part of the stored name. It keeps the two directions of one device apart:
    // "Deck" and "Deck (output)" are chosen separately.
    if (info.output) text += " (output)";
    entries.Add(text);
  }
  return entries;
}

void io_settings_read_midi(t_io_settings_sources& sources, zvr_iomidi* running) {
  if (running) {
    zvr_midi_backend* backend = running->backend();
    // A running device without a backend leaves midi_known as it was, false in a fresh
    // t_io_settings_sources, and io_settings_store then does not touch the stored selection.
    if (!backend) return;
    sources.midi_entries = io_settings_midi_entries(*backend);
  } else {
    // The library lives only for this block. The entries are strings of their own and outlast it.
    const std::unique_ptr<zvr_midi_backend> backend = make_portmidi_backend();
    sources.midi_entries = io_settings_midi_entries(*backend);
  }
  // Also set when the list came out empty. The stored devices survive that, since
  // io_settings_store keeps every name that is not among the entries.
  sources.midi_known = true;
}

void io_settings_load(zvr_IOdialog& dialog, const t_io_settings_sources& sources) {
  SingletonAccessor<zvr_config> cfg;
  for (const t_setting_key& k : setting_keys) {
    // Skips "open_artnet", which init_network_settings has already read and passed to its handler.
    if (k.read_by_opener) load_key(dialog, *cfg, k);
    // The filter belongs to the OSC group, read where the module keeps it.
    if (k.control == t_control(&D::reply_port_spin)) {
      // The reply port is the last OSC row, so the filter is read right after its group. Moving
      // that row moves this step too. Without an OSC module the key is read directly.
      zvr_osc* osc = osc_module();
      dialog.filter_field->ChangeValue(osc ? osc->load_send_filter()
                                           : cfg->get_string("/osc/sending/", "filter_out", ""));
    }
  }

  // Names match with case; a stored device that is not connected has no entry.
  const wxArrayString active = cfg->get_string_array(midi_section, midi_key);
  // Empties the list first, so that loading the same dialog again does not double the rows.
  dialog.midi_device_list->Clear();
  for (const wxString& entry : sources.midi_entries) {
    const int at = dialog.midi_device_list->Append(entry);
    // Adds this row to those already selected. Devices with the same name cannot be told apart
    // here, so all of them are selected when the name is stored.
    if (active.Index(entry, true) != wxNOT_FOUND) dialog.midi_device_list->SetSelection(at);
  }

  load_key(dialog, *cfg, wii_key);
}

void io_settings_store(const zvr_IOdialog& dialog, const t_io_settings_sources& sources) {
  SingletonAccessor<zvr_config> cfg;
  // Writes every row, including the one the opener does not read, so "open_artnet" is saved here
  // as well.
  for (const t_setting_key& k : setting_keys) store_key(dialog, *cfg, k);

  const wxString filter = dialog.filter_field->GetValue();
  if (zvr_osc* osc = osc_module())
    osc->store_send_filter(filter);
  else
    cfg->set_string("/osc/sending/", "filter_out", filter);

  // With an unknown device list the control is empty although devices may be stored. Writing it
  // back would erase the user's selection.
  if (sources.midi_known) {
    wxArrayString selected;
    for (unsigned i = 0; i < dialog.midi_device_list->GetCount(); ++i)
      if (dialog.midi_device_list->IsSelected(static_cast<int>(i))) selected.Add(dialog.midi_device_list->GetString(i));
    // Stored devices that are unplugged now had no row to deselect: they stay
    // chosen, after the listed ones, for the day they are plugged in again.
    for (const wxString& stored : cfg->get_string_array(midi_section, midi_key))
      if (sources.midi_entries.Index(stored, true) == wxNOT_FOUND) selected.Add(stored);
    // Example: stored are A and B, listed are A and C, and the user deselects A and selects C. The
    // rows give C; A is listed and so stays dropped; B is not listed and is added. The key becomes
    // C, B.
    cfg->set_string_array(midi_section, midi_key, selected);
  }

  store_key(dialog, *cfg, wii_key);
}

// The order matters: the constructor creates the controls, loading fills them, and only then is
// the dialog moved and shown. ShowModal blocks until the user closes it. The dialog is a local
// object that still exists afterwards, so its position and controls can be read before it is
// destroyed on return.
int run_io_settings_dialog(wxWindow* parent, const t_iodialog_links& links, const t_io_settings_sources& sources) {
  zvr_IOdialog dialog(parent, wxID_ANY, wxGetTranslation("External IO Settings"), wxDefaultPosition, wxDefaultSize,
                      links);
  io_settings_load(dialog, sources);
  dialog.Move(dialog_position("IO"));
  const int result = dialog.ShowModal();
  if (result == wxID_OK) {
    {
      // The block ends this accessor before io_settings_store creates its own.
      SingletonAccessor<zvr_config> cfg;
      const wxPoint at = dialog.GetPosition();
      cfg->set_int("/dialogIO/", "posx", at.x);
      cfg->set_int("/dialogIO/", "posy", at.y);
    }
    io_settings_store(dialog, sources);
  }
  return result;
}
