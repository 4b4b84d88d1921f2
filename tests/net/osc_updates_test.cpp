// Track updates over a fake show: the snapshot when the layout changed, then
// the changed control values in portions of about 1400 bytes.
#include <cfloat>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
#include <tinyxml.h>

#include <liblzf/lzf.h>

#include "log_capture.h"
#include "osc_test_support.h"

namespace {

using zvr_test::bundle_messages;
using zvr_test::udp_listener;

// A show of `tracks` tracks with `controls` float controls each.
struct fake_show {
  int tracks = 1;
  // Counted from 0, while collect_values gets track numbers from 1: active 1 of 2 tracks is
  // "/zvr/track/2/" and gives 1 / 2 = 0.5 as the "/zvr/trackmanager" value.
  int active = 0;
  int controls = 200;
  std::map<std::string, float> overrides;  // address -> value
  bool throw_on_collect = false;

  // The callbacks hold a pointer to this show, so it must outlive every module that uses them; the
  // tests declare it before the module. In return, a field changed between two frames is seen by
  // the next send_updates.
  osc_track_provider provider() {
    osc_track_provider p;
    p.track_count = [this] { return tracks; };
    p.active_track = [this] { return active; };
    p.collect_values = [this](int number, const std::string& prefix, osc_values& values) {
      if (throw_on_collect) throw std::runtime_error("Null pointer");
      for (int c = 0; c < controls; ++c) {
        char name[32];
        std::snprintf(name, sizeof name, "layer/control%03d", c);
        const std::string address = prefix + name;
        const auto o = overrides.find(address);
        // The default names its origin: control 7 of track 2 is 2007. An override is looked up by
        // the full address, prefix included.
        values[address] = o != overrides.end() ? o->second : static_cast<float>(number * 1000 + c);
      }
    };
    p.save_active_layers = [this](TiXmlElement& track) {
      TiXmlElement layer("Layer");
      layer.SetAttribute("number", active);
      // TinyXML inserts a copy, so the local element may go out of scope.
      track.InsertEndChild(layer);
    };
    return p;
  }
};

struct received_values {
  std::map<std::string, float> values;
  int packets = 0;
};

// Reads what arrives within the wait into `into`; true when a packet came.
bool receive_values(udp_listener& l, received_values& into, int timeout_ms = 500) {
  const std::vector<char> packet = l.receive(timeout_ms);
  if (packet.empty()) return false;
  // A portion ends only after passing 1399 bytes, so its last message may overshoot; the 64 bytes
  // leave room for one message.
  EXPECT_LE(packet.size(), 1399u + 64u);
  ++into.packets;
  for (const osc::ReceivedMessage& m : bundle_messages(packet)) {
    // Only value portions pass here. A snapshot carries a blob, so a test that triggers one must
    // take it from the listener first.
    EXPECT_STREQ(m.TypeTags(), "f");
    into.values[m.AddressPattern()] = m.ArgumentsBegin()->AsFloat();
  }
  return true;
}

class OscUpdates : public zvr_test::osc_settings_fixture {
 protected:
  void SetUp() override {
    // The base class creates the configuration that all_destinations_to writes to, so it has to
    // run first.
    osc_settings_fixture::SetUp();
    ASSERT_TRUE(listener.ok());
    all_destinations_to(listener);
  }
  udp_listener listener;
};

TEST_F(OscUpdates, NothingWithoutAProvider) {
  zvr_osc osc;
  osc.trackmanager_changed = true;
  osc.send_updates();
  EXPECT_TRUE(listener.receive(200).empty());
  // The flag stays set, so the snapshot is still due when a provider arrives.
  EXPECT_TRUE(osc.trackmanager_changed);
}

TEST_F(OscUpdates, FirstFullUpdateTakesSeveralFramesThenOnlyChanges) {
  fake_show show;
  show.tracks = 2;
  show.active = 1;
  zvr_osc osc;
  osc.set_track_provider(show.provider());

  received_values got;
  int frames = 0;
  // Each call sends at most one portion, and the loop ends at the first frame that brings nothing.
  // That frame is not counted, which is why frames equals packets below; 100 only bounds a failing
  // run.
  for (; frames < 100; ++frames) {
    osc.send_updates();
    if (!receive_values(listener, got)) break;
  }
  const std::size_t all = 2u * 200u + 1u;
  EXPECT_EQ(got.values.size(), all);
  EXPECT_GT(got.packets, 5);  // 401 values of ~36 bytes in 1400-byte portions
  EXPECT_EQ(frames, got.packets);
  EXPECT_FLOAT_EQ(got.values["/zvr/trackmanager"], 0.5f);
  EXPECT_FLOAT_EQ(got.values["/zvr/track/2/layer/control007"], 2007.0f);

  // Unchanged: nothing. Below epsilon: nothing. 0.001: sent in that frame.
  osc.send_updates();
  EXPECT_TRUE(listener.receive(200).empty());
  show.overrides["/zvr/track/1/layer/control000"] = 1000.0f + FLT_EPSILON / 2;  // rounds to 1000: no change
  // Moves the stored value from 1001 to 0. Near 0 a float can hold a step of FLT_EPSILON / 2, so
  // the next change tests the threshold itself and not rounding as at 1000.
  show.overrides["/zvr/track/1/layer/control001"] = 0.0f;
  osc.send_updates();
  received_values changed;
  ASSERT_TRUE(receive_values(listener, changed));
  EXPECT_EQ(changed.values.size(), 1u);
  EXPECT_EQ(changed.values.count("/zvr/track/1/layer/control001"), 1u);

  show.overrides["/zvr/track/1/layer/control001"] = FLT_EPSILON / 2;  // a change below epsilon
  show.overrides["/zvr/track/1/layer/control002"] = 0.001f;
  osc.send_updates();
  changed = {};
  ASSERT_TRUE(receive_values(listener, changed));
  EXPECT_EQ(changed.values.size(), 1u);
  EXPECT_FLOAT_EQ(changed.values["/zvr/track/1/layer/control002"], 0.001f);
}

TEST_F(OscUpdates, PortionsStopOnceOver1399Bytes) {
  osc_values values, sent;
  // Starting at 1000 keeps all addresses equally long. Each message takes 32 bytes: 20 for the
  // padded address, 4 for the type tag, 4 for the float and 4 for its size. With the 16-byte
  // bundle header, 43 messages make 1392 bytes, still under the limit, and the 44th makes 1424.
  for (int c = 0; c < 100; ++c) values["/zvr/track/1/c" + std::to_string(1000 + c)] = 1.0f;
  const osc_update_portion first = osc_update_packet(values, sent, "");
  // Stopped at the first entry seen with the bundle over the limit.
  EXPECT_GT(first.packet.size(), 1399u);
  EXPECT_LE(first.packet.size(), 1399u + 28u);
  // Only values that went into this portion are recorded, so the others still count as changed for
  // the next one.
  EXPECT_EQ(sent.size(), static_cast<std::size_t>(first.messages));
  EXPECT_EQ(bundle_messages(first.packet).size(), static_cast<std::size_t>(first.messages));
  // "/zvr/track/..." sorts before "/zvr/trackmanager": the last value of a full update.
  values["/zvr/trackmanager"] = 0.0f;
  // The addresses first differ after "/zvr/track", where '/' sorts before 'm'.
  EXPECT_EQ(std::prev(values.end())->first, "/zvr/trackmanager");
}

TEST_F(OscUpdates, FilterRejectedValuesAreStoredNotSent) {
  osc_values values{{"/zvr/track/1/opacity", 1.0f}, {"/zvr/track/1/x", 2.0f}}, sent;
  const osc_update_portion p = osc_update_packet(values, sent, "-,opacity");
  EXPECT_EQ(p.messages, 1);
  // The rejected value is recorded too, so it does not come up as a change in every later frame.
  EXPECT_EQ(sent.size(), 2u);
  const osc_update_portion rejected_only = osc_update_packet({{"/a/opacity", 1.0f}}, sent, "-,opacity");
  EXPECT_EQ(rejected_only.messages, 0);
}

TEST_F(OscUpdates, SnapshotDecompressesToTheActiveTrack) {
  fake_show show;
  show.active = 3;
  show.tracks = 4;
  // Without controls, "/zvr/trackmanager" is the only value left for the portion after the
  // snapshot.
  show.controls = 0;
  zvr_osc osc;
  osc.set_track_provider(show.provider());
  osc.trackmanager_changed = true;
  osc.send_updates();
  EXPECT_FALSE(osc.trackmanager_changed);

  const std::vector<char> packet = listener.receive(2000);  // the messages point into it
  const std::vector<osc::ReceivedMessage> m = bundle_messages(packet);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_STREQ(m[0].AddressPattern(), "/zvr/trackmanager");
  const void* blob = nullptr;
  osc::osc_bundle_element_size_t size = 0;
  m[0].ArgumentsBegin()->AsBlob(blob, size);
  std::vector<char> text(32768);
  // lzf_decompress returns 0 on damaged data or too small a buffer, which would show below as an
  // empty text.
  const unsigned int n = lzf_decompress(blob, static_cast<unsigned int>(size), text.data(),
                                        static_cast<unsigned int>(text.size()));
  EXPECT_EQ(std::string(text.data(), n), "<ZorvanderPatch_V2_0><Track><Layer number=\"3\" /></Track></ZorvanderPatch_V2_0>");

  // The value portion follows in the same frame: only "/zvr/trackmanager".
  received_values got;
  ASSERT_TRUE(receive_values(listener, got));
  EXPECT_FLOAT_EQ(got.values["/zvr/trackmanager"], 0.75f);
}

TEST_F(OscUpdates, RejectedSnapshotWaitsAndErrorsEndTheFrame) {
  fake_show show;
  show.controls = 1;
  zvr_osc osc;
  osc.set_track_provider(show.provider());
  osc.store_send_filter("-,/zvr/trackmanager");
  osc.trackmanager_changed = true;
  osc.send_updates();
  // A rejected snapshot keeps its flag and does not hold up the values of the same frame.
  EXPECT_TRUE(osc.trackmanager_changed);  // goes out once the filter lets it
  received_values got;
  ASSERT_TRUE(receive_values(listener, got));
  EXPECT_EQ(got.values.size(), 1u);  // the control; "/zvr/trackmanager" filtered

  zvr_test::log_capture log;
  show.throw_on_collect = true;
  // This change is pending through both frames that send nothing, the one that throws and the one
  // without tracks. Neither may record it as sent, or the 5.0 expected at the end would never
  // arrive.
  show.overrides["/zvr/track/1/layer/control000"] = 5.0f;
  osc.send_updates();
  EXPECT_TRUE(listener.receive(200).empty());
  EXPECT_TRUE(log.contains("zvr exception when building osc packet: Null pointer"));

  show.throw_on_collect = false;
  show.tracks = 0;  // no active track
  osc.send_updates();
  EXPECT_TRUE(listener.receive(200).empty());
  show.tracks = 1;
  osc.send_updates();  // tried again next frame
  got = {};
  ASSERT_TRUE(receive_values(listener, got));
  EXPECT_FLOAT_EQ(got.values["/zvr/track/1/layer/control000"], 5.0f);
}

TEST_F(OscUpdates, SnapshotTooLargeForThePacketIsAnOscError) {
  fake_show show;
  show.controls = 0;
  osc_track_provider p = show.provider();
  // Only this callback is replaced; the others still read from show.
  p.save_active_layers = [](TiXmlElement& track) {
    // Text that does not compress: about 20000 distinct bytes.
    std::string noise;
    uint32_t x = 12345;
    for (int i = 0; i < 20000; ++i) {
      // The fixed seed gives the same text in each run, and unsigned overflow wraps by definition.
      // The letter comes from the upper bits because the low bits of such a generator repeat after
      // short periods.
      x = x * 1103515245u + 12345u;
      noise += static_cast<char>('a' + (x >> 16) % 26);
    }
    track.SetAttribute("noise", noise.c_str());
  };
  zvr_test::log_capture log;
  zvr_osc osc;
  osc.set_track_provider(p);
  osc.trackmanager_changed = true;
  osc.send_updates();
  EXPECT_TRUE(listener.receive(200).empty());  // and the values of that frame are skipped
  EXPECT_TRUE(log.contains("osc exception: out of buffer memory"));
  // Unlike a snapshot the filter rejects, one that fails to fit clears its flag, so the same error
  // does not return every frame.
  EXPECT_FALSE(osc.trackmanager_changed);
}

}  // namespace
