// Frame-cache chunk files as the cache reader meets them: the header's
// decoding and rules, the walk over the frame records, and the whole read
// into a medium's frame slots in both modes, then every loaded frame unpacked.
// Input: a choice byte (bit 0 mapped, bit 1 the chunk asked for is the
// medium's last), the medium's frame count - 1, then the file.
//   The walk hands out only records that lie wholly in the file, in frame
//   order, at most 50 and never past the medium; a refused or incomplete
//   walk hands out none; nothing is read past the file (it ends at an
//   inaccessible page) and nothing undefined happens.
#include <cstdint>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/heapmanager.h"
#include "core/singleton.h"
#include "fuzz_check.h"
#include "fuzz_environment.h"
#include "guarded_bytes.h"
#include "media/cache_reader.h"
#include "media/cached_media.h"
#include "media/chunk_file.h"
#include "media/frame_slot.h"
#include "media/memcachefile.h"

namespace {

class fuzz_medium : public zvr_cached_media {
 public:
  fuzz_medium(uint32_t frames, const std::string& folder) {
    setDimensions(8, 8, frames, 40.0f, true);
    cache_folder = wxFileName::DirName(wxString::FromUTF8(folder));
  }
  int32_t get_type() const override { return 0; }
  bool openVerifyInit(const wxString&) override { return true; }
  void get_texture(uint32_t& texture, const zvr_wptr<zvr_widget>&, int32_t) override { texture = 0; }
};

struct t_file_view {
  const zvr_fuzz::guarded_bytes* bytes;
  static bool read(void* context, int64_t offset, int32_t& next) {
    const auto* file = static_cast<t_file_view*>(context)->bytes;
    if (offset < 0 || offset + 4 > static_cast<int64_t>(file->size())) return false;
    const uint8_t* p = file->data() + offset;
    next = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    return true;
  }
};

void check_walk(const t_chunk_walk& walk, const t_cacheheader& header, int32_t first, int32_t frames,
                int64_t size, bool mapped) {
  ZVR_FUZZ_CHECK(walk.offsets.size() == walk.frames.size() && walk.lengths.size() == walk.frames.size());
  if (walk.outcome != t_chunk_walk::ok) {
    ZVR_FUZZ_CHECK(walk.frames.empty() && walk.bytes == 0);
    if (walk.outcome == t_chunk_walk::incomplete) ZVR_FUZZ_CHECK(mapped && walk.missing > 0);
    return;
  }
  ZVR_FUZZ_CHECK(walk.frames.size() <= static_cast<std::size_t>(k_chunk_frames));
  int64_t bytes = 0;
  int64_t end = header.first_record;
  for (std::size_t i = 0; i < walk.frames.size(); ++i) {
    ZVR_FUZZ_CHECK(walk.frames[i] == first + static_cast<int32_t>(i) && walk.frames[i] < frames);
    ZVR_FUZZ_CHECK(walk.lengths[i] > 0);
    ZVR_FUZZ_CHECK(walk.offsets[i] == end + 4);
    end = static_cast<int64_t>(walk.offsets[i]) + walk.lengths[i];
    ZVR_FUZZ_CHECK(end <= size);
    bytes += walk.lengths[i];
  }
  ZVR_FUZZ_CHECK(bytes == walk.bytes);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("chunk_file", zvr_fuzz::t_toolkit::base);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool mapped = data[0] & 1;
  const auto frames = static_cast<int32_t>(data[1]) + 1;
  const int32_t asked = (data[0] & 2) ? frames - 1 : 0;
  const int32_t first = chunk_first_frame(asked);
  const zvr_fuzz::guarded_bytes file(data + 2, size - 2);
  const auto file_size = static_cast<int64_t>(file.size());

  t_cacheheader header;
  if (decode_cache_header(file.data(), file.size(), header)) {
    // The reserved bytes are not kept: the fields round-trip.
    t_cacheheader again;
    const std::vector<uint8_t> encoded = encode_cache_header(header);
    ZVR_FUZZ_CHECK(decode_cache_header(encoded.data(), encoded.size(), again));
    ZVR_FUZZ_CHECK(encode_cache_header(again) == encoded);
    if (cache_header_acceptable(header)) {
      t_file_view view{&file};
      for (const bool mode : {false, true}) {
        const t_chunk_walk walk =
            walk_cache_records(header, first, frames, file_size, mode, &t_file_view::read, &view);
        check_walk(walk, header, first, frames, file_size, mode);
      }
    }
  }

  // The whole read, through the file system.
  SingletonAccessor<zvr_heapmanager> heap;
  {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_int("/performance/", "checkbox_optimize_ssd", mapped ? 1 : 0);
  }
  const std::string folder = zvr_test::scratch_directory() + "chunks/";
  wxFileName::Mkdir(wxString::FromUTF8(folder), 0777, wxPATH_MKDIR_FULL);
  wxFileName chunk = wxFileName::DirName(wxString::FromUTF8(folder));
  make_cache_chunk_name(chunk, first);
  if (!zvr_fuzz::write_file(std::string(chunk.GetFullPath().utf8_str()), file.data(), file.size()))
    zvr_fuzz::fail("cannot write the chunk");
  fuzz_medium medium(static_cast<uint32_t>(frames), folder);
  if (zvr_readcache(&medium, asked)) {
    const int64_t frame_bytes = medium.is_lossless() ? int64_t{8 * 8 * 4} : medium.dxt_frame_size.load();
    zvr_fuzz::guarded_bytes destination(static_cast<std::size_t>(frame_bytes), 0);
    for (int32_t f = first; f < frames && f < first + k_chunk_frames; ++f)
      medium.get_frame(f)->unpack(destination.data(), destination.size());
  }
  ZVR_FUZZ_CHECK(cache_readlock_path() == "noreadlockedfile");
  return 0;
}
