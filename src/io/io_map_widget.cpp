// The IO map widget's pages, faces, drops and test events; drawing lives in
// io_map_widget_draw.cpp, the picture in io_map_widget_picture.cpp.
#include "io/io_map_widget.h"

#include <algorithm>
#include <stdexcept>
#include <tinyxml.h>
#include <wx/intl.h>
#include <wx/utils.h>

#include "controls/button.h"
#include "controls/control_drawing.h"
#include "controls/slider.h"
#include "core/config.h"
#include "core/link_entries.h"
#include "core/logging.h"
#include "core/process_state.h"
#include "core/resource_paths.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "core/xml_file_reading.h"
#include "io/io_map_widget_picture.h"
#include "io/keymap.h"
#include "preload/preload_clip.h"
#include "widgets/beat_circle.h"
#include "widgets/widget_registry.h"
#include "widgets/widget_resolver.h"
#include "core/canvas_mouse.h"

namespace {

constexpr int32_t lower_left_panel_type = 3;
constexpr int32_t patch_type = 7;
constexpr int32_t track_type = 10;
constexpr int32_t slider_type = 2;
constexpr int32_t choice_type = 11;
// Posted by a face's test events: a tag no device uses.
constexpr int32_t face_event_tag = 1;

// -1 follows the keyboard, 0 and 1 force the Shift state.
int32_t forced_shift = -1;

bool shift_down() { return forced_shift >= 0 ? forced_shift == 1 : canvas_key_held(WXK_SHIFT); }

bool posts_key_events(int32_t kind) {
  return kind == face_kind_key || kind == face_kind_white_key || kind == face_kind_black_key;
}

// The widgets a face can be dropped on: patches, tracks, sliders, buttons
// and their kin, beat circles.
bool accepts_face(zvr_widget& target) {
  const int32_t type = target.get_type_id();
  return type == patch_type || type == track_type || dynamic_cast<zvr_slider*>(&target) ||
         dynamic_cast<zvr_button*>(&target) || dynamic_cast<zvr_beatcircle*>(&target);
}

// Names a control for a message: its label, else its parent's, else its type.
wxString control_description(const zvr_widget& w) {
  if (!w.label.empty()) return w.label;
  const zvr_widget* p = w.parent.get();
  for (int depth = 0; p && depth < 64; ++depth, p = p->parent.get())
    if (!p->label.empty()) return "a part of " + p->label;
  return wxString::Format("a control of type %d", w.get_type_id());
}

struct t_drop_defaults {
  double delta = 0.0;
  double time = 0.0;
  int32_t type = io_action_pass;
};

// The line a drop writes by the face's map type and the target's type id;
// `set_patch` when the receiver is the set's patch address.
t_drop_defaults drop_defaults(const zvr_mapfacet& face, int32_t target_type, bool set_patch,
                              int32_t patch_position) {
  const int32_t m = face.map_type;
  if (m == keymap_type_keyboard && (target_type == slider_type || target_type == track_type))
    return {0.1, 100.0, io_action_go_for_bounce};
  if (m == keymap_type_midi && target_type == choice_type) return {0.0, 100.0, io_action_go_to};
  if (target_type == patch_type && set_patch &&
      (m == keymap_type_keyboard || m == keymap_type_dmx ||
       (m == keymap_type_midi && posts_key_events(face.kind))))
    return {static_cast<double>(patch_position), 0.0, io_action_go_to};
  return {};
}

wxString map_folder(const zvr_iobase& device) {
  return resource_path("./skin/io/" + device.device_name() + "/");
}

}  // namespace

void zvr_mapfacet_force_shift_for_tests(int32_t state) { forced_shift = state; }

// ---- page ----

t_iomap_page::~t_iomap_page() {
  // Faces first: they leave their device's entries as they go.
  faces.clear();
  release_map_picture(texture);
}

// ---- face ----

zvr_mapfacet::zvr_mapfacet(int32_t map_type_, int32_t kind_, zvr_iobase* device_, int32_t keyA_,
                           int32_t keyB_, t_iomap_page* page_)
    : map_type(map_type_), kind(kind_), device(device_), keyA(keyA_), keyB(keyB_), page(page_) {}

zvr_mapfacet::~zvr_mapfacet() = default;

float zvr_mapfacet::flash_intensity(int32_t now_ms) const {
  // A face that was never hit does not flash in the program's first second.
  if (last_event_ms == 0) return 0.0f;
  float f = static_cast<float>(last_event_ms + 1000 - now_ms) * 0.001f;
  if (f <= 0.0f) return 0.0f;
  switch (kind) {
    case face_kind_key:
      break;
    case face_kind_knob:
      f *= 0.16f;
      break;
    default:
      f *= 0.4f;
      break;
  }
  return f;
}

float zvr_mapfacet::device_value() const {
  const float v = device ? device->get_value(keyA, keyB) : 0.0f;
  return std::clamp(v, 0.0f, 1.0f);
}

void zvr_mapfacet::post_test_event(float value) const {
  if (device) device->post_event(keyA, keyB, value, io_mode_fix, face_event_tag);
}

void zvr_mapfacet::remove_lines() {
  if (device) device->remove_maplines(keyA, keyB);
}

void zvr_mapfacet::on_mouse(const t_widget_mouse_event& event) {
  zvr_widget::on_mouse(event);
  if (shift_down()) {
    if (event.kind != 1 || !g_widgetregistry) return;
    const zvr_widget* dragged = g_widgetregistry->pressed_widget.get();
    if (dragged && dragged != this && dragged->get_type_id() == lower_left_panel_type) remove_lines();
    return;
  }
  switch (event.kind) {
    case 0:
      if (posts_key_events(kind)) post_test_event(1.0f);
      break;
    case 1: {
      if (posts_key_events(kind)) post_test_event(0.0f);
      // The face is the dragged widget here: a release over a control maps it.
      zvr_widget* target = g_widgetregistry ? g_widgetregistry->drop_target.get() : nullptr;
      if (target && target != this && accepts_face(*target))
        connect_widget(zvr_wptr<zvr_widget>(this), zvr_wptr<zvr_widget>(target));
      break;
    }
    case -1: {
      const float bottom = std::min(event.rect_y1, event.rect_y2);
      const float top = std::max(event.rect_y1, event.rect_y2);
      const float span = top - bottom;
      const float v = span > 0.0f ? (static_cast<float>(event.y) - bottom) / span : 0.0f;
      post_test_event(std::clamp(v, 0.0f, 1.0f));
      break;
    }
    case -2:
      last_event_ms = frame_time_ms.load();
      preview_cycle_start = last_event_ms;
      break;
    default:
      break;
  }
}

void zvr_mapfacet::connect_widget(const zvr_wptr<zvr_widget>& face_ptr, const zvr_wptr<zvr_widget>& target_ptr) {
  auto* face = dynamic_cast<zvr_mapfacet*>(face_ptr.get());
  zvr_widget* target = target_ptr.get();
  if (!face || !target) {
    log_error("Null pointer");
    return;
  }
  if (!face->device) return;
  SingletonAccessor<zvr_widgetresolver> resolver;  // held for the whole drop

  // The receiver: the target's name or address, else the nearest parent's
  // that has one (a choice's shown text is part of the choice).
  zvr_wptr<zvr_widget> addressed = target_ptr;
  // A place's picture stands for the place: the line triggers it.
  if (auto* place = dynamic_cast<zvr_preloadclip*>(target); place && place->name.empty())
    addressed = zvr_wptr<zvr_widget>(&place->trigger_button);
  wxString receiver;
  bool set_patch = false;
  for (int depth = 0; addressed && depth < 64; ++depth) {
    zvr_widget& w = *addressed;
    receiver = w.name;
    if (receiver.empty() && w.get_type_id() == patch_type) {
      receiver = "/zvr/set";
      set_patch = true;
    }
    if (receiver.empty()) {
      try {
        receiver = zvr_widgetresolver::get_path(addressed);
      } catch (const std::exception& e) {  // a track gone during the look-up
        log_error(e.what());
        return;
      }
    }
    if (!receiver.empty()) break;
    addressed = w.parent;
  }
  if (receiver.empty() || !addressed) {
    // The drop would otherwise end without a trace.
    log_error("IO050: No map line: the control has no address (" + control_description(*target) + ")");
    return;
  }
  const int32_t target_type = addressed->get_type_id();
  int32_t position = 0;
  if (set_patch && iomap_links().patch_position) position = iomap_links().patch_position(*addressed);
  const t_drop_defaults d = drop_defaults(*face, target_type, set_patch, position);

  TiXmlElement line("iomapline");
  line.SetAttribute("keyA", face->keyA);
  line.SetAttribute("keyB", face->keyB);
  line.SetAttribute("receiver", to_bytes(receiver).c_str());
  set_double_attribute(line, "delta", d.delta);
  set_double_attribute(line, "time", d.time);
  line.SetAttribute("type", d.type);

  // The face's own test events of this drag wait for the next frame: run
  // through the new line they would move the control before any key is hit.
  face->device->discard_queued(face->keyA, face->keyB, face_event_tag);
  std::unique_ptr<TiXmlElement> map = face->device->get_config_element();
  map->InsertEndChild(line);
  face->device->apply_maplines(*map);
}

// ---- map ----

zvr_programmablemap::zvr_programmablemap() {
  set_label("Drag-Drop IO Programming Map");
  const zvr_wptr<zvr_widget> self(this);
  title_button.text = wxGetTranslation("IO Map");
  title_button.set_label("IO Map");
  resync_button.text = "ReSync";
  resync_button.set_label("ReSync");
  resync_button.set_parent(self, resync_child);
  // Header rows are one unit high (draw_header scales them).
  title_button.set_x2(4.5f);
  resync_button.set_x2(4.0f);
  for (const char* entry : {"Keyboard", "Midi", "DMX"}) device_entries.Add(wxGetTranslation(entry));
  device_choice.set_x2(6.0f);
  device_choice.shown_text.set_x2(5.0f);
  device_choice.set_elements(&device_entries);
  device_choice.set_visible_rows(3);
  device_choice.set_parent(self, choice_child);
  panel.set_parent(self, panel_child);
}

zvr_programmablemap::~zvr_programmablemap() {
  // Last page first, each page's faces as it goes; then the members.
  while (!pages.empty()) pages.pop_back();
  device_choice.set_elements(nullptr);
}

t_iomap_page* zvr_programmablemap::current_page() const {
  const int32_t index = device_choice.selected;
  if (index < 0 || static_cast<std::size_t>(index) >= pages.size()) return nullptr;
  return pages[static_cast<std::size_t>(index)].get();
}

void zvr_programmablemap::set_box(float x1, float y1, float x2, float y2) {
  box = {x1, y1, x2, y2};
  const float width = x2 - x1;
  const float header = 22.0f * canvas_pixel_units();
  if (panel.base_box.x2 != width || panel.base_box.y1 != -header) {
    panel.set_box(0.0f, -header, width, 0.0f);
    panel.fix_width = true;
  }
  panel.resize_limits = {0.0f, std::min(-header, y1 - y2), width, 0.0f};
  if (panel.box.y1 < panel.resize_limits.y1) panel.box.y1 = panel.resize_pivot.transY = panel.resize_limits.y1;
}

bool zvr_programmablemap::is_open() const { return panel.box.y1 != panel.base_box.y1; }

void zvr_programmablemap::child_changed(float child_index, float, float, float kind) {
  const int32_t index = static_cast<int32_t>(child_index);
  const int32_t k = static_cast<int32_t>(kind);
  if (index == resync_child && k == 1) {
    if (t_iomap_page* page = current_page())
      if (page->device) page->device->replay_last_values();
    return;
  }
  // The base release handling tells a drop target's parent (kind 9); the
  // face under the pointer is the registry's drop target meanwhile.
  if (index == face_child && k == 9 && g_widgetregistry && shift_down()) {
    auto* face = dynamic_cast<zvr_mapfacet*>(g_widgetregistry->drop_target.get());
    const zvr_widget* dragged = g_widgetregistry->pressed_widget.get();
    if (face && dragged && dragged->get_type_id() == lower_left_panel_type) face->remove_lines();
  }
}

void zvr_programmablemap::load_map(zvr_iobase* device) {
  // A missing device still takes its place, so the choice's entries stay in step.
  if (!device) {
    pages.push_back(std::make_unique<t_iomap_page>());
    return;
  }
  wxString map_name;
  {
    SingletonAccessor<zvr_config> cfg;
    map_name = cfg->get_string("/io/" + device->device_name() + "/", "io_map", device->default_map_name());
  }
  auto page = std::make_unique<t_iomap_page>();
  page->device = device;
  const wxString folder = map_folder(*device);
  // The name picks a map of the device's folder, never a file elsewhere.
  const bool inside = path_stays_inside(map_name);
  if (!inside || !load_map_picture(folder + map_name + ".png", *page)) log_error("cannot load skin texture");

  TiXmlDocument document;
  t_keymap keymap;
  if (!inside || !zvr_load_xml_file(document, to_bytes(folder + map_name + ".xml"))) {
    log_error("no keymap file");
  } else if (!read_keymap(document, keymap)) {
    log_error("please specify type of map");
  } else {
    const zvr_wptr<zvr_widget> self(this);
    for (const t_keymap_face& f : keymap.faces) {
      auto face = std::make_unique<zvr_mapfacet>(keymap.map_type, f.kind, device, f.keyA, f.keyB, page.get());
      device->attach_display(face.get(), f.keyA, f.keyB);
      face->set_label(f.comment.empty() ? wxString("Drag patch/slider/button here to connect") : f.comment);
      // A page without a picture has no size: its faces stay unplaced and undrawn.
      if (page->width > 0.0 && page->height > 0.0)
        face->box = {static_cast<float>(f.x1 / page->width), static_cast<float>(f.y1 / page->height),
                     static_cast<float>(f.x2 / page->width), static_cast<float>(f.y2 / page->height)};
      face->set_parent(self, face_child);
      page->faces.push_back(std::move(face));
    }
  }
  pages.push_back(std::move(page));
}

t_iomap_links& iomap_links() {
  static t_iomap_links links;
  return links;
}

void zvr_connect_map_face(zvr_widget& face, zvr_widget& target) {
  if (face.get_type_id() != 18) return;
  zvr_mapfacet::connect_widget(zvr_wptr<zvr_widget>(&face), zvr_wptr<zvr_widget>(&target));
}

std::vector<std::string> t_iomap_links::unfilled() const {
  static_assert(sizeof(t_iomap_links) == link_table_size(1), "every entry is listed here");
  return unfilled_link_entries({
      link_entry("patch_position", patch_position),
  });
}
