/*
 * Drives the object that remembers a last file and runs the save and load dialogs, with no user
 * present. A subclass takes over the virtual save and load operations and notes the paths it is
 * given, while a queue of prepared answers stands in for the user. A test queues an answer, calls
 * an operation and counts the answers left, which tells whether a dialog was asked for. Last file
 * and dialog position go through the shared config singleton, so the fixture clears config files
 * and queue before and after each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <string>
#include <vector>
#include <wx/filedlg.h>
#include <wx/modalhook.h>

#include "core/config.h"
#include "core/file_saveable.h"
#include "core/modal_answers.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "test_environment.h"

namespace {

namespace fs = std::filesystem;

// Records every call of the virtual operations; save_file writes the file.
class recording_saveable : public zvr_filesaveable {
 public:
  // The key selects the config entries: with the default, the last file is kept in
  // /filesaving/lastfile/playlist and the dialog position in playlistposx and playlistposy.
  explicit recording_saveable(const wxString& key = "playlist", bool multi = false)
      : zvr_filesaveable(key, "*.zvrplaylist", "Select a Playlist", multi) {}

  bool save_file(wxFileName file) override {
    // The path is noted before the result is considered, so a save set to fail is recorded too.
    saved.push_back(to_bytes(file.GetFullPath()));
    // The file has to be really written, because a later save() decides by its existence whether
    // to ask again. A failed save leaves nothing on disk.
    if (save_result) std::ofstream(to_bytes(file.GetFullPath())) << "saved";
    return save_result;
  }
  bool load_file(wxFileName file) override {
    loaded.push_back(to_bytes(file.GetFullPath()));
    return load_result;
  }
  bool load_files(wxArrayString paths) override {
    // One inner list per call, so a single call with three files differs from three calls with one
    // file.
    std::vector<std::string> list;
    for (const auto& p : paths) list.push_back(to_bytes(p));
    loaded_lists.push_back(list);
    return files_result;
  }

  // Results the three operations report; a test sets one to false to play a failure.
  bool save_result = true;
  bool load_result = true;
  bool files_result = true;
  std::vector<std::string> saved;
  std::vector<std::string> loaded;
  std::vector<std::vector<std::string>> loaded_lists;
};

class FileSaveableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Old config files go before the config is requested, so entries of an earlier test are not
    // there to be read.
    zvr_test::remove_config_files();
    zvr_modal_answers::clear();
    cfg_ = Singleton<zvr_config>::request();
    // Ends in a slash: tests append a bare name to it, and it must equal the stored lastdirname
    // exactly.
    dir_ = zvr_test::scratch_directory() + "saveable/";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    zvr_modal_answers::clear();
    // Gives back the reference taken in SetUp, and only then removes the files, so that anything
    // written on release goes as well.
    Singleton<zvr_config>::release();
    zvr_test::remove_config_files();
    fs::remove_all(dir_);
  }

  std::string make_file(const std::string& name) {
    const std::string path = dir_ + name;
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // when the path is returned.
    std::ofstream(path) << "content";
    return path;
  }
  // The attribute as stored, or null when it is missing.
  const char* stored(const char* section, const char* key) {
    return cfg_->find_or_create_section(section)->Attribute(key);
  }

  // Borrowed from the singleton between SetUp and TearDown, never deleted here.
  zvr_config* cfg_ = nullptr;
  std::string dir_;
};

}  // namespace

TEST_F(FileSaveableTest, ANewObjectStartsEmptyAndWritesEmptyEntriesBack) {
  {
    // The object is destroyed at the end of this block; the entries are looked at after that, when
    // it has written them back.
    recording_saveable object;
    EXPECT_TRUE(object.current_file.GetFullPath().empty());
    EXPECT_TRUE(object.never_saved);
    EXPECT_TRUE(object.chosen_paths.empty());
  }
  // Null would mean the entry was never written, which is a different result from an entry that is
  // present and empty.
  ASSERT_NE(stored("/filesaving/lastfile/playlist", "lastfilename"), nullptr);
  ASSERT_NE(stored("/filesaving/lastfile/playlist", "lastdirname"), nullptr);
  EXPECT_STREQ(stored("/filesaving/lastfile/playlist", "lastfilename"), "");
  EXPECT_STREQ(stored("/filesaving/lastfile/playlist", "lastdirname"), "");
}

TEST_F(FileSaveableTest, TheLastFileComesBackAndIsStoredAgain) {
  cfg_->set_string("/filesaving/lastfile/set", "lastdirname", from_bytes(dir_));
  cfg_->set_string("/filesaving/lastfile/set", "lastfilename", "old.zvs");
  const std::string chosen = make_file("new show.zvs");
  {
    recording_saveable object("set");
    // old.zvs is never created on disk, so the remembered name is restored without the file having
    // to exist.
    EXPECT_EQ(to_bytes(object.current_file.GetFullPath()), dir_ + "old.zvs");
    ASSERT_TRUE(object.load_from_path(from_bytes(chosen)));
  }
  // The loaded path comes back split in two: the name without its directory, and the directory
  // with its closing slash.
  EXPECT_STREQ(stored("/filesaving/lastfile/set", "lastfilename"), "new show.zvs");
  EXPECT_EQ(std::string(stored("/filesaving/lastfile/set", "lastdirname")), dir_);
}

TEST_F(FileSaveableTest, SaveAsksFirstThenWritesWhileTheFileExists) {
  const std::string remembered = make_file("remembered.zvrplaylist");
  cfg_->set_string("/filesaving/lastfile/playlist", "lastdirname", from_bytes(dir_));
  cfg_->set_string("/filesaving/lastfile/playlist", "lastfilename", "remembered.zvrplaylist");
  recording_saveable object;
  const std::string target = dir_ + "target.zvrplaylist";

  zvr_modal_answers::queue_file(from_bytes(target));
  object.save();  // asks although the remembered file exists
  EXPECT_EQ(zvr_modal_answers::pending_files(), 0u);
  EXPECT_EQ(object.saved, std::vector<std::string>{target});
  EXPECT_FALSE(object.never_saved);

  zvr_modal_answers::queue_file("");  // would cancel, if anyone asked
  object.save();
  EXPECT_EQ(zvr_modal_answers::pending_files(), 1u) << "no dialog while the file exists";
  // The second save went to the file already chosen, so the list grows from one entry to two.
  EXPECT_EQ(object.saved.size(), 2u);
  zvr_modal_answers::clear();

  // never_saved is false by now, so the missing file alone has to bring the dialog back.
  fs::remove(target);
  const std::string other = dir_ + "other.zvrplaylist";
  zvr_modal_answers::queue_file(from_bytes(other));
  object.save();
  EXPECT_EQ(zvr_modal_answers::pending_files(), 0u) << "asks again once the file is gone";
  EXPECT_EQ(object.saved.back(), other);
}

TEST_F(FileSaveableTest, AFailedSaveAndSaveAsLeaveNeverSaved) {
  recording_saveable object;
  object.save_result = false;
  zvr_modal_answers::queue_file(from_bytes(dir_ + "a.zvrplaylist"));
  object.save();
  // Choosing a name is not enough: the flag is cleared only when save_file reports success.
  EXPECT_TRUE(object.never_saved);

  object.save_result = true;
  zvr_modal_answers::queue_file(from_bytes(dir_ + "b.zvrplaylist"));
  object.save_as();
  EXPECT_EQ(object.saved.back(), dir_ + "b.zvrplaylist");
  EXPECT_TRUE(object.never_saved) << "save_as never clears it";

  zvr_modal_answers::queue_file(from_bytes(dir_ + "c.zvrplaylist"));
  // b.zvrplaylist is on disk after the save_as, so it is the flag that still being set makes this
  // save ask.
  object.save();
  EXPECT_EQ(zvr_modal_answers::pending_files(), 0u) << "so the next save asks";
  EXPECT_EQ(object.saved.back(), dir_ + "c.zvrplaylist");
  EXPECT_FALSE(object.never_saved);
}

TEST_F(FileSaveableTest, CancelledDialogsCallNothing) {
  cfg_->set_int("filedialogproperties", "playlistposx", 5000);
  recording_saveable object;
  const wxString before = object.current_file.GetFullPath();
  // One cancel for each of the four calls below: save, save_as, load and load_from_path with a
  // missing file. The queue being empty afterwards shows that each of them asked.
  for (int i = 0; i < 4; ++i) zvr_modal_answers::queue_file("");
  object.save();
  object.save_as();
  EXPECT_FALSE(object.load());
  EXPECT_FALSE(object.load_from_path(from_bytes(dir_ + "missing.zvrplaylist")));
  EXPECT_EQ(zvr_modal_answers::pending_files(), 0u);
  EXPECT_TRUE(object.saved.empty());
  EXPECT_TRUE(object.loaded.empty());
  EXPECT_TRUE(object.loaded_lists.empty());
  EXPECT_TRUE(object.never_saved);
  EXPECT_EQ(object.current_file.GetFullPath(), before);
  EXPECT_EQ(cfg_->get_int("filedialogproperties", "playlistposx", 0), 5000)
      << "a cancel stores no position (a confirm would store it pulled back)";
}

TEST_F(FileSaveableTest, LoadCallsBothOperationsAndFailsWhenEitherFails) {
  const std::string file = make_file("list.zvrplaylist");
  struct row {
    bool load_result;
    bool files_result;
    bool ok;
    size_t lists_called;
  };
  // Second row: load_file fails, so load_files is not reached and no list is recorded. Third row:
  // load_file succeeds and load_files is called once, but its failure still makes load() return
  // false.
  const row rows[] = {{true, true, true, 1}, {false, true, false, 0}, {true, false, false, 1}};
  for (const row& r : rows) {
    recording_saveable object;
    object.load_result = r.load_result;
    object.files_result = r.files_result;
    zvr_modal_answers::queue_file(from_bytes(file));
    EXPECT_EQ(object.load(), r.ok);
    EXPECT_EQ(object.loaded, std::vector<std::string>{file});
    EXPECT_EQ(object.loaded_lists.size(), r.lists_called) << "load_files only after load_file";
    // A load that succeeds completely counts like a save and clears the flag; a half failed one
    // leaves it set.
    EXPECT_EQ(object.never_saved, !r.ok);
  }
}

TEST_F(FileSaveableTest, LoadFromPathUsesAnExistingFileWithoutAsking) {
  const std::string file = make_file("given.zvrplaylist");
  recording_saveable object;
  // Two stale entries, so that the size of 1 below proves the list is replaced and not added to.
  object.chosen_paths.Add("x");
  object.chosen_paths.Add("y");
  zvr_modal_answers::queue_file("");  // would cancel, if anyone asked
  ASSERT_TRUE(object.load_from_path(from_bytes(file)));
  EXPECT_EQ(zvr_modal_answers::pending_files(), 1u);
  ASSERT_EQ(object.chosen_paths.size(), 1u);
  EXPECT_EQ(to_bytes(object.chosen_paths[0]), file);
  EXPECT_EQ(object.loaded_lists.back(), std::vector<std::string>{file});
  EXPECT_FALSE(object.never_saved);
  // Drops the unused cancel, which would otherwise be the answer to the next dialog.
  zvr_modal_answers::clear();

  const std::string chosen = make_file("chosen.zvrplaylist");
  zvr_modal_answers::queue_file(from_bytes(chosen));
  ASSERT_TRUE(object.load_from_path(from_bytes(dir_ + "missing.zvrplaylist")));
  EXPECT_EQ(zvr_modal_answers::pending_files(), 0u) << "a missing file is asked for";
  EXPECT_EQ(object.loaded.back(), chosen);
}

TEST_F(FileSaveableTest, MultipleSelectionHandsOverEveryFileAndKeepsTheFirst) {
  const std::string a = make_file("a.jpg"), b = make_file("b.avi"), c = make_file("c.swf");
  recording_saveable media("Footage", true);
  // One answer holds a whole selection, with the paths separated by line feeds.
  zvr_modal_answers::queue_file(from_bytes(a + "\n" + b + "\n" + c));
  ASSERT_TRUE(media.load());
  EXPECT_EQ(to_bytes(media.current_file.GetFullPath()), a);
  EXPECT_EQ(media.loaded_lists.back(), (std::vector<std::string>{a, b, c}));
}

TEST_F(FileSaveableTest, TheStoredPositionIsPulledBackOnlyFromTheRightAndBottom) {
  ZVR_REQUIRE_DISPLAY();
  const wxSize display = wxGetDisplaySize();
  struct row {
    int stored_x, stored_y, x, y;
  };
  // On a display of 1920 by 1080 the first row stores x 1820 and leaves y at 20; the second leaves
  // x at -50 and stores y 980; the third lies within the limits and is unchanged.
  const row rows[] = {
      {5000, 20, display.x - 100, 20},
      {-50, 5000, -50, display.y - 100},
      {300, 200, 300, 200},
  };
  recording_saveable object;
  for (const row& r : rows) {
    cfg_->set_int("filedialogproperties", "playlistposx", r.stored_x);
    cfg_->set_int("filedialogproperties", "playlistposy", r.stored_y);
    zvr_modal_answers::queue_file(from_bytes(dir_ + "p.zvrplaylist"));
    // Confirming is what writes the corrected position to the config, so the checks read it from
    // there.
    ASSERT_TRUE(object.show_file_dialog(false));
    EXPECT_EQ(cfg_->get_int("filedialogproperties", "playlistposx", 0), r.x) << r.stored_x;
    EXPECT_EQ(cfg_->get_int("filedialogproperties", "playlistposy", 0), r.y) << r.stored_y;
  }
}

// A name chosen for saving without an extension gets the object's own; one
// that has an extension keeps it. The file so named already there is asked
// about, as the dialog asked only about the name typed.
TEST_F(FileSaveableTest, ASaveNameWithoutExtensionGetsTheObjectsOwn) {
  if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
  // Only the name with the extension exists. Typing "taken" therefore meets no file until the
  // extension has been added.
  make_file("taken.zvrplaylist");
  // The part after the last dot counts as an extension, so trial.v2 stays as typed. In the third
  // row the file is already there, written by the first row, but no answer is queued because the
  // name was typed in full. Answering no in the last row saves nothing.
  const struct {
    const char* typed;
    std::vector<int> answers;  // to the question about replacing
    const char* saved;         // null: nothing saved
  } cases[] = {
      {"trial", {}, "trial.zvrplaylist"},
      {"trial.v2", {}, "trial.v2"},
      {"trial.zvrplaylist", {}, "trial.zvrplaylist"},
      {"taken", {wxID_YES}, "taken.zvrplaylist"},
      {"taken", {wxID_NO}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    recording_saveable object;
    zvr_modal_answers::queue_file(from_bytes(dir_ + c.typed));
    for (const int a : c.answers) zvr_modal_answers::queue_result(a);
    object.save_as();
    // An answer left over here means the question never came up.
    EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << "the question was not asked";
    if (c.saved)
      EXPECT_EQ(object.saved, std::vector<std::string>{dir_ + c.saved});
    else
      EXPECT_TRUE(object.saved.empty());
    zvr_modal_answers::clear();
  }
  // A filter of several kinds names none to add.
  recording_saveable media("Footage");
  // With two patterns there is no single extension to choose, so "clip" is saved as typed.
  media.wildcard = "Media files (*.jpg;*.avi)|*.jpg;*.avi";
  zvr_modal_answers::queue_file(from_bytes(dir_ + "clip"));
  media.save_as();
  EXPECT_EQ(media.saved, std::vector<std::string>{dir_ + "clip"});
}

TEST_F(FileSaveableTest, TheDefaultPositionIsTen) {
  recording_saveable object;
  zvr_modal_answers::queue_file(from_bytes(dir_ + "p.zvrplaylist"));
  ASSERT_TRUE(object.show_file_dialog(true));
  // No position was in the config beforehand; the default is used and then stored by the confirm.
  EXPECT_EQ(cfg_->get_int("filedialogproperties", "playlistposx", 0), 10);
  EXPECT_EQ(cfg_->get_int("filedialogproperties", "playlistposy", 0), 10);
}

namespace {
// Sees every modal dialog before it is shown and answers it with a cancel,
// so the real dialog's settings can be looked at without blocking.
class cancelling_dialog_hook : public wxModalDialogHook {
 public:
  explicit cancelling_dialog_hook(std::function<void(wxFileDialog&)> check) : check_(std::move(check)) {
    // Registered only once check_ is filled, so a dialog cannot reach an empty function. The base
    // class destructor unregisters, which limits the hook to the scope of the object.
    Register();
  }
  int seen = 0;

 protected:
  // Any return value other than wxID_NONE keeps the dialog from being shown and becomes the result
  // of ShowModal. Dialogs of other kinds are counted and cancelled too, but not passed to check_.
  int Enter(wxDialog* dialog) override {
    ++seen;
    if (auto* file_dialog = wxDynamicCast(dialog, wxFileDialog)) check_(*file_dialog);
    return wxID_CANCEL;
  }
  void Exit(wxDialog*) override {}

 private:
  std::function<void(wxFileDialog&)> check_;
};
}  // namespace

TEST_F(FileSaveableTest, WithoutAnAnswerTheRealDialogIsShown) {
  ZVR_REQUIRE_DISPLAY();
  make_file("show.zvr");
  cfg_->set_string("/filesaving/lastfile/packed_showfile", "lastdirname", from_bytes(dir_));
  cfg_->set_string("/filesaving/lastfile/packed_showfile", "lastfilename", "show.zvr");
  cfg_->set_int("filedialogproperties", "packed_showfileposx", 5000);
  // Created after the entries are set, as the last file is read on construction.
  recording_saveable object("packed_showfile");
  {
    // No answer is queued in this test, which is what leads to the real dialog. This block also
    // ends the hook before the one for loading is registered.
    cancelling_dialog_hook hook([&](wxFileDialog& dialog) {
      EXPECT_TRUE(dialog.HasFlag(wxFD_SAVE));
      EXPECT_TRUE(dialog.HasFlag(wxFD_OVERWRITE_PROMPT));
      EXPECT_EQ(dialog.GetMessage(), "Select a Playlist");
      EXPECT_EQ(dialog.GetWildcard(), "*.zvrplaylist");
      EXPECT_EQ(dialog.GetFilename(), "show.zvr");
      // The stored 5000 is pulled back before the dialog opens, so the hook already sees the
      // corrected position.
      EXPECT_EQ(dialog.GetPosition().x, wxGetDisplaySize().x - 100);
    });
    object.save();
    EXPECT_EQ(hook.seen, 1);
  }
  EXPECT_TRUE(object.saved.empty()) << "cancelled";
  // The corrected position was used for the dialog, but the cancel leaves the stored value as it
  // was.
  EXPECT_EQ(cfg_->get_int("filedialogproperties", "packed_showfileposx", 0), 5000);

  recording_saveable media("Footage", true);
  cancelling_dialog_hook hook([](wxFileDialog& dialog) {
    EXPECT_TRUE(dialog.HasFlag(wxFD_OPEN));
    EXPECT_TRUE(dialog.HasFlag(wxFD_MULTIPLE));
  });
  EXPECT_FALSE(media.load());
  EXPECT_EQ(hook.seen, 1);
}
