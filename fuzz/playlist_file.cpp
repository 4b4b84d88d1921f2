// A ".zvrplaylist" file through the playlist's load: replacing a playlist,
// then inserted into the result at column 1, row 2.
//   Nothing undefined happens;
//   whether it loads or not, every container stays a full grid: each column
//   as long as the first, a cell in every slot that knows its place, a row
//   comment per cue;
//   a refused load changes nothing;
//   what loaded saves, loads into a new playlist and saves again the same
//   (ids renumbered).
// Without GL or display: loading, checking and saving need neither. One
// widget registry and one cell serve the whole run, so that the cells' shared
// property editor is built once and not with every input's first cell.
#include <tinyxml.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/config.h"
#include "core/singleton.h"
#include "fuzz_check.h"
#include "fuzz_environment.h"
#include "playlist/playlist.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "widgets/undo_group.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"
#include "xml_input.h"

namespace {

void check_grids(const zvr_playlist& playlist) {
  ZVR_FUZZ_CHECK(!playlist.containers.empty());
  for (const auto& c : playlist.containers) {
    const std::size_t rows = c->columns.empty() ? 0 : c->columns[0].size();
    ZVR_FUZZ_CHECK(c->row_comments.size() == rows);
    for (const zvr_wptr<zvr_editabletextbutton>& comment : c->row_comments) ZVR_FUZZ_CHECK(comment);
    for (std::size_t j = 0; j < c->columns.size(); ++j) {
      ZVR_FUZZ_CHECK(c->columns[j].size() == rows);
      for (std::size_t q = 0; q < rows; ++q) {
        const zvr_playlistitem* cell = c->columns[j][q].get();
        ZVR_FUZZ_CHECK(cell);
        ZVR_FUZZ_CHECK(cell->container == c.get());
        ZVR_FUZZ_CHECK(cell->column == static_cast<int32_t>(j) && cell->cue == static_cast<int32_t>(q));
      }
    }
  }
}

// Pools draw their numbers anew on every load: those two values are left out.
void drop_pool_draws(TiXmlElement& e) {
  if (e.ValueStr() == "PlaylistItem") {
    const char* index_pool = e.Attribute("PreloadIndexString");
    if (index_pool && *index_pool) e.RemoveAttribute("PreloadIndex");
    const char* jump_pool = e.Attribute("CondJumpAmountString");
    if (jump_pool && *jump_pool) e.RemoveAttribute("CondJumpAmount");
  }
  for (TiXmlElement* child = e.FirstChildElement(); child; child = child->NextSiblingElement()) drop_pool_draws(*child);
}

std::string grid_text(const zvr_playlist& playlist) {
  TiXmlElement root("grid");
  for (const auto& c : playlist.containers) c->save_xml(&root);
  drop_pool_draws(root);
  return zvr_fuzz::with_ids_renumbered(zvr_fuzz::printed(root));
}

// Loads and checks; the grid text after the load (before: the text it had).
std::string load_checked(zvr_playlist& playlist, const std::string& before, const std::string& path, int32_t column,
                         int32_t row) {
  const bool loaded = playlist.load_file(wxString::FromUTF8(path), column, row);
  check_grids(playlist);
  const std::string after = grid_text(playlist);
  if (!loaded && after != before) zvr_fuzz::fail("a refused load changed the playlist");
  return after;
}

std::string input_path;
std::string saved_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("playlist_file", zvr_fuzz::t_toolkit::base);
  input_path = zvr_test::scratch_directory() + "/input.zvrplaylist";
  saved_path = zvr_test::scratch_directory() + "/saved.zvrplaylist";
  // Small default grids keep every new container cheap.
  SingletonAccessor<zvr_config> cfg;
  cfg->set_int("/windows/misc/playlistgrid", "cues", 4);
  // Held until the process ends (libFuzzer exits from wherever a run stops):
  // the registry, and a cell that keeps the property editor built.
  g_widgetregistry = new zvr_widgetregistry;
  new zvr_playlistitem(nullptr, 0, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (!zvr_fuzz::write_file(input_path, data, size)) zvr_fuzz::fail("cannot write the input file");
  zvr_fuzz::queue_dialog_answers(8);
  {
    // One user action, as the program encloses the load from its menu.
    const zvr_undo_group_scope action(0);
    // A new playlist's text is its own: its cells' date conditions start at the second they were made.
    zvr_playlist playlist;
    const std::string replaced = load_checked(playlist, grid_text(playlist), input_path, -1, -1);
    // A grid near the bound is checked once: its round trip would outlast the run's time per input.
    std::size_t cells = 0;
    for (const auto& c : playlist.containers)
      for (const auto& column : c->columns) cells += column.size();
    if (cells > 2048) {
      clear_undo_groups();
      zvr_widget::touched_widgets().clear();
      return 0;
    }
    const std::string loaded = load_checked(playlist, replaced, input_path, 1, 2);
    if (!playlist.save_file(wxFileName(wxString::FromUTF8(saved_path)))) zvr_fuzz::fail("cannot save the playlist");
    zvr_playlist again;
    if (!again.load_file(wxString::FromUTF8(saved_path), -1, -1)) zvr_fuzz::fail("a saved playlist does not load");
    const std::string reloaded = grid_text(again);
    if (reloaded != loaded) zvr_fuzz::fail("a saved playlist loads differently:\n" + loaded + "\n" + reloaded);
  }
  // What the frame cycle and the next show load would forget.
  clear_undo_groups();
  zvr_widget::touched_widgets().clear();
  return 0;
}
