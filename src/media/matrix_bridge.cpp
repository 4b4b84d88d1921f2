/*
 * Opens one slot of a shared-memory video bridge and shows its frames through a streaming texture.
 * Opening reads the slot's size from the control segment under that segment's lock, refuses sizes
 * that are no frame, then opens the slot's own data segment and sets up the texture. Each later
 * fetch takes the data segment's lock if it is free and uploads when the serial has changed. The
 * size is read only at opening, so frame_bytes and the texture setup stay as they were then.
 */
#include "media/matrix_bridge.h"

#include <utility>

#include <wx/filename.h>

#include "core/logging.h"
#include "media/media_kinds.h"

namespace {
constexpr const char* k_lost = "jitter bridge: connection lost please restart jitter & zvr";
constexpr const char* k_no_video = "jitter bridge: jitter must send video data before connect";
}  // namespace

zvr_mediaclassjitter::zvr_mediaclassjitter(std::string control_name) : control(std::move(control_name)) {}

// Members are destroyed in reverse order of declaration, which would end the texture before the
// segment; the explicit reset puts the segment first.
zvr_mediaclassjitter::~zvr_mediaclassjitter() { data.reset(); }

int32_t zvr_mediaclassjitter::get_type() const { return media_kind::video_matrix_bridge; }

wxString zvr_mediaclassjitter::get_display_shader() const { return "sys_jitter"; }

bool zvr_mediaclassjitter::openVerifyInit(const wxString& name) {
  long index = -1;
  if (!name.ToLong(&index)) index = -1;  // no number is no slot
  set_filename(wxFileName(wxString::Format("Jitter %ld", index + 1)));
  bridge_index = static_cast<int32_t>(index);
  // Tests the long, not bridge_index: with a 64-bit long, 4294967296 would be cast to 0 and pass
  // as a slot.
  if (index < 0 || index >= matrix_bridge::slot_count) {
    log_error("jitter bridge: jitter bridge index is too high");
    return false;
  }

  const std::string folder = zvr_platform::bridge_folder();
  if (folder.empty()) {
    log_error(zvr_platform::describe(zvr_platform::segment_fault::folder, "for " + control));
    return false;
  }
  using opening = zvr_platform::shared_segment::opening;
  int32_t frame_width = 0;
  int32_t frame_height = 0;
  {
    // The writer makes the segments; this side only ever opens them.
    zvr_platform::shared_segment table;
    const zvr_platform::segment_fault fault =
        table.open(folder, control, static_cast<std::size_t>(matrix_bridge::control_length), opening::existing_only);
    if (fault == zvr_platform::segment_fault::missing) {
      log_error("jitter bridge: jitter must be started before zorvander");
      return false;
    }
    if (fault != zvr_platform::segment_fault::none) {
      log_error(zvr_platform::describe(fault, table.file_path()));
      return false;
    }
    if (!table.try_lock()) {
      log_error(k_lost);
      return false;
    }
    // Both sides are read under one lock so that they belong together. For slot 2 the width is at
    // 4 + 2 * 268 + 260 = 800 and the height at 804.
    frame_width = matrix_bridge::read_int32(table.data() + matrix_bridge::width_offset(bridge_index));
    frame_height = matrix_bridge::read_int32(table.data() + matrix_bridge::height_offset(bridge_index));
    table.unlock();
  }
  // The busy marker is a matrix being taken or one the writer refused.
  if (frame_width == 0 || frame_height == 0 ||
      (frame_width == matrix_bridge::busy_width && frame_height == matrix_bridge::busy_height)) {
    log_error(k_no_video);
    return false;
  }
  // A table that claims more than a data segment carries is not the writer's.
  if (frame_width < 0 || frame_height < 0 || frame_width > matrix_bridge::max_side ||
      frame_height > matrix_bridge::max_side) {
    log_error(k_lost);
    return false;
  }

  auto segment = std::make_unique<zvr_platform::shared_segment>();
  const zvr_platform::segment_fault fault = segment->open(folder, control + std::to_string(bridge_index),
                                                          static_cast<std::size_t>(matrix_bridge::data_length),
                                                          opening::existing_only);
  if (fault != zvr_platform::segment_fault::none) {
    log_error(zvr_platform::describe(fault, segment->file_path()));
    return false;
  }
  // 640 x 480 gives 1228800 bytes. The largest accepted frame, 1023 x 1023, gives 4186116, which
  // still fits data_length and the int32_t cast at upload.
  frame_bytes = static_cast<std::size_t>(frame_width) * static_cast<std::size_t>(frame_height) * 4;
  if (frame_bytes > segment->size()) return false;
  data = std::move(segment);

  if (!setDimensions(static_cast<uint32_t>(frame_width), static_cast<uint32_t>(frame_height), 1, 40.0f, false))
    return false;
  stream.setup(frame_width, frame_height, zvr_streamtexture::flag_bgra);
  return true;
}

void zvr_mediaclassjitter::get_texture(uint32_t& frame_texture, const zvr_wptr<zvr_widget>&, int32_t) {
  // Never waits for the writer: when the lock is taken, the texture keeps its last upload and the
  // next fetch tries again.
  if (data && data->try_lock()) {
    const uint32_t serial = data->serial();
    // shown_any is needed because a first serial of 0 would equal the initial shown_serial and the
    // frame would be skipped.
    if (!shown_any || serial != shown_serial) {
      stream.upload_data(data->data(), static_cast<int32_t>(frame_bytes));
      shown_any = true;
      shown_serial = serial;
    }
    data->unlock();
  }
  frame_texture = stream;
}

void install_matrix_bridge_kind() {
  media_kinds().video_matrix_bridge = []() -> zvr_cached_media* { return new zvr_mediaclassjitter(); };
}
