// The resolver's entries for what exists of the show: the track manager with
// its tracks, layers and their clips, the layer manager, the output renderer
// and the JavaScript receiver. The editor, the set, the playlist, the
// preload bank and the keystone editor fill in theirs when they exist.
#include <cstddef>
#include <memory>

#include "app/render.h"
#include "app/widget_resolver_show_links.h"
#include "clips/clip.h"
#include "controls/button.h"
#include "effects/effect_manager.h"
#include "show/layer.h"
#include "show/layer_count.h"
#include "show/layer_links.h"
#include "show/layer_manager.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "widgets/widget_resolver.h"
#include "widgets/widget_resolver_links.h"

namespace {

// Turns a null object into an empty pointer, so the entries below can pass on a manager, layer or
// clip without testing it first. The static_cast compiles only where T's full definition shows it
// derives from zvr_widget.
template <class T>
zvr_wptr<zvr_widget> as_widget(T* object) {
  if (!object) return {};
  return zvr_wptr<zvr_widget>(static_cast<zvr_widget*>(object));
}

// Bounds test for indices that come from outside: with 3 entries, 0 to 2 pass while -1 and 3 fail.
template <class T>
bool in_list(int32_t index, const std::vector<T>& list) {
  return index >= 0 && static_cast<std::size_t>(index) < list.size();
}

}  // namespace

void install_widget_resolver_links() {
  t_widget_resolver_links& links = widget_resolver_links();
  links.track_manager = [] { return as_widget(zvr_trackmanager::instance); };
  links.layer_manager = [] { return as_widget(g_layermanager); };
  links.render = [] { return as_widget(g_render); };
  // Makes a new button on each call and hands its ownership to the caller.
  links.make_javascript_receiver = []() -> std::unique_ptr<zvr_widget> {
    auto receiver = std::make_unique<zvr_button>();
    receiver->set_highlight_enabled(false);
    return receiver;
  };

  // Without a manager the count is 0, so a loop over the tracks simply does not run.
  links.track_count = []() -> int32_t {
    const zvr_trackmanager* manager = zvr_trackmanager::instance;
    return manager ? static_cast<int32_t>(manager->tracks.size()) : 0;
  };
  links.track = [](int32_t index) -> zvr_wptr<zvr_widget> {
    const zvr_trackmanager* manager = zvr_trackmanager::instance;
    if (!manager || !in_list(index, manager->tracks)) return {};
    return as_widget(&*manager->tracks[static_cast<std::size_t>(index)]);  // "Null pointer" when gone
  };
  // The -1 given without a manager fails the bounds test of the track entry, so handing it on
  // yields an empty pointer.
  links.active_track_index = []() -> int32_t {
    const zvr_trackmanager* manager = zvr_trackmanager::instance;
    return manager ? manager->active_track : -1;
  };
  links.layers_per_track = [] { return static_cast<int32_t>(get_layer_count()); };
  // The slot is checked against this track's own list, not against the general count of
  // layers_per_track. A widget that is not a track fails the cast and gives an empty pointer, as
  // does a slot without a layer.
  links.track_layer = [](zvr_widget& track, int32_t slot) -> zvr_wptr<zvr_widget> {
    const auto* t = dynamic_cast<const zvr_track*>(&track);
    if (!t || !in_list(slot, t->layers)) return {};
    return as_widget(t->layers[static_cast<std::size_t>(slot)].get());
  };
  links.track_active_layer = [](zvr_widget& track) -> int32_t {
    const auto* t = dynamic_cast<const zvr_track*>(&track);
    return t ? t->active_layer : -1;
  };
  // Empty both for a widget that is not a layer and for a layer that holds no clip.
  links.layer_clip = [](zvr_widget& layer) -> zvr_wptr<zvr_widget> {
    const auto* l = dynamic_cast<const zvr_layer*>(&layer);
    return l ? as_widget(l->clip.get()) : zvr_wptr<zvr_widget>();
  };

  // Every slot the panel shows, an empty one among them.
  links.clip_effect_slot_count = [](zvr_widget& clip) -> int32_t {
    auto* c = dynamic_cast<zvr_clip*>(&clip);
    if (!c) return 0;
    // The panel call comes before the list is read, so the count reflects the choices as they
    // stand once it has run. The clip_effect_choice entry keeps the same order.
    c->create_settings_panel();
    return static_cast<int32_t>(c->effect_choices.size());
  };
  links.clip_effect_parameter = [](zvr_widget& clip, const wxString& slot, int32_t index) {
    auto* c = dynamic_cast<zvr_clip*>(&clip);
    return c ? c->get_effect_parameter_widget(slot, index) : zvr_wptr<zvr_widget>();
  };
  // Works in two steps: the clip translates the slot into an effect name, then the effect manager
  // finds the color widget for that name and clip. A non-null name also proves that the cast
  // succeeded, so c needs no test of its own below.
  links.clip_effect_color = [](zvr_widget& clip, const wxString& slot, int32_t index) {
    auto* c = dynamic_cast<zvr_clip*>(&clip);
    const wxString* effect = c ? c->slot_effect_name(slot) : nullptr;
    if (!effect || !g_effectmanager) return zvr_wptr<zvr_widget>();
    return g_effectmanager->get_color_widget(*effect, as_widget(c), index);
  };
  links.clip_effect_choice = [](zvr_widget& clip) -> zvr_wptr<zvr_widget> {
    auto* c = dynamic_cast<zvr_clip*>(&clip);
    if (!c) return {};
    c->create_settings_panel();
    // The active slot can lie outside the list, for instance when there are no choices at all; the
    // answer is then an empty pointer.
    if (!in_list(c->active_effect_slot, c->effect_choices)) return {};
    return as_widget(c->effect_choices[static_cast<std::size_t>(c->active_effect_slot)].get());
  };

  // Both render entries test the renderer on each call, so they can be asked before it exists.
  links.render_effect_parameter = [](int32_t index) {
    return g_render ? g_render->get_effect_param_widget(index) : zvr_wptr<zvr_widget>();
  };
  links.render_effect_color = [](int32_t index) {
    return g_render ? g_render->get_effect_color_widget(index) : zvr_wptr<zvr_widget>();
  };

  // Goes the other way, from a widget to its address, and sits in the layers' own table. The
  // const_cast is there because the weak pointer is built from a non-const widget.
  layer_links().widget_path = [](const zvr_widget& widget) {
    return zvr_widgetresolver::get_path(zvr_wptr<zvr_widget>(const_cast<zvr_widget*>(&widget)));
  };
}
