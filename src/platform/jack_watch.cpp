/*
 * Holds a JACK client whose shutdown callback sets a flag and then tells the listener, if one is
 * set.
 */
#include "platform/jack_watch.h"

#include <jack/jack.h>

namespace zvr_platform {

jack_watch::jack_watch() {
  jack_status_t status{};
  jack_client_t* client =
      jack_client_open("zvr-server-watch", static_cast<jack_options_t>(JackNoStartServer), &status);
  if (!client) return;
  jack_on_shutdown(client, &jack_watch::on_shutdown, this);
  client_ = client;
}

jack_watch::~jack_watch() {
  // Waits for a listener call in progress, as on_shutdown holds the same mutex throughout it.
  set_listener(nullptr, nullptr);
  // A client whose server went away has nothing left to tell it.
  if (client_ && !gone_.load()) jack_client_close(static_cast<jack_client_t*>(client_));
}

void jack_watch::set_listener(gone_listener listener, void* context) {
  const std::lock_guard<std::mutex> hold(listener_mutex_);
  listener_ = listener;
  listener_context_ = context;
}

void jack_watch::on_shutdown(void* watch) {
  auto* self = static_cast<jack_watch*>(watch);
  // Set before the listener runs, so server_gone() is already true inside it.
  self->gone_.store(true);
  const std::lock_guard<std::mutex> hold(self->listener_mutex_);
  if (self->listener_) self->listener_(self->listener_context_);
}

}  // namespace zvr_platform
