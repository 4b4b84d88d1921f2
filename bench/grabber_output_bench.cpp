// Grabbers' per-frame cost on a 1920x1080 output (scripts/bench-grabbers.sh).
//
//   readback   a bare glReadPixels of a grab-sized framebuffer: the floor.
//   artnet     an Art-Net grabber's whole step: the grab, the colour matrix,
//              the preview upload, the packing and the queue; 512 RGB
//              pixels (32 x 16), and 61 x 45 pixels filling 16 universes,
//              each with the device's per-frame send on loopback when its
//              Art-Net node opens (127.0.0.1).
//   dmx        a DMX grabber of 170 RGB fixtures (17 x 10, one universe)
//              written through the device.
// Goal: mapping and sending at most 1.2x the read-back alone and under 1 ms
// a frame for 512 fixtures.
#include <GL/glew.h>

#include <memory>
#include <vector>

#include "gl/render_output.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "gl_bench_main.h"
#include "gl_bench_textures.h"
#include "keystone_bench_world.h"
#include "io/io_dmx.h"
#include "keystone/grabber_artnet.h"
#include "keystone/grabber_dmx.h"
#include "media/globalmediacache.h"

namespace {

constexpr int k_width = 1920, k_height = 1080;

struct bench_world : zvr_bench::keystone_bench_base {
  bench_world() {
    if (!ok()) return;
    (**settings).set_bool("/io/dmx/artnet/", "open_artnet", true);
    (**settings).set_string("/io/dmx/artnet/", "networkinterface", "127.0.0.1");
    (**settings).set_string("/io/dmx/artnet/", "output_address", "127.0.0.1");
    source = zvr_bench::make_pattern_texture(k_width, k_height);
    output.output_texture = source;
    zvr_set_render_output(&output);
    device = std::make_unique<zvr_iodmx>();
    zvr_set_iodmx_instance(device.get());
  }
  ~bench_world() {
    if (!ok()) return;
    window->make_current();
    zvr_set_iodmx_instance(nullptr);
    device.reset();
    zvr_set_render_output(nullptr);
    zvr_globalmediacache::clear_texture_pool();
    glDeleteTextures(1, &source);
  }

  std::unique_ptr<zvr_iodmx> device;
  t_render_output output;
  uint32_t source = 0;
};

bench_world* world = nullptr;

void cover_output(zvr_keystone2grabber& g) {
  g.transX = g.transY = 0.5f;
  g.base.pivots[1]->transX = -0.5f;
  g.base.pivots[1]->transY = 0.5f;
  g.base.pivots[2]->transX = 0.5f;
  g.base.pivots[2]->transY = -0.5f;
}

void step_frame() { set_frame_time(frame_time.load() + 40.0); }

void readback(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  GLuint target = 0, fbo = 0;
  zvr_bench::make_render_target(w, h, target, fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT);
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, px.data());
    benchmark::DoNotOptimize(px.data());
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &target);
}

void artnet(benchmark::State& state) {
  zvr_keystone2grabber_artnet g;
  cover_output(g);
  g.apply_settings({static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)), 0, 0, 0});
  for (auto _ : state) {
    step_frame();
    g.before_draw_and_render();
    world->device->dispatch_events();
    zvr_globalmediacache::recycle_textures(1);
  }
  state.counters["bytes"] = static_cast<double>(g.last_output().size());
}

void dmx(benchmark::State& state) {
  zvr_keystone2grabber_dmx g;
  cover_output(g);
  zvr_subfixture s;
  for (int t = 1; t <= 3; ++t) {
    zvr_fixturechannel c;
    c.name = "rgb";
    c.value_type = t;
    s.channels.push_back(c);
  }
  g.fixture.matrix_width = 17;
  g.fixture.matrix_height = 10;
  g.fixture.subfixtures.assign(170, s);
  g.set_grab_size(17, 10);
  for (auto _ : state) {
    step_frame();
    g.before_draw_and_render();
    zvr_globalmediacache::recycle_textures(1);
  }
}

}  // namespace

BENCHMARK(readback)->Args({32, 16})->Args({61, 45})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(artnet)->Args({32, 16})->Args({61, 45})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(dmx)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv) { return zvr_bench::run_gl_benchmarks(argc, argv, "grabber_output_bench", world); }
