// The folder reading thread: what it lists, in which groups, and that it
// can be ended and restarted at any point.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "filebrowser/folder_listing.h"
#include "fileinfo_test_support.h"

namespace fs = std::filesystem;

namespace {

wxString wide(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

// Takes until the reading is done (or ten seconds pass).
void read_all(zvr_folder_listing& reader, std::vector<wxString>& folders, std::vector<wxString>& files) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!reader.done() && std::chrono::steady_clock::now() < until) {
    reader.take(folders, files);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  reader.take(folders, files);
}

std::set<wxString> as_set(const std::vector<wxString>& v) { return {v.begin(), v.end()}; }

}  // namespace

TEST(FolderListing, FoldersHiddenOnesIncludedThenFilesWithoutHiddenOnes) {
  const std::string folder = zvr_fbtest::fresh_folder("listing");
  fs::create_directories(folder + "/sub");
  fs::create_directories(folder + "/.hidden_sub");
  zvr_fbtest::write_bytes(folder + "/a.mov", {'x'});
  zvr_fbtest::write_bytes(folder + "/.hidden.mov", {'x'});
  zvr_fbtest::write_bytes(folder + "/sub/inner.mov", {'x'});
  fs::create_directory_symlink(folder + "/sub", folder + "/link_to_sub");

  zvr_folder_listing reader;
  reader.start(wide(folder));
  std::vector<wxString> folders, files;
  read_all(reader, folders, files);
  ASSERT_TRUE(reader.done());
  EXPECT_EQ(as_set(folders), (std::set<wxString>{wide(folder + "/sub"), wide(folder + "/.hidden_sub"),
                                                 wide(folder + "/link_to_sub")}));
  EXPECT_EQ(as_set(files), (std::set<wxString>{wide(folder + "/a.mov")})) << "hidden files stay out, nothing from below";

  // The root's entries are "/" and the name.
  reader.start("/");
  folders.clear();
  files.clear();
  read_all(reader, folders, files);
  EXPECT_TRUE(as_set(folders).count("/tmp") || as_set(folders).count("/usr"));
  for (const wxString& f : folders) EXPECT_FALSE(f.StartsWith("//")) << f;

  // A path that names no folder lists nothing and ends.
  reader.start(wide(folder + "/nothing-here"));
  folders.clear();
  files.clear();
  read_all(reader, folders, files);
  EXPECT_TRUE(reader.done());
  EXPECT_TRUE(folders.empty() && files.empty());
}

TEST(FolderListing, ALargeFolderArrivesInPartsAndCanBeLeftAtAnyPoint) {
  const std::string folder = zvr_fbtest::fresh_folder("large");
  for (int i = 0; i < 20000; ++i) {
    FILE* f = std::fopen((folder + "/f" + std::to_string(i) + ".png").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  zvr_folder_listing reader;
  // Started and left again and again, mid-read: each start joins the last reading.
  for (int round = 0; round < 20; ++round) {
    reader.start(wide(folder));
    std::vector<wxString> folders, files;
    reader.take(folders, files);
    if (round % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  reader.start(wide(folder));
  std::vector<wxString> folders, files;
  int handovers = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!reader.done() && std::chrono::steady_clock::now() < until) {
    if (reader.take(folders, files)) ++handovers;
  }
  reader.take(folders, files);
  EXPECT_EQ(files.size(), 20000u);
  EXPECT_EQ(as_set(files).size(), 20000u) << "each entry once";
  EXPECT_GE(handovers, 2) << "handed over as it is read, not all at once at the end";
  reader.start(wide(folder));  // the destructor ends this one
}
