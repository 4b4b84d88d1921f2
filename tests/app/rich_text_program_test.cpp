// A rich-text medium in the running program: the factory makes it, a clip
// shows it on the output, and the clip's XML brings it back, as a show saved
// and opened in a later run does, with its width, background and document.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <fstream>
#include <string>

#include <tinyxml.h>
#include <wx/app.h>
#include <wx/intl.h>
#include <wx/toplevel.h>

#include "../media/rich_text_documents.h"
#include "clips/clip.h"
#include "log_capture.h"
#include "media/globalmediacache.h"
#include "media/rich_text_editor.h"
#include "media/rich_text_media.h"
#include "media/rich_text_renderer.h"
#include "process_memory.h"
#include "program_test.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"

namespace {

using t_rgb = std::array<int, 3>;

// Fixture for a rich-text medium on a 320 by 180 output. It owns the clip a test puts on a track,
// so a test hands the track manager only a zvr_wptr made from the raw pointer, and the clip has to
// outlive the layers that show it.
class RichTextProgram : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    // GTEST_SKIP returns from SetUp, so without a display the program is not started.
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    start_program(320, 180);
  }
  void drop_test_objects() override { clip_.reset(); }
  static bool near(const t_rgb& a, const t_rgb& b) { return near_rgb(a, b); }
  // Counts the renderer dialogs among the toolkit's top-level windows. wxWidgets defers the
  // deletion of a destroyed top-level window to idle time, so the tests pump events before they
  // expect 0 here.
  static int renderer_windows() {
    int count = 0;
    for (wxWindow* w : wxTopLevelWindows)
      if (dynamic_cast<zvr_dialog_richtextrenderer*>(w)) ++count;
    return count;
  }

  std::unique_ptr<zvr_clip> clip_;
};

TEST_F(RichTextProgram, AClipShowsTheMediumAndItsXmlBringsItBackInALaterRun) {
  make_current();
  auto* medium =
      dynamic_cast<zvr_cachedrichtext*>(g_globalmediacache->get_media(_("New Richtext Do Not Show Dialog")));
  ASSERT_NE(medium, nullptr) << "the start-up installs the rich-text kind";
  ASSERT_NE(medium->get_editor(), nullptr);
  EXPECT_FALSE(medium->get_editor()->IsShown());
  EXPECT_EQ(medium->get_editor()->GetParent(), wxTheApp->GetTopWindow());
  medium->set_render_width(360);
  medium->set_background(wxColour(30, 90, 200, 255));
  medium->set_rich_text(zvr_rttest::document({"On the output"}, *wxWHITE));
  // Read back from the medium instead of kept from the call above, so the comparison after loading
  // is between two strings that the medium itself gave out.
  const wxString document = medium->get_rich_text();
  zvr_test::pump_events(30);
  EXPECT_EQ(renderer_windows(), 0);

  clip_ = std::make_unique<zvr_clip>();
  clip_->set_media(medium, true);
  ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clip_.get()), 0, 0));
  const t_rgb blue = {30, 90, 200};
  ASSERT_TRUE(frames_until([&] { return near(output_centre(), blue); }))
      << output_centre()[0] << " " << output_centre()[1] << " " << output_centre()[2];

  TiXmlElement saved("Clips");
  // The XML stays in memory: clip_element points into saved, which therefore has to live until
  // load_xml below has read it.
  clip_->save_xml(&saved);
  const TiXmlElement* clip_element = saved.FirstChildElement("Clip");
  ASSERT_NE(clip_element, nullptr);
  // The layers go first, then the clip they were showing, then the medium that the clip was using.
  for (const zvr_wptr<zvr_track>& t : zvr_trackmanager::instance->tracks) {
    t->remove_all_layers();
    t->delete_removed_layers(true);
  }
  clip_.reset();

  // A later run has no such medium until the show's clip asks for it.
  make_current();
  {
    // As the program deletes a medium: under the map and use locks, which
    // keep the frame-cache loader's pass away from it.
    std::lock_guard<std::recursive_mutex> map_lock(zvr_globalmediacache::media_map_mutex());
    std::lock_guard<std::recursive_mutex> use_lock(zvr_globalmediacache::media_use_mutex());
    auto& map = zvr_globalmediacache::media_map();
    // Drops each entry that points at this medium, whatever its key. Erasing invalidates the
    // iterator, so the loop goes on from the one erase returns. The entries go before the delete,
    // or the map would keep a dangling pointer that the load below could find.
    for (auto it = map.begin(); it != map.end();) it = it->second == medium ? map.erase(it) : std::next(it);
    delete medium;
  }
  zvr_test::pump_events(30);
  clip_ = std::make_unique<zvr_clip>();
  clip_->load_xml(clip_element, 0);
  // With the old medium gone from the map, the values checked here can come only from the saved
  // XML.
  auto* loaded = dynamic_cast<zvr_cachedrichtext*>(clip_->media);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->get_render_width(), 360);
  EXPECT_EQ(loaded->get_background(), wxColour(30, 90, 200, 255));
  EXPECT_EQ(loaded->get_rich_text(), document);
  // The picture is as wide as the render width, 360, and not as wide as the 320-pixel output.
  EXPECT_EQ(loaded->width, 360u);
  zvr_test::pump_events(30);
  EXPECT_EQ(renderer_windows(), 0);
}

using zvr_test::status_kb;

// Same clip handling as the base fixture, but with a program that listens for OSC messages.
class RichTextOscProgram : public RichTextProgram {
 protected:
  void SetUp() override {
    // Calls the grandparent's SetUp on purpose: RichTextProgram::SetUp would already start the
    // program, without OSC.
    zvr_test::program_test::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
    start_program_with_osc(320, 180);
  }
};

// One datagram asking for a font of 30000 points: refused before the text is
// laid out, the shown picture stays and the frames go on without the memory
// such a font takes; a document within the bounds still replaces it.
TEST_F(RichTextOscProgram, SettextWithAFontTallerThanTheOutputIsRefused) {
  make_current();
  auto* medium =
      dynamic_cast<zvr_cachedrichtext*>(g_globalmediacache->get_media(_("New Richtext Do Not Show Dialog")));
  ASSERT_NE(medium, nullptr);
  medium->set_background(wxColour(30, 90, 200, 255));
  medium->set_rich_text(zvr_rttest::document({"x"}, *wxWHITE));
  // The document that has to survive the refusal, as the medium returns it.
  const wxString shown = medium->get_rich_text();
  clip_ = std::make_unique<zvr_clip>();
  clip_->set_media(medium, true);
  ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clip_.get()), 0, 0));
  const t_rgb blue = {30, 90, 200};
  ASSERT_TRUE(frames_until([&] { return near(output_centre(), blue); }));

  // The markup holds no single quote, because the message below wraps the whole document in single
  // quotes.
  const std::string big = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><richtext version=\"1.0.0.0\" "
                          "xmlns=\"http://www.wxwidgets.org\"><paragraphlayout><paragraph fontpointsize=\"30000\">"
                          "<text>Big</text></paragraph></paragraphlayout></richtext>";
  zvr_test::log_capture log;
  // Linux keeps VmHWM as the highest resident size so far. Resetting it here leaves start-up out
  // of the measurement, and memory taken and freed again during the request still counts.
  ASSERT_TRUE(zvr_test::reset_peak());
  const long resident_before = status_kb("VmRSS");
  // The address counts from one: track/1/layer/1 is the clip placed at 0, 0 above.
  ASSERT_TRUE(send_osc("/zvr/track/1/layer/1/clip/media ss settext '" + big + "'"));
  EXPECT_TRUE(frames_until([&] { return log.contains("ME017: Rich text refused: a font size of 30000 points"); }));
  // Further frames after the refusal is logged, so that a late layout or a changed picture would
  // still show in the checks below.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(frame());
  EXPECT_LT(status_kb("VmHWM") - resident_before, zvr_test::refused_request_peak_kb) << "kB above the resident size before";
  EXPECT_EQ(medium->get_rich_text(), shown);
  EXPECT_TRUE(near(output_centre(), blue));
  EXPECT_EQ(renderer_windows(), 0);

  const std::string fine = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><richtext version=\"1.0.0.0\" "
                           "xmlns=\"http://www.wxwidgets.org\"><paragraphlayout><paragraph fontpointsize=\"24\">"
                           "<text>Fine</text></paragraph></paragraphlayout></richtext>";
  ASSERT_TRUE(send_osc("/zvr/track/1/layer/1/clip/media ss settext '" + fine + "'"));
  // Acceptance is seen by the medium returning exactly the text that was sent.
  EXPECT_TRUE(frames_until([&] { return medium->get_rich_text() == wxString::FromUTF8(fine.c_str()); }));
  // The log still holds the refusal of 30000 points, so this looks for the size 24 and not for
  // ME017 alone.
  EXPECT_FALSE(log.contains("ME017: Rich text refused: a font size of 24"));
}

}  // namespace
