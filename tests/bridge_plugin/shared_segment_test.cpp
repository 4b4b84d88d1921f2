// The bridge's segments refuse what they did not make: links, other kinds
// of files, short files and folders others can enter; and their locks
// survive a holder that dies.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "bridge_folder_scope.h"
#include "fake_jit_host.h"
#include "platform/shared_segment.h"

namespace {

using zvr_platform::segment_fault;
using zvr_platform::shared_segment;
using opening = shared_segment::opening;

// Prepares links, folders, a fifo and files of the wrong length where a segment is expected, then
// checks both the fault returned and that what stood there is unchanged. The first test goes
// through the plug-in, where a refusal shows as a console message and a result code; the others
// call shared_segment and bridge_folder directly. The lock test uses a forked child as the holder
// that dies.
std::string text_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Looks for `part` anywhere in a line, so a test depends on the message code and not on the
// wording around it.
bool console_has(const std::string& part) {
  for (const std::string& line : fake_jit::console())
    if (line.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace

TEST(MatrixBridgeSegment, APlantedLinkIsRefusedAndItsTargetUntouched) {
  std::string why;
  ASSERT_TRUE(fake_jit::load_plugin(ZVR_JIT_PLUGIN, why)) << why;
  zvr_bptest::t_bridge_folder_scope folder;
  const std::string victim = zvr_test::scratch_directory() + "/victim.txt";
  const std::string words = "the user's own file, not a bridge\n";
  // The temporary stream is closed at the end of this statement, so the words are on disk before
  // anything opens the link.
  std::ofstream(victim) << words;
  ASSERT_EQ(symlink(victim.c_str(), (folder.path() + "zorvander-jitter-bridge").c_str()), 0);

  fake_jit::console().clear();
  void* box = fake_jit::new_max_object({fake_jit::symbol_atom("@index"), fake_jit::long_atom(0)});
  // An object without a bridge is still created; the failure shows on the console and in each
  // later matrix_calc.
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(console_has("B004")) << "the plug-in says why it has no bridge";
  std::vector<uint8_t> frame(16 * 4, 7);
  fake_jit::t_matrix m = fake_jit::make_matrix("char", 4, {4, 4}, {4, 16}, frame.data());
  fake_jit::t_input_list inputs = fake_jit::make_inputs(&m);
  EXPECT_EQ(fake_jit::matrix_calc(fake_jit::jitter_object(box), &inputs), 0x45524F52);
  fake_jit::free_max_object(box);
  EXPECT_EQ(text_of(victim), words);
  struct stat st {};
  ASSERT_EQ(stat(victim.c_str(), &st), 0);
  // Opening through the link and sizing the target as a segment would change its length even if
  // the words at its start survived.
  EXPECT_EQ(st.st_size, static_cast<off_t>(words.size()));

  // The same for a data segment: the others are made, that one is refused.
  ASSERT_EQ(unlink((folder.path() + "zorvander-jitter-bridge").c_str()), 0);
  ASSERT_EQ(symlink(victim.c_str(), (folder.path() + "zorvander-jitter-bridge3").c_str()), 0);
  fake_jit::console().clear();
  box = fake_jit::new_max_object({fake_jit::symbol_atom("@index"), fake_jit::long_atom(3)});
  EXPECT_TRUE(console_has("B004"));
  // As with a data segment locked by a reader, the missing pixels do not turn the result into an
  // error.
  EXPECT_EQ(fake_jit::matrix_calc(fake_jit::jitter_object(box), &inputs), 0) << "the size still reaches the table";
  fake_jit::free_max_object(box);
  EXPECT_EQ(text_of(victim), words);
}

TEST(MatrixBridgeSegment, OpeningsRefusedByWhatStandsThere) {
  zvr_bptest::t_bridge_folder_scope folder;
  const std::string& dir = folder.path();
  ASSERT_EQ(mkdir((dir + "a_folder").c_str(), 0700), 0);
  // A blocking open of a fifo can wait for its other end, so an opening that does not guard
  // against this could hang here instead of returning a fault.
  ASSERT_EQ(mkfifo((dir + "a_fifo").c_str(), 0600), 0);
  std::ofstream(dir + "short") << "12345";
  struct row {
    const char* why;
    std::string name;
    opening how;
    segment_fault fault;
  };
  // Only the first row uses existing_only, since create_or_open would make the absent file and
  // succeed.
  const row rows[] = {
      {"nothing there to open", "absent", opening::existing_only, segment_fault::missing},
      {"a folder", "a_folder", opening::create_or_open, segment_fault::not_plain},
      {"a fifo", "a_fifo", opening::create_or_open, segment_fault::not_plain},
      {"shorter than the segment", "short", opening::create_or_open, segment_fault::foreign},
      {"a path in the name", "../escape", opening::create_or_open, segment_fault::name},
      {"a hidden name", ".half_made", opening::create_or_open, segment_fault::name},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    shared_segment s;
    EXPECT_EQ(s.open(dir, r.name, 4096, r.how), r.fault);
    EXPECT_FALSE(s.is_open());
  }
  // The 5-byte file was neither grown to 4096 bytes nor emptied by the refused opening.
  EXPECT_EQ(text_of(dir + "short"), "12345");

  shared_segment made;
  ASSERT_EQ(made.open(dir, "fresh", 4096, opening::create_or_open), segment_fault::none);
  EXPECT_FALSE(made.existed_before());
  struct stat st {};
  ASSERT_EQ(stat((dir + "fresh").c_str(), &st), 0);
  // The mask drops the file type bits of st_mode and leaves the permissions: read and write for
  // the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  shared_segment again;
  ASSERT_EQ(again.open(dir, "fresh", 4096, opening::existing_only), segment_fault::none);
  EXPECT_TRUE(again.existed_before());
  again.data()[10] = 42;
  EXPECT_EQ(made.data()[10], 42) << "one shared mapping";
}

TEST(MatrixBridgeSegment, TheFolderMustBeThisUsersAlone) {
  const std::string base = zvr_test::scratch_directory() + "/folders";
  ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
  const std::string open_folder = base + "/open";
  ASSERT_EQ(mkdir(open_folder.c_str(), 0700), 0);
  // The mode given to mkdir is cut by the umask, for example 0777 to 0755 under 022, so the open
  // permissions are set by a separate chmod.
  ASSERT_EQ(chmod(open_folder.c_str(), 0777), 0);
  const std::string linked = base + "/linked";
  ASSERT_EQ(symlink(open_folder.c_str(), linked.c_str()), 0);
  // Only a path so far: bridge_folder has to create the folder itself, and its mode is checked at
  // the end.
  const std::string fresh = base + "/fresh";
  struct row {
    const char* why;
    std::string path;
    bool usable;
  };
  const row rows[] = {
      {"open to others", open_folder, false},
      {"a link to a folder", linked, false},
      {"made now", fresh, true},
      {"a relative path", "relative/folder", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    // The variable changes on every round, so bridge_folder must read it at each call; a
    // remembered first answer would fail the "made now" row.
    setenv("ZVR_BRIDGE_DIR", r.path.c_str(), 1);
    EXPECT_EQ(!zvr_platform::bridge_folder().empty(), r.usable);
  }
  // Otherwise later tests in this process would inherit the relative path of the last row.
  unsetenv("ZVR_BRIDGE_DIR");
  struct stat st {};
  ASSERT_EQ(lstat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(MatrixBridgeSegment, ALockWhoseHolderDiedIsTakenByTheNextTry) {
  zvr_bptest::t_bridge_folder_scope folder;
  shared_segment s;
  ASSERT_EQ(s.open(folder.path(), "held", 4096, opening::create_or_open), segment_fault::none);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child opens the segment anew instead of using the `s` it inherited, and so acts as a
    // separate program would.
    shared_segment mine;
    const bool took = mine.open(folder.path(), "held", 4096, opening::existing_only) == segment_fault::none &&
                      mine.try_lock();
    // _exit runs no destructors, so `mine` never gets to release the lock, and the child does not
    // clean up the folder that the parent still uses.
    _exit(took ? 0 : 1);  // ends holding it
  }
  int status = 0;
  // Waits until the child has ended; the lock must not be tried while its holder may still be
  // alive.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(s.try_lock());
  EXPECT_TRUE(s.held());
  s.unlock();
  EXPECT_TRUE(s.try_lock()) << "and it works as a lock after";
  s.unlock();
}
