// The controls' own elements as show files keep them: "Slider", "Button",
// "Pivot", "ColorPicker", "Choice" and "Choice2" (children of the document's
// root), each loaded into every control that reads that element and drawn in
// a hidden GL window, saved, and loaded and saved again.
//   Nothing undefined happens, also while a control draws what it read;
//   a control's value stays in [0, 1];
//   what the program saved loads and saves again the same (ids renumbered).
#include <tinyxml.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "canvas_frame.h"
#include "controls/button.h"
#include "controls/colour_picker.h"
#include "controls/dropdown_choice.h"
#include "controls/extended_slider.h"
#include "controls/pivot.h"
#include "controls/skinned_buttons.h"
#include "controls/slider.h"
#include "controls/text_buttons.h"
#include "fuzz_check.h"
#include "fuzz_environment.h"
#include "gl_test_window.h"
#include "widget_registry_scope.h"
#include "widgets/widget_registry.h"
#include "xml_input.h"

namespace {

constexpr int k_width = 340, k_height = 200;

struct t_reader {
  const char* element;
  const char* control;
  std::function<std::unique_ptr<zvr_widget>()> make;
};

const std::vector<t_reader>& readers() {
  static const std::vector<t_reader> list = {
      {"Slider", "slider", [] { return std::make_unique<zvr_slider>(); }},
      {"Slider", "extended slider", [] { return std::make_unique<zvr_slider_ext>(); }},
      {"Button", "button", [] { return std::make_unique<zvr_button>(); }},
      {"Pivot", "pivot", [] { return std::make_unique<zvr_pivot>(false); }},
      {"Pivot", "standalone pivot", [] { return std::make_unique<zvr_pivot>(true); }},
      {"ColorPicker", "colour picker", [] { return std::make_unique<zvr_colorpicker>(); }},
      {"Choice", "choice", [] { return std::make_unique<zvr_choice>(0, 1, 0, 1); }},
      {"Choice", "toggleable text button", [] { return std::make_unique<zvr_toggleabletextbutton>(); }},
      {"Choice2", "dropdown choice", [] { return std::make_unique<zvr_choice2>(); }},
  };
  return list;
}

zvr_test::gl_test_window& window() {
  static auto* w = new zvr_test::gl_test_window(k_width, k_height);
  return *w;
}

// Loads the element into a new control, draws it when asked and returns what it saves.
std::string load_draw_save(const t_reader& reader, const TiXmlElement& element, bool draw) {
  std::unique_ptr<zvr_widget> control = reader.make();
  control->load_xml(&element, 0);
  const float v = control->getValue();
  if (!(v >= 0.0f && v <= 1.0f))
    zvr_fuzz::fail(std::string(reader.control) + " took the value " + std::to_string(v));
  if (draw) {
    zvr_fuzz::begin_canvas_frame(k_width, k_height);
    control->draw();
  }
  TiXmlElement parent("Show");
  control->save_xml(&parent);
  return zvr_fuzz::printed(parent);
}

void check_reader(const t_reader& reader, const TiXmlElement& element) {
  const std::string first = load_draw_save(reader, element, true);
  TiXmlDocument doc;
  doc.Parse(first.c_str());
  const TiXmlElement* saved =
      doc.RootElement() ? doc.RootElement()->FirstChildElement(reader.element) : nullptr;
  if (!saved) zvr_fuzz::fail(std::string(reader.control) + " saved no " + reader.element + ": " + first);
  const std::string second = load_draw_save(reader, *saved, false);
  TiXmlDocument again;
  again.Parse(second.c_str());
  const std::string third =
      load_draw_save(reader, *again.RootElement()->FirstChildElement(reader.element), false);
  if (zvr_fuzz::with_ids_renumbered(second) != zvr_fuzz::with_ids_renumbered(third))
    zvr_fuzz::fail(std::string(reader.control) + " saves what it read back differently:\n" + second + "\n" +
                   third);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("control_xml", zvr_fuzz::t_toolkit::display);
  zvr_fuzz::require_gl(window(), "control_xml");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const auto doc = zvr_fuzz::parse_xml(data, size);
  const TiXmlElement* root = doc->RootElement();
  if (!root) return 0;
  {
    const zvr_fuzz::widget_registry_scope registry;
    zvr_fuzz::queue_dialog_answers(8);
    for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement())
      for (const t_reader& reader : readers())
        if (e->ValueStr() == reader.element) check_reader(reader, *e);
  }
  zvr_pivot::selected_pivots.clear();
  return 0;
}
