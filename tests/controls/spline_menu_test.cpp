// The spline control's context menu: its items, the commands reached
// through the control's event table, the value dialog (answered ahead and
// for real), reset and the flat-ends rule.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "control_test_support.h"
#include "real_input_lock.h"
#include "controls/pivot.h"
#include "controls/spline_control.h"
#include "controls/spline_value_dialog.h"
#include "core/modal_answers.h"
#include "core/process_state.h"

namespace {

using zvr_ctest::mouse;
using zvr_ctest::recording_parent;
using zvr_ctest::wp;

std::vector<wxRealPoint> xs_at(std::initializer_list<double> xs) {
  std::vector<wxRealPoint> points;
  for (double x : xs) points.emplace_back(x, x);
  return points;
}

std::vector<float> xs_of(const zvr_splinecontrol& curve) {
  std::vector<float> xs;
  for (const auto& p : curve.pivots) xs.push_back(p->transX);
  return xs;
}

// A menu command as the popup menu delivers it: through the event table.
void command(zvr_splinecontrol& curve, int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  curve.ProcessEvent(event);
}

class SplineMenu : public zvr_ctest::registry_test {
 protected:
  void SetUp() override {
    registry_test::SetUp();
    zvr_modal_answers::clear();
    owner_ = std::make_unique<recording_parent>();
    curve_ = std::make_unique<zvr_splinecontrol>();
    curve_->set_parent(wp(owner_.get()), 3);
  }
  void TearDown() override {
    curve_.reset();  // widgets go before the registry does
    owner_.reset();
    zvr_modal_answers::clear();
    registry_test::TearDown();
  }
  std::unique_ptr<recording_parent> owner_;
  std::unique_ptr<zvr_splinecontrol> curve_;
};

TEST_F(SplineMenu, ItemsAndTheCheckedCurveType) {
  zvr_splinecontrol& curve = *curve_;
  recording_parent& owner = *owner_;
  ZVR_REQUIRE_DISPLAY();  // menus need the toolkit's GUI
  std::unique_ptr<wxMenu> menu = curve.build_context_menu();
  const struct {
    int id;
    const char* label;
    const char* help;
  } items[] = {
      {20008, "Insert pivot here", "Use this to insert a pivot"},
      {20000, "Remove selected pivots", "Use this to remove selected pivots"},
      {20002, "Set pivot values", "Use this to set pivot values"},
      {20001, "Reset curve", "Reset curve to original state"},
      {20003, "Set akima", "Use this for the curve typeakima"},
      {20007, "Set flat", "Use this for the curve typeflat"},
  };
  for (const auto& item : items) {
    const wxMenuItem* m = menu->FindItem(item.id);
    ASSERT_NE(m, nullptr) << item.id;
    EXPECT_EQ(m->GetItemLabelText(), item.label);
    EXPECT_EQ(m->GetHelp(), item.help);
  }
  ASSERT_EQ(menu->GetMenuItemCount(), 5u);
  EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), 20008);
  const wxMenuItem* types = menu->FindItemByPosition(4);
  ASSERT_TRUE(types->IsSubMenu());
  EXPECT_EQ(types->GetItemLabelText(), "Curve type");
  EXPECT_EQ(types->GetHelp(), "Select different curve types");
  EXPECT_TRUE(menu->IsChecked(20005));  // catmull
  EXPECT_FALSE(menu->IsChecked(20006));

  command(curve, 20006);
  EXPECT_EQ(curve.curve_type, 3);
  EXPECT_EQ(owner.kinds(), (std::vector<int>{49}));
  menu = curve.build_context_menu();
  EXPECT_TRUE(menu->IsChecked(20006));
  EXPECT_FALSE(menu->IsChecked(20005));
  // Each type item sets its own type.
  for (int id = 20003; id <= 20007; ++id) {
    command(curve, id);
    EXPECT_EQ(curve.curve_type, id - 20003);
  }
}

TEST_F(SplineMenu, InsertPlacesThePivotInTheFirstPairThatHoldsTheMenuX) {
  zvr_splinecontrol& curve = *curve_;
  recording_parent& owner = *owner_;
  curve.set_points(xs_at({0, 0.5, 1}), 0);
  curve.menu_x = 0.5;
  curve.menu_y = 0.2;
  command(curve, 20008);
  ASSERT_EQ(xs_of(curve), (std::vector<float>{0, 0.5f, 0.5f, 1}));
  const zvr_pivot& added = *curve.pivots[1];
  EXPECT_FLOAT_EQ(added.transY, 0.2f);
  EXPECT_EQ(added.child_index, 45);
  EXPECT_TRUE(added.clamp_to_unit);
  EXPECT_FLOAT_EQ(added.box.x2, 0.04f);
  EXPECT_TRUE(added.history.empty());  // menu commands store no undo checkpoint
  EXPECT_TRUE(curve.dirty);

  curve.set_points(xs_at({0, 0.5, 0.9}), 0);
  owner.notices.clear();
  curve.menu_x = 1.0;
  command(curve, 20008);
  EXPECT_EQ(curve.pivots.size(), 3u);
  EXPECT_EQ(owner.kinds(), (std::vector<int>{47}));  // told even so
}

TEST_F(SplineMenu, RemoveTakesOnlySelectedInnerPivots) {
  zvr_splinecontrol& curve = *curve_;
  recording_parent& owner = *owner_;
  curve.pivots.front()->set_selected(true);
  curve.pivots.back()->set_selected(true);
  command(curve, 20000);
  EXPECT_EQ(curve.pivots.size(), 5u);

  for (const auto& p : curve.pivots) p->set_selected(true);
  const zvr_wptr<zvr_pivot> inner = curve.pivots[2];
  command(curve, 20000);
  EXPECT_EQ(xs_of(curve), (std::vector<float>{0, 1}));
  EXPECT_EQ(zvr_pivot::selected_pivots.size(), 2u);  // the removed ones left the selection
  EXPECT_TRUE(inner);  // deleted with the registry's next frame, not at once
  EXPECT_EQ(owner.kinds(), (std::vector<int>{47, 47}));
}

TEST_F(SplineMenu, SetPivotValuesMovesTheSelectionByItsMean) {
  zvr_splinecontrol& curve = *curve_;
  curve.set_points({{0.1, 0.2}, {0.3, 0.4}, {0.8, 0.5}}, 0);
  curve.pivots[0]->set_selected(true);
  curve.pivots[1]->set_selected(true);
  ASSERT_TRUE(curve.apply_pivot_values("x", "0.8"));
  EXPECT_NEAR(curve.pivots[0]->transY, 0.7f, 1e-6);
  EXPECT_NEAR(curve.pivots[1]->transY, 0.9f, 1e-6);
  EXPECT_FLOAT_EQ(curve.pivots[0]->transX, 0.1f);  // no number: x stays
  EXPECT_FLOAT_EQ(curve.pivots[2]->transY, 0.5f);  // not selected
  ASSERT_TRUE(curve.apply_pivot_values("", "1.2"));
  EXPECT_FLOAT_EQ(curve.pivots[0]->transY, 1.0f);  // clamped
  EXPECT_FLOAT_EQ(curve.pivots[1]->transY, 1.0f);

  // In the owner's time range.
  curve.time_min = 0;
  curve.time_max = 10000;
  zvr_pivot::selected_pivots.clear();
  curve.pivots[1]->set_selected(true);
  ASSERT_TRUE(curve.apply_pivot_values("5000", "n/a"));
  EXPECT_FLOAT_EQ(curve.pivots[1]->transX, 0.5f);
  ASSERT_TRUE(curve.apply_pivot_values("n/a", ""));
  EXPECT_FLOAT_EQ(curve.pivots[1]->transX, 0.5f);

  // An empty range: +inf goes to 1, an undefined target to 0.
  curve.value_min = curve.value_max = 2.0;
  ASSERT_TRUE(curve.apply_pivot_values("", "3"));
  EXPECT_FLOAT_EQ(curve.pivots[1]->transY, 1.0f);
  ASSERT_TRUE(curve.apply_pivot_values("", "2"));
  EXPECT_FLOAT_EQ(curve.pivots[1]->transY, 0.0f);

  zvr_pivot::selected_pivots.clear();
  EXPECT_FALSE(curve.apply_pivot_values("1", "1"));
}

TEST_F(SplineMenu, SetPivotValuesAsksTheDialogOnlyWithASelection) {
  zvr_splinecontrol& curve = *curve_;
  recording_parent& owner = *owner_;
  ZVR_REQUIRE_DISPLAY();  // the dialog is built even when its answer is queued
  zvr_modal_answers::queue_result(wxID_OK);
  command(curve, 20002);  // nothing selected: no dialog, no notice
  EXPECT_EQ(zvr_modal_answers::pending_results(), 1u);
  EXPECT_TRUE(owner.notices.empty());
  zvr_modal_answers::clear();

  curve.pivots[1]->set_selected(true);
  zvr_modal_answers::queue_result(wxID_CANCEL);
  command(curve, 20002);
  EXPECT_FLOAT_EQ(curve.pivots[1]->transY, 0.25f);
  EXPECT_EQ(owner.kinds(), (std::vector<int>{47}));
  zvr_modal_answers::queue_result(wxID_OK);  // OK on the shown values moves nothing
  command(curve, 20002);
  EXPECT_FLOAT_EQ(curve.pivots[1]->transX, 0.25f);
  EXPECT_FLOAT_EQ(curve.pivots[1]->transY, 0.25f);
}

TEST_F(SplineMenu, ValueDialogShowsTheRangesAndSetsThePoint) {
  zvr_splinecontrol& curve = *curve_;
  recording_parent& owner = *owner_;
  ZVR_REQUIRE_DISPLAY();
  curve.time_max = 10000;
  curve.pivots[1]->set_selected(true);  // (0.25, 0.25)
  wxString x_label, x_shown, y_label, y_shown;
  bool answered = false;
  // Answers the real modal dialog from inside its event loop.
  wxTimer timer;
  timer.SetOwner(&timer);
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* w : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<zvr_dialog_enterrealvalue*>(w);
      if (!dialog || !dialog->IsModal()) continue;
      x_label = dialog->x_label->GetLabel();
      y_label = dialog->y_label->GetLabel();
      x_shown = dialog->x_field->GetValue();
      y_shown = dialog->y_field->GetValue();
      dialog->x_field->SetValue("5000");
      dialog->y_field->SetValue("0.75");
      answered = true;
      dialog->EndModal(wxID_OK);
      return;
    }
  });
  timer.Start(50);
  command(curve, 20002);
  timer.Stop();
  ASSERT_TRUE(answered);
  EXPECT_EQ(x_label, "X [0..10000]:");
  EXPECT_EQ(y_label, "Y [0..1]:");
  EXPECT_EQ(x_shown, "2500.000000");
  EXPECT_EQ(y_shown, "0.250000");
  EXPECT_FLOAT_EQ(curve.pivots[1]->transX, 0.5f);
  EXPECT_FLOAT_EQ(curve.pivots[1]->transY, 0.75f);
  EXPECT_EQ(owner.kinds(), (std::vector<int>{47}));
}

TEST_F(SplineMenu, ResetReturnsToTheLastSetPoints) {
  zvr_splinecontrol& curve = *curve_;
  recording_parent& owner = *owner_;
  curve.set_points(xs_at({0, 0.4, 1}), 2);
  curve.curve_type = curve_flat;
  auto doc = zvr_ctest::parse(
      "<r><SplineCurve Curvetype=\"3\"><Pivot transX=\"0\"/><Pivot transX=\"0.7\"/><Pivot transX=\"0.8\"/>"
      "<Pivot transX=\"1\"/></SplineCurve></r>");
  curve.load_xml(doc->RootElement(), 0);
  curve.repeat_mode = 0;
  curve.zoompan.zoom_x = curve.zoompan.zoom_y = 3;
  ASSERT_EQ(curve.pivots.size(), 4u);
  owner.notices.clear();
  command(curve, 20001);
  EXPECT_EQ(xs_of(curve), (std::vector<float>{0, 0.4f, 1}));
  EXPECT_EQ(curve.repeat_mode, 2);
  EXPECT_EQ(curve.curve_type, 2);
  EXPECT_DOUBLE_EQ(curve.zoompan.zoom_x, 0.8);
  EXPECT_EQ(owner.kinds(), (std::vector<int>{41, 47}));  // the view's zoom change, then the edit

  // An owner's snapshot becomes the reset state.
  curve.pivots[1]->transX = 0.6f;
  curve.snapshot_points();
  curve.pivots[1]->transX = 0.1f;
  command(curve, 20001);
  EXPECT_EQ(xs_of(curve), (std::vector<float>{0, 0.6f, 1}));
}

TEST_F(SplineMenu, FlatCurvesThatRepeatKeepLevelEnds) {
  zvr_splinecontrol& curve = *curve_;
  curve.set_points(xs_at({0, 0.5, 0.7, 1}), 1);
  curve.curve_type = curve_flat;
  curve.pivots[0]->set_selected(true);
  curve.pivots[0]->transY = 0.3f;
  curve.child_changed(45, 0, 0, 1);  // released after the move
  EXPECT_FLOAT_EQ(curve.pivots[3]->transY, 0.3f);

  // Bouncing: the last two pivots are the pair.
  curve.repeat_mode = 2;
  zvr_pivot::selected_pivots.clear();
  curve.pivots[3]->set_selected(true);
  curve.pivots[3]->transY = 0.9f;
  curve.keep_flat_ends();
  EXPECT_FLOAT_EQ(curve.pivots[2]->transY, 0.9f);
  EXPECT_FLOAT_EQ(curve.pivots[0]->transY, 0.3f);

  // Both selected, no repeat, or another type: nothing.
  curve.pivots[2]->set_selected(true);
  curve.pivots[3]->transY = 0.1f;
  curve.keep_flat_ends();
  EXPECT_FLOAT_EQ(curve.pivots[2]->transY, 0.9f);
  zvr_pivot::selected_pivots = {curve.pivots[3].get()};
  curve.repeat_mode = 0;
  curve.keep_flat_ends();
  curve.repeat_mode = 2;
  curve.curve_type = curve_linear;
  curve.keep_flat_ends();
  EXPECT_FLOAT_EQ(curve.pivots[2]->transY, 0.9f);
}

TEST_F(SplineMenu, CommandsReachTheControlPushedOntoAWindow) {
  zvr_splinecontrol& curve = *curve_;
  ZVR_REQUIRE_DISPLAY();
  // As the popup menu runs it: the control pushed onto the main window.
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "menu host");
  frame->PushEventHandler(&curve);
  curve.menu_x = 0.6;
  curve.menu_y = 0.9;
  wxCommandEvent event(wxEVT_MENU, 20008);
  frame->GetEventHandler()->ProcessEvent(event);
  frame->PopEventHandler(false);
  frame->Destroy();
  ASSERT_EQ(curve.pivots.size(), 6u);
  EXPECT_FLOAT_EQ(curve.pivots[3]->transX, 0.6f);
  EXPECT_FLOAT_EQ(curve.pivots[3]->transY, 0.9f);
}

// The menu as the operator meets it: a right release shows the real popup
// menu, whose nested event loop the answer below runs in; it activates the
// item's toolkit widget, so the toolkit delivers the command through the
// control's event table, and closes the menu should the item not have done so.
TEST_F(SplineMenu, RealContextMenuChoicesReachTheControl) {
  zvr_splinecontrol& curve = *curve_;
  recording_parent& owner = *owner_;
  ZVR_REQUIRE_DISPLAY();
  using activate_fn = void (*)(void* shell, void* item, int force_deactivate);
  using popdown_fn = void (*)(void* menu);
  const auto activate = reinterpret_cast<activate_fn>(dlsym(RTLD_DEFAULT, "gtk_menu_shell_activate_item"));
  const auto popdown = reinterpret_cast<popdown_fn>(dlsym(RTLD_DEFAULT, "gtk_menu_popdown"));
  if (!activate || !popdown) GTEST_SKIP() << "not the GTK toolkit";
  // An open menu grabs the X server's pointer and keyboard, which the
  // real-input tests of other processes share.
  const zvr_test::real_input_lock input;
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "spline menu host", wxPoint(40, 40), wxSize(320, 200));
  frame->Show();
  zvr_test::pump_events(50);
  zvr_set_main_window(frame);

  wxMenu* shown = nullptr;
  int choice = 0;
  bool modal_while_shown = false, catmull_checked = false;
  frame->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
    if (!shown) shown = e.GetMenu();
    e.Skip();
  });
  wxTimer answer;
  answer.SetOwner(&answer);
  answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!shown) {  // not mapped yet
      answer.StartOnce(20);
      return;
    }
    modal_while_shown = zvr_modal_ui_open;
    catmull_checked = shown->IsChecked(zvr_splinecontrol::id_set_catmull);
    wxMenu* holder = nullptr;
    if (wxMenuItem* item = shown->FindItem(choice, &holder)) activate(holder->m_menu, item->GetMenuItem(), 1);
    if (shown->m_popupShown) popdown(shown->m_menu);
  });
  const auto choose = [&](int id, const std::function<void()>& open) {
    shown = nullptr;
    choice = id;
    modal_while_shown = catmull_checked = false;
    answer.StartOnce(50);
    open();  // returns once the menu is closed
    answer.Stop();
  };

  // A right release on the control: the menu position, then "Insert pivot here".
  const std::array<float, 4> rect = {100, 50, 224, 112};
  choose(zvr_splinecontrol::id_insert_pivot, [&] { curve.on_mouse(mouse(7, 184, 107, rect)); });
  EXPECT_TRUE(modal_while_shown);
  EXPECT_TRUE(catmull_checked);
  EXPECT_FALSE(zvr_modal_ui_open);
  ASSERT_EQ(curve.pivots.size(), 6u);
  EXPECT_FLOAT_EQ(curve.pivots[3]->transX, 0.6f);
  EXPECT_FLOAT_EQ(curve.pivots[3]->transY, 0.9f);
  EXPECT_EQ(owner.kinds(), (std::vector<int>{7, 47}));

  // A pivot's right release opens it too; "Set linear" lies in the submenu.
  owner.notices.clear();
  choose(zvr_splinecontrol::id_set_linear, [&] { curve.pivots[0]->on_mouse(mouse(7, 5, 5)); });
  EXPECT_TRUE(modal_while_shown);
  EXPECT_EQ(curve.curve_type, curve_linear);
  EXPECT_EQ(owner.kinds(), (std::vector<int>{49, 7}));

  zvr_set_main_window(nullptr);
  frame->Destroy();
  zvr_test::pump_events(20);
}

}  // namespace
