// The 3D keystone element: its frame at 1920 x 1080 (slot previews and the
// output pass) with a 100,000-triangle mesh whose facets show 4 sources,
// beside drawing the same mesh with one texture into a target of that size
// in a bare loop; and the projector calibration from 6 and from 60 placed
// points. Needs a display (scripts/bench-keystone3d.sh).
#include <GL/glew.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "gl/render_output.h"
#include "gl/shader_cache.h"
#include "core/config.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/singleton.h"
#include "gl_bench_main.h"
#include "gl_bench_textures.h"
#include "gl_test_window.h"
#include "mapping3d/keystone_element_3d.h"
#include "mapping3d/projector_calibration.h"
#include "test_environment.h"
#include "widgets/widget_registry.h"

namespace {

constexpr int k_width = 1920, k_height = 1080;
constexpr int k_side = 225;  // (225 - 1)^2 * 2 = 100,352 triangles

// A wavy sheet of k_side x k_side vertices with texture coordinates, in front of the projector.
std::string mesh_file() {
  // Written into the scratch folder, which run_gl_benchmarks makes before it constructs the World
  // and removes after the benchmarks.
  const std::string path = zvr_test::scratch_directory() + "sheet100k.obj";
  std::ofstream out(path);
  char line[160];
  for (int y = 0; y < k_side; ++y)
    for (int x = 0; x < k_side; ++x) {
      const double u = x / double(k_side - 1), v = y / double(k_side - 1);
      // Each vertex gets its texture coordinate in the same step, so one index serves for both.
      // The sheet spans -2 to 2 across and -1.125 to 1.125 up, the 16:9 shape of the output.
      std::snprintf(line, sizeof line, "v %.5f %.5f %.5f\nvt %.5f %.5f\n", u * 4 - 2, v * 2.25 - 1.125,
                    0.1 * std::sin(u * 12) * std::cos(v * 9), u, v);
      out << line;
    }
  for (int y = 0; y + 1 < k_side; ++y)
    for (int x = 0; x + 1 < k_side; ++x) {
      // OBJ indices count from 1, hence the + 1. The first cell has a = 1, b = 2, c = 226 and d =
      // 227; the loops stop one short because a cell needs the next column and row.
      const int a = y * k_side + x + 1, b = a + 1, c = a + k_side, d = c + 1;
      // Both triangles share the diagonal a-d and wind the same way, so the whole sheet faces one
      // side.
      std::snprintf(line, sizeof line, "f %d/%d %d/%d %d/%d\nf %d/%d %d/%d %d/%d\n", a, a, b, b, d, d, a, a, d, d, c, c);
      out << line;
    }
  // The stream's destructor flushes and closes the file on return, so it is complete before set_up
  // is given the path.
  return path;
}

GLuint gradient_texture(int w, int h) {
  std::vector<uint8_t> texels(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* t = &texels[(static_cast<std::size_t>(y) * w + x) * 4];
      // The casts keep the low byte, so red and green restart every 256 texels: x = 300 gives 44.
      t[0] = static_cast<uint8_t>(x), t[1] = static_cast<uint8_t>(y), t[2] = 128, t[3] = 255;
    }
  return zvr_bench::make_rgba_texture(w, h, texels);
}

// Owns the window, the element and the bare loop's target for all benchmarks here. The window is
// the first member, so its context exists before the other members and goes after them.
struct t_world {
  t_world() : window(64, 64) {
    // Leaves ok_ false, so run_gl_benchmarks keeps the world pointer null and each benchmark skips
    // with an error.
    if (!window.ok()) return;
    gl_state_cache_reset();
    g_widgetregistry = new zvr_widgetregistry;
    {
      SingletonAccessor<zvr_config> cfg;
      cfg->set_bool("/windows/out/", "use_different_rendersize", true);
      cfg->set_int("/windows/out/", "rendersizeX", k_width);
      cfg->set_int("/windows/out/", "rendersizeY", k_height);
    }
    source = gradient_texture(k_width, k_height);
    output.output_texture = source;
    // Registers the address of a member, so the destructor has to clear it before output goes.
    zvr_set_render_output(&output);
    element = std::make_unique<zvr_keystone2element_3D>();
    const int monitor[4] = {0, 0, k_width, k_height}, render[4] = {0, 0, k_width, k_height};
    element->set_up(monitor, render, wxString::FromUTF8(mesh_file().c_str()));
    element->projector_camera.body.translation = glm::vec4(0.3f, 0.4f, 4.5f, 0.0f);
    element->projector_camera.target.translation = glm::vec4(0.0f, 0.0f, 0.0f, 0.0f);
    element->projector_camera.aim_at_target();
    // Four sources, a quarter of the facets each, through the facet lookup.
    element->element_mode = zvr_keystone2element_3D::mode_facets;
    for (uint32_t slot = 0; slot < 4; ++slot) element->facet_content[slot] = {0, 0, 0};
    const uint32_t facets = (k_side - 1) * (k_side - 1) * 2;
    // Integer division cuts the 100,352 facets into four equal runs of 25,088: facet 25,087 goes
    // to slot 0, 25,088 to slot 1, and the last, 100,351, to slot 3.
    for (uint32_t f = 0; f < facets; ++f) element->facet_assignments[f * 4 / facets].insert(f);
    element->rebuild_facet_lookup();
    element->before_draw_and_render();  // the first frame's view passes

    zvr_bench::make_render_target(k_width, k_height, bare_target, bare_fbo);
    glGenRenderbuffers(1, &bare_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, bare_depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, k_width, k_height);
    // make_render_target leaves its framebuffer unbound, so it is bound again to attach the depth
    // buffer. Without a depth attachment the bare loop's depth test would have no effect.
    glBindFramebuffer(GL_FRAMEBUFFER, bare_fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, bare_depth);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ok_ = true;
  }
  // The context is made current first, for the GL deletions below. The element goes while the
  // widget registry still exists.
  ~t_world() {
    window.make_current();
    element.reset();
    delete g_widgetregistry;
    g_widgetregistry = nullptr;
    zvr_set_render_output(nullptr);
    drop_shader_cache();
    glDeleteFramebuffers(1, &bare_fbo);
    glDeleteRenderbuffers(1, &bare_depth);
    glDeleteTextures(1, &bare_target);
    glDeleteTextures(1, &source);
  }
  bool ok() const { return ok_; }

  zvr_test::gl_test_window window;
  t_render_output output;
  GLuint source = 0, bare_target = 0, bare_depth = 0, bare_fbo = 0;
  std::unique_ptr<zvr_keystone2element_3D> element;
  bool ok_ = false;
};

t_world* world = nullptr;

// Argument 1: facet mode, the four sources through the lookup; 0: 3D mode, slot 0 on the whole mesh.
void BM_Element3DFrame(benchmark::State& state) {
  if (!world) return state.SkipWithError("no GL world");
  world->element->element_mode =
      state.range(0) ? zvr_keystone2element_3D::mode_facets : zvr_keystone2element_3D::mode_3d;
  // One untimed frame after the mode change keeps the first frame in the new mode out of the
  // measurement.
  world->element->before_draw_and_render();
  for (auto _ : state) {
    world->element->before_draw_and_render();
    // Waits for the GPU; otherwise the wall time could cover little more than queuing the
    // commands.
    glFinish();
  }
}
BENCHMARK(BM_Element3DFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The comparison for BM_Element3DFrame: same mesh, camera and target size, with one texture and no
// element passes.
void BM_BareMeshDraw(benchmark::State& state) {
  if (!world) return state.SkipWithError("no GL world");
  glm::mat4 p, v;
  world->element->projector_camera.get_projection_and_view(p, v);
  for (auto _ : state) {
    glBindFramebuffer(GL_FRAMEBUFFER, world->bare_fbo);
    glViewport(0, 0, k_width, k_height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    matrix_mode(GL_PROJECTION);
    matrix_push();
    matrix_load(p);
    matrix_mode(GL_MODELVIEW);
    matrix_push();
    matrix_load(v);
    gl_set_enabled(GL_DEPTH_TEST, true);
    gl_set_enabled(GL_TEXTURE_2D, true);
    glBindTexture(GL_TEXTURE_2D, world->source);
    world->element->mapped_object.draw_object(false);
    glBindTexture(GL_TEXTURE_2D, 0);
    gl_set_enabled(GL_DEPTH_TEST, false);
    // Each stack was pushed once, so each is selected and popped once; a missed pop would grow the
    // stack with every iteration.
    matrix_mode(GL_PROJECTION);
    matrix_pop();
    matrix_mode(GL_MODELVIEW);
    matrix_pop();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glFinish();
  }
}
BENCHMARK(BM_BareMeshDraw)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Points on a bumpy surface projected through a known projector.
void BM_Calibration(benchmark::State& state) {
  if (!world) return state.SkipWithError("no GL world");
  const int n = static_cast<int>(state.range(0));
  const glm::mat4 proj = glm::perspective(glm::radians(40.0f), 16.0f / 9.0f, 0.1f, 50.0f);
  const glm::mat4 view = glm::lookAt(glm::vec3(0.7f, 1.3f, 6.0f), glm::vec3(0), glm::vec3(0, 1, 0));
  zvr_3D_selectable_object::t_selection points;
  for (int i = 0; i < n; ++i) {
    // The radius grows from 0.2 towards 1.8 while the angle turns by a fixed step: with n = 6,
    // point 3 lies at r = 1.0.
    const float a = static_cast<float>(i) * 2.399963f, r = 0.2f + 1.6f * static_cast<float>(i) / static_cast<float>(n);
    // The height varies by up to 0.3 either way, so the points don't all lie in one plane.
    const glm::vec3 w(r * std::cos(a), r * std::sin(a), 0.3f * std::sin(3.0f * a));
    const glm::vec4 c = proj * view * glm::vec4(w, 1.0f);
    t_selected_vertex s;
    s.id = i;
    s.is_positioned = true;
    // Divides by w and maps -1..1 to 0..1, so positions are fractions of the viewport: 0.5 after
    // the division becomes 0.75.
    s.p2D_x = (c.x / c.w + 1.0) / 2.0;
    s.p2D_y = (c.y / c.w + 1.0) / 2.0;
    s.x = w.x, s.y = w.y, s.z = w.z;
    points[static_cast<uint32_t>(i)] = s;
  }
  const int viewport[4] = {0, 0, k_width, k_height};
  // The shared element's own camera, not a copy: what calibration leaves in it stays. This
  // benchmark is registered after the two drawing ones, which by default therefore run with the
  // camera from t_world.
  zvr_widget3D_camera& camera = world->element->projector_camera;
  t_calibration_result result = t_calibration_result::solver_failed;
  for (auto _ : state) result = calibrate_2D3D_openCV(points, camera, viewport);
  state.counters["solved"] = result == t_calibration_result::solved ? 1 : 0;
  // Distance from the eye the points were projected with, after the last iteration; near 0 means
  // the position was recovered.
  state.counters["eye_error"] = glm::length(camera.eye() - glm::vec3(0.7f, 1.3f, 6.0f));
  state.counters["fov"] = camera.fov;
}
BENCHMARK(BM_Calibration)->Arg(6)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return zvr_bench::run_gl_benchmarks(argc, argv, "keystone3d_bench", world); }
