#include "gl/framebuffer_object.h"

#include <GL/glew.h>
#include <deque>

namespace zvr_fbo_detail {

void make_framebuffer(unsigned int* name) { glGenFramebuffersEXT(1, name); }
void free_framebuffer(unsigned int name) { glDeleteFramebuffersEXT(1, &name); }

}  // namespace zvr_fbo_detail

namespace {

// Shared by every instance; main thread only, so no lock.
std::deque<unsigned int>& bind_stack() {
  static std::deque<unsigned int> stack;
  return stack;
}

// The top entry; an empty stack (before the first reset) reads as the
// window-system framebuffer.
unsigned int stack_top() {
  const auto& stack = bind_stack();
  return stack.empty() ? 0u : stack.back();
}

void push(unsigned int name) {
  auto& stack = bind_stack();
  if (stack.empty()) stack.push_back(0);
  stack.push_back(name);
}

// Pops unless only the bottom entry is left; returns the new top.
unsigned int pop() {
  auto& stack = bind_stack();
  if (stack.size() > 1) stack.pop_back();
  return stack_top();
}

// Binds the name for one attachment call and restores stack and binding
// exactly, also when the name already was the top.
class scoped_binding {
 public:
  explicit scoped_binding(unsigned int name) : name_(name) {
    if (stack_top() != name_) glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, name_);
    push(name_);
  }
  ~scoped_binding() {
    const unsigned int top = pop();
    if (top != name_) glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, top);
  }
  scoped_binding(const scoped_binding&) = delete;
  scoped_binding& operator=(const scoped_binding&) = delete;

 private:
  const unsigned int name_;
};

}  // namespace

FramebufferObject::FramebufferObject() {
  reset_bind_stack();
  // A generated name becomes a framebuffer object only when first bound.
  scoped_binding once(name_.get());
}

FramebufferObject::~FramebufferObject() = default;

void FramebufferObject::reset_bind_stack() {
  auto& stack = bind_stack();
  stack.clear();
  stack.shrink_to_fit();
  stack.push_back(0);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

std::vector<unsigned int> FramebufferObject::bind_stack_entries() {
  const auto& stack = bind_stack();
  return std::vector<unsigned int>(stack.begin(), stack.end());
}

void FramebufferObject::bind() {
  if (stack_top() == name_.get()) return;
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, name_.get());
  push(name_.get());
}

void FramebufferObject::unbind() {
  // With only the bottom left (a bind that found this framebuffer on top
  // pushed nothing), the bottom stays and is bound again.
  const unsigned int top = pop();
  if (top != name_.get()) glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, top);
}

void FramebufferObject::attach_texture(unsigned int attachment, unsigned int target,
                                       unsigned int texture, int mip_level, int z_slice) {
  scoped_binding scope(name_.get());
  switch (target) {
    case GL_TEXTURE_1D:
      glFramebufferTexture1DEXT(GL_FRAMEBUFFER_EXT, attachment, target, texture, mip_level);
      break;
    case GL_TEXTURE_3D:
      glFramebufferTexture3DEXT(GL_FRAMEBUFFER_EXT, attachment, target, texture, mip_level, z_slice);
      break;
    default:
      glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, target, texture, mip_level);
      break;
  }
}

void FramebufferObject::attach_renderbuffer(unsigned int attachment, unsigned int renderbuffer) {
  scoped_binding scope(name_.get());
  glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, attachment, GL_RENDERBUFFER_EXT, renderbuffer);
}
