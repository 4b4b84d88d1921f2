// The IO settings dialog in the running program: CTRL+1 opens it, a real key
// typed into it becomes a keyboard-device input that no other queued key
// receiver sees, and Cancel stores nothing. The show runs on under it: the
// frames go on, /zvr/sync is answered and the live sign counts the frames,
// and "Learn" takes a real key, a MIDI event and an OSC message.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/timer.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "app/gl_canvas.h"
#include "core/config.h"
#include "core/singleton.h"
#include "io/io_keyboard.h"
#include "io/io_midi.h"
#include "io/io_midi_messages.h"
#include "io/io_settings_dialog.h"
#include "io_dialog_steps.h"
#include "../net/udp_listener.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "core/zvr_clock.h"
#include "net/osc_packets.h"
#include "platform/midi_backend_memory.h"
#include "oscdump_listener.h"
#include "real_main_window.h"
#include "test_environment.h"
#include "widgets/key_event.h"
#include "widgets/mutual_exclusive_eventreceiver.h"
#include "x11_windows.h"

namespace {

constexpr int k_window_x = 260;
constexpr int k_window_y = 170;

unsigned long x_window_titled(const std::string& title) {
  for (const zvr_test::x_window& w : zvr_test::top_level_windows())
    if (w.title == title && w.viewable) return w.id;
  return 0;
}

class key_probe : public zvr_mutual_exclusive_eventreceiver<zvr_wxkeyevent> {
 public:
  key_probe() { mutual_receiver_register_for_receiving(); }
  int32_t receive(zvr_wxkeyevent&) override {
    ++received;
    return 1;
  }
  int received = 0;
};

std::map<std::string, std::string> attributes_of(const TiXmlElement& e, const std::string& path = "/") {
  std::map<std::string, std::string> out;
  for (const TiXmlAttribute* a = e.FirstAttribute(); a; a = a->Next()) out[path + a->Name()] = a->Value();
  for (const TiXmlElement* c = e.FirstChildElement(); c; c = c->NextSiblingElement())
    for (const auto& kv : attributes_of(*c, path + c->Value() + "/")) out.insert(kv);
  return out;
}

using RealIoSettings = zvr_test::real_main_window_test;

TEST_F(RealIoSettings, CtrlOneOpensTheDialogWhoseKeysFeedTheKeyboardAndCancelStoresNothing) {
  open_main_window({k_window_x, k_window_y, 800, 520}, {{"/io/dialogsettings/", "lastopen", "2"}});
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_NE(g_iokeyboard, nullptr);
  ASSERT_TRUE(frame());
  key_probe behind;
  std::map<std::string, std::string> before;
  {
    SingletonAccessor<zvr_config> cfg;
    before = attributes_of(*cfg->RootElement());
  }

  bool shown = false;
  wxString title;
  int device = -2;
  bool key_in = false;
  int behind_during = -1;
  const zvr_test::when_dialog_shown operator_actions([&](zvr_IOdialog& d) {
    shown = true;
    title = d.GetTitle();
    device = d.device_choice->GetSelection();
    const unsigned long window = x_window_titled("External IO Settings");
    d.device_choice->SetFocus();
    zvr_test::pump_events(50);
    const int behind_before = behind.received;
    const bool sent = window && keyboard_.send(window, {{"a", true}, {"a", false}});
    if (sent) key_in = zvr_test::pump_until([] { return g_iokeyboard->queued_count(0, 97) > 0; }, 3000);
    behind_during = behind.received - behind_before;
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    cancel.SetEventObject(d.button_cancel);
    d.button_cancel->GetEventHandler()->ProcessEvent(cancel);
  });
  canvas_->SetFocus();
  zvr_test::pump_events(50);
  ASSERT_TRUE(chord({"Control_L", "1"}, [&] { return shown && !zvr_test::modal_settings_dialog(); }));
  EXPECT_EQ(title, "External IO Settings");
  EXPECT_EQ(device, zvr_iodialog_device::keyboard);
  EXPECT_TRUE(key_in) << "the key typed into the dialog reached the keyboard device";
  EXPECT_EQ(behind_during, 0) << "no queued receiver behind the dialog saw it";

  // Cancel wrote neither the position nor a setting.
  SingletonAccessor<zvr_config> cfg;
  const std::map<std::string, std::string> after = attributes_of(*cfg->RootElement());
  for (const auto& [key, value] : before) {
    if (key.rfind("/io/dialogsettings/", 0) == 0) continue;  // the editor's own memory
    const auto now = after.find(key);
    EXPECT_TRUE(now != after.end() && now->second == value) << key;
  }
  EXPECT_EQ(after.count("/dialogIO/posx"), before.count("/dialogIO/posx"));
}


// The frame count of each live sign oscdump heard so far.
std::vector<long long> live_sign_counts(const zvr_test::oscdump_listener& dump) {
  std::vector<long long> counts;
  const std::string s = dump.text();
  for (std::size_t at = s.find("\"livesign\""); at != std::string::npos; at = s.find("\"livesign\"", at + 1)) {
    std::istringstream in(s.substr(at + 10));
    long long millis = 0, counter = -1;
    if (in >> millis >> counter) counts.push_back(counter);
  }
  return counts;
}

bool have_tool(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

class RealIoSettingsShow : public zvr_test::real_main_window_test {
 protected:
  void TearDown() override {
    real_main_window_test::TearDown();
    zvr_startup_midi_backend() = nullptr;
    zvr_modal_answers::clear();
  }
  // One frame period of the stepped clock, drawn; inside the dialog's loop.
  bool step() {
    const int32_t at = frame_counter;
    zvr_clock::step_ms(40.0);
    return zvr_test::pump_until([&] { return frame_counter > at; }, 3000);
  }
  // Frames until pred holds, at most 100.
  bool steps_until(const std::function<bool()>& pred) {
    for (int i = 0; i < 100; ++i) {
      if (pred()) return true;
      if (!step()) return false;
      zvr_test::pump_events(5);
    }
    return pred();
  }
  bool send_osc(const std::string& arguments) const {
    return std::system(("oscsend 127.0.0.1 " + std::to_string(osc_port_) + " " + arguments).c_str()) == 0;
  }
  // A packet from 127.0.0.2, a controller on another address: what comes
  // from this instance's own address is its own broadcast.
  bool send_from_peer(const std::vector<char>& packet) const {
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return false;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7f000002);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(osc_port_));
    const bool sent = ::bind(s, reinterpret_cast<const sockaddr*>(&from), sizeof from) == 0 &&
                      ::sendto(s, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                               sizeof to) == static_cast<ssize_t>(packet.size());
    ::close(s);
    return sent;
  }
  // A real click on the centre of a control of the dialog.
  bool click(const wxWindow& w, const std::function<bool()>& delivered) {
    const wxRect r = w.GetScreenRect();
    return move_then(wxPoint(r.x + r.width / 2, r.y + r.height / 2), {"click", "1"}, delivered);
  }
  // "+" adds a line, a click on its row focuses it, "Learn" waits.
  bool learn_on_new_line(zvr_IOdialog& d) {
    const std::size_t lines = d.lines.size();
    if (!click(*d.button_add, [&] { return d.lines.size() == lines + 1; })) return false;
    wxRect row;
    if (!d.event_list->GetItemRect(0, row)) return false;
    const wxPoint at = d.event_list->ClientToScreen(wxPoint(row.x + 20, row.y + row.height / 2));
    if (!move_then(at, {"click", "1"}, [&] { return d.button_learn->IsEnabled(); })) return false;
    return click(*d.button_learn, [&] { return !d.button_learn->IsEnabled(); });
  }

  int osc_port_ = 0;
  zvr_memory_midi_backend* midi_library_ = nullptr;  // owned by the program's MIDI device
};

TEST_F(RealIoSettingsShow, UnderCtrlOneTheShowRunsOnAndLearnTakesAKeyAMidiEventAndAnOscMessage) {
  if (!have_tool("oscsend") || !have_tool("oscdump")) GTEST_SKIP() << "liblo-tools missing";
  int reply_port = 0;
  {
    const zvr_test::udp_listener receive, reply;
    osc_port_ = receive.port();
    reply_port = reply.port();
  }
  ASSERT_GT(osc_port_, 0);
  const std::string dump_file = zvr_test::scratch_directory() + "/oscdump-io-dialog.txt";
  zvr_test::oscdump_listener dump(reply_port, dump_file);
  // The pad is chosen as the operator chose it in an earlier run.
  zvr_startup_midi_backend() = [this] {
    {
      SingletonAccessor<zvr_config> cfg;
      wxArrayString active;
      active.Add("Pad");
      cfg->set_string_array("/io/midi/devices/", "active_midi_devices", active);
    }
    auto library = std::make_unique<zvr_memory_midi_backend>(std::vector<t_midi_device_info>{{"Pad", true, false}});
    midi_library_ = library.get();
    return library;
  };
  open_main_window({k_window_x, k_window_y, 800, 520},
                   {{"/io/dialogsettings/", "lastopen", "2"},
                    {"/osc/sending/", "address", "127.0.0.1"},
                    {"/osc/sending/", "port", "9"},
                    {"/osc/broadcast/", "address", "127.0.0.1"},
                    {"/osc/", "receive", "1"},
                    {"/osc/receiving/", "port", std::to_string(osc_port_)},
                    {"/osc/", "sendingreply", "1"},
                    {"/osc/sendingreply/", "address", "127.0.0.1"},
                    {"/osc/sendingreply/", "port", std::to_string(reply_port)}});
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_NE(g_iokeyboard, nullptr);
  ASSERT_NE(midi_library_, nullptr);
  ASSERT_TRUE(midi_library_->is_open(0)) << "the MIDI device listens to the pad";
  ASSERT_TRUE(frame());
  // oscdump listens once the first live sign is heard.
  for (int i = 0; i < 100 && live_sign_counts(dump).empty(); ++i) {
    ASSERT_TRUE(frame());
    zvr_test::pump_events(10);
  }
  ASSERT_FALSE(live_sign_counts(dump).empty()) << dump.text();

  bool shown = false, done = false;
  wxString title;
  int32_t frames_under = 0;
  bool synced = false;
  std::vector<long long> signs_before, signs_after;
  wxString learned_key, learned_midi, learned_osc;
  int32_t learned_row = -1;
  bool learn_back = false;
  const zvr_test::when_dialog_shown operator_actions([&](zvr_IOdialog& d) {
    shown = true;
    title = d.GetTitle();
    // Two seconds of frames under the dialog: drawn, and the live sign goes on counting them.
    signs_before = live_sign_counts(dump);
    const int32_t before = frame_counter;
    for (int i = 0; i < 50 && step(); ++i) {
    }
    frames_under = frame_counter - before;
    zvr_test::pump_until([&] { return live_sign_counts(dump).size() >= signs_before.size() + 2; }, 3000);
    signs_after = live_sign_counts(dump);
    if (send_osc("/zvr/sync i 1000"))
      synced = steps_until([&] { return dump.text().find("/zvr/reply sti \"/zvr/sync\"") != std::string::npos; });

    // Learn on the keyboard: a real key pressed right after the click on
    // "Learn", which leaves that button disabled under the pointer.
    if (learn_on_new_line(d)) {
      const unsigned long window = x_window_titled("External IO Settings");
      if (window && keyboard_.send(window, {{"s", true}, {"s", false}}))
        steps_until([&] { return d.button_learn->IsEnabled(); });
      learned_key = d.key_field->GetValue();
      learned_row = d.current_index;
    }
    // Learn on the MIDI device: an event from the pad. The edited keyboard map is dropped.
    zvr_modal_answers::queue_result(wxID_NO);
    d.device_choice->SetSelection(zvr_iodialog_device::midi);
    wxCommandEvent choose(wxEVT_CHOICE, d.device_choice->GetId());
    choose.SetInt(zvr_iodialog_device::midi);
    choose.SetEventObject(d.device_choice);
    d.device_choice->GetEventHandler()->ProcessEvent(choose);
    if (learn_on_new_line(d)) {
      midi_library_->feed(0, {0xB2, 64, 100});
      steps_until([&] { return d.button_learn->IsEnabled(); });
      learned_midi = d.key_field->GetValue();
      // And an OSC message that simulates one.
      if (click(*d.button_learn, [&] { return !d.button_learn->IsEnabled(); }) &&
          send_from_peer(osc_io_event_packet("Midi 3/70 1")))
        steps_until([&] { return d.button_learn->IsEnabled(); });
      learned_osc = d.key_field->GetValue();
      learn_back = d.button_learn->IsEnabled();
    }
    zvr_modal_answers::queue_result(wxID_NO);  // the edited MIDI map is not used either
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    cancel.SetEventObject(d.button_cancel);
    d.button_cancel->GetEventHandler()->ProcessEvent(cancel);
    done = true;
  });
  canvas_->SetFocus();
  zvr_test::pump_events(50);
  ASSERT_TRUE(chord({"Control_L", "1"}, [&] { return shown && done && !zvr_test::modal_settings_dialog(); }));
  EXPECT_EQ(title, "External IO Settings");
  EXPECT_GE(frames_under, 50) << "the show stood still under the dialog";
  ASSERT_GE(signs_after.size(), signs_before.size() + 2) << dump.text();
  EXPECT_GT(signs_after.back(), signs_before.back()) << "the live sign counts the frames under the dialog";
  EXPECT_GT(signs_after.back(), signs_after[signs_after.size() - 2]);
  EXPECT_TRUE(synced) << "no answer to /zvr/sync under the dialog\n" << dump.text();
  EXPECT_EQ(learned_key, g_iokeyboard->key_text(0, 115));
  EXPECT_EQ(learned_row, 0) << "the key learnt went to no control of the dialog";
  const t_midi_input pad = midi_input_of(0xB2u | (64u << 8) | (100u << 16), false);
  EXPECT_EQ(learned_midi, zvr_get_iomidi()->key_text(pad.keyA, pad.keyB));
  EXPECT_EQ(learned_osc, "3/70");
  EXPECT_TRUE(learn_back) << "Learn is offered again";
}

}  // namespace
