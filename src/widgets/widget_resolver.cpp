#include "widgets/widget_resolver.h"

#include <cstdint>
#include <exception>
#include <utility>

#include "core/config.h"
#include "core/singleton.h"
#include "widgets/widget_resolver_tokens.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"
#include "widgets/widget_resolver_links.h"

using zvr_address::child_of;
using zvr_address::item_index;

namespace {

constexpr int32_t colour_control_type = 34;

zvr_wptr<zvr_widget> fixed(const std::function<zvr_wptr<zvr_widget>()>& entry) {
  return entry ? entry() : zvr_wptr<zvr_widget>();
}

// A 0-based index that fits the links' int32 arguments, or -1.
int32_t link_index(int64_t index) {
  return index < 0 || index > INT32_MAX ? -1 : static_cast<int32_t>(index);
}

}  // namespace

zvr_widgetresolver::token_reader::token_reader(std::vector<wxString> tokens, std::size_t position)
    : tokens_(std::move(tokens)), position_(position) {}

wxString zvr_widgetresolver::token_reader::next() {
  if (at_end()) return wxString();
  return tokens_[position_++];
}

zvr_widgetresolver::zvr_widgetresolver() = default;

zvr_widgetresolver::~zvr_widgetresolver() {
  // An emptied pointer means the receiver's destructor has run already.
  if (javascript_widget)
    javascript_owner_.reset();
  else
    static_cast<void>(javascript_owner_.release());
}

std::vector<wxString> zvr_widgetresolver::split_address(const wxString& address) {
  std::vector<wxString> tokens;
  wxString current;
  for (const wxUniChar c : address) {
    if (c == '/') {
      if (!current.empty()) tokens.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) tokens.push_back(current);
  return tokens;
}

zvr_wptr<zvr_widget> zvr_widgetresolver::resolve(wxString address) {
  const t_widget_resolver_links& links = widget_resolver_links();
  if (address == "/zvr/editor") return fixed(links.editor);
  if (address == "/zvr/trackmanager") return fixed(links.track_manager);
  if (address == "/zvr/layermanager") return fixed(links.layer_manager);
  if (address == "/zvr/render") return fixed(links.render);
  if (address == "/zvr/javascript") return javascript_receiver();

  if (!rewrite_fixture_address(address)) return {};

  std::vector<wxString> tokens = split_address(address);
  const std::size_t token_count = tokens.size();
  if (token_count < 2 || !tokens[0].IsSameAs("zvr", false)) return {};
  const wxString branch = tokens[1];
  token_reader rest(std::move(tokens), 2);
  if (branch == "set") return resolve_set(rest);
  if (branch.IsSameAs("sequencer", false)) return {};
  if (branch.IsSameAs("keystone", false)) return resolve_keystone(rest);
  if (branch.IsSameAs("render", false)) return resolve_render(rest, token_count);
  if (branch.IsSameAs("playlist", false)) return resolve_playlist(rest);
  if (branch.IsSameAs("preload", false)) return resolve_preload(rest);
  if (branch.IsSameAs("fixture", false)) return resolve_fixture(rest);
  if (branch.IsSameAs("track", false)) return resolve_track(rest);
  // Widgets that name themselves with their address (the generators' controls ...).
  if (!g_widgetregistry) return {};
  return g_widgetregistry->find_by_name(address);
}

bool zvr_widgetresolver::rewrite_fixture_address(wxString& address) const {
  static const wxString track_prefix = "/zvr/track/active/layer/active/";
  static const wxString fixture_prefix = "/zvr/fixture/active/";
  const wxString* prefix = nullptr;
  if (address.StartsWith(track_prefix))
    prefix = &track_prefix;
  else if (address.StartsWith(fixture_prefix))
    prefix = &fixture_prefix;
  if (!prefix) return true;
  {
    SingletonAccessor<zvr_config> cfg;
    if (!cfg->get_bool("/io/", "translate_active_to_fixture_mode", false)) return true;
  }
  // Any sender can name "active" with no track active: that must answer
  // nothing rather than raise into the OSC or IO dispatch.
  const t_widget_resolver_links& links = widget_resolver_links();
  if (!links.track_count || !links.track || !links.active_track_index) return false;
  int64_t fixture = 0;
  try {
    const int32_t active = links.active_track_index();
    if (active < 0 || active >= links.track_count()) return false;
    const zvr_wptr<zvr_widget> track = links.track(active);
    if (!track) return false;
    const int64_t layer = links.track_active_layer ? links.track_active_layer(*track) : 0;
    const int64_t per_track = links.layers_per_track ? links.layers_per_track() : 0;
    fixture = layer + per_track * active + 1;
  } catch (const std::exception&) {
    return false;  // an emptied track entry: no active track either
  }
  address.Replace(*prefix, wxString::Format("/zvr/fixture/%lld/layer/", static_cast<long long>(fixture)));
  return true;
}

zvr_wptr<zvr_widget> zvr_widgetresolver::javascript_receiver() {
  if (javascript_widget) return javascript_widget;
  // An emptied pointer means the old receiver is gone already: not ours to delete.
  static_cast<void>(javascript_owner_.release());
  const t_widget_resolver_links& links = widget_resolver_links();
  if (!links.make_javascript_receiver) return {};
  javascript_owner_ = links.make_javascript_receiver();
  if (javascript_owner_) javascript_widget = zvr_wptr<zvr_widget>(javascript_owner_.get());
  return javascript_widget;
}

zvr_wptr<zvr_widget> zvr_widgetresolver::resolve_set(token_reader& tokens) {
  const zvr_wptr<zvr_widget> set = fixed(widget_resolver_links().current_set);
  if (!set || tokens.at_end()) return set;
  return child_of(set, tokens.next());
}

zvr_wptr<zvr_widget> zvr_widgetresolver::resolve_playlist(token_reader& tokens) {
  return child_of(fixed(widget_resolver_links().playlist), tokens.next());
}

zvr_wptr<zvr_widget> zvr_widgetresolver::resolve_render(token_reader& tokens,
                                                        std::size_t address_tokens) {
  const t_widget_resolver_links& links = widget_resolver_links();
  const zvr_wptr<zvr_widget> render = fixed(links.render);
  if (!render) return {};
  if (tokens.remaining() <= 1) return child_of(render, tokens.next());
  if (address_tokens < 6 || !tokens.next().IsSameAs("effect", false)) return {};
  tokens.next();  // the effect's number: there is one final effect
  const wxString kind = tokens.next();
  int64_t index = 0;
  if (!item_index(tokens.next(), index) || link_index(index) < 0) return {};
  if (kind.IsSameAs("param", false))
    return links.render_effect_parameter ? links.render_effect_parameter(link_index(index))
                                         : zvr_wptr<zvr_widget>();
  if (kind.IsSameAs("color", false) && links.render_effect_color)
    return resolve_color_part(links.render_effect_color(link_index(index)), tokens);
  return {};
}

zvr_wptr<zvr_widget> zvr_widgetresolver::resolve_track(token_reader& tokens) {
  const t_widget_resolver_links& links = widget_resolver_links();
  if (!links.track_count || !links.track) return {};
  int64_t track_index = 0;
  if (!item_index(tokens.next(), track_index))
    track_index = links.active_track_index ? links.active_track_index() : -1;
  const int32_t t = zvr_address::in_range(track_index, links.track_count());
  if (t < 0) return {};
  const zvr_wptr<zvr_widget> track = links.track(t);
  if (!track || tokens.at_end()) return track;

  const wxString part = tokens.next();
  if (!part.IsSameAs("layer", false)) return child_of(track, part);
  int64_t layer_index = 0;
  if (!item_index(tokens.next(), layer_index))
    layer_index = links.track_active_layer ? links.track_active_layer(*track) : -1;
  if (link_index(layer_index) < 0 || !links.track_layer) return {};
  const zvr_wptr<zvr_widget> layer = links.track_layer(*track, link_index(layer_index));
  if (!layer) return {};
  return resolve_clip_part(layer, tokens);
}

zvr_wptr<zvr_widget> zvr_widgetresolver::resolve_clip_part(const zvr_wptr<zvr_widget>& layer,
                                                           token_reader& tokens) {
  if (!layer || tokens.at_end()) return layer;
  const wxString part = tokens.next();
  if (!part.IsSameAs("clip", false)) return child_of(layer, part);

  const t_widget_resolver_links& links = widget_resolver_links();
  const zvr_wptr<zvr_widget> clip = links.layer_clip ? links.layer_clip(*layer) : zvr_wptr<zvr_widget>();
  if (!clip || tokens.at_end()) return clip;
  const wxString control = tokens.next();
  if (control.IsSameAs("media", false)) return clip;
  if (!control.IsSameAs("effect", false)) return child_of(clip, control);

  const wxString slot = tokens.next();
  const wxString kind = tokens.next();
  const bool parameter = kind.IsSameAs("param", false);
  if (parameter || kind.IsSameAs("color", false)) {
    int64_t index = 0;
    if (!item_index(tokens.next(), index) || link_index(index) < 0) return {};
    if (parameter)
      return links.clip_effect_parameter ? links.clip_effect_parameter(*clip, slot, link_index(index))
                                         : zvr_wptr<zvr_widget>();
    if (!links.clip_effect_color) return {};
    return resolve_color_part(links.clip_effect_color(*clip, slot, link_index(index)), tokens);
  }
  return links.clip_effect_choice ? links.clip_effect_choice(*clip) : zvr_wptr<zvr_widget>();
}

zvr_wptr<zvr_widget> zvr_widgetresolver::resolve_color_part(const zvr_wptr<zvr_widget>& widget,
                                                            token_reader& tokens) {
  if (!widget || widget->get_type_id() != colour_control_type) return {};
  return child_of(widget, tokens.next());
}
