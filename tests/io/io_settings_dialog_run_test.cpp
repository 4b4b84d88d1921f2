/*
 * Runs the settings dialog through its modal entry point and checks what closing it leaves in the
 * store. The modal call blocks, so run_dialog first starts a timer, whose handler finds the dialog
 * and performs the test's actions inside its event loop. Those actions must end by closing the
 * dialog, or the call does not return. The mapping tests instead drive an opened dialog directly,
 * over a MIDI device the fixture owns. Answers to questions and file pickers are queued before the
 * click that asks for them.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <wx/timer.h>
#include <wx/listctrl.h>
#include <wx/radiobox.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/spinctrl.h>
#include <wx/toplevel.h>

#include "io/io_midi.h"
#include "io/io_settings_pages.h"
#include "io_settings_dialog_support.h"
#include "platform/midi_backend_memory.h"

using namespace zvr_iosettings_test;

namespace {

// The operator's part, done inside the dialog's modal loop.
using t_operator = std::function<void(zvr_IOdialog&)>;

// Gives null until the dialog is in its modal loop. A dialog that exists but is not modal yet is
// passed over, since ending it would come too early.
zvr_IOdialog* open_settings_dialog() {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* d = dynamic_cast<zvr_IOdialog*>(w); d && d->IsModal()) return d;
  return nullptr;
}

// Runs the operator's part once, as soon as the dialog is up.
class when_shown {
 public:
  explicit when_shown(t_operator actions) : actions_(std::move(actions)) {
    // The timer stops before the actions run, because an action may start an event loop of its
    // own, and another tick there would run the actions a second time. The handler captures this,
    // so the object has to stay where it is.
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      zvr_IOdialog* d = open_settings_dialog();
      if (!d) return;
      timer_.Stop();
      actions_(*d);
    });
    // Repeats every 20 ms, as the first tick may come before the dialog is modal.
    timer_.Start(20);
  }

 private:
  t_operator actions_;
  wxTimer timer_;
};

int run_dialog(const t_operator& actions) {
  // Must be a named object that lives across the blocking call; a temporary would be destroyed,
  // and its timer stopped, before the dialog opened.
  const when_shown operator_actions(actions);
  return run_io_settings_dialog(nullptr, t_iodialog_links(), t_io_settings_sources());
}

// Every control of the settings pages as the operator might change it.
void change_every_setting(wxWindow* parent) {
  // Visits direct children and does not descend further. The setters change a check box without
  // sending its click event, so handlers bound to that event do not run.
  for (wxWindow* w : parent->GetChildren()) {
    if (auto* c = dynamic_cast<wxCheckBox*>(w)) c->SetValue(!c->GetValue());
    if (auto* s = dynamic_cast<wxSpinCtrl*>(w)) s->SetValue(s->GetValue() > s->GetMin() ? s->GetMin() : s->GetMax());
    if (auto* t = dynamic_cast<wxTextCtrl*>(w)) t->SetValue(t->GetValue() + "x");
    if (auto* b = dynamic_cast<wxComboBox*>(w)) b->SetValue(b->GetValue() + "x");
    if (auto* r = dynamic_cast<wxRadioBox*>(w)) r->SetSelection((r->GetSelection() + 1) % 3);
  }
}

// Binary mode keeps line ends as written for the exact comparison below. A file that can't be
// opened gives an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class IoSettingsRun : public settings_dialog_fixture {
 protected:
  // The call to the base has to stay, since it closes the dialog and releases the store.
  void TearDown() override {
    midi.reset();
    settings_dialog_fixture::TearDown();
  }
  // A MIDI device over a library without devices, as the editor finds it.
  void make_midi() { midi = std::make_unique<zvr_iomidi>(std::make_unique<zvr_memory_midi_backend>(
                         std::vector<t_midi_device_info>{})); }

  std::unique_ptr<zvr_iomidi> midi;
};

// The stored position must be in use when the actions start, at (120, 90), and OK must replace it
// with the moved one, (200, 150). The layer count of 33 lies within its spin's range, so it
// arrives unchanged.
TEST_F(IoSettingsRun, OkStoresThePositionAndTheSettings) {
  cfg->set_int("/dialogIO/", "posx", 120);
  cfg->set_int("/dialogIO/", "posy", 90);
  wxPoint placed;
  const int result = run_dialog([&](zvr_IOdialog& d) {
    placed = d.GetPosition();
    d.Move(200, 150);
    d.layer_count_spin->SetValue(33);
    click(d.button_ok);
  });
  EXPECT_EQ(result, wxID_OK);
  EXPECT_EQ(placed, wxPoint(120, 90));
  EXPECT_EQ(cfg->get_int("/dialogIO/", "posx", 0), 200);
  EXPECT_EQ(cfg->get_int("/dialogIO/", "posy", 0), 150);
  EXPECT_EQ(cfg->get_int("/io/dmx/artnet/", "citp_layercount", 0), 33);
}

TEST_F(IoSettingsRun, CancelAndTheCloseBoxKeepEveryKeyButWhatTheImmediateButtonsWrote) {
  // Every key present first, with values of its own.
  ASSERT_EQ(run_dialog([](zvr_IOdialog& d) {
              for (wxWindow* page : {static_cast<wxWindow*>(d.dmx_page), static_cast<wxWindow*>(d.osc_page),
                                     static_cast<wxWindow*>(d.midi_page), static_cast<wxWindow*>(d.audio_page),
                                     static_cast<wxWindow*>(d.wii_page)})
                change_every_setting(page);
              click(d.button_ok);
            }),
            wxID_OK);

  // What "Connect" and the library's "..." write at once, and the editor's
  // own remembered device.
  const std::set<std::string> immediate = {
      "/io/dmx/artnet/networkinterface", "/io/dmx/artnet/shortname",     "/io/dmx/artnet/longname",
      "/io/dmx/artnet/firstuniverse",    "/io/dmx/artnet/subnet",        "/io/dmx/artnet/universe_count",
      "/io/dmx/artnet/receive_local",    "/io/dmx/artnet/open_artnet",   "/io/dmx/artnet/citp_footage_library_base_dir",
      "/io/dialogsettings/lastopen",     "/io/dialogsettings/lastselected"};

  const t_operator cancel = [](zvr_IOdialog& d) { click(d.button_cancel); };
  const t_operator close_box = [](zvr_IOdialog& d) { d.Close(); };
  for (const t_operator* leave : {&cancel, &close_box}) {
    // Taken anew for each way of leaving, because the immediate buttons of the first round have
    // already changed the store.
    const std::map<std::string, std::string> before = store_attributes(*cfg);
    const std::string folder = zvr_test::scratch_directory() + "library";
    const int result = run_dialog([&](zvr_IOdialog& d) {
      // The position keys are not in the immediate set, so a cancel that saved the position would
      // fail here.
      d.Move(d.GetPosition() + wxPoint(40, 40));
      for (wxWindow* page : {static_cast<wxWindow*>(d.dmx_page), static_cast<wxWindow*>(d.osc_page),
                             static_cast<wxWindow*>(d.midi_page), static_cast<wxWindow*>(d.audio_page),
                             static_cast<wxWindow*>(d.wii_page)})
        change_every_setting(page);
      // Sent as an event, unlike the changes above, so that the dialog enables "Connect" before it
      // is clicked.
      toggle(d.open_artnet_check, true);
      click(d.button_connect);  // no DMX device: the keys only
      zvr_modal_answers::queue_file(folder);
      click(d.button_citp_library);
      (*leave)(d);
    });
    EXPECT_EQ(result, wxID_CANCEL);
    const std::map<std::string, std::string> after = store_attributes(*cfg);
    for (const auto& [key, value] : before) {
      if (immediate.count(key)) continue;
      const auto now = after.find(key);
      EXPECT_TRUE(now != after.end() && now->second == value) << key << " was " << value;
    }
    // The other half of the rule: what the immediate buttons wrote is still there after leaving
    // without OK.
    EXPECT_EQ(cfg->get_string("/io/dmx/artnet/", "citp_footage_library_base_dir", ""), folder);
    EXPECT_EQ(cfg->get_int("/io/dmx/artnet/", "open_artnet", 0), 1);
  }
}

// Follows one mapping from the fields to the file. "1/7" becomes keyA 1 and keyB 7, the value box
// becomes delta, and the chosen action is written as its number, 3.
TEST_F(IoSettingsRun, MidiPlusApplySaveWritesTheMappingsFile) {
  make_midi();
  const std::string path = zvr_test::scratch_directory() + "midi_map.xml";
  zvr_IOdialog& d = open();
  choose(d.device_choice, zvr_iodialog_device::midi);
  ASSERT_EQ(d.current_device, midi.get());
  click(d.button_add);
  ASSERT_EQ(d.lines.size(), 1u);
  d.key_field->SetValue("1/7");
  d.receiver_box->SetValue("/zvr/render/opacity");
  choose(d.type_box, io_action_go_to);
  d.time_box->SetValue("100");
  d.value_box->SetValue("0.5");
  click(d.button_apply);
  zvr_modal_answers::queue_result(wxID_YES);  // "Use Event Map Changes?"
  zvr_modal_answers::queue_file(path);
  click(d.button_save);
  // Both queues being empty shows that saving really asked the question and opened the file
  // picker.
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u);
  EXPECT_EQ(zvr_modal_answers::pending_files(), 0u);

  EXPECT_EQ(read_file(path),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
            "<config0>\n"
            "    <iomapline keyA=\"1\" keyB=\"7\" receiver=\"/zvr/render/opacity\" delta=\"0.5\" time=\"100\" "
            "type=\"3\" />\n"
            "</config0>\n");
  // The device runs on the saved line.
  EXPECT_TRUE(midi->has_maplines(1, 7));
}

TEST_F(IoSettingsRun, ApplyWithoutATypeChangesNothing) {
  make_midi();
  zvr_IOdialog& d = open();
  choose(d.device_choice, zvr_iodialog_device::midi);
  click(d.button_add);
  ASSERT_EQ(d.lines.size(), 1u);
  // Cleared after adding the line, so that the flag at the end speaks for Apply alone.
  d.changed = false;
  // A copy, not a reference: a reference would follow the line and compare equal even after a
  // change.
  const t_eventmap before = *d.lines[0];
  d.key_field->SetValue("2/9");
  d.receiver_box->SetValue("/zvr/render/speed");
  d.type_box->SetValue("");  // nothing chosen
  d.value_box->SetValue("1.0");
  click(d.button_apply);
  const t_eventmap& after = *d.lines[0];
  EXPECT_EQ(after.type, before.type);
  EXPECT_EQ(after.keyA, before.keyA);
  EXPECT_EQ(after.keyB, before.keyB);
  EXPECT_EQ(after.receiver, before.receiver);
  EXPECT_EQ(after.delta, before.delta);
  EXPECT_FALSE(d.changed);
}

}  // namespace
