// A timeline cell's panel edits: the receiver typed or dropped, the curve
// made flat at the receiver's value over its range, the duration as the
// curve's time range, the repeat modes, and a curve edit reaching the
// receiver at once.
#include <gtest/gtest.h>

#include <memory>

#include "controls/dropdown_choice.h"
#include "controls/integer_control.h"
#include "controls/pivot.h"
#include "controls/spline_control.h"
#include "controls/text_buttons.h"
#include "playlist/cell_property_editor.h"
#include "playlist/playlist_item.h"
#include "playlist_item_test_support.h"
#include "widgets/widget_registry.h"

namespace zvr_pitest {
namespace {

// Plays the part of the cell editor's timeline panel for one playlist cell. A test puts a value
// into one of the panel's controls, calls timeline_panel_changed with that control's id, then
// reads the cell's fields, its curve and the receiver widget. The controls are static and shared,
// so they exist only once a cell has been made, and their contents are not tied to one cell.
class receiver_widget : public zvr_widget {
 public:
  explicit receiver_widget(const char* address) { set_name(address); }
  int32_t get_type_id() const override { return 0; }
};

class TimelineCue : public cell_test {
 protected:
  void SetUp() override {
    cell_test::SetUp();
    // A skip or fatal failure in the base SetUp only leaves that function, so it has to be checked
    // again here before a cell is made.
    if (IsSkipped() || HasFatalFailure()) return;
    receiver_ = std::make_unique<receiver_widget>("/zvr/timeline_test_receiver");
    receiver_->value_low = -2.0;
    receiver_->value_high = 3.0;
    receiver_->setValue(0.7f);
    cell_ = make_cell();  // the first cell builds the shared panel
    ASSERT_TRUE(zvr_cellpropertyeditor::built());
    cell_->set_type(playlistitem_timeline);
  }
  void TearDown() override {
    // The cell goes first, while the receiver its receiver_cache may point to still exists.
    cell_.reset();
    receiver_.reset();
    cell_test::TearDown();
  }
  // Looked up on every call, so a test sees the curve the cell holds now, even if an edit has
  // replaced the object.
  zvr_splinecontrol& curve() { return *cell_->timeline_spline_control; }
  std::vector<wxRealPoint> points() {
    std::vector<wxRealPoint> out;
    for (const auto& p : curve().pivots) out.emplace_back(p->transX, p->transY);
    return out;
  }

  std::unique_ptr<receiver_widget> receiver_;
  std::unique_ptr<zvr_playlistitem> cell_;
};

TEST_F(TimelineCue, ATypedReceiverGivesAFlatCurveAtItsValueOverItsRange) {
  // As the panel's number control tells it: its value is the number, the notice carries 0.
  zvr_cellpropertyeditor::timeline_duration_control->value = 4000;
  cell_->timeline_panel_changed(zvr_cellpropertyeditor::id_timeline_duration, 0.0f, 19);
  EXPECT_EQ(cell_->TimelineDuration, 4000);
  EXPECT_DOUBLE_EQ(curve().time_max, 4000.0);

  zvr_cellpropertyeditor::timeline_receiver_button->text = "/zvr/timeline_test_receiver";
  // Four uneven points go in, so the three level ones found below can only come from the receiver
  // change. Their x is 0.5 * i: 0, 0.5 and 1.
  curve().set_points({{0.0, 0.0}, {0.25, 0.5}, {0.75, 0.25}, {1.0, 1.0}}, repeat_none);
  cell_->timeline_panel_changed(zvr_cellpropertyeditor::id_timeline_receiver, 0.0f, 13);
  EXPECT_EQ(cell_->TimelineReceiver, "/zvr/timeline_test_receiver");
  EXPECT_EQ(cell_->receiver_cache.get(), receiver_.get());
  const std::vector<wxRealPoint> flat = points();
  ASSERT_EQ(flat.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(flat[i].x, 0.5 * static_cast<double>(i), 1e-6);
    EXPECT_NEAR(flat[i].y, 0.7, 1e-6);
  }
  // Heights are in the receiver's own units: 0.7 stays 0.7 and is not scaled to (0.7 + 2) / 5 =
  // 0.54.
  EXPECT_DOUBLE_EQ(curve().value_min, -2.0);
  EXPECT_DOUBLE_EQ(curve().value_max, 3.0);
  EXPECT_DOUBLE_EQ(curve().time_min, 0.0);
  EXPECT_DOUBLE_EQ(curve().time_max, 4000.0);
  EXPECT_EQ(curve().parent.get(), static_cast<zvr_widget*>(cell_.get()));

  // An address of nothing keeps the curve; the receiver is looked up again later.
  const zvr_splinecontrol* kept = cell_->timeline_spline_control.get();
  cell_->set_timeline_receiver("/zvr/nothing_here");
  EXPECT_EQ(cell_->TimelineReceiver, "/zvr/nothing_here");
  // The unknown address is stored, but the cache must not go on pointing to the earlier receiver.
  EXPECT_FALSE(cell_->receiver_cache);
  EXPECT_EQ(cell_->timeline_spline_control.get(), kept);
}

TEST_F(TimelineCue, ADroppedWidgetBecomesTheReceiverUnderItsAddress) {
  // The button's text is not set here: the address must come from the pressed widget's name and
  // reach both the button and the cell.
  g_widgetregistry->pressed_widget = zvr_wptr<zvr_widget>(receiver_.get());
  cell_->timeline_panel_changed(zvr_cellpropertyeditor::id_timeline_receiver, 0.0f, 9);
  EXPECT_EQ(zvr_cellpropertyeditor::timeline_receiver_button->text, "/zvr/timeline_test_receiver");
  EXPECT_EQ(cell_->TimelineReceiver, "/zvr/timeline_test_receiver");
  EXPECT_EQ(cell_->receiver_cache.get(), receiver_.get());
  EXPECT_NEAR(points().front().y, 0.7, 1e-6);

  // Nothing pressed: nothing changes.
  g_widgetregistry->pressed_widget.release();
  EXPECT_FALSE(cell_->take_dropped_receiver());
}

TEST_F(TimelineCue, RepeatModesAndACurveEditReachTheReceiverAtOnce) {
  zvr_choice2& modes = *zvr_cellpropertyeditor::timeline_loop_behaviour_choice;
  // 0 comes last, so it is tested as a change from 2 and not as a value that may have been there
  // from the start.
  for (int32_t index : {1, 2, 0}) {
    modes.select_index(index);
    cell_->timeline_panel_changed(zvr_cellpropertyeditor::id_timeline_loop_behaviour, 0.0f, 1);
    EXPECT_EQ(cell_->TimelineCurveType, index);
    EXPECT_EQ(curve().repeat_mode, index) << "keep, repeat, bounce: the curve's modes 0, 1, 2";
  }
  zvr_choice2& stops = *zvr_cellpropertyeditor::timeline_stop_behaviour_choice;
  stops.select_index(3);
  cell_->timeline_panel_changed(zvr_cellpropertyeditor::id_timeline_stop_behaviour, 0.0f, 1);
  EXPECT_EQ(cell_->TimelineStopBehavior, 3);
  // Unlike the choices above, the switch's state travels in the notice itself, 1.0 for on.
  cell_->timeline_panel_changed(zvr_cellpropertyeditor::id_timeline_loop, 1.0f, 1);
  EXPECT_TRUE(cell_->TimelineLoop);

  // The curve moved: the shown receiver takes its value at the marker.
  zvr_cellpropertyeditor::timeline_receiver_button->text = "/zvr/timeline_test_receiver";
  curve().set_points({{0.0, 0.0}, {0.5, 0.5}, {1.0, 1.0}}, repeat_none);
  // The curve is 0.5 high at this marker, while SetUp left the receiver at 0.7, so reading 0.5
  // shows that the edit wrote it.
  curve().marker_x = 0.5f;
  cell_->timeline_panel_changed(zvr_cellpropertyeditor::id_timeline_spline, 0.0f, 46);
  EXPECT_NEAR(receiver_->getValue(), 0.5f, 1e-3);
  // An id from outside the timeline panel is answered with false.
  EXPECT_FALSE(cell_->timeline_panel_changed(zvr_cellpropertyeditor::id_dmx_value, 0.0f, 19));
}

}  // namespace
}  // namespace zvr_pitest
