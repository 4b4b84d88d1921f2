#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "core/config.h"
#include "core/singleton.h"
#include "gl_test_window.h"
#include "test_environment.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace zvr_ctest {

// One child_changed call as a parent saw it.
struct t_notice {
  int index;
  float value;
  float extra;
  int kind;
};

// A parent that records what its children report.
class recording_parent : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 22; }
  void child_changed(float index, float value, float extra, float kind) override {
    notices.push_back({static_cast<int>(index), value, extra, static_cast<int>(kind)});
  }
  std::vector<int> kinds() const {
    std::vector<int> k;
    for (const t_notice& n : notices) k.push_back(n.kind);
    return k;
  }
  std::vector<t_notice> notices;
};

// A widget of any type id, for drops and hover targets.
class typed_widget : public zvr_widget {
 public:
  explicit typed_widget(int type) : type_(type) {}
  int32_t get_type_id() const override { return type_; }

 private:
  int type_;
};

inline zvr_wptr<zvr_widget> wp(zvr_widget* w) { return zvr_wptr<zvr_widget>(w); }

// A mouse event at window pixel (x, y) for a widget on the screen rectangle r.
inline t_widget_mouse_event mouse(int kind, int x = 0, int y = 0, std::array<float, 4> r = {0, 0, 100, 20}) {
  return t_widget_mouse_event{340, 200, x, y, r[0], r[1], r[2], r[3], kind, kind == 6 || kind == 7 ? 2 : 0};
}

// Saves through save_xml into a fresh root and prints what was added.
inline std::string saved_xml(zvr_widget& w) {
  TiXmlElement root("root");
  w.save_xml(&root);
  TiXmlPrinter printer;
  printer.SetStreamPrinting();
  root.Accept(&printer);
  return printer.CStr();
}

// The first child element of a printed root, parsed back.
inline std::unique_ptr<TiXmlDocument> parse(const std::string& text) {
  auto doc = std::make_unique<TiXmlDocument>();
  doc->Parse(text.c_str());
  return doc;
}

// Each test gets a registry of its own (made before any widget member of a
// fixture) and a clean settings store, held for the whole test as the
// program holds it.
class registry_test : public ::testing::Test {
 protected:
  registry_test();
  ~registry_test() override;
  // Both empty the process-wide pivot selection; TearDown also releases a forced Alt key.
  void SetUp() override;
  void TearDown() override;
  std::unique_ptr<SingletonAccessor<zvr_config>> settings;
};

// A real window with a 17-unit-wide projection like the main canvas: at 340
// pixels wide one unit is 20 pixels.
class gl_test : public registry_test {
 protected:
  static constexpr int width = 340, height = 200;
  void SetUp() override;
  void TearDown() override;
  // Clears and resets the model-view, as the frame handler does before the widget pass.
  void begin_frame();
  std::array<uint8_t, 4> pixel(int x, int y) const { return window->read_pixel(x, y); }
  std::unique_ptr<zvr_test::gl_test_window> window;
};

// Sets the settings value "/windows/misc/" "reverse_mousewheel".
void set_reverse_wheel(bool on);
void set_media_divisor(int divisor);

}  // namespace zvr_ctest

#include <wx/event.h>
#include "widgets/event_receivers.h"

namespace zvr_ctest {
// A key event as the canvas hands it on: kind 0 down, 1 up, 2 character.
zvr_wxkeyevent key(int kind, int code, bool shift = false);
// A wheel event with the rotation (one notch is 120).
wxMouseEvent wheel(int rotation, bool shift = false);
}  // namespace zvr_ctest
