#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>

#include <wx/arrstr.h>
#include <wx/dir.h>
#include <wx/string.h>

#include "media/latest_frame_worker.h"
#include "media/pooled_media.h"

// The files of a numbered sequence around one of them (shot_0001.png,
// shot_0002.png, ...): the folder's files whose lower-cased path matches the
// name with its trailing digits as '?' wildcards, appended to `out` in the
// order met. Returns the number of trailing digits; 0 (and `out` untouched)
// for a name not ending in digits. Main thread.
int32_t collect_image_sequence(const wxString& name, wxArrayString& out);

// ask_compression_settings of the settings dialogs: checks the medium's cache
// chunks (recording the result with set_cache_complete) and may show the
// compression settings; `ok` false means the operator cancelled. Until that
// dialog exists an empty entry answers "go on" without asking, so nothing
// blocks a run without an operator. Main thread.
std::function<void(zvr_cached_media* medium, bool& ok, int32_t mode)>& compression_settings_asker();

// The folder walker behind collect_image_sequence: collects the files that
// match the pattern, never enters subfolders, and advances the load-progress
// lines every 400 files.
class zvr_traverser : public wxDirTraverser {
 public:
  // Progress of one traversal; main thread only.
  struct t_progress {
    int32_t file_counter = 1;
    float step = 0.0f;  // 1 / files in the folder
    float done = 0.0f;
  };
  static t_progress& progress();

  zvr_traverser(wxArrayString* files, const wxString& pattern);
  ~zvr_traverser() override;

  wxDirTraverseResult OnFile(const wxString& path) override;
  wxDirTraverseResult OnDir(const wxString& path) override;

  wxArrayString* const files;  // not owned
  const wxString pattern;      // wildcard pattern, lower case
};

// A numbered picture sequence played as a movie: frame n is the n-th file in
// the order of the running number, 25 frames per second unless the
// compression settings choose another rate. Frames are decoded on demand
// into frame slots (on the main thread for drawing, by the folder's own
// thread for frames too large for the frame, and on the cache writer's
// thread for compressing) and are never decoded once the cache is complete.
// Every picture of another size than the first is scaled to the first's size.
class zvr_cachedpicturefolder : public zvr_pooledmedia {
 public:
  zvr_cachedpicturefolder();
  ~zvr_cachedpicturefolder() override;

  int32_t get_type() const override;  // 1
  // Builds the frame list from the sequence around `name`, the chunk times,
  // and the size from the first picture's header; a size whose decode
  // alone would take more than all picture decodes may is refused (ME016).
  // Main thread.
  bool openVerifyInit(const wxString& name) override;
  // Decodes one frame into its slot unless it holds one already; a picture
  // that cannot be decoded leaves the slot empty (reported once). Main thread
  // and the cache writer's thread; on the main thread a large frame is
  // decoded by the folder's own thread and its slot stays empty meanwhile.
  // The look-ahead is not read.
  void loadFrame(int32_t frame, int32_t lookahead) override;
  // The frame decoded when needed, then the pooled upload. The speed is not
  // passed on. Main thread, GL current.
  void get_texture(uint32_t& frame_texture, const zvr_wptr<zvr_widget>& clip, int32_t speed) override;
  bool supports_slow_motion() const override;
  // Every picture is uploaded as it is: identity.
  bool direct_texture_matrix(std::array<float, 16>& matrix) const override;
  // Seconds since the epoch of the newest file of the frame's chunk of 50, 0 when none is known.
  int64_t get_chunk_time(int32_t first_frame) override;

  // Serialises the FreeImage work of every picture folder.
  static std::recursive_mutex& decoding_mutex();

  // Written by openVerifyInit before other threads use the medium, then read-only.
  wxArrayString files;
  std::map<int32_t, int64_t> chunk_times;

 private:
  // Decodes the slot's frame unless it holds one; `off_frame`: the caller
  // may wait for a large decode, which the frame thread hands to
  // large_frames_ instead. `stop` ends a wait for the decode budget.
  void load_frame(zvr_cachedmediaframe& slot, bool off_frame, const std::atomic<bool>& stop);
  void load_large_frame(int32_t frame, const std::atomic<bool>& stop);
  void report_once(std::set<int32_t>& reported, int32_t frame, const wxString& message, bool error);

  // Frames already reported as rescaled or not decodable; under decoding_mutex().
  std::set<int32_t> reported_rescaled;
  std::set<int32_t> reported_undecodable;
  // Last: it works on the members above and is joined before they go.
  t_latest_frame_worker large_frames_;
};

// Makes picture folders part of the program: fills media_kinds().picture_folder
// and media_kinds().collect_image_sequence. Main thread, before the media cache is created.
void install_picture_folder_kind();
