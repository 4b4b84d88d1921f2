// Two instances of the program with Art-Net input on the same address, in a
// network namespace this test makes: the first (a child process) keeps what
// is sent to its port, the second (this process) is told the port is taken.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <tinyxml.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "app/zvr_app.h"
#include "app_session.h"
#include "child_program.h"
#include "core/logwindow.h"
#include "multicast_namespace.h"
#include "platform/artnet_node.h"
#include "test_environment.h"
#include "x11_windows.h"

namespace {

using namespace zvr_test;
namespace artnet = zvr_platform::artnet;

// Its presence alone, whatever the value, tells the test that it is the inner run.
constexpr const char* inside_variable = "ZVR_ARTNET_INSTANCES_NAMESPACE";

// The settings as the program reads them: one element per part of a path.
void write_config(const std::string& folder, const std::vector<setting>& settings) {
  TiXmlDocument doc;
  // The document owns each node linked into it, so nothing here is deleted by hand.
  doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "no"));
  auto* root = new TiXmlElement("ZorvanderConfiguration20");
  doc.LinkEndChild(root);
  auto* top = new TiXmlElement("Configuration0");
  root->LinkEndChild(top);
  for (const setting& s : settings) {
    TiXmlElement* e = top;
    std::istringstream parts(s.section);
    for (std::string part; std::getline(parts, part, '/');) {
      // The leading slash makes getline return an empty part first.
      if (part.empty()) continue;
      TiXmlElement* child = e->FirstChildElement(part.c_str());
      // Settings that share a path must land on one element: the four "/io/dmx/artnet/" entries
      // become attributes of the same io > dmx > artnet.
      if (!child) {
        child = new TiXmlElement(part.c_str());
        e->LinkEndChild(child);
      }
      e = child;
    }
    e->SetAttribute(s.key, s.value.c_str());
  }
  // The folder is joined as it stands, so it has to end with a slash.
  doc.SaveFile(folder + "resources/config/config.xml");
}

// Both instances get the same address and so compete for one port; only the short name differs,
// which shows whose node answered a poll.
std::vector<setting> artnet_settings(const std::string& short_name) {
  return {{"/io/dmx/artnet/", "open_artnet", "1"},
          {"/io/dmx/artnet/", "networkinterface", "127.0.0.1"},
          {"/io/dmx/artnet/", "receive_local", "1"},
          {"/io/dmx/artnet/", "shortname", short_name},
          {"/windows/out/", "use_different_rendersize", "1"},
          {"/windows/out/", "rendersizeX", "64"},
          {"/windows/out/", "rendersizeY", "36"}};
}

// The short names of the nodes that answer one ArtPoll sent to
// 127.0.0.1:6454 within the time.
std::vector<std::string> poll_answers(int timeout_ms) {
  std::vector<std::string> names;
  // No port is bound here: sendto picks a free one, so the poll does not compete for the port
  // under test.
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  // A failed socket looks to the caller like a poll that nobody answered.
  if (fd < 0) return names;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(artnet::udp_port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const std::vector<uint8_t> poll = artnet::make_poll();
  ::sendto(fd, poll.data(), poll.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // Listens for the whole time even after a reply, so that a second node answering the same poll
  // would show up in the list too.
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    // Short waits keep the overrun past the deadline to about 20 ms.
    if (::poll(&p, 1, 20) <= 0) continue;
    uint8_t buffer[1024];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    artnet::poll_reply_fields fields;
    if (n > 0 && artnet::parse_poll_reply(buffer, static_cast<std::size_t>(n), fields))
      names.push_back(fields.short_name);
  }
  ::close(fd);
  return names;
}

// Takes the first text control directly inside the log's frame. Without a log, frame or control
// the text is empty, so a waiting caller just keeps looking.
std::string log_window_text(zvr_logwindow* log) {
  if (!log || !log->GetFrame()) return std::string();
  for (wxWindow* child : log->GetFrame()->GetChildren())
    if (auto* text = dynamic_cast<wxTextCtrl*>(child)) return std::string(text->GetValue().utf8_str());
  return std::string();
}

class ArtnetInstances : public app_session_test {};

// The fixture and test names are repeated as a string in the call that runs the test again; rename
// them together.
TEST_F(ArtnetInstances, ASecondInstanceIsToldThePortIsTakenAndTheFirstKeepsItsInput) {
  if (!std::getenv(inside_variable)) {
    // Here: run this test again in a namespace with nothing but loopback,
    // where the fixed Art-Net port is this test's alone.
    const std::string why = multicast_namespace_unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    EXPECT_TRUE(run_again_in_multicast_namespace(
        inside_variable, "ArtnetInstances.ASecondInstanceIsToldThePortIsTakenAndTheFirstKeepsItsInput"))
        << "the run inside the namespace failed";
    return;
  }

  const std::string folder = make_program_folder("artnet_first");
  // Written before the child starts, since the program reads its settings from this folder.
  write_config(folder, artnet_settings("First"));
  // Declared before the session, so it is also destroyed after it.
  child_program first(folder);
  ASSERT_TRUE(first.started());
  if (!first.wait_for_windows(60000)) {
    // The titles of whatever windows did come up go into the failure message.
    std::string shown;
    for (const x_window& w : windows_of_process(first.pid())) shown += " \"" + w.title + "\"";
    FAIL() << "the first instance's windows did not come; it shows" << shown;
  }
  std::vector<std::string> answers;
  // The first node has to answer before the second instance starts, or the second could get the
  // port. Each try sends a new poll and listens for 500 ms.
  const auto first_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (answers.empty() && std::chrono::steady_clock::now() < first_deadline) answers = poll_answers(500);
  ASSERT_EQ(answers, std::vector<std::string>{"First"}) << "the first instance's node does not answer";

  // These go to this process's own config.xml, apart from the child's folder, and must be there
  // before the session starts.
  write_settings(artnet_settings("Second"));
  app_session second;
  // Start-up is expected to succeed although the port is taken; the refusal is looked for in the
  // log window instead.
  ASSERT_TRUE(second.start());
  zvr_logwindow* log = second.app().log_window();
  ASSERT_NE(log, nullptr);
  // Running events while waiting lets the log window fill. The wait looks for the short code only;
  // the full sentence is checked afterwards on a fresh copy of the text.
  ASSERT_TRUE(pump_until([&] {
    const std::string text = log_window_text(log);
    return text.find("IO002") != std::string::npos;
  }, 20000)) << log_window_text(log);
  const std::string text = log_window_text(log);
  EXPECT_NE(text.find("UDP port 6454 of 127.0.0.1 is bound by another program already"), std::string::npos) << text;

  // What is sent to the port still reaches the first alone.
  for (int i = 0; i < 3; ++i) {
    // poll_answers runs no events, so the second instance gets its turn here before each poll. The
    // exact comparison fails both when the first is silent and when another node answers as well.
    pump_events(20);
    EXPECT_EQ(poll_answers(300), std::vector<std::string>{"First"}) << "poll " << i;
  }
  // The second closes while the first still runs; the child is then asked to close and given 20 s
  // to exit.
  second.close();
  EXPECT_TRUE(first.close_confirmed());
  int status = -2;
  EXPECT_TRUE(first.wait_exit(20000, status));
}

}  // namespace
