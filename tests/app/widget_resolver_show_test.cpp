// Addresses over a built show: the track manager's tracks with layers
// showing clips whose effect slots hold parameter and colour widgets. Every
// control's address leads back to it; the active forms follow the
// selection, and the fixture form answers nothing without an active track.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <wx/mstream.h>

#include "app/widget_resolver_show_links.h"
#include "effects/effect_base.h"
#include "effects/effect_manager.h"
#include "../show/layer_fixture.h"
#include "show/layer_links.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "widgets/widget_resolver.h"
#include "widgets/widget_resolver_links.h"

namespace zvr_stest {
namespace {

// Two sliders.
const char* const gains_shader =
    "uniform sampler2D zvr_tex_plus_0_zvr;\n"
    "uniform float zvr_vertslider_Gain_0_4_0x5_zvr;\n"
    "uniform float zvr_vertslider_Bias_0_1_0x25_zvr;\n"
    "void main() { gl_FragColor = texture2D(zvr_tex_plus_0_zvr, gl_TexCoord[0].st)\n"
    "  * zvr_vertslider_Gain_0_4_0x5_zvr + zvr_vertslider_Bias_0_1_0x25_zvr; }\n";
// A slider and a colour control.
const char* const tint_shader =
    "uniform sampler2D zvr_tex_plus_0_zvr;\n"
    "uniform float zvr_vertslider_Amount_0_1_0x5_zvr;\n"
    "uniform vec4 zvr_colorcontrol_Tint_1_0x5_0_1_zvr;\n"
    "void main() { gl_FragColor = texture2D(zvr_tex_plus_0_zvr, gl_TexCoord[0].st)\n"
    "  * zvr_colorcontrol_Tint_1_0x5_0_1_zvr * zvr_vertslider_Amount_0_1_0x5_zvr; }\n";

// An effect read from shader text instead of a pack file.
class text_effect : public zvr_effectbase {
 public:
  // The name is set in the body because the base class declares it, and a derived constructor
  // cannot name a base's member in its initializer list.
  text_effect(const wxString& effect_name, std::string source) : source_(std::move(source)) { name = effect_name; }
  // Reads the shader text once: a later call returns true at once. After a failed parse loaded_
  // stays false, so the next call tries again. The error text is dropped, so a caller learns only
  // that loading failed.
  bool load() override {
    if (loaded_) return true;
    // The stream reads source_ in place without owning it, which holds because the member outlives
    // this local stream.
    wxMemoryInputStream in(source_.data(), source_.size());
    wxString error;
    loaded_ = preprocess_source(in, *this, error);
    return loaded_;
  }

 private:
  std::string source_;
  bool loaded_ = false;
};

zvr_wptr<zvr_widget> wp(zvr_widget* w) { return zvr_wptr<zvr_widget>(w); }

// Builds two tracks of four slots, fills four of the eight slots, and resolves addresses against
// them. Slots and tracks count from 0 in the helpers and from 1 in the addresses, so place(1, 3)
// makes "/zvr/track/2/layer/4".
class WidgetResolverShow : public layer_fixture {
 protected:
  void SetUp() override {
    layer_fixture::SetUp();
    // A skip or fatal failure in the base SetUp ends only that function, so it is tested here
    // before anything is built on it.
    if (IsSkipped() || HasFatalFailure()) return;
    cfg().set_int("/windows/misc/", "track_count", 2);
    cfg().set_int("/windows/misc/", "layer_count", 4);
    // Comes after the new layer_count is written and before the track manager is built, so that
    // the tracks do not start from a count kept from before.
    reset_layer_count_cache_for_tests();
    effects_ = std::make_unique<zvr_effectmanager>();
    // The global only borrows what effects_ owns. TearDown sets it to null before the manager is
    // destroyed, so it does not dangle between tests.
    g_effectmanager = effects_.get();
    effects_->register_effect("Gains", new text_effect("Gains", gains_shader));
    effects_->register_effect("Tint", new text_effect("Tint", tint_shader));
    // A default-constructed table drops links left by earlier code. The show's own links go in at
    // the end, once the effect manager, resolver and track manager all exist.
    widget_resolver_links() = t_widget_resolver_links();
    resolver_ = std::make_unique<zvr_widgetresolver>();
    manager_ = std::make_unique<zvr_trackmanager>();
    install_widget_resolver_links();

    // Track 1: clips in slots 1 and 3; track 2: a clip in slot 2 and a
    // layer without one in slot 4. Every clip runs Gains then Tint.
    place(0, 0);
    place(0, 2);
    place(1, 1);
    // The layer is made with a clip and then loses it, which leaves a layer that has an address
    // while its "clip" part leads nowhere.
    place(1, 3)->set_clip(zvr_wptr<zvr_clip>());
  }
  void TearDown() override {
    // TearDown also runs when SetUp skipped or failed, so win_ can still be null here.
    if (win_) win_->make_current();
    widget_resolver_links() = t_widget_resolver_links();
    resolver_.reset();  // with its receiver, while the registry lives
    manager_.reset();   // before the clips its layers show
    clips_.clear();
    g_effectmanager = nullptr;
    effects_.reset();
    layer_fixture::TearDown();
  }

  zvr_track& track(int i) { return *manager_->tracks.at(static_cast<std::size_t>(i)); }
  // Makes a clip and loads it into a slot of the track. Its effect list is emptied first, so that
  // Gains is effect 1 and Tint effect 2 in the addresses, whatever the clip came with.
  zvr_layer* place(int t, int slot) {
    zvr_clip& c = make_clip();
    c.effect_names.Clear();
    c.effect_names.Add("Gains");
    c.effect_names.Add("Tint");
    zvr_wptr<zvr_layer> layer = track(t).load_clip_into_layer(slot, zvr_wptr<zvr_clip>(&c));
    return layer.get();
  }
  zvr_layer& layer(int t, int slot) { return *track(t).layers.at(static_cast<std::size_t>(slot)); }
  // Gives the bare pointer, null when nothing was found, so that tests compare by identity: the
  // very widget, not one that looks like it.
  zvr_widget* resolved(const wxString& address) { return resolver_->resolve(address).get(); }

  std::unique_ptr<zvr_effectmanager> effects_;
  std::unique_ptr<zvr_trackmanager> manager_;
  std::unique_ptr<zvr_widgetresolver> resolver_;
};

// Goes the round trip: a widget's path is asked for, then resolved, and must give the same widget
// back. The count at the end keeps the test from passing when the loops found hardly any widgets.
TEST_F(WidgetResolverShow, EveryLayerAndClipControlIsFoundAgainByItsAddress) {
  int controls = 0;
  for (int t = 0; t < 2; ++t) {
    for (int slot = 0; slot < 4; ++slot) {
      zvr_layer* l = track(t).layers[static_cast<std::size_t>(slot)].get();
      if (!l) continue;
      std::vector<zvr_widget*> widgets;
      for (const zvr_wptr<zvr_widget>& c : *l->children) widgets.push_back(c.get());
      if (zvr_clip* c = l->clip.get()) {
        for (const zvr_wptr<zvr_widget>& w : *c->children) widgets.push_back(w.get());
        // Effect slots are named by text that counts from 1, parameters by an index from 0. The
        // inner loop runs until the clip has no further widget, so the number of parameters is not
        // fixed here.
        for (const char* s : {"1", "2"})
          for (int32_t p = 0; zvr_widget* w = c->get_effect_parameter_widget(s, p).get(); ++p) widgets.push_back(w);
      }
      for (zvr_widget* w : widgets) {
        ASSERT_NE(w, nullptr);
        const wxString path = zvr_widgetresolver::get_path(wp(w));
        // The loops count from 0 and the addresses from 1: t = 1 and slot = 3 give
        // "/zvr/track/2/layer/4/".
        const wxString prefix = wxString::Format("/zvr/track/%d/layer/%d/", t + 1, slot + 1);
        EXPECT_TRUE(path.StartsWith(prefix)) << path << " for " << w->label;
        EXPECT_EQ(resolved(path), w) << path;
        EXPECT_EQ(layer_links().widget_path(*w), path) << "the layers' feedback addresses";
        ++controls;
      }
    }
  }
  EXPECT_GT(controls, 60) << "three layers' and three clips' controls";
}

TEST_F(WidgetResolverShow, AddressesReachTheShowsObjects) {
  zvr_clip& clip = *layer(1, 1).clip;
  // Colour widgets come from the effect manager by effect name, owning clip and index. Index 0
  // here is "color/1" in the address.
  zvr_widget& tint_colour = *effects_->get_color_widget("Tint", wp(&clip), 0);
  // The null rows cover a colour without its component, an effect with no colour control, an
  // effect number past the two in use, a layer without a clip, an empty slot and a track past the
  // last.
  const std::vector<std::pair<const char*, zvr_widget*>> cases = {
      {"/zvr/trackmanager", manager_.get()},
      {"/zvr/track/2", &track(1)},
      {"/zvr/track/2/fader", &track(1).fader},
      {"/zvr/track/2/layer/2/opacity", &layer(1, 1).opacity_slider},
      {"/zvr/track/2/layer/2/clip/speed", &clip.speed_slider},
      {"/zvr/track/2/layer/2/clip/mode", &clip.mode_slider},
      {"/zvr/track/2/layer/2/clip/media", &clip},
      {"/zvr/track/2/layer/2/clip/effect/2/param/1", clip.get_effect_parameter_widget("2", 0).get()},
      {"/zvr/track/2/layer/2/clip/effect/2/color/1", nullptr},
      {"/zvr/track/2/layer/2/clip/effect/2/color/1/green", tint_colour.find_child("Green").get()},
      {"/zvr/track/2/layer/2/clip/effect/1/color/1/green", nullptr},
      {"/zvr/track/2/layer/2/clip/effect/3/param/1", nullptr},
      {"/zvr/track/2/layer/4", &layer(1, 3)},
      {"/zvr/track/2/layer/4/clip", nullptr},
      {"/zvr/track/2/layer/3", nullptr},
      {"/zvr/track/3", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(resolved(c.first), c.second) << c.first;
  // Without this the green row could pass by comparing null with null.
  ASSERT_NE(tint_colour.find_child("Green").get(), nullptr);
  // The mode slider's label carries the mode after a ':'; its address does not.
  EXPECT_TRUE(clip.mode_slider.label.StartsWith("Mode:")) << clip.mode_slider.label;
  // The path spells "Mode" as the label does, while the table above finds the same slider as
  // "mode": letter case does not matter when resolving.
  EXPECT_EQ(zvr_widgetresolver::get_path(wp(&clip.mode_slider)), "/zvr/track/2/layer/2/clip/Mode");

  // The effect choice of the clip's active slot, its settings panel built on the way.
  EXPECT_EQ(resolved("/zvr/track/2/layer/2/clip/effect"), clip.effect_choices.at(0).get());
  // The active slot counts from 0, so 1 selects the second effect, and "param/2" is then index 1
  // of effect "2".
  clip.active_effect_slot = 1;
  EXPECT_EQ(resolved("/zvr/track/2/layer/2/clip/effect/active/param/2"), clip.get_effect_parameter_widget("2", 1).get());
}

TEST_F(WidgetResolverShow, ActiveFormsFollowTheSelection) {
  manager_->set_active_track(1);
  track(1).set_active_layer(1);
  EXPECT_EQ(resolved("/zvr/track/active"), &track(1));
  EXPECT_EQ(resolved("/zvr/track/active/layer/active/opacity"), &layer(1, 1).opacity_slider);
  // Without a number "layer" means the active layer of the track that is named, here track 1,
  // although track 2 is the active one.
  EXPECT_EQ(resolved("/zvr/track/1/layer"), track(0).layers[static_cast<std::size_t>(track(0).active_layer)].get());
  manager_->active_track = -1;
  EXPECT_EQ(resolved("/zvr/track/active"), nullptr);
}

TEST_F(WidgetResolverShow, FixtureFormWithoutAnActiveTrackAnswersNothing) {
  cfg().set_bool("/io/", "translate_active_to_fixture_mode", true);
  manager_->active_track = -1;
  // The track manager's own answer here is an error.
  EXPECT_THROW(manager_->get_active_layer_index(), std::runtime_error);
  zvr_wptr<zvr_widget> found;
  // The assignment stands inside the check so that the result can be looked at afterwards: no
  // exception and an empty pointer are both required.
  EXPECT_NO_THROW(found = resolver_->resolve("/zvr/track/active/layer/active/opacity"));
  EXPECT_FALSE(found);
  EXPECT_NO_THROW(found = resolver_->resolve("/zvr/fixture/active/clip/speed"));
  EXPECT_FALSE(found);
  cfg().set_bool("/io/", "translate_active_to_fixture_mode", false);
}

TEST_F(WidgetResolverShow, TheJavaScriptReceiverIsAButtonWithoutHighlight) {
  const zvr_wptr<zvr_widget> receiver = resolver_->resolve("/zvr/javascript");
  ASSERT_TRUE(receiver);
  EXPECT_EQ(receiver->get_type_id(), 1);
  EXPECT_FALSE(receiver->highlight_enabled);
  // A second lookup must give the same receiver, not a new one.
  EXPECT_EQ(resolver_->resolve("/zvr/javascript"), receiver);
}

}  // namespace
}  // namespace zvr_stest
