#include "media/video_bridge.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <tinyxml.h>
#include <wx/filename.h>

#include "core/text_codec.h"
#include "core/xml_file_reading.h"
#include "media/media_kinds.h"

namespace {
constexpr const char* k_no_ipc = "cannot create ipc";

// A writer's rows come top first, as the video-matrix bridge's do; the
// texture takes them bottom first, so the picture stands upright on the
// display shader every medium shares. A frame shorter than the stream
// leaves the bottom rows as they were.
void upload_rows_upright(zvr_streamtexture& stream, const uint8_t* frame, int32_t frame_bytes) {
  const int32_t row_bytes = stream.get_width() * stream.get_bytes_per_pixel();
  if (row_bytes <= 0 || frame_bytes < row_bytes) return;
  const int32_t height = stream.get_buffer_size() / row_bytes;
  const int32_t rows = std::min(height, frame_bytes / row_bytes);
  uint8_t* target = stream.get_upload_memory();
  if (target)
    for (int32_t y = 0; y < rows; ++y)
      std::memcpy(target + static_cast<std::size_t>(height - 1 - y) * row_bytes,
                  frame + static_cast<std::size_t>(y) * row_bytes, static_cast<std::size_t>(row_bytes));
  stream.commit_upload();  // counts the frame as dropped when no memory came
}

}  // namespace

zvr_videobridge::~zvr_videobridge() { segment.reset(); }

int32_t zvr_videobridge::get_type() const { return media_kind::video_bridge; }

bool zvr_videobridge::openVerifyInit(const wxString& name) {
  set_filename(wxFileName(name));

  TiXmlDocument document;
  const std::string path = to_bytes(name);
  if (path.empty() || !zvr_load_xml_file(document, path)) return false;

  t_bridge_description description;
  wxString fault;
  if (!video_bridge::read_description(document, description, fault)) {
    error_text += fault;
    return false;
  }
  const std::string segment_name = description.segment_name();
  t_videobridge_header wanted =
      t_videobridge_header::for_segment(segment_name, static_cast<int32_t>(description.channels),
                                        static_cast<int32_t>(description.size_x),
                                        static_cast<int32_t>(description.size_y));

  auto opened = std::make_unique<t_segment>();
  // Create refuses a name that would leave the segment folder.
  if (!opened->memory.Create(segment_name, wanted.total_length()) || !opened->memory.try_lock()) {
    error_text += k_no_ipc;
    return false;
  }
  IPCMemory& memory = opened->memory;
  if (memory.existed_before()) {
    const t_videobridge_header found = t_videobridge_header::from_bytes(memory.data());
    if (!found.adoptable(memory.size())) {
      memory.unlock();
      error_text += k_no_ipc;
      return false;
    }
    // The writer's channels and sizes win over the description's.
    opened->header = found;
  } else {
    wanted.write_to(memory.data());
    opened->header = wanted;
  }
  memory.unlock();

  const t_videobridge_header& header = opened->header;
  if (!setDimensions(static_cast<uint32_t>(header.width()), static_cast<uint32_t>(header.height()), 1, 40.0f, false))
    return false;
  stream.setup(header.width(), header.height(), header.channels() == 4 ? zvr_streamtexture::flag_bgra : 0);
  segment = std::move(opened);
  return true;
}

void zvr_videobridge::get_texture(uint32_t& frame_texture, const zvr_wptr<zvr_widget>&, int32_t) {
  if (segment && segment->memory.try_lock()) {
    IPCMemory& memory = segment->memory;
    if (memory.intact()) {
      const int32_t frame_bytes = segment->header.total_length() - static_cast<int32_t>(video_bridge::header_length);
      upload_rows_upright(stream, memory.data() + video_bridge::header_length, frame_bytes);
    }
    memory.unlock();
  }
  frame_texture = stream;
}

void install_video_bridge_kind() {
  media_kinds().video_bridge = []() -> zvr_cached_media* { return new zvr_videobridge(); };
}
