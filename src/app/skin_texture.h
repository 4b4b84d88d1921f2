#pragma once
#include <cstdint>

// The skin picture of the interface ("./skin/default_skin.png" in the
// resources folder) as a pooled texture of the media cache, loaded once by
// the GL start-up and kept until the cache empties its pool at shut-down.
struct t_skin_texture_record {
  uint32_t texture = 0;  // GL name; 0 until loaded
  float width_f = 0.0f;  // the picture's width, by which both texture axes are divided
  uint8_t loaded = 0;
  int32_t width = 0;     // pixels
  int32_t height = 0;
};

// Main thread only.
extern t_skin_texture_record g_skin_texture;

// Loads the picture into the record, converted to 32 bits; "cannot load skin
// texture" is logged when it has no pixels, and the record then stays unloaded.
// Main thread, GL context current, media cache and image library ready.
void zvr_load_skin_texture(t_skin_texture_record& skin);
