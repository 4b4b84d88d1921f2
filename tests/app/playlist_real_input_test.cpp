// The running program's playlist under real input (xdotool): its grid is
// drawn, the wheel scrolls it (Shift sideways), Alt with the wheel zooms it,
// a click on the play button runs one cue, and a click on the cue number
// asks which cue to go to.
#include <gtest/gtest.h>

#include <wx/defs.h>
#include <wx/filename.h>
#include <wx/image.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/gl_canvas.h"
#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "core/config.h"
#include "core/singleton.h"
#include "io/io_timer.h"
#include "controls/control_drawing.h"
#include "core/matrix_stack.h"
#include "core/modal_answers.h"
#include "output_pictures.h"
#include "playlist/playlist.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "widgets/widget_registry.h"
#include "playlist_stand.h"
#include "real_playlist_stand.h"
#include "test_environment.h"
#include "widgets/widget_resolver_links.h"

namespace {

using zvr_test::pump_events;

class RealPlaylistInput : public zvr_test::real_playlist_stand_test {
 protected:
  void SetUp() override {
    open_playlist_stand();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(frame());
    ASSERT_TRUE(frame());  // drawn, so the pointer finds it
    canvas_->SetFocus();
    pump_events(50);
  }
  // The pointer over the widget, then a frame so the playlist knows it is hovered.
  bool point_at(const zvr_widget& w, float fx = 0.5f, float fy = 0.5f) {
    if (!move_to(screen_point_of(w, fx, fy))) return false;
    return frame() && frame();
  }
  // Real wheel notches (4 up, 5 down), with a key held when asked.
  bool wheel(const char* button, const char* key, const std::function<bool()>& delivered) {
    if (key) return real({"keydown", key, "click", button, "keyup", key}, delivered);
    return real({"click", button}, delivered);
  }
};

TEST_F(RealPlaylistInput, GridIsDrawn) {
  wxImage picture;
  std::string why;
  ASSERT_TRUE(zvr_test::capture_window(canvas_->GetXWindow(), picture, why)) << why;
  const auto at = [&](const zvr_widget& w, float fx, float fy) {
    const int x = static_cast<int>(w.screen_rect.x1 + fx * (w.screen_rect.x2 - w.screen_rect.x1));
    const int y = static_cast<int>(w.screen_rect.y1 + fy * (w.screen_rect.y2 - w.screen_rect.y1));
    return zvr_test::pixel(picture, x, picture.GetHeight() - 1 - y);
  };
  ASSERT_GT(grid().screen_rect.x2 - grid().screen_rect.x1, 100.0f);
  ASSERT_GT(grid().screen_rect.y2 - grid().screen_rect.y1, 100.0f);
  // The strip's grey along the top, the playlist's dark grey beside the transport.
  EXPECT_TRUE(zvr_test::near(at(playlist_->rehearsal_label, 0.8f, 0.5f), {115, 115, 115}, 4));
  EXPECT_TRUE(zvr_test::near(at(*playlist_, 0.02f, 0.3f), {38, 38, 38}, 4));
  // The grid shows its rows: the first row comment's grey differs from the playlist's.
  const zvr_widget& first_comment = *grid().row_comments.front();
  EXPECT_FALSE(zvr_test::near(at(first_comment, 0.9f, 0.5f), {38, 38, 38}, 4));
}

TEST_F(RealPlaylistInput, WheelScrollsAndAltWheelZooms) {
  ASSERT_TRUE(point_at(grid()));
  ASSERT_FLOAT_EQ(playlist_->vertical_scroll.getValue(), 1.0f);
  // One row a notch: 1/20 of the scroll range.
  ASSERT_TRUE(wheel("5", nullptr, [this] { return playlist_->vertical_scroll.getValue() < 1.0f; }));
  EXPECT_NEAR(playlist_->vertical_scroll.getValue(), 0.95f, 1e-4f);
  ASSERT_TRUE(wheel("4", nullptr, [this] { return playlist_->vertical_scroll.getValue() > 0.97f; }));
  EXPECT_FLOAT_EQ(playlist_->vertical_scroll.getValue(), 1.0f);

  // Shift: a column a notch.
  ASSERT_TRUE(wheel("4", "shift", [this] { return playlist_->horizontal_scroll.getValue() > 0.0f; }));
  EXPECT_NEAR(playlist_->horizontal_scroll.getValue(), 1.0f / 3.0f, 1e-4f);
  EXPECT_FLOAT_EQ(playlist_->vertical_scroll.getValue(), 1.0f);

  // Alt: the zoom, and the next frame's grid grows by it.
  ASSERT_TRUE(frame());
  const float width_before = grid().box.x2;
  const float zoom_before = playlist_->zoom_slider.getValue();
  ASSERT_TRUE(wheel("5", "alt", [&] { return playlist_->zoom_slider.getValue() < zoom_before; }));
  EXPECT_NEAR(playlist_->zoom_slider.getValue(), zoom_before - 0.01f, 1e-4f);
  EXPECT_FLOAT_EQ(playlist_->vertical_scroll.getValue(), 1.0f);
  ASSERT_TRUE(frame());
  EXPECT_NEAR(grid().box.x2, width_before * zoom_before / playlist_->zoom_slider.getValue(), 0.01f);
}

TEST_F(RealPlaylistInput, WheelLeavesTheGridOverTheBottomBarAndOnAnotherTab) {
  // Over the bottom bar's row the playlist does not scroll.
  ASSERT_TRUE(point_at(playlist_->horizontal_scroll, 0.5f, 0.5f));
  ASSERT_TRUE(wheel("5", nullptr, [] { return true; }));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());
  EXPECT_FLOAT_EQ(playlist_->vertical_scroll.getValue(), 1.0f);

  // Another page of the show editor shown: nothing either.
  playlist_->editor_links.playlist_page_shown = [] { return false; };
  ASSERT_TRUE(point_at(grid()));
  ASSERT_TRUE(wheel("5", nullptr, [] { return true; }));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());
  EXPECT_FLOAT_EQ(playlist_->vertical_scroll.getValue(), 1.0f);
  playlist_->editor_links.playlist_page_shown = nullptr;
  ASSERT_TRUE(wheel("5", nullptr, [this] { return playlist_->vertical_scroll.getValue() < 1.0f; }));
}

TEST_F(RealPlaylistInput, PlayClickRunsOneCueAndTheCueNumberAsksWhereToGo) {
  ASSERT_TRUE(point_at(playlist_->play_button));
  ASSERT_TRUE(real({"click", "1"}, [this] { return grid().current_cue == 1; }));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());
  EXPECT_EQ(grid().current_cue, 1);

  grid().row_comments[6]->text = "Intro";
  zvr_modal_answers::queue_result(wxID_OK);
  zvr_modal_answers::queue_file("Intro");
  ASSERT_TRUE(point_at(playlist_->cue_number_button));
  ASSERT_TRUE(real({"click", "1"}, [this] { return grid().current_cue == 7; }));
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u);
  ASSERT_TRUE(frame());
  EXPECT_EQ(playlist_->cue_number_button.text, "8");
}

// File > Copy and Paste by their keys: a click picks the cell, Ctrl+C copies
// it, a click on another cell and Ctrl+V put its settings there.
TEST_F(RealPlaylistInput, CtrlCAndCtrlVCopyAClickedCellOntoAnother) {
  zvr_playlistitem& source = *grid().get_item(0, 1);
  zvr_playlistitem& target = *grid().get_item(1, 3);
  source.set_type(playlistitem_send_dmx);
  source.DMXChannel = 12;
  source.DMXValue = 200;
  ASSERT_NE(target.Type, playlistitem_send_dmx);
  ASSERT_TRUE(frame());
  const auto click = [this](zvr_playlistitem& cell) {
    return move_to(screen_point_of(cell, 0.5f, 0.5f)) && frame() &&
           real({"click", "1"}, [&] { return g_widgetregistry->pressed_widget.get() == &cell; }) && frame();
  };
  ASSERT_TRUE(click(source));
  ASSERT_TRUE(chord({"Control_L", "c"}, [&] { return g_widgetregistry->copy_source.get() == &source; }));
  ASSERT_TRUE(click(target));
  ASSERT_TRUE(chord({"Control_L", "v"}, [&] { return target.Type == playlistitem_send_dmx; }));
  EXPECT_EQ(target.DMXChannel, 12);
  EXPECT_EQ(target.DMXValue, 200);
  EXPECT_EQ(source.Type, playlistitem_send_dmx) << "a copy, not a cut";
}

// A click on the "Rehearsal Mode" strip turns rehearsal mode on, the next
// one off again; the switch beside it toggles it too.
TEST_F(RealPlaylistInput, TheRehearsalModeStripTogglesRehearsalModeByAClick) {
  const auto on = [this] { return playlist_->rehearsal_switch.getValue() > 0.5f; };
  ASSERT_FALSE(on());
  ASSERT_TRUE(point_at(playlist_->rehearsal_label, 0.3f));
  ASSERT_TRUE(real({"click", "1"}, on)) << "a click on the strip";
  // Elsewhere on the strip: at the same place the toolkit would take the
  // two clicks for a double click.
  ASSERT_TRUE(point_at(playlist_->rehearsal_label, 0.6f));
  ASSERT_TRUE(real({"click", "1"}, [&] { return !on(); })) << "a second click";
  ASSERT_TRUE(point_at(playlist_->rehearsal_switch));
  ASSERT_TRUE(real({"click", "1"}, on)) << "a click on the switch";
  ASSERT_TRUE(frame());
  EXPECT_TRUE(on());
}

// While a time warp runs the playlist's clock displays show its date and
// time; stopped from the menu or run to its end, they show the cues again.
TEST_F(RealPlaylistInput, TheClockDisplaysGoBackToTheCuesAfterATimeWarp) {
  const struct {
    const char* why;
    const char* steptype;
    bool stop_from_menu;
  } cases[] = {
      {"stopped from the menu", "0", true},
      {"ended after its one real second", "1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    {
      SingletonAccessor<zvr_config> cfg;
      cfg->set_int("/io/dialog_timewarp", "steptype", std::atoi(c.steptype));
      cfg->set_string("/io/dialog_timewarp", "stepcount", "1");
      cfg->set_string("/io/dialog_timewarp", "warpspeed", "100.0");
    }
    wxFrame* window = session_->app().main_frame();
    wxCommandEvent run(wxEVT_MENU, zvr_menu_id::run_time_warp);
    window->ProcessWindowEvent(run);
    ASSERT_TRUE(zvr_iotimer::warp_running());
    ASSERT_TRUE(frame() && frame());
    const wxString warped_date = playlist_->running_cue_time.text;
    const wxString warped_time = playlist_->next_cue_time.text;
    EXPECT_EQ(warped_date, zvr_iotimer::warp_date_text);
    EXPECT_FALSE(warped_time.empty()) << "the warped time shows";
    if (c.stop_from_menu) {
      wxCommandEvent stop(wxEVT_MENU, zvr_menu_id::stop_time_warp);
      window->ProcessWindowEvent(stop);
    } else {
      for (int i = 0; i < 40 && zvr_iotimer::warp_running(); ++i) ASSERT_TRUE(frame(100.0));
    }
    ASSERT_FALSE(zvr_iotimer::warp_running());
    ASSERT_TRUE(frame() && frame());
    EXPECT_NE(playlist_->running_cue_time.text, warped_date);
    EXPECT_NE(playlist_->next_cue_time.text, warped_time);
  }
}

// A loaded playlist of a 3 x 8 and a 2 x 6 container: the next-container
// command puts the second on the grid, where the pointer picks its cells,
// Ctrl+C and Ctrl+V copy one onto another and Play plays its cue; the
// first-container command brings the first back.
TEST_F(RealPlaylistInput, ALoadedPlaylistsSecondContainerIsReachedAndTakesTheCopyThePasteAndThePlay) {
  playlist_->add_container();
  ASSERT_EQ(playlist_->containers.size(), 2u);
  playlist_->containers[0]->resize(3, 8);
  playlist_->containers[1]->resize(2, 6);
  {
    zvr_playlistitem& marked = *playlist_->containers[1]->get_item(0, 1);
    marked.set_type(playlistitem_send_dmx);
    marked.DMXChannel = 7;
    marked.DMXValue = 99;
  }
  const wxString file = wxString::FromUTF8((zvr_test::scratch_directory() + "/two-containers.zvrplaylist").c_str());
  ASSERT_TRUE(playlist_->save_file(wxFileName(file)));
  playlist_->containers[1]->resize(1, 1);
  ASSERT_TRUE(playlist_->load_file(wxFileName(file)));
  ASSERT_EQ(playlist_->containers.size(), 2u);
  zvr_playlistcontainer& first = *playlist_->containers[0];
  zvr_playlistcontainer& second = *playlist_->containers[1];
  ASSERT_EQ(first.column_count(), 3);
  ASSERT_EQ(first.cue_count(), 8);
  ASSERT_EQ(second.column_count(), 2);
  ASSERT_EQ(second.cue_count(), 6);
  ASSERT_EQ(playlist_->active_container, 0);
  ASSERT_TRUE(frame() && frame());

  const auto click = [this](zvr_playlistitem& cell) {
    return move_to(screen_point_of(cell, 0.5f, 0.5f)) && frame() &&
           real({"click", "1"}, [&] { return g_widgetregistry->pressed_widget.get() == &cell; }) && frame();
  };
  playlist_->child_changed(static_cast<float>(zvr_playlist::id_next_container), 0.0f, 0.0f, 1.0f);
  ASSERT_EQ(playlist_->active_container, 1);
  ASSERT_TRUE(frame() && frame());
  zvr_playlistitem& source = *second.get_item(0, 1);
  zvr_playlistitem& target = *second.get_item(1, 3);
  ASSERT_EQ(source.Type, playlistitem_send_dmx) << "the file's cell";
  const int grid_left = static_cast<int>(playlist_->screen_rect.x1);
  EXPECT_GE(source.screen_rect.x1, grid_left) << "the second container's cells are on the grid";
  EXPECT_LT(source.screen_rect.x2, playlist_->vertical_scroll.screen_rect.x1);

  ASSERT_TRUE(click(source));
  ASSERT_TRUE(chord({"Control_L", "c"}, [&] { return g_widgetregistry->copy_source.get() == &source; }));
  ASSERT_TRUE(click(target));
  ASSERT_TRUE(chord({"Control_L", "v"}, [&] { return target.Type == playlistitem_send_dmx; }));
  EXPECT_EQ(target.DMXChannel, 7);
  EXPECT_EQ(target.DMXValue, 99);

  // The transport acts on the container on the grid.
  const int32_t first_cue = first.current_cue;
  ASSERT_TRUE(point_at(playlist_->play_button));
  const int32_t before = second.current_cue;
  ASSERT_TRUE(real({"click", "1"}, [&] { return second.current_cue != before; })) << "Play plays the second";
  EXPECT_EQ(first.current_cue, first_cue);

  playlist_->child_changed(static_cast<float>(zvr_playlist::id_first_container), 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(playlist_->active_container, 0);
  ASSERT_TRUE(frame() && frame());
  zvr_playlistitem& back = *first.get_item(1, 1);
  ASSERT_TRUE(click(back)) << "the first container is on the grid again";
}

}  // namespace
