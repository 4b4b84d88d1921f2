/*
 * Runs pooled media against a real GL context and reads the resulting textures back. The path
 * under test starts with setData, which puts a frame into a slot; get_texture then copies it
 * through one upload buffer into a texture of the pool, and answers that texture's name for a
 * given widget. The buffer, its size, its fences and the count of living media are shared by the
 * media, so the order in which a test makes and drops them is part of what it checks. The last
 * tests turn to set_cache_complete, which empties raw frames and resets clips.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <blockpack.h>

#include <array>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>
#include <wx/filename.h>

#include "core/config.h"
#include "core/heapmanager.h"
#include "core/singleton.h"
#include "core/weak_pointer.h"
#include "gl_test_window.h"
#include "media/frame_slot.h"
#include "media/globalmediacache.h"
#include "media/pooled_media.h"
#include "fake_clip.h"
#include "media_cache_test.h"
#include "test_environment.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace {

using pool = zvr_globalmediacache;

// The smallest concrete medium. The type comes from the constructor, so one class can stand for an
// ordinary medium (0) as well as a live one (5).
class test_pooled : public zvr_pooledmedia {
 public:
  explicit test_pooled(int32_t type = 0) : type_(type) {}
  int32_t get_type() const override { return type_; }
  // Succeeds without touching the file. Size, frame count and block format come from setDimensions
  // alone.
  bool openVerifyInit(const wxString& name) override {
    set_filename(wxFileName(name));
    return true;
  }

 private:
  int32_t type_;
};

// A concrete widget. What matters to the tests is its address, by which access_pattern_texture
// finds the texture last uploaded for it.
class clip_widget : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 58; }
};

// LZF's plainest stream: literal runs of up to 32 bytes.
std::vector<unsigned char> lzf_literals(const std::vector<unsigned char>& raw) {
  std::vector<unsigned char> out;
  for (std::size_t at = 0; at < raw.size(); at += 32) {
    // A control byte below 32 announces that many plus one literal bytes. 70 bytes of input become
    // runs of 32, 32 and 6, led by the control bytes 31, 31 and 5; a longer run would turn the
    // control byte into a back reference.
    const std::size_t run = std::min<std::size_t>(32, raw.size() - at);
    out.push_back(static_cast<unsigned char>(run - 1));
    out.insert(out.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + run));
  }
  return out;
}

std::vector<unsigned char> slice_stream(const std::vector<unsigned char>& raw) {
  // The buffer starts at the worst-case size because the packed length is known only after
  // compressing; the resize below then cuts it to the bytes really written.
  std::vector<unsigned char> out(static_cast<std::size_t>(blockpack_compress_bound(static_cast<long>(raw.size()), 1)));
  const long n = mt_compress(raw.data(), static_cast<long>(raw.size()), out.data(), static_cast<long>(out.size()), 1);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// A w x h picture of 4-byte pixels in memory order b, g, r, a.
std::vector<unsigned char> bgra_picture(uint32_t w, uint32_t h, unsigned char seed) {
  std::vector<unsigned char> px(static_cast<std::size_t>(w) * h * 4);
  // The sum wraps at 256, and as 7 is odd the values repeat only after 256 bytes, or 64 pixels.
  // Seed 11 starts with 11, 18, 25, 32, so swapped channels or shifted rows don't go unnoticed.
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<unsigned char>(seed + i * 7);
  return px;
}

std::vector<unsigned char> solid_bgra(uint32_t w, uint32_t h, std::array<unsigned char, 4> bgra) {
  std::vector<unsigned char> px(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) std::memcpy(&px[i], bgra.data(), 4);
  return px;
}

std::vector<unsigned char> rgba_texels(uint32_t texture, uint32_t w, uint32_t h) {
  // Filled with 0x77 so that a read GL refuses leaves a recognisable pattern instead of zeros that
  // could pass for black.
  std::vector<unsigned char> out(static_cast<std::size_t>(w) * h * 4, 0x77);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  return out;
}

std::vector<unsigned char> compressed_texels(uint32_t texture) {
  pool::t_texture record;
  // A texture the pool doesn't know gives an empty vector, which then fails the caller's size or
  // content comparison. The record also supplies the buffer size, since glGetCompressedTexImage
  // writes the whole level without being told how much room there is.
  if (!pool::find_pooled_texture(texture, record)) return {};
  std::vector<unsigned char> out(static_cast<std::size_t>(pool::texture_bytes(record)));
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetCompressedTexImage(GL_TEXTURE_2D, 0, out.data());
  return out;
}

class PooledMediaTest : public zvr_mtest::media_cache_test {
 protected:
  void SetUp() override {
    media_cache_test::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function only, so it has to be
    // asked for here before anything is built on it.
    if (IsSkipped() || HasFatalFailure()) return;
    make_cache();
    make_registry();
    // glGetError hands out one recorded error per call. Draining them here keeps errors from the
    // setup out of the tests' own GL checks.
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  void TearDown() override {
    // The resetter outlives a test, while the lambdas put into it refer to vectors local to the
    // test body, which are gone by now.
    clip_controls_resetter() = nullptr;
    media_cache_test::TearDown();
  }

  static std::unique_ptr<test_pooled> medium(uint32_t w, uint32_t h, uint32_t frames = 4, bool dxt5 = false,
                                             int32_t type = 0) {
    auto m = std::make_unique<test_pooled>(type);
    m->setDimensions(w, h, frames, 40.0f, dxt5);
    return m;
  }
  static uint32_t texture(zvr_pooledmedia& m, int32_t frame, const zvr_wptr<zvr_widget>& clip) {
    // One variable goes both ways: get_texture reads the frame number from it and writes the
    // texture name into it.
    uint32_t t = static_cast<uint32_t>(frame);
    m.get_texture(t, clip, 1);
    return t;
  }
};

}  // namespace

TEST_F(PooledMediaTest, UploadBufferOnlyGrowsDropsItsFencesAndGoesWithTheLastMedium) {
  auto large = medium(1920, 1080);
  const int64_t large_bytes = 1920LL * 1080 * 4;
  // 1920 x 1080 x 4 is 8294400 bytes. The next medium needs 3686400, so it must find the buffer
  // large enough and leave both its size and its name alone.
  EXPECT_EQ(zvr_pooledmedia::upload_buffer_size(), large_bytes);
  const uint32_t first_buffer = zvr_pooledmedia::upload_buffer_name();
  EXPECT_NE(first_buffer, 0u);
  auto live = medium(1280, 720, 1, false, 5);
  EXPECT_EQ(zvr_pooledmedia::upload_buffer_size(), large_bytes) << "a smaller medium keeps the buffer";
  EXPECT_EQ(zvr_pooledmedia::upload_buffer_name(), first_buffer);

  // Uploads keep at most the last one's fence, however many there are.
  clip_widget clip;
  const auto frame = bgra_picture(1280, 720, 3);
  for (int i = 0; i < 3; ++i) {
    live->get_frame(0)->setData(frame.data(), static_cast<int32_t>(frame.size()), frameformat_bgra);
    EXPECT_NE(texture(*live, 0, zvr_wptr<zvr_widget>(&clip)), pool::default_texture);
    EXPECT_EQ(zvr_pooledmedia::upload_fence_count(), 1u);
  }

  // A failing open still grows the buffer; growing drops the fences.
  test_pooled failing;
  // Zero frames make setDimensions answer false. The size asks for 9011200 bytes, more than the
  // 8294400 in place, so the buffer has to grow.
  EXPECT_FALSE(failing.setDimensions(2048, 1100, 0, 40.0f, false));
  EXPECT_EQ(zvr_pooledmedia::upload_buffer_size(), 2048LL * 1100 * 4);
  EXPECT_EQ(zvr_pooledmedia::upload_fence_count(), 0u);
  // The medium whose open failed counts too, along with large and live. It is the one that keeps
  // the buffer alive once those two are reset.
  EXPECT_EQ(zvr_pooledmedia::live_count(), 3);

  large.reset();
  live.reset();
  EXPECT_NE(zvr_pooledmedia::upload_buffer_name(), 0u) << "one pooled medium is still alive";
}

TEST_F(PooledMediaTest, LastMediumTakesTheBufferAndTheNextStartsSmall) {
  {
    auto a = medium(640, 480);
    EXPECT_EQ(zvr_pooledmedia::upload_buffer_size(), 640LL * 480 * 4);
  }
  // The size must go back to zero together with the name. A size left at 1228800 would make the 16
  // x 16 medium, which needs 1024 bytes, believe that a buffer is already there.
  EXPECT_EQ(zvr_pooledmedia::upload_buffer_name(), 0u);
  EXPECT_EQ(zvr_pooledmedia::upload_buffer_size(), 0);
  auto b = medium(16, 16);
  EXPECT_EQ(zvr_pooledmedia::upload_buffer_size(), 16LL * 16 * 4);
}

// Each slot format of the upload table, with the bytes read back from the texture.
TEST_F(PooledMediaTest, SlotFormatsUploadAsTheTableSays) {
  constexpr uint32_t w = 6;  // 6 x 3 = 18: rows of three-byte pixels are not 4-byte aligned
  constexpr uint32_t h = 5;
  const auto bgra = bgra_picture(w, h, 11);
  std::vector<unsigned char> bgr;
  // Takes b, g and r of each pixel and leaves out the alpha byte; the end pointer is exclusive.
  for (std::size_t i = 0; i < bgra.size(); i += 4) bgr.insert(bgr.end(), &bgra[i], &bgra[i + 3]);

  // One row of the table: stored is what goes into the slot; kind and texture_format are what the
  // pool's record must say afterwards. With three_bytes the source has no alpha, so the texture
  // must read back as opaque.
  struct t_case {
    const char* name;
    t_frameformat format;
    bool slices;
    std::vector<unsigned char> stored;
    int32_t kind;
    uint32_t texture_format;
    bool three_bytes;
  };
  // The four rows hold the same picture in different packings, so one set of expected pixels
  // serves them all.
  const t_case cases[] = {
      {"own BGRA", frameformat_bgra, false, bgra, 2, GL_BGRA, false},
      {"own RGB (laid out as BGR)", frameformat_rgb, false, bgr, 2, GL_RGB, true},
      {"raw slices 0xFF10", frameformat_raw_sliced, true, slice_stream(bgra), 2, GL_BGRA, false},
      {"raw LZF 0xFF00", frameformat_raw_lzf, false, lzf_literals(bgra), 2, GL_BGRA, false},
  };
  clip_widget clip;
  const zvr_wptr<zvr_widget> owner(&clip);
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = medium(w, h);
    m->set_slice_packed(c.slices);
    m->get_frame(1)->setData(c.stored.data(), static_cast<int32_t>(c.stored.size()), c.format);
    const uint32_t t = texture(*m, 1, owner);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ASSERT_NE(t, pool::default_texture);
    pool::t_texture record;
    ASSERT_TRUE(pool::find_pooled_texture(t, record));
    EXPECT_EQ(record.kind, c.kind);
    EXPECT_EQ(record.format, c.texture_format);
    EXPECT_EQ(record.tag, 1);
    EXPECT_EQ(m->access_pattern_texture(&clip), t);
    const auto texels = rgba_texels(t, w, h);
    // The read-back is in r, g, b, a order and the source in b, g, r, a, hence indices 0 and 2
    // cross over. The first pixel is stored as 11, 18, 25, 32 and must read 25, 18, 11, 32, or end
    // in 255 for the three-byte format.
    for (std::size_t p = 0; p < static_cast<std::size_t>(w) * h; ++p) {
      const unsigned char* src = &bgra[p * 4];
      const unsigned char* got = &texels[p * 4];
      ASSERT_EQ(got[0], src[2]) << "pixel " << p;
      ASSERT_EQ(got[1], src[1]) << "pixel " << p;
      ASSERT_EQ(got[2], src[0]) << "pixel " << p;
      ASSERT_EQ(got[3], c.three_bytes ? 255 : src[3]) << "pixel " << p;
    }
    pool::recycle_textures(1);
  }
}

// The frame's blocks cover the rounded-up width (481 blocks a row); the
// texture gets the 480 whole blocks of each row, not a sheared copy.
TEST_F(PooledMediaTest, Dxt5MediumOfOddWidthUploadsTheWholeBlocksOfEachRow) {
  constexpr uint32_t w = 1922;
  constexpr uint32_t h = 1080;
  constexpr uint32_t row_blocks = (w + 3) / 4;
  constexpr uint32_t block_rows = h / 4;
  auto m = medium(w, h, 2, true);
  // A DXT5 block takes 16 bytes for 4 x 4 pixels, one byte a pixel. The rounded width is 481 x 4 =
  // 1924, so the frame has 1924 x 1080 = 2077920 bytes, in 270 rows of blocks.
  ASSERT_EQ(m->dxt_frame_size, static_cast<int64_t>(row_blocks) * 4 * h);
  std::vector<unsigned char> blocks(static_cast<std::size_t>(m->dxt_frame_size));
  // A block differs from its right neighbour by 5 and from the one below by 3 in every byte,
  // modulo 256, so a row that starts one block off is caught.
  for (uint32_t r = 0; r < block_rows; ++r)
    for (uint32_t c = 0; c < row_blocks; ++c)
      for (uint32_t b = 0; b < 16; ++b)
        blocks[(static_cast<std::size_t>(r) * row_blocks + c) * 16 + b] = static_cast<unsigned char>(r * 3 + c * 5 + b);
  const auto stored = lzf_literals(blocks);
  m->get_frame(0)->setData(stored.data(), static_cast<int32_t>(stored.size()), frameformat_dxt5);

  // The upload needs no widget; an empty weak pointer is enough.
  const uint32_t t = texture(*m, 0, nullptr);
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  pool::t_texture record;
  ASSERT_TRUE(pool::find_pooled_texture(t, record));
  EXPECT_EQ(record.kind, 1);
  EXPECT_EQ(record.format, static_cast<uint32_t>(frameformat_dxt5));
  const auto texels = compressed_texels(t);
  ASSERT_EQ(texels.size(), blocks.size());
  // The texture has room for all 481 columns, as the size check shows, but the last one, with
  // pixels 1920 and 1921, is left out of the comparison because its blocks aren't uploaded.
  for (uint32_t r = 0; r < block_rows; ++r)
    for (uint32_t c = 0; c + 1 < row_blocks; ++c)
      ASSERT_EQ(0, std::memcmp(&texels[(r * row_blocks + c) * 16], &blocks[(r * row_blocks + c) * 16], 16))
          << "block row " << r << " column " << c;
}

TEST_F(PooledMediaTest, Dxt1FrameUploadsItsBlocks) {
  auto m = medium(8, 8, 1, false);
  std::vector<unsigned char> blocks(static_cast<std::size_t>(m->dxt_frame_size));
  // 8 x 8 pixels are four DXT1 blocks of 8 bytes. The width is a multiple of four, so here the
  // whole texture can be compared, with no column left out.
  for (std::size_t i = 0; i < blocks.size(); ++i) blocks[i] = static_cast<unsigned char>(i * 13 + 1);
  const auto stored = lzf_literals(blocks);
  m->get_frame(0)->setData(stored.data(), static_cast<int32_t>(stored.size()), frameformat_dxt1);
  const uint32_t t = texture(*m, 0, nullptr);
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  pool::t_texture record;
  ASSERT_TRUE(pool::find_pooled_texture(t, record));
  EXPECT_EQ(record.kind, 0);
  EXPECT_EQ(compressed_texels(t), blocks);
}

// A slot with nothing to show must not be answered with the buffer's leftovers
// (another medium's frame) nor with a one-frame texture that went back to the
// pool and was filled by another medium since.
TEST_F(PooledMediaTest, FrameWithoutDataNeverShowsAnotherMediumsPicture) {
  // Memory order is b, g, r, a, so red has its 255 in the third byte, yet reads back with it in
  // the first.
  const std::array<unsigned char, 4> red{0, 0, 255, 255};
  const std::array<unsigned char, 4> green{0, 255, 0, 255};
  auto a = medium(4, 4);
  auto b = medium(4, 4);
  clip_widget clip_a, clip_b;
  const zvr_wptr<zvr_widget> wa(&clip_a);
  const zvr_wptr<zvr_widget> wb(&clip_b);
  const auto red_px = solid_bgra(4, 4, red);
  const auto green_px = solid_bgra(4, 4, green);
  a->get_frame(0)->setData(red_px.data(), static_cast<int32_t>(red_px.size()), frameformat_bgra);
  b->get_frame(0)->setData(green_px.data(), static_cast<int32_t>(green_px.size()), frameformat_bgra);
  // Frame 2 of a: a damaged packed frame; frame 1: empty.
  const std::vector<unsigned char> garbage(9, 0xEE);
  a->get_frame(2)->setData(garbage.data(), static_cast<int32_t>(garbage.size()), frameformat_raw_lzf);

  const uint32_t red_texture = texture(*a, 0, wa);
  // In the same frame the last good texture still holds a's picture.
  EXPECT_EQ(texture(*a, 1, wa), red_texture);
  EXPECT_EQ(rgba_texels(red_texture, 4, 4)[0], 255);

  pool::service_pools();  // next frame: the one-frame textures go back
  a->service();           // (a and b are not in the media map)
  b->service();
  // This upload may be given the very texture that held a's red picture a frame ago, which is the
  // mix-up the loop below looks for.
  const uint32_t green_texture = texture(*b, 0, wb);
  for (int32_t empty_frame : {1, 2}) {
    SCOPED_TRACE(empty_frame);
    const uint32_t answered = texture(*a, empty_frame, wa);
    EXPECT_NE(answered, green_texture);
    EXPECT_EQ(answered, pool::default_texture);
    EXPECT_EQ(a->access_pattern_texture(&clip_a), red_texture) << "the entry still names the last upload";
  }
  // A widget that never got a frame gets the placeholder.
  clip_widget clip_c;
  EXPECT_EQ(texture(*a, 1, zvr_wptr<zvr_widget>(&clip_c)), pool::default_texture);
}

TEST_F(PooledMediaTest, BufferThatCannotBeMappedUploadsNothing) {
  const std::array<unsigned char, 4> red{0, 0, 255, 255};
  const std::array<unsigned char, 4> blue{255, 0, 0, 255};
  auto a = medium(4, 4);
  clip_widget clip;
  const zvr_wptr<zvr_widget> w(&clip);
  const auto red_px = solid_bgra(4, 4, red);
  const auto blue_px = solid_bgra(4, 4, blue);
  a->get_frame(0)->setData(red_px.data(), static_cast<int32_t>(red_px.size()), frameformat_bgra);
  a->get_frame(1)->setData(blue_px.data(), static_cast<int32_t>(blue_px.size()), frameformat_bgra);
  const uint32_t red_texture = texture(*a, 0, w);

  // Mapped by someone else: the medium's own mapping fails.
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, zvr_pooledmedia::upload_buffer_name());
  // A GL buffer can be mapped once at a time. While this mapping stands, the medium's glMapBuffer
  // returns null.
  ASSERT_NE(glMapBuffer(GL_PIXEL_UNPACK_BUFFER, GL_WRITE_ONLY), nullptr);
  const uint32_t answered = texture(*a, 1, w);
  // Unmapping acts on whatever is bound, and the medium may have changed the binding, so the
  // buffer is bound again first. It's unbound afterwards because GL takes pixel pointers as
  // offsets while an unpack buffer is bound.
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, zvr_pooledmedia::upload_buffer_name());
  glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  while (glGetError() != GL_NO_ERROR) {
  }

  EXPECT_EQ(answered, red_texture) << "the last good texture of this frame";
  const auto texels = rgba_texels(answered, 4, 4);
  EXPECT_EQ(texels[0], 255);
  EXPECT_EQ(texels[2], 0) << "not blue, not whatever the buffer held";
  // Mapped again, the frame goes up.
  const uint32_t blue_texture = texture(*a, 1, w);
  EXPECT_NE(blue_texture, pool::default_texture);
  EXPECT_EQ(rgba_texels(blue_texture, 4, 4)[2], 255);
}

TEST_F(PooledMediaTest, CompleteCacheEmptiesRawFramesAndResetsClipsOnce) {
  std::vector<zvr_clip*> resets;
  clip_controls_resetter() = [&resets](zvr_clip* c) { resets.push_back(c); };
  auto m = medium(2, 2, 3);
  zvr_clip shown, gone_soon;
  m->user_clips[&shown] = zvr_wptr<zvr_clip>(&shown);
  {
    // This clip dies at the closing brace. Its map key is then just an old address, and the weak
    // pointer beside it is what tells that the clip is gone.
    zvr_clip gone;
    m->user_clips[&gone] = zvr_wptr<zvr_clip>(&gone);
  }
  const auto px = bgra_picture(2, 2, 1);
  m->get_frame(0)->setData(px.data(), 16, frameformat_bgra);
  m->get_frame(1)->setData(px.data(), 12, frameformat_rgb);
  // These 9 bytes aren't a valid packing of the picture, which doesn't matter, as nothing here
  // unpacks them; the format alone decides that the slot stays filled.
  m->get_frame(2)->setData(px.data(), 9, frameformat_raw_lzf);

  m->set_cache_complete(true);
  m->set_cache_complete(true);
  EXPECT_EQ(resets, std::vector<zvr_clip*>({&shown})) << "once, and never a clip that is gone";
  EXPECT_TRUE(m->get_frame(0)->is_empty());
  EXPECT_TRUE(m->get_frame(1)->is_empty());
  EXPECT_FALSE(m->get_frame(2)->is_empty()) << "packed frames are the cache's";
  EXPECT_EQ(m->cache_complete, 1);

  // A live medium only stores the flag.
  auto live = medium(2, 2, 1, false, 5);
  // The same living clip as before, so an unwanted reset would be recorded in resets, which is
  // cleared just below.
  live->user_clips[&shown] = zvr_wptr<zvr_clip>(&shown);
  live->get_frame(0)->setData(px.data(), 16, frameformat_bgra);
  resets.clear();
  live->set_cache_complete(true);
  EXPECT_TRUE(resets.empty());
  EXPECT_FALSE(live->get_frame(0)->is_empty());
  EXPECT_EQ(live->cache_complete, 1);
}

// The cache writer says "complete" on its own thread; clips are widgets of
// the main thread and are reset there, at the medium's next service.
TEST_F(PooledMediaTest, CompleteCacheFromAnotherThreadResetsClipsOnTheMainThread) {
  std::vector<std::thread::id> reset_on;
  clip_controls_resetter() = [&reset_on](zvr_clip*) { reset_on.push_back(std::this_thread::get_id()); };
  auto m = medium(2, 2, 2);
  zvr_clip shown;
  m->user_clips[&shown] = zvr_wptr<zvr_clip>(&shown);
  const auto px = bgra_picture(2, 2, 1);
  m->get_frame(0)->setData(px.data(), 16, frameformat_bgra);
  // Two calls before any service must still end in a single reset.
  std::thread writer([&m] {
    m->set_cache_complete(true);
    m->set_cache_complete(true);
  });
  // After the join, the main thread may read the frame and reset_on without racing the writer.
  writer.join();
  // The two halves part here: the raw frame is emptied at once on the writer's thread, while the
  // reset is held back.
  EXPECT_TRUE(reset_on.empty());
  EXPECT_TRUE(m->get_frame(0)->is_empty());
  // The first service carries out the waiting reset, and the second must find nothing left to do.
  m->service();
  m->service();
  EXPECT_EQ(reset_on, std::vector<std::thread::id>({std::this_thread::get_id()}));
}
