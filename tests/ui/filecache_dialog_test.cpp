// Cache and File Settings: the mode shown and stored, the tree of chunk files
// below the absolute cache folder, deletions that take an entry away only
// once its files are gone, and the per-file media settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "media/cache_folder.h"
#include "ui/filecache_dialog.h"
#include "ui_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace zvr_ui_test;

// Entry texts below the item, depth first.
void collect(const wxTreeCtrl& tree, const wxTreeItemId& item, int depth, std::vector<std::string>& out) {
  // The number of '>' signs is the depth, so a flat list of strings still shows the nesting: none
  // for the root, one for a medium's folder, two for a chunk.
  out.push_back(std::string(depth, '>') + std::string(tree.GetItemText(item).utf8_str()));
  // The cookie holds the position among the children of one item; each level of the recursion
  // needs its own.
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = tree.GetFirstChild(item, cookie); c.IsOk(); c = tree.GetNextChild(item, cookie))
    collect(tree, c, depth + 1, out);
}

std::vector<std::string> entries(const wxTreeCtrl& tree) {
  std::vector<std::string> out;
  collect(tree, tree.GetRootItem(), 0, out);
  return out;
}

// Searches depth first and returns the first item whose whole text matches. The texts are full
// paths, so a chunk can be found without knowing its folder's item.
wxTreeItemId find(const wxTreeCtrl& tree, const wxTreeItemId& from, const std::string& text) {
  if (std::string(tree.GetItemText(from).utf8_str()) == text) return from;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = tree.GetFirstChild(from, cookie); c.IsOk(); c = tree.GetNextChild(from, cookie))
    if (const wxTreeItemId f = find(tree, c, text); f.IsOk()) return f;
  // A default item id is not IsOk(), which tells the calling level to go on with the next child
  // and the test that nothing matched.
  return {};
}

// Fixture with a small cache folder on disk. Tests choose for themselves whether the configuration
// points to it, through use_folder().
class FilecacheDialog : public settings_test {
 protected:
  void SetUp() override {
    start({"/filecache/", "/dialogFilecache/", "/media/mediafilesettings/"});
    // The test's name is part of the path, so tests never see each other's files; remnants of an
    // earlier run are removed next.
    cache_ = zvr_test::scratch_directory() + "chunks-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    fs::remove_all(cache_);
    fs::create_directories(cache_ + "a.mov");
    // Two chunk files and one foreign file in the same medium's folder. The foreign one must
    // neither be listed nor deleted.
    for (const char* f : {"a.mov/__0.zvc", "a.mov/__50.zvc", "a.mov/notes.txt"}) std::ofstream(cache_ + f) << "x";
  }
  void use_folder() { cfg_->set_string("/filecache/", filecache_abspath_key(), cache_); }
  // Opens the dialog with its closing answer already queued and runs operator_part on it through
  // the hook. The cast to a reference throws if some other dialog turns up.
  int run(int answer, std::function<void(zvr_dialogfilecache&)> operator_part) {
    zvr_modal_answers::queue_result(answer);
    zvr_settings_dialog::form_hook() = [&](wxDialog& d) { operator_part(dynamic_cast<zvr_dialogfilecache&>(d)); };
    return run_filecache_settings(nullptr);
  }
  std::string cache_;
};

// Each case stores a mode, opens the dialog, closes it with OK and checks what was shown and what
// was written. The stored 5 lies outside the three choices: it is shown as 0 and replaced by "0".
TEST_F(FilecacheDialog, TheModeShownAndStored) {
  struct {
    const char* stored;  // nullptr: missing
    int shown;
    const char* path_shown;
    const char* stored_after_ok;
  } cases[] = {
      {nullptr, 1, "cache", "1"},
      {"5", 0, "", "0"},
      {"2", 2, nullptr, "2"},  // the absolute folder
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "missing");
    // Clears the mode the previous case stored, which the "missing" case depends on; the folder
    // goes with it and is set again.
    cfg_->remove_section("/filecache/");
    use_folder();
    if (c.stored) cfg_->set_int("/filecache/", "usecache", std::stoi(c.stored));
    // -1 is no valid selection, so the case fails if the hook never ran.
    int shown = -1;
    wxString path;
    bool tree_enabled = false;
    // The controls are read while the dialog exists; after run() only these copies remain.
    run(wxID_OK, [&](zvr_dialogfilecache& d) {
      shown = d.mode_box->GetSelection();
      path = d.path_field->GetValue();
      tree_enabled = d.cache_tree->IsEnabled();
    });
    EXPECT_EQ(shown, c.shown);
    // nullptr in the table stands for cache_, whose path is known only at run time.
    EXPECT_EQ(path, c.path_shown ? wxString(c.path_shown) : wxString(cache_));
    EXPECT_EQ(tree_enabled, c.shown == 2);
    EXPECT_EQ(saved_key("/filecache/", "usecache"), c.stored_after_ok);
  }
  // With nothing stored, opening writes the default folder.
  cfg_->remove_section("/filecache/");
  // Closed with Cancel, so whatever is stored afterwards was written by opening the dialog and not
  // by OK.
  run(wxID_CANCEL, [](zvr_dialogfilecache&) {});
  EXPECT_EQ(saved_key("/filecache/", "abspath"), std::string(default_cache_folder().utf8_str()));
  EXPECT_EQ(saved_key("/filecache/", "usecache"), "1");
}

TEST_F(FilecacheDialog, TheTreeListsEachMediumsFolderWithItsChunks) {
  use_folder();
  std::vector<std::string> shown;
  run(wxID_CANCEL, [&](zvr_dialogfilecache& d) { shown = entries(*d.cache_tree); });
  // The root shows the cache folder itself, and each entry its full path. notes.txt is not in the
  // list, since only chunk files are.
  EXPECT_EQ(shown, (std::vector<std::string>{cache_, ">" + cache_ + "a.mov", ">>" + cache_ + "a.mov/__0.zvc",
                                             ">>" + cache_ + "a.mov/__50.zvc"}));
}

TEST_F(FilecacheDialog, AnEntryLeavesTheTreeOnlyWhenItsFilesAreGone) {
  use_folder();
  cfg_->set_int("/filecache/", "usecache", 2);
  std::vector<std::string> after;
  wxArrayString failed;
  // Two answers are needed here, so the test queues them and sets the hook by itself instead of
  // using run().
  zvr_modal_answers::queue_result(wxID_OK);  // the dialog
  zvr_modal_answers::queue_result(wxID_OK);  // the message naming what stays
  zvr_settings_dialog::form_hook() = [&](wxDialog& dialog) {
    auto& d = dynamic_cast<zvr_dialogfilecache&>(dialog);
    wxTreeCtrl& tree = *d.cache_tree;
    // A file that no one can delete, listed as a chunk of its own folder.
    const wxTreeItemId stuck_folder = tree.AppendItem(tree.GetRootItem(), "/proc/self");
    // The kernel refuses to unlink files under /proc, even for root, which gives a deletion that
    // fails under any account.
    tree.AppendItem(stuck_folder, "/proc/self/status");
    // Folder and first chunk are both selected, so __0.zvc is asked for twice; that must not count
    // as a failure. __50.zvc is reached only through its folder.
    tree.SelectItem(find(tree, tree.GetRootItem(), cache_ + "a.mov"));
    tree.SelectItem(find(tree, tree.GetRootItem(), cache_ + "a.mov/__0.zvc"));
    tree.SelectItem(find(tree, tree.GetRootItem(), "/proc/self/status"));
    wxCommandEvent click(wxEVT_BUTTON, d.delete_button->GetId());
    // The handler runs to its end inside this call, so the tree and the failure list can be read
    // right after it.
    d.delete_button->GetEventHandler()->ProcessEvent(click);
    after = entries(tree);
    failed = d.failed_deletions;
  };
  run_filecache_settings(nullptr);
  EXPECT_FALSE(fs::exists(cache_ + "a.mov/__0.zvc"));
  EXPECT_FALSE(fs::exists(cache_ + "a.mov/__50.zvc"));
  EXPECT_TRUE(fs::exists(cache_ + "a.mov/notes.txt")) << "only chunk files are deleted";
  // a.mov has left the tree although its folder still holds notes.txt on disk: what counts is that
  // its chunks are gone. The /proc folder stays because its child does.
  EXPECT_EQ(after, (std::vector<std::string>{cache_, ">/proc/self", ">>/proc/self/status"}));
  // Fatal, because the next line reads the first element.
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0], "/proc/self/status");
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << "the failure was shown";
}

TEST_F(FilecacheDialog, ChoosingAFolderStoresItAtOnceAndCancelKeepsIt) {
  use_folder();
  cfg_->set_int("/filecache/", "usecache", 2);
  wxString shown;
  run(wxID_CANCEL, [&](zvr_dialogfilecache& d) {
    // Queued before the click, as the folder chooser opens inside the button's handler.
    zvr_modal_answers::queue_file("/srv/cache");
    wxCommandEvent click(wxEVT_BUTTON, d.folder_button->GetId());
    d.folder_button->GetEventHandler()->ProcessEvent(click);
    shown = d.path_field->GetValue();
    // A change of mode that Cancel has to drop: "usecache" must still be 2 afterwards, while the
    // chosen folder stays stored, with a slash added.
    d.mode_box->SetSelection(0);
  });
  EXPECT_EQ(shown, "/srv/cache/");
  EXPECT_EQ(saved_key("/filecache/", "abspath"), "/srv/cache/");
  EXPECT_EQ(saved_key("/filecache/", "usecache"), "2");
}

TEST_F(FilecacheDialog, SelectedFileSettingsAreDeleted) {
  for (const char* file : {"/media/a.mov", "/media/b.mov"}) {
    // The section name comes from the path with its separators replaced: "/media/a.mov" becomes
    // "_media_a_mov", the form used in the checks at the end.
    const wxString key = wxString("/media/mediafilesettings/") + make_config_key(file) + "/";
    cfg_->set_string(key, "filename", file);
    cfg_->set_string(key, "internal_externalcodec", "internal");
  }
  int rows_before = 0, rows_after = 0;
  wxString left;
  run(wxID_CANCEL, [&](zvr_dialogfilecache& d) {
    rows_before = d.settings_list->GetItemCount();
    // Selects the row of a.mov only. After the deletion b.mov moves up to row 0, where its name is
    // read.
    d.settings_list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    wxCommandEvent click(wxEVT_BUTTON, d.delete_settings_button->GetId());
    d.delete_settings_button->GetEventHandler()->ProcessEvent(click);
    rows_after = d.settings_list->GetItemCount();
    left = d.settings_list->GetItemText(0, 0);
  });
  EXPECT_EQ(rows_before, 2);
  EXPECT_EQ(rows_after, 1);
  EXPECT_EQ(left, "/media/b.mov");
  EXPECT_EQ(saved_key("/media/mediafilesettings/_media_a_mov/", "filename"), "");
  // The other file's section must survive in full use, so a key other than its name is checked
  // too.
  EXPECT_EQ(saved_key("/media/mediafilesettings/_media_b_mov/", "internal_externalcodec"), "internal");
}

}  // namespace
