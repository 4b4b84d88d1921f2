// Every pass of the running program leaves the GL state the frame relies on
// as it found it: each kind of pass called on its own between two snapshots,
// and whole frames with that kind in the show. And what a 3D element
// switching off the vertex array did: after it drew, the main window's
// widgets and the output window read back as before.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/translation.h>

#include "app/gl_canvas.h"
#include "app/keystone_editor_setup.h"
#include "app/render.h"
#include "app/zvr_app.h"
#include "clips/clip.h"
#include "core/matrix_stack.h"
#include "core/render_size_setting.h"
#include "gl_state_snapshot.h"
#include "keystone/grabber_creation.h"
#include "keystone/keystone_editor.h"
#include "keystone/led_scaler.h"
#include "mapping3d/keystone_element_3d.h"
#include "output_pictures.h"
#include "real_output_window.h"
#include "show/layer.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"

namespace {

using zvr_test::t_gl_state_snapshot;
using zvr_test::t_rgb;

const t_rgb k_still{40, 160, 220};

// A unit quad facing the viewer, with texture coordinates.
std::string quad_file() {
  const std::string path = zvr_test::scratch_directory() + "/gl-state-quad.obj";
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return {};
  std::fputs("o quad\nv -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3 4/4\n", f);
  std::fclose(f);
  return path;
}

std::shared_ptr<zvr_keystone2element_3D> make_3d_element(int32_t mode) {
  auto e = std::make_shared<zvr_keystone2element_3D>();
  const int monitor[4] = {0, 0, 640, 360}, render[4] = {0, 0, 640, 360};
  e->set_up(monitor, render, wxString::FromUTF8(quad_file().c_str()));
  e->element_mode = mode;
  e->show_projector_with_target = true;
  e->show_texture_projection_shape = true;
  e->current_projector_mode = zvr_keystone2element_3D::placement_projector;
  return e;
}

class PassGlState : public zvr_test::real_keystone_output_test {
 protected:
  void SetUp() override {
    real_keystone_output_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    show_still("gl-state-still", k_still, 0);
    if (HasFatalFailure()) return;
    editor_ = zvr_keystone_editor();
    ASSERT_NE(editor_, nullptr);
    // Where its page lays it out in the left half, as the program draws it.
    editor_->set_box(0.0f, 1.0f, 8.5f, 9.0f);
  }
  void make_current() { canvas_->SetCurrent(*session_->app().get_glcontext()); }
  // Frames until the output shows the still; its loader thread may take
  // seconds on a busy machine.
  bool still_shown() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    wxImage out;
    while (std::chrono::steady_clock::now() < give_up) {
      if (!frame() || !capture(out)) return false;
      if (zvr_test::near(zvr_test::pixel(out, 320, 180), k_still, 3)) return true;
      zvr_test::pump_events(20);
    }
    return false;
  }
  zvr_track& track() { return *zvr_trackmanager::instance->tracks[0]; }
  zvr_layer& layer() { return *track().layers[0]; }

  zvr_keystone2* editor_ = nullptr;
};

class PassGlStateTable : public PassGlState {
 public:
  // As the compositing step calls it: its viewport saved, an identity
  // pushed on both stacks, which the pass pops.
  void run_keystone() {
    g_render->keystone_elements.before_draw_and_render();
    glGetIntegerv(GL_VIEWPORT, g_render->keystone.saved_viewport.data());
    matrix_mode(GL_MODELVIEW);
    matrix_push();
    matrix_load_identity();
    matrix_mode(GL_PROJECTION);
    matrix_push();
    matrix_load_identity();
    matrix_mode(GL_MODELVIEW);
    g_render->keystone_pass();
  }
  void run_3d(uint32_t pass) {
    for (const auto& e : g_render->keystone_elements.elements())
      if (auto* d = dynamic_cast<zvr_keystone2element_3D*>(e.get())) d->render_pass(pass);
  }
  void run_clip() {
    clips_[0]->render_frame();
    int w = 1, h = 1;
    zvr_get_render_size(w, h);
    clips_[0]->update_preview(w, h, true);
  }
  void run_clip_card() { clips_[0]->draw(); }
  void run_layer() {
    layer().update_preview(640, 360, true);
    layer().draw();
  }
  void run_track() {
    track().update_preview(640, 360, true);
    track().draw();
  }
  void run_output() { g_render->draw(); }
  void run_render_preview() { g_render->update_preview(128, 128, true); }
  void run_editor() { editor_->draw(); }
  void run_editor_bitmap_page() {
    editor_->bitmask_mode = true;
    editor_->draw();
    editor_->bitmask_mode = false;
  }
};

struct t_pass_kind {
  const char* name;
  // The show this pass needs: the keystone elements it draws (none: the editor's start element).
  std::function<void(zvr_keystone_element_list&)> elements;
  // The pass as the frame calls it.
  std::function<void(PassGlStateTable&)> run;
};

void keep_start_element(zvr_keystone_element_list&) {}
void only(zvr_keystone_element_list& list, std::shared_ptr<zvr_keystone2element> e) {
  list.clear();
  list.add(std::move(e));
}
std::shared_ptr<zvr_keystone2element> plain(int32_t type, float overlap = 0.1f) {
  auto e = std::make_shared<zvr_keystone2element>(zvr_keystone2element::rect{{-0.5f, -0.5f, 0.5f, 0.5f}},
                                                   zvr_keystone2element::rect{{0.0f, 0.0f, 1.0f, 1.0f}}, overlap, 10, type);
  e->transX = e->transY = 0.5;
  return e;
}

const std::vector<t_pass_kind>& pass_kinds() {
  using f = PassGlStateTable;
  const auto keystone = [](f& t) { t.run_keystone(); };
  const auto editor = [](f& t) { t.run_editor(); };
  const auto led = [](zvr_keystone_element_list& list) {
    t_led_scaler_values v;
    v.output_left = 100;
    t_led_scaler_geometry g;
    wxString why;
    if (zvr_led_scaler_geometry(v, g, why)) only(list, std::make_shared<zvr_keystone2element_LEDscaler>(g));
  };
  const auto grabber = [](int32_t type) {
    return [type](zvr_keystone_element_list& list) {
      list.clear();
      zvr_create_grabber(list, type, false);
    };
  };
  // With its outline, corners and grab preview shown in the editor.
  const auto grabber_shown = [](int32_t type) {
    return [type](zvr_keystone_element_list& list) {
      list.clear();
      zvr_wptr<zvr_keystone2element> e = zvr_create_grabber(list, type, false);
      if (e) e->base.bshowconstruction = true;
    };
  };
  const auto three_d = [](int32_t mode) {
    return [mode](zvr_keystone_element_list& list) { only(list, make_3d_element(mode)); };
  };
  const auto pass_3d = [](uint32_t pass) { return [pass](f& t) { t.run_3d(pass); }; };
  using e3 = zvr_keystone2element_3D;
  static const std::vector<t_pass_kind> kinds = {
      {"clip", keep_start_element, [](f& t) { t.run_clip(); }},
      {"clip card", keep_start_element, [](f& t) { t.run_clip_card(); }},
      {"layer and its preview", keep_start_element, [](f& t) { t.run_layer(); }},
      {"track and its preview", keep_start_element, [](f& t) { t.run_track(); }},
      {"output", keep_start_element, [](f& t) { t.run_output(); }},
      {"output preview", keep_start_element, [](f& t) { t.run_render_preview(); }},
      {"keystone: warp", [](zvr_keystone_element_list& l) { only(l, plain(keystone_warp)); }, keystone},
      {"keystone: warp with overlaps", [](zvr_keystone_element_list& l) { only(l, plain(keystone_warp_overlap_both)); },
       keystone},
      {"keystone: softedge", [](zvr_keystone_element_list& l) { only(l, plain(keystone_softedge_falling, 0.2f)); },
       keystone},
      {"keystone: LED scaler", led, keystone},
      {"keystone: DMX grabber", grabber(keystone_grabber_dmx), keystone},
      {"keystone: Art-Net grabber", grabber(keystone_grabber_artnet), keystone},
      {"keystone: network grabber", grabber(keystone_grabber_ip), keystone},
      {"keystone: 3D element in its 3D view", three_d(e3::mode_3d), keystone},
      {"keystone: 3D element assigning facets", three_d(e3::mode_facets), keystone},
      {"keystone: 3D element calibrating", three_d(e3::mode_calibration), keystone},
      {"3D element: object pick", three_d(e3::mode_3d), pass_3d(e3::pass_pick_object)},
      {"3D element: vertex pick", three_d(e3::mode_3d), pass_3d(e3::pass_pick_vertex)},
      {"3D element: facet pick", three_d(e3::mode_facets), pass_3d(e3::pass_pick_facet)},
      {"3D element: shadow", three_d(e3::mode_3d), pass_3d(e3::pass_shadow)},
      {"3D element: 3D view", three_d(e3::mode_3d), pass_3d(e3::pass_view)},
      {"3D element: output", three_d(e3::mode_facets), pass_3d(e3::pass_output)},
      {"keystone editor", keep_start_element, editor},
      {"keystone editor with a 3D element", three_d(e3::mode_3d), editor},
      {"keystone editor with a grabber", grabber(keystone_grabber_dmx), editor},
      {"keystone editor on its Bitmap page", keep_start_element, [](f& t) { t.run_editor_bitmap_page(); }},
      {"keystone editor with an Art-Net grabber's construction", grabber_shown(keystone_grabber_artnet), editor},
      {"keystone editor with a network grabber's construction", grabber_shown(keystone_grabber_ip), editor},
      {"keystone editor with an LED scaler's construction",
       [led](zvr_keystone_element_list& l) {
         led(l);
         if (!l.elements().empty()) l.elements().front()->base.bshowconstruction = true;
       },
       editor},
  };
  return kinds;
}

TEST_F(PassGlStateTable, EachKindOfPassLeavesTheStateTheFrameReliesOnAsItFoundIt) {
  ASSERT_TRUE(still_shown());
  make_current();
  const t_gl_state_snapshot resting = t_gl_state_snapshot::take();
  const auto start = g_render->keystone_elements.elements();
  for (const t_pass_kind& kind : pass_kinds()) {
    SCOPED_TRACE(kind.name);
    make_current();
    kind.elements(g_render->keystone_elements);
    // Two frames with it in the show: what it makes on first use is made.
    ASSERT_TRUE(frame());
    ASSERT_TRUE(frame());
    make_current();
    const t_gl_state_snapshot before = t_gl_state_snapshot::take();
    EXPECT_EQ(resting.changes_to(before), "") << "after whole frames with " << kind.name;
    kind.run(*this);
    EXPECT_EQ(before.changes_to(t_gl_state_snapshot::take()), "") << "after the pass " << kind.name;
    // The state as the pass left it for the frame after.
    ASSERT_TRUE(frame());
    make_current();
    g_render->keystone_elements.assign(start);
  }
}

// The main window's widgets and the output as they read back with a plain
// element, then once a 3D element drew its view and went again.
TEST_F(PassGlState, AfterA3DElementDrewTheMainWindowAndTheOutputReadBackAsBefore) {
  const auto capture_both = [this](wxImage& out, wxImage& main) {
    std::string why;
    return capture(out) && zvr_test::capture_window(canvas_->GetXWindow(), main, why);
  };
  wxImage out_before, main_before, out_after, main_after;
  ASSERT_TRUE(still_shown());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());
  ASSERT_TRUE(capture_both(out_before, main_before));

  make_current();
  auto e = make_3d_element(zvr_keystone2element_3D::mode_3d);
  g_render->keystone_elements.add(e);
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  make_current();
  g_render->keystone_elements.remove(e.get());
  e.reset();

  const std::vector<std::pair<int, int>> probes{{20, 20}, {320, 180}, {600, 340}};
  const auto rgb = [](const t_rgb& c) { return std::to_string(c[0]) + "/" + std::to_string(c[1]) + "/" + std::to_string(c[2]); };
  long differing = 0;
  std::string output_changes;
  // A picture on its way to the X server may still be the last one: frames
  // until both read back as before (with the state lost, never).
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(frame());
    ASSERT_TRUE(capture_both(out_after, main_after));
    ASSERT_EQ(main_after.GetSize(), main_before.GetSize());
    differing = 0;
    for (int y = 0; y < main_before.GetHeight(); ++y)
      for (int x = 0; x < main_before.GetWidth(); ++x)
        if (!zvr_test::near(zvr_test::pixel(main_after, x, y), zvr_test::pixel(main_before, x, y), 24)) ++differing;
    output_changes.clear();
    for (const auto& [x, y] : probes)
      if (!zvr_test::near(zvr_test::pixel(out_after, x, y), zvr_test::pixel(out_before, x, y), 3))
        output_changes += std::to_string(x) + "," + std::to_string(y) + ": " + rgb(zvr_test::pixel(out_before, x, y)) +
                          " -> " + rgb(zvr_test::pixel(out_after, x, y)) + "; ";
    // The frame time and counters may differ; whole faces going black may not.
    if (differing < main_before.GetWidth() * main_before.GetHeight() / 100 && output_changes.empty()) break;
    zvr_test::pump_events(20);
  }
  EXPECT_LT(differing, main_before.GetWidth() * main_before.GetHeight() / 100) << "pixels of the main window changed";
  EXPECT_EQ(output_changes, "") << "the output changed";
}

}  // namespace
