// Rich text launched from a preload place in the running program: every
// launch shows a copy of its own, so the place's editor, a bank loaded over
// the place and a peer's "settext" to one layer leave the other pictures as
// they are.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/toplevel.h>

#include "../media/rich_text_documents.h"
#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "app/render.h"
#include "clips/clip.h"
#include "core/modal_answers.h"
#include "media/globalmediacache.h"
#include "media/rich_text_editor.h"
#include "media/rich_text_media.h"
#include "output_pictures.h"
#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "program_test.h"
#include "show/layer.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"

namespace {

using t_rgb = std::array<int, 3>;
constexpr int k_w = 320, k_h = 180;
const t_rgb k_blue = {30, 90, 200};
const t_rgb k_green = {40, 170, 60};
const t_rgb k_red = {200, 40, 30};

class RichTextLaunchProgram : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
    start_program_with_osc(k_w, k_h);
  }

  // Place 1 of the bank holds a rich-text medium on this background.
  zvr_cachedrichtext* fill_place(const t_rgb& background) {
    make_current();
    auto* medium =
        dynamic_cast<zvr_cachedrichtext*>(g_globalmediacache->get_media(_("New Richtext Do Not Show Dialog")));
    if (!medium) return nullptr;
    medium->set_background(wxColour(background[0], background[1], background[2], 255));
    medium->set_rich_text(zvr_rttest::document({"x"}, *wxWHITE));
    zvr_preloadclip* place = zvr_preloadbank::instance->get_clip(0).get();
    if (!place) return nullptr;
    place->set_media(medium, true);
    return medium;
  }
  // The clip of slot `slot` of the first track; null when none.
  static zvr_clip* layer_clip(int slot) {
    zvr_track* t = zvr_trackmanager::instance->tracks[0].get();
    if (!t || static_cast<std::size_t>(slot) >= t->layers.size()) return nullptr;
    zvr_layer* l = t->layers[static_cast<std::size_t>(slot)].get();
    return l ? l->clip.get() : nullptr;
  }
  static zvr_cachedrichtext* layer_text(int slot) {
    zvr_clip* c = layer_clip(slot);
    return c ? dynamic_cast<zvr_cachedrichtext*>(c->media) : nullptr;
  }
  bool launch(int slot) {
    return send_osc("/zvr/preload/1/add f 0") && frames_until([&] { return layer_text(slot) != nullptr; });
  }
  // Output pixels near the colour.
  int output_pixels_near(const t_rgb& colour) {
    make_current();
    const std::vector<uint8_t> rgba = zvr_test::read_texture_rgba(g_render->output_texture, k_w, k_h);
    int n = 0;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
      if (near_rgb({rgba[i], rgba[i + 1], rgba[i + 2]}, colour, 40)) ++n;
    return n;
  }
  void press(wxWindow& window, int id) {
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(window.FindWindow(id));
    window.ProcessWindowEvent(click);
  }
};

TEST_F(RichTextLaunchProgram, TwoLaunchesAreTwoCopiesAndThePlacesEditorChangesNoLiveLayer) {
  zvr_cachedrichtext* place_medium = fill_place(k_blue);
  ASSERT_NE(place_medium, nullptr);
  ASSERT_TRUE(launch(0));
  ASSERT_TRUE(launch(1));
  zvr_cachedrichtext* first = layer_text(0);
  zvr_cachedrichtext* second = layer_text(1);
  EXPECT_NE(first, place_medium);
  EXPECT_NE(second, place_medium);
  EXPECT_NE(first, second);
  EXPECT_NE(first->filename.GetFullPath().utf8_string(), place_medium->filename.GetFullPath().utf8_string()) << "clipinfo names one medium";
  EXPECT_EQ(first->get_rich_text().utf8_string(), place_medium->get_rich_text().utf8_string());
  EXPECT_EQ(second->get_background(), place_medium->get_background());
  ASSERT_TRUE(frames_until([&] { return near_rgb(output_centre(), k_blue); }));

  // The place's editor, as a double click on the place opens it: the
  // preset and Apply make the place's picture white on black.
  place_medium->mouse_event(0.5f, 0.5f, 2);
  zvr_dialog_richtexteditor* editor = place_medium->get_editor();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->IsShown());
  press(*editor, zvr_dialog_richtexteditor::id_white_on_black);
  press(*editor, wxID_OK);
  EXPECT_EQ(place_medium->get_background(), wxColour(0, 0, 0, 255));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame());
  EXPECT_TRUE(near_rgb(output_centre(), k_blue)) << output_centre()[0] << " " << output_centre()[1];
  EXPECT_EQ(first->get_background(), wxColour(k_blue[0], k_blue[1], k_blue[2], 255));
  EXPECT_EQ(second->get_background(), wxColour(k_blue[0], k_blue[1], k_blue[2], 255));
}

TEST_F(RichTextLaunchProgram, ABankLoadedWithTheSameMediumLeavesTheLiveLayer) {
  zvr_cachedrichtext* place_medium = fill_place(k_red);
  ASSERT_NE(place_medium, nullptr);
  const wxString bank = wxString::FromUTF8(zvr_test::scratch_directory()) + "red.zvrpreload";
  ASSERT_TRUE(zvr_preloadbank::instance->save_file(wxFileName(bank)));
  place_medium->set_background(wxColour(k_green[0], k_green[1], k_green[2], 255));
  place_medium->render();
  ASSERT_TRUE(launch(0));
  ASSERT_TRUE(frames_until([&] { return near_rgb(output_centre(), k_green); }));

  zvr_modal_answers::queue_file(bank);
  wxCommandEvent load(wxEVT_MENU, zvr_menu_id::load_preload);
  session_->app().main_frame()->ProcessWindowEvent(load);
  ASSERT_TRUE(frames_until([&] {
    zvr_preloadclip* place = zvr_preloadbank::instance->get_clip(0).get();
    return place && place->media == place_medium &&
           place_medium->get_background() == wxColour(k_red[0], k_red[1], k_red[2], 255);
  })) << "the bank's place takes its medium of that name again";
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame());
  EXPECT_TRUE(near_rgb(output_centre(), k_green)) << output_centre()[0] << " " << output_centre()[1];
  ASSERT_NE(layer_text(0), nullptr);
  EXPECT_NE(layer_text(0), place_medium);
}

// "settext" from a peer reaches the launched layer it names, with and
// without a message id; it changes neither the place nor the other launch.
// The command sends no reply.
TEST_F(RichTextLaunchProgram, SettextOverOscChangesTheNamedLiveLayer) {
  zvr_cachedrichtext* place_medium = fill_place({255, 255, 255});
  ASSERT_NE(place_medium, nullptr);
  ASSERT_TRUE(launch(0));
  ASSERT_TRUE(launch(1));
  const std::string place_text = place_medium->get_rich_text().utf8_string();

  const auto big = [](const wxColour& colour) {
    return std::string(zvr_rttest::document({"MMMMMM"}, colour, wxString(), 60).utf8_str());
  };
  ASSERT_TRUE(send_osc("/zvr/track/1/layer/2/clip/media ss settext '" + big(wxColour(k_red[0], k_red[1], k_red[2])) +
                       "'"));
  EXPECT_TRUE(frames_until([&] { return output_pixels_near(k_red) > 2000; })) << output_pixels_near(k_red);
  const wxColour blue(k_blue[0], k_blue[1], k_blue[2]);
  ASSERT_TRUE(send_osc("/zvr/track/1/layer/2/clip/media sss MSGID12 settext '" + big(blue) + "'"));
  EXPECT_TRUE(frames_until([&] { return output_pixels_near(k_blue) > 2000; })) << output_pixels_near(k_blue);
  EXPECT_EQ(output_pixels_near(k_red), 0);
  EXPECT_EQ(place_medium->get_rich_text().utf8_string(), place_text);
  EXPECT_EQ(layer_text(0)->get_rich_text().utf8_string(), place_text);
}

// A launch's copy goes with its last clip: a place launched again and again
// keeps no medium, editor window or picture per launch. The copy a layer
// hands back to its place ("Copy to Preload") stays, as the place's medium.
TEST_F(RichTextLaunchProgram, ALaunchsCopyGoesWithItsLastClip) {
  const auto rich_media = [] {
    std::lock_guard<std::recursive_mutex> lock(zvr_globalmediacache::media_map_mutex());
    int n = 0;
    for (const auto& entry : zvr_globalmediacache::media_map())
      if (dynamic_cast<zvr_cachedrichtext*>(entry.second)) ++n;
    return n;
  };
  const auto editor_windows = [] {
    int n = 0;
    for (wxWindow* w : wxTopLevelWindows)
      if (dynamic_cast<zvr_dialog_richtexteditor*>(w) && !w->IsBeingDeleted()) ++n;
    return n;
  };
  zvr_cachedrichtext* place_medium = fill_place(k_blue);
  ASSERT_NE(place_medium, nullptr);
  const int media_before = rich_media(), windows_before = editor_windows();
  for (int slot = 0; slot < 3; ++slot) ASSERT_TRUE(launch(slot));
  EXPECT_EQ(rich_media(), media_before + 3);
  EXPECT_EQ(editor_windows(), windows_before + 3);
  // The first layer's "Copy to Preload": the place takes that copy.
  zvr_cachedrichtext* handed_back = layer_text(0);
  zvr_trackmanager::instance->tracks[0]->layers[0]->child_changed(11.0f, 0.0f, 0.0f, 1.0f);
  ASSERT_EQ(zvr_preloadbank::instance->get_clip(0)->media, handed_back);

  for (const zvr_wptr<zvr_track>& t : zvr_trackmanager::instance->tracks) {
    t->remove_all_layers();
    t->delete_removed_layers(true);
  }
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(frame());
  EXPECT_EQ(zvr_preloadbank::instance->get_clip(0)->media, handed_back);
  EXPECT_EQ(rich_media(), media_before + 1) << "the copy the place took back stays, the others go";
  EXPECT_EQ(editor_windows(), windows_before + 1);
  EXPECT_EQ(handed_back->get_rich_text().utf8_string(), place_medium->get_rich_text().utf8_string());

  // It launches as before, onto a copy of its own.
  ASSERT_TRUE(launch(0));
  EXPECT_NE(layer_text(0), handed_back);
  EXPECT_TRUE(frames_until([&] { return near_rgb(output_centre(), k_blue); }));
}

}  // namespace
