// The running program's playlist as an OSC peer sees it: liblo's oscsend on
// loopback drives the transport buttons by their labels, in any case, and a
// MIDI time code carried by "/zvr/midi" runs the cue whose row comment it
// reaches, once.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "controls/text_buttons.h"
#include "core/process_state.h"
#include "playlist/playlist.h"
#include "program_test.h"
#include "test_environment.h"
#include "widgets/widget_resolver_links.h"

namespace {


class PlaylistOsc : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
    start_program_with_osc(320, 180);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(widget_resolver_links().playlist) << "installed by the start-up";
    playlist_ = dynamic_cast<zvr_playlist*>(widget_resolver_links().playlist().get());
    ASSERT_NE(playlist_, nullptr);
    ASSERT_FALSE(playlist_->containers.empty());
  }
  bool send(const std::string& arguments) const { return send_osc(arguments); }
  int32_t cue() const { return playlist_->containers.front()->current_cue; }

  zvr_playlist* playlist_ = nullptr;
};

TEST_F(PlaylistOsc, TransportAddressesRunOneOperationPerMessage) {
  ASSERT_EQ(cue(), 0);
  ASSERT_TRUE(send("/zvr/playlist/play f 0"));
  ASSERT_TRUE(frames_until([this] { return cue() != 0; }));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(frame());
  EXPECT_EQ(cue(), 1) << "one go, not two";

  // Labels in any case; a value above 0.001 is no click.
  ASSERT_TRUE(send("/zvr/PlayList/GOTONEXT f 0"));
  ASSERT_TRUE(frames_until([this] { return cue() == 2; }));
  ASSERT_TRUE(send("/zvr/playlist/play f 0.5"));
  ASSERT_TRUE(send("/zvr/playlist/pause f 0"));
  ASSERT_TRUE(frames_until([this] { return playlist_->paused; }));
  EXPECT_EQ(cue(), 2);

  // A cue number goes there and plays it, once.
  ASSERT_TRUE(send("/zvr/playlist/gotocue f 5"));
  ASSERT_TRUE(frames_until([this] { return cue() != 2; }));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(frame());
  EXPECT_EQ(cue(), 6);
  EXPECT_FALSE(playlist_->paused);

  ASSERT_TRUE(send("/zvr/playlist/gotostart f 0"));
  ASSERT_TRUE(frames_until([this] { return cue() == 0; }));
}

TEST_F(PlaylistOsc, MidiTimeCodeReachingACommentedRowRunsThatCueOnce) {
  playlist_->containers.front()->row_comments[4]->text = "00:00:10:00";
  // 00:00:10:00 at 25 frames/s: the quarter-frame data bytes 0x00 0x10 0x2A
  // 0x30 0x40 0x50 0x60 0x72, two to a word in bits 8-15 and 24-31.
  const std::string midi = "/zvr/midi iiii 268435456 805317120 1342193664 1912627200";
  ASSERT_TRUE(send(midi));
  ASSERT_TRUE(frames_until([this] { return cue() != 0; }));
  EXPECT_EQ(cue(), 5) << "cue 4 was run";
  ASSERT_TRUE(send(midi));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame());
  EXPECT_EQ(cue(), 5) << "and only once";
  EXPECT_EQ(playlist_->processed_timecode, "00:00:10:00");
}

}  // namespace
