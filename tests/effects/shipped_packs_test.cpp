/*
 * Checks the shipped effect packs at three depths: their stripped shader sources pass a GLSL
 * validator, the effect manager loads them, and a few of them render known pixels. The source test
 * reads the zip archives itself and needs no GL. The others use the fixture, which puts a link to
 * the shipped folder in place of the effects folder and rescans. For the YUV effect, make_yuv
 * builds a frame, container_medium uploads it, and the rendered picture is compared with the
 * conversion done on the CPU by yuv_reference.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "effect_fixtures.h"
#include "effects/effect_base.h"
#include "effects/effect_manager.h"
#include "effects/shader_source.h"
#include "media/globalmediacache.h"
#include "test_environment.h"

using namespace zvr_fxtest;

namespace {

fs::path shipped_dir() { return fs::path(zvr_test::build_resources_directory()) / "effects"; }

std::vector<fs::path> shipped_packs() {
  std::vector<fs::path> packs;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(shipped_dir(), ec))
    if (e.path().extension() == ".fxpack") packs.push_back(e.path());
  std::sort(packs.begin(), packs.end());
  return packs;
}

// The bytes of the pack's shader source.
std::string shader_of(const fs::path& pack) {
  wxFFileInputStream file(pack.string());
  wxZipInputStream zip(file);
  for (std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry()); entry; entry.reset(zip.GetNextEntry())) {
    const wxString name = entry->GetName(wxPATH_UNIX);
    if (!name.StartsWith("effects/") || !name.EndsWith(".zvf")) continue;
    std::string bytes;
    char buffer[4096];
    while (zip.Read(buffer, sizeof buffer).LastRead() > 0) bytes.append(buffer, zip.LastRead());
    return bytes;
  }
  return {};
}

// A movie frame of planar YUV 4:2:0 packed into a byte-container texture as
// the decoder does: Y, then V and U after the padded luma size.
struct yuv_frame {
  int w, h, rows;
  std::vector<uint8_t> y, u, v, container;
};

std::vector<uint8_t> noise(size_t n, uint32_t seed) {
  std::vector<uint8_t> b(n);
  // The high byte is used because the low bits of such a generator repeat after a few steps. The
  // same seed gives the same bytes on every run.
  for (uint8_t& v : b) v = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
  return b;
}

yuv_frame make_yuv(int w, int h, uint32_t seed) {
  yuv_frame f{w, h, ((h + 16) >> 4) * 6, noise(size_t(w) * h, seed), noise(size_t(w / 2) * (h / 2), seed + 1),
              noise(size_t(w / 2) * (h / 2), seed + 2), {}};
  // The height is padded to the next multiple of 16, and by a full 16 when it is one already. For
  // 10x6, s is 10 * 16 = 160: V starts at 160 and U at 200, within the 240 bytes that 6 rows of 10
  // four-byte texels hold. The formulas for rows and s have to change together.
  const size_t s = size_t(w) * size_t(h - h % 16 + 16);
  f.container.assign(size_t(w) * size_t(f.rows) * 4, 0);
  std::copy(f.y.begin(), f.y.end(), f.container.begin());
  std::copy(f.v.begin(), f.v.end(), f.container.begin() + static_cast<long>(s));
  std::copy(f.u.begin(), f.u.end(), f.container.begin() + static_cast<long>(s + s / 4));
  return f;
}

// BT.601 limited range of the picture pixel (x, y from the top).
std::array<int, 3> yuv_reference(const yuv_frame& f, int x, int y) {
  const int cw = f.w / 2, ch = f.h / 2;
  // With an odd size the last column or row has no chroma sample of its own and takes its
  // neighbour's: at width 7 there are 3 samples, and x = 6 gives 3, clamped to 2.
  const int cx = std::clamp(x / 2, 0, std::max(cw - 1, 0)), cy = std::clamp(y / 2, 0, std::max(ch - 1, 0));
  const double l = 1.164383 * (f.y[size_t(y) * f.w + x] - 16.0);
  const double u = f.u[size_t(cy) * cw + cx] - 128.0, v = f.v[size_t(cy) * cw + cx] - 128.0;
  const double rgb[3] = {l + 1.596027 * v, l - 0.391762 * u - 0.812968 * v, l + 2.017232 * u};
  std::array<int, 3> out{};
  for (int c = 0; c < 3; ++c) out[c] = static_cast<int>(std::lround(std::clamp(rgb[c], 0.0, 255.0)));
  return out;
}

// A movie medium of one frame held in a byte-container texture.
class container_medium : public frames_medium {
 public:
  container_medium(const yuv_frame& f) : frames_medium(0, static_cast<uint32_t>(f.w), static_cast<uint32_t>(f.h)) {
    frame_count = 1;
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // A texel packs four separate samples, so filtering between texels would mix them. The default
    // minifying filter would also need mipmaps, which this texture lacks.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // As GL_BGRA, the first byte of each four arrives in blue and the third in red, so a shader
    // has to read them back in the order b, g, r, a.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, f.w, f.rows, 0, GL_BGRA, GL_UNSIGNED_BYTE, f.container.data());
  }
  ~container_medium() override { glDeleteTextures(1, &texture_); }
  void get_texture(uint32_t& texture, const zvr_wptr<zvr_widget>&, int32_t) override { texture = texture_; }

 private:
  GLuint texture_ = 0;
};

class ShippedPacks : public effects_test {
 protected:
  void SetUp() override {
    effects_test::SetUp();
    // A skip or failure in the base class returns only from its own SetUp, so it has to be asked
    // for here.
    if (IsSkipped() || HasFatalFailure()) return;
    if (shipped_packs().empty()) GTEST_SKIP() << "no shipped packs (scripts/make-resources.sh)";
    // remove_all deletes a link itself and not what it points to, so one left by an earlier test
    // goes without touching the shipped packs. The path has to be free before the new link is
    // made, and the scan has to come after it.
    fs::remove_all(effects_dir());
    fs::create_directory_symlink(shipped_dir(), effects_dir());
    effects->scan_effects();
  }
};

TEST(ShippedPackSources, StrippedSourcesAreValidGlsl) {
  if (std::system("command -v glslangValidator >/dev/null 2>&1") != 0) GTEST_SKIP() << "no glslangValidator";
  const std::vector<fs::path> packs = shipped_packs();
  ASSERT_FALSE(packs.empty()) << "scripts/make-resources.sh makes them";
  const fs::path out = fs::path(zvr_test::scratch_directory()) / "stripped.frag";
  for (const fs::path& pack : packs) {
    const std::string source = shader_of(pack);
    ASSERT_FALSE(source.empty()) << pack;
    const wxString stripped = strip_shader_comments(shader_text_from_bytes(source));
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // validator opens it.
    std::ofstream(out, std::ios::binary) << stripped.utf8_str().data();
    // The -d makes a source without a #version line count as desktop GLSL instead of ES.
    const std::string command = "glslangValidator -d -S frag '" + out.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << pack.filename();
  }
}

TEST_F(ShippedPacks, EveryPackLoads) {
  for (const fs::path& pack : shipped_packs()) {
    const wxString name = pack.stem().string();
    EXPECT_TRUE(effects->load_effect(name)) << name;
  }
  zvr_effectbase* finalizer = effects->find("sys_visual_finalizer");
  ASSERT_NE(finalizer, nullptr);
  ASSERT_EQ(finalizer->parameter_count(), 4u);
  const char* labels[] = {"Red", "Green", "Blue", "Blur"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(finalizer->parameters[static_cast<size_t>(i)].label, labels[i]);
}

TEST_F(ShippedPacks, PassThroughEffectsKeepThePicture) {
  const std::vector<uint8_t> picture = {10, 20, 30, 255, 200, 100, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255};
  const uint32_t input = make_texture(2, 2, picture);
  test_owner clip;
  for (const char* name : {"0-No-Effect", "sys_visual_finalizer"}) {
    const int32_t out = effects->renderWithFx(nullptr, 2, 2, input, name, wp(&clip));
    ASSERT_GT(out, 0) << name;
    const std::vector<uint8_t> got = read_texture(static_cast<uint32_t>(out));
    ASSERT_EQ(got.size(), picture.size()) << name;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], picture[i], 1) << name << " byte " << i;
  }
  const std::vector<uint8_t> inverted = read_texture(
      static_cast<uint32_t>(effects->renderWithFx(nullptr, 2, 2, input, "Invert", wp(&clip))));
  // The first byte is the picture's red of 10, and 255 - 10 = 245.
  EXPECT_EQ(inverted[0], 245);
  glDeleteTextures(1, &input);
}

TEST_F(ShippedPacks, PlanarYuvBecomesUprightRgb) {
  // The odd size brings the chroma clamp in yuv_reference into play; at 10x6 it changes nothing.
  for (const auto& size : {std::pair<int, int>{10, 6}, {7, 5}}) {
    const yuv_frame frame = make_yuv(size.first, size.second, 7);
    container_medium medium(frame);
    test_owner clip;
    const int32_t out = effects->renderWithFx(&medium, frame.w, frame.h, 0, "sys_yuv420bgra", wp(&clip));
    ASSERT_GT(out, 0);
    const std::vector<uint8_t> got = read_texture(static_cast<uint32_t>(out));
    ASSERT_EQ(got.size(), size_t(frame.w) * frame.h * 4);
    int wrong = 0;
    for (int row = 0; row < frame.h; ++row)
      for (int x = 0; x < frame.w; ++x) {
        // Texture rows run from the bottom; the picture's from the top.
        const std::array<int, 3> want = yuv_reference(frame, x, frame.h - 1 - row);
        // Channels that are off by more than 1 are counted, not reported one by one; alpha is left
        // out.
        for (int c = 0; c < 3; ++c) wrong += std::abs(got[(size_t(row) * frame.w + x) * 4 + c] - want[c]) > 1;
      }
    EXPECT_EQ(wrong, 0) << frame.w << "x" << frame.h;
  }
}

}  // namespace
