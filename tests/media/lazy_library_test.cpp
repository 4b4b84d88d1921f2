// The movie libraries are loaded at their first call, through stubs that
// must hand every argument on as the caller passed it, also when several
// threads make the first call at once.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/mathematics.h>
#include <libavutil/rational.h>
#include <libavutil/version.h>
}

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/lazy_library.h"

namespace {

TEST(LazyLibrary, FirstCallsFromManyThreadsAtOnceGetTheLibrarysAnswers) {
  if (!ZVR_LAZY_STUBS) GTEST_SKIP() << "built without the stubs: the libraries are linked";
  // Each thread's first call passes a double in a vector register and an
  // int and two structs in general ones; all wait at the gate so that they
  // resolve the stubs together.
  constexpr int k_threads = 8;
  std::atomic<int> waiting{k_threads};
  std::vector<AVRational> ratios(k_threads);
  std::vector<int64_t> rescaled(k_threads);
  std::vector<std::thread> threads;
  for (int i = 0; i < k_threads; ++i) {
    threads.emplace_back([&, i] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      ratios[i] = av_d2q(0.75 + i, 1000);
      rescaled[i] = av_rescale_q(1000 * (i + 1), AVRational{1, 1000}, AVRational{1, 25});
    });
  }
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < k_threads; ++i) {
    EXPECT_EQ(ratios[i].num, 3 + 4 * i) << i;
    EXPECT_EQ(ratios[i].den, 4) << i;
    EXPECT_EQ(rescaled[i], 25 * (i + 1)) << i;
  }
  const std::string soname = "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR);
  EXPECT_TRUE(lazy_library_loaded(soname.c_str()));
}

}  // namespace
