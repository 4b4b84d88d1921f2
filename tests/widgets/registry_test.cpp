/*
 * Drives the global widget registry with probe widgets that write each call they receive to a
 * shared journal, so that the tests can compare the exact order of updates, draws, mouse events
 * and deletions. Widgets register themselves when constructed and unregister when destroyed, which
 * is why most tests only create and reset them. The fixture gives each test a new registry and
 * deletes it after the test's local widgets are gone. Failures are provoked by throwing from a
 * probe and are read back from the captured log.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "log_capture.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace {

// A widget that records what reaches it and can be told to fail.
class probe_widget : public zvr_widget {
 public:
  // The journal is borrowed and the destructor still writes to it, so a test must declare the
  // journal before its probes.
  explicit probe_widget(int type = 22, std::vector<std::string>* journal = nullptr, std::string tag = "")
      : type_(type), journal_(journal), tag_(std::move(tag)) {}
  // The hook runs before the journal entry, so whatever it queues or deletes happens while this
  // widget is still being destroyed.
  ~probe_widget() override {
    if (on_destroy) on_destroy();
    if (journal_) journal_->push_back("delete " + tag_);
  }
  int32_t get_type_id() const override { return type_; }
  // Counts and records before throwing, so a failed update still shows that the widget was
  // reached.
  void run_routes() override {
    ++updates;
    if (journal_) journal_->push_back("update " + tag_);
    if (throw_in_update) throw std::runtime_error("update failed");
  }
  void draw() override {
    if (journal_) journal_->push_back("draw " + tag_);
    if (throw_in_draw) throw std::runtime_error("draw failed");
  }
  // Journal first, then hook, then throw: if the hook deletes another widget, that deletion
  // appears after this event.
  void on_mouse(const t_widget_mouse_event& e) override {
    if (journal_) journal_->push_back(tag_ + " mouse " + std::to_string(e.kind));
    if (on_mouse_hook) on_mouse_hook(e);
    if (throw_in_mouse) throw std::runtime_error("mouse failed");
  }

  int updates = 0;
  bool throw_in_update = false;
  bool throw_in_draw = false;
  bool throw_in_mouse = false;
  std::function<void()> on_destroy;
  std::function<void(const t_widget_mouse_event&)> on_mouse_hook;

 private:
  int type_;
  std::vector<std::string>* journal_;
  std::string tag_;
};

// A 100 by 100 window with the pointer at (10, 10); kind 6 carries button 2, other kinds button 0.
t_widget_mouse_event mouse_event(int kind) {
  return t_widget_mouse_event{100, 100, 10, 10, 0, 0, 1, 1, kind, kind == 6 ? 2 : 0};
}

// Counts records whose whole text matches; a message that merely contains the text is not counted.
int count_of(const zvr_test::log_capture& log, const std::string& text) {
  int n = 0;
  for (const auto& r : log.records())
    if (r.text == text) ++n;
  return n;
}

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { g_widgetregistry = new zvr_widgetregistry; }
  void TearDown() override {
    delete g_widgetregistry;
    // The registry's destructor has to clear the global itself; nothing here assigns null to it.
    EXPECT_EQ(g_widgetregistry, nullptr);
  }
  zvr_widgetregistry& reg() { return *g_widgetregistry; }
};

TEST_F(RegistryTest, IdsAreDenseAndTheMostRecentlyFreedIsReusedFirst) {
  auto w0 = std::make_unique<probe_widget>();
  auto w1 = std::make_unique<probe_widget>();
  auto w2 = std::make_unique<probe_widget>();
  EXPECT_EQ(w0->id, 0);
  EXPECT_EQ(w1->id, 1);
  EXPECT_EQ(w2->id, 2);
  // Frees 1, then 2. The next widgets get 2 and 1, and only then is the new id 3 handed out.
  w1.reset();
  w2.reset();
  auto a = std::make_unique<probe_widget>();
  auto b = std::make_unique<probe_widget>();
  auto c = std::make_unique<probe_widget>();
  EXPECT_EQ(a->id, 2);
  EXPECT_EQ(b->id, 1);
  EXPECT_EQ(c->id, 3);
  EXPECT_EQ(reg().live_widget_count(), 4u);
  EXPECT_EQ(reg().get_widget(1).get(), b.get());
  // An id that was not handed out and a negative id both read empty instead of failing.
  EXPECT_FALSE(reg().get_widget(17));
  EXPECT_FALSE(reg().get_widget(-1));
}

TEST_F(RegistryTest, WidgetNeedsARegistry) {
  zvr_widgetregistry* saved = g_widgetregistry;
  g_widgetregistry = nullptr;
  EXPECT_THROW(probe_widget w, std::logic_error);
  // Put back so that TearDown deletes the registry made in SetUp.
  g_widgetregistry = saved;
}

TEST_F(RegistryTest, UnregisteringEmptiesEveryWeakPointer) {
  auto w = std::make_unique<probe_widget>();
  zvr_wptr<zvr_widget> p(w.get());
  zvr_wptr<zvr_widget> copy = p;
  reg().pressed_widget = p;
  reg().copy_source = p;
  // Four weak pointers refer to the widget by now, and none of them adds to the strong count.
  EXPECT_EQ(w->get_strong_count(), 1);
  w.reset();
  EXPECT_FALSE(p);
  EXPECT_FALSE(copy);
  EXPECT_FALSE(reg().pressed_widget);
  EXPECT_FALSE(reg().copy_source);
  EXPECT_THROW(p->getValue(), std::runtime_error);
}

// Constructing a widget empties active_widget, even if the new widget has nothing to do with the
// holder.
TEST_F(RegistryTest, RegisteringEndsTheCaptureUnlessRestored) {
  probe_widget holder;
  reg().active_widget = zvr_wptr<zvr_widget>(&holder);
  { probe_widget built; }
  EXPECT_FALSE(reg().active_widget);

  reg().active_widget = zvr_wptr<zvr_widget>(&holder);
  {
    // Declared before the new widget, so it is destroyed after it; the capture is restored at the
    // closing brace, once the construction and destruction of the other widget are over.
    zvr_widgetregistry_active_widget_restorer keep;
    probe_widget built;
    EXPECT_FALSE(reg().active_widget);
  }
  EXPECT_EQ(reg().active_widget.get(), &holder);
}

TEST_F(RegistryTest, UnregisteringTheActiveWidgetWarnsOnceAndEndsTheCapture) {
  zvr_test::log_capture log;
  auto active = std::make_unique<probe_widget>();
  auto target = std::make_unique<probe_widget>();
  // Set after both widgets exist, since constructing the second would have emptied it again.
  reg().active_widget = zvr_wptr<zvr_widget>(active.get());
  reg().drop_target = zvr_wptr<zvr_widget>(target.get());
  active.reset();
  EXPECT_FALSE(reg().active_widget);
  target.reset();
  EXPECT_FALSE(reg().drop_target);
  // Deleting the drop target adds no second warning, because the capture had already ended with
  // the first deletion.
  EXPECT_EQ(count_of(log, "WARN DELETE WIDGET WHILE WIDGET ACTIVE!"), 1);
  for (const auto& r : log.records()) {
    if (r.text == "WARN DELETE WIDGET WHILE WIDGET ACTIVE!") {
      EXPECT_EQ(r.level, static_cast<wxLogLevel>(wxLOG_Debug));
      EXPECT_EQ(r.function, "unregister_widget");
    }
  }
}

TEST_F(RegistryTest, RootListKeepsOneEntryPerWidgetInDrawingOrder) {
  std::vector<std::string> journal;
  auto* a = new probe_widget(22, &journal, "a");
  auto* b = new probe_widget(22, &journal, "b");
  auto* c = new probe_widget(22, &journal, "c");
  a->register_root();
  b->register_root();
  c->register_root();
  c->register_root();  // already last: unchanged
  a->register_root();  // from the front to the end
  ASSERT_EQ(reg().root_list().size(), 3u);
  EXPECT_EQ(reg().root_list()[0].get(), b);
  EXPECT_EQ(reg().root_list()[1].get(), c);
  EXPECT_EQ(reg().root_list()[2].get(), a);

  reg().process_frame();
  EXPECT_EQ(journal, (std::vector<std::string>{"draw b", "draw c", "draw a"}));

  delete c;  // unregistering leaves the root list
  ASSERT_EQ(reg().root_list().size(), 2u);
  // Takes the widget off the list without deleting it, so the test still has to delete it below.
  reg().remove_root(a);
  ASSERT_EQ(reg().root_list().size(), 1u);
  EXPECT_EQ(reg().root_list()[0].get(), b);
  delete a;
  delete b;
}

// The queue is worked from its end: first, then second, whose destructor adds companion, then
// companion, and last the earlier entry for first, which is empty by now. No draw of first is
// recorded although it is a root, so the queue is emptied before the drawing.
TEST_F(RegistryTest, DeletionQueueDeletesOnceLastInFirstOutAndFollowsDestructorsQueue) {
  std::vector<std::string> journal;
  auto* first = new probe_widget(22, &journal, "first");
  auto* second = new probe_widget(22, &journal, "second");
  auto* companion = new probe_widget(57, &journal, "companion");
  // A destructor that queues another widget, as a widget queues its routes.
  second->on_destroy = [companion] { g_widgetregistry->delete_later(zvr_wptr<zvr_widget>(companion)); };
  first->register_root();
  reg().delete_later(zvr_wptr<zvr_widget>(first));
  reg().delete_later(zvr_wptr<zvr_widget>(second));
  reg().delete_later(zvr_wptr<zvr_widget>(first));  // twice: the second entry reads empty
  reg().process_frame();
  EXPECT_EQ(journal, (std::vector<std::string>{"delete first", "delete second", "delete companion"}));
  EXPECT_EQ(reg().live_widget_count(), 0u);
  EXPECT_TRUE(reg().root_list().empty());
}

TEST_F(RegistryTest, FailingUpdatesAndDrawsAreReportedAndThePassGoesOn) {
  zvr_test::log_capture log;
  std::vector<std::string> journal;
  probe_widget a(22, &journal, "a"), b(22, &journal, "b"), c(22, &journal, "c");
  for (probe_widget* w : {&a, &b, &c}) {
    reg().add_to_update_set(zvr_wptr<zvr_widget>(w));
    w->register_root();
  }
  reg().add_to_update_set(zvr_wptr<zvr_widget>(&b));  // no second membership
  b.throw_in_update = true;
  b.throw_in_draw = true;
  // Two frames show that a widget that throws keeps its place in the update set and the root list
  // and is tried again in the next frame.
  for (int frame = 0; frame < 2; ++frame) reg().process_frame();
  EXPECT_EQ(a.updates, 2);
  // Two and not four: adding the widget a second time did not make it run twice per frame.
  EXPECT_EQ(b.updates, 2);
  EXPECT_EQ(c.updates, 2);
  EXPECT_EQ(count_of(log, "exception at zvr_widgetreg 254"), 2);
  EXPECT_EQ(count_of(log, "exception at zvr_widgetreg 274"), 2);
  int draws_of_c = 0;
  for (const auto& j : journal) draws_of_c += j == "draw c";
  EXPECT_EQ(draws_of_c, 2);
  for (const auto& r : log.records()) {
    if (r.text.rfind("exception at zvr_widgetreg", 0) == 0) {
      EXPECT_EQ(r.level, static_cast<wxLogLevel>(wxLOG_Status));
    }
  }
  // Roots are taken off the list before the registry goes.
  for (probe_widget* w : {&a, &b, &c}) reg().remove_root(w);
}

// A member that deletes another member and enlists a new one during its update.
class meddling_widget : public probe_widget {
 public:
  // The base call comes first, so the update is counted before the hook changes the set.
  void run_routes() override {
    probe_widget::run_routes();
    if (during_update) during_update();
  }
  std::function<void()> during_update;
};

TEST_F(RegistryTest, UpdatesMayAddAndRemoveMembersDuringThePass) {
  auto meddler = std::make_unique<meddling_widget>();
  // Victims on both sides of the meddler in address order.
  std::vector<std::unique_ptr<probe_widget>> victims;
  for (int i = 0; i < 6; ++i) victims.push_back(std::make_unique<probe_widget>());
  auto late = std::make_unique<probe_widget>();
  reg().add_to_update_set(zvr_wptr<zvr_widget>(meddler.get()));
  for (auto& v : victims) reg().add_to_update_set(zvr_wptr<zvr_widget>(v.get()));
  meddler->during_update = [&] {
    // Deletes members that the running pass has already visited as well as ones it has yet to
    // reach; the pass must not touch either again.
    for (auto& v : victims) v.reset();
    reg().add_to_update_set(zvr_wptr<zvr_widget>(late.get()));
  };
  reg().process_frame();
  EXPECT_EQ(meddler->updates, 1);
  EXPECT_TRUE(reg().in_update_set(late.get()));
  // The newcomer runs in this pass when it sorts after the meddler.
  EXPECT_EQ(late->updates, meddler.get() < late.get() ? 1 : 0);
  // Without the hook the second frame leaves the set alone, so each remaining member gains exactly
  // one update.
  meddler->during_update = nullptr;
  reg().process_frame();
  EXPECT_EQ(meddler->updates, 2);
  EXPECT_EQ(late->updates, meddler.get() < late.get() ? 2 : 1);
}

// Kinds 0 and 6 are presses: the other widgets first get kind 5, here in order of creation, and
// the target gets its event last. Kind 1, a release, is sent to the target alone.
TEST_F(RegistryTest, PressesGoElsewhereFirstReleasesOnlyToTheTarget) {
  std::vector<std::string> journal;
  probe_widget a(22, &journal, "a"), b(22, &journal, "b"), c(22, &journal, "c");
  reg().deliver_mouse_event(zvr_wptr<zvr_widget>(&b), mouse_event(0));
  EXPECT_EQ(journal, (std::vector<std::string>{"a mouse 5", "c mouse 5", "b mouse 0"}));
  journal.clear();
  reg().deliver_mouse_event(zvr_wptr<zvr_widget>(&c), mouse_event(6));
  EXPECT_EQ(journal, (std::vector<std::string>{"a mouse 5", "b mouse 5", "c mouse 6"}));
  journal.clear();
  reg().deliver_mouse_event(zvr_wptr<zvr_widget>(&b), mouse_event(1));
  EXPECT_EQ(journal, (std::vector<std::string>{"b mouse 1"}));
}

TEST_F(RegistryTest, MouseFailuresAreReported) {
  zvr_test::log_capture log;
  std::vector<std::string> journal;
  probe_widget a(22, &journal, "a"), b(22, &journal, "b"), c(22, &journal, "c");
  a.throw_in_mouse = true;
  b.throw_in_mouse = true;
  reg().deliver_mouse_event(zvr_wptr<zvr_widget>(&b), mouse_event(0));
  // The throw from a stops neither the broadcast to c nor the press for b.
  EXPECT_EQ(journal, (std::vector<std::string>{"a mouse 5", "c mouse 5", "b mouse 0"}));
  EXPECT_EQ(count_of(log, "exception at zvr_widgetreg 323"), 1);
  EXPECT_EQ(count_of(log, "exception at zvr_widgetreg 334"), 1);
  // An empty target ends in the same report as a target that throws. This is a release, so there
  // is no broadcast and the other count stays at one.
  reg().deliver_mouse_event(zvr_wptr<zvr_widget>(), mouse_event(1));
  EXPECT_EQ(count_of(log, "exception at zvr_widgetreg 334"), 2);
}

// The broadcast has to cope with listeners that delete widgets still waiting for their turn: a
// removes b before b is reached, and d after it still hears of the press.
TEST_F(RegistryTest, PressBroadcastSkipsWidgetsDeletedOnTheWay) {
  std::vector<std::string> journal;
  probe_widget a(22, &journal, "a");
  auto b = std::make_unique<probe_widget>(22, &journal, "b");
  probe_widget c(22, &journal, "c");
  auto d = std::make_unique<probe_widget>(22, &journal, "d");
  // a closes b when a press happens elsewhere, as a drop-down replaces its rows.
  a.on_mouse_hook = [&](const t_widget_mouse_event& e) {
    if (e.kind == 5) b.reset();
  };
  c.on_mouse_hook = [&](const t_widget_mouse_event& e) {
    if (e.kind == 5) d.reset();
  };
  reg().deliver_mouse_event(zvr_wptr<zvr_widget>(&c), mouse_event(0));
  EXPECT_EQ(journal, (std::vector<std::string>{"a mouse 5", "delete b", "d mouse 5", "c mouse 0"}));
  journal.clear();
  // Now c listens and removes d, which therefore gets no event. The hook of a does nothing, as a
  // is the target and receives kind 0.
  reg().deliver_mouse_event(zvr_wptr<zvr_widget>(&a), mouse_event(0));
  EXPECT_EQ(journal, (std::vector<std::string>{"c mouse 5", "delete d", "a mouse 0"}));
}

TEST_F(RegistryTest, NamesFindTheLastWidgetNamedAndReadEmptyWhenItGoes) {
  auto first = std::make_unique<probe_widget>();
  auto second = std::make_unique<probe_widget>();
  first->set_name("/zvr/render");
  EXPECT_EQ(reg().find_by_name("/zvr/render").get(), first.get());
  EXPECT_FALSE(reg().find_by_name("/zvr/Render"));  // case-sensitive
  second->set_name("/zvr/render");
  EXPECT_EQ(reg().find_by_name("/zvr/render").get(), second.get());
  // The argument refers to the very string being assigned, so set_name must not lose the text
  // while storing it.
  second->set_name(second->name);  // its own field
  second->set_name("render2");
  // Renaming leaves the old entry in place, so both names lead to the same widget.
  EXPECT_EQ(reg().find_by_name("/zvr/render").get(), second.get());
  EXPECT_EQ(reg().find_by_name("render2").get(), second.get());
  second.reset();
  // The lookup does not fall back to the first widget, though that one was given the same name and
  // is still alive.
  EXPECT_FALSE(reg().find_by_name("/zvr/render"));
  EXPECT_FALSE(reg().find_by_name("render2"));
  EXPECT_FALSE(reg().find_by_name("nobody"));
}

// Widgets loaded from different sources can share a saved id; the offset separates them, as with
// id 12 at 5000 and at 7000.
TEST_F(RegistryTest, LoadedWidgetsAreKeptApartByOffsetAndReadEmptyWhenGone) {
  auto a = std::make_unique<probe_widget>();
  auto b = std::make_unique<probe_widget>();
  reg().map_loaded_widget(a.get(), 12, 5000);
  reg().map_loaded_widget(b.get(), 12, 7000);
  EXPECT_EQ(reg().find_loaded_widget(12, 5000).get(), a.get());
  EXPECT_EQ(reg().find_loaded_widget(12, 7000).get(), b.get());
  EXPECT_FALSE(reg().find_loaded_widget(13, 5000));
  // Same key, saved id + offset + 1000000: the later mapping replaces the earlier.
  reg().map_loaded_widget(b.get(), 13, 4999);
  // 12 + 5000 and 13 + 4999 both give 5012, hence the key 1005012, which now leads to b.
  EXPECT_EQ(reg().find_loaded_widget(12, 5000).get(), b.get());
  // Extreme offsets wrap around instead of overflowing.
  reg().map_loaded_widget(a.get(), INT32_MAX, INT32_MAX);
  // In 32 bits the two maxima add up to -2, so the key is 999998, clear of the other keys used
  // here.
  EXPECT_EQ(reg().find_loaded_widget(INT32_MAX, INT32_MAX).get(), a.get());
  b.reset();
  EXPECT_FALSE(reg().find_loaded_widget(12, 7000));
  // Both keys led to b. The widget a, replaced under this one, does not come back.
  EXPECT_FALSE(reg().find_loaded_widget(12, 5000));
}

TEST_F(RegistryTest, ClearDeletesRootsAndQueuedWidgetsOnly) {
  std::vector<std::string> journal;
  auto* root = new probe_widget(22, &journal, "root");
  auto* queued = new probe_widget(22, &journal, "queued");
  // On the stack and neither root nor queued, so clear() must leave it alone; deleting it would be
  // an error.
  probe_widget kept(22, &journal, "kept");
  root->register_root();
  reg().delete_later(zvr_wptr<zvr_widget>(queued));
  reg().active_widget = zvr_wptr<zvr_widget>(&kept);
  reg().drop_target = zvr_wptr<zvr_widget>(&kept);
  reg().clear();
  EXPECT_EQ(journal, (std::vector<std::string>{"delete root", "delete queued"}));
  // The capture and the drop target are emptied even though the widget they pointed to lives on.
  EXPECT_FALSE(reg().active_widget);
  EXPECT_FALSE(reg().drop_target);
  EXPECT_EQ(reg().live_widget_count(), 1u);
}

TEST_F(RegistryTest, WidgetsOutlivingTheRegistryDoNotReachIt) {
  auto survivor = std::make_unique<probe_widget>();
  zvr_wptr<zvr_widget> p(survivor.get());
  delete g_widgetregistry;
  EXPECT_EQ(g_widgetregistry, nullptr);
  // Deleting the registry neither destroys a widget that is not a root nor empties the pointers to
  // it.
  EXPECT_TRUE(p);
  survivor.reset();  // no registry to unregister from: the pointers still clear
  EXPECT_FALSE(p);
  // TearDown expects a registry to delete.
  g_widgetregistry = new zvr_widgetregistry;
}

}  // namespace
