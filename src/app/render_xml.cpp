// The renderer's "RenderOutput" element: the six final-transform sliders,
// the final effect with its parameters and the audio channel volumes.
#include <string>

#include <tinyxml.h>

#include "app/render.h"
#include "controls/audio_slider.h"
#include "controls/transform_set.h"
#include "core/text_codec.h"
#include "effects/effect_manager.h"

namespace {

// Element names in the order they are written and read.
struct t_slider_element {
  const char* element;
  zvr_slider_ext zvr_render::*slider;
};
constexpr t_slider_element slider_elements[] = {
    {"slider_opacity", &zvr_render::slider_opacity},
    {"slider_scale", &zvr_render::slider_scale},
    {"slider_scaleratio", &zvr_render::slider_scaleratio},
    {"slider_rotation", &zvr_render::slider_rotation},
    {"slider_translationX", &zvr_render::slider_translationX},
    {"slider_translationY", &zvr_render::slider_translationY},
};

// Linking off for the scope; on again afterwards (set, not restored: the next
// key event sets it from the Alt key anyway).
struct t_linking_off {
  t_linking_off() { transformset_linking_enabled = false; }
  ~t_linking_off() { transformset_linking_enabled = true; }
  t_linking_off(const t_linking_off&) = delete;
  t_linking_off& operator=(const t_linking_off&) = delete;
};

std::string audio_element_name(std::size_t channel) { return "slider_audio_" + std::to_string(channel); }

// The slider element inside a wrapper child of the given name, or null.
const TiXmlElement* wrapped_element(const TiXmlElement& parent, const char* name) {
  const TiXmlElement* wrapper = parent.FirstChildElement(name);
  return wrapper ? wrapper->FirstChildElement() : nullptr;
}

}  // namespace

void zvr_render::save_xml(TiXmlElement* parent) {
  if (!parent) return;
  TiXmlElement element("RenderOutput");

  for (const t_slider_element& s : slider_elements) {
    TiXmlElement child(s.element);
    (this->*(s.slider)).save_xml(&child);
    element.InsertEndChild(child);
  }

  TiXmlElement final_fx("FinalFX");
  // UTF-8 whatever the locale, as the document declares.
  final_fx.SetAttribute("name", to_bytes(final_effect_name).c_str());
  if (g_effectmanager) g_effectmanager->save_parameters(final_effect_name, zvr_wptr<zvr_widget>(this), &final_fx);
  element.InsertEndChild(final_fx);

  for (std::size_t i = 0; i < audio_sliders.size(); ++i) {
    const std::string name = audio_element_name(i);
    TiXmlElement child(name.c_str());
    audio_sliders.at(i)->save_xml(&child);
    element.InsertEndChild(child);
  }

  zvr_widget::save_xml(&element);
  parent->InsertEndChild(element);
}

void zvr_render::load_xml(const TiXmlElement* element, int32_t offset) {
  if (!element) return;

  for (const t_slider_element& s : slider_elements)
    if (const TiXmlElement* e = wrapped_element(*element, s.element)) (this->*(s.slider)).load_xml(e, offset);

  // Each channel gets its own stored volume instead of dragging the others.
  {
    const t_linking_off unlinked;
    for (std::size_t i = 0; i < audio_sliders.size(); ++i) {
      const std::string name = audio_element_name(i);
      if (const TiXmlElement* e = wrapped_element(*element, name.c_str())) audio_sliders[i]->load_xml(e, offset);
    }
  }

  const TiXmlElement* final_fx = element->FirstChildElement("FinalFX");
  const char* name_attr = final_fx ? final_fx->Attribute("name") : nullptr;
  if (!name_attr || !g_effectmanager) return;
  const wxString name = from_bytes(name_attr);
  if (g_effectmanager->effect_names.Index(name, true) == wxNOT_FOUND) return;

  final_effect_name = name;
  effect_choice.select_string(name);
  const zvr_wptr<zvr_widget> self(this);
  int32_t index = 0;
  for (const TiXmlElement* p = final_fx->FirstChildElement(); p; p = p->NextSiblingElement(), ++index)
    g_effectmanager->load_parameter(name, self, index, p, offset);
}
