// The pool behind mt_set_threadpool_size: its threads come and go with the
// size, and calls from several threads stay correct while it is resized.
#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "blockpack.h"

namespace {

// Threads of this process named by the pool.
int pool_threads() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (const dirent* e = readdir(d)) {
      // Skips "." and ".."; the remaining entries are thread ids.
      if (e->d_name[0] == '.') continue;
      std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
      std::string name;
      // A thread that ends between the listing and this read leaves comm unreadable, so getline
      // fails and it is not counted.
      if (std::getline(comm, name) && name == "blockpack") ++n;
    }
    closedir(d);
  }
  return n;
}

// A joined thread can stay listed for a moment after join returns, so wait
// (boundedly) for the listing to settle on the expected count.
int pool_threads_settled(int expected) {
  int n = pool_threads();
  for (int i = 0; i < 400 && n != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    n = pool_threads();
  }
  return n;
}

// Four bytes per pixel, the same on each call. The shifted term changes every 32 bytes, so the
// pattern of i * 7 does not simply repeat every 256: byte 33 is 231 ^ 1 = 230.
std::vector<unsigned char> picture(int w, int h) {
  std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<unsigned char>((i * 7) ^ (i >> 5));
  return rgba;
}

// The pool size is process-wide state, so each test puts it back to 0 and leaves no workers to the
// next one.
class BlockpackThreadPool : public ::testing::Test {
 protected:
  void TearDown() override { mt_set_threadpool_size(0); }
};

TEST_F(BlockpackThreadPool, WorkersAreJoinedWhenThePoolShrinks) {
  mt_set_threadpool_size(0);
  EXPECT_EQ(pool_threads_settled(0), 0);
  mt_set_threadpool_size(6);  // the caller is one of the six
  EXPECT_EQ(pool_threads_settled(5), 5);
  mt_set_threadpool_size(3);
  EXPECT_EQ(pool_threads_settled(2), 2);
  mt_set_threadpool_size(1);
  EXPECT_EQ(pool_threads_settled(0), 0);
  mt_set_threadpool_size(4);
  // Follows the growth to 4 without waiting, so the shrink may meet threads that have only just
  // started.
  mt_set_threadpool_size(-7);  // below 1 means the caller alone
  EXPECT_EQ(pool_threads_settled(0), 0);
}

TEST_F(BlockpackThreadPool, CallersOnSeveralThreadsStayCorrectWhileThePoolIsResized) {
  const int w = 64, h = 48;
  const std::vector<unsigned char> rgba = picture(w, h);
  // The reference blocks come from the caller alone; whatever the pool does later must match them
  // byte for byte.
  mt_set_threadpool_size(0);
  // DXT5 stores a 4x4 block in 16 bytes, one byte per pixel: 16 * 12 blocks * 16 = 3072 = 64 * 48.
  std::vector<unsigned char> fast(static_cast<std::size_t>(w * h)), stb(fast.size());
  mt_compress_dxt5_fastdxtc(rgba.data(), fast.data(), w, h);
  mt_compress_dxt5_stb(rgba.data(), stb.data(), w, h);
  std::vector<unsigned char> big(9 * 1024 * 1024);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i / 1000 + (i & 3));

  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0}, calls{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t) {
    // t is copied because the loop changes it; the rest is captured by reference and outlives the
    // threads, which are joined below.
    callers.emplace_back([&, t] {
      std::vector<unsigned char> blocks(fast.size());
      std::vector<unsigned char> stream(
          static_cast<std::size_t>(blockpack_compress_bound(static_cast<long>(big.size()), 1)));
      std::vector<unsigned char> back(big.size());
      while (!stop.load()) {
        // Even threads encode textures, odd ones check a compression round trip by its restored
        // bytes.
        if (t % 2 == 0) {
          mt_compress_dxt5_fastdxtc(rgba.data(), blocks.data(), w, h);
          if (blocks != fast) ++wrong;
          mt_compress_dxt5_stb(rgba.data(), blocks.data(), w, h);
          if (blocks != stb) ++wrong;
        } else {
          const long n = mt_compress(big.data(), static_cast<long>(big.size()), stream.data(),
                                     static_cast<long>(stream.size()), 1);
          if (mt_decompress(stream.data(), static_cast<unsigned long>(n), back.data(), static_cast<long>(back.size()),
                            1) != static_cast<long>(big.size()) ||
              back != big)
            ++wrong;
        }
        ++calls;
      }
    });
  }
  // Sizes run 0, 7, 5, 3, 1, 8, 6, 4, 2 and repeat, mixing growth and shrinkage. The second
  // condition keeps resizing until 40 calls have finished, however slow they are.
  for (int i = 0; i < 300 || calls.load() < 40; ++i) mt_set_threadpool_size((i * 7) % 9);
  stop = true;
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GE(calls.load(), 40);
}

}  // namespace
