// Picture folders: numbered pictures played as a movie, decoded with FreeImage.
// No GL here: uploads go through the pooled medium.
#include "media/picture_folder.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>
#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "core/config.h"
#include "core/logging.h"
#include "core/progress_lines.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "media/chunk_file.h"
#include "media/frame_slot.h"
#include "media/globalmediacache.h"
#include "media/latest_frame_worker.h"
#include "media/media_kinds.h"
#include "media/picture_decode_budget.h"
#include "platform/picture_bounds.h"
// Last: it defines _WINDOWS_, which the toolkit headers take for a Windows build.
#include <FreeImage.h>

namespace {

constexpr int32_t k_progress_every = 400;
constexpr float k_open_ms_per_frame = 40.0f;

// Milliseconds per frame by "framespersecond" under "/compression/".
constexpr float k_frame_times[] = {40.0f, 33.333332f, 20.0f, 16.666666f, 13.333333f, 10.0f};
constexpr uint32_t k_frame_time_count = sizeof(k_frame_times) / sizeof(k_frame_times[0]);

// A frame whose decode takes more than this is decoded off the frame
// thread: at 8 bytes a pixel, about 2900 x 2900.
constexpr uint64_t k_frame_thread_decode_bytes = uint64_t{64} << 20;

// What decoding one frame takes at its peak: the source beside its 32-bit
// form, then that form beside its copy at the folder's size when it is
// rescaled, then the frame beside the slot's copy.
uint64_t frame_decode_bytes(const zvr_picture::t_check& header, uint32_t w, uint32_t h) {
  const uint64_t pixels = static_cast<uint64_t>(header.width) * header.height;
  const uint64_t source = pixels * std::max<uint64_t>(1, (header.bits_per_pixel + 7) / 8);
  const uint64_t full = pixels * 4;
  const uint64_t frame = static_cast<uint64_t>(w) * h * 4;
  const bool rescaled = header.width != w || header.height != h;
  return std::max({source + full, rescaled ? full + frame : 0, frame * 2});
}

// Unloads under the decoding mutex, like every FreeImage call of a frame load.
struct t_bitmap_unload {
  void operator()(FIBITMAP* bitmap) const {
    std::lock_guard<std::recursive_mutex> lock(zvr_cachedpicturefolder::decoding_mutex());
    FreeImage_Unload(bitmap);
  }
};
using t_bitmap = std::unique_ptr<FIBITMAP, t_bitmap_unload>;

// The content decides where FreeImage knows it; a picture with the wrong
// extension still decodes.
FREE_IMAGE_FORMAT format_of(const std::string& path) {
  const FREE_IMAGE_FORMAT by_content = FreeImage_GetFileType(path.c_str(), 0);
  return by_content != FIF_UNKNOWN ? by_content : FreeImage_GetFIFFromFilename(path.c_str());
}

// The trailing digits of the name (no folder, no extension).
wxString trailing_digits(const wxString& name) {
  std::size_t start = name.length();
  while (start > 0 && wxIsdigit(name[start - 1])) --start;
  return name.Mid(start);
}

// The running number of a frame file as a decimal without leading zeros, so
// that numbers of any length compare without overflow.
wxString running_number(const wxString& path) {
  wxString digits = trailing_digits(wxFileName(path).GetName());
  const std::size_t first = digits.find_first_not_of('0');
  return first == wxString::npos ? wxString("0") : digits.Mid(first);
}

// Frames in the order of their running number, then of their full path: a
// letter case difference in the name must not put frame 2 before frame 1.
void sort_frames(wxArrayString& files) {
  std::vector<std::pair<wxString, wxString>> keyed;
  keyed.reserve(files.size());
  for (const wxString& path : files) keyed.emplace_back(running_number(path), path);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first.length() != b.first.length()) return a.first.length() < b.first.length();
    const int by_number = a.first.compare(b.first);
    if (by_number != 0) return by_number < 0;
    return a.second.compare(b.second) < 0;
  });
  files.Clear();
  for (const auto& entry : keyed) files.Add(entry.second);
}

void advance_progress(const wxString& line, const wxString& file_name) {
  zvr_traverser::t_progress& progress = zvr_traverser::progress();
  set_progress_line2(line + file_name);
  progress.done += static_cast<float>(k_progress_every) * progress.step;
  set_progress_fraction(progress.done);
}

}  // namespace

std::function<void(zvr_cached_media* medium, bool& ok, int32_t mode)>& compression_settings_asker() {
  static std::function<void(zvr_cached_media*, bool&, int32_t)> asker;
  return asker;
}

// ---- zvr_traverser ----

zvr_traverser::t_progress& zvr_traverser::progress() {
  static t_progress state;
  return state;
}

zvr_traverser::zvr_traverser(wxArrayString* out, const wxString& lower_case_pattern)
    : files(out), pattern(lower_case_pattern) {}

zvr_traverser::~zvr_traverser() = default;

wxDirTraverseResult zvr_traverser::OnFile(const wxString& path) {
  const int32_t n = progress().file_counter++;
  if (n % k_progress_every == 0) advance_progress(_("Check File: "), path.AfterLast(wxFileName::GetPathSeparator()));
  if (path.Lower().Matches(pattern)) files->Add(path);
  return wxDIR_CONTINUE;
}

wxDirTraverseResult zvr_traverser::OnDir(const wxString&) { return wxDIR_IGNORE; }

int32_t collect_image_sequence(const wxString& name, wxArrayString& out) {
  wxFileName file(name);
  file.MakeAbsolute();
  const wxString base = file.GetName();
  const wxString digits = trailing_digits(base);
  const auto digit_count = static_cast<int32_t>(digits.length());
  if (digit_count == 0) return 0;

  const wxString folder = file.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
  const wxString pattern =
      (folder + base.Left(base.length() - digits.length()) + wxString('?', digits.length()) + "." + file.GetExt())
          .Lower();

  zvr_traverser::t_progress& progress = zvr_traverser::progress();
  progress = zvr_traverser::t_progress();
  const wxLogNull quiet;  // a missing folder simply holds no sequence
  wxArrayString all;
  const std::size_t count = wxDir::GetAllFiles(folder, &all, wxEmptyString, wxDIR_FILES);
  progress.step = count > 0 ? 1.0f / static_cast<float>(count) : 0.0f;
  wxDir dir(folder);
  if (!dir.IsOpened()) return digit_count;
  zvr_traverser traverser(&out, pattern);
  dir.Traverse(traverser, wxEmptyString, wxDIR_FILES);
  return digit_count;
}

// ---- zvr_cachedpicturefolder ----

zvr_cachedpicturefolder::zvr_cachedpicturefolder()
    : large_frames_([this](int32_t frame, const std::atomic<bool>& stop) { load_large_frame(frame, stop); }) {}

zvr_cachedpicturefolder::~zvr_cachedpicturefolder() = default;

std::recursive_mutex& zvr_cachedpicturefolder::decoding_mutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

int32_t zvr_cachedpicturefolder::get_type() const { return media_kind::picture_folder; }

bool zvr_cachedpicturefolder::supports_slow_motion() const { return true; }

bool zvr_cachedpicturefolder::direct_texture_matrix(std::array<float, 16>& matrix) const {
  matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  return true;
}

bool zvr_cachedpicturefolder::openVerifyInit(const wxString& name) {
  set_filename(wxFileName(name));
  files.Clear();
  chunk_times.clear();
  collect_image_sequence(filename.GetFullPath(), files);

  const std::size_t count = files.size();
  zvr_traverser::t_progress& progress = zvr_traverser::progress();
  progress.step = count > 0 ? 1.0f / static_cast<float>(count) : 0.0f;
  progress.done = 0.0f;
  if (count == 0) {
    error_text += "Fileslist is empty for: " + filename.GetFullPath();
    return false;
  }
  sort_frames(files);

  {
    const wxLogNull quiet;  // a file gone since the listing has no time
    for (std::size_t i = 0; i < count; ++i) {
      const wxFileName frame_file(files[i]);
      if (i % k_progress_every == 0) advance_progress(_("Check File Time: "), frame_file.GetFullName());
      const wxDateTime modified = frame_file.GetModificationTime();
      if (!modified.IsValid()) continue;
      const auto chunk = chunk_first_frame(static_cast<int32_t>(i));
      int64_t& newest = chunk_times[chunk];  // a new entry starts at 0
      newest = std::max<int64_t>(newest, static_cast<int64_t>(modified.GetTicks()));
    }
  }

  const std::string first = to_bytes(files[0]);
  if (FreeImage_GetFIFFromFilename(first.c_str()) == FIF_UNKNOWN) {
    error_text += "do not know image format, fif == FIF_UNKNOWN";
    return false;
  }
  zvr_picture::t_check claimed;
  {
    std::lock_guard<std::recursive_mutex> lock(decoding_mutex());
    // Every frame becomes a texture of the first one's size, read from its
    // header: decoding it here would hold the frame that opens the folder.
    claimed = zvr_picture::check_file(first, format_of(first),
                                      zvr_picture::texture_bound(zvr_globalmediacache::max_texture_size));
  }
  if (claimed.state == zvr_picture::t_header_state::refused) {
    log_error(claimed.message);
    error_text += from_bytes(claimed.message);
    return false;
  }
  if (claimed.state == zvr_picture::t_header_state::unreadable) {
    error_text += "cannot open pic";
    return false;
  }
  const uint32_t w = claimed.width;
  const uint32_t h = claimed.height;
  // Every frame is decoded at that size at least once.
  const uint64_t decode_bytes = frame_decode_bytes(claimed, w, h);
  if (!zvr_picture_decode_budget::instance().fits_at_all(decode_bytes)) {
    const std::string message = picture_over_budget_message(first, decode_bytes);
    log_error(message);
    error_text += from_bytes(message);
    return false;
  }
  if (!setDimensions(w, h, static_cast<uint32_t>(count), k_open_ms_per_frame, true)) {
    error_text += "setDimensions failed";
    return false;
  }

  bool ok = true;
  if (const auto& ask = compression_settings_asker()) ask(this, ok, 0);
  if (!ok) {
    error_text += "User Canceled";
    return false;
  }

  std::lock_guard<std::recursive_mutex> lock(frame_mutex);
  if (cache_complete == 0) {
    SingletonAccessor<zvr_config> cfg;
    const auto index = static_cast<uint32_t>(cfg->get_int("/compression/", "framespersecond", 0));
    if (index >= k_frame_time_count) {
      error_text += "Wrong FPS";
      return false;
    }
    frame_time = k_frame_times[index];
  }
  return true;
}

void zvr_cachedpicturefolder::loadFrame(int32_t frame, int32_t) {
  zvr_cachedmediaframe* const slot = get_frame(frame);
  if (!slot) return;
  // The cache writer waits for room in the decode budget as long as it takes.
  const std::atomic<bool> go_on{false};
  load_frame(*slot, !wxThread::IsMain(), go_on);
}

void zvr_cachedpicturefolder::load_large_frame(int32_t frame, const std::atomic<bool>& stop) {
  if (zvr_cachedmediaframe* const slot = get_frame(frame)) load_frame(*slot, true, stop);
}

void zvr_cachedpicturefolder::report_once(std::set<int32_t>& reported, int32_t frame, const wxString& message,
                                          bool error) {
  std::lock_guard<std::recursive_mutex> lock(decoding_mutex());
  if (!reported.insert(frame).second) return;
  if (error)
    log_error(message);
  else
    log_info_text(message);
}

void zvr_cachedpicturefolder::load_frame(zvr_cachedmediaframe& slot, bool off_frame, const std::atomic<bool>& stop) {
  {
    std::lock_guard<std::recursive_mutex> slot_lock(slot.mutex);
    if (slot.format != frameformat_none) return;
  }
  uint32_t w = 0;
  uint32_t h = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(frame_mutex);
    // Frames of a complete cache come from its chunks only.
    if (cache_complete != 0) return;
    w = width;
    h = height;
  }
  const int32_t frame = slot.frame_index;
  const auto index = static_cast<std::size_t>(frame);
  if (index >= files.size()) return;
  const wxString& path = files[index];
  const std::string bytes_path = to_bytes(path);
  const uint64_t frame_bytes = static_cast<uint64_t>(w) * h * 4;

  FREE_IMAGE_FORMAT format = FIF_UNKNOWN;
  zvr_picture::t_check claimed;
  {
    std::lock_guard<std::recursive_mutex> lock(decoding_mutex());
    format = format_of(bytes_path);
    claimed = zvr_picture::check_file(bytes_path, format, zvr_picture::memory_bound());
  }
  if (claimed.state == zvr_picture::t_header_state::refused) {
    report_once(reported_undecodable, frame, from_bytes(claimed.message), true);
    return;
  }
  const bool fits = claimed.state == zvr_picture::t_header_state::fits;
  const uint64_t decode_bytes = fits ? frame_decode_bytes(claimed, w, h) : 0;
  // A large decode takes its share of the budget all picture decodes share,
  // and runs without the decoding mutex, which the frame thread's own
  // decodes wait for; FreeImage decodes separate pictures side by side, as
  // the still pictures' loaders do.
  const bool large = decode_bytes > k_frame_thread_decode_bytes;
  zvr_picture_decode_budget& budget = zvr_picture_decode_budget::instance();
  if (large && !budget.fits_at_all(decode_bytes)) {
    report_once(reported_undecodable, frame, from_bytes(picture_over_budget_message(bytes_path, decode_bytes)), true);
    return;
  }
  if (large && !off_frame) {
    large_frames_.request(frame);
    return;
  }
  std::optional<t_picture_decode_share> share;
  if (large) {
    share.emplace(budget, decode_bytes, stop);
    if (!share->held()) return;
  }
  std::unique_lock<std::recursive_mutex> lock(decoding_mutex(), std::defer_lock);
  if (!large) lock.lock();

  t_bitmap bitmap;
  bool rescaled = false;
  {
    // A later frame is scaled to the first one's size in memory.
    t_bitmap loaded(fits ? FreeImage_Load(format, bytes_path.c_str(), 0) : nullptr);
    if (stop.load()) return;
    if (loaded && FreeImage_HasPixels(loaded.get())) bitmap.reset(FreeImage_ConvertTo32Bits(loaded.get()));
  }
  if (bitmap && (FreeImage_GetWidth(bitmap.get()) != w || FreeImage_GetHeight(bitmap.get()) != h)) {
    bitmap.reset(FreeImage_Rescale(bitmap.get(), static_cast<int>(w), static_cast<int>(h), FILTER_BILINEAR));
    rescaled = true;
  }
  const bool usable = bitmap && FreeImage_GetBits(bitmap.get()) && FreeImage_GetBPP(bitmap.get()) == 32 &&
                      frame_bytes <= static_cast<uint64_t>(INT32_MAX);
  if (!usable) {
    // The slot stays empty and a later request tries again; said once per file.
    report_once(reported_undecodable, frame, "ME024: Picture of a picture folder not decoded, its frame stays empty: " + path,
                true);
    return;
  }
  if (rescaled)
    report_once(reported_rescaled, frame,
                wxString::Format("ME023: Picture of another size than the first of its folder, scaled to %u x %u: ", w,
                                 h) +
                    path,
                false);
  const unsigned pitch = FreeImage_GetPitch(bitmap.get());
  const unsigned char* bits = FreeImage_GetBits(bitmap.get());
  if (lock.owns_lock()) lock.unlock();

  const std::size_t row = static_cast<std::size_t>(w) * 4;
  std::vector<unsigned char> packed;
  if (pitch != row) {
    // Rows padded by FreeImage; the slot holds them tightly.
    packed.resize(static_cast<std::size_t>(frame_bytes));
    for (uint32_t y = 0; y < h; ++y) std::memcpy(packed.data() + y * row, bits + static_cast<std::size_t>(y) * pitch, row);
    bits = packed.data();
  }
  if (stop.load()) return;
  slot.setData(bits, static_cast<int32_t>(frame_bytes), frameformat_bgra);
}

void zvr_cachedpicturefolder::get_texture(uint32_t& frame_texture, const zvr_wptr<zvr_widget>& clip, int32_t) {
  loadFrame(static_cast<int32_t>(frame_texture), 4);
  const zvr_wptr<zvr_widget> widget(clip);
  zvr_pooledmedia::get_texture(frame_texture, widget, 0);
}

int64_t zvr_cachedpicturefolder::get_chunk_time(int32_t first_frame) {
  const int32_t chunk = chunk_first_frame(first_frame);
  const auto found = chunk_times.find(chunk);
  return found == chunk_times.end() ? 0 : found->second;
}

void install_picture_folder_kind() {
  t_media_kinds& kinds = media_kinds();
  kinds.picture_folder = []() -> zvr_cached_media* { return new zvr_cachedpicturefolder(); };
  kinds.collect_image_sequence = [](const wxString& path, wxArrayString& out) {
    return collect_image_sequence(path, out);
  };
}
