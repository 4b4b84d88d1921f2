#include "media/video_bridge.h"

#include <algorithm>
#include <string>

#include <tinyxml.h>
#include <wx/filename.h>

#include "core/text_codec.h"
#include "core/xml_file_reading.h"
#include "media/media_kinds.h"

namespace {
constexpr const char* k_no_ipc = "cannot create ipc";
}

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
      const int32_t length = std::min(frame_bytes, stream.get_buffer_size());
      if (length > 0) stream.upload_data(memory.data() + video_bridge::header_length, length);
    }
    memory.unlock();
  }
  frame_texture = stream;
}

void install_video_bridge_kind() {
  media_kinds().video_bridge = []() -> zvr_cached_media* { return new zvr_videobridge(); };
}
