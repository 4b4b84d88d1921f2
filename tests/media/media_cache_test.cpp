/*
 * Gives each test a GL window, configuration and scratch folder; the cache and widget registry
 * exist only once a test asks for them.
 */
#include "media_cache_test.h"

#include <filesystem>

#include <wx/log.h>

#include "media/media_kinds.h"
#include "test_environment.h"

namespace zvr_mtest {

void media_cache_test::SetUp() {
  ZVR_REQUIRE_DISPLAY();
  win_ = std::make_unique<zvr_test::gl_test_window>(32, 32);
  ASSERT_TRUE(win_->ok());
  cfg_ = std::make_unique<SingletonAccessor<zvr_config>>();
  // Set before make_cache, because the cache opens live devices as it starts.
  cfg().set_bool("/media/live/", "open", false);
  dir_ = zvr_test::scratch_directory() + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
  std::filesystem::create_directories(dir_);
}

void media_cache_test::make_cache() { cache_ = std::make_unique<zvr_globalmediacache>(); }

void media_cache_test::make_registry() {
  registry_ = std::make_unique<zvr_widgetregistry>();
  g_widgetregistry = registry_.get();
}

void media_cache_test::TearDown() {
  // GoogleTest runs TearDown even after SetUp skipped, when there may be no window.
  if (win_) win_->make_current();
  registry_.reset();
  g_widgetregistry = nullptr;
  // Its end empties the texture pool, so the window's context must still exist.
  cache_.reset();
  wxLog::FlushActive();  // loader threads' records, before the next test listens
  media_kinds() = t_media_kinds();
  cfg_.reset();
  win_.reset();
  zvr_test::remove_config_files();
}

}  // namespace zvr_mtest
