// A save killed in the middle: the program is ended with SIGKILL while it
// writes a large show over its file, and the previous show is still whole.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "child_program.h"
#include "core/modal_answers.h"
#include "program_test.h"
#include "test_environment.h"
#include "ui/show_archive.h"
#include "ui/show_file.h"
#include "x11_keyboard.h"

namespace {

// True when the folder holds an entry whose name begins with name plus ".zvr-partial.", whatever
// follows. A folder that cannot be opened counts as holding none.
bool partial_file_in(const std::string& folder, const std::string& name) {
  bool found = false;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(dir))
      if (std::string(e->d_name).rfind(name + ".zvr-partial.", 0) == 0) found = true;
    ::closedir(dir);
  }
  return found;
}

class ShowSaveKill : public zvr_test::program_test {};

// The show is first saved by a program inside the test process, then saved again by a child
// program: SIGKILL on the former would end the test itself.
TEST_F(ShowSaveKill, APreviousShowSurvivesASaveKilledHalfWay) {
  ZVR_REQUIRE_DISPLAY();
  const std::string folder = zvr_test::make_program_folder("save_kill");
  const std::string show = folder + "big.zvr";
  // A large show: a playlist of 8 columns of 1000 cues.
  start_program(160, 90, {{"/windows/misc/playlistgrid", "cols", "8"}, {"/windows/misc/playlistgrid", "cues", "1000"}});
  // The answer is queued before the event, because the menu handler asks for the file while
  // ProcessWindowEvent runs.
  zvr_modal_answers::queue_file(wxString::FromUTF8(show.c_str()));
  wxCommandEvent save_as(wxEVT_MENU, zvr_menu_id::save_show_as);
  session_->app().main_frame()->ProcessWindowEvent(save_as);
  ASSERT_TRUE(zvr_test::file_exists(show));
  session_->close();
  session_.reset();
  const std::string before = zvr_test::read_file(show);
  std::vector<t_archive_entry> entries;
  wxString why;
  ASSERT_TRUE(unpack_show_archive(before, entries, why)) << why;

  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the child starts and reads which show to load.
  std::ofstream(folder + "resources/config/config.xml", std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
         "<ZorvanderConfiguration20><Configuration0><windows><misc defaultshowfile=\""
      << show << "\" /></windows></Configuration0></ZorvanderConfiguration20>\n";
  zvr_test::child_program program(folder);
  // The title names the show once it is loaded.
  ASSERT_TRUE(program.wait_for_windows(60000, " Zorvander 5.2.22  " + show + " ")) << zvr_test::read_file(folder + "output.txt");
  zvr_test::x_keyboard keys;
  ASSERT_TRUE(keys.ok());
  bool killed_mid_save = false;
  // A save can begin and end between two looks at the folder, so Ctrl+S is pressed up to ten
  // times, with up to 5 s of looking after each.
  for (int attempt = 0; attempt < 10 && !killed_mid_save; ++attempt) {
    ASSERT_TRUE(keys.chord(program.main_window(), {"Control_L", "s"}));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      if (partial_file_in(folder, "big.zvr")) {
        ::kill(static_cast<pid_t>(program.pid()), SIGKILL);
        killed_mid_save = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  ASSERT_TRUE(killed_mid_save) << "no save was seen under way";
  int status = 0;
  ASSERT_TRUE(program.wait_exit(10000, status));
  // The partial file still lying there shows that the kill came before the save had finished;
  // otherwise the checks below would prove nothing about an interrupted save.
  EXPECT_TRUE(partial_file_in(folder, "big.zvr")) << "the kill came after the save";

  // The show file is the previous one, whole, and loads.
  std::vector<t_archive_entry> after;
  ASSERT_TRUE(unpack_show_archive(zvr_test::read_file(show), after, why)) << why;
  ASSERT_EQ(after.size(), entries.size());
  std::vector<t_show_member> members;
  for (const t_archive_entry& e : entries) {
    // The settings entry gets no member; each other entry gets one by its extension, so
    // "zvr_saved.zvrpreload" gives "zvrpreload".
    if (e.name == "config.xml") continue;
    t_show_member m;
    m.extension = wxString::FromUTF8(e.name.c_str()).AfterFirst('.');
    // Accepts whatever file it is handed, so the result hangs on the archive and its entries, not
    // on what a real member makes of the contents.
    m.load = [](const wxString&) { return true; };
    members.push_back(m);
  }
  EXPECT_TRUE(zvr_load_show_file(wxString::FromUTF8(show.c_str()), members));
}

}  // namespace
