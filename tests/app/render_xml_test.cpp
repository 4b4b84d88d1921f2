// The renderer's "RenderOutput" element: what it writes, and what a load
// restores or leaves alone.
#include <tinyxml.h>

#include <clocale>
#include <string>
#include <vector>

#include "controls/audio_slider.h"
#include "controls/transform_set.h"
#include "render_fixture.h"

namespace zvr_rtest {
namespace {

// Direct children only, in document order and with duplicates kept, so comparing the result with a
// list checks the order and the count as well as the names. An element without child elements
// gives an empty vector.
std::vector<std::string> child_names(const TiXmlElement& e) {
  std::vector<std::string> names;
  for (const TiXmlElement* c = e.FirstChildElement(); c; c = c->NextSiblingElement()) names.push_back(c->Value());
  return names;
}

// The tests take an element from saved(), change the renderer or the element, then pass the
// element to load_xml and look at the widgets.
class RenderXml : public render_fixture {
 protected:
  // The element the renderer appends to a set file's "Render".
  static TiXmlElement saved(zvr_render& r) {
    TiXmlElement render("Render");
    r.save_xml(&render);
    const TiXmlElement* out = render.FirstChildElement();
    EXPECT_NE(out, nullptr);
    EXPECT_EQ(out->NextSiblingElement(), nullptr) << "one element, at the end";
    // TinyXML's copy clones attributes and children, so the result stays valid after the local
    // "Render" parent is destroyed.
    return out ? *out : TiXmlElement("none");
  }
  // Linking is off while the values are written, so each slider keeps the value given for it. It
  // ends up on whatever it was before. There must be at least as many sliders as volumes, since
  // at() throws past the end.
  static void set_volumes(zvr_render& r, const std::vector<float>& volumes) {
    transformset_linking_enabled = false;
    for (std::size_t i = 0; i < volumes.size(); ++i) r.audio_sliders.at(i)->setValue(volumes[i]);
    transformset_linking_enabled = true;
  }
  float param(zvr_render& r, int i) { return r.get_effect_param_widget(i)->getValue(); }
};

// Save, move everything to other values, load, compare: what matches afterwards can only have come
// from the element.
TEST_F(RenderXml, RoundTripRestoresTransformsFinalEffectAndParameters) {
  zvr_render& r = make_render();
  r.set_audio_channel_count(2);
  r.final_effect_name = "Gains";
  r.effect_choice.select_string("Gains");
  // Two different values, so parameters restored in swapped order would show.
  r.get_effect_param_widget(0)->setValue(0.9f);
  r.get_effect_param_widget(1)->setValue(0.1f);
  zvr_slider_ext* const sliders[] = {&r.slider_opacity,  &r.slider_scale,        &r.slider_scaleratio,
                                     &r.slider_rotation, &r.slider_translationX, &r.slider_translationY};
  // Each slider gets its own value, from 0.1 for the opacity to 0.6 for translationY, so a value
  // loaded into the wrong slider is noticed.
  for (std::size_t i = 0; i < 6; ++i) sliders[i]->setValue(0.1f * static_cast<float>(i + 1));
  const t_rect4f box{1.0f, 2.0f, 6.0f, 5.0f};
  r.set_box(box.x1, box.y1, box.x2, box.y2);

  const TiXmlElement e = saved(r);
  EXPECT_STREQ(e.Value(), "RenderOutput");
  EXPECT_EQ(child_names(e),
            (std::vector<std::string>{"slider_opacity", "slider_scale", "slider_scaleratio", "slider_rotation",
                                      "slider_translationX", "slider_translationY", "FinalFX", "slider_audio_0",
                                      "slider_audio_1", "InnerWidget"}));
  EXPECT_STREQ(e.FirstChildElement("slider_scale")->FirstChildElement()->Value(), "Slider");
  const TiXmlElement* fx = e.FirstChildElement("FinalFX");
  EXPECT_STREQ(fx->Attribute("name"), "Gains");
  EXPECT_EQ(child_names(*fx).size(), 2u) << "one element per parameter";

  // 0.95 is none of the saved values 0.1 to 0.6.
  for (zvr_slider_ext* s : sliders) s->setValue(0.95f);
  r.final_effect_name = "0-No-Effect";
  r.effect_choice.select_string("0-No-Effect");
  // The final effect is no longer "Gains" here, so its widgets are fetched from the registry by
  // effect name and renderer.
  effects_->get_parameter_widget("Gains", zvr_wptr<zvr_widget>(&r), 0)->setValue(0.5f);
  effects_->get_parameter_widget("Gains", zvr_wptr<zvr_widget>(&r), 1)->setValue(0.5f);
  // The saved box has x2 = 6, so an x2 still at 1 after the load shows that the box was left
  // alone.
  r.set_box(0.0f, 0.0f, 1.0f, 1.0f);

  r.load_xml(&e, 0);
  // The values have passed through text, hence a tolerance instead of equality.
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(sliders[i]->getValue(), 0.1f * static_cast<float>(i + 1), 1e-6) << i;
  EXPECT_EQ(r.final_effect_name, "Gains");
  EXPECT_EQ(r.effect_choice.shown_text.text, "Gains");
  EXPECT_NEAR(param(r, 0), 0.9f, 1e-6) << "parameters in parameter order";
  EXPECT_NEAR(param(r, 1), 0.1f, 1e-6);
  EXPECT_EQ(r.box.x2, 1.0f) << "the renderer's own widget element is not read back";
  EXPECT_TRUE(transformset_linking_enabled);
}

// Having no effect is written as a name too, so loading it replaces an effect that is set.
TEST_F(RenderXml, PlainEffectNameTravelsLikeAnyOther) {
  zvr_render& r = make_render();
  const TiXmlElement e = saved(r);
  EXPECT_STREQ(e.FirstChildElement("FinalFX")->Attribute("name"), "0-No-Effect");
  r.final_effect_name = "Gains";
  r.load_xml(&e, 0);
  EXPECT_EQ(r.final_effect_name, "0-No-Effect");
}

// The final effect's name is stored as UTF-8 whatever the locale, as the
// document declares, and read back so.
TEST_F(RenderXml, AnEffectNameBeyondAsciiTravelsAsUtf8UnderTheCLocale) {
  zvr_render& r = make_render();
  const wxString name = wxString::FromUTF8("Verz\xc3\xb6gerung");
  // The name has to be listed, because a load leaves the final effect as it is for a name the
  // registry lacks.
  effects_->effect_names.Add(name);
  // Copied into a string because a later setlocale call may overwrite the buffer it returned.
  const std::string previous = std::setlocale(LC_CTYPE, nullptr);
  // Both the save and the load run under "C", where a conversion that follows the locale could not
  // carry the two bytes c3 b6 of the "ö".
  std::setlocale(LC_CTYPE, "C");
  r.final_effect_name = name;
  const TiXmlElement e = saved(r);
  const std::string stored = e.FirstChildElement("FinalFX")->Attribute("name");
  r.final_effect_name = "0-No-Effect";
  r.load_xml(&e, 0);
  // The locale is put back before the checks, so they and whatever follows run under the previous
  // one.
  std::setlocale(LC_CTYPE, previous.c_str());
  EXPECT_EQ(stored, "Verz\xc3\xb6gerung");
  EXPECT_EQ(r.final_effect_name, name);
  effects_->effect_names.Remove(name);
}

TEST_F(RenderXml, AudioVolumesLoadPerChannelForTheSlidersThereAre) {
  zvr_render& source = make_render();
  source.set_audio_channel_count(4);
  set_volumes(source, {0.1f, 0.2f, 0.3f, 0.4f});
  const TiXmlElement four = saved(source);
  // `source` must not be used from here on; `four` is a copy that does not depend on it.
  render_.reset();

  struct t_case {
    uint32_t channels;
    std::vector<float> expected;  // from every slider at 0.9
    const char* why;
  };
  // The element holds four volumes. Two channels take 0.1 and 0.2; six take all four, and sliders
  // 4 and 5 stay at 0.9.
  const t_case cases[] = {
      {2, {0.1f, 0.2f}, "fewer channels: the rest of the file is ignored"},
      {6, {0.1f, 0.2f, 0.3f, 0.4f, 0.9f, 0.9f}, "more channels: the others keep their values"},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.why);
    zvr_render& r = make_render();
    r.set_audio_channel_count(c.channels);
    set_volumes(r, std::vector<float>(c.channels, 0.9f));
    // set_volumes has switched linking on again, so this load runs with it on, and one slider's
    // value must not carry over to the others.
    r.load_xml(&four, 0);
    // Loading must not change the number of sliders; the check also guards the indexing below.
    ASSERT_EQ(r.audio_sliders.size(), c.channels);
    for (std::size_t i = 0; i < c.channels; ++i)
      EXPECT_NEAR(r.audio_sliders[i]->getValue(), c.expected[i], 1e-6) << "linked sliders move alone: " << i;
    EXPECT_TRUE(transformset_linking_enabled);
  }
}

TEST_F(RenderXml, FinalEffectStaysForUnlistedNamesAndMissingParts) {
  zvr_render& r = make_render();
  r.set_audio_channel_count(1);
  r.final_effect_name = "Gains";
  r.effect_choice.select_string("Gains");
  r.audio_sliders[0]->setValue(0.4f);
  r.slider_scale.setValue(0.7f);
  r.slider_opacity.setValue(0.3f);
  TiXmlElement base = saved(r);

  struct t_case {
    const char* why;
    const char* name;  // null: no "name" attribute
    bool drop_final_fx;
  };
  const t_case cases[] = {
      {"a name differing only in case", "gains", false},
      {"a name the registry does not list", "Nothing", false},
      {"no name", nullptr, false},
      {"no FinalFX", nullptr, true},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.why);
    // Each case edits its own copy, so what one removes is still there for the next.
    TiXmlElement e = base;
    TiXmlElement* fx = e.FirstChildElement("FinalFX");
    // RemoveChild deletes the element, so `fx` is not touched after it.
    if (c.drop_final_fx)
      e.RemoveChild(fx);
    else if (c.name)
      fx->SetAttribute("name", c.name);
    else
      fx->RemoveAttribute("name");
    e.RemoveChild(e.FirstChildElement("slider_scale"));  // a missing slider is skipped
    e.RemoveChild(e.FirstChildElement("slider_audio_0"));
    // The value sits on the inner "Slider" element, not on the "slider_opacity" element around it.
    TiXmlElement* opacity = e.FirstChildElement("slider_opacity")->FirstChildElement();
    opacity->SetAttribute("value", "0.6");

    // The start values differ from the saved "Gains", 0.7 and 0.4, so anything loaded by mistake
    // would show. A match that ignored case would turn "gains" into "Gains".
    r.final_effect_name = "0-No-Effect";
    r.effect_choice.select_string("0-No-Effect");
    r.slider_scale.setValue(0.8f);
    r.audio_sliders[0]->setValue(0.5f);
    r.load_xml(&e, 0);
    EXPECT_EQ(r.final_effect_name, "0-No-Effect");
    EXPECT_EQ(r.effect_choice.shown_text.text, "0-No-Effect");
    EXPECT_FLOAT_EQ(r.slider_scale.getValue(), 0.8f);
    EXPECT_FLOAT_EQ(r.audio_sliders[0]->getValue(), 0.5f);
    EXPECT_NEAR(r.slider_opacity.getValue(), 0.6f, 1e-6) << "the sliders that are there still load";
  }
  r.load_xml(nullptr, 0);  // nothing, no crash
}

}  // namespace
}  // namespace zvr_rtest
