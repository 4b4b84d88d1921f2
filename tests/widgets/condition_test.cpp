// Before any toolkit header: the toolkit defines _UNICODE, which would switch
// the parser's header to wide strings that the installed library does not have.
#include <muParser.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "log_capture.h"
#include "test_environment.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace {

class plain_widget : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 22; }
};

// Records the child indices it is notified with, as a playlist cell or a clip's owner would.
class listener : public plain_widget {
 public:
  void child_changed(float index, float value, float extra, float kind) override {
    indices.push_back(static_cast<int>(index));
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(extra, 0.0f);
    EXPECT_EQ(kind, 0.0f);  // the kind of a press
    if (on_notify) on_notify();
  }
  std::vector<int> indices;
  std::function<void()> on_notify;
};

int error_reports(const zvr_test::log_capture& log) {
  int n = 0;
  for (const auto& r : log.records())
    n += r.text.rfind("error in zvr_widget::evaluate_conditional_callback: ", 0) == 0 &&
         r.level == static_cast<wxLogLevel>(wxLOG_Error);
  return n;
}

class ConditionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zvr_test::remove_config_files();
    cfg = Singleton<zvr_config>::request();
    g_widgetregistry = new zvr_widgetregistry;
    w = std::make_unique<plain_widget>();
    target = std::make_unique<listener>();
  }
  void TearDown() override {
    w.reset();
    target.reset();
    delete g_widgetregistry;
    set_frame_time(0.0);
    Singleton<zvr_config>::release();
    zvr_test::remove_config_files();
  }
  static void frame(double time_ms) {
    set_frame_time(time_ms);
    g_widgetregistry->process_frame();
  }
  void add(const wxString& text, int32_t index, bool once = false) {
    w->compile_condition(text, zvr_wptr<zvr_widget>(target.get()), index, once);
  }

  zvr_config* cfg = nullptr;
  std::unique_ptr<plain_widget> w;
  std::unique_ptr<listener> target;
};

TEST_F(ConditionTest, OperatorsSplitLeftmostLongest) {
  struct {
    const char* text;
    double value;
    bool fires;
    const char* why;
  } cases[] = {
      {"value>=0.5", 0.5, true, ">= taken whole, equality"},
      {"value>=0.5", 0.6, true, ">= on the strict relation"},
      {"value>=0.5", 0.4, false, ">= below"},
      {"value<=0.5", 0.5, true, "<= taken whole"},
      {"value<=0.5", 0.6, false, "<= above"},
      {"value==0.5", 0.5, true, "== on equality"},
      {"value==0.5", 0.5 + 1e-12, false, "== within double epsilon only"},
      {"value>0.5", 0.5, false, "> is strict"},
      {"value<0.5", 0.4, true, "<"},
      {"0.5 <= value", 0.5, true, "spaces belong to the sides"},
      {"value=0.5", 0.5, false, "a single equals sign is no operator"},
      {"value >= 0.2 > 0", 0.3, true, "split at the last operator: (value >= 0.2) > 0"},
      {"value >= 0.2 > 0", 0.1, false, "the left side is a comparison of its own"},
  };
  zvr_test::log_capture log;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + ": " + c.why);
    w = std::make_unique<plain_widget>();
    target->indices.clear();
    add(c.text, 7);
    EXPECT_TRUE(g_widgetregistry->in_update_set(w.get()));
    w->value = c.value;
    frame(1000);
    EXPECT_EQ(target->indices, c.fires ? std::vector<int>{7} : std::vector<int>{});
  }
  EXPECT_EQ(error_reports(log), 0);
}

TEST_F(ConditionTest, ConditionFiresOnTheFrameAfterItBecomesTrue) {
  add("value>=0.5", 2, true);
  add("millis > 5000", 1);
  frame(4999.5);
  frame(5000.0);
  EXPECT_TRUE(target->indices.empty());
  w->setValue(0.5f);  // between frames, as an event would
  frame(5000.5);      // the double frame time: above 5000
  EXPECT_EQ(target->indices, (std::vector<int>{2, 1}));
  frame(5040);
  EXPECT_EQ(target->indices, (std::vector<int>{2, 1, 1}));  // the one-shot is gone
  ASSERT_TRUE(w->has_conditions());
  EXPECT_EQ(w->conditions->size(), 1u);
}

TEST_F(ConditionTest, OneShotsRestartTheWalk) {
  add("value>0.1", 1);        // standing: fires every frame it holds
  add("value>0.2", 2, true);  // fires and goes, then the walk starts again
  add("value>0.3", 3, true);
  w->setValue(0.5f);
  frame(1000);
  EXPECT_EQ(target->indices, (std::vector<int>{1, 2, 1, 3, 1}));
  target->indices.clear();
  frame(1040);
  EXPECT_EQ(target->indices, std::vector<int>{1});
}

TEST_F(ConditionTest, BadSidesAreReportedEveryFrame) {
  zvr_test::log_capture log;
  add("VALUE>0.5", 1);  // the pattern ignores case, the parser does not
  w->setValue(0.9f);
  frame(1000);
  frame(1040);
  EXPECT_EQ(error_reports(log), 2);
  EXPECT_TRUE(target->indices.empty());
}

TEST_F(ConditionTest, NotifiedTargetsMayChangeTheConditions) {
  add("value>0.5", 1);
  add("value>0.6", 2);
  w->setValue(0.9f);
  // The first notification compiles a third condition: it is tested in the same walk.
  target->on_notify = [&] {
    target->on_notify = nullptr;
    add("value>0.7", 3);
  };
  frame(1000);
  EXPECT_EQ(target->indices, (std::vector<int>{1, 2, 3}));

  // Freeing them during the walk ends it; the widget stays in the update set.
  target->indices.clear();
  target->on_notify = [&] { w->free_conditions(); };
  frame(1040);
  EXPECT_EQ(target->indices, std::vector<int>{1});
  EXPECT_FALSE(w->has_conditions());
  EXPECT_TRUE(g_widgetregistry->in_update_set(w.get()));
  target->on_notify = nullptr;
  add("value>0.5", 4);  // made anew
  frame(1080);
  EXPECT_EQ(target->indices, (std::vector<int>{1, 4}));
}

TEST_F(ConditionTest, OwnersMayDefineVariablesAfterCompiling) {
  double progress_as_ms = 50;
  add("value > 0.5", 1);
  frame(1000);  // the sides of the first condition are parsed now
  // As a clip does: compile, then bind its own time fields on the parser.
  add("progress_as_ms > 100", 2);
  w->condition_parser->DefineVar("progress_as_ms", &progress_as_ms);
  frame(1040);
  EXPECT_TRUE(target->indices.empty());
  progress_as_ms = 150;
  w->setValue(0.9f);
  frame(1080);
  EXPECT_EQ(target->indices, (std::vector<int>{1, 2}));
}

TEST_F(ConditionTest, OneShotWithoutTargetGoesSilently) {
  w->compile_condition("value>=0", zvr_wptr<zvr_widget>(), 1, true);
  frame(1000);
  EXPECT_FALSE(w->has_conditions());
  EXPECT_TRUE(w->conditions);  // the list stays, empty
}

}  // namespace
