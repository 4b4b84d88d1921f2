#include <GL/glew.h>

#include "media/streaming_texture_ring.h"

#include <algorithm>
#include <cmath>

#include "media/globalmediacache.h"

zvr_ringstreamtexture::~zvr_ringstreamtexture() {
  keep = 0;
  on_buffer_flip();
}

bool zvr_ringstreamtexture::is_frame_texture(unsigned int name) const {
  return std::any_of(frames.begin(), frames.end(), [name](const auto& entry) { return entry.second == name; });
}

void zvr_ringstreamtexture::forget_frame(uint32_t frame_number) {
  const auto found = frames.find(frame_number);
  if (found == frames.end()) return;
  unsigned int name = found->second;
  frames.erase(found);
  order.erase(std::remove(order.begin(), order.end(), frame_number), order.end());
  // The streaming texture still receives uploads: it goes with the ring.
  if (name != texture && !is_frame_texture(name)) zvr_globalmediacache::release_pooled_texture(name);
}

void zvr_ringstreamtexture::on_buffer_flip() {
  while (frames.size() > keep && !order.empty()) {
    const uint32_t oldest = order.front();
    order.pop_front();
    const auto found = frames.find(oldest);
    if (found == frames.end()) continue;
    unsigned int name = found->second;
    frames.erase(found);
    zvr_globalmediacache::release_pooled_texture(name);
  }
}

unsigned int zvr_ringstreamtexture::get_frame_texture(uint32_t frame_number, double speed) {
  const uint32_t wanted = static_cast<uint32_t>(std::fabs(speed)) + 1;
  keep = std::max(keep, wanted);
  if (keep == 1) return *this;

  auto found = frames.find(frame_number);
  if (found != frames.end() && frame_number == live_frame_number && !has_upload_memory()) {
    // A new live frame waits: upload it in place when the entry is the
    // streaming texture, else make the entry afresh.
    if (found->second == texture) {
      found->second = *this;
    } else {
      forget_frame(frame_number);
      found = frames.end();
    }
  }
  if (found == frames.end()) {
    if (current == 0) current = texture;
    const unsigned int previous = texture;
    texture = zvr_globalmediacache::get_pooled_texture(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                                       2, 2, bytes_per_pixel == 4 ? GL_BGRA : GL_BGR);
    // A frame without new data shows the picture before it.
    zvr_globalmediacache::copy_texture(texture, current, 0, 0, width, height);
    // The texture streamed into before is given back once no frame shows it
    // (the setup texture, or one that never got a picture).
    if (previous != 0 && !is_frame_texture(previous)) {
      unsigned int name = previous;
      zvr_globalmediacache::release_pooled_texture(name);
    }
    const unsigned int shown = *this;
    frames[frame_number] = shown;
    order.push_back(frame_number);
  }
  current = frames[frame_number];
  return current;
}
