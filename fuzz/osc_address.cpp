// OSC addresses as a peer sends them, through the widget resolver that the
// receive path asks for the widget of every "/zvr/..." address, against a
// small show served through its links table: two tracks of layers with
// clips and effect slots, the renderer, the set, the playlist, the preload
// bank and the keystone editor with its pivots.
//   Nothing undefined happens whatever the address;
//   an address the resolver's own reading calls "never" resolves to nothing;
//   the same address resolves to the same widget twice running;
//   a widget's own address resolves again, to a widget.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/singleton.h"
#include "fuzz_check.h"
#include "fuzz_environment.h"
#include "widget_registry_scope.h"
#include "widgets/widget.h"
#include "widgets/widget_resolver.h"
#include "widgets/widget_resolver_links.h"

namespace {

class node : public zvr_widget {
 public:
  explicit node(int32_t type = 22) : type_(type) {}
  int32_t get_type_id() const override { return type_; }
  node& child(const wxString& child_label, int32_t type = 22) {
    owned_.push_back(std::make_unique<node>(type));
    add_child(child_label, zvr_wptr<zvr_widget>(owned_.back().get()));
    return *owned_.back();
  }

 private:
  int32_t type_;
  std::vector<std::unique_ptr<node>> owned_;
};

zvr_wptr<zvr_widget> wp(zvr_widget* w) { return w ? zvr_wptr<zvr_widget>(w) : zvr_wptr<zvr_widget>(); }

struct clip {
  node widget{58};
  std::vector<std::unique_ptr<node>> parameters;  // two slots of two: a number, a colour
  std::unique_ptr<node> choice = std::make_unique<node>(23);
  clip() {
    for (int i = 0; i < 4; ++i) {
      parameters.push_back(std::make_unique<node>(i % 2 ? 34 : 2));
      parameters.back()->set_label(wxString::Format("Param%d", i % 2 + 1));
      parameters.back()->set_link(wp(&widget));
      if (i % 2)
        for (const char* c : {"Red", "Green", "Blue", "Alpha"}) parameters.back()->child(c, 2);
    }
    for (const char* c : {"Speed", "Position", "Mode"}) widget.child(c, 2);
  }
  static int32_t slot_of(const wxString& token) {
    long n = 0;
    if (token.CmpNoCase("active") == 0) return 0;
    return token.ToLong(&n, 10) && n >= 1 && n <= 2 ? static_cast<int32_t>(n - 1) : -1;
  }
};

struct layer {
  node widget{5};
  clip* shown = nullptr;
  layer() {
    for (const char* c : {"Opacity", "Rotation"}) widget.child(c, 2);
  }
};

struct track {
  node widget{10};
  std::vector<layer*> slots;
  track() { widget.child("Crossfade", 2); }
};

// Built per input inside its registry; the links read it.
struct show {
  node editor{50}, track_manager{12}, layer_manager{13}, render{6}, render_param{2}, render_colour{34};
  node set{44}, playlist{45}, keystone{46};
  clip clips[3];
  layer layers[4];
  track tracks[2];
  std::vector<std::unique_ptr<node>> elements;
  std::vector<std::unique_ptr<node>> pivots;

  show() {
    editor.child("loadall");
    render.child("Opacity");
    render_colour.child("Green");
    set.set_name("/zvr/set");
    set.child("play");
    playlist.child("gotocue");
    keystone.child("select_elements_indexed");
    layers[0].shown = &clips[0];
    layers[3].shown = &clips[1];
    tracks[0].slots = {&layers[0], &layers[1], nullptr, &layers[2]};
    tracks[1].slots = {&layers[3], nullptr, nullptr, nullptr};
    for (int e = 0; e < 2; ++e) {
      elements.push_back(std::make_unique<node>(40));
      elements.back()->child("video_layer_number", 2);
      for (int p = 0; p < 4; ++p) {
        pivots.push_back(std::make_unique<node>(41));
        pivots.back()->child("xposition", 2);
      }
    }
    install();
  }
  ~show() { widget_resolver_links() = t_widget_resolver_links(); }

  track* track_of(const zvr_widget& w) {
    for (track& t : tracks)
      if (&t.widget == &w) return &t;
    return nullptr;
  }
  clip* clip_of(const zvr_widget& w) {
    for (clip& c : clips)
      if (&c.widget == &w) return &c;
    return nullptr;
  }

  void install() {
    t_widget_resolver_links& l = widget_resolver_links();
    l = t_widget_resolver_links();
    l.editor = [this] { return wp(&editor); };
    l.track_manager = [this] { return wp(&track_manager); };
    l.layer_manager = [this] { return wp(&layer_manager); };
    l.render = [this] { return wp(&render); };
    l.render_effect_parameter = [this](int32_t i) { return wp(i == 0 ? &render_param : nullptr); };
    l.render_effect_color = [this](int32_t i) { return wp(i == 0 ? &render_colour : nullptr); };
    l.current_set = [this] { return wp(&set); };
    l.playlist = [this] { return wp(&playlist); };
    l.keystone_editor = [this] { return wp(&keystone); };
    l.track_count = [] { return 2; };
    l.track = [this](int32_t i) { return wp(i >= 0 && i < 2 ? &tracks[i].widget : nullptr); };
    l.active_track_index = [] { return 1; };
    l.layers_per_track = [] { return 4; };
    l.track_layer = [this](zvr_widget& t, int32_t slot) -> zvr_wptr<zvr_widget> {
      track* found = track_of(t);
      if (!found || slot < 0 || slot >= static_cast<int32_t>(found->slots.size()) || !found->slots[slot]) return {};
      return wp(&found->slots[slot]->widget);
    };
    l.track_active_layer = [](zvr_widget&) { return 0; };
    l.layer_clip = [this](zvr_widget& w) -> zvr_wptr<zvr_widget> {
      for (layer& x : layers)
        if (&x.widget == &w) return x.shown ? wp(&x.shown->widget) : zvr_wptr<zvr_widget>();
      return {};
    };
    l.clip_effect_slot_count = [](zvr_widget&) { return 2; };
    l.clip_effect_parameter = [this](zvr_widget& w, const wxString& slot, int32_t index) -> zvr_wptr<zvr_widget> {
      clip* c = clip_of(w);
      const int32_t s = clip::slot_of(slot);
      if (!c || s < 0 || index < 0 || index > 1) return {};
      return wp(c->parameters[static_cast<std::size_t>(s * 2 + index)].get());
    };
    l.clip_effect_color = [this](zvr_widget& w, const wxString& slot, int32_t index) -> zvr_wptr<zvr_widget> {
      clip* c = clip_of(w);
      const int32_t s = clip::slot_of(slot);
      if (!c || s < 0 || index != 0) return {};
      return wp(c->parameters[static_cast<std::size_t>(s * 2 + 1)].get());
    };
    l.clip_effect_choice = [this](zvr_widget& w) {
      clip* c = clip_of(w);
      return wp(c ? c->choice.get() : nullptr);
    };
    l.preload_clip = [this](int32_t place) { return wp(place == 0 ? &clips[2].widget : nullptr); };
    l.preload_clip_layer = [this](zvr_widget& w) { return wp(&w == &clips[2].widget ? &layers[1].widget : nullptr); };
    l.keystone_elements = [this] {
      std::vector<t_keystone_element_entry> list;
      for (std::size_t i = 0; i < elements.size(); ++i) list.push_back({wp(elements[i].get()), "element", i == 1});
      return list;
    };
    l.keystone_pivots_per_side = [](zvr_widget&) { return 2; };
    l.keystone_pivot = [this](zvr_widget& w, int32_t i) -> zvr_wptr<zvr_widget> {
      for (std::size_t e = 0; e < elements.size(); ++e)
        if (elements[e].get() == &w && i >= 0 && i < 4) return wp(pivots[e * 4 + static_cast<std::size_t>(i)].get());
      return {};
    };
  }
};

// The bytes as an address: UTF-8 where they are, else one character a byte;
// inputs whose first byte is odd go under "/zvr/" so the branches are reached.
wxString address_of(const uint8_t* data, std::size_t size) {
  if (size == 0) return wxString();
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  wxString text = wxString::FromUTF8(rest.data(), rest.size());
  if (text.empty() && !rest.empty()) text = wxString(rest.data(), wxConvISO8859_1, rest.size());
  return (data[0] & 1) ? "/zvr/" + text : text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("osc_address", zvr_fuzz::t_toolkit::base);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const wxString address = address_of(data, size);
  const zvr_fuzz::widget_registry_scope registry;
  {
    show s;
    zvr_widgetresolver resolver;
    // Fixture translation on for half the inputs: its rewrite is part of the path.
    {
      SingletonAccessor<zvr_config> cfg;
      cfg->set_bool("/io/", "translate_active_to_fixture_mode", size % 2 == 0);
    }
    zvr_wptr<zvr_widget> first;
    try {
      first = resolver.resolve(address);
    } catch (const std::exception&) {
      // An emptied entry raises "Null pointer", as the program's receive path expects.
      return 0;
    }
    if (zvr_widgetresolver::address_kind(address) == zvr_widgetresolver::t_address_kind::never)
      ZVR_FUZZ_CHECK(!first);
    const zvr_wptr<zvr_widget> second = resolver.resolve(address);
    ZVR_FUZZ_CHECK(first.get() == second.get());
    if (first) {
      const wxString path = zvr_widgetresolver::get_path(first);
      if (!path.empty()) ZVR_FUZZ_CHECK(resolver.resolve(path));
    }
  }
  return 0;
}
