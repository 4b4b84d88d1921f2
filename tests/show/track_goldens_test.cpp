// A track's composite of a real still picture, rendered by its clip through
// the shipped effect packs, against pictures worked out on the CPU: every
// output pixel centre goes through the layer's texture matrix and samples
// the picture with the texture's filter and the tiling's wrap modes, then
// the shipped blend formulas combine the layers bottom first.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gl/shader_cache.h"
#include "core/process_state.h"
#include "layer_fixture.h"
#include "media/cached_pic.h"
#include "media/globalmediacache.h"
#include "show/layer_texture_transform.h"
#include "show/track.h"
#include "show/track_shader_source.h"
#include "test_environment.h"
#include "texture_picture.h"

namespace zvr_stest {
namespace {

constexpr int k_render_w = 16, k_render_h = 12;
constexpr int k_pic_w = 8, k_pic_h = 4;

using rgba = std::array<double, 4>;  // 0 .. 1

rgba colour(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0, 1.0}; }

// A picture as GL holds it: row 0 at the bottom.
struct t_golden_picture {
  int width = 0, height = 0;
  std::vector<rgba> texels;
  const rgba& at(int x, int y) const { return texels[static_cast<std::size_t>(y * width + x)]; }
};

// The quadrants of the picture under test, as the file has them (top row first).
const rgba k_top_left = colour(200, 40, 40), k_top_right = colour(40, 200, 40);
const rgba k_bottom_left = colour(40, 40, 200), k_bottom_right = colour(220, 220, 60);
// The second layer's picture: left half, right half.
const rgba k_under_left = colour(100, 150, 200), k_under_right = colour(250, 100, 0);

t_golden_picture quadrants() {
  t_golden_picture p{k_pic_w, k_pic_h, {}};
  for (int y = 0; y < k_pic_h; ++y)
    for (int x = 0; x < k_pic_w; ++x) {
      const bool top = y >= k_pic_h / 2, right = x >= k_pic_w / 2;
      p.texels.push_back(top ? (right ? k_top_right : k_top_left) : (right ? k_bottom_right : k_bottom_left));
    }
  return p;
}
t_golden_picture halves() {
  t_golden_picture p{k_pic_w, k_pic_h, {}};
  for (int y = 0; y < k_pic_h; ++y)
    for (int x = 0; x < k_pic_w; ++x) p.texels.push_back(x >= k_pic_w / 2 ? k_under_right : k_under_left);
  return p;
}

std::string rgb_text(const rgba& c) {
  std::ostringstream s;
  s << "'xc:rgb(" << std::lround(c[0] * 255) << "," << std::lround(c[1] * 255) << "," << std::lround(c[2] * 255) << ")'";
  return s.str();
}

// ---- the CPU model ----

// One texel with the wrap mode of one axis; outside a clamped axis the
// border colour, GL's default of transparent black.
struct t_sampler {
  const t_golden_picture* picture = nullptr;
  bool repeat_s = false, repeat_t = false;
  bool linear = true;

  rgba texel(int x, int y) const {
    const t_golden_picture& p = *picture;
    if (repeat_s) x = ((x % p.width) + p.width) % p.width;
    if (repeat_t) y = ((y % p.height) + p.height) % p.height;
    if (x < 0 || x >= p.width || y < 0 || y >= p.height) return {0, 0, 0, 0};
    return p.at(x, y);
  }
  rgba sample(double s, double t) const {
    const double fx = s * picture->width, fy = t * picture->height;
    if (!linear) return texel(static_cast<int>(std::floor(fx)), static_cast<int>(std::floor(fy)));
    const double x = fx - 0.5, y = fy - 0.5;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double a = x - x0, b = y - y0;
    rgba out{};
    for (std::size_t c = 0; c < 4; ++c)
      out[c] = (1 - a) * (1 - b) * texel(x0, y0)[c] + a * (1 - b) * texel(x0 + 1, y0)[c] +
               (1 - a) * b * texel(x0, y0 + 1)[c] + a * b * texel(x0 + 1, y0 + 1)[c];
    return out;
  }
};

// The shipped "Normal", "Add" and "Multiply" formulas.
using t_blend = std::function<rgba(const rgba& below, const rgba& layer, double opacity)>;
rgba blend_normal(const rgba& c, const rgba& l, double o) {
  rgba out{};
  for (std::size_t i = 0; i < 4; ++i) out[i] = c[i] + (l[i] - c[i]) * l[3] * o;
  return out;
}
rgba blend_add(const rgba& c, const rgba& l, double o) {
  return {c[0] + l[0] * l[3] * o, c[1] + l[1] * l[3] * o, c[2] + l[2] * l[3] * o, c[3]};
}
rgba blend_multiply(const rgba& c, const rgba& l, double o) {
  rgba out = c;
  for (std::size_t i = 0; i < 3; ++i) out[i] = c[i] + (c[i] * l[i] - c[i]) * l[3] * o;
  return out;
}

struct t_model_layer {
  t_layer_transform transform;
  t_sampler sampler;
  double opacity = 1.0;
  t_blend blend;
};

// The composite: opaque black, then each layer bottom first at every pixel centre.
t_golden_picture model_composite(const std::vector<t_model_layer>& layers) {
  t_golden_picture out{k_render_w, k_render_h, {}};
  for (int y = 0; y < k_render_h; ++y)
    for (int x = 0; x < k_render_w; ++x) {
      const double u = (x + 0.5) / k_render_w, v = (y + 0.5) / k_render_h;
      rgba c{0, 0, 0, 1};
      for (const t_model_layer& l : layers) {
        const auto& m = l.transform.matrix;
        const double w = m[3] * u + m[7] * v + m[15];
        const double s = (m[0] * u + m[4] * v + m[12]) / w, t = (m[1] * u + m[5] * v + m[13]) / w;
        c = l.blend(c, l.sampler.sample(s, t), l.opacity);
      }
      for (double& channel : c) channel = std::clamp(channel, 0.0, 1.0);
      out.texels.push_back(c);
    }
  return out;
}

// ---- the GL side ----

// Allowed: 3 levels per channel for 8-bit rounding and the GPU's coarser
// bilinear weights; a few pixels more where a filter footprint straddles a
// texel or border edge (a sub-texel difference there swings a whole colour step).
constexpr int k_level_tolerance = 3;
constexpr int k_edge_mismatches = 4;

void expect_matches(const t_picture& got, const t_golden_picture& want, const std::string& what) {
  ASSERT_EQ(got.width, want.width) << what;
  ASSERT_EQ(got.height, want.height) << what;
  int mismatches = 0;
  std::ostringstream first;
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x) {
      const std::array<int, 4> g = got.at(x, y);
      const rgba& w = want.at(x, y);
      bool off = false;
      for (std::size_t c = 0; c < 4; ++c) off |= std::abs(g[c] - static_cast<int>(std::lround(w[c] * 255))) > k_level_tolerance;
      if (off && mismatches++ < 6)
        first << " (" << x << "," << y << ") got " << g[0] << "," << g[1] << "," << g[2] << "," << g[3] << " want "
              << std::lround(w[0] * 255) << "," << std::lround(w[1] * 255) << "," << std::lround(w[2] * 255) << ","
              << std::lround(w[3] * 255);
    }
  EXPECT_LE(mismatches, k_edge_mismatches) << what << ":" << first.str();
}

// A line of the aspect-mode list for the test's own preset, removed again.
class extra_preset {
 public:
  explicit extra_preset(const char* line) {
    index_ = static_cast<int>(zvr_layer::aspect_mode_names.size());
    zvr_layer::aspect_mode_names.Add(line);
  }
  ~extra_preset() {
    if (static_cast<int>(zvr_layer::aspect_mode_names.size()) > index_)
      zvr_layer::aspect_mode_names.RemoveAt(static_cast<std::size_t>(index_));
  }
  extra_preset(const extra_preset&) = delete;
  extra_preset& operator=(const extra_preset&) = delete;
  int index() const { return index_; }

 private:
  int index_ = 0;
};

struct golden_case {
  const char* name;
  std::function<void(zvr_layer&)> set;
};

class track_goldens_test : public layer_fixture {
 protected:
  void SetUp() override {
    install_still_picture_kind();
    layer_fixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Programs cached under an earlier test's context are not this one's.
    drop_shader_cache();
    effects_ = zvr_ctest::make_shipped_effect_manager();
    if (!effects_) GTEST_SKIP() << "no shipped packs (scripts/make-resources.sh)";
    glEnableClientState(GL_VERTEX_ARRAY);  // as the frame loop leaves it
    cfg().set_int("/windows/out/", "rendersizeX", k_render_w);
    cfg().set_int("/windows/out/", "rendersizeY", k_render_h);
    cfg().set_int("/windows/misc/", "layer_count", 4);
    reset_layer_count_cache_for_tests();
    // The shipped blend formulas, before the first layer names them.
    modes_ = read_layer_mode_file(wxString::FromUTF8(zvr_test::build_resources_directory() +
                                                     "/layer-wipe-track/layermodes.txt"));
    track_links().layer_modes = [this]() -> const t_layer_mode_table& { return modes_; };
    set_frame_time(20000.0);
  }
  void TearDown() override {
    if (win_) win_->make_current();
    track_.reset();
    pictures_.clear();
    g_effectmanager = nullptr;
    effects_.reset();
    drop_shader_cache();
    layer_fixture::TearDown();
  }

  int mode_index(const std::string& name) const {
    const auto it = std::find(modes_.names.begin(), modes_.names.end(), name);
    return it == modes_.names.end() ? -1 : static_cast<int>(it - modes_.names.begin());
  }

  // A PNG made now, opened through the media cache, in a clip rendered once.
  zvr_clip* picture_clip(const std::string& file_name, const std::string& convert_arguments) {
    const std::string file = zvr_test::scratch_directory() + "/" + file_name;
    const std::string command = "convert " + convert_arguments + " -alpha off 'PNG24:" + file + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    auto* pic = dynamic_cast<zvr_cached_pic*>(cache_->get_media(wxString::FromUTF8(file)));
    if (!pic) return nullptr;
    pic->wait_for_loader();
    pictures_.push_back(std::make_unique<zvr_clip>());
    zvr_clip& clip = *pictures_.back();
    clip.set_media(pic, true);
    render(clip);
    return &clip;
  }
  zvr_clip* quadrant_clip() {
    return picture_clip("quadrants.png", "\\( -size 4x2 " + rgb_text(k_top_left) + " -size 4x2 " + rgb_text(k_top_right) +
                                             " +append \\) \\( -size 4x2 " + rgb_text(k_bottom_left) + " -size 4x2 " +
                                             rgb_text(k_bottom_right) + " +append \\) -append");
  }
  zvr_clip* halves_clip() {
    return picture_clip("halves.png",
                        "-size 4x4 " + rgb_text(k_under_left) + " -size 4x4 " + rgb_text(k_under_right) + " +append");
  }
  static void render(zvr_clip& clip) {
    frame_counter.store(frame_counter.load() + 1);
    set_frame_time(frame_time.load() + 40.0);
    clip.render_frame();
  }

  // The model's view of a layer: its matrix, its texture's filter, its tiling.
  static t_model_layer model_of(zvr_layer& layer, const t_golden_picture& picture, const t_blend& blend) {
    t_model_layer m;
    m.transform = layer_texture_transform(layer.transform_input());
    m.sampler.picture = &picture;
    const int t = layer.tiling_index();
    m.sampler.repeat_s = t == 1 || t == 3;
    m.sampler.repeat_t = t == 2 || t == 3;
    GLint mag = GL_LINEAR;
    glBindTexture(GL_TEXTURE_2D, layer.clip->output_texture);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    glBindTexture(GL_TEXTURE_2D, 0);
    m.sampler.linear = mag == GL_LINEAR;
    m.opacity = layer.opacity();
    m.blend = blend;
    return m;
  }
  zvr_track& make_track() {
    track_ = std::make_unique<zvr_track>();
    return *track_;
  }
  t_picture composite(zvr_track& track) {
    zvr_globalmediacache::service_pools();
    track.compile_shader();
    return read_back(track.composite_texture);
  }

  std::unique_ptr<zvr_effectmanager> effects_;
  t_layer_mode_table modes_;
  std::vector<std::unique_ptr<zvr_clip>> pictures_;
  std::unique_ptr<zvr_track> track_;  // after the clips: goes first
};

TEST_F(track_goldens_test, one_layer_shows_the_picture_as_its_controls_place_it) {
  zvr_clip* clip = quadrant_clip();
  ASSERT_NE(clip, nullptr);
  ASSERT_NE(clip->output_texture, 0u);
  // The clip's own picture first: upright, row 0 at the bottom.
  const t_golden_picture picture = quadrants();
  {
    const t_picture own = read_back(clip->output_texture);
    ASSERT_EQ(own.width, k_pic_w);
    ASSERT_EQ(own.height, k_pic_h);
    for (int y = 0; y < k_pic_h; ++y)
      for (int x = 0; x < k_pic_w; ++x)
        for (std::size_t c = 0; c < 3; ++c)
          EXPECT_NEAR(own.at(x, y)[c], std::lround(picture.at(x, y)[c] * 255), 2) << x << "," << y;
  }
  make_layer();  // the class-wide aspect list is filled by the first layer of the run
  const extra_preset preset("3, 2, 10, 6 / test");
  ASSERT_GE(preset.index(), 4);
  const golden_case cases[] = {
      {"Fill", [](zvr_layer& l) { l.aspect_mode.selected = 0; }},
      {"Aspect", [](zvr_layer& l) { l.aspect_mode.selected = 1; }},
      {"1:1", [](zvr_layer& l) { l.aspect_mode.selected = 2; }},
      {"Pixelwise",
       [](zvr_layer& l) {
         l.aspect_mode.selected = 3;
         l.position_x.value = 5;
         l.position_y.value = -1;
         l.size_x.value = 8;
         l.size_y.value = 8;
       }},
      {"preset", [&preset](zvr_layer& l) { l.aspect_mode.selected = preset.index(); }},
      {"XY rep at half size",
       [](zvr_layer& l) {
         l.aspect_mode.selected = 0;
         l.tiling_mode.selected = 3;
         l.scale_slider.setValue(0.1f);
       }},
      {"X rep at half size",
       [](zvr_layer& l) {
         l.aspect_mode.selected = 0;
         l.tiling_mode.selected = 1;
         l.scale_slider.setValue(0.1f);
       }},
      {"rotation 180", [](zvr_layer& l) {
         l.aspect_mode.selected = 0;
         l.rotation_slider.setValue(0.0f);
       }},
      {"opacity 0.5", [](zvr_layer& l) {
         l.aspect_mode.selected = 2;
         l.opacity_slider.setValue(0.5f);
       }},
  };
  for (const golden_case& c : cases) {
    zvr_track& track = make_track();
    const zvr_wptr<zvr_layer> layer = track.load_clip_into_layer(0, zvr_wptr<zvr_clip>(clip));
    ASSERT_TRUE(layer) << c.name;
    layer->blend_mode.selected = mode_index("Normal");
    c.set(*layer);
    const t_picture got = composite(track);
    ASSERT_TRUE(track.valid()) << c.name;
    expect_matches(got, model_composite({model_of(*layer, picture, blend_normal)}), c.name);
    if (std::string(c.name) == "preset") {
      EXPECT_EQ(layer->size_x.value, 10) << "the preset took the position controls";
    }
  }
}

TEST_F(track_goldens_test, two_blend_modes_over_a_second_layer) {
  zvr_clip* under = halves_clip();
  zvr_clip* over = quadrant_clip();
  ASSERT_TRUE(under && over);
  const t_golden_picture under_picture = halves(), over_picture = quadrants();
  const struct {
    const char* mode;
    t_blend blend;
  } cases[] = {{"Add", blend_add}, {"Multiply", blend_multiply}};
  for (const auto& c : cases) {
    ASSERT_GE(mode_index(c.mode), 0) << c.mode << " is not among the shipped modes";
    zvr_track& track = make_track();
    const zvr_wptr<zvr_layer> bottom = track.load_clip_into_layer(0, zvr_wptr<zvr_clip>(under));
    const zvr_wptr<zvr_layer> top = track.load_clip_into_layer(2, zvr_wptr<zvr_clip>(over));
    ASSERT_TRUE(bottom && top);
    bottom->blend_mode.selected = mode_index("Normal");
    bottom->aspect_mode.selected = 0;
    // 1:1 leaves a margin where only the bottom layer shows.
    top->blend_mode.selected = mode_index(c.mode);
    top->aspect_mode.selected = 2;
    top->opacity_slider.setValue(0.75f);
    track.program_stale = true;
    const t_picture got = composite(track);
    ASSERT_TRUE(track.valid()) << c.mode;
    expect_matches(got,
                   model_composite({model_of(*bottom, under_picture, blend_normal),
                                    model_of(*top, over_picture, c.blend)}),
                   c.mode);
  }
}

}  // namespace
}  // namespace zvr_stest
