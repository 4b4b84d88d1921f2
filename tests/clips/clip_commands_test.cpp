// A clip's OSC commands answered on "/zvr/reply" to real peers on 127.0.0.1
// (liblo's oscdump and a plain UDP socket), its look-ahead chunks and the
// media-library entry.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <oscpack/osc/OscOutboundPacketStream.h>
#include <oscpack/osc/OscReceivedElements.h>

#include "../net/udp_listener.h"
#include "gl/shader_cache.h"
#include "clip_test_support.h"
#include "clips/clip_links.h"
#include "core/process_state.h"
#include "effects/effect_manager.h"
#include "log_capture.h"
#include "media/cached_pic.h"
#include "media/globalmediacache.h"
#include "media/media_kinds.h"
#include "net/osc_module.h"
#include "test_environment.h"

// Builds OSC messages in memory, hands them straight to a clip's receive_osc and checks what comes
// back over UDP. The clip answers through the reply link in clip_links, which the fixture points
// at its own OSC module, and that module sends to a port the test owns. A reply is then read
// either as a line printed by an oscdump child process or as raw bytes turned into a short text.
// The links, the settings and the module pointer are shared by the whole process, so they are set
// before a command is sent. The remaining tests call the clip directly for look-ahead and library
// lookups and check a rendered preview.
extern char** environ;

namespace zvr_ctest {
namespace {

namespace fs = std::filesystem;

// A received OSC message built by the test; the bytes live as long as it does.
class t_command {
 public:
  // The buffer starts at 32768 bytes so that even the 9000-character caller fits, and is then cut
  // to the written size, because message() passes the full vector length as the packet length.
  t_command(const char* address, const std::function<void(osc::OutboundPacketStream&)>& arguments)
      : bytes_(32768) {
    osc::OutboundPacketStream p(bytes_.data(), bytes_.size());
    p << osc::BeginMessage(address);
    arguments(p);
    p << osc::EndMessage;
    bytes_.resize(p.Size());
  }
  // Only strings.
  t_command(const char* address, const std::vector<std::string>& strings)
      : t_command(address, [&strings](osc::OutboundPacketStream& p) {
          for (const std::string& s : strings) p << s.c_str();
        }) {}
  // The message is a view into bytes_, not a copy, so the t_command must outlive it. It can be
  // called repeatedly to send the same command again.
  osc::ReceivedMessage message() const {
    return osc::ReceivedMessage(
        osc::ReceivedPacket(bytes_.data(), static_cast<osc::osc_bundle_element_size_t>(bytes_.size())));
  }

 private:
  std::vector<char> bytes_;
};

// A reply bundle as text: "s:text i:number b:<bytes>" per argument, or what is wrong with it.
struct t_reply {
  std::string text;
  std::vector<char> blob;  // the last blob argument
};

// Each failed check returns its own text in parentheses, so a plain comparison of the text also
// shows in the test output why a packet was refused.
t_reply decode_reply(const std::vector<char>& packet) {
  t_reply out;
  // An empty packet stands for a timeout. Tests that expect silence compare with exactly this
  // text.
  if (packet.empty()) return {"(nothing received)", {}};
  try {
    osc::ReceivedPacket received(packet.data(), static_cast<osc::osc_bundle_element_size_t>(packet.size()));
    if (!received.IsBundle()) return {"(not a bundle)", {}};
    osc::ReceivedBundle bundle(received);
    // In OSC the time tag value 1 means "immediately".
    if (bundle.TimeTag() != 1) return {"(time tag not immediate)", {}};
    // Exactly one element is required, which also makes the dereference of ElementsBegin() below
    // valid.
    if (bundle.ElementCount() != 1) return {"(element count)", {}};
    osc::ReceivedMessage message(*bundle.ElementsBegin());
    if (std::string(message.AddressPattern()) != "/zvr/reply") return {"(address)", {}};
    std::ostringstream text;
    for (auto a = message.ArgumentsBegin(); a != message.ArgumentsEnd(); ++a) {
      if (a != message.ArgumentsBegin()) text << ' ';
      if (a->IsString()) {
        text << "s:" << a->AsString();
      } else if (a->IsInt32()) {
        text << "i:" << a->AsInt32();
      } else if (a->IsTimeTag()) {
        text << "t:" << a->AsTimeTag();
      } else if (a->IsBlob()) {
        const void* data = nullptr;
        osc::osc_bundle_element_size_t size = 0;
        a->AsBlob(data, size);
        // The blob pointer refers to the packet's memory, so the bytes are copied out. With
        // several blobs the last one wins, while the text notes the size of each.
        out.blob.assign(static_cast<const char*>(data), static_cast<const char*>(data) + size);
        text << "b:" << size;
      } else {
        // Types without a branch show only their tag, so a float becomes "f:?" and makes a
        // comparison fail visibly instead of throwing.
        text << a->TypeTag() << ":?";
      }
    }
    out.text = text.str();
  } catch (const osc::Exception& e) {
    // oscpack throws on damaged data. The message replaces any text gathered up to then, so no
    // half-decoded reply is compared.
    out.text = std::string("(malformed: ") + e.what() + ")";
  }
  return out;
}

// liblo's oscdump listening on a free port of 127.0.0.1's host, its output
// read line by line. Started and ended by the test.
class oscdump_peer {
 public:
  oscdump_peer() {
    {
      // The listener is bound only to learn a free port number. The inner scope ends its life
      // before oscdump starts, since oscdump has to bind the same port.
      const zvr_test::udp_listener free_port;
      port_ = free_port.port();
    }
    int fds[2];
    // On an early return pid_ and out_ keep their -1, which wait_until_listening() reports as
    // false.
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    // Error output goes into the same pipe, so messages from oscdump are read and skipped by
    // line_with() rather than mixed into the test's output.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string port = std::to_string(port_);
    // -L asks for line buffering. Written to a pipe, the output would otherwise be held back in
    // blocks and line_with() would time out.
    char* argv[] = {const_cast<char*>("oscdump"), const_cast<char*>("-L"), const_cast<char*>(port.c_str()),
                    nullptr};
    // posix_spawnp returns an error number and does not promise a usable pid on failure, hence the
    // reset to -1.
    if (posix_spawnp(&pid_, "oscdump", &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // With the parent's write end closed, the pipe reaches its end when oscdump exits, and read()
    // then returns 0 instead of leaving the test waiting.
    out_ = fds[0];
  }
  ~oscdump_peer() {
    // The check matters beyond tidiness: kill() with pid -1 signals every process the user may
    // signal. The waitpid after it keeps the ended child from staying as a zombie.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  // A copy would end the same process and close the same descriptor a second time.
  oscdump_peer(const oscdump_peer&) = delete;
  oscdump_peer& operator=(const oscdump_peer&) = delete;

  int port() const { return port_; }

  // Probes until oscdump prints what it was sent: then it listens.
  bool wait_until_listening() {
    if (pid_ <= 0 || out_ < 0) return false;
    // UDP has no connection to wait for, and a datagram sent before oscdump has bound its port is
    // lost. So the probe is sent again until one is printed.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port_));
    char probe[64];
    osc::OutboundPacketStream p(probe, sizeof probe);
    p << osc::BeginMessage("/probe") << osc::EndMessage;
    bool heard = false;
    // At most 100 probes with 50 ms each, about 5 seconds. Output of surplus probes may still
    // arrive later; it does no harm because the tests look for "/zvr/reply".
    for (int i = 0; i < 100 && !heard; ++i) {
      ::sendto(fd, p.Data(), p.Size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
      heard = !line_with("/probe", 50).empty();
    }
    ::close(fd);
    return heard;
  }

  // The next line holding the fragment; empty when none comes within timeout_ms.
  std::string line_with(const std::string& fragment, int timeout_ms) {
    // One deadline covers the whole call, so a stream of lines without the fragment cannot extend
    // the wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      // Lines are consumed as they are examined, so one that does not match is gone for later
      // calls. Buffered lines are searched before the time is checked.
      for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (line.find(fragment) != std::string::npos) return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      pollfd pfd{out_, POLLIN, 0};
      // A timeout and a poll error both end as an empty string.
      if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) return {};
      char buffer[4096];
      const ssize_t n = ::read(out_, buffer, sizeof buffer);
      if (n <= 0) return {};
      // A read can stop in the middle of a line. The rest stays in pending_, also across calls,
      // until its newline arrives.
      pending_.append(buffer, static_cast<std::size_t>(n));
    }
  }

 private:
  int port_ = 0;
  pid_t pid_ = -1;
  int out_ = -1;
  std::string pending_;
};

// The clip fixture with the still-picture kind, a clip and the program's
// OSC module replying to a port of the test on 127.0.0.1.
class ClipCommandTest : public clip_test {
 protected:
  void SetUp() override {
    install_still_picture_kind();
    clip_test::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // asked for here before a clip is created.
    if (IsSkipped() || HasFatalFailure()) return;
    saved_links_ = clip_links();
    clip_ = std::make_unique<zvr_clip>();
  }
  // GoogleTest runs this after a skipped or failed SetUp too, hence the check of win_. The clip
  // goes while the GL context is current and before the links are put back.
  void TearDown() override {
    if (win_) win_->make_current();
    // The global pointer is cleared first, so that it does not point to a module already
    // destroyed.
    set_osc_module(nullptr);
    osc_.reset();
    clip_.reset();
    clip_links() = saved_links_;
    clip_test::TearDown();
  }
  // Replies on, to the port; then the module, as the start-up makes it.
  void reply_to(int port) {
    // The settings are written before the module is constructed below; a test that needs another
    // port has to pass it here rather than change it afterwards.
    for (const char* section : {"/osc/sending/", "/osc/sendingreply/", "/osc/broadcast/"})
      cfg().set_string(section, "address", "127.0.0.1");
    cfg().set_int("/osc/sendingreply/", "port", port);
    cfg().set_bool("/osc/", "sendingreply", true);
    osc_ = std::make_unique<zvr_osc>();
    set_osc_module(osc_.get());
    // The program fills the reply link with the module's reply send.
    clip_links().send_reply = [](const char* data, std::size_t size) { return osc_send_reply(data, size); };
  }
  void listen() {
    // A failed ASSERT leaves only this helper, not the test that called it, but the test is still
    // marked as failed.
    ASSERT_TRUE(listener_.ok());
    reply_to(listener_.port());
  }
  // Tests that expect no reply pass 300 ms, since they have to sit out the full wait.
  t_reply next_reply(int timeout_ms = 2000) { return decode_reply(listener_.receive(timeout_ms)); }

  // A w x h PNG made now, opened as the clip's medium's name would be.
  std::string make_png(const std::string& name, int w, int h) {
    const std::string file = (fs::path(zvr_test::scratch_directory()) / name).string();
    // PNG24 and "-alpha off" fix the file to RGB without transparency. The single quotes protect
    // the path from the shell, so a name must not contain one itself.
    const std::string command = "convert -size " + std::to_string(w) + "x" + std::to_string(h) +
                                " 'xc:rgb(200,100,50)' -alpha off 'PNG24:" + file + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return file;
  }
  zvr_cached_pic* wait_loaded(zvr_cached_media* medium) {
    // The cast gives null both for a null medium and for one of another class, so callers can
    // assert on the result alone.
    auto* pic = dynamic_cast<zvr_cached_pic*>(medium);
    if (pic) pic->wait_for_loader();
    return pic;
  }

  std::unique_ptr<zvr_clip> clip_;
  std::unique_ptr<zvr_osc> osc_;
  // Bound when the fixture is constructed, so its port is known before reply_to() writes it into
  // the settings.
  zvr_test::udp_listener listener_;
  t_clip_links saved_links_;
};

TEST_F(ClipCommandTest, InformationRepliesReachOscdump) {
  oscdump_peer peer;
  // Must come before the first command: the replies are UDP as well, and one sent too early would
  // be lost without a trace.
  ASSERT_TRUE(peer.wait_until_listening()) << "oscdump did not start on port " << peer.port();
  reply_to(peer.port());
  fake_medium medium(10, 40.0f);

  const struct {
    const char* what;
    std::vector<std::string> arguments;
    const char* caller;
    bool with_medium;
    const char* line;  // oscdump's line after the time tag
  } cases[] = {
      {"clipinfo, no medium", {"clipinfo"}, "", false,
       "/zvr/reply siiiiss \"/zvr/clip/3\" 0 0 0 0 \"empty\" \"empty\""},
      {"in capitals", {"CLIPINFO"}, "", false,
       "/zvr/reply siiiiss \"/zvr/clip/3\" 0 0 0 0 \"empty\" \"empty\""},
      {"caller first", {"desk7", "ClipInfo"}, "desk7", false,
       "/zvr/reply ssiiiiss \"desk7\" \"/zvr/clip/3\" 0 0 0 0 \"empty\" \"empty\""},
      {"clear with a caller", {"desk7", "clear"}, "desk7", true,
       "/zvr/reply ssiiiiss \"desk7\" \"/zvr/clip/3\" 0 0 0 0 \"empty\" \"empty\""},
  };
  for (const auto& c : cases) {
    if (c.with_medium) clip_->set_media(&medium, true);
    const t_command command("/zvr/clip/3", c.arguments);
    // The second argument is the caller already taken from the message. It has to match the first
    // string in the table's arguments, or be empty when there is none.
    EXPECT_TRUE(clip_->receive_osc(command.message(), wxString::FromUTF8(c.caller))) << c.what;
    const std::string line = peer.line_with("/zvr/reply", 2000);
    ASSERT_FALSE(line.empty()) << c.what << ": no reply";
    // oscdump shows the time it dispatched an immediate bundle, then the message.
    EXPECT_EQ(line.substr(line.find(' ') + 1), c.line) << c.what;
    EXPECT_EQ(clip_->media, nullptr) << c.what;
  }
  // The count stays 1 over all cases because only the last one attaches the medium. It also shows
  // that the clip has let go of this local object before the clip itself is destroyed.
  EXPECT_EQ(medium.detached, 1) << "clear leaves the medium";
}

TEST_F(ClipCommandTest, NameOpensAStillAndAFailedNameKeepsIt) {
  listen();
  zvr_test::log_capture log;
  // Not ASCII: sent as UTF-8, never as an empty text.
  const std::string file = make_png("bild_\xc3\xa4.png", 40, 30);
  const t_command open("/zvr/clip/1", {file});
  EXPECT_TRUE(clip_->receive_osc(open.message(), ""));
  zvr_cached_media* medium = clip_->media;
  ASSERT_NE(medium, nullptr) << "the still did not open";
  EXPECT_EQ(medium->get_type(), media_kind::still_picture);
  // The answer comes once the still has decoded (the widget pass after its
  // loader), with its size.
  wait_loaded(medium);
  EXPECT_TRUE(clip_->watches_decode());
  // Run by hand, as no widget loop runs in the test. The wait for the loader has to come first, or
  // the still might not be decoded at this pass and no answer would be due.
  clip_->run_routes();
  EXPECT_FALSE(clip_->watches_decode());
  // The duration is read from the medium and truncated to whole milliseconds, so the test does not
  // depend on what a still's frame time is set to.
  const std::string ms = std::to_string(static_cast<int>(medium->frame_time.load()));
  EXPECT_EQ(next_reply().text, "s:/zvr/clip/1 i:1 i:40 i:30 i:" + ms + " s:cachecomplete s:" + file);
  const t_command info("/zvr/clip/1", {"clipinfo"});
  // With the still decoded, clipinfo is answered at once, without another run_routes().
  clip_->receive_osc(info.message(), "");
  EXPECT_EQ(next_reply().text, "s:/zvr/clip/1 i:1 i:40 i:30 i:" + ms + " s:cachecomplete s:" + file);

  const struct {
    const char* name;
  } failing[] = {{"/no/such/folder/none.png"}, {"preview-of-nothing.xyz"}};
  for (const auto& f : failing) {
    // Cleared for each name, so that the message found below belongs to this attempt.
    log.clear();
    const t_command bad("/zvr/clip/1", {"cue", f.name});
    EXPECT_TRUE(clip_->receive_osc(bad.message(), "cue")) << f.name;
    EXPECT_EQ(clip_->media, medium) << f.name << ": the medium is kept";
    EXPECT_TRUE(log.contains(std::string("OSC: media does not open: ") + f.name)) << f.name;
    // A failed open is answered as well, and the reply describes the medium that was kept: its
    // size and file, not the name that failed.
    EXPECT_EQ(next_reply().text, "s:cue s:/zvr/clip/1 i:1 i:40 i:30 i:" + ms + " s:cachecomplete s:" + file)
        << f.name;
  }
}

TEST_F(ClipCommandTest, CacheStateOfFrameCacheMedia) {
  listen();
  fake_medium medium(250, 40.0f, media_kind::internal_cached);
  clip_->set_media(&medium, true);
  const t_command info("/c", {"clipinfo"});
  clip_->receive_osc(info.message(), "");
  EXPECT_EQ(next_reply().text, "s:/c i:250 i:64 i:48 i:40 s:notcachecomplete s:");
  medium.cache_complete = 1;
  clip_->receive_osc(info.message(), "");
  EXPECT_EQ(next_reply().text, "s:/c i:250 i:64 i:48 i:40 s:cachecomplete s:");
  // The medium is a local and dies before TearDown destroys the clip, so it is detached here. The
  // other tests with local media do the same.
  clip_->set_media(nullptr, true);
}

TEST_F(ClipCommandTest, NonCommandsGoToTheWidgetAndTheMedium) {
  listen();
  const t_command number("/zvr/clip/1", [](osc::OutboundPacketStream& p) { p << 0.25f; });
  EXPECT_TRUE(clip_->receive_osc(number.message(), ""));
  EXPECT_FLOAT_EQ(clip_->getValue(), 0.25f);
  // A message without arguments acts as a trigger and sets the full value 1.
  const t_command trigger("/zvr/clip/1", [](osc::OutboundPacketStream&) {});
  EXPECT_TRUE(clip_->receive_osc(trigger.message(), ""));
  EXPECT_FLOAT_EQ(clip_->getValue(), 1.0f);
  // With a caller, a number after it is a value too.
  const t_command tagged("/zvr/clip/1", [](osc::OutboundPacketStream& p) { p << "cue" << 0.5f; });
  EXPECT_TRUE(clip_->receive_osc(tagged.message(), "cue"));
  EXPECT_FLOAT_EQ(clip_->getValue(), 0.5f);

  // Addressed to the medium: its own handler answers (the base: not handled).
  fake_medium medium(10, 40.0f);
  clip_->set_media(&medium, true);
  const t_command to_medium("/zvr/clip/1/media", {"clear"});
  // The same word "clear" that empties a clip leaves it alone under "/media": the clip keeps its
  // medium and sends no reply.
  EXPECT_FALSE(clip_->receive_osc(to_medium.message(), ""));
  EXPECT_EQ(clip_->media, &medium);
  EXPECT_EQ(next_reply(300).text, "(nothing received)");
  clip_->set_media(nullptr, true);

  // A medium that reads commands is told the caller, whose argument comes first.
  struct command_medium : fake_medium {
    command_medium() : fake_medium(10, 40.0f) {}
    // Records who called and reports the command as handled, so the true below can only come from
    // this override being reached.
    bool receive_command(const osc::ReceivedMessage&, const wxString& address_text) override {
      callers.push_back(address_text.ToStdString());
      return true;
    }
    using fake_medium::receive_command;
    std::vector<std::string> callers;
  } reader;
  clip_->set_media(&reader, true);
  const t_command with_caller("/zvr/clip/1/media", {"cue", "settext", "Hello"});
  EXPECT_TRUE(clip_->receive_osc(with_caller.message(), "cue"));
  // The earlier message is sent again without a caller. This medium gets an empty string for it.
  EXPECT_TRUE(clip_->receive_osc(to_medium.message(), ""));
  EXPECT_EQ(reader.callers, (std::vector<std::string>{"cue", ""}));
  clip_->set_media(nullptr, true);
}

TEST_F(ClipCommandTest, ReplyTooLargeIsDroppedAndLogged) {
  listen();
  zvr_test::log_capture log;
  // 9000 characters fit the incoming test message but not the reply, which repeats the caller. The
  // command still counts as handled; only the answer is missing.
  const std::string caller(9000, 'c');
  const t_command info("/zvr/clip/1", {caller, "clipinfo"});
  EXPECT_TRUE(clip_->receive_osc(info.message(), wxString::FromUTF8(caller.c_str())));
  EXPECT_TRUE(log.contains("IO013: No memory left to create osc packet"));
  EXPECT_EQ(next_reply(300).text, "(nothing received)");
}

// Chunks are named by their first frame and span 50 frames. At speed 1 and 40 ms a second is 25
// frames, so from 130 the frames 130, 155, 180, 205 give 100, 150, 150, 200. With keys at 50 and
// 150 the 155 wraps to 55, giving chunk 50. At speed 5 a second would cover 125 frames, yet the
// list advances by single chunks: 0, 50, 100.
TEST_F(ClipCommandTest, LoadaheadChunks) {
  const struct {
    const char* what;
    uint32_t frames;
    int32_t kind;
    float keyin, keyout, speed_value, current;
    int32_t seconds;
    std::vector<int32_t> chunks;
  } cases[] = {
      {"speed 0: the current chunk", 1000, 0, 0.0f, 1.0f, 0.5f, 130.0f, 8, {100}},
      {"speed 1, 40 ms, 8 s", 1000, 0, 0.0f, 1.0f, 0.6f, 130.0f, 8, {100, 150, 150, 200, 200, 250, 250, 300}},
      {"wrapped into the key range", 200, 1, 0.25f, 0.75f, 0.6f, 130.0f, 8, {100, 50, 50, 100, 100, 50, 50, 100}},
      {"empty key range", 201, 0, 0.5f, 0.5f, 0.6f, 120.0f, 8, {100}},
      // Key-out before key-in: frames past the end stay in the last chunk.
      {"reversed keys", 100, 0, 0.9f, 0.1f, 0.6f, 95.0f, 8, {50, 50, 50, 50, 50, 50, 50, 50}},
      {"speed 5: a chunk a second", 1000, 0, 0.0f, 1.0f, 1.0f, 0.0f, 3, {0, 50, 100}},
  };
  for (const auto& c : cases) {
    // Declared before the clip, so that it is destroyed after it.
    fake_medium medium(c.frames, 40.0f, c.kind);
    zvr_clip clip;
    clip.set_media(&medium, true);
    clip.keyin_slider.setValue(c.keyin);
    clip.keyout_slider.setValue(c.keyout);
    // The slider is centred: 0.5 means speed 0, 0.6 speed 1 and 1.0 speed 5.
    clip.speed_slider.setValue(c.speed_value);
    clip.currentFrame = c.current;
    clip.publish_sync_values();  // what the loader's thread reads
    std::vector<int32_t> chunks;
    EXPECT_TRUE(clip.request_loadahead(chunks, c.seconds)) << c.what;
    EXPECT_EQ(chunks, c.chunks) << c.what;
    clip.set_media(nullptr, true);
  }

  // A negative count reads the setting.
  cfg().set_int("/performance/", "video_disk_seconds_loadahead", 3);
  fake_medium medium(1000, 40.0f, 0);
  clip_->set_media(&medium, true);
  std::vector<int32_t> chunks{7};
  EXPECT_TRUE(clip_->request_loadahead(chunks, -1));
  // Results are appended, so the 7 stays in front. Three seconds from frame 0 touch frames 0, 25
  // and 50, which lie in chunks 0, 0 and 50.
  EXPECT_EQ(chunks, (std::vector<int32_t>{7, 0, 0, 50}));
  clip_->set_media(nullptr, true);

  // Media that do not play from the frame cache, or none.
  std::vector<int32_t> none;
  EXPECT_FALSE(clip_->request_loadahead(none, 8));
  for (int32_t kind : {media_kind::still_picture, media_kind::movie, media_kind::text}) {
    fake_medium other(100, 40.0f, kind);
    clip_->set_media(&other, true);
    EXPECT_FALSE(clip_->request_loadahead(none, 8)) << kind;
    clip_->set_media(nullptr, true);
  }
  // A refused request leaves the list untouched.
  EXPECT_TRUE(none.empty());
}

TEST_F(ClipCommandTest, MediaLibraryEntry) {
  const std::string file = make_png("library.png", 8, 8);
  fake_medium held(10, 40.0f);

  // No CITP media server (none linked, or not running): logged, medium cleared.
  for (bool linked : {false, true}) {
    zvr_test::log_capture log;
    // An unset function and one that returns false must lead to the same result. The explicit
    // std::function gives both branches of the conditional a common type.
    clip_links().citp_media_server_running = linked ? std::function<bool()>([] { return false; }) : nullptr;
    clip_->set_media(&held, true);
    // Set to a value other than 0, so that the check for 0 below proves a reset.
    clip_->media_library_folder = 4;
    clip_->open_media_library_entry();
    EXPECT_TRUE(log.contains("IO009:No CITP Media Server open, check CITP/Art-Net configuration")) << linked;
    EXPECT_EQ(clip_->media, nullptr) << linked;
    EXPECT_EQ(clip_->media_library_folder, 0) << linked;
  }

  // -1 is no result the cases expect, so it shows that the lookup was not called.
  int32_t asked_folder = -1, asked_file = -1;
  wxString answer = wxString::FromUTF8(file.c_str());
  clip_links().citp_media_server_running = [] { return true; };
  // Captures by reference: a later change to answer changes what the lookup returns, which the
  // last part of the test uses.
  clip_links().media_library_path = [&](int32_t folder, int32_t entry) {
    asked_folder = folder;
    asked_file = entry;
    return answer;
  };

  // Without a library path nothing is asked and the medium is cleared.
  clip_->set_media(&held, true);
  clip_->open_media_library_entry();
  EXPECT_EQ(asked_folder, -1);
  EXPECT_EQ(clip_->media, nullptr);

  cfg().set_string("/windows/misc/preload", "media_base_lib_path", "/srv/library");
  const struct {
    int divisor;
    float folder, entry;
    int32_t want_folder, want_file;
  } cases[] = {
      {0, 2.0f / 256, 5.0f / 256, 2, 5},  // 0: values below 1 times 256
      {1, 2.0f / 128, 5.0f / 128, 2, 5},  // 1: times 128
      {2, 0.5f, 0.5f, 0, 0},              // else: as they are, truncated
      {0, 1.0f, 0.5f, 1, 128},            // 1 itself is not scaled
  };
  for (const auto& c : cases) {
    cfg().set_int("/io", "io_media_divisor", c.divisor);
    // The qualified call runs the base class version directly and passes over any override in the
    // receiver's class, so only the value is stored.
    clip_->folder_receiver.zvr_widget::setValue(c.folder);
    clip_->file_receiver.zvr_widget::setValue(c.entry);
    // Emptied before each case, so a medium found afterwards was opened by this call and is not
    // left from the previous one.
    clip_->set_media(nullptr, true);
    clip_->open_media_library_entry();
    EXPECT_EQ(asked_folder, c.want_folder) << c.divisor;
    // Folder and entry are scaled separately. In the last case the folder 1.0 stays 1, while the
    // entry 0.5 is below 1 and becomes 0.5 * 256 = 128.
    EXPECT_EQ(asked_file, c.want_file) << c.divisor;
    ASSERT_NE(clip_->media, nullptr) << c.divisor;
    EXPECT_EQ(clip_->media->filename.GetFullPath(), answer) << c.divisor;
    EXPECT_EQ(clip_->media_library_folder, c.want_folder);
    EXPECT_EQ(clip_->media_library_file, c.want_file);
  }

  // No entry in the library: cleared, numbers 0.
  answer.clear();
  // The clip still holds the last case's medium and the numbers 1 and 128, so all three checks see
  // a real change.
  clip_->open_media_library_entry();
  EXPECT_EQ(clip_->media, nullptr);
  EXPECT_EQ(clip_->media_library_folder, 0);
  EXPECT_EQ(clip_->media_library_file, 0);
}

// With the shipped effect packs, so that the clip renders a picture.
class ClipPreviewTest : public ClipCommandTest {
 protected:
  void SetUp() override {
    ClipCommandTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    effects_ = make_shipped_effect_manager();
    if (!effects_) GTEST_SKIP() << "no shipped packs (scripts/make-resources.sh)";
    // This switch belongs to the current GL context, so it can only be set after the base SetUp
    // has made one.
    glEnableClientState(GL_VERTEX_ARRAY);
  }
  // The clip goes first, while the effects it used still exist. The global pointer is cleared
  // before its manager is destroyed, and the shader cache is dropped before the base takes the
  // context down.
  void TearDown() override {
    if (win_) win_->make_current();
    clip_.reset();
    g_effectmanager = nullptr;
    effects_.reset();
    drop_shader_cache();
    ClipCommandTest::TearDown();
  }
  std::unique_ptr<zvr_effectmanager> effects_;
};

TEST_F(ClipPreviewTest, PreviewIsA128SquareJpeg) {
  listen();
  const std::string file = make_png("preview.png", 40, 30);
  clip_->set_media(g_globalmediacache->get_media(wxString::FromUTF8(file.c_str())), true);
  ASSERT_NE(wait_loaded(clip_->media), nullptr);
  // Moves on to a new frame by hand, since no render loop counts frames here.
  frame_counter.store(frame_counter.load() + 1);

  const t_command preview("/zvr/clip/2", {"desk", "Preview"});
  EXPECT_TRUE(clip_->receive_osc(preview.message(), "desk"));
  const t_reply reply = next_reply();
  ASSERT_FALSE(reply.blob.empty()) << reply.text;
  // Only the beginning is compared, because the blob's size at the end depends on the JPEG
  // encoder. rfind with position 0 tests for a prefix.
  EXPECT_EQ(reply.text.rfind("s:desk s:/zvr/clip/2 ", 0), 0u) << reply.text;
  // The picture is 40 x 30, so a square result shows that the preview size does not follow the
  // medium.
  EXPECT_EQ(clip_->preview_width(), 128);
  EXPECT_EQ(clip_->preview_height(), 128);

  const std::string jpeg = zvr_test::scratch_directory() + "/preview_reply.jpg";
  {
    // The block ends with the file closed, so its bytes are on disk before identify opens it.
    std::FILE* f = std::fopen(jpeg.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(reply.blob.data(), 1, reply.blob.size(), f);
    std::fclose(f);
  }
  // Error output is joined in, so a missing tool or a broken JPEG shows up as text in the failed
  // comparison.
  std::FILE* identify = ::popen(("identify -format '%m %w %h' '" + jpeg + "' 2>&1").c_str(), "r");
  ASSERT_NE(identify, nullptr);
  char buffer[256] = {};
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, identify);
  ::pclose(identify);
  EXPECT_EQ(std::string(buffer, n), "JPEG 128 128");
}

}  // namespace
}  // namespace zvr_ctest
