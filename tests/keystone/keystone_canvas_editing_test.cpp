// Editing on the keystone canvas: the pivot panel writes only the field
// edited, the arrows nudge the selection (and no other key stores undo
// steps), Control with an arrow steps through the grid, the rubber band
// picks whole pivot rectangles, and elements are found by type group.
#include <wx/defs.h>
#include <wx/event.h>

#include <memory>
#include <string>
#include <vector>

#include "keystone/keystone_editor.h"
#include "keystone/keystone_element_list.h"
#include "keystone/keystone_pivot_control.h"
#include "controls/text_buttons.h"
#include "keystone_editor_fixture.h"
#include "widgets/undo_group.h"

namespace {

using zvr_ktest::keystone_editor_gl_test;
using zvr_ktest::rect;
using pivot_selection = zvr_selectablepivot<zvr_keystone2pivot>;

zvr_wxkeyevent key(int code, bool shift = false, bool control = false, int32_t kind = 0) {
  wxKeyEvent e(wxEVT_KEY_DOWN);
  e.m_keyCode = code;
  e.SetShiftDown(shift);
  e.SetControlDown(control);
  return zvr_wxkeyevent(e, kind);
}

class KeystoneCanvas : public keystone_editor_gl_test {
 protected:
  void SetUp() override {
    keystone_editor_gl_test::SetUp();
    if (IsSkipped()) return;
    open_editor(1920, 1080);
    list.clear();
  }
  zvr_keystone2element& add(int type, int pivots_per_side = 2) {
    auto e = std::make_shared<zvr_keystone2element>(rect{{-0.5f, -0.5f, 0.5f, 0.5f}}, rect{{0.0f, 0.0f, 1.0f, 1.0f}},
                                                     0.1f, pivots_per_side, 8, type);
    e->transX = 0.5f;
    e->transY = 0.5f;
    e->base.bshowconstruction = true;
    e->set_parent(zvr_wptr<zvr_widget>(editor.get()), -33);
    list.add(e);
    return *e;
  }
  void press(zvr_wxkeyevent k) { editor->receive(k); }
  static void select(std::initializer_list<zvr_keystone2pivot*> pivots) {
    std::vector<zvr_wptr<zvr_keystone2pivot>> l;
    for (zvr_keystone2pivot* p : pivots) l.emplace_back(p);
    pivot_selection::set_selection(l);
  }
};

TEST_F(KeystoneCanvas, ThePivotPanelShowsSharedValuesAndWritesOnlyTheFieldEdited) {
  // Overlap on both sides: the outer columns' u lie outside 0 ... 1.
  zvr_keystone2element& e = add(keystone_warp_overlap_both);
  zvr_keystone2pivot& a = pivot(e, 0, 0);
  zvr_keystone2pivot& b = pivot(e, 1, 0);
  ASSERT_LT(a.u_coord, 0.0);
  ASSERT_GT(b.u_coord, 1.0);
  const double ua = a.u_coord, ub = b.u_coord;
  const float ca[4] = {0.2f, 0.4f, 0.6f, 0.5f}, cb[4] = {0.9f, 0.1f, 0.1f, 0.3f};
  std::copy(ca, ca + 4, a.colour);
  std::copy(cb, cb + 4, b.colour);
  select({&a, &b});
  zvr_keystone2pivotcontrol& panel = editor->pivot_control;
  editor->show_pivot_page();
  ASSERT_EQ(editor->notebook.pages.size(), 4u);
  EXPECT_EQ(editor->notebook.pages[3].name, "Pivot");

  // Different u, one v; different x, one y.
  EXPECT_EQ(panel.u_button.text, "--");
  EXPECT_FALSE(panel.u_button.enabled);
  EXPECT_EQ(panel.v_button.text, "V");
  EXPECT_EQ(panel.spin_target, 1);
  EXPECT_TRUE(panel.common_x.empty());
  EXPECT_FALSE(panel.pixel_x.enabled);
  EXPECT_EQ(panel.pixel_y.shown_label, "Pixel Y");
  EXPECT_EQ(panel.pixel_y.value, 0);
  EXPECT_EQ(panel.pixel_x.min_value, -384);
  EXPECT_EQ(panel.pixel_x.max_value, 2304);

  const std::size_t ha = a.history.size(), hb = b.history.size();
  panel.pixel_v.value = 270;
  panel.child_changed(zvr_keystone2pivotcontrol::code_pixel_v, 0.0f, 0.0f, 19.0f);
  EXPECT_DOUBLE_EQ(a.v_coord, 0.25);
  EXPECT_DOUBLE_EQ(b.v_coord, 0.25);
  EXPECT_DOUBLE_EQ(a.u_coord, ua) << "the overlap coordinate was written back";
  EXPECT_DOUBLE_EQ(b.u_coord, ub);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(a.colour[i], ca[i]) << "colour " << i;
    EXPECT_FLOAT_EQ(b.colour[i], cb[i]) << "colour " << i;
  }
  EXPECT_FLOAT_EQ(a.transX, -0.5f);
  EXPECT_EQ(a.history.size(), ha + 1);
  EXPECT_EQ(b.history.size(), hb + 1);
  EXPECT_TRUE(e.mesh_dirty);

  // A typed v is taken as typed, beyond 1 too.
  panel.spin.text = "1.25";
  panel.child_changed(zvr_keystone2pivotcontrol::code_spin, 0.0f, 0.0f, 20.0f);
  EXPECT_DOUBLE_EQ(a.v_coord, 1.25);
  EXPECT_DOUBLE_EQ(b.u_coord, ub);

  // Pixel Y moves both, and nothing else.
  panel.pixel_y.value = 108;
  panel.child_changed(zvr_keystone2pivotcontrol::code_pixel_y, 0.0f, 0.0f, 19.0f);
  EXPECT_NEAR(a.get_absolute_y(), 0.1, 1e-6);
  EXPECT_NEAR(b.get_absolute_y(), 0.1, 1e-6);
  EXPECT_FLOAT_EQ(a.transX, -0.5f);
  EXPECT_FLOAT_EQ(a.colour[3], ca[3]);

  // One pivot: Pixel X shows its position in pixels and moves it alone.
  a.transX = 0.0f;  // absolute 0.5
  select({&a});
  panel.update_from_selection();
  EXPECT_EQ(panel.pixel_x.value, 960);
  panel.pixel_x.value = 480;
  panel.child_changed(zvr_keystone2pivotcontrol::code_pixel_x, 0.0f, 0.0f, 19.0f);
  EXPECT_NEAR(a.get_absolute_x(), 0.25, 1e-6);
  EXPECT_FLOAT_EQ(a.colour[0], ca[0]);
  EXPECT_DOUBLE_EQ(a.u_coord, ua);

  // The colour picker writes its colour, alpha included, into every selected pivot.
  select({&a, &b});
  panel.update_from_selection();
  panel.colour_picker.set_colour(0.1f, 0.2f, 0.3f, 0.7f);
  panel.child_changed(zvr_keystone2pivotcontrol::code_colour, 0.0f, 0.0f, 15.0f);
  for (zvr_keystone2pivot* p : {&a, &b}) {
    EXPECT_FLOAT_EQ(p->colour[0], 0.1f);
    EXPECT_FLOAT_EQ(p->colour[3], 0.7f);
  }
  EXPECT_DOUBLE_EQ(a.u_coord, ua);

  // A change the refresh makes itself writes nothing back.
  const float y_before = a.transY;
  {
    const keystone_update_scope guard;
    panel.pixel_y.value = 1000;
    panel.pixel_y.update_text(19);
  }
  EXPECT_FLOAT_EQ(a.transY, y_before);
}

TEST_F(KeystoneCanvas, ArrowsNudgeTheSelectionByOnePixelAndOtherKeysStoreNothing) {
  zvr_keystone2element& e = add(keystone_warp);
  zvr_keystone2pivot& p = pivot(e, 1, 1);
  select({&p});
  const float x0 = p.transX, y0 = p.transY;
  const std::size_t h0 = p.history.size();

  press(key(WXK_RIGHT));
  EXPECT_NEAR(p.transX - x0, 1.0 / 1920.0, 1e-7);
  EXPECT_EQ(p.history.size(), h0 + 1);
  press(key(WXK_UP, true));
  EXPECT_NEAR(p.transY - y0, 10.0 / 1080.0, 1e-6);
  EXPECT_EQ(editor->pivot_control.pixel_x.value, static_cast<int>(std::lround(1920.0 * p.get_absolute_x())));

  // Not arrows, and the echoes of an arrow: nothing moves, nothing is stored.
  const float x1 = p.transX, y1 = p.transY;
  const std::size_t h1 = p.history.size();
  for (zvr_wxkeyevent k : {key('a'), key(WXK_ESCAPE), key(WXK_SHIFT), key('z', false, true), key(WXK_RIGHT, false, false, 1),
                           key(WXK_RIGHT, false, false, 2)})
    editor->receive(k);
  EXPECT_FLOAT_EQ(p.transX, x1);
  EXPECT_FLOAT_EQ(p.transY, y1);
  EXPECT_EQ(p.history.size(), h1) << "a key other than an arrow stored an undo step";

  // Undo of the pivot goes back one nudge.
  p.undo();
  EXPECT_FLOAT_EQ(p.transX, x1);
  EXPECT_FLOAT_EQ(p.transY, y0);

  // A handle that keeps to the unit square stays at its edge.
  e.clamp_to_unit = true;
  e.transX = 1.0f;
  pivot_selection::set_selection({});
  e.select();
  press(key(WXK_RIGHT));
  EXPECT_FLOAT_EQ(e.transX, 1.0f);
}

TEST_F(KeystoneCanvas, ControlWithAnArrowStepsTheSelectionThroughTheGrid) {
  zvr_keystone2element& e = add(keystone_warp, 4);
  struct step {
    int column, row, key, to_column, to_row;
  };
  const std::vector<step> cases = {
      {0, 1, WXK_RIGHT, 1, 1}, {3, 1, WXK_RIGHT, 3, 1}, {0, 2, WXK_LEFT, 0, 2}, {0, 3, WXK_UP, 1, 0},
      {3, 3, WXK_UP, 3, 3},    {1, 0, WXK_DOWN, 0, 3},  {2, 2, WXK_LEFT, 1, 2},
  };
  for (const step& c : cases) {
    zvr_keystone2pivot& from = pivot(e, c.column, c.row);
    select({&from});
    const float x = from.transX;
    press(key(c.key, false, true));
    const auto selection = pivot_selection::get_selection();
    ASSERT_EQ(selection.size(), 1u);
    EXPECT_EQ(selection.front().get(), &pivot(e, c.to_column, c.to_row))
        << c.column << "," << c.row << " key " << c.key;
    EXPECT_FLOAT_EQ(from.transX, x) << "a step moved a pivot";
  }
}

TEST_F(KeystoneCanvas, TheRubberBandTakesWholePivotRectanglesOfShownConstructionsOnly) {
  zvr_keystone2element& shown = add(keystone_warp);
  zvr_keystone2element& hidden = add(keystone_warp);
  hidden.base.bshowconstruction = false;
  // Screen rectangles as a draw would have left them.
  pivot(shown, 0, 0).screen_rect = {10, 10, 19, 19};
  pivot(shown, 1, 0).screen_rect = {25, 10, 34, 19};  // crosses the band's edge
  pivot(hidden, 0, 0).screen_rect = {12, 12, 18, 18};
  for (zvr_keystone2element* e : {&shown, &hidden}) e->screen_rect = {200, 200, 220, 220};
  // The release ends the band also when no move reached the editor before it.
  const auto band = [this](int x1, int y1, int x2, int y2, bool moves = true) {
    t_widget_mouse_event ev{1000, 1000, x1, y1, 0, 0, 1000, 1000, 0, 0};
    editor->on_mouse(ev);
    ev.kind = -1;
    ev.x = (x1 + x2) / 2;
    ev.y = (y1 + y2) / 2;
    if (moves) editor->on_mouse(ev);
    ev.kind = 1;
    ev.x = x2;
    ev.y = y2;
    editor->on_mouse(ev);
  };
  band(5, 5, 30, 30);
  const auto selection = pivot_selection::get_selection();
  ASSERT_EQ(selection.size(), 1u);
  EXPECT_EQ(selection.front().get(), &pivot(shown, 0, 0));
  EXPECT_EQ(editor->notebook.current_page, 3);
  EXPECT_EQ(editor->notebook.pages[3].name, "Pivot");

  band(500, 500, 500, 500);
  band(5, 5, 30, 30, false);
  EXPECT_EQ(pivot_selection::get_selection().size(), 1u);

  // A click without a drag clears it; a band around handles selects the elements.
  band(500, 500, 500, 500);
  EXPECT_TRUE(pivot_selection::get_selection().empty());
  band(190, 190, 230, 230);
  EXPECT_EQ(zvr_selectablepivot<zvr_keystone2element>::get_selection().size(), 2u);
  EXPECT_EQ(editor->notebook.pages[3].name, "Element");

  // With grabbers in the band only one grabber is selected, a network one first.
  zvr_keystone2element& dmx = add(keystone_grabber_dmx);
  zvr_keystone2element& network = add(keystone_grabber_ip);
  zvr_keystone2element& artnet = add(keystone_grabber_artnet);
  zvr_keystone2element& never_drawn = add(keystone_warp);
  for (zvr_keystone2element* e : {&dmx, &network, &artnet}) e->screen_rect = {200, 200, 220, 220};
  band(0, 0, 230, 230);
  auto elements = zvr_selectablepivot<zvr_keystone2element>::get_selection();
  ASSERT_EQ(elements.size(), 1u);
  EXPECT_EQ(elements.front().get(), &network);
  EXPECT_EQ(editor->notebook.pages[3].name, "Network");
  network.screen_rect = {};
  band(190, 190, 230, 230);
  elements = zvr_selectablepivot<zvr_keystone2element>::get_selection();
  ASSERT_EQ(elements.size(), 1u);
  EXPECT_EQ(elements.front().get(), &dmx);
  EXPECT_EQ(editor->notebook.pages[3].name, "DMX");
  EXPECT_FALSE(never_drawn.is_selected());
  zvr_selectablepivot<zvr_keystone2element>::set_selection({});
}

TEST_F(KeystoneCanvas, AnElementTogglesItsConstructionIsDeletedByItsButtonAndTakesItsSourceByIo) {
  zvr_keystone2element& e = add(keystone_warp);
  editor->store_undo_checkpoint(ignore_lock);
  select({&pivot(e, 0, 0)});
  t_widget_mouse_event ev{1000, 1000, 10, 10, 0, 0, 20, 20, 2, 0};
  e.on_mouse(ev);  // double click
  EXPECT_FALSE(e.base.bshowconstruction);
  EXPECT_FALSE(pivot(e, 0, 0).is_selected());
  EXPECT_TRUE(e.is_selected());
  EXPECT_EQ(editor->notebook.pages[3].name, "Element");
  EXPECT_EQ(zvr_keystone2element::hovered_element.get(), nullptr);
  ev.kind = -2;
  e.on_mouse(ev);
  EXPECT_EQ(zvr_keystone2element::hovered_element.get(), &e);
  EXPECT_DOUBLE_EQ(zvr_keystone2element::hover_label_alpha, 1.0);

  // A source number by IO changes the source and leaves the mesh.
  e.rebuild_mesh_if_dirty();
  e.track_receiver.parent->child_changed(10002.0f, 3.7f, 0.0f, 4.0f);
  EXPECT_EQ(e.video_track_number, 3);
  EXPECT_FALSE(e.mesh_dirty);

  // "x": a press alone does nothing, its release deletes, undo brings it back.
  const auto owner = list.elements().front();
  e.child_changed(10000.0f, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(list.size(), 1u);
  e.child_changed(10000.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_TRUE(list.empty());
  editor->undo();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.elements().front().get(), owner.get());
  // One that no undo step names lives on until the editor's next draw: the
  // call came from its own button.
  zvr_keystone2element& fresh = add(keystone_warp);
  const zvr_wptr<zvr_keystone2element> fresh_pointer(&fresh);
  fresh.child_changed(10000.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(list.size(), 1u);
  EXPECT_TRUE(fresh_pointer);
  editor->retired_elements.clear();
  EXPECT_FALSE(fresh_pointer);
  // Not for an element that may not be deleted.
  owner->base.deletable = false;
  owner->child_changed(10000.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(list.size(), 1u);
  zvr_selectablepivot<zvr_keystone2element>::set_selection({});
  zvr_keystone2element::hovered_element = zvr_wptr<zvr_keystone2element>();
}

TEST_F(KeystoneCanvas, ThePivotPageScrollsOnlyForColourAndStaysAwayFromPageBitmap) {
  zvr_keystone2element& e = add(keystone_warp);
  select({&pivot(e, 0, 0)});
  editor->notebook.current_page = 1;
  editor->bitmask_mode = true;
  editor->show_pivot_page();
  EXPECT_EQ(editor->notebook.pages.size(), 3u) << "a Pivot tab on page Bitmap";
  EXPECT_EQ(editor->notebook.current_page, 1);
  editor->bitmask_mode = false;
  editor->show_pivot_page();
  ASSERT_EQ(editor->notebook.current_page, 3);
  zvr_keystone2pivotcontrol& panel = editor->pivot_control;
  for (int page = 0; page < 3; ++page) {
    panel.page_choice.select_index(page);
    editor->draw_pivot_page();
    EXPECT_EQ(editor->notebook.show_scrollbar, page == 2) << "page " << page;
    EXPECT_EQ(matrix_stack_depth(GL_MODELVIEW), 1) << "page " << page;
  }
}

TEST_F(KeystoneCanvas, EscapeDropsThePolygonOnTheMaskOnly) {
  editor->bitmask.polygon_mask = {{0.1, 0.1}, {0.2, 0.2}};
  editor->bitmask.polygon_cursor = {{0.1, 0.1}, {0.2, 0.2}};
  press(key(WXK_ESCAPE));
  EXPECT_EQ(editor->bitmask.polygon_mask.size(), 2u) << "outside page Bitmap";
  editor->bitmask_mode = true;
  press(key(WXK_ESCAPE));
  EXPECT_TRUE(editor->bitmask.polygon_mask.empty());
  EXPECT_TRUE(editor->bitmask.polygon_cursor.empty());
}

TEST_F(KeystoneCanvas, ElementsAreFoundByTypeGroupAndNumberInListOrder) {
  for (int type : {keystone_warp, keystone_softedge_rising, keystone_warp_overlap_left, keystone_grabber_dmx,
                   keystone_grabber_ip, keystone_grabber_artnet})
    add(type);
  const auto& l = list.elements();
  struct lookup {
    const char* group;
    int n;
    int expected;  // list index, -1 none
  };
  const std::vector<lookup> cases = {{"element", 0, 0}, {"element", 1, 2}, {"softedge", 0, 1}, {"grabber", 0, 3},
                                     {"grabber", 1, 4}, {"grabber", 2, -1}, {"Element", 0, -1}, {"unknown", 0, 5},
                                     {"element", -1, -1}, {"bitmask", 0, -1}};
  for (const lookup& c : cases) {
    const zvr_wptr<zvr_keystone2element> found = editor->find_element_by_type_name(c.group, c.n);
    EXPECT_EQ(found.get(), c.expected < 0 ? nullptr : l[static_cast<std::size_t>(c.expected)].get())
        << c.group << " " << c.n;
  }
  // The select-by-number receiver counts from 1 and selects what it finds.
  editor->child_changed(17.0f, 2.0f, 0.0f, 4.0f);
  ASSERT_EQ(editor->selected_elements.size(), 1u);
  EXPECT_EQ(editor->selected_elements.front().get(), l[4].get());
  EXPECT_TRUE(l[4]->is_selected());
  zvr_selectablepivot<zvr_keystone2element>::set_selection({});
}

}  // namespace
