// The 3D element under the real pointer and keys in the running program,
// from "Create Element" of the kind "Keystone 3D" with a cube: its view's
// wheel, menu and modes, facet painting, the object's, the content
// projector's and the projector's handles, menus and dialogs, calibration
// from corners placed with the pointer, the rubber band, its "x" and
// Ctrl+Z. The output window is read back for what each step changes there;
// after each step the editor's own widgets still draw.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <wx/filename.h>
#include <wx/textctrl.h>
#include <wx/translation.h>

#include "app/gl_canvas.h"
#include "app/keystone_editor_setup.h"
#include "app/render.h"
#include "app/zvr_app.h"
#include "core/config.h"
#include "core/modal_answers.h"
#include "core/singleton.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_pivot.h"
#include "mapping3d/camera_dialog.h"
#include "mapping3d/keystone_element_3d.h"
#include "mapping3d/obj_object.h"
#include "mapping3d/texture_projector_planar.h"
#include "mapping3d/transformation_dialog.h"
#include "mapping3d/filebased_object.h"
#include "mapping3d/object_with_handle.h"
#include "burst_gestures.h"
#include "modal_steps.h"
#include "output_pictures.h"
#include "real_output_window.h"
#include "test_environment.h"
#include "x11_windows.h"
#include "clips/clip.h"
#include "show/track_manager.h"
#include "widgets/mutual_exclusive_eventreceiver.h"
#include "widgets/widget_registry.h"

namespace {

using zvr_test::t_rgb;

const t_rgb k_red{220, 30, 40};
const t_rgb k_black{0, 0, 0};


class RealKeystone3D : public zvr_test::with_gestures<zvr_test::real_keystone_output_test> {
 protected:
  void SetUp() override {
    real_keystone_output_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    editor_ = zvr_keystone_editor();
    ASSERT_NE(editor_, nullptr);
    show_still("k3d-real-red", k_red, 0);
    canvas_->SetFocus();
    zvr_test::pump_events(50);
  }
  void TearDown() override {
    zvr_modal_answers::clear();
    real_keystone_output_test::TearDown();
  }

  bool point_at(const wxPoint& p) { return move_to(p) && frame() && frame(); }
  bool click(const zvr_widget& w, const std::function<bool()>& done) {
    return point_at(screen_point_of(w, 0.5f)) && real({"click", "1"}, done);
  }
  // The settings area's grip carried dy pixels down.
  bool drag_settings_grip(int dy) {
    const wxPoint from = screen_point_of(editor_->settings_panel.resize_pivot, 0.5f, 0.5f);
    if (!move_to(from)) return false;
    if (!real({"mousedown", "1"}, [] { return g_widgetregistry->active_widget.get() != nullptr; })) return false;
    for (int step = 1; step <= 4; ++step)
      if (!move_to(wxPoint(from.x, from.y + dy * step / 4)) || !frame()) return false;
    return real({"mouseup", "1"}, [] { return g_widgetregistry->active_widget.get() == nullptr; }) && frame() &&
           frame();
  }
  // Keys typed into a menu a second after it was asked for, from a process
  // started before (the menu holds the program while it is up).
  bool menu_keys_later(const std::string& xdotool_keys) {
    done_mark_ = zvr_test::scratch_directory() + "/k3d_menu_keys_done";
    std::remove(done_mark_.c_str());
    const std::string line = "(sleep 1; xdotool " + xdotool_keys + "; touch '" + done_mark_ + "') >/dev/null 2>&1 &";
    return std::system(line.c_str()) == 0;
  }
  bool menu_keys_sent() {
    return zvr_test::pump_until([this] { return wxFileName::FileExists(wxString::FromUTF8(done_mark_)); }, 5000);
  }
  // The editor's widgets still draw: its caption's grey on the main window.
  void expect_main_window_draws(const char* step) {
    ASSERT_TRUE(frame());
    wxImage picture;
    std::string why;
    ASSERT_TRUE(zvr_test::capture_window(canvas_->GetXWindow(), picture, why)) << why;
    const zvr_widget& w = editor_->settings_caption;
    const int x = static_cast<int>(w.screen_rect.x1 + 0.9f * (w.screen_rect.x2 - w.screen_rect.x1));
    const int y = static_cast<int>((w.screen_rect.y1 + w.screen_rect.y2) / 2.0f);
    EXPECT_TRUE(zvr_test::near(zvr_test::pixel(picture, x, picture.GetHeight() - 1 - y), {115, 115, 115}, 8))
        << "the editor's caption after " << step;
  }
  // The screen point of a point of the mesh as the element's view shows it.
  wxPoint view_point(const zvr_keystone2element_3D& e, const glm::vec3& at) const {
    const t_rect4f& r = e.screen_rect;
    const float w = r.x2 - r.x1, h = r.y2 - r.y1;
    const glm::mat4 p = glm::perspective(glm::radians(50.0f), w / h, 0.1f, 50.0f);
    const glm::mat4 v = zvr_widget3D_camera::safe_look_at(e.eye, e.look, e.up);
    const glm::vec4 c = p * v * e.mapped_object.object_matrix() * glm::vec4(at, 1.0f);
    const float x = r.x1 + (c.x / c.w + 1.0f) / 2.0f * w, y = r.y1 + (c.y / c.w + 1.0f) / 2.0f * h;
    return screen_point(static_cast<int>(x), static_cast<int>(y));
  }

  // The screen point of a point of a handle's part (in the handle's own
  // frame, before its constant screen size) as the element's view shows it.
  wxPoint handle_point(const zvr_keystone2element_3D& e, const zvr_widget3D_translation_handle& h,
                       const glm::vec3& local) const {
    const wxPoint c = handle_canvas_point(e, h, local);
    return screen_point(c.x, c.y);
  }
  // The same in canvas pixels, y counted from the bottom.
  wxPoint handle_canvas_point(const zvr_keystone2element_3D& e, const zvr_widget3D_translation_handle& h,
                              const glm::vec3& local) const {
    const glm::vec3 origin = glm::vec3(h.translation) + glm::vec3(h.pivot);
    const float k = 0.1125f * glm::length(e.eye - origin) / (2.0f * std::tan(glm::radians(25.0f)));
    const glm::vec3 at = origin + glm::mat3(h.rotation) * (local * k);
    const t_rect4f& r = e.screen_rect;
    const float w = r.x2 - r.x1, hh = r.y2 - r.y1;
    const glm::mat4 p = glm::perspective(glm::radians(50.0f), w / hh, 0.1f, 50.0f);
    const glm::mat4 v = zvr_widget3D_camera::safe_look_at(e.eye, e.look, e.up);
    const glm::vec4 c = p * v * glm::vec4(at, 1.0f);
    return wxPoint(static_cast<int>(r.x1 + (c.x / c.w + 1.0f) / 2.0f * w),
                   static_cast<int>(r.y1 + (c.y / c.w + 1.0f) / 2.0f * hh));
  }
  // The output until the test holds, at most a minute; the last picture in `shown`.
  bool output_until(wxImage& shown, const std::function<bool(const wxImage&)>& holds) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < give_up) {
      if (!frame() || !capture(shown)) return false;
      if (holds(shown)) return true;
      zvr_test::pump_events(20);
    }
    return false;
  }
  // The mean x of the output's pixels near the colour; -1 when none.
  static double mean_x_of(const wxImage& picture, const t_rgb& colour) {
    double sum = 0.0;
    int n = 0;
    for (int y = 0; y < picture.GetHeight(); y += 2)
      for (int x = 0; x < picture.GetWidth(); x += 2)
        if (zvr_test::near(zvr_test::pixel(picture, x, y), colour, 8)) sum += x, ++n;
    return n ? sum / n : -1.0;
  }
  // A left drag from `from` by (dx, dy) screen pixels in steps, the button
  // pressed and released by the real pointer.
  bool drag(const wxPoint& from, int dx, int dy, int steps, const std::function<bool()>& pressed) {
    if (!move_to(from) || !frame() || !real({"mousedown", "1"}, pressed)) return false;
    for (int step = 1; step <= steps; ++step)
      if (!move_to(wxPoint(from.x + dx * step / steps, from.y + dy * step / steps)) || !frame()) return false;
    return real({"mouseup", "1"}, [] { return true; }) && frame() && frame();
  }

  // A screen point of the element's view where the object of that pick ID
  // is picked: the first of the candidates (world points) that the pick pass
  // finds it under; false when none.
  bool pick_among(const zvr_keystone2element_3D& e, const std::vector<glm::vec3>& candidates, uint32_t id,
                  wxPoint& found) {
    const t_rect4f& r = e.screen_rect;
    const float w = r.x2 - r.x1, h = r.y2 - r.y1;
    const glm::mat4 p = glm::perspective(glm::radians(50.0f), w / h, 0.1f, 50.0f);
    const glm::mat4 v = zvr_widget3D_camera::safe_look_at(e.eye, e.look, e.up);
    for (const glm::vec3& at : candidates) {
      const glm::vec4 c = p * v * glm::vec4(at, 1.0f);
      const wxPoint near_point(static_cast<int>(r.x1 + (c.x / c.w + 1.0f) / 2.0f * w),
                               static_cast<int>(r.y1 + (c.y / c.w + 1.0f) / 2.0f * h));
      for (const wxPoint& d : {wxPoint(0, 0), wxPoint(1, 0), wxPoint(-1, 0), wxPoint(0, 1), wxPoint(0, -1)}) {
        found = screen_point(near_point.x + d.x, near_point.y + d.y);
        if (!point_at(found)) return false;
        for (int i = 0; i < 3; ++i) {
          if (!frame()) return false;
          if (zvr_3D_selectable_object::pick_result(zvr_3D_selectable_object::pick_object) == id) return true;
        }
      }
    }
    return false;
  }
  // The same for points of a handle's parts in the handle's own frame.
  bool pick_on_handle(const zvr_keystone2element_3D& e, const zvr_widget3D_translation_handle& h,
                      const std::vector<glm::vec3>& locals, uint32_t id, wxPoint& found) {
    for (const glm::vec3& local : locals) {
      const wxPoint c = handle_canvas_point(e, h, local);
      for (const wxPoint& d : {wxPoint(0, 0), wxPoint(1, 0), wxPoint(-1, 0), wxPoint(0, 1), wxPoint(0, -1)}) {
        found = screen_point(c.x + d.x, c.y + d.y);
        if (!point_at(found)) return false;
        for (int i = 0; i < 3; ++i) {
          if (!frame()) return false;
          if (zvr_3D_selectable_object::pick_result(zvr_3D_selectable_object::pick_object) == id) return true;
        }
      }
    }
    return false;
  }
  // Points along the four long edges of the projector's frustum, in the world.
  static std::vector<glm::vec3> frustum_points(const zvr_widget3D_camera& camera) {
    const glm::mat4 to_world = glm::inverse(zvr_widget3D_camera::safe_look_at(camera.eye(), camera.centre(), camera.up()));
    const float t = std::tan(glm::radians(camera.fov / 2.0f));
    std::vector<glm::vec3> points;
    for (const float d : {0.5f, 0.4f, 0.6f, 0.7f})
      for (const glm::vec2 corner : {glm::vec2(1, 1), glm::vec2(-1, 1), glm::vec2(-1, -1), glm::vec2(1, -1)})
        points.push_back(glm::vec3(to_world * glm::vec4(corner.x * d * t * camera.aspect, corner.y * d * t, -d, 1.0f)));
    return points;
  }
  // The number of the output's pixels near the colour.
  static int count_of(const wxImage& picture, const t_rgb& colour) {
    int n = 0;
    for (int y = 0; y < picture.GetHeight(); y += 2)
      for (int x = 0; x < picture.GetWidth(); x += 2) n += zvr_test::near(zvr_test::pixel(picture, x, y), colour, 8);
    return n;
  }

  // The editor's navigator, in the opened settings, zoomed by a drag to the
  // square of half side `half` about the canvas point (cx, cy) (0..1 from the
  // bottom left) or, near the canvas's edges, a square holding it; the
  // settings closed again.
  bool zoom_editor_to(float cx, float cy, float half) {
    if (!drag_settings_grip(400) || !frame()) return false;
    const zvr_navigator& n = editor_->navigator;
    const t_rect4f& s = n.screen_rect;
    const auto at = [&](float fx, float fy) {
      return screen_point(static_cast<int>(s.x1 + fx * (s.x2 - s.x1)), static_cast<int>(s.y1 + fy * (s.y2 - s.y1)));
    };
    // Kept off the navigator's edges: the point lies off the square's centre then.
    const float x1 = std::clamp(cx - half, 0.02f, 0.98f - 2.0f * half);
    const float y1 = std::clamp(cy - half, 0.02f, 0.98f - 2.0f * half);
    const wxPoint from = at(x1, y1), to = at(x1 + 2.0f * half, y1 + 2.0f * half);
    if (!move_to(from) || !frame() || !real({"mousedown", "1"}, [] { return true; })) return false;
    for (int step = 1; step <= 4; ++step)
      if (!move_to(wxPoint(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4)) || !frame())
        return false;
    if (!real({"mouseup", "1"}, [&] { return n.zoom > 1.5; })) return false;
    return drag_settings_grip(-400) && frame() && frame();
  }
  // The whole canvas again, by a double click on the navigator.
  bool unzoom_editor() {
    if (!drag_settings_grip(400) || !frame()) return false;
    const zvr_navigator& n = editor_->navigator;
    if (!point_at(screen_point_of(n, 0.5f, 0.5f))) return false;
    if (!double_click([&] { return n.zoom == 1.0; })) return false;
    return drag_settings_grip(-400) && frame() && frame();
  }

  // A text field of a shown dialog clicked with the pointer, the text typed
  // over its content, then Return.
  bool type_into(wxDialog& dialog, wxTextCtrl& field, const std::string& text) {
    unsigned long window = 0;
    if (!zvr_test::pump_until([&] { return (window = zvr_test::x_window_titled(dialog.GetTitle().utf8_string())) != 0; }, 5000))
      return false;
    if (!zvr_test::click_on(field) || !zvr_test::pump_until([&] { return wxWindow::FindFocus() == &field; }, 5000))
      return false;
    std::vector<std::pair<std::string, bool>> keys = zvr_test::typing(text);
    keys.push_back({"Return", true});
    keys.push_back({"Return", false});
    return keyboard_.send(window, keys);
  }
  // In calibration mode: the corner hovered under the pointer (its index in
  // the mesh's vertex list), -1 when it is not picked.
  int64_t hover_corner(zvr_keystone2element_3D& e, const glm::vec3& corner) {
    const zvr_filebased_3D_selectable_group_member* mesh = e.mapped_object.mesh();
    if (!mesh || !point_at(view_point(e, corner))) return -1;
    int64_t index = -1;
    const bool found = zvr_test::pump_until([&] {
      frame();
      if (!zvr_3D_selectable_object::is_vertex_picked()) return false;
      index = zvr_3D_selectable_object::picked_vertex();
      if (index < 0 || static_cast<std::size_t>(index) >= mesh->vertex_list().size()) return false;
      const zvr_vertex3D& v = mesh->vertex_list()[static_cast<std::size_t>(index)];
      return glm::length(glm::vec3(v.x, v.y, v.z) - corner) < 1e-4f;
    }, 5000);
    return found ? index : -1;
  }

  // The editor shown, its start element gone, then "Create Element" with the
  // kind "Keystone 3D" and a cube (its centre at x = shift_x), its dialog
  // confirmed; the settings closed.
  zvr_keystone2element_3D* create_cube_element(int shift_x = 0) {
    if (!chord({"Control_L", "Shift_L", "k"}, [] { return zvr_keystone_editor_shown(); }) || !frame()) return nullptr;
    canvas_->SetCurrent(*session_->app().get_glcontext());
    g_render->keystone_elements.clear();  // nothing lies under the 3D element
    const std::string cube = zvr_test::write_cube_obj("real-pointer-cube", shift_x);
    if (cube.empty()) return nullptr;
    {
      SingletonAccessor<zvr_config> cfg;
      cfg->set_string("/keystone/", "widget3D_obj_default", wxString::FromUTF8(cube.c_str()));
      cfg->set_int("/keystone/", "widget3D_monitordefault", 0);
    }
    if (!drag_settings_grip(400)) return nullptr;
    editor_->element_kind_choice.select_string(wxGetTranslation("Keystone 3D"));
    if (editor_->element_kind_choice.shown_text.text != wxGetTranslation("Keystone 3D")) return nullptr;
    zvr_modal_answers::queue_result(wxID_OK);  // the creation dialog's OK, its defaults kept
    if (!click(editor_->create_element_button, [] { return !g_render->keystone_elements.elements().empty(); }))
      return nullptr;
    auto* e = dynamic_cast<zvr_keystone2element_3D*>(g_render->keystone_elements.elements().back().get());
    if (!e || !drag_settings_grip(-400) || !frame()) return nullptr;
    return e;
  }
  // The view's menu at that point, its entries chosen by the keys.
  bool choose_from_menu(const wxPoint& at, const std::string& keys, const std::function<bool()>& done) {
    if (!point_at(at) || !menu_keys_later(keys)) return false;
    const bool chosen = real({"click", "3"}, done);
    return menu_keys_sent() && chosen;
  }
  // A cube element whose output shows the red clip at its centre, the last
  // picture in `shown`; nullptr (the failure told) otherwise.
  zvr_keystone2element_3D* cube_showing_red(wxImage& shown) {
    zvr_keystone2element_3D* e = create_cube_element();
    if (!e) {
      ADD_FAILURE() << "\"Create Element\" made no 3D element";
      return nullptr;
    }
    if (!output_until(shown, [](const wxImage& p) { return zvr_test::near(zvr_test::pixel(p, 320, 180), k_red, 3); })) {
      ADD_FAILURE() << "the cube shows the clip on the output";
      return nullptr;
    }
    return e;
  }
  // The pointer at that point until the pick pass finds what `picked` asks there.
  bool point_until_picked(const wxPoint& at, const std::function<bool()>& picked) {
    return point_at(at) && zvr_test::pump_until([&] {
      frame();
      return picked();
    }, 5000);
  }
  bool pick_object_at(const wxPoint& at) {
    return point_until_picked(at, [] { return zvr_3D_selectable_object::is_object_picked(); });
  }
  bool pick_facet_at(const wxPoint& at) {
    return point_until_picked(at, [] { return zvr_3D_selectable_object::is_facet_picked(); });
  }
  bool pick_id_at(const wxPoint& at, uint32_t id) {
    return point_until_picked(at, [id] { return zvr_3D_selectable_object::pick_result(zvr_3D_selectable_object::pick_object) == id; });
  }
  bool double_click(const std::function<bool()>& done) {
    return real({"click", "--repeat", "2", "--delay", "30", "1"}, done);
  }
  // A screen point where the element's projector is picked, on its frustum's edges.
  bool pick_projector(zvr_keystone2element_3D& e, wxPoint& found) {
    zvr_widget3D_camera& camera = e.projector_camera;
    return pick_among(e, frustum_points(camera), camera.pick_id(), found);
  }
  // The projector picked, then a double click that shows its handles; false
  // (the failure told) otherwise.
  // The cube showing red (cube_showing_red), its projector's handles shown by
  // a double click and the body's X arrow picked under `on_arrow`; null
  // (with the failure reported) when a step fails.
  zvr_keystone2element_3D* cube_with_projector_arrow(wxImage& before, wxPoint& on_arrow) {
    zvr_keystone2element_3D* e = cube_showing_red(before);
    wxPoint on_camera;
    if (!e || !double_click_projector(*e, on_camera)) return nullptr;
    zvr_widget3D_camera& camera = e->projector_camera;
    on_arrow = handle_point(*e, camera.body, {0.88f, 0.0f, 0.0f});
    if (!pick_id_at(on_arrow, camera.body.member(zvr_widget3D_translation_handle::arrow_x)->pick_id())) {
      ADD_FAILURE() << "the body's X arrow under the pointer is not picked";
      return nullptr;
    }
    return e;
  }
  bool double_click_projector(zvr_keystone2element_3D& e, wxPoint& on_camera) {
    if (!pick_projector(e, on_camera)) {
      ADD_FAILURE() << "the projector's frustum is not picked under the pointer";
      return false;
    }
    zvr_widget3D_camera& camera = e.projector_camera;
    if (!double_click([&] { return camera.show_handles; })) {
      ADD_FAILURE() << "a double click on the projector shows no handles";
      return false;
    }
    return true;
  }
  // The view's own menu off its objects, at its left edge, the pointer brought there first.
  bool choose_from_view_menu(zvr_keystone2element_3D& e, const std::string& keys, const std::function<bool()>& done) {
    const wxPoint empty = screen_point_of(e, 0.03f, 0.5f);
    return point_at(empty) && choose_from_menu(empty, keys, done);
  }

  // A cube element put by its view's menu (the keys choosing the entry) in
  // that mode; nullptr (the failure told) otherwise.
  zvr_keystone2element_3D* cube_in_mode(zvr_keystone2element_3D::t_mode mode, const std::string& keys, const char* entry) {
    zvr_keystone2element_3D* e = create_cube_element();
    if (!e) {
      ADD_FAILURE() << "\"Create Element\" made no 3D element";
      return nullptr;
    }
    if (!choose_from_view_menu(*e, keys, [&] { return e->element_mode == mode; })) {
      ADD_FAILURE() << entry << " from the view's menu";
      return nullptr;
    }
    return e;
  }
  zvr_keystone2element_3D* calibrating_cube() {
    return cube_in_mode(zvr_keystone2element_3D::mode_calibration, "key Home key Down key Return", "\"3D Calibration Mode\"");
  }
  zvr_keystone2element_3D* cube_assigning_facets() {
    return cube_in_mode(zvr_keystone2element_3D::mode_facets, "key Home key Down key Down key Down key Return",
                        "\"3D Facet Assignment Mode\"");
  }

  zvr_keystone2* editor_ = nullptr;
  std::string done_mark_;
};

TEST_F(RealKeystone3D, CreatedWithACubeItsViewTakesWheelMenuAndFacetClickItsXDeletesItAndCtrlZUndoes) {
  zvr_keystone2element_3D* e = create_cube_element();
  ASSERT_NE(e, nullptr) << "\"Create Element\" made no 3D element";
  ASSERT_NE(e->mapped_object.mesh(), nullptr) << "the cube was loaded";
  ASSERT_TRUE(frame());
  ASSERT_GT(e->screen_rect.x2 - e->screen_rect.x1, 100.0f) << "the view has no place on the screen";
  ASSERT_GT(e->screen_rect.y2 - e->screen_rect.y1, 50.0f);
  expect_main_window_draws("Create Element");

  // The wheel over the view brings its camera nearer.
  const wxPoint centre = screen_point_of(*e, 0.5f, 0.5f);
  const float distance = glm::length(e->eye - e->look);
  ASSERT_TRUE(point_at(centre));
  ASSERT_TRUE(real({"click", "4"}, [&] { return glm::length(e->eye - e->look) < distance - 1e-3f; }));
  expect_main_window_draws("the wheel");

  // Its menu's fourth entry, facet assignment mode, off the objects (each has a menu of its own).
  ASSERT_TRUE(point_at(screen_point_of(*e, 0.03f, 0.5f)));
  ASSERT_FALSE(zvr_3D_selectable_object::is_object_picked());
  const bool facets = choose_from_menu(screen_point_of(*e, 0.03f, 0.5f), "key Home key Down key Down key Down key Return",
                                       [&] { return e->element_mode == zvr_keystone2element_3D::mode_facets; });
  ASSERT_TRUE(facets) << "\"3D Facet Assignment Mode\" from the view's menu";
  expect_main_window_draws("the menu");

  // Slot 0 shows a layer no track has (black); slot 1 shows track 1, and a click on the front's lower left triangle paints it there.
  e->slot(0) = {2, 1, 9};
  ASSERT_EQ(e->active_assignment_slot, 1u);
  ASSERT_EQ(e->describe_slot_content(1), " (Track 1)");
  const glm::vec3 first{-0.5f, -0.5f, 1.0f}, second{0.5f, 0.5f, 1.0f};
  ASSERT_TRUE(point_at(view_point(*e, first)));
  ASSERT_TRUE(real({"click", "1"}, [&] { return !e->facet_assignments[1].empty(); }));
  EXPECT_EQ(e->facet_assignments[1].size(), 1u);
  expect_main_window_draws("the facet click");

  // On the output the projector shows the clip on that triangle only.
  glm::mat4 p, v;
  e->projector_camera.get_projection_and_view(p, v);
  const auto output_point = [&](const glm::vec3& at) {
    const glm::vec4 c = p * v * e->mapped_object.object_matrix() * glm::vec4(at, 1.0f);
    return wxPoint(static_cast<int>((c.x / c.w + 1.0f) / 2.0f * 640.0f),
                   static_cast<int>((1.0f - (c.y / c.w + 1.0f) / 2.0f) * 360.0f));
  };
  const wxPoint lit = output_point(first), dark = output_point(second);
  wxImage shown;
  bool seen = false;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!seen && std::chrono::steady_clock::now() < give_up) {
    ASSERT_TRUE(frame());
    ASSERT_TRUE(capture(shown));
    seen = zvr_test::near(zvr_test::pixel(shown, lit.x, lit.y), k_red, 3);
    if (!seen) zvr_test::pump_events(20);
  }
  EXPECT_TRUE(seen) << "the clicked triangle on the output";
  EXPECT_TRUE(zvr_test::near(zvr_test::pixel(shown, dark.x, dark.y), k_black, 3)) << "its neighbour";
  expect_main_window_draws("the output's read-back");

  // "Delete Element" by its "x"; Ctrl+Z brings it back with its facet.
  ASSERT_NE(e->delete_button, nullptr);
  ASSERT_GT(e->delete_button->screen_rect.x2 - e->delete_button->screen_rect.x1, 3.0f) << "no \"x\" drawn";
  const std::set<uint32_t> painted = e->facet_assignments[1];
  ASSERT_TRUE(click(*e->delete_button, [] { return g_render->keystone_elements.elements().empty(); }));
  e = nullptr;
  expect_main_window_draws("Delete Element");
  ASSERT_TRUE(chord({"Control_L", "z"}, [] { return !g_render->keystone_elements.elements().empty(); }));
  e = dynamic_cast<zvr_keystone2element_3D*>(g_render->keystone_elements.elements().back().get());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->facet_assignments[1], painted);
  expect_main_window_draws("Ctrl+Z");
  ASSERT_TRUE(frame());
  ASSERT_GT(e->screen_rect.x2 - e->screen_rect.x1, 100.0f) << "the restored view takes the pointer again";
}


// "2D Final Warp Mode" shows the element's warp with its pivots: a corner
// clicked and moved by the keys warps the output; "Reset 2D Warp" from the
// menu takes the warp back.
TEST_F(RealKeystone3D, InTheFinalWarpModeACornerMovedByKeysWarpsTheOutputAndResetTakesTheWarpBack) {
  wxImage before;
  zvr_keystone2element_3D* e = cube_showing_red(before);
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(choose_from_menu(screen_point_of(*e, 0.03f, 0.5f), "key Home key Return",
                               [&] { return e->element_mode == zvr_keystone2element_3D::mode_2d_warp; }));
  ASSERT_TRUE(frame());
  ASSERT_FALSE(e->base.pivots.empty());
  // The lowest pivot: the settings caption lies over the top of the view.
  zvr_keystone2pivot* corner = nullptr;
  for (const auto& p : e->base.pivots)
    if (p && (!corner || p->screen_rect.y1 < corner->screen_rect.y1)) corner = p.get();
  ASSERT_NE(corner, nullptr);
  ASSERT_GT(corner->screen_rect.x2 - corner->screen_rect.x1, 2.0f) << "no pivot drawn";
  expect_main_window_draws("2D Final Warp Mode");
  // A click selects it; the right arrow moves it a pixel a press.
  ASSERT_TRUE(point_at(screen_point_of(*corner, 0.5f, 0.5f)));
  ASSERT_TRUE(real({"click", "1"}, [&] { return corner->is_selected(); }));
  const float x_before = corner->transX;
  ASSERT_TRUE(real({"key", "--repeat", "40", "--delay", "15", "Right"},
                   [&] { return corner->transX >= x_before + 39.5f / 640.0f; }));
  EXPECT_NEAR(corner->transX - x_before, 40.0f / 640.0f, 1e-4);
  expect_main_window_draws("the pivot's move");
  wxImage after;
  int changed = 0;
  for (int i = 0; i < 40 && changed < 20; ++i) {
    ASSERT_TRUE(frame());
    ASSERT_TRUE(capture(after));
    changed = 0;
    for (int y = 0; y < 360; y += 2)
      for (int x = 0; x < 640; x += 2)
        changed += !zvr_test::near(zvr_test::pixel(after, x, y), zvr_test::pixel(before, x, y), 20);
  }
  EXPECT_GE(changed, 20) << "the output is not warped";

  // "Reset 2D Warp" (its mode's entry after the four modes) puts the corners back.
  // (The pivots are made anew: the moved one is gone, none stands where it was.)
  const float moved_x = corner->transX, moved_y = corner->transY;
  corner = nullptr;
  const auto moved_corner_gone = [&] {
    for (const auto& p : e->base.pivots)
      if (p && std::abs(p->transX - moved_x) < 1e-5f && std::abs(p->transY - moved_y) < 1e-5f) return false;
    return !e->base.pivots.empty();
  };
  ASSERT_TRUE(choose_from_menu(screen_point_of(*e, 0.3f, 0.4f), "key Home key Down key Down key Down key Down key Return",
                               moved_corner_gone))
      << "\"Reset 2D Warp\"";
  expect_main_window_draws("Reset 2D Warp");
  wxImage reset;
  int still_changed = 0;
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(frame());
    ASSERT_TRUE(capture(reset));
    still_changed = 0;
    for (int y = 0; y < 360; y += 2)
      for (int x = 0; x < 640; x += 2)
        still_changed += !zvr_test::near(zvr_test::pixel(reset, x, y), zvr_test::pixel(before, x, y), 20);
    if (still_changed < 5) break;
  }
  EXPECT_LT(still_changed, 5) << "the output is still warped";
}


// A double click on the object in the view shows its handle; a drag on the
// handle's X arrow moves the object, and the output shows it moved; the
// scale knob and the Z ring dragged scale and turn it; "Reset Translation"
// from its menu puts it back.
TEST_F(RealKeystone3D, TheObjectsHandleShownByADoubleClickMovesScalesAndTurnsItOnTheOutputAndItsMenuResetsIt) {
  wxImage before;
  zvr_keystone2element_3D* e = cube_showing_red(before);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->element_mode, zvr_keystone2element_3D::mode_3d);
  const double x_before = mean_x_of(before, k_red);

  zvr_filebased_3D_object_with_handle& object = e->mapped_object;
  ASSERT_FALSE(object.handle_visible);
  const wxPoint on_cube = view_point(*e, {0.0f, 0.0f, 1.0f});
  ASSERT_TRUE(pick_object_at(on_cube)) << "the cube under the pointer is not picked";
  ASSERT_TRUE(double_click([&] { return object.handle_visible; }))
      << "a double click on the cube shows no handle";
  expect_main_window_draws("the double click");

  // The X arrow's head, beyond the rings, is drawn in the handle's blue and
  // picked under the pointer.
  const wxPoint on_arrow = handle_point(*e, object, {0.88f, 0.0f, 0.0f});
  {
    ASSERT_TRUE(frame() && frame());
    wxImage view;
    std::string why;
    ASSERT_TRUE(zvr_test::capture_window(canvas_->GetXWindow(), view, why)) << why;
    const wxPoint at = handle_canvas_point(*e, object, {0.88f, 0.0f, 0.0f});
    EXPECT_TRUE(zvr_test::near(zvr_test::pixel(view, at.x, view.GetHeight() - 1 - at.y), {80, 165, 241}, 12))
        << "the X arrow is not drawn in the view";
  }
  const uint32_t arrow = object.member(zvr_widget3D_translation_handle::arrow_x)->pick_id();
  ASSERT_TRUE(pick_id_at(on_arrow, arrow)) << "the X arrow under the pointer is not picked";

  // Dragged 100 pixels to the right: 0.01 units a pixel along the handle's x.
  const glm::vec3 eye = e->eye, look = e->look;
  const float x0 = object.translation.x;
  ASSERT_TRUE(drag(on_arrow, 100, 0, 10, [] { return true; }));
  EXPECT_NEAR(object.translation.x - x0, 1.0f, 0.05f) << "the arrow's drag";
  EXPECT_NEAR(object.translation.y, 0.0f, 1e-4f);
  EXPECT_NEAR(object.translation.z, 0.0f, 1e-4f);
  EXPECT_EQ(e->eye, eye) << "the drag turned the view instead";
  EXPECT_EQ(e->look, look);
  expect_main_window_draws("the arrow's drag");

  wxImage after;
  EXPECT_TRUE(output_until(after, [&](const wxImage& p) { return mean_x_of(p, k_red) > x_before + 20.0; }))
      << "the output does not show the cube moved right (mean x " << x_before << " before, "
      << mean_x_of(after, k_red) << " after)";

  // The scale knob dragged 50 pixels up: 0.5 more in each component, the cube larger on the output.
  const int lit = count_of(after, k_red);
  wxPoint at;
  ASSERT_TRUE(pick_on_handle(*e, object, {{0.91f, 0.91f, 0.0f}, {0.88f, 0.94f, 0.0f}, {0.94f, 0.88f, 0.0f}},
                             object.member(zvr_widget3D_translation_handle::knob_scale)->pick_id(), at))
      << "the scale knob is not picked under the pointer";
  const glm::vec4 scale0 = object.scale;
  ASSERT_TRUE(drag(at, 0, -50, 5, [] { return true; }));
  EXPECT_NEAR(object.scale.x - scale0.x, 0.5f, 0.03f);
  EXPECT_NEAR(object.scale.w - scale0.w, 0.5f, 0.03f) << "w too";
  wxImage larger;
  EXPECT_TRUE(output_until(larger, [&](const wxImage& p) { return count_of(p, k_red) > lit * 6 / 5; }))
      << "the output does not show the cube larger (" << lit << " red pixels before, " << count_of(larger, k_red) << " after)";
  expect_main_window_draws("the knob's drag");

  // The Z ring dragged 120 pixels to the right: -30 degrees about the handle's z.
  std::vector<glm::vec3> ring;
  for (int a = 20; a < 360; a += 40)
    ring.push_back({0.6f * std::cos(glm::radians(float(a))), 0.6f * std::sin(glm::radians(float(a))), 0.0f});
  ASSERT_TRUE(pick_on_handle(*e, object, ring, object.member(zvr_widget3D_translation_handle::ring_z)->pick_id(), at))
      << "the Z ring is not picked under the pointer";
  ASSERT_TRUE(drag(at, 120, 0, 6, [] { return true; }));
  const glm::mat4 turned = glm::rotate(glm::mat4(1.0f), glm::radians(-30.0f), glm::vec3(0, 0, 1));
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(object.rotation[c][r], turned[c][r], 0.01f) << "rotation " << c << "," << r;
  expect_main_window_draws("the ring's drag");

  // "Reset Translation" from the object's menu: translation, scale and rotation back.
  ASSERT_TRUE(pick_object_at(view_point(*e, {0.0f, 0.0f, 0.0f})));
  ASSERT_TRUE(choose_from_menu(view_point(*e, {0.0f, 0.0f, 0.0f}), "key Home key Down key Return",
                               [&] { return object.translation == object.default_translation; }))
      << "\"Reset Translation\"";
  EXPECT_EQ(object.scale, object.default_scale);
  EXPECT_EQ(object.rotation, object.default_rotation);
  expect_main_window_draws("Reset Translation");
}


// The object holds the mouse only while the pointer is on it: moved
// straight off the element, a double click elsewhere leaves its handle
// alone. A right click the instant the pointer reaches it opens the
// object's menu, not the view's. Its scale knob dragged quickly (press,
// move, release with no frame between) follows the pointer's whole way.
TEST_F(RealKeystone3D, TheObjectTakesTheMouseOnlyUnderThePointerFromThePressOnAndItsKnobFollowsAQuickDrag) {
  wxImage before;
  zvr_keystone2element_3D* e = cube_showing_red(before);
  ASSERT_NE(e, nullptr);
  zvr_filebased_3D_object_with_handle& object = e->mapped_object;
  const wxPoint on_cube = view_point(*e, {0.0f, 0.0f, 1.0f});
  using receivers = zvr_mutual_exclusive_eventreceiver<wxMouseEvent>;
  const auto holds_mouse = [&] {
    const auto& q = receivers::receiver_queue();
    return std::find(q.begin(), q.end(), static_cast<receivers*>(&object)) != q.end();
  };

  // Rested on, then straight off onto the settings' caption with a double click.
  ASSERT_TRUE(pick_object_at(on_cube)) << "the cube under the pointer is not picked";
  ASSERT_TRUE(holds_mouse());
  ASSERT_TRUE(move_then(screen_point_of(editor_->settings_caption, 0.5f), {"click", "--repeat", "2", "--delay", "30", "1"},
                        [] { return true; }));
  ASSERT_TRUE(frame() && frame());
  EXPECT_FALSE(object.handle_visible) << "a double click off the element toggled the object's handle";
  EXPECT_FALSE(holds_mouse()) << "the object keeps the mouse off the element";

  // From the view's bare left edge straight onto the cube with a right click:
  // the object's menu, whose first entry shows its dialog.
  ASSERT_TRUE(point_at(screen_point_of(*e, 0.03f, 0.5f)));
  ASSERT_FALSE(zvr_3D_selectable_object::is_object_picked());
  ASSERT_TRUE(menu_keys_later("key Home key Return"));
  const bool shown = move_then(on_cube, {"click", "3"}, [&] { return object.dialog_shown; });
  ASSERT_TRUE(menu_keys_sent());
  EXPECT_TRUE(shown) << "the right click opened no object menu";
  EXPECT_EQ(e->element_mode, zvr_keystone2element_3D::mode_3d) << "the view's menu opened instead";
  if (object.dialog_shown) object.show_dialog(false);
  ASSERT_TRUE(frame());

  // The handle shown; the knob dragged up 30 and then 60 pixels within one frame.
  ASSERT_TRUE(pick_object_at(on_cube));
  ASSERT_TRUE(double_click([&] { return object.handle_visible; }));
  const uint32_t knob = object.member(zvr_widget3D_translation_handle::knob_scale)->pick_id();
  for (const int up : {30, 60}) {
    wxPoint at;
    ASSERT_TRUE(pick_on_handle(*e, object, {{0.91f, 0.91f, 0.0f}, {0.88f, 0.94f, 0.0f}, {0.94f, 0.88f, 0.0f}}, knob, at))
        << "the scale knob is not picked under the pointer";
    const glm::vec4 scale0 = object.scale;
    ASSERT_TRUE(move_then(at, {"mousedown", "1", "mousemove_relative", "--", "0", std::to_string(-up), "mouseup", "1"},
                          [] { return true; }));
    ASSERT_TRUE(frame() && frame());
    EXPECT_NEAR(object.scale.x - scale0.x, 0.01f * up, 0.02f) << "a quick drag of " << up << " pixels";
  }
}


// The projector's own menu, opened by a right click on its frustum in the
// view, shows the camera dialog; a field of view typed there and confirmed
// by Return changes what the projector shows on the output.
TEST_F(RealKeystone3D, TheProjectorsMenuOpensItsDialogAndATypedFieldOfViewChangesTheOutput) {
  wxImage before;
  zvr_keystone2element_3D* e = cube_showing_red(before);
  ASSERT_NE(e, nullptr);
  const int lit_before = count_of(before, k_red);

  zvr_widget3D_camera& camera = e->projector_camera;
  ASSERT_TRUE(e->show_projector_with_target);
  wxPoint on_camera;
  ASSERT_TRUE(pick_projector(*e, on_camera))
      << "the projector's frustum is not picked under the pointer";
  ASSERT_EQ(camera.dialog(), nullptr);
  ASSERT_TRUE(menu_keys_later("key Home key Return"));
  ASSERT_TRUE(real({"click", "3"}, [&] { return camera.dialog() && camera.dialog()->IsShown(); }))
      << "\"Show Translation Dialog\" from the projector's menu";
  ASSERT_TRUE(menu_keys_sent());
  EXPECT_TRUE(camera.dialog_shown);
  EXPECT_EQ(e->element_mode, zvr_keystone2element_3D::mode_3d) << "the view's own menu opened instead";
  expect_main_window_draws("the projector's menu");

  // 60 typed over the field of view, then Return.
  zvr_dialog_3Dtransformation_camera* dialog = camera.dialog();
  unsigned long window = 0;
  ASSERT_TRUE(zvr_test::pump_until([&] { return (window = zvr_test::x_window_titled(dialog->GetTitle().utf8_string())) != 0; }, 5000));
  wxTextCtrl* fov_field = dialog->field(zvr_dialog_3Dtransformation_camera::field_of_view);
  EXPECT_EQ(fov_field->GetValue().ToStdString().rfind("30", 0), 0u) << "the dialog shows the field of view as " << fov_field->GetValue();
  ASSERT_TRUE(zvr_test::click_on(*fov_field));
  ASSERT_TRUE(zvr_test::pump_until([&] { return wxWindow::FindFocus() == fov_field; }, 5000)) << "the click gave the field no focus";
  std::vector<std::pair<std::string, bool>> keys = zvr_test::typing("60");
  keys.push_back({"Return", true});
  keys.push_back({"Return", false});
  ASSERT_TRUE(keyboard_.send(window, keys));
  ASSERT_TRUE(zvr_test::pump_until([&] { return std::abs(camera.fov - 60.0f) < 1e-4f; }, 5000))
      << "the typed field of view is not the camera's (" << camera.fov << ")";
  ASSERT_TRUE(frame());
  expect_main_window_draws("the typed field of view");

  // A wider lens shows the cube smaller.
  wxImage after;
  EXPECT_TRUE(output_until(after, [&](const wxImage& p) { return count_of(p, k_red) < lit_before * 2 / 3; }))
      << "the output still shows the cube as large (" << lit_before << " red pixels before, " << count_of(after, k_red)
      << " after)";
}


// Calibration by hand: in "3D Calibration Mode" six corners of the cube are
// each selected by a click, given "Position Vertex" from their menu and
// placed by a click where a known projector (with a roll) shows them;
// "Calibrate" then gives the projector that camera.
TEST_F(RealKeystone3D, SixVerticesPositionedWithThePointerCalibrateTheProjectorToAKnownCamera) {
  zvr_keystone2element_3D* e = calibrating_cube();
  ASSERT_NE(e, nullptr);
  const wxPoint empty = screen_point_of(*e, 0.03f, 0.5f);
  expect_main_window_draws("3D Calibration Mode");

  // The known projector: its places of the corners in the output, 0..1 from the bottom left.
  const int* viewport = e->viewport().data();
  const float aspect = static_cast<float>(viewport[2]) / static_cast<float>(viewport[3]);
  const glm::vec3 true_eye(1.2f, 1.8f, 4.2f), true_target(0.1f, 0.0f, 0.0f);
  const float true_fov = 45.0f, true_roll = 10.0f;
  const glm::vec3 forward = glm::normalize(true_target - true_eye);
  const glm::vec3 level_up = glm::normalize(glm::cross(glm::cross(forward, glm::vec3(0, 1, 0)), forward));
  const glm::vec3 true_up = glm::mat3(glm::rotate(glm::mat4(1.0f), glm::radians(-true_roll), forward)) * level_up;
  const glm::mat4 true_pv = glm::perspective(glm::radians(true_fov), aspect, 0.1f, 50.0f) *
                            glm::lookAt(true_eye, true_target, true_up);
  const auto output_place = [&](const glm::mat4& pv, const glm::vec3& v) {
    const glm::vec4 c = pv * glm::vec4(v, 1.0f);
    return glm::vec2((c.x / c.w + 1.0f) / 2.0f, (c.y / c.w + 1.0f) / 2.0f);
  };
  const std::vector<glm::vec3> corners = {{1, 1, 1}, {-1, 1, 1}, {1, -1, 1}, {1, 1, -1}, {-1, 1, -1}, {1, -1, -1}};

  zvr_filebased_3D_selectable_group_member* mesh = e->mapped_object.mesh();
  ASSERT_NE(mesh, nullptr);
  const t_rect4f& r = e->screen_rect;
  for (const glm::vec3& corner : corners) {
    SCOPED_TRACE(::testing::Message() << "corner " << corner.x << " " << corner.y << " " << corner.z);
    // Hovered under the pointer, then selected by a click.
    const wxPoint on_corner = view_point(*e, corner);
    const int64_t index = hover_corner(*e, corner);
    ASSERT_GE(index, 0) << "the corner is not picked under the pointer";
    const uint32_t id = static_cast<uint32_t>(index);
    ASSERT_TRUE(real({"click", "1"}, [&] { return mesh->selected_vertices().count(id) == 1; }))
        << "a click selects no vertex";
    // "Position Vertex" from its menu; a click places it in the output.
    ASSERT_TRUE(choose_from_menu(on_corner, "key Home key Down key Down key Down key Down key Return",
                                 [&] { return e->positioning_vertex == static_cast<int32_t>(id); }))
        << "\"Position Vertex\" from the vertex's menu";
    const glm::vec2 place = output_place(true_pv, corner);
    ASSERT_GT(place.x, 0.02f);
    ASSERT_LT(place.x, 0.98f);
    ASSERT_GT(place.y, 0.02f);
    ASSERT_LT(place.y, 0.85f) << "the settings caption lies over the view's top";
    // Placed precisely as an operator would: the editor zoomed in about the place first.
    const t_rect4f& box = e->box;
    ASSERT_TRUE(zoom_editor_to(box.x1 + place.x * (box.x2 - box.x1), box.y1 + place.y * (box.y2 - box.y1), 0.05f))
        << "the navigator zooms in";
    ASSERT_GT(r.x2 - r.x1, 2000.0f) << "the zoomed view";
    const int x = static_cast<int>(std::lround(r.x1 + place.x * (r.x2 - r.x1)));
    const int y = static_cast<int>(std::lround(r.y1 + place.y * (r.y2 - r.y1)));
    ASSERT_TRUE(point_at(screen_point(x, y)));
    ASSERT_TRUE(real({"click", "1"}, [&] {
      const auto it = mesh->selected_vertices().find(id);
      return it != mesh->selected_vertices().end() && it->second.is_positioned;
    })) << "the click positions no vertex";
    const t_selected_vertex& positioned = mesh->selected_vertices().at(id);
    EXPECT_NEAR(positioned.p2D_x, place.x, 1.0 / (r.x2 - r.x1)) << "the vertex's place in the output";
    EXPECT_NEAR(positioned.p2D_y, place.y, 1.0 / (r.y2 - r.y1));
    ASSERT_TRUE(unzoom_editor()) << "the navigator's double click";
  }
  ASSERT_EQ(mesh->selected_vertices().size(), corners.size());
  expect_main_window_draws("the vertices positioned");

  // "Calibrate" from the view's menu off the vertices.
  zvr_widget3D_camera& camera = e->projector_camera;
  const glm::vec3 eye_before = camera.eye();
  ASSERT_TRUE(choose_from_menu(empty, "key Home key Down key Down key Down key Down key Down key Return",
                               [&] { return glm::length(camera.eye() - eye_before) > 1e-3f; }))
      << "\"Calibrate\" from the view's menu";
  EXPECT_LT(glm::length(camera.eye() - true_eye), 1e-2f) << "eye " << camera.eye().x << " " << camera.eye().y << " "
                                                           << camera.eye().z;
  EXPECT_NEAR(camera.fov, true_fov, 0.2f);
  // Its up: the roll taken over, not the level one it had.
  const glm::vec3 axis = glm::normalize(camera.centre() - camera.eye());
  const glm::vec3 up = glm::normalize(camera.up() - glm::dot(camera.up(), axis) * axis);
  EXPECT_LT(glm::degrees(std::acos(std::min(1.0f, glm::dot(up, true_up)))), 0.5f) << "the projector's roll";
  glm::mat4 p, v;
  camera.get_projection_and_view(p, v);
  for (const glm::vec3& corner : corners) {
    const glm::vec2 a = output_place(p * v, corner), b = output_place(true_pv, corner);
    EXPECT_LT(glm::length((a - b) * glm::vec2(viewport[2], viewport[3])), 1.5f)
        << "the calibrated projector shows corner " << corner.x << " " << corner.y << " " << corner.z << " elsewhere";
  }
  expect_main_window_draws("Calibrate");
}


// A rubber band drawn on the bare canvas around the element's view selects
// the element, as it does the 2D warps; one over the bare canvas alone
// drops it.
TEST_F(RealKeystone3D, ARubberBandAroundTheViewSelectsTheElement) {
  zvr_keystone2element_3D* e = create_cube_element();
  ASSERT_NE(e, nullptr) << "\"Create Element\" made no 3D element";
  ASSERT_TRUE(frame());
  const t_rect4f& sr = editor_->screen_rect;
  const t_rect4f& r = e->screen_rect;
  ASSERT_FALSE(e->is_selected());
  // From the bare canvas right of the view's top right to below its bottom left.
  const wxPoint from = screen_point(static_cast<int>(r.x2) + 4, static_cast<int>(r.y2) + 4);
  const wxPoint to = screen_point(static_cast<int>(r.x1) - 4, static_cast<int>(r.y1) - 6);
  ASSERT_TRUE(drag(from, to.x - from.x, to.y - from.y, 6, [] { return g_widgetregistry->active_widget.get() != nullptr; }));
  EXPECT_TRUE(e->is_selected()) << "the band selects no 3D element";
  EXPECT_FALSE(editor_->selected_elements.empty());
  expect_main_window_draws("the rubber band");
  // A band on the bare canvas below the view drops it.
  ASSERT_GT(r.y1 - sr.y1, 40.0f) << "no bare canvas below the view";
  const wxPoint bare = screen_point(static_cast<int>(r.x1) + 20, static_cast<int>(r.y1) - 10);
  ASSERT_TRUE(drag(bare, 80, 25, 4, [] { return g_widgetregistry->active_widget.get() != nullptr; }));
  EXPECT_FALSE(e->is_selected()) << "a band off the view keeps it selected";
  expect_main_window_draws("the second band");
}


// The view's menu in "3D Mode": "Preview Source" paints the object in the
// view black, "Reset View" brings the view back after the wheel. The
// object's own menu: "Auto Scale" shows it larger on the output, "Show
// Translation Dialog" opens its transform dialog, where a typed
// "Translation X" moves it on the output.
TEST_F(RealKeystone3D, TheViewsAndTheObjectsMenusSetPreviewViewScaleAndATypedTranslation) {
  wxImage before;
  zvr_keystone2element_3D* e = cube_showing_red(before);
  ASSERT_NE(e, nullptr);
  const wxPoint empty = screen_point_of(*e, 0.03f, 0.5f);
  ASSERT_TRUE(point_at(empty));

  // "Preview Source", "Black Raster" (black lines on white): the cube's
  // front in the view turns from the white raster's dark to light.
  const auto front_brightness = [&](double& mean) {
    wxImage picture;
    std::string why;
    if (!frame() || !frame() || !zvr_test::capture_window(canvas_->GetXWindow(), picture, why)) return false;
    const wxPoint origin = canvas_->ClientToScreen(wxPoint(0, 0));
    double sum = 0.0;
    int n = 0;
    for (float x = -0.8f; x <= 0.81f; x += 0.2f)
      for (float y = 0.1f; y <= 0.91f; y += 0.2f) {  // above the floor
        const wxPoint p = view_point(*e, {x, y, 1.0f});
        const t_rgb c = zvr_test::pixel(picture, p.x - origin.x, p.y - origin.y);
        sum += (c[0] + c[1] + c[2]) / 3.0;
        ++n;
      }
    mean = sum / n;
    return true;
  };
  ASSERT_EQ(e->keystone3D_element_preview_texture, zvr_keystone2element_3D::preview_white);
  double white_raster = 0.0, black_raster = 0.0;
  ASSERT_TRUE(front_brightness(white_raster));
  ASSERT_TRUE(choose_from_menu(empty,
                               "key Home key Down key Down key Down key Down key Down key Down key Down key Right key Down "
                               "key Return",
                               [&] { return e->keystone3D_element_preview_texture == zvr_keystone2element_3D::preview_black; }))
      << "\"Black Raster\" from \"Preview Source\"";
  // The raster is read after the menu's redraw: the view follows when it comes.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do ASSERT_TRUE(front_brightness(black_raster));
  while (black_raster < white_raster + 60.0 && std::chrono::steady_clock::now() < give_up);
  EXPECT_GT(black_raster, white_raster + 60.0) << "the view's cube with the white raster " << white_raster
                                              << ", with the black raster " << black_raster;
  expect_main_window_draws("Preview Source");

  // The wheel, then "Reset View" (the menu's last but one).
  ASSERT_TRUE(point_at(screen_point_of(*e, 0.05f, 0.45f)));
  ASSERT_TRUE(real({"click", "5"}, [&] { return glm::length(e->eye - e->look) > glm::length(glm::vec3(10, 9, 10)) + 1e-3f; }));
  ASSERT_TRUE(choose_from_menu(empty, "key End key Up key Return", [&] { return e->eye == glm::vec3(10.0f, 10.0f, 10.0f); }))
      << "\"Reset View\"";
  EXPECT_EQ(e->look, glm::vec3(0.0f, 1.0f, 0.0f));
  expect_main_window_draws("Reset View");

  // The object's menu over the cube: "Auto Scale" (its third entry) draws it 4 units large.
  zvr_filebased_3D_object_with_handle& object = e->mapped_object;
  const wxPoint on_cube = view_point(*e, {0.0f, 0.0f, 1.0f});
  ASSERT_TRUE(pick_object_at(on_cube)) << "the cube under the pointer is not picked";
  const int lit_before = count_of(before, k_red);
  ASSERT_TRUE(choose_from_menu(on_cube, "key Home key Down key Down key Return", [&] { return object.auto_scale; }))
      << "\"Auto Scale\" from the object's menu";
  EXPECT_EQ(e->element_mode, zvr_keystone2element_3D::mode_3d) << "the view's menu opened instead";
  wxImage scaled;
  EXPECT_TRUE(output_until(scaled, [&](const wxImage& p) { return count_of(p, k_red) > lit_before * 3 / 2; }))
      << "the output does not show the cube larger (" << lit_before << " red pixels before, " << count_of(scaled, k_red)
      << " after)";
  expect_main_window_draws("Auto Scale");

  // Its menu again: "Show Translation Dialog", then 0.5 typed as "Translation X".
  const double x_before = mean_x_of(scaled, k_red);
  ASSERT_TRUE(pick_object_at(view_point(*e, {0.0f, 0.0f, 0.5f})));
  ASSERT_TRUE(choose_from_menu(view_point(*e, {0.0f, 0.0f, 0.5f}), "key Home key Return",
                               [&] { return object.dialog() && object.dialog()->IsShown(); }))
      << "\"Show Translation Dialog\" from the object's menu";
  zvr_dialog_3Dtransformation* dialog = object.dialog();
  ASSERT_TRUE(type_into(*dialog, *dialog->field(zvr_dialog_3Dtransformation::tx), "0.5"));
  ASSERT_TRUE(zvr_test::pump_until([&] { return std::abs(object.translation.x - 0.5f) < 1e-4f; }, 5000))
      << "the typed translation is not the object's (" << object.translation.x << ")";
  wxImage moved;
  EXPECT_TRUE(output_until(moved, [&](const wxImage& p) { return mean_x_of(p, k_red) > x_before + 10.0; }))
      << "the output does not show the cube moved right (mean x " << x_before << " before, " << mean_x_of(moved, k_red)
      << " after)";
  expect_main_window_draws("the transform dialog");

  // A formula confirmed with Return is computed, as keypad Enter does; a
  // hexadecimal text is refused and the field shows the value again.
  wxTextCtrl* ty = dialog->field(zvr_dialog_3Dtransformation::ty);
  ASSERT_TRUE(type_into(*dialog, *ty, "13/4"));
  ASSERT_TRUE(zvr_test::pump_until([&] { return std::abs(object.translation.y - 3.25f) < 1e-4f; }, 5000))
      << "the formula with Return is not the object's (" << object.translation.y << ", the field shows "
      << ty->GetValue() << ")";
  ASSERT_TRUE(type_into(*dialog, *ty, "-0x.5"));
  EXPECT_TRUE(zvr_test::pump_until([&] {
    double shown = 0.0;
    return ty->GetValue().ToDouble(&shown) && std::abs(shown - 3.25) < 1e-6;
  }, 5000)) << "the field shows " << ty->GetValue();
  EXPECT_FLOAT_EQ(object.translation.y, 3.25f) << "a hexadecimal text is no number";
}


// "Use UV from Texture Mapping Object" textures the cube from the content
// projector's plane; a double click on the plane in the view shows its
// handle, and a drag on its X arrow slides the picture across the cube on
// the output.
TEST_F(RealKeystone3D, TheContentProjectorsHandleDraggedSlidesThePictureOnTheOutput) {
  zvr_keystone2element_3D* e = create_cube_element();
  ASSERT_NE(e, nullptr) << "\"Create Element\" made no 3D element";
  // A picture red on its left half, green on its right.
  const t_rgb k_green{30, 200, 60};
  {
    wxImage halves(640, 360);
    for (int y = 0; y < 360; ++y)
      for (int x = 0; x < 640; ++x) {
        const t_rgb& c = x < 320 ? k_red : k_green;
        halves.SetRGB(x, y, static_cast<unsigned char>(c[0]), static_cast<unsigned char>(c[1]), static_cast<unsigned char>(c[2]));
      }
    const wxString path = wxString::FromUTF8((zvr_test::scratch_directory() + "/k3d-halves.png").c_str());
    ASSERT_TRUE(halves.SaveFile(path, wxBITMAP_TYPE_PNG));
    clips_.push_back(zvr_test::still_clip(path));
    ASSERT_NE(clips_.back(), nullptr);
    ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clips_.back().get()), 0, 0));
  }
  ASSERT_TRUE(choose_from_view_menu(*e, "key Home key Down key Down key Down key Down key Down key Return",
                                 [&] { return e->current_projector_mode == zvr_keystone2element_3D::placement_projector; }))
      << "\"Use UV from Texture Mapping Object\" from the view's menu";
  ASSERT_TRUE(e->show_texture_projection_shape);
  wxImage before;
  ASSERT_TRUE(output_until(before, [&](const wxImage& p) { return count_of(p, k_red) > 200 && count_of(p, k_green) > 200; }))
      << "the output shows the picture's two halves on the cube";
  const double red_before = mean_x_of(before, k_red);
  expect_main_window_draws("the texture mapping object");

  // The plane under the pointer, then a double click.
  zvr_widget3D_texture_projector_shape_planar& plane = e->content_projector;
  ASSERT_NE(plane.mesh(), nullptr);
  const glm::vec3 centre = glm::vec3(plane.translation) + glm::vec3(plane.pivot);
  std::vector<glm::vec3> on_plane;
  for (const glm::vec2 d : {glm::vec2(0.3f, 0.3f), glm::vec2(-0.3f, 0.3f), glm::vec2(-0.3f, -0.3f), glm::vec2(0.3f, -0.3f)})
    on_plane.push_back(centre + glm::vec3(d.x * plane.scale.x, d.y * plane.scale.y, 0.0f));
  wxPoint at;
  ASSERT_TRUE(pick_among(*e, on_plane, plane.mesh()->pick_id(), at)) << "the content projector's plane is not picked";
  ASSERT_TRUE(double_click([&] { return plane.handle_visible; }))
      << "a double click on the plane shows no handle";
  expect_main_window_draws("the plane's double click");

  // Its X arrow dragged 60 pixels to the right.
  const wxPoint on_arrow = handle_point(*e, plane, {0.88f, 0.0f, 0.0f});
  const uint32_t arrow = plane.member(zvr_widget3D_translation_handle::arrow_x)->pick_id();
  ASSERT_TRUE(pick_id_at(on_arrow, arrow)) << "the plane's X arrow under the pointer is not picked";
  const float x0 = plane.translation.x;
  ASSERT_TRUE(drag(on_arrow, 60, 0, 6, [] { return true; }));
  EXPECT_NEAR(plane.translation.x - x0, 0.6f, 0.05f) << "the arrow's drag";
  expect_main_window_draws("the plane's drag");

  // The picture's halves meet further right: its red half covers more of the cube.
  wxImage after;
  EXPECT_TRUE(output_until(after, [&](const wxImage& p) { return mean_x_of(p, k_red) > red_before + 15.0; }))
      << "the picture did not slide on the output (its red half's mean x " << red_before << " before, "
      << mean_x_of(after, k_red) << " after)";
}


// The projector by hand: a double click on its frustum shows its body and
// target handles, a drag on the body's X arrow moves the projector (the
// output shows the cube from there) and the release aims it at its target
// again; in its dialog a typed roll turns its up about the viewing axis and
// the Up key steps a field's digit.
TEST_F(RealKeystone3D, TheProjectorsHandlesMoveItAndItsDialogTakesARollAndTheArrowKeys) {
  wxImage before;
  wxPoint on_arrow;
  zvr_keystone2element_3D* e = cube_with_projector_arrow(before, on_arrow);
  ASSERT_NE(e, nullptr);
  zvr_widget3D_camera& camera = e->projector_camera;
  expect_main_window_draws("the projector's double click");

  // The body's X arrow (the projector's right) dragged 50 pixels to the right.
  const glm::vec3 eye0 = camera.eye(), target0 = camera.centre();
  const glm::vec3 right = glm::normalize(glm::vec3(camera.body.rotation[0]));
  ASSERT_TRUE(drag(on_arrow, 50, 0, 5, [] { return true; }));
  EXPECT_NEAR(glm::dot(camera.eye() - eye0, right), 0.5f, 0.05f) << "the projector moved along its right";
  EXPECT_LT(glm::length(camera.centre() - target0), 1e-4f) << "the target stays";
  // Seen from there the cube turns on the output (the projector still aims at its target).
  wxImage moved;
  const auto changed_from_before = [&](const wxImage& p) {
    int changed = 0;
    for (int y = 0; y < 360; y += 2)
      for (int x = 0; x < 640; x += 2) changed += !zvr_test::near(zvr_test::pixel(p, x, y), zvr_test::pixel(before, x, y), 20);
    return changed;
  };
  EXPECT_TRUE(output_until(moved, [&](const wxImage& p) { return changed_from_before(p) >= 100; }))
      << "the output does not show the cube from the moved projector (" << changed_from_before(moved) << " pixels changed)";
  expect_main_window_draws("the body's drag");

  // A click on the frustum aims the body's axes at the target again.
  wxPoint on_camera;
  ASSERT_TRUE(pick_projector(*e, on_camera));
  const auto aimed = [&] {
    const glm::vec3 looking = glm::normalize(camera.centre() - camera.eye());
    return glm::dot(glm::vec3(camera.body.rotation[2]), -looking) > 1.0f - 1e-5f;
  };
  ASSERT_FALSE(aimed()) << "the drag kept the body's axes";
  ASSERT_TRUE(real({"click", "1"}, aimed)) << "a click on the projector does not aim it";

  // Its dialog from its menu.
  ASSERT_TRUE(menu_keys_later("key Home key Return"));
  ASSERT_TRUE(real({"click", "3"}, [&] { return camera.dialog() && camera.dialog()->IsShown(); }))
      << "\"Show Translation Dialog\" from the projector's menu";
  ASSERT_TRUE(menu_keys_sent());
  zvr_dialog_3Dtransformation_camera* dialog = camera.dialog();
  using d = zvr_dialog_3Dtransformation_camera;

  // A roll of 12 degrees typed: the up turns about the viewing axis by what
  // the roll grew, eye and target stay.
  const glm::vec3 eye1 = camera.eye(), up1 = camera.up();
  const float shown = camera.roll_shown;
  ASSERT_TRUE(type_into(*dialog, *dialog->field(d::roll), "12"));
  ASSERT_TRUE(zvr_test::pump_until([&] { return glm::length(camera.up() - up1) > 1e-3f; }, 5000)) << "the roll did not turn the up";
  EXPECT_NEAR(glm::degrees(std::acos(std::min(1.0f, glm::dot(camera.up(), up1)))), std::abs(12.0f - shown), 0.2f);
  const glm::vec3 axis = glm::normalize(camera.centre() - camera.eye());
  EXPECT_NEAR(glm::dot(camera.up(), axis), 0.0f, 1e-4f) << "the up stays across the viewing axis";
  EXPECT_LT(glm::length(camera.eye() - eye1), 1e-4f);
  ASSERT_TRUE(frame());
  expect_main_window_draws("the typed roll");

  // The Up key in "Camera Body X" with the caret after the point adds a tenth.
  wxTextCtrl* body_x = dialog->field(d::body_x);
  const float x1 = camera.body.translation.x;
  ASSERT_TRUE(zvr_test::click_on(*body_x));
  ASSERT_TRUE(zvr_test::pump_until([&] { return wxWindow::FindFocus() == body_x; }, 5000));
  const long point = body_x->GetValue().Find('.');
  ASSERT_GE(point, 0) << "the field shows " << body_x->GetValue();
  std::vector<std::pair<std::string, bool>> keys = {{"Home", true}, {"Home", false}};
  for (long i = 0; i <= point; ++i) keys.insert(keys.end(), {{"Right", true}, {"Right", false}});
  keys.insert(keys.end(), {{"Up", true}, {"Up", false}});
  ASSERT_TRUE(keyboard_.send(zvr_test::x_window_titled(dialog->GetTitle().utf8_string()), keys));
  ASSERT_TRUE(zvr_test::pump_until([&] { return std::abs(camera.body.translation.x - (x1 + 0.1f)) < 1e-3f; }, 5000))
      << "the Up key moved the projector to x " << camera.body.translation.x << " from " << x1;
  ASSERT_TRUE(frame());
  expect_main_window_draws("the Up key");
}


// The vertex menu of "3D Calibration Mode": "Deselect Vertex" drops the
// hovered corner, a right click while positioning cancels it without a
// menu, "Calibrate" with too few positioned corners says so and leaves the
// projector, "Clear Vertex Selection" drops them all.
TEST_F(RealKeystone3D, TheCalibrationMenuDeselectsCancelsRefusesTooFewAndClears) {
  zvr_keystone2element_3D* e = calibrating_cube();
  ASSERT_NE(e, nullptr);
  const wxPoint empty = screen_point_of(*e, 0.03f, 0.5f);
  zvr_filebased_3D_selectable_group_member* mesh = e->mapped_object.mesh();
  ASSERT_NE(mesh, nullptr);

  // Two corners selected by clicks.
  const glm::vec3 a{1, 1, 1}, b{-1, 1, 1};
  const int64_t ia = hover_corner(*e, a);
  ASSERT_GE(ia, 0);
  ASSERT_TRUE(real({"click", "1"}, [&] { return mesh->selected_vertices().count(static_cast<uint32_t>(ia)) == 1; }));
  const int64_t ib = hover_corner(*e, b);
  ASSERT_GE(ib, 0);
  ASSERT_TRUE(real({"click", "1"}, [&] { return mesh->selected_vertices().count(static_cast<uint32_t>(ib)) == 1; }));
  ASSERT_EQ(mesh->selected_vertices().size(), 2u);

  // "Deselect Vertex" on the first.
  ASSERT_EQ(hover_corner(*e, a), ia);
  ASSERT_TRUE(choose_from_menu(view_point(*e, a), "key Home key Down key Down key Down key Down key Down key Return",
                               [&] { return mesh->selected_vertices().count(static_cast<uint32_t>(ia)) == 0; }))
      << "\"Deselect Vertex\"";
  EXPECT_EQ(mesh->selected_vertices().size(), 1u);
  expect_main_window_draws("Deselect Vertex");

  // "Position Vertex" on the second, then a right click cancels it, no menu coming.
  ASSERT_EQ(hover_corner(*e, b), ib);
  ASSERT_TRUE(choose_from_menu(view_point(*e, b), "key Home key Down key Down key Down key Down key Return",
                               [&] { return e->positioning_vertex == static_cast<int32_t>(ib); }));
  ASSERT_TRUE(point_at(screen_point_of(*e, 0.5f, 0.3f)));
  ASSERT_TRUE(real({"click", "3"}, [&] { return e->positioning_vertex < 0; })) << "the right click does not cancel";
  ASSERT_TRUE(frame());
  EXPECT_FALSE(mesh->selected_vertices().at(static_cast<uint32_t>(ib)).is_positioned);
  expect_main_window_draws("the cancelled positioning");

  // "Calibrate" with one corner: the message, answered; the projector stays.
  zvr_widget3D_camera& camera = e->projector_camera;
  const glm::vec3 eye = camera.eye(), target = camera.centre();
  const float fov = camera.fov;
  zvr_modal_answers::queue_result(wxID_OK);
  ASSERT_TRUE(choose_from_menu(empty, "key Home key Down key Down key Down key Down key Down key Return",
                               [] { return zvr_modal_answers::pending_results() == 0; }))
      << "\"Calibrate\" asked nothing";
  EXPECT_EQ(camera.eye(), eye);
  EXPECT_EQ(camera.centre(), target);
  EXPECT_EQ(camera.fov, fov);
  expect_main_window_draws("Calibrate with too few corners");

  // "Clear Vertex Selection".
  ASSERT_TRUE(choose_from_menu(empty, "key Home key Down key Down key Down key Down key Return",
                               [&] { return mesh->selected_vertices().empty(); }))
      << "\"Clear Vertex Selection\"";
  expect_main_window_draws("Clear Vertex Selection");
}


// "3D Facet Assignment Mode" by hand: slot 2 chosen in "Active Assignment
// Slot", a drag across the front's two triangles paints both into it and
// out of any other slot, "Clear assignment" empties every slot, and "Delete
// Element" from the menu deletes the element (Ctrl+Z brings it back).
TEST_F(RealKeystone3D, FacetsPaintedByADragIntoAChosenSlotAreClearedAndTheMenuDeletesTheElement) {
  zvr_keystone2element_3D* e = cube_assigning_facets();
  ASSERT_NE(e, nullptr);
  const wxPoint empty = screen_point_of(*e, 0.03f, 0.5f);
  // The first triangle into slot 1 by a click.
  const glm::vec3 first{-0.5f, -0.5f, 1.0f}, second{0.5f, 0.5f, 1.0f};
  ASSERT_EQ(e->active_assignment_slot, 1u);
  ASSERT_TRUE(point_at(view_point(*e, first)));
  ASSERT_TRUE(real({"click", "1"}, [&] { return !e->facet_assignments[1].empty(); }));
  const std::set<uint32_t> painted_first = e->facet_assignments[1];
  ASSERT_EQ(painted_first.size(), 1u);

  // Slot 2 from the "Active Assignment Slot" submenu (its third entry).
  ASSERT_TRUE(choose_from_menu(empty, "key Home key Down key Down key Down key Down key Right key Down key Down key Return",
                               [&] { return e->active_assignment_slot == 2u; }))
      << "\"Slot 2\" from \"Active Assignment Slot\"";
  expect_main_window_draws("the slot's choice");

  // A drag from the first triangle across to the second.
  const wxPoint from = view_point(*e, first), to = view_point(*e, second);
  ASSERT_TRUE(pick_facet_at(from));
  ASSERT_TRUE(real({"mousedown", "1"}, [] { return true; }));
  for (int step = 1; step <= 8; ++step) {
    ASSERT_TRUE(move_to(wxPoint(from.x + (to.x - from.x) * step / 8, from.y + (to.y - from.y) * step / 8)));
    ASSERT_TRUE(frame() && frame());
  }
  ASSERT_TRUE(real({"mouseup", "1"}, [] { return true; }));
  ASSERT_TRUE(frame() && frame());
  EXPECT_GE(e->facet_assignments[2].size(), 2u) << "the drag painted the front's two triangles";
  for (uint32_t f : painted_first) EXPECT_EQ(e->facet_assignments[2].count(f), 1u) << "the first triangle moved into slot 2";
  EXPECT_TRUE(e->facet_assignments[1].empty()) << "slot 1 keeps a facet slot 2 took";
  expect_main_window_draws("the facet drag");

  // "Clear assignment" (third from the end).
  ASSERT_TRUE(choose_from_menu(empty, "key End key Up key Up key Return", [&] {
    for (const auto& [slot, facets] : e->facet_assignments)
      if (!facets.empty()) return false;
    return true;
  })) << "\"Clear assignment\"";
  expect_main_window_draws("Clear assignment");

  // "Delete Element" (the last), then Ctrl+Z.
  ASSERT_TRUE(choose_from_menu(empty, "key End key Return", [] { return g_render->keystone_elements.elements().empty(); }))
      << "\"Delete Element\" from the menu";
  e = nullptr;
  expect_main_window_draws("Delete Element");
  ASSERT_TRUE(chord({"Control_L", "z"}, [] { return !g_render->keystone_elements.elements().empty(); }));
  EXPECT_NE(dynamic_cast<zvr_keystone2element_3D*>(g_render->keystone_elements.elements().back().get()), nullptr);
  expect_main_window_draws("Ctrl+Z");
}


// The view's "Show Video Projector" entry hides the projector from the view
// (it is no longer picked there), and "Preview Source", "Render Output"
// paints the object in the view with the program's output.
TEST_F(RealKeystone3D, TheViewsMenuHidesTheProjectorAndPreviewsTheRenderOutput) {
  zvr_keystone2element_3D* e = create_cube_element();
  ASSERT_NE(e, nullptr) << "\"Create Element\" made no 3D element";
  zvr_widget3D_camera& camera = e->projector_camera;
  wxPoint on_camera;
  ASSERT_TRUE(pick_projector(*e, on_camera));
  ASSERT_TRUE(choose_from_view_menu(*e, "key Home key Down key Down key Down key Down key Down key Down key Return",
                                 [&] { return !e->show_projector_with_target; }))
      << "\"Show Video Projector\"";
  ASSERT_TRUE(point_at(on_camera));
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(frame());
    EXPECT_NE(zvr_3D_selectable_object::pick_result(zvr_3D_selectable_object::pick_object), camera.pick_id())
        << "the hidden projector is picked";
  }
  expect_main_window_draws("Show Video Projector");

  // "Render Output": the cube's front in the view shows the red clip, shaded.
  ASSERT_TRUE(point_at(screen_point_of(*e, 0.05f, 0.45f)));
  ASSERT_TRUE(choose_from_menu(screen_point_of(*e, 0.05f, 0.45f),
                               "key Home key Down key Down key Down key Down key Down key Down key Down key Right key Down "
                               "key Down key Return",
                               [&] { return e->keystone3D_element_preview_texture == zvr_keystone2element_3D::preview_output; }))
      << "\"Render Output\" from \"Preview Source\"";
  bool red = false;
  t_rgb seen{};
  for (int i = 0; i < 20 && !red; ++i) {
    wxImage picture;
    std::string why;
    ASSERT_TRUE(frame() && frame());
    ASSERT_TRUE(zvr_test::capture_window(canvas_->GetXWindow(), picture, why)) << why;
    // Above the floor, which hides what lies below y = 0.
    const wxPoint origin = canvas_->ClientToScreen(wxPoint(0, 0)), p = view_point(*e, {0.3f, 0.5f, 1.0f});
    seen = zvr_test::pixel(picture, p.x - origin.x, p.y - origin.y);
    red = seen[0] > 80 && seen[0] > seen[1] + 50 && seen[0] > seen[2] + 50;
  }
  EXPECT_TRUE(red) << "the view's cube shows " << seen[0] << " " << seen[1] << " " << seen[2];
  expect_main_window_draws("Render Output");
}


// Facet painting across the cube's front, from its lower left to its upper
// right corner in three moves, at human speed and in one burst: each paints
// both of the front's triangles, each facet the way touched.
TEST_F(RealKeystone3D, AFacetDragPaintsEachFacetItCrossesAtHumanSpeedAsInABurst) {
  zvr_keystone2element_3D* e = cube_assigning_facets();
  ASSERT_NE(e, nullptr);
  const wxPoint from = view_point(*e, {-0.8f, -0.8f, 1.0f}), to = view_point(*e, {0.8f, 0.8f, 1.0f});
  for (const zvr_test::pace p : {zvr_test::pace::human, zvr_test::pace::burst}) {
    SCOPED_TRACE(zvr_test::name_of(p));
    e->facet_assignments.clear();
    e->rebuild_facet_lookup();
    ASSERT_TRUE(pick_facet_at(from));
    const auto first = static_cast<uint32_t>(zvr_3D_selectable_object::picked_facet());
    ASSERT_TRUE(pick_facet_at(to));
    const auto last = static_cast<uint32_t>(zvr_3D_selectable_object::picked_facet());
    ASSERT_NE(first, last) << "the corners lie on the front's two triangles";
    ASSERT_TRUE(pick_facet_at(from));  // the operator sees the facet lit, then drags
    ASSERT_TRUE(gesture(p, from, to, 3, {}, true));
    const std::set<uint32_t>& painted = e->facet_assignments[1];
    EXPECT_EQ(painted.count(first), 1u) << "the facet under the press";
    EXPECT_EQ(painted.count(last), 1u) << "the facet under the release";
    EXPECT_EQ(painted.size(), 2u) << "only the front's triangles lie on the way";
    zvr_test::pump_events(600);  // no double click with the gesture before
  }
}

// A facet under the pointer when its element goes leaves no hover behind:
// the next element's view still takes the wheel.
TEST_F(RealKeystone3D, AFacetHoveredWhenItsElementIsDeletedLeavesTheNextElementsViewTheWheel) {
  zvr_keystone2element_3D* e = cube_assigning_facets();
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(pick_facet_at(view_point(*e, {0.5f, 0.5f, 1.0f})));
  // Its "x", then a new element.
  ASSERT_TRUE(click(*e->delete_button, [] { return g_render->keystone_elements.elements().empty(); }));
  e = nullptr;
  ASSERT_TRUE(drag_settings_grip(400));
  zvr_modal_answers::queue_result(wxID_OK);
  ASSERT_TRUE(click(editor_->create_element_button, [] { return !g_render->keystone_elements.elements().empty(); }));
  e = dynamic_cast<zvr_keystone2element_3D*>(g_render->keystone_elements.elements().back().get());
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(drag_settings_grip(-400) && frame());
  ASSERT_EQ(e->element_mode, zvr_keystone2element_3D::mode_3d);

  const float distance = glm::length(e->eye - e->look);
  ASSERT_TRUE(point_at(screen_point_of(*e, 0.05f, 0.45f)));
  EXPECT_TRUE(real({"click", "4"}, [&] { return glm::length(e->eye - e->look) < distance - 1e-3f; }))
      << "the wheel over the new view does not reach it";
  expect_main_window_draws("the wheel");
}


// The mean y of the output's pixels near the colour (from the top); -1 when none.
double mean_y_of(const wxImage& picture, const t_rgb& colour) {
  double sum = 0.0;
  int n = 0;
  for (int y = 0; y < picture.GetHeight(); y += 2)
    for (int x = 0; x < picture.GetWidth(); x += 2)
      if (zvr_test::near(zvr_test::pixel(picture, x, y), colour, 8)) sum += y, ++n;
  return n ? sum / n : -1.0;
}
// The number of pixels in which two pictures differ.
int differing(const wxImage& a, const wxImage& b) {
  int n = 0;
  for (int y = 0; y < std::min(a.GetHeight(), b.GetHeight()); y += 2)
    for (int x = 0; x < std::min(a.GetWidth(), b.GetWidth()); x += 2)
      n += !zvr_test::near(zvr_test::pixel(a, x, y), zvr_test::pixel(b, x, y), 20);
  return n;
}

// A cube off the origin: "Auto Center" from its menu brings it over the
// origin on the output. Its handle by the pointer: the Y and Z arrows move
// it up and nearer the projector, the X and Y rings turn it, each seen on
// the output. Its transform dialog: a field given the focus by Tab has its
// caret two places after the point, where Up steps the hundredths; two
// places left Down steps the units (past zero too), and the output shows
// the cube lower;
// its close box hides it until the menu shows it again.
TEST_F(RealKeystone3D, TheObjectsAutoCenterArrowsRingsAndDialogCaretStepsShowOnTheOutput) {
  zvr_keystone2element_3D* e = create_cube_element(2);
  ASSERT_NE(e, nullptr) << "\"Create Element\" made no 3D element";
  zvr_filebased_3D_object_with_handle& object = e->mapped_object;
  wxImage before;
  ASSERT_TRUE(output_until(before, [](const wxImage& p) { return count_of(p, k_red) > 500; }))
      << "the cube shows the clip on the output";

  // "Auto Center" (the object's fourth entry): the box's centre x of 2 goes.
  ASSERT_TRUE(pick_object_at(view_point(*e, {2.0f, 0.0f, 1.0f}))) << "the cube under the pointer is not picked";
  ASSERT_TRUE(choose_from_menu(view_point(*e, {2.0f, 0.0f, 1.0f}), "key Home key Down key Down key Down key Return",
                               [&] { return object.auto_center; }))
      << "\"Auto Center\" from the object's menu";
  EXPECT_EQ(e->element_mode, zvr_keystone2element_3D::mode_3d) << "the view's menu opened instead";
  wxImage centred;
  EXPECT_TRUE(output_until(centred, [&](const wxImage& p) { return mean_x_of(p, k_red) < mean_x_of(before, k_red) - 40.0; }))
      << "the output does not show the cube centred (mean x " << mean_x_of(before, k_red) << " before, "
      << mean_x_of(centred, k_red) << " after)";
  expect_main_window_draws("Auto Center");

  // Its handle by a double click.
  ASSERT_TRUE(pick_object_at(view_point(*e, {2.0f, 0.0f, 1.0f})));
  ASSERT_TRUE(double_click([&] { return object.handle_visible; }))
      << "a double click on the cube shows no handle";
  using h = zvr_widget3D_translation_handle;
  const auto drag_part = [&](h::t_member part, const std::vector<glm::vec3>& locals, int dx, int dy) {
    wxPoint at;
    return pick_on_handle(*e, object, locals, object.member(part)->pick_id(), at) && drag(at, dx, dy, 6, [] { return true; });
  };

  // The Y arrow 60 pixels up: 0.6 up, the cube higher on the output.
  ASSERT_TRUE(drag_part(h::arrow_y, {{0.0f, 0.88f, 0.0f}, {0.0f, 0.8f, 0.0f}, {0.0f, 0.94f, 0.0f}}, 0, -60))
      << "the Y arrow is not picked under the pointer";
  EXPECT_NEAR(object.translation.y, 0.6f, 0.03f);
  EXPECT_NEAR(object.translation.x, 0.0f, 1e-4f);
  wxImage higher;
  EXPECT_TRUE(output_until(higher, [&](const wxImage& p) { return mean_y_of(p, k_red) < mean_y_of(centred, k_red) - 15.0; }))
      << "the output does not show the cube higher (mean y " << mean_y_of(centred, k_red) << " before, "
      << mean_y_of(higher, k_red) << " after)";

  // The Z arrow 80 pixels to the left: 0.8 along z, nearer the projector, larger.
  ASSERT_TRUE(drag_part(h::arrow_z, {{0.0f, 0.0f, 0.88f}, {0.0f, 0.0f, 0.8f}, {0.0f, 0.0f, 0.94f}}, -80, 0))
      << "the Z arrow is not picked under the pointer";
  EXPECT_NEAR(object.translation.z, 0.8f, 0.03f);
  EXPECT_NEAR(object.translation.y, 0.6f, 0.03f);
  wxImage nearer;
  EXPECT_TRUE(output_until(nearer, [&](const wxImage& p) { return count_of(p, k_red) > count_of(higher, k_red) * 6 / 5; }))
      << "the output does not show the cube nearer (" << count_of(higher, k_red) << " red pixels before, "
      << count_of(nearer, k_red) << " after)";
  expect_main_window_draws("the arrows' drags");

  // The X ring 120 pixels right: -30 degrees about x; then the Y ring 120
  // pixels right: +30 degrees about the turned y.
  const auto ring_points = [](int axis) {
    std::vector<glm::vec3> points;
    for (int a = 20; a < 360; a += 40) {
      const float c = 0.6f * std::cos(glm::radians(float(a))), s = 0.6f * std::sin(glm::radians(float(a)));
      points.push_back(axis == 0 ? glm::vec3(0.0f, c, s) : glm::vec3(c, 0.0f, s));
    }
    return points;
  };
  const auto expect_rotation = [&](const glm::mat4& expected, const char* step) {
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) EXPECT_NEAR(object.rotation[c][r], expected[c][r], 0.01f) << step << " " << c << "," << r;
  };
  ASSERT_TRUE(drag_part(h::ring_x, ring_points(0), 120, 0)) << "the X ring is not picked under the pointer";
  const glm::mat4 about_x = glm::rotate(glm::mat4(1.0f), glm::radians(-30.0f), glm::vec3(1, 0, 0));
  expect_rotation(about_x, "the X ring");
  wxImage turned_x;
  EXPECT_TRUE(output_until(turned_x, [&](const wxImage& p) { return differing(p, nearer) >= 100; }))
      << "the output does not show the cube turned about x (" << differing(turned_x, nearer) << " pixels changed)";
  ASSERT_TRUE(drag_part(h::ring_y, ring_points(1), 120, 0)) << "the Y ring is not picked under the pointer";
  expect_rotation(glm::rotate(about_x, glm::radians(30.0f), glm::vec3(0, 1, 0)), "the Y ring");
  wxImage turned_y;
  EXPECT_TRUE(output_until(turned_y, [&](const wxImage& p) { return differing(p, turned_x) >= 100; }))
      << "the output does not show the cube turned about y (" << differing(turned_y, turned_x) << " pixels changed)";
  expect_main_window_draws("the rings' drags");

  // Its dialog from its menu (the handle's parts have the object's menu).
  wxPoint at;
  ASSERT_TRUE(pick_on_handle(*e, object, {{0.88f, 0.0f, 0.0f}, {0.8f, 0.0f, 0.0f}}, object.member(h::arrow_x)->pick_id(), at));
  ASSERT_TRUE(choose_from_menu(at, "key Home key Return", [&] { return object.dialog() && object.dialog()->IsShown(); }))
      << "\"Show Translation Dialog\" from the object's menu";
  zvr_dialog_3Dtransformation* dialog = object.dialog();
  unsigned long window = 0;
  ASSERT_TRUE(zvr_test::pump_until([&] { return (window = zvr_test::x_window_titled(dialog->GetTitle().utf8_string())) != 0; }, 5000));
  wxTextCtrl* tx = dialog->field(zvr_dialog_3Dtransformation::tx);
  wxTextCtrl* ty = dialog->field(zvr_dialog_3Dtransformation::ty);
  ASSERT_TRUE(zvr_test::click_on(*tx));
  ASSERT_TRUE(zvr_test::pump_until([&] { return wxWindow::FindFocus() == tx; }, 5000)) << "the click gave the field no focus";
  ASSERT_TRUE(keyboard_.send(window, {{"Tab", true}, {"Tab", false}}));
  ASSERT_TRUE(zvr_test::pump_until([&] { return wxWindow::FindFocus() == ty; }, 5000)) << "Tab gave \"Translation Y\" no focus";
  zvr_test::pump_events(50);
  const long point = ty->GetValue().Find('.');
  ASSERT_GE(point, 0) << "the field shows " << ty->GetValue();
  EXPECT_EQ(ty->GetInsertionPoint(), point + 2) << "the caret in " << ty->GetValue();
  // In one go (each sending of keys gives the dialog the focus anew, which
  // puts the caret back): Up at that caret adds a hundredth; two places left
  // Down takes a unit away, the caret following the units as the minus
  // comes, so the second Down takes one more (not ten).
  const float y0 = object.translation.y;
  ASSERT_TRUE(keyboard_.send(window, {{"Up", true}, {"Up", false}, {"Left", true}, {"Left", false}, {"Left", true},
                                      {"Left", false}, {"Down", true}, {"Down", false}, {"Down", true}, {"Down", false}}));
  EXPECT_TRUE(zvr_test::pump_until([&] { return std::abs(object.translation.y - (y0 + 0.01f - 2.0f)) < 1e-4f; }, 5000))
      << "Up, Left, Left, Down, Down made y " << object.translation.y << " from " << y0;
  EXPECT_NEAR(std::strtod(ty->GetValue().utf8_string().c_str(), nullptr), y0 + 0.01f - 2.0f, 1e-4) << "the field shows " << ty->GetValue();
  wxImage lower;
  EXPECT_TRUE(output_until(lower, [&](const wxImage& p) { return mean_y_of(p, k_red) > mean_y_of(turned_y, k_red) + 15.0; }))
      << "the output does not show the cube lower (mean y " << mean_y_of(turned_y, k_red) << " before, "
      << mean_y_of(lower, k_red) << " after)";
  ASSERT_TRUE(frame());
  expect_main_window_draws("the dialog's keys");

  // A sum typed into "Translation Z" and given by the keypad's Enter (the
  // main Return applies the plain number) is worked out and taken.
  wxTextCtrl* tz = dialog->field(zvr_dialog_3Dtransformation::tz);
  ASSERT_TRUE(zvr_test::click_on(*tz));
  ASSERT_TRUE(zvr_test::pump_until([&] { return wxWindow::FindFocus() == tz; }, 5000));
  std::vector<std::pair<std::string, bool>> sum = zvr_test::typing("0.25");
  for (const char* key : {"KP_Add", "1", "KP_Enter"}) sum.insert(sum.end(), {{key, true}, {key, false}});
  ASSERT_TRUE(keyboard_.send(window, sum));
  EXPECT_TRUE(zvr_test::pump_until([&] { return std::abs(object.translation.z - 1.25f) < 1e-4f; }, 5000))
      << "\"0.25+1\" made z " << object.translation.z << "; the field shows " << tz->GetValue();

  // Its close box hides it; the menu's first entry shows it again.
  ASSERT_TRUE(zvr_test::request_close(window));
  ASSERT_TRUE(zvr_test::pump_until([&] { return !dialog->IsShown(); }, 5000)) << "the close box left the dialog shown";
  EXPECT_FALSE(object.dialog_shown);
  ASSERT_TRUE(pick_on_handle(*e, object, {{0.88f, 0.0f, 0.0f}, {0.8f, 0.0f, 0.0f}}, object.member(h::arrow_x)->pick_id(), at));
  EXPECT_TRUE(choose_from_menu(at, "key Home key Return", [&] { return object.dialog() == dialog && dialog->IsShown(); }))
      << "the menu's first entry after the close box does not show the dialog";
  EXPECT_TRUE(object.dialog_shown);
}


// The projector's own menu: moved by its body's arrow, "Reset Projector"
// puts it at its reset place (the output and its dialog follow); "Reset View" resets the
// element's view after the wheel. Its dialog's close box hides the dialog,
// and the menu's first entry is "Show Translation Dialog" again, as after
// the element is deleted by its "x" and brought back by Ctrl+Z.
TEST_F(RealKeystone3D, TheProjectorsMenuResetsProjectorAndViewAndShowsItsDialogAgainAfterTheCloseBox) {
  wxImage before;
  wxPoint on_arrow;
  zvr_keystone2element_3D* e = cube_with_projector_arrow(before, on_arrow);
  ASSERT_NE(e, nullptr);
  zvr_widget3D_camera& camera = e->projector_camera;
  const glm::vec3 eye0 = camera.eye();
  ASSERT_TRUE(drag(on_arrow, 80, 0, 5, [] { return true; }));
  ASSERT_GT(glm::length(camera.eye() - eye0), 0.5f) << "the drag did not move the projector";
  wxImage moved;
  ASSERT_TRUE(output_until(moved, [&](const wxImage& p) { return differing(p, before) >= 100; }));

  // Its dialog shows where it went.
  wxPoint on_camera;
  ASSERT_TRUE(pick_projector(*e, on_camera));
  ASSERT_TRUE(choose_from_menu(on_camera, "key Home key Return", [&] { return camera.dialog() && camera.dialog()->IsShown(); }))
      << "\"Show Translation Dialog\" from the projector's menu";
  zvr_dialog_3Dtransformation_camera* dialog = camera.dialog();
  using d = zvr_dialog_3Dtransformation_camera;
  const auto shown = [&](d::t_row row) { return std::strtod(dialog->field(row)->GetValue().utf8_string().c_str(), nullptr); };
  EXPECT_NEAR(shown(d::body_x), camera.eye().x, 1e-3);
  EXPECT_NEAR(shown(d::body_z), camera.eye().z, 1e-3);

  // "Reset Projector" (its second entry): body and target at their reset
  // places, the dialog following.
  ASSERT_TRUE(pick_projector(*e, on_camera));
  const glm::vec3 up0 = camera.up();
  ASSERT_TRUE(choose_from_menu(on_camera, "key Home key Down key Return",
                               [&] { return glm::length(camera.eye() - glm::vec3(0.5f, 1.0f, 10.0f)) < 1e-4f; }))
      << "\"Reset Projector\" left the eye at " << camera.eye().x << ", " << camera.eye().y << ", " << camera.eye().z;
  EXPECT_LT(glm::length(camera.centre() - glm::vec3(0.5f, 0.5f, 5.0f)), 1e-4f);
  EXPECT_LT(glm::length(camera.up() - up0), 1e-4f) << "the up stays";
  EXPECT_TRUE(zvr_test::pump_until([&] {
    frame();
    return std::abs(shown(d::body_z) - 10.0) < 1e-3 && std::abs(shown(d::target_z) - 5.0) < 1e-3 && std::abs(shown(d::body_x) - 0.5) < 1e-3;
  }, 5000)) << "the dialog shows the body at " << shown(d::body_x) << ", " << shown(d::body_y) << ", " << shown(d::body_z);
  // From 10 units away the cube is drawn smaller than from where it was.
  wxImage reset;
  EXPECT_TRUE(output_until(reset, [&](const wxImage& p) { return count_of(p, k_red) < count_of(moved, k_red) * 7 / 10; }))
      << "the output does not show the projector reset (" << count_of(moved, k_red) << " red pixels before, "
      << count_of(reset, k_red) << " after)";
  expect_main_window_draws("Reset Projector");

  // The wheel over the view, then "Reset View" (its last entry).
  ASSERT_TRUE(point_at(screen_point_of(*e, 0.05f, 0.45f)));
  ASSERT_TRUE(real({"click", "5"}, [&] { return glm::length(e->eye - e->look) > glm::length(glm::vec3(10, 9, 10)) + 1e-3f; }));
  ASSERT_TRUE(pick_projector(*e, on_camera));
  ASSERT_TRUE(choose_from_menu(on_camera, "key End key Return", [&] { return e->eye == glm::vec3(10.0f, 10.0f, 10.0f); }))
      << "\"Reset View\" from the projector's menu";
  EXPECT_EQ(e->look, glm::vec3(0.0f, 1.0f, 0.0f));
  EXPECT_EQ(e->up, glm::vec3(0.0f, 1.0f, 0.0f));
  EXPECT_LT(glm::length(camera.eye() - glm::vec3(0.5f, 1.0f, 10.0f)), 1e-4f) << "the projector stays";
  expect_main_window_draws("Reset View");

  // Its dialog's close box; the menu's first entry shows it again.
  ASSERT_TRUE(dialog->IsShown());
  unsigned long window = 0;
  ASSERT_TRUE(zvr_test::pump_until([&] { return (window = zvr_test::x_window_titled(dialog->GetTitle().utf8_string())) != 0; }, 5000));
  ASSERT_TRUE(zvr_test::request_close(window));
  ASSERT_TRUE(zvr_test::pump_until([&] { return !dialog->IsShown(); }, 5000)) << "the close box left the dialog shown";
  EXPECT_FALSE(camera.dialog_shown);
  EXPECT_EQ(camera.dialog(), dialog) << "the dialog is hidden, not destroyed";
  ASSERT_TRUE(pick_projector(*e, on_camera));
  EXPECT_TRUE(choose_from_menu(on_camera, "key Home key Return", [&] { return camera.dialog() && camera.dialog()->IsShown(); }))
      << "the menu's first entry after the close box does not show the dialog";
  EXPECT_TRUE(camera.dialog_shown);
  ASSERT_TRUE(frame());
  expect_main_window_draws("the dialog shown again");

  // The element deleted by its "x" takes its dialog away; after Ctrl+Z the
  // menu's first entry shows it again.
  const std::string title = dialog->GetTitle().utf8_string();
  ASSERT_TRUE(click(*e->delete_button, [] { return g_render->keystone_elements.elements().empty(); }));
  e = nullptr;
  EXPECT_TRUE(zvr_test::pump_until([&] { return zvr_test::x_window_titled(title) == 0; }, 5000))
      << "the deleted element's projector dialog is still shown";
  ASSERT_TRUE(chord({"Control_L", "z"}, [] { return !g_render->keystone_elements.elements().empty(); }));
  auto* back = dynamic_cast<zvr_keystone2element_3D*>(g_render->keystone_elements.elements().back().get());
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(frame());
  zvr_widget3D_camera& restored = back->projector_camera;
  EXPECT_FALSE(restored.dialog_shown);
  EXPECT_EQ(zvr_test::x_window_titled(title), 0u) << "Ctrl+Z brought the dialog back shown";
  ASSERT_TRUE(pick_projector(*back, on_camera));
  EXPECT_TRUE(choose_from_menu(on_camera, "key Home key Return", [&] { return restored.dialog() && restored.dialog()->IsShown(); }))
      << "the menu's first entry after Ctrl+Z does not show the dialog";
  ASSERT_TRUE(frame());
  expect_main_window_draws("the dialog after Ctrl+Z");
}

}  // namespace
