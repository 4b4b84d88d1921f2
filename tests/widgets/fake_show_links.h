#pragma once
// A small show made of plain widgets, served to the address resolver through
// its links table: tracks with layer slots, clips with effect slots, the
// renderer, the editor, the set, the playlist, the preload bank and the
// keystone editor. Every child is labelled so find_child reaches it; the
// controls of a node are made on demand by child().
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "core/config.h"
#include "core/singleton.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"
#include "widgets/widget_resolver_links.h"

namespace zvr_wtest {

class node : public zvr_widget {
 public:
  explicit node(int32_t type = 22) : type_(type) {}
  int32_t get_type_id() const override { return type_; }

  // The child labelled so, made on first use.
  node& child(const wxString& child_label, int32_t type = 22) {
    for (const std::unique_ptr<node>& c : owned_)
      if (c->label == child_label) return *c;
    owned_.push_back(std::make_unique<node>(type));
    add_child(child_label, zvr_wptr<zvr_widget>(owned_.back().get()));
    return *owned_.back();
  }

 private:
  int32_t type_;
  std::vector<std::unique_ptr<node>> owned_;
};

inline zvr_wptr<zvr_widget> wp(zvr_widget* w) { return w ? zvr_wptr<zvr_widget>(w) : zvr_wptr<zvr_widget>(); }

struct fake_clip {
  node widget{58};
  // Per effect slot: its parameter widgets (linked to the clip) and the
  // colour controls among them.
  std::vector<std::vector<std::unique_ptr<node>>> parameters;
  std::vector<std::vector<node*>> colours;
  std::vector<std::unique_ptr<node>> effect_choices;
  int32_t active_slot = 0;

  explicit fake_clip(int slots = 2, int parameters_per_slot = 3) {
    for (int s = 0; s < slots; ++s) {
      parameters.emplace_back();
      colours.emplace_back();
      for (int p = 0; p < parameters_per_slot; ++p) {
        // The last parameter of a slot is a colour control.
        const bool colour = p == parameters_per_slot - 1;
        parameters.back().push_back(std::make_unique<node>(colour ? 34 : 2));
        node& w = *parameters.back().back();
        w.set_label(wxString::Format("Param%d", p + 1));
        w.set_link(wp(&widget));
        if (colour) {
          colours.back().push_back(&w);
          for (const char* c : {"Red", "Green", "Blue", "Alpha", "Hue", "Saturation", "Value"}) w.child(c, 2);
        }
      }
      effect_choices.push_back(std::make_unique<node>(23));
    }
    for (const char* c : {"Speed", "Position", "Mode", "KeyIn", "KeyOut", "Red", "Green", "Blue"}) widget.child(c, 2);
  }
  // The resolver's slot rule: "active" in any case or a number from 1.
  int32_t slot_of(const wxString& token) const {
    long n = 0;
    int32_t s = -33;
    if (token.CmpNoCase("active") == 0)
      s = active_slot;
    else if (token.ToLong(&n, 10))
      s = static_cast<int32_t>(n - 1);
    return s >= 0 && s < static_cast<int32_t>(parameters.size()) ? s : -33;
  }
};

struct fake_layer {
  node widget{5};
  fake_clip* clip = nullptr;
  fake_layer() {
    for (const char* c : {"Opacity", "Rotation", "ScaleXY", "Mode", "Reset"}) widget.child(c, 2);
  }
};

struct fake_track {
  node widget{10};
  std::vector<fake_layer*> slots;  // null: a free slot
  int32_t active_layer = 0;
  fake_track() {
    for (const char* c : {"Crossfade", "Mode", "Fader"}) widget.child(c, 2);
  }
};

struct fake_element {
  node widget{40};
  wxString type;
  bool selected = false;
  int32_t per_side = 4;
  std::vector<std::unique_ptr<node>> pivots;
  fake_element(const wxString& t, int32_t n) : type(t), per_side(n) {
    widget.child("video_layer_number", 2);
    widget.child("video_track_number", 2);
    for (int32_t i = 0; i < n * n; ++i) {
      pivots.push_back(std::make_unique<node>(41));
      pivots.back()->child("xposition", 2);
      pivots.back()->child("yposition", 2);
    }
  }
};

// Holds the settings and a registry, owns the show and fills the links
// table; the table and the registry are emptied again at the end.
class fake_show_test : public ::testing::Test {
 protected:
  void SetUp() override {
    cfg_ = Singleton<zvr_config>::request();
    registry_ = std::make_unique<zvr_widgetregistry>();
    g_widgetregistry = registry_.get();
    widget_resolver_links() = t_widget_resolver_links();
  }
  void TearDown() override {
    widget_resolver_links() = t_widget_resolver_links();
    elements_.clear();
    preload_.clear();
    tracks_.clear();
    layers_.clear();
    clips_.clear();
    fixed_.clear();
    registry_.reset();
    g_widgetregistry = nullptr;
    cfg_->set_bool("/io/", "translate_active_to_fixture_mode", false);
    Singleton<zvr_config>::release();
  }

  fake_clip& make_clip(int slots = 2, int parameters_per_slot = 3) {
    clips_.push_back(std::make_unique<fake_clip>(slots, parameters_per_slot));
    return *clips_.back();
  }
  fake_layer& make_layer(fake_clip* clip = nullptr) {
    layers_.push_back(std::make_unique<fake_layer>());
    layers_.back()->clip = clip;
    return *layers_.back();
  }
  // A track of `slot_count` free slots.
  fake_track& make_track(int slot_count) {
    tracks_.push_back(std::make_unique<fake_track>());
    tracks_.back()->slots.assign(static_cast<std::size_t>(slot_count), nullptr);
    return *tracks_.back();
  }
  node& make_fixed(int32_t type) {
    fixed_.push_back(std::make_unique<node>(type));
    return *fixed_.back();
  }

  // Serves the tracks, layers and clips (the show that exists today).
  void install_tracks() {
    t_widget_resolver_links& l = widget_resolver_links();
    l.track_count = [this] { return static_cast<int32_t>(tracks_.size()); };
    l.track = [this](int32_t i) -> zvr_wptr<zvr_widget> {
      if (i < 0 || i >= static_cast<int32_t>(tracks_.size())) return {};
      if (gone_track == i) throw std::runtime_error("Null pointer");
      return wp(&tracks_[static_cast<std::size_t>(i)]->widget);
    };
    l.active_track_index = [this] { return active_track; };
    l.layers_per_track = [this] { return layers_per_track; };
    l.track_layer = [this](zvr_widget& t, int32_t slot) -> zvr_wptr<zvr_widget> {
      fake_track* track = track_of(t);
      if (!track || slot < 0 || slot >= static_cast<int32_t>(track->slots.size())) return {};
      fake_layer* layer = track->slots[static_cast<std::size_t>(slot)];
      return layer ? wp(&layer->widget) : zvr_wptr<zvr_widget>();
    };
    l.track_active_layer = [this](zvr_widget& t) { return track_of(t)->active_layer; };
    l.layer_clip = [this](zvr_widget& w) -> zvr_wptr<zvr_widget> {
      for (const auto& layer : layers_)
        if (&layer->widget == &w) return layer->clip ? wp(&layer->clip->widget) : zvr_wptr<zvr_widget>();
      return {};
    };
    l.clip_effect_slot_count = [this](zvr_widget& w) { return static_cast<int32_t>(clip_of(w)->parameters.size()); };
    l.clip_effect_parameter = [this](zvr_widget& w, const wxString& slot, int32_t index) -> zvr_wptr<zvr_widget> {
      fake_clip* c = clip_of(w);
      const int32_t s = c->slot_of(slot);
      if (s < 0 || index < 0 || index >= static_cast<int32_t>(c->parameters[s].size())) return {};
      return wp(c->parameters[s][index].get());
    };
    l.clip_effect_color = [this](zvr_widget& w, const wxString& slot, int32_t index) -> zvr_wptr<zvr_widget> {
      fake_clip* c = clip_of(w);
      const int32_t s = c->slot_of(slot);
      if (s < 0 || index < 0 || index >= static_cast<int32_t>(c->colours[s].size())) return {};
      return wp(c->colours[s][index]);
    };
    l.clip_effect_choice = [this](zvr_widget& w) { fake_clip* c = clip_of(w); return wp(c->effect_choices[c->active_slot].get()); };
  }

  fake_track* track_of(const zvr_widget& w) const {
    for (const auto& t : tracks_)
      if (&t->widget == &w) return t.get();
    return nullptr;
  }
  fake_clip* clip_of(const zvr_widget& w) const {
    for (const auto& c : clips_)
      if (&c->widget == &w) return c.get();
    for (const auto& c : preload_)
      if (&c->widget == &w) return c.get();
    return nullptr;
  }

  zvr_config* cfg_ = nullptr;
  std::unique_ptr<zvr_widgetregistry> registry_;
  // TearDown empties these while the registry lives; children go with their owners.
  std::vector<std::unique_ptr<node>> fixed_;
  std::vector<std::unique_ptr<fake_clip>> clips_;
  std::vector<std::unique_ptr<fake_layer>> layers_;
  std::vector<std::unique_ptr<fake_track>> tracks_;
  std::vector<std::unique_ptr<fake_clip>> preload_;
  std::vector<std::unique_ptr<fake_element>> elements_;
  int32_t active_track = 0;
  int32_t layers_per_track = 4;
  int32_t gone_track = -1;  // this track's entry reads as emptied
};

}  // namespace zvr_wtest
