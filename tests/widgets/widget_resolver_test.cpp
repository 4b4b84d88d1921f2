// Addresses under "/zvr/" against a small show served through the links
// table: the fixed addresses, every branch of the grammar, the name map,
// the fixture rewrite and the JavaScript receiver.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/singleton.h"
#include "fake_show_links.h"
#include "widgets/widget_resolver.h"

namespace zvr_wtest {
namespace {

// Builds a small show in memory, serves it through the links table and checks which widget the
// resolver returns for an address. SetUp creates the widgets and installs callbacks that read the
// fixture's members when called, so a test can change the active track, a layer or the whole table
// afterwards and resolve again. Addresses count from 1 while the callbacks and active indices
// count from 0, and many expectations rest on that shift. Later tests cover the rewrite of active
// addresses, the lifetime of the JavaScript receiver, and the splitting of an address into tokens.
class WidgetResolver : public fake_show_test {
 protected:
  void SetUp() override {
    fake_show_test::SetUp();
    install_tracks();
    t_widget_resolver_links& l = widget_resolver_links();

    editor_ = &make_fixed(50);
    editor_->child("loadall");
    track_manager_ = &make_fixed(12);
    layer_manager_ = &make_fixed(13);
    render_ = &make_fixed(6);
    // Labels are mixed in case on purpose: "/zvr/render/opacity" must find "Opacity", since
    // children are compared without regard to case.
    for (const char* c : {"Opacity", "Scale", "effect"}) render_->child(c);
    render_param_ = &make_fixed(2);
    render_colour_ = &make_fixed(34);
    render_colour_->child("Green");
    set_ = &make_fixed(44);
    set_->set_name("/zvr/set");
    for (const char* c : {"first", "play", "play_patch_indexed"}) set_->child(c);
    playlist_ = &make_fixed(45);
    for (const char* c : {"play", "gotocue"}) playlist_->child(c);
    l.editor = [this] { return wp(editor_); };
    l.track_manager = [this] { return wp(track_manager_); };
    l.layer_manager = [this] { return wp(layer_manager_); };
    l.render = [this] { return wp(render_); };
    // Only index 1 has a parameter and only index 0 a colour. "param/2" therefore finds
    // render_param_, "param/1" finds nothing, and "color/1" finds render_colour_, which shows that
    // the resolver subtracts one before it calls.
    l.render_effect_parameter = [this](int32_t i) { return wp(i == 1 ? render_param_ : nullptr); };
    l.render_effect_color = [this](int32_t i) { return wp(i == 0 ? render_colour_ : nullptr); };
    l.current_set = [this] { return wp(set_); };
    l.playlist = [this] { return wp(playlist_); };

    // Track 1: A (with a clip), B (no clip), a free slot, C; B active.
    // Track 2: D (with a clip); track 2 active.
    clip1_ = &make_clip();
    clip2_ = &make_clip();
    a_ = &make_layer(clip1_);
    b_ = &make_layer();
    c_ = &make_layer();
    d_ = &make_layer(clip2_);
    fake_track& t1 = make_track(4);
    // The free third slot makes "layer/3" resolve to nothing while "layer/4" still reaches C: free
    // slots keep their number. active_layer is an index, so 1 means B, the layer in slot 2.
    t1.slots = {a_, b_, nullptr, c_};
    t1.active_layer = 1;
    fake_track& t2 = make_track(4);
    t2.slots[0] = d_;
    // Also an index: the active track is the second one, so "/zvr/track" without a number gives
    // t2.
    active_track = 1;

    // Preload places 1 and 2, each clip playing on a layer of its own.
    for (int i = 0; i < 2; ++i) {
      preload_.push_back(std::make_unique<fake_clip>(1, 1));
      for (const char* c : {"trigger", "add"}) preload_.back()->widget.child(c);
      // The preload clips get layers outside both tracks, so a fixture address that reaches such a
      // layer cannot have found it through a track.
      preload_layers_.push_back(&make_layer(preload_.back().get()));
    }
    // Places are recorded before the range check, so a request beyond the bank leaves a trace too.
    // The rewrite test reads asked_places_ to learn which index was computed even though nothing
    // was found.
    l.preload_clip = [this](int32_t place) {
      asked_places_.push_back(place);
      return wp(place < static_cast<int32_t>(preload_.size()) ? &preload_[place]->widget : nullptr);
    };
    // Finds the layer by the identity of the clip's widget: preload_ and preload_layers_ run in
    // parallel, so the two must be filled together. A widget from elsewhere gives an empty
    // pointer.
    l.preload_clip_layer = [this](zvr_widget& w) -> zvr_wptr<zvr_widget> {
      for (std::size_t i = 0; i < preload_.size(); ++i)
        if (&preload_[i]->widget == &w) return wp(&preload_layers_[i]->widget);
      return {};
    };

    // Elements: element (4 per side), a selected element (2 per side), a
    // selected softedge and a selected bitmask.
    keystone_ = &make_fixed(46);
    keystone_->child("select_elements_indexed");
    elements_.push_back(std::make_unique<fake_element>("element", 4));
    elements_.push_back(std::make_unique<fake_element>("element", 2));
    elements_.push_back(std::make_unique<fake_element>("softedge", 2));
    elements_.push_back(std::make_unique<fake_element>("bitmask", 2));
    // Starts at 1 to leave the first "element" unselected. "element/active" must then pass over
    // elements_[0] and settle on elements_[1], which tells selection apart from simply taking the
    // first of the type.
    for (std::size_t i = 1; i < elements_.size(); ++i) elements_[i]->selected = true;
    l.keystone_editor = [this] { return wp(keystone_); };
    l.keystone_elements = [this] {
      std::vector<t_keystone_element_entry> list;
      for (const auto& e : elements_) list.push_back({wp(&e->widget), e->type, e->selected});
      return list;
    };
    // Dereferences the result of element_of, so it may only be asked about widgets that belong to
    // elements_.
    l.keystone_pivots_per_side = [this](zvr_widget& w) { return element_of(w)->per_side; };
    // The pivot index arrives already flattened, column first: (col - 1) * per_side + (row - 1).
    // With 4 per side, column 2 row 1 is 1 * 4 + 0 = 4 and column 4 row 4 is 15. With 2 per side,
    // column 2 row 2 is 3. An index outside the list gives an empty pointer.
    l.keystone_pivot = [this](zvr_widget& w, int32_t i) -> zvr_wptr<zvr_widget> {
      fake_element* e = element_of(w);
      if (i < 0 || i >= static_cast<int32_t>(e->pivots.size())) return {};
      return wp(e->pivots[static_cast<std::size_t>(i)].get());
    };
  }

  // Compares addresses, not labels or types, because two of the elements share the type "element".
  // Returns null for a widget that is no element.
  fake_element* element_of(const zvr_widget& w) const {
    for (const auto& e : elements_)
      if (&e->widget == &w) return e.get();
    return nullptr;
  }
  static zvr_widget* child(zvr_widget& w, const char* label) { return w.find_child(label).get(); }
  zvr_widget* resolved(const wxString& address) { return resolver_.resolve(address).get(); }

  zvr_widgetresolver resolver_;
  node *editor_, *track_manager_, *layer_manager_, *render_, *render_param_, *render_colour_;
  node *set_, *playlist_, *keystone_;
  fake_clip *clip1_, *clip2_;
  fake_layer *a_, *b_, *c_, *d_;
  std::vector<fake_layer*> preload_layers_;
  std::vector<int32_t> asked_places_;
};

TEST_F(WidgetResolver, EveryBranchOfTheGrammarFindsItsWidget) {
  zvr_widget& t1 = tracks_[0]->widget;
  zvr_widget& t2 = tracks_[1]->widget;
  zvr_widget& e1 = elements_[0]->widget;
  node& named = make_fixed(22);
  named.set_name("/zvr/beatbutton");
  // Puts the widget in the name map directly. The ones below are entered under a key without
  // set_name, so what they answer to is that key.
  registry_->enter_name(named.name, wp(&named));
  node& other_case = make_fixed(22);
  registry_->enter_name("/zvr/Editor", wp(&other_case));
  node& set_case = make_fixed(22);
  registry_->enter_name("/zvr/SET", wp(&set_case));
  node& sequenced = make_fixed(22);
  // Entered so that the null expected for "/zvr/sequencer/1" means something: the name exists in
  // the map, yet the sequencer branch ends the search before the map is consulted.
  registry_->enter_name("/zvr/sequencer/1", wp(&sequenced));
  node& spelled = make_fixed(22);
  registry_->enter_name("/Zvr//gen/x", wp(&spelled));

  // Null stands for an address that must find nothing. Some rows are easy to misread. Keystone
  // numbers count within one type, so "softedge/1" is elements_[2] and "element/3" does not exist.
  // In "/zvr/render/effect/9/param/2" the 9 has no influence, only the parameter number counts.
  // "clip/effect/2" without a param or color part gives the effect choice of the active slot,
  // index 0, not of slot 2.
  const std::vector<std::pair<const char*, zvr_widget*>> cases = {
      // Fixed addresses match whole and case-sensitively; other spellings go
      // through the tokens and, with no branch, to the name map.
      {"/zvr/editor", editor_},
      {"/zvr/trackmanager", track_manager_},
      {"/zvr/layermanager", layer_manager_},
      {"/zvr/render", render_},
      {"/zvr/Editor", &other_case},
      {"/zvr/editor/", nullptr},
      {"/zvr/beatbutton", &named},
      {"/zvr/nosuch", nullptr},
      // The name map takes the whole address as written.
      {"/Zvr//gen/x", &spelled},
      {"/zvr/gen/x", nullptr},
      {"//zvr//beatbutton", nullptr},
      {"/zvr/trackx/1", nullptr},
      {"/zvr", nullptr},
      {"/vzr/track/1", nullptr},
      {"", nullptr},
      // "zvr" in any case; empty parts are skipped.
      {"/ZVR/track/1", &t1},
      {"zvr/track/1", &t1},
      {"//zvr//TRACK//1//", &t1},
      // "set" only in lower case.
      {"/zvr/set", set_},
      {"/zvr/set/play", child(*set_, "play")},
      {"/zvr/SET", &set_case},
      // Tracks from 1; anything not a number is the active one.
      {"/zvr/track", &t2},
      {"/zvr/track/active", &t2},
      {"/zvr/track/x", &t2},
      {"/zvr/track/2", &t2},
      {"/zvr/track/0", nullptr},
      {"/zvr/track/-1", nullptr},
      {"/zvr/track/3", nullptr},
      {"/zvr/track/99999999999999999999999", nullptr},
      {"/zvr/track/1/crossfade", child(t1, "Crossfade")},
      {"/zvr/track/1/nosuch", nullptr},
      // Layers: the active one when the number is missing or not one.
      {"/zvr/track/1/layer", &b_->widget},
      {"/zvr/track/1/layer/active", &b_->widget},
      {"/zvr/track/1/LAYER/1", &a_->widget},
      {"/zvr/track/1/layer/4", &c_->widget},
      {"/zvr/track/1/layer/3", nullptr},
      {"/zvr/track/1/layer/5", nullptr},
      {"/zvr/track/1/layer/0/opacity", nullptr},
      {"/zvr/track/3/layer/1/opacity", nullptr},
      {"/zvr/track/active/layer/active/opacity", child(d_->widget, "Opacity")},
      {"/zvr/track/1/layer/1/opacity", child(a_->widget, "Opacity")},
      {"/zvr/track/1/layer/1/ROTATION", child(a_->widget, "Rotation")},
      // The clip, its controls and its effect slots.
      {"/zvr/track/1/layer/2/clip", nullptr},
      {"/zvr/track/1/layer/2/clip/speed", nullptr},
      {"/zvr/track/1/layer/1/clip", &clip1_->widget},
      {"/zvr/track/1/layer/1/clip/media", &clip1_->widget},
      {"/zvr/track/1/layer/1/Clip/Speed", child(clip1_->widget, "Speed")},
      {"/zvr/track/1/layer/1/clip/effect/1/param/1", clip1_->parameters[0][0].get()},
      {"/zvr/track/1/layer/1/clip/effect/2/PARAM/2", clip1_->parameters[1][1].get()},
      {"/zvr/track/1/layer/1/clip/effect/active/param/2", clip1_->parameters[0][1].get()},
      {"/zvr/track/1/layer/1/clip/effect/0/param/1", nullptr},
      {"/zvr/track/1/layer/1/clip/effect/3/param/1", nullptr},
      {"/zvr/track/1/layer/1/clip/effect/1/param/4", nullptr},
      {"/zvr/track/1/layer/1/clip/effect/1/param/x", nullptr},
      {"/zvr/track/1/layer/1/clip/effect/1/param", nullptr},
      {"/zvr/track/1/layer/1/clip/effect/2/color/1/saturation", child(*clip1_->colours[1][0], "Saturation")},
      {"/zvr/track/1/layer/1/clip/effect/2/color/1/nosuch", nullptr},
      {"/zvr/track/1/layer/1/clip/effect/2/color/2/red", nullptr},
      // Any other continuation: the effect choice of the active slot.
      {"/zvr/track/1/layer/1/clip/effect", clip1_->effect_choices[0].get()},
      {"/zvr/track/1/layer/1/clip/effect/2", clip1_->effect_choices[0].get()},
      {"/zvr/track/1/layer/1/clip/effect/2/other/1", clip1_->effect_choices[0].get()},
      // The renderer: one child, or its final effect with at least six tokens.
      {"/zvr/render/opacity", child(*render_, "Opacity")},
      {"/zvr/render/effect", child(*render_, "effect")},
      {"/ZVR/render", nullptr},
      {"/zvr/render/effect/9/param/2", render_param_},
      {"/zvr/render/Effect/1/Param/2", render_param_},
      {"/zvr/render/effect/1/param", nullptr},
      {"/zvr/render/effect/1/param/1", nullptr},
      {"/zvr/render/effect/1/color/1/green", child(*render_colour_, "Green")},
      {"/zvr/render/scale/1/param/2", nullptr},
      {"/zvr/render/effect/1/other/2", nullptr},
      // Nothing is ever under the sequencer, not even a name.
      {"/zvr/sequencer", nullptr},
      {"/zvr/sequencer/1", nullptr},
      {"/zvr/playlist/play", child(*playlist_, "play")},
      {"/zvr/PLAYLIST/gotocue", child(*playlist_, "gotocue")},
      {"/zvr/playlist", nullptr},
      // Preload places: either order, the clip itself, or the editor's child.
      {"/zvr/preload/1/trigger", child(preload_[0]->widget, "trigger")},
      {"/zvr/preload/trigger/1", child(preload_[0]->widget, "trigger")},
      {"/zvr/preload/2", &preload_[1]->widget},
      {"/zvr/preload/add/2", child(preload_[1]->widget, "add")},
      {"/zvr/preload/3/trigger", nullptr},
      {"/zvr/preload/0", nullptr},
      {"/zvr/preload/loadall", child(*editor_, "loadall")},
      // Fixtures: a place's clip, or the layer it plays on.
      {"/zvr/fixture/2/trigger", child(preload_[1]->widget, "trigger")},
      {"/zvr/fixture/1/layer", &preload_layers_[0]->widget},
      {"/zvr/fixture/1/layer/opacity", child(preload_layers_[0]->widget, "Opacity")},
      {"/zvr/fixture/1/layer/clip/speed", child(preload_[0]->widget, "Speed")},
      {"/zvr/fixture/1", nullptr},
      {"/zvr/fixture/3/trigger", nullptr},
      {"/zvr/fixture/active/trigger", nullptr},
      {"/zvr/fixture/active/clip/speed", nullptr},
      // The keystone editor, its elements by type and number or selection, their pivots.
      {"/zvr/keystone/select_elements_indexed", child(*keystone_, "select_elements_indexed")},
      {"/zvr/keystone/element/1", nullptr},
      {"/zvr/keystone/element/1/video_layer_number", child(e1, "video_layer_number")},
      {"/zvr/keystone/element/2/video_track_number", child(elements_[1]->widget, "video_track_number")},
      {"/zvr/keystone/element/3/video_track_number", nullptr},
      {"/zvr/keystone/softedge/1/video_track_number", child(elements_[2]->widget, "video_track_number")},
      {"/zvr/keystone/element/1/pivot/col/2/row/1", elements_[0]->pivots[4].get()},
      {"/zvr/keystone/element/1/pivot/col/2/row/1/xposition", child(*elements_[0]->pivots[4], "xposition")},
      {"/zvr/keystone/element/1/pivot/col/4/row/4/yposition", child(*elements_[0]->pivots[15], "yposition")},
      {"/zvr/keystone/element/1/pivot/col/1/row/5/xposition", nullptr},
      {"/zvr/keystone/element/1/pivot/col/0/row/1", nullptr},
      {"/zvr/keystone/element/1/pivot/row/1/col/1", nullptr},
      {"/zvr/keystone/element/1/Pivot/col/1/row/1", nullptr},
      {"/zvr/keystone/element/active/video_layer_number", child(elements_[1]->widget, "video_layer_number")},
      {"/zvr/keystone/element/active/pivot/col/2/row/2/xposition", child(*elements_[1]->pivots[3], "xposition")},
      {"/zvr/keystone/softedge/active/video_layer_number", child(elements_[2]->widget, "video_layer_number")},
      {"/zvr/keystone/bitmask/active/video_layer_number", nullptr},
      {"/zvr/keystone/element/Active/video_layer_number", nullptr},
      {"/zvr/keystone/Element/1/video_layer_number", nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolved(c.first), c.second) << c.first;
  }
}

TEST_F(WidgetResolver, AnAbsentObjectResolvesToNothing) {
  // What the program does not have yet: no editor, set, playlist, preload
  // bank or keystone editor, and no show at all.
  widget_resolver_links() = t_widget_resolver_links();
  for (const char* address :
       {"/zvr/editor", "/zvr/trackmanager", "/zvr/layermanager", "/zvr/render", "/zvr/javascript", "/zvr/set",
        "/zvr/set/play", "/zvr/playlist/play", "/zvr/render/opacity", "/zvr/render/effect/1/param/1",
        "/zvr/track", "/zvr/track/1/layer/1/opacity", "/zvr/preload/1/trigger", "/zvr/preload/trigger/1",
        "/zvr/preload/loadall", "/zvr/fixture/1/layer/opacity", "/zvr/keystone/select_elements_indexed",
        "/zvr/keystone/element/1/pivot/col/1/row/1"}) {
    EXPECT_EQ(resolved(address), nullptr) << address;
  }
}

TEST_F(WidgetResolver, ActiveAddressesTurnIntoTheActiveLayersFixture) {
  // The rewrite depends on this setting. Without it, "/zvr/fixture/active/trigger" finds nothing
  // and "/zvr/track/active/..." goes to the real track, as the grammar table expects.
  cfg_->set_bool("/io/", "translate_active_to_fixture_mode", true);
  // 8 layers per track, track 2 active, its layer 3 active: fixture 8 + 2 + 1.
  layers_per_track = 8;
  tracks_[1]->active_layer = 2;
  const wxString original = "/zvr/track/active/layer/active/clip/speed";
  wxString address = original;
  EXPECT_EQ(resolved(address), nullptr) << "place 11 is not in the bank";
  EXPECT_EQ(address, original) << "only the resolver's copy is rewritten";
  // The callback receives the index, one less than the fixture number: track index 1 * 8 + layer
  // index 2 = 10, for fixture 11. The bank holds only two places, hence the null above.
  EXPECT_EQ(asked_places_, (std::vector<int32_t>{10}));

  // Track 1, layer 1 active: fixture 1.
  active_track = 0;
  tracks_[0]->active_layer = 0;
  // Now 0 * 8 + 0 gives index 0, fixture 1. The Opacity expected is that of the layer the preload
  // clip plays on, not that of layer A in track 1, although A is the active layer there.
  EXPECT_EQ(resolved("/zvr/track/active/layer/active/opacity"), child(preload_layers_[0]->widget, "Opacity"));
  EXPECT_EQ(resolved("/zvr/fixture/active/clip/speed"), child(preload_[0]->widget, "Speed"));
  // The rewrite adds "layer/": the place's own controls are not reached this way.
  EXPECT_EQ(resolved("/zvr/fixture/active/reset"), child(preload_layers_[0]->widget, "Reset"));
  // Becomes "/zvr/fixture/1/layer/trigger". "trigger" is a child of the preload clip, not of its
  // layer, so nothing is found.
  EXPECT_EQ(resolved("/zvr/fixture/active/trigger"), nullptr);
  // Other forms of "active" are not rewritten.
  EXPECT_EQ(resolved("/zvr/track/1/layer/active/opacity"), child(a_->widget, "Opacity"));
}

TEST_F(WidgetResolver, ActiveFixtureAddressesWithoutAnActiveTrackAnswerNothing) {
  cfg_->set_bool("/io/", "translate_active_to_fixture_mode", true);
  const char* const addresses[] = {"/zvr/track/active/layer/active/opacity", "/zvr/fixture/active/trigger"};
  struct t_case {
    const char* why;
    int32_t active;
    int32_t gone;
  };
  // There are two tracks, so -1 and 2 lie just outside the valid indices on either side. In the
  // third case the index is valid but the entry at 1 is empty, which a range check alone would not
  // catch.
  for (const t_case& c : {t_case{"index below the tracks", -1, -1}, t_case{"index past the tracks", 2, -1},
                          t_case{"its entry emptied", 1, 1}}) {
    active_track = c.active;
    gone_track = c.gone;
    for (const char* address : addresses) {
      zvr_wptr<zvr_widget> found;
      // The assignment sits inside the macro so that an exception is reported for this address and
      // the loop goes on. Resolving stays quiet on an emptied track entry, whereas get_path raises
      // an error for one.
      EXPECT_NO_THROW(found = resolver_.resolve(address)) << c.why << ": " << address;
      EXPECT_FALSE(found) << c.why << ": " << address;
    }
  }
  // The preload callback was never reached: without an active layer there is no fixture number to
  // ask for.
  EXPECT_TRUE(asked_places_.empty()) << "nothing past the rewrite is looked up";
}

TEST_F(WidgetResolver, JavaScriptReceiverIsMadeOnceAndGoesWithTheResolver) {
  int made = 0;
  widget_resolver_links().make_javascript_receiver = [&made]() -> std::unique_ptr<zvr_widget> {
    ++made;
    return std::make_unique<node>(1);
  };
  // Declared outside the inner block to outlive the resolver. It does not own the widget, so it
  // turns empty once the resolver deletes it.
  zvr_wptr<zvr_widget> first;
  {
    zvr_widgetresolver resolver;
    // Construction alone makes no receiver; the first request for the exact address does, and the
    // count of 1 after two requests shows that it is kept.
    EXPECT_FALSE(resolver.javascript_widget);
    first = resolver.resolve("/zvr/javascript");
    // Has to be an ASSERT, because the checks below dereference the pointer.
    ASSERT_TRUE(first);
    EXPECT_EQ(resolver.resolve("/zvr/javascript"), first);
    EXPECT_EQ(resolver.javascript_widget, first);
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(first->parent);
    EXPECT_TRUE(registry_->root_list().empty()) << "never drawn";
    EXPECT_EQ(registry_->get_widget(first->id), first) << "registered like any widget";
    // Only the exact address.
    EXPECT_EQ(resolver.resolve("/zvr/JavaScript").get(), nullptr);
  }
  EXPECT_FALSE(first) << "deleted with the resolver";
}

TEST_F(WidgetResolver, TheSingletonIsOneResolverForEveryRequest) {
  widget_resolver_links().make_javascript_receiver = [] { return std::unique_ptr<zvr_widget>(new node(1)); };
  zvr_widgetresolver* first = Singleton<zvr_widgetresolver>::request();
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->javascript_widget) << "made empty";
  const zvr_wptr<zvr_widget> receiver = first->resolve("/zvr/javascript");
  {
    // The accessor takes its own hold on the singleton and gives it back at the end of the block,
    // while the request above keeps the resolver alive.
    SingletonAccessor<zvr_widgetresolver> again;
    EXPECT_EQ(again.get(), first);
    EXPECT_EQ(again->resolve("/zvr/javascript"), receiver);
  }
  // Matches the request at the top and drops the last hold. The resolver goes, and its JavaScript
  // receiver with it, so the pointer kept here turns empty.
  Singleton<zvr_widgetresolver>::release();
  EXPECT_FALSE(Singleton<zvr_widgetresolver>::exists());
  EXPECT_FALSE(receiver);
}

TEST(AddressTokens, SplitsAtEverySlashAndLeavesEmptyPartsOut) {
  const std::vector<std::pair<const char*, std::vector<wxString>>> cases = {
      {"/zvr/track/1", {"zvr", "track", "1"}},
      {"/zvr//track/", {"zvr", "track"}},
      {"zvr", {"zvr"}},
      {"///", {}},
      {"", {}},
  };
  // Leading, doubled and trailing slashes leave no empty tokens, so "///" splits to an empty list
  // just as "" does.
  for (const auto& c : cases) EXPECT_EQ(zvr_widgetresolver::split_address(c.first), c.second) << c.first;
}

TEST(AddressTokens, ReaderGivesTheEmptyTokenPastTheEnd) {
  // Starts at index 2, past "zvr" and "track", so one token remains.
  zvr_widgetresolver::token_reader r({"zvr", "track", "1"}, 2);
  EXPECT_EQ(r.remaining(), 1u);
  EXPECT_EQ(r.next(), "1");
  EXPECT_TRUE(r.at_end());
  EXPECT_EQ(r.remaining(), 0u);
  EXPECT_EQ(r.next(), "");
  // Reading past the end can be repeated without harm. A branch may therefore ask for a number
  // that was not given and treat the empty token like any other text that is no number.
  EXPECT_EQ(r.next(), "");
}

}  // namespace
}  // namespace zvr_wtest
