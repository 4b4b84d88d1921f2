/*
 * Supplies the shared behaviour of a medium: geometry, frame slots, clip registration, the cache
 * folder and per-file settings, with inert defaults for operations a kind leaves alone. The
 * geometry comes first, because setDimensions stores the frame count from which
 * find_or_create_frame later builds the whole slot vector on the first request. Those slots belong
 * to the medium and live until its destructor empties and deletes them. Registered clips have
 * their own mutex, while the geometry and slot code takes no lock itself and leaves that to its
 * callers.
 */
#include "media/cached_media.h"

#include <cfloat>
#include <cmath>
#include <string>
#include <wx/filefn.h>
#include <wx/log.h>

#include "core/config.h"
#include "core/logging.h"
#include "core/singleton.h"
#include "media/frame_slot.h"
#include "media/memcachefile.h"

zvr_cached_media::zvr_cached_media() = default;

uint64_t zvr_cached_media::next_instance_serial() {
  // Starts at 0 and the old value plus one is returned, so the first medium gets 1 and 0 can stand
  // for "no medium". The atomic add keeps two threads that create media at once from getting the
  // same number.
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1) + 1;
}

zvr_cached_media::~zvr_cached_media() {
  // Chunks that outlived their use would later empty slots of a freed medium.
  unload_cache_chunks_of(this);
  for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
    zvr_cachedmediaframe* slot = *it;
    // Emptied through setData so that an own copy also leaves the frame-bytes
    // total; a bare clear would leave its bytes counted for the whole run.
    slot->setData(nullptr, 0, frameformat_none);
    delete slot;
  }
  frames.clear();
}

void zvr_cached_media::save_xml(TiXmlElement*) {}
void zvr_cached_media::load_xml(const TiXmlElement*, const wxString*) {}
zvr_cached_media* zvr_cached_media::clone() { return nullptr; }
bool zvr_cached_media::receive_command(const osc::ReceivedMessage&) { return false; }
void zvr_cached_media::loadFrame(int32_t, int32_t) {}
void zvr_cached_media::on_clip_count_changed(std::size_t) {}
void zvr_cached_media::on_clip_gone() {}

// An empty clip pointer changes nothing in the map, yet the count is still reported. Adding a clip
// twice keeps one entry, and removing an unknown one is harmless.
void zvr_cached_media::register_clip(bool add, const zvr_wptr<zvr_clip>& clip) {
  std::lock_guard<std::recursive_mutex> lock(clip_set_mutex);
  const zvr_clip* key = clip.get();
  if (key) {
    if (add)
      // Also refreshes an entry left by a clip that is gone: a new clip at the
      // same address must be held, or nobody asks it which chunks it needs.
      registered_clips[key] = clip;
    else
      registered_clips.erase(key);
  }
  // Runs with clip_set_mutex still held, so the count matches the map. The mutex is recursive, so
  // an override may call registered_clip_count from here, but it should not wait for another
  // thread that needs this lock.
  on_clip_count_changed(registered_clips.size());
}

std::size_t zvr_cached_media::registered_clip_count() {
  std::lock_guard<std::recursive_mutex> lock(clip_set_mutex);
  return registered_clips.size();
}

void zvr_cached_media::service() {}
void zvr_cached_media::set_speed(const zvr_wptr<zvr_widget>&, double&) {}
void zvr_cached_media::seek(const zvr_wptr<zvr_widget>&, int32_t, double&) {}
double zvr_cached_media::get_value() { return 0.0; }
bool zvr_cached_media::has_frame(const zvr_wptr<zvr_widget>&) { return true; }
std::pair<double, double> zvr_cached_media::get_texcoords(float, float) { return {1.0, 1.0}; }
wxString zvr_cached_media::get_status_text(const zvr_wptr<zvr_widget>&) { return wxString(); }

void zvr_cached_media::set_dxt5(bool on) {
  // The block size depends on the format, so both change together: the same picture takes twice
  // the bytes as DXT5 that it takes as DXT1.
  dxt5 = on ? 1 : 0;
  dxt_frame_size = dxt_size(width, height, on);
}
void zvr_cached_media::set_slice_packed(bool on) { slice_packed = on ? 1 : 0; }
void zvr_cached_media::set_lossless(bool on) { lossless = on ? 1 : 0; }
bool zvr_cached_media::is_dxt5() const { return dxt5 != 0; }
bool zvr_cached_media::is_slice_packed() const { return slice_packed != 0; }
bool zvr_cached_media::is_lossless() const { return lossless != 0; }
bool zvr_cached_media::clone_on_launch() const { return false; }
bool zvr_cached_media::supports_slow_motion() const { return false; }
bool zvr_cached_media::is_yuv420() const { return false; }
zvr_cached_media::t_decode_state zvr_cached_media::decode_state() const { return t_decode_state::ready; }
bool zvr_cached_media::requires_display_shader() const { return false; }
wxString zvr_cached_media::get_display_shader() const { return "0-No-Effect"; }
wxString zvr_cached_media::get_slow_motion_shader() const { return "sys_SlowMotion"; }
bool zvr_cached_media::direct_texture_matrix(std::array<float, 16>&) const { return false; }

zvr_cachedmediaframe* zvr_cached_media::get_frame(int32_t frame) { return find_or_create_frame(frame); }

zvr_cachedmediaframe* zvr_cached_media::find_or_create_frame(int32_t frame) {
  // Slots are built once, for the frame count known at that moment. A later setDimensions with
  // another count does not resize the vector, so the geometry must be set before the first frame
  // is asked for.
  if (frames.empty() && frame_count > 0) {
    frames.reserve(frame_count);
    for (uint32_t i = 0; i < frame_count; ++i) {
      auto* slot = new zvr_cachedmediaframe(this, static_cast<int32_t>(i));
      slot->clear();
      frames.push_back(slot);
    }
  }
  if (frames.empty()) return nullptr;
  // Compared unsigned: a negative index reads as a huge one and gets the last slot.
  const std::size_t last = frames.size() - 1;
  const std::size_t index = static_cast<uint32_t>(frame);
  // With 10 slots, index 3 gives slot 3, while 12 and -1 (read as 4294967295) both give slot 9.
  return frames[index < last ? index : last];
}

void zvr_cached_media::mouse_event(float, float, int32_t) {}
void zvr_cached_media::attach_widget(const zvr_wptr<zvr_widget>&) {}
void zvr_cached_media::detach_widget(const zvr_wptr<zvr_widget>&) {}
void zvr_cached_media::preload() {}
int32_t zvr_cached_media::preloaded_count() { return 0; }
bool zvr_cached_media::supports_preload() const { return false; }
bool zvr_cached_media::is_reloadable() const { return false; }
wxString zvr_cached_media::get_display_name() const { return filename.GetFullName(); }
void zvr_cached_media::set_cache_complete(bool complete) { cache_complete = complete ? 1 : 0; }
int64_t zvr_cached_media::get_chunk_time(int32_t) { return 0; }
bool zvr_cached_media::has_audio() const { return false; }

bool zvr_cached_media::apply_dimensions(uint32_t new_width, uint32_t new_height, uint32_t new_frame_count,
                                        float ms_per_frame, bool dxt5_blocks) {
  return setDimensions(new_width, new_height, new_frame_count, ms_per_frame, dxt5_blocks);
}

int64_t zvr_cached_media::dxt_size(uint32_t frame_width, uint32_t frame_height, bool dxt5_blocks) {
  // Each side is rounded up to whole 4-pixel blocks, in 64 bits so that large sides do not
  // overflow. 1918 x 1080 becomes 1920 x 1080, or 2073600 pixels: that many bytes as DXT5, 1036800
  // as DXT1.
  const int64_t aligned_w = (static_cast<int64_t>(frame_width) + 3) / 4 * 4;
  const int64_t aligned_h = (static_cast<int64_t>(frame_height) + 3) / 4 * 4;
  const int64_t pixels = aligned_w * aligned_h;
  // The minimum matters only when a side is 0, since any real picture already fills one block of
  // 16 pixels.
  if (dxt5_blocks) return pixels < 16 ? 16 : pixels;
  return pixels / 2 < 8 ? 8 : pixels / 2;
}

bool zvr_cached_media::setDimensions(uint32_t new_width, uint32_t new_height, uint32_t new_frame_count,
                                     float ms_per_frame, bool dxt5_blocks) {
  // Rejected before anything is stored, so a failed call leaves the earlier geometry intact.
  if (new_frame_count == 0) {
    error_text += "Cannot open media. Media has zero length\n";
    return false;
  }
  width = new_width;
  height = new_height;
  frame_count = new_frame_count;
  frame_time = ms_per_frame;
  dxt5 = dxt5_blocks ? 1 : 0;
  // Computed from the members just stored, so it must follow the width and height assignments.
  dxt_frame_size = dxt_size(width, height, dxt5_blocks);

  if (frame_count >= 2) {
    SingletonAccessor<zvr_config> cfg;
    if (cfg->get_bool("/performance/", "warn_media_framerate_mismatch", true)) {
      const double framerate = cfg->get_int("/performance/", "framerate", 25);
      // Both periods are rounded to hundredths of a millisecond, so that nearly equal rates
      // compare as equal: 30 frames per second gives 33.33 ms.
      const double engine_period = std::floor(100000.0 / framerate + 0.5) * 0.01;
      const double media_period = std::floor(static_cast<double>(frame_time) * 100.0 + 0.5) * 0.01;
      // A NaN remainder (no period) compares false and stays silent.
      const double remainder = std::fmod(engine_period, media_period);
      // An engine at 40 ms with media at 20 ms leaves remainder 0 and no warning. An engine at 20
      // ms with media at 40 ms leaves 20 and warns. The warning never fails the call.
      if (std::fabs(remainder) >= DBL_EPSILON) {
        log_info_text("Quality Warning: Media Frame Rate of " + filename.GetFullName() +
                      wxString::Format(" ( %g ms per frame ) ", media_period) +
                      "is not a multiple of the video engine framerate " +
                      wxString::Format("( %g ms per frame )", engine_period));
      }
    }
  }
  return true;
}

void zvr_cached_media::set_filename(const wxFileName& name) {
  filename = name;
  // Asks the virtual get_type, which the base leaves pure, so this must not be called from the
  // base constructor.
  const int32_t type = get_type();
  if (type != 0 && type != 1) return;
  cache_folder = get_cache_folder(filename, type);
  const wxString folder = cache_folder.GetPath();
  if (folder.empty() || wxDirExists(folder)) return;
  const wxLogNull quiet;  // frames then stay uncached; nothing else depends on the folder
  wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
}

wxString zvr_cached_media::read_media_codec_setting(const wxFileName& media_file, wxString& key) {
  const wxString full_path = media_file.GetFullPath();
  key = make_config_key(full_path);
  const wxString section = "/media/mediafilesettings/" + key + "/";
  SingletonAccessor<zvr_config> cfg;
  // Stored on every call, even when no decision exists yet, so the settings section names the file
  // its key was made from.
  cfg->set_string(section, "filename", full_path);
  return cfg->get_string(std::string(section.utf8_str()).c_str(), "internal_externalcodec", "unknown");
}
