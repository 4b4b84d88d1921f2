#pragma once
#include <memory>

#include "platform/capture_backend.h"

namespace zvr_platform {

// The video sources of the PipeWire graph that programs publish (this
// program's own output publisher among them; cameras, which have a device,
// are left to the capture devices), as capture devices named
// application + "/" + node name. A session links itself to its source, so
// it needs no session manager, and hands on each picture as A, R, G, B
// bytes on PipeWire's loop thread while it runs.
std::shared_ptr<capture_backend> make_pipewire_capture_backend();

}  // namespace zvr_platform
