/*
 * Checks how OpenGL textures are handed out from a pool, freed, counted in bytes and deleted,
 * against a real context. A request names size, tag, kind and format; the tag says how long the
 * texture lasts: 0 for a pass, 1 for a frame, 2 until it is released. Recycling a tag or releasing
 * a texture makes it free for an equal request, and purging deletes free textures unless they are
 * tagged 2. The pool's functions are static, yet the fixture keeps a window and a cache object
 * alive around them. Several tests rely on a texture still being bound after it was requested or
 * read.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>
#include <vector>

#include "core/config.h"
#include "core/gl_names.h"
#include "core/heapmanager.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "gl_test_window.h"
#include "log_capture.h"
#include "media/globalmediacache.h"
#include "test_environment.h"

namespace {

using pool = zvr_globalmediacache;

class TexturePoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    win_ = std::make_unique<zvr_test::gl_test_window>(64, 64);
    // Fatal, because the cache made below needs a working GL context.
    ASSERT_TRUE(win_->ok());
    cfg_ = std::make_unique<SingletonAccessor<zvr_config>>();
    cache_ = std::make_unique<zvr_globalmediacache>();
  }
  void TearDown() override {
    // The cache is destroyed with its context current, and the window that owns the context goes
    // after it. win_ is still null if SetUp() ended before creating it.
    if (win_) win_->make_current();
    cache_.reset();
    cfg_.reset();
    win_.reset();
    zvr_test::remove_config_files();
  }

  // count must be the number of texels in the whole texture, since OpenGL writes the full level
  // whatever the size of the buffer.
  static std::vector<uint8_t> texels(uint32_t texture, int count) {
    // The filler makes bytes that OpenGL did not write stand out; zeros would pass for the
    // transparent texture.
    std::vector<uint8_t> out(static_cast<std::size_t>(count) * 4, 0x77);
    // Stays bound on return, which PlaceholdersHoldTheirPixels uses.
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
  }

  // Declared first, so it is constructed before the other members and destroyed after them.
  SingletonAccessor<zvr_heapmanager> heap_;
  std::unique_ptr<zvr_test::gl_test_window> win_;
  std::unique_ptr<SingletonAccessor<zvr_config>> cfg_;
  std::unique_ptr<zvr_globalmediacache> cache_;
};

}  // namespace

TEST_F(TexturePoolTest, OneFrameTexturesComeBackEveryFrame) {
  const uint32_t a = pool::get_pooled_texture(640, 480, 1, 2, GL_RGBA);
  const uint32_t b = pool::get_pooled_texture(640, 480, 1, 2, GL_RGBA);
  EXPECT_NE(a, b);
  EXPECT_TRUE(glIsTexture(a));
  pool::service_pools();
  EXPECT_TRUE(pool::is_free_texture(a));
  const uint32_t c = pool::get_pooled_texture(640, 480, 1, 2, GL_RGBA);
  const uint32_t d = pool::get_pooled_texture(640, 480, 1, 2, GL_RGBA);
  // Compared as sets, since this line is about reuse; the next one settles the order.
  EXPECT_EQ(std::set<uint32_t>({a, b}), std::set<uint32_t>({c, d}));
  EXPECT_EQ(c, std::min(a, b)) << "the free texture with the lowest name goes first";

  pool::service_pools();
  // Both textures are free again at this point, so a new name means that they were passed over and
  // not that they were busy.
  const uint32_t wider = pool::get_pooled_texture(641, 480, 1, 2, GL_RGBA);
  EXPECT_TRUE(wider != a && wider != b) << "another size is never reused";
  const uint32_t other_format = pool::get_pooled_texture(640, 480, 1, 2, GL_RGB);
  EXPECT_TRUE(other_format != a && other_format != b);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TexturePoolTest, BytesFollowKindAndFormat) {
  // Kinds 0 and 1 are counted in blocks of 4 x 4 texels, at 8 and 16 bytes each: 5 x 5 needs 2 x 2
  // = 4 blocks, so 32 and 64 bytes. Kind 2 counts width * height * bytes per pixel, for GL_BGR 2 *
  // 2 * 3 = 12. GL_LUMINANCE is counted as 0.
  struct row {
    uint32_t w, h;
    int32_t kind;
    uint32_t format;
    int64_t bytes;
  } rows[] = {
      {1, 1, 0, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 8},
      {1, 1, 1, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16},
      {5, 5, 0, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 32},
      {5, 5, 1, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 64},
      {2, 2, 2, GL_BGRA, 16},
      {2, 2, 2, GL_BGR, 12},
      {3, 3, 2, GL_RGBA8, 36},
      {2, 2, 2, GL_LUMINANCE, 0},
  };
  for (const row& r : rows) {
    // The pool already holds other textures, so differences are compared and not totals.
    const int64_t before = pool::texture_bytes_total();
    const uint32_t t = pool::get_pooled_texture(r.w, r.h, 2, r.kind, r.format);
    EXPECT_EQ(pool::texture_bytes_total() - before, r.bytes) << r.w << "x" << r.h << " kind " << r.kind;
    if (r.kind < 2) {
      GLint size = 0;
      // Asks about the bound texture, which is the one just handed out.
      glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
      EXPECT_EQ(size, r.bytes) << "storage covers whole blocks";
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << r.kind;
    // Releasing sets its argument to 0, so a copy is passed and t keeps the name for the last
    // check.
    uint32_t name = t;
    pool::release_pooled_texture(name);
    // A released texture still counts, and its bytes go only with the purge. It was requested with
    // tag 2, which purging spares, but releasing it set the tag to 0.
    const int64_t held = pool::texture_bytes_total();
    pool::purge_free_textures();
    EXPECT_EQ(held - pool::texture_bytes_total(), r.bytes);
    EXPECT_FALSE(glIsTexture(t));
  }
}

TEST_F(TexturePoolTest, DxtTexturesOffTheBlockGridTakeTheirPaddedBlocks) {
  // Four solid red DXT1 blocks cover a 5 x 5 picture.
  const uint8_t red_block[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
  std::vector<uint8_t> blocks;
  for (int i = 0; i < 4; ++i) blocks.insert(blocks.end(), red_block, red_block + 8);
  const uint32_t t = pool::get_pooled_texture(5, 5, 2, 0, GL_COMPRESSED_RGB_S3TC_DXT1_EXT);
  // The size is the picture's, 5 x 5, while the data are the 4 * 8 = 32 bytes of whole blocks.
  // S3TC allows a size that is not a multiple of 4 here because the update reaches the texture's
  // edges.
  glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 5, 5, GL_COMPRESSED_RGB_S3TC_DXT1_EXT,
                            static_cast<GLsizei>(blocks.size()), blocks.data());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  const std::vector<uint8_t> px = texels(t, 25);
  for (int i = 0; i < 25; ++i) {
    EXPECT_EQ(px[i * 4 + 0], 255) << i;
    EXPECT_EQ(px[i * 4 + 1], 0) << i;
  }
}

TEST_F(TexturePoolTest, ReleaseKeepsTheDefaultTextureAndIgnoresForeignNames) {
  // A copy, because releasing clears the variable it is given; the pool's own default_texture must
  // keep its value. The name is cleared even though the texture is not freed.
  uint32_t name = pool::default_texture;
  ASSERT_NE(name, 0u);
  pool::release_pooled_texture(name);
  EXPECT_EQ(name, 0u);
  EXPECT_FALSE(pool::is_free_texture(pool::default_texture));

  zvr_gl_texture foreign;
  uint32_t foreign_name = foreign.get();
  pool::release_pooled_texture(foreign_name);
  EXPECT_EQ(foreign_name, foreign.get()) << "not pooled: the caller keeps its name";

  const uint32_t kept = pool::get_pooled_texture(8, 8, 2, 2, GL_RGBA);
  uint32_t held = kept;
  pool::release_pooled_texture(held);
  EXPECT_EQ(held, 0u);
  pool::release_pooled_texture(held);  // twice: harmless
  zvr_globalmediacache::t_texture record;
  ASSERT_TRUE(pool::find_pooled_texture(kept, record));
  EXPECT_EQ(record.tag, 0) << "a released texture counts as one pass";
  EXPECT_TRUE(pool::is_free_texture(kept));
  // Size, kind and format decide the reuse: the request carries tag 2 and still gets the texture
  // whose record says 0.
  EXPECT_EQ(pool::get_pooled_texture(8, 8, 2, 2, GL_RGBA), kept);
}

TEST_F(TexturePoolTest, RecycleMovesOneTagAndPurgeKeepsTheLastingOnes) {
  // The record takes its creation time from this global, which is set back to 0 below so that
  // later tests do not see it.
  frame_time_ms = 1234;
  const uint32_t pass = pool::get_pooled_texture(16, 16, 0, 2, GL_RGBA);
  const uint32_t frame = pool::get_pooled_texture(16, 16, 1, 2, GL_RGBA);
  const uint32_t lasting = pool::get_pooled_texture(16, 16, 2, 2, GL_RGBA);
  zvr_globalmediacache::t_texture record;
  ASSERT_TRUE(pool::find_pooled_texture(lasting, record));
  EXPECT_EQ(record.created, 1234);
  frame_time_ms = 0;

  pool::recycle_textures(0);
  EXPECT_TRUE(pool::is_free_texture(pass));
  EXPECT_FALSE(pool::is_free_texture(frame));
  EXPECT_FALSE(pool::is_free_texture(lasting));
  // Tag 2 is recycled too, so that the lasting texture is free when the purge runs and survives by
  // its tag, not because it is in use.
  pool::recycle_textures(2);
  pool::recycle_textures(1);
  pool::purge_free_textures();
  EXPECT_FALSE(glIsTexture(pass));
  EXPECT_FALSE(glIsTexture(frame));
  EXPECT_TRUE(glIsTexture(lasting)) << "a free texture tagged 2 survives purging";
  EXPECT_TRUE(pool::is_free_texture(lasting));

  // Unlike the purge, this deletes tag 2 as well and leaves nothing in the pool, free or used.
  pool::clear_texture_pool();
  EXPECT_FALSE(glIsTexture(lasting));
  EXPECT_EQ(pool::free_texture_count() + pool::used_texture_count(), 0u);
  EXPECT_EQ(pool::texture_bytes_total(), 0);
}

TEST_F(TexturePoolTest, PlaceholdersHoldTheirPixels) {
  EXPECT_EQ(texels(pool::default_texture, 1), (std::vector<uint8_t>{0, 0, 0, 255}));
  EXPECT_EQ(texels(pool::transparent_texture, 1), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(texels(pool::pattern_texture, 4),
            (std::vector<uint8_t>{153, 153, 153, 46, 46, 46, 46, 46, 46, 46, 46, 46, 153, 153, 153, 46}));
  GLint wrap = 0;
  // Reads the pattern texture, which the call of texels() above left bound.
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
  EXPECT_EQ(wrap, GL_REPEAT);
  zvr_globalmediacache::t_texture record;
  ASSERT_TRUE(pool::find_pooled_texture(pool::default_texture, record));
  EXPECT_EQ(record.tag, 2);
  EXPECT_GT(pool::max_texture_size, 0);
}

TEST_F(TexturePoolTest, TextureSizesComeFromThePoolWithoutAskingOpenGL) {
  const wxLogLevel level = wxLog::GetLogLevel();
  // Lets debug messages through to the capture; the old level is put back at the end.
  wxLog::SetLogLevel(wxLOG_Max);
  zvr_test::log_capture log;
  int32_t w = 0, h = 0;
  const uint32_t pooled = pool::get_pooled_texture(33, 17, 2, 2, GL_RGBA);
  getTexSizeCached(pooled, w, h);
  EXPECT_EQ(w, 33);
  EXPECT_EQ(h, 17);
  EXPECT_FALSE(log.contains("performance warning"));

  zvr_gl_texture foreign;
  glBindTexture(GL_TEXTURE_2D, foreign.get());
  // No pixels are passed, because only the size matters. The pool has no record of this texture.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 7, 9, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Another texture is bound, so that a query that leaves its own binding behind is noticed.
  glBindTexture(GL_TEXTURE_2D, pooled);
  for (int i = 0; i < 2; ++i) getTexSizeCached(foreign.get(), w, h);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 9);
  // Exactly two also means that the pooled texture's size was found without a debug message, as
  // the capture was already running then.
  EXPECT_EQ(log.texts(wxLOG_Debug).size(), 2u) << "asked, and logged, every time";
  EXPECT_TRUE(log.contains("performance warning: get texture size via OpenGL"));
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<uint32_t>(bound), pooled) << "the binding is restored";
  wxLog::SetLogLevel(level);
}

TEST_F(TexturePoolTest, CopyTextureCopiesARectangleAndRestoresTheFramebuffer) {
  std::vector<uint8_t> source_px(4 * 4 * 4);
  // The highest value is 63 * 3 = 189, so nothing wraps and each byte is unique; a wrong row,
  // column or channel cannot match by chance.
  for (std::size_t i = 0; i < source_px.size(); ++i) source_px[i] = static_cast<uint8_t>(i * 3);
  const uint32_t source = pool::get_pooled_texture(4, 4, 2, 2, GL_RGBA);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, source_px.data());
  const uint32_t destination = pool::get_pooled_texture(2, 2, 2, 2, GL_RGBA);

  // Takes columns 1 to 2 and rows 2 to 3 of the source. Destination texel (0, 0) comes from byte
  // (2 * 4 + 1) * 4 = 36, whose value is 108.
  pool::copy_texture(destination, source, 1, 2, 2, 2);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // Starts at a value that is no framebuffer, so a query that writes nothing cannot look like the
  // default one, 0.
  GLint fb = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
  EXPECT_EQ(fb, 0);
  const std::vector<uint8_t> copied = texels(destination, 4);
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 2; ++col)
      for (int c = 0; c < 4; ++c)
        EXPECT_EQ(copied[(row * 2 + col) * 4 + c], source_px[((row + 2) * 4 + col + 1) * 4 + c])
            << row << "," << col;
}
