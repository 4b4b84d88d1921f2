#pragma once
#include <cstdint>
#include <string>

class zvr_cached_media;

// A helper picture of the keystone skin as a GL texture. All zero: none.
struct t_skin_texture {
  uint32_t texture = 0;
  double width = 0.0, height = 0.0;  // pixels; 1 x 1 while the picture is still being read
  double s_extent = 0.0, t_extent = 0.0;  // 1 and 1 for a picture
  zvr_cached_media* medium = nullptr;  // owned by the media cache
};

// "./skin/<first>/<second>/<third>.png", null parts left out. Empty when a
// part could leave the skin folder (a separator, "..", a drive or a
// backslash in it): helper names come from files.
std::string keystone_skin_path(const char* first, const char* second, const char* third);

// The picture through the media cache, opened once per path and remembered;
// a refused path is reported (K014) and gives the all-zero record, as does a
// path the cache cannot open (the cache reports it, and it is not asked for
// that path again: elements ask every frame). The first request does
// not wait for the picture: until its loader has read it, the texture is the
// cache's default one. Main thread, GL context current.
t_skin_texture get_skin_texture(const char* first, const char* second, const char* third);
