/*
 * Exercises the still-picture medium from file to texture: each test writes picture files, opens
 * them through the media cache or on a picture made directly, and checks what the loader thread
 * and then the GL upload leave behind. Opening reads the header, a loader decodes once it has a
 * load slot, and get_texture() uploads the result, handing out the pool's placeholder until then.
 * Tests therefore wait for the loader before they judge size, error text or texture. They share
 * process-wide state: the configuration, the pool's maximum texture size, the load slots, the
 * cached static texture limit and the count of living pictures. The fixture resets the limit and
 * records the count, and a test that changes the maximum for one open puts it back.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include <wx/log.h>
#include <wx/thread.h>

#include "core/config.h"
#include "dxt5_block_decoder.h"
#include "core/heapmanager.h"
#include "core/singleton.h"
#include "crafted_picture.h"
#include "gl_test_window.h"
#include "log_capture.h"
#include "media/cached_pic.h"
#include "media/globalmediacache.h"
#include "media/media_kinds.h"
#include "media_cache_test.h"
#include "test_environment.h"
#include "widgets/widget.h"
// Last: it defines _WINDOWS_, which the toolkit headers take for a Windows build.
#include <FreeImage.h>

namespace {

namespace fs = std::filesystem;
using pool = zvr_globalmediacache;

// Channels are plain ints meant to stay within 0 to 255: write_picture() narrows each to a byte,
// so a larger value would wrap.
struct t_rgba {
  int r, g, b, a;
};

// Writes a 32-bit picture; pixel(x, y) counts y from the top row.
void write_picture(const std::string& path, int w, int h, const std::function<t_rgba(int, int)>& pixel,
                   FREE_IMAGE_FORMAT format = FIF_PNG) {
  // An ASSERT in a void helper returns from the helper, not from the test that called it, so the
  // caller goes on and fails at its own checks.
  FIBITMAP* bitmap = FreeImage_Allocate(w, h, 32);
  ASSERT_NE(bitmap, nullptr);
  for (int y = 0; y < h; ++y) {
    BYTE* line = FreeImage_GetScanLine(bitmap, h - 1 - y);  // FreeImage keeps rows bottom-up
    for (int x = 0; x < w; ++x) {
      const t_rgba p = pixel(x, y);
      // The FI_RGBA_ indices follow the byte order FreeImage uses on the platform, so the channels
      // land correctly whether it stores blue or red first.
      line[x * 4 + FI_RGBA_RED] = static_cast<BYTE>(p.r);
      line[x * 4 + FI_RGBA_GREEN] = static_cast<BYTE>(p.g);
      line[x * 4 + FI_RGBA_BLUE] = static_cast<BYTE>(p.b);
      line[x * 4 + FI_RGBA_ALPHA] = static_cast<BYTE>(p.a);
    }
  }
  // The format comes from the argument, not from the file name, which is how a test can put PNG
  // data into a file named .jpg. PNG is lossless, so exact comparisons are possible.
  ASSERT_TRUE(FreeImage_Save(format, bitmap, path.c_str(), 0)) << path;
  FreeImage_Unload(bitmap);
}

void write_solid(const std::string& path, int w, int h, t_rgba colour) {
  write_picture(path, w, h, [colour](int, int) { return colour; });
}

void write_text(const std::string& path, const std::string& text) {
  // Binary mode writes the bytes unchanged, and an empty text still creates a file, of length
  // zero.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// Texels of level 0 as RGBA, row 0 at the bottom (GL's order). DXT5 blocks
// are read back as stored and decoded here: the bytes uploaded are what is
// checked, not the GL's decoder.
std::vector<uint8_t> texels(uint32_t texture, int& w, int& h) {
  // Fills w and h for the caller as well; both the buffer sizes and the decoding below depend on
  // them.
  getTexSizeCached(texture, w, h);
  glBindTexture(GL_TEXTURE_2D, texture);
  pool::t_texture record;
  // Kind 1 is the pool's mark for DXT5 storage. The buffer is sized from the pool's own record, so
  // that record has to match what was uploaded.
  if (pool::find_pooled_texture(texture, record) && record.kind == 1) {
    std::vector<unsigned char> blocks(static_cast<std::size_t>(pool::texture_bytes(record)));
    glGetCompressedTexImage(GL_TEXTURE_2D, 0, blocks.data());
    return blockpack::decode_dxt5_image(blocks.data(), w, h);
  }
  // The non-zero fill makes a read that GL refuses show up as 0x77 bytes instead of passing for
  // transparent black.
  std::vector<uint8_t> out(static_cast<std::size_t>(w) * h * 4, 0x77);
  // Rows come back without padding, which the index (row * w + x) * 4 used by the tests relies on.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  return out;
}

::testing::AssertionResult near(const uint8_t* texel, t_rgba want, int tolerance) {
  // Each channel is judged by itself and a difference equal to the tolerance passes: with 8, a
  // channel of 247 matches 255 and 246 does not. Tolerance 0 asks for the exact value.
  const int got[4] = {texel[0], texel[1], texel[2], texel[3]};
  const int wanted[4] = {want.r, want.g, want.b, want.a};
  for (int i = 0; i < 4; ++i)
    if (std::abs(got[i] - wanted[i]) > tolerance)
      return ::testing::AssertionFailure() << "texel (" << got[0] << ", " << got[1] << ", " << got[2] << ", "
                                           << got[3] << ") wanted (" << wanted[0] << ", " << wanted[1] << ", "
                                           << wanted[2] << ", " << wanted[3] << ")";
  return ::testing::AssertionSuccess();
}

// This call is what triggers the upload of a loaded picture, so it belongs on the thread that has
// the GL context. It does not wait: while the loader is still queued the result is the placeholder
// texture.
uint32_t texture_of(zvr_cached_pic& pic) {
  uint32_t texture = 0;
  pic.get_texture(texture, zvr_wptr<zvr_widget>(), 1);
  return texture;
}

// Takes every load slot, so that loaders stay queued until release().
class t_held_slots {
 public:
  t_held_slots() {
    // Without a living picture there is no semaphore, so nothing is taken and all() reports false.
    // Tests therefore create a keeper picture first, and declare it before this object so that it
    // is destroyed after it.
    wxSemaphore* slots = zvr_cached_pic::load_semaphore();
    if (!slots) return;
    while (held_ < zvr_cached_pic::load_slot_count() && slots->TryWait() == wxSEMA_NO_ERROR) ++held_;
  }
  // Safe to follow an earlier release(): held_ is then zero and nothing is posted twice.
  ~t_held_slots() { release(); }
  t_held_slots(const t_held_slots&) = delete;
  t_held_slots& operator=(const t_held_slots&) = delete;
  bool all() const { return held_ == zvr_cached_pic::load_slot_count(); }
  void release() {
    // held_ drops with every post under the lock, so two threads releasing together return each
    // slot once. The semaphore must still exist here, which the keeper picture ensures.
    std::lock_guard<std::mutex> lock(mutex_);
    for (; held_ > 0; --held_) zvr_cached_pic::load_semaphore()->Post();
  }

 private:
  std::mutex mutex_;  // the watchdog thread may release too
  int held_ = 0;
};

class CachedPicTest : public zvr_mtest::media_cache_test {
 protected:
  void SetUp() override {
    media_cache_test::SetUp();
    // The base may skip or fail its own set-up; that ends only the base's function, so it has to
    // be checked before anything further is built.
    if (IsSkipped() || HasFatalFailure()) return;
    install_still_picture_kind();
    // Read once per process; each test starts from the setting it writes.
    zvr_cached_pic::forget_static_texture_limit();
    make_cache();
    // Tests compare against this starting count rather than against zero, so a leaked picture
    // shows as a difference whatever was alive before.
    alive_before_ = zvr_cached_pic::alive_count();
  }
  void TearDown() override {
    media_cache_test::TearDown();
    // Drops the limit this test caused to be read, so that it does not outlast the test in the
    // same process.
    zvr_cached_pic::forget_static_texture_limit();
  }

  // Opened through the media cache, as clips do; waits for the loader.
  zvr_cached_pic* open(const std::string& file, bool internal = false) {
    // The cast gives null both when the cache refuses the file and when it returns another kind of
    // medium. Otherwise the load has ended on return, so size and error text are settled.
    auto* pic = dynamic_cast<zvr_cached_pic*>(cache_->get_media(wxString::FromUTF8(file), internal));
    if (pic) pic->wait_for_loader();
    return pic;
  }
  // A picture of the kind's own making, outside the cache.
  static std::unique_ptr<zvr_cached_pic> make_picture() {
    // The cast is unchecked: it relies on the installed still-picture kind producing
    // zvr_cached_pic. The caller owns the result and decides when it is destroyed.
    return std::unique_ptr<zvr_cached_pic>(static_cast<zvr_cached_pic*>(media_kinds().still_picture(nullptr)));
  }

  int64_t alive_before_ = 0;
};

}  // namespace

TEST_F(CachedPicTest, SmallPictureIsUploadedOnceWithItsPixels) {
  // Each of the 15 pixels differs from the others, so a flipped row, a shifted column or swapped
  // channels cannot go unseen. The far corner (4, 2) is {200, 160, 80, 135}, and no channel leaves
  // the byte range.
  const auto pixel = [](int x, int y) { return t_rgba{x * 50, y * 80, 200 - x * 30, 255 - x * 10 - y * 40}; };
  const std::string file = path("small.png");
  write_picture(file, 5, 3, pixel);
  zvr_cached_pic* pic = open(file);
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->get_type(), 3);
  EXPECT_TRUE(pic->is_reloadable());
  EXPECT_EQ(pic->width, 5u);
  EXPECT_EQ(pic->height, 3u);
  EXPECT_EQ(pic->frame_count, 1u);
  EXPECT_FLOAT_EQ(pic->frame_time, 1000.0f);
  EXPECT_TRUE(pic->error_text.empty()) << pic->error_text;
  EXPECT_TRUE(pic->holds_pixels());
  EXPECT_FALSE(pic->is_compressed());
  EXPECT_EQ(std::vector<wxString>(cache_->stills.begin(), cache_->stills.end()),
            std::vector<wxString>({wxString::FromUTF8(file)}));

  const uint32_t texture = texture_of(*pic);
  ASSERT_NE(texture, pool::default_texture);
  pool::t_texture record;
  ASSERT_TRUE(pool::find_pooled_texture(texture, record));
  EXPECT_EQ(record.kind, 2) << "uncompressed";
  EXPECT_EQ(record.tag, 2) << "held for the life of the picture";
  EXPECT_EQ(record.format, static_cast<uint32_t>(GL_RGBA));
  EXPECT_FALSE(pic->holds_pixels()) << "the memory goes once the texture has it";

  int w = 0;
  int h = 0;
  const std::vector<uint8_t> got = texels(texture, w, h);
  ASSERT_EQ(w, 5);
  ASSERT_EQ(h, 3);
  // Texture row 0 is compared with picture row 2 and row 2 with picture row 0. Tolerance 0 also
  // shows that the colours are not multiplied by alpha.
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; ++x)
      EXPECT_TRUE(near(&got[(row * w + x) * 4], pixel(x, h - 1 - row), 0))
          << "texel " << x << ", " << row << ": texture row 0 is the picture's bottom row";

  // Servicing the pools is what lets one-frame textures be used again; a texture held for the
  // picture's life must come through it unchanged and not be marked free.
  pool::service_pools();
  EXPECT_EQ(texture_of(*pic), texture) << "no upload again";
  EXPECT_FALSE(pool::is_free_texture(texture));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(CachedPicTest, LongestEdgeShrinksToTheLimit) {
  // The longer edge becomes the limit and the other follows in proportion, rounded down but never
  // below 1. So 150 x 200 at 64 gives 150 * 64 / 200 = 48 wide, 200 x 150 at 50 gives 37.5 and so
  // 37 high, and 300 x 2 at 64 gives 0.43, raised to 1.
  struct row {
    const char* why;
    int w, h;
    int shrink, maxedge;  // -1: the setting is left at its default
    int32_t max_texture;  // 0: the GL value
    bool internal;
    uint32_t want_w, want_h;
  };
  // The defaults row runs first, before any row writes the settings.
  const row rows[] = {
      {"defaults: 4000 x 3000 fits 1920", 4000, 3000, -1, -1, 0, false, 1920, 1440},
      {"portrait", 150, 200, 1, 64, 0, false, 48, 64},
      {"a longest edge at the limit stays", 64, 10, 1, 64, 0, false, 64, 10},
      {"shrink 0 keeps the decoded size", 200, 150, 0, 64, 0, false, 200, 150},
      {"shrink other than 1 keeps it too", 200, 150, 2, 64, 0, false, 200, 150},
      {"internal pictures keep their size", 200, 150, 1, 64, 0, true, 200, 150},
      {"the maximum texture size limits too", 200, 150, 1, 1920, 50, false, 50, 37},
      {"a thin strip keeps one row", 300, 2, 1, 64, 0, false, 64, 1},
  };
  const t_rgba colour{30, 120, 210, 255};
  const int32_t gl_max_texture = pool::max_texture_size;
  // Numbers the files, so no row meets the picture an earlier row opened in the same cache.
  int n = 0;
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    if (r.shrink >= 0) cfg().set_int("/media/images/", "shrink", r.shrink);
    if (r.maxedge >= 0) cfg().set_int("/media/images/", "maxedge", r.maxedge);
    if (r.max_texture > 0) pool::max_texture_size = r.max_texture;
    const std::string file = path("shrink" + std::to_string(n++) + ".png");
    write_solid(file, r.w, r.h, colour);
    zvr_cached_pic* pic = open(file, r.internal);
    // open() has waited for the loader, so the lowered maximum is no longer needed. Restoring it
    // before the first ASSERT keeps a failing row from leaving it changed.
    pool::max_texture_size = gl_max_texture;
    ASSERT_NE(pic, nullptr);
    EXPECT_TRUE(pic->error_text.empty()) << pic->error_text;
    EXPECT_EQ(pic->width, r.want_w);
    EXPECT_EQ(pic->height, r.want_h);
    // The first row comes to 1920 x 1440 x 4 = 11059200 bytes and is still expected uncompressed
    // under the default static texture limit.
    EXPECT_FALSE(pic->is_compressed());

    const uint32_t texture = texture_of(*pic);
    pool::t_texture record;
    ASSERT_TRUE(pool::find_pooled_texture(texture, record));
    EXPECT_EQ(record.width, r.want_w);
    EXPECT_EQ(record.height, r.want_h);
    EXPECT_EQ(pool::texture_bytes(record), static_cast<int64_t>(r.want_w) * r.want_h * 4);
    int w = 0;
    int h = 0;
    const std::vector<uint8_t> got = texels(texture, w, h);
    // Samples the centre texel; the tolerance of 2 leaves room for rounding while the picture is
    // resampled. For the 64 x 1 strip this is column 32 of row 0.
    EXPECT_TRUE(near(&got[((h / 2) * w + w / 2) * 4], colour, 2));
  }
}

TEST_F(CachedPicTest, PicturesAboveTheStaticTextureLimitStayCompressed) {
  // Has to be written before the first picture loads, because the limit is read once and then
  // kept.
  cfg().set_int("/media/images/", "image_maxbytes_for_static_texture", 1000);
  struct row {
    const char* why;
    int w, h;
    bool internal;
    bool compressed;
  };
  // The comparison is strict: 1092 is above 1000 and compresses, exactly 1000 does not. The last
  // row is 2 x 200 x 4 = 1600 bytes, above the limit, yet stays uncompressed because DXT5 blocks
  // are 4 texels wide.
  const row rows[] = {
      {"21 x 13 x 4 = 1092 bytes, above the limit", 21, 13, false, true},
      {"25 x 10 x 4 = 1000 bytes, at the limit", 25, 10, false, false},
      {"internal pictures are never compressed", 21, 13, true, false},
      {"narrower than a block: no blocks to fill", 2, 200, false, false},
  };
  // Top red, bottom green: a lost byte swap or row order shows as the other colour.
  const t_rgba top{255, 0, 0, 255};
  const t_rgba bottom{0, 255, 0, 255};
  // The returned function outlives the parameter h, so h is copied into it, while the two colours
  // live in the test and are referenced. At height 13, rows 0 to 5 are red and rows 6 to 12 green.
  const auto halves = [&](int h) {
    return [&, h](int, int y) { return y < h / 2 ? top : bottom; };
  };
  int n = 0;
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const std::string file = path("limit" + std::to_string(n++) + ".png");
    write_picture(file, r.w, r.h, halves(r.h));
    zvr_cached_pic* pic = open(file, r.internal);
    ASSERT_NE(pic, nullptr);
    EXPECT_TRUE(pic->error_text.empty()) << pic->error_text;
    EXPECT_EQ(pic->is_compressed(), r.compressed);
    EXPECT_EQ(pic->width, static_cast<uint32_t>(r.w)) << "the medium keeps its size";
    EXPECT_EQ(pic->height, static_cast<uint32_t>(r.h));

    const uint32_t first = texture_of(*pic);
    pool::t_texture record;
    ASSERT_TRUE(pool::find_pooled_texture(first, record));
    EXPECT_EQ(record.width, static_cast<uint32_t>(r.w));
    EXPECT_EQ(record.height, static_cast<uint32_t>(r.h));
    // Kind 1 goes with tag 1, a compressed texture lent for one frame; kind 2 with tag 2, an
    // uncompressed one kept by the picture.
    EXPECT_EQ(record.kind, r.compressed ? 1 : 2);
    EXPECT_EQ(record.tag, r.compressed ? 1 : 2);
    EXPECT_EQ(pic->holds_pixels(), r.compressed) << "compressed pictures keep theirs for every upload";

    // The whole blocks hold the picture: bottom row green, top block row red.
    const int rows_written = r.compressed ? (r.h & ~3) : r.h;
    int w = 0;
    int h = 0;
    const std::vector<uint8_t> got = texels(first, w, h);
    // DXT5 is lossy and stores colours at reduced precision, hence a tolerance of 8 where the
    // lossless path could be held to 0.
    EXPECT_TRUE(near(&got[0], bottom, 8));
    EXPECT_TRUE(near(&got[((rows_written - 1) * w) * 4], top, 8));

    if (r.compressed) {
      // Asked for again before the pools are serviced, so the first texture still counts as in use
      // and a different one must come back.
      const uint32_t second = texture_of(*pic);
      EXPECT_NE(second, first) << "a fresh one-frame texture for every draw";
      pool::service_pools();
      const uint32_t next_frame = texture_of(*pic);
      EXPECT_TRUE(next_frame == first || next_frame == second) << "last frame's textures come back";
      const std::vector<uint8_t> again = texels(next_frame, w, h);
      EXPECT_TRUE(near(&again[0], bottom, 8)) << "uploaded again";
    }
  }

  // The limit was read once; a new value waits for the next run.
  cfg().set_int("/media/images/", "image_maxbytes_for_static_texture", 100000000);
  const std::string file = path("after_change.png");
  write_picture(file, 21, 13, halves(13));
  zvr_cached_pic* pic = open(file);
  ASSERT_NE(pic, nullptr);
  EXPECT_TRUE(pic->is_compressed());
  EXPECT_EQ(zvr_cached_pic::static_texture_limit(), 1000);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(CachedPicTest, PlaceholderUntilTheLoaderHasRun) {
  const std::unique_ptr<zvr_cached_pic> keeper = make_picture();  // keeps the load slots in being
  // With every slot taken, no loader can start decoding, which makes the placeholder state certain
  // rather than a matter of timing.
  t_held_slots held;
  ASSERT_TRUE(held.all());
  // More pictures than slots: the rest wait their turn.
  std::vector<zvr_cached_pic*> pictures;
  // Two pictures more than there are slots, so after the release at least two have to wait for a
  // slot given back by another loader.
  for (int i = 0; i < zvr_cached_pic::load_slot_count() + 2; ++i) {
    const std::string file = path("queued" + std::to_string(i) + ".png");
    write_solid(file, 8, 4, {10, 20, 30, 255});
    auto* pic = dynamic_cast<zvr_cached_pic*>(cache_->get_media(wxString::FromUTF8(file)));
    ASSERT_NE(pic, nullptr);
    pictures.push_back(pic);
  }
  for (zvr_cached_pic* pic : pictures) {
    EXPECT_EQ(texture_of(*pic), pool::default_texture);
    EXPECT_EQ(pic->width, 1u);
    EXPECT_EQ(pic->height, 1u);
    EXPECT_EQ(pic->frame_count, 1u);
    EXPECT_FALSE(pic->holds_pixels());
  }
  held.release();
  for (zvr_cached_pic* pic : pictures) {
    pic->wait_for_loader();
    EXPECT_NE(texture_of(*pic), pool::default_texture);
    EXPECT_EQ(pic->width, 8u);
    EXPECT_EQ(pic->height, 4u);
  }
}

// Layers and clips read a still's size every frame without a lock while its
// loader sets it: each read is the placeholder's or the picture's.
TEST_F(CachedPicTest, SizeIsReadWhileTheLoaderSetsIt) {
  const std::string file = path("read_while_loading.png");
  write_picture(file, 640, 480, [](int x, int y) { return t_rgba{x & 255, y & 255, 90, 255}; });
  auto* pic = dynamic_cast<zvr_cached_pic*>(cache_->get_media(wxString::FromUTF8(file)));
  ASSERT_NE(pic, nullptr);
  // The deadline bounds the polling. Nothing in the loop asks for the texture, so the pixels, once
  // delivered, are not given up to an upload and the loop can see them.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  do {
    const uint32_t w = pic->width;
    const uint32_t h = pic->height;
    const uint32_t n = pic->frame_count;
    // Each value is checked alone: a new width next to an old height is accepted, since the two
    // are separate reads. What must not appear is a third value, such as the decoded size before
    // it is final.
    ASSERT_TRUE(w == 1u || w == 640u) << w;
    ASSERT_TRUE(h == 1u || h == 480u) << h;
    ASSERT_EQ(n, 1u);
  } while (!pic->holds_pixels() && std::chrono::steady_clock::now() < until);
  pic->wait_for_loader();
  EXPECT_EQ(pic->width, 640u);
  EXPECT_EQ(pic->height, 480u);
}

TEST_F(CachedPicTest, DeletedPictureWaitsForItsLoader) {
  // The picture used here is 1200 x 900 x 4 = 4320000 bytes, far above this limit.
  cfg().set_int("/media/images/", "image_maxbytes_for_static_texture", 1000);  // the loads go as far as DXT5
  const std::string file = path("big.png");
  write_picture(file, 1200, 900, [](int x, int y) { return t_rgba{x & 255, y & 255, (x + y) & 255, 255}; });

  {
    // Queued for a slot: the picture goes without waiting for one.
    const std::unique_ptr<zvr_cached_pic> keeper = make_picture();
    t_held_slots held;
    ASSERT_TRUE(held.all());
    // Made outside the cache, so that the test itself decides the moment of destruction.
    std::unique_ptr<zvr_cached_pic> pic = make_picture();
    ASSERT_TRUE(pic->openVerifyInit(wxString::FromUTF8(file)));

    std::mutex mutex;
    std::condition_variable deleted;
    bool done = false;
    std::atomic<bool> rescued{false};
    // If the destructor did block on a slot, the test would hang. After 20 seconds this thread
    // frees the slots and sets the flag, turning the hang into a failure.
    std::thread watchdog([&] {
      std::unique_lock<std::mutex> lock(mutex);
      if (!deleted.wait_for(lock, std::chrono::seconds(20), [&] { return done; })) {
        rescued = true;
        held.release();
      }
    });
    pic.reset();
    {
      const std::lock_guard<std::mutex> lock(mutex);
      // Set under the mutex so that the change cannot fall between the watchdog's check of the
      // flag and its wait, where the notification would be lost.
      done = true;
    }
    deleted.notify_one();
    // Joined before rescued is read and before the slots and the mutex the thread refers to go out
    // of scope.
    watchdog.join();
    EXPECT_FALSE(rescued.load()) << "the destructor waited for a load slot";
  }
  EXPECT_EQ(zvr_cached_pic::alive_count(), alive_before_);

  // Deleted at every stage of its load: decoding, converting, compressing.
  for (const int delay_ms : {0, 1, 5, 20, 60, 150}) {
    // The delays spread the deletions over the load. Where each one lands depends on the machine,
    // so the checks hold for any stage, including a load that has already ended.
    std::unique_ptr<zvr_cached_pic> pic = make_picture();
    ASSERT_TRUE(pic->openVerifyInit(wxString::FromUTF8(file)));
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    pic.reset();
  }
  EXPECT_EQ(zvr_cached_pic::alive_count(), alive_before_);
  // The semaphore exists only as long as some picture does, which is why tests that hold the slots
  // keep a picture alive.
  EXPECT_EQ(zvr_cached_pic::load_semaphore(), nullptr) << "gone with the last picture";
}

TEST_F(CachedPicTest, ReloadRebuildsThePictureInPlace) {
  const std::string file = path("reload.png");
  write_solid(file, 8, 8, {255, 0, 0, 255});
  zvr_cached_pic* pic = open(file);
  ASSERT_NE(pic, nullptr);
  const uint32_t red = texture_of(*pic);
  // Taken after the first upload, so the count includes this picture's texture and must be the
  // same once the reload has replaced it.
  const std::size_t used = pool::used_texture_count();

  // Replaced whole, so that a running loader reads one file or the other.
  const auto replace = [&](t_rgba colour) {
    // Written under a second name in the same directory and then renamed over the first, which
    // replaces the file in one step on POSIX systems. Writing in place could give the loader half
    // a picture.
    write_solid(file + ".new.png", 8, 8, colour);
    fs::rename(file + ".new.png", file);
  };
  // Reloaded after its loader ended, then again while the new loader may run.
  replace({0, 0, 255, 255});
  // The third argument asks for a reload. The returned pointer has to be the same object, because
  // clips hold it directly.
  ASSERT_EQ(cache_->get_media(wxString::FromUTF8(file), false, true), pic);
  replace({0, 255, 0, 255});
  ASSERT_EQ(cache_->get_media(wxString::FromUTF8(file), false, true), pic) << "the clips keep their pointer";
  pic->wait_for_loader();
  const uint32_t green = texture_of(*pic);
  int w = 0;
  int h = 0;
  const std::vector<uint8_t> got = texels(green, w, h);
  EXPECT_TRUE(near(&got[0], {0, 255, 0, 255}, 0));
  EXPECT_EQ(pool::used_texture_count(), used) << "the old picture's texture went back to the pool";
  EXPECT_EQ(green, red) << "and was taken again";
  // Two reloads leave a single picture alive: the content is rebuilt and no second object remains.
  EXPECT_EQ(zvr_cached_pic::alive_count(), alive_before_ + 1);
}

// A file whose header no reader knows does not open; one whose header reads
// but whose pixels do not decode opens and keeps the placeholder.
TEST_F(CachedPicTest, FilesThatDoNotDecodeKeepThePlaceholder) {
  // Chooses how the row's file is made: a real PNG, a crafted PNG whose header reads but whose
  // pixels do not decode, plain words, or no bytes at all.
  enum t_content { png, cut_short, text, empty };
  struct row {
    const char* why;
    const char* name;
    t_content content;
    bool through_cache;  // the cache makes pictures only of names FreeImage knows
    bool opens;
    const char* error;  // empty: decoded
  };
  const row rows[] = {
      {"content is tried before the extension", "png_inside.jpg", png, true, true, ""},
      {"pixels cut short after a sound header", "cut_short.png", cut_short, true, true, "cannot open image format "},
      {"text named .png", "text.png", text, true, false, "cannot open image format "},
      {"an empty .png", "empty.png", empty, true, false, "cannot open image format "},
      {"unknown by content and by name", "notes.xyz", text, false, false, "unknown image format "},
  };
  std::vector<std::unique_ptr<zvr_cached_pic>> own;
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const std::string file = path(r.name);
    if (r.content == png) write_solid(file, 6, 4, {1, 2, 3, 255});
    if (r.content == cut_short) {
      ASSERT_TRUE(zvr_test::write_bytes(file, zvr_test::crafted_png(6, 4)));
    }
    if (r.content == text) write_text(file, "just some words, not a picture\n");
    if (r.content == empty) write_text(file, "");

    // A new capture for each row, made before the open, so that a message from an earlier row
    // cannot satisfy this one.
    zvr_test::log_capture log;
    zvr_cached_pic* pic = nullptr;
    if (r.through_cache) {
      // Counted afresh for each row, because pictures that opened in earlier rows are still alive
      // in the cache.
      const int64_t alive = zvr_cached_pic::alive_count();
      pic = dynamic_cast<zvr_cached_pic*>(cache_->get_media(wxString::FromUTF8(file)));
      if (!r.opens) {
        EXPECT_EQ(pic, nullptr);
        EXPECT_TRUE(log.contains("not opening " + file + "\n\n--> " + r.error));
        EXPECT_EQ(zvr_cached_pic::alive_count(), alive) << "the failed picture is gone";
        continue;
      }
    } else {
      // Kept in a list outside the loop, so the picture lives until the test ends and its error
      // text can be read directly instead of from the log.
      own.push_back(make_picture());
      EXPECT_EQ(own.back()->openVerifyInit(wxString::FromUTF8(file)), r.opens);
      EXPECT_EQ(own.back()->error_text, wxString(r.error));
      continue;
    }
    ASSERT_NE(pic, nullptr) << "the open itself succeeds; the load comes later";
    pic->wait_for_loader();
    wxLog::FlushActive();  // records of the loader thread wait for the main thread
    EXPECT_EQ(pic->error_text, wxString(r.error));
    if (*r.error) {
      // A failed load behaves like one that has not finished: the placeholder texture, size 1 and
      // no pixels, so drawing needs no special case.
      EXPECT_EQ(texture_of(*pic), pool::default_texture);
      EXPECT_EQ(pic->width, 1u);
      EXPECT_FALSE(pic->holds_pixels());
      EXPECT_TRUE(log.contains("ME015: Picture not loaded: " + std::string(r.error) + file))
          << "a load that fails after a successful open is reported";
    } else {
      EXPECT_EQ(pic->width, 6u);
      EXPECT_NE(texture_of(*pic), pool::default_texture);
      EXPECT_FALSE(log.contains("ME015"));
    }
  }
}

// A header that claims more than a picture may hold is refused before
// FreeImage allocates it: shrunk pictures against the memory bound, pictures
// kept at their size (internal, or shrinking off) against the texture size.
// Kept at its size, a picture of 15000 x 15000 fits a texture and the memory
// bound, but its decode alone (the source, the 32-bit form, the delivered
// buffer: about 1.8 GB) is more than all decodes may take together.
TEST_F(CachedPicTest, APictureWhoseDecodeAloneIsAboveTheSharedBudgetIsRefused) {
  GLint max_texture = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture);
  if (max_texture < 15000) GTEST_SKIP() << "textures of at most " << max_texture << " pixels";
  // Raised to what GL reports, so that the side length is not the reason for the refusal.
  pool::max_texture_size = max_texture;
  const std::string file = path("over_budget.png");
  ASSERT_TRUE(zvr_test::write_bytes(file, zvr_test::crafted_png(15000, 15000)));
  zvr_test::log_capture log;
  // Opened as internal, which keeps the size: 15000 x 15000 x 4 = 900000000 bytes, under the
  // 1073741824-byte bound. The 1717 MB in the message is about 1800000000 bytes in units of
  // 1048576.
  EXPECT_EQ(open(file, true), nullptr) << "refused by the open itself";
  EXPECT_TRUE(log.contains("ME016: Picture refused: " + file + ": decoding it takes 1717 MB, more than the 1536 MB"));
  EXPECT_EQ(zvr_cached_pic::alive_count(), alive_before_);
}

TEST_F(CachedPicTest, APictureClaimingMoreThanItsBoundIsRefusedBeforeDecoding) {
  GLint max_texture = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture);
  pool::max_texture_size = max_texture;
  struct row {
    const char* why;
    uint32_t w, h;
    bool internal;
    const char* bound;
  };
  // A named string, because the rows keep a pointer into it and it has to outlive them.
  const std::string texture_bound = std::to_string(max_texture) + " pixels a side and 1073741824 bytes";
  const row rows[] = {
      {"60000 x 60000, to be shrunk", 60000, 60000, false, "1073741824 bytes"},
      {"a strip longer than a texture, kept at its size", static_cast<uint32_t>(max_texture) + 1, 4, true,
       texture_bound.c_str()},
  };
  int n = 0;
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const std::string file = path("claims" + std::to_string(n++) + ".png");
    ASSERT_TRUE(zvr_test::write_bytes(file, zvr_test::crafted_png(r.w, r.h)));
    zvr_test::log_capture log;
    EXPECT_EQ(open(file, r.internal), nullptr) << "refused by the open itself";
    // Widened to 64 bits before multiplying: 60000 x 60000 x 4 is 14400000000, which does not fit
    // 32 bits. The strip is tiny in bytes, so it is refused for its side length alone.
    const std::string message = "ME016: Picture refused: " + file + " is " + std::to_string(r.w) + " x " +
                                std::to_string(r.h) + " pixels (" + std::to_string(uint64_t{r.w} * r.h * 4) +
                                " bytes decoded), past the bound of " + r.bound;
    EXPECT_TRUE(log.contains("not opening " + file + "\n\n--> " + message));
    EXPECT_EQ(zvr_cached_pic::alive_count(), alive_before_);
  }

  // A file that grew past the bound between its open and its load is
  // refused by the loader, which reports it once.
  const std::string file = path("grows.png");
  write_solid(file, 6, 4, {1, 2, 3, 255});
  zvr_test::log_capture log;
  zvr_cached_pic* pic = nullptr;
  {
    const std::unique_ptr<zvr_cached_pic> keeper = make_picture();  // keeps the load slots in being
    // The held slots keep the loader from reading the file until it has been overwritten. At the
    // end of the block they are released first, then the keeper goes.
    t_held_slots held;
    ASSERT_TRUE(held.all());
    pic = dynamic_cast<zvr_cached_pic*>(cache_->get_media(wxString::FromUTF8(file)));
    ASSERT_NE(pic, nullptr);
    ASSERT_TRUE(zvr_test::write_bytes(file, zvr_test::crafted_png(60000, 60000)));
  }
  pic->wait_for_loader();
  wxLog::FlushActive();
  EXPECT_TRUE(log.contains("ME016: Picture refused: " + file + " is 60000 x 60000 pixels")) << pic->error_text;
  // ME015 is the report for a load that fails after a good open; a refusal already logged as ME016
  // must not produce it as well.
  EXPECT_FALSE(log.contains("ME015")) << "reported once, with its own code";
  EXPECT_FALSE(pic->holds_pixels());
  EXPECT_EQ(pic->width, 1u);
  EXPECT_EQ(texture_of(*pic), pool::default_texture);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// The feature test sits inside its own #if, because a preprocessor without __has_feature could not
// parse it in one joined condition.
#define ZVR_SANITIZED_BUILD 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// These macros are how GCC announces the same sanitizers.
#define ZVR_SANITIZED_BUILD 1
#endif

// With no descriptor left (a peer holding them all) the report names the
// cause, not a format.
TEST_F(CachedPicTest, APictureThatCannotBeOpenedForLackOfDescriptorsSaysSo) {
#ifdef ZVR_SANITIZED_BUILD
  GTEST_SKIP() << "the sanitizers need descriptors of their own: the plain build runs this";
#endif
  const std::string file = path("held.png");
  // The file and the log capture are set up before the limit drops, since writing the file needs a
  // descriptor.
  write_solid(file, 6, 4, {1, 2, 3, 255});
  zvr_test::log_capture log;
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // dup() returns the lowest free number, so every lower one is taken. With 7 as the result, 0 to
  // 6 are in use and a soft limit of 7 leaves no number to hand out, so further opens fail with
  // EMFILE while those already open keep working.
  const int lowest_free = ::dup(0);
  ASSERT_GE(lowest_free, 0);
  ::close(lowest_free);
  rlimit none = saved;
  none.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  zvr_cached_pic* pic = open(file);
  // Restored before the checks, so that reporting a failure and the tests that follow can open
  // files. The hard limit was left alone, which is what allows the soft one to go back up.
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(pic, nullptr) << "the open reads the header";
  EXPECT_TRUE(log.contains("not opening " + file + "\n\n--> cannot read the file (" + std::string(std::strerror(EMFILE)) +
                           ") "));
}

TEST_F(CachedPicTest, OpenFailsWhenSwitchedOffOrMissing) {
  struct row {
    const char* why;
    bool open_setting;
    bool exists;
    const char* error;
  };
  const row rows[] = {
      {"pictures switched off", false, true, "do not open pics by prefs"},
      {"no such file", true, false, ""},  // refused by the factory before the picture is made
  };
  int n = 0;
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    // Written for each row, so the second row is refused for the missing file and not for the
    // setting left by the first.
    cfg().set_bool("/media/images/", "open", r.open_setting);
    const std::string file = path("failing" + std::to_string(n++) + ".png");
    if (r.exists) write_solid(file, 4, 4, {0, 0, 0, 255});
    zvr_test::log_capture log;
    EXPECT_EQ(cache_->get_media(wxString::FromUTF8(file)), nullptr);
    if (r.exists) {
      EXPECT_TRUE(log.contains("not opening " + file + "\n\n--> " + r.error));
    } else {
      EXPECT_TRUE(log.contains("ME031: Not opening " + file));
    }
    EXPECT_EQ(zvr_cached_pic::alive_count(), alive_before_) << "the failed picture is gone";
  }
  // Refused files must not be listed among the cache's stills, where a picture that opened does
  // appear.
  EXPECT_TRUE(cache_->stills.empty());
}
