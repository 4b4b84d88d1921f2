#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/capture_backend_convert.h"
#include "platform/capture_backend_v4l2.h"
#include "test_environment.h"
// Last: it defines _WINDOWS_, which the toolkit headers take for a Windows build.
#include <FreeImage.h>

namespace {

using zvr_platform::capture_converter;

constexpr uint8_t k_garbage = 0xA5;  // padding bytes, never a pixel

struct t_rgb {
  int r, g, b;
};

// Rows alternate between two colours, so a conversion that ignores the row
// length shifts padding into the picture and shears it.
t_rgb row_colour(int y) { return y % 2 ? t_rgb{10, 220, 130} : t_rgb{200, 100, 50}; }
// For the YUV layouts: rows alternate black and white (limited range).
int row_luma(int y) { return y % 2 ? 235 : 16; }
t_rgb luma_colour(int y) { return y % 2 ? t_rgb{255, 255, 255} : t_rgb{0, 0, 0}; }

struct t_picture {
  std::vector<uint8_t> bytes;
  int bytes_per_line = 0;
};

// A w x h picture of the format with `padding` bytes after every row (of
// the first plane; the chroma planes of 4:2:0 follow its length).
t_picture make_picture(uint32_t fourcc, int w, int h, int padding) {
  t_picture p;
  p.bytes_per_line = capture_converter::minimal_bytes_per_line(fourcc, w) + padding;
  p.bytes.assign(capture_converter::picture_bytes(fourcc, w, h, p.bytes_per_line), k_garbage);
  const auto at = [&](int y, int offset) -> uint8_t& { return p.bytes[static_cast<std::size_t>(y) * p.bytes_per_line + offset]; };
  for (int y = 0; y < h; ++y) {
    const t_rgb c = row_colour(y);
    const uint8_t luma = static_cast<uint8_t>(row_luma(y));
    for (int x = 0; x < w; ++x) switch (fourcc) {
        case V4L2_PIX_FMT_RGB24:
          at(y, x * 3) = c.r, at(y, x * 3 + 1) = c.g, at(y, x * 3 + 2) = c.b;
          break;
        case V4L2_PIX_FMT_BGR24:
          at(y, x * 3) = c.b, at(y, x * 3 + 1) = c.g, at(y, x * 3 + 2) = c.r;
          break;
        case V4L2_PIX_FMT_ARGB32:
          at(y, x * 4) = 255, at(y, x * 4 + 1) = c.r, at(y, x * 4 + 2) = c.g, at(y, x * 4 + 3) = c.b;
          break;
        case V4L2_PIX_FMT_XBGR32:
          at(y, x * 4) = c.b, at(y, x * 4 + 1) = c.g, at(y, x * 4 + 2) = c.r, at(y, x * 4 + 3) = 0;
          break;
        case V4L2_PIX_FMT_YUYV:
          at(y, x * 2) = luma, at(y, x * 2 + 1) = 128;
          break;
        case V4L2_PIX_FMT_UYVY:
          at(y, x * 2) = 128, at(y, x * 2 + 1) = luma;
          break;
        case V4L2_PIX_FMT_YUV420:
        case V4L2_PIX_FMT_NV12:
          at(y, x) = luma;
          break;
        default:
          break;
      }
  }
  // Neutral chroma for the 4:2:0 layouts, inside the rows' width only.
  const std::size_t luma_bytes = static_cast<std::size_t>(p.bytes_per_line) * h;
  const int chroma_rows = (h + 1) / 2;
  if (fourcc == V4L2_PIX_FMT_YUV420) {
    const int stride = p.bytes_per_line / 2;
    for (int plane = 0; plane < 2; ++plane)
      for (int y = 0; y < chroma_rows; ++y)
        for (int x = 0; x < (w + 1) / 2; ++x)
          p.bytes[luma_bytes + static_cast<std::size_t>(plane) * stride * chroma_rows +
                  static_cast<std::size_t>(y) * stride + x] = 128;
  } else if (fourcc == V4L2_PIX_FMT_NV12) {
    for (int y = 0; y < chroma_rows; ++y)
      for (int x = 0; x < (w + 1) / 2 * 2; ++x) p.bytes[luma_bytes + static_cast<std::size_t>(y) * p.bytes_per_line + x] = 128;
  }
  return p;
}

}  // namespace

// Every layout converts to A, R, G, B rows with the device's row length
// honoured: padding never reaches the picture.
TEST(LiveCaptureConversion, PaddedRowsOfEveryLayout) {
  struct row {
    const char* what;
    uint32_t fourcc;
    bool yuv;
  };
  const row rows[] = {
      {"RGB24", V4L2_PIX_FMT_RGB24, false}, {"BGR24", V4L2_PIX_FMT_BGR24, false},
      {"ARGB32", V4L2_PIX_FMT_ARGB32, false}, {"XBGR32", V4L2_PIX_FMT_XBGR32, false},
      {"YUYV", V4L2_PIX_FMT_YUYV, true},     {"UYVY", V4L2_PIX_FMT_UYVY, true},
      {"YUV420", V4L2_PIX_FMT_YUV420, true}, {"NV12", V4L2_PIX_FMT_NV12, true},
  };
  constexpr int w = 6, h = 4;
  for (const row& r : rows)
    for (const int padding : {0, 10}) {
      SCOPED_TRACE(std::string(r.what) + " padding " + std::to_string(padding));
      const t_picture p = make_picture(r.fourcc, w, h, padding);
      ASSERT_FALSE(p.bytes.empty());
      capture_converter converter;
      std::vector<uint8_t> out;
      ASSERT_TRUE(converter.convert(r.fourcc, w, h, p.bytes_per_line, p.bytes.data(), p.bytes.size(), out));
      ASSERT_EQ(out.size(), static_cast<std::size_t>(w * h * 4));
      const int tolerance = r.yuv ? 3 : 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const t_rgb want = r.yuv ? luma_colour(y) : row_colour(y);
          const uint8_t* px = &out[(static_cast<std::size_t>(y) * w + x) * 4];
          EXPECT_EQ(px[0], 255) << x << "," << y;
          EXPECT_NEAR(px[1], want.r, tolerance) << x << "," << y;
          EXPECT_NEAR(px[2], want.g, tolerance) << x << "," << y;
          EXPECT_NEAR(px[3], want.b, tolerance) << x << "," << y;
        }
    }
}

// A buffer shorter than its layout, rows shorter than the width and formats
// without a conversion are refused without touching the output.
TEST(LiveCaptureConversion, RefusesWhatItCannotReadWhole) {
  const t_picture p = make_picture(V4L2_PIX_FMT_YUYV, 8, 4, 4);
  capture_converter converter;
  std::vector<uint8_t> out(3, 7);
  EXPECT_FALSE(converter.convert(V4L2_PIX_FMT_YUYV, 8, 4, p.bytes_per_line, p.bytes.data(), p.bytes.size() - 1, out));
  EXPECT_FALSE(converter.convert(V4L2_PIX_FMT_YUYV, 8, 4, 15, p.bytes.data(), p.bytes.size(), out));
  EXPECT_FALSE(converter.convert(V4L2_PIX_FMT_H264, 8, 4, 16, p.bytes.data(), p.bytes.size(), out));
  EXPECT_FALSE(converter.convert(V4L2_PIX_FMT_YUYV, 0, 4, 16, p.bytes.data(), p.bytes.size(), out));
  EXPECT_EQ(out, std::vector<uint8_t>(3, 7));
  EXPECT_EQ(capture_converter::picture_bytes(V4L2_PIX_FMT_YUV420, 8, 4, 8), 8u * 4 + 2 * 4 * 2);
  EXPECT_EQ(capture_converter::picture_bytes(V4L2_PIX_FMT_RGB24, 8, 4, 23), 0u);
}

// Motion-JPEG pictures are decoded, and scaled when their size is not the
// negotiated one; bytes that are no picture are refused.
TEST(LiveCaptureConversion, MotionJpegPictures) {
  constexpr int w = 16, h = 16;
  FIBITMAP* bitmap = FreeImage_Allocate(w, h, 24);
  ASSERT_NE(bitmap, nullptr);
  for (int y = 0; y < h; ++y) {
    BYTE* line = FreeImage_GetScanLine(bitmap, h - 1 - y);  // bottom-up rows
    for (int x = 0; x < w; ++x) {
      line[x * 3 + FI_RGBA_RED] = y < h / 2 ? 255 : 0;
      line[x * 3 + FI_RGBA_GREEN] = 0;
      line[x * 3 + FI_RGBA_BLUE] = y < h / 2 ? 0 : 255;
    }
  }
  FIMEMORY* memory = FreeImage_OpenMemory();
  ASSERT_TRUE(FreeImage_SaveToMemory(FIF_JPEG, bitmap, memory, JPEG_QUALITYSUPERB));
  BYTE* jpeg = nullptr;
  DWORD jpeg_size = 0;
  ASSERT_TRUE(FreeImage_AcquireMemory(memory, &jpeg, &jpeg_size));
  const std::vector<uint8_t> bytes(jpeg, jpeg + jpeg_size);
  FreeImage_CloseMemory(memory);
  FreeImage_Unload(bitmap);

  capture_converter converter;
  for (const int side : {16, 8}) {
    SCOPED_TRACE("asked " + std::to_string(side));
    std::vector<uint8_t> out;
    ASSERT_TRUE(converter.convert(V4L2_PIX_FMT_MJPEG, side, side, 0, bytes.data(), bytes.size(), out));
    ASSERT_EQ(out.size(), static_cast<std::size_t>(side * side * 4));
    const uint8_t* top = &out[0];
    const uint8_t* bottom = &out[(static_cast<std::size_t>(side) * side - 1) * 4];
    EXPECT_EQ(top[0], 255);
    EXPECT_GT(top[1], 200);
    EXPECT_LT(top[3], 60);
    EXPECT_LT(bottom[1], 60);
    EXPECT_GT(bottom[3], 200);
  }
  const std::vector<uint8_t> noise(200, 0x3C);
  std::vector<uint8_t> out;
  EXPECT_FALSE(converter.convert(V4L2_PIX_FMT_MJPEG, 16, 16, 0, noise.data(), noise.size(), out));
  EXPECT_FALSE(converter.convert(V4L2_PIX_FMT_MJPEG, 16, 16, 0, bytes.data(), bytes.size() / 3, out));
}

// Only numbered video nodes that answer as capture devices are listed; an
// unreadable folder is a failed search.
TEST(LiveCaptureV4l2, ListsOnlyCaptureNodes) {
  const std::string dir = zvr_test::scratch_directory() + "v4l2_nodes/";
  std::filesystem::create_directories(dir);
  for (const char* name : {"video0", "video12", "videox", "video"}) std::ofstream(dir + name) << "not a device";
  auto backend = zvr_platform::make_v4l2_capture_backend(dir);
  std::vector<std::string> names;
  EXPECT_TRUE(backend->list_devices(names));
  EXPECT_TRUE(names.empty());
  zvr_platform::t_capture_request request;
  std::string error;
  EXPECT_EQ(backend->open("video0", request, [](const zvr_platform::t_capture_frame&) {}, error), nullptr);
  EXPECT_FALSE(error.empty());

  auto missing = zvr_platform::make_v4l2_capture_backend(dir + "missing/");
  EXPECT_FALSE(missing->list_devices(names));
  std::filesystem::remove_all(dir);
}
