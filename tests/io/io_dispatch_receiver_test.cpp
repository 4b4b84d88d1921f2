// Map lines keep their resolved receivers between events: a receiver that
// goes is never touched again, one made at the same address is found on the
// next event, and a map reloaded from inside an action is followed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "io_test_support.h"
#include "log_capture.h"

using namespace zvr_iotest;

namespace {

class IoDispatchReceiver : public io_fixture {
 protected:
  // A value widget at the address: named so, or a child of the renderer.
  std::unique_ptr<node> make_at(const std::string& address) {
    auto w = std::make_unique<node>(2);
    const std::string prefix = "/zvr/render/";
    if (address.rfind(prefix, 0) == 0) {
      render->add_child(address.substr(prefix.size()), zvr_wptr<zvr_widget>(w.get()));
    } else {
      w->set_name(address);
    }
    return w;
  }
  void send(float v, double t) {
    device->post_event(0, 1, v, io_mode_fix, io_tag_midi);
    frame(t);
  }
};

TEST_F(IoDispatchReceiver, AWidgetRemadeAtItsAddressIsFoundAndAGoneOneNeverTouched) {
  cfg->set_int("/stability/", "loglevel", 2);
  for (const char* address : {"/zvr/gen/level", "/zvr/render/doomed"}) {
    SCOPED_TRACE(address);
    device->apply_maplines(*map_of({{0, 1, address, 1}}));
    auto first = make_at(address);
    send(0.4f, 40.0);
    EXPECT_FLOAT_EQ(first->getValue(), 0.4f);
    first.reset();
    {
      zvr_test::log_capture log;
      send(0.5f, 80.0);  // under ASan a kept raw pointer would show here
      EXPECT_TRUE(log.contains(std::string("IO001: Cannot resolve widget: ") + address));
    }
    auto again = make_at(address);
    send(0.6f, 120.0);
    EXPECT_FLOAT_EQ(again->getValue(), 0.6f) << "found on the next event";
    EXPECT_EQ(again->set_calls.size(), 1u);
    again.reset();
    if (render->children) render->children->clear();
  }
}

TEST_F(IoDispatchReceiver, ShowAddressesFollowTheShowBetweenEvents) {
  device->apply_maplines(*map_of({{0, 1, "/zvr/render/level", 1}}));
  send(0.3f, 40.0);
  EXPECT_FLOAT_EQ(child("level").getValue(), 0.3f);
  // Another renderer with its own "level": the same address now means it.
  node other(22);
  node other_level(2);
  other.add_child("level", zvr_wptr<zvr_widget>(&other_level));
  widget_resolver_links().render = [&other] { return zvr_wptr<zvr_widget>(&other); };
  send(0.7f, 80.0);
  EXPECT_FLOAT_EQ(other_level.getValue(), 0.7f);
  EXPECT_FLOAT_EQ(child("level").getValue(), 0.3f);
  widget_resolver_links().render = [this] { return zvr_wptr<zvr_widget>(render.get()); };
}

// Reloads the device's map when its value is set.
class reloading_node : public node {
 public:
  reloading_node() : node(2) {}
  void setValue(float v) override {
    node::setValue(v);
    if (reload) std::exchange(reload, nullptr)();
  }
  std::function<void()> reload;
};

TEST_F(IoDispatchReceiver, AMapReloadedByAnActionIsFollowedLineByLine) {
  reloading_node reloader;
  reloader.set_name("/zvr/gen/reloader");
  device->apply_maplines(*map_of({{0, 1, "/zvr/gen/reloader", 1}, {0, 1, "/zvr/render/level", 1}}));
  // The first line's action leaves one line, to another receiver, at its index.
  reloader.reload = [this] { device->apply_maplines(*map_of({{0, 1, "/zvr/render/speed", 1}})); };
  send(0.8f, 40.0);
  EXPECT_FLOAT_EQ(reloader.getValue(), 0.8f);
  EXPECT_FLOAT_EQ(child("level").getValue(), 0.0f) << "the dropped line does not run";
  send(0.25f, 80.0);
  EXPECT_FLOAT_EQ(child("speed").getValue(), 0.25f) << "the line at the same index, resolved afresh";
  EXPECT_FLOAT_EQ(reloader.getValue(), 0.8f);
}

}  // namespace
