// The texture pool of the media cache. Main thread only (the GL thread): no lock.
#include <GL/glew.h>

#include <map>

#include "core/process_state.h"
#include "media/globalmediacache.h"
#include "media/media_debug_log.h"

namespace {

using t_texture_map = std::map<uint32_t, zvr_globalmediacache::t_texture>;

// A pooled name is in all_textures and in exactly one of the free and used maps. The maps hold
// copies of the record, so a changed tag has to be written to both copies. The byte count includes
// free textures; moving one between the maps leaves it alone.
struct t_pool {
  t_texture_map free_textures;  // ascending name: decides which equal free texture is reused
  t_texture_map used_textures;
  t_texture_map all_textures;   // every pooled texture, whichever map holds it
  int64_t bytes = 0;
};

t_pool& pool() {
  static t_pool p;
  return p;
}

// Rounds both sides up to the 4 x 4 block grid: 5 x 3 counts as 8 x 4, 32 pixels. Widened to 64
// bits before the arithmetic so large sizes do not overflow.
int64_t aligned_pixels(uint32_t width, uint32_t height) {
  return ((static_cast<int64_t>(width) + 3) / 4 * 4) * ((static_cast<int64_t>(height) + 3) / 4 * 4);
}

// An unlisted format counts as 0 bytes, so such a texture does not show in the pool's total.
int32_t bytes_per_pixel(uint32_t format) {
  switch (format) {
    case GL_RGB:
    case GL_BGR:
      return 3;
    case GL_RGBA:
    case GL_RGBA8:
    case GL_BGRA:
      return 4;
    default:
      return 0;
  }
}

// Leaves the free and used maps to the caller, which may be iterating over them. The record is
// still read after the all_textures erase, so the argument must not refer into that map. GL
// context current.
void destroy(const zvr_globalmediacache::t_texture& texture) {
  pool().bytes -= zvr_globalmediacache::texture_bytes(texture);
  pool().all_textures.erase(texture.name);
  const GLuint name = texture.name;
  glDeleteTextures(1, &name);
}

}  // namespace

uint32_t zvr_globalmediacache::shared_framebuffer = 0;

// Kind 0 takes half a byte per pixel and kind 1 a whole one, with one block as the minimum: 5 x 5
// pads to 64 pixels, giving 32 or 64 bytes. Kind 2 is unpadded: 100 x 50 in GL_RGBA is 20000. The
// result also serves as the image size for compressed uploads, which GL rejects if it does not
// match the block layout exactly.
int64_t zvr_globalmediacache::texture_bytes(const t_texture& texture) {
  switch (texture.kind) {
    case 0: {
      const int64_t n = aligned_pixels(texture.width, texture.height) / 2;
      return n < 8 ? 8 : n;
    }
    case 1: {
      const int64_t n = aligned_pixels(texture.width, texture.height);
      return n < 16 ? 16 : n;
    }
    case 2:
      return static_cast<int64_t>(texture.width) * texture.height * bytes_per_pixel(texture.format);
    default:
      return 0;
  }
}

// Hands out a free texture when size, kind and format all match, otherwise makes one. The format
// is compared as given: a free GL_RGBA texture does not serve a GL_BGRA request, though both get
// the same internal format. A reused texture keeps its old pixels and creation time; a new one has
// undefined contents and is left bound to GL_TEXTURE_2D.
uint32_t zvr_globalmediacache::get_pooled_texture(uint32_t width, uint32_t height, int32_t tag, int32_t kind,
                                                  uint32_t format) {
  t_pool& p = pool();
  for (auto it = p.free_textures.begin(); it != p.free_textures.end(); ++it) {
    t_texture& t = it->second;
    if (t.width != width || t.height != height || t.kind != kind || t.format != format) continue;
    // Copied before the erase, which ends the life of the record t refers to.
    t_texture taken = t;
    taken.tag = tag;
    p.free_textures.erase(it);
    p.used_textures[taken.name] = taken;
    p.all_textures[taken.name] = taken;
    return taken.name;
  }

  t_texture record;
  record.width = width;
  record.height = height;
  record.created = frame_time_ms.load();
  record.tag = tag;
  record.kind = kind;
  record.format = format;
  GLuint name = 0;
  glGenTextures(1, &name);
  record.name = name;
  glBindTexture(GL_TEXTURE_2D, name);
  // There is only level 0; limiting the range to it keeps the texture complete without mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
  const GLsizei w = static_cast<GLsizei>(width);
  const GLsizei h = static_cast<GLsizei>(height);
  // Compressed storage covers whole 4 x 4 blocks, so sizes off the block grid are padded.
  switch (kind) {
    case 0:
      glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, w, h, 0,
                             static_cast<GLsizei>(texture_bytes(record)), nullptr);
      break;
    case 1:
      glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, w, h, 0,
                             static_cast<GLsizei>(texture_bytes(record)), nullptr);
      break;
    case 2: {
      const GLint internal_format = (format == GL_RGB || format == GL_BGR) ? GL_RGB : GL_RGBA;
      // The null pointer only reserves storage, provided no pixel-unpack buffer is bound; with one
      // bound, GL would read it as offset 0 into that buffer.
      glTexImage2D(GL_TEXTURE_2D, 0, internal_format, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      break;
    }
    default:
      break;
  }
  p.all_textures[name] = record;
  p.used_textures[name] = record;
  // Counted once, at creation; destroy subtracts the same figure, since size, kind and format do
  // not change in between.
  p.bytes += texture_bytes(record);
  return name;
}

// Returns the texture to the free map without deleting it, and zeroes the caller's variable. A
// name the pool does not know is left in the variable. Releasing a texture that is already free
// changes nothing in the pool.
void zvr_globalmediacache::release_pooled_texture(uint32_t& name) {
  if (name == 0) return;
  t_pool& p = pool();
  if (p.all_textures.find(name) == p.all_textures.end()) return;
  // The default texture is shared as a placeholder, so a release only drops the caller's reference
  // and it stays in use.
  if (name == default_texture) {
    name = 0;
    return;
  }
  auto used = p.used_textures.find(name);
  if (used != p.used_textures.end() && p.free_textures.find(name) == p.free_textures.end()) {
    t_texture released = used->second;
    // With tag 0 the texture falls within what purge_free_textures deletes.
    released.tag = 0;
    p.used_textures.erase(used);
    p.free_textures[released.name] = released;
    p.all_textures[released.name] = released;
  }
  name = 0;
}

// Works only on textures in use; a free one, 0 or the default texture gives false and keeps its
// tag.
bool zvr_globalmediacache::retag_pooled_texture(uint32_t name, int32_t tag) {
  if (name == 0 || name == default_texture) return false;
  t_pool& p = pool();
  const auto used = p.used_textures.find(name);
  if (used == p.used_textures.end()) return false;
  used->second.tag = tag;
  p.all_textures[name].tag = tag;
  return true;
}

// False as well once the pool has been cleared, which is how the zvr_cachedtext constructor
// notices that its shared texture is gone.
bool zvr_globalmediacache::pooled_texture_in_use(uint32_t name, int32_t tag) {
  const auto used = pool().used_textures.find(name);
  return used != pool().used_textures.end() && used->second.tag == tag;
}

// Frees the textures in use under one tag in a single sweep. Unlike a release, it keeps the tag in
// the record and does not zero the names callers hold.
void zvr_globalmediacache::recycle_textures(int32_t tag) {
  t_pool& p = pool();
  for (auto it = p.used_textures.begin(); it != p.used_textures.end();) {
    if (it->second.tag == tag) {
      p.free_textures[it->first] = it->second;
      it = p.used_textures.erase(it);
    } else {
      ++it;
    }
  }
}

void zvr_globalmediacache::purge_free_textures() {
  t_pool& p = pool();
  for (auto it = p.free_textures.begin(); it != p.free_textures.end();) {
    // Free textures whose tag is above 1 survive the purge and remain available for reuse.
    if (it->second.tag > 1) {
      ++it;
      continue;
    }
    // Destroy first, erase second: destroy reads the record through a reference into this map.
    destroy(it->second);
    it = p.free_textures.erase(it);
  }
}

// Deletes textures in use too, whatever their tag, so names still held elsewhere become stale. GL
// context current.
void zvr_globalmediacache::clear_texture_pool() {
  t_pool& p = pool();
  for (const auto& entry : p.free_textures) destroy(entry.second);
  for (const auto& entry : p.used_textures) destroy(entry.second);
  p.free_textures.clear();
  p.used_textures.clear();
}

int64_t zvr_globalmediacache::texture_bytes_total() { return pool().bytes; }

// Finds free and used textures alike; on false the record is left untouched.
bool zvr_globalmediacache::find_pooled_texture(uint32_t name, t_texture& record) {
  const auto it = pool().all_textures.find(name);
  if (it == pool().all_textures.end()) return false;
  record = it->second;
  return true;
}

bool zvr_globalmediacache::is_free_texture(uint32_t name) {
  return pool().free_textures.find(name) != pool().free_textures.end();
}

std::size_t zvr_globalmediacache::free_texture_count() { return pool().free_textures.size(); }
std::size_t zvr_globalmediacache::used_texture_count() { return pool().used_textures.size(); }

// A pooled texture is answered from its record without touching GL. Other names are bound for the
// query, after which the previous binding is put back.
void getTexSizeCached(uint32_t name, int32_t& width, int32_t& height) {
  zvr_globalmediacache::t_texture record;
  if (zvr_globalmediacache::find_pooled_texture(name, record)) {
    width = static_cast<int32_t>(record.width);
    height = static_cast<int32_t>(record.height);
    return;
  }
  media_log_debug("getTexSizeCached", "performance warning: get texture size via OpenGL");
  GLint bound_2d = 0;
  GLint bound_rect = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound_2d);
  glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE, &bound_rect);
  glBindTexture(GL_TEXTURE_2D, name);
  GLint w = 0;
  GLint h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound_2d));
  glBindTexture(GL_TEXTURE_RECTANGLE, static_cast<GLuint>(bound_rect));
  width = w;
  height = h;
}

// Copies a rectangle of the source, with x and y as its lower-left corner, through the shared
// framebuffer; without one nothing happens. The destination stays bound to GL_TEXTURE_2D.
void zvr_globalmediacache::copy_texture(uint32_t destination, uint32_t source, int32_t x, int32_t y,
                                        int32_t width, int32_t height) {
  if (shared_framebuffer == 0) return;
  // Until the framebuffer bind stack exists here, the enclosing binding is
  // read back and restored, which nests the same way.
  GLint previous_framebuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &previous_framebuffer);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, shared_framebuffer);
  GLint previous_read_buffer = 0;
  // The read buffer belongs to the bound framebuffer, so it is saved after the bind and restored
  // before switching back.
  glGetIntegerv(GL_READ_BUFFER, &previous_read_buffer);
  glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, source, 0);
  glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
  glBindTexture(GL_TEXTURE_2D, destination);
  // Redefines level 0 of the destination as RGBA at the given size, replacing its storage instead
  // of writing into it.
  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, x, y, width, height, 0);
  glReadBuffer(static_cast<GLenum>(previous_read_buffer));
  if (static_cast<GLuint>(previous_framebuffer) != shared_framebuffer)
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(previous_framebuffer));
}
