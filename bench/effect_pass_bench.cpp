// Cost of one effect pass at 1920x1080 as clips and the output renderer make
// it every frame, against a bare textured quad into the same framebuffer on
// the same GL: 0, 8 and 32 slider parameters with 1 to 4 samplers. Aim: with
// the uniform locations cached, 32 parameters cost at most 1.2 times the
// bare pass (host_ratio_to_bare: the work before the GL finishes drawing); after the first frame no uniform location is asked of GL and no
// texture is made. Run under a display (xvfb-run); GL time is included
// through glFinish.
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "gl/framebuffer_object.h"
#include "gl/glsl_proxy.h"
#include "core/config.h"
#include "core/heapmanager.h"
#include "core/singleton.h"
#include "core/texture_units.h"
#include "core/textured_quad.h"
#include "effects/effect_manager.h"
#include "gl_bench_main.h"
#include "gl_test_window.h"
#include "media/globalmediacache.h"
#include "platform/resources_dir.h"
#include "test_environment.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace {

namespace fs = std::filesystem;
constexpr int k_width = 1920, k_height = 1080;

class clip_owner : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 58; }
};

// The effect's source: `samplers` neighbour frames averaged, scaled by the
// sum of `parameters` sliders.
std::string shader(int parameters, int samplers) {
  std::string s;
  for (int i = 0; i < samplers; ++i) s += "uniform sampler2D zvr_tex_plus_" + std::to_string(i) + "_zvr;\n";
  for (int i = 0; i < parameters; ++i) s += "uniform float zvr_vertslider_P" + std::to_string(i) + "_0_1_0x5_zvr;\n";
  s += "void main() {\n  vec4 c = vec4(0.0);\n";
  for (int i = 0; i < samplers; ++i)
    s += "  c += texture2D(zvr_tex_plus_" + std::to_string(i) + "_zvr, gl_TexCoord[0].st);\n";
  s += "  float k = 1.0;\n";
  // Four parameters per vector operation: the pass measures the host's work
  // for each parameter more than the shader's.
  for (int i = 0; i < parameters; i += 4) {
    s += "  k += 0.01 * dot(vec4(";
    for (int j = i; j < i + 4; ++j)
      s += (j < parameters ? "zvr_vertslider_P" + std::to_string(j) + "_0_1_0x5_zvr" : std::string("0.0")) +
           (j + 1 < i + 4 ? ", " : "");
    s += "), vec4(1.0));\n";
  }
  s += "  gl_FragColor = c * k / " + std::to_string(samplers) + ".0;\n}\n";
  return s;
}

void make_pack(const fs::path& folder, const std::string& name, const std::string& source) {
  const fs::path stage = folder / (".stage-" + name);
  fs::create_directories(stage / "effects");
  std::ofstream(stage / "effects" / "fx.zvf") << source;
  const std::string command =
      "cd '" + stage.string() + "' && zip -q -r '" + (folder / (name + ".fxpack")).string() + "' effects";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cannot zip %s\n", name.c_str());
  fs::remove_all(stage);
}

// GL window, services and a registry of the benchmark's own effects.
struct bench_world {
  bench_world() {
    window = std::make_unique<zvr_test::gl_test_window>(64, 64);
    if (!window->ok()) return;
    settings = std::make_unique<SingletonAccessor<zvr_config>>();
    const fs::path effects = fs::path(zvr_test::resources_directory()) / "effects";
    fs::remove_all(effects);
    fs::create_directories(effects);
    for (int p : {0, 8, 32})
      for (int s = 1; s <= 4; ++s)
        make_pack(effects, "P" + std::to_string(p) + "S" + std::to_string(s), shader(p, s));
    cache = std::make_unique<zvr_globalmediacache>();
    g_widgetregistry = new zvr_widgetregistry;
    manager = std::make_unique<zvr_effectmanager>();
    manager->scan_effects();
    owner = new clip_owner;
    glEnableClientState(GL_VERTEX_ARRAY);
    std::vector<uint8_t> px(static_cast<size_t>(k_width) * k_height * 4, 128);
    input = zvr_globalmediacache::get_pooled_texture(k_width, k_height, 2, 2, GL_RGBA);
    glBindTexture(GL_TEXTURE_2D, input);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, k_width, k_height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  }
  ~bench_world() {
    if (!window || !window->ok()) return;
    window->make_current();
    delete owner;
    manager.reset();
    delete g_widgetregistry;
    g_widgetregistry = nullptr;
    cache.reset();
  }
  bool ok() const { return window && window->ok() && manager; }

  SingletonAccessor<zvr_heapmanager> heap;
  std::unique_ptr<zvr_test::gl_test_window> window;
  std::unique_ptr<SingletonAccessor<zvr_config>> settings;
  std::unique_ptr<zvr_globalmediacache> cache;
  std::unique_ptr<zvr_effectmanager> manager;
  clip_owner* owner = nullptr;
  uint32_t input = 0;
};

bench_world* world = nullptr;

// The fixed-function textured quad into a pooled texture of the same size,
// through the registry's framebuffer.
// Returns the seconds spent before glFinish: the host's share of the pass.
double one_bare_pass() {
  const auto start = std::chrono::steady_clock::now();
  const uint32_t out = zvr_globalmediacache::get_pooled_texture(k_width, k_height, 1, 2, GL_RGBA);
  world->manager->framebuffer->bind();
  world->manager->framebuffer->attach_texture(GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, out, 0, 0);
  glViewport(0, 0, k_width, k_height);
  glClear(GL_COLOR_BUFFER_BIT);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, world->input);
  draw_multitexture_quad(1, 1.0f, 1.0f, -1.0f, 1.0f);
  reset_texture_units();
  const double host = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  glFinish();
  zvr_globalmediacache::recycle_textures(1);
  return host;
}

void bare_pass(benchmark::State& state) {
  if (!world) return state.SkipWithError("no GL");
  for (auto _ : state) one_bare_pass();
}

void effect_pass(benchmark::State& state) {
  if (!world) return state.SkipWithError("no GL");
  const wxString name = wxString::Format("P%dS%d", static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const zvr_wptr<zvr_widget> owner(world->owner);
  const auto pass = [&] {
    const auto start = std::chrono::steady_clock::now();
    world->manager->renderWithFx(nullptr, k_width, k_height, world->input, name, owner);
    const double host = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    glFinish();
    zvr_globalmediacache::recycle_textures(1);
    return host;
  };
  // The first pass makes the parameter widgets and asks GL for the locations.
  pass();
  const int64_t lookups = uniform_locations_asked_of_gl();
  const std::size_t textures = zvr_globalmediacache::used_texture_count() + zvr_globalmediacache::free_texture_count();
  double effect_seconds = 0.0, bare_seconds = 0.0, effect_host = 0.0, bare_host = 0.0;
  for (auto _ : state) {
    // Interleaved with a bare pass, so that both see the same machine load.
    state.PauseTiming();
    const auto b0 = std::chrono::steady_clock::now();
    bare_host += one_bare_pass();
    bare_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - b0).count();
    state.ResumeTiming();
    const auto e0 = std::chrono::steady_clock::now();
    effect_host += pass();
    effect_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - e0).count();
  }
  // The whole pass, the GL's fill included (software GL pays for every
  // shader instruction per pixel), and the host's share before the finish.
  state.counters["ratio_to_bare"] = bare_seconds > 0.0 ? effect_seconds / bare_seconds : 0.0;
  state.counters["host_ratio_to_bare"] = bare_host > 0.0 ? effect_host / bare_host : 0.0;
  state.counters["gl_lookups_after_first"] = static_cast<double>(uniform_locations_asked_of_gl() - lookups);
  state.counters["textures_made_after_first"] =
      static_cast<double>(zvr_globalmediacache::used_texture_count() + zvr_globalmediacache::free_texture_count()) -
      static_cast<double>(textures);
}

BENCHMARK(bare_pass)->Unit(benchmark::kMillisecond);
BENCHMARK(effect_pass)
    ->ArgsProduct({{0, 8, 32}, {1, 2, 3, 4}})
    ->ArgNames({"params", "samplers"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return zvr_bench::run_gl_benchmarks(argc, argv, "effect_pass_bench", world);
}
