// Frames as the frame cache keeps them: packed frames of a chunk file,
// unpacked into the caller's buffer (slice streams or LZF by the medium's
// kind), and own copies. Input: a choice byte (format, slice packing, chunk
// or own copy), the destination length (2 bytes), the frame's offset in the
// file (2 bytes), then the file.
//   Nothing is written past the destination (it ends at an inaccessible
//   page) and nothing read past the frame's bytes; nothing undefined happens.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "core/heapmanager.h"
#include "core/singleton.h"
#include "fuzz_check.h"
#include "fuzz_environment.h"
#include "input_choice.h"
#include "guarded_bytes.h"
#include "media/cached_media.h"
#include "media/frame_format.h"
#include "media/frame_slot.h"
#include "media/memcachefile.h"

namespace {

constexpr t_frameformat k_formats[] = {frameformat_raw_sliced, frameformat_raw_lzf,     frameformat_dxt5,
                                       frameformat_dxt1,       frameformat_dxt5_sliced, frameformat_rgb,
                                       frameformat_bgra,       frameformat_none};

class fuzz_medium : public zvr_cached_media {
 public:
  int32_t get_type() const override { return 0; }
  bool openVerifyInit(const wxString&) override { return true; }
  void get_texture(uint32_t& texture, const zvr_wptr<zvr_widget>&, int32_t) override { texture = 0; }
};

// The frame as a reference into a chunk over the file, its window mapped on demand.
void unpack_from_chunk(fuzz_medium& medium, const std::string& path, int64_t file_size, int32_t offset,
                       int32_t length, t_frameformat format, zvr_fuzz::guarded_bytes& destination) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) zvr_fuzz::fail("cannot open " + path);
  auto* chunk = new zvr_memcachefile;  // the chunk index owns it once entered
  chunk->owner = &medium;
  chunk->file.descriptor = fd;
  chunk->file_size = file_size;
  chunk->data_offsets.push_back(offset);
  chunk->data_lengths.push_back(length);
  chunk->frame_indices.push_back(0);
  medium.get_frame(0)->setDataByPointer(chunk, offset, length, format);
  chunk->enter_chunk_index();
  medium.get_frame(0)->unpack(destination.data(), destination.size());
  unload_cache_chunks_of(&medium);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("frame_slot", zvr_fuzz::t_toolkit::base);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  SingletonAccessor<zvr_heapmanager> heap;
  const t_frameformat format = zvr_fuzz::pick(k_formats, data[0]);
  const bool sliced = (data[0] >> 3) & 1;
  const bool from_chunk = (data[0] >> 4) & 1;
  const std::size_t destination_length = static_cast<std::size_t>(data[1]) | static_cast<std::size_t>(data[2])
                                                                                 << 8;
  const uint8_t* file = data + 5;
  const std::size_t file_size = size - 5;
  const std::size_t offset =
      file_size == 0
          ? 0
          : (static_cast<std::size_t>(data[3]) | static_cast<std::size_t>(data[4]) << 8) % file_size;
  const auto length = static_cast<int32_t>(file_size - offset);

  fuzz_medium medium;
  medium.setDimensions(4, 4, 1, 40.0f, true);
  medium.set_slice_packed(sliced);
  zvr_fuzz::guarded_bytes destination(destination_length, 0);
  if (from_chunk) {
    const std::string path = zvr_test::scratch_directory() + "chunk";
    if (!zvr_fuzz::write_file(path, file, file_size)) zvr_fuzz::fail("cannot write " + path);
    unpack_from_chunk(medium, path, static_cast<int64_t>(file_size), static_cast<int32_t>(offset), length,
                      format, destination);
  } else {
    const zvr_fuzz::guarded_bytes frame(file + offset, static_cast<std::size_t>(length));
    zvr_cachedmediaframe* slot = medium.get_frame(0);
    slot->setData(frame.data(), length, format);
    slot->unpack(destination.data(), destination.size());
    slot->setData(nullptr, 0, frameformat_none);
  }
  return 0;
}
