/*
 * Writes a layer as a "Layer" element behind its clip's own element, and sets a layer up again
 * from one. Both directions walk the same slider table, so the wrapper names agree. Loading
 * attaches the clip first, then fills in the choices, positions and sliders, converts values from
 * older files, and finally has the track relink its chained layers. The saved clip id ties the two
 * elements together and is resolved through the widget registry.
 */
#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>

#include "gl/render_output.h"
#include "clips/clip.h"
#include "core/logging.h"
#include "show/layer.h"
#include "show/layer_links.h"
#include "show/track.h"
#include "widgets/widget_registry.h"

// atoi of the attribute, 0 when it is missing.
int read_int_attribute(const TiXmlElement* element, const char* attribute_name) {
  // A null element counts as a missing attribute.
  const char* text = element ? element->Attribute(attribute_name) : nullptr;
  return text ? std::atoi(text) : 0;
}

namespace {

void set_int_attribute(TiXmlElement& element, const char* attribute_name, int v) {
  element.SetAttribute(attribute_name, wxString::Format("%d", v).ToStdString());
}

// The smallest power of two at least n.
double power_of_two_above(int n) {
  // 1920 gives 2048, 1024 stays 1024, and anything up to 1, negatives included, gives 1.
  double p = 1.0;
  while (p < n) p *= 2.0;
  return p;
}

// A translation saved in power-of-two texture units, in render pixels.
float rescaled_translation(float slider_value, int render_extent) {
  if (render_extent <= 0) return slider_value;
  // The slider's 0 .. 1 stands for -1 .. 1. With 0.75 and 1920 pixels, 2048 / 1920 * 0.5 = 0.533,
  // which goes back as 0.767; the centre 0.5 does not move. The clamp catches the ends: 1.0 would
  // become 1.067 and stays 1.0.
  double t = power_of_two_above(render_extent) / render_extent * (2.0 * slider_value - 1.0);
  t = std::max(-1.0, std::min(t, 1.0));
  return static_cast<float>((t + 1.0) / 2.0);
}

// Pairs a child element's name with the layer member it holds, so that saving and loading cannot
// disagree on names.
struct t_slider_element {
  const char* wrapper;
  zvr_slider_ext zvr_layer::*slider;
};

// Written and read in this order.
const t_slider_element slider_elements[] = {
    {"slider_opacity", &zvr_layer::opacity_slider},
    {"slider_scale", &zvr_layer::scale_slider},
    {"slider_scaleratio", &zvr_layer::scale_xy_slider},
    {"slider_rotation", &zvr_layer::rotation_slider},
    {"slider_translationX", &zvr_layer::translation_x_slider},
    {"slider_translationY", &zvr_layer::translation_y_slider},
};

}  // namespace

void zvr_layer::save_xml(TiXmlElement* parent) {
  zvr_clip* c = clip.get();
  if (!parent || !c) return;
  // The clip goes in ahead of the layer because load_xml looks it up by id and needs it loaded by
  // then.
  c->save_xml(parent);
  TiXmlElement layer("Layer");
  layer.SetAttribute("clipid", wxString::Format("%.6d", c->id).ToStdString());
  set_int_attribute(layer, "positioninstack", position_in_stack);
  set_int_attribute(layer, "transformsetmember", chained() ? 1 : 0);
  set_int_attribute(layer, "enumerate_scalemode", aspect_mode.selected);
  set_int_attribute(layer, "enumerate_repeatmode", tiling_mode.selected);
  set_int_attribute(layer, "media_posx", position_x.value);
  set_int_attribute(layer, "media_posy", position_y.value);
  set_int_attribute(layer, "media_sizex", size_x.value);
  set_int_attribute(layer, "media_sizey", size_y.value);
  for (const t_slider_element& e : slider_elements) {
    TiXmlElement wrapper(e.wrapper);
    (this->*e.slider).save_xml(&wrapper);
    // TinyXML inserts a copy, so the wrapper has to be filled before this call.
    layer.InsertEndChild(wrapper);
  }
  TiXmlElement mode("listbox_mode");
  blend_mode.save_xml(&mode);
  layer.InsertEndChild(mode);
  zvr_widget::save_xml(&layer);
  parent->InsertEndChild(layer);
}

void zvr_layer::load_xml(const TiXmlElement* element, int32_t offset) {
  if (!element) return;
  if (const TiXmlElement* inner = element->FirstChildElement("InnerWidget")) zvr_widget::load_xml(inner, offset);

  // The clip was loaded before this element, so its saved id is mapped.
  if (g_widgetregistry) {
    const zvr_wptr<zvr_widget> found =
        g_widgetregistry->find_loaded_widget(read_int_attribute(element, "clipid"), offset);
    // An unknown id or a widget that is no clip gives null here, and the layer keeps the clip it
    // had.
    if (zvr_clip* loaded = dynamic_cast<zvr_clip*>(found.get())) set_clip(zvr_wptr<zvr_clip>(loaded));
  }

  // Tested separately because read_int_attribute would turn a missing position into 0, the same as
  // a saved 0.
  position_in_stack = element->Attribute("positioninstack") ? read_int_attribute(element, "positioninstack") : -33;
  chain_button.setValue(static_cast<float>(read_int_attribute(element, "transformsetmember")));
  apply_choice_index(aspect_mode, read_int_attribute(element, "enumerate_scalemode"));
  apply_choice_index(tiling_mode, read_int_attribute(element, "enumerate_repeatmode"));
  set_position_clamped(position_x, read_int_attribute(element, "media_posx"));
  set_position_clamped(position_y, read_int_attribute(element, "media_posy"));
  set_position_clamped(size_x, read_int_attribute(element, "media_sizex"));
  set_position_clamped(size_y, read_int_attribute(element, "media_sizey"));
  // Reached when both sizes are missing or saved as 0; a single 0 is kept as a size.
  if (size_x.value == 0 && size_y.value == 0) update_position_ranges();

  for (const t_slider_element& e : slider_elements) {
    const TiXmlElement* wrapper = element->FirstChildElement(e.wrapper);
    const TiXmlElement* inner = wrapper ? wrapper->FirstChildElement() : nullptr;
    // Without a saved element the slider keeps its present value.
    if (!inner) continue;
    zvr_slider_ext& s = this->*e.slider;
    s.expand();
    s.load_xml(inner, offset);
    s.collapse();
  }

  const t_layer_links& links = layer_links();
  // 0 when no version source is linked; it lies outside both ranges tested below, so nothing is
  // converted.
  const int32_t version = links.preload_file_version ? links.preload_file_version() : 0;
  if (version >= 1 && version <= 2600) {
    log_info(
        "V001 Version Warning, Preload file saved with version <2600 and opened with version >2600, ensure "
        "output size is correct");
    int rw = 0, rh = 0;
    zvr_get_render_size(rw, rh);
    // Must follow the slider loop, since it converts the values just loaded. A render size of 0
    // leaves them unchanged.
    translation_x_slider.setValue(rescaled_translation(translation_x_slider.getValue(), rw));
    translation_y_slider.setValue(rescaled_translation(translation_y_slider.getValue(), rh));
  }

  if (const TiXmlElement* mode = element->FirstChildElement("listbox_mode")) {
    if (const TiXmlElement* choice = mode->FirstChildElement()) blend_mode.load_xml(choice, offset);
  }
  update_pivots();
  // Files up to 2600 pass through this step as well as the rescaling above.
  if (version >= 1 && version <= 3000) {
    log_info("V002 Version Warning, Preload file saved with version <3000 and opened with version >3000");
    apply_layout();
  }
  if (zvr_track* t = track.get()) t->relink_chained_layers();
}
