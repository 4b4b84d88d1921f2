#pragma once
#include <memory>

#include "media/audio_server_calls.h"

namespace zvr_platform {
class jack_watch;
}

// PortAudio initialised for as long as this lives, with the thread that makes
// the calls into it that wait for a sound server (calls()). Ending it is the
// last call into the library, made on that thread with a bounded wait:
// skipped when the JACK server its JACK host connected to went away, since
// the library's JACK host then fails an assertion (and ends the process)
// while it takes its client down. Main thread.
class zvr_audiolibrary {
 public:
  zvr_audiolibrary();
  ~zvr_audiolibrary();
  zvr_audiolibrary(const zvr_audiolibrary&) = delete;
  zvr_audiolibrary& operator=(const zvr_audiolibrary&) = delete;

  bool initialised() const { return initialised_; }
  // The library's JACK host is connected to a server that has gone away
  // since (or could not be watched: it was gone at once): its streams must
  // not be stopped or closed either (those calls block for ever). Any thread.
  bool jack_server_gone() const;
  // A stream was left open because stopping it would have blocked (its
  // device stopped serving): ending the library would close it and block
  // the same way, so the library is left as it is. Main thread.
  void keep_for_left_stream() { stream_left_ = true; }
  // Set up only when the library's JACK host found a server; may be unconnected.
  zvr_platform::jack_watch* watch() const { return watch_.get(); }
  // Where stream calls that may wait for the server run.
  zvr_audio_server_calls& calls() { return *calls_; }

 private:
  bool initialised_ = false;
  bool stream_left_ = false;
  // Shared with the ending call, which closes the watch's client on the calls' thread.
  std::shared_ptr<zvr_platform::jack_watch> watch_;
  std::unique_ptr<zvr_audio_server_calls> calls_;
};
