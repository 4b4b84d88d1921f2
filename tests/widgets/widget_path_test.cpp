// A widget's address: its name, its place in a layer or in a layer's clip
// (effect parameters by slot and number), its label under the name of the
// widget that lists it when that leads back, and nothing for anything else.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "core/singleton.h"
#include "fake_show_links.h"
#include "widgets/widget_resolver.h"

namespace zvr_wtest {
namespace {

class WidgetPath : public fake_show_test {
 protected:
  void SetUp() override {
    fake_show_test::SetUp();
    install_tracks();
    // Track 1: a free slot, then a layer; track 2: a free slot, a layer
    // without a clip, a layer with a clip of two effect slots.
    clip_ = &make_clip(2, 3);
    make_track(4).slots[1] = &make_layer();
    fake_track& t2 = make_track(4);
    t2.slots[1] = &make_layer();
    t2.slots[2] = &make_layer(clip_);
  }
  static wxString path_of(zvr_widget& w) { return zvr_widgetresolver::get_path(wp(&w)); }
  fake_layer& layer(int t, int slot) { return *tracks_[t]->slots[slot]; }

  fake_clip* clip_ = nullptr;
};

TEST_F(WidgetPath, LayerAndClipControlsAreAddressedByTheirPlace) {
  zvr_widget& opacity = *layer(1, 1).widget.find_child("Opacity");
  zvr_widget& speed = *clip_->widget.find_child("Speed");
  const struct {
    zvr_widget* widget;
    const char* path;
  } cases[] = {
      {layer(0, 1).widget.find_child("Rotation").get(), "/zvr/track/1/layer/2/Rotation"},
      {&opacity, "/zvr/track/2/layer/2/Opacity"},
      {&speed, "/zvr/track/2/layer/3/clip/Speed"},
      {clip_->parameters[0][0].get(), "/zvr/track/2/layer/3/clip/effect/1/param/1"},
      {clip_->parameters[1][2].get(), "/zvr/track/2/layer/3/clip/effect/2/param/3"},
  };
  zvr_widgetresolver resolver;
  for (const auto& c : cases) {
    EXPECT_EQ(path_of(*c.widget), c.path);
    EXPECT_EQ(resolver.resolve(c.path).get(), c.widget) << c.path << " leads back";
  }
}

TEST_F(WidgetPath, OnlyNamedWidgetsAndControlsOfLayersAndClipsHaveOne) {
  // The name wins, even over a place in a layer.
  zvr_widget& named = *layer(1, 1).widget.find_child("Mode");
  named.set_name("/zvr/some/name");
  EXPECT_EQ(path_of(named), "/zvr/some/name");

  node& loose = make_fixed(22);
  EXPECT_EQ(path_of(loose), "") << "no container";
  node& elsewhere = make_fixed(22);
  loose.add_child("Thing", wp(&elsewhere));
  EXPECT_EQ(path_of(elsewhere), "") << "a container that is no layer or clip";
  // A clip that no layer shows.
  fake_clip& unshown = make_clip();
  EXPECT_EQ(path_of(*unshown.widget.find_child("Speed")), "");
  // The layer and the clip themselves stand in no layer.
  EXPECT_EQ(path_of(layer(1, 2).widget), "");
  EXPECT_EQ(path_of(clip_->widget), "");
}

TEST_F(WidgetPath, AControlListedUnderANamedWidgetTakesTheNameAndItsLabelWhenThatLeadsBack) {
  SingletonAccessor<zvr_widgetresolver> resolver;
  node& track = tracks_[1]->widget;
  track.set_name("/zvr/track/2");
  zvr_widget& fader = *track.find_child("Fader");
  EXPECT_EQ(path_of(fader), "/zvr/track/2/Fader");
  EXPECT_EQ(resolver->resolve(path_of(fader)).get(), &fader);
  // A name under which the resolver looks up no list: no address.
  node& circle = make_fixed(22);
  circle.set_name("/zvr/beatcircle");
  node& dot = make_fixed(2);
  circle.add_child("Dot", wp(&dot));
  EXPECT_EQ(path_of(dot), "");
  // Nor for a label that finds another control of the list first.
  zvr_widget& twin = track.child("fader", 2);
  EXPECT_EQ(path_of(twin), "");
}

TEST_F(WidgetPath, WithoutTracksNothingHasAPlace) {
  zvr_widget& opacity = *layer(1, 1).widget.find_child("Opacity");
  tracks_.clear();
  EXPECT_EQ(path_of(opacity), "");
  widget_resolver_links() = t_widget_resolver_links();
  EXPECT_EQ(path_of(opacity), "") << "no show at all";
}

TEST_F(WidgetPath, AnEmptyPointerOrAGoneTrackEntryRaisesNullPointer) {
  try {
    zvr_widgetresolver::get_path(zvr_wptr<zvr_widget>());
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Null pointer");
  }
  // The search passes track 1 on its way to track 2.
  gone_track = 0;
  zvr_widget& opacity = *layer(1, 1).widget.find_child("Opacity");
  EXPECT_THROW(path_of(opacity), std::runtime_error);
}

TEST_F(WidgetPath, ALabelsPartAfterAColonIsLeftOut) {
  // A clip's mode slider shows its mode in its label ("Mode:loop"); find_child
  // compares only the part before ':', so that is the part the address takes.
  zvr_widget& mode = *clip_->widget.find_child("Mode");
  mode.label = "Mode:loop";
  zvr_widget& fader = layer(1, 1).widget.child("Fade:in");
  zvr_widgetresolver resolver;
  for (const auto& c : {std::make_pair(&mode, "/zvr/track/2/layer/3/clip/Mode"),
                        std::make_pair(&fader, "/zvr/track/2/layer/2/Fade")}) {
    EXPECT_EQ(path_of(*c.first), c.second);
    EXPECT_EQ(resolver.resolve(path_of(*c.first)).get(), c.first) << c.second;
  }
}

}  // namespace
}  // namespace zvr_wtest
