/*
 * Launches a preload as a copy of its clip on a track layer, and stops that layer again. Buttons,
 * index values and the fixture opacity arrive in child_changed, drags in on_mouse; both lead to
 * launch(), stop() or copy_into(). launch() duplicates the clip first, has place() choose the
 * layer, and only then applies the stored layer settings. Tracked launches share launched_layer:
 * while it points to a layer, the handlers start no second tracked launch, and stop() uses it to
 * find what to remove.
 */
#include <cstdint>
#include <exception>
#include <string>

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/utils.h>

#include "clips/clip_links.h"
#include "preload/preload_clip.h"
#include "controls/control_drawing.h"
#include "core/float_compare.h"
#include "core/logging.h"
#include "core/messagebox.h"
#include "media/cached_media.h"
#include "show/layer.h"
#include "show/layer_count.h"
#include "show/layer_links.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "widgets/widget_registry.h"
#include "core/canvas_mouse.h"

namespace {

// Not a button: the end condition compiled for a Once launch reports with this id, and
// child_changed answers with stop().
constexpr int32_t k_once_end_id = 53;
// Id under which the opacity slider reports in fixture mode, where the opacity value itself
// launches and stops the preload.
constexpr int32_t k_opacity_id = 57;

// Types of the widgets a preload clip is dropped onto.
constexpr int32_t k_lower_left_panel_type = 3;
constexpr int32_t k_layer_manager_type = 4;
constexpr int32_t k_layer_type = 5;
constexpr int32_t k_preload_clip_type = 13;
constexpr int32_t k_preload_button_type = 14;

// A copy of the preload in the editor's clip list: the editor's duplicate,
// or, before the editor exists, a new clip of the medium given the settings.
zvr_wptr<zvr_clip> duplicate_into_editor(zvr_preloadclip& preload) {
  // The editor's own duplicate function wins when it is installed. With neither link set the
  // result is empty, and launch() gives up before it touches a track.
  const t_layer_links& links = layer_links();
  if (links.duplicate_clip) return links.duplicate_clip(zvr_wptr<zvr_clip>(&preload));
  if (!links.new_clip) return zvr_wptr<zvr_clip>();
  zvr_wptr<zvr_clip> copy = links.new_clip(preload.media);
  if (zvr_clip* c = copy.get()) c->copy_settings_from(preload);
  return copy;
}

// Slots 0 ... L - 1 of the track that hold a layer.
int32_t occupied_slots(const zvr_track& track, int32_t slot_count) {
  // The track's list may be shorter than slot_count; slots past its end count as free. With
  // slot_count 4 and a list of three entries, two of them filled, the result is 2.
  int32_t n = 0;
  for (int32_t i = 0; i < slot_count && static_cast<std::size_t>(i) < track.layers.size(); ++i)
    if (track.layers[static_cast<std::size_t>(i)]) ++n;
  return n;
}

}  // namespace

// ---- launching ----

zvr_wptr<zvr_layer> zvr_preloadclip::launch(t_preload_launch_mode mode) {
  if (!media) return zvr_wptr<zvr_layer>();
  zvr_trackmanager* manager = zvr_trackmanager::instance;
  if (!manager) return zvr_wptr<zvr_layer>();
  const int32_t active = manager->active_track;
  // The index is tested before it is used, because the fullness check below dereferences this
  // track. The log counts from 1, so active track 0 is reported as 1.
  if (active < 0 || static_cast<std::size_t>(active) >= manager->tracks.size() ||
      !manager->tracks[static_cast<std::size_t>(active)]) {
    log_error(wxString::Format("PC001: Preload %d not launched, the active track %d does not exist", place_index + 1,
                               active + 1));
    return zvr_wptr<zvr_layer>();
  }
  // Never onto a full active track, whatever the placement names.
  const int32_t slots = static_cast<int32_t>(get_layer_count());
  if (occupied_slots(*manager->tracks[static_cast<std::size_t>(active)], slots) >= slots) return zvr_wptr<zvr_layer>();

  // Made only after the checks above, so a refused launch leaves no extra clip behind.
  const zvr_wptr<zvr_clip> copy = duplicate_into_editor(*this);
  if (!copy) return zvr_wptr<zvr_layer>();
  copy->take_launch_copy_of_media();
  const zvr_wptr<zvr_layer> layer = place(copy);
  // An untracked launch leaves launched_layer as it was. A tracked one overwrites it, even with an
  // empty pointer when placing failed, so callers must first check that no tracked layer is still
  // there.
  if (mode != preload_untracked) launched_layer = layer;
  if (!layer) {
    // The copy got no layer, so it is taken out again instead of staying behind as an unused clip.
    if (const auto& remove = clip_links().remove_clip) remove(copy);
    return zvr_wptr<zvr_layer>();
  }

  zvr_layer& l = *layer;
  l.copy_settings_from(*layer_settings);
  l.launched_from_preload = zvr_wptr<zvr_clip>(this);
  l.send_feedback_values();
  // In fixture mode the opacity is tied to this clip under id 57, so no fade is started. Otherwise
  // a layer above position 0 fades in.
  if (fixture_mode)
    l.set_opacity_parent(zvr_wptr<zvr_widget>(this), k_opacity_id);
  else if (l.position_in_stack > 0)
    l.start_fade_in(-33);  // the bottom layer shows at once
  return layer;
}

zvr_wptr<zvr_layer> zvr_preloadclip::place(const zvr_wptr<zvr_clip>& copy) {
  zvr_trackmanager* manager = zvr_trackmanager::instance;
  if (!manager || !copy) return zvr_wptr<zvr_layer>();
  // Choice entry 0 names no fixed track or layer and is passed on as -33. Later entries are
  // shifted down by one: entry 3 becomes index 2.
  const int32_t t = track_placement.selected;
  const int32_t l = layer_placement.selected;
  try {
    return manager->place_clip(copy, t >= 1 ? t - 1 : -33, l >= 1 ? l - 1 : -33);
  } catch (const std::exception& e) {
    // A layer index past the track's slots (the layer count changed since
    // the lists were built): no layer.
    log_error(wxString::Format("PC002: Preload %d not launched on layer %d: %s", place_index + 1, l,
                               wxString::FromUTF8(e.what())));
    return zvr_wptr<zvr_layer>();
  }
}

void zvr_preloadclip::stop() {
  // launched_layer is not cleared here. Until the layer is destroyed it still counts as launched,
  // so a Flipflop press in between calls stop() again instead of launching.
  if (zvr_layer* l = launched_layer.get()) {
    // The layer dies in its track's next frame; its destructor then empties launched_layer.
    if (zvr_track* t = l->track.get()) t->remove_layer(launched_layer);
  }
  if (fixture_mode) {
    const zvr_wptr<zvr_widget> self(this);
    // The parent is detached while the slider is set to 0 and attached again afterwards. A zero
    // reported under id 57 would otherwise come back through child_changed and call stop() again.
    layer_settings->set_opacity_parent(zvr_wptr<zvr_widget>(), -33);
    layer_settings->opacity_slider.setValue(0.0f);
    layer_settings->set_opacity_parent(self, k_opacity_id);
  }
}

// ---- children ----

void zvr_preloadclip::child_changed(float child_index_value, float value_sent, float extra, float kind_value) {
  const int32_t index = static_cast<int32_t>(child_index_value);
  // Index and kind arrive as floats and are truncated to integers; what a kind means depends on
  // the child, as each case below shows.
  const int32_t kind = static_cast<int32_t>(kind_value);
  // Buttons, IO and OSC end here: nothing may escape into their handlers.
  try {
    switch (index) {
      case 47:
        if (kind == 1) launch(preload_untracked);
        return;
      case 48:
        // Ignored while a tracked layer exists. After a launch, the new layer's clip gets a
        // condition that fires once progress reaches the end time and reports id 53 here, which
        // stops the layer. If nothing was launched, c is null and no condition is set.
        if (kind == 1 && !launched_layer) {
          const zvr_wptr<zvr_layer> layer = launch(preload_tracked_toggle);
          zvr_layer* l = layer.get();
          if (zvr_clip* c = l ? l->clip.get() : nullptr)
            c->compile_condition("(progress_as_ms)>=(end_as_ms)", zvr_wptr<zvr_widget>(this), k_once_end_id, true);
        }
        return;
      case 49:
        // Kind 0 launches and kind 1 stops, the reverse of the other buttons, which act on kind 1
        // only. Kind 0 does nothing while a tracked layer is still present.
        if (kind == 0 && !launched_layer)
          launch(preload_tracked_held);
        else if (kind == 1)
          stop();
        return;
      case 50:
        if (kind != 1) return;
        if (launched_layer)
          stop();
        else
          launch(preload_tracked_toggle);
        return;
      case 52:
        if (kind == 1) {
          const wxString question = wxGetTranslation("Clear preload?");
          zvr_messagebox box(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, question, question, wxYES_NO);
          if (box.ShowModal() == wxID_YES) {
            clear();
            note_edit();
          }
        }
        return;
      case k_once_end_id:
        stop();
        return;
      case 54:
        return;
      case 55:
      case 56: {
        if (kind != 4) return;
        zvr_choice2& choice = index == 55 ? track_placement : layer_placement;
        int32_t chosen = index == 55 ? fixture_track_index() : fixture_layer_index();
        if (!fixture_mode) {
          // Values below 1 are scaled by io_media_factor(); from 1 upwards the value is the entry
          // index itself, truncated, so 2.7 selects entry 2. The negated comparison also rejects
          // NaN before the cast. With 5 entries, 5.0 is dropped rather than clamped. Fixture mode
          // ignores the value and selects the fixture placement.
          float v = value_sent;
          if (v < 1.0f) v *= io_media_factor();
          if (!(v >= 0.0f) || v >= static_cast<float>(choice.entry_count())) return;
          chosen = static_cast<int32_t>(v);
        }
        if (chosen >= 0 && chosen < choice.entry_count()) choice.select_index(chosen);
        return;
      }
      case k_opacity_id:
        if (kind != 4 || !fixture_mode) return;
        // The first value clearly above zero launches; further ones do nothing while the layer
        // exists. A value fp_eq takes for zero stops, even if slightly positive.
        if (value_sent > 0.0f && !launched_layer && !fp_eq(value_sent, 0.0f))
          launch(preload_tracked_held);
        else if (fp_eq(value_sent, 0.0f))
          stop();
        return;
      default: {
        // The chain of the effect slots is stored with the place.
        const wxArrayString effects_before = effect_names;
        // Ids not handled above go to the base clip. Comparing the effect names before and after
        // means that other changes, such as a slider move, are not reported to the bank from here.
        zvr_clip::child_changed(child_index_value, value_sent, extra, kind_value);
        if (effect_names != effects_before) note_edit();
        return;
      }
    }
  } catch (const std::exception& e) {
    log_error(wxString::Format("PC003: Preload %d: %s", place_index + 1, wxString::FromUTF8(e.what())));
  }
}

// ---- dragging ----

void zvr_preloadclip::on_mouse(const t_widget_mouse_event& event) {
  zvr_widget::on_mouse(event);
  zvr_widget* target = g_widgetregistry ? g_widgetregistry->drop_target.get() : nullptr;
  // Dropping the clip on itself counts as no drop, so the event goes on to the parent below.
  if (target == this) target = nullptr;
  try {
    if (event.kind == 1 && target) {
      switch (target->get_type_id()) {
        case k_lower_left_panel_type:
          set_media(nullptr, true);
          break;
        case k_layer_manager_type:
        case k_layer_type:
          launch(preload_untracked);
          break;
        case k_preload_clip_type:
          if (auto* other = dynamic_cast<zvr_preloadclip*>(target)) copy_into(*other, canvas_key_held(WXK_SHIFT));
          break;
        case k_preload_button_type: {
          const zvr_wptr<zvr_widget> linked = target->get_link();
          auto* other = dynamic_cast<zvr_preloadclip*>(linked.get());
          // The button stands for the preload it links to. The link may be empty or lead back to
          // this clip; neither copies anything.
          if (other && other != this) copy_into(*other, canvas_key_held(WXK_SHIFT));
          break;
        }
        default:
          break;
      }
      // A release over another widget ends here, even if its type is not handled; the parent hears
      // only of events without such a target.
      return;
    }
  } catch (const std::exception& e) {
    log_error(wxString::Format("PC003: Preload %d: %s", place_index + 1, wxString::FromUTF8(e.what())));
    return;
  }
  if (zvr_widget* p = parent.get())
    p->child_changed(static_cast<float>(child_index), 0.0f, 0.0f, static_cast<float>(event.kind));
}

void zvr_preloadclip::copy_into(zvr_preloadclip& target, bool keep_target_layer) {
  if (&target == this) return;
  target.close_settings();
  target.copy_settings_from(*this);
  // After the medium: a new medium would name the comment after itself.
  target.comment_button.text = comment_button.text;
  // Rich text is edited per clip: the target gets a medium of its own.
  target.take_launch_copy_of_media();
  // With Shift held during the drop, the target keeps its own layer settings and placement.
  if (keep_target_layer) return;
  target.layer_settings->copy_settings_from(*layer_settings);
  // A target in fixture mode selects its own fixture placement instead of these indices.
  target.select_placement(track_placement.selected, layer_placement.selected);
}
