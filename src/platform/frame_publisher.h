#pragma once
#include <cstdint>
#include <memory>
#include <string>

// Publishes the output picture to other programs under a server name, once
// per frame, from the GL texture the renderer made. Main thread, with the GL
// context current.
class zvr_frame_publisher {
 public:
  virtual ~zvr_frame_publisher() = default;
  // The picture of `texture` (GL_TEXTURE_2D) over the region (x, y, w, h)
  // of a texture of dimensions (tw, th); flipped as the texture is stored.
  virtual void publish_frame_texture(uint32_t texture, uint32_t target, int32_t x, int32_t y, int32_t w,
                                     int32_t h, int32_t tw, int32_t th, bool flipped) = 0;
  // Ends publishing; later frames are dropped.
  virtual void stop() = 0;
  virtual const std::string& name() const = 0;
};

// The publisher this system offers, or null when none can run here.
std::unique_ptr<zvr_frame_publisher> make_frame_publisher(const std::string& server_name);
