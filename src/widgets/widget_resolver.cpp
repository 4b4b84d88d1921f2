/*
 * Maps the text of an address to a pointer to a widget. resolve tries the five fixed addresses,
 * then may rewrite an "active" address to its fixture form, then judges the first two tokens: a
 * branch word hands the later tokens to that branch's handler, while another word under "zvr"
 * sends the whole address to the registry as a name. Handlers consume one shared token_reader from
 * left to right and pass it on, so the order of the next calls is part of the grammar. The show's
 * objects are reached through the link table, and an absent one leads to an empty pointer.
 */
#include "widgets/widget_resolver.h"

#include <cstdint>
#include <exception>
#include <utility>

#include <wx/wxcrt.h>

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

// Calling an empty std::function throws std::bad_function_call, so an unfilled entry is turned
// into an empty pointer here.
zvr_wptr<zvr_widget> fixed(const std::function<zvr_wptr<zvr_widget>()>& entry) {
  return entry ? entry() : zvr_wptr<zvr_widget>();
}

// A 0-based index that fits the links' int32 arguments, or -1.
int32_t link_index(int64_t index) {
  // The range is tested before the narrowing cast: 2147483648 gives -1 instead of wrapping to some
  // other index. Callers test the result for below 0.
  return index < 0 || index > INT32_MAX ? -1 : static_cast<int32_t>(index);
}

// The fixed addresses and branch words as wide strings, made once: comparing
// with a narrow literal converts it on every call, and IO dispatch resolves
// thousands of addresses a frame.
struct t_address_words {
  const wxString editor = "/zvr/editor";
  const wxString track_manager = "/zvr/trackmanager";
  const wxString layer_manager = "/zvr/layermanager";
  const wxString render_address = "/zvr/render";
  const wxString javascript = "/zvr/javascript";
  const wxString zvr = "zvr";
  // Unlike the branch words below, this one is matched with its case.
  const wxString set = "set";
  // Compared ignoring case, in the grammar's order.
  const wxString branches[7] = {"sequencer", "keystone", "render", "playlist", "preload", "fixture", "track"};
};

const t_address_words& words() {
  // Built on the first call and shared from then on, so the strings are not made at program start.
  static const t_address_words w;
  return w;
}

// The first two tokens of an address, as positions in it.
struct t_address_head {
  // Offsets into the address text, valid only while that text stays unchanged. For "/zvr/set/go"
  // the first token is at 1 with length 3, the second at 5 with length 3.
  std::size_t first = 0, first_length = 0;
  std::size_t second = 0, second_length = 0;
};

// False when the address has fewer than two tokens.
bool read_head(const wxString& address, t_address_head& head) {
  const wxChar* const text = address.wx_str();
  const std::size_t n = address.length();
  std::size_t found = 0;
  // Stops after the second token, so the cost does not grow with the rest of a long address.
  // Leading and doubled slashes are skipped, which keeps the token positions in step with
  // split_address.
  for (std::size_t at = 0; at < n && found < 2;) {
    if (text[at] == wxT('/')) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < n && text[end] != wxT('/')) ++end;
    // The count before the increment picks the slot: 0 fills the first token, 1 the second.
    if (found++ == 0) {
      head.first = at;
      head.first_length = end - at;
    } else {
      head.second = at;
      head.second_length = end - at;
    }
    at = end;
  }
  return found == 2;
}

// The part equals the word as wxString::IsSameAs(word, false) compares them,
// character by character through wxTolower, without copying the part out.
bool part_same_as(const wxString& address, std::size_t at, std::size_t length, const wxString& word,
                  bool ignore_case) {
  // Differing lengths settle most words at once, and equal lengths keep the loop below inside both
  // strings.
  if (length != word.length()) return false;
  const wxChar* const a = address.wx_str() + at;
  const wxChar* const b = word.wx_str();
  for (std::size_t i = 0; i < length; ++i) {
    // Equal characters skip wxTolower, which is needed only where the two differ.
    if (a[i] == b[i]) continue;
    if (!ignore_case || wxTolower(a[i]) != wxTolower(b[i])) return false;
  }
  return true;
}

// Whether the second token selects one of the grammar's branches.
bool selects_branch(const wxString& address, const t_address_head& head) {
  const t_address_words& w = words();
  // The exact case matters: "/zvr/set" is a branch, while "/zvr/Set" is none and goes to the
  // registry as a name. resolve compares the word the same way.
  if (part_same_as(address, head.second, head.second_length, w.set, false)) return true;
  for (const wxString& branch : w.branches)
    if (part_same_as(address, head.second, head.second_length, branch, true)) return true;
  return false;
}

}  // namespace

zvr_widgetresolver::token_reader::token_reader(std::vector<wxString> tokens, std::size_t position)
    : tokens_(std::move(tokens)), position_(position) {}

// Past the end the position stays put and the answer is an empty string, so handlers can read
// optional parts without a check. Where a missing part has its own meaning they ask at_end first.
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
  const wxChar* const text = address.wx_str();
  const std::size_t n = address.length();
  for (std::size_t at = 0; at < n;) {
    std::size_t end = at;
    while (end < n && text[end] != wxT('/')) ++end;
    // Parts of length zero are dropped: "/zvr//set/" gives "zvr" and "set".
    if (end > at) tokens.emplace_back(text + at, end - at);
    at = end + 1;
  }
  return tokens;
}

// Repeats the order of tests in resolve without touching the show. The two must change together:
// zvr_resolved_receiver trusts this kind, and a branch reported as a name would keep an old widget
// after the selection moved.
zvr_widgetresolver::t_address_kind zvr_widgetresolver::address_kind(const wxString& address) {
  const t_address_words& w = words();
  if (address == w.editor || address == w.track_manager || address == w.layer_manager ||
      address == w.render_address || address == w.javascript)
    return t_address_kind::live;
  t_address_head head;
  if (!read_head(address, head) || !part_same_as(address, head.first, head.first_length, w.zvr, true))
    return t_address_kind::never;
  return selects_branch(address, head) ? t_address_kind::live : t_address_kind::name;
}

zvr_wptr<zvr_widget> zvr_widgetresolver::resolve(wxString address) {
  const t_widget_resolver_links& links = widget_resolver_links();
  const t_address_words& w = words();
  // These whole-address matches are exact and come before the branches, so "/zvr/render" gives the
  // renderer itself instead of reaching resolve_render with no tokens left.
  if (address == w.editor) return fixed(links.editor);
  if (address == w.track_manager) return fixed(links.track_manager);
  if (address == w.layer_manager) return fixed(links.layer_manager);
  if (address == w.render_address) return fixed(links.render);
  if (address == w.javascript) return javascript_receiver();

  // This has to come before read_head: it changes the text that the head's offsets point into, and
  // it can turn a track address into a fixture one.
  if (!rewrite_fixture_address(address)) return {};

  // The first two tokens decide; only a branch needs the whole address split.
  t_address_head head;
  if (!read_head(address, head) || !part_same_as(address, head.first, head.first_length, w.zvr, true))
    return {};
  if (!selects_branch(address, head)) {
    // Widgets that name themselves with their address (the generators' controls ...).
    if (!g_widgetregistry) return {};
    return g_widgetregistry->find_by_name(address);
  }

  std::vector<wxString> tokens = split_address(address);
  // Count and branch word are taken before the vector is moved into the reader. tokens[1] exists
  // because read_head found two tokens, and the reader starts at 2, just after the branch word.
  const std::size_t token_count = tokens.size();
  const wxString branch = tokens[1];
  token_reader rest(std::move(tokens), 2);
  if (branch == w.set) return resolve_set(rest);
  // The words are taken by index, so reordering the branches array would send addresses to the
  // wrong handler. "sequencer" is a branch without widgets: it answers nothing and does not fall
  // through to the registry.
  if (branch.IsSameAs(w.branches[0], false)) return {};
  if (branch.IsSameAs(w.branches[1], false)) return resolve_keystone(rest);
  if (branch.IsSameAs(w.branches[2], false)) return resolve_render(rest, token_count);
  if (branch.IsSameAs(w.branches[3], false)) return resolve_playlist(rest);
  if (branch.IsSameAs(w.branches[4], false)) return resolve_preload(rest);
  if (branch.IsSameAs(w.branches[5], false)) return resolve_fixture(rest);
  // selects_branch has accepted the word and the others are ruled out, so only "track" is left.
  return resolve_track(rest);
}

bool zvr_widgetresolver::rewrite_fixture_address(wxString& address) const {
  static const wxString track_prefix = "/zvr/track/active/layer/active/";
  static const wxString fixture_prefix = "/zvr/fixture/active/";
  const wxString* prefix = nullptr;
  if (address.StartsWith(track_prefix))
    prefix = &track_prefix;
  else if (address.StartsWith(fixture_prefix))
    prefix = &fixture_prefix;
  // True means "go on with the address as it is"; false makes resolve answer with an empty
  // pointer.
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
    // The index may name no track, so it is checked against the count before the track is fetched.
    if (active < 0 || active >= links.track_count()) return false;
    const zvr_wptr<zvr_widget> track = links.track(active);
    if (!track) return false;
    const int64_t layer = links.track_active_layer ? links.track_active_layer(*track) : 0;
    const int64_t per_track = links.layers_per_track ? links.layers_per_track() : 0;
    // Numbers the layer slots through all tracks, counted from 1. With 4 layers per track, active
    // track 2 and layer 1 (both from 0) this is 1 + 4 * 2 + 1 = 10. The product is taken in 64
    // bits.
    fixture = layer + per_track * active + 1;
  } catch (const std::exception&) {
    return false;  // an emptied track entry: no active track either
  }
  // Only the prefix is exchanged: with fixture 10, "/zvr/track/active/layer/active/clip/media"
  // becomes "/zvr/fixture/10/layer/clip/media", which resolve_fixture continues from "layer".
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
  // If the maker returned null, javascript_widget stays empty and the next call tries again.
  if (javascript_owner_) javascript_widget = zvr_wptr<zvr_widget>(javascript_owner_.get());
  return javascript_widget;
}

zvr_wptr<zvr_widget> zvr_widgetresolver::resolve_set(token_reader& tokens) {
  const zvr_wptr<zvr_widget> set = fixed(widget_resolver_links().current_set);
  // "/zvr/set" alone denotes the current set; one more token names a child of it.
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
  // A full address such as "/zvr/render/effect/1/param/3" has 6 tokens, counted with "zvr" and
  // "render". The length is tested first, so the four next calls here have tokens to read.
  if (address_tokens < 6 || !tokens.next().IsSameAs("effect", false)) return {};
  tokens.next();  // the effect's number: there is one final effect
  const wxString kind = tokens.next();
  int64_t index = 0;
  // A huge number is refused here, before link_index narrows it for the links.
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
  // Any token that is not a number, not just "active", selects the active track. Without that link
  // the index is -1, which is refused below.
  if (!item_index(tokens.next(), track_index))
    track_index = links.active_track_index ? links.active_track_index() : -1;
  const int32_t t = zvr_address::in_range(track_index, links.track_count());
  if (t < 0) return {};
  const zvr_wptr<zvr_widget> track = links.track(t);
  if (!track || tokens.at_end()) return track;

  const wxString part = tokens.next();
  if (!part.IsSameAs("layer", false)) return child_of(track, part);
  int64_t layer_index = 0;
  // The same fallback as for the track: a token that is no number means the track's active layer.
  if (!item_index(tokens.next(), layer_index))
    layer_index = links.track_active_layer ? links.track_active_layer(*track) : -1;
  if (link_index(layer_index) < 0 || !links.track_layer) return {};
  const zvr_wptr<zvr_widget> layer = links.track_layer(*track, link_index(layer_index));
  if (!layer) return {};
  return resolve_clip_part(layer, tokens);
}

zvr_wptr<zvr_widget> zvr_widgetresolver::resolve_clip_part(const zvr_wptr<zvr_widget>& layer,
                                                           token_reader& tokens) {
  // The address may end at each level: here it denotes the layer, after "clip" the clip.
  if (!layer || tokens.at_end()) return layer;
  const wxString part = tokens.next();
  if (!part.IsSameAs("clip", false)) return child_of(layer, part);

  const t_widget_resolver_links& links = widget_resolver_links();
  const zvr_wptr<zvr_widget> clip = links.layer_clip ? links.layer_clip(*layer) : zvr_wptr<zvr_widget>();
  if (!clip || tokens.at_end()) return clip;
  const wxString control = tokens.next();
  // "media" is another name for the clip itself.
  if (control.IsSameAs("media", false)) return clip;
  if (!control.IsSameAs("effect", false)) return child_of(clip, control);

  // The slot stays text, since the links take "active" as well as a number. Both tokens are read
  // before the branch on kind, so that the reader stands at the index.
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
  // Reached for any other kind and also when the address ends before one.
  return links.clip_effect_choice ? links.clip_effect_choice(*clip) : zvr_wptr<zvr_widget>();
}

zvr_wptr<zvr_widget> zvr_widgetresolver::resolve_color_part(const zvr_wptr<zvr_widget>& widget,
                                                            token_reader& tokens) {
  // Only a colour control has colour components; the type test keeps the token from being looked
  // up among another widget's children.
  if (!widget || widget->get_type_id() != colour_control_type) return {};
  return child_of(widget, tokens.next());
}
