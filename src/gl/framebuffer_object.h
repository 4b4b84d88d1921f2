#pragma once
#include <vector>

#include "core/gl_names.h"

namespace zvr_fbo_detail {
void make_framebuffer(unsigned int* name);
void free_framebuffer(unsigned int name);
}  // namespace zvr_fbo_detail

// One GL framebuffer object (EXT entry points) and the process-wide bind
// stack that every render-to-texture pass goes through: unbinding restores
// the enclosing pass's framebuffer without asking GL what is bound. The
// bottom entry is 0, the window-system framebuffer. Main thread only, with
// the shared context current.
class FramebufferObject {
 public:
  // Makes the name, resets the bind stack and binds and unbinds the new
  // framebuffer once, so it exists in GL; afterwards framebuffer 0 is bound.
  FramebufferObject();
  // Deletes the name; a copy of it left on the bind stack stays there.
  virtual ~FramebufferObject();
  FramebufferObject(const FramebufferObject&) = delete;
  FramebufferObject& operator=(const FramebufferObject&) = delete;

  // Attaches a texture by its target (1D, 3D, else the 2D entry point) inside
  // a scoped binding that leaves the stack and the binding as they were.
  // Texture 0 detaches.
  virtual void attach_texture(unsigned int attachment, unsigned int target, unsigned int texture,
                              int mip_level, int z_slice);
  virtual void attach_renderbuffer(unsigned int attachment, unsigned int renderbuffer);

  // Binds and pushes this framebuffer unless it already is the top.
  void bind();
  // Pops the top and binds the new top when it differs from this one. The
  // bottom entry is never popped: unbinding more often than binding leaves
  // the window-system framebuffer bound.
  void unbind();

  // Empties the stack, pushes 0 and binds framebuffer 0.
  static void reset_bind_stack();
  // The stack from bottom to top, for checks.
  static std::vector<unsigned int> bind_stack_entries();

  // The GL framebuffer name (read by passes that blit into it).
  unsigned int name() const { return name_.get(); }

 private:
  zvr_gl_name<zvr_fbo_detail::make_framebuffer, zvr_fbo_detail::free_framebuffer> name_;
};
