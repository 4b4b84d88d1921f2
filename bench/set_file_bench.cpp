// Saving and loading a set of 100 patches (one 256 x 256 preview each, one
// recorded track) beside writing the same bytes with a plain file write in
// the same run. A first save encodes every preview (read-back, JPEG, Base64);
// a later save of the same patches finds them encoded. Loading decodes,
// rescales and uploads every preview. The summary after the table gives the
// file size, the ratio to the plain write and the JPEG share of saving and
// loading (the difference to the same work without previews). Run under a
// display (xvfb-run); GL time is included through glFinish.
#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "gl_bench_main.h"
#include "core/config.h"
#include "core/heapmanager.h"
#include "core/singleton.h"
#include "gl_test_window.h"
#include "media/globalmediacache.h"
#include "show/layer_count.h"
#include "show/patch.h"
#include "show/set.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"
#include "widgets/widget_registry.h"

namespace {

constexpr int k_patches = 100;

using bench_clock = std::chrono::steady_clock;

double ms_since(bench_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(bench_clock::now() - start).count();
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The bytes written as a program would without any XML: open, write, close
// (and, for the comparison with the set's own save, fsync before the close).
void plain_write(const std::string& path, const std::string& bytes, bool sync) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  const ssize_t written = ::write(fd, bytes.data(), bytes.size());
  static_cast<void>(written);
  if (sync) ::fsync(fd);
  ::close(fd);
}

struct bench_world;
void print_summary(bench_world& w);

struct bench_world {
  bench_world() {
    window = std::make_unique<zvr_test::gl_test_window>(64, 64);
    if (!window->ok()) return;
    settings = std::make_unique<SingletonAccessor<zvr_config>>();
    (*settings)->set_int("/windows/misc/", "layer_count", 4);
    (*settings)->set_int("/windows/misc/", "track_count", 2);
    (*settings)->set_bool("/windows/out/", "use_different_rendersize", true);
    (*settings)->set_int("/windows/out/", "rendersizeX", 32);
    (*settings)->set_int("/windows/out/", "rendersizeY", 32);
    reset_layer_count_cache_for_tests();
    cache = std::make_unique<zvr_globalmediacache>();
    g_widgetregistry = new zvr_widgetregistry;
    glEnableClientState(GL_VERTEX_ARRAY);
    manager = std::make_unique<zvr_trackmanager>();
    set = std::make_unique<zvr_set>();
    g_set = set.get();
    path = zvr_test::scratch_directory() + "/bench.zvs";
    plain_path = zvr_test::scratch_directory() + "/plain.bin";
    fill_set();
  }
  // The summary goes after the table: the world outlives the benchmarks.
  ~bench_world() {
    if (!window || !window->ok()) return;
    window->make_current();
    if (ok()) print_summary(*this);
    set.reset();
    manager.reset();
    delete g_widgetregistry;
    g_widgetregistry = nullptr;
    cache.reset();
  }
  bool ok() const { return window && window->ok() && set && set->patch_count() == k_patches; }

  // 100 patches with a preview of smooth gradients and some detail, so that
  // the JPEGs are of a size a real look gives.
  void fill_set() {
    std::vector<uint8_t> texels(zvr_patch::preview_size * zvr_patch::preview_size * 4);
    for (int i = 0; i < k_patches; ++i) {
      auto* p = new zvr_patch();
      p->set_title_text(wxString::Format("Look %d", i));
      TiXmlElement content("Track");
      manager->tracks[0]->save_layers_xml(&content);
      p->patch_element().InsertEndChild(content);
      for (int y = 0; y < zvr_patch::preview_size; ++y)
        for (int x = 0; x < zvr_patch::preview_size; ++x) {
          uint8_t* t = &texels[(static_cast<std::size_t>(y) * zvr_patch::preview_size + x) * 4];
          t[0] = static_cast<uint8_t>(x + i);
          t[1] = static_cast<uint8_t>(y * 2 + i * 3);
          t[2] = static_cast<uint8_t>(((x ^ y) & 16) ? 200 : 40);
          t[3] = 255;
        }
      glBindTexture(GL_TEXTURE_2D, p->preview_texture);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, zvr_patch::preview_size, zvr_patch::preview_size, GL_RGBA,
                      GL_UNSIGNED_BYTE, texels.data());
      set->append_patch(p);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    set->renumber_patches();
  }
  // The patches lose their encoded previews, as before their first save.
  void drop_encoded_previews() {
    for (const zvr_wptr<zvr_patch>& p : set->patches) {
      TiXmlElement* track = p->patch_element().FirstChildElement("Track");
      while (TiXmlElement* picture = track ? track->FirstChildElement("PreviewPic") : nullptr)
        track->RemoveChild(picture);
    }
  }
  // The file as saved, with every preview's data emptied (a status
  // message per patch, no decoding).
  void write_file_without_previews(const std::string& target) {
    TiXmlDocument doc;
    doc.LoadFile(path.c_str());
    TiXmlElement* root = doc.FirstChildElement("ZorvanderSet_V2_0");
    for (TiXmlElement* p = root ? root->FirstChildElement("ZorvanderPatch_V2_0") : nullptr; p;
         p = p->NextSiblingElement("ZorvanderPatch_V2_0"))
      if (TiXmlElement* track = p->FirstChildElement("Track"))
        if (TiXmlElement* picture = track->FirstChildElement("PreviewPic")) picture->SetAttribute("data", "");
    doc.SaveFile(target.c_str());
  }

  std::unique_ptr<zvr_test::gl_test_window> window;
  SingletonAccessor<zvr_heapmanager> heap;
  std::unique_ptr<SingletonAccessor<zvr_config>> settings;
  std::unique_ptr<zvr_globalmediacache> cache;
  std::unique_ptr<zvr_trackmanager> manager;
  std::unique_ptr<zvr_set> set;
  std::string path, plain_path;
};

bench_world* world = nullptr;

void BM_save_first(benchmark::State& state) {
  if (!world) return state.SkipWithError("no GL world");
  for (auto _ : state) {
    state.PauseTiming();
    world->drop_encoded_previews();
    state.ResumeTiming();
    world->set->save_set(world->path);
    glFinish();
  }
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(world->path));
}
BENCHMARK(BM_save_first)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_save_again(benchmark::State& state) {
  if (!world) return state.SkipWithError("no GL world");
  world->set->save_set(world->path);
  for (auto _ : state) world->set->save_set(world->path);
}
BENCHMARK(BM_save_again)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_load(benchmark::State& state) {
  if (!world) return state.SkipWithError("no GL world");
  world->set->save_set(world->path);
  for (auto _ : state) {
    world->set->reset_and_load(world->path);
    glFinish();
  }
}
BENCHMARK(BM_load)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_plain_write(benchmark::State& state) {
  if (!world) return state.SkipWithError("no GL world");
  world->set->save_set(world->path);
  const std::string bytes = read_file(world->path);
  const bool sync = state.range(0) != 0;
  for (auto _ : state) plain_write(world->plain_path, bytes, sync);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_plain_write)->Arg(0)->Arg(1)->ArgName("fsync")->Unit(benchmark::kMillisecond)->MinTime(0.5);

// Means of `runs` repetitions of f, in milliseconds.
template <class F>
double mean_ms(int runs, F f) {
  double total = 0.0;
  for (int i = 0; i < runs; ++i) {
    const auto start = bench_clock::now();
    f();
    glFinish();
    total += ms_since(start);
  }
  return total / runs;
}

void print_summary(bench_world& w) {
  constexpr int runs = 10;
  const double save_first = mean_ms(runs, [&] {
    w.drop_encoded_previews();
    w.set->save_set(w.path);
  });
  const double save_again = mean_ms(runs, [&] { w.set->save_set(w.path); });
  const std::string bytes = read_file(w.path);
  const double plain = mean_ms(runs, [&] { plain_write(w.plain_path, bytes, false); });
  const double plain_sync = mean_ms(runs, [&] { plain_write(w.plain_path, bytes, true); });
  const double load = mean_ms(runs, [&] { w.set->reset_and_load(w.path); });
  const std::string bare = zvr_test::scratch_directory() + "/bare.zvs";
  w.write_file_without_previews(bare);
  const double load_bare = mean_ms(runs, [&] { w.set->reset_and_load(bare); });
  w.set->reset_and_load(w.path);

  std::printf("\nset of %d patches: %zu bytes (%.1f KiB per patch)\n", k_patches, bytes.size(),
              static_cast<double>(bytes.size()) / 1024.0 / k_patches);
  std::printf("  first save  %8.2f ms  (%.3f ms per patch)\n", save_first, save_first / k_patches);
  std::printf("  later save  %8.2f ms\n", save_again);
  std::printf("  load        %8.2f ms  (%.3f ms per patch)\n", load, load / k_patches);
  std::printf("  plain write %8.2f ms, with fsync %8.2f ms\n", plain, plain_sync);
  std::printf("  ratio first save / plain write with fsync: %.1f, later save: %.1f\n",
              plain_sync > 0.0 ? save_first / plain_sync : 0.0, plain_sync > 0.0 ? save_again / plain_sync : 0.0);
  std::printf("  JPEG encode share of the first save: %.0f %% (%.3f ms per patch)\n",
              save_first > 0.0 ? 100.0 * (save_first - save_again) / save_first : 0.0,
              (save_first - save_again) / k_patches);
  std::printf("  JPEG decode share of loading: %.0f %% (%.3f ms per patch)\n",
              load > 0.0 ? 100.0 * (load - load_bare) / load : 0.0, (load - load_bare) / k_patches);
}

}  // namespace

int main(int argc, char** argv) { return zvr_bench::run_gl_benchmarks(argc, argv, "set_file_bench", world); }
