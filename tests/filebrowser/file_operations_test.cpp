/*
 * Runs the file operations of zvr_filebrowser on real folders and compares the folder's whole
 * listing afterwards, so an unexpected extra, lost or renamed entry fails as well as a missing
 * result. Each case gets a t_browser_at, which empties a scratch folder, opens it in a new browser
 * and clears the queue of dialog answers. The test then makes the entries, fills the clipboard or
 * the selection, queues the answers and calls the operation. The answers must be queued before the
 * call, because the dialogs take them while it runs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>
#include <wx/defs.h>
#include "core/modal_answers.h"
#include "filebrowser/file_browser.h"
#include "fileinfo_test_support.h"
#include "test_environment.h"

namespace fs = std::filesystem;

namespace {

// Entries ending in '/' are folders; "dir/name" makes a file inside one.
void make_entries(const std::string& folder, const std::vector<std::string>& entries) {
  for (const std::string& e : entries) {
    if (!e.empty() && e.back() == '/') {
      fs::create_directories(folder + "/" + e);
    } else {
      // The parent is made first, since writing a file does not create folders; "sub/b.mov"
      // therefore needs no "sub/" entry of its own.
      fs::create_directories(fs::path(folder + "/" + e).parent_path());
      zvr_fbtest::write_bytes(folder + "/" + e, {'x'});
    }
  }
}

// Every entry below the folder, folders with a trailing '/'.
std::set<std::string> listing(const std::string& folder) {
  // A set makes the comparison independent of the order in which the file system returns entries.
  // Names are relative to the folder, and hidden entries are included.
  std::set<std::string> names;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
    std::string name = fs::relative(e.path(), folder).string();
    if (e.is_directory()) name += "/";
    names.insert(name);
  }
  return names;
}

wxString in(const std::string& folder, const std::string& name) {
  return wxString::FromUTF8((folder + "/" + name).c_str());
}

// The answer queue is shared by the whole process, so it is cleared at both ends: an answer left
// by one case would otherwise be taken by a dialog of the next. The folder is declared before the
// browser and so exists before the browser is made.
struct t_browser_at {
  explicit t_browser_at(const std::string& name) : folder(zvr_fbtest::fresh_folder(name)) {
    zvr_modal_answers::clear();
    browser.change_directory(wxString::FromUTF8(folder.c_str()));
  }
  ~t_browser_at() { zvr_modal_answers::clear(); }
  std::string folder;
  zvr_filebrowser browser;
};

}  // namespace

// The rows paste into the folder the files came from, where each name is already taken. The second
// part repeats the paste to reach the numbered names.
TEST(FileOperations, PasteNamesCopiesAndNeverReplaces) {
  struct row {
    const char* why;
    std::vector<std::string> entries;
    std::vector<std::string> clipboard;
    bool copies;
    int pastes;
    std::set<std::string> after;
  } rows[] = {
      {"a taken name gets (Copy)", {"movie.mov"}, {"movie.mov"}, true, 1, {"movie.mov", "movie(Copy).mov"}},
      {"a name without extension gets no trailing dot", {"clip"}, {"clip"}, true, 1, {"clip", "clip(Copy)"}},
      {"cut and paste into the same folder renames", {"movie.mov"}, {"movie.mov"}, false, 1, {"movie(Copy).mov"}},
      {"folders are not copied", {"Foo/", "Foo/a.mov"}, {"Foo"}, true, 1, {"Foo/", "Foo/a.mov"}},
  };
  for (const row& r : rows) {
    t_browser_at at("paste");
    make_entries(at.folder, r.entries);
    for (int i = 0; i < r.pastes; ++i) {
      // Each Copy serves one paste: the clipboard is filled again each time.
      for (const std::string& c : r.clipboard) at.browser.clipboard.insert(in(at.folder, c));
      at.browser.paste_copies = r.copies;
      at.browser.paste_files(wxString::FromUTF8(at.folder.c_str()));
      EXPECT_TRUE(at.browser.clipboard.empty()) << r.why;
    }
    EXPECT_EQ(listing(at.folder), r.after) << r.why;
  }

  t_browser_at at("paste-count");
  make_entries(at.folder, {"movie.mov", "sub/"});
  // The first paste makes "movie(Copy).mov"; the next two find that taken too and add 1 and 2
  // after the bracket. The source stays, so paste_copies is left as the browser sets it.
  for (int i = 0; i < 3; ++i) {
    at.browser.clipboard.insert(in(at.folder, "movie.mov"));
    at.browser.paste_files(in(at.folder, "missing"));  // no folder there: the current one
  }
  EXPECT_EQ(listing(at.folder),
            (std::set<std::string>{"movie.mov", "movie(Copy).mov", "movie(Copy)1.mov", "movie(Copy)2.mov", "sub/"}));
  // The last paste above emptied the clipboard, and "sub" does exist, so an empty result here can
  // only come from having nothing to paste.
  at.browser.paste_files(in(at.folder, "sub"));
  EXPECT_TRUE(listing(at.folder + "/sub").empty()) << "an empty clipboard pastes nothing";
}

// The counter runs over the whole selection and does not restart for each extension: with
// "shot_007" the third file, c.jpg, becomes shot_009.jpg. Only the part before the extension is
// replaced.
TEST(FileOperations, RenameTemplatesKeepEachFilesExtension) {
  struct row {
    const char* why;
    std::vector<std::string> entries;
    std::vector<std::string> selected;
    int answer;
    const char* typed;
    std::set<std::string> after;
  } rows[] = {
      {"a typed extension is dropped", {"clip.mov"}, {"clip.mov"}, wxID_OK, "take.txt", {"take.mov"}},
      {"digits count from their value with their width", {"a.mov", "b.mov", "c.jpg"}, {"a.mov", "b.mov", "c.jpg"},
       wxID_OK, "shot_007", {"shot_007.mov", "shot_008.mov", "shot_009.jpg"}},
      {"hashes count from 0 without padding", {"a.mov", "b.mov", "c.jpg"}, {"a.mov", "b.mov", "c.jpg"}, wxID_OK,
       "shot_###", {"shot_0.mov", "shot_1.mov", "shot_2.jpg"}},
      {"a plain name gets a counter for several", {"a.mov", "b.mov", "c.jpg"}, {"a.mov", "b.mov", "c.jpg"},
       wxID_OK, "shot", {"shot0.mov", "shot1.mov", "shot2.jpg"}},
      {"one file keeps the typed number", {"a.mov"}, {"a.mov"}, wxID_OK, "take9", {"take9.mov"}},
      {"leading zeros stay", {"a.mov"}, {"a.mov"}, wxID_OK, "0009", {"0009.mov"}},
      {"a folder gets no trailing dot", {"Foo/"}, {"Foo"}, wxID_OK, "Bar", {"Bar/"}},
      {"a taken name leaves both", {"a.mov", "b.mov"}, {"a.mov"}, wxID_OK, "b", {"a.mov", "b.mov"}},
      {"Cancel changes nothing", {"a.mov"}, {"a.mov"}, wxID_CANCEL, "b", {"a.mov"}},
      {"a typed path does not move the file away", {"a.mov", "sub/"}, {"a.mov"}, wxID_OK, "sub/x",
       {"a.mov", "sub/"}},
      {"an empty name would hide the file", {"a.mov"}, {"a.mov"}, wxID_OK, "", {"a.mov"}},
  };
  for (const row& r : rows) {
    t_browser_at at("rename");
    make_entries(at.folder, r.entries);
    for (const std::string& s : r.selected) at.browser.selection.insert(in(at.folder, s));
    // The dialog's result and the typed name wait in separate queues, so both are filled, even for
    // Cancel, where the name must be ignored.
    zvr_modal_answers::queue_result(r.answer);
    zvr_modal_answers::queue_file(wxString::FromUTF8(r.typed));
    at.browser.rename_files(in(at.folder, r.selected.front()));
    EXPECT_EQ(listing(at.folder), r.after) << r.why;
    // This holds for refused names too: OK with a taken name or a path changes no file but still
    // clears the selection.
    if (r.answer == wxID_OK) {
      EXPECT_TRUE(at.browser.selection.empty()) << r.why << ": the folder was reopened";
    }
  }
}

TEST(FileOperations, CreatesAFolderByAPlainName) {
  t_browser_at at("mkdir");
  zvr_modal_answers::queue_result(wxID_OK);
  zvr_modal_answers::queue_file("clips");
  at.browser.create_directory();
  // Cancel comes without a queued name, and the listing must not gain a folder from it.
  zvr_modal_answers::queue_result(wxID_CANCEL);
  at.browser.create_directory();
  zvr_modal_answers::queue_result(wxID_OK);
  zvr_modal_answers::queue_file("../outside");
  at.browser.create_directory();
  EXPECT_EQ(listing(at.folder), (std::set<std::string>{"clips/"}));
  // "../outside" would end up beside the test folder, where listing() does not look, so the parent
  // is checked separately.
  EXPECT_FALSE(zvr_fbtest::exists(fs::path(at.folder).parent_path().string() + "/outside"));
}

// The three calls cover a free name, a taken name and a missing target. The refused second move
// leaves b.mov in place, which the third call needs as its source.
TEST(FileOperations, MovesIntoAFolderOnlyWhereTheNameIsFree) {
  t_browser_at at("move");
  make_entries(at.folder, {"a.mov", "b.mov", "sub/b.mov"});
  move_path_into_directory(in(at.folder, "a.mov"), in(at.folder, "sub"));
  move_path_into_directory(in(at.folder, "b.mov"), in(at.folder, "sub"));
  move_path_into_directory(in(at.folder, "b.mov"), in(at.folder, "nowhere"));
  EXPECT_EQ(listing(at.folder), (std::set<std::string>{"b.mov", "sub/", "sub/a.mov", "sub/b.mov"}));
}

// The boxes are real dialogs answered through the queue: a warning that is
// not shown would take the Yes meant for the question.
TEST(FileOperations, DeletesOnlyFilesAndEmptyFoldersAndOnlyAfterAsking) {
  ZVR_REQUIRE_DISPLAY();
  struct row {
    const char* why;
    std::vector<std::string> entries;
    std::vector<std::string> selected;
    // Given in the order in which the boxes appear. A selection with nothing left to delete gets
    // only the warning, so the row with the hidden file queues one answer and no Yes.
    std::vector<int> answers;
    std::set<std::string> after;
  } rows[] = {
      {"a warning, then the question; Yes deletes only the file", {"a.mov", "Full/", "Full/x.mov"},
       {"a.mov", "Full"}, {wxID_OK, wxID_YES}, {"Full/", "Full/x.mov"}},
      {"a folder holding only a hidden file is not empty", {"Hid/", "Hid/.keep"}, {"Hid"}, {wxID_OK},
       {"Hid/", "Hid/.keep"}},
      {"No keeps everything", {"a.mov", "Empty/"}, {"a.mov", "Empty"}, {wxID_NO}, {"a.mov", "Empty/"}},
      {"Yes deletes files and empty folders", {"a.mov", "Empty/", "b.mov"}, {"a.mov", "Empty"}, {wxID_YES},
       {"b.mov"}},
  };
  for (const row& r : rows) {
    t_browser_at at("delete");
    make_entries(at.folder, r.entries);
    for (const std::string& s : r.selected) at.browser.selection.insert(in(at.folder, s));
    for (int a : r.answers) zvr_modal_answers::queue_result(a);
    at.browser.delete_files(in(at.folder, r.selected.front()));
    EXPECT_EQ(listing(at.folder), r.after) << r.why;
    // An answer left over would mean that a box was skipped, which the listing alone might not
    // show, for instance after No.
    EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << r.why << ": every box was shown";
  }

  // A drop on the delete area asks as well: a stray drag answered No deletes nothing.
  t_browser_at at("drop");
  make_entries(at.folder, {"a.mov", "b.mov"});
  at.browser.selection = {in(at.folder, "a.mov"), in(at.folder, "b.mov")};
  zvr_modal_answers::queue_result(wxID_NO);
  // Both files must survive this, because the next step deletes one of them.
  at.browser.delete_selection();
  EXPECT_EQ(listing(at.folder), (std::set<std::string>{"a.mov", "b.mov"}));
  // An entry outside the selection is selected alone first.
  at.browser.selection = {in(at.folder, "a.mov")};
  zvr_modal_answers::queue_result(wxID_YES);
  // Only a.mov was selected, yet b.mov is the one that goes: the entry passed in replaces the
  // selection and is not added to it.
  at.browser.delete_files(in(at.folder, "b.mov"));
  EXPECT_EQ(listing(at.folder), (std::set<std::string>{"a.mov"}));
}
