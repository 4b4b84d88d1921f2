/*
 * Exercises the base widget class directly: value clamping, labels, child lookup, weak pointers,
 * paste, drops and the data a widget creates on demand. Small subclasses supply the type id and
 * record virtual calls, so a test can tell a call through an override from a direct write. The
 * fixture puts a new registry into g_widgetregistry before a test body and deletes it afterwards;
 * widgets must be created in between, since they take their ids from it. A loader that builds a
 * translation catalogue in memory serves the label test, and the last test covers the per-class
 * instance counters without any registry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <wx/translation.h>

#include "core/process_state.h"
#include "log_capture.h"
#include "widgets/instance_counted.h"
#include "widgets/value_ramp.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace {

// Takes the type id as an argument because base behaviour depends on it: set_label translates for
// some types and not for others, and paste compares the types of the two widgets.
class typed_widget : public zvr_widget {
 public:
  explicit typed_widget(int type = 22) : type_(type) {}
  int32_t get_type_id() const override { return type_; }

 private:
  int type_;
};

// Records what reaches its overridable slots.
class recording_widget : public typed_widget {
 public:
  using typed_widget::typed_widget;
  // Records the raw argument before the base clamps it, then forwards it, so a test can check both
  // the call and the stored value.
  void setValue(float v) override {
    set_calls.push_back(v);
    zvr_widget::setValue(v);
  }
  // Returns true to report the files as taken; a base widget without a delegate returns false.
  bool drop_files(const std::set<wxString>& files) override {
    dropped = files;
    return true;
  }
  std::vector<float> set_calls;
  std::set<wxString> dropped;
};

// A new registry per test makes ids start at 0 again, which the tests that expect id 0 or 42 rely
// on.
class WidgetBaseTest : public ::testing::Test {
 protected:
  void SetUp() override { g_widgetregistry = new zvr_widgetregistry; }
  // Widgets local to a test body are already destroyed here, so they leave while their registry
  // still exists. The touched map is shared by all widgets and outlives the registry, hence the
  // separate clear.
  void TearDown() override {
    delete g_widgetregistry;
    zvr_widget::touched_widgets().clear();
  }
};

TEST_F(WidgetBaseTest, NewWidgetDefaults) {
  typed_widget w;
  EXPECT_FLOAT_EQ(w.box.x1, 0.0f);
  EXPECT_FLOAT_EQ(w.box.y1, 0.0f);
  EXPECT_FLOAT_EQ(w.box.x2, 1.0f);
  EXPECT_FLOAT_EQ(w.box.y2, 1.0f);
  EXPECT_EQ(w.value, 0.0);
  EXPECT_EQ(w.getDefaultValue(), 0.0f);
  EXPECT_EQ(w.child_index, -33);
  EXPECT_TRUE(w.enabled);
  EXPECT_TRUE(w.highlight_enabled);
  EXPECT_FALSE(w.get_flag());
  EXPECT_EQ(w.value_low, 0.0);
  EXPECT_EQ(w.value_high, 1.0);
  EXPECT_EQ(w.id, 0);
  EXPECT_FALSE(w.parent);
  EXPECT_FALSE(w.link);
  EXPECT_FALSE(w.has_conditions());
  EXPECT_FALSE(w.has_routes());
  EXPECT_FALSE(w.children);
  EXPECT_FALSE(w.value_ramp);
  EXPECT_FALSE(w.is_expanded());
  EXPECT_EQ(w.get_width(), 1.0f);
  EXPECT_EQ(w.get_height(), 1.0f);
  // The setters must move one edge and leave the others: the width becomes 5 - 1 = 4 and the
  // height 10 - 2 = 8, where the box alone would give 3 and 6.
  w.set_box(1, 2, 4, 8);
  w.set_x2(5);
  w.set_y2(10);
  EXPECT_EQ(w.get_width(), 4.0f);
  EXPECT_EQ(w.get_height(), 8.0f);
}

// Values outside 0 to 1 end at the nearer limit, infinities included. NaN has no nearer limit, so
// it is stored as 0 and logged once at debug level.
TEST_F(WidgetBaseTest, SetValueClampsAndReportsNaN) {
  struct row {
    float in;
    double stored;
  };
  const row rows[] = {{-0.5f, 0.0}, {2.0f, 1.0}, {0.25f, 0.25}, {0.0f, 0.0}, {1.0f, 1.0},
                      {-std::numeric_limits<float>::infinity(), 0.0},
                      {std::numeric_limits<float>::infinity(), 1.0}};
  typed_widget w;
  for (const row& r : rows) {
    w.setValue(r.in);
    EXPECT_EQ(w.value, r.stored) << r.in;
    EXPECT_EQ(w.getValue(), static_cast<float>(r.stored));
  }
  zvr_test::log_capture log;
  // Starts from a nonzero value, so the 0.0 expected below shows that NaN is replaced and not
  // merely ignored.
  w.setValue(0.5f);
  w.setValue(std::nanf(""));
  EXPECT_EQ(w.value, 0.0);
  int nan_records = 0;
  for (const auto& rec : log.records())
    if (rec.text == "NaN in zvr_widget::setValue") {
      ++nan_records;
      EXPECT_EQ(rec.level, static_cast<wxLogLevel>(wxLOG_Debug));
      EXPECT_EQ(rec.function, "setValue");
    }
  EXPECT_EQ(nan_records, 1);
}

// A subclass that reacts to setValue must also hear of a reset, so the default has to arrive
// through the virtual call, exactly once.
TEST_F(WidgetBaseTest, ResetValueGoesThroughTheOverride) {
  recording_widget w;
  w.setDefaultValue(0.7f);
  w.resetValue();
  ASSERT_EQ(w.set_calls.size(), 1u);
  EXPECT_FLOAT_EQ(w.set_calls[0], 0.7f);
  EXPECT_FLOAT_EQ(w.getValue(), 0.7f);
}

TEST_F(WidgetBaseTest, AddressNameIsTheNameOrSixDigits) {
  std::vector<std::unique_ptr<typed_widget>> widgets;
  // Counts from 0 to 42 inclusive, which makes 43 widgets; the last one has id 42, and the vector
  // keeps the others alive meanwhile.
  for (int i = 0; i <= 42; ++i) widgets.push_back(std::make_unique<typed_widget>());
  typed_widget& w = *widgets.back();
  ASSERT_EQ(w.id, 42);
  EXPECT_EQ(w.get_address_name(), "000042");
  w.set_name("render");
  EXPECT_EQ(w.get_address_name(), "render");
  // Ids beyond six digits keep all of theirs (set by hand rather than with a million widgets).
  w.id = 1234567;
  // The name takes precedence over the id, so it has to go before the digits show again.
  w.name.clear();
  EXPECT_EQ(w.get_address_name(), "1234567");
  // Puts back the id that the registry gave out before the widget is destroyed and leaves the
  // registry.
  w.id = 42;
}

// The stored label is cut at its colon but the searched text is not: "gain" finds "Gain:50", while
// "Gain:50" finds nothing. The whole label must match, so "gai" fails and "Gains" is not taken for
// "gain".
TEST_F(WidgetBaseTest, FindChildComparesTheLabelBeforeTheColonInAnyCase) {
  typed_widget panel, gain(2), gains(2), other(2);
  panel.add_child("Gain:50", zvr_wptr<zvr_widget>(&gain));
  panel.add_child("Gains", zvr_wptr<zvr_widget>(&gains));
  EXPECT_EQ(panel.find_child("gain").get(), &gain);
  EXPECT_EQ(panel.find_child("GAINS").get(), &gains);
  EXPECT_FALSE(panel.find_child("Gain:50"));
  EXPECT_FALSE(panel.find_child("gai"));
  EXPECT_FALSE(other.find_child("gain"));  // no children at all
  // add_child links the child to its container and leaves `parent` alone.
  EXPECT_EQ(gain.get_link().get(), &panel);
  EXPECT_FALSE(gain.parent);
}

// Both labels equal "level" in any case, so the second child can be found only if the search
// passes over the first one after its deletion.
TEST_F(WidgetBaseTest, FindChildSkipsChildrenDeletedByTheirOwner) {
  typed_widget panel;
  auto first = std::make_unique<typed_widget>(2);
  typed_widget second(2);
  panel.add_child("level", zvr_wptr<zvr_widget>(first.get()));
  panel.add_child("Level", zvr_wptr<zvr_widget>(&second));
  first.reset();
  EXPECT_EQ(panel.find_child("level").get(), &second);
}

TEST_F(WidgetBaseTest, ParentAndLinkAreIndependentWeakPointers) {
  auto parent = std::make_unique<typed_widget>();
  typed_widget child;
  child.set_parent(zvr_wptr<zvr_widget>(parent.get()), 3);
  EXPECT_EQ(child.child_index, 3);
  // The argument is the same field that the call assigns, so the pointer must survive being set to
  // itself while the index goes from 3 to 4.
  child.set_parent(child.parent, 4);  // its own field
  EXPECT_EQ(child.parent.get(), parent.get());
  EXPECT_EQ(child.child_index, 4);
  child.set_link(child.link);
  parent.reset();
  EXPECT_FALSE(child.parent);
}

// A catalogue in memory: one translation, "Gain" -> "Verstaerkung".
class memory_catalogue_loader : public wxTranslationsLoader {
 public:
  wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString&) override {
    const std::string mo = build_mo({{"", "Content-Type: text/plain; charset=UTF-8\n"},
                                     {"Gain", "Verstaerkung"}});
    // The catalogue reads the buffer while it is created; a non-owning view suffices.
    return wxMsgCatalog::CreateFromData(wxScopedCharBuffer::CreateNonOwned(mo.data(), mo.size()),
                                        domain);
  }
  wxArrayString GetAvailableTranslations(const wxString&) const override {
    wxArrayString langs;
    langs.Add("de");
    return langs;
  }

 private:
  // Writes the low byte first whatever the host's byte order, so 28 becomes 1c 00 00 00.
  static void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  }
  // GNU .mo layout: header, original and translated tables, then the strings.
  static std::string build_mo(const std::vector<std::pair<std::string, std::string>>& entries) {
    const uint32_t n = static_cast<uint32_t>(entries.size());
    // The header is seven 32-bit words, 28 bytes, and a table row is two words, 8 bytes. With two
    // entries the translated table starts at 28 + 16 = 44 and the strings at 44 + 16 = 60.
    const uint32_t originals = 28, translations = originals + 8 * n;
    uint32_t strings_at = translations + 8 * n;
    std::string head, tables_o, tables_t, strings;
    put32(head, 0x950412de);
    put32(head, 0);
    put32(head, n);
    put32(head, originals);
    put32(head, translations);
    // A size of 0 declares that there is no hash table, so the offset after it is just the start
    // of the strings.
    put32(head, 0);
    put32(head, strings_at);
    for (const auto& e : entries) {
      // A row holds the length without the terminating zero, then the offset from the start of the
      // file. The offset must be taken before the string is appended; "Gain" then moves the next
      // one on by five bytes, its zero included.
      put32(tables_o, static_cast<uint32_t>(e.first.size()));
      put32(tables_o, strings_at + static_cast<uint32_t>(strings.size()));
      strings += e.first;
      strings.push_back('\0');
    }
    // Continues in the same string buffer, so the translations lie behind all the originals.
    for (const auto& e : entries) {
      put32(tables_t, static_cast<uint32_t>(e.second.size()));
      put32(tables_t, strings_at + static_cast<uint32_t>(strings.size()));
      strings += e.second;
      strings.push_back('\0');
    }
    // The parts must be joined in this order, because the offsets computed above assume it.
    return head + tables_o + tables_t + strings;
  }
};

TEST_F(WidgetBaseTest, LabelsAreTranslatedExceptForControlsThatShowValues) {
  // Ownership passes on: the loader belongs to the wxTranslations object, and that object to
  // wxWidgets once Set is called.
  auto* translations = new wxTranslations;
  translations->SetLoader(new memory_catalogue_loader);
  translations->SetLanguage("de");
  ASSERT_TRUE(translations->AddCatalog("internat"));
  wxTranslations::Set(translations);

  struct row {
    int type;
    const char* expected;
  };
  const row rows[] = {{22, "Verstaerkung"}, {5, "Verstaerkung"}, {1, "Gain"}, {2, "Gain"},
                      {11, "Gain"},         {20, "Gain"},        {37, "Gain"}};
  for (const row& r : rows) {
    typed_widget w(r.type);
    w.set_label("Gain");
    EXPECT_EQ(w.label, r.expected) << "type " << r.type;
  }
  typed_widget panel(22);
  panel.set_label("Not in the catalogue");
  EXPECT_EQ(panel.label, "Not in the catalogue");
  panel.set_label("");
  EXPECT_EQ(panel.label, "");
  // The translations are global; dropping them here keeps later tests untranslated.
  wxTranslations::Set(nullptr);
}

TEST_F(WidgetBaseTest, PasteTakesTheValueOnlyFromAnotherWidgetOfTheSameType) {
  recording_widget target(2), slider(2), button(1);
  slider.setValue(0.6f);
  button.setValue(0.9f);
  target.setValue(0.1f);
  // Forgets the call made by the set-up above, so the counts below cover the pastes alone.
  target.set_calls.clear();
  // A reference to the registry's own field: assigning to it changes what the widgets see as the
  // source.
  auto& copy_source = g_widgetregistry->copy_source;

  EXPECT_FALSE(target.take_dragged_value());  // no copy source
  // A widget is no source for itself, although its type matches.
  copy_source = zvr_wptr<zvr_widget>(&target);
  EXPECT_FALSE(target.accepts_dragged());
  EXPECT_FALSE(target.take_dragged_value());
  copy_source = zvr_wptr<zvr_widget>(&button);
  EXPECT_FALSE(target.take_dragged_value());
  EXPECT_TRUE(target.set_calls.empty());
  copy_source = zvr_wptr<zvr_widget>(&slider);
  EXPECT_TRUE(target.accepts_dragged());
  EXPECT_TRUE(target.take_dragged_value());
  EXPECT_FLOAT_EQ(target.getValue(), 0.6f);
  EXPECT_EQ(target.set_calls.size(), 1u);  // through the virtual slot
  EXPECT_TRUE(target.notify_hook());
}

TEST_F(WidgetBaseTest, DropFilesGoToTheDelegate) {
  typed_widget front;
  auto behind = std::make_unique<recording_widget>();
  const std::set<wxString> files{"/media/a.mov", "/media/b.png"};
  EXPECT_FALSE(front.drop_files(files));
  front.set_drop_delegate(zvr_wptr<zvr_widget>(behind.get()));
  EXPECT_TRUE(front.drop_files(files));
  EXPECT_EQ(behind->dropped, files);
  behind.reset();
  EXPECT_FALSE(front.drop_files(files));
}

TEST_F(WidgetBaseTest, ValueRampIsCreatedOnceAndEnlistsTheWidget) {
  typed_widget w;
  EXPECT_FALSE(g_widgetregistry->in_update_set(&w));
  t_value_ramp& ramp = w.get_value_ramp();
  EXPECT_EQ(ramp.mode, 0);
  EXPECT_EQ(ramp.target, 0.0);
  EXPECT_TRUE(g_widgetregistry->in_update_set(&w));
  ramp.mode = 3;
  // Compares addresses: a second call must hand back the same ramp with its mode, not a new one.
  EXPECT_EQ(&w.get_value_ramp(), &ramp);
  EXPECT_EQ(w.get_value_ramp().mode, 3);
}

TEST_F(WidgetBaseTest, RouteListsEnlistTheWidgetAndDetachForgetsTheRoute) {
  typed_widget w;
  // Without the route class only empty route pointers can be listed.
  w.attach_route(zvr_wptr<zvr_route>(), true);
  EXPECT_TRUE(w.has_routes());
  EXPECT_TRUE(g_widgetregistry->in_update_set(&w));
  w.detach_route(nullptr);
  EXPECT_FALSE(w.has_routes());
  EXPECT_TRUE(g_widgetregistry->in_update_set(&w));  // stays a member
}

TEST_F(WidgetBaseTest, ExpandEntersTheFrameTimeAndGoneWidgetsReadEmpty) {
  auto w = std::make_unique<typed_widget>();
  // Kept as the map key only; after the reset it is looked up but not dereferenced.
  const zvr_widget* address = w.get();
  set_frame_time(1500.75);
  w->expand();
  set_frame_time(2500.0);
  w->expand();
  auto& touched = zvr_widget::touched_widgets();
  ASSERT_EQ(touched.count(address), 1u);
  // The second expand overwrites the entry of the first instead of adding another.
  EXPECT_EQ(touched.at(address).time_ms, 2500);
  EXPECT_EQ(touched.at(address).widget.get(), w.get());
  w.reset();
  ASSERT_EQ(touched.count(address), 1u);  // the entry stays, its pointer empties
  EXPECT_FALSE(touched.at(address).widget);
  // The frame time is process-wide, so it goes back to 0 for the tests that follow.
  set_frame_time(0.0);
}

TEST_F(WidgetBaseTest, ConditionDataIsFreedTogether) {
  typed_widget w;
  w.conditions = std::make_unique<std::vector<t_condition_entry>>();
  w.conditions->push_back({1, zvr_wptr<zvr_widget>(&w), "value>0.5", true});
  EXPECT_TRUE(w.has_conditions());
  w.free_conditions();
  EXPECT_FALSE(w.conditions);
  EXPECT_FALSE(w.condition_regex);
  EXPECT_FALSE(w.condition_parser);
  EXPECT_FALSE(w.has_conditions());
}

TEST_F(WidgetBaseTest, DestructionLeavesChildrenAliveAndEmptiesPointers) {
  auto panel = std::make_unique<typed_widget>();
  typed_widget child;
  panel->add_child("child", zvr_wptr<zvr_widget>(&child));
  child.set_parent(zvr_wptr<zvr_widget>(panel.get()), 0);
  zvr_wptr<zvr_widget> p(panel.get());
  // Copied while the panel exists, to ask the registry for it afterwards.
  const zvr_widget_id freed = panel->id;
  panel.reset();
  EXPECT_FALSE(p);
  EXPECT_FALSE(child.parent);
  EXPECT_FALSE(child.get_link());
  EXPECT_TRUE(g_widgetregistry->get_widget(child.id));
  EXPECT_FALSE(g_widgetregistry->get_widget(freed));
}

// Passing the class itself as template argument gives it counters of its own, apart from those of
// counted_b.
class counted_a : public zvr_instancecounted<counted_a> {};
class counted_b : public zvr_instancecounted<counted_b> {
 public:
  // The base constructor has already run at this point, so the object counts itself and reads 1.
  counted_b() { alive_in_constructor = alive_count(); }
  int64_t alive_in_constructor = 0;
};

TEST(InstanceCounted, CountsPerClass) {
  // These totals keep growing for the whole process, so the test compares differences from here.
  const int64_t created = counted_a::created_count();
  const int64_t destroyed = counted_a::destroyed_count();
  {
    counted_a a1;
    counted_a a2(a1);
    counted_b b;
    EXPECT_EQ(b.alive_in_constructor, 1);
    EXPECT_EQ(counted_a::alive_count(), 2);
    EXPECT_EQ(counted_a::created_count(), created + 2);
    // Assignment creates no object, unlike the copy construction above, so the count stays at 2.
    a2 = a1;
    EXPECT_EQ(counted_a::alive_count(), 2);
  }
  EXPECT_EQ(counted_a::alive_count(), 0);
  EXPECT_EQ(counted_a::destroyed_count(), destroyed + 2);
  EXPECT_EQ(counted_b::alive_count(), 0);
}

}  // namespace
