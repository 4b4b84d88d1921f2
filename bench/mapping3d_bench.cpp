// 3D meshes and picking: loading a 1,000,000-triangle OBJ file as a mesh
// (parse, per-shape conversion, GL upload) beside tinyobjloader's own parse
// of the same file, and one colour-ID object pick (draw of 100 objects at
// 1920 x 1080 scissored to the pixel, and a 1 x 1 read-back). Needs a display (scripts/bench-mapping3d.sh).
#include <GL/glew.h>
#include <tiny_obj_loader.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gl/shader_cache.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "gl_bench_main.h"
#include "gl_test_window.h"
#include "mapping3d/obj_object.h"
#include "test_environment.h"

namespace {

constexpr int k_width = 1920, k_height = 1080;
constexpr int k_side = 708;  // (708 - 1)^2 * 2 = 999,698 triangles

// A height field of k_side x k_side vertices with texture coordinates and
// normals, as exported meshes come.
std::string big_obj_file() {
  const std::string path = zvr_test::scratch_directory() + "million.obj";
  std::ofstream out(path);
  // Both triangles of a cell go through this buffer at once. The largest vertex index is 708 * 708
  // = 501264, six digits, so the two face lines take at most 100 characters.
  char line[192];
  for (int y = 0; y < k_side; ++y)
    for (int x = 0; x < k_side; ++x) {
      // The height term runs from 0 to 0.16 and differs between neighbours, so the surface is
      // bumpy rather than flat.
      std::snprintf(line, sizeof line, "v %.5f %.5f %.5f\n", x / 100.0, y / 100.0, ((x * 7 + y * 13) % 17) / 100.0);
      out << line;
    }
  for (int y = 0; y < k_side; ++y)
    for (int x = 0; x < k_side; ++x) {
      std::snprintf(line, sizeof line, "vt %.5f %.5f\n", x / double(k_side), y / double(k_side));
      out << line;
    }
  out << "vn 0 0 1\n";
  for (int y = 0; y + 1 < k_side; ++y)
    for (int x = 0; x + 1 < k_side; ++x) {
      // OBJ indices start at 1, and positions and texture coordinates were written in the same row
      // order, so one number serves both. For x = 0, y = 0 the corners are a = 1, b = 2, c = 709,
      // d = 710, giving triangles 1 2 710 and 1 710 709. The loops stop one short of k_side
      // because each cell needs a right and an upper neighbour.
      const int a = y * k_side + x + 1, b = a + 1, c = a + k_side, d = c + 1;
      std::snprintf(line, sizeof line, "f %d/%d/1 %d/%d/1 %d/%d/1\nf %d/%d/1 %d/%d/1 %d/%d/1\n", a, a, b, b, d, d, a,
                    a, d, d, c, c);
      out << line;
    }
  return path;
}

// Built once and shared by the benchmarks, so writing the files and loading the cubes stay outside
// their timings. ok_ is set last and stays false when there is no window.
struct t_world {
  t_world() : window(k_width, k_height) {
    if (!window.ok()) return;
    gl_state_cache_reset();
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, k_width, k_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // Colour is the only attachment, so there is no depth test here. The pick does not depend on
    // draw order because the cubes never overlap on screen.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glViewport(0, 0, k_width, k_height);
    matrix_mode(GL_PROJECTION);
    matrix_load_identity();
    // Ten units across each axis make a grid cell 192 x 108 pixels.
    matrix_ortho(0, 10, 0, 10, -10, 10);
    matrix_mode(GL_MODELVIEW);
    matrix_load_identity();
    // 100 cubes on a 10 x 10 grid.
    std::string cube = "v 0.1 0.1 0\nv 0.9 0.1 0\nv 0.9 0.9 0\nv 0.1 0.9 0\nv 0.1 0.1 -0.8\nv 0.9 0.1 -0.8\n"
                       "v 0.9 0.9 -0.8\nv 0.1 0.9 -0.8\nf 1 2 3 4\nf 5 8 7 6\nf 1 5 6 2\nf 2 6 7 3\nf 3 7 8 4\nf 4 8 5 1\n";
    const std::string path = zvr_test::scratch_directory() + "cube.obj";
    std::ofstream(path) << cube;
    for (int i = 0; i < 100; ++i)
      objects.push_back(std::make_unique<zvr_3D_selectable_group_member_obj>(nullptr, wxString::FromUTF8(path.c_str())));
    big = big_obj_file();
    ok_ = true;
  }
  // Runs while the window member still exists, so the context can be made current before the
  // objects and the cached shaders go.
  ~t_world() {
    window.make_current();
    objects.clear();
    drop_shader_cache();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &texture);
  }
  bool ok() const { return ok_; }

  zvr_test::gl_test_window window;
  unsigned int texture = 0, fbo = 0;
  std::vector<std::unique_ptr<zvr_3D_selectable_group_member_obj>> objects;
  std::string big;
  bool ok_ = false;
};

t_world* world = nullptr;

void BM_TinyobjloaderParse(benchmark::State& state) {
  if (!world) return state.SkipWithError("no GL world");
  for (auto _ : state) {
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    // The last two flags ask for triangulation and for no default vertex colours. The containers
    // are new in each iteration, so their allocation and release are timed too.
    tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, world->big.c_str(), nullptr, true, false);
    benchmark::DoNotOptimize(attrib.vertices.data());
  }
}
BENCHMARK(BM_TinyobjloaderParse)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ObjMeshLoad(benchmark::State& state) {
  if (!world) return state.SkipWithError("no GL world");
  std::size_t triangles = 0;
  for (auto _ : state) {
    zvr_3D_selectable_group_member_obj mesh(nullptr, wxString::FromUTF8(world->big.c_str()));
    // Waits for the upload, so that it counts in this iteration. The mesh's destruction at the end
    // of the loop body counts as well.
    glFinish();
    // The file names no groups or objects, so its faces form one shape. Three indices make a
    // triangle, and 999698 are expected.
    triangles = mesh.shapes().empty() ? 0 : mesh.shapes()[0].indices.size() / 3;
  }
  state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_ObjMeshLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ObjectPick(benchmark::State& state) {
  if (!world) return state.SkipWithError("no GL world");
  uint32_t value = 0;
  // The middle of object 55 (column 5, row 5).
  const int x = k_width * 55 / 100, y = k_height * 55 / 100;
  for (auto _ : state) {
    // Must outlive the clear, the draws and the read-back of its iteration. The pixel is x = 1056,
    // y = 594, which is (5.5, 5.5) in grid units.
    const zvr_pick_pixel_scope scope(x, y);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    for (std::size_t i = 0; i < world->objects.size(); ++i) {
      matrix_push();
      // Object 55 moves to (5, 5), where its cube spans 5.1 to 5.9 on both axes and so covers the
      // pixel.
      matrix_translate(static_cast<float>(i % 10), static_cast<float>(i / 10), 0.0f);
      world->objects[i]->draw_object_pick();
      matrix_pop();
    }
    value = zvr_3D_selectable_object::read_pick(x, y, 0);
  }
  // Checks the last iteration's result: 1 means the pick found object 55, 0 that the timing
  // belongs to a wrong pick.
  state.counters["picked"] = value == world->objects[55]->pick_id() ? 1 : 0;
}
BENCHMARK(BM_ObjectPick)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) { return zvr_bench::run_gl_benchmarks(argc, argv, "mapping3d_bench", world); }
