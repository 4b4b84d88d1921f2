// Still pictures: the loader thread decodes with FreeImage, the main thread uploads.
#include <GL/glew.h>

#include "media/cached_pic.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <blockpack.h>

#include "core/config.h"
#include "core/freeimage_bitmap.h"
#include "core/logging.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "media/globalmediacache.h"
#include "media/media_kinds.h"
#include "media/picture_decode_budget.h"
#include "platform/picture_bounds.h"
// Last: it defines _WINDOWS_, which the toolkit headers take for a Windows build.
#include <FreeImage.h>

namespace {

constexpr float k_ms_per_frame = 1000.0f;
// How often a queued loader looks whether its picture is going away.
constexpr unsigned long k_slot_poll_ms = 20;
constexpr int64_t k_limit_unread = INT64_MIN;

// Class-wide state. The semaphore is made and deleted by constructors and
// destructors on the main thread: with the first picture and after the last
// one, whose loader has ended by then, so no loader outlives it.
std::unique_ptr<wxSemaphore>& slots() {
  static std::unique_ptr<wxSemaphore> semaphore;
  return semaphore;
}

// The static-texture limit in bytes, k_limit_unread until first read; read
// and written by the loaders and the main thread.
std::atomic<int64_t>& limit_store() {
  static std::atomic<int64_t> limit{k_limit_unread};
  return limit;
}

using t_bitmap = t_freeimage_bitmap;

// Holds a load slot for as long as it lives.
class t_slot {
 public:
  explicit t_slot(wxSemaphore* semaphore) : semaphore_(semaphore) {}
  ~t_slot() {
    if (semaphore_) semaphore_->Post();
  }
  t_slot(const t_slot&) = delete;
  t_slot& operator=(const t_slot&) = delete;

 private:
  wxSemaphore* semaphore_;
};

uint32_t block_floor(uint32_t n) { return n & ~3u; }

// A file that cannot be opened (no descriptor left, no permission) is no
// question of its format: FreeImage would only say it knows none. Empty when
// it can be read.
wxString unreadable_reason(const char* path) {
  if (std::FILE* probe = std::fopen(path, "rb")) {
    std::fclose(probe);
    return wxString();
  }
  return "cannot read the file (" + from_bytes(std::strerror(errno)) + ") ";
}

}  // namespace

zvr_cached_pic::zvr_cached_pic() : wxThread(wxTHREAD_JOINABLE) {
  // The first picture makes the slots (the last one's destructor removed them).
  if (!slots()) {
    const int32_t count = load_slot_count();
    slots() = std::make_unique<wxSemaphore>(count, count);
  }
}

zvr_cached_pic::~zvr_cached_pic() {
  // The loader works on this object: it must have ended before anything goes.
  stop_loading.store(true);
  wait_for_loader();
  // A held texture goes back to the pool; a one-frame texture is the pool's
  // already and may be another medium's by now.
  if (texture != 0 && !compressed) zvr_globalmediacache::release_pooled_texture(texture);
  free_pixels();
  // This one is still counted: it is the last when it is the only one.
  if (alive_count() == 1) slots().reset();
}

bool zvr_cached_pic::shrinks() const {
  if (internal) return false;
  SingletonAccessor<zvr_config> cfg;
  return cfg->get_int("/media/images/", "shrink", 1) == 1;
}

// A shrunk picture is only decoded in memory, any other becomes a texture of
// the size it has.
zvr_picture::t_bound zvr_cached_pic::load_bound() const {
  return shrinks() ? zvr_picture::memory_bound() : zvr_picture::texture_bound(zvr_globalmediacache::max_texture_size);
}

uint32_t zvr_cached_pic::shrink_edge() const {
  SingletonAccessor<zvr_config> cfg;
  int32_t limit = cfg->get_int("/media/images/", "maxedge", 1920);
  // An unknown maximum (no GL context read it) does not limit.
  const int32_t max_texture = zvr_globalmediacache::max_texture_size;
  if (max_texture > 0) limit = std::min(limit, max_texture);
  return static_cast<uint32_t>(std::max(1, limit));
}

uint64_t zvr_cached_pic::decode_bytes(const zvr_picture::t_check& header) const {
  const bool shrink = shrinks();
  return picture_decode_bytes(header, shrink, shrink ? shrink_edge() : 0);
}

int32_t zvr_cached_pic::get_type() const { return media_kind::still_picture; }

bool zvr_cached_pic::direct_texture_matrix(std::array<float, 16>& matrix) const {
  matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  return true;
}

bool zvr_cached_pic::is_reloadable() const { return true; }

int32_t zvr_cached_pic::load_slot_count() { return std::max(1, wxThread::GetCPUCount()); }

wxSemaphore* zvr_cached_pic::load_semaphore() { return slots().get(); }

int64_t zvr_cached_pic::static_texture_limit() {
  std::atomic<int64_t>& store = limit_store();
  int64_t limit = store.load();
  if (limit != k_limit_unread) return limit;
  SingletonAccessor<zvr_config> cfg;
  const int64_t read = cfg->get_int("/media/images/", "image_maxbytes_for_static_texture", 67108864);
  // Whoever read first decides; both read the same setting.
  int64_t expected = k_limit_unread;
  return store.compare_exchange_strong(expected, read) ? read : expected;
}

void zvr_cached_pic::forget_static_texture_limit() { limit_store().store(k_limit_unread); }

bool zvr_cached_pic::openVerifyInit(const wxString& name) {
  // The loader runs once per picture; a reload builds a new one. Checked
  // first: a loader that may still run reads the fields set below.
  if (loader_started) {
    error_text += "the picture is open already";
    return false;
  }
  set_filename(wxFileName(name));
  {
    SingletonAccessor<zvr_config> cfg;
    if (!cfg->get_bool("/media/images/", "open", true)) {
      error_text += "do not open pics by prefs";
      return false;
    }
  }
  if (!filename.FileExists()) {
    // A pipe, folder or device there is said as what it is: never read (a pipe blocks its reader).
    struct stat state {};
    error_text += ::stat(filename.GetFullPath().fn_str(), &state) != 0 ? "file does not exist"
                  : S_ISFIFO(state.st_mode)                           ? "not a regular file (a pipe)"
                  : S_ISDIR(state.st_mode)                            ? "not a regular file (a folder)"
                                                                      : "not a regular file (a device or socket)";
    return false;
  }
  load_path = to_bytes(filename.GetFullPath());
  // The header is judged before the open is answered: a picture that will
  // never decode, or that claims more than it may hold, is no medium at all,
  // and whoever asked for it keeps what it had.
  const char* const path = load_path.c_str();
  const wxString cannot_read = unreadable_reason(path);
  if (!cannot_read.empty()) {
    error_text += cannot_read;
    return false;
  }
  FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path, 0);
  if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(path);
  if (format == FIF_UNKNOWN) {
    error_text += "unknown image format ";
    return false;
  }
  const zvr_picture::t_check claimed = zvr_picture::check_file(load_path, format, load_bound());
  if (claimed.state == zvr_picture::t_header_state::refused) {
    error_text += from_bytes(claimed.message);
    return false;
  }
  if (claimed.state == zvr_picture::t_header_state::unreadable) {
    error_text += "cannot open image format ";
    return false;
  }
  if (!zvr_picture_decode_budget::instance().fits_at_all(decode_bytes(claimed))) {
    error_text += from_bytes(picture_over_budget_message(load_path, decode_bytes(claimed)));
    return false;
  }
  setDimensions(1, 1, 1, k_ms_per_frame, false);
  if (Create() != wxTHREAD_NO_ERROR) {
    error_text += "cannot start the picture loader";
    return false;
  }
  SetPriority(10);
  if (Run() != wxTHREAD_NO_ERROR) {
    // The created thread still waits to be started: let it end unrun.
    Delete();
    Wait(wxTHREAD_WAIT_BLOCK);
    error_text += "cannot start the picture loader";
    return false;
  }
  loader_started = true;
  return true;
}

void zvr_cached_pic::wait_for_loader() {
  if (!loader_started || loader_joined) return;
  Wait(wxTHREAD_WAIT_BLOCK);
  loader_joined = true;
}

zvr_cached_media::t_decode_state zvr_cached_pic::decode_state() const {
  if (texture != 0) return t_decode_state::ready;
  const bool finished = loader_finished.load(std::memory_order_acquire);
  if (holds_pixels()) return t_decode_state::ready;
  return finished || !loader_started ? t_decode_state::failed : t_decode_state::pending;
}

bool zvr_cached_pic::holds_pixels() const { return pixels.load(std::memory_order_acquire) != nullptr; }

// The compressed form keeps its pixels for good; `compressed` is settled
// before they are published.
bool zvr_cached_pic::is_compressed() const { return holds_pixels() && compressed; }

void zvr_cached_pic::free_pixels() { delete[] pixels.exchange(nullptr, std::memory_order_acq_rel); }

wxThread::ExitCode zvr_cached_pic::Entry() {
  wxSemaphore* const semaphore = slots().get();
  bool have_slot = false;
  while (!have_slot) {
    if (stop_loading.load()) return nullptr;
    const wxSemaError waited = semaphore->WaitTimeout(k_slot_poll_ms);
    if (waited == wxSEMA_NO_ERROR) have_slot = true;
    // A broken semaphore must not keep the picture from loading.
    else if (waited != wxSEMA_TIMEOUT) break;
  }
  const t_slot slot(have_slot ? semaphore : nullptr);
  uint8_t* loaded = nullptr;
  try {
    loaded = load();
  } catch (...) {
    // Nothing escapes the thread; the picture stays empty like any failed load.
    fail("cannot open image format ");
  }
  struct t_finish {
    std::atomic<bool>& finished;
    ~t_finish() { finished.store(true, std::memory_order_release); }
  } finish{loader_finished};
  if (loaded) {
    pixels.store(loaded, std::memory_order_release);
  } else if (!stop_loading.load() && !failure_reported) {
    // The open has already been answered as a success: the clip would show
    // the placeholder without a word.
    wxString reason;
    {
      std::lock_guard<std::recursive_mutex> lock(frame_mutex);
      reason = error_text;
    }
    log_error("ME015: Picture not loaded: " + reason + from_bytes(load_path));
  }
  return nullptr;
}

void zvr_cached_pic::fail(const wxString& reason) {
  std::lock_guard<std::recursive_mutex> lock(frame_mutex);
  error_text += reason;
}

uint8_t* zvr_cached_pic::load() {
  const char* const path = load_path.c_str();
  const wxString cannot_read = unreadable_reason(path);
  if (!cannot_read.empty()) {
    fail(cannot_read);
    return nullptr;
  }
  FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path, 0);
  if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(path);
  if (format == FIF_UNKNOWN) {
    fail("unknown image format ");
    return nullptr;
  }
  const bool shrink = shrinks();
  // Again before any pixel: the file may have changed since it was opened.
  const zvr_picture::t_check claimed = zvr_picture::check_file(load_path, format, load_bound());
  if (claimed.state == zvr_picture::t_header_state::refused) {
    fail(from_bytes(claimed.message) + " ");
    log_error(claimed.message);
    failure_reported = true;
    return nullptr;
  }
  if (claimed.state == zvr_picture::t_header_state::unreadable) {
    fail("cannot open image format ");
    return nullptr;
  }
  // The decode waits here, off the frame, until the decodes in flight
  // leave room for what this one takes.
  const uint64_t share_bytes = decode_bytes(claimed);
  zvr_picture_decode_budget& budget = zvr_picture_decode_budget::instance();
  if (!budget.fits_at_all(share_bytes)) {
    const std::string message = picture_over_budget_message(load_path, share_bytes);
    fail(from_bytes(message) + " ");
    log_error(message);
    failure_reported = true;
    return nullptr;
  }
  const t_picture_decode_share share(budget, share_bytes, stop_loading);
  if (!share.held()) return nullptr;
  t_bitmap bitmap;
  if (FreeImage_FIFSupportsReading(format)) bitmap.reset(FreeImage_Load(format, path, 0));
  if (stop_loading.load()) return nullptr;
  // 16-bit greyscale has no 32-bit conversion of its own: its high bytes
  // are the 8-bit picture.
  if (bitmap && FreeImage_GetImageType(bitmap.get()) == FIT_UINT16) bitmap.reset(FreeImage_ConvertTo8Bits(bitmap.get()));

  if (bitmap && shrink) {
    const float limit = static_cast<float>(shrink_edge());
    const unsigned source_w = FreeImage_GetWidth(bitmap.get());
    const unsigned source_h = FreeImage_GetHeight(bitmap.get());
    const float longest = static_cast<float>(std::max(source_w, source_h));
    if (longest > limit) {
      // At least one pixel: a thin strip must not shrink to nothing.
      const int target_w = std::max(1, static_cast<int>(static_cast<float>(source_w) * limit / longest));
      const int target_h = std::max(1, static_cast<int>(static_cast<float>(source_h) * limit / longest));
      bitmap.reset(FreeImage_Rescale(bitmap.get(), target_w, target_h, FILTER_LANCZOS3));
    }
  }
  t_bitmap bitmap32(bitmap ? FreeImage_ConvertTo32Bits(bitmap.get()) : nullptr);
  bitmap.reset();
  if (!bitmap32 || !FreeImage_HasPixels(bitmap32.get()) || !FreeImage_GetBits(bitmap32.get())) {
    fail("cannot open image format ");
    return nullptr;
  }
  if (stop_loading.load()) return nullptr;

  const uint32_t w = FreeImage_GetWidth(bitmap32.get());
  const uint32_t h = FreeImage_GetHeight(bitmap32.get());
  {
    std::lock_guard<std::recursive_mutex> lock(frame_mutex);
    setDimensions(w, h, 1, k_ms_per_frame, false);
  }
  const uint64_t bgra_bytes = static_cast<uint64_t>(w) * h * 4;
  const int64_t limit = static_texture_limit();
  const bool large = limit < 0 || bgra_bytes > static_cast<uint64_t>(limit);
  // Blocks need 4 x 4 pixels: a picture thinner than that stays uncompressed.
  const bool compress = !internal && large && w >= 4 && h >= 4;

  const uint32_t block_w = block_floor(w);
  const uint32_t block_h = block_floor(h);
  // DXT5 keeps one byte per pixel of the cropped picture.
  const uint64_t bytes = compress ? std::max<uint64_t>(16, static_cast<uint64_t>(block_w) * block_h) : bgra_bytes;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[bytes]);
  if (!buffer) {
    fail("not enough memory for the picture ");
    return nullptr;
  }

  if (compress) {
    if (block_w != w || block_h != h)
      // The medium keeps its size; only the whole blocks are filled.
      bitmap32.reset(FreeImage_Rescale(bitmap32.get(), static_cast<int>(block_w), static_cast<int>(block_h),
                                       FILTER_BILINEAR));
    // The encoder reads rows of exactly block_w pixels.
    if (!bitmap32 || FreeImage_GetBPP(bitmap32.get()) != 32 || FreeImage_GetPitch(bitmap32.get()) != block_w * 4) {
      fail("cannot open image format ");
      return nullptr;
    }
    if (stop_loading.load()) return nullptr;
    unsigned char* const bits = FreeImage_GetBits(bitmap32.get());
    // FreeImage's BGRA to the RGBA the encoder reads.
    mt_flip_it_bgra(bits, static_cast<long>(block_w) * 4 * block_h);
    mt_compress_dxt5_stb(bits, buffer.get(), static_cast<int>(block_w), static_cast<int>(block_h));
  } else {
    // Row by row: FreeImage's rows may be padded, the buffer's are not.
    const unsigned pitch = FreeImage_GetPitch(bitmap32.get());
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    for (uint32_t y = 0; y < h; ++y)
      std::memcpy(buffer.get() + y * row, FreeImage_GetScanLine(bitmap32.get(), static_cast<int>(y)),
                  std::min<std::size_t>(row, pitch));
  }
  compressed = compress;
  return buffer.release();
}

void zvr_cached_pic::get_texture(uint32_t& frame_texture, const zvr_wptr<zvr_widget>&, int32_t) {
  const uint8_t* const loaded = pixels.load(std::memory_order_acquire);
  if (loaded) {
    uint32_t w = 0;
    uint32_t h = 0;
    {
      std::lock_guard<std::recursive_mutex> lock(frame_mutex);
      w = width;
      h = height;
    }
    if (!compressed) {
      texture = zvr_globalmediacache::get_pooled_texture(w, h, pooled_texture::tag_held, pooled_texture::kind_uncompressed, GL_RGBA);
      glBindTexture(GL_TEXTURE_2D, texture);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_BGRA,
                      GL_UNSIGNED_BYTE, loaded);
      free_pixels();
    } else {
      // Uploaded again every time: the picture takes texture memory only
      // while it is drawn.
      const uint32_t block_w = block_floor(w);
      const uint32_t block_h = block_floor(h);
      texture = zvr_globalmediacache::get_pooled_texture(w, h, pooled_texture::tag_one_frame, pooled_texture::kind_dxt5, GL_RGBA);
      glBindTexture(GL_TEXTURE_2D, texture);
      glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(block_w),
                                static_cast<GLsizei>(block_h), GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,
                                static_cast<GLsizei>(std::max<uint64_t>(16, static_cast<uint64_t>(block_w) * block_h)),
                                loaded);
    }
  }
  frame_texture = texture != 0 ? texture : zvr_globalmediacache::default_texture;
}

void install_still_picture_kind() {
  media_kinds().still_picture = [](void* place) -> zvr_cached_media* {
    return place ? new (place) zvr_cached_pic() : new zvr_cached_pic();
  };
}
