// The reverse of resolving: the address of a widget that stands in a layer
// or in a layer's clip, that carries its address as its name, or that is
// listed under a widget with a name.
#include <cstdint>

#include "core/singleton.h"
#include "widgets/widget.h"
#include "widgets/widget_resolver.h"
#include "widgets/widget_resolver_links.h"

namespace {

// What find_child compares: a label's part before its first ':' (a clip's
// "Mode:loop" is found as "Mode"), so the address leads back to the control.
wxString address_label(const zvr_widget& w) { return w.label.BeforeFirst(':'); }

// A control of the clip: an effect parameter by its slot and number, any
// other by its label.
wxString clip_control_path(zvr_widget& clip, const zvr_widget& control, const wxString& prefix) {
  const t_widget_resolver_links& links = widget_resolver_links();
  if (links.clip_effect_slot_count && links.clip_effect_parameter) {
    for (int32_t slot = 1; slot <= links.clip_effect_slot_count(clip); ++slot) {
      const wxString slot_token = wxString::Format("%d", slot);
      for (int32_t p = 1; p < INT32_MAX; ++p) {
        const zvr_wptr<zvr_widget> parameter = links.clip_effect_parameter(clip, slot_token, p - 1);
        if (!parameter) break;
        if (parameter.get() == &control) return prefix + wxString::Format("clip/effect/%d/param/%d", slot, p);
      }
    }
  }
  return prefix + "clip/" + address_label(control);
}

// A control listed under a widget that carries its address (a track's
// fader, the output's sliders): that address and the control's label, when
// the resolver leads back to this control by it.
wxString listed_child_path(const zvr_widget& w, const zvr_widget& container) {
  if (container.name.empty() || address_label(w).empty()) return wxString();
  struct t_existing_resolver {
    zvr_widgetresolver* p = Singleton<zvr_widgetresolver>::request_existing();
    ~t_existing_resolver() {
      if (p) Singleton<zvr_widgetresolver>::release();
    }
  } resolver;
  if (!resolver.p) return wxString();
  const wxString address = container.name + "/" + address_label(w);
  return resolver.p->resolve(address).get() == &w ? address : wxString();
}

}  // namespace

wxString zvr_widgetresolver::get_path(const zvr_wptr<zvr_widget>& widget) {
  const zvr_widget& w = *widget;  // "Null pointer" for an empty one
  if (!w.name.empty()) return w.name;
  const zvr_wptr<zvr_widget> container = w.get_link();
  if (!container) return wxString();

  const t_widget_resolver_links& links = widget_resolver_links();
  if (!links.track_count || !links.track || !links.layers_per_track || !links.track_layer)
    return listed_child_path(w, *container);
  // Both counts are read afresh: a lookup may build widgets (effect parameters).
  for (int32_t t = 1; t <= links.track_count(); ++t) {
    for (int32_t l = 1; l <= links.layers_per_track(); ++l) {
      const wxString prefix = wxString::Format("/zvr/track/%d/layer/%d/", t, l);
      const zvr_wptr<zvr_widget> track = links.track(t - 1);
      const zvr_wptr<zvr_widget> layer = links.track_layer(*track, l - 1);  // "Null pointer" for a gone track
      if (!layer) continue;
      if (layer == container) return prefix + address_label(w);
      const zvr_wptr<zvr_widget> clip = links.layer_clip ? links.layer_clip(*layer) : zvr_wptr<zvr_widget>();
      if (clip && clip == container) return clip_control_path(*clip, w, prefix);
    }
  }
  return listed_child_path(w, *container);
}
