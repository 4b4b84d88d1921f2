// The "Layer" element: what it holds, what reading it does to the layer and
// its clips, and the fix-ups for old preload files.
#include <tinyxml.h>

#include <string>

#include "layer_fixture.h"
#include "log_capture.h"

namespace zvr_stest {
namespace {

// Round trips are judged by comparing printed elements, so an attribute or child added to the
// saved form is covered without naming it in a test.
class LayerXml : public layer_fixture {
 protected:
  // The element printed without the attributes that name widget ids, which
  // fresh widgets cannot share.
  static std::string without_ids(const TiXmlElement& e) {
    // Stripping happens on a copy, so the element passed in keeps its clipid and can still be
    // loaded afterwards.
    TiXmlElement copy(e);
    strip(copy);
    TiXmlPrinter printer;
    copy.Accept(&printer);
    return printer.CStr();
  }
  // Works down through the child elements and ends at those that have none. TinyXML ignores the
  // removal of an attribute that is not there, so no check is needed first.
  static void strip(TiXmlElement& e) {
    e.RemoveAttribute("id");
    e.RemoveAttribute("clipid");
    for (TiXmlElement* c = e.FirstChildElement(); c; c = c->NextSiblingElement()) strip(*c);
  }
  // Loads a saved pair into a fresh clip and layer as the track's loader does.
  zvr_layer& load_pair(const TiXmlElement& root, int32_t offset) {
    // The clip has to be read before the layer: the layer looks its clipid up among the widgets
    // already loaded, and keeps its old clip when none matches. Both calls get the same offset, as
    // they belong to one load.
    zvr_clip& c = make_clip(false);
    c.load_xml(root.FirstChildElement("Clip"), offset);
    zvr_layer& l = make_layer();
    l.load_xml(root.FirstChildElement("Layer"), offset);
    return l;
  }
};

TEST_F(LayerXml, SavedLayerLoadsIntoAFreshLayerAlike) {
  zvr_layer& l = make_layer();
  zvr_clip& c = make_clip();
  l.set_clip(zvr_wptr<zvr_clip>(&c));
  // Six different slider values, so that two sliders written or read in each other's place would
  // show in the final comparison.
  l.opacity_slider.setValue(0.25f);
  l.scale_slider.setValue(0.4f);
  l.scale_xy_slider.setValue(0.6f);
  l.rotation_slider.setValue(0.125f);
  l.translation_x_slider.setValue(0.75f);
  l.translation_y_slider.setValue(0.3f);
  l.blend_mode.select_index(1);
  l.aspect_mode.select_index(3);
  l.tiling_mode.select_index(2);
  l.chain_button.setValue(1.0f);
  l.position_in_stack = 5;
  l.position_x.value = 7;
  l.position_y.value = -9;
  l.size_x.value = 320;
  l.size_y.value = 200;

  TiXmlElement root("Track");
  // The layer writes its clip ahead of itself, so a reader taking the siblings in order knows the
  // clip before a clipid refers to it.
  l.save_xml(&root);
  const TiXmlElement* first = root.FirstChildElement();
  ASSERT_TRUE(first);
  EXPECT_STREQ(first->Value(), "Clip");
  const TiXmlElement* saved = first->NextSiblingElement();
  ASSERT_TRUE(saved);
  EXPECT_STREQ(saved->Value(), "Layer");
  // The id is padded with zeros to six digits: 42 is written as 000042. The next check reads the
  // same text back as a number.
  EXPECT_EQ(std::string(saved->Attribute("clipid")), wxString::Format("%.6d", c.id).ToStdString());
  EXPECT_EQ(read_int_attribute(saved, "clipid"), c.id);
  EXPECT_STREQ(saved->Attribute("positioninstack"), "5");
  EXPECT_STREQ(saved->Attribute("media_posy"), "-9");
  std::vector<std::string> children;
  for (const TiXmlElement* e = saved->FirstChildElement(); e; e = e->NextSiblingElement()) children.push_back(e->Value());
  const std::vector<std::string> order = {"slider_opacity", "slider_scale", "slider_scaleratio", "slider_rotation",
                                          "slider_translationX", "slider_translationY", "listbox_mode",
                                          "InnerWidget"};
  // Comparing the whole list catches an extra or missing child as well as a changed order.
  EXPECT_EQ(children, order);

  // The clip that was saved still exists while its copy is loaded, so the checks below prove that
  // the layer was tied to the newly loaded clip and not to the living one.
  zvr_layer& loaded = load_pair(root, 4000);
  ASSERT_TRUE(loaded.clip.get());
  EXPECT_NE(loaded.clip.get(), &c);
  EXPECT_TRUE(shows(*loaded.clip, loaded));
  EXPECT_FALSE(shows(c, loaded));
  TiXmlElement again("Track");
  loaded.save_xml(&again);
  ASSERT_TRUE(again.FirstChildElement("Layer"));
  // Only the ids may differ here, since the reloaded layer and clip are other widgets than the
  // saved ones.
  EXPECT_EQ(without_ids(*again.FirstChildElement("Layer")), without_ids(*saved));
}

// Neither a Clip nor a Layer element may appear. FirstChild also sees comments and text, so the
// element must be left wholly empty.
TEST_F(LayerXml, LayerWithoutClipWritesNothing) {
  zvr_layer& l = make_layer();
  TiXmlElement root("Track");
  l.save_xml(&root);
  EXPECT_EQ(root.FirstChild(), nullptr);
}

// Loading a clip id lets go of the clip shown before, so that clip can be
// deleted once no layer shows it.
TEST_F(LayerXml, LoadedClipReplacesTheClipHeldBefore) {
  // This layer only serves to produce a saved pair; the layer under test is made further down and
  // starts out with another clip.
  zvr_layer& source = make_layer();
  zvr_clip& saved_clip = make_clip();
  source.set_clip(zvr_wptr<zvr_clip>(&saved_clip));
  TiXmlElement root("Track");
  source.save_xml(&root);

  zvr_layer& l = make_layer();
  zvr_clip& before = make_clip();
  l.set_clip(zvr_wptr<zvr_clip>(&before));
  zvr_clip& fresh = make_clip(false);
  fresh.load_xml(root.FirstChildElement("Clip"), 77);
  l.load_xml(root.FirstChildElement("Layer"), 77);
  EXPECT_EQ(l.clip.get(), &fresh);
  EXPECT_TRUE(shows(fresh, l));
  EXPECT_FALSE(shows(before, l));
  // Checked on the clip's own list too, because that list decides whether a layer still shows the
  // clip.
  EXPECT_TRUE(before.layers.empty());

  // An id that no loaded widget carries keeps the clip.
  TiXmlElement other("Layer");
  other.SetAttribute("clipid", "999999");
  l.load_xml(&other, 77);
  EXPECT_EQ(l.clip.get(), &fresh);
}

TEST_F(LayerXml, MissingAndOutOfRangeAttributes) {
  zvr_layer& l = make_layer();
  zvr_clip& c = make_clip();
  l.set_clip(zvr_wptr<zvr_clip>(&c));
  // Tiling and scale are set by hand first, so that a value kept by the load can be told from one
  // the load puts there.
  l.tiling_mode.select_index(1);
  l.scale_slider.setValue(0.9f);
  TiXmlElement e("Layer");
  e.SetAttribute("enumerate_repeatmode", "7");
  e.SetAttribute("enumerate_scalemode", "3");
  // Has no effect in the first load, where both sizes are missing. It counts once the sizes are
  // given, and the position then becomes 5.
  e.SetAttribute("media_posx", "5");
  l.load_xml(&e, 0);
  EXPECT_EQ(l.position_in_stack, -33);
  EXPECT_EQ(l.tiling_index(), 1) << "7 is no Tiling index";
  EXPECT_EQ(l.aspect_index(), 3);
  EXPECT_FLOAT_EQ(l.scale_slider.getValue(), 0.9f) << "no slider element";
  // Both sizes 0: the medium's size, the place at the origin.
  EXPECT_EQ(l.position_x.value, 0);
  EXPECT_EQ(l.size_x.value, 64);
  EXPECT_EQ(l.size_y.value, 48);
  // 99999 comes down to 4 x 1920 = 7680.
  e.SetAttribute("media_sizex", "99999");
  e.SetAttribute("media_sizey", "10");
  l.load_xml(&e, 0);
  EXPECT_EQ(l.position_x.value, 5);
  EXPECT_EQ(l.size_x.value, 4 * 1920) << "clamped to the range";
}

// Version 2500 lies below both limits and brings both warnings, 2900 only the second, 3222 none.
// Version 0 is below both as well, yet neither warns nor rescales.
TEST_F(LayerXml, OldPreloadFilesRescaleTranslationsAndWarn) {
  struct t_case {
    int32_t version;
    bool v001, v002;
    float translation_x;
  };
  // tx 0.5 in power-of-two units: 0.5 x 2048 / 1920 in render units.
  const t_case cases[] = {
      {2500, true, true, static_cast<float>((0.5 * 2048.0 / 1920.0 + 1.0) / 2.0)},
      {2900, false, true, 0.75f},
      {3222, false, false, 0.75f},
      {0, false, false, 0.75f},
  };
  for (const t_case& k : cases) {
    SCOPED_TRACE(k.version);
    layer_links().preload_file_version = [&k] { return k.version; };
    zvr_layer& l = make_layer();
    TiXmlElement e("Layer");
    TiXmlElement wrapper("slider_translationX");
    zvr_slider_ext probe;
    // A slider at 0.75 stands for a translation of 2 x 0.75 - 1 = 0.5. For version 2500 that
    // becomes 0.5 x 2048 / 1920 = 0.5333, which puts the slider at (0.5333 + 1) / 2 = 0.7667.
    probe.setValue(0.75f);
    probe.save_xml(&wrapper);
    e.InsertEndChild(wrapper);
    // A new capture for each case, so a warning from an earlier version cannot satisfy a later
    // check.
    zvr_test::log_capture log;
    l.load_xml(&e, 0);
    EXPECT_NEAR(l.translation_x_slider.getValue(), k.translation_x, 1e-4f);
    EXPECT_EQ(log.contains("V001 Version Warning, Preload file saved with version <2600 and opened with version "
                           ">2600, ensure output size is correct"),
              k.v001);
    EXPECT_EQ(log.contains("V002 Version Warning, Preload file saved with version <3000 and opened with version >3000"),
              k.v002);
  }
}

}  // namespace
}  // namespace zvr_stest
