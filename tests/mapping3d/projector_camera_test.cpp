/*
 * Checks the projector camera from its matrices up to its calibration. The first tests read
 * projection and view straight from a camera, then send it through XML, the reset command and the
 * dialog's fields, and compare the resulting pose. The calibration tests go the other way: they
 * project known 3D points through a camera of their own, hand over the 2D places and expect the
 * solver to return the same eye and field of view. Answers to message boxes are queued in shared
 * state before the call that asks, and the fixture clears them after each test.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <tinyxml.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cmath>
#include <memory>

#include <glm/gtc/matrix_transform.hpp>

#include "gl/shader_cache.h"
#include "core/gl_state_cache.h"
#include "core/modal_answers.h"
#include "gl_window_fixture.h"
#include "log_capture.h"
#include "mapping3d/camera_dialog.h"
#include "mapping3d/projector_calibration.h"
#include "mapping3d/projector_camera.h"
#include "test_environment.h"

namespace {

// One NaN or infinity among the 16 elements is enough to fail.
bool finite(const glm::mat4& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

// The tolerance holds for each component by itself, not for the distance; with 0.0f the components
// must be equal.
void expect_vec3(const glm::vec3& v, const glm::vec3& want, float tolerance) {
  EXPECT_NEAR(v.x, want.x, tolerance);
  EXPECT_NEAR(v.y, want.y, tolerance);
  EXPECT_NEAR(v.z, want.z, tolerance);
}

class Camera : public zvr_test::gl_window_test {
 protected:
  // An answer that a failed test left in the queue would otherwise be given to a box of the next
  // test.
  void TearDown() override {
    zvr_modal_answers::clear();
    gl_window_test::TearDown();
  }
};

// The expected numbers follow from a 30 degree lens at 16:9 with planes at 0.1 and 50: 1/tan(15°)
// = 3.732, divided by 1.7778 = 2.099, and -2 * 50 * 0.1 / 49.9 = -0.2004.
TEST_F(Camera, ANewCamerasMatricesAreThoseOfItsStartPose) {
  zvr_widget3D_camera c;
  glm::mat4 p, v;
  c.get_projection_and_view(p, v);
  EXPECT_NEAR(p[1][1], 3.7320508f, 1e-5);
  EXPECT_NEAR(p[0][0], 2.0992786f, 1e-5);
  EXPECT_FLOAT_EQ(p[2][3], -1.0f);
  EXPECT_FLOAT_EQ(p[3][2], -0.20040080f);
  const glm::mat4 want = glm::lookAtRH(glm::vec3(0.5f, 1, 10), glm::vec3(0.5f, 0.5f, 5), glm::vec3(0, 1, 0));
  for (int col = 0; col < 4; ++col)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(v[col][r], want[col][r], 1e-6);
}

// A field of view the lens cannot have and an eye on its target give
// matrices of numbers, not NaN or an inverted projection.
TEST_F(Camera, UnusableFieldsOfViewAndAnEyeOnItsTargetStillGiveNumbers) {
  // Zero, negative and NaN angles fall back to the default of 30, while numbers outside the range
  // go to its nearer end: 1 becomes 5 and 200 becomes max_fov.
  const struct {
    float fov, used;
  } cases[] = {{0.0f, 30.0f}, {-5.0f, 30.0f}, {NAN, 30.0f}, {200.0f, zvr_widget3D_camera::max_fov}, {1.0f, 5.0f}, {40.0f, 40.0f}};
  for (const auto& k : cases) EXPECT_FLOAT_EQ(zvr_widget3D_camera::usable_fov(k.fov), k.used) << k.fov;
  zvr_widget3D_camera c;
  c.fov = 0.0f;
  // With eye and target in one place the viewing direction has length zero, and normalizing it
  // would divide by zero and spread NaN through the view matrix.
  c.target.translation = c.body.translation;
  glm::mat4 p, v;
  c.get_projection_and_view(p, v);
  EXPECT_TRUE(finite(p));
  EXPECT_TRUE(finite(v));
  c.aim_at_target();
  EXPECT_TRUE(finite(c.body.rotation));
  // Up along the view.
  c.target.translation = c.body.translation + glm::vec4(0, 3, 0, 0);
  // The target lies 3 units up the y axis, and the identity rotation has its own y axis there too.
  // The cross product of two parallel directions is zero, so a plain look-at would find no
  // sideways axis.
  c.body.rotation = glm::mat4(1.0f);
  c.get_projection_and_view(p, v);
  EXPECT_TRUE(finite(v));
}

TEST_F(Camera, SavedAndLoadedKeepsFovPoseAndRotationsButNotTheAspect) {
  zvr_widget3D_camera a;
  a.fov = 42.5f;
  a.body.translation = glm::vec4(1, 2, 3, 0);
  a.target.translation = glm::vec4(-1, 0, 0, 0);
  a.aim_at_target();
  TiXmlElement root("root");
  a.save(&root);
  const TiXmlElement* saved = root.FirstChildElement("Filebased3DCamera");
  ASSERT_NE(saved, nullptr);
  zvr_widget3D_camera b;
  // Set to a value that differs from a's aspect, so that a load which touched it would show.
  b.aspect = 1.25f;
  b.load(saved);
  EXPECT_FLOAT_EQ(b.fov, 42.5f);
  expect_vec3(b.eye(), {1, 2, 3}, 1e-5f);
  expect_vec3(b.centre(), {-1, 0, 0}, 1e-5f);
  expect_vec3(b.up(), a.up(), 1e-5f);
  EXPECT_FLOAT_EQ(b.aspect, 1.25f);

  // A file without "FOV" and with one handle: the default lens (reported), the target kept.
  TiXmlElement broken("Filebased3DCamera");
  // InsertEndChild stores a copy, so the saved tree stays whole. The copy takes just the first of
  // the handles, which leaves the file one short.
  broken.InsertEndChild(*saved->FirstChildElement("ObjectHandle3D"));
  zvr_test::log_capture log;
  zvr_widget3D_camera d;
  // Neither the default nor the saved 42.5, so the 30 expected below proves that load wrote the
  // default instead of leaving the field alone.
  d.fov = 50.0f;
  d.load(&broken);
  EXPECT_FLOAT_EQ(d.fov, 30.0f);
  EXPECT_TRUE(log.contains("M030"));
  expect_vec3(d.centre(), {0.5f, 0.5f, 5.0f}, 1e-6f);
}

TEST_F(Camera, ResetProjectorKeepsTheRoll) {
  zvr_widget3D_camera c;
  c.aim_at_target();
  // glm::rotate multiplies on the right, so the 20 degrees turn about the body's own z axis and
  // not the world's.
  c.body.rotation = glm::rotate(c.body.rotation, glm::radians(20.0f), glm::vec3(0, 0, 1));
  const glm::vec3 up = c.up();
  wxCommandEvent reset(wxEVT_MENU, 6001);
  c.on_menu_command(reset);
  expect_vec3(c.eye(), {0.5f, 1.0f, 10.0f}, 0.0f);
  expect_vec3(c.centre(), {0.5f, 0.5f, 5.0f}, 0.0f);
  // Zero tolerance: a reset that worked the rotation out anew, even to nearly the same roll, would
  // fail here.
  expect_vec3(c.up(), up, 0.0f);
}

TEST_F(Camera, TheDialogLimitsPositionsAndTheFieldOfViewAndKeepsARollThatIsNoNumber) {
  zvr_widget3D_camera c;
  c.update_dialog();  // no dialog yet: nothing happens
  c.show_dialog(true);
  auto* d = c.dialog();
  ASSERT_NE(d, nullptr);
  using row = zvr_dialog_3Dtransformation_camera;
  // Setting the text does not yet change the camera; enter_field stands for the user's confirming
  // it. The 25 is cut to 20 in the camera and in the text alike.
  d->field(row::body_x)->SetValue("25");
  d->enter_field(row::body_x);
  EXPECT_FLOAT_EQ(c.eye().x, 20.0f);
  double shown = 0;
  // The field may show its number with a decimal point or with the locale's separator, so both
  // readings are tried.
  ASSERT_TRUE(d->field(row::body_x)->GetValue().ToCDouble(&shown) || d->field(row::body_x)->GetValue().ToDouble(&shown));
  EXPECT_DOUBLE_EQ(shown, 20.0);

  // Beyond the range the projection would turn over: the value is limited as the field shows it.
  d->field(row::field_of_view)->SetValue("200");
  d->enter_field(row::field_of_view);
  EXPECT_FLOAT_EQ(c.fov, zvr_widget3D_camera::max_fov);
  glm::mat4 p, v;
  c.get_projection_and_view(p, v);
  // This element is 1/tan(fov/2), which turns negative past 180 degrees: 200 would give
  // 1/tan(100°) = -0.18 and an upside-down picture.
  EXPECT_GE(p[1][1], 0.0f);

  d->field(row::body_y)->SetValue("2");
  d->enter_field(row::body_y);
  EXPECT_FLOAT_EQ(c.eye().y, 2.0f);
  const glm::vec3 up = c.up();
  d->field(row::roll)->SetValue("abc");
  d->enter_field(row::roll);
  expect_vec3(c.up(), up, 1e-5f);

  // Ten degrees more turns the up direction about the viewing axis; the pose stays.
  const glm::vec3 eye = c.eye(), target = c.centre();
  d->field(row::roll)->SetValue(wxString::Format("%f", c.roll_shown + 10.0f));
  d->enter_field(row::roll);
  expect_vec3(c.eye(), eye, 1e-6f);
  expect_vec3(c.centre(), target, 1e-6f);
  // Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN,
  // hence the clamp.
  EXPECT_NEAR(glm::degrees(std::acos(std::clamp(glm::dot(c.up(), up), -1.0f, 1.0f))), 10.0f, 1e-2);
  EXPECT_NEAR(glm::dot(c.up(), glm::normalize(target - eye)), 0.0f, 1e-5) << "about the viewing axis";

  wxCloseEvent close(wxEVT_CLOSE_WINDOW);
  // Delivers the close event straight to the dialog's handlers, so the flag and the window can be
  // checked at once without an event loop.
  d->ProcessWindowEvent(close);
  EXPECT_FALSE(c.dialog_shown);
  EXPECT_FALSE(d->IsShown());
}

// Points projected through a known camera are placed; the calibration
// finds that camera again.
struct projected_scene {
  // Set eye, fov and roll before the first add: each point is projected with the values of that
  // moment, and points from different cameras have no common solution.
  zvr_3D_selectable_object::t_selection vertices;
  glm::vec3 eye{0.8f, 1.2f, 6.0f};
  float fov = 40.0f;
  float roll = 0.0f;  // degrees about the viewing axis
  int viewport[4] = {0, 0, 640, 360};

  void add(uint32_t id, const glm::vec3& p) {
    const glm::mat4 proj = glm::perspective(glm::radians(fov), 640.0f / 360.0f, 0.1f, 50.0f);
    const glm::vec3 ahead = glm::normalize(glm::vec3(0, 0.2f, 0) - eye);
    // The w of 0 makes this a pure direction. It need not be at right angles to the view, since
    // lookAt straightens it.
    const glm::vec3 up = glm::vec3(glm::rotate(glm::mat4(1.0f), glm::radians(roll), ahead) * glm::vec4(0, 1, 0, 0));
    const glm::mat4 view = glm::lookAt(eye, glm::vec3(0, 0.2f, 0), up);
    const glm::vec4 c = proj * view * glm::vec4(p, 1.0f);
    t_selected_vertex v;
    v.id = static_cast<int>(id);
    v.is_positioned = true;
    // Clip coordinates divided by w run from -1 to 1; this takes them to 0 to 1 across the
    // viewport, with y upwards. A value of 0.5 becomes 0.75, which is pixel 480 of 640.
    v.p2D_x = (c.x / c.w + 1.0) / 2.0;
    v.p2D_y = (c.y / c.w + 1.0) / 2.0;
    v.x = p.x, v.y = p.y, v.z = p.z;
    vertices[id] = v;
  }
};

TEST_F(Camera, CalibrationFindsTheProjectorOfPlacedPoints) {
  zvr_test::log_capture log;
  {
    projected_scene scene;
    const glm::vec3 points[] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {-0.7f, 0.7f, 0}, {0.5f, -0.5f, 0.7f}, {-0.6f, -0.6f, 0.5f}};
    // Ids 0, 7, 14 up to 35 leave gaps, so a solver that took the ids for positions in a list
    // would fail.
    for (uint32_t i = 0; i < 6; ++i) scene.add(i * 7, points[i]);
    zvr_widget3D_camera c;
    ASSERT_EQ(calibrate_2D3D_openCV(scene.vertices, c, scene.viewport), t_calibration_result::solved);
    expect_vec3(c.eye(), scene.eye, 1e-2f);
    EXPECT_NEAR(c.fov, 40.0f, 0.2f);
    EXPECT_NEAR(c.aspect, 640.0f / 360.0f, 1e-3);
    EXPECT_NEAR(glm::length(c.centre() - c.eye()), 3.0f, 1e-4) << "the target 3 units ahead";
    EXPECT_TRUE(log.contains("M005")) << "not planar";
  }
  {
    // Drops the M005 line of the block above, which would otherwise spoil the check that a planar
    // scene does not log it.
    log.clear();
    projected_scene scene;
    scene.eye = glm::vec3(0.3f, 0.5f, 5.0f);
    // Integer remainder and quotient lay out a 3 by 3 grid: i = 5 gives column 2 and row 1, so the
    // point (0.8, 0.2, 0).
    for (uint32_t i = 0; i < 9; ++i) scene.add(i, {(i % 3) * 0.8f - 0.8f, (i / 3) * 0.6f - 0.4f, 0.0f});
    zvr_widget3D_camera c;
    ASSERT_EQ(calibrate_2D3D_openCV(scene.vertices, c, scene.viewport), t_calibration_result::solved);
    expect_vec3(c.eye(), scene.eye, 1e-2f);
    EXPECT_NEAR(c.fov, 40.0f, 0.2f);
    EXPECT_FALSE(log.contains("M005")) << "planar at z = 0";
  }
  {
    // A rolled projector: the solved camera draws each point where it was placed.
    projected_scene scene;
    scene.roll = 10.0f;
    const glm::vec3 points[] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {-0.7f, 0.7f, 0}, {0.5f, -0.5f, 0.7f}, {-0.6f, -0.6f, 0.5f}};
    for (uint32_t i = 0; i < 6; ++i) scene.add(i, points[i]);
    zvr_widget3D_camera c;
    ASSERT_EQ(calibrate_2D3D_openCV(scene.vertices, c, scene.viewport), t_calibration_result::solved);
    expect_vec3(c.eye(), scene.eye, 1e-2f);
    EXPECT_NEAR(c.fov, 40.0f, 0.2f);
    glm::mat4 p, v;
    c.get_projection_and_view(p, v);
    for (uint32_t i = 0; i < 6; ++i) {
      const glm::vec4 at = p * v * glm::vec4(points[i], 1.0f);
      const t_selected_vertex& placed = scene.vertices.at(i);
      // Both sides are scaled to pixels, so the tolerance is half a pixel of the viewport.
      EXPECT_NEAR((at.x / at.w + 1.0) / 2.0 * 640.0, placed.p2D_x * 640.0, 0.5) << "point " << i;
      EXPECT_NEAR((at.y / at.w + 1.0) / 2.0 * 360.0, placed.p2D_y * 360.0, 0.5) << "point " << i;
    }
  }
}

TEST_F(Camera, CalibrationWithFewerThanFourPositionedVerticesAsksAndChangesNothing) {
  projected_scene scene;
  // The points lie on a parabola, so no three share a line and it is their number alone that rules
  // out a solution. The next loop leaves 0, 1 and 2 positioned, one below the four needed.
  for (uint32_t i = 0; i < 10; ++i) scene.add(i, {0.1f * i, 0.05f * i * i, 0.0f});
  for (uint32_t i = 3; i < 10; ++i) scene.vertices[i].is_positioned = false;
  zvr_widget3D_camera c;
  // Must come before the call, because the box is asked inside it; an empty queue afterwards shows
  // that the answer was taken.
  zvr_modal_answers::queue_result(wxID_OK);
  EXPECT_EQ(calibrate_2D3D_openCV(scene.vertices, c, scene.viewport), t_calibration_result::too_few_vertices);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << "the box was asked";
  expect_vec3(c.eye(), {0.5f, 1.0f, 10.0f}, 0.0f);
  EXPECT_FLOAT_EQ(c.fov, 30.0f);
}

}  // namespace
