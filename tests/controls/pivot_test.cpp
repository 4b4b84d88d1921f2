// Pivots: XML, selection with and without Alt, dragging (conversion, axis
// lock, clamping, canvas bounds), undo, IO children and drawing; the
// per-class selections of selectable pivots; the panel's resize corner.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <wx/cursor.h>
#include <wx/glcanvas.h>

#include "control_test_support.h"
#include "xml_without_ids.h"
#include "controls/control_links.h"
#include "controls/panel.h"
#include "controls/panel_resizer_pivot.h"
#include "controls/pivot.h"
#include "controls/selectable_pivot.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"

namespace {

using zvr_ctest::mouse;
using zvr_ctest::recording_parent;
using zvr_ctest::saved_xml;
using zvr_ctest::without_ids;
using zvr_ctest::wp;

// Holds Alt down (or up) for a scope, whatever the X server's keyboard says;
// released afterwards. The fixtures hand the key back to the toolkit.
class alt_key {
 public:
  explicit alt_key(bool held) { zvr_pivot::force_alt_for_tests(held ? 1 : 0); }
  ~alt_key() { zvr_pivot::force_alt_for_tests(0); }
  alt_key(const alt_key&) = delete;
  alt_key& operator=(const alt_key&) = delete;
};

// A pivot as if drawn at 20 pixels per unit of its translation's space.
void place(zvr_pivot& p, float x, float y) {
  p.transX = x;
  p.transY = y;
  p.screen_rect = {0, 0, 20, 20};
  p.pixel_ratio_x = p.pixel_ratio_y = 1.0;
}

class Pivot : public zvr_ctest::registry_test {
 protected:
  void SetUp() override {
    registry_test::SetUp();
    set_canvas_size(340, 200);
  }
  void TearDown() override {
    registry_test::TearDown();
  }
  alt_key no_alt{false};
};

TEST_F(Pivot, SavesAndLoadsByteForByte) {
  zvr_pivot fresh(false);
  const std::string saved = saved_xml(fresh);
  EXPECT_EQ(saved.rfind("<root><Pivot scale=\"1\" transX=\"0\" transY=\"0\" transZ=\"0\"><Button value=\"0\"", 0), 0u)
      << saved;

  zvr_pivot a(false);
  a.scale = 2.5f;
  a.transX = 0.1f;
  a.transY = -0.333333f;
  a.transZ = 12345.6f;
  const std::string first = saved_xml(a);
  zvr_pivot b(false);
  auto doc = zvr_ctest::parse(first);
  b.load_xml(doc->RootElement()->FirstChildElement("Pivot"), 0);
  EXPECT_EQ(without_ids(saved_xml(b)), without_ids(first));
  EXPECT_NE(without_ids(first).find("<InnerWidget"), std::string::npos);
  EXPECT_FLOAT_EQ(b.scale, 2.5f);
  EXPECT_FLOAT_EQ(b.transZ, 12345.6f);
}

TEST_F(Pivot, LoadChangesOnlyPresentAttributesAndStoresOneCheckpoint) {
  zvr_pivot p(false);
  p.scale = 3;
  p.transY = 0.25f;
  auto doc = zvr_ctest::parse("<Pivot transX=\"0.75\"/>");
  p.load_xml(doc->RootElement(), 0);
  EXPECT_FLOAT_EQ(p.transX, 0.75f);
  EXPECT_FLOAT_EQ(p.transY, 0.25f);
  EXPECT_FLOAT_EQ(p.scale, 3.0f);
  EXPECT_EQ(p.history.size(), 1u);
  EXPECT_FLOAT_EQ(p.getValue(), 0.0f);  // no "Button": the button part keeps its state
}

TEST_F(Pivot, PressSelectsWithoutAltAndDragMovesTheWholeSelection) {
  zvr_pivot a(false), b(false), c(false);
  place(a, 0.1f, 0.1f);
  place(b, 0.5f, 0.5f);
  place(c, 2.0f, 2.0f);

  a.on_mouse(mouse(0, 100, 100));
  EXPECT_EQ(zvr_pivot::selected_pivots, (std::set<zvr_pivot*>{&a}));
  b.on_mouse(mouse(0, 100, 100));  // an unselected pivot replaces the selection
  EXPECT_EQ(zvr_pivot::selected_pivots, (std::set<zvr_pivot*>{&b}));
  a.set_selected(true);
  a.set_selected(true);  // no duplicate
  EXPECT_EQ(zvr_pivot::selected_pivots.size(), 2u);

  // Pressing a selected pivot keeps the selection; 20 pixels are one unit.
  a.on_mouse(mouse(0, 100, 100));
  a.on_mouse(mouse(-1, 130, 90));
  EXPECT_FLOAT_EQ(a.transX, 1.6f);
  EXPECT_FLOAT_EQ(a.transY, -0.4f);
  EXPECT_FLOAT_EQ(b.transX, 2.0f);
  EXPECT_FLOAT_EQ(b.transY, 0.0f);
  EXPECT_FLOAT_EQ(c.transX, 2.0f);  // not selected
  // Each drag step starts again from the press: no error builds up.
  a.on_mouse(mouse(-1, 110, 100));
  EXPECT_FLOAT_EQ(a.transX, 0.6f);
  EXPECT_FLOAT_EQ(a.transY, 0.1f);
}

TEST_F(Pivot, WithAltAPressLeavesTheSelectionAndLocksTheDragToOneAxis) {
  zvr_pivot selected(false), pressed(false);
  place(selected, 0, 0);
  place(pressed, 1, 1);
  selected.set_selected(true);
  alt_key alt(true);
  pressed.on_mouse(mouse(0, 100, 100));
  EXPECT_EQ(zvr_pivot::selected_pivots, (std::set<zvr_pivot*>{&selected}));
  pressed.on_mouse(mouse(-1, 105, 95));  // a tie keeps the vertical move
  EXPECT_FLOAT_EQ(selected.transX, 0.0f);
  EXPECT_FLOAT_EQ(selected.transY, -0.25f);
  pressed.on_mouse(mouse(-1, 106, 95));
  EXPECT_FLOAT_EQ(selected.transX, 0.3f);
  EXPECT_FLOAT_EQ(selected.transY, 0.0f);
  EXPECT_FLOAT_EQ(pressed.transX, 1.0f);  // the pressed pivot is not selected: it stays
}

TEST_F(Pivot, DragIsClampedToTheUnitSquareAndDroppedOutsideTheCanvas) {
  recording_parent owner;
  zvr_pivot p(false);
  p.set_parent(wp(&owner), 45);
  p.clamp_to_unit = true;
  place(p, 0.9f, 0.5f);
  p.on_mouse(mouse(0, 100, 100));
  owner.notices.clear();
  p.on_mouse(mouse(-1, 106, 100));  // +0.3 units
  EXPECT_FLOAT_EQ(p.transX, 1.0f);
  EXPECT_FLOAT_EQ(p.transY, 0.5f);
  // The button's report of the drag, then the pivot's own (43).
  EXPECT_EQ(owner.kinds(), (std::vector<int>{-1, 43}));
  EXPECT_EQ(owner.notices[1].index, 45);

  p.on_mouse(mouse(-1, -1, 100));
  EXPECT_FLOAT_EQ(p.transX, 1.0f);
  p.on_mouse(mouse(-1, 341, 100));
  p.on_mouse(mouse(-1, 100, 201));
  EXPECT_FLOAT_EQ(p.transX, 1.0f);
  p.on_mouse(mouse(-1, 0, 100));  // the bounds belong to the canvas
  EXPECT_FLOAT_EQ(p.transX, 0.0f);
}

TEST_F(Pivot, StandaloneNeverJoinsTheSelectionAndMovesAlone) {
  zvr_pivot other(false), alone(true);
  place(other, 0, 0);
  place(alone, 1, 1);
  other.set_selected(true);
  alone.on_mouse(mouse(0, 100, 100));
  alone.on_mouse(mouse(-1, 120, 80));
  EXPECT_EQ(zvr_pivot::selected_pivots, (std::set<zvr_pivot*>{&other}));
  EXPECT_FLOAT_EQ(alone.transX, 2.0f);
  EXPECT_FLOAT_EQ(alone.transY, 0.0f);
  EXPECT_FLOAT_EQ(other.transX, 0.0f);
  alone.on_mouse(mouse(1, 120, 80));
  EXPECT_TRUE(alone.history.empty());
}

TEST_F(Pivot, UndoWalksTheDragHistoryAndTellsTheParent) {
  recording_parent owner;
  zvr_pivot p(false);
  p.set_parent(wp(&owner), 7);
  auto doc = zvr_ctest::parse("<Pivot scale=\"1\" transX=\"0.25\" transY=\"0.5\" transZ=\"3\"/>");
  p.load_xml(doc->RootElement(), 0);
  p.undo();  // a single checkpoint: nothing to go back to
  EXPECT_FLOAT_EQ(p.transX, 0.25f);
  EXPECT_TRUE(owner.notices.empty());

  p.screen_rect = {0, 0, 20, 20};
  p.on_mouse(mouse(0, 50, 50));
  p.on_mouse(mouse(-1, 70, 60));
  p.on_mouse(mouse(1, 70, 60));
  EXPECT_EQ(p.history.size(), 2u);
  p.transZ = 9;
  p.scale = 4;
  owner.notices.clear();

  static_cast<zvr_widget&>(p).undo();  // what an undo group calls
  EXPECT_FLOAT_EQ(p.transX, 0.25f);
  EXPECT_FLOAT_EQ(p.transY, 0.5f);
  EXPECT_FLOAT_EQ(p.transZ, 9.0f);
  EXPECT_FLOAT_EQ(p.scale, 4.0f);
  ASSERT_EQ(owner.notices.size(), 1u);
  EXPECT_EQ(owner.notices[0].kind, 44);
  EXPECT_EQ(owner.notices[0].index, 7);
  static_cast<zvr_widget&>(p).redo();
  EXPECT_FLOAT_EQ(p.transX, 1.25f);
  EXPECT_FLOAT_EQ(p.transY, 1.0f);
}

TEST_F(Pivot, RightPressActsAsAPressAndRightReleaseStoresNothing) {
  zvr_pivot a(false), b(false);
  place(a, 0, 0);
  place(b, 0, 0);
  b.set_selected(true);
  a.on_mouse(mouse(6, 10, 10));
  EXPECT_EQ(zvr_pivot::selected_pivots, (std::set<zvr_pivot*>{&a}));
  a.on_mouse(mouse(-1, 30, 10));
  EXPECT_FLOAT_EQ(a.transX, 1.0f);
  a.on_mouse(mouse(7, 30, 10));
  EXPECT_TRUE(a.history.empty());
  a.on_mouse(mouse(1, 30, 10));
  EXPECT_EQ(a.history.size(), 1u);
}

TEST_F(Pivot, IoChildrenSetThePositionWithinTheLinkedElement) {
  recording_parent owner;
  zvr_pivot element(false), p(false);
  element.transX = 0.2f;
  element.transY = 0.1f;
  p.set_link(wp(&element));
  p.set_parent(wp(&owner), 2);
  EXPECT_EQ(p.xposition.label, "xposition");
  EXPECT_EQ(p.yposition.label, "yposition");
  EXPECT_EQ(p.xposition.child_index, 0);
  EXPECT_EQ(p.yposition.child_index, 1);
  EXPECT_EQ(p.find_child("yposition").get(), static_cast<zvr_widget*>(&p.yposition));

  set_frame_time(1000.0);
  p.xposition.setValue(0.7f);
  set_frame_time(1005.0);
  p.xposition.run_routes();
  EXPECT_FLOAT_EQ(p.transX, 0.0f);  // within the quiet time
  set_frame_time(1011.0);
  p.xposition.run_routes();
  EXPECT_FLOAT_EQ(p.transX, 0.5f);
  EXPECT_EQ(owner.kinds(), (std::vector<int>{44}));
  p.child_changed(1, 0, 0, 4);  // yposition's value is 0
  EXPECT_FLOAT_EQ(p.transY, -0.1f);
  p.child_changed(1, 0, 0, 19);  // other kinds are not IO values
  p.child_changed(2, 0, 0, 4);
  EXPECT_EQ(owner.notices.size(), 2u);

  zvr_pivot unlinked(false);
  unlinked.transX = 0.3f;
  unlinked.child_changed(0, 0, 0, 4);  // no element to be relative to: ignored
  EXPECT_FLOAT_EQ(unlinked.transX, 0.3f);
}

TEST_F(Pivot, LeavesTheSelectionWhenDestroyed) {
  auto p = std::make_unique<zvr_pivot>(false);
  p->set_selected(true);
  zvr_pivot* raw = p.get();
  p.reset();
  EXPECT_EQ(zvr_pivot::selected_pivots.count(raw), 0u);
}

// ---- selectable pivots ----

class corner_point : public zvr_selectablepivot<corner_point> {};
class mapping_element : public zvr_selectablepivot<mapping_element> {};

TEST_F(Pivot, SelectKeepsAGroupReplacesItOrGrowsWithAlt) {
  corner_point a, b, c;
  a.select();
  {
    alt_key alt(true);
    b.select();
  }
  EXPECT_EQ(corner_point::get_selection().size(), 2u);
  a.select();  // already selected: the group stays for the drag
  EXPECT_TRUE(a.is_selected() && b.is_selected());
  EXPECT_EQ(zvr_pivot::selected_pivots, (std::set<zvr_pivot*>{&a, &b}));
  c.select();
  EXPECT_EQ(corner_point::get_selection(), (std::vector<zvr_wptr<corner_point>>{zvr_wptr<corner_point>(&c)}));
  EXPECT_EQ(zvr_pivot::selected_pivots, (std::set<zvr_pivot*>{&c}));
  {
    alt_key alt(true);
    a.select();
    b.select();
  }
  EXPECT_EQ(corner_point::get_selection().size(), 3u);
}

TEST_F(Pivot, SetSelectionReplacesOrExtendsAndRebuildsTheSharedSet) {
  corner_point a, b;
  mapping_element e;
  zvr_pivot spline_point(false);
  b.select();
  corner_point::set_selection({zvr_wptr<corner_point>(&a)});
  EXPECT_TRUE(a.is_selected());
  EXPECT_FALSE(b.is_selected());
  {
    alt_key alt(true);
    corner_point::set_selection({zvr_wptr<corner_point>(&b)});
  }
  EXPECT_EQ(zvr_pivot::selected_pivots, (std::set<zvr_pivot*>{&a, &b}));

  // Selecting an element drops every other kind from the yellow set.
  spline_point.set_selected(true);
  e.select();
  EXPECT_EQ(zvr_pivot::selected_pivots, (std::set<zvr_pivot*>{&e}));
  EXPECT_TRUE(a.is_selected());  // the corner selection itself stays

  // deselect of an unselected object still rebuilds the shared set.
  spline_point.set_selected(true);
  b.deselect();
  a.deselect();
  a.deselect();
  EXPECT_TRUE(corner_point::get_selection().empty());
  EXPECT_TRUE(zvr_pivot::selected_pivots.empty());
}

TEST_F(Pivot, AnEmptyPointerInANewSelectionChangesNothing) {
  corner_point a, b;
  a.select();
  zvr_wptr<corner_point> gone;
  {
    corner_point doomed;
    gone = zvr_wptr<corner_point>(&doomed);
  }
  // Destroying a member emptied the class's selection.
  EXPECT_TRUE(corner_point::get_selection().empty());
  a.select();
  EXPECT_THROW(corner_point::set_selection({zvr_wptr<corner_point>(&b), gone}), std::runtime_error);
  EXPECT_EQ(corner_point::get_selection(), (std::vector<zvr_wptr<corner_point>>{zvr_wptr<corner_point>(&a)}));
  EXPECT_EQ(zvr_pivot::selected_pivots, (std::set<zvr_pivot*>{&a}));
  b.select();  // and the selection still works afterwards
  EXPECT_EQ(zvr_pivot::selected_pivots, (std::set<zvr_pivot*>{&b}));
}

TEST_F(Pivot, DestroyingASelectedMemberEmptiesItsClassSelectionOnly) {
  corner_point a;
  mapping_element e;
  auto b = std::make_unique<corner_point>();
  e.select();
  a.select();
  {
    alt_key alt(true);
    b->select();
  }
  EXPECT_EQ(zvr_pivot::selected_pivots, (std::set<zvr_pivot*>{&a, b.get()}));
  b.reset();
  EXPECT_TRUE(corner_point::get_selection().empty());
  EXPECT_EQ(mapping_element::get_selection().size(), 1u);
  // The shared set keeps the others until the next rebuild.
  EXPECT_EQ(zvr_pivot::selected_pivots, (std::set<zvr_pivot*>{&a}));
}

// ---- the panel's resize corner ----

TEST_F(Pivot, ResizeCornerReportsDragsAndIgnoresEventsOutsideTheCanvas) {
  recording_parent panel;
  zvr_panelresizerpivot corner;
  corner.set_parent(wp(&panel), 0);
  place(corner, 4.0f, 1.0f);
  corner.on_mouse(mouse(0, 100, 50));
  corner.on_mouse(mouse(-1, 130, 50));
  EXPECT_FLOAT_EQ(corner.transX, 5.5f);  // 30 pixels at 20 pixels a unit
  EXPECT_FLOAT_EQ(corner.transY, 1.0f);
  EXPECT_EQ(panel.kinds(), (std::vector<int>{0, -1, -1}));
  for (const auto& n : panel.notices) EXPECT_EQ(n.index, 0);
  EXPECT_TRUE(zvr_pivot::selected_pivots.empty());

  panel.notices.clear();
  corner.on_mouse(mouse(0, -1, 50));  // not even a press gets through
  corner.on_mouse(mouse(-1, 400, 50));
  EXPECT_TRUE(panel.notices.empty());
  EXPECT_FLOAT_EQ(corner.transX, 5.5f);

  // Undo never moves the corner.
  corner.store_undo_checkpoint(ignore_lock);
  corner.transX = 6;
  corner.store_undo_checkpoint(ignore_lock);
  static_cast<zvr_widget&>(corner).undo();
  static_cast<zvr_pivot&>(corner).undo();
  static_cast<zvr_pivot&>(corner).redo();
  EXPECT_FLOAT_EQ(corner.transX, 6.0f);
}

// ---- drawing ----

class PivotDrawing : public zvr_ctest::gl_test {
 protected:
  void SetUp() override {
    gl_test::SetUp();
  }
  void TearDown() override {
    zvr_set_main_canvas(nullptr);
    gl_test::TearDown();
  }
  bool colour_at(int x, int y, int r, int g, int b) {
    glFinish();
    const auto px = pixel(x, y);
    return std::abs(px[0] - r) <= 3 && std::abs(px[1] - g) <= 3 && std::abs(px[2] - b) <= 3;
  }
};

TEST_F(PivotDrawing, HandleIsSizedInPixelsAndColouredBySelection) {
  alt_key no_alt(false);
  zvr_pivot p(false), alone(true);
  matrix_scale(2, 2, 1);  // an owner's frame: 40 pixels a unit
  p.transX = 2;
  p.transY = 1;
  p.draw_pivot(false, 10, 10);
  EXPECT_NEAR(p.screen_rect.x1, 80, 1e-3);
  EXPECT_NEAR(p.screen_rect.x2, 90, 1e-3);
  EXPECT_NEAR(p.screen_rect.y1, 40, 1e-3);
  EXPECT_NEAR(p.screen_rect.y2, 50, 1e-3);
  EXPECT_NEAR(p.pixel_ratio_x, 0.25, 1e-6);
  EXPECT_TRUE(colour_at(85, 45, 191, 191, 191));
  p.set_selected(true);
  p.draw_pivot(true, 10, 10);
  EXPECT_TRUE(colour_at(85, 45, 255, 255, 0));
  // The outline on the box's left edge (a line on a pixel boundary may land either side).
  EXPECT_TRUE(colour_at(80, 45, 191, 191, 191) || colour_at(79, 45, 191, 191, 191));

  gl_set_color(0, 0, 1, 1);
  alone.draw_pivot(false, 10, 10);  // keeps the current colour, even when "selected"
  EXPECT_TRUE(colour_at(5, 5, 0, 0, 255));
  EXPECT_EQ(matrix_stack_depth(GL_MODELVIEW), 1);

  // A drag converts through the recorded scale: 40 pixels are one unit here.
  p.on_mouse(mouse(0, 85, 45));
  p.on_mouse(mouse(-1, 125, 25));
  EXPECT_NEAR(p.transX, 3.0f, 1e-5);
  EXPECT_NEAR(p.transY, 0.5f, 1e-5);
  EXPECT_NEAR(p.grab_dx, 0.0, 1e-9);  // pressed at the centre
}

TEST_F(PivotDrawing, SizingCursorFollowsTheFlag) {
  zvr_set_main_canvas(window->canvas());
  zvr_pivot plain(false), handle(true);
  handle.sizing_cursor = true;
  plain.on_mouse(mouse(-2, 5, 5));
  EXPECT_FALSE(window->canvas()->GetCursor().IsOk());
  handle.on_mouse(mouse(-2, 5, 5));
  EXPECT_TRUE(window->canvas()->GetCursor().IsOk());
  plain.on_mouse(mouse(3, 5, 5));
  EXPECT_TRUE(window->canvas()->GetCursor().IsOk());
  handle.on_mouse(mouse(3, 5, 5));
  EXPECT_FALSE(window->canvas()->GetCursor().IsOk());
}

TEST_F(PivotDrawing, PanelCornerGripShowsTheSkinsFirstFifteenPixels) {
  // A skin 1024 pixels wide: red in its first 15 columns, green beyond.
  std::vector<uint8_t> texels(1024 * 16 * 4);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 1024; ++x) {
      uint8_t* t = &texels[(y * 1024 + x) * 4];
      t[0] = x < 15 ? 255 : 0;
      t[1] = x < 15 ? 0 : 255;
      t[2] = 0;
      t[3] = 255;
    }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1024, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  const t_skin_texture saved = skin_texture;
  skin_texture.texture = texture;
  skin_texture.width = 1024;

  zvr_panel panel;
  panel.set_box(1, 1, 6, 5);  // pixels (20, 20)-(120, 100)
  panel.draw();
  glFinish();
  const zvr_panelresizerpivot& corner = panel.resize_pivot;
  EXPECT_NEAR(corner.screen_rect.x1, 105, 1e-3);  // 15 pixels left of the right edge
  EXPECT_NEAR(corner.screen_rect.x2, 120, 1e-3);
  EXPECT_NEAR(corner.screen_rect.y1, 20, 1e-3);   // 15 pixels above the lower edge
  EXPECT_NEAR(corner.screen_rect.y2, 35, 1e-3);
  for (auto [x, y] : {std::pair{106, 21}, {112, 27}, {119, 34}})
    EXPECT_TRUE(colour_at(x, y, 255, 0, 0)) << x << "," << y;

  // Dragging the grip 30 pixels right widens the panel by 1.5 units.
  panel.resize_limits = {-1000, -1000, 1000, 1000};
  panel.resize_pivot.on_mouse(mouse(0, 112, 27));
  panel.resize_pivot.on_mouse(mouse(-1, 142, 27));
  EXPECT_NEAR(panel.box.x2, 7.5f, 1e-5);

  skin_texture = saved;
  glDeleteTextures(1, &texture);
}

}  // namespace
