#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "media/movie_reader.h"

// A movie as the encoding procedure reads it: the main program's movie
// reader, with every picture turned into B, G, R, A bytes, top row first,
// rows without padding. Job thread only.
class zvrse_movie_source {
 public:
  // The path in the C library's multibyte encoding; nothing opened yet.
  explicit zvrse_movie_source(const std::string& file_name);

  // 0 on success, else a reader code (error_text tells it).
  int32_t open();
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  double frame_rate() const;
  // Known once the first frame was read.
  int64_t duration_ms() const;
  int64_t bit_rate_kbits() const;

  // 0 when a frame was read, end_of_stream at the end, another code on an error.
  int32_t next_frame();
  static constexpr int32_t end_of_stream = rs_end_of_input;
  // Seconds of the last frame read.
  double frame_time() const;

  // Back to the start: the next read returns the first frame again.
  int32_t rewind();
  // The last frame read as width × height × 4 bytes; null when it could not
  // be converted.
  const uint8_t* picture();
  void close();

  static wxString error_text(int32_t code);

  // Tests only: asked before every read with the number of opens (rewinds
  // count) and of reads since the last open; a code other than 0 is taken
  // as the read's result. Empty in the program; set while no job runs.
  static std::function<int32_t(int32_t opens, int32_t reads)>& read_fault();

 private:
  const std::string name_;
  std::unique_ptr<zvr_moviereader> reader_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<uint8_t> bgra_;
  int32_t opens_ = 0;
  int32_t reads_ = 0;
};
