#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "media/cached_media.h"

namespace zvrse_test {

// The scratch folder's own subfolder for a test (made empty; ends with '/').
std::string fresh_folder(const std::string& name);
// Runs a shell command; true when it exited 0.
bool run(const std::string& command);
// A testsrc2 movie made by ffmpeg into the folder (the file name as given).
bool make_clip(const std::string& path, int width, int height, int frames, int rate = 25);
std::vector<uint8_t> read_file(const std::string& path);
int32_t le32(const std::vector<uint8_t>& bytes, std::size_t at);

// The movie's frames as ffmpeg decodes them: B, G, R, A, top row first.
class ffmpeg_frames {
 public:
  ffmpeg_frames(const std::string& movie, int width, int height);
  ~ffmpeg_frames();
  ffmpeg_frames(const ffmpeg_frames&) = delete;
  ffmpeg_frames& operator=(const ffmpeg_frames&) = delete;
  // The next frame; false at the end.
  bool next(std::vector<uint8_t>& bgra);

 private:
  std::FILE* pipe_ = nullptr;
  std::size_t frame_bytes_;
};

// A medium the main program's chunk reader fills from a cache folder.
class chunk_medium : public zvr_cached_media {
 public:
  chunk_medium(uint32_t width, uint32_t height, uint32_t frames, const std::string& folder);
  ~chunk_medium() override;
  int32_t get_type() const override { return 0; }
  bool openVerifyInit(const wxString&) override { return true; }
  void get_texture(uint32_t& texture, const zvr_wptr<zvr_widget>&, int32_t) override { texture = 0; }
  int64_t get_chunk_time(int32_t) override { return 0; }
  // Loads the chunk of a frame with zvr_readcache and unpacks the frame into
  // `bytes` (its size decides how much); false when either fails.
  bool frame(int32_t index, std::vector<uint8_t>& bytes);
};

// Peak signal to noise ratio over the R, G, B bytes of two pictures: `rgba`
// in R, G, B, A bottom row first, `bgra` in B, G, R, A top row first.
double psnr_rgb(const std::vector<uint8_t>& rgba_bottom_first, const std::vector<uint8_t>& bgra_top_first,
                int width, int height);

}  // namespace zvrse_test
