// The Track element: the settings form of a set file and the content form
// of a patch, with the keep-running merge.
#include <memory>
#include <stdexcept>

#include <tinyxml.h>

#include "clips/clip.h"
#include "show/track_crossfade.h"
#include "track_fixture.h"

namespace zvr_stest {
namespace {

// Saves tracks to TinyXML elements and loads them into fresh ones, through save_xml and load_xml
// for the settings form and save_layers_xml and apply_patch_xml for the content form. The fixture
// plays the track manager: it fills the track links with its own wipe table, crossfade pair, ready
// flag and clip store, so a test steers a load by changing those members. Clips made by a load
// land in the same vector as clips made by a test, so its size tells whether a load created one.
// The last tests cover what a merge removes and what a refused snapshot leaves alone.
class track_xml_test : public track_fixture {
 protected:
  void SetUp() override {
    track_fixture::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked before the links are used.
    if (IsSkipped() || HasFatalFailure()) return;
    (*cfg_)->set_bool("/media/live/", "open", false);
    // The position is what the chooser selects: index 1 is WipeRight.
    wipes_.names = {"Fade", "WipeRight"};
    // Each name has a coord_ and a color_ function. In WipeRight step(tc.x, p) is 1 where tc.x is
    // at most p, so p = 0.25 covers the left quarter.
    wipes_.code =
        "vec2 coord_Fade(float p, vec2 tc) { return tc; }\n"
        "vec4 color_Fade(float p, vec2 tc, vec4 c) { return vec4(p); }\n"
        "vec2 coord_WipeRight(float p, vec2 tc) { return tc; }\n"
        "vec4 color_WipeRight(float p, vec2 tc, vec4 c) { return vec4(step(tc.x, p)); }\n";
    t_track_links& links = track_links();
    // The trailing return type makes this a reference to wipes_; a plain lambda would return a
    // copy.
    links.wipe_modes = [this]() -> const t_wipe_mode_table& { return wipes_; };
    links.set_crossfade = [this](zvr_track& t, bool on) { pair_.set(&t, on); };
    links.crossfade_pair = [this] { return pair_.members(); };
    // Read at each call, so a test can change ready_ between two loads.
    links.app_ready = [this] { return ready_; };
    // The media argument is ignored. clips_ owns the new clip and the track gets only the weak
    // pointer.
    links.new_clip = [this](zvr_cached_media*) {
      clips_.push_back(std::make_unique<zvr_clip>());
      return zvr_wptr<zvr_clip>(clips_.back().get());
    };
  }
  // Runs after a skipped SetUp too, so win_ is tested first. Tracks go before the clips their
  // layers point at, and both before the base teardown.
  void TearDown() override {
    if (win_) win_->make_current();
    tracks_.clear();
    clips_.clear();
    track_fixture::TearDown();
  }

  // The reference stays valid as clips_ grows, because the vector moves the owning pointers and
  // not the clips.
  zvr_clip& make_clip() {
    clips_.push_back(std::make_unique<zvr_clip>());
    return *clips_.back();
  }

  // The printed element with every widget and clip id taken out.
  static std::string without_ids(TiXmlElement e) {
    // e is a copy, so the caller's element keeps its ids for later checks.
    strip_ids(&e);
    TiXmlPrinter printer;
    e.Accept(&printer);
    return printer.CStr();
  }
  static void strip_ids(TiXmlElement* e) {
    e->RemoveAttribute("id");
    e->RemoveAttribute("clipid");
    for (TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) strip_ids(c);
  }

  t_wipe_mode_table wipes_;
  zvr_crossfade_pair pair_;
  bool ready_ = true;
  std::vector<std::unique_ptr<zvr_clip>> clips_;
};

TEST_F(track_xml_test, the_settings_form_restores_wipe_mode_crossfade_and_value) {
  zvr_track& a = make_track();
  a.wipe_chooser.select_index(1);
  pair_.set(&a, true);
  a.setValue(0.75f);
  TiXmlElement tracks("Tracks");
  a.save_xml(&tracks);
  // Points into tracks, which must outlive every load from it below.
  const TiXmlElement* saved = tracks.FirstChildElement("Track");
  ASSERT_TRUE(saved);
  EXPECT_STREQ(saved->Attribute("Value"), "0.75");
  ASSERT_TRUE(saved->FirstChildElement("Layermodes"));
  EXPECT_TRUE(saved->FirstChildElement("Layermodes")->FirstChildElement("Choice2"));
  EXPECT_TRUE(saved->FirstChildElement("Crossfade")->FirstChildElement("Choice"));
  EXPECT_TRUE(saved->FirstChildElement("InnerWidget"));

  zvr_track& b = make_track();
  // A box unlike any stored one, so that a load that copied the saved box would change x2 from 3.
  b.wipe_chooser.box = {1.0f, 2.0f, 3.0f, 4.0f};
  // The load puts b in the pair with a, so b's 0.75 moves a to 1 - 0.75 = 0.25.
  b.load_xml(saved, 0);
  EXPECT_EQ(b.wipe_chooser.selected, 1);
  EXPECT_FLOAT_EQ(b.wipe_chooser.box.x2, 3.0f) << "the stored box moved the chooser";
  EXPECT_TRUE(b.crossfade_on());
  EXPECT_EQ(pair_.members(), (std::vector<zvr_track*>{&a, &b}));
  EXPECT_FLOAT_EQ(b.getValue(), 0.75f);
  EXPECT_FLOAT_EQ(a.getValue(), 0.25f);

  // While the app is not ready a load still restores the crossfade but not the value: c keeps its
  // initial 1.0, and joining as third member drops a.
  ready_ = false;
  zvr_track& c = make_track();
  c.load_xml(saved, 0);
  EXPECT_FLOAT_EQ(c.getValue(), 1.0f) << "a value applied before start-up";
  EXPECT_EQ(pair_.members(), (std::vector<zvr_track*>{&b, &c}));
  EXPECT_FALSE(a.crossfade_on()) << "a third member kept the oldest";
}

TEST_F(track_xml_test, the_settings_form_before_start_up_keeps_the_mix_value) {
  ready_ = false;
  // 0.3 differs from a new track's 1.0, so a value applied by the load would show in b.
  zvr_track& a = make_track();
  a.setValue(0.3f);
  TiXmlElement tracks("Tracks");
  a.save_xml(&tracks);
  zvr_track& b = make_track();
  b.load_xml(tracks.FirstChildElement("Track"), 0);
  EXPECT_FLOAT_EQ(b.getValue(), 1.0f);
}

TEST_F(track_xml_test, the_content_form_round_trips_through_another_track) {
  zvr_track& a = make_track();
  // The gap at slot 1 shows whether slots are kept or packed together, and the two opacities show
  // whether layers were swapped.
  for (int slot : {0, 2}) {
    const auto layer = a.load_clip_into_layer(slot, zvr_wptr<zvr_clip>(&make_clip()));
    ASSERT_TRUE(layer);
    layer->opacity_slider.setValue(slot == 0 ? 0.4f : 0.9f);
  }
  a.load_clip_into_layer(3, zvr_wptr<zvr_clip>());  // no clip: not written
  TiXmlElement first("Track");
  a.save_layers_xml(&first);
  int layers = 0;
  for (const TiXmlElement* l = first.FirstChildElement("Layer"); l; l = l->NextSiblingElement("Layer")) ++layers;
  EXPECT_EQ(layers, 2);

  zvr_track& b = make_track();
  b.load_offset = 1000;
  b.apply_patch_xml(zvr_wptr<zvr_patch>(), &first);
  EXPECT_TRUE(b.layers[0] && b.layers[2]);
  EXPECT_FALSE(b.layers[1] || b.layers[3]);
  ASSERT_TRUE(b.layers[2]->clip);
  // b has to get a clip of its own from the new_clip link instead of sharing a's.
  EXPECT_NE(b.layers[2]->clip, a.layers[2]->clip);
  EXPECT_FLOAT_EQ(b.layers[2]->opacity(), 0.9f);

  TiXmlElement second("Track");
  b.save_layers_xml(&second);
  EXPECT_EQ(without_ids(first), without_ids(second));
  // Each saved layer names the clip saved just before it.
  for (const TiXmlElement* l = second.FirstChildElement("Layer"); l; l = l->NextSiblingElement("Layer")) {
    // PreviousSibling finds the nearest earlier Clip and gives null when there is none, which must
    // not reach ToElement.
    const TiXmlElement* clip = l->PreviousSibling("Clip") ? l->PreviousSibling("Clip")->ToElement() : nullptr;
    ASSERT_TRUE(clip && clip->FirstChildElement("InnerWidget"));
    EXPECT_STREQ(l->Attribute("clipid"), clip->FirstChildElement("InnerWidget")->Attribute("id"));
  }
}

TEST_F(track_xml_test, the_merge_removes_layers_the_patch_does_not_keep) {
  zvr_track& t = make_track();
  const auto kept_out = t.load_clip_into_layer(3, zvr_wptr<zvr_clip>(&make_clip()));
  TiXmlElement patch("Track");
  TiXmlElement layer("Layer");  // no position: the first free slot, never kept
  patch.InsertEndChild(layer);
  t.apply_patch_xml(zvr_wptr<zvr_patch>(), &patch);
  EXPECT_FALSE(t.layers[3]);
  EXPECT_EQ(t.removal_count(), 1u);
  EXPECT_TRUE(t.layers[0]);
  // The single clip is the one the test made for slot 3.
  EXPECT_EQ(clips_.size(), 1u) << "a clip made without a Clip element";
}

// A master's snapshot is a peer's data: one naming a slot past the track's
// layers is refused whole, and the layers the track shows stay.
TEST_F(track_xml_test, a_snapshot_naming_a_slot_past_the_layers_changes_nothing) {
  zvr_track& t = make_track();
  const auto shown = t.load_clip_into_layer(1, zvr_wptr<zvr_clip>(&make_clip()));
  ASSERT_TRUE(shown);
  TiXmlElement snapshot("Track");
  // The valid layer comes first, so applying entries one by one would fill slot 0 before the bad
  // one throws.
  TiXmlElement inside("Layer");
  inside.SetAttribute("positioninstack", 0);
  snapshot.InsertEndChild(inside);
  TiXmlElement past("Layer");
  // The size is the first index outside the layers, the smallest slot that must be refused.
  past.SetAttribute("positioninstack", static_cast<int>(t.layers.size()));
  snapshot.InsertEndChild(past);
  EXPECT_THROW(t.apply_master_snapshot(&snapshot), std::out_of_range);
  EXPECT_EQ(t.layers[1].get(), shown.get());
  EXPECT_FALSE(t.layers[0]);
  EXPECT_EQ(t.removal_count(), 0u);
}

}  // namespace
}  // namespace zvr_stest
