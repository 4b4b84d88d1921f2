// Before any toolkit header: the toolkit defines _UNICODE, which would switch
// the parser's header to wide strings that the installed library does not have.
#include <muParser.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/defs.h>

#include "core/modal_answers.h"
#include "core/process_state.h"
#include "log_capture.h"
#include "test_environment.h"
#include "widgets/route.h"
#include "widgets/value_ramp.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace {

// Stands at both ends of a route; the tests set and read its value directly.
class plain_widget : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 22; }
};

// Counts records whose whole text equals the given one; a record that merely contains it adds
// nothing.
int count_of(const zvr_test::log_capture& log, const std::string& text) {
  int n = 0;
  for (const auto& r : log.records()) n += r.text == text;
  return n;
}

// Sets up a registry and two unconnected widgets. Each test makes its own routes and steps time by
// calling frame(), so nothing moves between two calls.
class RouteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_widgetregistry = new zvr_widgetregistry;
    set_frame_time(1000.0);
    source = std::make_unique<plain_widget>();
    target = std::make_unique<plain_widget>();
  }
  void TearDown() override {
    // The readers are not part of the fixture and would stay installed after a test. Those of the
    // device test capture its local variables by reference, so a later frame would call into a
    // dead stack frame.
    for (t_route_device d : {t_route_device::midi, t_route_device::keyboard, t_route_device::dmx})
      set_route_device_reader(d, nullptr);
    // Widgets go before the registry that tracks them.
    source.reset();
    target.reset();
    delete g_widgetregistry;
    set_frame_time(0.0);
  }
  // One frame of the registry's pass at the given frame time.
  static void frame(double time_ms) {
    // The time is absolute and is set before the pass, because formulas (millis) and value ramps
    // read it during the pass.
    set_frame_time(time_ms);
    g_widgetregistry->process_frame();
  }
  // Returns the route that store_w() has just appended. For a pair that is already connected
  // nothing is appended, and the result is simply the last route of the source. The reference ends
  // with the route, at the latest in the frame after its removal.
  zvr_route& connect(zvr_widget& from, zvr_widget& to) {
    from.store_w(zvr_wptr<zvr_widget>(&to));
    return *from.outgoing_routes->back();
  }
  zvr_route& route_with(const wxString& formula) {
    zvr_route& r = connect(*source, *target);
    r.set_formula(formula);
    return r;
  }

  std::unique_ptr<plain_widget> source, target;
};

TEST_F(RouteTest, RouteDrivesItsTargetEveryFrame) {
  zvr_route& route = connect(*source, *target);
  EXPECT_EQ(route.get_type_id(), 57);
  EXPECT_EQ(route.formula, "1.0 * x");
  EXPECT_TRUE(route.is_running());
  EXPECT_EQ(route.label, "expression route - doubleclick to edit formula");
  ASSERT_EQ(target->incoming_routes->size(), 1u);
  EXPECT_EQ(target->incoming_routes->front().get(), &route);
  EXPECT_EQ(g_widgetregistry->root_list().back().get(), &route);
  // Connecting is enough to bring both ends into the frame pass; the test registers neither by
  // hand.
  EXPECT_TRUE(g_widgetregistry->in_update_set(source.get()));
  EXPECT_TRUE(g_widgetregistry->in_update_set(target.get()));

  source->setValue(0.3f);
  frame(1040);
  EXPECT_FLOAT_EQ(target->getValue(), 0.3f);
  target->setValue(0.9f);  // overwritten: the route writes whether or not anything changed
  frame(1080);
  EXPECT_FLOAT_EQ(target->getValue(), 0.3f);
  source->setValue(0.7f);
  frame(1120);
  EXPECT_FLOAT_EQ(target->getValue(), 0.7f);
}

// The formula sees the sum up to the previous frame, and this frame's rise is added afterwards.
// With x at 0.2, 0.5, 0.3, 0.6 the rises are 0.2, 0.3, none and 0.3: the target gets 0, 0.2, 0.5,
// 0.5, and 0.8 is left in the route at the end. The fall to 0.3 subtracts nothing.
TEST_F(RouteTest, DeltaSumsTheIncreasesOfXAndTheFormulaSeesItBeforeThisFrame) {
  zvr_route& route = route_with("delta");
  const float xs[] = {0.2f, 0.5f, 0.3f, 0.6f};
  const double seen[] = {0.0, 0.2, 0.5, 0.5};
  for (int i = 0; i < 4; ++i) {
    source->setValue(xs[i]);
    frame(1000 + 40 * i);
    EXPECT_NEAR(target->value, seen[i], 1e-6) << "frame " << i;
  }
  EXPECT_NEAR(route.delta, 0.8, 1e-6);
}

// Some rows traced: mod(5, 3) / 10 is 0.2, ceil(1.2) / 4 is 0.5, and clamp(1.5, 0.2, 0.7) is 0.7.
TEST_F(RouteTest, FormulaResultsAreClampedIntoTheUnitRange) {
  struct {
    const char* formula;
    float x;
    double expected;
    const char* why;
  } cases[] = {
      {"x + 1", 0.5f, 1.0, "above 1 is 1"},
      {"-x", 0.5f, 0.0, "below 0 is 0"},
      {"0/0", 0.5f, 0.0, "not a number is 0"},
      {"1.0 - x // invert", 0.25f, 0.75, "the comment is not compiled"},
      {"clamp(x * 3, 0.2, 0.7)", 0.5f, 0.7, "clamp to its upper bound"},
      {"clamp(x, 0.2, 0.7)", 0.1f, 0.2, "clamp to its lower bound"},
      {"mod(x * 10, 3) / 10", 0.5f, 0.2, "C fmod"},
      {"ceil(x * 4) / 4", 0.3f, 0.5, "ceil"},
      {"millis / 10000", 0.0f, 0.5, "whole milliseconds of the frame time"},
  };
  zvr_route& route = connect(*source, *target);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    route.set_formula(c.formula);
    EXPECT_EQ(route.formula, c.formula);  // stored as entered, comment included
    source->setValue(c.x);
    // The fraction tests the truncation: millis is 5000, giving 0.5, while 5000.9 would give
    // 0.50009 and exceed the tolerance.
    frame(5000.9);
    EXPECT_NEAR(target->value, c.expected, 1e-6) << c.formula;
  }
}

// compile_formula() only checks a text and reports a bad one by throwing; set_formula() is what
// changes the route. The valid x * 0 is the telling case: had it been adopted, the target would be
// 0 and not 0.4.
TEST_F(RouteTest, CheckingAFormulaNeverChangesWhatTheRouteRuns) {
  zvr_route& route = connect(*source, *target);
  EXPECT_THROW(route.compile_formula("y * 2"), mu::ParserError);
  EXPECT_THROW(route.compile_formula("x +"), mu::ParserError);
  EXPECT_NO_THROW(route.compile_formula("x * 0"));
  source->setValue(0.4f);
  frame(1040);
  EXPECT_FLOAT_EQ(target->getValue(), 0.4f);
  EXPECT_EQ(route.formula, "1.0 * x");
}

TEST_F(RouteTest, BadFormulaTellsTheUserAndFallsBackToTheDefault) {
  ZVR_REQUIRE_DISPLAY();  // the message box is a real dialog
  zvr_route& route = route_with("1.0 - x");
  // The answer is queued beforehand, so the message box raised by set_formula() does not wait for
  // a user.
  zvr_modal_answers::queue_result(wxID_YES);
  route.set_formula("y * 2");
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u);  // the box was asked
  EXPECT_EQ(route.formula, "1.0 * x");
  source->setValue(0.25f);
  frame(1040);
  // The fallback is the default formula and not the previous one: 1.0 - x would give 0.75 here.
  EXPECT_FLOAT_EQ(target->getValue(), 0.25f);
  // This fixture's TearDown() does not clear the queue, so an unused answer would leak into a
  // later test.
  zvr_modal_answers::clear();
}

// Pausing stops only the write to the target. x and delta go on being updated: the rises from 0 to
// 0.2 and on to 0.6 add up to 0.6.
TEST_F(RouteTest, PausedRouteLeavesItsTargetButFollowsItsSource) {
  zvr_route& route = connect(*source, *target);
  route.set_running(false);
  target->setValue(0.9f);
  source->setValue(0.2f);
  frame(1040);
  source->setValue(0.6f);
  frame(1080);
  EXPECT_FLOAT_EQ(target->getValue(), 0.9f);
  EXPECT_NEAR(route.delta, 0.6, 1e-6);
  EXPECT_NEAR(route.x, 0.6, 1e-6);
}

TEST_F(RouteTest, StoreWMakesOneRoutePerPair) {
  zvr_test::log_capture log;
  connect(*source, *target);
  // The same pair again: the request is logged and dropped, and both lists keep their single
  // route.
  source->store_w(zvr_wptr<zvr_widget>(target.get()));
  EXPECT_EQ(source->outgoing_routes->size(), 1u);
  EXPECT_EQ(target->incoming_routes->size(), 1u);
  EXPECT_EQ(count_of(log, "appended route"), 1);
  EXPECT_EQ(count_of(log, "cowardly refusing to add duplicate route"), 1);
  // An empty target is refused with an exception, before the source's list has changed.
  EXPECT_THROW(source->store_w(zvr_wptr<zvr_widget>()), std::runtime_error);
  EXPECT_EQ(source->outgoing_routes->size(), 1u);
}

TEST_F(RouteTest, DeviceFunctionsReadTheDevicesEveryFrame) {
  zvr_route& route = connect(*source, *target);
  // Without devices they give 0.
  for (const char* f : {"midi(1, 64) + 0.25", "keyboard(1, 2) + 0.25", "dmx(3) + 0.25", "wii(1, 2) + 0.25"}) {
    route.set_formula(f);
    frame(1040);
    EXPECT_FLOAT_EQ(target->getValue(), 0.25f) << f;
  }

  float midi_value = 0.5f;
  std::vector<std::pair<int32_t, int32_t>> dmx_keys;
  // Answers only for the pair 1, 64 and gives -33, the "no value" mark, for others. midi_value is
  // captured by reference, so the test can change the device between frames.
  set_route_device_reader(t_route_device::midi, [&](int32_t a, int32_t b) {
    return a == 1 && b == 64 ? midi_value : -33.0f;
  });
  set_route_device_reader(t_route_device::dmx, [&](int32_t a, int32_t b) {
    dmx_keys.emplace_back(a, b);
    return 0.125f;
  });
  // Arguments are cut to whole numbers: 1.9 becomes 1. Rounded to 2 it would hit the -33 branch
  // and the target would be 0.
  route.set_formula("midi(1.9, 64)");
  frame(1080);
  EXPECT_FLOAT_EQ(target->getValue(), 0.5f);
  midi_value = 0.75f;  // not folded into a constant at compile time
  frame(1120);
  EXPECT_FLOAT_EQ(target->getValue(), 0.75f);
  // The mark counts as 0 before the sum is formed. Used as a number it would give -32.75, which is
  // clamped to 0, not 0.25.
  route.set_formula("midi(2, 64) + 0.25");  // no value seen (-33)
  frame(1160);
  EXPECT_FLOAT_EQ(target->getValue(), 0.25f);
  route.set_formula("dmx(7.5)");
  // Drops calls recorded up to this point, so that the keys checked below come from the frame
  // itself.
  dmx_keys.clear();
  frame(1200);
  EXPECT_FLOAT_EQ(target->getValue(), 0.125f);
  ASSERT_FALSE(dmx_keys.empty());
  // dmx takes one argument; the reader gets it as the second key, cut from 7.5 to 7, with 0 as the
  // first.
  EXPECT_EQ(dmx_keys.back(), std::make_pair(0, 7));
}

// Each route copies once per frame, so both ends agree after one pass. Whether they meet at 0.3 or
// 0.8 depends on which route runs first, and the test leaves that open.
TEST_F(RouteTest, CycleOfRoutesSettlesWithoutRecursion) {
  connect(*source, *target);
  connect(*target, *source);
  source->setValue(0.3f);
  target->setValue(0.8f);
  frame(1040);
  EXPECT_FLOAT_EQ(source->getValue(), target->getValue());
}

// Removal has two stages. The route leaves the lists of both ends at once, whether through
// remove() or because its source is destroyed, but the object and its buttons stay counted until
// the next frame deletes them.
TEST_F(RouteTest, RemovedRoutesAndRoutesOfDeletedWidgetsGoAtTheNextFlush) {
  const std::size_t without_route = g_widgetregistry->live_widget_count();
  zvr_route& route = connect(*source, *target);  // the route and its four buttons
  route.remove();
  EXPECT_TRUE(source->outgoing_routes->empty());
  EXPECT_TRUE(target->incoming_routes->empty());
  // After this frame the reference named route is dead and must not be used.
  frame(1040);
  EXPECT_EQ(g_widgetregistry->live_widget_count(), without_route);

  connect(*source, *target);
  source.reset();
  EXPECT_TRUE(target->incoming_routes->empty());
  frame(1080);
  EXPECT_EQ(g_widgetregistry->live_widget_count(), without_route - 1);  // the source and its route
  EXPECT_TRUE(g_widgetregistry->root_list().empty());
}

TEST_F(RouteTest, RunningRouteWithoutTargetIsReportedEachFrame) {
  zvr_test::log_capture log;
  // A route read from XML whose target id matches nothing in its load.
  auto* loaded = new zvr_route(zvr_wptr<zvr_widget>(source.get()), 99, 0, wxString());
  source->attach_route(zvr_wptr<zvr_route>(loaded), false);
  loaded->register_root();
  // A nonzero source, so that a write to the unconnected target would show up as something other
  // than 0.
  source->setValue(0.5f);
  frame(1040);
  frame(1080);
  EXPECT_EQ(count_of(log, "exception at zvr_widgetreg 254"), 2);
  EXPECT_FLOAT_EQ(target->getValue(), 0.0f);
}

// Half-way values traced: mode 3 gives 0 + 1.0 * 0.5 = 0.5. Mode 6 reaches 0.9 + 0.25 = 1.15 and
// stops at 1. Mode 7 reaches 0.8 + 0.25 = 1.05 and wraps to 0.05, then ends at 1.3, wrapped to
// 0.3. Mode 2 holds its start and then jumps to 1 - 0.25 = 0.75.
TEST_F(RouteTest, ValueRampMovesTheWidgetEachFrame) {
  struct {
    int32_t mode;
    double start, input, duration, delta;
    double half_way;  // value at half the duration
    double at_end;    // value once the end time has passed
    const char* why;
  } cases[] = {
      {3, 0.0, 0.0, 100, 1.0, 0.5, 1.0, "linear to the target"},
      {2, 0.4, 0.25, 100, 0.0, 0.4, 0.75, "opposite value, held until the end"},
      {6, 0.9, 0.0, 100, 0.5, 1.0, 1.0, "go for and stop at 1"},
      {6, 0.2, 0.0, 100, -0.5, 0.0, 0.0, "a decrement stops at 0"},
      {7, 0.8, 0.0, 100, 0.5, 0.05, 0.3, "go for and loop wraps through 1"},
      {4, 0.3, 0.0, 100, 0.6, 0.0, 0.6, "0 while running, the delta after"},
      {11, 0.3, 0.7, 100, 0.0, 0.0, 0.7, "mode 11 yields 0 before its end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    set_frame_time(2000);
    // A new widget for each case, so no ramp state carries over. It has no route; its ramp alone
    // changes the value during the pass.
    plain_widget w;
    w.value = c.start;
    w.get_value_ramp().set(c.mode, 2000, c.start, c.input, c.duration, c.delta);
    frame(2000 + c.duration / 2);
    EXPECT_NEAR(w.value, c.half_way, 1e-6);
    EXPECT_NE(w.value_ramp->mode, 0);
    // Reaching the end time exactly already counts as passed: the final value is written and the
    // mode falls back to 0, which marks an idle ramp.
    frame(2000 + c.duration);
    EXPECT_NEAR(w.value, c.at_end, 1e-6);
    EXPECT_EQ(w.value_ramp->mode, 0);
  }
}

// Repeating set() in mode 8 with the same delta continues a series: q is the series base plus
// repeat_count times delta, folded back where it exceeds 1. With base 0.1 and delta 0.6, q runs
// 0.7, 1.3, 1.9 and the targets are 0.7, 0.7, 0.1.
TEST_F(RouteTest, BouncingRampsContinueTheirSeries) {
  t_value_ramp ramp;
  set_frame_time(0);
  ramp.set(8, 0, 0.1, 0, 100, 0.6);
  EXPECT_EQ(ramp.repeat_count, 1);
  EXPECT_NEAR(ramp.target, 0.7, 1e-9);
  // The start value 0.7 passed here does not become the base; the series still counts from 0.1.
  ramp.set(8, 0, 0.7, 0, 100, 0.6);
  EXPECT_EQ(ramp.repeat_count, 2);
  EXPECT_NEAR(ramp.target, 0.7, 1e-9);  // q = 1.3 from the series base: falling, 1 - 0.3
  ramp.set(8, 0, 0.7, 0, 100, 0.6);
  EXPECT_EQ(ramp.repeat_count, 3);
  EXPECT_NEAR(ramp.target, 0.1, 1e-9);  // q = 1.9: falling, 1 - 0.9
  ramp.set(8, 0, 0.4, 0, 100, 0.3);    // another delta: a new series from the present value
  EXPECT_EQ(ramp.repeat_count, 1);
  EXPECT_NEAR(ramp.series_base, 0.4, 1e-9);

  ramp.set(10, 0, 0.5, 0.2, 100, 0);
  // Half of the ramp's duration, so evaluate() is asked while the ramp is running. The test fixes
  // no exact value for mode 10, only that twenty results in a row stay within 0 to 1.
  set_frame_time(50);
  for (int i = 0; i < 20; ++i) {
    const double r = ramp.evaluate();
    EXPECT_GE(r, 0.0);
    EXPECT_LE(r, 1.0);
  }
}

}  // namespace
