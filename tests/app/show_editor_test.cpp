// The show editor in the running program: its pages and tab bar, OSC and IO
// choosing pages, dropped files becoming clips, kiosk mode, the entries of
// the link tables it answers, and show files saved, loaded and started with.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <regex>
#include <string>
#include <vector>

#include "app/keystone_editor_setup.h"
#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "app_session.h"
#include "child_program.h"
#include "clips/clip.h"
#include "clips/clip_links.h"
#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "controls/lower_left_panel.h"
#include "core/config.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "core/splash.h"
#include "core/zvr_clock.h"
#include "filebrowser/filebrowser_links.h"
#include "io/io_keyboard.h"
#include "core/logwindow.h"
#include "io/io_mapline.h"
#include "keystone/keystone_editor.h"
#include "log_capture.h"
#include "media/cache_writer.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"
#include "playlist/cue_kinds_links.h"
#include "playlist/playlist.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_links.h"
#include "program_test.h"
#include "show/layer.h"
#include "show/layer_links.h"
#include "show/layer_manager.h"
#include "widgets/widget_registry.h"
#include "show/set.h"
#include "show/snapshot_name_prompt.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"
#include "ui/editor.h"
#include "ui/editor_clips.h"
#include "ui/settings_dialog.h"
#include "ui/settings_gate.h"
#include "ui/settings_password.h"
#include "ui/show_archive.h"
#include "ui/showfile_progress.h"
#include "widgets/route.h"
#include "widgets/undo_group.h"

namespace {

std::string scratch(const std::string& name) {
  std::string folder = zvr_test::scratch_directory();
  if (folder.empty() || folder.back() != '/') folder += '/';
  folder += name;
  wxFileName::Mkdir(wxString::FromUTF8(folder.c_str()), 0777, wxPATH_MKDIR_FULL);
  return folder;
}

// A small picture of one colour.
std::string picture(const std::string& folder, const std::string& name, unsigned char r, unsigned char g,
                    unsigned char b) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  const std::string file = folder + "/" + name;
  wxImage image(32, 24);
  image.SetRGB(wxRect(0, 0, 32, 24), r, g, b);
  EXPECT_TRUE(image.SaveFile(wxString::FromUTF8(file.c_str()), wxBITMAP_TYPE_PNG));
  return file;
}

std::vector<std::string> archive_entries(const std::string& file) {
  std::vector<std::string> names;
  std::unique_ptr<FILE, int (*)(FILE*)> in(popen(("zipinfo -1 '" + file + "'").c_str(), "r"), pclose);
  if (!in) return names;
  char line[512];
  while (std::fgets(line, sizeof line, in.get())) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    names.push_back(s);
  }
  return names;
}

std::vector<t_archive_entry> archive_of(const std::string& file) {
  std::vector<t_archive_entry> entries;
  wxString why;
  unpack_show_archive(zvr_test::read_file(file), entries, why);
  return entries;
}

class ShowEditor : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    ZVR_REQUIRE_DISPLAY();
  }
  void start(const std::vector<zvr_test::setting>& extra = {}) { start_program(160, 90, extra); }
  void command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    session_->app().main_frame()->ProcessWindowEvent(event);
  }
  zvr_editor& editor() { return *editor_instance; }
  zvr_wptr<zvr_clip> clip_of(const std::string& file) {
    make_current();
    zvr_cached_media* medium = g_globalmediacache->get_media(wxString::FromUTF8(file.c_str()));
    EXPECT_NE(medium, nullptr);
    return editor().new_clip(medium);
  }
};

TEST_F(ShowEditor, TheTabBarShowsFivePagesAndCaptureWhileAJobRuns) {
  start();
  ASSERT_NE(editor_instance, nullptr);
  ASSERT_TRUE(frame());
  auto shown = [&] {
    int n = 0;
    for (const auto& b : editor().tab_buttons) n += b->screen_rect.x2 > b->screen_rect.x1 ? 1 : 0;  // as drawn
    return n;
  };
  EXPECT_EQ(shown(), 5);
  EXPECT_EQ(editor().tab_buttons[4]->text, "Set");

  // A row of the compression jobs brings the Capture tab.
  make_current();
  const std::string still = picture(scratch("capture"), "job.png", 10, 200, 10);
  zvr_cached_media* medium = g_globalmediacache->get_media(wxString::FromUTF8(still.c_str()));
  ASSERT_NE(medium, nullptr);
  ASSERT_NE(cache_writer(), nullptr);
  t_cachetask_map jobs;
  jobs[medium] = t_cachetask();
  editor().compression_progress.fill_jobs(*cache_writer(), jobs);
  EXPECT_TRUE(frames_until([&] { return shown() == 6; })) << "no Capture tab with a job";
  EXPECT_EQ(editor().tab_buttons[5]->text, "Capture");
  editor().compression_progress.clear_jobs();
  EXPECT_TRUE(frames_until([&] { return shown() == 5; }));
}

TEST_F(ShowEditor, OscAndValuesChooseThePage) {
  start_program_with_osc(160, 90);
  ASSERT_NE(editor_instance, nullptr);
  ASSERT_TRUE(send_osc("/zvr/editor i 4"));
  EXPECT_TRUE(frames_until([&] { return editor().current_page() == zvr_editor::set_page; }));
  ASSERT_TRUE(frame());
  EXPECT_GT(g_set->screen_rect.x2, g_set->screen_rect.x1) << "the set is drawn on its page";
  ASSERT_TRUE(send_osc("/zvr/editor"));
  EXPECT_TRUE(frames_until([&] { return editor().current_page() == zvr_editor::playlist_page; }));
  // The route drawing asks the editor which page is shown.
  ASSERT_TRUE(route_links().editor_tab_kind);
  EXPECT_EQ(route_links().editor_tab_kind(), zvr_editor::playlist_page);

  const struct {
    float value;
    int32_t page;
  } cases[] = {{3.0f, zvr_editor::keystone_page}, {0.5f, zvr_editor::keystone_page},  // 128: no page
               {2.0f / 256.0f, zvr_editor::live_editor_page}, {0.0f, zvr_editor::preload_page}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    editor().setValue(c.value);
    EXPECT_EQ(editor().current_page(), c.page);
  }

  // "loadkeystone" of a file that is not there says so and opens nothing.
  zvr_test::log_capture log;
  ASSERT_TRUE(send_osc("/zvr/editor ss loadKeystone /nowhere/edge.zvrkeystone2"));
  EXPECT_TRUE(frames_until([&] { return log.contains("S039:"); }));
  EXPECT_EQ(zvr_modal_answers::pending_files(), 0u);
}

// The Keystone page holds the keystone editor: shown while the page is.
TEST_F(ShowEditor, TheKeystonePageShowsTheKeystoneEditor) {
  start_program_with_osc(160, 90);
  ASSERT_NE(editor_instance, nullptr);
  ASSERT_NE(zvr_keystone_editor(), nullptr);
  editor().switch_tab(zvr_editor::live_editor_page);
  EXPECT_FALSE(zvr_keystone_editor_shown());
  ASSERT_TRUE(send_osc("/zvr/editor i 3"));
  EXPECT_TRUE(frames_until([&] { return editor().current_page() == zvr_editor::keystone_page; }));
  EXPECT_TRUE(zvr_keystone_editor_shown());
  ASSERT_TRUE(frame());
  EXPECT_GT(zvr_keystone_editor()->screen_rect.x2, zvr_keystone_editor()->screen_rect.x1) << "drawn on its page";
  ASSERT_TRUE(send_osc("/zvr/editor i 4"));
  EXPECT_TRUE(frames_until([&] { return editor().current_page() == zvr_editor::set_page; }));
  EXPECT_FALSE(zvr_keystone_editor_shown());
}

TEST_F(ShowEditor, ADroppedPictureBecomesAClipOnTheLiveEditorPage) {
  start({{"/windows/misc/editor", "last_active_tab", "2"}});
  const std::string file = picture(scratch("drop"), "red.png", 230, 20, 20);
  const std::size_t before = zvr_editor_clip_count();
  wxArrayString names;
  names.Add(wxString::FromUTF8(file.c_str()));
  make_current();
  // A drop that hits no widget reaches the editor through the media cache.
  g_globalmediacache->open_files_at(-1, names, -1);
  ASSERT_EQ(zvr_editor_clip_count(), before + 1);
  zvr_clip* clip = zvr_editor_clips_in_order().back();
  EXPECT_FLOAT_EQ(clip->transX, 5.0f);
  EXPECT_FLOAT_EQ(clip->transY, 15.0f);
  ASSERT_TRUE(frame());
  EXPECT_GT(clip->screen_rect.x2, clip->screen_rect.x1) << "the card is drawn";
  // A file that opens no medium makes no clip.
  editor().drop_files({"/nowhere/missing.png"});
  EXPECT_EQ(zvr_editor_clip_count(), before + 1);
}

TEST_F(ShowEditor, ADoubleClickOnTheLiveEditorPageAsksForMediaAndElsewhereNot) {
  start();
  ASSERT_TRUE(frame());
  const t_rect4f r = editor().screen_rect;
  t_widget_mouse_event click{canvas_width.load(), canvas_height.load(), static_cast<int32_t>((r.x1 + r.x2) / 2),
                             static_cast<int32_t>((r.y1 + r.y2) / 2), r.x1, r.y1, r.x2, r.y2, 2, 0};
  // The Preload page: nothing is asked.
  zvr_modal_answers::queue_file("");  // the open dialog, cancelled
  editor().on_mouse(click);
  zvr_test::pump_events(50);
  EXPECT_EQ(zvr_modal_answers::pending_files(), 1u);
  // The Live Editor page: Open Movie asks for media files.
  editor().switch_tab(zvr_editor::live_editor_page);
  editor().on_mouse(click);
  EXPECT_TRUE(zvr_test::pump_until([] { return zvr_modal_answers::pending_files() == 0; }));
  EXPECT_EQ(editor().current_page(), zvr_editor::live_editor_page);
}

TEST_F(ShowEditor, KioskModeCoversTheCanvasAndItsDialogEndsIt) {
  start();
  command(zvr_menu_id::go_kiosk_mode);
  ASSERT_TRUE(editor().in_kiosk_mode);
  ASSERT_NE(g_iokeyboard, nullptr);
  EXPECT_TRUE(g_iokeyboard->kiosk_mode) << "keys still reach the map lines";
  ASSERT_TRUE(frame());
  const t_rect4f& r = editor().kiosk_overlay.screen_rect;
  EXPECT_NEAR(r.x2 - r.x1, canvas_width.load(), 1.0);
  EXPECT_NEAR(r.y2 - r.y1, canvas_height.load(), 2.0);
  // A click on the overlay opens the kiosk dialog; no password is set, so
  // "End Kiosk Mode" with an empty field leaves kiosk mode.
  zvr_modal_answers::queue_result(wxID_OK);
  editor().child_changed(1.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_FALSE(editor().in_kiosk_mode);
  EXPECT_FALSE(g_iokeyboard->kiosk_mode);
  // Its close box keeps it on.
  editor().in_kiosk_mode = true;
  zvr_modal_answers::queue_result(wxID_CANCEL);
  editor().child_changed(1.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_TRUE(editor().in_kiosk_mode);
  editor().in_kiosk_mode = false;
}

// A clip duplicated onto a layer (a launched preload place) lies where a
// new clip does, last in the editor's list, not at its source's place.
TEST_F(ShowEditor, ADuplicatedClipLiesWhereANewClipDoes) {
  start();
  ASSERT_TRUE(layer_links().duplicate_clip);
  const zvr_wptr<zvr_clip> source = editor().new_clip(nullptr);
  ASSERT_TRUE(source.get());
  source->transX = 22.0f;
  source->transY = 3.0f;
  const zvr_wptr<zvr_clip> copy = layer_links().duplicate_clip(source);
  ASSERT_TRUE(copy.get());
  EXPECT_FLOAT_EQ(copy->transX, 5.0f);
  EXPECT_FLOAT_EQ(copy->transY, 15.0f);
  EXPECT_EQ(zvr_editor_clips_in_order().back(), copy.get());
  zvr_retire_editor_clip(copy);
  zvr_retire_editor_clip(source);
}

// Undo steps the playlist back only while its page is the one shown.
TEST_F(ShowEditor, UndoOnAnotherPageLeavesThePlaylistsEdits) {
  start();
  zvr_playlist* playlist = nullptr;
  zvr_with_playlist([&](zvr_playlist& p) { playlist = &p; });
  ASSERT_NE(playlist, nullptr);
  ASSERT_FALSE(playlist->containers.empty());
  const auto clear_to = [&](int cols) {
    {
      SingletonAccessor<zvr_config> cfg;
      cfg->set_int("/windows/misc/playlistgrid", "cols", cols);
      cfg->set_int("/windows/misc/playlistgrid", "cues", 5);
    }
    command(zvr_menu_id::clear_playlist);
    close_undo_group();
  };
  editor().switch_tab(zvr_editor::playlist_page);
  clear_to(2);
  clear_to(4);
  command(zvr_menu_id::undo);
  EXPECT_EQ(playlist->containers[0]->column_count(), 2) << "undone on the Playlist page";
  clear_to(4);
  editor().switch_tab(zvr_editor::live_editor_page);
  command(zvr_menu_id::undo);
  EXPECT_EQ(playlist->containers[0]->column_count(), 4) << "undone from the Live Editor page";
}

// A start in kiosk mode opens on the Capture page, whatever the last page
// was, and stays there while frames are drawn.
TEST_F(ShowEditor, AStartInKioskModeStaysOnTheCapturePage) {
  start({{"/windows/misc/editor", "last_active_tab", "2"}, {"/windows/misc/", "kiosk_mode", "1"}});
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  EXPECT_EQ(editor().current_page(), zvr_editor::capture_page);
  editor().in_kiosk_mode = false;
}

// The Live Editor header's audio row: the panel's audio sliders, and with the
// beat loop shown the tap count (tap tempo only), the BPM slider and the beat circle.
TEST_F(ShowEditor, TheLiveEditorHeaderShowsTheAudioRowAndTheBeatLoop) {
  start({{"/windows/misc/editor", "last_active_tab", "2"},
         {"/generators/", "beatdetectiontype", "1"},
         {"/generators/", "openaudioanalyzer", "1"}});
  zvr_linksunten* panel = zvr_get_linksunten();
  ASSERT_NE(panel, nullptr);
  ASSERT_FALSE(panel->audio_sliders.empty());
  auto drawn = [](const zvr_widget& w) { return w.screen_rect.x2 > w.screen_rect.x1; };
  auto inside_editor = [&](const zvr_widget& w) {
    const t_rect4f& e = editor().screen_rect;
    const t_rect4f& r = w.screen_rect;
    return r.x1 >= e.x1 - 1 && r.x2 <= e.x2 + 1 && r.y1 >= e.y1 - 1 && r.y2 <= e.y2 + 1;
  };
  // The row lies above the header row: hidden until the header's lower edge
  // is dragged down (as far as -7).
  ASSERT_TRUE(frame());
  EXPECT_FALSE(drawn(panel->beat_circle) && inside_editor(panel->beat_circle));
  editor().header_panel.resize_pivot.transY = -20.0f;
  editor().header_panel.child_changed(0.0f, 0.0f, 0.0f, -1.0f);
  EXPECT_FLOAT_EQ(editor().header_panel.box.y1, -7.0f);
  ASSERT_TRUE(frames_until([] { return frame_time_ms.load() > 0; }));
  panel->taps.clear();
  for (int i = 0; i < 6; ++i) panel->taps.push_back(static_cast<float>(frame_time_ms.load() - 500 * i));
  std::reverse(panel->taps.begin(), panel->taps.end());
  ASSERT_TRUE(frame());
  EXPECT_EQ(panel->beat_button.text, "6");
  for (const auto& slider : panel->audio_sliders) {
    EXPECT_TRUE(drawn(*slider));
    EXPECT_TRUE(inside_editor(*slider));
  }
  ASSERT_TRUE(drawn(panel->beat_circle)) << "the beat circle is on the page, to be clicked";
  EXPECT_TRUE(inside_editor(panel->beat_circle));
  EXPECT_TRUE(drawn(panel->beat_slider));
  EXPECT_LE(panel->audio_sliders.back()->screen_rect.x2, panel->beat_button.screen_rect.x1 + 1) << "left to right";
  EXPECT_LE(panel->beat_button.screen_rect.x2, panel->beat_slider.screen_rect.x1 + 1);
  EXPECT_LE(panel->beat_slider.screen_rect.x2, panel->beat_circle.screen_rect.x1 + 1);

  // Without the beat loop: the sliders only.
  {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_bool("/generators/", "showtimeloop", false);
  }
  for (zvr_widget* w : {static_cast<zvr_widget*>(&panel->beat_circle), static_cast<zvr_widget*>(&panel->beat_slider),
                        static_cast<zvr_widget*>(&panel->beat_button)})
    w->screen_rect = t_rect4f{0.0f, 0.0f, 0.0f, 0.0f};
  ASSERT_TRUE(frame());
  EXPECT_FALSE(drawn(panel->beat_circle));
  EXPECT_FALSE(drawn(panel->beat_slider));
  EXPECT_FALSE(drawn(panel->beat_button));
  EXPECT_TRUE(drawn(*panel->audio_sliders.front()));
  {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_bool("/generators/", "showtimeloop", true);
    cfg->set_int("/generators/", "beatdetectiontype", 0);
  }
  // Tempo from the audio: no tap count.
  ASSERT_TRUE(frame());
  EXPECT_TRUE(drawn(panel->beat_circle));
  EXPECT_FALSE(drawn(panel->beat_button));
}

TEST_F(ShowEditor, TheClipsLinksReachTheEditorsListAndPaths) {
  start({{"/windows/misc/editor", "last_active_tab", "2"}});
  const std::string folder = scratch("links");
  const zvr_wptr<zvr_clip> a = clip_of(picture(folder, "a.png", 200, 0, 0));
  const zvr_wptr<zvr_clip> b = clip_of(picture(folder, "b.png", 0, 200, 0));
  const zvr_wptr<zvr_clip> c = clip_of(picture(folder, "c.png", 0, 0, 200));
  auto order = [] { return zvr_editor_clips_in_order(); };
  ASSERT_TRUE(clip_links().bring_clip_to_front);
  clip_links().bring_clip_to_front(a);
  EXPECT_EQ(order(), (std::vector<zvr_clip*>{b.get(), c.get(), a.get()}));
  // A layer raises the clip it shows.
  zvr_layer* layer = zvr_trackmanager::instance->place_clip(b, 0, 0).get();
  ASSERT_NE(layer, nullptr);
  layer->raise_clip_in_editor();
  EXPECT_EQ(order().back(), b.get());

  ASSERT_TRUE(frame());
  t_rect4f area{0, 0, 0, 0};
  ASSERT_TRUE(clip_links().editor_screen_rect);
  ASSERT_TRUE(clip_links().editor_screen_rect(area));
  EXPECT_NEAR(area.x2 - area.x1, canvas_width.load() / 2.0, 2.0);

  // Paths: relative to the show's folder, and an absolute one is itself first.
  editor().show_folder = wxFileName::DirName(wxString::FromUTF8((folder + "/shows/a").c_str()));
  wxFileName::Mkdir(editor().show_folder.GetFullPath(), 0777, wxPATH_MKDIR_FULL);
  const wxString a_png = wxString::FromUTF8((folder + "/a.png").c_str());
  EXPECT_EQ(clip_links().make_path_relative(a_png), "../../a.png");
  EXPECT_EQ(clip_links().make_path_relative("/nowhere/x.png"), "/nowhere/x.png");
  EXPECT_EQ(clip_links().resolve_path("../../a.png"), editor().show_folder.GetFullPath() + "../../a.png");
  EXPECT_EQ(clip_links().resolve_path("../../../../../../../../../../a.png"), "../../../../../../../../../../a.png");
  // /shows/a/<folder>/a.png exists too: the stored absolute path still wins.
  const std::string shadow = std::string(editor().show_folder.GetFullPath().utf8_str()) + folder;
  wxFileName::Mkdir(wxString::FromUTF8(shadow.c_str()), 0777, wxPATH_MKDIR_FULL);
  picture(shadow, "a.png", 1, 1, 1);
  EXPECT_EQ(clip_links().resolve_path(a_png), a_png);

  // A cue's jump raises the editor's flag.
  ASSERT_TRUE(cue_links().raise_jump_flag);
  editor().jump_flag = false;
  cue_links().raise_jump_flag();
  EXPECT_TRUE(editor().jump_flag);
}

// The show of these tests: a red still in preload place 1 and on the first
// layer of the first track, and a patch in the set.
class ShowFiles : public ShowEditor {
 protected:
  void build_show(const std::string& folder) {
    red_ = picture(folder, "red.png", 240, 10, 10);
    zvr_preloadbank* bank = zvr_preloadbank::instance;
    const zvr_wptr<zvr_preloadclip> place = bank->get_clip(0);
    make_current();
    place->open_media(wxString::FromUTF8(red_.c_str()), preload_reset);
    const zvr_wptr<zvr_clip> clip = clip_of(red_);
    ASSERT_NE(zvr_trackmanager::instance->place_clip(clip, 0, 0).get(), nullptr);
    zvr_patch_name_answers::queue("Red");
    g_set->create_patch_snapshot(1);
    ASSERT_EQ(g_set->patch_count(), 1);
  }
  bool save_as(const std::string& file) {
    zvr_modal_answers::queue_file(wxString::FromUTF8(file.c_str()));
    command(zvr_menu_id::save_show_as);
    return zvr_modal_answers::pending_files() == 0 && zvr_test::file_exists(file);
  }
  std::string red_;
};

const std::vector<std::string> k_members = {
    "zvr_saved.zvs",         "zvr_saved.zvrpreload",   "zvr_saved.zvrplaylist",  "zvr_saved.zvrkeystone2", "zvr_saved.dmxmappings",
    "zvr_saved.midimappings", "zvr_saved.keyboardmappings", "zvr_saved.timermappings", "zvr_saved.tuiomappings",
    "config.xml"};

TEST_F(ShowFiles, SaveWritesTheMembersInOrderAndLoadingThemSavesTheSameXml) {
  if (!have_tool("zipinfo")) GTEST_SKIP() << "zipinfo missing";
  const std::string folder = scratch("save");
  start();
  build_show(folder);
  // Ctrl+S on a show never saved asks for the file.
  // Drawn and played a while: the cards' boxes and play modes settle.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame());
  const std::string first = folder + "/first.zvr";
  std::remove(first.c_str());
  zvr_modal_answers::queue_file(wxString::FromUTF8(first.c_str()));
  command(zvr_menu_id::save_show);
  ASSERT_TRUE(zvr_test::file_exists(first));
  EXPECT_EQ(archive_entries(first), k_members);
  {
    SingletonAccessor<zvr_config> cfg;
    EXPECT_NE(std::string(cfg->get_string("/filesaving/lastfile/", "mru_showfile0", "").utf8_str()), first)
        << "Save put the show on the recent files";
  }
  // The still's path is stored relative to the show's folder.
  const std::vector<t_archive_entry> a = archive_of(first);
  ASSERT_EQ(a.size(), k_members.size());
  EXPECT_NE(a[1].bytes.find("red.png"), std::string::npos);
  EXPECT_EQ(a[1].bytes.find(folder), std::string::npos) << "an absolute media path in the preload file";

  // A fresh program loads it and saves it again: the same member files.
  session_->close();
  session_.reset();
  start();
  zvr_modal_answers::queue_file("");
  EXPECT_FALSE(editor().load()) << "a cancelled dialog loads nothing";
  zvr_modal_answers::queue_file(wxString::FromUTF8(first.c_str()));
  command(zvr_menu_id::load_show);
  EXPECT_EQ(zvr_modal_answers::pending_files(), 0u);
  ASSERT_TRUE(frames_until([] { return g_set->patch_count() == 1; }));
  ASSERT_TRUE(frames_until([] { return zvr_preloadbank::instance->get_clip(0)->media != nullptr; }));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame());
  const std::string second = folder + "/second.zvr";
  ASSERT_TRUE(save_as(second));
  {
    SingletonAccessor<zvr_config> cfg;
    EXPECT_EQ(std::string(cfg->get_string("/filesaving/lastfile/", "mru_showfile0", "").utf8_str()), second);
    EXPECT_EQ(std::string(cfg->get_string("/filesaving/lastfile/", "mru_showfile1", "").utf8_str()), first)
        << "Load put the show on the recent files";
  }
  const std::vector<t_archive_entry> b = archive_of(second);
  ASSERT_EQ(b.size(), a.size());
  for (std::size_t i = 0; i + 1 < a.size(); ++i) {  // config.xml is the settings of the moment
    SCOPED_TRACE(a[i].name);
    EXPECT_EQ(b[i].name, a[i].name);
    if (a[i].name == "zvr_saved.zvrkeystone2") {
      // The keystone elements' widget ids are the loading process's own.
      const std::regex id("id=\"[0-9]+\"");
      EXPECT_EQ(std::regex_replace(b[i].bytes, id, "id"), std::regex_replace(a[i].bytes, id, "id"));
    } else {
      EXPECT_EQ(b[i].bytes, a[i].bytes);
    }
  }
}

TEST_F(ShowFiles, AFailedLoadKeepsTheShowAndIsNeverTheFileSaveWrites) {
  const std::string folder = scratch("failed");
  start();
  build_show(folder);
  const std::string good = folder + "/good.zvr";
  ASSERT_TRUE(save_as(good));
  const std::string bad = folder + "/bad.zvr";
  {
    std::FILE* f = std::fopen(bad.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("<zvr_showfile/>", f);
    std::fclose(f);
  }
  zvr_test::log_capture log;
  auto* frame_window = session_->app().main_frame();
  frame_window->load_showfile(wxString::FromUTF8(bad.c_str()));
  EXPECT_TRUE(log.contains("S033:"));
  EXPECT_EQ(g_set->patch_count(), 1) << "the set is as it was";
  EXPECT_EQ(std::string(editor().current_file.GetFullPath().utf8_str()), good);
  // Ctrl+S writes the show's own file, not the one that failed.
  command(zvr_menu_id::save_show);
  EXPECT_EQ(zvr_test::read_file(bad), "<zvr_showfile/>");
  // New Show answered No clears the show, and the next Save asks for a file.
  zvr_modal_answers::queue_result(wxID_NO);
  command(zvr_menu_id::new_show);
  EXPECT_TRUE(frames_until([] { return g_set->patch_count() == 0; }));
  EXPECT_TRUE(editor().never_saved);
  // Cancel keeps it.
  build_show(folder);
  zvr_modal_answers::queue_result(wxID_CANCEL);
  command(zvr_menu_id::new_show);
  EXPECT_EQ(g_set->patch_count(), 1);
}

// New Show answered No runs Clear Preload, Clear Playlist, Clear Set and
// Reset Keystone, and nothing else: the clip playing on a layer stays there.
TEST_F(ShowFiles, NewShowAnsweredNoResetsTheFourPartsAndLeavesTheLayersPlaying) {
  const std::string folder = scratch("newshow");
  start();
  build_show(folder);
  zvr_keystone2* keystone = zvr_keystone_editor();
  ASSERT_NE(keystone, nullptr);
  keystone->beamer_count.value = 3;
  keystone->beamer_count.update_text(19);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());
  const zvr_layer& layer = *zvr_trackmanager::instance->tracks[0]->layers[0];
  ASSERT_TRUE(layer.clip) << "the picture plays on the first layer";
  const zvr_clip* playing = layer.clip.get();
  ASSERT_TRUE(zvr_preloadbank::instance->get_clip(0)->media != nullptr);

  zvr_modal_answers::queue_result(wxID_NO);
  command(zvr_menu_id::new_show);
  ASSERT_TRUE(frames_until([] { return g_set->patch_count() == 0; })) << "Clear Set";
  EXPECT_FALSE(zvr_preloadbank::instance->get_clip(0)->media != nullptr) << "Clear Preload";
  EXPECT_EQ(keystone->beamer_count.value, 1) << "Reset Keystone";
  EXPECT_EQ(layer.clip.get(), playing) << "the layers are no part of the reset";
  EXPECT_TRUE(editor().never_saved);
}

TEST_F(ShowFiles, OscLoadsAShowFile) {
  if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
  const std::string folder = scratch("osc");
  start_program_with_osc(160, 90);
  build_show(folder);
  const std::string file = folder + "/remote.zvr";
  ASSERT_TRUE(save_as(file));
  command(zvr_menu_id::clear_set);
  ASSERT_EQ(g_set->patch_count(), 0);
  ASSERT_TRUE(send_osc("/zvr/master/load_showfile s '" + file + "'"));
  EXPECT_TRUE(frames_until([] { return g_set->patch_count() == 1; }));
}

// Another instance's live sign and time signal reach the show while it
// plays: nobody edited it, so it still counts as saved.
TEST_F(ShowFiles, APeersLiveSignAndTimeSignalLeaveTheShowSaved) {
  if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
  const std::string folder = scratch("livesign");
  start_program_with_osc(160, 90);
  build_show(folder);
  ASSERT_TRUE(save_as(folder + "/saved.zvr"));
  ASSERT_FALSE(editor().unsaved_changes());
  for (int second = 1; second <= 3; ++second) {
    const std::string ms = std::to_string(40000 + 1000 * second);
    ASSERT_TRUE(send_osc("/zvr/reply s livesign i " + ms + " i 100 i 0 f 0 i 4 i 160 i 90"));
    ASSERT_TRUE(send_osc("/zvr/sync i " + ms));
    for (int i = 0; i < 25; ++i) ASSERT_TRUE(frame());
  }
  EXPECT_FALSE(editor().unsaved_changes());
}

// TinyXML reads a nested element by calling itself: a set nested this deep
// would take the program down with it.
TEST_F(ShowFiles, AShowFileNestedTooDeepIsRefusedOverOscAndTheShowGoesOn) {
  if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
  const std::string folder = scratch("nested");
  start_program_with_osc(160, 90);
  build_show(folder);
  const std::string good = folder + "/good.zvr";
  ASSERT_TRUE(save_as(good));
  std::vector<t_archive_entry> entries = archive_of(good);
  bool set_found = false;
  for (t_archive_entry& e : entries) {
    if (e.name != "zvr_saved.zvs") continue;
    set_found = true;
    e.bytes.clear();
    for (int i = 0; i < 200000; ++i) e.bytes += "<a>";
    for (int i = 0; i < 200000; ++i) e.bytes += "</a>";
  }
  ASSERT_TRUE(set_found);
  std::string zip;
  wxString why;
  ASSERT_TRUE(pack_show_archive(entries, zip, why)) << why;
  const std::string deep = folder + "/deep.zvr";
  std::ofstream(deep, std::ios::binary) << zip;
  zvr_test::log_capture log;
  ASSERT_TRUE(send_osc("/zvr/master/load_showfile s '" + deep + "'"));
  EXPECT_TRUE(frames_until([&log] { return log.contains("S035:"); }));
  EXPECT_TRUE(log.contains("nested deeper"));
  EXPECT_EQ(g_set->patch_count(), 1) << "the show is as it was";
  EXPECT_EQ(std::string(editor().current_file.GetFullPath().utf8_str()), good);
  EXPECT_TRUE(frame());
}

// A show whose keyboard map has five lines with an on_always hook of 1.9 s
// each (under the time limit of one call), loaded over OSC: each hook is
// stopped where the frame's script time ends, so that the frames keep
// coming, and after three such frames in a row it is switched off with its
// line named in the log window.
TEST_F(ShowFiles, SlowScriptsOfAShowsMapLeaveTheFramesComingAndAreSwitchedOffByName) {
  if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
  const std::string folder = scratch("slow_scripts");
  start_program_with_osc(160, 90);
  const std::string plain = folder + "/plain.zvr";
  ASSERT_TRUE(save_as(plain));
  std::vector<t_archive_entry> entries = archive_of(plain);
  const std::string slow_script =
      encode_script_text("function on_always() { var end = Date.now() + 1900; while (Date.now() < end) {} }")
          .utf8_str()
          .data();
  std::string map = "<?xml version=\"1.0\" ?>\n<config0>\n";
  for (int key = 101; key <= 105; ++key)
    map += "<iomapline keyA=\"0\" keyB=\"" + std::to_string(key) + "\" receiver=\"/zvr/render/opacity\" script=\"" +
           slow_script + "\" delta=\"0\" time=\"0\" type=\"1\" />\n";
  map += "</config0>\n";
  bool replaced = false;
  for (t_archive_entry& e : entries)
    if (e.name == "zvr_saved.keyboardmappings") {
      e.bytes = map;
      replaced = true;
    }
  ASSERT_TRUE(replaced);
  std::string zip;
  wxString why;
  ASSERT_TRUE(pack_show_archive(entries, zip, why)) << why;
  const std::string slow = folder + "/slow.zvr";
  std::ofstream(slow, std::ios::binary) << zip;
  ASSERT_TRUE(send_osc("/zvr/master/load_showfile s '" + slow + "'"));
  ASSERT_TRUE(frames_until([] { return g_iokeyboard && g_iokeyboard->find_entry(0, 105); }));

  zvr_logwindow* log = session_->app().log_window();
  ASSERT_NE(log, nullptr);
  const auto log_text = [log] {
    for (wxWindow* child : log->GetFrame()->GetChildren())
      if (auto* text = dynamic_cast<wxTextCtrl*>(child)) return std::string(text->GetValue().utf8_str());
    return std::string();
  };
  const auto all_named = [&] {
    const std::string text = log_text();
    for (int key = 101; key <= 105; ++key)
      if (text.find("IO049: script stopped: its hooks overran the frame's script time of 13.2 ms 3 times in a row "
                    "(keyboardmappings,0," + std::to_string(key) + ")") == std::string::npos)
        return false;
    return true;
  };
  // Loosely: a stall detector (the five took 9.5 s a frame, one hook alone
  // 1.9 s), not a measurement.
  double longest_ms = 0.0;
  std::string times;
  for (int i = 0; i < 60 && !all_named(); ++i) {
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(frame()) << "frame " << i << " did not come";
    const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin);
    longest_ms = std::max(longest_ms, took.count());
    times += " " + std::to_string(static_cast<int>(took.count()));
  }
  EXPECT_TRUE(all_named()) << log_text();
  EXPECT_LT(longest_ms, 1800.0) << "frames (ms):" << times;
}

// A ".zvr" row double-clicked in the file browser opens its show.
TEST_F(ShowFiles, TheFileBrowsersShowFileLinkLoadsTheShow) {
  const std::string folder = scratch("browser");
  start();
  build_show(folder);
  const std::string file = folder + "/browsed.zvr";
  ASSERT_TRUE(save_as(file));
  command(zvr_menu_id::clear_set);
  ASSERT_EQ(g_set->patch_count(), 0);
  const auto& load = filebrowser_links().load_showfile;
  ASSERT_TRUE(load) << "nobody opens a show file the browser hands over";
  load(wxString::FromUTF8(file.c_str()));
  EXPECT_TRUE(frames_until([] { return g_set->patch_count() == 1; }));
}

TEST_F(ShowFiles, TheProgramStartsWithTheShowNamedOnItsCommandLine) {
  const std::string folder = scratch("argv");
  start();
  build_show(folder);
  const std::string file = folder + "/start.zvr";
  ASSERT_TRUE(save_as(file));
  session_->close();
  session_.reset();
  // The same media found again from the show's folder, however it is reached.
  zvr_test::write_settings({{"/windows/out/", "use_different_rendersize", "1"},
                            {"/windows/out/", "rendersizeX", "160"},
                            {"/windows/out/", "rendersizeY", "90"},
                            {"/windows/misc/", "layer_default_fadein", "0"}});
  zvr_clock::set_ms(30000.0);
  session_ = std::make_unique<zvr_test::app_session>();
  char program[] = "zorvander";
  std::string show = file;
  char* args[] = {program, show.data(), nullptr};
  session_->app().argv.Init(2, args);
  ASSERT_TRUE(session_->start());
  ASSERT_TRUE(zvr_test::pump_until([] { return canvas_width > 0; }));
  EXPECT_EQ(std::string(editor().current_file.GetFullPath().utf8_str()), file);
  ASSERT_TRUE(frames_until([] { return zvr_preloadbank::instance->get_clip(0)->media != nullptr; }));
  // The preload place holds the red still again, found from the show's folder.
  zvr_cached_media* medium = zvr_preloadbank::instance->get_clip(0)->media;
  ASSERT_NE(medium, nullptr);
  EXPECT_EQ(std::string(medium->filename.GetFullPath().utf8_str()), red_);
  // The set's patch puts the red still on a layer of the active track: the output shows it.
  ASSERT_EQ(g_set->patch_count(), 1);
  g_set->child_changed(4.0f, 0.0f, 0.0f, 4.0f);  // the set's own value: the first patch
  EXPECT_TRUE(frames_until([&] { return near_rgb(output_centre(), {240, 10, 10}, 24); }))
      << output_centre()[0] << " " << output_centre()[1] << " " << output_centre()[2];
}

// An old XML showfile naming only a playlist: all seven steps run in the
// progress window, only the playlist loads; under the splash the window stays hidden.
TEST_F(ShowFiles, AnXmlShowfileLoadsItsPartsWithAProgressWindow) {
  const std::string folder = scratch("xmlshow");
  start();
  build_show(folder);
  std::size_t saved_columns = 0;
  const std::string playlist_file = folder + "/list.zvrplaylist";
  zvr_with_playlist([&](zvr_playlist& p) {
    saved_columns = p.containers.size();
    EXPECT_TRUE(p.save_file(wxFileName(wxString::FromUTF8(playlist_file.c_str()))));
  });
  const std::string show = folder + "/old.zvrshowfile";
  {
    std::FILE* f = std::fopen(show.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "<zvr_showfile><showfilemembers playlistfile=\"%s\" setfile=\"\"/></zvr_showfile>",
                 playlist_file.c_str());
    std::fclose(f);
  }
  for (bool under_splash : {false, true}) {
    SCOPED_TRACE(under_splash);
    zvr_with_playlist([](zvr_playlist& p) { p.add_container(); });
    std::unique_ptr<wxFrame> splash;
    if (under_splash) splash = std::make_unique<wxFrame>(nullptr, zvr_splash_window_id, "splash");
    session_->app().main_frame()->load_showfile(wxString::FromUTF8(show.c_str()));
    // Destroyed, but deleted only when the loop is idle: still readable.
    auto* progress = dynamic_cast<zvr_progressdialog*>(wxWindow::FindWindowByName(zvr_progressdialog::window_name));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->range(), 7);
    EXPECT_EQ(progress->value(), 7);
    EXPECT_EQ(progress->step_line(), "Keyboard Map");
    EXPECT_EQ(progress->GetTitle(), "Progress");
    splash.reset();
    EXPECT_TRUE(zvr_test::pump_until([] { return !wxWindow::FindWindowByName(zvr_progressdialog::window_name); }));
    zvr_with_playlist([&](zvr_playlist& p) { EXPECT_EQ(p.containers.size(), saved_columns); });
    EXPECT_EQ(g_set->patch_count(), 1) << "an empty part is not loaded";
  }
}

// The close asks first, then the settings password; a refusal keeps the
// program and its counters as they were. "Do only warps" is stored.
TEST_F(ShowFiles, ClosingAsksThenNeedsThePasswordAndStoresTheWarpsItem) {
  start();
  const int runs = [] {
    SingletonAccessor<zvr_config> cfg;
    return cfg->get_int("/stability/", "runcount", 0);
  }();
  ASSERT_EQ(store_settings_password("curtain up"), t_password_result::stored);
  std::vector<wxString> asked;
  wxString typed = "wrong";
  zvr_settings_dialog::form_hook() = [&](wxDialog& d) {
    asked.push_back(d.GetTitle());
    if (auto* gate = dynamic_cast<zvr_password_protector*>(&d)) gate->password_field->SetValue(typed);
  };
  zvr_modal_answers::queue_result(wxID_YES);  // shut down
  zvr_modal_answers::queue_result(wxID_OK);   // the password dialog
  session_->app().main_frame()->Close(false);
  EXPECT_EQ(asked, std::vector<wxString>{"Password needed"});
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << "the question came first";
  EXPECT_FALSE(zvr_shutting_down.load());
  ASSERT_TRUE(frame());
  {
    SingletonAccessor<zvr_config> cfg;
    EXPECT_EQ(cfg->get_int("/stability/", "runcount", 0), runs);
  }
  wxMenuBar* bar = session_->app().main_frame()->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  wxMenuItem* warps = bar->FindItem(zvr_menu_id::do_only_warps);
  ASSERT_NE(warps, nullptr);
  warps->Check(true);
  typed = "curtain up";
  zvr_modal_answers::queue_result(wxID_YES);
  zvr_modal_answers::queue_result(wxID_OK);
  session_->app().main_frame()->Close(false);
  zvr_settings_dialog::form_hook() = nullptr;
  remove_settings_password();
  EXPECT_TRUE(zvr_shutting_down.load());
  session_->close();
  session_.reset();
  EXPECT_EQ(zvr_test::saved_setting("/stability/", "runcount"), std::to_string(runs + 1));
  EXPECT_EQ(zvr_test::saved_setting("/io/dialog_timewarp", "do_only_warps"), "1");
}

TEST_F(ShowFiles, ClosingAsksAndANoKeepsTheProgramRunning) {
  start();
  const int runs = [] {
    SingletonAccessor<zvr_config> cfg;
    return cfg->get_int("/stability/", "runcount", 0);
  }();
  zvr_modal_answers::queue_result(wxID_NO);
  session_->app().main_frame()->Close(false);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << "the shut-down question was asked";
  EXPECT_FALSE(zvr_shutting_down.load());
  ASSERT_TRUE(frame());
  // A picture made a clip: unsaved changes, asked to save them; Cancel keeps running too.
  EXPECT_FALSE(editor().unsaved_changes());
  const std::string still = picture(scratch("closing"), "new.png", 10, 10, 200);
  make_current();
  editor().drop_files({wxString::FromUTF8(still.c_str())});
  EXPECT_TRUE(editor().unsaved_changes());
  zvr_modal_answers::queue_result(wxID_YES);
  zvr_modal_answers::queue_result(wxID_CANCEL);
  session_->app().main_frame()->Close(false);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u);
  EXPECT_FALSE(zvr_shutting_down.load());
  // Yes, then No to saving: the program goes, counting the run.
  zvr_modal_answers::queue_result(wxID_YES);
  zvr_modal_answers::queue_result(wxID_NO);
  session_->app().main_frame()->Close(false);
  EXPECT_TRUE(zvr_shutting_down.load());
  session_->close();
  session_.reset();
  EXPECT_EQ(zvr_test::saved_setting("/stability/", "runcount"), std::to_string(runs + 1));
  EXPECT_FALSE(zvr_test::saved_setting("/windows/main/", "lastsizeX").empty());
}

}  // namespace
