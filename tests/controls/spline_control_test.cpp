// The spline control: its curve through pivots (get_value and its cache),
// the "SplineCurve" element, child and mouse notifications, labels, and the
// drawing in a real window (sampling, order enforcement, handles, marker).
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "control_test_support.h"
#include "xml_without_ids.h"
#include "controls/pivot.h"
#include "controls/spline_control.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "log_capture.h"

namespace {

using zvr_ctest::mouse;
using zvr_ctest::recording_parent;
using zvr_ctest::saved_xml;
using zvr_ctest::without_ids;
using zvr_ctest::wp;

// Points on the line y = x, so a curve through them should return its own x and a deviation is
// easy to see.
std::vector<wxRealPoint> xs_at(std::initializer_list<double> xs) {
  std::vector<wxRealPoint> points;
  for (double x : xs) points.emplace_back(x, x);
  return points;
}

class SplineControl : public zvr_ctest::registry_test {
 protected:
  void SetUp() override {
    registry_test::SetUp();
    // The base setup runs first, so the size set here is the one that holds during the test.
    set_canvas_size(340, 200);
  }
  void TearDown() override {
    registry_test::TearDown();
  }
};

TEST_F(SplineControl, StartsAsTheDiagonalOfFiveCatmullPoints) {
  zvr_splinecontrol curve;
  ASSERT_EQ(curve.pivots.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    const zvr_pivot& p = *curve.pivots[i];
    EXPECT_FLOAT_EQ(p.transX, 0.25f * i);
    EXPECT_FLOAT_EQ(p.transY, 0.25f * i);
    EXPECT_FLOAT_EQ(p.box.x2, 0.04f);
    EXPECT_FLOAT_EQ(p.box.y2, 0.04f);
    EXPECT_TRUE(p.clamp_to_unit);
    EXPECT_FALSE(p.standalone);
    EXPECT_EQ(p.parent.get(), static_cast<zvr_widget*>(&curve));
    // The index tells the curve which kind of child is reporting: 45 for a pivot, 48 for the zoom
    // and pan control. child_changed() picks its translation by this number.
    EXPECT_EQ(p.child_index, 45);
    EXPECT_EQ(p.history.size(), 1u);
  }
  EXPECT_EQ(curve.get_type_id(), 40);
  EXPECT_EQ(curve.curve_type, 2);
  EXPECT_EQ(curve.repeat_mode, 0);
  // The marker starts far outside the range 0 to 1 that dragging can give it.
  EXPECT_FLOAT_EQ(curve.marker_x, -33.0f);
  // Zoom, home zoom and the percent field hold the same setting in three places (0.8 and 80), and
  // a reset has to bring them back together.
  EXPECT_DOUBLE_EQ(curve.zoompan.zoom_x, 0.8);
  EXPECT_DOUBLE_EQ(curve.zoompan.home_zoom_y, 0.8);
  EXPECT_EQ(curve.zoompan.percent_control.value, 80);
  EXPECT_EQ(curve.zoompan.parent.get(), static_cast<zvr_widget*>(&curve));
  EXPECT_EQ(curve.zoompan.child_index, 48);
  // The constructor records its points in a snapshot of their own, apart from the pivots, so later
  // changes to the pivots can leave it behind.
  EXPECT_EQ(curve.snapshot.points.size(), 5u);
  EXPECT_EQ(curve.snapshot.points[3], wxRealPoint(0.75, 0.75));
  EXPECT_FALSE(curve.show_time_labels || curve.show_value_labels || curve.show_zoompan);
}

TEST_F(SplineControl, GetValueEdgeCases) {
  zvr_splinecontrol curve(std::vector<wxRealPoint>{});
  // Without points the answer is (0, 0), even for x outside 0 to 1; the x asked for is not
  // returned here, and nothing enters the cache.
  for (double x : {-1.0, 0.0, 0.5, 2.0}) EXPECT_EQ(curve.get_value(x), wxRealPoint(0, 0));
  EXPECT_TRUE(curve.value_cache.empty());

  curve.set_points({{0.3, 0.7}}, 0);
  for (int32_t repeat : {0, 1, 2}) {
    curve.repeat_mode = repeat;
    // A direct write to repeat_mode or curve_type notifies nobody, so the cached values have to be
    // dropped by hand.
    curve.mark_curve_changed();
    // A single point makes a level line: its y of 0.7 holds for each x and in all three repeat
    // modes.
    for (double x : {0.0, 0.3, 0.9}) EXPECT_NEAR(curve.get_value(x).y, 0.7, 1e-6) << repeat << " " << x;
  }

  curve.set_points({{0.25, 0.125}, {0.5, 0.5}, {0.75, 0.875}}, 0);
  // Outside the points, y stays at that of the nearest end, here 0.125 on the left and 0.875 on
  // the right.
  EXPECT_EQ(curve.get_value(-5.0), wxRealPoint(-5.0, 0.125));  // x is returned as asked
  EXPECT_EQ(curve.get_value(3.0), wxRealPoint(3.0, 0.875));

  // Bezier: the point at parameter 0.5, not the height above x = 0.5.
  curve.set_points({{0, 0}, {0.9, 0.1}, {1, 1}}, 0);
  curve.curve_type = curve_bezier;
  curve.mark_curve_changed();
  // At parameter 0.5 the three points weigh 0.25, 0.5 and 0.25, so y = 0.5 * 0.1 + 0.25 * 1 = 0.3.
  EXPECT_NEAR(curve.get_value(0.5).y, 0.3, 1e-6);
  // An unknown curve type yields y = 0 between the points instead of an error.
  curve.curve_type = 7;
  curve.mark_curve_changed();
  EXPECT_EQ(curve.get_value(0.5).y, 0.0);
  EXPECT_EQ(curve.get_value(1.0).y, 1.0);  // the end still holds
}

TEST_F(SplineControl, ValuesAreMemoisedUntilTheCurveChanges) {
  zvr_splinecontrol curve(xs_at({0, 0.5, 1}));
  curve.curve_type = curve_linear;
  curve.mark_curve_changed();
  const wxRealPoint before = curve.get_value(0.25);
  EXPECT_NEAR(before.y, 0.25, 1e-6);
  curve.pivots[1]->transY = 1.0f;  // moved behind the control's back
  // The old value is expected here: get_value() trusts its cache and does not notice that a
  // pivot's field was written.
  EXPECT_EQ(curve.get_value(0.25), before);
  curve.mark_curve_changed();
  // Linear from (0, 0) to (0.5, 1), so x = 0.25 is halfway and gives 0.5.
  EXPECT_NEAR(curve.get_value(0.25).y, 0.5, 1e-6);

  // Notifications of pivot edits clear the cache too.
  curve.get_value(0.75);
  curve.pivots[1]->transY = 0.0f;
  // Stands for a pivot reporting an edit. With the middle point at y = 0 the left half is flat, so
  // 0.25 must now give 0.
  curve.child_changed(45, 0, 0, 1);
  EXPECT_NEAR(curve.get_value(0.25).y, 0.0, 1e-6);

  // A new x every frame over a long show: the cache stays bounded.
  for (int i = 0; i < 10000; ++i) curve.get_value(i * 1e-4);
  EXPECT_LE(curve.value_cache.size(), zvr_spline_value_cache::k_capacity);
}

TEST_F(SplineControl, AVanishedPivotIsANullPointerError) {
  zvr_splinecontrol curve(xs_at({0, 0.5, 1}));
  // Destroys the pivot while the curve still lists it. The slot stays in the vector, so code that
  // walks the pivots has to check each one before use.
  delete curve.pivots[1].get();
  // Caught by hand because the message is compared as well as the type.
  try {
    curve.get_value(0.3);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Null pointer");
  }
  // Taking a snapshot and saving fail in the same way; neither skips the lost pivot and carries on
  // with a shorter curve.
  EXPECT_THROW(curve.snapshot_points(), std::runtime_error);
  EXPECT_THROW(saved_xml(curve), std::runtime_error);
}

TEST_F(SplineControl, SplineCurveSavesAndLoadsByteForByte) {
  zvr_splinecontrol a(std::vector<wxRealPoint>{{0, 0.1}, {0.333333, 0.9}, {1, 0.5}});
  a.curve_type = curve_flat;
  const std::string saved = saved_xml(a);
  // Searching backwards from position 0 can only match at the very start, so this tests a prefix
  // without depending on the rest of the text.
  EXPECT_EQ(saved.rfind("<root><SplineCurve Curvetype=\"4\"><Pivot scale=\"1\" transX=\"0\" transY=\"0.1\" transZ=\"0\">", 0), 0u)
      << saved;

  zvr_splinecontrol b;
  auto doc = zvr_ctest::parse(saved);
  // The control is handed the parent element and looks for its own "SplineCurve" child. Loading
  // replaces the five default pivots with the three saved ones.
  b.load_xml(doc->RootElement(), 0);
  // Both controls are alive here, so their texts are compared with the ids taken out.
  EXPECT_EQ(without_ids(saved_xml(b)), without_ids(saved));
  ASSERT_EQ(b.pivots.size(), 3u);
  EXPECT_EQ(b.curve_type, 4);
  EXPECT_FLOAT_EQ(b.pivots[1]->transX, 0.333333f);
  // Loaded pivots must be connected like constructed ones: without index 45 their edits would not
  // be treated as pivot edits.
  EXPECT_EQ(b.pivots[1]->child_index, 45);
  EXPECT_TRUE(b.pivots[1]->clamp_to_unit);
  EXPECT_EQ(b.pivots[1]->history.size(), 1u);  // the pivot's own load checkpoint
  EXPECT_EQ(b.snapshot.points.size(), 5u);     // a load takes no snapshot
}

TEST_F(SplineControl, LoadingOlderAndOddElements) {
  zvr_test::log_capture log;
  zvr_splinecontrol curve;
  auto old = zvr_ctest::parse("<r><SplineCurve><Pivot transX=\"0.5\" transY=\"0.5\"/><Pivot transX=\"1\"/></SplineCurve></r>");
  curve.load_xml(old->RootElement(), 0);
  EXPECT_EQ(curve.curve_type, 2);
  EXPECT_EQ(curve.pivots.size(), 2u);
  int notices = 0;
  // Counts only the matching records, so other messages do not disturb the check that the notice
  // appears exactly once.
  for (const auto& r : log.records())
    if (r.text.find("V003: Importing curve from previous file format. Curve type was not saved. Using default curve type.") !=
        std::string::npos)
      ++notices;
  EXPECT_EQ(notices, 1);

  auto odd = zvr_ctest::parse("<r><SplineCurve Curvetype=\"linear\"/></r>");
  curve.load_xml(odd->RootElement(), 0);
  // An element without pivots is a valid, empty curve and removes the two points loaded before.
  EXPECT_TRUE(curve.pivots.empty());
  EXPECT_EQ(curve.curve_type, 0);  // not a number

  auto none = zvr_ctest::parse("<r><Curve/></r>");
  curve.set_points(xs_at({0, 1}), 0);
  // If there is no "SplineCurve" child, the load leaves the present curve alone.
  curve.load_xml(none->RootElement(), 0);
  EXPECT_EQ(curve.pivots.size(), 2u);
}

TEST_F(SplineControl, APointThatIsNoFiniteNumberKeepsTheOldCurve) {
  zvr_splinecontrol curve(xs_at({0, 0.5, 1}));
  // The addresses are kept to show that the very same pivots survive, not new ones with equal
  // positions.
  const std::vector<const zvr_pivot*> before = {curve.pivots[0].get(), curve.pivots[1].get(), curve.pivots[2].get()};
  // 1e300 is a finite double but past float's range: the pivot would hold infinity.
  for (const char* bad : {"transX=\"inf\"", "transX=\"-inf\"", "transY=\"nan\"", "transY=\"1e300\""}) {
    zvr_test::log_capture log;
    // The bad point stands between two good ones and the type differs from the current one, so a
    // load that applied anything before checking every point would show.
    auto doc = zvr_ctest::parse(std::string("<r><SplineCurve Curvetype=\"4\"><Pivot transX=\"0\" transY=\"0\"/>") +
                                "<Pivot " + bad + "/><Pivot transX=\"1\" transY=\"1\"/></SplineCurve></r>");
    curve.load_xml(doc->RootElement(), 0);
    // Has to stop the test on failure, since the loop below indexes three pivots.
    ASSERT_EQ(curve.pivots.size(), 3u) << bad;
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(curve.pivots[i].get(), before[i]) << bad;
    // The type belongs to the refused element too, so the 4 it carries must not be taken over.
    EXPECT_EQ(curve.curve_type, curve_catmull) << bad;
    const std::vector<std::string> errors = log.texts(wxLOG_Error);
    ASSERT_EQ(errors.size(), 1u) << bad;
    EXPECT_NE(errors[0].find("V005: Curve point is not a finite number, the curve was not loaded."), std::string::npos);
  }
  EXPECT_NEAR(curve.get_value(0.25).y, 0.25, 1e-6);
}

TEST_F(SplineControl, ChildNotificationsBecomeCodesForTheParent) {
  recording_parent owner;
  zvr_splinecontrol curve(xs_at({0, 0.5, 1}));
  curve.set_parent(wp(&owner), 6);
  struct {
    float id, kind;
    int code;
  } cases[] = {{45, 1, 47}, {45, 44, 47}, {45, -1, 46}, {45, 43, 43}, {45, 0, 0}, {48, 41, 41}, {12, 1, 1}};
  for (const auto& c : cases) {
    owner.notices.clear();
    // Cleared before each case, so a true afterwards comes from this notification.
    curve.labels_stale = false;
    curve.child_changed(c.id, 0.7f, 0, c.kind);
    ASSERT_EQ(owner.notices.size(), 1u);
    EXPECT_EQ(owner.notices[0].kind, c.code) << c.id << " " << c.kind;
    EXPECT_EQ(owner.notices[0].index, 6);
    // The 0.7 sent by the child is not passed on; the parent gets the code and a value of 0.
    EXPECT_EQ(owner.notices[0].value, 0.0f);
    if (c.code == 47 || c.code == 46 || c.code == 41) {
      EXPECT_TRUE(curve.labels_stale) << c.code;
    }
  }
  // The readout of one selected pivot, in the owner's ranges.
  curve.time_min = 1000;
  curve.time_max = 3000;
  curve.value_min = -1;
  curve.value_max = 1;
  curve.pivots[1]->set_selected(true);
  curve.child_changed(45, 0, 0, 1);
  EXPECT_TRUE(curve.one_pivot_selected);
  // The pivot at (0.5, 0.5) is mapped into the ranges: 1000 + 0.5 * 2000 = 2000 for the time and
  // -1 + 0.5 * 2 = 0 for the value.
  EXPECT_DOUBLE_EQ(curve.selected_time, 2000);
  EXPECT_DOUBLE_EQ(curve.selected_value, 0);
  curve.pivots[2]->set_selected(true);
  curve.child_changed(45, 0, 0, 44);
  // The readout describes a single pivot, so a second selected one switches it off.
  EXPECT_FALSE(curve.one_pivot_selected);
}

TEST_F(SplineControl, MouseOnTheControl) {
  recording_parent owner;
  zvr_splinecontrol curve;
  curve.set_parent(wp(&owner), 2);
  const std::array<float, 4> rect = {100, 50, 224, 112};  // 124 x 62 pixels

  curve.pivots[0]->set_selected(true);
  curve.on_mouse(mouse(1, 150, 60, rect));
  // A release on the control itself clears the selection, which is one static list shared by all
  // pivots.
  EXPECT_TRUE(zvr_pivot::selected_pivots.empty());
  EXPECT_EQ(owner.kinds(), (std::vector<int>{1}));

  curve.zoompan.pan_x = 0.3;
  curve.zoompan.zoom_x = curve.zoompan.zoom_y = 2.0;
  curve.zoompan.percent_control.value = 200;
  // Event 2 returns to the home view: no pan, zoom 0.8 and the percent field back at 80, so the
  // three stay in step.
  curve.on_mouse(mouse(2, 150, 60, rect));
  EXPECT_EQ(curve.zoompan.pan_x, 0.0);
  EXPECT_DOUBLE_EQ(curve.zoompan.zoom_y, 0.8);
  EXPECT_EQ(curve.zoompan.percent_control.value, 80);

  // Dragging moves the marker across the (zoomed) curve area.
  curve.curve_area_rect = {120, 0, 320, 100};
  curve.on_mouse(mouse(-1, 170, 60, rect));
  // The position is measured in curve_area_rect, not in the event's rectangle: (170 - 120) / 200 =
  // 0.25. This test never draws, so the area was filled in by hand.
  EXPECT_FLOAT_EQ(curve.marker_x, 0.25f);
  // 20 lies left of the area's start at 120, so the marker stops at 0.
  curve.on_mouse(mouse(-1, 20, 60, rect));
  EXPECT_FLOAT_EQ(curve.marker_x, 0.0f);
}

TEST_F(SplineControl, RightReleasesOpenTheMenuWhereThePointerIs) {
  ZVR_REQUIRE_DISPLAY();  // the menu is built (and, without a main window, not shown)
  recording_parent owner;
  zvr_splinecontrol curve;
  curve.set_parent(wp(&owner), 2);
  // Kind 7 from a pivot also reaches the parent as 7, the same number a right release has on the
  // control.
  curve.child_changed(45, 0, 0, 7);  // from a pivot
  EXPECT_EQ(owner.kinds(), (std::vector<int>{7}));

  // On the control: the position skips the label margins and is clamped.
  const std::array<float, 4> rect = {100, 50, 224, 112};
  curve.on_mouse(mouse(7, 100, 50, rect));
  EXPECT_EQ(curve.menu_x, 0.0);
  EXPECT_EQ(curve.menu_y, 0.0);
  curve.on_mouse(mouse(7, 224, 112, rect));
  EXPECT_EQ(curve.menu_x, 1.0);
  EXPECT_EQ(curve.menu_y, 1.0);
  curve.on_mouse(mouse(7, 174, 87, rect));
  // The pointer is 74 pixels into a width of 124, which is past the middle. It still maps to 0.5,
  // as it does with 24 pixels skipped on the left: 50 / 100. In height, skipping 12 gives 25 / 50.
  EXPECT_DOUBLE_EQ(curve.menu_x, 0.5);
  EXPECT_DOUBLE_EQ(curve.menu_y, 0.5);
}

TEST_F(SplineControl, LabelTexts) {
  const struct {
    double v;
    // Decimals drop out as the number grows, from two to one to none. A space takes the place of
    // the minus sign, and -0.004 keeps its sign although it prints as zero.
    const char* text;
  } values[] = {{0.5, " 0.50"}, {-12.34, "-12.3"}, {1500, " 1500"}, {150.4, " 150"}, {-0.004, "-0.00"}};
  for (const auto& c : values) EXPECT_EQ(zvr_splinecontrol::format_value_label(c.v), c.text) << c.v;
  // The input is in milliseconds: 3600000 + 120000 + 3000 + 4.9. The rest of 0.9 is cut off, not
  // rounded up to 005.
  EXPECT_EQ(zvr_splinecontrol::format_time_label(3723004.9), "01:02:03.004");
  EXPECT_EQ(zvr_splinecontrol::format_time_label(-11250), "-00:00:11.250");

  zvr_splinecontrol curve;
  curve.time_max = 90000;
  // Zoom 0.8 shows 1 / 0.8 = 1.25 times the range around its centre, from -0.125 to 1.125. Times
  // 90000 this is -11250 and 101250 ms, so the first label is negative.
  curve.update_labels();  // the default zoom 0.8
  EXPECT_EQ(curve.time_labels[0], "-00:00:11.250");
  EXPECT_EQ(curve.time_labels[2], "00:01:41.250");
  // At zoom 1 the outer labels fall exactly on the ends of the range, 0 and 90 seconds.
  curve.zoompan.zoom_x = curve.zoompan.zoom_y = 1.0;
  curve.selected_time = 45000;
  curve.update_labels();
  EXPECT_EQ(curve.time_labels[0], "00:00:00.000");
  EXPECT_EQ(curve.time_labels[1], "00:00:45.000");
  EXPECT_EQ(curve.time_labels[2], "00:01:30.000");
  EXPECT_EQ(curve.value_labels[0], " 0.00");
  EXPECT_EQ(curve.value_labels[2], " 1.00");
}

// ---- drawing ----

class SplineDrawing : public zvr_ctest::gl_test {
 protected:
  void SetUp() override {
    gl_test::SetUp();
  }
  void TearDown() override {
    gl_test::TearDown();
  }
  // The largest red and green of the pixels around (x, y): a thin smoothed
  // line covers its pixels only partly.
  std::array<int, 2> brightest(int x, int y) {
    glFinish();
    std::array<int, 2> best{0, 0};
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const auto p = pixel(x + dx, y + dy);
        // Red and green are maximised separately, so the two results may come from different
        // pixels.
        best[0] = std::max<int>(best[0], p[0]);
        best[1] = std::max<int>(best[1], p[1]);
      }
    return best;
  }
};

TEST_F(SplineDrawing, SamplesHalfTheWidthInStepsOfFifteen) {
  zvr_splinecontrol curve(xs_at({0.2, 0.5, 0.8}));
  curve.set_box(0, 0, 10, 5);  // 200 pixels wide
  curve.draw();
  // Half of 200 is 100, cut down to a multiple of 15 gives 90 samples. Each takes five floats,
  // with x first and the colour in the last three.
  ASSERT_EQ(curve.vertices.size(), 5u * 90);
  EXPECT_FALSE(curve.dirty);
  for (int i = 0; i < 90; ++i) {
    const float* v = &curve.vertices[5 * i];
    EXPECT_NEAR(v[0], i / 90.0, 1e-5);
    const bool inside = v[0] >= 0.2f && v[0] <= 0.8f;
    EXPECT_EQ(v[4], inside ? 0.0f : 1.0f) << v[0];  // yellow inside the points, white outside
    EXPECT_EQ(v[2], 1.0f);
  }
  // Drawing asks get_value() for each sample, so one cache entry per x remains.
  EXPECT_EQ(curve.value_cache.size(), 90u);

  // 20 pixels wide: no line, but the pivots are still drawn.
  begin_frame();
  // Half of 20 pixels is 10, less than one step of 15, so there are no samples at all.
  curve.set_box(0, 0, 1, 5);
  curve.mark_curve_changed();
  curve.draw();
  EXPECT_TRUE(curve.vertices.empty());
  EXPECT_GT(curve.pivots[1]->screen_rect.x2 - curve.pivots[1]->screen_rect.x1, 6.0f);
  // A modelview stack at rest has depth 1, so anything higher would mean that drawing left a push
  // without its pop.
  EXPECT_EQ(matrix_stack_depth(GL_MODELVIEW), 1);
}

TEST_F(SplineDrawing, DrawingKeepsPivotsInOrder) {
  zvr_splinecontrol curve(xs_at({0, 0.5, 1}));
  curve.set_box(0, 0, 10, 5);
  zvr_pivot& middle = *curve.pivots[1];
  zvr_pivot& first = *curve.pivots[0];
  const struct {
    zvr_pivot* dragged;
    float to, expected;
  } cases[] = {{&middle, 0.999f, 0.99f}, {&middle, 0.0f, 0.01f}, {&first, 0.7f, 0.5f}, {&first, 0.0f, 0.0f}};
  for (const auto& c : cases) {
    curve.set_points(xs_at({0, 0.5, 1}), 0);
    // The pointers in the table only say which pivot is meant. They are compared but not followed,
    // and the pivot itself is fetched anew after set_points().
    zvr_pivot& p = *curve.pivots[c.dragged == &middle ? 1 : 0];
    p.zvr_widget::pressed = true;  // the flag a press sets, which get_flag reads
    p.transX = c.to;
    curve.mark_curve_changed();
    begin_frame();
    curve.draw();
    EXPECT_NEAR(p.transX, c.expected, 1e-6) << c.to;
    p.zvr_widget::pressed = false;
  }
  // The ends are held inside [0, 1] at every drawing; inner pivots are not.
  curve.set_points(xs_at({0, 0.5, 1}), 0);
  curve.pivots[2]->transX = 1.4f;
  curve.pivots[1]->transX = 1.2f;
  curve.draw();
  EXPECT_FLOAT_EQ(curve.pivots[2]->transX, 1.0f);
  // No pivot is pressed here, so the order is not enforced and the middle one may lie beyond the
  // last.
  EXPECT_FLOAT_EQ(curve.pivots[1]->transX, 1.2f);
}

TEST_F(SplineDrawing, LineHandlesAndMarkerLandWhereTheCurveIs) {
  zvr_splinecontrol curve(xs_at({0, 0.5, 1}));
  curve.set_box(1, 1, 11, 9);  // pixels (20, 20)-(220, 180); the curve's unit square (25, 25)-(215, 175)
  curve.zoompan.zoom_x = curve.zoompan.zoom_y = 1.0;
  curve.marker_x = 0.25f;
  gl_set_color(0, 0, 0.3f, 1);
  curve.draw();
  // The recorded area is the whole box from 20 to 220, wider than the unit square the curve is
  // drawn in.
  EXPECT_NEAR(curve.curve_area_rect.x1, 20, 1e-3);
  EXPECT_NEAR(curve.curve_area_rect.x2, 220, 1e-3);

  // 25 + 0.375 * 190 = 96.25 and 25 + 0.375 * 150 = 81.25.
  const auto on_line = brightest(96, 82);  // x = 0.375 of the diagonal, between the pivots
  EXPECT_GT(on_line[0], 120);
  EXPECT_GT(on_line[1], 120);
  const auto off_line = brightest(96, 140);
  EXPECT_LT(off_line[0], 40);
  // The marker stands at 25 + 0.25 * 190 = 72.5. The curve is near row 62 there, so light at row
  // 150 can only come from the marker.
  const auto marker = brightest(72, 150);  // x = 0.25 well above the curve
  EXPECT_GT(marker[0], 120);

  // 7-pixel handles: unshifted at the low edge, centred inside, a whole handle back at the high edge.
  const t_rect4f low = curve.pivots[0]->screen_rect, mid = curve.pivots[1]->screen_rect,
                 high = curve.pivots[2]->screen_rect;
  EXPECT_NEAR(low.x1, 25, 1e-3);
  EXPECT_NEAR(low.x2, 32, 1e-3);
  // Centred on the point: 120 - 3.5 = 116.5 across and 100 - 3.5 = 96.5 up.
  EXPECT_NEAR(mid.x1, 116.5, 1e-3);
  EXPECT_NEAR(mid.y1, 96.5, 1e-3);
  EXPECT_NEAR(high.x2, 215, 1e-3);
  EXPECT_NEAR(high.y2, 175, 1e-3);

  // Zoomed in twice about the centre: the area grows, the marker maps through it.
  curve.zoompan.zoom_x = curve.zoompan.zoom_y = 2.0;
  begin_frame();
  curve.draw();
  // The centre 120 stays put and the half width doubles to 200: 120 - 200 = -80 and 120 + 200 =
  // 320.
  EXPECT_NEAR(curve.curve_area_rect.x1, -80, 1e-3);
  EXPECT_NEAR(curve.curve_area_rect.x2, 320, 1e-3);
  // The drag relies on the area recorded by the last draw(): (120 + 80) / 400 = 0.5.
  curve.on_mouse(mouse(-1, 120, 100, {20, 20, 220, 180}));
  EXPECT_FLOAT_EQ(curve.marker_x, 0.5f);
}

TEST_F(SplineDrawing, DraggingAPivotEditsTheCurve) {
  recording_parent owner;
  zvr_splinecontrol curve(xs_at({0, 0.5, 1}));
  curve.set_parent(wp(&owner), 0);
  curve.curve_type = curve_linear;
  curve.mark_curve_changed();
  curve.set_box(1, 1, 11, 9);
  curve.zoompan.zoom_x = curve.zoompan.zoom_y = 1.0;
  // Has to come before the press, because drawing gives each pivot the screen_rect that the mouse
  // events below carry.
  curve.draw();
  // Press the middle handle and drag it 30 pixels up: 0.2 of the unit square's 150 pixels.
  zvr_pivot& middle = *curve.pivots[1];
  const t_rect4f r = middle.screen_rect;
  middle.on_mouse(mouse(0, 120, 100, {r.x1, r.y1, r.x2, r.y2}));
  middle.on_mouse(mouse(-1, 120, 130, {r.x1, r.y1, r.x2, r.y2}));
  EXPECT_NEAR(middle.transY, 0.7f, 1e-5);
  // Nothing calls mark_curve_changed() after the drag; the pivot's own notification must have
  // cleared the values cached by draw().
  EXPECT_NEAR(curve.get_value(0.5).y, 0.7, 1e-5);
  middle.on_mouse(mouse(1, 120, 130, {r.x1, r.y1, r.x2, r.y2}));
  // One entry from creation and one for the whole drag, so the gesture counts as a single step.
  EXPECT_EQ(middle.history.size(), 2u);
  const std::vector<int> kinds = owner.kinds();
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), 46), kinds.end());  // dragging
  EXPECT_EQ(kinds.back(), 47);                                        // released
  begin_frame();
  curve.draw();
  // Another draw() leaves the edit in place: linear from 0 to 0.7, so halfway gives 0.35.
  EXPECT_NEAR(curve.get_value(0.25).y, 0.35, 1e-5);
}

}  // namespace
