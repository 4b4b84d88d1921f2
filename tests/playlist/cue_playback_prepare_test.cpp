// Readying a container before playing: the sizes of the textures that its
// trigger cells will show at once, and the pool filled with them.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "cue_playback_fixture.h"
#include "log_capture.h"
#include "media/globalmediacache.h"

namespace zvr_pbtest {
namespace {

class CuePlaybackPrepare : public cue_playback_fixture {
 protected:
  void SetUp() override {
    cue_playback_fixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    cfg().set_bool("/windows/misc/", "kiosk_mode", true);  // no progress window
    bank_ = std::make_unique<zvr_preloadbank>(2, 2);
  }
  void TearDown() override {
    if (win_) win_->make_current();
    bank_.reset();
    zvr_globalmediacache::clear_texture_pool();
    cue_playback_fixture::TearDown();
  }
  // Preload place `place` shows a medium of w x h.
  void fill_place(int place, uint32_t w, uint32_t h) {
    media_.push_back(std::make_unique<zvr_ctest::fake_medium>(10, 40.0f));
    media_.back()->width = w;
    media_.back()->height = h;
    bank_->get_clip(place)->set_media(media_.back().get(), true);
  }
  void trigger_of(int column, int cue, int place) {
    cell(column, cue).Type = playlistitem_trigger;
    cell(column, cue).PreloadIndex = place + 1;
  }
  std::unique_ptr<zvr_preloadbank> bank_;
};

TEST_F(CuePlaybackPrepare, TheTallyCountsTheClipsOfEachSizeShownAtOnce) {
  zvr_playlistcontainer& pl = make_container(2, 5);
  fill_place(0, 64, 48);
  fill_place(1, 32, 16);
  trigger_of(0, 0, 0);
  trigger_of(1, 1, 0);  // beside column 0's: two of 64 x 48
  trigger_of(0, 2, 1);  // fades in over column 0's first: one 32 x 16 beside two 64 x 48
  trigger_of(1, 3, 2);  // an empty place counts for nothing
  cell(0, 4).PreloadIndex = 1;  // not a trigger
  const std::map<uint32_t, std::map<uint32_t, int32_t>> expected{{32, {{16, 1}}}, {64, {{48, 2}}}};
  EXPECT_EQ(pl.texture_tally(), expected);

  const std::size_t free_before = zvr_globalmediacache::free_texture_count();
  zvr_test::log_capture log;
  pl.prepare_play_func();
  EXPECT_TRUE(log.contains("will create 2 textures of size 64/48"));
  EXPECT_TRUE(log.contains("will create 1 textures of size 32/16"));
  // 2 x 2 and 1 x 2 frame textures, and the render-size textures of the two
  // tracks once: back in the free pool after each size's service.
  EXPECT_EQ(zvr_globalmediacache::free_texture_count(), free_before + 4 + 2 + 2);
}

TEST_F(CuePlaybackPrepare, AContainerWithoutTriggersOrColumnsNeedsNoTexture) {
  zvr_playlistcontainer& pl = make_container(2, 3);
  fill_place(0, 64, 48);
  EXPECT_TRUE(pl.texture_tally().empty());
  zvr_test::log_capture log;
  pl.prepare_play_func();
  EXPECT_FALSE(log.contains("will create"));
  make_container(0, 0).prepare_play_func();
  EXPECT_FALSE(log.contains("will create"));
}

}  // namespace
}  // namespace zvr_pbtest
