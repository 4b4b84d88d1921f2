/*
 * Sets up and takes down what the clip tests share: a GL window, settings, widget registry and
 * media cache, with an optional effect manager linked to the shipped packs. The registry and
 * effect manager are also published through global pointers.
 */
#include "clip_test_support.h"

#include <filesystem>

#include <wx/log.h>

#include "media/media_kinds.h"
#include "test_environment.h"

namespace zvr_ctest {

std::unique_ptr<zvr_effectmanager> make_shipped_effect_manager() {
  namespace fs = std::filesystem;
  const fs::path shipped = fs::path(zvr_test::build_resources_directory()) / "effects";
  if (!fs::exists(shipped / "Invert.fxpack") || !fs::exists(shipped / "0-No-Effect.fxpack")) return nullptr;
  const fs::path dir = fs::path(zvr_test::resources_directory()) / "effects";
  // Must come first, because creating the link throws when the name is taken. remove_all deletes
  // an earlier link itself and does not follow it, so the shipped packs stay.
  fs::remove_all(dir);
  fs::create_directories(dir.parent_path());
  fs::create_directory_symlink(shipped, dir);
  auto effects = std::make_unique<zvr_effectmanager>();
  effects->scan_effects();
  g_effectmanager = effects.get();
  return effects;
}

void clip_test::SetUp() {
  ZVR_REQUIRE_DISPLAY();
  win_ = std::make_unique<zvr_test::gl_test_window>(64, 64);
  ASSERT_TRUE(win_->ok());
  cfg_ = std::make_unique<SingletonAccessor<zvr_config>>();
  cfg().set_bool("/media/live/", "open", false);
  registry_ = std::make_unique<zvr_widgetregistry>();
  g_widgetregistry = registry_.get();
  cache_ = std::make_unique<zvr_globalmediacache>();
}

void clip_test::TearDown() {
  if (win_) win_->make_current();
  registry_.reset();
  g_widgetregistry = nullptr;
  cache_.reset();
  wxLog::FlushActive();
  media_kinds() = t_media_kinds();
  cfg_.reset();
  win_.reset();
  zvr_test::remove_config_files();
}

}  // namespace zvr_ctest
