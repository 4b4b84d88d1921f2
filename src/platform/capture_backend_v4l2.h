#pragma once
#include <memory>
#include <string>

#include "platform/capture_backend.h"

namespace zvr_platform {

// The system's cameras and capture cards through V4L2: the character devices
// video<N> of the folder that can capture and stream, named by their card
// text. Sessions negotiate a pixel format the converter knows (in the
// driver's order of preference), stream through memory-mapped buffers on a
// thread of their own and hand on A, R, G, B pictures.
std::unique_ptr<capture_backend> make_v4l2_capture_backend(const std::string& device_folder = "/dev");

}  // namespace zvr_platform
