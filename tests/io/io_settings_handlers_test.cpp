// The IO settings pages' immediate-action controls, on the real dialog.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "event_map_dialog_support.h"
#include "io/io_dmx_citp.h"
#include "io/io_settings_handlers.h"
#include "core/singleton.h"
#include "media/audio_manager.h"

namespace {

using namespace zvr_iodialog_test;
using IoSettingsHandlers = dialog_fixture;

// Both functions that build the result texts and the latency rounding are called directly, without
// a dialog.
TEST(IoSettingsHandlerTexts, RoundingAndResults) {
  struct t_case {
    int in, out;
  };
  // The results are multiples of ten. 123 and 4 both lie nearer to the lower multiple, so these
  // rows hold for rounding down and for rounding to the nearest alike.
  for (const t_case& c : {t_case{123, 120}, t_case{120, 120}, t_case{4, 0}, t_case{1000, 1000}})
    EXPECT_EQ(latency_step(c.in), c.out) << c.in;
  EXPECT_EQ(artnet_connect_result(true, true), "Success");
  EXPECT_EQ(artnet_connect_result(false, true), "Error: check log window");
  EXPECT_EQ(artnet_connect_result(true, false), "Error: check log window");
  // A reason text replaces the general hint about the log window, so the user reads the cause in
  // the dialog itself.
  EXPECT_EQ(artnet_connect_result(true, false, "IO041: no port"), "Error: IO041: no port");
  EXPECT_EQ(audio_reopen_result(0), "Success");
  // The words after the prefix describe the error code, so only the prefix is pinned here and the
  // next check only asks that something follows it.
  EXPECT_TRUE(audio_reopen_result(-9996).StartsWith("Open Audio Device Failed: "));
  EXPECT_GT(audio_reopen_result(-9996).length(), wxString("Open Audio Device Failed: ").length());
}

TEST_F(IoSettingsHandlers, ConnectRestartsArtNetOnLoopbackAndSaysSuccess) {
  const std::string address = zvr_dmx_test::program_address();
  dialog->open_artnet_check->SetValue(false);
  wxCommandEvent toggle(wxEVT_CHECKBOX);
  // SetValue on a wxCheckBox sends no event, so the test calls the handler itself after each
  // change of the box.
  dialog->on_open_artnet(toggle);
  EXPECT_FALSE(dialog->button_connect->IsEnabled());
  dialog->open_artnet_check->SetValue(true);
  dialog->on_open_artnet(toggle);
  EXPECT_TRUE(dialog->button_connect->IsEnabled());

  // This process's own loopback address stands for a network card.
  dialog->network_card_choice->Append(address);
  // SetStringSelection only finds entries already in the list, hence the Append before it.
  dialog->network_card_choice->SetStringSelection(address);
  dialog->receive_local_check->SetValue(true);
  dialog->short_name_field->SetValue("Probe");
  dialog->subnet_spin->SetValue(0);
  dialog->first_universe_spin->SetValue(1);
  dialog->universe_count_spin->SetValue(2);
  std::string shown, title;
  bool held = false;
  // The answer has to be in place before the click, because the handler shows its result in a
  // modal dialog before it returns. The lambda runs while that dialog is up, which is the only
  // moment when its text, its title and the flag can be read.
  answer_next_modal(
      [&](wxDialog& d) {
        shown = texts_of(d);
        title = std::string(d.GetTitle().utf8_str());
        held = zvr_modal_ui_open.load();
      },
      wxID_OK);
  wxCommandEvent click(wxEVT_BUTTON, zvr_iodialog_id::connect_artnet);
  dialog->on_connect_artnet(click);
  EXPECT_NE(shown.find("Success"), std::string::npos) << shown;
  EXPECT_EQ(title, "Zorvander: Change Art-Net IP Address");
  EXPECT_TRUE(held) << "the frame work pauses while the result shows";
  EXPECT_FALSE(zvr_modal_ui_open.load());
  ASSERT_TRUE(dmx->artnet_open()) << "the node runs again";
  const char* s = "/io/dmx/artnet/";
  // The fallbacks passed to these reads differ from the expected values, so a key that was never
  // stored fails the check.
  EXPECT_EQ(config().get_string(s, "networkinterface", "2.0.0.2"), wxString(address));
  EXPECT_EQ(config().get_string(s, "shortname", ""), "Probe");
  EXPECT_EQ(config().get_int(s, "universe_count", 0), 2);
  EXPECT_TRUE(config().get_bool(s, "open_artnet", false));

  // No card chosen: the stored interface stays, never the default address.
  dialog->network_card_choice->SetSelection(wxNOT_FOUND);
  answer_next_modal([](wxDialog&) {}, wxID_OK);
  dialog->on_connect_artnet(click);
  EXPECT_EQ(config().get_string(s, "networkinterface", "2.0.0.2"), wxString(address));
  EXPECT_TRUE(dmx->artnet_open());

  // Switched off: the input closes, and that is a success too.
  dialog->open_artnet_check->SetValue(false);
  zvr_modal_answers::queue_result(wxID_OK);
  dialog->on_connect_artnet(click);
  EXPECT_FALSE(dmx->artnet_open());
}

TEST_F(IoSettingsHandlers, ConnectShowsWhyTheCitpServerDidNotStartWhenItsPortIsTaken) {
  // Another program holds the TCP port on this machine's loopback.
  const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(holder, 0);
  // sin_port stays 0 from the zero initialisation, so bind takes a free port picked by the system
  // and getsockname reads back which one. A fixed number could already be in use on the test
  // machine.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // On Linux a listening socket keeps its port taken even from a server that sets SO_REUSEADDR.
  ASSERT_EQ(::listen(holder, 1), 0);
  socklen_t size = sizeof a;
  ::getsockname(holder, reinterpret_cast<sockaddr*>(&a), &size);
  const int port = ntohs(a.sin_port);

  const std::string address = zvr_dmx_test::program_address();
  // The CITP side is switched on through the config, not through its check box, and this has to
  // happen before the connect handler runs.
  config().set_bool("/io/dmx/artnet/", "open_citp", true);
  config().set_int("/io/dmx/artnet/", "citp_tcp_port", port);
  dialog->open_artnet_check->SetValue(true);
  dialog->network_card_choice->Append(address);
  dialog->network_card_choice->SetStringSelection(address);
  std::string shown;
  answer_next_modal([&](wxDialog& d) { shown = texts_of(d); }, wxID_OK);
  wxCommandEvent click(wxEVT_BUTTON, zvr_iodialog_id::connect_artnet);
  // The holder is closed only after this call, so the port stays taken for the whole attempt.
  dialog->on_connect_artnet(click);
  ::close(holder);
  EXPECT_EQ(shown.find("Success"), std::string::npos) << shown;
  // The port number in the text ties the message to the socket held above and not to some other
  // failure.
  EXPECT_NE(shown.find("IO041: zvr_iodmx::citp_init failed: cannot listen on TCP port " + std::to_string(port)),
            std::string::npos)
      << shown;
  EXPECT_EQ(citp_peer(), nullptr) << "nothing of the CITP side is left running";
  EXPECT_EQ(citp_master_node(), nullptr) << "no beacon announces a port nobody serves";
  config().set_bool("/io/dmx/artnet/", "open_citp", false);
}

TEST_F(IoSettingsHandlers, OpenCitpOffersFixtureModeOnlyWhenChecked) {
  wxCommandEvent e(wxEVT_CHECKBOX, zvr_iodialog_id::open_citp);
  // The box starts unchecked so that the two answers can be told apart: "No" must leave it alone
  // and "Yes" must set it.
  dialog->fixture_mode_check->SetValue(false);
  dialog->open_citp_check->SetValue(true);
  zvr_modal_answers::queue_result(wxID_NO);
  dialog->on_open_citp(e);
  EXPECT_FALSE(dialog->fixture_mode_check->GetValue());
  zvr_modal_answers::queue_result(wxID_YES);
  dialog->on_open_citp(e);
  EXPECT_TRUE(dialog->fixture_mode_check->GetValue());
  dialog->open_citp_check->SetValue(false);
  dialog->on_open_citp(e);  // asks nothing: no answer is queued
}

TEST_F(IoSettingsHandlers, LibraryFolderIsStoredAtOnceAndLatencySnaps) {
  wxCommandEvent e(wxEVT_BUTTON, zvr_iodialog_id::citp_library);
  zvr_modal_answers::queue_file("");
  dialog->on_browse_citp_library(e);
  EXPECT_EQ(config().get_string("/io/dmx/artnet/", "citp_footage_library_base_dir", ""), "");
  const std::string folder = zvr_test::scratch_directory() + "footage";
  zvr_modal_answers::queue_file(folder);
  dialog->on_browse_citp_library(e);
  // The value is read straight after the handler returns, with no confirmation of the dialog in
  // between.
  EXPECT_EQ(config().get_string("/io/dmx/artnet/", "citp_footage_library_base_dir", ""), wxString(folder));
  EXPECT_EQ(dialog->citp_library_field->GetValue(), wxString(folder));

  // The scroll event is built without a position, so 120 can only come from the handler reading
  // the slider's own 123 and writing the rounded value back.
  dialog->latency_slider->SetValue(123);
  wxScrollEvent scroll(wxEVT_SCROLL_THUMBRELEASE);
  dialog->on_latency_moved(scroll);
  EXPECT_EQ(dialog->latency_slider->GetValue(), 120);

  // The tests run without an audio manager: the dialog makes none and
  // offers no "Reopen".
  EXPECT_FALSE(Singleton<zvr_audiomanager>::exists());
  EXPECT_FALSE(dialog->button_reopen->IsEnabled());
  EXPECT_EQ(dialog->output_device_choice->GetCount(), 0u);
}

}  // namespace
