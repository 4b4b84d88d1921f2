/*
 * Checks that widgets keep their box corners and routes through a save to TinyXML elements and a
 * load back, and that OSC input reaches them or is refused. Fixture tests create widgets against a
 * fresh global registry, join them with routes, save or parse XML, load it under an offset, then
 * advance a frame so that values travel along the routes. File ids are looked up together with the
 * offset, which lets one XML text be loaded more than once without its copies mixing. The last
 * test needs no widgets: it feeds raw bytes to the packet check.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <osc/OscOutboundPacketStream.h>
#include <osc/OscReceivedElements.h>
#include <tinyxml.h>

#include "core/process_state.h"
#include "widgets/osc_value.h"
#include "widgets/route.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace {

class plain_widget : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 22; }
};

// A container that saves its members inside its own element, as panels and
// clips do, and builds them anew when it is loaded.
class group_widget : public plain_widget {
 public:
  void save_xml(TiXmlElement* parent) override {
    // Allocated with new and not freed here, because LinkEndChild below hands ownership to the
    // parent element.
    auto* element = new TiXmlElement("Group");
    // The group's own data has to come first: load_xml takes the first InnerWidget as the group's
    // and the later ones as members.
    zvr_widget::save_xml(element);
    for (auto& m : members) m->save_xml(element);
    parent->LinkEndChild(element);
  }
  void load_xml(const TiXmlElement* group, int32_t offset) override {
    // The group element must hold at least one InnerWidget, since the member loop starts from this
    // pointer.
    const TiXmlElement* own = group->FirstChildElement("InnerWidget");
    zvr_widget::load_xml(own, offset);
    for (const TiXmlElement* e = own->NextSiblingElement("InnerWidget"); e;
         e = e->NextSiblingElement("InnerWidget")) {
      members.push_back(std::make_unique<plain_widget>());
      // Members get the same offset as the group, so that routes between them resolve inside this
      // load.
      members.back()->load_xml(e, offset);
    }
  }
  plain_widget& add_member() {
    members.push_back(std::make_unique<plain_widget>());
    // The reference stays valid when more members are added: the vector moves its unique_ptrs, not
    // the widgets they own.
    return *members.back();
  }
  std::vector<std::unique_ptr<plain_widget>> members;
};

// Records what its children tell it.
class parent_widget : public plain_widget {
 public:
  void child_changed(float index, float value, float extra, float kind) override {
    calls.push_back({index, value, extra, kind});
  }
  // One entry per call, in the order index, value, extra, kind.
  std::vector<std::vector<float>> calls;
};

std::string printed(const TiXmlNode& node) {
  TiXmlPrinter printer;
  // Stream printing leaves out indentation and line breaks, so expected output can be written as
  // one plain string.
  printer.SetStreamPrinting();
  node.Accept(&printer);
  return printer.Str();
}

// The text with every six-digit id replaced by its order of first appearance.
std::string with_ids_renumbered(const std::string& xml) {
  // Six digits directly between quotes match, so a named end such as "/zvr/beatslider" is kept
  // literally. For example, ids "000007", "000009", "000007" become "#0", "#1", "#0".
  static const std::regex id("\"(\\d{6})\"");
  std::map<std::string, int> numbers;
  std::string out;
  auto last = xml.cbegin();
  for (std::sregex_iterator it(xml.begin(), xml.end(), id), end; it != end; ++it) {
    out.append(last, (*it)[0].first);
    // The size is taken before the insertion, so the first new id gets 0. For an id seen before,
    // emplace inserts nothing and returns the existing entry with its old number.
    const auto found = numbers.emplace((*it)[1].str(), static_cast<int>(numbers.size()));
    out += "\"#" + std::to_string(found.first->second) + "\"";
    last = (*it)[0].second;
  }
  // Adds what follows the last match, or the whole text if no id was found.
  out.append(last, xml.cend());
  return out;
}

// Elements reached through the document belong to it, so a caller must keep the returned pointer
// alive while it uses them. A parse error fails the test but doesn't stop it.
std::unique_ptr<TiXmlDocument> parsed(const char* xml) {
  auto doc = std::make_unique<TiXmlDocument>();
  doc->Parse(xml);
  EXPECT_FALSE(doc->Error()) << doc->ErrorDesc();
  return doc;
}

// A widget's route list may be null, which counts as no routes.
std::size_t routes_out(const zvr_widget& w) { return w.outgoing_routes ? w.outgoing_routes->size() : 0; }
std::size_t routes_in(const zvr_widget& w) { return w.incoming_routes ? w.incoming_routes->size() : 0; }

class XmlPersistenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_widgetregistry = new zvr_widgetregistry;
    set_frame_time(1000.0);
  }
  void TearDown() override {
    // Widgets are created while the registry exists and are destroyed before it, so the order of
    // these two steps matters.
    widgets.clear();
    delete g_widgetregistry;
    set_frame_time(0.0);
  }
  template <class W = plain_widget>
  W& make() {
    // Each widget lives on the heap, so references handed out earlier survive growth of the
    // vector. Ids follow creation order from 0 in a new registry, which several tests depend on.
    widgets.push_back(std::make_unique<W>());
    return static_cast<W&>(*widgets.back());
  }
  static void frame(double time_ms) {
    // The clock is set before processing, so the registry works with the new time. Tests pass
    // rising times, 1040 and then 1080, after the 1000 of SetUp.
    set_frame_time(time_ms);
    g_widgetregistry->process_frame();
  }
  static void route(zvr_widget& from, zvr_widget& to, const wxString& formula) {
    // Must come before the next line, which takes the last outgoing route to be the one just
    // stored.
    from.store_w(zvr_wptr<zvr_widget>(&to));
    from.outgoing_routes->back()->set_formula(formula);
  }

  std::vector<std::unique_ptr<zvr_widget>> widgets;
};

TEST_F(XmlPersistenceTest, InnerWidgetWritesTheIdAndTheBoxCornersThatDiffer) {
  // These take ids 0 to 6, so the next widget gets 7, which is saved padded to six digits.
  for (int i = 0; i < 7; ++i) make();
  plain_widget& seventh = make();
  ASSERT_EQ(seventh.id, 7);
  TiXmlElement parent("Parent");
  seventh.save_xml(&parent);
  EXPECT_EQ(printed(parent), "<Parent><InnerWidget id=\"000007\" /></Parent>");

  // Just x1 and y2 move away from the values of an untouched box; y1 at 0 and x2 at 1 therefore
  // don't appear in the XML.
  seventh.set_box(0.5f, 0.0f, 1.0f, 2.0f);
  TiXmlElement again("Parent");
  // A child already present shows that saving appends to the parent and leaves earlier content in
  // place.
  again.LinkEndChild(new TiXmlElement("Earlier"));
  seventh.save_xml(&again);
  EXPECT_EQ(printed(again),
            "<Parent><Earlier /><InnerWidget id=\"000007\" bboxx1=\"0.5\" bboxy2=\"2\" /></Parent>");
}

TEST_F(XmlPersistenceTest, LoadingReadsOnlyTheBoxCornersPresent) {
  plain_widget& w = make();
  w.set_box(0.1f, 0.2f, 0.3f, 0.4f);
  // Covers three situations: x1 is readable, y1 is not a number, and x2 and y2 are absent. In the
  // last two the corner keeps the value it had before loading.
  const auto doc = parsed("<InnerWidget id=\"000042\" bboxx1=\"0.25\" bboxy1=\"oops\"/>");
  w.load_xml(doc->RootElement(), 5);
  EXPECT_FLOAT_EQ(w.box.x1, 0.25f);
  EXPECT_FLOAT_EQ(w.box.y1, 0.2f);
  EXPECT_FLOAT_EQ(w.box.x2, 0.3f);
  EXPECT_FLOAT_EQ(w.box.y2, 0.4f);
  EXPECT_EQ(w.load_offset, 5);
  // The lookup needs both the id from the file and the offset of its load; the same id under
  // offset 0 finds nothing.
  EXPECT_EQ(g_widgetregistry->find_loaded_widget(42, 5).get(), &w);
  EXPECT_FALSE(g_widgetregistry->find_loaded_widget(42, 0));
}

TEST_F(XmlPersistenceTest, TreeWithRoutesSurvivesTwoLoadsAndSavesTheSame) {
  plain_widget& beat = make();
  beat.set_name("/zvr/beatslider");
  group_widget& tree = make<group_widget>();
  plain_widget& a = tree.add_member();
  plain_widget& b = tree.add_member();
  plain_widget& c = tree.add_member();
  c.set_box(0.5f, 0.0f, 1.0f, 2.0f);
  route(a, b, "1.0 - x // invert");
  route(b, c, "x * 0.5");
  route(beat, c, "x");     // from a named source: kept with its target
  route(c, beat, "x * x");  // to a named target
  a.compile_condition("value>0.5", zvr_wptr<zvr_widget>(&b), 1, false);  // not part of the XML

  TiXmlElement saved("Show");
  tree.save_xml(&saved);
  const std::string original = printed(saved);
  EXPECT_NE(original.find("Function=\"1.0 - x // invert\""), std::string::npos);

  group_widget& copy1 = make<group_widget>();
  // Both copies read the same ids from the same element, and the offsets 100 and 200 are what keep
  // them apart.
  copy1.load_xml(saved.FirstChildElement("Group"), 100);
  group_widget& copy2 = make<group_widget>();
  copy2.load_xml(saved.FirstChildElement("Group"), 200);
  // Three rather than four, because the first InnerWidget in the group is its own and not a
  // member.
  ASSERT_EQ(copy1.members.size(), 3u);
  ASSERT_EQ(copy2.members.size(), 3u);
  frame(1040);  // the loaded routes find their targets

  for (group_widget* copy : {&copy1, &copy2}) {
    TiXmlElement again("Show");
    copy->save_xml(&again);
    // The copies are new widgets with other ids, so the raw texts differ. After renumbering,
    // equality means the same structure, formulas and pattern of references between ids.
    EXPECT_EQ(with_ids_renumbered(printed(again)), with_ids_renumbered(original));
  }

  // Each copy's routes run within that copy.
  copy1.members[0]->setValue(0.2f);
  copy2.members[0]->setValue(0.6f);
  beat.setValue(0.3f);
  frame(1080);
  // The inverting route gives 1.0 - 0.2 = 0.8 in the first copy and 1.0 - 0.6 = 0.4 in the second;
  // a route crossing copies would upset these values.
  EXPECT_FLOAT_EQ(copy1.members[1]->getValue(), 0.8f);
  EXPECT_FLOAT_EQ(copy2.members[1]->getValue(), 0.4f);
  // The named widget is shared: the original tree and the two copies each contribute one route
  // from it and one to it.
  EXPECT_EQ(routes_out(beat), 3u);
  EXPECT_EQ(routes_in(beat), 3u);
  for (group_widget* copy : {&copy1, &copy2}) {
    EXPECT_EQ(routes_in(*copy->members[1]), 1u);
    // One route comes from the middle member and one from the named widget.
    EXPECT_EQ(routes_in(*copy->members[2]), 2u);
  }
}

TEST_F(XmlPersistenceTest, NumericRouteEndsConnectWithinTheirLoad) {
  // The ids 12 and 13 exist in the file alone; the widgets made below have ids 0 to 2, so a match
  // has to go through the loaded ids.
  const auto doc = parsed(
      "<Show>"
      "<InnerWidget id=\"000012\">"
      "<Route Function=\"x * 0.5\" from_id=\"000012\" to_id=\"000013\"/>"
      "</InnerWidget>"
      "<InnerWidget id=\"000013\"/>"
      "</Show>");
  const TiXmlElement* first = doc->RootElement()->FirstChildElement("InnerWidget");
  plain_widget& twelve = make();
  plain_widget& thirteen = make();
  plain_widget& other_load = make();
  twelve.load_xml(first, 0);
  thirteen.load_xml(first->NextSiblingElement("InnerWidget"), 0);
  // Reads the same element as the widget before, but under offset 7, so it must not receive the
  // value sent within offset 0.
  other_load.load_xml(first->NextSiblingElement("InnerWidget"), 7);
  ASSERT_EQ(routes_out(twelve), 1u);
  EXPECT_EQ(routes_in(thirteen), 0u);  // connected by the first evaluation
  twelve.setValue(0.5f);
  frame(1040);
  EXPECT_EQ(routes_in(thirteen), 1u);
  // 0.5 * 0.5 = 0.25 arrives at the target of the same load.
  EXPECT_FLOAT_EQ(thirteen.getValue(), 0.25f);
  EXPECT_FLOAT_EQ(other_load.getValue(), 0.0f);
  EXPECT_EQ(g_widgetregistry->root_list().back().get(), twelve.outgoing_routes->front().get());
}

TEST_F(XmlPersistenceTest, RouteFromTheWidgetWithIdZeroSurvives) {
  plain_widget& first = make();
  // Zero is a valid id and must not be taken for a missing route end, neither on saving nor on
  // loading.
  ASSERT_EQ(first.id, 0);
  plain_widget& second = make();
  route(first, second, "x");
  TiXmlElement saved("Show");
  first.save_xml(&saved);
  second.save_xml(&saved);
  EXPECT_NE(printed(saved).find("from_id=\"000000\""), std::string::npos);

  plain_widget& first_copy = make();
  plain_widget& second_copy = make();
  // The source is loaded before its target exists under this offset, so the route has to find its
  // end later.
  first_copy.load_xml(saved.FirstChildElement("InnerWidget"), 1);
  second_copy.load_xml(saved.FirstChildElement("InnerWidget")->NextSiblingElement("InnerWidget"), 1);
  first_copy.setValue(0.75f);
  frame(1040);
  EXPECT_FLOAT_EQ(second_copy.getValue(), 0.75f);
}

TEST_F(XmlPersistenceTest, RouteFromANamedSourceIsSavedOnceAndLoadsAsOne) {
  plain_widget& named = make();
  named.set_name("/zvr/beatcircle");
  plain_widget& driven = make();
  route(named, driven, "x");
  TiXmlElement saved("Show");
  named.save_xml(&saved);
  driven.save_xml(&saved);
  const std::string text = printed(saved);
  const std::string route_text = "<Route Function=\"x\" from_id=\"/zvr/beatcircle\" to_id=\"000001\" />";
  ASSERT_NE(text.find(route_text), std::string::npos);
  // Equal first and last positions mean that the text occurs exactly once.
  EXPECT_EQ(text.find(route_text), text.rfind(route_text));  // once, in the target's element
  // The self-closing form shows that the source's element holds no route of its own.
  EXPECT_EQ(text.find("<InnerWidget id=\"000000\" />"), text.find("<InnerWidget id=\"000000\""));

  // Older files also hold the copy in the source's own element: no route to itself.
  const auto old_file = parsed(
      "<Show>"
      "<InnerWidget id=\"000000\">"
      "<Route Function=\"x\" from_id=\"/zvr/beatcircle\" to_id=\"000001\"/>"
      "</InnerWidget>"
      "<InnerWidget id=\"000001\">"
      "<Route Function=\"x\" from_id=\"/zvr/beatcircle\" to_id=\"000001\"/>"
      "</InnerWidget>"
      "</Show>");
  const TiXmlElement* source_element = old_file->RootElement()->FirstChildElement("InnerWidget");
  named.load_xml(source_element, 3);
  plain_widget& loaded = make();
  loaded.load_xml(source_element->NextSiblingElement("InnerWidget"), 3);
  EXPECT_EQ(routes_out(named), 2u);  // the one made above, and the loaded one
  EXPECT_EQ(routes_in(named), 0u);
  EXPECT_EQ(routes_in(loaded), 1u);  // connected at once
  named.setValue(0.4f);
  frame(1040);
  EXPECT_FLOAT_EQ(loaded.getValue(), 0.4f);
}

TEST_F(XmlPersistenceTest, RoutesWithoutAReachableEndAreDropped) {
  struct {
    const char* route;
    const char* why;
  } cases[] = {
      {"<Route Function=\"x\" from_id=\"/zvr/nobody\" to_id=\"000001\"/>", "a name no widget has"},
      {"<Route Function=\"x\" from_id=\"000001\"/>", "saved without a target"},
      {"<Route Function=\"x\" to_id=\"000001\"/>", "saved without a source"},
  };
  // The end that is present is the loading widget's own id 1, so the missing or unknown other end
  // alone decides the outcome.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string element = std::string("<InnerWidget id=\"000001\">") + c.route + "</InnerWidget>";
    const auto doc = parsed(element.c_str());
    plain_widget& w = make();
    w.load_xml(doc->RootElement(), 0);
    EXPECT_FALSE(w.has_routes());
  }
}

TEST_F(XmlPersistenceTest, EveryElementFromTheFirstRouteOnIsReadAsARoute) {
  const auto doc = parsed(
      "<InnerWidget id=\"000001\">"
      "<Note Function=\"x\" from_id=\"000001\" to_id=\"000002\"/>"
      "<Route Function=\"x\" from_id=\"000001\" to_id=\"000002\"/>"
      "<Link Function=\"x * 0.5\" from_id=\"000001\" to_id=\"000002\"/>"
      "</InnerWidget>");
  plain_widget& w = make();
  w.load_xml(doc->RootElement(), 0);
  // No widget with id 2 is loaded, yet both routes count: an unresolved numeric target doesn't
  // drop a route at load.
  ASSERT_EQ(routes_out(w), 2u);  // not the element before the first "Route"
  EXPECT_EQ((*w.outgoing_routes)[1]->formula, "x * 0.5");
}

TEST_F(XmlPersistenceTest, NamedTargetAndSavingBeforeTheFirstFrame) {
  plain_widget& named = make();
  named.set_name("/zvr/master");
  const auto doc = parsed(
      "<InnerWidget id=\"000005\">"
      "<Route Function=\"x\" from_id=\"000005\" to_id=\"/zvr/master\"/>"
      "</InnerWidget>");
  plain_widget& loaded = make();
  loaded.load_xml(doc->RootElement(), 0);
  // Saved again before any frame has connected it: the target is kept.
  TiXmlElement saved("Show");
  loaded.save_xml(&saved);
  EXPECT_NE(printed(saved).find("to_id=\"/zvr/master\""), std::string::npos);
  // Already connected before a frame has run, unlike a numeric target, which waits for the first
  // evaluation.
  EXPECT_EQ(routes_in(named), 1u);
  loaded.setValue(0.6f);
  frame(1040);
  EXPECT_FLOAT_EQ(named.getValue(), 0.6f);
}

// Delivers a message to the widget as the OSC dispatcher does.
bool deliver(zvr_widget& w, const wxString& message_id,
             const std::function<void(osc::OutboundPacketStream&)>& arguments) {
  // The packet and message objects read from this buffer without copying it, so it has to outlive
  // the receive_osc call.
  char buffer[256];
  osc::OutboundPacketStream stream(buffer, sizeof buffer);
  stream << osc::BeginMessage("/zvr/test");
  arguments(stream);
  stream << osc::EndMessage;
  const osc::ReceivedPacket packet(stream.Data(), stream.Size());
  const osc::ReceivedMessage message(packet);
  return w.receive_osc(message, message_id);
}

TEST_F(XmlPersistenceTest, OscMessagesSetTheValueFromTheirFirstNumber) {
  struct {
    const char* message_id;
    std::function<void(osc::OutboundPacketStream&)> arguments;
    bool handled;
    // The value expected afterwards. Cases that aren't handled expect 0.1, the value set before
    // each delivery, meaning nothing changed.
    float value;
    const char* why;
  } cases[] = {
      {"", [](osc::OutboundPacketStream&) {}, true, 1.0f, "a bare address triggers"},
      {"", [](osc::OutboundPacketStream& s) { s << 0.25f; }, true, 0.25f, "a float"},
      {"", [](osc::OutboundPacketStream& s) { s << osc::int32(3); }, true, 1.0f, "an integer, clamped"},
      {"", [](osc::OutboundPacketStream& s) { s << "0.5"; }, false, 0.1f, "a string is not a value"},
      {"MSGID12", [](osc::OutboundPacketStream& s) { s << "MSGID12" << 0.5f; }, true, 0.5f,
       "the message id is skipped"},
      {"MSGID12", [](osc::OutboundPacketStream& s) { s << "MSGID12"; }, false, 0.1f,
       "nothing after the message id"},
      {"MSGID12",
       [](osc::OutboundPacketStream& s) { s << osc::BeginArray << 0.5f << osc::EndArray; }, false, 0.1f,
       "an id of an unknown type is not skipped"},
  };
  parent_widget& parent = make<parent_widget>();
  plain_widget& w = make();
  w.set_parent(zvr_wptr<zvr_widget>(&parent), 3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    w.setValue(0.1f);
    // Cleared after the reset, so that what is counted below comes from the delivery alone.
    parent.calls.clear();
    EXPECT_EQ(deliver(w, c.message_id, c.arguments), c.handled);
    EXPECT_FLOAT_EQ(w.getValue(), c.value);
    // The trigger case is recognised by its description, so that text has to stay identical here
    // and in the table.
    const bool numeric = c.handled && std::string(c.why) != "a bare address triggers";
    if (numeric) {
      ASSERT_EQ(parent.calls.size(), 1u);
      // The leading 3 is the index given to set_parent, and the value is the one after clamping,
      // so the integer 3 is reported as 1. Exact comparison works because 0.25, 0.5 and 1 have
      // exact float forms.
      EXPECT_EQ(parent.calls[0], (std::vector<float>{3.0f, c.value, 0.0f, 4.0f}));
    } else {
      EXPECT_TRUE(parent.calls.empty());
    }
  }
}

std::string packet(const std::function<void(osc::OutboundPacketStream&)>& fill) {
  char buffer[512];
  osc::OutboundPacketStream stream(buffer, sizeof buffer);
  fill(stream);
  // The length is passed explicitly because packets contain NUL bytes, at which a plain C string
  // would end.
  return std::string(stream.Data(), stream.Size());
}

TEST(OscPacket, OnlyPacketsThatReadWholeGoToTheParser) {
  const auto message = [](const std::function<void(osc::OutboundPacketStream&)>& arguments) {
    return packet([&](osc::OutboundPacketStream& s) {
      // Fifteen characters and a NUL make 16 bytes; the byte positions used further down rely on
      // this length.
      s << osc::BeginMessage("/layer1/opacity");
      arguments(s);
      s << osc::EndMessage;
    });
  };
  // Five bytes, not a multiple of four, so the blob also needs padding in the packet.
  const char blob[5] = {1, 2, 3, 4, 5};
  const std::string good[] = {
      message([](osc::OutboundPacketStream&) {}),
      message([](osc::OutboundPacketStream& s) { s << 0.5f << osc::int32(3) << "id" << 2.0 << true; }),
      message([&](osc::OutboundPacketStream& s) { s << osc::Blob(blob, 5) << osc::int64(7); }),
      message([](osc::OutboundPacketStream& s) { s << osc::BeginArray << 0.5f << osc::EndArray; }),
      packet([](osc::OutboundPacketStream& s) {
        s << osc::BeginBundleImmediate << osc::BeginMessage("/a") << 1.0f << osc::EndMessage
          << osc::BeginBundle(5) << osc::BeginMessage("/b") << "x" << osc::EndMessage << osc::EndBundle
          << osc::EndBundle;
      }),
      std::string("/go\0", 4),  // an address without type tags
  };
  for (const std::string& p : good) EXPECT_TRUE(osc_packet_is_readable(p.data(), p.size())) << p;

  // OSC sizes are big-endian, so byte 20 is the highest byte of the size: changing it turns 5 into
  // 0x7f000005.
  std::string blob_past_end = message([&](osc::OutboundPacketStream& s) { s << osc::Blob(blob, 5); });
  // The blob's size, after the 16-byte address and 4 bytes of tags, now far past the message.
  blob_past_end[20] = 0x7f;
  // Seven letters and a NUL fill 8 bytes. Cutting the last four removes the terminator but keeps
  // the packet length a multiple of four.
  const std::string string_arg = message([](osc::OutboundPacketStream& s) { s << "abcdefg"; });
  std::string nested = packet([](osc::OutboundPacketStream& s) {
    s << osc::BeginBundleImmediate << osc::BeginMessage("/a") << 1.0f << osc::EndMessage << osc::EndBundle;
  });
  // The element really takes 12 bytes: address, tags and float at 4 each. With its highest size
  // byte changed, it claims 0x4000000c.
  nested[16] = 0x40;  // the first element's size (after "#bundle" and the time tag) past the bundle
  struct bad_case {
    std::string bytes;
    const char* why;
  };
  // Literals with embedded NULs carry explicit lengths. Apart from the empty and the five-byte
  // case, the lengths are multiples of four, so those packets have to be refused for their
  // content.
  const bad_case bad[] = {
      {"", "empty"},
      {std::string("/ab\0\0", 5), "not a multiple of four"},
      {std::string("er\x02\0,T", 6) + std::string(40, 'b') + std::string(2, '\0'),
       "forty blobs in a message of nothing but tags (oscpack read past it)"},
      {blob_past_end, "a blob longer than the message"},
      {string_arg.substr(0, string_arg.size() - 4), "a string cut off"},
      {message([](osc::OutboundPacketStream& s) { s << 0.5f; }).substr(0, 20), "a float cut off"},
      {std::string("/abc", 4), "an address without its NUL"},
      {std::string("/a\0\0xyz\0", 8), "no comma before the type tags"},
      {std::string("/a\0\0,q\0\0", 8), "a tag that is none of OSC's"},
      {std::string("/a\0\0,bbb\0\0\0\x08\0\0\0\x16\0\0\0\0", 20),
       "type tags padded with more than NULs (oscpack read the padding as tags)"},
      {nested, "a bundle element past the bundle"},
  };
  for (const bad_case& c : bad) EXPECT_FALSE(osc_packet_is_readable(c.bytes.data(), c.bytes.size())) << c.why;
  // Tested separately because the data pointer of an empty std::string isn't null.
  EXPECT_FALSE(osc_packet_is_readable(nullptr, 0));
}

}  // namespace
