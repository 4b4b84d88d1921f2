/*
 * Exercises the desktop helpers around the main window: paths and data folders, external commands,
 * monitors, translations, splash, dialog placement, pointer position, context menu, file drops and
 * per-frame globals. Tests that need settings share a fixture which opens the configuration store
 * on fresh files and afterwards clears the global hooks and window pointers. External commands are
 * seen through a process-wide observer, whose return value decides whether the command is
 * swallowed or really runs. GUI tests build real windows and pump the event loop until the toolkit
 * has caught up, because showing, moving the pointer and destroying all finish later than the
 * call.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <dlfcn.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/splash.h>
#include <wx/stdpaths.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "core/canvas_mouse.h"
#include "core/config.h"
#include "core/context_menu.h"
#include "core/desktop_tools.h"
#include "core/dialog_position.h"
#include "core/file_drop_target.h"
#include "core/monitors.h"
#include "core/process_state.h"
#include "core/resource_paths.h"
#include "core/singleton.h"
#include "core/splash.h"
#include "core/text_codec.h"
#include "core/translations.h"
#include "log_capture.h"
#include "real_input_lock.h"
#include "platform/command_runner.h"
#include "test_environment.h"

namespace {

namespace fs = std::filesystem;

// Holds one configuration store for the whole test, on a fresh file.
class DesktopTest : public ::testing::Test {
 protected:
  // The files go before the store is requested, so a test starts from defaults and can check which
  // of them get written back.
  void SetUp() override {
    zvr_test::remove_config_files();
    cfg_ = Singleton<zvr_config>::request();
  }
  // The observer and the hook are process globals that may hold references into the finished test,
  // so both are replaced by empty ones here. The files are deleted after the release, so nothing
  // the store left on disk reaches the next test.
  void TearDown() override {
    zvr_platform::command_runner::set_observer({});
    zvr_set_main_window(nullptr);
    zvr_set_main_canvas(nullptr);
    zvr_set_clear_active_widget_hook({});
    zvr_previous_run_crashed = false;
    Singleton<zvr_config>::release();
    zvr_test::remove_config_files();
  }

  // Records every command line instead of running it.
  std::vector<std::vector<std::string>>& observe_commands() {
    // Returning true keeps the command from running. The caller gets a reference to the member, so
    // it sees later commands without asking again, and the count adds up over the whole test.
    zvr_platform::command_runner::set_observer([this](const std::vector<std::string>& argv) {
      commands_.push_back(argv);
      return true;
    });
    return commands_;
  }

  zvr_config* cfg_ = nullptr;
  std::vector<std::vector<std::string>> commands_;
};

// Sets an environment variable for one scope.
class scoped_environment {
 public:
  // The old value is copied into a string before setenv, because the pointer from getenv may no
  // longer be valid once the environment changes.
  scoped_environment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      saved_ = old;
      had_ = true;
    }
    setenv(name, value, 1);
  }
  // had_ tells an unset variable from an empty one: a variable that was "" gets "" back, while one
  // that did not exist is removed again.
  ~scoped_environment() {
    if (had_)
      setenv(name_.c_str(), saved_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  // A copy would restore the variable a second time, possibly in the middle of another scope, so
  // copying is ruled out.
  scoped_environment(const scoped_environment&) = delete;
  scoped_environment& operator=(const scoped_environment&) = delete;

 private:
  std::string name_, saved_;
  bool had_ = false;
};

// Stream buffer iterators keep whitespace and newlines, so the text can be compared exactly. A
// file that cannot be opened reads as an empty string.
std::string file_text(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A shown top-level frame with a child standing in for the main canvas.
struct shell_windows {
  // The windows are published as main window and canvas only after they are on screen and further
  // events have been handled, so code under test meets settled positions.
  shell_windows() {
    frame = new wxFrame(nullptr, wxID_ANY, "shell", wxPoint(300, 200), wxSize(400, 300));
    canvas = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(400, 300));
    frame->Show();
    // IsShownOnScreen also needs the parent to be shown, so waiting on the canvas covers the frame
    // as well.
    zvr_test::pump_until([this] { return canvas->IsShownOnScreen(); });
    zvr_test::pump_events(50);
    zvr_set_main_window(frame);
    zvr_set_main_canvas(canvas);
  }
  // The globals are cleared first so nothing reaches a dying window. Destroy only schedules the
  // deletion of a top-level frame; pumping events afterwards lets it happen, and the canvas goes
  // with its parent.
  ~shell_windows() {
    zvr_set_main_window(nullptr);
    zvr_set_main_canvas(nullptr);
    frame->Destroy();
    zvr_test::pump_events(20);
  }
  shell_windows(const shell_windows&) = delete;
  shell_windows& operator=(const shell_windows&) = delete;

  wxFrame* frame = nullptr;
  wxWindow* canvas = nullptr;
};

}  // namespace

TEST(PathStaysInside, DepthNeverGoesAboveTheStart) {
  struct row {
    const char* path;
    bool inside;
    const char* why;
  };
  // The depth counts at each step, not only at the end. "a/../../b" runs 1, 0, -1, 0: it ends
  // level with the start but has been above it, so it is outside. "a//b/../.." runs 1, 2, 1, 0 and
  // stays inside.
  const row rows[] = {
      {"a/../b", true, "down and up again"},
      {"a/../../b", false, "one level above the start"},
      {"../a", false, "starts above"},
      {"./a", true, "a dot stays where it is"},
      {"", true, "the start itself"},
      {"./../x", false, "a dot is no step down"},
      {"a/./../..", false, "dots in the middle count nothing either"},
      {"a//b/../..", true, "empty parts are skipped"},
      {"...", true, "three dots are a plain name"},
      {"/etc/passwd", false, "absolute paths leave any folder"},
      {"/", false, "the root is absolute too"},
      {"media/clip.mov", true, "an ordinary relative media path"},
  };
  for (const row& r : rows) EXPECT_EQ(path_stays_inside(r.path), r.inside) << r.path << ": " << r.why;
}

// The relative path is appended without a separator, so the resources directory has to end in one.
// An empty relative path gives the bare folder.
TEST(ResourcePath, IsTheResourcesFolderFollowedByTheRelativePath) {
  EXPECT_EQ(to_bytes(resource_path("skin/font/x.ttf")), zvr_test::resources_directory() + "skin/font/x.ttf");
  EXPECT_EQ(to_bytes(resource_path("")), zvr_test::resources_directory());
}

TEST(UserDataSubdirectory, CreatesTheFolderWithItsParents) {
  const std::string base = to_bytes(wxStandardPaths::Get().GetUserLocalDataDir());
  std::error_code ec;
  // Removing the base folder first means that both it and the subfolder must be created by the one
  // call below.
  fs::remove_all(base, ec);
  const wxString folder = user_data_subdirectory("fileinfo_cache");
  EXPECT_EQ(to_bytes(folder), base + "/fileinfo_cache/");
  struct stat st {};
  ASSERT_EQ(::stat(to_bytes(folder).c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The subfolder is only checked for the write bits of group and others, so 0755 and 0700 both
  // pass. The base folder further down must be exactly 0700.
  EXPECT_EQ(st.st_mode & 0022, 0u) << "not writable by group or others";
  ASSERT_EQ(::stat(base.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "the data folder is the operator's alone";
  EXPECT_EQ(user_data_subdirectory("fileinfo_cache"), folder) << "an existing folder is fine";
  fs::remove_all(base, ec);
}

// A regular file in place of the base folder makes creation fail even for root, which missing
// permissions would not. The remove_all at the end deletes that file too, so later tests can
// create the folder.
TEST(UserDataSubdirectory, ReportsS001AndGivesEmptyWhenItCannotBeCreated) {
  const std::string base = to_bytes(wxStandardPaths::Get().GetUserLocalDataDir());
  std::error_code ec;
  fs::remove_all(base, ec);
  std::FILE* blocker = std::fopen(base.c_str(), "w");  // a file where the folder should be
  ASSERT_NE(blocker, nullptr);
  std::fclose(blocker);
  zvr_test::log_capture log;
  EXPECT_TRUE(user_data_subdirectory("fileinfo_cache").empty());
  EXPECT_TRUE(log.contains("S001:Thumbnail directory does not exist ( cannot create? )"));
  fs::remove_all(base, ec);
}

TEST_F(DesktopTest, ShellOpenRunsXdgOpenWithThePathAsOneArgument) {
  auto& commands = observe_commands();
  // The space, the semicolon and the non-ASCII letter would be split or changed if the path went
  // through a shell or a wrong encoding. It has to arrive as one unchanged argument.
  shell_open(wxString::FromUTF8("/tmp/my show; rm -rf x/Überblick.zvr"));
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], (std::vector<std::string>{"xdg-open", "/tmp/my show; rm -rf x/Überblick.zvr"}));
}

TEST_F(DesktopTest, ScreenSaverIdleFollowsPowerManagement) {
  auto& commands = observe_commands();
  set_screensaver_idle(false);
  set_screensaver_idle(true);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0], (std::vector<std::string>{"xset", "s", "0"}));
  EXPECT_EQ(commands[1], (std::vector<std::string>{"xset", "s", "600"}));
  // The fallback of -1 is no valid setting, so reading 1 proves that the key was really written to
  // the store.
  EXPECT_EQ(cfg_->get_int("/stability/", "power_management", -1), 1) << "default written back";

  cfg_->set_bool("/stability/", "power_management", false);
  set_screensaver_idle(false);
  EXPECT_EQ(commands.size(), 2u) << "nothing runs with power management off";
}

TEST_F(DesktopTest, ScreenSaverWithoutTheToolOrAServerReturns) {
  // The observer only watches: the tool really runs, from a folder of this test.
  std::vector<std::vector<std::string>> seen;
  // Returning false lets the command go on to run, unlike the fixture's observer, so this test
  // covers launching and failure as well as the arguments.
  zvr_platform::command_runner::set_observer([&seen](const std::vector<std::string>& argv) {
    seen.push_back(argv);
    return false;
  });
  const fs::path with_tool = fs::path(zvr_test::scratch_directory()) / "screensaver-tool";
  const fs::path without_tool = fs::path(zvr_test::scratch_directory()) / "screensaver-none";
  fs::create_directories(with_tool);
  fs::create_directories(without_tool);
  const fs::path calls = with_tool / "calls";
  {
    // xset as it behaves without an X server: it cannot open the display and fails.
    std::FILE* script = std::fopen((with_tool / "xset").c_str(), "w");
    ASSERT_NE(script, nullptr);
    // The script appends its arguments as one line per call and then exits with 1, so the file
    // shows both how often it ran and with what.
    std::fprintf(script, "#!/bin/sh\necho \"$*\" >> '%s'\nexit 1\n", calls.c_str());
    std::fclose(script);
    fs::permissions(with_tool / "xset", fs::perms::owner_all);
  }
  const struct {
    const char* why;
    fs::path folder;
    const char* calls;  // what the tool noted; null when it never ran
  } cases[] = {
      {"no tool on the path", without_tool, nullptr},
      {"a tool that finds no X server", with_tool, "s 0\ns 600\n"},
  };
  for (const auto& c : cases) {
    // PATH is replaced, not extended, so an installed xset cannot be found. The script still
    // works, since it names /bin/sh by its full path and echo is built into the shell.
    const scoped_environment path("PATH", c.folder.c_str());
    zvr_test::log_capture log;
    seen.clear();
    set_screensaver_idle(false);
    set_screensaver_idle(true);
    EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{"xset", "s", "0"}, {"xset", "s", "600"}})) << c.why;
    EXPECT_TRUE(log.texts(wxLOG_Error).empty()) << c.why << ": a failing tool is ignored";
    if (c.calls) {
      // The file is read right after the calls return, with no waiting here, so both lines can
      // only be relied on if each run was waited for.
      EXPECT_EQ(file_text(calls), c.calls) << c.why << ": run once each, and waited for";
    } else {
      EXPECT_FALSE(fs::exists(calls)) << c.why;
    }
  }
}

TEST(Monitors, SortedLeftToRightAndNamedByTheirOwnNumber) {
  std::vector<zvr_display_state> displays(2);
  // The displays are given in the wrong order on purpose: number 0 sits at x 1920 and number 1 at
  // x 0. Sorting by x puts number 1 first, and its name must still say 1, not its new place in the
  // list.
  displays[0].index = 0;
  displays[0].x = 1920;
  displays[0].width = 1280;
  displays[0].height = 720;
  displays[1].index = 1;
  displays[1].x = 0;
  displays[1].y = 10;
  displays[1].width = 1920;
  displays[1].height = 1080;
  const auto monitors = monitors_from_displays(displays);
  ASSERT_EQ(monitors.size(), 2u);
  EXPECT_EQ(monitors[0].index, 1);
  EXPECT_EQ(monitors[0].x, 0);
  EXPECT_EQ(monitors[0].y, 10);
  EXPECT_EQ(monitors[0].width, 1920);
  EXPECT_EQ(monitors[0].height, 1080);
  EXPECT_EQ(monitors[0].name, wxGetTranslation("Monitor ") + "1");
  EXPECT_EQ(monitors[1].index, 0);
  EXPECT_EQ(monitors[1].name, wxGetTranslation("Monitor ") + "0");
  for (const auto& m : monitors) {
    for (int32_t r : m.reserved) EXPECT_EQ(r, 0);
    EXPECT_FLOAT_EQ(m.scale_x, 1.0f);
    EXPECT_FLOAT_EQ(m.scale_y, 1.0f);
  }
}

TEST(Monitors, TheRealDisplayIsListed) {
  ZVR_REQUIRE_DISPLAY();
  const auto monitors = list_monitors();
  ASSERT_FALSE(monitors.empty());
  EXPECT_GT(monitors[0].width, 0);
  EXPECT_GT(monitors[0].height, 0);
}

TEST(Monitors, RefreshRatesThatAreNoMultipleOfTheFrameRateAreWarnedAbout) {
  struct row {
    int refresh;
    int framerate;
    bool warns;
  };
  // The remainder decides: 60 % 25 is 10 and warns, 75 % 25 is 0 and passes, 59 % 30 is 29 and
  // warns. A refresh rate of 0 or a framerate of 0 or less gives no warning.
  const row rows[] = {
      {60, 25, true}, {50, 25, false}, {75, 25, false}, {0, 25, false},  // unknown rate passes
      {60, 0, false},                                                   // nothing to divide by
      {60, -5, false}, {60, 30, false}, {59, 30, true},
  };
  for (const row& r : rows) {
    zvr_display_state d;
    d.index = 2;
    d.refresh_hz = r.refresh;
    const auto warnings = monitor_framerate_warnings({d}, r.framerate);
    EXPECT_EQ(warnings.size(), r.warns ? 1u : 0u) << r.refresh << " Hz at " << r.framerate;
  }
  zvr_display_state d;
  d.index = 1;
  d.refresh_hz = 60;
  const auto warnings = monitor_framerate_warnings({d}, 25);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "Quality Warning: Display Refresh Rate " + wxGetTranslation("Monitor ") +
                             "1 (60Hz) is not a multiple of the video engine framerate (25Hz)");
}

TEST_F(DesktopTest, MonitorCheckReadsItsSettings) {
  // The store is fresh, so the values read below are the defaults that the check itself wrote
  // back.
  check_monitor_framerate();
  EXPECT_EQ(cfg_->get_int("/performance/", "warn_monitor_framerate_mismatch", -1), 1);
  EXPECT_EQ(cfg_->get_int("/performance/", "framerate", -1), 25);
}

TEST_F(DesktopTest, TranslationsFallBackToEnglishAndNumbersUseAPoint) {
  setup_translations();
  ASSERT_NE(translations_locale(), nullptr);
  // On an English system the catalogue counts as found (the texts are English
  // already), so the system's own locale stays.
  const int system = wxLocale::GetSystemLanguage();
  if (system == wxLANGUAGE_ENGLISH_US) {
    EXPECT_EQ(translations_locale()->GetCanonicalName(), wxLocale::GetLanguageCanonicalName(system));
  }
  // Passing a null pointer to setlocale only asks for the current setting. With a decimal comma
  // locale the snprintf below would give "0,5".
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", 0.5);
  EXPECT_STREQ(text, "0.5");
  EXPECT_EQ(cfg_->get_int("/windows/misc/", "usetranslation", -1), 1);

  cfg_->set_bool("/windows/misc/", "usetranslation", false);
  // Called again without a release in between, so a second setup has to replace the first locale.
  setup_translations();
  ASSERT_NE(translations_locale(), nullptr);
  EXPECT_EQ(translations_locale()->GetLanguage(), wxLANGUAGE_ENGLISH);
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");

  release_translations();
  EXPECT_EQ(translations_locale(), nullptr);
}

namespace {
// Writes a small splash picture: a red block on white.
void write_splash_bitmap(const std::string& path) {
  wxImage image(40, 30);
  image.SetRGB(wxRect(0, 0, 40, 30), 255, 255, 255);
  image.SetRGB(wxRect(10, 5, 20, 20), 200, 20, 20);
  ASSERT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_BMP));
}
}  // namespace

TEST_F(DesktopTest, SplashTimesOutUnlessThePreviousRunCrashed) {
  ZVR_REQUIRE_DISPLAY();
  const std::string path = zvr_test::resources_directory() + "splash_KV-52.bmp";
  write_splash_bitmap(path);

  for (const bool crashed : {false, true}) {
    zvr_previous_run_crashed = crashed;
    wxSplashScreen* splash = show_splash();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(wxWindow::FindWindowById(zvr_splash_window_id), splash);
    EXPECT_TRUE(splash->IsShown());
    EXPECT_EQ(splash->GetSize(), wxSize(40, 30));
    if (crashed) {
      EXPECT_FALSE(splash->GetSplashStyle() & wxSPLASH_TIMEOUT) << "stays until clicked";
    } else {
      EXPECT_TRUE(splash->GetSplashStyle() & wxSPLASH_TIMEOUT);
      EXPECT_EQ(splash->GetTimeout(), 6000);
    }
    // Destroy is deferred for a splash window. Waiting until its id is gone keeps the next round
    // from finding the old window instead of its own.
    splash->Destroy();
    zvr_test::pump_until([] { return wxWindow::FindWindowById(zvr_splash_window_id) == nullptr; });
  }
  std::remove(path.c_str());
}

TEST_F(DesktopTest, NoSplashWhenSwitchedOffOrTheBitmapIsMissing) {
  ZVR_REQUIRE_DISPLAY();
  const std::string path = zvr_test::resources_directory() + "splash_KV-52.bmp";
  std::remove(path.c_str());
  EXPECT_EQ(show_splash(), nullptr) << "missing bitmap";

  std::FILE* junk = std::fopen(path.c_str(), "w");
  ASSERT_NE(junk, nullptr);
  std::fputs("not a bitmap", junk);
  std::fclose(junk);
  EXPECT_EQ(show_splash(), nullptr) << "unreadable bitmap";

  // With a readable bitmap back in place, only the switched-off setting can explain the null
  // result that follows.
  write_splash_bitmap(path);
  cfg_->set_bool("/windows/misc/", "showsplash", false);
  EXPECT_EQ(show_splash(), nullptr) << "switched off";
  EXPECT_EQ(wxWindow::FindWindowById(zvr_splash_window_id), nullptr);
  std::remove(path.c_str());
}

TEST_F(DesktopTest, DialogPositionIsStoredUnlessAltIsHeld) {
  // The flag stands for a held Alt key. Positions live in a section built from the dialog's name,
  // here "/dialogroute/", and a missing one starts at 50, 50.
  EXPECT_EQ(dialog_position_for("route", false), wxPoint(50, 50));
  EXPECT_EQ(cfg_->get_int("/dialogroute/", "posx", -1), 50) << "defaults written back";
  cfg_->set_int("/dialogIO/", "posx", 640);
  cfg_->set_int("/dialogIO/", "posy", 480);
  EXPECT_EQ(dialog_position_for("IO", false), wxPoint(640, 480));
  EXPECT_EQ(dialog_position_for("IO", true), wxPoint(640, 480)) << "no main window to follow";
  if (zvr_test::have_display()) {
    shell_windows shell;
    EXPECT_EQ(dialog_position_for("IO", true), shell.frame->GetPosition());
    // Makes sure the frame does not happen to sit at the stored point, which would let the check
    // above pass without following the window.
    EXPECT_NE(dialog_position_for("IO", true), wxPoint(640, 480));
  }
}

TEST_F(DesktopTest, RealPointerCanvasPositionIsReadOncePerFrame) {
  ZVR_REQUIRE_DISPLAY();
  // The pointer is shared by everything on the display, so the lock is held while this test moves
  // it and reads it back.
  zvr_test::real_input_lock input_lock;
  shell_windows shell;
  ++frame_counter;
  const wxPoint first(10, 12);
  shell.canvas->WarpPointer(first.x, first.y);
  ASSERT_TRUE(zvr_test::pump_until([&] { return shell.canvas->ScreenToClient(wxGetMousePosition()) == first; }));
  // The position is kept per frame number. Raising the counter once the pointer has arrived forces
  // a new reading instead of one taken earlier.
  ++frame_counter;
  EXPECT_EQ(canvas_mouse_position(), first);

  const wxPoint second(120, 90);
  shell.canvas->WarpPointer(second.x, second.y);
  // The warp takes effect later, so the test waits until the toolkit reports the new point.
  // Otherwise the same-frame check below could pass just because the pointer had not moved yet.
  ASSERT_TRUE(zvr_test::pump_until([&] { return shell.canvas->ScreenToClient(wxGetMousePosition()) == second; }));
  EXPECT_EQ(canvas_mouse_position(), first) << "same frame, same point";
  ++frame_counter;
  EXPECT_EQ(canvas_mouse_position(), second);

  // While an event is handled, its own position; nested events give theirs.
  {
    const canvas_mouse_event_scope press(wxPoint(3, 4));
    EXPECT_EQ(canvas_mouse_position(), wxPoint(3, 4));
    {
      const canvas_mouse_event_scope motion(wxPoint(5, 6));
      EXPECT_EQ(canvas_mouse_position(), wxPoint(5, 6));
    }
    EXPECT_EQ(canvas_mouse_position(), wxPoint(3, 4));
    // The event's own position holds only for the frame in which the event began. Once the counter
    // moves on, the real pointer counts again, even though the scope is still open.
    ++frame_counter;  // a frame drawn while the event is handled (a dialog's loop)
    EXPECT_EQ(canvas_mouse_position(), second);
  }
  EXPECT_EQ(canvas_mouse_position(), second) << "after the event, the frame's reading";
}

namespace {

// Takes the menu's commands while it is pushed onto the main window.
class menu_listener : public wxEvtHandler {
 public:
  menu_listener() {
    // Bound without an id, so it records the command of whichever item is chosen, in order.
    Bind(wxEVT_MENU, [this](wxCommandEvent& e) { chosen.push_back(e.GetId()); });
  }
  std::vector<int> chosen;
};

// Closes a popped-up menu the way the toolkit's own "hide" does.
void hide_gtk_menu(wxMenu* menu) {
  using hide_fn = void (*)(void*);
  // Looked up at run time among the libraries already loaded, so the test needs no toolkit header
  // or extra linking. If the symbol is not found, the function does nothing.
  static const auto hide = reinterpret_cast<hide_fn>(dlsym(RTLD_DEFAULT, "gtk_widget_hide"));
  if (hide && menu->m_menu) hide(menu->m_menu);
}

}  // namespace

TEST_F(DesktopTest, ContextMenuPausesFramesRoutesCommandsAndRefreshesHover) {
  ZVR_REQUIRE_DISPLAY();
  shell_windows shell;
  int cleared = 0;
  zvr_set_clear_active_widget_hook([&] { ++cleared; });
  int motions = 0;
  wxPoint motion_at, pointer_at;
  // Stores where the event claims to be and where the pointer really is at that moment, so the two
  // can be compared in canvas pixels later.
  shell.canvas->Bind(wxEVT_MOTION, [&](wxMouseEvent& e) {
    ++motions;
    motion_at = e.GetPosition();
    pointer_at = shell.canvas->ScreenToClient(wxGetMousePosition());
    e.Skip();
  });

  wxMenu menu;
  menu.Append(4711, "Delete");
  menu_listener listener;
  bool modal_during = false;
  bool shown = false;
  wxTimer timer;
  // Runs inside the menu's own event loop, while popup_context_menu has not returned yet. That is
  // the only time the modal flag can be seen set, and closing the menu here lets the call return.
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    shown = true;
    modal_during = zvr_modal_ui_open;
    menu.SendEvent(4711);  // as if the operator chose the item
    hide_gtk_menu(&menu);
  });
  timer.StartOnce(150);
  ++frame_counter;
  popup_context_menu(&listener, &menu);
  // If the menu closed early the timer may still be pending, and its handler would then act on a
  // menu that is no longer open.
  timer.Stop();

  EXPECT_EQ(cleared, 1);
  EXPECT_FALSE(zvr_modal_ui_open);
  EXPECT_EQ(motions, 1) << "one synthetic motion after the menu closed";
  EXPECT_EQ(motion_at, pointer_at) << "at the pointer, in the canvas's pixels as its own events are";
  // The listener lives on this function's stack, so the frame must not keep it in its handler
  // chain after the popup returns.
  EXPECT_EQ(shell.frame->GetEventHandler(), static_cast<wxEvtHandler*>(shell.frame)) << "handler popped";
  // The checks above hold even if the menu closed at once. The two below need the timer to have
  // fired while it was open, so they are skipped otherwise.
  if (!shown) GTEST_SKIP() << "the menu did not stay up (no pointer grab on this server)";
  EXPECT_TRUE(modal_during);
  EXPECT_EQ(listener.chosen, std::vector<int>{4711});
}

TEST(FileDropTarget, WithoutATargetItStoresTheNamesAndAccepts) {
  zvr_filedroptarget target;
  wxArrayString names;
  names.Add("/media/a.mov");
  names.Add("/media/b.png");
  EXPECT_TRUE(target.OnDropFiles(1, 2, names));
  EXPECT_EQ(target.files, names);
}

TEST(FileDropTarget, TellsItsWindowAtOnce) {
  ZVR_REQUIRE_DISPLAY();
  auto* frame = new wxFrame(nullptr, wxID_ANY, "drop");
  auto* target = new zvr_filedroptarget(frame);
  frame->SetDropTarget(target);  // the window owns it from here
  std::vector<wxArrayString> seen;
  int id = 0;
  frame->Bind(zvrEVT_FILES_DROPPED, [&](wxCommandEvent& e) {
    // Copies the names from the target while the event is handled, which shows that they are
    // stored before the window is told.
    seen.push_back(target->files);
    id = e.GetId();
  });
  wxArrayString names;
  names.Add("/shows/one.zvr");
  EXPECT_TRUE(target->OnDropFiles(0, 0, names));
  // No events are pumped between the drop and this check, so a queued event would leave the list
  // empty.
  ASSERT_EQ(seen.size(), 1u) << "processed at once, not queued";
  EXPECT_EQ(seen[0], names);
  EXPECT_EQ(id, -1);
  frame->Destroy();
  zvr_test::pump_events(20);
}

TEST(ProcessState, StartValuesAndSetters) {
  // A lower bound, not an exact value, because other tests in the same process also raise the
  // counter.
  EXPECT_GE(frame_counter, 100);
  set_frame_time(1234.9);
  EXPECT_DOUBLE_EQ(frame_time, 1234.9);
  // The milliseconds are cut off, not rounded: 1234.9 gives 1234, not 1235.
  EXPECT_EQ(frame_time_ms, 1234);
  set_canvas_size(800, 0);
  EXPECT_EQ(canvas_width, 800);
  EXPECT_EQ(canvas_height, 1) << "the height is at least 1";
  // These globals outlive the test, so the size and time used above are not left behind for later
  // ones.
  set_canvas_size(1, 1);
  set_frame_time(0.0);
}
