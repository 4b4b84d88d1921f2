// The IO map widget: keymap files, drops onto widgets, the faces' test
// events and flashes, "ReSync", and the picture with its faces under GL.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tinyxml.h>
#include <unistd.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/image.h>

#include "controls/slider.h"
#include "core/canvas_mouse.h"
#include "core/matrix_stack.h"
#include "core/resource_paths.h"
#include "gl_test_window.h"
#include "io/io_map_widget.h"
#include "io/keymap.h"
#include "io_test_support.h"
#include "log_capture.h"
#include "real_input_lock.h"
#include "media/globalmediacache.h"
#include "test_environment.h"
#include "widget_frame.h"
#include "widgets/canvas_mouse_input.h"
#include "widgets/pick_list.h"

namespace {

using namespace zvr_iotest;

// ---- keymap files ----

TEST(KeymapTest, FaceKindFollowsMapTypeClaviatureAndShape) {
  // One face: the map's type, its claviature text, its size in pixels and the kind expected from
  // them.
  struct row {
    int32_t map_type;
    const char* claviature;
    int32_t w, h;
    int32_t kind;
  };
  const row rows[] = {
      {keymap_type_midi, "", 40, 200, face_kind_fader},       // 4 * 40 < 200
      {keymap_type_midi, "", 40, 40, face_kind_knob},         // square
      {keymap_type_midi, "", 40, 100, face_kind_key},         // 160 is not below 100
      {keymap_type_midi, "", 40, 160, face_kind_key},         // 4w == h is no fader
      {keymap_type_midi, "black", 40, 40, face_kind_black_key},  // whatever the size
      {keymap_type_midi, "white", 40, 200, face_kind_white_key},
      {keymap_type_midi, "grey", 40, 40, face_kind_knob},     // unknown claviature: by shape
      {keymap_type_dmx, "black", 40, 200, face_kind_dmx_channel},  // ignored outside MIDI
      {keymap_type_keyboard, "white", 40, 40, face_kind_key},
  };
  for (const row& r : rows)
    EXPECT_EQ(keymap_face_kind(r.map_type, r.claviature, r.w, r.h), r.kind)
        << r.map_type << " " << r.claviature << " " << r.w << "x" << r.h;
}

// The root element must be the document's first node. A declaration or a comment before it makes
// reading fail, and no face is taken over. Within the root, a face without one of its keys is
// dropped without failing the whole map.
TEST(KeymapTest, ReadsFacesFromTheFirstNodeOnly) {
  struct row {
    const char* why;
    const char* text;
    bool ok;
    int32_t map_type;
    std::size_t faces;
  };
  const row rows[] = {
      {"plain", "<map iotype=\"midi\"><face x1='0' y1='0' x2='40' y2='40' keyA='1' keyB='2'/></map>", true,
       keymap_type_midi, 1},
      {"a declaration first", "<?xml version=\"1.0\"?><map iotype=\"midi\"><face x1='0' y1='0' x2='4' y2='4' keyA='1' keyB='2'/></map>",
       false, keymap_type_midi, 0},
      {"a comment first", "<!-- x --><map iotype=\"dmx\"><face x1='0' y1='0' x2='4' y2='4' keyA='1' keyB='2'/></map>",
       false, keymap_type_midi, 0},
      {"type is case-sensitive", "<map iotype=\"Midi\"><face x1='0' y1='0' x2='4' y2='4' keyA='1' keyB='2'/></map>",
       false, keymap_type_midi, 0},
      {"no type", "<map><face x1='0' y1='0' x2='4' y2='4' keyA='1' keyB='2'/></map>", false, keymap_type_midi, 0},
      {"a face without keyB is skipped, other children ignored",
       "<m iotype='dmx'><face x1='0' y1='0' x2='4' y2='4' keyA='1'/><knob/>"
       "<face x1='0' y1='0' x2='4' y2='4' keyA='0' keyB='7'/></m>",
       true, keymap_type_dmx, 1},
  };
  for (const row& r : rows) {
    TiXmlDocument doc;
    doc.Parse(r.text);
    // A new keymap for each row, so faces from the row before cannot add to the count.
    t_keymap keymap;
    EXPECT_EQ(read_keymap(doc, keymap), r.ok) << r.why;
    EXPECT_EQ(keymap.faces.size(), r.faces) << r.why;
  }
}

// The first face has both pairs of edges reversed. Once ordered it is 40 wide and 200 high, and
// since 4 * 40 = 160 is below 200 it becomes a fader. That holds only if the kind is worked out
// from the ordered edges.
TEST(KeymapTest, EdgesAreOrderedAndNumbersReadLikeTheCLibrary) {
  TiXmlDocument doc;
  doc.Parse(
      "<m iotype='midi'>"
      "<face x1='90' y1='300' x2='50' y2='100' keyA='2' keyB='12abc' comment='fader 1'/>"
      "<face x1='x' y1='0' x2='40' y2='40' keyA='-3' keyB='7' claviature='black'/>"
      "<face x1='-99999999999' y1='0' x2='2147483647' y2='1' keyA='0' keyB='99999999999'/></m>");
  t_keymap keymap;
  ASSERT_TRUE(read_keymap(doc, keymap));
  ASSERT_EQ(keymap.faces.size(), 3u);
  const t_keymap_face& a = keymap.faces[0];
  EXPECT_EQ(a.x1, 50);
  EXPECT_EQ(a.x2, 90);
  EXPECT_EQ(a.y1, 100);
  EXPECT_EQ(a.y2, 300);
  // Reading stops at the first character that is no digit, so "12abc" gives 12.
  EXPECT_EQ(a.keyB, 12);
  EXPECT_EQ(a.kind, face_kind_fader);
  EXPECT_EQ(a.comment, "fader 1");
  const t_keymap_face& b = keymap.faces[1];
  EXPECT_EQ(b.x1, 0) << "text that is no number reads as 0";
  EXPECT_EQ(b.keyA, -3);
  EXPECT_EQ(b.kind, face_kind_black_key);
  // Out-of-range numbers clamp; the widest face is no fader and no overflow.
  const t_keymap_face& c = keymap.faces[2];
  // After clamping, the face reaches from INT32_MIN to INT32_MAX. Its width is 4294967295, and
  // four times that must not wrap round in 32 bits, or a face 1 high could pass for a fader.
  EXPECT_EQ(c.x1, INT32_MIN);
  EXPECT_EQ(c.keyB, INT32_MAX);
  EXPECT_EQ(c.kind, face_kind_key);
}

// The pictures and keymaps our script draws, as the program loads them.
TEST(KeymapTest, TheDrawnDeviceMapsHaveTheirFaces) {
  struct row {
    const char* file;
    int32_t map_type;
    std::size_t faces;
    // Expected numbers of faces by kind. For the MIDI map 8 + 8 + 14 + 10 = 40 accounts for every
    // face.
    std::size_t knobs, faders, white, black;
  };
  const row rows[] = {
      {"keyboard/Keyboardmap_DE.xml", keymap_type_keyboard, 45, 0, 0, 0, 0},
      {"midi/Midimap_Standard.xml", keymap_type_midi, 40, 8, 8, 14, 10},
      {"dmx/dmxmap.xml", keymap_type_dmx, 512, 0, 0, 0, 0},
  };
  for (const row& r : rows) {
    const std::string path = std::string(zvr_test::build_resources_directory()) + "skin/io/" + r.file;
    // The maps are made by a script and may be absent from a build, so a missing file skips the
    // test instead of failing it.
    if (!std::filesystem::exists(path)) {
      GTEST_SKIP() << "scripts/make-keymaps.sh has not run: " << path;
    }
    TiXmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(path.c_str())) << path;
    t_keymap keymap;
    ASSERT_TRUE(read_keymap(doc, keymap)) << path;
    EXPECT_EQ(keymap.map_type, r.map_type) << path;
    EXPECT_EQ(keymap.faces.size(), r.faces) << path;
    // Indexed by face kind, so each kind must be below 6. A new kind beyond that needs a larger
    // array.
    std::size_t count[6] = {};
    for (const t_keymap_face& f : keymap.faces) {
      ++count[f.kind];
      // No face may reach past the right edge of a picture 1024 pixels wide.
      EXPECT_LE(f.x2, 1024) << path;
    }
    EXPECT_EQ(count[face_kind_knob], r.knobs) << path;
    EXPECT_EQ(count[face_kind_fader], r.faders) << path;
    EXPECT_EQ(count[face_kind_white_key], r.white) << path;
    EXPECT_EQ(count[face_kind_black_key], r.black) << path;
  }
}

// ---- drops, test events, flashes ----

class IoMapTest : public io_fixture {
 protected:
  // The links are global and are reset, so no callback from another test stays in place. The fixed
  // position 2 is what the drop test expects as delta for patches without a name.
  void SetUp() override {
    io_fixture::SetUp();
    iomap_links() = t_iomap_links();
    iomap_links().patch_position = [](const zvr_widget&) { return 2; };
  }
  // Undoes the global state these tests change: the forced Shift state, the links and the
  // registry's two pointers. The registry is cleared before the base fixture is taken down.
  void TearDown() override {
    zvr_mapfacet_force_shift_for_tests(-1);
    iomap_links() = t_iomap_links();
    registry->drop_target.release();
    registry->pressed_widget.release();
    io_fixture::TearDown();
  }
  std::unique_ptr<zvr_mapfacet> face(int32_t map_type, int32_t kind, int32_t a = 0, int32_t b = 97) {
    return std::make_unique<zvr_mapfacet>(map_type, kind, device, a, b, nullptr);
  }
  // Gives the device's own list by reference, so it shows later changes and must not be kept past
  // a change of the map. A pair without an entry gets a static empty list, which keeps the
  // reference valid.
  const std::vector<t_eventmap>& lines(int32_t a, int32_t b) {
    static const std::vector<t_eventmap> none;
    const t_iokey_entry* entry = device->find_entry(a, b);
    return entry ? entry->maplines : none;
  }
  // The value dispatch saw for the pair after one frame, or -33 for no event.
  float posted(int32_t a, int32_t b) {
    // The queue is checked before the frame because get_value alone could not tell a new event
    // from the value of an earlier one.
    if (device->queued_count(a, b) == 0) return io_no_value;
    frame(1000.0);
    return device->get_value(a, b);
  }
};

// The keyboard gives a key that bounces by 0.1 in 100 ms, since a key has no range of its own,
// while MIDI and DMX controls pass their value on. A patch without a name is addressed through
// "/zvr/set" with its position as delta, except by a knob, which passes its value.
TEST_F(IoMapTest, DropsWriteTheDefaultsOfMapTypeAndTarget) {
  struct row {
    const char* why;
    int32_t map_type, kind;
    int32_t target_type;
    const char* name;  // "" for none
    const char* receiver;
    double delta, time;
    int32_t type;
  };
  const row rows[] = {
      {"keyboard on a slider", keymap_type_keyboard, face_kind_key, 2, "/zvr/a", "/zvr/a", 0.1, 100, 8},
      {"MIDI on a slider", keymap_type_midi, face_kind_fader, 2, "/zvr/a", "/zvr/a", 0, 0, 1},
      {"keyboard on a track", keymap_type_keyboard, face_kind_key, 10, "/zvr/t", "/zvr/t", 0.1, 100, 8},
      {"MIDI on a choice", keymap_type_midi, face_kind_knob, 11, "/zvr/c", "/zvr/c", 0, 100, 3},
      {"DMX on an unnamed patch", keymap_type_dmx, face_kind_dmx_channel, 7, "", "/zvr/set", 2, 0, 3},
      {"keyboard on an unnamed patch", keymap_type_keyboard, face_kind_key, 7, "", "/zvr/set", 2, 0, 3},
      {"MIDI key on an unnamed patch", keymap_type_midi, face_kind_white_key, 7, "", "/zvr/set", 2, 0, 3},
      {"MIDI knob on an unnamed patch", keymap_type_midi, face_kind_knob, 7, "", "/zvr/set", 0, 0, 1},
      {"a named patch keeps its name and passes", keymap_type_dmx, face_kind_dmx_channel, 7, "/p", "/p", 0, 0, 1},
      {"DMX on a slider", keymap_type_dmx, face_kind_dmx_channel, 2, "/zvr/a", "/zvr/a", 0, 0, 1},
  };
  // Each row takes its own pair, (5, 1) to (5, 10), so exactly one line is expected for each and
  // all ten must be in the stored map at the end.
  int32_t key = 0;
  for (const row& r : rows) {
    node target(r.target_type);
    // Rows with an empty name leave the target unnamed, which is what separates the patch rows.
    if (*r.name) target.set_name(r.name);
    auto f = face(r.map_type, r.kind, 5, ++key);
    zvr_mapfacet::connect_widget(zvr_wptr<zvr_widget>(f.get()), zvr_wptr<zvr_widget>(&target));
    const auto& written = lines(5, key);
    ASSERT_EQ(written.size(), 1u) << r.why;
    EXPECT_EQ(written[0].receiver, r.receiver) << r.why;
    EXPECT_DOUBLE_EQ(written[0].delta, r.delta) << r.why;
    EXPECT_DOUBLE_EQ(written[0].time, r.time) << r.why;
    EXPECT_EQ(written[0].type, r.type) << r.why;
  }
  // Stored as well: the map in the configuration holds every line.
  std::size_t stored = 0;
  const std::unique_ptr<TiXmlElement> map = device->get_config_element();
  for (const TiXmlElement* e = map->FirstChildElement("iomapline"); e;
       e = e->NextSiblingElement("iomapline"))
    ++stored;
  EXPECT_EQ(stored, std::size(rows));
}

TEST_F(IoMapTest, ARepeatedDropLeavesOneLineAndAnAddresslessTargetNone) {
  auto f = face(keymap_type_keyboard, face_kind_key);
  node& slider = child("opacity");
  slider.set_name("/zvr/render/opacity");
  // The second drop is the same as the first and must not add a second line to the pair.
  for (int i = 0; i < 2; ++i)
    zvr_mapfacet::connect_widget(zvr_wptr<zvr_widget>(f.get()), zvr_wptr<zvr_widget>(&slider));
  EXPECT_EQ(lines(0, 97).size(), 1u);

  node unnamed(2);  // no name, no place under a track: no address
  auto g = face(keymap_type_keyboard, face_kind_key, 0, 98);
  zvr_mapfacet::connect_widget(zvr_wptr<zvr_widget>(g.get()), zvr_wptr<zvr_widget>(&unnamed));
  EXPECT_TRUE(lines(0, 98).empty());

  // A drop whose face is already gone must be logged and dropped, not followed.
  zvr_test::log_capture log;
  zvr_mapfacet::connect_widget(zvr_wptr<zvr_widget>(), zvr_wptr<zvr_widget>(&slider));
  EXPECT_TRUE(log.contains("Null pointer"));
}

TEST_F(IoMapTest, ReleasingAFaceOverASliderOrASliderOverAFaceMapsThem) {
  zvr_slider slider;
  slider.set_name("/zvr/s");
  auto f = face(keymap_type_keyboard, face_kind_key);
  // The face dragged onto the slider: the face gets the release.
  registry->drop_target = zvr_wptr<zvr_widget>(&slider);
  // The pointer is at 5, 5 inside a box from 0, 0 to 10, 10, and the 1 near the end marks a
  // release. The face takes its target from registry->drop_target, which therefore has to be set
  // before this call.
  f->on_mouse({340, 200, 5, 5, 0, 0, 10, 10, 1, 0});
  // Clears the target, so the second half of the test cannot connect to it by accident.
  registry->drop_target.release();
  ASSERT_EQ(lines(0, 97).size(), 1u);
  EXPECT_EQ(lines(0, 97)[0].type, io_action_go_for_bounce);
  // The other way, as the controls report it.
  auto g = face(keymap_type_midi, face_kind_fader, 1, 7);
  // Here the slider is what was dragged, so the connection is made by a direct call with the face
  // first. The MIDI fader gives a pass line, where the keyboard face above gave a bounce.
  zvr_connect_map_face(*g, slider);
  ASSERT_EQ(lines(1, 7).size(), 1u);
  EXPECT_EQ(lines(1, 7)[0].type, io_action_pass);
  // A plain widget is no drop target, and a non-face is no face.
  node other(22);
  other.set_name("/zvr/o");
  registry->drop_target = zvr_wptr<zvr_widget>(&other);
  auto h = face(keymap_type_keyboard, face_kind_key, 0, 99);
  h->on_mouse({340, 200, 5, 5, 0, 0, 10, 10, 1, 0});
  registry->drop_target.release();
  // The first argument is no map face, so nothing may be written even though the slider is a valid
  // target.
  zvr_connect_map_face(other, slider);
  EXPECT_TRUE(lines(0, 99).empty());
}

// A drag posts the height within the face: y 15 in 10 to 30 gives (15 - 10) / 20 = 0.25. At y 50
// the result would be 2 and is clamped to 1; at y 0 it would be -0.5 and is clamped to 0. Presses
// and releases post 1 and 0 for keys only.
TEST_F(IoMapTest, MouseEventsPostTestEventsByKind) {
  struct row {
    const char* why;
    int32_t kind;
    // 0 is a press, 1 a release, -1 a drag and -2 a move without a button.
    int32_t event_kind;
    int32_t y;  // the face spans 10 ... 30 pixels
    float value;  // io_no_value: nothing posted
  };
  const row rows[] = {
      {"a key press posts 1", face_kind_key, 0, 20, 1.0f},
      {"a key release posts 0", face_kind_key, 1, 20, 0.0f},
      {"a piano key press", face_kind_black_key, 0, 20, 1.0f},
      {"a DMX channel click posts nothing", face_kind_dmx_channel, 0, 20, io_no_value},
      {"a knob click posts nothing", face_kind_knob, 1, 20, io_no_value},
      {"a drag posts the height", face_kind_dmx_channel, -1, 15, 0.25f},
      {"a drag above the face clamps", face_kind_key, -1, 50, 1.0f},
      {"a drag below the face clamps", face_kind_fader, -1, 0, 0.0f},
      {"a move posts nothing", face_kind_key, -2, 20, io_no_value},
  };
  // A pair for each row keeps the queue of one row apart from the next.
  int32_t key = 0;
  for (const row& r : rows) {
    auto f = face(keymap_type_midi, r.kind, 4, ++key);
    f->on_mouse({340, 200, 5, r.y, 0, 10, 10, 30, r.event_kind, 0});
    EXPECT_FLOAT_EQ(posted(4, key), r.value) << r.why;
  }
  // Held Shift: no test events at all.
  zvr_mapfacet_force_shift_for_tests(1);
  auto f = face(keymap_type_keyboard, face_kind_key, 4, 99);
  f->on_mouse({340, 200, 5, 20, 0, 10, 10, 30, 0, 0});
  EXPECT_EQ(device->queued_count(4, 99), 0u);
}

TEST_F(IoMapTest, AMoveRestartsTheFlashAndAHitFadesOverOneSecond) {
  struct row {
    int32_t kind;
    int32_t after_ms;
    float f;
  };
  const row rows[] = {
      {face_kind_key, 0, 1.0f},       {face_kind_key, 500, 0.5f},    {face_kind_key, 1000, 0.0f},
      {face_kind_key, 1500, 0.0f},    {face_kind_knob, 0, 0.16f},    {face_kind_fader, 0, 0.4f},
      {face_kind_dmx_channel, 500, 0.2f}, {face_kind_white_key, 0, 0.4f},
  };
  for (const row& r : rows) {
    auto f = face(keymap_type_midi, r.kind);
    // A new face has no hit to fade from, so it must be dark even at a time soon after the clock's
    // start.
    EXPECT_FLOAT_EQ(f->flash_intensity(100), 0.0f) << "never hit";
    set_frame_time(5000.0);
    // A plain move counts as a hit for the flash and stamps the current frame time, although it
    // posts no event.
    f->on_mouse({340, 200, 5, 20, 0, 10, 10, 30, -2, 0});
    EXPECT_EQ(f->preview_cycle_start, 5000);
    EXPECT_NEAR(f->flash_intensity(5000 + r.after_ms), r.f, 1e-6) << r.kind << " +" << r.after_ms;
  }
  // Dispatch stamps the hit and the value into the attached face.
  auto f = face(keymap_type_midi, face_kind_key, 2, 3);
  // Attaching makes the face a display of pair (2, 3), so dispatch writes the time and the value
  // straight into it.
  device->attach_display(f.get(), 2, 3);
  device->post_event(2, 3, 0.75f, io_mode_fix, io_tag_midi);
  frame(7000.0);
  EXPECT_EQ(f->last_event_ms, 7000);
  EXPECT_FLOAT_EQ(f->last_value, 0.75f);
  // A face that goes leaves the device: later hits reach no freed face.
  f.reset();
  // The entry itself stays, and only its list of displays is emptied by the face's destructor.
  EXPECT_TRUE(device->find_entry(2, 3)->displays.empty());
  device->post_event(2, 3, 0.5f, io_mode_fix, io_tag_midi);
  // There is nothing left to compare: this frame passes if dispatch runs without reaching for the
  // destroyed face.
  frame(7100.0);
}

TEST_F(IoMapTest, ShiftDropFromTheDeletionAreaRemovesTheFacesLines) {
  device->apply_maplines(*map_of({{0, 97, "/zvr/a", 1}, {0, 97, "/zvr/b", 1}, {0, 98, "/zvr/c", 1}}));
  zvr_programmablemap map;
  auto f = face(keymap_type_keyboard, face_kind_key);
  // The face needs its parent and the face_child id, because the map learns of the drop through
  // the parent.
  f->set_parent(zvr_wptr<zvr_widget>(&map), zvr_programmablemap::face_child);
  node deletion_area(3);
  // The area dragged onto the face: its release tells the face's parent.
  registry->pressed_widget = zvr_wptr<zvr_widget>(&deletion_area);
  registry->drop_target = zvr_wptr<zvr_widget>(f.get());
  zvr_mapfacet_force_shift_for_tests(0);
  // The qualified call runs the base class's handler whatever node may override, since that
  // handler is what passes the release on.
  deletion_area.zvr_widget::on_mouse({340, 200, 5, 5, 0, 0, 10, 10, 1, 0});
  EXPECT_EQ(lines(0, 97).size(), 2u) << "without Shift nothing goes";
  zvr_mapfacet_force_shift_for_tests(1);
  // The same release as before, so the forced Shift state is the one thing that changed between
  // the two checks.
  deletion_area.zvr_widget::on_mouse({340, 200, 5, 5, 0, 0, 10, 10, 1, 0});
  EXPECT_TRUE(lines(0, 97).empty());
  EXPECT_EQ(lines(0, 98).size(), 1u) << "other pairs stay";
}

TEST_F(IoMapTest, ReSyncReplaysTheCurrentPagesDevice) {
  device->apply_maplines(*map_of({{1, 2, "/zvr/render/opacity", 1}}));
  device->post_event(1, 2, 0.7f, io_mode_fix, io_tag_midi);
  // Empties the queue and leaves 0.7 as the pair's value, which "ReSync" can then post again.
  frame(100.0);
  zvr_programmablemap map;
  map.pages.push_back(std::make_unique<t_iomap_page>());
  map.pages.back()->device = device;
  map.child_changed(zvr_programmablemap::resync_child, 0, 0, 0);  // a press does nothing
  EXPECT_EQ(device->queued_count(1, 2), 0u);
  // The last argument 1 is the release, and that is when the button acts.
  map.child_changed(zvr_programmablemap::resync_child, 0, 0, 1);
  EXPECT_EQ(device->queued_count(1, 2), 1u);
  // A choice beyond the pages selects none.
  map.device_choice.selected = 2;
  EXPECT_EQ(map.current_page(), nullptr);
  map.child_changed(zvr_programmablemap::resync_child, 0, 0, 1);
  EXPECT_EQ(device->queued_count(1, 2), 1u);
}

// The picture keeps its proportions and may be at most twice as high as the panel. In a panel of
// 600 x 200 a square picture becomes 400 x 400 and is centred, with (600 - 400) / 2 = 100 pixels
// free on each side. In 340 x 180 the width is the limit: 340 wide gives 170 high, well below 360.
TEST(IoMapGeometryTest, PicturesFitTwiceThePanelHeightAndScroll) {
  struct row {
    double pw, ph, w, h, scroll;
    t_rect4f px;
  };
  const row rows[] = {
      // 1024 x 1024 in 600 x 200: 400 wide, the top 200 pixels visible at scroll 1.
      {600, 200, 1024, 1024, 1.0, {100, 100, 500, 500}},
      {600, 200, 1024, 1024, 0.0, {100, 300, 500, 700}},  // scrolled down by W / 2
      {340, 180, 1024, 512, 1.0, {0, 330, 340, 500}},     // the width decides
  };
  for (const row& r : rows) {
    // The first two arguments are the panel's left edge and its top at y 500. At scroll 1 the
    // picture's top lies on that edge.
    const t_rect4f p = zvr_programmablemap::picture_rect(0, 500, r.pw, r.ph, r.w, r.h, r.scroll);
    EXPECT_FLOAT_EQ(p.x1, r.px.x1);
    EXPECT_FLOAT_EQ(p.y1, r.px.y1);
    EXPECT_FLOAT_EQ(p.x2, r.px.x2);
    EXPECT_FLOAT_EQ(p.y2, r.px.y2);
  }
}

// ---- loading and drawing under GL ----

class dmx_like_probe : public probe_device {
 public:
  // The flag is fixed when the device is made, so a test can decide whether the map has a reason
  // to offer "ReSync".
  dmx_like_probe(const wxString& name, bool outputs) : probe_device(name, io_tag_dmx), outputs_(outputs) {}
  bool has_output_address() override { return outputs_; }

 private:
  bool outputs_;
};

// A 1024 x 512 picture, green left and blue right, with one key face over
// its lower-left quarter, in the map folder of a device of this process.
class IoMapDrawTest : public io_fixture {
 protected:
  // At 20 pixels to a unit this is 17 x 10 units, the size make_map gives the map.
  static constexpr int width = 340, height = 200;
  void SetUp() override {
    io_fixture::SetUp();
    // Skipping leaves this function at once with the later members unset, so TearDown and derived
    // fixtures have to cope with a half-made state.
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    window = std::make_unique<zvr_test::gl_test_window>(width, height);
    if (!window->ok()) GTEST_SKIP() << "no GL window";
    // The process id keeps test processes that run at the same time out of each other's folders.
    name = wxString::Format("iomaptest%d", static_cast<int>(getpid()));
    folder = std::string(resource_path("./skin/io/" + name + "/").utf8_str());
    std::filesystem::create_directories(folder);
    wxImage picture(1024, 512);
    for (int x = 0; x < 1024; ++x)
      for (int y = 0; y < 512; ++y) picture.SetRGB(x, y, 0, x < 512 ? 255 : 0, x < 512 ? 0 : 255);
    // The PNG handler is added once for the process; a later test finds it already there.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    ASSERT_TRUE(picture.SaveFile(folder + "probe.png", wxBITMAP_TYPE_PNG));
    // The first face has x1 and x2 reversed and should come out as the left half in x and the
    // lower half in y. The second has no y2 and must be skipped.
    std::ofstream(folder + "probe.xml")
        << "<m iotype='keyboard'><face x1='512' y1='0' x2='0' y2='256' keyA='0' keyB='5'/>"
           "<face x1='0' y1='0' x2='10' keyA='0' keyB='6'/></m>";
  }
  // The order matters: the map's faces detach from a device that the base fixture still owns, and
  // textures have to be freed while the window's GL context exists. The folder is still empty if
  // SetUp was skipped early.
  void TearDown() override {
    map.reset();
    zvr_globalmediacache::clear_texture_pool();
    window.reset();
    if (!folder.empty()) std::filesystem::remove_all(folder);
    io_fixture::TearDown();
  }
  // The map at the canvas top, its panel one unit (20 pixels) high when
  // collapsed and pulled down to 9 units when open.
  void make_map(zvr_iobase* d, bool open) {
    // The map's file name is read from the configuration by load_map, so it has to be set first.
    cfg->set_string("/io/" + name + "/", "io_map", "probe");
    map = std::make_unique<zvr_programmablemap>();
    map->load_map(d);
    map->set_box(0, 0, 17, 10);
    // The panel hangs down from the map's top edge, so its lower edge is negative: -1 is
    // collapsed, and -9 is 9 * 20 = 180 pixels open.
    map->panel.set_box(0, -1, 17, 0);
    map->panel.resize_limits = {0, -9, 17, 0};
    if (open) map->panel.box.y1 = -9;
  }
  void draw() {
    zvr_test::begin_widget_frame(width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    matrix_mode(GL_MODELVIEW);
    matrix_load_identity();
    // Starts a new pick list for this frame, so that pick_at afterwards finds what this draw
    // recorded.
    pick_list_begin_frame(64);
    map->draw();
    // Waits until the drawing is done before a test reads pixels back.
    glFinish();
  }
  // y counts from the bottom of the window, as in GL.
  std::array<uint8_t, 4> pixel(int x, int y) const { return window->read_pixel(x, y); }

  std::unique_ptr<zvr_test::gl_test_window> window;
  std::unique_ptr<zvr_programmablemap> map;
  wxString name;
  std::string folder;
};

TEST_F(IoMapDrawTest, AnOpenPanelShowsThePictureWithItsFacesAndFlashes) {
  auto* d = devices.emplace_back(std::make_unique<dmx_like_probe>(name, false)).get();
  make_map(d, true);
  ASSERT_EQ(map->pages.size(), 1u);
  const t_iomap_page& page = *map->pages[0];
  // Loading already knows the picture's size, which the faces need for their boxes, but makes no
  // texture yet.
  EXPECT_EQ(page.texture, 0u) << "the pixels are read when the page first shows";
  EXPECT_DOUBLE_EQ(page.width, 1024.0);
  ASSERT_EQ(page.faces.size(), 1u) << "the face without y2 is skipped";
  const zvr_mapfacet& f = *page.faces[0];
  // Boxes are fractions of the picture: 512 / 1024 = 0.5 across and 256 / 512 = 0.5 up.
  EXPECT_FLOAT_EQ(f.box.x1, 0.0f);
  EXPECT_FLOAT_EQ(f.box.x2, 0.5f);
  EXPECT_FLOAT_EQ(f.box.y2, 0.5f);
  EXPECT_EQ(f.label, "Drag patch/slider/button here to connect");

  // Panel 340 x 180 pixels: the picture is 340 x 170, from y 30 to 200.
  set_frame_time(3000.0);
  draw();
  EXPECT_NE(page.texture, 0u);
  // x 85 is a quarter of the width and so green, and 255 is three quarters and so blue. y 60 lies
  // 30 pixels above the picture's lower edge, within the face; y 25 lies below the picture.
  auto left = pixel(85, 60), right = pixel(255, 60), below = pixel(85, 25);
  EXPECT_GT(left[1], 200) << "green left half";
  EXPECT_GT(right[2], 200) << "blue right half";
  EXPECT_LT(below[1], 100) << "the panel below the picture";
  // The face over the lower-left quarter is a pick target at its place.
  const auto hits = zvr_widget::pick_at(85, 60);
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(registry->get_widget(hits.front()).get(), &f);

  // A hit flashes the face red; a second later it is gone.
  d->post_event(0, 5, 1.0f, io_mode_fix, io_tag_dmx);
  // Dispatch stamps the hit at 3000, and the draw at the same time shows the flash at its full
  // strength.
  frame(3000.0);
  draw();
  auto flash = pixel(85, 60);
  EXPECT_GT(flash[0], 180);
  EXPECT_LT(flash[1], 60);
  EXPECT_GT(pixel(255, 60)[2], 200) << "outside the face no flash";
  // 1000 ms after the hit the flash has faded to 0, so the picture's green must be back.
  set_frame_time(4000.0);
  draw();
  EXPECT_GT(pixel(85, 60)[1], 200);
}

TEST_F(IoMapDrawTest, CollapsedShowsOnlyTheTitleAndReSyncNeedsOutputs) {
  struct row {
    bool open, outputs;
    bool picture, resync;
  };
  // The first row has outputs but a closed panel, so it shows that "ReSync" is hidden together
  // with the rest. The other two differ in their outputs alone.
  const row rows[] = {{false, true, false, false}, {true, false, true, false}, {true, true, true, true}};
  for (const row& r : rows) {
    devices.clear();
    auto* d = devices.emplace_back(std::make_unique<dmx_like_probe>(name, r.outputs)).get();
    make_map(d, r.open);
    draw();
    // The point is in the green half, so green here means the picture was drawn.
    EXPECT_EQ(pixel(85, 60)[1] > 200, r.picture) << r.open << r.outputs;
    EXPECT_EQ(map->pages[0]->texture != 0, r.picture) << "a collapsed page reads no picture";
    // "ReSync" lies from 116 to 186 pixels across the header, over the green.
    const auto header = pixel(150, 190);
    // The picture at this point is pure green with no red, so a middle red with a low green can
    // only come from the button drawn over it.
    EXPECT_EQ(header[0] > 90 && header[0] < 140 && header[1] < 140, r.resync) << r.open << r.outputs;
    // The map goes before the next round clears the devices, because its page and faces hold plain
    // pointers to the device and the faces detach from it when destroyed.
    map.reset();
  }
}

// A name that leads out of the device's folder must give the same empty page and the same two
// messages as a missing file, even where the file it points to exists.
TEST_F(IoMapDrawTest, MissingFilesAndNamesLeavingTheFolderGiveEmptyPages) {
  auto* d = devices.emplace_back(std::make_unique<dmx_like_probe>(name, false)).get();
  for (const char* map_name : {"absent", "../keyboard/Keyboardmap_DE", "/etc/passwd"}) {
    zvr_test::log_capture log;
    cfg->set_string("/io/" + name + "/", "io_map", map_name);
    // A local map for each name, destroyed at the end of the round while the device still exists.
    zvr_programmablemap m;
    m.load_map(d);
    ASSERT_EQ(m.pages.size(), 1u) << map_name;
    EXPECT_EQ(m.pages[0]->texture, 0u) << map_name;
    EXPECT_TRUE(m.pages[0]->faces.empty()) << map_name;
    EXPECT_TRUE(log.contains("cannot load skin texture")) << map_name;
    EXPECT_TRUE(log.contains("no keymap file")) << map_name;
  }
  // A keymap without a picture: the faces load but have no place and are not drawn.
  std::filesystem::remove(folder + "probe.png");
  make_map(d, true);
  ASSERT_EQ(map->pages[0]->faces.size(), 1u);
  draw();
  // Other widgets may be picked at this point; just the face without a place must not be among
  // them.
  for (const zvr_widget_id id : zvr_widget::pick_at(85, 60))
    EXPECT_NE(registry->get_widget(id).get(), map->pages[0]->faces[0].get());
}

// The real pointer: a key face dragged out of the open map and released over
// a slider, through the canvas's own mouse handling.
class RealIoMapDropTest : public IoMapDrawTest {
 protected:
  void SetUp() override {
    IoMapDrawTest::SetUp();
    // A skip or a fatal failure in the base only leaves the base's SetUp, so it has to be checked
    // here before the window is used.
    if (IsSkipped() || HasFatalFailure()) return;
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    // There is one pointer for the whole display, so the lock is taken before anything moves it
    // and is held until the window is gone.
    input_lock = std::make_unique<zvr_test::real_input_lock>();
    window->frame()->Move(1200, 600);
    // The process id makes the title unique, since the window is looked up by its title below.
    const std::string title = "zvr io map drop " + std::to_string(getpid());
    window->frame()->SetTitle(title);
    zvr_test::pump_events(20);
    wxGLCanvas* canvas = window->canvas();
    zvr_set_main_canvas(canvas);
    const auto on_mouse = [this, canvas](wxMouseEvent& e) {
      // Counted before the event is handled, so xdo can tell that the canvas has received it.
      ++mouse_events;
      const canvas_mouse_event_scope at(e.GetPosition());
      zvr_dispatch_canvas_mouse(e, canvas);
    };
    for (const auto type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) canvas->Bind(type, on_mouse);
    // The window may not be known to the X server at once, so the search is repeated up to five
    // times until it prints an id.
    for (int attempt = 0; attempt < 5 && window_id.empty(); ++attempt) {
      const std::string find = "xdotool search --sync --name '^" + title + "$' 2>/dev/null";
      if (FILE* out = ::popen(find.c_str(), "r")) {
        char line[64] = {0};
        if (std::fgets(line, sizeof line, out)) window_id = std::to_string(std::strtoul(line, nullptr, 10));
        ::pclose(out);
      }
    }
    ASSERT_FALSE(window_id.empty()) << "the test window was not found";
  }
  // This also runs after a skipped SetUp. The main canvas is cleared before the base destroys the
  // window it belongs to, and the lock is given up last.
  void TearDown() override {
    zvr_set_main_canvas(nullptr);
    IoMapDrawTest::TearDown();
    input_lock.reset();
  }
  // One frame of the widget pass: the roots, then the map as the bank draws it.
  void real_frame() {
    window->make_current();
    ++frame_counter;
    // Moves frame time on by 40 ms, so time-based widget behaviour advances between real events.
    set_frame_time(frame_time + 40.0);
    draw_frame_with_roots();
    window->swap();
  }
  void draw_frame_with_roots() {
    zvr_test::begin_widget_frame(width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    matrix_mode(GL_MODELVIEW);
    matrix_load_identity();
    pick_list_begin_frame(64);
    // Roots such as the slider are handled and recorded in the same pick list as the map, so both
    // can be found under the pointer.
    registry->process_frame();
    map->draw();
  }
  // xdotool with the test window for %1, then frames once the canvas saw the
  // event: a loaded machine may take long over delivering it.
  void xdo(std::string line) {
    // The id is made of digits, so a replacement cannot bring in another "%1" and the loop ends.
    for (size_t at = line.find("%1"); at != std::string::npos; at = line.find("%1")) line.replace(at, 2, window_id);
    const std::string command = "xdotool " + line + " >/dev/null 2>&1";
    // Taken before the command runs; an event that arrives quickly would otherwise be missed by
    // the wait.
    const int before = mouse_events;
    int status = -1;
    for (int attempt = 0; attempt < 3 && status != 0; ++attempt) status = std::system(command.c_str());
    // On failure this leaves xdo alone, and the calling test goes on to its own checks.
    ASSERT_EQ(status, 0) << command;
    // A move onto where the pointer already is makes no event: no assertion.
    zvr_test::pump_until([&] { return mouse_events > before; }, 5000);
    // Several frames follow each command, because what lies under the pointer is taken from a
    // drawn frame and the handlers need frames to act on it.
    for (int i = 0; i < 6; ++i) {
      zvr_test::pump_events(15);
      real_frame();
    }
  }
  // Window pixels with y from the top; entering needs a motion from beside.
  void move_to(int x, int y) {
    // The step from one pixel beside makes sure there is a real motion that ends on the wanted
    // point.
    xdo("mousemove --window %1 " + std::to_string(x + 1) + " " + std::to_string(y));
    xdo("mousemove --window %1 " + std::to_string(x) + " " + std::to_string(y));
  }

  std::unique_ptr<zvr_test::real_input_lock> input_lock;
  std::string window_id;
  int mouse_events = 0;  // the canvas's mouse handler counts, on the main thread
};

TEST_F(RealIoMapDropTest, AKeyboardFaceDroppedOnASliderWritesItsDefaults) {
  auto* d = devices.emplace_back(std::make_unique<dmx_like_probe>(name, false)).get();
  make_map(d, true);
  // Below the open panel: 180 ... 320 pixels across, 2 ... 18 up.
  auto* slider = new zvr_slider;  // a root: the registry deletes it
  slider->horizontal = true;
  // 9 to 16 units are 180 to 320 pixels across, and 0.1 to 0.9 units are 2 to 18 pixels up, clear
  // of the panel that ends at 20.
  slider->set_box(9.0f, 0.1f, 16.0f, 0.9f);
  slider->set_name("/zvr/test/slider");
  slider->register_root();
  // Both widgets must have been drawn once before the pointer can find them.
  real_frame();
  // 140 from the top is 200 - 140 = 60 from the bottom, the same point the drawing tests use.
  move_to(85, 140);  // the face over the picture's lower-left quarter
  xdo("mousedown 1");
  move_to(200, 150);
  // 190 from the top is 10 from the bottom, inside the slider. The stop at 200, 150 on the way
  // makes it a drag in more than one step.
  move_to(250, 190);
  xdo("mouseup 1");
  // (0, 5) is the pair of the one valid face in the keymap.
  const t_iokey_entry* entry = d->find_entry(0, 5);
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->maplines.size(), 1u);
  // The device itself is tagged as DMX, but the keymap's iotype is keyboard, and that is what
  // chooses the defaults: a bounce by 0.1 in 100 ms.
  const t_eventmap& line = entry->maplines[0];
  EXPECT_EQ(line.receiver, "/zvr/test/slider");
  EXPECT_DOUBLE_EQ(line.delta, 0.1);
  EXPECT_DOUBLE_EQ(line.time, 100.0);
  EXPECT_EQ(line.type, io_action_go_for_bounce);
}

}  // namespace
