/*
 * Drives the 3D handle, the file-loaded object that carries one and the planar projector with
 * hand-made mouse events, menu commands, XML trees and scratch files, then checks the transform
 * that comes out. A drag is a pick result, a press and a move; the pick result is static and
 * shared, so it has to be set before the event that reads it. The picking test goes the whole way
 * instead: it draws the ids, reads one back from the pixels and drags on that. The refused SVG
 * files are checked through the log alone.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <tinyxml.h>
#include <wx/event.h>
#include <wx/textctrl.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "gl/shader_cache.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "gl_window_fixture.h"
#include "log_capture.h"
#include "mapping3d/object_with_handle.h"
#include "mapping3d/obj_object.h"
#include "mapping3d/svg_object.h"
#include "mapping3d/texture_projector_planar.h"
#include "mapping3d/transformation_dialog.h"
#include "mesh_fixtures.h"
#include "test_environment.h"

namespace {

// Shared by the canvas size set in SetUp and the flip in mouse(). If the two differed, each y
// would be off by the difference.
constexpr int k_canvas_height = 400;

// Compares x, y and z only; w is left to the caller.
void expect_vec(const glm::vec4& v, float x, float y, float z, float tolerance = 1e-5f) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}

// wxWidgets counts y from the top while the tests count it from the bottom, so y 100 becomes 400 -
// 100 = 300. A drag upwards is thus a growing y in the tests.
wxMouseEvent mouse(wxEventType type, int x, int y_from_bottom, bool left_held) {
  wxMouseEvent e(type);
  e.SetPosition(wxPoint(x, k_canvas_height - y_from_bottom));
  e.SetLeftDown(left_held);
  return e;
}

class Handles : public zvr_test::gl_window_test {
 protected:
  void SetUp() override {
    gl_window_test::SetUp();
    // A skip or a fatal failure in the base SetUp returns from that function only, so it has to be
    // asked for here before going on.
    if (IsSkipped() || HasFatalFailure()) return;
    set_canvas_size(600, k_canvas_height);
  }
  // A drag on a part of the handle from (x0, y0) to (x1, y1), pixels from the bottom.
  static void drag(zvr_widget3D_translation_handle& h, zvr_widget3D_translation_handle::t_member part, int x0, int y0,
                   int x1, int y1) {
    // Stands in for drawing and reading the pick pass: the part's id is put where the press looks
    // for it. No release is sent, so the drag is still running when this returns and a test can
    // send further moves.
    zvr_3D_selectable_object::set_pick_result(0, h.member(part)->pick_id());
    wxMouseEvent press = mouse(wxEVT_LEFT_DOWN, x0, y0, true);
    EXPECT_TRUE(h.on_mouse(press)) << "the press goes on";
    wxMouseEvent move = mouse(wxEVT_MOTION, x1, y1, true);
    EXPECT_FALSE(h.on_mouse(move)) << "the drag is taken";
  }
  std::string path(const std::string& name, const std::string& text) { return zvr_test::write_scratch_file(name, text); }
};

TEST_F(Handles, DragsMoveTurnAndScaleFromThePressValues) {
  zvr_widget3D_translation_handle h;
  for (int m = 0; m < 7; ++m)
    ASSERT_FALSE(h.member(static_cast<zvr_widget3D_translation_handle::t_member>(m))->shapes().empty())
        << "part mesh " << m << " missing from the skin";
  // 100 pixels to the right move the handle by 1 unit, that is 100 pixels a unit in this view.
  drag(h, h.arrow_x, 100, 100, 200, 100);
  expect_vec(h.translation, 1, 0, 0);
  EXPECT_TRUE(h.changed);

  h.translation = glm::vec4(0);
  // The arrow turns with the handle: after a quarter turn about z the x arrow points along world
  // y, so the same drag to the right now moves the handle by (0, 1, 0).
  h.rotation = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0, 0, 1));
  drag(h, h.arrow_x, 100, 100, 200, 100);
  expect_vec(h.translation, 0, 1, 0);

  h.rotation = glm::mat4(1.0f);
  // 360 pixels turn the ring by -90 degrees, a quarter of a degree for each pixel.
  drag(h, h.ring_x, 100, 100, 460, 100);
  const glm::mat4 want = glm::rotate(glm::mat4(1.0f), glm::radians(-90.0f), glm::vec3(1, 0, 0));
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(h.rotation[c][r], want[c][r], 1e-5) << c << "," << r;
  // Still the same drag, moved back to where it was pressed. The rotation must be the identity
  // again, which holds only if each move is worked out from the values at the press and not added
  // to the last move.
  wxMouseEvent back = mouse(wxEVT_MOTION, 100, 100, true);
  EXPECT_FALSE(h.on_mouse(back));
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(h.rotation[c][r], c == r ? 1.0f : 0.0f, 1e-5);

  // 50 pixels up add 0.5 to the scale: x goes from 1 to 1.5, and w takes the same step and ends at
  // 0.5.
  drag(h, h.knob_scale, 100, 100, 100, 150);
  EXPECT_NEAR(h.scale.x, 1.5f, 1e-5);
  EXPECT_NEAR(h.scale.w, 0.5f, 1e-5) << "w too";

  // Id 0 means that nothing was picked. The event still has the left button down, yet without a
  // part it is not taken as a drag.
  zvr_3D_selectable_object::set_pick_result(0, 0);
  wxMouseEvent elsewhere = mouse(wxEVT_MOTION, 300, 300, true);
  EXPECT_TRUE(h.on_mouse(elsewhere)) << "no part under the mouse: the event goes on";

  h.menu_enabled = false;
  wxMouseEvent right(wxEVT_RIGHT_UP);
  EXPECT_TRUE(h.on_mouse(right)) << "no menu: passed on";
}

TEST_F(Handles, TheDialogClampsOnlyOnceItExistsAndReadsItsFields) {
  zvr_widget3D_translation_handle h;
  h.translation.x = 25;
  h.scale.y = -3;
  // The same out-of-range values are met twice. Without a dialog they stay; once show_dialog has
  // made one, x is cut from 25 to 20 and the negative y scale ends at -0.00001, just short of
  // zero.
  h.update_dialog();
  EXPECT_EQ(h.translation.x, 25) << "no dialog yet: no clamp";
  h.show_dialog(true);
  ASSERT_NE(h.dialog(), nullptr);
  EXPECT_EQ(h.translation.x, 20);
  EXPECT_FLOAT_EQ(h.scale.y, -0.00001f);
  h.dialog()->field(zvr_dialog_3Dtransformation::ty)->SetValue("1+2");
  h.dialog()->field(zvr_dialog_3Dtransformation::rz)->SetValue("90");
  h.changed = false;
  // Only ty is entered, but the 90 typed into rz shows in the rotation as well. The field text is
  // evaluated, so "1+2" gives 3.
  h.dialog()->enter_field(zvr_dialog_3Dtransformation::ty);
  EXPECT_NEAR(h.translation.y, 3.0f, 1e-5);
  // Turning the x axis is a check that needs no matrix layout: 90 degrees about z take (1, 0, 0)
  // to (0, 1, 0).
  const glm::vec4 turned = h.rotation * glm::vec4(1, 0, 0, 0);
  expect_vec(turned, 0, 1, 0, 1e-4f);
  EXPECT_TRUE(h.changed);

  wxCommandEvent reset(wxEVT_MENU, 6001);
  h.on_menu_command(reset);
  expect_vec(h.translation, 0, 0, 0);
  expect_vec(h.scale, 1, 1, 1);
  EXPECT_NEAR(h.rotation[0][1], 0.0f, 1e-6) << "reset also resets rotation";
  h.show_dialog(false);
}

TEST_F(Handles, HandleAndObjectWithHandleRoundTripThroughXml) {
  zvr_filebased_3D_object_with_handle object;
  ASSERT_TRUE(object.load_object_file(wxString::FromUTF8(path("CUBE.OBJ", zvr_test::cube_obj_text()).c_str())));
  object.translation = glm::vec4(1, 2, 3, 0.5f);
  object.scale = glm::vec4(2, 3, 4, 1);
  object.rotation = glm::rotate(glm::mat4(1.0f), 0.3f, glm::normalize(glm::vec3(1, 2, 3)));
  // Gives vertex 2 a placed 2D position, so that the round trip also covers the selection stored
  // with the mesh and not just the transform.
  object.mesh()->position_vertex(2, 0.25, 0.75, 1, 2, 3);
  TiXmlElement root("root");
  object.save(&root);
  const TiXmlElement* saved = root.FirstChildElement("FilebasedObjectWithHandle3D");
  ASSERT_NE(saved, nullptr);
  ASSERT_NE(saved->FirstChildElement("SelectableGroupMemberOBJObject3D"), nullptr);
  ASSERT_NE(saved->FirstChildElement("ObjectHandle3D"), nullptr);

  zvr_filebased_3D_object_with_handle back;
  // The saved element names the mesh file, and loading ends with a mesh again, so the scratch file
  // has to be there still.
  back.load(saved);
  ASSERT_NE(back.mesh(), nullptr);
  EXPECT_EQ(back.mesh()->get_file_name(), object.mesh()->get_file_name());
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(back.translation[i], object.translation[i], 1e-5);
    EXPECT_NEAR(back.scale[i], object.scale[i], 1e-5);
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(back.rotation[i][r], object.rotation[i][r], 1e-5);
  }
  const auto selection = back.get_selected_vertices(true);
  ASSERT_EQ(selection.count(2), 1u);
  EXPECT_TRUE(selection.at(2).is_positioned);
  EXPECT_DOUBLE_EQ(selection.at(2).p2D_y, 0.75);
  // The pivot was never set here, it follows from the loaded mesh: 1 + 0.05 * 4 = 1.2.
  EXPECT_NEAR(back.pivot.z, 1.0f + 0.05f * 4.0f, 1e-5) << "pivot in front of the mesh";

  // Both mesh kinds in one element: the SVG mesh stays.
  TiXmlElement both("FilebasedObjectWithHandle3D");
  both.InsertEndChild(*saved->FirstChildElement("SelectableGroupMemberOBJObject3D"));
  TiXmlElement svg("SelectableGroupMemberSVGObject3D");
  TiXmlElement svg_file("SVGObject3D");
  svg_file.SetAttribute("filename", path("square.svg", zvr_test::svg_with_path("M0 0 H100 V100 H0 Z")));
  // TinyXML's InsertEndChild adds a copy. Each element therefore has to be complete before it goes
  // into its parent; a later change to svg_file would not reach the tree.
  svg.InsertEndChild(svg_file);
  both.InsertEndChild(svg);
  back.load(&both);
  EXPECT_NE(dynamic_cast<zvr_svg3D_object*>(back.mesh()), nullptr);
}

// Refused before anything is drawn: no GL needed, only the log line.
TEST(SvgDrawings, ARefusedDrawingIsLoggedWithItsCodeAndReason) {
  // 200 groups inside each other, all properly closed: the XML is well formed, so the nesting
  // depth alone is the reason to refuse it.
  std::string deep = "<svg xmlns=\"http://www.w3.org/2000/svg\">";
  for (int i = 0; i < 200; ++i) deep += "<g>";
  for (int i = 0; i < 200; ++i) deep += "</g>";
  deep += "</svg>";
  const struct {
    std::string name, bytes, reason;
  } cases[] = {
      {"deep.svg", deep, "nest"},
      {"html.svg", "<html/>", "no svg document"},
      {"cut.svg", "<svg", "not readable XML"},
      {"empty.svg", "", "empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case, so that a line logged for an earlier file cannot satisfy this
    // one.
    zvr_test::log_capture log;
    zvr_svg3D_object drawing;
    const wxString file = wxString::FromUTF8(zvr_test::write_scratch_file(c.name, c.bytes).c_str());
    EXPECT_FALSE(drawing.load_file(file));
    EXPECT_TRUE(log.contains("M022: SVG drawing " + std::string(file.utf8_str()) + " refused: ")) << c.name;
    EXPECT_TRUE(log.contains(c.reason));
  }
}

TEST_F(Handles, ObjectFilesByExtensionAutoScaleCentreAndDoubleClick) {
  zvr_filebased_3D_object_with_handle object;
  EXPECT_TRUE(object.load_object_file(wxString::FromUTF8(path("box.obj", "v 0 0 0\nv 2 0 0\nv 2 1 0.5\nf 1 2 3\n").c_str())));
  ASSERT_NE(object.mesh(), nullptr);
  // The object held a mesh from box.obj. A load that fails drops it, so callers must not count on
  // the former mesh afterwards.
  EXPECT_FALSE(object.load_object_file(wxString::FromUTF8(path("box.dae", "x").c_str())));
  EXPECT_EQ(object.mesh(), nullptr) << "another extension leaves the object empty";
  EXPECT_FALSE(object.load_object_file(wxString::FromUTF8((zvr_test::scratch_directory() + "gone.obj").c_str())))
      << "a missing file is not loaded as an empty mesh";
  EXPECT_EQ(object.mesh(), nullptr);
  EXPECT_TRUE(object.load_object_file(""));

  ASSERT_TRUE(object.load_object_file(wxString::FromUTF8(path("box2.obj", "v 0 0 0\nv 2 0 0\nv 2 1 0.5\nf 1 2 3\n").c_str())));
  // With the pivot at the origin the matrix shows the automatic scale alone. The box measures 2 x
  // 1 x 0.5, so the factor is 4 / 2 = 2 and the corner (2, 1, 0.5) goes to (4, 2, 1).
  object.pivot = glm::vec4(0);
  object.auto_scale = true;
  const glm::vec4 far = object.object_matrix() * glm::vec4(2, 1, 0.5f, 1);
  expect_vec(far, 4, 2, 1);  // the largest extent becomes 4 units
  object.auto_scale = false;
  object.auto_center = true;
  // x and z move by half the extent, 2 / 2 = 1 and 0.5 / 2 = 0.25, but y does not: the box is
  // centred over its base and keeps standing at height 0.
  const glm::vec4 moved = object.object_matrix() * glm::vec4(0, 0, 0, 1);
  expect_vec(moved, -1, 0, -0.25f);

  zvr_filebased_3D_object_with_handle flat;
  ASSERT_TRUE(flat.load_object_file(wxString::FromUTF8(path("flat.svg", zvr_test::svg_with_path("M0 0 H100 V100 H0 Z")).c_str())));
  flat.auto_scale = true;
  flat.pivot = glm::vec4(0);
  // The point comes back unchanged, so the factor for this drawing is 1.
  expect_vec(flat.object_matrix() * glm::vec4(2, 4, 0, 1), 2, 4, 0);  // fitted by its width or height

  zvr_3D_selectable_object::set_pick_result(0, 0);
  wxMouseEvent twice(wxEVT_LEFT_DCLICK);
  // A double click is taken even with nothing picked, and toggles the handle: the first one shows
  // it, the second hides it.
  EXPECT_FALSE(object.on_mouse(twice));
  EXPECT_TRUE(object.handle_visible);
  EXPECT_FALSE(object.on_mouse(twice));
  EXPECT_FALSE(object.handle_visible);
}

TEST_F(Handles, AContentProjectorWhosePlaneFileDoesNotLoadIsEmpty) {
  // The plane comes from the skin; without it the projector has no mesh.
  const std::string skin = zvr_test::resources_directory() + "skin";
  std::filesystem::rename(skin, skin + ".away");
  zvr_test::log_capture log;
  // The constructor itself loads the plane, so it has to run while the skin folder is away.
  const auto projector = std::make_unique<zvr_widget3D_texture_projector_shape_planar>();
  // The folder goes back before anything is checked, since the other tests read their meshes from
  // it too.
  std::filesystem::rename(skin + ".away", skin);
  EXPECT_EQ(projector->mesh(), nullptr);
  EXPECT_TRUE(log.contains("ME005"));
}

TEST_F(Handles, ProjectorMatrixAndGridTables) {
  zvr_widget3D_texture_projector_shape_planar projector;
  EXPECT_EQ(projector.rotation_rings, 4u);
  ASSERT_NE(projector.mesh(), nullptr) << "the built-in plane";
  struct {
    glm::vec3 t, s, pivot;
    glm::vec3 in, out;
    const char* why;
  } cases[] = {
      {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0.3f, -0.2f, 0.7f}, {0.3f, -0.2f, 0.7f}, "identity"},
      {{1, 2, 3}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {-1, -2, 3}, "translation by (-1, -2, +3)"},
      {{0, 0, 0}, {2, 2, 1}, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, "the pivot stays"},
      {{0, 0, 0}, {2, 2, 1}, {0.5f, 0.5f, 0}, {1.5f, 1.5f, 0}, {1, 1, 0}, "scaled about the pivot"},
  };
  // The matrix takes the shape's transform back. With scale 2 and pivot 0.5 the point 1.5 goes to
  // 0.5 + (1.5 - 0.5) / 2 = 1, and the pivot itself stays. Translation x and y come out negated
  // while z keeps its sign, so (1, 2, 3) moves the origin to (-1, -2, 3).
  for (const auto& c : cases) {
    projector.translation = glm::vec4(c.t, 0);
    projector.scale = glm::vec4(c.s, 0);
    projector.pivot = glm::vec4(c.pivot, 0);
    projector.rotation = glm::mat4(1.0f);
    const glm::vec4 out = projector.get_projector_matrix() * glm::vec4(c.in, 1);
    SCOPED_TRACE(c.why);
    expect_vec(out, c.out.x, c.out.y, c.out.z);
  }
  projector.translation = glm::vec4(0);
  projector.pivot = glm::vec4(0);
  // The scale has to be uneven for this check: an even one commutes with the rotation, and the
  // order of the two would not show.
  projector.scale = glm::vec4(2, 1, 1, 0);
  projector.rotation = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0, 0, 1));
  const glm::mat4 drawing = glm::scale(projector.rotation, glm::vec3(2, 1, 1));
  const glm::mat4 difference = projector.get_projector_matrix() - glm::inverse(drawing);
  float largest = 0;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) largest = std::max(largest, std::fabs(difference[c][r]));
  EXPECT_GT(largest, 0.1f) << "rotation undone before the scale, not the exact inverse";

  struct {
    float scale;
    int lines;
  } grid[] = {{2.5f, 3}, {2.0f, 2}, {0.5f, 1}, {0.0f, 0}, {-1.0f, 0}};
  // The count is the scale rounded up, 2.5 giving 3 and 2.0 giving 2, and a scale of zero or less
  // gives no lines.
  for (const auto& g : grid) EXPECT_EQ(zvr_widget3D_texture_projector_shape_planar::grid_lines(g.scale), g.lines) << g.scale;

  projector.scale = glm::vec4(1, 1, 1, 0);
  projector.translation = glm::vec4(0.25f, 0, 0, 0);
  TiXmlElement without("FilebasedObjectWithHandle3D");
  // A value far off the plane, so that the load below is seen to replace it although the element
  // has no children.
  projector.pivot = glm::vec4(9);
  projector.load(&without);
  EXPECT_NEAR(projector.translation.x, 0.25f, 1e-6) << "transform unchanged";
  EXPECT_NEAR(projector.pivot.x, 0.0f, 1e-6) << "pivot recomputed at the plane's centre";
  projector.changed = false;
  wxCommandEvent show(wxEVT_MENU, 6002);
  projector.on_menu_command(show);
  EXPECT_TRUE(projector.changed);
  projector.show_dialog(false);
  EXPECT_EQ(projector.get_name(), "Content Projector");

  // Drawn, the shape leaves GL without errors and the matrix stack as it was.
  projector.draw_projector_shape(true);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The handle as the 3D view sees it: its X arrow is picked by its colour
// where the arrow is drawn, and a drag on what was picked moves it.
TEST_F(Handles, ThePickedArrowIsTheOneUnderThePixelAndItsDragMovesTheHandle) {
  constexpr int size = 256;
  unsigned int texture = 0, fbo = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  glViewport(0, 0, size, size);
  matrix_mode(GL_PROJECTION);
  matrix_load(glm::perspective(glm::radians(60.0f), 1.0f, 0.1f, 100.0f));
  matrix_mode(GL_MODELVIEW);
  matrix_load_identity();
  matrix_translate(0.0f, 0.0f, -5.0f);
  // With blending on, the colours that carry the ids could mix with what lies below and read back
  // as another id.
  gl_set_enabled(GL_BLEND, false);
  {
    zvr_widget3D_translation_handle h;
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    h.draw_pick();
    // The arrow's tip, a little right of the centre: at 5 units the handle is
    // scaled to about half a unit, the tip about 0.4 units out.
    EXPECT_EQ(zvr_3D_selectable_object::read_pick(110, 128, 0), 0u) << "nothing on the other side";
    // Half the view is 5 * tan(30 degrees) = 2.89 units high at this distance, so a tip 0.4 units
    // out lies 128 * 0.4 / 2.89 = 18 pixels right of the centre, at 146. This is read last because
    // the press below acts on the id read here.
    EXPECT_EQ(zvr_3D_selectable_object::read_pick(146, 128, 0), h.member(h.arrow_x)->pick_id());
    EXPECT_EQ(matrix_stack_depth(GL_MODELVIEW), 1) << "the pass leaves the stack as it was";
    wxMouseEvent press = mouse(wxEVT_LEFT_DOWN, 146, 128, true);
    h.on_mouse(press);
    wxMouseEvent move = mouse(wxEVT_MOTION, 246, 128, true);
    EXPECT_FALSE(h.on_mouse(move));
    expect_vec(h.translation, 1, 0, 0);

    // Twice as far away, the handle covers the same pixels.
    std::vector<uint8_t> near(size * 4), far(size * 4);
    glClear(GL_COLOR_BUFFER_BIT);
    h.translation = glm::vec4(0);
    h.draw_pick();
    glReadPixels(0, 128, size, 1, GL_RGBA, GL_UNSIGNED_BYTE, near.data());
    glClear(GL_COLOR_BUFFER_BIT);
    // 5 units further back puts the handle 10 units from the eye, twice the distance of the first
    // picture.
    h.translation = glm::vec4(0, 0, -5, 0);
    h.draw_pick();
    glReadPixels(0, 128, size, 1, GL_RGBA, GL_UNSIGNED_BYTE, far.data());
    int near_count = 0, far_count = 0;
    for (int x = 0; x < size; ++x) {
      // The picture was cleared to zero, so a red or green value above zero marks a pixel of the
      // handle in this row.
      near_count += near[4 * x] || near[4 * x + 1] ? 1 : 0;
      far_count += far[4 * x] || far[4 * x + 1] ? 1 : 0;
    }
    EXPECT_GT(near_count, 5);
    EXPECT_NEAR(far_count, near_count, 2) << "constant size on screen";
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &texture);
}

}  // namespace
