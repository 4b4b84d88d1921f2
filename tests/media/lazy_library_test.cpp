// The movie libraries are loaded at their first call, through stubs that
// must hand every argument on as the caller passed it, also when several
// threads make the first call at once.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/mathematics.h>
#include <libavutil/rational.h>
#include <libavutil/version.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/filename.h>

#include "platform/lazy_library.h"
#include "platform/lazy_library_probe.h"
#include "platform/stream_encoder.h"
#include "test_environment.h"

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

const std::string avformat_soname = "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR);
const std::string avcodec_soname = "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR);

// A library the start-up probe found broken fails the groups that need it,
// and those alone, until the finding is taken back.
TEST(LazyLibrary, ABrokenLibraryFailsTheGroupsThatNeedItAndNoOther) {
  if (!ZVR_LAZY_STUBS) GTEST_SKIP() << "built without the stubs: the libraries are linked";
  const std::vector<std::string> sonames = lazy_library_sonames();
  for (const std::string& expected : {avformat_soname, avcodec_soname, std::string("libcurl.so.4")})
    EXPECT_NE(std::find(sonames.begin(), sonames.end(), expected), sonames.end()) << expected;
  EXPECT_EQ(lazy_library_users(avformat_soname), "movies and the network stream");
  EXPECT_EQ(lazy_library_users(avcodec_soname), "movies and the network stream, the capture");

  lazy_library_mark_broken(avformat_soname, "invalid ELF header");
  std::string why;
  EXPECT_FALSE(lazy_group_usable(t_lazy_group::movies, &why));
  EXPECT_EQ(why, avformat_soname + ": invalid ELF header");
  EXPECT_TRUE(lazy_group_usable(t_lazy_group::picture_conversion));
  lazy_library_mark_broken(avformat_soname, "");
  EXPECT_TRUE(lazy_group_usable(t_lazy_group::movies));

  // The network stream's encoder needs the codecs: it fails its open with the code.
  lazy_library_mark_broken(avcodec_soname, "file too short");
  {
    zvr_platform::stream_encoder encoder;
    EXPECT_FALSE(encoder.open("mpeg2video", 64, 48, 1000000, why));
    EXPECT_EQ(why, "LZ001: cannot load library " + avcodec_soname + ": file too short");
  }
  lazy_library_mark_broken(avcodec_soname, "");
  zvr_platform::stream_encoder encoder;
  EXPECT_TRUE(encoder.open("mpeg2video", 64, 48, 1000000, why)) << why;
}

TEST(LazyLibraryProbe, ReadsOnlyWholeLinesOfNameAndReason) {
  const auto failures = zvr_platform::lazy_library_probe::parse(
      "liba.so.1\tinvalid ELF header\n\tno name\nno tab\nlibb.so.2\t\nlibc.so.3\tcut sh");
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].soname, "liba.so.1");
  EXPECT_EQ(failures[0].reason, "invalid ELF header");
}

// The probe executable loads the libraries in a process of its own: a
// garbage file under libavformat's SONAME on its library path is told, with
// the loader's reason, and the library is marked broken here too.
TEST(LazyLibraryProbe, TellsAGarbageLibraryOnTheLibraryPathAndMarksItBroken) {
  if (!ZVR_LAZY_STUBS) GTEST_SKIP() << "built without the stubs: the libraries are linked";
  const std::string folder = zvr_test::scratch_directory() + "broken-libraries";
  wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
  // Longer than an ELF header, so that the loader reads it and finds it none.
  std::ofstream(folder + "/" + avformat_soname) << std::string(4096, 'x');
  const char* old = std::getenv("LD_LIBRARY_PATH");
  const std::string kept = old ? old : "";
  ::setenv("LD_LIBRARY_PATH", folder.c_str(), 1);

  std::mutex lock;
  std::condition_variable told;
  bool reported = false;
  std::vector<zvr_platform::t_lazy_library_failure> failures;
  {
    zvr_platform::lazy_library_probe probe(zvr_platform::lazy_library_probe::default_path(),
                                           [&](const std::vector<zvr_platform::t_lazy_library_failure>& found) {
                                             const std::lock_guard<std::mutex> hold(lock);
                                             failures = found;
                                             reported = true;
                                             told.notify_all();
                                           });
    std::unique_lock<std::mutex> hold(lock);
    EXPECT_TRUE(told.wait_for(hold, std::chrono::seconds(60), [&] { return reported; })) << "no report";
  }
  if (old) ::setenv("LD_LIBRARY_PATH", kept.c_str(), 1); else ::unsetenv("LD_LIBRARY_PATH");
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].soname, avformat_soname);
  EXPECT_NE(failures[0].reason.find("invalid ELF header"), std::string::npos) << failures[0].reason;
  std::string why;
  EXPECT_FALSE(lazy_group_usable(t_lazy_group::movies, &why));
  EXPECT_NE(why.find("invalid ELF header"), std::string::npos) << why;
  lazy_library_mark_broken(avformat_soname, "");
}

}  // namespace
