/*
 * Checks that the settings controls of the dialog and the configuration store agree in both
 * directions, through io_settings_load and io_settings_store. A shared table pairs a section and
 * key with a control, while shown and change read and alter a control by its run-time type. A test
 * writes keys into cfg, opens a dialog, loads it, edits controls, stores, and then compares the
 * keys. Loading has to come after opening, because the dialog's constructor reads some keys of its
 * own and the load replaces what it put in. The remaining tests cover keys that depend on the OSC
 * module, the machine's network interfaces or the MIDI library.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/listbox.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>

#include "io/io_dmx.h"
#include "io/io_midi.h"
#include "io/io_settings_pages.h"
#include "io_settings_dialog_support.h"
#include "net/osc_module.h"
#include "platform/midi_backend_memory.h"

using namespace zvr_iosettings_test;

namespace {

using IoSettingsKeys = settings_dialog_fixture;
using D = zvr_IOdialog;

// A settings control's value as the text its key holds.
wxString shown(wxWindow* w) {
  // The text matches how the store spells a value: a checked box is "1", a spin at 9100 is "9100",
  // so a table row can be compared without knowing its type.
  if (auto* c = dynamic_cast<wxCheckBox*>(w)) return c->GetValue() ? "1" : "0";
  if (auto* s = dynamic_cast<wxSpinCtrl*>(w)) return wxString::Format("%d", s->GetValue());
  if (auto* t = dynamic_cast<wxTextCtrl*>(w)) return t->GetValue();
  // Has to come before the wxChoice test: where wxComboBox derives from wxChoice, the later branch
  // would catch it and lose text that is typed but not in its list.
  if (auto* b = dynamic_cast<wxComboBox*>(w)) return b->GetValue();
  if (auto* c = dynamic_cast<wxChoice*>(w)) return c->GetStringSelection();
  if (auto* r = dynamic_cast<wxRadioBox*>(w)) return wxString::Format("%d", r->GetSelection());
  // A null pointer or another kind of control ends here. No row expects "?", so the comparison
  // fails under its key's name instead of crashing.
  return "?";
}

// What the operator changes on each kind of control.
void change(wxWindow* w) {
  // The new value must differ from the old one, or a later check could not tell a stored change
  // from an untouched key. A wxChoice has no branch and would keep its selection.
  if (auto* c = dynamic_cast<wxCheckBox*>(w)) c->SetValue(!c->GetValue());
  // Going to the minimum, or to the maximum when already there, stays in range and changes any
  // spin whose range holds two values or more. The listen port goes from 9100 to 1024, its
  // minimum.
  if (auto* s = dynamic_cast<wxSpinCtrl*>(w)) s->SetValue(s->GetValue() > s->GetMin() ? s->GetMin() : s->GetMax());
  if (auto* t = dynamic_cast<wxTextCtrl*>(w)) t->SetValue(t->GetValue() + "x");
  if (auto* b = dynamic_cast<wxComboBox*>(w)) b->SetValue(b->GetValue() + "x");
  // The modulus is the number of entries in the beat detection box, so the stored 2 wraps to 0.
  if (auto* r = dynamic_cast<wxRadioBox*>(w)) r->SetSelection((r->GetSelection() + 1) % 3);
}

// One setting: where it is kept, two values it can have, and the control that shows it. Values are
// text even for numbers and switches, since the tests compare them as strings.
struct t_key_case {
  const char* section;
  const char* key;
  const char* fallback;  // what an empty store shows
  const char* stored;    // a value other than the fallback
  // Looks the control up in the dialog passed in. The table outlives the dialogs, so it can't hold
  // pointers to their controls.
  std::function<wxWindow*(D&)> control;
};

// Pastes the member's name into a lambda without captures. The written return type turns whatever
// control pointer the member is into the common wxWindow pointer.
#define CONTROL(member) [](D& d) -> wxWindow* { return d.member; }

// Built on the first call and then shared by the tests that walk it. A new row needs a stored
// value that differs from its fallback, lies in the control's range and is spelled as shown
// returns it. The similar settings have different stored values, such as ports 9100, 9101 and
// 9102, so a load that mixes up their keys is noticed.
const std::vector<t_key_case>& key_cases() {
  static const std::vector<t_key_case> cases = {
      {"/osc/", "receive", "0", "1", CONTROL(osc_receive_check)},
      {"/osc/receiving/", "port", "7000", "9100", CONTROL(listen_port_spin)},
      {"/osc/", "dump_received", "0", "1", CONTROL(log_received_check)},
      {"/osc/", "send", "0", "1", CONTROL(osc_send_check)},
      {"/osc/sending/", "port", "7001", "9101", CONTROL(send_port_spin)},
      {"/osc/sending/", "address", "10.0.0.2", "127.0.0.5", CONTROL(send_host_box)},
      {"/osc/broadcast/", "timesync", "0", "1", CONTROL(timesync_check)},
      {"/osc/broadcast/", "address", "192.168.0.255", "127.255.255.255", CONTROL(broadcast_box)},
      {"/osc/broadcast/", "distribute_io_events", "0", "1", CONTROL(forward_io_check)},
      {"/osc/", "sendingreply", "0", "1", CONTROL(send_replies_check)},
      {"/osc/sendingreply/", "address", "10.0.0.2", "127.0.0.6", CONTROL(reply_host_box)},
      {"/osc/sendingreply/", "port", "7002", "9102", CONTROL(reply_port_spin)},  // 7002 here, not 7003
      {"/osc/rs232/", "receive_osc_rs232", "0", "1", CONTROL(rs232_connect_check)},
      {"/osc/rs232/", "comport_number", "1", "7", CONTROL(com_port_spin)},
      {"/osc/rs232/", "translate_int", "0", "1", CONTROL(translate_int_check)},
      {"/io/dmx/", "log_dmx_input", "0", "1", CONTROL(log_dmx_input_check)},
      {"/io/dmx/", "connectonstart", "0", "1", CONTROL(enttec_check)},
      {"/io/dmx/ecue/", "startRENDER2BUTLER", "0", "1", CONTROL(ecue_check)},
      {"/io/dmx/ecue/", "patchelorfile", "", "/tmp/patch.xml", CONTROL(patch_file_field)},
      {"/io/dmx/artnet/", "receive_local", "1", "0", CONTROL(receive_local_check)},
      {"/io/dmx/artnet/", "subnet", "0", "3", CONTROL(subnet_spin)},
      {"/io/dmx/artnet/", "firstuniverse", "1", "4", CONTROL(first_universe_spin)},
      {"/io/dmx/artnet/", "universe_count", "1", "2", CONTROL(universe_count_spin)},
      {"/io/dmx/artnet/", "shortname", "Zorvander1", "Short", CONTROL(short_name_field)},
      {"/io/dmx/artnet/", "longname", "Zorvander Mediaserver Long Name", "Long", CONTROL(long_name_field)},
      {"/io/dmx/artnet/", "open_citp", "0", "1", CONTROL(open_citp_check)},
      {"/io/", "translate_active_to_fixture_mode", "0", "1", CONTROL(fixture_mode_check)},
      {"/windows/misc/preload/", "media_base_lib_path", "", "/tmp/media", CONTROL(citp_library_field)},
      {"/io/dmx/artnet/", "citp_name", "Zorvander Mediaserver", "Stage", CONTROL(citp_name_field)},
      {"/io/dmx/artnet/", "citp_tcp_port", "60000", "60100", CONTROL(citp_port_spin)},
      {"/io/dmx/artnet/", "citp_layercount", "8", "12", CONTROL(layer_count_spin)},
      {"/io/dmx/artnet/", "citp_ultra", "0", "1", CONTROL(ultra_mode_check)},
      {"/io/dmx/artnet/", "citp_dmxchannelsperlayer", "20", "40", CONTROL(dmx_channels_spin)},
      {"/generators/", "openaudioanalyzer", "1", "0", CONTROL(audio_analyzer_check)},
      {"/generators/", "audiocontrols", "16", "32", CONTROL(analyzer_channels_spin)},
      {"/generators/", "showtimeloop", "1", "0", CONTROL(show_beat_loop_check)},
      {"/generators/", "beatdetectiontype", "0", "2", CONTROL(beat_detection_radio)},
      {"/audiomanager/out/", "open_audio", "1", "0", CONTROL(audio_clock_check)},
      {"/audiomanager/clips/", "use_cascading_fade", "1", "0", CONTROL(cascading_fade_check)},
      {"/audiomanager/clips/", "silent_if_no_layer", "1", "0", CONTROL(silent_clips_check)},
      {"/io/midi/", "translate_note_on_off", "0", "1", CONTROL(translate_note_check)},
      {"/io/midi/", "send_to_motorfader", "0", "1", CONTROL(motor_fader_check)},
      {"/io/midi/", "timesynctomtc", "1", "0", CONTROL(sync_mtc_check)},
      {"/io/midi/", "sendtimecodetoplaylist", "1", "0", CONTROL(timecode_playlist_check)},
      {"/io/wii", "open_wii", "0", "1", CONTROL(open_wii_check)},
  };
  return cases;
}

// Reads a key as UTF-8 text whatever kind of setting it is. The "<missing>" default makes a key
// that was not written fail with a readable message.
std::string stored(zvr_config& cfg, const char* section, const char* key) {
  return std::string(cfg.get_string(section, key, "<missing>").utf8_str());
}

// Nothing is edited between load and store, so what OK writes has to be the defaults the controls
// showed.
TEST_F(IoSettingsKeys, AnEmptyStoreShowsEachKeysDefaultAndOkWritesThem) {
  // The default destinations are text only here: no OSC module or Art-Net
  // output exists to send there, and the fixture puts every destination
  // back on loopback after. The store is emptied of the loopback ones.
  ASSERT_EQ(osc_module(), nullptr);
  ASSERT_EQ(zvr_iodmx_instance(), nullptr);
  // SetUp already removed the other sections the table uses, but it wrote loopback addresses and
  // lastopen back under these two, which would hide their defaults.
  for (const char* section : {"/io/", "/osc/"}) cfg->remove_section(section);
  cfg->set_int("/io/dialogsettings/", "lastopen", 0);  // a write empties the integer cache
  zvr_IOdialog& d = open();
  // Default-built sources carry no MIDI device list, so the pages load without a MIDI library.
  io_settings_load(d, t_io_settings_sources());
  for (const t_key_case& c : key_cases()) EXPECT_EQ(shown(c.control(d)), c.fallback) << c.section << c.key;
  io_settings_store(d, t_io_settings_sources());
  // Storing them starts nothing that could send there.
  ASSERT_EQ(osc_module(), nullptr);
  ASSERT_EQ(zvr_iodmx_instance(), nullptr);
  for (const t_key_case& c : key_cases())
    if (*c.fallback) {
      EXPECT_EQ(stored(*cfg, c.section, c.key), c.fallback) << c.section << c.key;
    }
}

// Works in three passes around a single store, so that all the controls hold changed values when
// OK writes. The listen port, for example, is stored as 9100, must show "9100", is changed to 1024
// and must then be found as "1024".
TEST_F(IoSettingsKeys, EveryControlShowsItsKeyAndOkWritesWhatTheOperatorChanged) {
  // The default destinations are text only here: no OSC module exists to
  // send there, and the fixture leaves every destination on loopback after.
  ASSERT_EQ(osc_module(), nullptr);
  for (const t_key_case& c : key_cases()) cfg->set_string(c.section, c.key, c.stored);
  zvr_IOdialog& d = open();
  io_settings_load(d, t_io_settings_sources());
  for (const t_key_case& c : key_cases()) {
    SCOPED_TRACE(std::string(c.section) + c.key);
    EXPECT_EQ(shown(c.control(d)), c.stored);
    change(c.control(d));
  }
  io_settings_store(d, t_io_settings_sources());
  for (const t_key_case& c : key_cases()) {
    SCOPED_TRACE(std::string(c.section) + c.key);
    // Taken from the control after the store rather than worked out here, so a control that
    // adjusts its input is still compared with what it really holds.
    const wxString now = shown(c.control(d));
    // Without this check a control that ignored the change would still match its old key, and the
    // next line would pass for nothing.
    EXPECT_NE(now, c.stored);
    EXPECT_EQ(stored(*cfg, c.section, c.key), std::string(now.utf8_str()));
  }
  // "Open Art-Net" is the constructor's to read, but OK stores it.
  EXPECT_EQ(cfg->get_int("/io/dmx/artnet/", "open_artnet", -1), d.open_artnet_check->GetValue() ? 1 : 0);
}

// The first half loads the field with no module registered, so its text comes from the key. The
// second half repeats the round with a module present and expects OK to reach both the module and
// the key.
TEST_F(IoSettingsKeys, TheOscFilterGoesThroughTheOscModule) {
  cfg->set_string("/osc/sending/", "filter_out", "-,*speed*,no speed");
  {
    zvr_IOdialog& d = open();
    io_settings_load(d, t_io_settings_sources());
    EXPECT_EQ(d.filter_field->GetValue(), "-,*speed*,no speed");
    // Closes the first dialog before the next one is built. Otherwise open() would construct the
    // new dialog while the old one still exists, since the old one is freed when the pointer is
    // reassigned.
    dialog.reset();
  }
  // Every destination the module knows on loopback before it exists.
  for (const char* section : {"/osc/sending/", "/osc/sendingreply/", "/osc/broadcast/"})
    cfg->set_string(section, "address", "127.0.0.1");
  zvr_osc osc;
  set_osc_module(&osc);
  zvr_IOdialog& d = open();
  io_settings_load(d, t_io_settings_sources());
  d.filter_field->SetValue("+,*translationX*,only x");
  io_settings_store(d, t_io_settings_sources());
  // The module filters with it at once.
  EXPECT_TRUE(osc.parse_send_filter("/zvr/render/translationX"));
  EXPECT_FALSE(osc.parse_send_filter("/zvr/render/speed"));
  EXPECT_EQ(cfg->get_string("/osc/sending/", "filter_out", ""), "+,*translationX*,only x");
  // The module is a local object and the fixture destroys the dialog later, in TearDown, so the
  // global pointer must be cleared before osc goes out of scope. The checks above are EXPECTs,
  // which do not leave the test early and skip this line.
  set_osc_module(nullptr);
}

TEST_F(IoSettingsKeys, ANetworkInterfaceThatIsNotListedSurvivesOk) {
  const wxArrayString listed = io_settings_network_addresses();
  // The first case needs an entry it can select, so a machine without this address stops the test
  // here with a reason.
  ASSERT_NE(listed.Index("127.0.0.1"), wxNOT_FOUND) << "the loopback interface has no IPv4 address";
  // The default interface is text only here: no Art-Net output exists to
  // send from it, and the fixture leaves the interface on loopback after.
  ASSERT_EQ(zvr_iodmx_instance(), nullptr);
  struct {
    const char* stored;
    const char* shown;
    const char* read_back;
  } cases[] = {
      {"127.0.0.1", "127.0.0.1", "127.0.0.1"},
      {"127.0.0.99", "", "127.0.0.99"},  // on no interface of this machine
      {"", "", "2.0.0.2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    cfg->set_string("/io/dmx/artnet/", "networkinterface", c.stored);
    zvr_IOdialog& d = open();
    io_settings_load(d, t_io_settings_sources());
    EXPECT_EQ(d.network_card_choice->GetStringSelection(), c.shown);
    io_settings_store(d, t_io_settings_sources());
    // An ASSERT, because going on would run the next case with an output open.
    ASSERT_EQ(zvr_iodmx_instance(), nullptr) << "storing started an Art-Net output";
    EXPECT_EQ(cfg->get_string("/io/dmx/artnet/", "networkinterface", "2.0.0.2"), c.read_back);
    dialog.reset();
  }
}

// One field meets two keys. The constructor fills it from citp_footage_library_base_dir, the load
// replaces that with media_base_lib_path, and OK writes the edited text to the second key while
// the first stays "/tmp/citp".
TEST_F(IoSettingsKeys, TheLibraryFieldShowsThePreloadFolderAndOkLeavesTheCitpFolder) {
  cfg->set_string("/io/dmx/artnet/", "citp_footage_library_base_dir", "/tmp/citp");
  cfg->set_string("/windows/misc/preload/", "media_base_lib_path", "/tmp/media");
  zvr_IOdialog& d = open();
  EXPECT_EQ(d.citp_library_field->GetValue(), "/tmp/citp");  // the constructor's
  io_settings_load(d, t_io_settings_sources());
  EXPECT_EQ(d.citp_library_field->GetValue(), "/tmp/media");
  d.citp_library_field->SetValue("/tmp/other");
  io_settings_store(d, t_io_settings_sources());
  EXPECT_EQ(cfg->get_string("/windows/misc/preload/", "media_base_lib_path", ""), "/tmp/other");
  EXPECT_EQ(cfg->get_string("/io/dmx/artnet/", "citp_footage_library_base_dir", ""), "/tmp/citp");
}

TEST_F(IoSettingsKeys, TheListComesFromTheRunningMidiDevicesLibrary) {
  // The program always runs a MIDI device: its library names the devices.
  zvr_iomidi midi(std::make_unique<zvr_memory_midi_backend>(
      std::vector<t_midi_device_info>{{"Pad", true, false}, {"Synth", false, true}}));
  t_io_settings_sources sources;
  io_settings_read_midi(sources, &midi);
  // Tells a list that was read, even an empty one, from no list at all. The store needs the
  // difference to decide whether missing names may be dropped.
  EXPECT_TRUE(sources.midi_known);
  ASSERT_EQ(sources.midi_entries.size(), 2u);
  EXPECT_EQ(sources.midi_entries[0], "Pad");
  // An output device gets the suffix " (output)", and the stored names use that same spelling.
  EXPECT_EQ(sources.midi_entries[1], "Synth (output)");
  zvr_IOdialog& d = open();
  io_settings_load(d, sources);
  EXPECT_EQ(d.midi_device_list->GetCount(), 2u);
}

// Runs three dialogs over one stored list: an unchanged OK, an OK after deselecting a row, and an
// OK without the library's list. The stored names go from four to three and then stay at three.
TEST_F(IoSettingsKeys, MidiDevicesMatchWithCaseAndUnpluggedOnesAreKept) {
  zvr_memory_midi_backend backend({{"In A", true, false}, {"Out B", false, true}, {"In C", true, false}});
  t_io_settings_sources sources;
  sources.midi_entries = io_settings_midi_entries(backend);
  sources.midi_known = true;
  ASSERT_EQ(sources.midi_entries.size(), 3u);
  EXPECT_EQ(sources.midi_entries[0], "In A");
  EXPECT_EQ(sources.midi_entries[1], "Out B (output)");

  wxArrayString active;
  // The names cover a difference in case, an exact output name, a device that is absent and an
  // exact input name.
  for (const char* name : {"in a", "Out B (output)", "Unplugged", "In C"}) active.Add(name);
  cfg->set_string_array("/io/midi/devices/", "active_midi_devices", active);
  zvr_IOdialog& d = open();
  io_settings_load(d, sources);
  ASSERT_EQ(d.midi_device_list->GetCount(), 3u);
  EXPECT_FALSE(d.midi_device_list->IsSelected(0));  // "in a" differs in case
  EXPECT_TRUE(d.midi_device_list->IsSelected(1));
  EXPECT_TRUE(d.midi_device_list->IsSelected(2));
  io_settings_store(d, sources);
  const wxArrayString kept = cfg->get_string_array("/io/midi/devices/", "active_midi_devices");
  // The selected rows come first in row order, then the stored names that no row shows, in their
  // stored order.
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept[0], "Out B (output)");
  EXPECT_EQ(kept[1], "In C");
  EXPECT_EQ(kept[2], "in a");  // shown by no row, so not deselected
  EXPECT_EQ(kept[3], "Unplugged");

  // A listed device the operator deselects goes; the unplugged one stays.
  dialog.reset();
  zvr_IOdialog& again = open();
  io_settings_load(again, sources);
  // Row 2 is "In C". It is listed, so losing its selection counts as the operator's choice and its
  // name is removed.
  again.midi_device_list->Deselect(2);
  io_settings_store(again, sources);
  const wxArrayString after = cfg->get_string_array("/io/midi/devices/", "active_midi_devices");
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0], "Out B (output)");
  EXPECT_EQ(after[2], "Unplugged");

  // Without the library's list the stored choice is kept, not emptied.
  dialog.reset();
  zvr_IOdialog& blind = open();
  io_settings_load(blind, t_io_settings_sources());
  // No rows are shown, so an empty selection here says nothing about what the operator wants.
  EXPECT_EQ(blind.midi_device_list->GetCount(), 0u);
  io_settings_store(blind, t_io_settings_sources());
  EXPECT_EQ(cfg->get_string_array("/io/midi/devices/", "active_midi_devices").size(), 3u);
}

// A store can hold numbers the controls can't show. Index 7 is past the three radio entries and
// falls back to 0, while subnet 99 has to end somewhere within 0 to 15.
TEST_F(IoSettingsKeys, ValuesOutsideAControlsRangeDoNotBreakIt) {
  cfg->set_int("/generators/", "beatdetectiontype", 7);
  cfg->set_int("/io/dmx/artnet/", "subnet", 99);
  zvr_IOdialog& d = open();
  io_settings_load(d, t_io_settings_sources());
  EXPECT_EQ(d.beat_detection_radio->GetSelection(), 0);
  EXPECT_GE(d.subnet_spin->GetValue(), 0);
  EXPECT_LE(d.subnet_spin->GetValue(), 15);
}

}  // namespace
