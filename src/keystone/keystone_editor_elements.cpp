// The keystone editor's element list: the layout builder, element creation
// by kind, removal, and the undo steps of the list and everything in it.
#include "keystone/keystone_editor.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>

#include <tinyxml.h>
#include <wx/intl.h>

#include "gl/render_output.h"
#include "core/logging.h"
#include "core/messagebox.h"
#include "keystone/grabber_creation.h"
#include "keystone/keystone_element.h"
#include "keystone/keystone_element_list.h"
#include "keystone/led_scaler.h"
#include "keystone/led_scaler_dialog.h"
#include "widgets/undo_group.h"

namespace {

using rect = zvr_keystone2element::rect;

// A new element as the builder makes it: placed, then one checkpoint of its own.
std::shared_ptr<zvr_keystone2element> make_element(const rect& position, const rect& texture, float overlap,
                                                   int32_t precision, int32_t type, float x, float y) {
  // The element is moved to its place before its checkpoint, so the first step in its own history
  // already holds the final position rather than one at the origin.
  auto e = std::make_shared<zvr_keystone2element>(position, texture, overlap, precision, type);
  e->transX = x;
  e->transY = y;
  e->store_undo_checkpoint(ignore_lock);
  return e;
}

}  // namespace

// Clears the list, lays warps edge to edge with optional ramps at the seams, resets the mask size
// and then records the result's signature. It stores no full undo step itself;
// rebuild_layout_when_confirmed does that once the layout is complete.
void zvr_keystone2::build_layout() {
  remove_all_elements();
  const int32_t count = std::max(1, beamer_count.value);
  const bool softedges = softedge_toggle.getValue() > 0.5f;
  const float o = overlap();
  const auto n = static_cast<float>(count);

  // A single beamer has no seams, so create_element makes the one warp. The guard keeps the full
  // checkpoint at that method's end from being stored while the layout is still being built.
  if (std::fabs(n - 1.0f) <= std::numeric_limits<float>::epsilon()) {
    const zvr_undo_detail::restore_guard lock;
    create_element(wxGetTranslation("Keystone"));
  } else {
    // Positions run from 0 to 1 across the output. With 4 beamers and overlap 0.2, w is 0.25, h
    // (half a warp's width) is 0.125 and on (half a ramp's width) is 0.05. The warps are then
    // centred at 0.125, 0.375, 0.625 and 0.875.
    const double w = 1.0 / static_cast<double>(count);
    const float h = 0.5f / n;
    const float on = 2.0f * o * h;  // o / n
    const rect warp_rect{{-h, -0.5f, h, 0.5f}};
    const rect ramp_rect{{-on, -0.6f, on, 0.4f}};
    const rect whole{{0.0f, 0.0f, 1.0f, 1.0f}};
    std::vector<std::shared_ptr<zvr_keystone2element>> warps, ramps;
    // The outer warps overlap on their inner side, those between on both. The last one takes 1.0
    // as its right texture edge instead of a computed product, so rounding cannot leave a sliver
    // of the picture out.
    auto warp = [&](int32_t k) {
      int32_t type = keystone_warp;
      if (softedges) type = k == 0 ? keystone_warp_overlap_right : k == count - 1 ? keystone_warp_overlap_left : keystone_warp_overlap_both;
      const float u1 = static_cast<float>(k * w), u2 = k == count - 1 ? 1.0f : static_cast<float>((k + 1) * w);
      const float x = k == 0 ? h : k == count - 1 ? static_cast<float>(1.0 - h) : static_cast<float>((2 * k + 1) * static_cast<double>(h));
      warps.push_back(make_element(warp_rect, {{u1, 0.0f, u2, 1.0f}}, o, 16, type, x, 0.5f));
    };
    // Seam k lies between warps k - 1 and k. A rising ramp ends at the seam and a falling one
    // starts there: with 4 beamers and overlap 0.2, the pair at seam 1 (0.25) covers 0.15 to 0.25
    // and 0.25 to 0.35.
    auto ramp = [&](int32_t type, int32_t seam) {
      if (!softedges) return;
      const float seam_x = static_cast<float>(seam) / n;
      const float x = type == keystone_softedge_rising ? seam_x - on : seam_x + on;
      ramps.push_back(make_element(ramp_rect, whole, o, 16, type, x, 0.6f));
    };
    warp(0);
    ramp(keystone_softedge_rising, 1);
    for (int32_t k = 1; k + 1 < count; ++k) {
      ramp(keystone_softedge_falling, k);
      warp(k);
      ramp(keystone_softedge_rising, k + 1);
    }
    warp(count - 1);
    ramp(keystone_softedge_falling, count - 1);
    // Although warps and ramps are made in turn, the list gets the warps first. The front element,
    // which shows its construction below, is therefore the leftmost warp.
    for (auto& e : warps) list.add(std::move(e));
    for (auto& e : ramps) list.add(std::move(e));
  }
  if (!list.elements().empty()) list.elements().front()->base.bshowconstruction = true;

  int32_t rw = 1, rh = 1;
  zvr_get_render_size(rw, rh);
  bitmask.set_size(std::max(1, rw), std::max(1, rh));
  // Taken last, because the signature covers the mask's size and pixels as well as the elements.
  // Any change made after this point would count as an edit and make the next rebuild ask.
  built_signature_ = layout_signature();
}

// Joins the elements' XML in list order with the mask's size and a hash of its pixels, so
// reordering elements also changes the result. The hash keeps the text short, where the raw pixels
// would make it as large as the mask.
std::string zvr_keystone2::layout_signature() {
  try {
    TiXmlElement root("Layout");
    for (const auto& e : list.elements())
      if (e) e->save_xml(&root);
    TiXmlPrinter printer;
    root.Accept(&printer);
    std::string signature = printer.CStr();
    const std::string_view mask(reinterpret_cast<const char*>(bitmask.pixels.data()), bitmask.pixels.size());
    signature += std::to_string(bitmask.width) + "x" + std::to_string(bitmask.height) + ":" +
                 std::to_string(std::hash<std::string_view>{}(mask));
    return signature;
  } catch (const std::exception&) {
    return std::string();  // not told apart: a rebuild asks
  }
}

bool zvr_keystone2::rebuild_layout_when_confirmed() {
  const std::string now = layout_signature();
  // An empty signature means the layout could not be described. It is tested on its own because
  // two failures in a row would otherwise compare equal and replace the layout without asking.
  if (now.empty() || now != built_signature_) {
    const int32_t count = std::max(1, beamer_count.value);
    const wxString message =
        wxString::Format(wxGetTranslation("This replaces the current keystone layout (%d elements) by a new one of "
                                          "%d beamers side by side. Replace it?"),
                         static_cast<int>(list.elements().size()), static_cast<int>(count));
    // A remote press (OSC) is the sender's own command: the default answer, Yes.
    zvr_messagebox ask(nullptr, message, wxGetTranslation("Panorama Wizard"), wxYES_NO);
    if (ask.ShowModal() != wxID_YES) return false;
  }
  {
    // The guard's scope must end before the checkpoint below: with respect_lock, that call returns
    // at once while a rebuild is in progress, and the new layout would get no undo step.
    const zvr_undo_detail::restore_guard lock;
    build_layout();
  }
  store_full_undo_checkpoint(respect_lock, join_group);
  return true;
}

void zvr_keystone2::show_layout_beamers() {
  int32_t warps = 0;
  for (const auto& e : list.elements()) {
    if (!e) continue;
    // Projector warps only: the LED scaler and the 3D element are kinds of their own.
    const zvr_keystone2element& element = *e;
    // Softedges are made from this same class, so the class check alone would count them; the type
    // range leaves them out. It relies on the warp types being numbered in one run from
    // keystone_warp to keystone_warp_overlap_both.
    if (typeid(element) == typeid(zvr_keystone2element) && element.type >= keystone_warp &&
        element.type <= keystone_warp_overlap_both)
      ++warps;
  }
  if (warps == 0) return;
  beamer_count.value = std::min(warps, 32);
  beamer_count.update_text(0);
}

// The kind is compared with translated names, so callers must pass the translated text, as
// build_layout does. A kind that matches no branch adds nothing.
void zvr_keystone2::create_element(const wxString& kind) {
  const float w = overlap();
  if (kind == wxGetTranslation("Keystone")) {
    auto e = std::make_shared<zvr_keystone2element>(rect{{-0.5f, -0.5f, 0.5f, 0.5f}}, rect{{0.0f, 0.0f, 1.0f, 1.0f}},
                                                     0.1f, 10, keystone_warp);
    const zvr_wptr<zvr_keystone2element> added = list.add(e);
    // The list shares ownership of this element, so placing it after the add still moves the
    // listed one. The checkpoint follows the placement in order to record it.
    e->transX = 0.5f;
    e->transY = 0.5f;
    e->store_undo_checkpoint(ignore_lock);
  } else if (kind == wxGetTranslation("Softedge")) {
    // The ramp is as wide as the overlap: at 0.2 it reaches from -0.1 to 0.1, which the move to
    // 0.5 turns into 0.4 to 0.6 of the output.
    auto e = std::make_shared<zvr_keystone2element>(rect{{-0.5f * w, -0.5f, 0.5f * w, 0.5f}},
                                                     rect{{0.0f, 0.0f, 1.0f, 1.0f}}, w, 2, keystone_softedge_rising);
    list.add(e);
    e->transX = 0.5f;
    e->transY = 0.5f;
    e->store_undo_checkpoint(ignore_lock);
  } else if (kind == wxGetTranslation("DMX Grabber") || kind == wxGetTranslation("Art-Net Grabber") ||
             kind == wxGetTranslation("Network Grabber")) {
    // The Art-Net and network grabbers only when their settings dialog is confirmed.
    const int32_t type = kind == wxGetTranslation("DMX Grabber")       ? keystone_grabber_dmx
                         : kind == wxGetTranslation("Art-Net Grabber") ? keystone_grabber_artnet
                                                                       : keystone_grabber_ip;
    zvr_create_grabber(list, type, true);
  } else if (kind == wxGetTranslation("LED Scaler")) {
    t_led_scaler_values values;
    // A cancelled dialog leaves the list as it is without a message, while values that give no
    // valid geometry are logged with the reason.
    if (zvr_run_led_scaler_dialog(values)) {
      t_led_scaler_geometry geometry;
      wxString why;
      if (zvr_led_scaler_geometry(values, geometry, why))
        list.add(std::make_shared<zvr_keystone2element_LEDscaler>(geometry));
      else
        log_error(why);
    }
  } else if (kind == wxGetTranslation("Keystone 3D")) {
    std::shared_ptr<zvr_keystone2element> e = links.make_element ? links.make_element(kind) : nullptr;
    if (e) {
      list.add(e);
    } else if (!links.make_element) {
      // Reported when the program supplies no maker. A maker that returns null stays silent here,
      // since that can simply be a cancelled dialog.
      log_info_text(wxString("K035: Elements of the kind \"") + kind + "\" cannot be made in this program yet");
    }
  }
  // With the new element's own checkpoints: one step.
  store_full_undo_checkpoint(respect_lock, join_group);
}

// Stores no undo step itself. The pointer must not be used after the list lets go of the element,
// as that may have been its last owner. The whole selection is dropped, not just this element, and
// the context page goes with it.
void zvr_keystone2::remove_element(const zvr_keystone2element* element) {
  // The owner goes to nobody here: the undo history keeps it while a step names it.
  list.remove(element);
  selected_elements.clear();
  notebook.remove_context_page();
  if (!notebook.pages.empty()) {
    // Back on page "Keystone", the canvas selects again instead of painting.
    notebook.current_page = 0;
    bitmask_mode = false;
  }
}

// Takes the front element afresh on each pass because removal changes the list. The loop ends only
// if each removal really shortens it.
void zvr_keystone2::remove_all_elements() {
  while (!list.empty()) remove_element(list.elements().front().get());
  selected_elements.clear();
}

void zvr_keystone2::store_full_undo_checkpoint(t_lockbehaviour lock, t_group_start start) {
  // Inside a rebuild (Build's layout) the action's own checkpoint comes at its end.
  if (lock == respect_lock && undo_in_progress >= 1) return;
  if (start == new_group && !current_undo_group().empty()) close_undo_group();
  // Closes the group on every way out from here on, exceptions included, so the next action cannot
  // add its steps to this one.
  struct group_closer {
    ~group_closer() {
      current_undo_group().apply_to_survivors = 0;
      close_undo_group();
    }
  } closer;
  // The list, mask, navigator, elements and pivots each keep a history of their own. Storing them
  // before the group closes makes them one step to the operator.
  store_undo_checkpoint(lock);
  bitmask.store_undo_checkpoint(lock);
  navigator.store_undo_checkpoint(lock);
  for (const auto& e : list.elements()) {
    e->store_undo_checkpoint(lock);
    for (const zvr_wptr<zvr_keystone2pivot>& p : e->base.pivots) p->store_undo_checkpoint(lock);
  }
}

// Copies the owners, not the elements' values: a moved element is the same object in both
// snapshots. Its position comes back through its own checkpoint, which is why a full step stores
// those too.
t_keystone_list_snapshot zvr_keystone2::create_undo_snapshot() { return list.elements(); }

// Undoing a deletion puts the same element object back. The selection is cleared because it may
// name elements that the restored list lacks, and the meshes are marked to be rebuilt from the
// restored state.
void zvr_keystone2::restore_undo_snapshot(t_keystone_list_snapshot snapshot) {
  list.assign(std::move(snapshot));
  selected_elements.clear();
  for (const auto& e : list.elements()) e->mesh_dirty = true;
}
