// A playlist file's cue element: the document's root read as a
// "PlaylistItem" into a fresh cell, whose timeline is then run for some
// frames (its duration, loop and stop behaviour come from the input) and its
// shown time read; saved, loaded into another cell and saved again.
//   Nothing undefined happens;
//   the receiver is never handed a value that is no number;
//   what the program saved loads and saves again the same (ids renumbered,
//   the two values that number pools draw anew left out).
#include <tinyxml.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "core/process_state.h"
#include "fuzz_check.h"
#include "fuzz_environment.h"
#include "playlist/playlist_item.h"
#include "widget_registry_scope.h"
#include "widgets/widget.h"
#include "xml_input.h"

namespace {

// The widget a fuzzed timeline drives.
class t_receiver : public zvr_widget {
 public:
  t_receiver() { set_name("/zvr/fuzz_receiver"); }
  int32_t get_type_id() const override { return 0; }
  void setValue(float v) override {
    if (!std::isfinite(v)) zvr_fuzz::fail("the timeline sent " + std::to_string(v));
    zvr_widget::setValue(v);
  }
};

std::string saved(zvr_playlistitem& cell) {
  TiXmlElement parent("PlaylistContainerCol");
  cell.save_xml(&parent);
  TiXmlElement* e = parent.FirstChildElement("PlaylistItem");
  if (!e) zvr_fuzz::fail("no PlaylistItem saved");
  // Pools draw anew on every load.
  const char* index_pool = e->Attribute("PreloadIndexString");
  if (index_pool && *index_pool) e->RemoveAttribute("PreloadIndex");
  const char* jump_pool = e->Attribute("CondJumpAmountString");
  if (jump_pool && *jump_pool) e->RemoveAttribute("CondJumpAmount");
  return zvr_fuzz::with_ids_renumbered(zvr_fuzz::printed(*e));
}

std::string reload(const std::string& text) {
  TiXmlDocument doc;
  doc.Parse(text.c_str());
  zvr_playlistitem cell(nullptr, 1, 2);
  cell.load(doc.RootElement(), 0);
  return saved(cell);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("playlist_item_xml", zvr_fuzz::t_toolkit::base);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const auto doc = zvr_fuzz::parse_xml(data, size);
  if (!doc->RootElement()) return 0;
  const zvr_fuzz::widget_registry_scope registry;
  zvr_fuzz::queue_dialog_answers(8);
  {
    const t_receiver receiver;
    zvr_playlistitem cell(nullptr, 1, 2);
    cell.load(doc->RootElement(), 0);

    cell.TimelineReceiver = "/zvr/fuzz_receiver";
    cell.timer_start = cell.timer_base = 1000;
    cell.timeline_running = true;
    for (int32_t frame = 0; frame < 12; ++frame) {
      if (frame == 6) cell.stop_start = 1000 + 6 * 997;
      set_frame_time(1000 + frame * 997);
      cell.run_routes();
      (void)cell.clip_time_ms();
    }
    set_frame_time(0);

    const std::string second = reload(saved(cell));
    const std::string third = reload(second);
    if (second != third) zvr_fuzz::fail("a saved cell loads and saves differently:\n" + second + "\n" + third);
  }
  return 0;
}
