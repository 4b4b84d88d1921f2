/*
 * Exercises mouse picking on a real GL context by drawing meshes in id colours into a small
 * offscreen target and reading single pixels back. The fixture sets up the target and a fixed
 * view, a test draws a pass for objects, facets or vertices, and read_pick turns the pixel under a
 * scene point into an id and stores it as the current pick. That pick is shared by all selectable
 * objects, so a later highlight or toggle acts on the last value read or set. Other tests cover
 * groups that claim the mouse, saving and loading, and the log messages for files that cannot be
 * used.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <tinyxml.h>
#include <wx/event.h>

#include <memory>
#include <vector>

#include "gl/shader_cache.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "gl_window_fixture.h"
#include "mapping3d/obj_object.h"
#include "mapping3d/selectable_group.h"
#include "mapping3d/svg_object.h"
#include "log_capture.h"
#include "mesh_fixtures.h"
#include "test_environment.h"

namespace {

constexpr int k_size = 64;  // 16 pixels per unit over -2..2

// An offscreen colour target the passes draw into, cleared to black.
class pick_target {
 public:
  // Needs a current GL context. The framebuffer stays bound and the viewport set afterwards, so
  // passes drawn by the tests and the pixels they read both use this target without further
  // binding.
  pick_target() {
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, k_size, k_size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    ok_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glViewport(0, 0, k_size, k_size);
  }
  ~pick_target() {
    // The default framebuffer is bound again first, so the target is no longer in use when its
    // objects are deleted.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo_);
    glDeleteTextures(1, &texture_);
  }
  bool ok() const { return ok_; }
  // Black is id 0, meaning nothing picked. Like any glClear it respects the scissor box, which the
  // scissored test relies on.
  void clear() {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
  }

 private:
  unsigned int texture_ = 0, fbo_ = 0;
  bool ok_ = false;
};

// Pixel of the scene point (x, y).
int px(float v) { return static_cast<int>((v + 2.0f) * 16.0f); }

// The least a concrete group needs. It draws nothing, so the group test calls the members' enter
// and leave handlers by hand.
class test_group : public zvr_3D_selectable_group {
 public:
  void draw_pick() override {}
  wxString get_name() const override { return "test"; }
};

class Picking : public zvr_test::gl_window_test {
 protected:
  Picking() : gl_window_test(k_size) {}
  void SetUp() override {
    gl_window_test::SetUp();
    // A skip or a fatal failure in the base SetUp returns here as normal, so it has to be tested
    // before any GL call is made.
    if (IsSkipped() || HasFatalFailure()) return;
    target = std::make_unique<pick_target>();
    ASSERT_TRUE(target->ok());
    matrix_mode(GL_PROJECTION);
    matrix_load_identity();
    // Maps -2..2 onto the 64 pixels, which is what px() assumes; changing one means changing the
    // other.
    matrix_ortho(-2, 2, -2, 2, -10, 10);
    matrix_mode(GL_MODELVIEW);
    matrix_load_identity();
    // The colours are numbers here: blending would mix an id with the background and give a
    // different one.
    gl_set_enabled(GL_BLEND, false);
    gl_set_enabled(GL_DEPTH_TEST, false);
  }
  void TearDown() override {
    // The target's destructor calls GL, so the context has to be current and the target gone
    // before the base class tears the window down. The window is null if SetUp never got as far as
    // making it.
    if (win) win->make_current();
    target.reset();
    gl_window_test::TearDown();
  }
  // Goes through a real file because the constructor loads by name. The mesh gets no group.
  std::unique_ptr<zvr_3D_selectable_group_member_obj> mesh(const std::string& name, const std::string& text) {
    return std::make_unique<zvr_3D_selectable_group_member_obj>(
        nullptr, wxString::FromUTF8(zvr_test::write_scratch_file(name, text).c_str()));
  }
  std::unique_ptr<pick_target> target;
};

// The first triangle is the lower right half of the square and the second the upper left, which
// the facet tests rely on.
const char* const k_quad = "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3\nf 1 3 4\n";

TEST_F(Picking, ObjectFacetAndVertexUnderThePixelsAndNothingElsewhere) {
  auto quad = mesh("quad.obj", k_quad);
  ASSERT_TRUE(zvr_3D_selectable_object::shared_resources_exist());

  target->clear();
  quad->draw_object_pick();
  // The last argument names the kind of pick: 0 for objects, 1 for facets, 2 for vertices.
  EXPECT_EQ(zvr_3D_selectable_object::read_pick(px(0), px(0), 0), quad->pick_id());
  EXPECT_TRUE(zvr_3D_selectable_object::is_object_picked());
  EXPECT_EQ(zvr_3D_selectable_object::find(quad->pick_id()), quad.get());
  EXPECT_EQ(zvr_3D_selectable_object::read_pick(px(-1.8f), px(1.8f), 0), 0u);
  EXPECT_FALSE(zvr_3D_selectable_object::is_object_picked());

  target->clear();
  quad->draw_facet_pick();
  struct {
    float x, y;
    uint32_t value;
  } facets[] = {{0.5f, -0.5f, 1}, {-0.5f, 0.5f, 2}, {1.8f, -1.8f, 0}};
  // Facet and vertex values are the index plus one, since 0 is the background: 1 is facet 0 and 2
  // is facet 1.
  for (const auto& f : facets) EXPECT_EQ(zvr_3D_selectable_object::read_pick(px(f.x), px(f.y), 1), f.value);
  // The last read in the loop hit the background at (1.8, -1.8), so the shared result now says
  // that no facet is picked.
  EXPECT_FALSE(zvr_3D_selectable_object::is_facet_picked());
  EXPECT_EQ(zvr_3D_selectable_object::picked_facet(), -1);

  target->clear();
  quad->draw_vertex_pick();
  // The vertex list is sorted by z, y, x: (-1,-1), (1,-1), (-1,1), (1,1).
  ASSERT_EQ(quad->vertex_list().size(), 4u);
  struct {
    float x, y;
    uint32_t value;
  } vertices[] = {{-1, -1, 1}, {1, -1, 2}, {-1, 1, 3}, {1, 1, 4}, {0, 0, 0}};
  for (const auto& v : vertices) EXPECT_EQ(zvr_3D_selectable_object::read_pick(px(v.x), px(v.y), 2), v.value);
  EXPECT_FALSE(zvr_3D_selectable_object::is_vertex_picked());

  // Hovering vertex 2 and toggling twice leaves the selection as it was and
  // no vertex hovered until the next pass.
  zvr_3D_selectable_object::set_pick_result(2, 3);
  // The value 3 set above is what a pass would return for vertex index 2, so hovering needs no
  // drawing.
  quad->toggle_hovered_vertex();
  ASSERT_EQ(quad->selected_vertices().count(2), 1u);
  quad->toggle_hovered_vertex();
  EXPECT_TRUE(quad->selected_vertices().empty());
  EXPECT_FALSE(zvr_3D_selectable_object::is_vertex_picked());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Picking, FacetsOfASecondShapeCountOnFromTheFirstShapesTriangles) {
  // The capture has to exist before the mesh, because the message checked below comes up while the
  // constructor loads the file.
  zvr_test::log_capture seen;
  auto two = mesh("two.obj", "v -2 -2 0\nv 0 -2 0\nv 0 2 0\nv 2 -2 0\nv 2 2 0\no a\nf 1 2 3\no b\nf 2 4 5\n");
  EXPECT_TRUE(seen.contains("ME006"));
  target->clear();
  two->draw_facet_pick();
  EXPECT_EQ(two->last_draw_calls(), 2);
  // Shape a has one triangle, so the first of shape b is facet 1 and reads as 2.
  EXPECT_EQ(zvr_3D_selectable_object::read_pick(px(-1.5f), px(-1.5f), 1), 1u);
  EXPECT_EQ(zvr_3D_selectable_object::read_pick(px(1.5f), px(-1.5f), 1), 2u) << "ids restarted per shape";
}

TEST_F(Picking, TheIdAfter255OthersIsPaintedGreenAndReadBack) {
  auto keep = std::make_unique<zvr_3D_selectable_object>();  // keeps the programs alive
  // Object ids follow the count of objects made, so filling up to 255 gives the next mesh id 256.
  // The objects are kept in a list to stay alive until the end of the test.
  std::vector<std::unique_ptr<zvr_3D_selectable_object>> others;
  while (zvr_3D_selectable_object::created_count() < 255) others.push_back(std::make_unique<zvr_3D_selectable_object>());
  auto quad = mesh("quad256.obj", k_quad);
  // The count runs on through the whole process and never drops, so earlier tests may already have
  // passed this id.
  if (quad->pick_id() != 256) GTEST_SKIP() << "more than 255 objects were made before";
  target->clear();
  quad->draw_object_pick();
  std::array<uint8_t, 4> pixel{};
  glReadPixels(px(0), px(0), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
  EXPECT_EQ(pixel[0], 0);
  // The low byte goes to red and the next to green: 256 = 0 + 1 * 256 gives (0, 1, 0). An id below
  // 256 would not show whether green is used.
  EXPECT_EQ(pixel[1], 1);
  EXPECT_EQ(pixel[2], 0);
  EXPECT_EQ(zvr_3D_selectable_object::read_pick(px(0), px(0), 0), 256u);
}

TEST_F(Picking, TheLastObjectReleasesTheProgramsAndTheNextRebuildsThemWithTheCountGoingOn) {
  std::unique_ptr<zvr_3D_selectable_object> only = std::make_unique<zvr_3D_selectable_object>();
  const uint32_t first = only->pick_id();
  only.reset();
  // Objects held elsewhere also keep the shared programs, so their release can be checked only
  // when none is left.
  if (zvr_3D_selectable_object::alive_count() == 0) {
    EXPECT_FALSE(zvr_3D_selectable_object::shared_resources_exist());
  }
  auto quad = mesh("again.obj", k_quad);
  EXPECT_TRUE(zvr_3D_selectable_object::shared_resources_exist());
  // An id is not given out again, so one kept from a deleted object finds nothing rather than a
  // newer object.
  EXPECT_GT(quad->pick_id(), first);
  EXPECT_EQ(zvr_3D_selectable_object::find(first), nullptr);
  target->clear();
  quad->draw_object_pick();
  EXPECT_EQ(zvr_3D_selectable_object::read_pick(px(0), px(0), 0), quad->pick_id());
}

TEST_F(Picking, TheHoveredVertexOfOneMeshIsNotDrawnInAnotherThatLacksIt) {
  auto quad = mesh("hover_quad.obj", k_quad);
  auto triangle = mesh("hover_tri.obj", "v -1 -1 0\nv 1 -1 0\nv 0 1 0\nf 1 2 3\n");
  target->clear();
  quad->draw_vertex_pick();
  // This read leaves vertex index 3 hovered for every mesh, including the triangle, whose highest
  // index is 2.
  ASSERT_EQ(zvr_3D_selectable_object::read_pick(px(1), px(1), 2), 4u);  // vertex 3 of the quad
  target->clear();
  triangle->draw_highlighted();  // holds vertices 0..2 only
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  target->clear();
  quad->draw_highlighted();
  std::array<uint8_t, 4> pixel{};
  glReadPixels(px(1), px(1), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
  EXPECT_EQ(pixel[0], 255) << "the quad draws its hovered vertex in orange";
  EXPECT_EQ(pixel[1], 161);
}

TEST_F(Picking, AGroupHoldsTheMouseWhileOneOfItsMembersIsUnderIt) {
  using receivers = zvr_mutual_exclusive_eventreceiver<wxMouseEvent>;
  // Declared before its members so that it is destroyed after them.
  test_group group;
  auto a = std::make_unique<zvr_3D_selectable_group_member_obj>(&group, "");
  auto b = std::make_unique<zvr_3D_selectable_group_member_obj>(&group, "");
  auto loose = std::make_unique<zvr_3D_selectable_group_member_obj>(nullptr, "");
  // The receiver queue is shared, so the test compares with its size at the start instead of with
  // zero.
  const std::size_t before = receivers::receiver_queue().size();
  loose->on_pick_enter();
  EXPECT_EQ(receivers::receiver_queue().size(), before) << "a member without a group changes nothing";
  a->on_pick_enter();
  EXPECT_TRUE(receivers::is_front_receiver(&group));
  b->on_pick_enter();
  EXPECT_TRUE(receivers::is_front_receiver(&group));
  // The second member's enter adds no second entry: the group queues once, however many members
  // report.
  EXPECT_EQ(receivers::receiver_queue().size(), before + 1);
  wxMouseEvent press(wxEVT_LEFT_DOWN);
  EXPECT_EQ(group.receive(press), 0) << "a base group stops every event";
  b->on_pick_leave();
  // The leave of b, the member entered last, takes the group out of the queue although a has not
  // reported a leave.
  EXPECT_EQ(receivers::receiver_queue().size(), before);
  EXPECT_EQ(zvr_3D_selectable_group::group_registry().count(&group), 1u);
}

TEST_F(Picking, APassScissoredToThePixelReadsItAndLeavesTheRest) {
  auto quad = mesh("scissor.obj", k_quad);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  {
    // While the scope lives, both the clear and the draw reach one pixel. The white fill outside
    // survives and reads as 0xFFFFFF, three bytes of 255.
    const zvr_pick_pixel_scope scope(px(0.5f), px(0.5f));
    target->clear();
    quad->draw_object_pick();
    EXPECT_EQ(zvr_3D_selectable_object::read_pick(px(0.5f), px(0.5f), 0), quad->pick_id());
  }
  EXPECT_EQ(zvr_3D_selectable_object::read_pick(px(-0.5f), px(-0.5f), 0), 0xFFFFFFu) << "outside the pixel nothing was drawn";
}

TEST_F(Picking, FileMeshesReportWhatTheyCannotLoad) {
  zvr_test::log_capture seen;
  zvr_3D_selectable_group_member_obj obj(nullptr, "");
  EXPECT_TRUE(obj.load_file("")) << "an empty name only releases";
  EXPECT_FALSE(seen.contains("ME005"));
  EXPECT_FALSE(obj.load_file(wxString::FromUTF8((zvr_test::scratch_directory() + "none.obj").c_str())));
  EXPECT_TRUE(seen.contains("ME005: OBJ load issue, file "));
  EXPECT_TRUE(seen.contains(" does not exist"));
  EXPECT_EQ(obj.bbox_min.x, 0.0f);

  zvr_3D_selectable_group_member_obj textured(
      nullptr, wxString::FromUTF8(zvr_test::write_scratch_file(
                                      "uv.obj", "v 5 0 0\nv 6 0 0\nv 6 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nf 1/1 2/2 3/3\n")
                                      .c_str()));
  EXPECT_TRUE(textured.has_texture_coordinates());
  // The x values run from 5 to 6, yet the box starts at 0 because it always takes in the origin.
  EXPECT_EQ(textured.bbox_min.x, 0.0f) << "the box holds the origin";
  EXPECT_EQ(textured.bbox_max.x, 6.0f);

  // Emptied so that the next check sees messages of the SVG object alone.
  seen.clear();
  zvr_3D_selectable_group_member_svg3D svg(nullptr, "");
  EXPECT_FALSE(svg.load_file(wxString::FromUTF8((zvr_test::scratch_directory() + "never-written.svg").c_str())));
  EXPECT_FALSE(seen.contains("M0")) << "a missing drawing is not reported by the mesh";
  EXPECT_TRUE(svg.load_file(wxString::FromUTF8(
      zvr_test::write_scratch_file("open.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
                                               "<path d=\"M0 0 L50 50\"/><rect width=\"100\" height=\"100\"/></svg>")
          .c_str())));
  EXPECT_TRUE(seen.contains("M006"));
  // The rectangle's two triangles make 6 points; the open diagonal adds none.
  EXPECT_EQ(svg.point_count(), 6u);
  EXPECT_FALSE(svg.has_texture_coordinates());
  EXPECT_NEAR(svg.bbox_max.y, 4.0f, 1e-5);

  // Selected vertices, some positioned, survive saving and loading.
  svg.position_vertex(1, 0.5, 0.25, 1, 2, 3);
  svg.set_pick_result(2, 3);
  // Vertex 1 was selected by being positioned; this toggle adds vertex 2 without a position, so
  // both kinds go through the file.
  svg.toggle_hovered_vertex();
  TiXmlElement root("root");
  svg.save(&root);
  zvr_3D_selectable_group_member_svg3D back(nullptr, "");
  back.load(root.FirstChildElement("SelectableGroupMemberSVGObject3D"));
  ASSERT_EQ(back.selected_vertices().size(), 2u);
  EXPECT_TRUE(back.selected_vertices().at(1).is_positioned);
  EXPECT_FALSE(back.selected_vertices().at(2).is_positioned);
  EXPECT_EQ(back.point_count(), 6u) << "the file came back";
  TiXmlElement empty("SelectableObject3D");
  // The qualified name calls the base class version directly, leaving out the derived part that
  // would load a file. An element without vertices must not wipe the selection.
  back.zvr_3D_selectable_object::load(&empty);
  EXPECT_EQ(back.selected_vertices().size(), 2u) << "loading no vertices keeps the selection";

  EXPECT_FALSE(svg.load_file(wxString::FromUTF8(zvr_test::write_scratch_file("dot.svg", zvr_test::svg_with_path("M5 5 L5 5 Z")).c_str())));
  EXPECT_TRUE(seen.contains("M020")) << "no extent: refused, not divided by";
}

TEST_F(Picking, TheFacetUnderTheMouseIsHighlightedOverTheWhiteObject) {
  zvr_test::log_capture seen;
  auto quad = mesh("highlight.obj", k_quad);
  zvr_3D_selectable_object::set_pick_result(1, 2);  // facet 1: the upper left triangle
  target->clear();
  quad->draw_facet_highlight(0);
  EXPECT_FALSE(seen.contains("Shader Load Error"));
  std::array<uint8_t, 4> upper{}, lower{};
  glReadPixels(px(-0.5f), px(0.5f), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, upper.data());
  // The two sample points lie on either side of the quad's diagonal, one in each triangle.
  glReadPixels(px(0.5f), px(-0.5f), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, lower.data());
  EXPECT_EQ(upper[0], 255);
  EXPECT_NEAR(upper[1], 161, 2) << "orange over the picked facet";
  EXPECT_EQ(lower[0], 255);
  EXPECT_EQ(lower[1], 255) << "white elsewhere";
  // Clears the shared facet pick, which would otherwise outlive this test's mesh and show up in a
  // later one.
  zvr_3D_selectable_object::set_pick_result(1, 0);
}

}  // namespace
