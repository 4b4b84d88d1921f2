#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include <wx/thread.h>

#include "media/globalmediacache.h"

class zvr_clip;

// The thread that loads frame-cache chunks ahead of playback: every pass it
// asks the registered clips of each cached medium which chunks they will
// need soon and reads those whose first frame's slot holds no packed data.
// One for the program, started with the media cache and stopped before it
// deletes its media.
class zvr_queueingcacheloader : public wxThread {
 public:
  zvr_queueingcacheloader();
  // Asks the thread to end and waits for it.
  ~zvr_queueingcacheloader() override;
  zvr_queueingcacheloader(const zvr_queueingcacheloader&) = delete;
  zvr_queueingcacheloader& operator=(const zvr_queueingcacheloader&) = delete;

  // Creates and runs the thread at priority 20; false when it could not start.
  bool start();
  void stop();

 protected:
  ExitCode Entry() override;

 private:
  // One medium's pass: ask its clips, then read what they asked for.
  void serve(zvr_cached_media* medium);

  // Loader thread only: the media cache's map as copied at the start of a
  // pass, and the frames the clips asked for.
  zvr_globalmediacache::t_media_map media_;
  std::vector<int32_t> requested_;
};

// How a clip tells the loader which chunks it will need: appends frame
// indices to the list (look-ahead -1: the setting) and returns whether it
// did. Clips are not part of this program yet; while none is set a clip asks
// for nothing. Any thread; the loader's pass uses the one set when it began.
using t_clip_chunk_collector = std::function<bool(zvr_clip* clip, std::vector<int32_t>& frames, int32_t lookahead)>;
void set_clip_chunk_collector(t_clip_chunk_collector collector);
// Asks the installed collector; false (nothing appended) while none is set.
bool collect_clip_chunks(zvr_clip* clip, std::vector<int32_t>& frames, int32_t lookahead);

// Fills the media cache's start_cache_loader and stop_cache_loader hooks
// with the program's one loader. Main thread.
void install_cache_loader();
// The program's loader, none while it is not started.
zvr_queueingcacheloader* cache_loader();
