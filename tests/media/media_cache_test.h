#pragma once
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/config.h"
#include "core/heapmanager.h"
#include "core/singleton.h"
#include "gl_test_window.h"
#include "media/globalmediacache.h"
#include "widgets/widget_registry.h"

namespace zvr_mtest {

// A real GL window, the settings held as the program holds them (live
// devices not opened), a folder of the test's own below the scratch folder,
// and, made by the fixture that needs them, the media cache and a widget
// registry. TearDown takes everything down with the window's context current.
class media_cache_test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // After the media kinds a fixture installs.
  void make_cache();
  void make_registry();

  zvr_config& cfg() { return **cfg_; }
  std::string path(const std::string& name) const { return dir_ + name; }

  SingletonAccessor<zvr_heapmanager> heap_;
  std::unique_ptr<zvr_test::gl_test_window> win_;
  std::unique_ptr<SingletonAccessor<zvr_config>> cfg_;
  std::unique_ptr<zvr_globalmediacache> cache_;
  std::unique_ptr<zvr_widgetregistry> registry_;
  std::string dir_;  // ends with '/'
};

}  // namespace zvr_mtest
