#pragma once
// The settings dialogs built under the display and answered through the
// queued modal answers, with a store emptied of the sections they write.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "control_events.h"
#include "core/config.h"
#include "core/modal_answers.h"
#include "core/singleton.h"
#include "test_environment.h"
#include "ui/settings_dialog.h"

namespace zvr_ui_test {

// The store written to config.xml, then xmllint's answer to the attribute
// at section path and key ("/performance/", "framerate"); "" when missing.
inline std::string saved_key(const std::string& section, const std::string& key) {
  {
    SingletonAccessor<zvr_config> cfg;
    cfg->save();
  }
  std::string path = section;
  while (!path.empty() && path.back() == '/') path.pop_back();
  const std::string file = std::string(config_directory_path().utf8_str()) + "config.xml";
  const std::string command = "xmllint --xpath 'string(/ZorvanderConfiguration20/Configuration0" + path + "/@" +
                              key + ")' '" + file + "' 2>/dev/null";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
    pclose(pipe);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// A control changed as the operator changes it: the value, then its event.
using zvr_test::select;
using zvr_test::slide;
using zvr_test::toggle;

class settings_test : public ::testing::Test {
 protected:
  // The sections the test's dialog writes are emptied first.
  void start(std::initializer_list<const char*> sections) {
    ZVR_REQUIRE_DISPLAY();
    zvr_modal_answers::clear();
    cfg_ = Singleton<zvr_config>::request();
    for (const char* s : sections) cfg_->remove_section(s);
    cfg_->set_int("/zvrtest/", "touched", 1);  // empties the store's integer cache
  }
  void TearDown() override {
    zvr_settings_dialog::form_hook() = nullptr;
    zvr_modal_answers::clear();
    if (cfg_) Singleton<zvr_config>::release();
  }
  zvr_config* cfg_ = nullptr;
};

}  // namespace zvr_ui_test
