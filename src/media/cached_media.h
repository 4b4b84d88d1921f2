#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include <wx/filename.h>
#include <wx/string.h>

#include "core/weak_pointer.h"

class TiXmlElement;
class zvr_cachedmediaframe;
class zvr_clip;
class zvr_widget;
namespace osc {
class ReceivedMessage;
}

// The base of every medium the global media cache holds. A medium is opened
// once per file name and shared by every clip that shows it; its virtual
// operations are how clips, layers, the cache threads and the cache talk to
// every kind. Kinds override what they need and inherit the defaults here.
//
// Kind codes (get_type): 0 movie from its frame cache, 1 picture folder,
// 3 still picture, 4 Flash, 5 live capture, 6 movie, 7 video-matrix bridge,
// 8 text, 9 rich text, 10 video bridge. Codes up to 1 have a cache folder,
// codes up to 2 keep their frames in frame slots and cache chunks.
class zvr_cached_media {
 public:
  zvr_cached_media();
  zvr_cached_media(const zvr_cached_media&) = delete;
  zvr_cached_media& operator=(const zvr_cached_media&) = delete;

  // ---- virtual operations, in the order every kind's table follows ----
  // Deletes the frame slots last to first, each emptied first.
  virtual ~zvr_cached_media();
  virtual void save_xml(TiXmlElement* parent);
  virtual void load_xml(const TiXmlElement* parent, const wxString* base_path);
  virtual zvr_cached_media* clone();
  virtual bool receive_command(const osc::ReceivedMessage& message);
  // With the clip's caller: a non-empty address text is carried by the first
  // argument. Kinds that read commands take this one; by default the caller
  // is not looked at.
  virtual bool receive_command(const osc::ReceivedMessage& message, const wxString& address_text) {
    (void)address_text;
    return receive_command(message);
  }
  virtual int32_t get_type() const = 0;
  // Opens what the name names and sets the geometry; false with a reason
  // appended to error_text on failure.
  virtual bool openVerifyInit(const wxString& name) = 0;
  virtual void loadFrame(int32_t frame, int32_t lookahead);
  // In: the frame index; out: the GL texture of that frame for that clip
  // (the cache's default texture when nothing is available).
  virtual void get_texture(uint32_t& frame_texture, const zvr_wptr<zvr_widget>& clip, int32_t speed) = 0;
  virtual void on_clip_count_changed(std::size_t registered_count);
  virtual void register_clip(bool add, const zvr_wptr<zvr_clip>& clip);
  // A clip let go of this medium (unregistered, no lock held). Main thread.
  virtual void on_clip_gone();
  // Called once per frame by the cache's per-frame service.
  virtual void service();
  virtual void set_speed(const zvr_wptr<zvr_widget>& clip, double& speed);
  virtual void seek(const zvr_wptr<zvr_widget>& clip, int32_t frame, double& position);
  virtual double get_value();
  virtual bool has_frame(const zvr_wptr<zvr_widget>& clip);
  virtual std::pair<double, double> get_texcoords(float x_factor, float y_factor);
  virtual wxString get_status_text(const zvr_wptr<zvr_widget>& clip);
  virtual void set_dxt5(bool on);
  virtual void set_slice_packed(bool on);
  virtual void set_lossless(bool on);
  virtual bool is_dxt5() const;
  virtual bool is_slice_packed() const;
  virtual bool is_lossless() const;
  virtual bool clone_on_launch() const;
  virtual bool supports_slow_motion() const;
  virtual bool is_yuv420() const;
  virtual bool requires_display_shader() const;
  virtual wxString get_display_shader() const;
  virtual wxString get_slow_motion_shader() const;
  // True when the texture get_texture gives is this medium's picture as it
  // is, so that a clip without effects may show it without a footage pass;
  // matrix (column-major) then takes picture coordinates to the texture's.
  // False by default: the kind's display shader does more than a copy.
  virtual bool direct_texture_matrix(std::array<float, 16>& matrix) const;
  // The slot of that frame, the last slot for an index past the end or below
  // 0; none for a medium without frames. Creates the slots on first use.
  virtual zvr_cachedmediaframe* get_frame(int32_t frame);
  virtual void mouse_event(float x_factor, float y_factor, int32_t kind);
  virtual void attach_widget(const zvr_wptr<zvr_widget>& widget);
  virtual void detach_widget(const zvr_wptr<zvr_widget>& widget);
  virtual void preload();
  virtual int32_t preloaded_count();
  virtual bool supports_preload() const;
  virtual bool is_reloadable() const;
  virtual wxString get_display_name() const;
  virtual void set_cache_complete(bool complete);
  // The time (seconds since the epoch) a chunk starting at the frame must be newer than.
  virtual int64_t get_chunk_time(int32_t first_frame);
  virtual bool has_audio() const;
  virtual bool apply_dimensions(uint32_t new_width, uint32_t new_height, uint32_t new_frame_count,
                                float ms_per_frame, bool dxt5_blocks);
  virtual bool setDimensions(uint32_t new_width, uint32_t new_height, uint32_t new_frame_count,
                             float ms_per_frame, bool dxt5_blocks);
  // Whether the picture an open promised is there: a still whose decoding
  // runs off the frame is pending until it has decoded, failed when it did
  // not. Every other kind is ready once open. Main thread.
  enum class t_decode_state { pending, ready, failed };
  virtual t_decode_state decode_state() const;

  // ---- non-virtual operations ----
  // Stores the name; kinds 0 and 1 also get their cache folder, created with its parents.
  void set_filename(const wxFileName& name);
  // Folder of a medium's cache chunks: mode 0 or 1 the medium's own folder
  // below the base, mode 2 the base itself. Mode 1 always uses the folder
  // next to the media.
  static wxFileName get_cache_folder(const wxFileName& media_file, int32_t mode);
  // The per-file decision how an unknown file is opened ("internal",
  // "external", "read_as_img_sequence", "read_as_pic" or "unknown"); the
  // settings key of the file comes back in `key`.
  static wxString read_media_codec_setting(const wxFileName& media_file, wxString& key);
  // DXT bytes of a frame: the block-aligned pixel count, halved for DXT1, at least one block.
  static int64_t dxt_size(uint32_t frame_width, uint32_t frame_height, bool dxt5_blocks);
  std::size_t registered_clip_count();
  // A number no earlier medium object of this run had. Any thread.
  static uint64_t next_instance_serial();

  // ---- data ----
  // Written by the opening thread before other threads use the medium.
  wxString error_text;  // reasons of a failed open, shown after the cache's "not opening"
  // 1 while the cache runs openVerifyInit: written by the opening thread,
  // read by the cache writer thread, which leaves the medium's chunks queued.
  std::atomic<uint8_t> opening{0};

  // Created once by get_frame (under frame_mutex in pooled media); owned.
  std::vector<zvr_cachedmediaframe*> frames;
  // Guards the creation of `frames` in pooled media and the reading of width
  // and height by loader and upload code; not the slots' data.
  std::recursive_mutex frame_mutex;

  uint8_t internal = 0;      // serves the program itself (effect textures, skin)
  // Set by the cache reader and writer threads from a chunk's codec while the
  // main thread reads them: atomics.
  std::atomic<uint8_t> dxt5{0};          // cached frames are DXT5 blocks, else DXT1
  std::atomic<uint8_t> lossless{0};      // cached frames are raw 4-byte pixels
  std::atomic<uint8_t> slice_packed{0};  // cached frames are slice streams, else LZF

  // Media information for the clip's information display.
  wxString video_codec_name;
  wxString pixel_format_label;
  uint32_t video_bit_rate = 0;
  wxString audio_codec_name;
  uint32_t channel_count = 0;
  uint32_t sample_rate = 0;
  uint32_t audio_bit_rate = 0;

  wxFileName filename;      // for live and generated media the name they were opened under
  wxFileName cache_folder;  // kinds 0 and 1 only
  // Set by the cache writer thread once the last chunk is on disk, read by the main thread.
  std::atomic<uint8_t> cache_complete{0};

  // Unique per object, a picture rebuilt in place included: a picture kept
  // from this medium's frame is drawn again when the object is another.
  uint64_t instance_serial = next_instance_serial();

  // Written by setDimensions on the opening thread and again on a still's
  // loader thread (under frame_mutex); read without a lock by the main thread
  // (layers, clips) and the cache threads: atomics. Read all three under
  // frame_mutex where they must agree with each other.
  std::atomic<uint32_t> width{0};
  std::atomic<uint32_t> height{0};
  std::atomic<uint32_t> frame_count{0};
  // Also written by the cache reader (a chunk's frame duration): atomics.
  std::atomic<float> frame_time{0.0f};     // milliseconds per frame
  std::atomic<int64_t> dxt_frame_size{0};  // bytes of one frame as DXT blocks

  // Clips ordered by address. Keyed by the address so that an entry keeps
  // its place when its pointer empties (the clip is gone).
  using t_clip_set = std::map<const zvr_clip*, zvr_wptr<zvr_clip>>;

  // Clips showing this medium; kept by the clips themselves on the main thread.
  t_clip_set user_clips;

  // Guarded by clip_set_mutex.
  t_clip_set registered_clips;
  std::recursive_mutex clip_set_mutex;

 protected:
  // Step 1 and 2 of get_frame; callers that guard the slot vector hold their lock.
  zvr_cachedmediaframe* find_or_create_frame(int32_t frame);
};
