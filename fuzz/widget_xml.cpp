// Widgets with their routes as show files keep them ("InnerWidget" with
// "Route" children). Every InnerWidget of the document, at any depth, is
// loaded twice (two loads, as a show loaded twice), beside widgets named as
// the program names its permanent ones; frames run, so the loaded routes
// find their targets and evaluate their formulas.
//   Every widget's value stays in [0, 1];
//   what the program saved loads and saves again the same (ids renumbered).
#include <tinyxml.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/process_state.h"
#include "fuzz_check.h"
#include "fuzz_environment.h"
#include "widgets/widget.h"
#include "widget_registry_scope.h"
#include "widgets/widget_registry.h"
#include "xml_input.h"

namespace {

const char* const k_permanent_names[] = {"/zvr/beatslider", "/zvr/beatcircle", "master"};

class plain_widget : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 22; }
};

using t_widgets = std::vector<std::unique_ptr<plain_widget>>;

void load_all(const TiXmlNode& node, int32_t offset, t_widgets& widgets) {
  for (const TiXmlElement* e = node.FirstChildElement(); e; e = e->NextSiblingElement()) {
    if (e->ValueStr() == "InnerWidget") {
      widgets.push_back(std::make_unique<plain_widget>());
      widgets.back()->load_xml(e, offset);
    }
    load_all(*e, offset, widgets);
  }
}

void run_frames(const t_widgets& widgets, double& time_ms) {
  for (int i = 0; i < 3; ++i) {
    for (std::size_t k = 0; k < widgets.size(); ++k)
      widgets[k]->setValue(static_cast<float>((k + i) % 5) / 4.0f);
    time_ms += 40.0;
    set_frame_time(time_ms);
    g_widgetregistry->process_frame();
    for (const auto& w : widgets)
      if (!(w->value >= 0.0 && w->value <= 1.0)) zvr_fuzz::fail("a widget's value left [0, 1]");
  }
}

std::string saved(const t_widgets& widgets) {
  TiXmlElement show("Show");
  for (const auto& w : widgets) w->save_xml(&show);
  return zvr_fuzz::printed(show);
}

// Loads the text as one show, runs it and returns what it saves.
std::string load_run_save(const std::string& text, int32_t offset, double& time_ms, t_widgets& widgets) {
  TiXmlDocument doc;
  doc.Parse(text.c_str());
  zvr_fuzz::queue_dialog_answers(2 * zvr_fuzz::element_count(doc) + 4);
  const std::size_t first = widgets.size();
  load_all(doc, offset, widgets);
  t_widgets mine;
  for (std::size_t i = first; i < widgets.size(); ++i) mine.push_back(std::move(widgets[i]));
  widgets.resize(first);
  run_frames(mine, time_ms);
  const std::string out = saved(mine);
  for (auto& w : mine) widgets.push_back(std::move(w));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("widget_xml", zvr_fuzz::t_toolkit::display);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const auto doc = zvr_fuzz::parse_xml(data, size);
  const zvr_fuzz::widget_registry_scope registry;
  double time_ms = 1000.0;
  {
    t_widgets widgets;
    for (const char* name : k_permanent_names) {
      widgets.push_back(std::make_unique<plain_widget>());
      widgets.back()->set_name(name);
    }
    const std::string text = zvr_fuzz::printed(*doc);
    const std::string first = load_run_save(text, 0, time_ms, widgets);
    load_run_save(text, 100, time_ms, widgets);
    const std::string second = load_run_save(first, 200, time_ms, widgets);
    const std::string third = load_run_save(second, 300, time_ms, widgets);
    if (zvr_fuzz::with_ids_renumbered(third) != zvr_fuzz::with_ids_renumbered(second))
      zvr_fuzz::fail("saved widgets load and save differently:\n" + second + "\n" + third);
  }
  zvr_fuzz::queue_dialog_answers(0);
  return 0;
}
