// The browser panel without drawing: listing, shortcuts, click and key
// selection with the keyboard cursor, settings, drops and menus.
#include <gtest/gtest.h>

#include <filesystem>
#include <wx/menu.h>
#include <wx/utils.h>
#include "browser_test_support.h"
#include "core/config.h"
#include "core/modal_answers.h"
#include "core/singleton.h"
#include "filebrowser/desktop_trash.h"
#include "filebrowser/filebrowser_links.h"
#include "widgets/key_event.h"
#include "widgets/widget_registry.h"

namespace fs = std::filesystem;
using namespace zvr_fbtest;
using zvr_ctest::mouse;
using zvr_ctest::wp;

namespace {

// The shared helper sets only Shift, so Alt is added to the event before it is returned.
zvr_wxkeyevent key(int code, bool shift = false, bool alt = false) {
  zvr_wxkeyevent k = zvr_ctest::key(2, code, shift);
  k.SetAltDown(alt);
  return k;
}

// A drop target of a given type that records the paths handed to it.
class recording_target : public zvr_ctest::typed_widget {
 public:
  // The type number is what the panel goes by when it decides whether a widget under the release
  // may take files, so one class can play both accepting and refusing widgets.
  explicit recording_target(int type) : typed_widget(type) {}
  bool drop_files(const std::set<wxString>& files) override {
    dropped.push_back(files);
    return true;
  }
  // One set per call, in call order. A size of 1 shows the drop arrived exactly once, and an empty
  // vector shows it was not offered at all.
  std::vector<std::set<wxString>> dropped;
};

class BrowserPanel : public browser_test {
 protected:
  // Settles first because an earlier step may have reopened the folder, then rebuilds the rows and
  // compares full paths. Returns null when no row shows the entry. Callers ask again after a step
  // that can reload the listing instead of keeping an old pointer.
  zvr_filebrowseritem* row_of(const std::string& name) {
    settle();
    panel->update_rows();
    for (const zvr_wptr<zvr_filebrowseritem>& r : panel->rows)
      if (r && r->entry_path == path(name)) return r.get();
    return nullptr;
  }
  // A press on the entry, then a release over the target.
  void drag(zvr_filebrowseritem& from, zvr_widget& onto) {
    // Press, target and release must come in this order: the row reads the registry's drop target
    // while it handles the release.
    from.on_mouse(mouse(0));
    // The dispatch never names the pressed widget as the one below.
    if (&onto != &from) g_widgetregistry->drop_target = wp(&onto);
    from.on_mouse(mouse(1));
    // Cleared so that a later click in the same test is not taken for a drop on this target.
    g_widgetregistry->drop_target.release();
  }
};

}  // namespace

TEST_F(BrowserPanel, ListsFoldersFirstAndOpensWhatItIsGiven) {
  const std::string folder = fresh_folder("panel-list");
  make_entries(folder, {"b.mov", "a.mov", "sub/", ".hidden/", ".secret.mov", "sub/deep.mov"});
  open(folder);
  // Six names give four entries: .secret.mov is left out as a hidden file while the hidden folder
  // stays, and sub/deep.mov lies one level further down.
  ASSERT_EQ(panel->listing.size(), 4u);
  EXPECT_EQ(panel->listed_folders, 2u);
  // Compared as sets, so only the border between folders and files is fixed here, not the order
  // within either group.
  EXPECT_EQ(std::set<wxString>(panel->listing.begin(), panel->listing.begin() + 2), paths({"sub", ".hidden"}));
  EXPECT_EQ(std::set<wxString>(panel->listing.begin() + 2, panel->listing.end()), paths({"a.mov", "b.mov"}));
  EXPECT_EQ(panel->path_field.text, wide(folder));
  // Row 0 is the parent row and has no place in the listing, so listing[i] belongs to position i +
  // 1.
  EXPECT_EQ(panel->rows[0]->label, "..");
  EXPECT_EQ(panel->rows[0]->entry_path, wide(fs::path(folder).parent_path().string()));

  struct row {
    const char* why;
    std::string given;
    std::string field;
    // The largest size_t means the count depends on the machine, as for the home folder and the
    // root, and is not compared.
    size_t entries;
  } rows[] = {
      {"a trailing separator lists the same", folder + "/", folder, 4},
      {"a path that names no folder keeps the old one", folder + "/none", folder, 0},
      {"the empty path opens the home folder", "", std::string(wxGetHomeDir().utf8_str()), static_cast<size_t>(-1)},
      {"the root keeps its separator", "/", "/", static_cast<size_t>(-1)},
  };
  for (const row& r : rows) {
    // Goes back to the test folder before anything is selected: paths() builds on the folder given
    // last to open(), and a selection must exist for the second open to clear it.
    open(folder);
    panel->selection = paths({"a.mov"});
    open(r.given);
    EXPECT_EQ(panel->path_field.text, wide(r.field)) << r.why;
    EXPECT_TRUE(panel->selection.empty()) << r.why;
    if (r.entries != static_cast<size_t>(-1)) {
      EXPECT_EQ(panel->listing.size(), r.entries) << r.why;
    }
  }
  // Relies on the root being the last row of the table, since the panel still shows it here.
  EXPECT_EQ(panel->rows[0]->entry_path, "/") << "the root's parent row shows the root";
  // Joining the root and a name with one more separator would give "//name".
  for (const wxString& p : panel->listing) EXPECT_FALSE(p.StartsWith("//")) << p;
}

TEST_F(BrowserPanel, ArrowKeysMoveTheCursorAndShiftAndAltSelect) {
  const std::string folder = fresh_folder("panel-cursor");
  make_entries(folder, {"1.mov", "2.mov", "3.mov", "4.mov", "5.mov"});
  open(folder);
  // Turns 1-based cursor positions into paths, so at({3, 4}) is listing[2] and listing[3]. The
  // expectations then hold in whatever order the files are listed.
  const auto at = [&](std::initializer_list<int> positions) {
    std::set<wxString> s;
    for (int p : positions) s.insert(panel->listing[static_cast<size_t>(p - 1)]);
    return s;
  };
  struct step {
    const char* why;
    int code;
    bool shift, alt;
    int cursor;
    std::set<wxString> selection;
  };
  // The steps build on each other: the cursor starts at 3 and each step goes on from the cursor
  // and selection the one before left. A step put in between changes what the later ones must
  // expect.
  panel->cursor = 3;
  const step steps[] = {
      {"Down selects the next entry alone", WXK_DOWN, false, false, 4, at({4})},
      {"Up moves back", WXK_UP, false, false, 3, at({3})},
      {"Shift+Down from 3 selects 3 and 4", WXK_DOWN, true, false, 4, at({3, 4})},
      {"Shift+Up back to 3 selects 3 only", WXK_UP, true, false, 3, at({3})},
      {"Alt keeps the selection while the cursor moves", WXK_DOWN, false, true, 4, at({3})},
      {"Down to the end", WXK_DOWN, false, false, 5, at({5})},
      {"Down on the last entry stays there", WXK_DOWN, false, false, 5, at({5})},
  };
  for (const step& s : steps) {
    // Dereferencing the unique_ptr gives receive an lvalue, and the event lives until the end of
    // this statement.
    panel->receive(*std::make_unique<zvr_wxkeyevent>(key(s.code, s.shift, s.alt)));
    EXPECT_EQ(panel->cursor, s.cursor) << s.why;
    EXPECT_EQ(panel->selection, s.selection) << s.why;
  }
  // From 1, Up reaches cursor 0, the parent row, which stands outside the listing. The two
  // Shift+Down presses that follow then extend a range that began there.
  panel->cursor = 1;
  zvr_wxkeyevent up = key(WXK_UP);
  panel->receive(up);
  EXPECT_EQ(panel->cursor, 0);
  EXPECT_TRUE(panel->selection.empty()) << "the parent row selects nothing";
  zvr_wxkeyevent shift_down = key(WXK_DOWN, true);
  panel->receive(shift_down);
  EXPECT_EQ(panel->cursor, 1);
  EXPECT_TRUE(panel->selection.empty()) << "a range reaching the parent row selects nothing";
  panel->receive(shift_down);
  EXPECT_TRUE(panel->selection.empty()) << "still from the parent row";

  // Space selects under the cursor; Alt+a selects all.
  panel->cursor = 2;
  zvr_wxkeyevent space = key(WXK_SPACE);
  panel->receive(space);
  EXPECT_EQ(panel->selection, at({2}));
  zvr_wxkeyevent all = key('a', false, true);
  panel->receive(all);
  EXPECT_EQ(panel->selection.size(), 5u);
  zvr_wxkeyevent plain_a = key('a');
  // Emptied first, because Alt+a has just selected the five entries and the check below must see
  // what the plain key does.
  panel->selection.clear();
  panel->receive(plain_a);
  EXPECT_TRUE(panel->selection.empty()) << "a without Alt does nothing";
}

TEST_F(BrowserPanel, ClicksSelectWithShiftRangesAndAltToggles) {
  const std::string folder = fresh_folder("panel-click");
  make_entries(folder, {"1.mov", "2.mov", "3.mov", "4.mov"});
  open(folder);
  const std::vector<wxString>& l = panel->listing;
  // The flags are Alt, then Shift. This first call selects nothing but still sets the anchor at
  // l[2], which the next call needs.
  panel->select_path(l[2], false, true);
  EXPECT_TRUE(panel->selection.empty()) << "Shift with no anchor selects nothing";
  EXPECT_EQ(panel->selection_anchor, l[2]);
  // The range runs backwards from the anchor: from l[2] up to l[0] gives three entries, the same
  // as if it had been chosen from the top.
  panel->select_path(l[0], false, true);
  EXPECT_EQ(panel->selection, (std::set<wxString>{l[0], l[1], l[2]})) << "the range, both ends included";
  panel->select_path(l[1], true, false);
  EXPECT_EQ(panel->selection, (std::set<wxString>{l[0], l[2]})) << "Alt removes a selected row only";
  // Alt on an unselected entry adds just that one, leaving the gap at l[1] open.
  panel->select_path(l[3], true, false);
  EXPECT_EQ(panel->selection, (std::set<wxString>{l[0], l[2], l[3]}));
  panel->select_path(l[1], false, false);
  EXPECT_EQ(panel->selection, (std::set<wxString>{l[1]}));
  panel->select_path("/elsewhere", false, true);
  EXPECT_TRUE(panel->selection.empty()) << "a range to a path outside the listing selects nothing";

  // A click on a row is a release from it: selection and cursor follow.
  zvr_filebrowseritem* third = row_of(std::string(l[2].AfterLast('/').utf8_str()));
  ASSERT_NE(third, nullptr);
  third->on_mouse(mouse(0));
  third->on_mouse(mouse(1));
  EXPECT_EQ(panel->selection, (std::set<wxString>{l[2]}));
  // l[2] is the third entry, and cursor positions count from 1 because 0 is the parent row.
  EXPECT_EQ(panel->cursor, 3);
}

TEST_F(BrowserPanel, KeysGoUpOpenFoldersAndCloseThePanel) {
  const std::string folder = fresh_folder("panel-keys");
  make_entries(folder, {"sub/", "file.mov"});
  open(folder);
  // position() and the cursor count alike. Folders come first, so sub is at 1 and file.mov at 2.
  panel->cursor = position("file.mov");
  zvr_wxkeyevent ret = key(WXK_RETURN);
  panel->receive(ret);
  EXPECT_EQ(panel->path_field.text, wide(folder)) << "Return on a file does nothing";
  panel->update_rows();
  panel->cursor = position("sub");
  panel->receive(ret);
  // path() still means the test folder, because moving by key does not pass through open(). The
  // path field is checked without waiting, as it changes before the new listing has arrived.
  EXPECT_EQ(panel->path_field.text, path("sub"));
  zvr_wxkeyevent back = key(WXK_BACK);
  panel->receive(back);
  EXPECT_EQ(panel->path_field.text, wide(folder));
  panel->cursor = 0;
  panel->receive(ret);
  EXPECT_EQ(panel->path_field.text, wide(fs::path(folder).parent_path().string())) << "Return on .. opens the parent";

  open(folder);
  zvr_wxkeyevent escape = key(WXK_ESCAPE);
  panel->receive(escape);
  EXPECT_FALSE(panel->is_open());
  // Backspace went to the parent folder above, so an unchanged path shows that the closed panel
  // ignored it.
  panel->receive(back);
  EXPECT_EQ(panel->path_field.text, wide(folder)) << "keys do nothing while closed";
}

TEST_F(BrowserPanel, ShortcutsAreUniqueBoundedAndRenumbered) {
  ASSERT_EQ(panel->shortcuts.size(), 1u) << "no stored shortcuts: the home folder";
  EXPECT_EQ(panel->shortcuts[0]->entry_path, wxGetHomeDir());
  // The home folder is already there, so adding it again must leave the count at 1.
  panel->add_shortcut(wxGetHomeDir());
  EXPECT_EQ(panel->shortcuts.size(), 1u);
  // Offers 149 more paths to the one present. The home folder and /s1 to /s99 fill the 100 places,
  // and the rest are refused.
  for (int i = 1; i < 150; ++i) panel->add_shortcut(wxString::Format("/s%d", i));
  EXPECT_EQ(panel->shortcuts.size(), 100u) << "at most 100";
  panel->remove_shortcut("/s1");
  EXPECT_EQ(panel->shortcuts[1]->entry_path, "/s2");
  // A shortcut's child index is 200 plus its place. With /s1 removed, /s2 moves to place 1 and
  // gets 201, and the last of the 99 left, at place 98, gets 298.
  EXPECT_EQ(panel->shortcuts[1]->child_index, 201);
  EXPECT_EQ(panel->shortcuts[98]->child_index, 298);
  // The removal left one place free, so this one is accepted. The empty path is a valid entry with
  // a label of its own.
  panel->add_shortcut("");
  EXPECT_EQ(panel->shortcuts.back()->label, "This Mac");
}

// The four are the last folder, the shortcuts, the detail slider and the auto-close toggle. Each
// is set to a value that differs from what the test expects of an untouched panel or is compared
// exactly after the reload.
TEST_F(BrowserPanel, TheFourSettingsSurviveTheNextPanel) {
  const std::string folder = fresh_folder("panel-settings");
  open(folder);
  panel->add_shortcut(wide(folder));
  panel->detail_slider.setValue(0.8f);
  panel->auto_close_toggle.setValue(0.0f);
  // Destroyed before the configuration is read, so that whatever the panel stores at its end is
  // there too.
  panel.reset();
  {
    // The inner scope ends this access to the configuration before the next panel is built and
    // reads it.
    SingletonAccessor<zvr_config> cfg;
    EXPECT_EQ(cfg->get_string("/filebrowser/", "lastpath", ""), wide(folder));
  }
  panel = std::make_unique<zvr_filebrowserpanel>();
  EXPECT_EQ(panel->path_field.text, wide(folder));
  ASSERT_EQ(panel->shortcuts.size(), 2u);
  EXPECT_EQ(panel->shortcuts[1]->entry_path, wide(folder));
  EXPECT_FLOAT_EQ(panel->detail_slider.getValue(), 0.8f);
  EXPECT_EQ(panel->detail_level(), 2);
  EXPECT_FLOAT_EQ(panel->auto_close_toggle.getValue(), 0.0f);
}

TEST_F(BrowserPanel, ADropOnTheDeletionAreaAsksAndDeletesOnlyWhatWasDragged) {
  struct row {
    const char* why;
    std::vector<std::string> selected;
    std::string pressed;  // empty: the shortcut
    // Used up in order, one for each question. Two answers in a row of the table mean that a
    // second question is expected.
    std::vector<int> answers;
    bool trash;
    std::set<std::string> left;
    size_t unasked;  // answers left queued: nothing was asked
  } rows[] = {
      {"No keeps the files", {"a.mov", "b.mov"}, "a.mov", {wxID_NO}, true, {"a.mov", "b.mov", "c.mov"}, 0},
      {"Yes removes the dragged selection", {"a.mov", "b.mov"}, "a.mov", {wxID_YES}, true, {"c.mov"}, 0},
      {"a row outside the selection goes alone", {"a.mov", "b.mov"}, "c.mov", {wxID_YES}, true, {"a.mov", "b.mov"}, 0},
      {"a shortcut drag deletes nothing and asks nothing", {"a.mov"}, "", {wxID_YES}, true, {"a.mov", "b.mov", "c.mov"}, 1},
      {"without a trash it asks once more: No", {"a.mov"}, "a.mov", {wxID_YES, wxID_NO}, false, {"a.mov", "b.mov", "c.mov"}, 0},
      {"without a trash it asks once more: Yes", {"a.mov"}, "a.mov", {wxID_YES, wxID_YES}, false, {"b.mov", "c.mov"}, 0},
  };
  for (const row& r : rows) {
    const std::string folder = fresh_folder("panel-delete");
    make_entries(folder, {"a.mov", "b.mov", "c.mov"});
    open(folder);
    trash_works = r.trash;
    panel->selection = paths(r.selected);
    // The shortcut row leaves its Yes in the queue, and without this it would answer the next
    // row's first question.
    zvr_modal_answers::clear();
    for (int a : r.answers) zvr_modal_answers::queue_result(a);
    // Type 3 is the widget type on which the panel treats a release as a request to delete.
    zvr_ctest::typed_widget deletion_area(3);
    zvr_filebrowseritem* from = r.pressed.empty() ? panel->shortcuts[0].get() : row_of(r.pressed);
    ASSERT_NE(from, nullptr) << r.why;
    drag(*from, deletion_area);
    // Reads the folder from disk rather than from the panel, so a row that vanished only from the
    // listing would not count as deleted.
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(folder)) left.insert(e.path().filename().string());
    EXPECT_EQ(left, r.left) << r.why;
    EXPECT_EQ(zvr_modal_answers::pending_results(), r.unasked) << r.why;
  }
}

TEST_F(BrowserPanel, ADropHandsTheSelectionToShowWidgetsAndMovesIntoFolders) {
  const std::string folder = fresh_folder("panel-drop");
  make_entries(folder, {"a.mov", "b.mov", "c.mov", "sub/"});
  open(folder);
  // Widgets of these five types take the dragged files; type 77 further down stands for those that
  // do not.
  for (int type : {4, 9, 13, 26, 41}) {
    recording_target target(type);
    // Two files are selected but only a.mov is pressed: pressing a selected row must carry the
    // whole selection along.
    panel->selection = paths({"a.mov", "b.mov"});
    drag(*row_of("a.mov"), target);
    ASSERT_EQ(target.dropped.size(), 1u) << type;
    EXPECT_EQ(target.dropped[0], paths({"a.mov", "b.mov"})) << type;
  }
  recording_target layers(4), other(77);
  drag(*panel->shortcuts[0], layers);
  EXPECT_TRUE(layers.dropped.empty()) << "a shortcut carries nothing into the show";
  drag(*row_of("a.mov"), other);
  EXPECT_TRUE(other.dropped.empty()) << "other widgets take nothing";
  // drag() sets no drop target in this case, so the release is handled as a plain click, which
  // reduces the selection to this row.
  drag(*row_of("a.mov"), *row_of("a.mov"));
  EXPECT_EQ(panel->selection, paths({"a.mov"})) << "released over itself: a click";

  // Onto a folder row: asked first; the folder itself among them moves nothing.
  zvr_filebrowseritem* sub = row_of("sub");
  ASSERT_NE(sub, nullptr);
  // The questions are answered from the queue, so the answer must be in place before drop_files
  // runs.
  zvr_modal_answers::queue_result(wxID_NO);
  sub->drop_files(paths({"a.mov"}));
  EXPECT_TRUE(exists(folder + "/a.mov"));
  // The answer is Yes, so if a.mov stays, the reason is that sub is among the files dropped on
  // itself. One such entry holds back the whole drop.
  zvr_modal_answers::queue_result(wxID_YES);
  sub->drop_files(paths({"a.mov", "sub"}));
  EXPECT_TRUE(exists(folder + "/a.mov"));
  zvr_modal_answers::queue_result(wxID_YES);
  // The row is looked up again because the earlier drops may have reopened the folder.
  row_of("sub")->drop_files(paths({"a.mov", "b.mov"}));
  EXPECT_TRUE(exists(folder + "/sub/a.mov") && exists(folder + "/sub/b.mov"));
  EXPECT_FALSE(exists(folder + "/a.mov"));
}

// Menu items are found by number: 5999 copies, 6001 pastes, 6003 removes a shortcut, 6005 adds
// one, 6006 opens the Finder and 6007 edits the path. FindItem tells whether an entry is offered
// at all, IsEnabled whether an offered one can be chosen.
TEST_F(BrowserPanel, MenusOfferWhatTheEntryAllows) {
  const std::string folder = fresh_folder("panel-menus");
  make_entries(folder, {"a.mov", "sub/", "show.zvr"});
  open(folder);
  zvr_filebrowseritem& home = *panel->shortcuts[0];
  std::unique_ptr<wxMenu> m = home.make_context_menu();
  EXPECT_TRUE(m->FindItem(6007)) << "Edit Path";
  EXPECT_FALSE(m->FindItem(6003)) << "no Remove for the only shortcut";
  // A second shortcut is needed before Remove is offered, since the only one left cannot be
  // removed.
  panel->add_shortcut("");
  EXPECT_FALSE(panel->shortcuts[1]->make_context_menu()->FindItem(6007)) << "This Mac has no Edit Path";
  EXPECT_TRUE(panel->shortcuts[1]->make_context_menu()->FindItem(6003));

  zvr_filebrowseritem& file = *row_of("a.mov");
  zvr_filebrowseritem& sub = *row_of("sub");
  EXPECT_FALSE(file.make_context_menu()->IsEnabled(6001)) << "Paste needs a clipboard";
  EXPECT_FALSE(file.make_context_menu()->FindItem(6005)) << "shortcuts are for folders";
  // Set directly, with a folder in it, so that the same clipboard allows Paste on the file's row
  // and refuses it on the folder's own.
  panel->clipboard = paths({"sub"});
  EXPECT_TRUE(file.make_context_menu()->IsEnabled(6001));
  EXPECT_FALSE(sub.make_context_menu()->IsEnabled(6001)) << "not into a folder that is in the clipboard";
  EXPECT_TRUE(sub.make_context_menu()->FindItem(6006)) << "Open in Finder";
  EXPECT_FALSE(panel->make_context_menu()->IsEnabled(5999) && panel->clipboard.empty());

  // Copy from the menu, paste into the folder: the file is copied there.
  panel->clipboard.clear();
  // Runs the command by its number without showing a menu. The clipboard was emptied before, so
  // its new content comes from this copy.
  file.run_command(5999);
  EXPECT_EQ(panel->clipboard, paths({"a.mov"}));
  row_of("sub")->run_command(6001);
  // Both places are checked because a paste after Copy must leave the source where it was; a move
  // would pass the first half alone.
  EXPECT_TRUE(exists(folder + "/sub/a.mov") && exists(folder + "/a.mov"));
  row_of("sub")->run_command(6005);
  EXPECT_EQ(panel->shortcuts.back()->entry_path, path("sub"));

  // A double-clicked show file opens through the main window's link.
  wxString loaded;
  // The link outlives this test while the lambda refers to a local variable, so it has to be taken
  // out again before the test returns.
  filebrowser_links().load_showfile = [&](const wxString& p) { loaded = p; };
  zvr_filebrowseritem* show = row_of("show.zvr");
  ASSERT_NE(show, nullptr);
  // Event 2 is the double click, after 0 for the press and 1 for the release.
  show->on_mouse(mouse(2));
  filebrowser_links().load_showfile = nullptr;
  EXPECT_EQ(loaded, path("show.zvr"));
  row_of("sub")->on_mouse(mouse(2));
  EXPECT_EQ(panel->path_field.text, path("sub")) << "a double-clicked folder opens";
}

TEST_F(BrowserPanel, TheDesktopsTrashTakesTheDroppedFilesWhateverTheirNames) {
  // The shell returns a nonzero status when gio is not installed, and the test is then skipped
  // rather than failed.
  if (std::system("command -v gio >/dev/null 2>&1") != 0) GTEST_SKIP() << "no gio";
  const std::string folder = fresh_folder("panel-trash");
  // A program started with these names could read "-rf" as options and split the other name at its
  // space, so both must arrive as plain file names.
  make_entries(folder, {"-rf", "with space.mov", "kept.mov"});
  open(folder);
  panel->move_to_trash = move_to_desktop_trash;
  panel->selection = paths({"-rf", "with space.mov"});
  zvr_modal_answers::queue_result(wxID_YES);
  zvr_ctest::typed_widget deletion_area(3);
  drag(*row_of("-rf"), deletion_area);
  // The one Yes was used, so the drop did ask before it moved anything.
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u);
  EXPECT_FALSE(exists(folder + "/-rf") || exists(folder + "/with space.mov"));
  EXPECT_TRUE(exists(folder + "/kept.mov"));
  const std::string trash = std::string(wxGetHomeDir().utf8_str()) + "/.local/share/Trash/files/";
  EXPECT_TRUE(exists(trash + "-rf") && exists(trash + "with space.mov")) << "in the trash, not gone";
}
