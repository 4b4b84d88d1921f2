// SWF movies as the Flash medium meets them: the file read (the body
// inflated for "CWS"), the header, the tag walk (shapes, morphs, bitmaps, fonts,
// text, sprites, frame actions), the timelines with their actions, the
// tessellation of every shape and glyph, and the display walk through a
// handler that checks what it is given.
//   Nothing is read past the file (it ends at an inaccessible page) and
//   nothing undefined happens; a read movie has 1 to 65535 frames, its body
//   stays within the limit, every display-list entry sits at a depth some
//   placement named, sprites stay within their bounds, bitmaps hold their
//   pixels, and every triangle point is a finite number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "guarded_bytes.h"
#include "platform/swf_player.h"

namespace swf = zvr_platform::swf;

namespace {

struct t_source {
  const uint8_t* data;
  std::size_t size;
  std::size_t at;
};

std::size_t source_read(void* buffer, std::size_t bytes, void* handle) {
  auto* source = static_cast<t_source*>(handle);
  const std::size_t take = bytes < source->size - source->at ? bytes : source->size - source->at;
  std::memcpy(buffer, source->data + source->at, take);
  source->at += take;
  return take;
}

const swf::file_callbacks k_callbacks{source_read, nullptr, nullptr, nullptr, nullptr, nullptr};

void check_meshes(const swf::shape_meshes& meshes) {
  for (const auto* list : {&meshes.fills, &meshes.lines})
    for (const swf::mesh& m : *list) {
      ZVR_FUZZ_CHECK(m.triangles.size() % 3 == 0);
      for (const swf::point& p : m.triangles) ZVR_FUZZ_CHECK(std::isfinite(p.x) && std::isfinite(p.y));
      if (m.fill.type != swf::fill_style::kind::solid) {
        ZVR_FUZZ_CHECK(m.fill.image != nullptr);
        ZVR_FUZZ_CHECK(m.fill.image->rgba.size() == static_cast<std::size_t>(m.fill.image->width) * m.fill.image->height * 4);
      }
    }
}

// Takes the display walk's meshes and checks them; draws nothing.
class checking_handler final : public swf::render_handler {
 public:
  void begin_display(int, int, int, int, int32_t, int32_t, int32_t, int32_t, bool, swf::rgba) override {}
  void draw_mesh(const swf::mesh& triangles, const swf::matrix&, const swf::color_transform&) override {
    ZVR_FUZZ_CHECK(triangles.triangles.size() % 3 == 0);
    ++meshes;
  }
  void end_display() override { ZVR_FUZZ_CHECK(masks == 0); }
  void begin_mask() override {}
  void end_mask() override { ++masks; }
  void begin_unmask() override {}
  void end_unmask() override {
    ZVR_FUZZ_CHECK(masks > 0);
    --masks;
  }
  std::size_t meshes = 0;
  int masks = 0;  // open
};

std::vector<uint8_t> read_all(const zvr_fuzz::guarded_bytes& input, bool header_only) {
  t_source source{input.data(), input.size(), 0};
  swf::file f(&source, &k_callbacks);
  return swf::read_movie_bytes(f, header_only);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const zvr_fuzz::guarded_bytes input(data, size);

  const std::vector<uint8_t> head = read_all(input, true);
  swf::movie_header header;
  const bool has_header = swf::parse_header(head.data(), head.size(), header);

  const std::vector<uint8_t> bytes = read_all(input, false);
  ZVR_FUZZ_CHECK(bytes.size() <= swf::max_movie_bytes + 8);
  // The movie's bytes, guarded again: the walk must stay inside them.
  const zvr_fuzz::guarded_bytes movie_bytes(bytes.data(), bytes.size());
  const auto movie = swf::load_movie(movie_bytes.data(), movie_bytes.size());
  if (!movie) return 0;
  ZVR_FUZZ_CHECK(has_header);
  ZVR_FUZZ_CHECK(movie->header.rate == header.rate && movie->header.frame_count == header.frame_count);
  ZVR_FUZZ_CHECK(!movie->root.frames.empty() && movie->root.frames.size() <= swf::max_frames);

  swf::movie_instance play(movie);
  play.advance(1.0 / 24.0 * 3.5);
  play.goto_frame(static_cast<int>(movie->root.frames.size()) / 2);
  play.advance(1e9);
  play.restart();
  play.advance(1e9);
  for (const auto& entry : play.display_list()) {
    bool named = false;
    for (const auto& frame : movie->root.frames)
      for (const swf::display_command& c : frame.commands) named = named || (c.depth == entry.first);
    ZVR_FUZZ_CHECK(named);
  }

  ZVR_FUZZ_CHECK(play.playing_sprites() <= swf::max_playing_sprites);

  for (const auto& [id, picture] : movie->bitmaps) {
    ZVR_FUZZ_CHECK(picture && picture->width >= 1 && picture->height >= 1);
    ZVR_FUZZ_CHECK(picture->rgba.size() == static_cast<std::size_t>(picture->width) * picture->height * 4);
  }
  for (const auto& [id, shape] : movie->shapes) check_meshes(swf::tessellate(shape, &movie->bitmaps));
  for (const auto& [id, morph] : movie->morphs)
    for (const uint16_t ratio : {0, 21845, 65535}) check_meshes(swf::tessellate(swf::morph_at(morph, ratio), &movie->bitmaps));
  for (const auto& [id, face] : movie->fonts)
    for (const swf::shape& glyph : face.glyphs) check_meshes(swf::tessellate(glyph));

  checking_handler handler;
  swf::set_render_handler(&handler);
  play.display();
  swf::set_render_handler(nullptr);
  return 0;
}
