#pragma once
#include <cstdint>
#include <mutex>

#include <wx/event.h>
#include <wx/string.h>
#include <wx/thread.h>

#include "standalone_encoder/compression_task.h"

// The job thread: while the run flag is set it takes the first Waiting job,
// encodes it with compress_video and reports to the window through posted
// events. Joinable; the window makes it, starts it at the lowest priority and
// deletes it (the toolkit's Delete, then the object) when it closes.
class zvrse_compressthread : public wxThread {
 public:
  // `window` receives the events (may be null: nothing is posted); `state`
  // is the window's shared job state. Neither is owned; both outlive the thread.
  zvrse_compressthread(wxEvtHandler* window, zvrse_job_state& state);

  // Encodes one job (its state: Error at once, Ready only on success) and
  // returns "No error" or the failure's text. Called by Entry on the job
  // thread; tests may call it on their own thread.
  wxString compress_video(compressiontask& job);
  // While fewer workers of the batch run than there are processors.
  bool can_start_worker();

  // Frame workers of the batch started and not yet collected: written by
  // compress_video (job thread), under inflight_mutex.
  int32_t inflight = 0;
  std::recursive_mutex inflight_mutex;
  wxEvtHandler* const frame;  // the window; events are posted, never sent

  // The cancel check of compress_video: deletion requested (asked on the job
  // thread itself) or the run flag clear.
  bool cancel_requested();
  // Posts a copy of the event to the window.
  void post(const wxCommandEvent& event);

 protected:
  ExitCode Entry() override;

 private:
  // One pass of the job loop while running.
  void run_next_job(const wxCommandEvent& jobs_changed, const wxCommandEvent& job_error,
                    const wxCommandEvent& all_done);

  zvrse_job_state& state_;
};

// The result texts of compress_video.
namespace zvrse_result {
inline constexpr const char* no_error = "No error";
inline constexpr const char* freeimage_open = "FreeImage open error";
inline constexpr const char* ffmpeg_open = "FFMPeg open error: ";
inline constexpr const char* size_rule =
    "Compressed media must be multiple of four in width and height.\nUse 'Lossless' or rescale media.";
inline constexpr const char* no_cachepath = "Cannot get cachepath.\nPlease set cache path.";
inline constexpr const char* cancel_prerun = "User canceled first decoding loop";
inline constexpr const char* frame_rate = "Detected video framerate above 100 FPS / suspect damaged video";
inline constexpr const char* cancel_encoding = "User canceled second encoding loop";
inline constexpr const char* cannot_create = "Cannot create cache files";
inline constexpr const char* cannot_write = "Cannot write cache files";
inline constexpr const char* cannot_write_videoinfo = "Cannot write video info file";
inline constexpr const char* freeimage_frame = "FreeImage opening error";
inline constexpr const char* ffmpeg_decoding = "FFMPeg decoding error: ";
inline constexpr const char* no_frames = "No frames in source";
inline constexpr const char* severe = "severe error during encoding";
}  // namespace zvrse_result
