// The "Expression Editor" of a route as a real dialog: the sliders read and
// write the linear form, the live check and "update while typing", the
// favourites, and the modal run from the route's double click.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <tinyxml.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "core/config.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "test_environment.h"
#include "widgets/route.h"
#include "widgets/route_expression_editor.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace {

// Bare widget for both ends of the route; it adds only a type id, so the target's value comes from
// the route alone.
class plain_widget : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 22; }
};

// Searches the open top-level windows for a route dialog that is both modal and on screen, and
// gives null if there is none. Editors that a test merely constructs on the stack are passed over,
// because IsModal() is false until ShowModal() runs.
zvr_routedialog* modal_editor() {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* d = dynamic_cast<zvr_routedialog*>(w); d && d->IsModal() && d->IsShownOnScreen()) return d;
  return nullptr;
}

// Runs `actions` once, as soon as the editor is up, inside its modal loop.
class when_editor_shown {
 public:
  // ShowModal() blocks its caller, so the actions have to come from a timer event that the modal
  // loop dispatches. Create this object before the editor is run and keep it alive until the run
  // returns. The actions must close the dialog, usually by pressing a button, or the loop never
  // ends and the test hangs.
  explicit when_editor_shown(std::function<void(zvr_routedialog&)> actions) : actions_(std::move(actions)) {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      zvr_routedialog* d = modal_editor();
      // The dialog is not up yet; the repeating timer looks again 20 ms later.
      if (!d) return;
      // Stopped before the actions run, so that a tick dispatched while they process events cannot
      // start them a second time.
      timer_.Stop();
      actions_(*d);
    });
    timer_.Start(20);
  }

 private:
  std::function<void(zvr_routedialog&)> actions_;
  wxTimer timer_;
};

// ProcessEvent() runs the handlers before it returns, so the button's effect is complete when
// press() is done.
void press(wxButton* button) {
  wxCommandEvent e(wxEVT_BUTTON, button->GetId());
  e.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(e);
}

// SetValue() on a slider sends no event, so the thumb movement is sent by hand. The position is
// set first, so a handler that reads the slider sees the new value.
void move_slider(wxSlider* slider, int position) {
  slider->SetValue(position);
  wxScrollEvent e(wxEVT_SCROLL_THUMBTRACK, slider->GetId(), position, wxHORIZONTAL);
  e.SetEventObject(slider);
  slider->GetEventHandler()->ProcessEvent(e);
}

std::vector<std::string> stored_favourites(zvr_config& cfg) {
  std::vector<std::string> out;
  const std::unique_ptr<TiXmlElement> copy = cfg.get_section_copy("/routeediting/");
  for (const TiXmlElement* e = copy->FirstChildElement("favourite"); e; e = e->NextSiblingElement("favourite"))
    out.push_back(e->Attribute("expression") ? e->Attribute("expression") : "<none>");
  return out;
}

class RouteEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    // Both sections are emptied before a test, so that each one starts from the built-in
    // favourites, the default of "update while typing" and no stored dialog position.
    settings = std::make_unique<SingletonAccessor<zvr_config>>();
    (*settings)->remove_section("/routeediting/");
    (*settings)->remove_section("/dialogroute/");
    zvr_modal_answers::clear();
    // The registry has to exist before the widgets and outlive them: connecting two widgets enters
    // them in its update set.
    g_widgetregistry = new zvr_widgetregistry;
    set_frame_time(1000.0);
    source = std::make_unique<plain_widget>();
    target = std::make_unique<plain_widget>();
    source->store_w(zvr_wptr<zvr_widget>(target.get()));
    // A plain pointer that does not own the route. It dangles once the registry has deleted the
    // route, so a test that provokes this must watch it through a zvr_wptr.
    route = source->outgoing_routes->back().get();
  }
  void TearDown() override {
    source.reset();
    target.reset();
    delete g_widgetregistry;
    g_widgetregistry = nullptr;
    set_frame_time(0.0);
    zvr_modal_answers::clear();
    // TearDown() runs even if SetUp() ended early at the display check, and then settings is still
    // null.
    if (settings) {
      (*settings)->remove_section("/routeediting/");
      (*settings)->remove_section("/dialogroute/");
    }
    settings.reset();
  }
  // Runs one registry frame, 40 ms after the last, with x as the source's value, and returns what
  // the route wrote into the target.
  float frame_with(float x) {
    source->setValue(x);
    set_frame_time(frame_time.load() + 40.0);
    g_widgetregistry->process_frame();
    return target->getValue();
  }
  zvr_config& cfg() { return **settings; }

  std::unique_ptr<SingletonAccessor<zvr_config>> settings;
  std::unique_ptr<plain_widget> source, target;
  zvr_route* route = nullptr;
};

// The sliders count in thousandths, so 0.2 + 0.6*x reads as 200 and 600. The range slider holds
// only the size of the factor; the sign lives in the operator of the text. That is why 0.1 +
// -0.3*x reads as 300 and comes back as 0.100 - 0.250*x, without its trailing comment. 1.0 * x has
// no base term: both sliders show 500, and moving one replaces the whole formula.
TEST_F(RouteEditorTest, SlidersReadTheLinearFormulaAndWriteItBackWithItsSign) {
  struct row {
    const char* formula;
    int base, range;
    const char* after_range_250;  // the box once the range slider moves to 250
  };
  const row rows[] = {
      {"0.2 + 0.6*x", 200, 600, "0.200 + 0.250*x"},
      {"1.0 * x", 500, 500, "0.500 + 0.250*x"},
      {"1.0 - 0.5*x", 1000, 500, "1.000 - 0.250*x"},  // the minus stays: the range is subtracted
      {"0.1 + -0.3*x // falls", 100, 300, "0.100 - 0.250*x"},
  };
  for (const row& r : rows) {
    route->set_formula(r.formula);
    // A new editor for each row, because the sliders and the box are filled from the route's
    // formula on construction.
    zvr_routedialog editor(nullptr, "Expression Editor", *route);
    EXPECT_EQ(editor.base_slider->GetValue(), r.base) << r.formula;
    EXPECT_EQ(editor.range_slider->GetValue(), r.range) << r.formula;
    EXPECT_EQ(editor.expression_box->GetValue(), r.formula);
    move_slider(editor.range_slider, 250);
    EXPECT_EQ(editor.expression_box->GetValue(), r.after_range_250);
    EXPECT_EQ(route->formula, r.after_range_250) << "update while typing is on by default";
  }
  route->set_formula("1.0 - 0.5*x");
  EXPECT_NEAR(frame_with(0.2f), 0.9f, 1e-6f);
  {
    zvr_routedialog editor(nullptr, "Expression Editor", *route);
    // The slider is already at 1000, so only the rewriting of the text is tested. At x = 0.2 the
    // result is 1 - 0.1 = 0.9; with the minus lost it would be 1.1, clamped to 1.
    move_slider(editor.base_slider, 1000);
  }
  EXPECT_NEAR(frame_with(0.2f), 0.9f, 1e-6f) << "read and written back, the formula means the same";
}

TEST_F(RouteEditorTest, LiveCheckReportsAndAppliesOnlyValidTextsAndNeverBreaksTheRoute) {
  zvr_routedialog editor(nullptr, "Expression Editor", *route);
  EXPECT_EQ(editor.GetName(), "zvr_modaldialog_but_keep_painting");
  EXPECT_EQ(editor.GetTitle(), "Expression Editor");
  // The spelling matters: "Syntax OK" is the text of a freshly opened editor, "Syntax Ok." that of
  // a passed live check. The tests tell by it whether a check has run.
  EXPECT_EQ(editor.status_text->GetValue(), "Syntax OK");
  EXPECT_TRUE(editor.update_while_typing->GetValue());

  // Setting the text of the box triggers the live check by itself, so no event is sent by hand
  // here, unlike for the slider and the checkbox.
  editor.expression_box->SetValue("x * x");
  EXPECT_EQ(editor.status_text->GetValue(), "Syntax Ok.");
  EXPECT_EQ(route->formula, "x * x");
  EXPECT_NEAR(frame_with(0.5f), 0.25f, 1e-6f);

  editor.expression_box->SetValue("x * y");
  EXPECT_TRUE(editor.status_text->GetValue().StartsWith("Error:")) << editor.status_text->GetValue();
  // "Error:" alone is 6 characters long.
  EXPECT_GT(editor.status_text->GetValue().length(), 6u) << "with the parser's message";
  EXPECT_EQ(route->formula, "x * x");
  EXPECT_NEAR(frame_with(0.6f), 0.36f, 1e-6f) << "a failed check leaves the route running its formula";

  // Unticked: checked but not applied.
  editor.update_while_typing->SetValue(false);
  // SetValue() on a checkbox sends no event either; without this one the editor would not learn of
  // the change or store it.
  wxCommandEvent tick(wxEVT_CHECKBOX, editor.update_while_typing->GetId());
  tick.SetEventObject(editor.update_while_typing);
  editor.update_while_typing->GetEventHandler()->ProcessEvent(tick);
  // The fallback is true, so false can only come from the stored setting.
  EXPECT_FALSE(cfg().get_bool("/routeediting/", "updatewhiletyping", true));
  editor.expression_box->SetValue("1 - x");
  EXPECT_EQ(route->formula, "x * x");
}

TEST_F(RouteEditorTest, WithUpdateWhileTypingOffTypingChangesNothing) {
  // Stored before the editor is built, which takes the state of its checkbox from it.
  cfg().set_bool("/routeediting/", "updatewhiletyping", false);
  zvr_routedialog editor(nullptr, "Expression Editor", *route);
  EXPECT_FALSE(editor.update_while_typing->GetValue());
  // An incomplete text and then a valid one: the status keeps its opening text for both, so
  // neither was checked.
  editor.expression_box->SetValue("x *");
  EXPECT_EQ(editor.status_text->GetValue(), "Syntax OK");
  editor.expression_box->SetValue("0.5");
  EXPECT_EQ(editor.status_text->GetValue(), "Syntax OK");
  EXPECT_EQ(route->formula, "1.0 * x");
}

TEST_F(RouteEditorTest, FavouritesReplaceTheBuiltInListAndAreStoredAsTyped) {
  {
    zvr_routedialog editor(nullptr, "Expression Editor", *route);
    ASSERT_EQ(editor.expression_box->GetCount(), 2u);
    EXPECT_EQ(editor.expression_box->GetString(0), "1.0 * x                         // the simplest - just pass");
    EXPECT_EQ(editor.expression_box->GetString(1), "1.0 - x                         // the negative");
    EXPECT_EQ(editor.expression_box->GetString(0).find("//"), 32u);
  }
  // "OK + add to favourites" twice with the same text stores it twice.
  for (int run = 0; run < 2; ++run) {
    zvr_routedialog editor(nullptr, "Expression Editor", *route);
    const when_editor_shown operator_actions([](zvr_routedialog& d) {
      d.expression_box->SetValue("x * 0.5");
      press(d.favourite_button);
    });
    // The favourites button closes the dialog with the same result as OK.
    EXPECT_EQ(editor.ShowModal(), wxID_OK);
  }
  EXPECT_EQ(stored_favourites(cfg()),
            (std::vector<std::string>{"1.0 * x                         // the simplest - just pass",
                                      "1.0 - x                         // the negative", "x * 0.5", "x * 0.5"}));
  EXPECT_TRUE(cfg().get_bool("/routeediting/", "updatewhiletyping", false)) << "the attribute stays";

  // A stored favourite without its expression is an empty entry.
  TiXmlElement stored("routeediting");
  // No expression attribute is set on this one. InsertEndChild() stores copies, so the local
  // elements stay independent of the section.
  TiXmlElement bare("favourite");
  TiXmlElement named("favourite");
  named.SetAttribute("expression", "clamp(x, 0.2, 0.8)");
  stored.InsertEndChild(bare);
  stored.InsertEndChild(named);
  cfg().replace_section("/routeediting/", stored);
  zvr_routedialog editor(nullptr, "Expression Editor", *route);
  // The built-in list also has two entries, so the count alone would not show that the stored ones
  // replaced it; the strings do.
  ASSERT_EQ(editor.expression_box->GetCount(), 2u);
  EXPECT_EQ(editor.expression_box->GetString(0), "");
  EXPECT_EQ(editor.expression_box->GetString(1), "clamp(x, 0.2, 0.8)");
}

TEST_F(RouteEditorTest, DoubleClickRunsTheEditorModallyAndOkSetsTheFormulaForTheNextFrame) {
  const t_widget_mouse_event double_click{340, 200, 10, 10, 0, 0, 20, 20, 2, 0};
  // The dialog lives only inside on_mouse(), so what is checked later has to be copied out while
  // it is open.
  wxString title, name;
  wxPoint place;
  {
    const when_editor_shown operator_actions([&](zvr_routedialog& d) {
      title = d.GetTitle();
      name = d.GetName();
      d.expression_box->SetValue("1.0 - x // invert");
      d.Move(120, 90);
      // Read back instead of assuming 120, 90, since the window system may place the dialog
      // elsewhere.
      place = d.GetPosition();
      press(d.ok_button);
    });
    route->on_mouse(double_click);
  }
  EXPECT_EQ(title, "Expression Editor");
  EXPECT_EQ(name, "zvr_modaldialog_but_keep_painting");
  EXPECT_EQ(route->formula, "1.0 - x // invert");
  EXPECT_NEAR(frame_with(0.25f), 0.75f, 1e-6f);
  EXPECT_EQ(cfg().get_int("/dialogroute/", "posx", -1), place.x);
  EXPECT_EQ(cfg().get_int("/dialogroute/", "posy", -1), place.y);

  // Cancel after a broken text typed live: the route goes on with the formula it had.
  {
    const when_editor_shown operator_actions([](zvr_routedialog& d) {
      // An unfinished expression fails the live check and so never reaches the route; Cancel has
      // nothing to undo.
      d.expression_box->SetValue("1.0 - ");
      press(d.cancel_button);
    });
    route->edit_formula();
  }
  EXPECT_EQ(route->formula, "1.0 - x // invert");
  EXPECT_NEAR(frame_with(0.4f), 0.6f, 1e-6f);
}

TEST_F(RouteEditorTest, RouteDeletedWhileItsEditorIsUpIsLeftAlone) {
  // Becomes null when the route is deleted, whereas the fixture's route pointer would dangle.
  const zvr_wptr<zvr_widget> edited(route);
  bool ran = false;
  {
    const when_editor_shown operator_actions([&](zvr_routedialog& d) {
      // Destroying the source only condemns its route; the next frame deletes it, while
      // edit_formula() of that same route is still on the stack. Typing and OK then have to cope
      // with a route that no longer exists.
      source.reset();                       // frames go on behind the editor:
      g_widgetregistry->process_frame();  // one of them deletes the route
      d.expression_box->SetValue("0.5");
      press(d.ok_button);
      ran = true;
    });
    route->edit_formula();
  }
  // Without this the test would not show that the deletion happened while the editor was open.
  EXPECT_TRUE(ran);
  EXPECT_FALSE(edited.get());
  EXPECT_FALSE(target->incoming_routes && !target->incoming_routes->empty());
}

}  // namespace
