// The keystone file with a 4K mask (scripts/bench-keystone-file.sh).
//
//   save   the whole setup (4 beamers with softedges, an LED scaler and a
//          3840x2160 mask, flat or noisy) written through the replacing
//          file (counter: file bytes).
//   load   the same file read back into the editor: parse, elements, mask
//          unpacked and uploaded, one undo step. Goal: under 0.5 s.
//   parse  the XML library's parse of the same file alone, beside load.
#include <GL/glew.h>

#include <tinyxml.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/singleton.h"
#include "gl_bench_main.h"
#include "keystone_bench_world.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_element_list.h"
#include "keystone/keystone_file.h"
#include "keystone/led_scaler.h"
#include "widgets/undo_group.h"

namespace {

struct bench_world : zvr_bench::keystone_bench_base {
  bench_world() : keystone_bench_base(3840, 2160) {
    if (!ok()) return;
    editor = std::make_unique<zvr_keystone2>(list, t_keystone_editor_links());
    file = std::make_unique<zvr_keystone_file>(*editor);
    folder = std::filesystem::temp_directory_path() / ("zvr-ksfile-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
  }
  ~bench_world() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (!ok()) return;
    window->make_current();
    file.reset();
    editor.reset();
    list.clear();
    clear_undo_groups();
    current_undo_group().widgets.clear();
  }
  // The setup with its mask flat white or noisy grey.
  void build(bool noisy) {
    editor->beamer_count.value = 4;
    editor->softedge_toggle.setValue(1.0f);
    editor->build_layout();
    t_led_scaler_geometry g;
    wxString why;
    zvr_led_scaler_geometry(t_led_scaler_values{}, g, why);
    list.add(std::make_shared<zvr_keystone2element_LEDscaler>(g));
    std::vector<unsigned char>& px = editor->bitmask.pixels;
    uint32_t seed = 7;
    if (noisy)
      for (std::size_t i = 0; i < px.size(); i += 4) {
        seed = seed * 1664525u + 1013904223u;
        px[i] = px[i + 1] = px[i + 2] = static_cast<unsigned char>(seed >> 24);
      }
    clear_undo_groups();
  }
  std::string path(bool noisy) const { return (folder / (noisy ? "noisy.zvrkeystone2" : "flat.zvrkeystone2")).string(); }
  // Built and saved once: the file's path, empty when it was not saved.
  std::string saved(bool noisy) {
    build(noisy);
    const std::string at = path(noisy);
    return file->save_file(wxFileName(at)) ? at : std::string();
  }

  zvr_keystone_element_list list;
  std::unique_ptr<zvr_keystone2> editor;
  std::unique_ptr<zvr_keystone_file> file;
  std::filesystem::path folder;
};

bench_world* world = nullptr;

void save(benchmark::State& state) {
  if (!world) return state.SkipWithError("no GL window");
  const bool noisy = state.range(0) != 0;
  world->build(noisy);
  if (world->editor->bitmask.width != 3840) return state.SkipWithError("no 4K mask");
  const std::string path = world->path(noisy);
  for (auto _ : state)
    if (!world->file->save_file(wxFileName(path))) return state.SkipWithError("not saved");
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

void load(benchmark::State& state) {
  if (!world) return state.SkipWithError("no GL window");
  const std::string path = world->saved(state.range(0) != 0);
  if (path.empty()) return state.SkipWithError("not saved");
  for (auto _ : state) {
    if (!world->file->load_file(wxFileName(path))) return state.SkipWithError("not loaded");
    glFinish();
    // The undo groups grow with every load; the histories keep their 25.
    clear_undo_groups();
  }
  state.counters["elements"] = static_cast<double>(world->list.size());
}

void parse(benchmark::State& state) {
  if (!world) return state.SkipWithError("no GL window");
  const std::string path = world->saved(state.range(0) != 0);
  if (path.empty()) return state.SkipWithError("not saved");
  for (auto _ : state) {
    TiXmlDocument doc;
    if (!doc.LoadFile(path.c_str(), TIXML_ENCODING_UNKNOWN)) return state.SkipWithError("not parsed");
    benchmark::DoNotOptimize(doc.RootElement());
  }
}

}  // namespace

BENCHMARK(save)->Arg(0)->Arg(1)->ArgName("noisy")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(load)->Arg(0)->Arg(1)->ArgName("noisy")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(parse)->Arg(0)->Arg(1)->ArgName("noisy")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return zvr_bench::run_gl_benchmarks(argc, argv, "keystone_file_bench", world); }
