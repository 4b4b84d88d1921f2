// The IO map on the preload page under the real pointer: a face dragged
// onto a control, slowly or in one burst, and a control dragged onto a
// face, make the map line that Ctrl+1 > Keyboard lists, and the face's key
// then moves the control.
#include <gtest/gtest.h>

#include <tinyxml.h>
#include <wx/listctrl.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/gl_canvas.h"
#include "core/config.h"
#include "core/singleton.h"
#include "io/io_keyboard.h"
#include "io/io_map_widget.h"
#include "io/io_settings_dialog.h"
#include "modal_steps.h"
#include "preload/preload_clip.h"
#include "output_pictures.h"
#include "media/globalmediacache.h"
#include "media/cached_pic.h"
#include "preload/preload_bank.h"
#include "real_main_window.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"
#include "widgets/widget_registry.h"

namespace {

// Makes keyboard map lines by dragging with the real pointer between the faces of the IO map and
// the controls on the canvas, then checks them from several sides. SetUp opens the preload page
// and pulls the map open; drag() performs the gesture, and receivers_of() reads the resulting
// lines back from g_iokeyboard's configuration. The first test goes on to press the keys and to
// read the settings dialog's list; the second drops on parts of controls and looks at the pixels
// of the faces. Screen positions are taken from the widgets' drawn rectangles, so frames have to
// be drawn before they are used.
std::string number(int v) { return std::to_string(v); }

// The receivers of the keyboard's current map lines for this key pair.
std::vector<std::string> receivers_of(int32_t keyA, int32_t keyB) {
  std::vector<std::string> out;
  const std::unique_ptr<TiXmlElement> map = g_iokeyboard->get_config_element();
  if (!map) return out;
  for (const TiXmlElement* l = map->FirstChildElement("iomapline"); l; l = l->NextSiblingElement("iomapline")) {
    int a = 0, b = 0;
    // A line lacking either key is passed over. Without this, its a or b would stay 0 and could
    // match a search for keyA 0.
    if (l->QueryIntAttribute("keyA", &a) != TIXML_SUCCESS || l->QueryIntAttribute("keyB", &b) != TIXML_SUCCESS)
      continue;
    const char* r = l->Attribute("receiver");
    // A matching line without a receiver is kept as "", so a result that is not empty says that a
    // line exists, not that it has an address.
    if (a == keyA && b == keyB) out.push_back(r ? r : "");
  }
  return out;
}

class RealIoMapDrop : public zvr_test::real_main_window_test {
 protected:
  // Leaves the map open for the tests, with bank_ and map_ set. The grip is pulled down 300 pixels
  // in moves of 75 with a frame after each, and the press must have made a widget active before
  // the first move, or the moves would drag nothing.
  void SetUp() override {
    bank_ = open_on_preload_page();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NE(bank_, nullptr);
    ASSERT_NE(g_iokeyboard, nullptr);
    map_ = dynamic_cast<zvr_programmablemap*>(bank_->io_map.get());
    ASSERT_NE(map_, nullptr);
    ASSERT_TRUE(frame());
    // The map pulled open.
    const wxPoint grip = screen_point_of(map_->panel.resize_pivot, 0.5f, 0.5f);
    ASSERT_TRUE(at_once({"mousemove", "--sync", number(grip.x), number(grip.y), "mousedown", "1"},
                        [] { return g_widgetregistry->active_widget.get() != nullptr; }));
    for (int step = 1; step <= 4; ++step) {
      ASSERT_TRUE(move_to(grip + wxPoint(0, 300 * step / 4)));
      ASSERT_TRUE(frame());
    }
    ASSERT_TRUE(real({"mouseup", "1"}, [] { return g_widgetregistry->active_widget.get() == nullptr; }));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());
    ASSERT_TRUE(map_->is_open());
  }
  // Finds a face for a key without modifiers (keyA 0) on the map's current page; null if there is
  // no page or the key is not on it. The pointer is borrowed from the page, so the tests look it
  // up anew for each use.
  zvr_mapfacet* face_of(int32_t keyB) {
    const t_iomap_page* page = map_->current_page();
    if (!page) return nullptr;
    for (const auto& f : page->faces)
      if (f->keyA == 0 && f->keyB == keyB) return f.get();
    return nullptr;
  }

  // One drag from one widget onto another: slow, with frames between its
  // five moves, or in one burst (press, four moves, release) after a frame.
  bool drag(const wxPoint& from, const wxPoint& to, bool burst, const std::function<bool()>& made) {
    // The pointer starts 20 pixels to the side and a frame is drawn there, so that it arrives on
    // the widget by a move of its own.
    if (!move_to(from + wxPoint(-20, 20)) || !frame()) return false;
    const auto released = [] { return g_widgetregistry->active_widget.get() == nullptr; };
    if (burst) {
      std::vector<std::string> args{"mousemove", number(from.x), number(from.y), "mousedown", "1"};
      for (int step = 1; step <= 4; ++step) {
        // Multiplied before dividing, so the rounding does not add up and the last step lands
        // exactly on the target: a distance of 10 gives 2, 5, 7 and 10.
        const wxPoint at = from + (to - from) * step / 4;
        args.insert(args.end(), {"mousemove", number(at.x), number(at.y)});
      }
      args.insert(args.end(), {"mouseup", "1"});
      // No widget is active before the press arrives either, so released() alone could hold too
      // early; made() shows that the whole gesture has been handled.
      if (!at_once(args, [&] { return released() && made(); })) return false;
    } else {
      // The slow drag waits for the press to take hold before it moves. It does not consult
      // made(), so the caller has to check the line itself.
      if (!at_once({"mousemove", "--sync", number(from.x), number(from.y), "mousedown", "1"},
                   [] { return g_widgetregistry->active_widget.get() != nullptr; }))
        return false;
      for (int step = 1; step <= 5; ++step)
        if (!move_to(from + (to - from) * step / 5) || !frame()) return false;
      if (!real({"mouseup", "1"}, released)) return false;
    }
    return frame();
  }

  // Neither pointer is owned here: map_ is the object that bank_->io_map holds, and is valid only
  // as long as that is.
  zvr_preloadbank* bank_ = nullptr;
  zvr_programmablemap* map_ = nullptr;
};

// The control is given as a function, so the widget is looked up when its case runs and not when
// the table is built.
struct drop_case {
  const char* what;
  bool face_first;  // the face is dragged onto the control, else the reverse
  bool burst;
  int32_t key;      // of the face, keyA 0
  std::function<zvr_widget&()> control;
  const char* receiver;
};

TEST_F(RealIoMapDrop, AFaceDroppedOnAControlOrAControlOnAFaceMakesTheLineAndTheKeyMovesTheControl) {
  zvr_trackmanager& tracks = *zvr_trackmanager::instance;
  ASSERT_GE(tracks.tracks.size(), 2u);
  // Each case has a key of its own, so a line found for it cannot be left from an earlier case.
  // Addresses count tracks from 1: tracks[0] is /zvr/track/1.
  const std::vector<drop_case> cases = {
      {"the w face onto the first layer's fader, slowly", true, false, 'w',
       [&]() -> zvr_widget& { return tracks.tracks[0]->fader; }, "/zvr/track/1/Fader"},
      {"the e face onto the second layer's fader, in a burst", true, true, 'e',
       [&]() -> zvr_widget& { return tracks.tracks[1]->fader; }, "/zvr/track/2/Fader"},
      {"the first layer's fader onto the r face, in a burst", false, true, 'r',
       [&]() -> zvr_widget& { return tracks.tracks[0]->fader; }, "/zvr/track/1/Fader"},
      {"the second layer's fader onto the t face, slowly", false, false, 't',
       [&]() -> zvr_widget& { return tracks.tracks[1]->fader; }, "/zvr/track/2/Fader"},
  };
  for (const drop_case& c : cases) {
    SCOPED_TRACE(c.what);
    zvr_mapfacet* face = face_of(c.key);
    ASSERT_NE(face, nullptr);
    zvr_widget& control = c.control();
    ASSERT_TRUE(frame());
    // Both rectangles are checked before the drag points are worked out from them; a widget that
    // is not laid out would send the pointer to a meaningless place.
    ASSERT_GT(control.screen_rect.x2 - control.screen_rect.x1, 4.0f) << "the control is on the canvas";
    ASSERT_GT(face->screen_rect.x2 - face->screen_rect.x1, 4.0f) << "the face is on the canvas";
    const wxPoint at_face = screen_point_of(*face, 0.5f, 0.5f);
    const wxPoint at_control = screen_point_of(control, 0.5f, 0.5f);
    const wxPoint from = c.face_first ? at_face : at_control;
    const wxPoint to = c.face_first ? at_control : at_face;
    // Taken before the drag, since a fader is itself moved by dragging and the gesture must leave
    // its value alone.
    const double at_drop = control.getValue();
    ASSERT_TRUE(drag(from, to, c.burst, [&] { return !receivers_of(0, c.key).empty(); }));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());
    EXPECT_DOUBLE_EQ(control.getValue(), at_drop) << "the drop moved the control before any key";
    EXPECT_EQ(receivers_of(0, c.key), std::vector<std::string>{c.receiver});

    // The face's key moves the control.
    const double before = control.getValue();
    canvas_->SetFocus();
    zvr_test::pump_events(30);
    ASSERT_TRUE(keys({{std::string(1, static_cast<char>(c.key)), true}, {std::string(1, static_cast<char>(c.key)), false}},
                     [&] { return g_iokeyboard->queued_count(0, c.key) > 0; }));
    // Stops at the first frame that shows a change, and gives up after ten.
    for (int i = 0; i < 10 && control.getValue() == before; ++i) ASSERT_TRUE(frame());
    EXPECT_NE(control.getValue(), before) << "the key did not move the control";
    // The key's ramp, and the crossfade partner it moves, come to rest before
    // the next drop is judged.
    const auto faders = [&] {
      std::vector<float> v;
      for (const auto& t : tracks.tracks) v.push_back(t->fader.getValue());
      return v;
    };
    std::vector<float> last = faders();
    // At rest means three frames in a row with all faders unchanged; any change sets the count
    // back to 0. The limit of 100 frames keeps a fader that never settles from holding the test.
    for (int still = 0, i = 0; still < 3 && i < 100; ++i) {
      ASSERT_TRUE(frame());
      const std::vector<float> now = faders();
      still = now == last ? still + 1 : 0;
      last = now;
    }
  }

  // Ctrl+1 > Keyboard lists the four lines.
  {
    SingletonAccessor<zvr_config> cfg;
    // Set before the chord, because the dialog opens on the device stored here.
    cfg->set_int("/io/dialogsettings/", "lastopen", zvr_iodialog_device::keyboard);
  }
  std::vector<std::pair<std::string, std::string>> listed;
  bool seen = false;
  // The chord below does not come back while the dialog is modal, so the reading is set up
  // beforehand and runs inside the dialog's loop. The rows are copied into strings because they
  // are needed after EndModal, which lets the chord finish.
  const zvr_test::operator_steps steps({[&] {
    zvr_IOdialog* d = zvr_test::shown_top_level<zvr_IOdialog>();
    if (!d || !d->IsModal()) return false;
    for (long row = 0; row < d->event_list->GetItemCount(); ++row)
      listed.emplace_back(std::string(d->event_list->GetItemText(row, 0).utf8_str()),
                          std::string(d->event_list->GetItemText(row, 1).utf8_str()));
    seen = true;
    d->EndModal(wxID_CANCEL);
    return true;
  }});
  canvas_->SetFocus();
  zvr_test::pump_events(30);
  ASSERT_TRUE(chord({"Control_L", "1"}, [&] { return seen && !zvr_test::shown_top_level<zvr_IOdialog>(); }));
  for (const drop_case& c : cases) {
    // The first column holds the key as key_text() writes it, the second the receiver, so the
    // expected pair is built the same way.
    const std::pair<std::string, std::string> line(
        std::string(g_iokeyboard->key_text(0, c.key).utf8_str()), c.receiver);
    EXPECT_NE(std::find(listed.begin(), listed.end(), line), listed.end()) << c.what;
  }
}


// A face dropped on a part of a control that has no address of its own
// takes the control's: the track's wipe choice (its shown text) and a
// preload place's picture; the place's face then shows the place's picture.
TEST_F(RealIoMapDrop, ADropOnAPartTakesItsControlsAddressAndAPlacesFaceShowsItsPreview) {
  zvr_trackmanager& tracks = *zvr_trackmanager::instance;
  ASSERT_GE(tracks.tracks.size(), 1u);
  const wxString file = zvr_test::write_still("io_face_preview", {30, 40, 230}, 64, 36);
  ASSERT_FALSE(file.empty());
  // The picture is waited for before the import, so the place does not depend on how fast the
  // loader is. If the media is of another type, the wait is left out.
  if (auto* pic = dynamic_cast<zvr_cached_pic*>(g_globalmediacache->get_media(file))) pic->wait_for_loader();
  bank_->import_multiple_clips({file}, 0);
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(frame());
  zvr_wptr<zvr_preloadclip> place = bank_->get_clip(0);
  ASSERT_TRUE(place && place->media) << "the picture is in the first place";

  struct part_case {
    const char* what;
    bool burst;
    int32_t key;
    std::function<zvr_widget&()> part;
    const char* receiver;  // the line's, or its start
  };
  // Each part is tried with both kinds of drag under separate keys, so the second drop has to make
  // its own line.
  const std::vector<part_case> cases = {
      {"the u face onto the first track's wipe choice, slowly", false, 'u',
       [&]() -> zvr_widget& { return tracks.tracks[0]->wipe_chooser.shown_text; }, "/zvr/track/1/Mode"},
      {"the i face onto the first track's wipe choice, in a burst", true, 'i',
       [&]() -> zvr_widget& { return tracks.tracks[0]->wipe_chooser.shown_text; }, "/zvr/track/1/Mode"},
      {"the o face onto the first place's picture, slowly", false, 'o',
       [&]() -> zvr_widget& { return *place; }, "/zvr/preload/"},
      {"the p face onto the first place's picture, in a burst", true, 'p',
       [&]() -> zvr_widget& { return *place; }, "/zvr/preload/"},
  };
  for (const part_case& c : cases) {
    SCOPED_TRACE(c.what);
    zvr_mapfacet* face = face_of(c.key);
    ASSERT_NE(face, nullptr);
    zvr_widget& part = c.part();
    ASSERT_TRUE(frame());
    ASSERT_GT(part.screen_rect.x2 - part.screen_rect.x1, 4.0f) << "the part is on the canvas";
    ASSERT_TRUE(drag(screen_point_of(*face, 0.5f, 0.5f), screen_point_of(part, 0.5f, 0.5f), c.burst,
                     [&] { return !receivers_of(0, c.key).empty(); }));
    const std::vector<std::string> made = receivers_of(0, c.key);
    ASSERT_EQ(made.size(), 1u) << "a line for the drop";
    // A search from position 0 backwards can match only at the start, so this tests a prefix. For
    // the places "/zvr/preload/" is enough, whatever follows it.
    EXPECT_EQ(made.front().rfind(c.receiver, 0), 0u) << made.front();
  }

  // The place's faces show its picture (blue) once the previews are refreshed.
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(frame());
  for (const int32_t key : {'o', 'p'}) {
    zvr_mapfacet* face = face_of(key);
    ASSERT_NE(face, nullptr);
    EXPECT_FALSE(face->previews.empty()) << static_cast<char>(key) << ": the face has the place's preview";
  }
  ASSERT_TRUE(move_to(screen_point_of(*bank_, 0.02f, 0.02f)) && frame() && frame());
  wxImage picture;
  std::string why;
  ASSERT_TRUE(zvr_test::capture_window(canvas_->GetXWindow(), picture, why)) << why;
  // The y face had no drop and serves as the counter-check: it must not be blue, or the colour
  // would prove nothing about the previews.
  for (const int32_t key : {'o', 'p', 'y'}) {
    const zvr_mapfacet* face = face_of(key);
    ASSERT_NE(face, nullptr);
    const int x = static_cast<int>(0.5f * (face->screen_rect.x1 + face->screen_rect.x2));
    // screen_rect counts y from the bottom, the captured image from the top: in a picture 600
    // high, a face centred at 150 is read at row 600 - 1 - 150 = 449.
    const int y = picture.GetHeight() - 1 - static_cast<int>(0.5f * (face->screen_rect.y1 + face->screen_rect.y2));
    const zvr_test::t_rgb seen = zvr_test::pixel(picture, x, y);
    EXPECT_EQ(zvr_test::near(seen, {30, 40, 230}, 40), key != 'y')
        << static_cast<char>(key) << " face shows " << seen[0] << "," << seen[1] << "," << seen[2];
  }
}

}  // namespace
