/*
 * Checks that a receiver widget holds back incoming values and gives its owner one command once
 * they have stopped for more than 10 ms. Time moves only by hand: frame() sets the frame time and
 * runs the registry's frame pass, so a value set directly or delivered over OSC stays pending
 * until a test asks for a frame. The command then arrives in the parent's child_changed, where the
 * fixture's owner records it. The registry and the frame time are global, so the fixture sets both
 * up and resets them around each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <osc/OscOutboundPacketStream.h>
#include <osc/OscReceivedElements.h>

#include "core/process_state.h"
#include "widgets/ioreceiver_widget.h"
#include "widgets/pick_list.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace {

// An owner of receivers, as a set or a pivot is: it records their commands.
class owner_widget : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 22; }
  void child_changed(float index, float value, float extra, float kind) override {
    calls.push_back({index, value, extra, kind});
  }
  std::vector<std::vector<float>> calls;
};

bool deliver(zvr_widget& w, const wxString& message_id,
             const std::function<void(osc::OutboundPacketStream&)>& arguments) {
  // The packet and the message read straight out of this buffer, so receive_osc has to be done
  // with the arguments before the function returns.
  char buffer[256];
  osc::OutboundPacketStream stream(buffer, sizeof buffer);
  stream << osc::BeginMessage("/zvr/set/play_patch_indexed");
  arguments(stream);
  stream << osc::EndMessage;
  const osc::ReceivedPacket packet(stream.Data(), stream.Size());
  const osc::ReceivedMessage message(packet);
  return w.receive_osc(message, message_id);
}

class IoReceiverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registry must exist before the widgets: the receiver is expected in its update set with
    // no further call than those below.
    g_widgetregistry = new zvr_widgetregistry;
    set_frame_time(1000.0);
    owner = std::make_unique<owner_widget>();
    receiver = std::make_unique<zvr_ioreceiver_widget>(10);
    receiver->set_parent(zvr_wptr<zvr_widget>(owner.get()), 2);
  }
  void TearDown() override {
    // The receiver goes before the parent it reports to, and the registry last, after both
    // widgets.
    receiver.reset();
    owner.reset();
    delete g_widgetregistry;
    set_frame_time(0.0);
  }
  static void frame(double time_ms) {
    set_frame_time(time_ms);
    g_widgetregistry->process_frame();
  }

  std::unique_ptr<owner_widget> owner;
  std::unique_ptr<zvr_ioreceiver_widget> receiver;
};

TEST_F(IoReceiverTest, BurstBecomesOneCommandAfterTheQuietTime) {
  EXPECT_EQ(receiver->get_type_id(), 37);
  EXPECT_TRUE(g_widgetregistry->in_update_set(receiver.get()));
  const float burst[] = {0.2f, 0.5f, 0.9f};
  // Values come at 1000, 1005 and 1010, and each restarts the wait, so 1021 is the first frame
  // tried that lies more than 10 ms after the last one.
  for (int i = 0; i < 3; ++i) {
    frame(1000 + 5 * i);  // a value between each two frames, 5 ms apart
    receiver->setValue(burst[i]);
  }
  EXPECT_FLOAT_EQ(receiver->getValue(), 0.0f);  // nothing applied yet
  frame(1015);  // 5 ms after the last value
  frame(1020);  // 10 ms: not more than the quiet time
  EXPECT_TRUE(owner->calls.empty());
  frame(1021);
  ASSERT_EQ(owner->calls.size(), 1u);
  EXPECT_EQ(owner->calls[0], (std::vector<float>{2.0f, 0.9f, 0.0f, 4.0f}));
  EXPECT_FLOAT_EQ(receiver->getValue(), 0.9f);
  frame(1100);
  EXPECT_EQ(owner->calls.size(), 1u);
}

TEST_F(IoReceiverTest, OwnerGetsTheValueUnclamped) {
  receiver->setValue(3.0f);
  frame(1020);
  ASSERT_EQ(owner->calls.size(), 1u);
  EXPECT_FLOAT_EQ(owner->calls[0][1], 3.0f);
  EXPECT_FLOAT_EQ(receiver->getValue(), 1.0f);
}

TEST_F(IoReceiverTest, OscValuesWaitLikeAnyOther) {
  struct {
    const char* message_id;
    std::function<void(osc::OutboundPacketStream&)> arguments;
    bool handled;
    float reaches_owner;  // negative: nothing
  } cases[] = {
      {"", [](osc::OutboundPacketStream&) {}, true, 1.0f},
      {"MSGID7", [](osc::OutboundPacketStream& s) { s << "MSGID7" << 0.25f; }, true, 0.25f},
      {"", [](osc::OutboundPacketStream& s) { s << osc::int32(2); }, true, 2.0f},
      {"", [](osc::OutboundPacketStream& s) { s << "play"; }, false, -1.0f},
  };
  // Each case gets 50 ms, well past the quiet time, so no value is left pending for the next case.
  double now = 1000;
  for (const auto& c : cases) {
    owner->calls.clear();
    EXPECT_EQ(deliver(*receiver, c.message_id, c.arguments), c.handled);
    EXPECT_TRUE(owner->calls.empty());  // never at once
    now += 50;
    frame(now);
    if (c.reaches_owner < 0) {
      EXPECT_TRUE(owner->calls.empty());
    } else {
      ASSERT_EQ(owner->calls.size(), 1u);
      EXPECT_FLOAT_EQ(owner->calls[0][1], c.reaches_owner);
    }
  }
}

TEST_F(IoReceiverTest, ReceiverIsNeverDrawnSoNeverHit) {
  pick_list_begin_frame(4);
  receiver->draw();
  EXPECT_TRUE(pick_list_entries().empty());
}

}  // namespace
