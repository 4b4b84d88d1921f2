// The layer count: the configured value bounded by the varying floats the GL
// offers (one vec4 per slot), computed once and kept.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/config.h"
#include "core/singleton.h"
#include "gl_test_window.h"
#include "log_capture.h"
#include "show/layer_count.h"
#include "test_environment.h"

namespace {

int faked_varying_floats = 0;
int fake_query() { return faked_varying_floats; }

class LayerCount : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_layer_count_cache_for_tests();
    set_max_varying_floats_query_for_tests(&fake_query);
  }
  void TearDown() override {
    set_max_varying_floats_query_for_tests(nullptr);
    reset_layer_count_cache_for_tests();
    cfg_.reset();
    zvr_test::remove_config_files();
  }
  void configure(int layers) { (*cfg_)->set_int("/windows/misc/", "layer_count", layers); }

  // Held by pointer so that TearDown can release the settings before their files are removed.
  std::unique_ptr<SingletonAccessor<zvr_config>> cfg_ = std::make_unique<SingletonAccessor<zvr_config>>();
};

const char* const k_reduced = "P002: Hardware limits the configured amount of layers, reduced number of layers to ";

TEST_F(LayerCount, ConfiguredValueBoundedByVaryingFloats) {
  struct t_case {
    int configured, varying_floats;
    uint32_t expected;
    bool reduced;  // the P002 line is written
    bool invalid;  // the note on an unusable setting is written
    const char* why;
  };
  // The bound applies only when the query gives fewer than 4 * configured floats: 12 slots need
  // 48, 47 are there, so 47 / 4 = 11. 20 slots need exactly 80 and pass. The last row needs
  // 4000000000, beyond a 32-bit int's 2147483647; wrapped to a negative number, it would seem to
  // fit.
  const t_case cases[] = {
      {8, 60, 8, false, false, "60 is not below 32"},
      {32, 64, 16, true, false, "64 / 4"},
      {20, 80, 20, false, false, "the bound is a strict comparison"},
      {12, 47, 11, true, false, "47 / 4 truncated"},
      {8, 0, 0, true, false, "a query that writes nothing leaves no slot"},
      {0, 128, 1, false, true, "zero slots is not a working setting"},
      {-5, 128, 1, false, true, "negative would be a huge unsigned bound"},
      {-40, 128, 1, false, true, "at or below -33 it would never count as computed"},
      {1000000000, 128, 32, true, false, "four times the setting must not wrap"},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.why);
    // Without this the later rows would get the first row's 8.
    reset_layer_count_cache_for_tests();
    configure(c.configured);
    faked_varying_floats = c.varying_floats;
    zvr_test::log_capture log;
    EXPECT_EQ(get_layer_count(), c.expected);
    bool reduced_line = false;
    // Whole lines are compared, not parts: a search for the line ending in 1 would also accept 11
    // or 16.
    for (const zvr_test::log_record& r : log.records())
      if (r.text == k_reduced + std::to_string(c.expected)) reduced_line = true;
    EXPECT_EQ(reduced_line, c.reduced);
    EXPECT_EQ(log.contains("is not valid, using 1 layer"), c.invalid);
  }
}

TEST_F(LayerCount, FirstResultKeptForTheRun) {
  configure(6);
  faked_varying_floats = 128;
  EXPECT_EQ(get_layer_count(), 6u);
  configure(3);
  // Computed again, 3 slots would need 12 floats; with 4 there the result would be 1, and the P002
  // line would be written.
  faked_varying_floats = 4;
  zvr_test::log_capture log;
  EXPECT_EQ(get_layer_count(), 6u);
  EXPECT_TRUE(log.records().empty());
}

TEST_F(LayerCount, MissingSettingIsWrittenWithDefaultEight) {
  // Each test starts from a store without config.xml.
  faked_varying_floats = 128;
  EXPECT_EQ(get_layer_count(), 8u);
  // The fallback -1 would come back if get_layer_count had used 8 without storing it.
  EXPECT_EQ((*cfg_)->get_int("/windows/misc/", "layer_count", -1), 8);
}

// The real query under Mesa: the default fits any GL 2 implementation (at least 32 floats).
TEST_F(LayerCount, RealQueryOnTheCurrentContext) {
  ZVR_REQUIRE_DISPLAY();
  // SetUp installed the fake; nullptr brings back the real query, which needs the context of win
  // to be current.
  set_max_varying_floats_query_for_tests(nullptr);
  zvr_test::gl_test_window win(16, 16);
  ASSERT_TRUE(win.ok());
  GLint m = 0;
  glGetIntegerv(GL_MAX_VARYING_FLOATS, &m);
  ASSERT_GE(m, 32);
  configure(8);
  EXPECT_EQ(get_layer_count(), 8u);
  reset_layer_count_cache_for_tests();
  // This needs more than m floats whatever the remainder of m / 4, so the bound applies: m = 128
  // gives 35 slots, 140 floats, and a result of 32.
  configure(m / 4 + 3);
  EXPECT_EQ(get_layer_count(), static_cast<uint32_t>(m / 4));
}

}  // namespace
