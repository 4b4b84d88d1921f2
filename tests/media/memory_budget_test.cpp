/*
 * Checks how the cache turns bytes in use into a pressure level, and what its per-frame service
 * does at the different levels. Real GL textures and one frame of raw data, held by a medium
 * outside the cache, bring the total to exact values. The budget is computed at the first query
 * and then kept, so a setting counts only when it is made before that query. For the same reason
 * the fixture forgets the budget before and after each test.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/config.h"
#include "core/heapmanager.h"
#include "core/singleton.h"
#include "gl_test_window.h"
#include "media/cached_media.h"
#include "media/frame_slot.h"
#include "media/globalmediacache.h"
#include "test_environment.h"

namespace {

using cache = zvr_globalmediacache;

class budget_medium : public zvr_cached_media {
 public:
  // The dimensions are set here because these media are used without being opened, and fill_to
  // needs frame 0 to exist.
  budget_medium() { setDimensions(1, 1, 1, 40.0f, false); }
  int32_t get_type() const override { return 1; }
  bool openVerifyInit(const wxString&) override { return true; }
  void get_texture(uint32_t& texture, const zvr_wptr<zvr_widget>&, int32_t) override { texture = 0; }
  void service() override {
    ++services;
    // The per-frame service runs under the media map mutex.
    held = cache::media_map_mutex().try_lock();
    if (held) cache::media_map_mutex().unlock();
  }
  int services = 0;
  bool held = false;
};

class MemoryBudgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    win_ = std::make_unique<zvr_test::gl_test_window>(32, 32);
    ASSERT_TRUE(win_->ok());
    cfg_ = std::make_unique<SingletonAccessor<zvr_config>>();
    cache_ = std::make_unique<zvr_globalmediacache>();
    cache::forget_memory_budget();
  }
  void TearDown() override {
    if (win_) win_->make_current();
    // The frame data is released while the cache and a current GL context still exist.
    frame_.reset();
    cache_.reset();
    cache::forget_memory_budget();
    cfg_.reset();
    win_.reset();
    zvr_test::remove_config_files();
  }
  zvr_config& cfg() { return **cfg_; }

  int32_t level() {
    double budget = 0;
    int32_t lvl = -1;
    int64_t used = 0;
    cache::get_memory_state(budget, lvl, used);
    return lvl;
  }
  int64_t used() {
    double budget = 0;
    int32_t lvl = -1;
    int64_t u = 0;
    cache::get_memory_state(budget, lvl, u);
    return u;
  }
  // Frame data that brings the bytes in use to `target`.
  void fill_to(int64_t target) {
    if (!frame_) frame_ = std::make_unique<budget_medium>();
    zvr_cachedmediaframe* slot = frame_->get_frame(0);
    // The slot's old data is dropped first, so used() reports only what the rest holds and the new
    // block is the full difference to the target.
    slot->setData(nullptr, 0, 0);
    const int64_t missing = target - used();
    // A target below what the textures already take can't be reached by adding frame data.
    ASSERT_GE(missing, 0);
    if (missing == 0) return;
    const std::vector<unsigned char> bytes(static_cast<std::size_t>(missing));
    slot->setData(bytes.data(), static_cast<int32_t>(missing), 0x80E1);
  }

  SingletonAccessor<zvr_heapmanager> heap_;
  std::unique_ptr<zvr_test::gl_test_window> win_;
  std::unique_ptr<SingletonAccessor<zvr_config>> cfg_;
  std::unique_ptr<zvr_globalmediacache> cache_;
  std::unique_ptr<budget_medium> frame_;
};

}  // namespace

TEST_F(MemoryBudgetTest, FixedBudgetIsComputedOnceInMegabytes) {
  double budget = 0;
  int32_t lvl = 0;
  int64_t u = 0;
  cache::get_memory_state(budget, lvl, u);
  // With no amount set, the budget is 512 MiB, 512 * 1048576 bytes. The query also writes the
  // scheme it used into the configuration.
  EXPECT_DOUBLE_EQ(budget, 536870912.0);
  EXPECT_EQ(cfg().get_string("/memory/", "scheme", ""), "fixed");
  cfg().set_int("/memory/fixed/", "amount", 1);
  cache::get_memory_state(budget, lvl, u);
  EXPECT_DOUBLE_EQ(budget, 536870912.0) << "a changed setting counts from the next start";
  EXPECT_EQ(u, cache::texture_bytes_total() + zvr_cachedmediaframe::frame_bytes_total().load());
}

TEST_F(MemoryBudgetTest, RelativeBudgetIsAShareOfTheFreeMemoryAtStart) {
  EXPECT_GT(cache::startup_free_memory, 0) << "recorded by the cache's start-up";
  // This value is static and outlives the test, so it is put back at the end.
  const int64_t saved = cache::startup_free_memory;
  cache::startup_free_memory = 4LL * 1024 * 1024 * 1024;
  cfg().set_string("/memory/", "scheme", "relative");
  double budget = 0;
  int32_t lvl = 0;
  int64_t u = 0;
  cache::get_memory_state(budget, lvl, u);
  // 75 percent of 4294967296 bytes. The 75 was not set by the test; the query stored it.
  EXPECT_DOUBLE_EQ(budget, 3221225472.0);
  EXPECT_EQ(cfg().get_int("/memory/relative/", "amount", 0), 75);
  cache::startup_free_memory = saved;
}

TEST_F(MemoryBudgetTest, LevelsStepAtHalvesOfTheBudget) {
  cfg().set_int("/memory/fixed/", "amount", 1);  // 1 MiB
  const int64_t mib = 1048576;
  struct row {
    int64_t used;
    int32_t level;
  } rows[] = {
      {mib / 2 - 1, 0}, {mib / 2, 1}, {mib - 1, 1}, {mib, 2},
      {mib * 3 / 2, 3}, {mib * 2 - 1, 3}, {mib * 2, 4}, {mib * 5, 4},
  };
  // The level is the number of whole half budgets in use, at most 4. Half of 1 MiB is 524288
  // bytes, so 1572864 bytes give 3, and 5 MiB would give 10 but stay at 4.
  for (const row& r : rows) {
    fill_to(r.used);
    EXPECT_EQ(used(), r.used);
    EXPECT_EQ(level(), r.level) << r.used;
  }
}

TEST_F(MemoryBudgetTest, ServicePurgesFreeTexturesOnlyUnderPressure) {
  cfg().set_int("/memory/fixed/", "amount", 1);
  // Two real 256 x 256 RGBA textures: half the budget.
  uint32_t released = cache::get_pooled_texture(256, 256, 2, 2, GL_RGBA);
  const uint32_t released_name = released;
  const uint32_t per_frame = cache::get_pooled_texture(256, 256, 1, 2, GL_RGBA);
  cache::release_pooled_texture(released);
  fill_to(used());  // no frame data
  // Each texture takes 256 * 256 * 4 = 262144 bytes, two of them 524288, which is exactly half the
  // budget. One is already released, so free textures count as used.
  ASSERT_EQ(level(), 1);

  cache::service_pools();
  EXPECT_TRUE(glIsTexture(released_name)) << "level 1 keeps free textures";
  EXPECT_TRUE(cache::is_free_texture(per_frame)) << "one-frame textures come back every frame";

  // Frame data pushes the level to 2.
  const uint32_t again = cache::get_pooled_texture(256, 256, 1, 2, GL_RGBA);
  // The textures still take 524288 bytes, so the frame data adds another 524288.
  fill_to(1048576);
  ASSERT_EQ(level(), 2);
  cache::service_pools();
  // The pool may hand out either free texture, so the one to be purged is worked out from the name
  // it returned.
  const uint32_t other = again == released_name ? per_frame : released_name;
  EXPECT_FALSE(glIsTexture(other)) << "level 2 purges the free textures";
  EXPECT_TRUE(glIsTexture(again)) << "this frame's texture was in use while purging, then came back";
  EXPECT_TRUE(cache::is_free_texture(again));
  // One texture of 262144 bytes is left after the purge, so the frame data grows to 786432 to
  // reach level 2 again. When that texture goes too, those 786432 bytes alone give level 1.
  fill_to(1048576);
  ASSERT_EQ(level(), 2);
  cache::service_pools();
  EXPECT_FALSE(glIsTexture(again)) << "freed last frame, purged this frame";
  EXPECT_LT(level(), 2);
}

TEST_F(MemoryBudgetTest, ServiceCallsEveryMediumUnderTheMapMutex) {
  auto* a = new budget_medium;
  auto* b = new budget_medium;
  {
    std::lock_guard<std::recursive_mutex> lock(cache::media_map_mutex());
    cache::media_entry("/m/a.png") = a;
    cache::media_entry("/m/b.png") = b;
  }
  cache::service_pools();
  cache::service_pools();
  EXPECT_EQ(a->services, 2);
  EXPECT_EQ(b->services, 2);
  EXPECT_TRUE(a->held) << "recursive: the servicing thread holds it";
  // Deleted by the cache's destructor.
}
