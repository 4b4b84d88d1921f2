/*
 * Checks IPCMemory, a named file mapping paired with a named semaphore, from its making to its
 * refusals. A t_segment_writer opened on the same name acts as the peer: it sees the same bytes,
 * and by draining or refilling the semaphore it decides whether try_lock succeeds. The other tests
 * feed in names and files that must not be mapped, and shorten a file that is already mapped.
 * Cleanup objects and unique names keep the runs apart.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bridge_writer.h"
#include "media/shared_memory.h"

namespace {

namespace fs = std::filesystem;
using zvr_btest::segment_path;
using zvr_btest::t_segment_cleanup;
using zvr_btest::t_segment_writer;
using zvr_btest::unique_name;

bool all_zero(const uint8_t* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

}  // namespace

TEST(BridgeSegment, NewSegmentIsPrivateZeroedAndSharedWithAPeer) {
  // Declared before the mappings, so it is destroyed after them and cleans up when both sides are
  // gone.
  const t_segment_cleanup made(unique_name("zvseg"));
  IPCMemory mine(made.name(), 4096);
  ASSERT_TRUE(mine.is_valid());
  EXPECT_FALSE(mine.existed_before());
  EXPECT_EQ(mine.file_path(), segment_path(made.name()));

  struct stat st {};
  ASSERT_EQ(stat(mine.file_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 4096);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "owner only";
  EXPECT_TRUE(all_zero(mine.data(), 4096));
  // On Linux a named POSIX semaphore is a file under /dev/shm with "sem." before its name, so its
  // mode can be read like any other.
  ASSERT_EQ(stat(("/dev/shm/sem." + made.name()).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the semaphore too";

  // The peer sees the same bytes and the same semaphore: the initial 1 and
  // the opening's post.
  t_segment_writer peer(made.name(), 4096);
  ASSERT_TRUE(peer.ok());
  EXPECT_EQ(peer.semaphore_value(), 2);
  ASSERT_TRUE(peer.write(100, "frame", 5));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(mine.data()) + 100, 5), "frame");

  // A second opening adopts the file and adds one more count.
  IPCMemory again(made.name(), 4096);
  ASSERT_TRUE(again.is_valid());
  EXPECT_TRUE(again.existed_before());
  EXPECT_EQ(peer.semaphore_value(), 3);

  // The lock: held by the peer, not to be had; given back, had once per count.
  const int taken = peer.take_all();
  // The semaphore stands at 3, so the peer has to drain all three counts; a single one left would
  // let try_lock through. Below, the lock takes one count and unlock returns it, which ends at 3
  // again.
  EXPECT_FALSE(mine.try_lock());
  peer.give_back(taken);
  EXPECT_TRUE(mine.try_lock());
  mine.unlock();
  EXPECT_EQ(peer.semaphore_value(), 3);
}

TEST(BridgeSegment, RefusesWhatWouldLeaveTheFolderOrFaultOnRead) {
  const std::string stem = unique_name("zvbad");
  const std::string victim = segment_path(stem + "victim");
  const t_segment_cleanup victim_cleanup(stem + "victim");
  {
    std::ofstream out(victim);
    out << "keep me";
  }
  // Large enough to be mapped: only the link itself may refuse it.
  const t_segment_cleanup mappable(stem + "mappable");
  const std::string mappable_path = segment_path(mappable.name());
  {
    std::ofstream out(mappable_path);
    out << std::string(4096, '\0');
  }

  // A null prepare marks a name that must be refused for its text alone; the other rows have
  // acceptable names and put something unsuitable at the path.
  struct row {
    const char* why;
    std::string name;
    std::function<void(const std::string& path)> prepare;  // sets up /tmp/name
  };
  const std::vector<row> rows = {
      {"inner slash", "zvbad/x", nullptr},
      {"parent folder", "..", nullptr},
      {"dots inside", stem + "..x", nullptr},
      {"empty", "", nullptr},
      {"control character", stem + "\n", nullptr},
      {"too long for a semaphore", std::string(251, 'a'), nullptr},
      {"link to another file", stem + "link",
       [&](const std::string& p) { ASSERT_EQ(symlink(mappable_path.c_str(), p.c_str()), 0); }},
      {"dangling link", stem + "dangle",
       [&](const std::string& p) { ASSERT_EQ(symlink((victim + "-none").c_str(), p.c_str()), 0); }},
      {"fifo", stem + "fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"folder", stem + "dir", [](const std::string& p) { ASSERT_TRUE(fs::create_directory(p)); }},
      {"shorter than the mapping", stem + "short", [](const std::string& p) {
         std::ofstream out(p);
         out << std::string(100, 'x');
       }},
      {"second name of another file", stem + "hard",
       [&](const std::string& p) { ASSERT_EQ(link(mappable_path.c_str(), p.c_str()), 0); }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const std::string path = segment_path(r.name);
    if (r.prepare) r.prepare(path);
    {
      // The segment lives in its own block, so it is closed before the path and the semaphore are
      // removed.
      IPCMemory segment(r.name, 4096);
      EXPECT_FALSE(segment.is_valid());
      EXPECT_EQ(segment.data(), nullptr);
      EXPECT_FALSE(segment.try_lock());
    }
    // Only paths that a row has set up are removed; without this guard the remove would be handed
    // paths built from an empty name or "..".
    if (r.prepare) {
      std::error_code ignored;
      fs::remove(path, ignored);
      sem_unlink(r.name.c_str());
    }
  }
  // Nothing followed a link: the target is as it was and no dangling target appeared.
  std::ifstream in(victim);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "keep me");
  EXPECT_FALSE(fs::exists(victim + "-none"));
  EXPECT_FALSE(IPCMemory(stem, 0).is_valid()) << "no length";

  // A segment another user planted is not ours to read or write.
  if (geteuid() == 0) {
    // Giving a file away needs root, hence the check above. The file has the full 4096 bytes, so
    // its length is no reason to refuse it.
    const t_segment_cleanup planted(stem + "planted");
    {
      std::ofstream out(segment_path(planted.name()));
      out << std::string(4096, '\0');
    }
    ASSERT_EQ(chown(segment_path(planted.name()).c_str(), 65534, 65534), 0);
    EXPECT_FALSE(IPCMemory(planted.name(), 4096).is_valid());
  }
}

TEST(BridgeSegment, NoticesAWriterThatShrankTheFile) {
  t_segment_writer peer(unique_name("zvshr"), 8192);
  ASSERT_TRUE(peer.ok());
  IPCMemory mine(peer.name(), 8192);
  ASSERT_TRUE(mine.is_valid());
  EXPECT_TRUE(mine.existed_before());
  // The mapping outlives the cut from 8192 to 100 bytes, so intact() has to answer anew at each
  // call; the true answer here shows that the later false comes from the cut.
  EXPECT_TRUE(mine.intact());
  peer.shrink(100);
  EXPECT_FALSE(mine.intact());
}
