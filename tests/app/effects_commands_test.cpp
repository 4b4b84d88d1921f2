/*
 * Drives the effects and cache commands through the menu of a running program and checks what they
 * leave in the registry and on disk. The session tests prepare folders and settings first, then
 * start an app_session, send a menu event and look at the result. The other tests call the
 * clearing functions and the 3D view's unset handler directly, without a session. The disk tests
 * work in the user data folder of the test process, so they plant their own files there.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include <wx/stdpaths.h>
#include <wx/textctrl.h>

#include "app/cache_clearing.h"
#include "gl/shader_cache.h"
#include "io/io_dmx_citp_mediaserver.h"
#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/view_unset_handler.h"
#include "app/zvr_app.h"
#include "app_session.h"
#include "effects_folder.h"
#include "core/modal_answers.h"
#include "core/text_codec.h"
#include "core/zvr_clock.h"
#include "effects/effect_base.h"
#include "effects/effect_manager.h"
#include "test_environment.h"
#include "ui/settings_gate.h"
#include "ui/settings_password.h"

namespace {

namespace fs = std::filesystem;

const char* const k_shader =
    "uniform sampler2D zvr_tex_plus_0_zvr;\n"
    "void main() { gl_FragColor = texture2D(zvr_tex_plus_0_zvr, gl_TexCoord[0].st); }\n";

// ProcessEvent runs the handler before it returns, so a test can check the outcome on the next
// line. The main frame must exist, hence a started session.
void send_menu(zvr_test::app_session& s, int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  s.app().main_frame()->GetEventHandler()->ProcessEvent(event);
}

void write_file(const fs::path& p, const std::string& text = "x") {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

class EffectsCommands : public zvr_test::app_session_test {};

TEST_F(EffectsCommands, RegistryIsMadeAtStartAndRescannedByTheMenu) {
  // Declared outside the session's block, so that the folder is in place before the start-up scan
  // and is put back only after the program has closed.
  const zvr_test::own_effects_folder folder(false);  // in place of the shipped packs, for this test
  const fs::path& effects = folder.path();
  ASSERT_TRUE(zvr_test::make_shader_pack(effects / "First.fxpack", k_shader));
  {
    zvr_test::app_session s;
    ASSERT_TRUE(s.start());
    ASSERT_NE(g_effectmanager, nullptr);
    EXPECT_NE(g_effectmanager->find("First"), nullptr);
    EXPECT_EQ(g_effectmanager->find("Second"), nullptr);
    ASSERT_TRUE(zvr_test::make_shader_pack(effects / "Second.fxpack", k_shader));
    send_menu(s, zvr_menu_id::reload_effects);
    EXPECT_NE(g_effectmanager->find("Second"), nullptr) << "found while running";
    s.close();
  }
  EXPECT_EQ(g_effectmanager, nullptr) << "gone with the main window";
}

TEST_F(EffectsCommands, ShippedEffectsAreRegistered) {
  zvr_test::app_session s;
  ASSERT_TRUE(s.start());
  ASSERT_NE(g_effectmanager, nullptr);
  for (const char* name : {"0-No-Effect", "sys_visual_finalizer", "sys_FFMpegBGRA", "sys_yuv420bgra",
                           "sys_FFMpegBGRASlowMotion", "sys_yuv420bgra_slomo", "sys_SlowMotion", "sys_jitter"})
    EXPECT_TRUE(g_effectmanager->load_effect(name)) << name;
  EXPECT_EQ(g_effectmanager->find("sys_visual_finalizer")->parameter_count(), 4u);
  // The sys_ effects load by name, as the loop above shows, yet stay out of the list of names.
  for (const wxString& n : g_effectmanager->effect_names) EXPECT_FALSE(n.StartsWith("sys_")) << n;
  s.close();
}

TEST_F(EffectsCommands, ClearAllCachesEmptiesOnlyTheCacheFolders) {
  const fs::path data = fs::path(to_bytes(wxStandardPaths::Get().GetUserLocalDataDir()));
  const fs::path shaders = fs::path(to_bytes(shader_cache_dir()));
  const fs::path frames = fs::path(zvr_test::scratch_directory()) / "frames";
  const fs::path outside = fs::path(zvr_test::scratch_directory()) / "outside.txt";
  zvr_test::write_settings({{"/filecache/", "abspath", frames.string() + "/"}});
  write_file(outside, "keep me");
  {
    zvr_test::app_session s;
    ASSERT_TRUE(s.start());
    // Planted after the start, so that whatever is gone later was removed by the command and not
    // by the start-up.
    write_file(shaders / "1.zvr_shadercache");
    write_file(shaders / "sub" / "2.zvr_shadercache");
    fs::create_directories(shaders / "empty");
    fs::create_symlink(outside, shaders / "link");
    write_file(data / "fileinfo_cache" / "thumb.jpg");
    ASSERT_EQ(store_settings_password("secret"), t_password_result::stored);
    write_file(frames / "movie" / "0.zvc");
    write_file(frames / "movie" / "notes.txt");

    // The command passes the settings password first.
    zvr_modal_answers::queue_result(wxID_OK);
    // The hook receives a plain wxDialog; the cast picks out the password gate, whose field must
    // be filled before the queued OK accepts it.
    zvr_settings_dialog::form_hook() = [](wxDialog& d) {
      if (auto* gate = dynamic_cast<zvr_password_protector*>(&d)) gate->password_field->SetValue("secret");
    };
    send_menu(s, zvr_menu_id::clear_all_caches);
    // Hook and queued answers outlive the session, so both are reset here lest a later dialog
    // picks them up.
    zvr_settings_dialog::form_hook() = nullptr;
    zvr_modal_answers::clear();

    EXPECT_TRUE(fs::is_directory(shaders));
    EXPECT_FALSE(fs::exists(shaders / "1.zvr_shadercache"));
    EXPECT_TRUE(fs::is_directory(shaders / "sub")) << "a folder that held files stays, empty";
    EXPECT_TRUE(fs::is_empty(shaders / "sub"));
    EXPECT_FALSE(fs::exists(shaders / "empty")) << "an empty folder goes";
    // symlink_status looks at the link itself; a plain exists() would follow it and report on the
    // target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(shaders / "link")));
    EXPECT_TRUE(fs::exists(outside)) << "a link is removed, never followed";
    EXPECT_FALSE(fs::exists(data / "fileinfo_cache" / "thumb.jpg"));
    EXPECT_TRUE(fs::exists(data / "password.txt")) << "the user data folder itself is untouched";
    EXPECT_FALSE(fs::exists(frames / "movie" / "0.zvc"));
    EXPECT_TRUE(fs::exists(frames / "movie" / "notes.txt")) << "only chunk files in a chosen folder";
    s.close();
  }
  EXPECT_FALSE(fs::is_empty(shaders)) << "the program cache is written again at the end";
  remove_settings_password();
}

TEST(CacheClearing, RefusesFoldersThatAreNotCaches) {
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/root";
  const std::string data = to_bytes(wxStandardPaths::Get().GetUserLocalDataDir());
  // One folder can come in several spellings: with a home of /home/op, both /home/op/.. and the
  // parent path mean /home. The data folder is refused as a whole, while its zvr_shadercache
  // subfolder is accepted below.
  for (const std::string& p : {std::string(), std::string("/"), home, home + "/", home + "/..", data,
                               fs::path(home).parent_path().string()})
    EXPECT_FALSE(is_clearable_folder(p)) << p;
  EXPECT_TRUE(is_clearable_folder(data + "/zvr_shadercache"));
  EXPECT_FALSE(clear_cache_folder({home, ""}));
}

// The CITP worker holds its library lock while it reads thumbnails and
// folders: the clearing waits for it, and goes on once it lets go.
TEST(CacheClearingThreads, WaitsForTheCitpLibraryLock) {
  const fs::path cached = fs::path(to_bytes(shader_cache_dir())) / "held.zvr_shadercache";
  write_file(cached);
  std::atomic<bool> cleared{false};
  // Declared outside the lock's block: a join while the lock is held would wait forever, since the
  // clearing needs that lock to finish.
  std::thread clearing;
  {
    // The mutex is recursive, so a clearing on this same thread would get straight through; only a
    // second thread can be held up by it.
    const std::lock_guard<std::recursive_mutex> worker(zvr_iodmx_citp_mediaserver::library_mutex);
    clearing = std::thread([&] {
      clear_own_caches();
      cleared = true;
    });
    // A slow thread start cannot fail the checks below, because then nothing has been cleared
    // either.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(cleared.load()) << "cleared while the library was in use";
    EXPECT_TRUE(fs::exists(cached));
  }
  clearing.join();
  EXPECT_TRUE(cleared.load());
  EXPECT_FALSE(fs::exists(cached));
}

TEST(ViewUnsetHandler, ResetLeavesAHandlerThatDoesNothing) {
  EXPECT_TRUE(static_cast<bool>(current_3D_view_unset_handler()));
  current_3D_view_unset_handler()();  // callable before anyone installed one
  int calls = 0;
  // The handler holds a reference to calls, so it must be replaced before this test returns; the
  // reset below does that.
  current_3D_view_unset_handler() = [&] { ++calls; };
  current_3D_view_unset_handler()();
  EXPECT_EQ(calls, 1);
  reset_current_3D_view_unset_handler();
  current_3D_view_unset_handler()();
  EXPECT_EQ(calls, 1);
}

}  // namespace
