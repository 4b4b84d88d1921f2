/*
 * Helps encoder tests make clips, read cache files and compare stored frames with a reference. The
 * reference comes from an ffmpeg process that pipes raw frames one after another, while stored
 * frames come back through the main program's chunk reader and its global cache. Stored pictures
 * have the bottom row first and piped ones the top row first, so psnr_rgb mirrors the rows.
 */
#include "encoder_test_support.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include <wx/filename.h>

#include "media/cache_reader.h"
#include "media/frame_slot.h"
#include "media/globalmediacache.h"
#include "media/memcachefile.h"
#include "test_environment.h"

namespace zvrse_test {

namespace fs = std::filesystem;

std::string fresh_folder(const std::string& name) {
  const std::string dir = zvr_test::scratch_directory() + "encoder/" + name + "/";
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

bool make_clip(const std::string& path, int width, int height, int frames, int rate) {
  return run("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=" + std::to_string(width) + "x" +
             std::to_string(height) + ":rate=" + std::to_string(rate) + " -frames:v " + std::to_string(frames) +
             " -c:v mpeg4 -q:v 4 -pix_fmt yuv420p '" + path + "'");
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Byte at + k is shifted by 8 * k, so the hex bytes 10 27 00 00 give 0x2710, or 10000. A file too
// short makes at() throw std::out_of_range.
int32_t le32(const std::vector<uint8_t>& bytes, std::size_t at) {
  uint32_t v = 0;
  for (std::size_t k = 0; k < 4; ++k) v |= static_cast<uint32_t>(bytes.at(at + k)) << (8 * k);
  return static_cast<int32_t>(v);
}

ffmpeg_frames::ffmpeg_frames(const std::string& movie, int width, int height)
    : frame_bytes_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
  pipe_ = popen(("ffmpeg -nostdin -loglevel error -i '" + movie + "' -sws_flags bicubic -f rawvideo -pix_fmt bgra - 2>/dev/null")
                    .c_str(),
                "r");
}

ffmpeg_frames::~ffmpeg_frames() {
  if (pipe_) pclose(pipe_);
}

bool ffmpeg_frames::next(std::vector<uint8_t>& bgra) {
  if (!pipe_) return false;
  bgra.resize(frame_bytes_);
  // A short count means the stream ended before a whole frame, 12288 bytes for 64 x 48.
  return std::fread(bgra.data(), 1, frame_bytes_, pipe_) == frame_bytes_;
}

chunk_medium::chunk_medium(uint32_t width, uint32_t height, uint32_t frames, const std::string& folder) {
  setDimensions(width, height, frames, 40.0f, true);
  cache_folder = wxFileName::DirName(wxString::FromUTF8(folder));
}

chunk_medium::~chunk_medium() {
  // The global cache finds entries by this object's address, so they must go before the address
  // can be reused.
  unload_cache_chunks_of(this);
  std::lock_guard<std::recursive_mutex> lock(zvr_globalmediacache::load_request_mutex());
  zvr_globalmediacache::load_protos_of(this).clear();
}

bool chunk_medium::frame(int32_t index, std::vector<uint8_t>& bytes) {
  {
    std::lock_guard<std::recursive_mutex> lock(chunk_index_mutex());
    const auto medium = chunk_index().find(this);
    // A chunk is keyed by its first frame: 119 / 50 * 50 is 100.
    const bool loaded = medium != chunk_index().end() && medium->second.count(index / 50 * 50) != 0;
    if (!loaded && !zvr_readcache(this, index)) return false;
  }
  zvr_cachedmediaframe* slot = get_frame(index);
  return slot && slot->unpack(bytes.data(), bytes.size());
}

double psnr_rgb(const std::vector<uint8_t>& rgba, const std::vector<uint8_t>& bgra, int width, int height) {
  double sum = 0.0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* a = rgba.data() + static_cast<std::size_t>(height - 1 - y) * width * 4;
    const uint8_t* b = bgra.data() + static_cast<std::size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x, a += 4, b += 4)
      for (int c = 0; c < 3; ++c) {
        // c counts R, G, B, which lie at bytes 2, 1, 0 in bgra; alpha is left out.
        const double d = static_cast<double>(a[c]) - static_cast<double>(b[2 - c]);
        sum += d * d;
      }
  }
  const double mse = sum / (static_cast<double>(width) * height * 3);
  // Equal pictures would divide by zero, so they score a fixed 99. A difference of 1 in every
  // colour byte gives an mse of 1 and about 48.1 dB.
  return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace zvrse_test
