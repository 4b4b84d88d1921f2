#include "media/audio_library.h"

#include <portaudio.h>

#include "platform/jack_watch.h"

namespace {
// How long the quit waits for the library to end against a server that
// still answers; a held one is not waited for once a stream had to be left.
constexpr std::chrono::milliseconds k_end_wait{3000};
}  // namespace

zvr_audiolibrary::zvr_audiolibrary() : calls_(std::make_unique<zvr_audio_server_calls>()) {
  initialised_ = Pa_Initialize() == paNoError;
  // The JACK host exists only when it reached a server at initialisation.
  if (initialised_ && Pa_HostApiTypeIdToHostApiIndex(paJACK) >= 0) {
    watch_ = std::make_shared<zvr_platform::jack_watch>();
  }
}

zvr_audiolibrary::~zvr_audiolibrary() {
  const bool terminate = initialised_ && !stream_left_ && !jack_server_gone();
  // Both end on the calls' thread: closing the watch's client waits for its
  // server as much as ending the library does.
  calls_->run(
      [terminate, watch = std::move(watch_)]() mutable {
        if (terminate) Pa_Terminate();
        watch.reset();
      },
      std::chrono::milliseconds(0));
  zvr_audio_server_calls::end_or_keep_for_process(std::move(calls_),
                                                  stream_left_ ? std::chrono::milliseconds(0) : k_end_wait);
}

bool zvr_audiolibrary::jack_server_gone() const {
  return watch_ && (!watch_->connected() || watch_->server_gone());
}
