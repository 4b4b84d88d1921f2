// The shader pack download against a server of the test's own, and the
// manager's names and renames in an effects folder.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "loopback_http_server.h"
#include "log_capture.h"
#include "served_files.h"
#include "test_environment.h"
#include "ui/shader_pack_download.h"
#include "ui/shader_pack_list.h"

namespace {

namespace fs = std::filesystem;
using zvr_test::read_file;
using zvr_test::sha256_hex;
using zvr_test::write_file;

// Downloads packs from a loopback server into an effects folder, then lists, toggles and renames
// packs in such a folder. Each test works below a scratch folder of its own name, where
// server_root_ holds what is offered and effects_ what arrives. The reported rows are compared
// first, then the folder's whole sorted listing, so that a leftover partial file or mark shows up.
std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // Directory iteration has no fixed order, and the tests compare the list as a whole.
  std::sort(names.begin(), names.end());
  return names;
}

class ShaderPackDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::path(zvr_test::scratch_directory()) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Files left by an earlier run would turn up in the listings.
    fs::remove_all(base_);
    server_root_ = base_ / "server";
    effects_ = base_ / "effects";
    fs::create_directories(server_root_ / "32");
    fs::create_directories(effects_);
  }
  // Rows are kept by pack name, so a later report for the same pack replaces the earlier one. Pass
  // `result` when the overall outcome matters too.
  std::map<std::string, t_pack_row> run(const std::string& host, t_pack_download_result* result = nullptr) {
    std::map<std::string, t_pack_row> rows;
    // Stays true throughout; the cancel test calls the download itself because it has to clear its
    // flag.
    const std::atomic<bool> keep_going{true};
    const t_pack_download_result r = download_shader_packs(
        host, effects_.string() + "/", keep_going, [&](const t_pack_row& row) { rows[row.name] = row; });
    if (result) *result = r;
    return rows;
  }
  fs::path base_, server_root_, effects_;
};

TEST_F(ShaderPackDownload, OnlyWholeCheckedPacksLandAndTheyLandInactive) {
  const std::string a = "PK a pack", b = "PK b pack", cut = "PK cut short";
  const fs::path d = server_root_ / "32";
  write_file(d / "a.fxpack", a);
  write_file(d / "b.fxpack", b);
  write_file(d / "cut.fxpack", cut);
  // This file does exist on the server, so its missing row means the list's line was skipped, not
  // that the request failed.
  write_file(d / "sub" / "x.fxpack", "PK x");
  // The sum given for b is that of "other", so b is refused although its file is intact. No file
  // is written for moved and missing.
  write_file(d / "fxpack.txt", "a.fxpack " + sha256_hex(a) + "\n" +                 // checked and fine
                                   "b.fxpack " + sha256_hex("other") + "\n" +  // checksum differs
                                   "cut.fxpack\n" + "moved.fxpack\n" + "missing.fxpack\n" + "sub/x.fxpack\n" +
                                   "readme\n");
  // An earlier copy of b stays as it was when the new one is refused.
  write_file(effects_ / "_b.fxpack", "old b");
  zvr_test::loopback_http_server server(server_root_.string());
  ASSERT_TRUE(server.running());

  const auto rows = run(server.address());
  EXPECT_EQ(rows.size(), 5u) << "no rows for sub/x.fxpack and readme";
  EXPECT_EQ(rows.at("a.fxpack").status, "success");
  EXPECT_EQ(rows.at("b.fxpack").status, "fail: checksum differs from the list's");
  EXPECT_NE(rows.at("cut.fxpack").status.find("cut short"), std::string::npos) << rows.at("cut.fxpack").status;
  EXPECT_NE(rows.at("moved.fxpack").status.find("HTTP status 302"), std::string::npos) << rows.at("moved.fxpack").status;
  EXPECT_NE(rows.at("missing.fxpack").status.find("The remote file doesn't exist"), std::string::npos);

  EXPECT_EQ(read_file(effects_ / "_a.fxpack"), a) << "inactive until the operator activates it";
  // The mark is named after the inactive file with ".unverified" added, and holds the sum of the
  // bytes and a line feed.
  EXPECT_EQ(read_file(effects_ / "_a.fxpack.unverified"), sha256_hex(a) + "\n");
  EXPECT_EQ(read_file(effects_ / "_b.fxpack"), "old b");
  EXPECT_EQ(entries(effects_), (std::vector<std::string>{"_a.fxpack", "_a.fxpack.unverified", "_b.fxpack"}))
      << "no partial files, nothing outside the folder";
  EXPECT_FALSE(fs::exists(base_ / "x.fxpack"));
}

TEST_F(ShaderPackDownload, AListThatCannotBeHadIsReported) {
  // The server's "32" folder is empty here, so there is no fxpack.txt to fetch.
  zvr_test::loopback_http_server server(server_root_.string());
  ASSERT_TRUE(server.running());
  t_pack_download_result result;
  EXPECT_TRUE(run(server.address(), &result).empty());
  EXPECT_FALSE(result.list_read);
  // rfind from position 0 can only match at the very start, so this checks the message's beginning
  // and leaves its end open.
  EXPECT_EQ(result.error.rfind("Downloading shaders from " + server.address() + " failed: The remote file doesn't exist", 0),
            0u)
      << result.error;
  // Plain http to another machine is refused before anything is sent.
  EXPECT_TRUE(run("http://192.0.2.1", &result).empty());
  // run() overwrites `result`, so this message belongs to the second call.
  EXPECT_NE(result.error.find("Invalid value"), std::string::npos) << result.error;
}

TEST_F(ShaderPackDownload, CancelEndsBeforeTheNextPack) {
  const fs::path d = server_root_ / "32";
  std::string list;
  for (const char* n : {"p1.fxpack", "p2.fxpack", "p3.fxpack"}) {
    // These list lines carry no checksum, and the packs still land.
    write_file(d / n, n);
    list += std::string(n) + "\n";
  }
  write_file(d / "fxpack.txt", list);
  zvr_test::loopback_http_server server(server_root_.string());
  ASSERT_TRUE(server.running());
  std::atomic<bool> keep_going{true};
  std::vector<std::string> rows;
  const auto result = download_shader_packs(server.address(), effects_.string() + "/", keep_going,
                                            [&](const t_pack_row& row) {
                                              rows.push_back(row.name);
                                              // The flag falls inside the report of p2 itself.
                                              // That pack still has to land, and p3 must not even
                                              // get a row.
                                              if (rows.size() == 2) keep_going = false;
                                            });
  EXPECT_TRUE(result.aborted);
  EXPECT_EQ(rows, (std::vector<std::string>{"p1.fxpack", "p2.fxpack"})) << "the second is finished, the third not asked";
  EXPECT_TRUE(fs::exists(effects_ / "_p2.fxpack"));
  EXPECT_FALSE(fs::exists(effects_ / "_p3.fxpack"));
}

TEST_F(ShaderPackDownload, ManagerStatesTogglesAndRenames) {
  // Each file holds its own original name, so after the renames its content tells which file it
  // was.
  for (const char* n : {"a.fxpack", "_b.fxpack", "sys_yuv.fxpack", "0-No-Effect.fxpack", "c.fxpack", "_c.fxpack",
                        "readme.txt"})
    write_file(effects_ / n, n);
  // A folder with the right ending must not be listed as a pack, and the renames leave it alone.
  fs::create_directories(effects_ / "dir.fxpack");
  const wxString folder = wxString::FromUTF8((effects_.string() + "/").c_str());
  std::map<std::string, std::string> states;
  for (const wxString& n : list_shader_packs(folder))
    states[std::string(n.utf8_str())] = std::string(shader_pack_listed_state(folder, n).utf8_str());
  EXPECT_EQ(states, (std::map<std::string, std::string>{{"a.fxpack", "active"},
                                                         {"_b.fxpack", "inactive"},
                                                         {"sys_yuv.fxpack", "system"},
                                                         {"0-No-Effect.fxpack", "system"},
                                                         {"c.fxpack", "active"},
                                                         {"_c.fxpack", "inactive"}}));

  wxString toggled;
  {
    zvr_test::log_capture log;
    // Here "sys" stands in the middle of the name, and the toggle is still refused; `toggled` is
    // not looked at.
    EXPECT_FALSE(toggle_pack_name("mysysfx.fxpack", toggled));
    EXPECT_TRUE(log.contains("Please do not delete or alter this system shader"));
  }
  // Listed as "system" above, yet it can be toggled: the listed state and the refusal follow
  // different rules.
  EXPECT_TRUE(toggle_pack_name("0-No-Effect.fxpack", toggled));
  EXPECT_EQ(toggled, "_0-No-Effect.fxpack");
  EXPECT_TRUE(toggle_pack_name("_b.fxpack", toggled));
  EXPECT_EQ(toggled, "b.fxpack");

  // a deactivated, b activated, c's rows both toggled: both names exist, so nothing moves.
  apply_pack_names(folder, {{"a.fxpack", "_a.fxpack"}, {"_b.fxpack", "b.fxpack"}, {"c.fxpack", "_c.fxpack"},
                            {"_c.fxpack", "c.fxpack"}});
  // Only a and _b have moved. c.fxpack and _c.fxpack each wanted the other's name, and both stay.
  EXPECT_EQ(entries(effects_),
            (std::vector<std::string>{"0-No-Effect.fxpack", "_a.fxpack", "_c.fxpack", "b.fxpack", "c.fxpack",
                                      "dir.fxpack", "readme.txt", "sys_yuv.fxpack"}));
  // The names alone would look the same after a swap; the content shows that there was none.
  EXPECT_EQ(read_file(effects_ / "_c.fxpack"), "_c.fxpack");
}

TEST_F(ShaderPackDownload, ActivatingADownloadReplacesTheActivePackAndDropsTheMark) {
  write_file(effects_ / "a.fxpack", "installed");
  write_file(effects_ / "_a.fxpack", "downloaded");
  // The mark is written under the active name "a.fxpack", but it is the row of "_a.fxpack" that
  // shows it.
  ASSERT_TRUE(write_unverified_mark(effects_.string() + "/", "a.fxpack", "00"));
  const wxString folder = wxString::FromUTF8((effects_.string() + "/").c_str());
  EXPECT_EQ(shader_pack_listed_state(folder, "_a.fxpack"), "inactive, unverified download");
  // Untouched rows change nothing, though a download waits beside the pack.
  apply_pack_names(folder, {{"a.fxpack", "a.fxpack"}, {"_a.fxpack", "_a.fxpack"}});
  EXPECT_EQ(read_file(effects_ / "a.fxpack"), "installed");
  // Both rows now claim a.fxpack. The row that keeps its name gives way to the one that was
  // activated, unlike the c pair above, where both rows were toggled.
  apply_pack_names(folder, {{"a.fxpack", "a.fxpack"}, {"_a.fxpack", "a.fxpack"}});
  EXPECT_EQ(read_file(effects_ / "a.fxpack"), "downloaded");
  // One file is left: the installed pack was replaced, and the inactive name and the mark are
  // gone.
  EXPECT_EQ(entries(effects_), (std::vector<std::string>{"a.fxpack"}));
}

}  // namespace
