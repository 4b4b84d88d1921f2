/*
 * Tests a pool that rounds requests up to pages of 4096 bytes, keeps released blocks and hands
 * them out again. Most tests take and give blocks through fixture helpers that track what is still
 * out, on a clock stepped by hand so that ages are exact to the millisecond. The last two use the
 * shared instance as a shared pointer deleter and one pool from eight threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/heapmanager.h"
#include "core/singleton.h"
#include "core/zvr_clock.h"
#include "log_capture.h"

namespace {

bool aligned(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 64 == 0; }

// A private pool on a frozen clock; blocks still out at the end are given back.
class HeapTest : public ::testing::Test {
 protected:
  void SetUp() override { zvr_clock::set_ms(100000.0); }
  void TearDown() override {
    // Only blocks never given back are freed here; pooled ones belong to heap_, which is destroyed
    // after this and must not free the others again.
    for (void* b : out_) std::free(b);
    zvr_clock::release();
  }
  void* take(std::size_t n) {
    void* b = heap_.cachemalloc(n);
    if (b) out_.insert(b);
    return b;
  }
  void give(void* b) {
    // Forgotten before the release, as TearDown would otherwise free a block that the pool owns.
    out_.erase(b);
    heap_.release(b);
  }

  std::set<void*> out_;
  zvr_heapmanager heap_;
};

}  // namespace

TEST_F(HeapTest, SizesRoundUpToPagesAndBlocksAreAligned) {
  // 4097 needs a second page, hence 8192. The last request is exactly 2025 pages, so nothing is
  // added.
  struct row {
    std::size_t request, block;
  } rows[] = {
      {1, 4096}, {4096, 4096}, {4097, 8192}, {5000, 8192}, {8192, 8192}, {1920 * 1080 * 4, 8294400},
  };
  for (const row& r : rows) {
    void* b = take(r.request);
    ASSERT_NE(b, nullptr) << r.request;
    EXPECT_TRUE(aligned(b)) << r.request;
    EXPECT_EQ(heap_.block_size(b), r.block) << r.request;
    std::memset(b, 0xab, r.request);  // the whole request is usable
  }
}

TEST_F(HeapTest, ReuseUpToTwiceTheRoundedRequest) {
  // A pooled block serves when it is at least the rounded request and at most twice that.
  struct row {
    std::size_t released, request;
    bool reused;
    const char* why;
  } rows[] = {
      {5000, 7000, true, "both round to 8192"},
      {8192, 3000, true, "8192 is exactly twice 4096"},
      {12288, 4096, false, "12288 is more than twice 4096"},
      {4096, 5000, false, "a smaller block never serves"},
      {16384, 8193, true, "12288 rounded, 16384 is within twice"},
  };
  for (const row& r : rows) {
    void* first = take(r.released);
    give(first);
    void* second = take(r.request);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second == first, r.reused) << r.why;
    EXPECT_GE(heap_.block_size(second), r.request);
    give(second);
    // While shutting down, one trim frees every block that is old enough. The clock moves first
    // because a block must be older than the limit, and 0 ms is not older than 0.
    heap_.set_shutting_down(true);
    zvr_clock::step_ms(10);
    heap_.trim(0);  // empty the pool between rows
    heap_.set_shutting_down(false);
    ASSERT_EQ(heap_.free_block_count(), 0u);
  }
}

TEST_F(HeapTest, LastReleasedIsHandedOutFirst) {
  void* a = take(10000);
  void* b = take(10000);
  give(a);
  give(b);
  // 10000 bytes round up to three pages, 12288, for each block.
  EXPECT_EQ(heap_.free_bytes(), 2u * 12288u);
  EXPECT_EQ(take(10000), b);
  EXPECT_EQ(take(10000), a);
  EXPECT_EQ(heap_.free_block_count(), 0u);
}

TEST_F(HeapTest, TrimFreesBlocksByAgeOfTheirLastHandOut) {
  void* old_one = take(4096);
  zvr_clock::step_ms(1000);
  void* young = take(4096 * 2);
  zvr_clock::step_ms(2000);  // old_one handed out 3000 ms ago: exactly the age, stays
  void* recent = take(4096 * 3);
  give(old_one);
  give(young);
  give(recent);

  heap_.trim(zvr_heapmanager::trim_age_ms);
  // The ages are 3000, 2000 and 0 ms, and a block at exactly the limit stays.
  EXPECT_EQ(heap_.free_block_count(), 3u);

  zvr_clock::step_ms(1);  // old_one now 3001 ms old, though released just now
  heap_.trim(zvr_heapmanager::trim_age_ms);
  EXPECT_EQ(heap_.free_block_count(), 2u);
  // The pointer serves only as a key for the lookup here; an unknown block has size 0.
  EXPECT_EQ(heap_.block_size(old_one), 0u);  // freed and forgotten
  EXPECT_EQ(heap_.block_size(young), 8192u);

  // Reuse renews the age.
  zvr_clock::step_ms(5000);
  void* again = take(4096 * 2);
  // recent, with 12288 bytes, is also within twice 8192 and was released later, yet the block of
  // the exact size is taken.
  EXPECT_EQ(again, young);
  give(again);
  // recent was last handed out 5001 ms ago, while young has just been renewed to age 0.
  heap_.trim(zvr_heapmanager::trim_age_ms);  // frees recent only
  EXPECT_EQ(heap_.free_block_count(), 1u);
  EXPECT_EQ(heap_.block_size(recent), 0u);
  EXPECT_EQ(heap_.block_size(young), 8192u);
}

TEST_F(HeapTest, OneBlockPerTrimUntilShutDownThenAll) {
  std::vector<void*> blocks;
  // Sizes cycle through one, two and three pages, and all blocks pass the limit together, so the
  // count alone shows how many a trim frees.
  for (int i = 0; i < 20; ++i) blocks.push_back(take(4096 * (1 + i % 3)));
  for (void* b : blocks) give(b);
  zvr_clock::step_ms(4000);

  for (int i = 0; i < 10; ++i) heap_.trim(3000);
  EXPECT_EQ(heap_.free_block_count(), 10u);
  heap_.trim(3000);
  EXPECT_EQ(heap_.free_block_count(), 9u);

  heap_.set_shutting_down(true);
  heap_.trim(3000);
  EXPECT_EQ(heap_.free_block_count(), 0u);
  EXPECT_EQ(heap_.block_count(), 0u);
}

TEST_F(HeapTest, InefficientRequestsMakeADebugRecord) {
  // The limit is a fifth of the block: 819 times 5 is 4095, just under 4096, and 820 times 5 is
  // 4100. 4097 uses about half of its 8192.
  struct row {
    std::size_t request;
    bool recorded;
  } rows[] = {{100, true}, {819, true}, {820, false}, {4096, false}, {4097, false}};
  for (const row& r : rows) {
    zvr_test::log_capture log;
    void* b = take(r.request);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(heap_.block_size(b), 4096u * ((r.request + 4095) / 4096));
    const auto debug = log.texts(wxLOG_Debug);
    if (r.recorded) {
      ASSERT_EQ(debug.size(), 1u) << r.request;
      EXPECT_EQ(debug[0], "zvr_heapmanager::cachemalloc - inefficient malloc of " +
                              std::to_string(r.request));
      EXPECT_EQ(log.records()[0].function, "cachemalloc");
    } else {
      EXPECT_TRUE(debug.empty()) << r.request;
    }
  }
}

TEST_F(HeapTest, ZeroAndImpossibleRequestsReturnNull) {
  zvr_test::log_capture log;
  // A request for nothing is no failure: it returns null without a record.
  EXPECT_EQ(take(0), nullptr);
  EXPECT_TRUE(log.records().empty());
  EXPECT_EQ(take(std::numeric_limits<std::size_t>::max()), nullptr);  // rounding would overflow
  EXPECT_EQ(take(std::numeric_limits<std::size_t>::max() / 2), nullptr);
  EXPECT_EQ(take(static_cast<std::size_t>(-5000)), nullptr);  // a negative int length
  // The number in the message goes up with each failed request.
  EXPECT_EQ(log.texts(wxLOG_Debug),
            (std::vector<std::string>{"malloc fail 1", "malloc fail 2", "malloc fail 3"}));
  EXPECT_EQ(heap_.block_count(), 0u);
}

TEST_F(HeapTest, ForeignAndRepeatedReleasesNeverPoolABlockTwice) {
  zvr_test::log_capture log;
  heap_.release(nullptr);
  EXPECT_TRUE(log.records().empty());

  void* a = take(4096);
  void* held = take(4096);
  give(a);
  // Called on the pool directly, since give() is meant for blocks that are out.
  heap_.release(a);  // twice
  int foreign = 0;
  heap_.release(&foreign);
  // This address is aligned like a real block, so only a lookup by the start of the block can tell
  // it apart.
  heap_.release(static_cast<char*>(held) + 64);  // inside a block that is out

  EXPECT_EQ(heap_.free_block_count(), 1u);
  const auto statuses = log.texts(wxLOG_Status);
  ASSERT_EQ(statuses.size(), 3u);
  // P102 marks a block that is already in the pool, P101 an address that is not the start of a
  // known block.
  EXPECT_EQ(statuses[0].rfind("P102:", 0), 0u) << statuses[0];
  EXPECT_EQ(statuses[1].rfind("P101:", 0), 0u) << statuses[1];
  EXPECT_EQ(statuses[2].rfind("P101:", 0), 0u) << statuses[2];

  // The pool hands the block to one owner only; the next request gets a new one.
  void* first = take(4096);
  void* second = take(4096);
  EXPECT_EQ(first, a);
  EXPECT_NE(second, a);

  // Foreign blocks never reach trim's free().
  for (void* b : std::set<void*>(out_)) give(b);
  zvr_clock::step_ms(10000);
  heap_.set_shutting_down(true);
  heap_.trim(0);
  EXPECT_EQ(heap_.block_count(), 0u);
}

TEST(HeapSingleton, PooledBlocksAsSharedPointerDeleter) {
  zvr_clock::set_ms(0);
  {
    // Keeps the count above zero. Without it the pool would be destroyed as soon as the last short
    // use of the singleton ended.
    SingletonAccessor<zvr_heapmanager> lasting;  // as the start-up keeps one
    void* raw = nullptr;
    {
      std::shared_ptr<std::uint8_t> frame(static_cast<std::uint8_t*>(lasting->cachemalloc(640 * 480 * 4)),
                                          release_pooled_block);
      raw = frame.get();
      ASSERT_NE(raw, nullptr);
      EXPECT_EQ(lasting->free_block_count(), 0u);
    }
    // The end of the inner block ran the deleter, which put the frame into the pool and did not
    // free it.
    EXPECT_EQ(lasting->free_block_count(), 1u);
    EXPECT_EQ(Singleton<zvr_heapmanager>::reference_count(), 1);
    EXPECT_EQ(SingletonAccessor<zvr_heapmanager>()->cachemalloc(640 * 480 * 4), raw);
    lasting->release(raw);
  }
  EXPECT_FALSE(Singleton<zvr_heapmanager>::exists());  // destroyed with its pooled block
  zvr_clock::release();
}

TEST(HeapThreads, ConcurrentUseHandsEachBlockToOneOwnerAtATime) {
  zvr_heapmanager heap;
  std::atomic<int> clashes{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        // Each thread cycles through one to four pages from a different start, so the threads
        // compete for blocks of the same sizes.
        const std::size_t n = 4096u * (1 + (i + t) % 4);
        auto* b = static_cast<std::uint32_t*>(heap.cachemalloc(n));
        if (!b) {
          ++clashes;
          continue;
        }
        // i stays below 2000, so no two threads ever write the same tag.
        const std::uint32_t tag = static_cast<std::uint32_t>(t * 100000 + i);
        b[0] = tag;
        // The last 32-bit word of the block; with the first one it catches an overlap at either
        // end.
        b[n / 4 - 1] = tag;
        // Gives another thread the chance to write into the block, if it was handed out twice.
        std::this_thread::yield();
        if (b[0] != tag || b[n / 4 - 1] != tag) ++clashes;
        heap.release(b);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(clashes.load(), 0);
  // Every block went back exactly once: a lost one would make the free count smaller.
  EXPECT_EQ(heap.free_block_count(), heap.block_count());
}
