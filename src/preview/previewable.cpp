// Preview textures: render-to-texture through one shared framebuffer, JPEG
// read-back and the OSC preview reply.
#include <GL/glew.h>

#include "preview/previewable.h"

#include <osc/OscException.h>
#include <osc/OscOutboundPacketStream.h>
#include <osc/OscReceivedElements.h>

#include <cstring>
#include <string>

#include "gl/framebuffer_object.h"
#include "core/config.h"
#include "core/freeimage_bitmap.h"
#include "core/gl_state_cache.h"
#include "core/gl_viewport_state.h"
#include "core/heapmanager.h"
#include "core/matrix_stack.h"
#include "core/rect4f.h"
#include "core/scissor_state.h"
#include "core/singleton.h"
#include "core/texture_units.h"
#include "core/textured_quad.h"
#include "media/globalmediacache.h"
#include "net/osc_module.h"
// Last: it defines _WINDOWS_, which the toolkit headers take for a Windows build.
#include <FreeImage.h>

namespace {

// Shared by every previewable; main thread only, so no lock.
std::unique_ptr<FramebufferObject>& shared_framebuffer() {
  static std::unique_ptr<FramebufferObject> framebuffer;
  return framebuffer;
}
int& live_previewables() {
  static int count = 0;
  return count;
}

constexpr int32_t k_osc_preview_size = 128;

using t_bitmap = t_freeimage_bitmap;

// A heap manager block, given back when the holder goes.
class t_packet_buffer {
 public:
  // A refused allocation gives a null block of size 0, which write_reply tests for.
  t_packet_buffer(zvr_heapmanager& heap, std::size_t size)
      : heap_(heap), data_(static_cast<char*>(heap.cachemalloc(size))), size_(data_ ? size : 0) {}
  ~t_packet_buffer() { heap_.release(data_); }
  t_packet_buffer(const t_packet_buffer&) = delete;
  t_packet_buffer& operator=(const t_packet_buffer&) = delete;
  char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  zvr_heapmanager& heap_;
  // Must stay declared before size_: members are initialised in this order, and size_ is worked
  // out from data_.
  char* data_;
  std::size_t size_;
};

// Writes the reply bundle into the buffer; the packet's size, or 0 when it
// does not fit (oscpack refuses to write past the buffer).
std::size_t write_reply(const t_packet_buffer& buffer, const std::string& tag, const char* address,
                        const t_jpeg_bytes& jpeg) {
  if (!buffer.data()) return 0;
  try {
    osc::OutboundPacketStream p(buffer.data(), buffer.size());
    p << osc::BeginBundle(1) << osc::BeginMessage("/zvr/reply");
    // Without a tag the address becomes the first argument, so a receiver has to allow for both
    // forms.
    if (!tag.empty()) p << tag.c_str();
    p << address << osc::TimeTag(1)
      << osc::Blob(jpeg.data, static_cast<osc::osc_bundle_element_size_t>(jpeg.size)) << osc::EndMessage
      << osc::EndBundle;
    return p.Size();
  } catch (const osc::OutOfBufferMemoryException&) {
    // Only a full buffer is turned into 0; other oscpack exceptions go on to the caller.
    return 0;
  }
}

}  // namespace

void zvr_previewable::t_stream_close::operator()(FIMEMORY* stream) const { FreeImage_CloseMemory(stream); }

zvr_previewable::zvr_previewable() : preview_texture_(zvr_globalmediacache::default_texture) {
  // Made before the count goes up: if the creation throws, no destructor runs and the count must
  // not include this object.
  if (!shared_framebuffer()) shared_framebuffer() = std::make_unique<FramebufferObject>();
  ++live_previewables();
}

zvr_previewable::~zvr_previewable() {
  // The count falling from 1 to 0 drops the framebuffer; a previewable made later creates a new
  // one.
  if (--live_previewables() == 0) shared_framebuffer().reset();
  zvr_globalmediacache::release_pooled_texture(preview_texture_);
}

void zvr_previewable::release_preview_texture() {
  zvr_globalmediacache::release_pooled_texture(preview_texture_);
}

FramebufferObject* zvr_previewable::preview_framebuffer() { return shared_framebuffer().get(); }

int zvr_previewable::live_count() { return live_previewables(); }

// Does nothing here; an object with a program of its own overrides it, as zvr_layer does.
void zvr_previewable::use_preview_program(bool) {}

void zvr_previewable::take_texture_if_needed() {
  // A texture already held is kept whatever its size, so a change of size must release it first.
  if (preview_texture_ != 0 && preview_texture_ != zvr_globalmediacache::default_texture) return;
  preview_texture_ = zvr_globalmediacache::get_pooled_texture(
      static_cast<uint32_t>(preview_width_), static_cast<uint32_t>(preview_height_), pooled_texture::tag_held,
      pooled_texture::kind_uncompressed, GL_RGBA);
}

void zvr_previewable::bind_preview_texture() {
  if (preview_width_ != 0 && preview_height_ != 0) {
    take_texture_if_needed();
    glBindTexture(GL_TEXTURE_2D, preview_texture_);
  } else {
    glBindTexture(GL_TEXTURE_2D, zvr_globalmediacache::default_texture);
  }
}

// Saves scissor, matrices, depth test and viewport, draws one quad into the texture, then restores
// them, so it can be called in the middle of a frame. Matrices and scissor come back in the
// reverse of the order in which they were set.
void zvr_previewable::render_preview(uint32_t source, zvr_previewable& p, int32_t width, int32_t height,
                                     bool use_program, const float* texture_matrix) {
  if (source == 0 || source == zvr_globalmediacache::default_texture) return;
  // Callers pass positive sizes; anything else would draw into the shared
  // default texture, so it is refused like a missing source.
  if (width <= 0 || height <= 0) return;
  FramebufferObject* framebuffer = shared_framebuffer().get();
  if (!framebuffer) return;

  if (width != p.preview_width_ || height != p.preview_height_) {
    p.preview_width_ = width;
    p.preview_height_ = height;
    // A 128 x 128 texture cannot serve a 256 x 256 preview; once released, take_texture_if_needed
    // fetches one of the new size.
    zvr_globalmediacache::release_pooled_texture(p.preview_texture_);
  }

  const zvr_scissorstate saved_scissor = scissor_current();
  // An active scissor box would cut both the clear and the quad.
  scissor_set_enabled(false);
  push_identity_matrices();
  const bool depth_was_on = gl_set_enabled(GL_DEPTH_TEST, false);

  framebuffer->bind();
  // The draw buffer is part of the framebuffer object's state, so this has to follow the bind.
  glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
  p.take_texture_if_needed();
  framebuffer->attach_texture(GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, p.preview_texture_, 0, 0);

  // Read before the next two calls replace it. GL's viewport and the canvas's own record are
  // separate, so both are set here and both are put back below.
  const t_viewport4f saved_viewport = canvas_viewport();
  glViewport(0, 0, width, height);
  set_canvas_viewport(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  {
    // Lives to the end of this block, so that its matrices are gone before the surrounding ones
    // are popped.
    const unit_square_matrices unit_square;
    if (use_program) p.use_preview_program(true);
    if (texture_matrix) {
      matrix_mode(GL_TEXTURE);
      matrix_push();
      matrix_load_array(texture_matrix);
      // Back to the model-view stack, which the drawing code expects to be current.
      matrix_mode(GL_MODELVIEW);
    }
    draw_textured_rect(t_rect4f{0.0f, 0.0f, 1.0f, 1.0f}, t_rect4f{0.0f, 0.0f, 1.0f, 1.0f}, source, false,
                       white_color, white_color);
    if (texture_matrix) {
      matrix_mode(GL_TEXTURE);
      matrix_pop();
      matrix_mode(GL_MODELVIEW);
    }
    if (use_program) p.use_preview_program(false);
  }

  framebuffer->unbind();

  glViewport(static_cast<GLint>(saved_viewport.x), static_cast<GLint>(saved_viewport.y),
             static_cast<GLsizei>(saved_viewport.width), static_cast<GLsizei>(saved_viewport.height));
  set_canvas_viewport(saved_viewport.x, saved_viewport.y, saved_viewport.width, saved_viewport.height);
  gl_set_enabled(GL_DEPTH_TEST, depth_was_on);
  pop_identity_matrices();
  pop_scissor(saved_scissor);
}

t_jpeg_bytes zvr_previewable::encode_jpeg(zvr_previewable& p) {
  // The bytes of the previous call become invalid here, even when this call then fails.
  p.jpeg_stream_.reset();
  if (p.preview_width_ <= 0 || p.preview_height_ <= 0) return {};
  // Three bytes per pixel: a row of 127 pixels has 381 bytes and is padded to 384, one of 128 has
  // exactly 384.
  const t_bitmap bitmap(FreeImage_Allocate(p.preview_width_, p.preview_height_, 24));
  if (!bitmap) return {};

  p.bind_preview_texture();
  // FreeImage pads its rows to 4 bytes, as GL does with this alignment.
  GLint pack_alignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &pack_alignment);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // GL and FreeImage both start with the bottom row, so the picture needs no flip.
  glGetTexImage(GL_TEXTURE_2D, 0, GL_BGR, GL_UNSIGNED_BYTE, FreeImage_GetBits(bitmap.get()));
  glPixelStorei(GL_PACK_ALIGNMENT, pack_alignment);
  glBindTexture(GL_TEXTURE_2D, 0);

  p.jpeg_stream_.reset(FreeImage_OpenMemory());
  if (!p.jpeg_stream_) return {};
  FreeImage_SeekMemory(p.jpeg_stream_.get(), 0, SEEK_SET);
  if (!FreeImage_SaveToMemory(FIF_JPEG, bitmap.get(), p.jpeg_stream_.get(), JPEG_QUALITYAVERAGE)) {
    // The half-written stream is dropped, so a failure leaves no stream behind.
    p.jpeg_stream_.reset();
    return {};
  }
  BYTE* data = nullptr;
  DWORD size = 0;
  // Hands out a pointer into the stream's memory, not a copy; the stream therefore stays in the
  // previewable.
  if (!FreeImage_AcquireMemory(p.jpeg_stream_.get(), &data, &size)) {
    p.jpeg_stream_.reset();
    return {};
  }
  return t_jpeg_bytes{data, size};
}

void zvr_previewable::send_preview(const osc::ReceivedMessage& request, const wxString& tag) {
  if (!osc_module()) return;
  {
    // The accessor is limited to this block, so it is not held during the rendering.
    SingletonAccessor<zvr_config> cfg;
    if (!cfg->get_bool("/osc/", "sendingreply", false)) return;
  }
  update_preview(k_osc_preview_size, k_osc_preview_size, false);
  // An update that draws nothing leaves the size as it was: 0 stops here, while an earlier preview
  // is encoded and sent.
  if (preview_width_ == 0 || preview_height_ == 0) return;
  const t_jpeg_bytes jpeg = encode_jpeg(*this);
  if (jpeg.size == 0) return;

  // A failed conversion leaves the buffer empty, and the tag is left out.
  const auto converted = tag.mb_str(wxConvLibc);
  const std::string tag_text = converted.data() ? std::string(converted.data()) : std::string();
  const char* address = request.AddressPattern();
  {
    SingletonAccessor<zvr_heapmanager> heap;
    std::size_t size = 0;
    {
      // Twice the picture leaves room for the rest of the bundle: 3000 JPEG bytes get 6000. With
      // 100 bytes the spare 100 may be too few for a long address.
      const t_packet_buffer buffer(*heap, 2 * jpeg.size);
      size = write_reply(buffer, tag_text, address, jpeg);
      if (size > 0) osc_send_reply(buffer.data(), size);
    }
    // Also reached when the first block could not be allocated. That block has been given back by
    // now.
    if (size == 0) {
      // A long address or tag beside a tiny picture: once more with room for all of it.
      const t_packet_buffer buffer(*heap, jpeg.size + 1024 + tag_text.size() + std::strlen(address));
      size = write_reply(buffer, tag_text, address, jpeg);
      if (size > 0) osc_send_reply(buffer.data(), size);
    }
  }
  // From here on jpeg.data points at freed memory.
  jpeg_stream_.reset();
}
