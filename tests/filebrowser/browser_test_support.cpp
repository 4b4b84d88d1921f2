/*
 * Prepares a browser panel for each test and lets tests treat its background listing as if it were
 * immediate. SetUp replaces the modifier keys and the trash with functions that read the fixture's
 * fields, so a test can change those at any time. open() remembers the folder, which path(),
 * paths() and position() then build on, and waits through settle().
 */
#include "browser_test_support.h"

#include <filesystem>
#include "core/modal_answers.h"

namespace fs = std::filesystem;

namespace zvr_fbtest {

void make_entries(const std::string& folder, const std::vector<std::string>& entries) {
  for (const std::string& e : entries) {
    if (!e.empty() && e.back() == '/') {
      fs::create_directories(folder + "/" + e);
    } else {
      // Lets "sub/deep.mov" be given without "sub/" before it.
      fs::create_directories(fs::path(folder + "/" + e).parent_path());
      write_bytes(folder + "/" + e, {'x'});
    }
  }
}

void browser_test::SetUp() {
  registry_test::SetUp();
  zvr_modal_answers::clear();
  panel = std::make_unique<zvr_filebrowserpanel>();
  panel->alt_held = [this] { return alt; };
  panel->shift_held = [this] { return shift; };
  panel->move_to_trash = [this](const std::vector<wxString>& p) {
    if (!trash_works) return false;
    for (const wxString& each : p) {
      trashed.push_back(each);
      fs::remove(std::string(each.utf8_str()));
    }
    return true;
  };
  panel->set_box(0.0f, 0.0f, 6.0f, 10.0f);  // open
}

void browser_test::TearDown() {
  // The panel goes before the registry that the base class takes down.
  panel.reset();
  zvr_modal_answers::clear();
  registry_test::TearDown();
}

void browser_test::open(const std::string& folder) {
  folder_ = folder;
  panel->change_directory(wide(folder));
  settle();
}

void browser_test::settle() {
  // The limit makes a listing that never completes fail in the test's checks instead of hanging.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!panel->listing_complete() && std::chrono::steady_clock::now() < until) {
    panel->take_listing();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  panel->take_listing();
}

int browser_test::position(const std::string& name) const {
  // Adds 1 because cursor position 0 is the parent row.
  for (size_t i = 0; i < panel->listing.size(); ++i)
    if (panel->listing[i] == path(name)) return static_cast<int>(i) + 1;
  return -1;
}

std::set<wxString> browser_test::paths(const std::vector<std::string>& names) const {
  std::set<wxString> out;
  for (const std::string& n : names) out.insert(path(n));
  return out;
}

}  // namespace zvr_fbtest
