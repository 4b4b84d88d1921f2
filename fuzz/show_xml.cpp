// The show's own elements as show, set and preload files keep them:
// "Clip", "Layer", "Track", the renderer's "RenderOutput" and a set's
// "ZorvanderPatch_V2_0" with its preview picture (children of the
// document's root), each loaded into a fresh clip, layer, track, renderer or
// patch, saved, and loaded and saved again. A "Track" is also applied as
// an OSC master's snapshot (its content form) to a fresh track.
//   Nothing undefined happens while they read what they are given;
//   what the program saved loads and saves again the same (ids renumbered).
#include <tinyxml.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/render.h"
#include "clips/clip.h"
#include "fuzz_check.h"
#include "fuzz_environment.h"
#include "gl_test_window.h"
#include "media/globalmediacache.h"
#include "show/layer.h"
#include "show/patch.h"
#include "show/track.h"
#include "show/track_links.h"
#include "show/track_manager.h"
#include "widget_registry_scope.h"
#include "xml_input.h"

namespace {

struct t_reader {
  const char* element;
  std::function<std::unique_ptr<zvr_widget>()> make;
};

// A renderer with the track manager it needs, which outlives it.
class render_with_tracks : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 6; }
  void load_xml(const TiXmlElement* element, int32_t offset) override { render->load_xml(element, offset); }
  void save_xml(TiXmlElement* parent) override { render->save_xml(parent); }

 private:
  std::unique_ptr<zvr_trackmanager> tracks = std::make_unique<zvr_trackmanager>();
  std::unique_ptr<zvr_render> render = std::make_unique<zvr_render>();
};

// A patch read and written as a set file holds it.
class patch_in_set : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 7; }
  void load_xml(const TiXmlElement* element, int32_t) override { patch.load_xml(element); }
  void save_xml(TiXmlElement* parent) override {
    TiXmlDocument set;
    set.LinkEndChild(new TiXmlElement("ZorvanderSet_V2_0"));
    if (!patch.save_xml(set)) return;
    for (const TiXmlElement* e = set.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement())
      parent->InsertEndChild(*e);
  }

 private:
  zvr_patch patch;
};

const std::vector<t_reader>& readers() {
  static const std::vector<t_reader> list = {
      {"Clip", [] { return std::make_unique<zvr_clip>(); }},
      {"Layer", [] { return std::make_unique<zvr_layer>(); }},
      {"Track", [] { return std::make_unique<zvr_track>(); }},
      {"RenderOutput", [] { return std::make_unique<render_with_tracks>(); }},
      {"ZorvanderPatch_V2_0", [] { return std::make_unique<patch_in_set>(); }},
  };
  return list;
}

zvr_test::gl_test_window& window() {
  static auto* w = new zvr_test::gl_test_window(64, 64);
  return *w;
}

std::string load_save(const t_reader& reader, const TiXmlElement& element) {
  std::unique_ptr<zvr_widget> w = reader.make();
  w->load_xml(&element, 0);
  TiXmlElement parent("Show");
  w->save_xml(&parent);
  return zvr_fuzz::printed(parent);
}

void check_reader(const t_reader& reader, const TiXmlElement& element) {
  const std::string first = load_save(reader, element);
  TiXmlDocument doc;
  doc.Parse(first.c_str());
  const TiXmlElement* saved = doc.RootElement() ? doc.RootElement()->FirstChildElement(reader.element) : nullptr;
  if (!saved) return;  // a widget may save nothing of what it read (a layer without clip)
  const std::string second = load_save(reader, *saved);
  TiXmlDocument again;
  again.Parse(second.c_str());
  const TiXmlElement* saved_again =
      again.RootElement() ? again.RootElement()->FirstChildElement(reader.element) : nullptr;
  if (!saved_again) zvr_fuzz::fail(std::string(reader.element) + " saved nothing the second time: " + second);
  const std::string third = load_save(reader, *saved_again);
  if (zvr_fuzz::with_ids_renumbered(second) != zvr_fuzz::with_ids_renumbered(third))
    zvr_fuzz::fail(std::string(reader.element) + " saves what it read back differently:\n" + second + "\n" + third);
}

// A peer's snapshot merged into a track: a refusal (a slot past the layers,
// a clip that cannot be made) is the exception the dispatcher reports.
void apply_snapshot(const TiXmlElement& element) {
  std::vector<std::unique_ptr<zvr_clip>> clips;  // outlive the track that shows them
  track_links().new_clip = [&clips](zvr_cached_media*) {
    clips.push_back(std::make_unique<zvr_clip>());
    return zvr_wptr<zvr_clip>(clips.back().get());
  };
  {
    zvr_track track;
    try {
      track.apply_master_snapshot(&element);
    } catch (const std::exception&) {
    }
  }
  track_links().new_clip = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("show_xml", zvr_fuzz::t_toolkit::display);
  zvr_fuzz::require_gl(window(), "show_xml");
  // Placeholders and the texture pool the previews and layers take from.
  static zvr_globalmediacache* cache = new zvr_globalmediacache();
  (void)cache;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const auto doc = zvr_fuzz::parse_xml(data, size);
  const TiXmlElement* root = doc->RootElement();
  if (!root) return 0;
  const zvr_fuzz::widget_registry_scope registry;
  zvr_fuzz::queue_dialog_answers(8);
  for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement())
    for (const t_reader& reader : readers())
      if (e->ValueStr() == reader.element) check_reader(reader, *e);
  for (const TiXmlElement* e = root->FirstChildElement("Track"); e; e = e->NextSiblingElement("Track"))
    apply_snapshot(*e);
  return 0;
}
