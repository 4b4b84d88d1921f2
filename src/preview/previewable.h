#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include <wx/string.h>

class FramebufferObject;
struct FIMEMORY;
namespace osc {
class ReceivedMessage;
}

// The JPEG bytes of a preview; they belong to the previewable's JPEG stream.
struct t_jpeg_bytes {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
};

// Base of every object with a picture of its own: a small preview texture
// rendered off screen from the object's result, through one framebuffer
// object shared by all previewables. Main thread only, with the shared GL
// context current (construction and destruction included).
class zvr_previewable {
 public:
  // Takes the media cache's default texture as the preview; the first live
  // previewable creates the shared framebuffer.
  zvr_previewable();
  // The last live previewable deletes the shared framebuffer; the preview
  // texture goes back to the pool and the JPEG stream is closed.
  virtual ~zvr_previewable();
  zvr_previewable(const zvr_previewable&) = delete;
  zvr_previewable& operator=(const zvr_previewable&) = delete;

  // Renders this object's preview at width x height (through render_preview).
  virtual void update_preview(int32_t width, int32_t height, bool use_program) = 0;
  // Binds the preview to GL_TEXTURE_2D; the default texture while no size is known.
  virtual void bind_preview_texture();
  // With true: the object's own program current with its result on unit 0,
  // so that the next quad looks as the object renders; with false: undone.
  virtual void use_preview_program(bool on);

  // Renders the source texture into p's preview texture at width x height. A
  // source of 0 or the default texture, or a size that is not positive, does
  // nothing: the preview keeps what it had. A texture matrix (column-major,
  // null for none) takes the picture's coordinates to the source's.
  static void render_preview(uint32_t source, zvr_previewable& p, int32_t width, int32_t height,
                             bool use_program, const float* texture_matrix = nullptr);
  // Reads p's preview back and encodes it as JPEG (quality 25). The bytes stay
  // valid until p's next encode_jpeg, the end of send_preview or p's
  // destruction. Nothing (null, 0) while p has no preview size.
  static t_jpeg_bytes encode_jpeg(zvr_previewable& p);
  // Renders a 128 x 128 preview and sends it as JPEG in a "/zvr/reply" bundle
  // to the OSC reply target; the tag (may be empty) goes first. Does nothing
  // while OSC replies are off or no OSC module exists.
  void send_preview(const osc::ReceivedMessage& request, const wxString& tag);

  // Gives the preview texture back to the pool (the name becomes 0), so the
  // next preview is rendered into a fresh one: after a change of medium.
  void release_preview_texture();

  int32_t preview_width() const { return preview_width_; }
  int32_t preview_height() const { return preview_height_; }
  uint32_t preview_texture() const { return preview_texture_; }

  // The shared framebuffer (null while no previewable lives) and the live count.
  static FramebufferObject* preview_framebuffer();
  static int live_count();

 private:
  struct t_stream_close {
    void operator()(FIMEMORY* stream) const;
  };

  // Takes a pooled texture of the preview size when none is held yet.
  void take_texture_if_needed();

  int32_t preview_width_ = 0;   // pixels; 0 until the first preview
  int32_t preview_height_ = 0;  // pixels; 0 until the first preview
  // A pooled RGBA texture of the preview size, owned; else the default texture or 0.
  uint32_t preview_texture_ = 0;
  // The JPEG made last by encode_jpeg.
  std::unique_ptr<FIMEMORY, t_stream_close> jpeg_stream_;
};
