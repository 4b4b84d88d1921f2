// Grabbers and the LED scaler on the keystone canvas under the real pointer,
// as an operator makes them: chosen in the kind list and made by "Create
// Element", drawn with their handle and outline, selected by a click and by
// a rubber band (their page opens), a corner dragged (the grab or the cut
// follows), deleted by their "x" and brought back by Control+Z. The
// network grabber's stream, read by ffprobe inside a network namespace of
// the test's own, ends with its deletion and comes back with the undo.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include <wx/choice.h>
#include <wx/textctrl.h>

#include "app/gl_canvas.h"
#include "app/keystone_editor_setup.h"
#include "controls/text_buttons.h"
#include "controls/dropdown_choice.h"
#include "core/modal_answers.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_element.h"
#include "keystone/grabber_artnet.h"
#include "keystone/grabber_ip.h"
#include "keystone/colour_grabber.h"
#include "keystone/grabber_control_panels.h"
#include "keystone/keystone_grabber.h"
#include "keystone/led_scaler.h"
#include "mapping3d/element3d_creation_dialog.h"
#include "modal_steps.h"
#include "x11_windows.h"
#include "multicast_namespace.h"
#include "ola_daemon.h"
#include "output_pictures.h"
#include "real_keystone_editor.h"
#include "test_environment.h"
#include "widgets/undo_group.h"
#include "widgets/widget_registry.h"

namespace {

class RealKeystoneKinds : public zvr_test::real_keystone_editor_test {
 protected:
  void SetUp() override {
    // The network grabber's stream server answers on loopback.
    open_keystone_editor({{"/io/rtp", "base_port", "8888"}, {"/io/rtp", "rtsp_address", "127.0.0.1"}});
    if (IsSkipped() || HasFatalFailure()) return;
    show_still(zvr_test::write_still("grabber-white", {255, 255, 255}, render_width, render_height));
    if (HasFatalFailure()) return;
    focus_canvas();
  }
  void TearDown() override {
    zvr_modal_answers::clear();
    real_keystone_editor_test::TearDown();
  }
  bool double_click_at(const wxPoint& p, const std::function<bool()>& done) {
    return move_then(p, {"click", "--repeat", "2", "--delay", "60", "1"}, done);
  }
    bool click_at(const wxPoint& p, const std::function<bool()>& done) {
    return move_then(p, {"click", "1"}, done);
  }
  bool click(const zvr_widget& w, const std::function<bool()>& done) { return click_at(screen_point_of(w, 0.5f), done); }
  bool drag(const wxPoint& from, const wxPoint& to, const std::function<bool()>& done) {
    if (!move_then(from, {"mousedown", "1"}, [] { return g_widgetregistry->active_widget.get() != nullptr; }))
      return false;
    for (int step = 1; step <= 4; ++step)
      if (!move_to(wxPoint(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4)) || !frame())
        return false;
    return real({"mouseup", "1"}, done) && frame();
  }
  wxPoint centre(const t_rect4f& r) const {
    return screen_point(static_cast<int>(0.5f * (r.x1 + r.x2)), static_cast<int>(0.5f * (r.y1 + r.y2)));
  }
  // The settings area opened by its grip and the kind chosen in its list.
  void choose_kind(const wxString& kind) {
    if (editor_->settings_collapsed()) {
      const wxPoint grip = screen_point_of(editor_->settings_panel.resize_pivot, 0.5f, 0.5f);
      EXPECT_TRUE(drag(grip, grip + wxPoint(0, 400), [] { return g_widgetregistry->active_widget.get() == nullptr; }));
      EXPECT_TRUE(frame());
    }
    zvr_choice2& kinds = editor_->element_kind_choice;
    // On its arrow: the shown text is a row of its own.
    EXPECT_TRUE(click_at(screen_point_of(kinds, 0.95f), [&] { return kinds.open; }));
    EXPECT_TRUE(frame());
    for (const zvr_wptr<zvr_textbutton>& row : kinds.rows)
      if (row && row->text == kind) {
        EXPECT_TRUE(click(*row, [&] { return !kinds.open; }));
        break;
      }
    // The closed list drawn once: until then the pick list has its rows over the button.
    EXPECT_TRUE(frame());
    EXPECT_EQ(kinds.shown_text.text, kind);
  }
  // The colour matrix's "Brightness" row chosen in its list: its curve shows.
  void show_brightness_curve(zvr_keystone2grabber_colour& colour) {
    zvr_choice2& rows = colour.colour_matrix.setting_choice;
    ASSERT_TRUE(click_at(screen_point_of(rows, 0.95f), [&] { return rows.open; }));
    ASSERT_TRUE(frame());
    for (const zvr_wptr<zvr_textbutton>& row : rows.rows)
      if (row && row->text == "Brightness") {
        ASSERT_TRUE(click(*row, [&] { return !rows.open; }));
        break;
      }
    ASSERT_EQ(rows.selected, zvr_colormatrix_control::row_brightness);
    ASSERT_TRUE(frame());
  }
  // choose_kind, then "Create Element".
  zvr_keystone2element* create(const wxString& kind) {
    choose_kind(kind);
    const std::size_t before = editor_->elements().size();
    EXPECT_TRUE(click(editor_->create_element_button, [&] { return editor_->elements().size() == before + 1; }));
    if (editor_->elements().size() != before + 1) return nullptr;
    EXPECT_TRUE(frame());
    EXPECT_TRUE(frame());
    return editor_->elements().back().get();
  }
};

struct t_grabber_case {
  const char* kind;
  int32_t type;
  const char* page;
  bool asks;  // its settings dialog comes first
};

void PrintTo(const t_grabber_case& c, std::ostream* os) { *os << c.kind; }

constexpr const char* network_namespace_variable = "ZVR_REAL_NETWORK_GRABBER_NAMESPACE";

class RealKeystoneGrabberKinds : public RealKeystoneKinds, public ::testing::WithParamInterface<t_grabber_case> {
 protected:
  void SetUp() override {
    // The network grabber's run happens again inside a namespace: this one opens nothing.
    if (outside_network_namespace()) return;
    RealKeystoneKinds::SetUp();
  }
  bool outside_network_namespace() const {
    return GetParam().type == keystone_grabber_ip && !std::getenv(network_namespace_variable);
  }
  // Frames until `done` holds (ten seconds at most: a stream's thread sets up on its own).
  bool frames_until(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until || !frame()) return done();
      zvr_test::pump_events(5);
    }
    return true;
  }
  // What ffprobe reads of the session while the frames go on.
  std::string probe(const std::string& session) {
    std::string out;
    std::atomic<bool> done{false};
    std::thread player([&] {
      out = zvr_test::run_output("timeout 20 ffprobe -v error -rtsp_transport udp_multicast -show_entries "
                                 "stream=codec_name,width,height -of compact rtsp://127.0.0.1:9000/" + session + " 2>&1");
      done = true;
    });
    while (!done) frame();
    player.join();
    return out;
  }
};

TEST_P(RealKeystoneGrabberKinds, IsDrawnPickedByClickAndBandResizedDeletedByItsXAndBroughtBack) {
  const t_grabber_case c = GetParam();
  const bool network = c.type == keystone_grabber_ip;
  if (outside_network_namespace()) {
    const std::string why = zvr_test::multicast_namespace_unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    if (!zvr_test::on_path("ffprobe")) GTEST_SKIP() << "ffprobe missing";
    const ::testing::TestInfo* me = ::testing::UnitTest::GetInstance()->current_test_info();
    EXPECT_TRUE(zvr_test::run_again_in_multicast_namespace(network_namespace_variable,
                                                           std::string(me->test_suite_name()) + "." + me->name()))
        << "the run inside the namespace failed";
    return;
  }
  ASSERT_TRUE(chord({"Control_L", "Shift_L", "k"}, [] { return zvr_keystone_editor_shown(); }));
  ASSERT_TRUE(frame());
  if (c.asks) zvr_modal_answers::queue_result(wxID_OK);
  auto* grabber = dynamic_cast<zvr_keystone2grabber*>(create(c.kind));
  ASSERT_NE(grabber, nullptr);
  ASSERT_EQ(grabber->type, c.type);
  const t_rect4f handle = grabber->screen_rect;
  ASSERT_GT(handle.x2 - handle.x1, 4.0f) << "the grabber's handle is not drawn";
  zvr_keystone2grabber_ipsink* sink = dynamic_cast<zvr_keystone2grabber_ipsink*>(grabber);
  if (network) {
    // The settings dialog's defaults: 640 x 480 of the whole output, announced on loopback.
    ASSERT_NE(sink, nullptr);
    ASSERT_TRUE(frames_until([&] { return sink->label.StartsWith("rtsp://"); }));
    EXPECT_EQ(std::string(sink->label.utf8_str()), "rtsp://127.0.0.1:9000/zvrstream_1");
    EXPECT_NE(probe("zvrstream_1").find("codec_name=mpeg2video|width=640|height=480"), std::string::npos);
  }

  // A band around the handle selects it and opens its page.
  ASSERT_TRUE(drag(screen_point(static_cast<int>(handle.x2) + 6, static_cast<int>(handle.y2) + 6),
                   screen_point(static_cast<int>(handle.x1) - 6, static_cast<int>(handle.y1) - 6),
                   [&] { return grabber->is_selected(); }));
  ASSERT_TRUE(frame());
  ASSERT_EQ(editor_->notebook.pages.size(), 4u);
  EXPECT_EQ(editor_->notebook.pages[3].name, c.page);
  // A band over the bare canvas (its top right) drops it; a click on the handle (off its "x") takes it again.
  const t_rect4f& sr = editor_->screen_rect;
  const float px = (sr.x2 - sr.x1) / zvr_keystone2::editor_width;
  const t_rect4f& cu = editor_->canvas_units;
  const auto on_canvas = [&](float ux, float uy) {
    return screen_point(static_cast<int>(sr.x1 + ux * px), static_cast<int>(sr.y1 + uy * px));
  };
  ASSERT_TRUE(drag(on_canvas(cu.x2 - 0.3f, cu.y2 - 0.3f), on_canvas(cu.x2 - 1.5f, cu.y2 - 1.5f),
                   [&] { return !grabber->is_selected(); }));
  const wxPoint on_handle = screen_point(static_cast<int>(handle.x2) - 3, static_cast<int>(handle.y2) - 3);
  ASSERT_TRUE(click_at(on_handle, [&] { return grabber->is_selected(); }));
  ASSERT_TRUE(frame());
  EXPECT_EQ(editor_->notebook.pages[3].name, c.page);

  if (!network) {
    // The colour matrix's curve lies on the page, below the page's button (not under the tab bar).
    auto& colour = dynamic_cast<zvr_keystone2grabber_colour&>(*grabber);
    const zvr_widget& button = c.type == keystone_grabber_artnet
                                   ? static_cast<const zvr_widget&>(editor_->dmx_grabber_control->patch_file_button)
                                   : editor_->dmx_grabber_control->define_fixture_button;
    show_brightness_curve(colour);
    if (HasFatalFailure()) return;
    const t_rect4f& curve = colour.colour_matrix.curves[0]->screen_rect;
    EXPECT_GT(curve.y2 - curve.y1, 20.0f) << "the curve editor is not drawn";
    EXPECT_LE(curve.y2, button.screen_rect.y1 + 0.5f) << "the curve editor lies over the page's button";
    EXPECT_GE(curve.y1, editor_->settings_panel.screen_rect.y1 - 0.5f) << "the curve editor reaches below the settings area";
  }
  if (c.type == keystone_grabber_artnet) {
    // Its page's "Set Patchfile" takes the patch file chosen.
    auto& artnet = dynamic_cast<zvr_keystone2grabber_artnet&>(*grabber);
    const std::string patch = zvr_test::scratch_directory() + "/page.zvrartnetpatch";
    std::ofstream(patch) << "<Zorvander_ARTNETPatch><Section SizeX='2' SizeY='1' InFormat='RGBA' OutFormat='RGB'>"
                            "<Pixel X='0' Y='0' InputOffset='0' OutputOffset='0'/></Section></Zorvander_ARTNETPatch>";
    zvr_modal_answers::queue_file(wxString::FromUTF8(patch.c_str()));
    // A file name button asks on a double click.
    ASSERT_TRUE(double_click_at(screen_point_of(editor_->dmx_grabber_control->patch_file_button, 0.5f),
                                [&] { return artnet.patch_element != nullptr; }));
    ASSERT_TRUE(frame());
    EXPECT_EQ(std::string(editor_->dmx_grabber_control->patch_file_button.text.utf8_str()), patch);
  }
  // A second press keeps the kind's page; so does the double click that
  // shows the outline and the corners that size the area.
  ASSERT_TRUE(click_at(on_handle, [&] { return grabber->is_selected(); }));
  ASSERT_TRUE(frame());
  EXPECT_EQ(editor_->notebook.pages[3].name, c.page) << "a second press";
  ASSERT_TRUE(move_then(on_handle, {"click", "--repeat", "2", "--delay", "60", "1"}, [&] { return grabber->base.bshowconstruction; }));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  EXPECT_EQ(editor_->notebook.pages[3].name, c.page) << "a double click";
  zvr_keystone2pivot& corner = *grabber->base.pivots[2];  // right, bottom
  const zvr_keystone2pivot& opposite = *grabber->base.pivots[1];
  ASSERT_GT(corner.screen_rect.x2 - corner.screen_rect.x1, 2.0f) << "the corner is not drawn";
  {
    wxImage picture;
    std::string why;
    ASSERT_TRUE(zvr_test::capture_window(canvas_->GetXWindow(), picture, why)) << why;
    // The outline's left edge, half way up, on the white output.
    const int x = static_cast<int>(0.5f * (opposite.screen_rect.x1 + opposite.screen_rect.x2));
    const int y = static_cast<int>(0.25f * (opposite.screen_rect.y1 + opposite.screen_rect.y2) +
                                   0.25f * (corner.screen_rect.y1 + corner.screen_rect.y2));
    int darkest = 255;
    for (int dx = -1; dx <= 1; ++dx)
      darkest = std::min(darkest, static_cast<int>(zvr_test::pixel(picture, x + dx, picture.GetHeight() - 1 - y)[0]));
    EXPECT_LT(darkest, 140) << "no outline around the grab area";
  }
  // The corner carried right (left for the whole output's network grabber): the grab's right edge follows.
  const double right_before = grabber->grab_rect[2];
  const int carry = network ? -30 : 30;
  ASSERT_TRUE(drag(centre(corner.screen_rect), centre(corner.screen_rect) + wxPoint(carry, 0),
                   [&] { return g_widgetregistry->active_widget.get() == nullptr; }));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  if (network)
    EXPECT_LT(grabber->grab_rect[2], right_before - 0.02) << "the grab does not follow the corner";
  else
    EXPECT_GT(grabber->grab_rect[2], right_before + 0.02) << "the grab does not follow the corner";
  EXPECT_FLOAT_EQ(grabber->base.pivots[3]->transX, corner.transX) << "the area is no rectangle";

  // Its "x" deletes it; Control+Z brings it back.
  ASSERT_NE(grabber->delete_button, nullptr);
  const std::size_t with = editor_->elements().size();
  ASSERT_TRUE(click(*grabber->delete_button, [&] { return editor_->elements().size() == with - 1; }));
  ASSERT_TRUE(frame());
  // A deleted network grabber's stream ends: no still goes on under its name.
  if (network) {
    EXPECT_NE(probe("zvrstream_1").find("404"), std::string::npos) << "the deleted grabber still streams";
  }
  ASSERT_TRUE(chord({"Control_L", "z"}, [&] { return editor_->elements().size() == with; }));
  ASSERT_TRUE(frame());
  EXPECT_EQ(editor_->elements().back()->type, c.type);
  if (network) {
    ASSERT_TRUE(frames_until([&] { return sink->session_name() == "zvrstream_1"; })) << "not streaming again";
    EXPECT_NE(probe("zvrstream_1").find("codec_name=mpeg2video|width=640|height=480"), std::string::npos);
  }
  if (c.type == keystone_grabber_artnet) {
    // A new Art-Net grabber's page names no patch file: it has none of its own.
    zvr_modal_answers::queue_result(wxID_OK);
    editor_->notebook.current_page = 0;  // the kind list's page
    ASSERT_TRUE(frame());
    auto* second = dynamic_cast<zvr_keystone2grabber_artnet*>(create(c.kind));
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(click_at(screen_point(static_cast<int>(second->screen_rect.x2) - 3, static_cast<int>(second->screen_rect.y2) - 3),
                         [&] { return second->is_selected(); }));
    ASSERT_TRUE(frame());
    ASSERT_EQ(editor_->notebook.pages[3].name, c.page);
    EXPECT_EQ(editor_->dmx_grabber_control->patch_file_button.text, wxGetTranslation("Set Patchfile"))
        << "the page shows another grabber's patch file";
  }
}

INSTANTIATE_TEST_SUITE_P(Real, RealKeystoneGrabberKinds,
                         ::testing::Values(t_grabber_case{"DMX Grabber", keystone_grabber_dmx, "DMX", false},
                                           t_grabber_case{"Art-Net Grabber", keystone_grabber_artnet, "DMX", true},
                                           t_grabber_case{"Network Grabber", keystone_grabber_ip, "Network", true}),
                         [](const ::testing::TestParamInfo<t_grabber_case>& info) {
                           return info.param.type == keystone_grabber_dmx      ? std::string("Dmx")
                                  : info.param.type == keystone_grabber_artnet ? std::string("ArtNet")
                                                                               : std::string("Network");
                         });

TEST_F(RealKeystoneKinds, TheLedScalerIsMadeFromTheLastRowDrawnWithItsCutAndLedPictureResizedAndDeleted) {
  ASSERT_TRUE(chord({"Control_L", "Shift_L", "k"}, [] { return zvr_keystone_editor_shown(); }));
  ASSERT_TRUE(frame());
  zvr_modal_answers::queue_result(wxID_OK);  // the LED scaler dialog's values as they come
  auto* led = dynamic_cast<zvr_keystone2element_LEDscaler*>(create("LED Scaler"));
  ASSERT_NE(led, nullptr) << "the kind list's last row is out of the pointer's reach";
  ASSERT_TRUE(frame());
  const t_rect4f handle = led->screen_rect;
  ASSERT_GT(handle.x2 - handle.x1, 4.0f) << "the LED scaler's handle is not drawn";
  {
    // The LED picture of the white output lies past the canvas's right edge, on the editor's grey.
    wxImage picture;
    std::string why;
    ASSERT_TRUE(zvr_test::capture_window(canvas_->GetXWindow(), picture, why)) << why;
    const t_rect4f& sr = editor_->screen_rect;
    const float px = (sr.x2 - sr.x1) / zvr_keystone2::editor_width;
    const t_rect4f& cu = editor_->canvas_units;
    const float y_unit = cu.y1 + 0.5f * (led->destination[1] + led->destination[3]) * (cu.y2 - cu.y1);
    const int x = static_cast<int>(sr.x1 + (cu.x2 + 0.2f) * px), y = static_cast<int>(sr.y1 + y_unit * px);
    EXPECT_GT(zvr_test::pixel(picture, x, picture.GetHeight() - 1 - y)[0], 200) << "no LED picture at its destination";
  }

  // A plain element's page first, with its "Pivots" control where the pointer finds it.
  zvr_keystone2element& plain = *editor_->elements().front();
  ASSERT_TRUE(click_at(screen_point(static_cast<int>(plain.screen_rect.x2) - 3, static_cast<int>(plain.screen_rect.y2) - 3),
                       [&] { return plain.is_selected(); }));
  ASSERT_TRUE(frame() && frame());
  ASSERT_EQ(editor_->notebook.pages[3].name, "Element");
  const wxPoint pivots_plus = screen_point_of(editor_->element_control->pivots_control.add_button, 0.5f);

  // A press on the scaler's face does nothing: no selection, no page.
  const zvr_keystone2element::rect cut = led->cut_rect();
  const t_rect4f& sr = editor_->screen_rect;
  const float px = (sr.x2 - sr.x1) / zvr_keystone2::editor_width;
  const t_rect4f& cu = editor_->canvas_units;
  const wxPoint face = screen_point(static_cast<int>(sr.x1 + (cu.x1 + 0.5f * (cut[0] + cut[2]) * (cu.x2 - cu.x1)) * px),
                                    static_cast<int>(sr.y1 + (cu.y1 + 0.5f * (cut[1] + cut[3]) * (cu.y2 - cu.y1)) * px));
  ASSERT_TRUE(click_at(face, [] { return true; }));
  ASSERT_TRUE(frame() && frame());
  EXPECT_FALSE(led->is_selected()) << "a press selected the LED scaler";
  EXPECT_TRUE(plain.is_selected()) << "a press on the LED scaler changed the selection";

  // A band around the handle selects it, with its page.
  ASSERT_TRUE(drag(screen_point(static_cast<int>(handle.x2) + 6, static_cast<int>(handle.y2) + 6),
                   screen_point(static_cast<int>(handle.x1) - 6, static_cast<int>(handle.y1) - 6),
                   [&] { return led->is_selected(); }));
  ASSERT_TRUE(frame());
  ASSERT_EQ(editor_->notebook.pages.size(), 4u);
  EXPECT_EQ(editor_->notebook.pages[3].name, "Element");
  // Its page offers no pivot count: a click where "Pivots +" was keeps the four corners and the cut.
  ASSERT_TRUE(click_at(pivots_plus, [] { return true; }));
  ASSERT_TRUE(frame() && frame());
  EXPECT_EQ(led->base.inumpivots, 2);
  EXPECT_EQ(led->base.pivots.size(), 4u);
  EXPECT_EQ(led->cut_rect(), cut) << "the cut changed";
  // A double click on the face over the cut shows the corners.
  ASSERT_TRUE(double_click_at(face, [&] { return led->base.bshowconstruction; }));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  zvr_keystone2pivot& corner = *led->base.pivots[2];
  ASSERT_GT(corner.screen_rect.x2 - corner.screen_rect.x1, 2.0f) << "the corner is not drawn";
  ASSERT_TRUE(drag(centre(corner.screen_rect), centre(corner.screen_rect) + wxPoint(30, 0),
                   [&] { return g_widgetregistry->active_widget.get() == nullptr; }));
  ASSERT_TRUE(frame());
  EXPECT_GT(led->cut_rect()[2], cut[2] + 0.02f) << "the cut does not follow the corner";
  EXPECT_FLOAT_EQ(led->base.pivots[3]->transX, corner.transX) << "the cut is no rectangle";

  ASSERT_NE(led->delete_button, nullptr);
  const std::size_t with = editor_->elements().size();
  ASSERT_TRUE(click(*led->delete_button, [&] { return editor_->elements().size() == with - 1; }));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(chord({"Control_L", "z"}, [&] { return editor_->elements().size() == with; }));
}

// One operator action, one undo step: a single Control+Z takes back what
// "Create Element" or "Build" did.
TEST_F(RealKeystoneKinds, CreateElementAndBuildAreOneUndoStepEach) {
  ASSERT_TRUE(chord({"Control_L", "Shift_L", "k"}, [] { return zvr_keystone_editor_shown(); }));
  ASSERT_TRUE(frame());
  ASSERT_NE(create("Keystone"), nullptr);
  ASSERT_TRUE(chord({"Control_L", "z"}, [&] { return editor_->elements().size() == 1u; }));
  ASSERT_TRUE(frame() && frame());  // the undone layout drawn, so the pick list is its own
  // The kind chosen, "Create Element" once more.
  uint64_t groups = closed_undo_group_count();
  ASSERT_TRUE(click(editor_->create_element_button, [&] { return editor_->elements().size() == 2u; }));
  ASSERT_TRUE(frame());
  EXPECT_EQ(closed_undo_group_count() - groups, 1u) << "Create Element";
  ASSERT_TRUE(chord({"Control_L", "z"}, [&] { return editor_->elements().size() == 1u; }));
  ASSERT_TRUE(frame());

  ASSERT_TRUE(click(editor_->beamer_count.add_button, [this] { return editor_->beamer_count.value == 2; }));
  groups = closed_undo_group_count();
  ASSERT_TRUE(click(editor_->build_button, [this] { return editor_->elements().size() == 4; }));
  ASSERT_TRUE(frame());
  EXPECT_EQ(closed_undo_group_count() - groups, 1u) << "Build";
  ASSERT_TRUE(chord({"Control_L", "z"}, [&] { return editor_->elements().size() == 1u; }));
}

// A DMX grabber's page with its colour matrix's curves open is taller than
// the page: the page's scroll control brings the curves' lower part, where
// a point dragged low goes, into sight.
TEST_F(RealKeystoneKinds, TheDmxGrabberPageScrollsToTheColourMatrixsCurves) {
  ASSERT_TRUE(chord({"Control_L", "Shift_L", "k"}, [] { return zvr_keystone_editor_shown(); }));
  ASSERT_TRUE(frame());
  auto* grabber = dynamic_cast<zvr_keystone2grabber_colour*>(create("DMX Grabber"));
  ASSERT_NE(grabber, nullptr);
  const t_rect4f handle = grabber->screen_rect;
  ASSERT_TRUE(drag(screen_point(static_cast<int>(handle.x2) + 6, static_cast<int>(handle.y2) + 6),
                   screen_point(static_cast<int>(handle.x1) - 6, static_cast<int>(handle.y1) - 6),
                   [&] { return grabber->is_selected(); }));
  ASSERT_TRUE(frame());
  show_brightness_curve(*grabber);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(frame());
  const t_rect4f& page = editor_->notebook.screen_rect;
  const t_rect4f& curve = grabber->colour_matrix.curves[0]->screen_rect;
  ASSERT_GT(curve.y2 - curve.y1, 20.0f) << "the curve editor is not drawn";
  ASSERT_LT(curve.y1, page.y1) << "the curves' lower part lies below the page";
  ASSERT_TRUE(editor_->notebook.show_scrollbar) << "the page has no scroll control";

  // The scroll control's thumb dragged to its bottom.
  const t_rect4f& bar = editor_->notebook.scrollbar.screen_rect;
  const int x = static_cast<int>(0.5f * (bar.x1 + bar.x2));
  ASSERT_TRUE(drag(screen_point(x, static_cast<int>(bar.y2 - 0.15f * (bar.y2 - bar.y1))),
                   screen_point(x, static_cast<int>(bar.y1) - 20), [] { return true; }));
  ASSERT_TRUE(frame() && frame());
  EXPECT_LT(editor_->notebook.scrollbar.getValue(), 0.05f);
  EXPECT_GE(curve.y1, page.y1 - 0.5f) << "the curves' lower edge is in sight";
  EXPECT_LE(curve.y2, page.y2) << "the curves lie on the page";
  // Their frame's lower line, a little above their box's edge, shows on the screen.
  wxImage picture;
  ASSERT_TRUE(capture_canvas(picture));
  int dark = 0;
  for (int y = static_cast<int>(curve.y1) - 1; y <= static_cast<int>(curve.y1) + 12; ++y) {
    const zvr_test::t_rgb p = zvr_test::pixel(picture, static_cast<int>(0.5f * (curve.x1 + curve.x2)), picture.GetHeight() - 1 - y);
    if (std::max({p[0], p[1], p[2]}) < 40) ++dark;
  }
  EXPECT_GT(dark, 0) << "the curves' lower frame line is not on the screen";
}

// The 3D element's creation dialog shows its monitor entry whole: the choice
// is as large as the toolkit draws the entry it holds.
TEST_F(RealKeystoneKinds, TheThreeDCreationDialogShowsItsMonitorEntryWhole) {
  ASSERT_TRUE(chord({"Control_L", "Shift_L", "k"}, [] { return zvr_keystone_editor_shown(); }));
  ASSERT_TRUE(frame());
  const std::string cube = zvr_test::write_cube_obj("creation-cube");
  ASSERT_FALSE(cube.empty());
  zvr_dialog_keystoneelement3D* dialog = nullptr;
  std::string entry;
  wxSize shown, needed;
  int right = 0, dialog_width = 0;
  const zvr_test::operator_steps steps({
      [&] {
        dialog = zvr_test::shown_top_level<zvr_dialog_keystoneelement3D>();
        return dialog && zvr_test::x_window_titled(dialog->GetTitle().utf8_string()) != 0;
      },
      [&] {
        entry = dialog->monitor_choice->GetStringSelection().utf8_string();
        shown = dialog->monitor_choice->GetSize();
        dialog->monitor_choice->InvalidateBestSize();
        needed = dialog->monitor_choice->GetBestSize();
        right = dialog->ScreenToClient(dialog->monitor_choice->GetScreenPosition()).x + shown.x;
        for (const zvr_test::x_window& w : zvr_test::top_level_windows())
          if (w.title == dialog->GetTitle().utf8_string() && w.viewable) dialog_width = w.width;
        dialog->file_field->SetValue(wxString::FromUTF8(cube.c_str()));
        wxWindow* ok = dialog->FindWindow(wxID_OK);
        return ok && zvr_test::click_on(*ok);
      },
  });
  // The kind chosen; then a click on "Create Element" after the pointer
  // rested on it, which opens the dialog.
  choose_kind(wxGetTranslation("Keystone 3D"));
  if (HasFailure()) return;
  const std::size_t before = editor_->elements().size();
  ASSERT_TRUE(move_to(screen_point_of(editor_->create_element_button, 0.5f)) && frame());
  // The row clicked just above is no first half of a double click.
  zvr_test::pump_events(500);
  ASSERT_TRUE(real({"click", "1"}, [&] { return steps.all_done(); })) << "stuck at step " << steps.failed_at();
  ASSERT_TRUE(frame());
  EXPECT_EQ(editor_->elements().size(), before + 1) << "OK made the element";
  EXPECT_NE(entry.find("(Dummy, use rendering size)"), std::string::npos) << entry;
  EXPECT_GE(shown.x, needed.x) << "the entry \"" << entry << "\" is cut";
  EXPECT_GE(shown.y, needed.y) << "the entry is cut at its top or bottom";
  EXPECT_LE(right, dialog_width) << "the choice lies in the dialog as the X server shows it";
}

}  // namespace
