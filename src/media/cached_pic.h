#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include <wx/thread.h>

#include "media/cached_media.h"
#include "platform/picture_bounds.h"
#include "widgets/instance_counted.h"

// The medium of one still picture in any format FreeImage reads. It has one
// frame. Decoding, shrinking and DXT5 compression run on a loader thread of
// the picture's own, so opening many pictures never stalls the frame loop;
// the main thread uploads the result the first time the texture is asked
// for. Until then the picture is 1 x 1 and hands out the cache's default
// texture. Pictures whose BGRA form is above the static-texture limit stay
// DXT5 in memory and fill a one-frame pooled texture each time they are
// drawn; the others are uploaded once and their memory is freed.
//
// The loader thread runs once. The picture waits for it before it goes, so a
// picture may be deleted (or rebuilt in place) at any time on the main
// thread; a loader that is still queued for a slot gives up instead. The
// loader sets the real size (atomics, each readable at any time) and appends
// a failure's reason to error_text under frame_mutex: read the text, or the
// size as one whole, under that mutex while the picture loads, or freely once
// it hands out its own texture or wait_for_loader returned. A failed load is
// also reported (ME015), as its open had already succeeded. The header is
// read by the open itself: a picture of no format FreeImage reads, or whose
// header claims more than it may hold (ME016), does not open.
class zvr_cached_pic : public zvr_cached_media,
                       private wxThread,
                       public zvr_instancecounted<zvr_cached_pic> {
 public:
  // Main thread.
  zvr_cached_pic();
  ~zvr_cached_pic() override;

  int32_t get_type() const override;  // 3
  // The uploaded picture as it is: identity.
  bool direct_texture_matrix(std::array<float, 16>& matrix) const override;
  // Checks the "open" setting, the file and its header, sets the 1 x 1
  // placeholder size and starts the loader. Main thread.
  bool openVerifyInit(const wxString& name) override;
  // Uploads what the loader left, then hands out the picture's texture, or
  // the cache's default texture while there is none. Frame, clip and speed
  // are not read. Main thread, GL context current.
  void get_texture(uint32_t& frame_texture, const zvr_wptr<zvr_widget>& clip, int32_t speed) override;
  bool is_reloadable() const override;
  // Pending while the loader runs, failed when it ended without pixels.
  t_decode_state decode_state() const override;

  // Main thread: returns once the loader has ended (at once when none was
  // started). The loader's size, pixels and error text are settled then.
  void wait_for_loader();
  // Decoded pixels are waiting for their upload (uncompressed form) or are
  // kept for every upload (compressed form).
  bool holds_pixels() const;
  // The loader chose the DXT5 form; meaningful once pixels were delivered.
  bool is_compressed() const;

  // Pictures that may decode at the same time: the processor count, at least 1.
  static int32_t load_slot_count();
  // The load slots; exists while any picture does. Tests hold slots to keep
  // loaders queued.
  static wxSemaphore* load_semaphore();
  // "image_maxbytes_for_static_texture" under "/media/images/", read on first
  // use and kept for the run. Any thread.
  static int64_t static_texture_limit();
  // Tests: the next use reads the setting again.
  static void forget_static_texture_limit();

 private:
  // The loader thread: waits for a slot, loads once, gives the slot back.
  ExitCode Entry() override;
  // Decodes, shrinks and (when large) compresses the file; the pixel buffer
  // or null, with the reason appended to error_text. Loader thread.
  uint8_t* load();
  // Appends a load failure's reason to error_text. Loader thread.
  void fail(const wxString& reason);
  void free_pixels();
  // Whether the picture is shrunk to the edge limit, and the bound its
  // header is judged against for that. Any thread.
  bool shrinks() const;
  zvr_picture::t_bound load_bound() const;
  // The longest side a shrunk picture keeps. Any thread.
  uint32_t shrink_edge() const;
  // What decoding a picture of that header takes (its share of the decode budget).
  uint64_t decode_bytes(const zvr_picture::t_check& header) const;

  // ---- main thread only ----
  // The held texture (uncompressed form) or the last one-frame texture
  // (compressed form); 0 until the first upload.
  uint32_t texture = 0;
  bool loader_started = false;  // Run succeeded; the picture never starts another loader
  bool loader_joined = false;   // wait_for_loader has seen the loader end

  // ---- written on the main thread before the loader starts, then read-only ----
  std::string load_path;  // the file's full path as bytes, for FreeImage

  // ---- handed from the loader to the main thread ----
  // Owned by the picture. Written once by the loader (release) after the
  // buffer and `compressed` are complete; read (acquire) and, in the
  // uncompressed form, taken and freed by the main thread. BGRA bottom-up rows,
  // width x height x 4 bytes, or DXT5 blocks of the picture cropped to
  // multiples of 4.
  std::atomic<uint8_t*> pixels{nullptr};
  // The form of `pixels`: written by the loader before it publishes them.
  bool compressed = false;
  // ---- loader thread only ----
  // The failure was reported with its own code already (a refused size).
  bool failure_reported = false;
  // Set by the destructor: a loader still waiting for a slot gives up, one
  // that is decoding stops at its next step. Read by the loader.
  std::atomic<bool> stop_loading{false};
  // Set by the loader as it ends, after `pixels` (release); read by
  // decode_state (acquire).
  std::atomic<bool> loader_finished{false};
};

// Makes still pictures part of the program: fills media_kinds().still_picture.
// Main thread, before the media cache is created.
void install_still_picture_kind();
