// The animation controller: pivots blended between their two stored states
// by the slider, the set's membership through "Set Selection" and its
// questions, a vanished member, and the "AnimationController" XML.
#include <tinyxml.h>

#include <memory>
#include <string>
#include <vector>

#include "core/modal_answers.h"
#include "keystone/animation_controller.h"
#include "keystone/keystone_element_list.h"
#include "keystone_fixture.h"
#include "widgets/widget_registry.h"

namespace {

using zvr_ktest::keystone_test;

class AnimationController : public keystone_test {
 protected:
  void SetUp() override {
    keystone_test::SetUp();
    // Selecting asks the toolkit for the keys held, which needs a display.
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    e = element();
    a = &pivot(*e, 0, 0);
    b = &pivot(*e, 1, 1);
    controller = std::make_unique<zvr_animationcontroller>();
  }
  void TearDown() override {
    controller.reset();
    e.reset();
    zvr_modal_answers::clear();
    keystone_test::TearDown();
  }
  void release(int id) { controller->child_changed(static_cast<float>(id), 0.0f, 0.0f, 1.0f); }
  void select(std::vector<zvr_keystone2pivot*> pivots) {
    std::vector<zvr_wptr<zvr_keystone2pivot>> list;
    for (zvr_keystone2pivot* p : pivots) list.emplace_back(p);
    zvr_keystone2pivot::set_selection(list);
  }
  // The two pivots from (0, 0) and (1, 2) as state 1 to (2, 4) and (3, 0) as state 2.
  void two_states() {
    select({a, b});
    release(zvr_animationcontroller::id_set_selection);
    a->transX = 0.0f, a->transY = 0.0f, a->colour[0] = 0.0f;
    b->transX = 1.0f, b->transY = 2.0f;
    release(zvr_animationcontroller::id_state_1);
    a->transX = 2.0f, a->transY = 4.0f, a->colour[0] = 1.0f;
    b->transX = 3.0f, b->transY = 0.0f;
    release(zvr_animationcontroller::id_state_2);
  }
  void slide(float v) {
    controller->position_slider.setValue(v);
    controller->run_routes();
  }

  std::shared_ptr<zvr_keystone2element> e;
  zvr_keystone2pivot* a = nullptr;
  zvr_keystone2pivot* b = nullptr;
  std::unique_ptr<zvr_animationcontroller> controller;
};

TEST_F(AnimationController, TheSliderBlendsTheMembersBetweenTheirStates) {
  ASSERT_EQ(g_widgetregistry->find_by_name("/zvr/keystone_io_animator").get(), &controller->position_slider);
  two_states();
  ASSERT_EQ(controller->members().size(), 2u);
  struct {
    float slider, ax, ay, bx, by, red;
  } cases[] = {{0.0f, 0, 0, 1, 2, 0}, {0.5f, 1, 2, 2, 1, 0.5f}, {1.0f, 2, 4, 3, 0, 1}, {0.25f, 0.5f, 1, 1.5f, 1.5f, 0.25f}};
  for (const auto& c : cases) {
    slide(c.slider);
    EXPECT_NEAR(a->transX, c.ax, 0.02f) << c.slider;
    EXPECT_NEAR(a->transY, c.ay, 0.02f) << c.slider;
    EXPECT_NEAR(b->transX, c.bx, 0.02f) << c.slider;
    EXPECT_NEAR(b->transY, c.by, 0.02f) << c.slider;
    EXPECT_NEAR(a->colour[0], c.red, 0.01f) << c.slider;
  }
  // A frame without a slider move leaves a pivot moved by hand alone.
  a->transX = 9.0f;
  controller->run_routes();
  EXPECT_FLOAT_EQ(a->transX, 9.0f);
}

TEST_F(AnimationController, TheFirstFrameCountsZeroAsAMoveAndAOneStateMemberStays) {
  select({a});
  release(zvr_animationcontroller::id_set_selection);
  a->transX = 0.3f;
  release(zvr_animationcontroller::id_state_1);
  a->transX = 0.9f;
  controller->run_routes();  // the slider at 0, the last applied value -1
  EXPECT_FLOAT_EQ(a->transX, 0.3f);
  slide(1.0f);
  EXPECT_FLOAT_EQ(a->transX, 0.3f) << "only state 0";
}

TEST_F(AnimationController, SetSelectionAsksBeforeChangingTheSet) {
  two_states();
  zvr_keystone2pivot& c = pivot(*e, 0, 1);
  select({&c});
  zvr_modal_answers::queue_result(wxID_NO);
  release(zvr_animationcontroller::id_set_selection);
  EXPECT_EQ(controller->members().size(), 2u);
  EXPECT_EQ(a->states.size(), 2u) << "No keeps the states";
  zvr_modal_answers::queue_result(wxID_YES);
  release(zvr_animationcontroller::id_set_selection);
  EXPECT_EQ(controller->members().size(), 3u) << "the old members stay, the selected one joins";
  EXPECT_TRUE(a->states.empty());
  // Nothing selected and Yes: the members stay as they are.
  zvr_keystone2pivot::set_selection({});
  zvr_modal_answers::queue_result(wxID_YES);
  zvr_modal_answers::queue_result(wxID_YES);
  release(zvr_animationcontroller::id_set_selection);
  EXPECT_EQ(controller->members().size(), 3u);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << "both questions were asked";
  // "Show" makes the members the pivot selection.
  release(zvr_animationcontroller::id_show);
  EXPECT_EQ(zvr_keystone2pivot::get_selection().size(), 3u);
  EXPECT_TRUE(b->is_selected());
}

TEST_F(AnimationController, SavedAndLoadedWithItsTitleCurveAndMembersAndAGoneMemberIsDropped) {
  two_states();
  controller->title.text = "sweep";
  controller->curve.set_points({{0.0, 1.0}, {1.0, 0.0}}, 0);
  TiXmlElement root("root");
  controller->save_xml(&root);
  const TiXmlElement* saved = root.FirstChildElement("AnimationController");
  ASSERT_NE(saved, nullptr);
  EXPECT_STREQ(saved->Attribute("animationtitle"), "sweep");
  EXPECT_NE(saved->FirstChildElement("SplineCurve"), nullptr);
  int refs = 0;
  for (const TiXmlElement* r = saved->FirstChildElement("AnimateableRef"); r; r = r->NextSiblingElement()) ++refs;
  EXPECT_EQ(refs, 2);

  // Loaded into a new controller whose pivots came back under their saved ids.
  auto loaded = std::make_unique<zvr_animationcontroller>();
  g_widgetregistry->map_loaded_widget(a, a->id, 7);
  g_widgetregistry->map_loaded_widget(b, b->id, 7);
  TiXmlElement with_junk(*saved);
  TiXmlElement junk("AnimateableRef");
  junk.SetAttribute("id", "not-a-number");
  with_junk.InsertEndChild(junk);
  TiXmlElement parent("root");
  parent.InsertEndChild(with_junk);
  loaded->load_xml(&parent, 7);
  EXPECT_EQ(loaded->title.text, "sweep");
  EXPECT_EQ(loaded->members().size(), 2u);
  EXPECT_EQ(a->states.size(), 2u) << "the pivots bring their own states";
  loaded->load_xml(&parent, 7);
  EXPECT_TRUE(a->states.empty()) << "a load clears the states of the members it had";
  EXPECT_EQ(loaded->members().size(), 2u);
  EXPECT_NEAR(loaded->curve.get_value(0.0).y, 1.0, 1e-3);

  // A member that goes leaves the set, and the next save names only the rest.
  e->create_pivots(true);
  EXPECT_TRUE(controller->members().empty());
  TiXmlElement again("root");
  controller->save_xml(&again);
  EXPECT_EQ(again.FirstChildElement("AnimationController")->FirstChildElement("AnimateableRef"), nullptr);
}

}  // namespace

// The set (and so its saved references) follows the element list, not the
// memory the pivots happen to lie at: two saves of one setup read alike.
TEST_F(AnimationController, MembersFollowTheirPlaceInTheElementListAndGridWhateverTheOrderTheyCameIn) {
  auto later = element();
  zvr_keystone_element_list list;
  list.add(later);
  list.add(e);
  controller->order_by(list);
  for (zvr_keystone2pivot* p : {b, &pivot(*later, 1, 0), a, &pivot(*later, 0, 1)}) controller->add_member(*p);
  controller->add_member(*a);  // no duplicate
  const std::vector<zvr_keystone2pivot*> expected{&pivot(*later, 0, 1), &pivot(*later, 1, 0), a, b};
  std::vector<zvr_keystone2pivot*> got;
  for (const auto& p : controller->members()) got.push_back(p.get());
  EXPECT_EQ(got, expected);
  TiXmlElement root("root");
  controller->save_xml(&root);
  std::vector<std::string> ids;
  for (const TiXmlElement* r = root.FirstChildElement("AnimationController")->FirstChildElement("AnimateableRef"); r;
       r = r->NextSiblingElement("AnimateableRef"))
    ids.emplace_back(r->Attribute("id"));
  std::vector<std::string> expected_ids;
  for (zvr_keystone2pivot* p : expected) expected_ids.emplace_back(p->get_address_name().utf8_str());
  EXPECT_EQ(ids, expected_ids);
  controller.reset();  // before the list its members lie in
  list.clear();
}
