// What one received OSC message does: the fixed addresses, the widget it
// names and the track snapshot it may carry, and the datagrams that never
// reach a handler.
#include <liblzf/lzf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

#include "log_capture.h"
#include "net/osc_dispatch.h"
#include "osc_dispatch_support.h"
#include "test_environment.h"

namespace {

using namespace zvr_test;
using OscDispatch = osc_dispatch_fixture;

// The table checks the classification alone and pins its order. "/zvr/log/tuio" contains the log
// address as well as "/tuio", so a changed order of the tests would turn it into a log command.
// "/zvr/logfile" and "/a/zvr/master/load_showfile" show that most addresses match by containment,
// with text allowed after or before them.
TEST_F(OscDispatch, FirstMatchingRouteWins) {
  struct {
    const char* address;
    osc_route route;
  } cases[] = {
      {"/tuio/2Dcur", osc_route::tuio},
      {"/zvr/log/tuio", osc_route::tuio},  // "/tuio" anywhere comes first
      {"/zvr/logfile", osc_route::log_command},
      {"/zvr/io/simulate", osc_route::simulate},
      {"/zvr/broadcast", osc_route::time_signal},
      {"/zvr/broadcast/x", osc_route::widget},  // equality, not containment
      {"/zvr/midi", osc_route::midi},
      {"/zvr/sync", osc_route::sync},
      {"/a/zvr/master/load_showfile", osc_route::master},
      {"/zvr/render/opacity", osc_route::widget},
  };
  for (const auto& c : cases) EXPECT_EQ(osc_route_of(c.address), c.route) << c.address;

  // The table never enters the dispatch. This delivery shows that the route also leads to its
  // handler, and that the handler gets the whole address, the leading "/x" included.
  deliver(message_bare("/x/tuio/2Dcur"));
  EXPECT_EQ(calls.tuio, std::vector<std::string>{"/x/tuio/2Dcur"});
}

// A first string counts as the caller only if it is "MSGID" in capitals followed by a whole number
// up to its end; a minus sign is allowed. "MSGID1x" fails on the trailing letter and "MSGID" on
// the absent number.
TEST_F(OscDispatch, CallerStringIsMsgidWithAWholeNumber) {
  struct {
    const char* first;
    bool caller;
  } cases[] = {{"MSGID17", true}, {"MSGID-3", true}, {"MSGID", false},
               {"MSGID1x", false}, {"msgid5", false}, {"XMSGID5", false}};
  for (const auto& c : cases) {
    recording_widget& w = widget("/zvr/w");
    deliver(packet_of([&](osc::OutboundPacketStream& p) {
      p << osc::BeginMessage("/zvr/w") << c.first << 0.25f << osc::EndMessage;
    }));
    // The widget is the same one in each round, so an empty caller is also a check against
    // leftovers: "MSGID" comes right after "MSGID-3" and must not inherit its caller.
    EXPECT_EQ(w.last_caller, c.caller ? wxString(c.first) : wxString()) << c.first;
  }
}

// The time is the first argument after an optional caller string. A float is cut to whole
// milliseconds, 12345.9 to 12345, and a negative, absent, non-numeric or oversized one becomes 0.
// The message is still carried out and answered in each of these cases.
TEST_F(OscDispatch, SyncImposesTheTimeAndRepliesWithTheDifference) {
  udp_listener listener;
  ASSERT_TRUE(listener.ok());
  all_destinations_to(listener);
  config().set_bool("/osc/", "sendingreply", true);
  // A fixed stopwatch makes the difference in the reply exact: 50000 - 12345 = 37655 for the first
  // case, and the full 50000 wherever the time falls back to 0.
  stopwatch = 50000;
  struct {
    std::function<void(osc::OutboundPacketStream&)> args;
    int32_t time;
    const char* caller;
  } cases[] = {
      {[](osc::OutboundPacketStream& p) { p << 12345.9f; }, 12345, nullptr},
      {[](osc::OutboundPacketStream& p) { p << -7.0f; }, 0, nullptr},
      {[](osc::OutboundPacketStream&) {}, 0, nullptr},
      {[](osc::OutboundPacketStream& p) { p << "soon"; }, 0, nullptr},
      {[](osc::OutboundPacketStream& p) { p << std::numeric_limits<float>::quiet_NaN(); }, 0, nullptr},
      {[](osc::OutboundPacketStream& p) { p << 3e30f; }, 0, nullptr},  // past 32 bits: refused, not undefined
      {[](osc::OutboundPacketStream& p) { p << "MSGID5" << osc::int32(1000); }, 1000, "MSGID5"},
  };
  for (const auto& c : cases) {
    calls.moved.clear();
    // An arbitrary mark: a sync that touched the live sign's time would overwrite the 7.
    module().last_livesign_time = 7;
    deliver(packet_of([&](osc::OutboundPacketStream& p) {
      p << osc::BeginMessage("/zvr/sync");
      c.args(p);
      p << osc::EndMessage;
    }));
    // Moved for good, not held: the time runs on from it with the frames.
    EXPECT_TRUE(calls.imposed.empty());
    ASSERT_EQ(calls.moved.size(), 1u);
    EXPECT_EQ(calls.moved[0], c.time);
    EXPECT_EQ(module().last_livesign_time, 7);  // the live sign keeps its wall-time beat

    const std::vector<char> reply = listener.receive(2000);
    // The messages point into the bytes they were read from, so the datagram has to stay in a
    // variable of its own for as long as they are used.
    const std::vector<osc::ReceivedMessage> messages = bundle_messages(reply);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_STREQ(messages[0].AddressPattern(), "/zvr/reply");
    auto a = messages[0].ArgumentsBegin();
    // The caller string is echoed in front, so that the sender can match the reply to its request.
    // It moves the other arguments back by one, hence the running iterator instead of fixed
    // positions.
    if (c.caller) {
      EXPECT_STREQ((a++)->AsString(), c.caller);
    }
    EXPECT_STREQ((a++)->AsString(), "/zvr/sync");
    // 1 is the OSC time tag for "immediately", not a time of day.
    EXPECT_EQ((a++)->AsTimeTag(), 1u);
    EXPECT_EQ((a++)->AsInt32(), 50000 - c.time);
    EXPECT_TRUE(a == messages[0].ArgumentsEnd());
  }
}

TEST_F(OscDispatch, TimeSignalIsTakenFromTheMasterOnly) {
  config().set_bool("/osc/broadcast/", "timesync", true);
  const auto signal = packet_of([](osc::OutboundPacketStream& p) {
    // 0x100002710 is 2^32 + 10000. The set bit above the low 32 shows that the upper half is cut
    // off: the imposed time must be 10000.
    p << osc::BeginMessage("/zvr/broadcast") << "time_signal" << osc::int64(0x100002710LL) << osc::EndMessage;
  });
  // This host reaches 127.0.0.2 and 127.0.0.0 from 127.0.0.1: the one is
  // higher (a slave), the other lower (the master). Nothing is sent to them.
  struct {
    int32_t sender;
    bool force;
    bool taken;
  } cases[] = {
      {loopback(1), false, false}, {loopback(1), true, false},  // this host, even forced
      {loopback(2), false, false}, {loopback(2), true, true},   // a slave, only forced
      {loopback(0), false, true},                               // the master
  };
  for (const auto& c : cases) {
    config().set_bool("/osc/broadcast/", "force_listen_timesync_regardless_ip", c.force);
    calls.imposed.clear();
    // The packet is the same in each round; only the sender's address and the force setting decide
    // whether it is taken.
    deliver(signal, c.sender);
    if (c.taken) {
      ASSERT_EQ(calls.imposed.size(), 1u) << c.sender << " " << c.force;
      // The low 32 bits; handed straight to the dispatch, with no arrival: as it is.
      EXPECT_EQ(calls.imposed[0], std::make_pair(10000, 250));
      EXPECT_FALSE(calls.imposed_since[0]);
    } else {
      EXPECT_TRUE(calls.imposed.empty()) << c.sender << " " << c.force;
    }
  }
  // The last sender of the table, whose signal was just taken without force, is now ignored: with
  // "timesync" off the sender's rank no longer matters.
  config().set_bool("/osc/broadcast/", "timesync", false);
  calls.imposed.clear();
  deliver(signal, loopback(0));
  EXPECT_TRUE(calls.imposed.empty());
}

// The signal is the master's frame time and one step. Taken as it came by
// the slave's next frame, after its wait in the queue and for that frame,
// it kept every slave up to a frame behind the master. Queued, it is the
// master's time at sending, running on from its arrival.
TEST_F(OscDispatch, AQueuedTimeSignalIsTheSendersTimeRunningOnFromItsArrival) {
  config().set_bool("/osc/broadcast/", "timesync", true);
  hold = 1;  // held already: this instance sends no time of its own
  const auto signal = packet_of([](osc::OutboundPacketStream& p) {
    p << osc::BeginMessage("/zvr/broadcast") << "time_signal" << osc::int64(10000) << osc::EndMessage;
  });
  struct {
    int framerate;
    // The signal carries the time of the sender's next frame, so one step of 1000 / framerate is
    // taken off again: 40 ms at 25 frames per second gives 9960, 20 ms at 50 gives 9980.
    int32_t sent;
  } cases[] = {{25, 10000 - 40}, {50, 10000 - 20}};
  for (const auto& c : cases) {
    config().set_int("/performance/", "framerate", c.framerate);
    calls.imposed.clear();
    calls.imposed_since.clear();
    // The clock has to be set before the packet is queued, because the arrival is stamped on
    // queueing and not when the frame drains it.
    zvr_clock::set_ms(5000.0);
    module().enqueue_packet(signal.data(), signal.size(), {loopback(0), 50000});
    // A stamp taken at the drain would read 5060 instead of 5000, and the check on the arrival
    // below would fail.
    zvr_clock::step_ms(60.0);  // its wait for the drain
    module().process_frame();
    ASSERT_EQ(calls.imposed.size(), 1u) << c.framerate;
    EXPECT_EQ(calls.imposed[0], std::make_pair(c.sent, 250)) << c.framerate;
    // This has to end the test on failure, as the next line dereferences the optional.
    ASSERT_TRUE(calls.imposed_since[0]);
    EXPECT_DOUBLE_EQ(*calls.imposed_since[0], 5000.0) << c.framerate;
  }
  config().set_int("/performance/", "framerate", 25);
}

// The text is split at white space into an address and a value and becomes a message of its own.
// With "translate_int" on, the value is divided by 65535, so 32767 arrives as about 0.499992, and
// the trailing line end does no harm. An address with "set" is exempt: 0.25 stays 0.25.
TEST_F(OscDispatch, SimulatedMessageIsHandledInTheSameDrain) {
  recording_widget& w = widget("/zvr/render/opacity");
  recording_widget& s = widget("/zvr/set/opacity");
  struct {
    const char* text;
    bool translate_int;
    recording_widget* target;
    float value;
  } cases[] = {
      {"/zvr/render/opacity 0.5", false, &w, 0.5f},
      {"/zvr/render/opacity\t32767\r\n", true, &w, 32767.0f / 65535.0f},
      {"/zvr/set/opacity 0.25", true, &s, 0.25f},  // "set" addresses keep the number
  };
  for (const auto& c : cases) {
    config().set_bool("/osc/rs232/", "translate_int", c.translate_int);
    // Clears what an earlier case left in the widget, so that a message that was lost reads as 0
    // and cannot pass on an old value.
    c.target->setValue(0.0f);
    const auto packet = message_s("/zvr/io/simulate", c.text);
    module().enqueue_packet(packet.data(), packet.size(), {loopback(2), 7000});
    // One frame has to do both steps: it takes the simulate packet from the queue, then handles
    // the message made from it. If that message waited for the next frame, the value would still
    // be 0 and the queue would hold one entry.
    module().process_frame();
    EXPECT_FLOAT_EQ(c.target->getValue(), c.value) << c.text;
    EXPECT_EQ(module().queued_packets(), 0u);
  }
  // An IO event text goes to the devices; this host's own broadcast is not posted again.
  deliver(message_s("/zvr/io/simulate", "keyboard a 0.500000 increment"), loopback(2));
  deliver(message_s("/zvr/io/simulate", "keyboard b 1.000000 fix"), loopback(1));
  EXPECT_EQ(calls.io_events, std::vector<std::string>{"keyboard a 0.500000 increment"});
}

TEST_F(OscDispatch, SimulatedSimulationDoesNotLoop) {
  // A simulated message counts as this host's: a text that simulates
  // itself is handled once, not queued for ever.
  const auto packet = message_s("/zvr/io/simulate", "/zvr/io/simulate /zvr/io/simulate x");
  module().enqueue_packet(packet.data(), packet.size(), {loopback(2), 7000});
  module().process_frame();
  // A text that kept queueing itself would either stop process_frame from returning or leave an
  // entry behind.
  EXPECT_EQ(module().queued_packets(), 0u);
}

// Four words carry the eight quarter-frame bytes, two in each. A message with three words, with
// five, or with an argument of another type is dropped whole, with no partial time handed on.
TEST_F(OscDispatch, MidiTimeCodeNeedsFourWordArguments) {
  // Quarter-frame bytes 0..7 in bits 8-15 and 24-31: 1:2:3:4 at rate 1 (25 fps).
  const uint8_t bytes[8] = {0x04, 0x10, 0x23, 0x30, 0x42, 0x50, 0x61, 0x72};
  osc::int32 words[4];
  // Word k takes bytes 2k and 2k + 1, the later one on top. For k = 0 these are 0x04 and 0x10,
  // giving 0x10000400.
  for (int k = 0; k < 4; ++k)
    words[k] = static_cast<osc::int32>((static_cast<uint32_t>(bytes[2 * k + 1]) << 24) |
                                       (static_cast<uint32_t>(bytes[2 * k]) << 8));
  deliver(packet_of([&](osc::OutboundPacketStream& p) {
    p << osc::BeginMessage("/zvr/midi") << words[0] << words[1] << words[2] << words[3] << osc::EndMessage;
  }));
  ASSERT_EQ(calls.midi.size(), 1u);
  // The last entry packs two values as a MIDI full-frame message does: the hour in the low five
  // bits and the rate above them, here 1 + 32 = 33. Frame 4, second 3 and minute 2 stand before
  // it.
  EXPECT_EQ(calls.midi[0], (std::vector<int>{1, 4, 3, 2, 1 | (1 << 5)}));

  // The valid message left an entry. Without clearing it, the check after the three refused
  // messages could not tell whether they added one.
  calls.midi.clear();
  deliver(packet_of([&](osc::OutboundPacketStream& p) {
    p << osc::BeginMessage("/zvr/midi") << words[0] << words[1] << words[2] << osc::EndMessage;
  }));
  deliver(packet_of([&](osc::OutboundPacketStream& p) {
    p << osc::BeginMessage("/zvr/midi") << words[0] << words[1] << words[2] << words[3] << words[0] << osc::EndMessage;
  }));
  // A true argument carries no bytes: its word would be read past the message.
  deliver(packet_of([&](osc::OutboundPacketStream& p) {
    p << osc::BeginMessage("/zvr/midi") << words[0] << words[1] << words[2] << true << osc::EndMessage;
  }));
  EXPECT_TRUE(calls.midi.empty());
}

// The digit after "loglevel" is the level and the rest is logged as it stands, with its leading
// space. A message is logged only if its level is below the setting: with 2 set, level 1 appears
// and level 2 does not. A level that cannot be read or is out of range is reported, while a text
// that does not start this way is ignored in silence.
TEST_F(OscDispatch, LogCommandLevels) {
  config().set_int("/stability/", "loglevel", 2);
  struct {
    const char* text;
    const char* logged;  // null: nothing
  } cases[] = {
      {"loglevel1 hello", " hello"},
      {"loglevel2 quiet", nullptr},  // not below the setting
      {"loglevelx", "ERROR: malformed loglevel"},
      {"loglevel", "ERROR: malformed loglevel"},
      {"loglevel7 x", "ERROR: out-of-range loglevel 7"},
      {"other", nullptr},
  };
  for (const auto& c : cases) {
    // A new capture for each case keeps the lines of one command out of the comparison for the
    // next.
    log_capture log;
    deliver(message_s("/zvr/log", c.text));
    const auto lines = log.texts(wxLOG_Status);
    if (c.logged)
      EXPECT_EQ(lines, std::vector<std::string>{c.logged}) << c.text;
    else
      EXPECT_TRUE(lines.empty()) << c.text;
  }
  deliver(message_s("/zvr/log", "loglevel0 front"));
  // Level 0 also brings up the log window. Since the count covers the whole test, exactly 1 proves
  // too that none of the commands in the table opened it.
  EXPECT_EQ(calls.log_window_shown, 1);
}

// Adds a scratch folder with one file for each extension that matters, one with a foreign
// extension, and a directory named like a show. A request can therefore be refused for its kind,
// its absence or for not being a regular file, each on its own.
class OscMasterLoads : public OscDispatch {
 protected:
  // This override replaces the set-up of the dispatch fixture, so that one has to be called
  // explicitly.
  void SetUp() override {
    OscDispatch::SetUp();
    folder = scratch_directory() + "/osc_master";
    ::mkdir(folder.c_str(), 0700);
    // Each file holds a single "x", so acceptance rests on the name and on the file being there,
    // never on its content.
    for (const char* name : {"show.zvr", "set.zvs", "old.zvrshowfile", "edge.zvrkeystone2", "notes.txt"}) {
      std::ofstream(folder + "/" + name) << "x";
    }
    ::mkdir((folder + "/dir.zvr").c_str(), 0700);
  }
  std::string folder;
};

// The command is matched without regard to case and decides which extensions are accepted. An
// accepted path reaches the loader unchanged; a refused one reaches neither loader and leaves an
// IO019 line in the log.
TEST_F(OscMasterLoads, OnlyExistingFilesOfTheLoadersKindAreHandedOn) {
  struct {
    const char* command;
    std::string file;
    bool loaded;
  } cases[] = {
      {"load_showfile", "show.zvr", true},
      {"LOAD_ShowFile", "set.zvs", true},
      {"load_showfile", "old.zvrshowfile", true},
      {"load_keystonefile", "edge.zvrkeystone2", true},
      {"load_showfile", "edge.zvrkeystone2", false},  // a keystone file is no show
      {"load_keystonefile", "show.zvr", false},
      {"load_showfile", "notes.txt", false},
      {"load_showfile", "missing.zvr", false},
      {"load_showfile", "dir.zvr", false},  // a folder
      {"load_showfile", "", false},         // would load the default show
  };
  for (const auto& c : cases) {
    calls.showfiles.clear();
    calls.keystones.clear();
    log_capture log;
    // An empty name must stay an empty path. Joined to the folder it would name the directory
    // instead and test another case.
    const std::string path = c.file.empty() ? std::string() : folder + "/" + c.file;
    const std::string address = std::string("/zvr/master/") + c.command;
    deliver(message_s(address.c_str(), path.c_str()));
    // Of the commands in the table only "load_keystonefile" contains a small k, which is enough to
    // pick the list the path should appear in.
    const bool show = std::string(c.command).find('k') == std::string::npos;
    const auto& got = show ? calls.showfiles : calls.keystones;
    if (c.loaded) {
      EXPECT_EQ(got, std::vector<std::string>{path}) << c.command << " " << c.file;
    } else {
      // Both lists are checked, so a keystone file sent to the show command cannot slip through to
      // the keystone loader unnoticed.
      EXPECT_TRUE(calls.showfiles.empty() && calls.keystones.empty()) << c.command << " " << c.file;
      EXPECT_TRUE(log.contains("IO019: OSC ")) << c.file;
    }
  }
  // No path, or another command: nothing at all.
  log_capture log;
  deliver(message_bare("/zvr/master/load_showfile"));
  // The file exists and would be accepted by "load_showfile", so only the unknown command can be
  // the reason that nothing happens.
  deliver(message_s("/zvr/master/reboot", (folder + "/show.zvr").c_str()));
  EXPECT_TRUE(calls.showfiles.empty());
  // Unlike a refused file, a missing argument or an unknown command is not even logged.
  EXPECT_TRUE(log.records().empty());
}

TEST_F(OscMasterLoads, WithoutALoaderTheRequestIsLoggedAsNotLoadedYet) {
  // An empty link stands for a program without a show loader. The path itself is valid, so the
  // line in the log comes from the absent loader and not from a check of the file.
  osc_links().load_showfile = nullptr;
  log_capture log;
  deliver(message_s("/zvr/master/load_showfile", (folder + "/show.zvr").c_str()));
  EXPECT_TRUE(log.contains("show files are not loaded over OSC yet")) << "";
}

// The cases run in order on one widget, and the value column is its value after each. The last two
// rows expect the 1.0 set by the second, which shows that a text it cannot use and a message to
// another address leave it unchanged.
TEST_F(OscDispatch, WidgetFallbackReportsWhatItCannotHandle) {
  recording_widget& w = widget("/zvr/w");
  struct {
    std::vector<char> packet;
    const char* logged;
    float value;
  } cases[] = {
      {message_f("/zvr/w", 0.75f), nullptr, 0.75f},
      {message_bare("/zvr/w"), nullptr, 1.0f},  // no argument: the value 1
      {message_s("/zvr/w", "play"), "could not handle unknown command to /zvr/w", 1.0f},
      {message_f("/zvr/nothing", 0.5f), "could not resolve /zvr/nothing", 1.0f},
  };
  for (const auto& c : cases) {
    log_capture log;
    deliver(c.packet);
    EXPECT_FLOAT_EQ(w.getValue(), c.value);
    // Logged only: an error dialog from a peer's message would hold the frame loop.
    EXPECT_TRUE(log.texts(wxLOG_Error).empty());
    if (c.logged) {
      EXPECT_EQ(log.texts(wxLOG_Status), std::vector<std::string>{c.logged});
    } else {
      EXPECT_TRUE(log.texts(wxLOG_Status).empty());
    }
  }
}

// The exception is caught around the single message, not around the bundle, so the elements behind
// the faulty one still run. The log line names the address and carries the exception's own text.
TEST_F(OscDispatch, AThrowingWidgetIsLoggedAndTheBundleGoesOn) {
  recording_widget& bad = widget("/zvr/bad");
  recording_widget& good = widget("/zvr/good");
  bad.throws = true;
  log_capture log;
  deliver(packet_of([](osc::OutboundPacketStream& p) {
    p << osc::BeginBundleImmediate << osc::BeginMessage("/zvr/bad") << 0.5f << osc::EndMessage
      << osc::BeginMessage("/zvr/good") << 0.5f << osc::EndMessage << osc::EndBundle;
  }));
  EXPECT_EQ(bad.received, 1);
  EXPECT_FLOAT_EQ(good.getValue(), 0.5f);
  EXPECT_TRUE(log.contains("IO018: OSC message to /zvr/bad failed: widget fault"));
}

// A snapshot blob as another instance sends it.
std::vector<char> snapshot_blob(const std::string& xml) {
  // Short or irregular text can grow under LZF, and lzf_compress returns 0 when the output does
  // not fit. The margin keeps that from turning a snapshot into an empty blob.
  std::vector<char> packed(xml.size() * 2 + 16);
  const unsigned n = lzf_compress(xml.data(), static_cast<unsigned>(xml.size()), packed.data(),
                                  static_cast<unsigned>(packed.size()));
  packed.resize(n);
  return packed;
}

// A blob that the widget does not take is unpacked, parsed, and searched for a Track element under
// the expected top element; that element is handed on as text. Each other row breaks one of these
// steps, and the handler must then not be called at all.
TEST_F(OscDispatch, UnhandledBlobIsLoadedIntoTheActiveTrack) {
  widget("/zvr/trackmanager");
  // The comparison is by text, not by structure: written as "<Layer/>" the same track would load
  // but not compare equal.
  const std::string track = "<Track Name=\"one\"><Layer /></Track>";  // as TinyXML prints it
  // Large enough to pass 32768 bytes unpacked, though it packs small.
  const std::string huge = "<ZorvanderPatch_V2_0><Track Name=\"" + std::string(40000, 'a') + "\"/></ZorvanderPatch_V2_0>";
  struct {
    std::vector<char> blob;
    bool loaded;
    const char* why;
  } cases[] = {
      {snapshot_blob("<ZorvanderPatch_V2_0>" + track + "</ZorvanderPatch_V2_0>"), true, "a snapshot"},
      {snapshot_blob("<Other>" + track + "</Other>"), false, "another top element"},
      {snapshot_blob("<ZorvanderPatch_V2_0><Layer/></ZorvanderPatch_V2_0>"), false, "no track"},
      {snapshot_blob("<ZorvanderPatch_V2_0><Track"), false, "no XML"},
      {snapshot_blob(huge), false, "unpacks beyond the bound"},
      {std::vector<char>{'\x7f', 'a', 'b'}, false, "not LZF"},
  };
  for (const auto& c : cases) {
    calls.tracks.clear();
    deliver(packet_of([&](osc::OutboundPacketStream& p) {
      p << osc::BeginMessage("/zvr/trackmanager")
        << osc::Blob(c.blob.data(), static_cast<osc::osc_bundle_element_size_t>(c.blob.size())) << osc::EndMessage;
    }));
    if (c.loaded)
      EXPECT_EQ(calls.tracks, std::vector<std::string>{track}) << c.why;
    else
      EXPECT_TRUE(calls.tracks.empty()) << c.why;
  }
}

// Raw datagram bytes, padded to four.
std::vector<char> raw(std::string bytes) {
  while (bytes.size() % 4) bytes += '\0';
  return std::vector<char>(bytes.begin(), bytes.end());
}

// Wraps a float message in the given number of bundles, from the inside out; a depth of 0 is the
// bare message. Each level adds 20 bytes, 16 of header and 4 of size, so the 16-byte message is 36
// bytes long after one level.
std::vector<char> nested_bundles(int depth) {
  std::vector<char> inner = message_f("/zvr/w", 0.5f);
  for (int i = 0; i < depth; ++i) {
    // The length is given because the header contains zero bytes; without it the string would end
    // after "#bundle".
    std::vector<char> outer = raw(std::string("#bundle\0\0\0\0\0\0\0\0\1", 16));
    const uint32_t n = static_cast<uint32_t>(inner.size());
    // OSC sizes are big-endian whatever the host: 36 is written as 0, 0, 0, 0x24.
    const char size[4] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                          static_cast<char>(n)};
    outer.insert(outer.end(), size, size + 4);
    outer.insert(outer.end(), inner.begin(), inner.end());
    inner = outer;
  }
  return inner;
}

// Each packet breaks one rule of the format, and each must raise the counter by exactly one
// without reaching the widget.
TEST_F(OscDispatch, MalformedDatagramsAreDroppedAndCounted) {
  recording_widget& w = widget("/zvr/w");
  const std::vector<char> good = message_f("/zvr/w", 0.5f);
  // Cuts the whole float but leaves 12 bytes, still a multiple of four. The length check therefore
  // cannot catch it; only reading the argument that the type tag announces does.
  std::vector<char> truncated(good.begin(), good.end() - 4);
  struct {
    std::vector<char> packet;
    const char* why;
  } cases[] = {
      {truncated, "the float is cut off"},
      {std::vector<char>(good.begin(), good.end() - 1), "not a multiple of four"},
      {raw(std::string("/zvr/w\0\0,q\0\0\0\0\0\0", 16)), "an unknown type tag"},
      {raw(std::string("/zvr/w\0\0,b\0\0\0\0\1\0", 16)), "a blob longer than the message"},
      {raw(std::string("/zvr/w\0\0,s\0\0abcd", 16)), "a string without its end"},
      {raw(std::string("#bundle\0\0\0\0\0\0\0\0\1\0\0\0\x40", 20)), "a bundle element beyond the packet"},
      {raw(std::string("#x\0\0", 4)), "a bundle mark without a bundle"},
      {nested_bundles(17), "bundles nested too deep"},
  };
  uint64_t dropped = module().dropped_datagrams();
  for (const auto& c : cases) {
    log_capture log;
    deliver(c.packet);
    // The expected count moves along with the cases, so a packet counted twice fails here just as
    // one not counted.
    EXPECT_EQ(module().dropped_datagrams(), ++dropped) << c.why;
    EXPECT_EQ(w.received, 0) << c.why;
  }
  // 15 levels pass and 17 do not, which shows that the refusal above is due to depth and not to
  // nesting as such.
  deliver(nested_bundles(15));  // deep, but within the bound
  EXPECT_EQ(w.received, 1);
  EXPECT_EQ(module().dropped_datagrams(), dropped);
}

// A bundle of the given elements, each as its raw bytes.
std::vector<char> bundle_of(const std::vector<std::vector<char>>& elements) {
  std::vector<char> bundle = raw(std::string("#bundle\0\0\0\0\0\0\0\0\1", 16));
  for (const std::vector<char>& e : elements) {
    // An empty vector gives a size of 0 with no bytes behind it; the test below uses that as its
    // empty element.
    const uint32_t n = static_cast<uint32_t>(e.size());
    const char size[4] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                          static_cast<char>(n)};
    bundle.insert(bundle.end(), size, size + 4);
    bundle.insert(bundle.end(), e.begin(), e.end());
  }
  return bundle;
}

// A bundle is not checked as a whole before it runs. Elements in front of a malformed one have
// already taken effect when it is found, and those behind it are never reached, even if they are
// well formed.
TEST_F(OscDispatch, ABundleRunsItsElementsUpToTheFirstThatDoesNotRead) {
  recording_widget& a = widget("/zvr/a");
  recording_widget& b = widget("/zvr/b");
  // The blob announces 0x100 = 256 bytes, and the message ends right after that number.
  const std::vector<char> bad_blob = raw(std::string("/zvr/b\0\0,b\0\0\0\0\1\0", 16));
  struct {
    std::vector<char> packet;
    int a, b;
    bool dropped;
    const char* why;
  } cases[] = {
      {bundle_of({message_f("/zvr/a", 0.5f), bad_blob, message_f("/zvr/b", 0.5f)}), 1, 0, true,
       "a malformed second element: the first is handled, the rest dropped"},
      {bundle_of({message_f("/zvr/a", 0.5f), bundle_of({message_f("/zvr/b", 0.5f), bad_blob})}), 1, 1, true,
       "a malformed element inside a nested bundle ends the outer one too"},
      {bundle_of({message_f("/zvr/a", 0.5f), std::vector<char>{}}), 1, 0, true, "an empty element"},
      {bundle_of({message_f("/zvr/a", 0.5f), message_f("/zvr/b", 0.5f)}), 1, 1, false, "both read"},
  };
  for (const auto& c : cases) {
    // The widgets live through all cases, so their counts start again at 0 to match the numbers in
    // the table.
    a.received = b.received = 0;
    const uint64_t dropped = module().dropped_datagrams();
    deliver(c.packet);
    EXPECT_EQ(a.received, c.a) << c.why;
    EXPECT_EQ(b.received, c.b) << c.why;
    // A bundle counts as one dropped datagram however deep the fault lies and however many of its
    // elements were handled.
    EXPECT_EQ(module().dropped_datagrams(), dropped + (c.dropped ? 1 : 0)) << c.why;
  }
}

TEST_F(OscDispatch, NothingIsHandledWhileReceivingIsOffOrTheProgramCloses) {
  recording_widget& w = widget("/zvr/w");
  module();
  config().set_bool("/osc/", "receive", false);
  deliver(message_f("/zvr/w", 0.5f));
  EXPECT_EQ(w.received, 0);
  config().set_bool("/osc/rs232/", "receive_osc_rs232", true);  // the serial source alone lets it through
  deliver(message_f("/zvr/w", 0.5f));
  EXPECT_EQ(w.received, 1);
  // The serial setting is still on and let the previous message through, so only the closing
  // program can hold this one back.
  zvr_shutting_down = true;
  deliver(message_f("/zvr/w", 0.25f));
  EXPECT_EQ(w.received, 1);
}

// The time is padded to eight characters and the first value follows the address. A float is shown
// with six decimals and a string as it is; for an integer the line ends after the address.
TEST_F(OscDispatch, DumpLineShowsFrameTimeAddressAndFirstValue) {
  config().set_bool("/osc/", "dump_received", true);
  widget("/zvr/w");
  set_frame_time(1234.0);
  log_capture log;
  deliver(message_f("/zvr/w", 0.5f));
  deliver(message_s("/zvr/w", "text"));
  deliver(packet_of([](osc::OutboundPacketStream& p) { p << osc::BeginMessage("/zvr/w") << osc::int32(3) << osc::EndMessage; }));
  const auto lines = log.texts(wxLOG_Status);
  // The text the widget does not take is reported on the same log, after its dump line.
  EXPECT_EQ(lines, (std::vector<std::string>{"    1234:/zvr/w 0.500000", "    1234:/zvr/w text",
                                             "could not handle unknown command to /zvr/w", "    1234:/zvr/w"}));
}

TEST_F(OscDispatch, WithoutOverridesTheResolverAndTheTrackManagerAnswer) {
  osc_links().resolve_widget = nullptr;  // the program's resolver: no show, nothing resolves
  {
    // The inner block ends this capture before the one for the snapshot begins.
    log_capture log;
    deliver(message_f("/zvr/nothing/here", 0.5f));
    EXPECT_TRUE(log.contains("could not resolve /zvr/nothing/here"));
  }
  // No track manager: a snapshot is read and dropped.
  osc_links().resolve_widget = [this](const wxString&) { return zvr_wptr<zvr_widget>(&widget("/zvr/t")); };
  osc_links().load_active_track = nullptr;
  const std::vector<char> blob = snapshot_blob("<ZorvanderPatch_V2_0><Track/></ZorvanderPatch_V2_0>");
  log_capture log;
  deliver(packet_of([&](osc::OutboundPacketStream& p) {
    p << osc::BeginMessage("/zvr/t") << osc::Blob(blob.data(), static_cast<osc::osc_bundle_element_size_t>(blob.size()))
      << osc::EndMessage;
  }));
  // The widget is asked first, even with nobody there to take the snapshot afterwards.
  EXPECT_EQ(widget("/zvr/t").received, 1);
  EXPECT_TRUE(log.texts(wxLOG_Error).empty());
}

}  // namespace
