// The program as a child process under the test display, sent datagrams by
// oscsend that make it fail or ask: a TUIO message without arguments, layer
// loads that fail, a clip medium that does not open, the image-sequence
// question, the "New text" editor and broken /zvr/io/simulate texts. None
// may open a modal window: after each the frame clock keeps running (the
// live signs count on) and the layer's clip answers "clipinfo" within one
// second; /zvr/sync at the end too. (What they log is the error reports' and
// dialog helpers' own tests' matter: the program's log window is not on its output.)
#include <gtest/gtest.h>

#include <osc/OscReceivedElements.h>
#include <tinyxml.h>
#include <wx/filefn.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../net/udp_listener.h"
#include "child_program.h"
#include "output_pictures.h"
#include "test_environment.h"

namespace {

using namespace zvr_test;
using clock_type = std::chrono::steady_clock;

// The settings as the program reads them: one element per part of a path.
void write_config(const std::string& folder, const std::vector<std::vector<std::string>>& settings) {
  TiXmlDocument doc;
  doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "no"));
  auto* root = new TiXmlElement("ZorvanderConfiguration20");
  doc.LinkEndChild(root);
  auto* top = new TiXmlElement("Configuration0");
  root->LinkEndChild(top);
  for (const std::vector<std::string>& s : settings) {  // section, key, value
    TiXmlElement* e = top;
    std::istringstream parts(s[0]);
    for (std::string part; std::getline(parts, part, '/');) {
      if (part.empty()) continue;
      TiXmlElement* child = e->FirstChildElement(part.c_str());
      if (!child) {
        child = new TiXmlElement(part.c_str());
        e->LinkEndChild(child);
      }
      e = child;
    }
    e->SetAttribute(s[1].c_str(), s[2].c_str());
  }
  doc.SaveFile(folder + "resources/config/config.xml");
}

// A small grey picture at `path` (a PNG).
void write_picture(const std::string& path) {
  const wxString made = write_still("hostile_picture", {160, 160, 160}, 8, 6);
  ASSERT_FALSE(made.empty());
  ASSERT_TRUE(wxCopyFile(made, wxString::FromUTF8(path)));
}

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// What the program sends to its reply port: live signs (with the frame
// count) and answers to requests made with a message id (the id first).
class reply_reader {
 public:
  int port() const { return socket_.port(); }
  bool ok() const { return socket_.ok(); }
  // Reads until a live sign with a frame count above `after` came and, when
  // `answer_id` is given, the answer with that id; false at the deadline.
  bool wait(int after, const std::string& answer_id, int timeout_ms) {
    const auto end = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    bool counted = false, answered = answer_id.empty();
    while (!(counted && answered)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock_type::now()).count();
      if (left <= 0) return false;
      const std::vector<char> datagram = socket_.receive(static_cast<int>(left));
      if (datagram.empty()) continue;
      read(datagram);
      if (frame_count_ > after) counted = true;
      if (!answered && last_answer_id_ == answer_id) answered = true;
    }
    return true;
  }
  int frame_count() const { return frame_count_; }
  // The time from sending to the answer with `answer_id`, in ms; -1 when none came in time.
  int answer_ms(const std::string& answer_id, int timeout_ms) {
    const auto start = clock_type::now();
    const auto end = start + std::chrono::milliseconds(timeout_ms);
    while (clock_type::now() < end) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock_type::now()).count();
      const std::vector<char> datagram = socket_.receive(static_cast<int>(std::max<long long>(left, 1)));
      if (datagram.empty()) continue;
      read(datagram);
      if (last_answer_id_ == answer_id)
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - start).count());
    }
    return -1;
  }

 private:
  void read(const std::vector<char>& datagram) {
    try {
      const osc::ReceivedPacket packet(datagram.data(), static_cast<osc::osc_bundle_element_size_t>(datagram.size()));
      if (packet.IsBundle()) {
        const osc::ReceivedBundle bundle(packet);
        for (auto e = bundle.ElementsBegin(); e != bundle.ElementsEnd(); ++e)
          if (e->IsMessage()) read(osc::ReceivedMessage(*e));
      } else {
        read(osc::ReceivedMessage(packet));
      }
    } catch (const osc::Exception&) {
    }
  }
  void read(const osc::ReceivedMessage& m) {
    if (std::string(m.AddressPattern()) != "/zvr/reply" || m.ArgumentCount() < 2) return;
    auto a = m.ArgumentsBegin();
    if (!a->IsString()) return;
    const std::string first = a->AsStringUnchecked();
    ++a;
    if (first == "livesign") {
      ++a;  // the frame time
      if (a != m.ArgumentsEnd() && a->IsInt32()) frame_count_ = std::max(frame_count_, static_cast<int>(a->AsInt32Unchecked()));
      return;
    }
    if (first.compare(0, 5, "MSGID") == 0) last_answer_id_ = first;
  }

  udp_listener socket_;
  int frame_count_ = -1;
  std::string last_answer_id_;
};

struct t_hostile {
  const char* what;
  std::vector<std::string> before;  // oscsend arguments sent first, not judged
  std::string datagram;             // oscsend arguments
};

TEST(HostileOscProgram, NoDatagramStopsTheShowWithAModalWindow) {
  ZVR_REQUIRE_DISPLAY();
  if (std::system("command -v oscsend >/dev/null 2>&1") != 0) GTEST_SKIP() << "liblo-tools missing";
  const std::string folder = make_program_folder("hostile_osc");
  const std::string media = folder + "media/";
  ASSERT_EQ(std::system(("mkdir -p " + quoted(media + "sequence")).c_str()), 0);
  write_picture(media + "good.png");
  for (const char* n : {"001", "002", "003", "004"}) write_picture(media + "sequence/frame_" + n + ".png");
  std::ofstream(media + "broken.png", std::ios::binary) << "not a picture at all";

  reply_reader replies;
  ASSERT_TRUE(replies.ok());
  int osc_port = 0;
  {
    const udp_listener free_port;
    osc_port = free_port.port();
  }
  ASSERT_GT(osc_port, 0);
  write_config(folder, {{"/osc/", "receive", "1"},
                        {"/osc/", "sendingreply", "1"},
                        {"/osc/receiving/", "port", std::to_string(osc_port)},
                        {"/osc/sending/", "address", "127.0.0.1"},
                        {"/osc/sending/", "port", "9"},
                        {"/osc/sendingreply/", "address", "127.0.0.1"},
                        {"/osc/sendingreply/", "port", std::to_string(replies.port())},
                        {"/osc/broadcast/", "address", "127.0.0.1"},
                        {"/windows/out/", "use_different_rendersize", "1"},
                        {"/windows/out/", "rendersizeX", "64"},
                        {"/windows/out/", "rendersizeY", "36"}});

  child_program program(folder);
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.wait_for_windows(45000)) << read_file(folder + "output.txt");
  // After the splash: while it is up every error is a note anyway.
  const auto splash_end = clock_type::now() + std::chrono::seconds(30);
  while (program.has_untitled_window() && clock_type::now() < splash_end)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_FALSE(program.has_untitled_window()) << "the splash stays up";
  ASSERT_TRUE(replies.wait(0, "", 10000)) << "no live sign: " << read_file(folder + "output.txt");

  const auto send = [&](const std::string& arguments) {
    return std::system(("oscsend 127.0.0.1 " + std::to_string(osc_port) + " " + arguments + " >/dev/null 2>&1").c_str()) == 0;
  };
  const std::string layer = "/zvr/track/1/layer/1";
  const std::string load_good = layer + " ss load " + quoted(media + "good.png");
  const t_hostile cases[] = {
      {"a TUIO message without arguments", {}, "/tuio/2Dcur"},
      {"a layer load of a file that is no picture", {}, layer + " ss load " + quoted(media + "broken.png")},
      {"a layer load of an unknown media type", {}, layer + " ss load " + quoted(media + "notes.zvrnothing")},
      {"a clip medium that does not open", {load_good}, layer + "/clip s " + quoted(media + "notes.zvrnothing")},
      {"the image sequence question", {}, layer + " ss load " + quoted(media + "sequence/frame_001.png")},
      {"the new text editor", {}, layer + " ss load " + quoted("New text")},
      {"an IO simulation without a key", {}, "/zvr/io/simulate s nothing"},
      {"an IO simulation of no device", {}, "/zvr/io/simulate s " + quoted("Nowhere 1 1")},
  };
  // `types` and `rest` follow the message id the program answers with.
  int k = 0;
  const auto answered_ms = [&](const std::string& address, const std::string& types, const std::string& rest) {
    const std::string id = "MSGID" + std::to_string(100 + k++);
    if (!send(address + " " + types + " " + id + " " + rest)) return -1;
    return replies.answer_ms(id, 1000);
  };
  // A track has layers only for launched clips: preload place 1 gets the
  // picture and is launched, so that the loads below reach a layer.
  ASSERT_TRUE(send("/zvr/preload/1 s " + quoted(media + "good.png")));
  ASSERT_TRUE(send("/zvr/preload/1/trigger f 1"));
  // The layer's clip answers "clipinfo" from the main loop (a sync would
  // hold the frame clock, and its live signs, for 250 frames).
  bool layer_there = false;
  for (int i = 0; i < 20 && !layer_there; ++i) layer_there = answered_ms(layer + "/clip", "ss", "clipinfo") >= 0;
  ASSERT_TRUE(layer_there) << "the launch made no layer";
  for (const t_hostile& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& b : c.before) {
      ASSERT_TRUE(send(b));
      ASSERT_TRUE(replies.wait(replies.frame_count(), "", 3000));
    }
    const int frames_before = replies.frame_count();
    ASSERT_TRUE(send(c.datagram));
    // The next live sign counts frames on: the frame clock runs. A loaded
    // machine may take a few seconds over a frame; a modal window never ends.
    const bool running = replies.wait(frames_before, "", 8000);
    EXPECT_TRUE(running) << "the frame clock stands";
    const int answered = answered_ms(layer + "/clip", "ss", "clipinfo");
    EXPECT_GE(answered, 0) << "no answer within 1 s: the main loop stands";
    if (!running || answered < 0) break;  // a modal window is up: the rest cannot be judged
  }
  EXPECT_GE(answered_ms("/zvr/sync", "si", "0"), 0) << "no sync reply within 1 s";
  program.kill_now();
  int status = 0;
  program.wait_exit(5000, status);
}

}  // namespace
