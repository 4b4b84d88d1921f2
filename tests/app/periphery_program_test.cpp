// The periphery commands in the running program: the update check against
// a loopback server, About, Print and Insert Playlist, the screenshot's
// size and names, and the shader pack manager downloading, then activating
// a pack so that the registry offers it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/window.h>

#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/render.h"
#include "app/zvr_app.h"
#include "core/config.h"
#include "core/modal_answers.h"
#include "core/singleton.h"
#include "effects/effect_manager.h"
#include "log_capture.h"
#include "loopback_http_server.h"
#include "playlist/playlist.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "program_test.h"
#include "served_files.h"
#include "test_environment.h"
#include "ui/about_dialog.h"
#include "ui/shader_pack_dialog.h"
#include "widgets/widget_resolver_links.h"

namespace {

namespace fs = std::filesystem;
using zvr_test::read_file;
using zvr_test::sha256_hex;
using zvr_test::write_file;

// Runs a shell command and returns what it printed to standard output. Lines longer than the
// buffer arrive in pieces and are joined again. The exit status is dropped, and a pipe that cannot
// be opened gives an empty string, so callers judge by the text alone.
std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  return out;
}

class Periphery : public zvr_test::program_test {
 protected:
  // The skip returns from here at once, so without a display folder_ stays unset and the test body
  // does not run. The folder carries the test's name and is emptied first, so files left by an
  // earlier run cannot satisfy a check.
  void SetUp() override {
    program_test::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    folder_ = fs::path(zvr_test::scratch_directory()) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  // The event is processed before this returns. Whatever a command's dialogs need, queued answers
  // or a CallAfter callback, has to be in place before the call.
  void menu(int id) {
    wxCommandEvent command(wxEVT_MENU, id);
    session_->app().main_frame()->ProcessWindowEvent(command);
  }
  static zvr_playlist* playlist() {
    return dynamic_cast<zvr_playlist*>(widget_resolver_links().playlist().get());
  }
  // Column and cue count from 0. The playlist is dereferenced unchecked, so the program must be
  // running with a playlist widget.
  zvr_playlistitem& cell(int column, int cue) { return *playlist()->containers[0]->get_item(column, cue).get(); }
  fs::path folder_;
};

TEST_F(Periphery, TheUpdateCheckSaysWhatTheServerAnswered) {
  // Compared as text, 5.10.0 would sort before 5.2.22; this case passes only when the parts are
  // compared as numbers.
  write_file(folder_ / "new" / "mac50.txt", "5.10.0\n");
  write_file(folder_ / "same" / "mac50.txt", "5.2.22\n");
  write_file(folder_ / "html" / "mac50.txt", "<html><body>Sign in to the network</body></html>");
  zvr_test::loopback_http_server server(folder_.string());
  ASSERT_TRUE(server.running());
  start_program(64, 36, {{"/update/", "website", "https://example.org/dl"}});
  // One capture serves all the cases. That works because their messages differ in full, so a line
  // logged for an earlier case cannot end the wait of a later one.
  zvr_test::log_capture log;
  struct {
    const char* path;
    const char* message;
  } cases[] = {
      {"/new", "There is a newer version ( 5.10.0 ) at https://example.org/dl"},
      {"/same", "This is the latest version (web:5.2.22 this:5.2.22)"},
      {"/missing", "S070: Could not check for an update: HTTP status 404"},
      {"/html", "S070: Could not check for an update: the server's answer is not a version"},
  };
  for (const auto& c : cases) {
    {
      SingletonAccessor<zvr_config> cfg;
      // The case's path becomes part of the host, so the same file name is looked up in a
      // different subfolder each time; "/missing" has no folder and yields the 404.
      cfg->set_string("/update/", "host", server.address(c.path));
    }
    zvr_modal_answers::queue_result(wxID_OK);  // the message box's "Ok"
    menu(zvr_menu_id::check_for_update);
    // The check runs beside the main thread, which goes on drawing meanwhile.
    EXPECT_TRUE(frame());
    EXPECT_TRUE(zvr_test::pump_until([&] { return log.contains(c.message); }, 10000))
        << c.path << ": " << ::testing::PrintToString(log.texts(wxLOG_Status));
    EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << "the message was shown: " << c.path;
  }
}

TEST_F(Periphery, AboutShowsTheVersionAndStoresItsPlaceOnlyOnOk) {
  start_program(64, 36);
  const wxString about = about_text();
  EXPECT_NE(about.Find("Zorvander 5.2.22 BUILD 3222 ( no special rev tag ) \n" + program_build_date() + "/" +
                       program_build_time()),
            wxNOT_FOUND)
      << about;
  // Only the first three characters, the month in __DATE__, are compared with this file's own; day
  // and year are taken from the program's date, so the two may be compiled on different days of a
  // month.
  EXPECT_EQ(program_build_date(), wxString(__DATE__).Mid(0, 3) + program_build_date().Mid(3)) << "a build date";
  // The operator moves the dialog, then leaves it with OK, then with the close box.
  auto move_and_end = [](int x, int answer) {
    // The callback waits in the event queue until the modal dialog's own loop runs it, hence the
    // call before menu(). It captures by value because move_and_end has returned by then.
    wxTheApp->CallAfter([x, answer] {
      auto* dialog = dynamic_cast<wxDialog*>(wxWindow::FindWindowByName(zvr_dialog_about::window_name));
      ASSERT_NE(dialog, nullptr);
      dialog->Move(x, 40);
      dialog->EndModal(answer);
    });
  };
  move_and_end(123, wxID_OK);
  menu(zvr_menu_id::about);
  {
    SingletonAccessor<zvr_config> cfg;
    EXPECT_EQ(cfg->get_int("/dialogAbout/", "posx", 0), 123) << "OK stores the position";
  }
  // A different x from the first round, so a position stored on Cancel would show as 321 instead
  // of 123.
  move_and_end(321, wxID_CANCEL);
  menu(zvr_menu_id::about);
  SingletonAccessor<zvr_config> cfg;
  EXPECT_EQ(cfg->get_int("/dialogAbout/", "posx", 0), 123) << "the close box stores nothing";
}

TEST_F(Periphery, PrintAndInsertPlaylist) {
  start_program(64, 36);
  ASSERT_NE(playlist(), nullptr);
  // Characters that HTML must escape: the page has to show &lt;b&gt;&amp;x, while the PostScript
  // output keeps them as typed.
  cell(0, 0).text = "<b>&x";
  cell(0, 0).CellColor = {1.0f, 0.0f, 0.0f, 1.0f};
  const fs::path print = folder_ / "ZorvanderPlaylist.htm";
  zvr_modal_answers::queue_file(wxString::FromUTF8(print.string().c_str()));
  menu(zvr_menu_id::print_playlist);
  const std::string html = read_file(print);
  // rfind with position 0 tests for a prefix: it matches at the very start or not at all.
  EXPECT_EQ(html.rfind("<table border=\"1\"", 0), 0u) << html.substr(0, 80);
  EXPECT_NE(html.find("<td bgcolor=\"#FF0000\">&lt;b&gt;&amp;x</td>"), std::string::npos);
  std::size_t rows = 0;
  for (std::size_t at = html.find("<tr>"); at != std::string::npos; at = html.find("<tr>", at + 1)) ++rows;
  EXPECT_EQ(rows, static_cast<std::size_t>(playlist()->containers[0]->cue_count()));
  // The same page through the printing framework, for a printer.
  const fs::path postscript = folder_ / "ZorvanderPlaylist.ps";
  zvr_modal_answers::queue_file(wxString::FromUTF8(postscript.string().c_str()));
  menu(zvr_menu_id::print_playlist);
  const std::string ps = read_file(postscript);
  EXPECT_EQ(ps.rfind("%!PS-Adobe", 0), 0u) << ps.substr(0, 40);
  EXPECT_NE(ps.find("showpage"), std::string::npos) << "a page";
  EXPECT_NE(ps.find("(<b>&x)"), std::string::npos) << "the comment as typed, as text on the page";

  // Saved, then inserted at column 2, cue 3: the first cell lands there.
  const fs::path saved = folder_ / "saved.zvrplaylist";
  ASSERT_TRUE(playlist()->save_file(wxFileName(wxString::FromUTF8(saved.string().c_str()))));
  // Changed after saving, so an insertion that wrongly began at the first cell would bring the
  // saved text back over "kept".
  cell(0, 0).text = "kept";
  zvr_modal_answers::queue_file(wxString::FromUTF8(saved.string().c_str()));
  // The answers are OK, then column 2 and cue 3 counted from 1, which is cell(1, 2) counted from
  // 0.
  for (const int answer : {static_cast<int>(wxID_OK), 2, 3}) zvr_modal_answers::queue_result(answer);
  menu(zvr_menu_id::insert_playlist);
  EXPECT_EQ(cell(1, 2).text, "<b>&x");
  EXPECT_EQ(cell(0, 0).text, "kept") << "before the insertion point nothing changes";
}

TEST_F(Periphery, TheScreenshotHasTheRenderSize) {
  if (!have_tool("identify")) GTEST_SKIP() << "ImageMagick missing";
  start_program(96, 54);
  zvr_modal_answers::queue_file(wxString::FromUTF8(folder_.string().c_str()));
  menu(zvr_menu_id::make_screenshot);
  ASSERT_TRUE(frames_until([&] { return !fs::is_empty(folder_); }));
  // The file's name is not known here; the folder was empty before the command, so its first entry
  // is the screenshot.
  const fs::path shot = fs::directory_iterator(folder_)->path();
  EXPECT_EQ(command_output("identify -format '%w %h' '" + shot.string() + "'"), "96 54");
}

TEST_F(Periphery, ADownloadedPackIsCompiledOnlyAfterTheOperatorActivatesIt) {
  if (!have_tool("zip")) GTEST_SKIP() << "zip missing";
  // A pack of one pass-through effect, served with its checksum.
  const fs::path stage = folder_ / "stage";
  write_file(stage / "effects" / "a.zvf",
             "uniform sampler2D zvr_tex_plus_0_zvr;\n"
             "void main() { gl_FragColor = texture2D(zvr_tex_plus_0_zvr, gl_TexCoord[0].st); }\n");
  const fs::path served = folder_ / "server" / "32";
  fs::create_directories(served);
  // zip runs inside the stage folder so that the archive's entries start with "effects/" and not
  // with the scratch path.
  ASSERT_EQ(std::system(("cd '" + stage.string() + "' && zip -q -r '" + (served / "a.fxpack").string() + "' effects").c_str()), 0);
  // The second entry names a subfolder and has no checksum. Its file does exist on the server, so
  // its absence after the download is not due to a 404.
  write_file(served / "fxpack.txt", "a.fxpack " + sha256_hex(read_file(served / "a.fxpack")) + "\nsub/x.fxpack\n");
  write_file(served / "sub" / "x.fxpack", "x");
  zvr_test::loopback_http_server server((folder_ / "server").string());
  ASSERT_TRUE(server.running());

  const fs::path effects = fs::path(zvr_test::resources_directory()) / "effects";
  const fs::path shipped = fs::path(zvr_test::build_resources_directory()) / "effects";
  // remove_all deletes a symbolic link itself and does not follow it, so the shipped packs stay.
  // The real, empty folder made next gives the dialog no rows at first.
  fs::remove_all(effects);  // the link to the shipped packs, for this test
  fs::create_directories(effects);
  start_program(64, 36);
  ASSERT_NE(g_effectmanager, nullptr);

  // First run: the download, then Cancel.
  long rows_before = -1;
  // Capturing by reference works because menu() returns only after the dialog has ended, while
  // these locals still live. A rows_before still at -1 means the callback never got to the row
  // count.
  wxTheApp->CallAfter([&] {
    auto* dialog = dynamic_cast<zvr_dialog_shaders*>(wxWindow::FindWindowByName(zvr_dialog_shaders::window_name));
    ASSERT_NE(dialog, nullptr);
    rows_before = dialog->row_count();
    dialog->set_host_text(wxString::FromUTF8(server.address().c_str()));
    dialog->update_shaders();
    dialog->EndModal(wxID_CANCEL);
  });
  menu(zvr_menu_id::settings_shader);
  EXPECT_EQ(rows_before, 0);
  // The download stays on disk despite Cancel, but under a leading underscore, and the registry
  // does not offer it.
  EXPECT_TRUE(fs::exists(effects / "_a.fxpack"));
  EXPECT_FALSE(fs::exists(effects / "x.fxpack"));
  EXPECT_FALSE(fs::exists(effects / "_x.fxpack"));
  EXPECT_EQ(g_effectmanager->find("a"), nullptr);

  // Second run: listed as an unverified download; activated, then OK.
  wxString state;
  wxTheApp->CallAfter([&] {
    auto* dialog = dynamic_cast<zvr_dialog_shaders*>(wxWindow::FindWindowByName(zvr_dialog_shaders::window_name));
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->row_count(), 1);
    // Read before the toggle, which changes the state.
    state = dialog->row_state(0);
    dialog->toggle_row(0);
    dialog->EndModal(wxID_OK);
  });
  menu(zvr_menu_id::settings_shader);
  EXPECT_EQ(state, "inactive, unverified download");
  EXPECT_TRUE(fs::exists(effects / "a.fxpack"));
  EXPECT_FALSE(fs::exists(effects / "_a.fxpack.unverified"));
  EXPECT_NE(g_effectmanager->find("a"), nullptr) << "the registry offers it after OK";

  // The program closes before its effects folder is taken away. The folder must go before the link
  // can be made under the same name.
  session_->close();
  fs::remove_all(effects);
  if (fs::exists(shipped)) fs::create_directory_symlink(shipped, effects);
}

}  // namespace
