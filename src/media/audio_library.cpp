#include "media/audio_library.h"

#include <portaudio.h>

#include "platform/jack_watch.h"

zvr_audiolibrary::zvr_audiolibrary() {
  initialised_ = Pa_Initialize() == paNoError;
  // The JACK host exists only when it reached a server at initialisation.
  if (initialised_ && Pa_HostApiTypeIdToHostApiIndex(paJACK) >= 0) {
    watch_ = std::make_unique<zvr_platform::jack_watch>();
  }
}

zvr_audiolibrary::~zvr_audiolibrary() {
  if (initialised_ && !stream_left_ && !jack_server_gone()) Pa_Terminate();
}

bool zvr_audiolibrary::jack_server_gone() const {
  return watch_ && (!watch_->connected() || watch_->server_gone());
}
