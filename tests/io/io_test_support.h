#pragma once
// A device with plain "a/b" key texts, a small widget tree the resolver
// reaches under "/zvr/render/", and frames run the way the frame cycle runs
// them: the widgets' update (ramps), then the IO step.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "core/config.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "io/io_base.h"
#include "io/io_dispatch.h"
#include "widgets/value_ramp.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"
#include "widgets/widget_resolver_links.h"

namespace zvr_iotest {

class probe_device : public zvr_iobase {
 public:
  probe_device(const wxString& name, int32_t tag) : zvr_iobase(name, tag) {}
  // As the real devices: the constructor name in another case.
  wxString get_name() override { return device_name().Upper(); }
  wxString key_text(int32_t a, int32_t b) override {
    if (a == io_no_key || b == io_no_key) return "--/--";
    return wxString::Format("%d/%d", a, b);
  }
  void parse_key_text(const wxString& text, int32_t& a, int32_t& b) override {
    long x = 0, y = 0;
    a = b = io_no_key;
    if (text.BeforeFirst('/').ToLong(&x) && text.AfterFirst('/').ToLong(&y)) {
      a = static_cast<int32_t>(x);
      b = static_cast<int32_t>(y);
    }
  }
  bool send(int32_t a, int32_t b, float v) override {
    sent.push_back({a, b, v});
    return true;
  }
  struct t_sent {
    int32_t keyA, keyB;
    float value;
  };
  std::vector<t_sent> sent;
};

class node : public zvr_widget {
 public:
  explicit node(int32_t type) : type_(type) {}
  int32_t get_type_id() const override { return type_; }
  void child_changed(float index, float v, float, float kind) override {
    notifications.push_back({index, v, kind});
  }
  void setValue(float v) override {
    set_calls.push_back(v);
    zvr_widget::setValue(v);
  }
  struct t_note {
    float index, value, kind;
  };
  std::vector<t_note> notifications;
  std::vector<float> set_calls;

 private:
  int32_t type_;
};

struct t_line {
  int32_t keyA, keyB;
  const char* receiver;
  int32_t type;
  double delta = 0.0;
  double time = 0.0;
};

// A map section element holding the lines.
inline std::unique_ptr<TiXmlElement> map_of(const std::vector<t_line>& lines) {
  auto map = std::make_unique<TiXmlElement>("config0");
  for (const t_line& l : lines) {
    TiXmlElement e("iomapline");
    e.SetAttribute("keyA", l.keyA);
    e.SetAttribute("keyB", l.keyB);
    e.SetAttribute("receiver", l.receiver);
    e.SetDoubleAttribute("delta", l.delta);
    e.SetDoubleAttribute("time", l.time);
    e.SetAttribute("type", l.type);
    map->InsertEndChild(e);
  }
  return map;
}

// The renderer node with sliders (type 2) "opacity", "speed", "level" and
// buttons (type 1) "go", "stop" below it; a device "probe" (tag 3) with an
// empty stored map.
class io_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    cfg = Singleton<zvr_config>::request();
    cfg->set_int("/stability/", "lasterrcount", 0);
    registry = std::make_unique<zvr_widgetregistry>();
    g_widgetregistry = registry.get();
    render = std::make_unique<node>(22);
    for (const char* name : {"opacity", "speed", "level"}) add_child(name, 2);
    for (const char* name : {"go", "stop"}) add_child(name, 1);
    widget_resolver_links() = t_widget_resolver_links();
    widget_resolver_links().render = [this] { return zvr_wptr<zvr_widget>(render.get()); };
    set_frame_time(0.0);
    device = make_device("probe", io_tag_midi);
  }
  void TearDown() override {
    devices.clear();
    widget_resolver_links() = t_widget_resolver_links();
    children.clear();
    render.reset();
    registry.reset();
    g_widgetregistry = nullptr;
    set_frame_time(0.0);
    cfg->set_int("/stability/", "loglevel", 1);
    Singleton<zvr_config>::release();
  }

  probe_device* make_device(const wxString& name, int32_t tag) {
    cfg->remove_section("/" + name + "mappings/");
    devices.push_back(std::make_unique<probe_device>(name, tag));
    return devices.back().get();
  }
  node& child(const char* name) {
    for (const auto& c : children)
      if (c->label == name) return *c;
    throw std::runtime_error("no such child");
  }
  // One frame at time_ms: ramps move, then queued events are dispatched.
  void frame(double time_ms) {
    set_frame_time(time_ms);
    registry->process_frame();
    dispatch_io_devices();
  }

  zvr_config* cfg = nullptr;
  std::unique_ptr<zvr_widgetregistry> registry;
  std::unique_ptr<node> render;
  std::vector<std::unique_ptr<node>> children;
  std::vector<std::unique_ptr<probe_device>> devices;
  probe_device* device = nullptr;

 private:
  void add_child(const char* name, int32_t type) {
    children.push_back(std::make_unique<node>(type));
    render->add_child(name, zvr_wptr<zvr_widget>(children.back().get()));
  }
};

}  // namespace zvr_iotest
