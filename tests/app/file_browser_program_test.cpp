// The file browser in the running program: it stands beside the editor,
// its four "/filebrowser/" settings survive a restart, its rows show a
// picture's thumbnail, and a real drag (xdotool) of two selected files onto
// the layer panel places two clips.
#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/image.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/gl_canvas.h"
#include "app/main_frame.h"
#include "app/zvr_app.h"
#include "app_session.h"
#include "clips/clip.h"
#include "preload/preload_bank.h"
#include "core/process_state.h"
#include "filebrowser/file_browser_entry.h"
#include "filebrowser/file_browser_panel.h"
#include "media/cached_media.h"
#include "output_pictures.h"
#include "real_main_window.h"
#include "show/layer.h"
#include "show/layer_manager.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"
#include "widgets/widget_registry.h"

namespace {

using zvr_test::pump_until;

// Empties the folder before creating it, since files left by an earlier run would be listed as
// extra rows. Each test passes a name of its own, so none wipes another's folder.
std::string fresh_folder(const std::string& name) {
  const std::string folder = zvr_test::scratch_directory() + "browser-" + name;
  wxFileName::Rmdir(wxString::FromUTF8(folder.c_str()), wxPATH_RMDIR_RECURSIVE);
  wxFileName::Mkdir(wxString::FromUTF8(folder.c_str()), 0777, wxPATH_MKDIR_FULL);
  return folder;
}

// Writes a 64x48 PNG of one colour and returns its path. A failed save is only an EXPECT, so the
// path comes back even then.
wxString write_picture(const std::string& folder, const std::string& name, unsigned char r, unsigned char g,
                       unsigned char b) {
  // SaveFile needs a PNG handler to be registered. wxImage takes ownership of the one it is given,
  // so the new has no delete here.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  const wxString file = wxString::FromUTF8((folder + "/" + name).c_str());
  wxImage picture(64, 48);
  picture.SetRGB(wxRect(0, 0, 64, 48), r, g, b);
  EXPECT_TRUE(picture.SaveFile(file, wxBITMAP_TYPE_PNG));
  return file;
}

// Finds a row by its exact path; null while there is no panel or the folder's listing has not
// brought the row yet. The pointer is borrowed, so waiting code looks the row up again on each
// pass.
zvr_filebrowseritem* row_of(const wxString& path) {
  zvr_filebrowserpanel* panel = zvr_filebrowserpanel::instance;
  if (!panel) return nullptr;
  for (const zvr_wptr<zvr_filebrowseritem>& r : panel->rows)
    if (r && r->entry_path == path) return r.get();
  return nullptr;
}

class FileBrowserProgram : public zvr_test::app_session_test {};

TEST_F(FileBrowserProgram, StandsBesideTheEditorAndItsSettingsSurviveARestart) {
  const std::string folder = fresh_folder("settings");
  const wxString wide = wxString::FromUTF8(folder.c_str());
  {
    // The braces end this session before the next one starts. The panel pointer belongs to its
    // session, so each block fetches it anew.
    zvr_test::app_session session;
    ASSERT_TRUE(session.start());
    zvr_filebrowserpanel* panel = zvr_filebrowserpanel::instance;
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(pump_until([] { return canvas_width > 0; }));
    // A root drawn after the editor's places, so above them.
    const auto& roots = g_widgetregistry->root_list();
    ASSERT_FALSE(roots.empty());
    EXPECT_EQ(roots.back().get(), static_cast<zvr_widget*>(panel));
    EXPECT_FLOAT_EQ(panel->editor_right, 8.5f);
    EXPECT_FALSE(panel->is_open()) << "closed at the start";
    // The home folder alone is there at first, so the shortcut added below must come back after
    // the restart as the second of two, at index 1.
    ASSERT_EQ(panel->shortcuts.size(), 1u) << "the home folder";
    panel->change_directory(wide);
    panel->add_shortcut(wide);
    panel->detail_slider.setValue(0.75f);
    panel->auto_close_toggle.setValue(0.0f);
    session.close();
  }
  // Read only after the session has closed and gone. The settings come back as text: the toggle's
  // 0.0 is stored as "0".
  EXPECT_EQ(zvr_test::saved_setting("/filebrowser/", "lastpath"), folder);
  EXPECT_EQ(zvr_test::saved_setting("/filebrowser/", "auto_close"), "0");
  {
    zvr_test::app_session session;
    ASSERT_TRUE(session.start());
    zvr_filebrowserpanel* panel = zvr_filebrowserpanel::instance;
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->path_field.text, wide);
    ASSERT_EQ(panel->shortcuts.size(), 2u);
    EXPECT_EQ(panel->shortcuts[1]->entry_path, wide);
    EXPECT_FLOAT_EQ(panel->detail_slider.getValue(), 0.75f);
    // The slider's position is what is restored; the whole-numbered level is derived from it, 0.75
    // giving 2.
    EXPECT_EQ(panel->detail_level(), 2);
    EXPECT_FLOAT_EQ(panel->auto_close_toggle.getValue(), 0.0f);
    session.close();
  }
  EXPECT_EQ(zvr_filebrowserpanel::instance, nullptr);
}

class RealFileBrowser : public zvr_test::real_main_window_test {
 protected:
  void SetUp() override {
    open_main_window({900, 300, 900, 600}, {});
    // A skip or fatal failure inside open_main_window returns only from that function, so SetUp
    // has to look for it before it uses the window.
    if (IsSkipped() || HasFatalFailure()) return;
    manager_ = zvr_trackmanager::instance;
    ASSERT_NE(manager_, nullptr);
    ASSERT_NE(g_layermanager, nullptr);
  }
  // Clears the layers the test placed while the session still stands, then lets the base class
  // take the window down.
  void TearDown() override {
    // GoogleTest runs TearDown after a skipped or failed SetUp too, so either pointer may still be
    // null.
    if (session_ && manager_)
      for (const zvr_wptr<zvr_track>& t : manager_->tracks) {
        t->remove_all_layers();
        t->delete_removed_layers(true);
      }
    real_main_window_test::TearDown();
  }
  // Draws frames until the condition holds. It is tested before each frame, so one that is already
  // true draws nothing; 400 frames with 10 ms pauses give it at least four seconds.
  bool frames_until(const std::function<bool()>& pred, int max_frames = 400) {
    for (int i = 0; i < max_frames; ++i) {
      if (pred()) return true;
      if (!frame()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The loop's last frame came after its last test, so the condition gets one more look.
    return pred();
  }
  zvr_trackmanager* manager_ = nullptr;
};

// The stages build on one another: the listing gives the rows, the clicks select them, the drag
// carries that selection, and the keys rely on the panel having been used.
TEST_F(RealFileBrowser, ThumbnailsShowAndADragOfTwoFilesOntoTheLayersPlacesTwoClips) {
  const std::string folder = fresh_folder("drag");
  const wxString red = write_picture(folder, "red.png", 230, 20, 20);
  const wxString blue = write_picture(folder, "blue.png", 20, 20, 230);
  zvr_filebrowserpanel* panel = zvr_filebrowserpanel::instance;
  ASSERT_NE(panel, nullptr);
  // The panel is called from outside a frame here, so the GL context is made current by hand for
  // any GL work this leads to.
  canvas_->SetCurrent(*session_->app().get_glcontext());
  // Pulled open as the grip would, wide enough for thumbnails, at the largest level.
  panel->box.x2 = panel->resize_pivot.transX = 5.0f;
  panel->detail_slider.setValue(1.0f);
  panel->change_directory(wxString::FromUTF8(folder.c_str()));
  ASSERT_TRUE(frames_until([&] {
    const zvr_filebrowseritem* r = row_of(red);
    const zvr_filebrowseritem* b = row_of(blue);
    return r && b && r->thumbnail_texture && b->thumbnail_texture;
  })) << "both rows listed, probed and given their thumbnails";
  // A thumbnail may arrive after its row was drawn, so one more frame puts it on screen before the
  // capture.
  ASSERT_TRUE(frame());
  // These references are used through to the drag, which relies on the rows staying the same
  // objects while the folder does not change.
  zvr_filebrowseritem& red_row = *row_of(red);
  zvr_filebrowseritem& blue_row = *row_of(blue);
  EXPECT_EQ(red_row.media_line, "64x48 / png");

  // The thumbnail at the row's right end shows the picture (under the grey tint).
  wxImage picture;
  std::string why;
  ASSERT_TRUE(zvr_test::capture_window(canvas_->GetXWindow(), picture, why)) << why;
  const t_rect4f r = red_row.screen_rect;
  // The thumbnail is 4:3 with 8 pixels free above and below and 4 at the right. A row 64 high
  // gives h = 48 and w = 64, so the sampled centre lies 36 pixels left of the row's right edge.
  const float h = r.y2 - r.y1 - 16.0f, w = h * 4.0f / 3.0f;
  const zvr_test::t_rgb seen = zvr_test::pixel(picture, static_cast<int>(r.x2 - 4.0f - w / 2.0f),
                                               picture.GetHeight() - 1 - static_cast<int>(r.y1 + 8.0f + h / 2.0f));
  // The file holds 230, 20, 20. The blue picture shown here by mistake would fail these bounds.
  EXPECT_GT(seen[0], 80) << "red under the tint";
  EXPECT_LT(seen[2], 40);

  // The three detail levels: rows of one unit, 0.5625 and a quarter of one.
  const float unit = static_cast<float>(canvas_width) / 17.0f;
  EXPECT_NEAR(r.y2 - r.y1, unit, 1.5f);
  // The value 1.0 comes last so that the rows are back at full height for the clicks below.
  for (const auto& [value, height] : {std::pair<float, float>{0.5f, 0.5625f}, {0.0f, 0.25f}, {1.0f, 1.0f}}) {
    panel->detail_slider.setValue(value);
    // The row's rectangle follows the slider only once a frame has been drawn.
    ASSERT_TRUE(frame());
    EXPECT_NEAR(red_row.screen_rect.y2 - red_row.screen_rect.y1, height * unit, 1.5f) << value;
  }

  // A click on one row, a Shift-click on the other: both selected.
  ASSERT_TRUE(move_to(screen_point_of(red_row, 0.3f)));
  ASSERT_TRUE(real({"click", "1"}, [&] { return panel->selection.size() == 1; }));
  ASSERT_TRUE(frame());
  std::this_thread::sleep_for(std::chrono::milliseconds(700));  // no double click
  ASSERT_TRUE(move_to(screen_point_of(blue_row, 0.3f)));
  // Shift is held down before the click arrives and let go after it was seen.
  ASSERT_TRUE(real({"keydown", "shift"}, [] { return wxGetKeyState(WXK_SHIFT); }));
  // Kept in a variable instead of asserted at once: a failed ASSERT would leave the test with
  // Shift still held down on the display.
  const bool both = real({"click", "1"}, [&] { return panel->selection.size() == 2; });
  ASSERT_TRUE(real({"keyup", "shift"}, [] { return !wxGetKeyState(WXK_SHIFT); }));
  ASSERT_TRUE(both);
  ASSERT_TRUE(frame());
  std::this_thread::sleep_for(std::chrono::milliseconds(700));

  // Pressed on a row, carried over the layer panel, let go there.
  wxPoint target;
  ASSERT_TRUE(bare_point_of(*g_layermanager, {0.9f, 0.8f, 0.95f, 0.7f, 0.6f}, {0.5f, 0.3f, 0.7f, 0.1f, 0.9f}, target));
  // A negative active_track turns into a huge index, for which at() throws instead of reading
  // outside the list.
  zvr_track& track = *manager_->tracks.at(static_cast<size_t>(manager_->active_track));
  // A clip already here would let the wait after the drop count something that was not dragged.
  ASSERT_FALSE(track.layers[0]);
  // The pressed row is part of the selection, so the drag takes both files along.
  const wxPoint from = screen_point_of(red_row, 0.3f);
  ASSERT_TRUE(move_to(from));
  ASSERT_TRUE(real({"mousedown", "1"}, [] { return g_widgetregistry->active_widget.get() != nullptr; }));
  ASSERT_TRUE(frame());
  // The way is made in two moves with a frame after each, so the program sees the pointer travel
  // while the button is down.
  ASSERT_TRUE(move_to(wxPoint((from.x + target.x) / 2, (from.y + target.y) / 2)) && frame());
  ASSERT_TRUE(move_to(target) && frame() && frame());
  ASSERT_TRUE(real({"mouseup", "1"}, [&] { return track.layers.size() > 1 && track.layers[0] && track.layers[1]; }));
  // A set leaves open which layer took which file, yet two clips of the same file would shrink to
  // one entry and fail.
  std::set<wxString> placed;
  for (const zvr_wptr<zvr_layer>& l : track.layers)
    if (l && l->clip && l->clip->media) placed.insert(l->clip->media->filename.GetFullPath());
  EXPECT_EQ(placed, (std::set<wxString>{red, blue})) << "one clip per dragged file";
  EXPECT_TRUE(wxFileExists(red) && wxFileExists(blue)) << "the files stay";

  // The panel holds the keys since its rows were used: Up moves the cursor
  // and selects its entry alone, Escape closes the panel.
  const int before = panel->cursor;
  // Up stops at 0: a cursor at 3 goes to 2, one at 0 stays.
  ASSERT_TRUE(keys({{"Up", true}, {"Up", false}}, [&] { return panel->cursor == std::max(before - 1, 0); }));
  // From 2 the cursor lands on 1 and one entry is selected. From 1 or 0 it ends at 0, where
  // nothing is selected.
  EXPECT_EQ(panel->selection.size(), before > 1 ? 1u : 0u);
  ASSERT_TRUE(keys({{"Escape", true}, {"Escape", false}}, [&] { return !panel->is_open(); }));
}

}  // namespace

namespace {

TEST_F(RealFileBrowser, ItsPathFieldFollowsTheFolderAsLargeAsTheShortcuts) {
  const std::string folder = fresh_folder("order");
  for (const char* sub : {"gamma", "beta"}) wxFileName::Mkdir(wxString::FromUTF8((folder + "/" + sub).c_str()));
  zvr_filebrowserpanel* panel = zvr_filebrowserpanel::instance;
  ASSERT_NE(panel, nullptr);
  canvas_->SetCurrent(*session_->app().get_glcontext());
  panel->box.x2 = panel->resize_pivot.transX = 5.0f;  // pulled open as the grip would
  const wxString base = wxString::FromUTF8(folder.c_str());
  panel->change_directory(base);
  // Waits for the whole listing, as a row still to come could shift this one before the click.
  ASSERT_TRUE(frames_until([&] { return panel->listing_complete() && row_of(base + "/beta"); }));

  // A double click on a folder's row opens it: the path field shows where the browser is.
  ASSERT_TRUE(frame());
  ASSERT_TRUE(move_to(screen_point_of(*row_of(base + "/beta"), 0.3f)) && frame() && frame());
  // Both clicks go out in one command, 60 ms apart, so they count as a double click.
  ASSERT_TRUE(real({"click", "--repeat", "2", "--delay", "60", "1"},
                   [&] { return panel->path_field.text == base + "/beta"; }));
  ASSERT_TRUE(frame());
  wxImage picture;
  std::string why;
  ASSERT_TRUE(zvr_test::capture_window(canvas_->GetXWindow(), picture, why)) << why;
  // Its text is as tall as the home shortcut's above it, not a smaller line under it.
  const auto text_height = [&](const zvr_widget& w) {
    const t_rect4f r = w.screen_rect;
    // Start values that any bright pixel replaces. With none found the height is negative, -600
    // for a picture 600 high.
    int top = picture.GetHeight(), bottom = -1;
    for (int y = static_cast<int>(r.y1) - 6; y <= static_cast<int>(r.y2) + 6; ++y)
      for (int x = static_cast<int>(r.x1); x < static_cast<int>(r.x1 + 0.5f * (r.x2 - r.x1)); ++x) {
        const zvr_test::t_rgb c = zvr_test::pixel(picture, x, picture.GetHeight() - 1 - y);
        // Only near-white pixels count as text; a coloured or darker one fails in at least one
        // channel.
        if (c[0] > 170 && c[1] > 170 && c[2] > 170) {
          // As y counts upwards, top ends up as the lower edge on screen. The height is
          // unaffected: bright lines from 100 to 113 give 14.
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
    return bottom - top + 1;
  };
  ASSERT_FALSE(panel->shortcuts.empty());
  const int shortcut_text = text_height(*panel->shortcuts.front());
  // Without this check an undrawn shortcut would give a negative height, and the comparison below
  // would pass for nearly any path field.
  ASSERT_GT(shortcut_text, 5) << "the shortcut's name is drawn";
  // One pixel less is allowed, as different letters may differ in height: a shortcut of 14 asks
  // for at least 13.
  EXPECT_GE(text_height(panel->path_field), shortcut_text - 1);
}

}  // namespace
