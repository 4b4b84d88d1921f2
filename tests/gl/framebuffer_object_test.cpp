/*
 * Exercises FramebufferObject in a real OpenGL context: nested passes, attachments, and what stays
 * behind when an object is destroyed. The bind stack is static and shared by all objects, with 0,
 * the window's framebuffer, at its bottom; bind pushes a name and unbind returns to the one below.
 * Most checks compare that stack with the binding GL itself reports, so a drift between the two
 * shows up. Because the stack outlives the objects, the fixture resets it after a test while the
 * window still exists.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gl/framebuffer_object.h"
#include "core/gl_names.h"
#include "gl_test_window.h"
#include "test_environment.h"

namespace {

using stack_t = std::vector<unsigned int>;

// Asks GL rather than the bind stack, so a test can tell when the two disagree.
unsigned int bound_framebuffer() {
  GLint name = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &name);
  return static_cast<unsigned int>(name);
}

// Nearest filtering matters here: the default minifying filter expects mipmaps, and with level 0
// alone the texture would be incomplete for sampling. The null data leaves the texels undefined
// until a pass draws them.
zvr_gl_texture make_texture_2d(int size) {
  zvr_gl_texture texture;
  glBindTexture(GL_TEXTURE_2D, texture.get());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

// The size must be the texture's own side, because glGetTexImage writes the whole level whatever
// room the vector has. A side of 8 needs 8 * 8 * 4 = 256 bytes.
std::vector<uint8_t> texture_pixels(const zvr_gl_texture& texture, int size) {
  std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
  glBindTexture(GL_TEXTURE_2D, texture.get());
  // Rows must follow each other without padding, or the offsets computed in pixel_at would be
  // wrong.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return pixels;
}

// Row y counts from the bottom, as GL stores it, and x and y must be below size. With size 8,
// pixel (1, 1) starts at byte (1 * 8 + 1) * 4 = 36.
std::array<uint8_t, 4> pixel_at(const std::vector<uint8_t>& pixels, int size, int x, int y) {
  const size_t at = (static_cast<size_t>(y) * size + x) * 4;
  return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

// Acts on the framebuffer bound at the moment. A clear ignores the viewport but obeys the scissor
// box, which is how a test paints just a corner.
void clear_to(float r, float g, float b) {
  glClearColor(r, g, b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

class FramebufferObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    window_ = std::make_unique<zvr_test::gl_test_window>(16, 16);
    ASSERT_TRUE(window_->ok());
  }
  void TearDown() override {
    // TearDown also runs when SetUp ended early, so window_ may be null. The reset touches GL and
    // needs a working context.
    if (window_ && window_->ok()) FramebufferObject::reset_bind_stack();
  }
  std::unique_ptr<zvr_test::gl_test_window> window_;
};

TEST_F(FramebufferObjectTest, ConstructionResetsTheStackAndMakesTheFramebuffer) {
  FramebufferObject a;
  a.bind();
  ASSERT_EQ(bound_framebuffer(), a.name());
  // The constructor cuts the stack back to 0 and unbinds a, so objects used together have to be
  // made before the first pass begins.
  FramebufferObject b;  // in the middle of a's pass
  EXPECT_NE(b.name(), 0u);
  EXPECT_NE(b.name(), a.name());
  EXPECT_TRUE(glIsFramebufferEXT(b.name()));  // bound once, so it exists in GL
  EXPECT_EQ(FramebufferObject::bind_stack_entries(), stack_t({0}));
  EXPECT_EQ(bound_framebuffer(), 0u);
}

// Two nested render-to-texture passes; each unbind hands drawing back to the
// enclosing pass, and the textures hold what each pass drew.
TEST_F(FramebufferObjectTest, NestedPassesRenderIntoTheirOwnTextures) {
  constexpr int size = 8;
  const zvr_gl_texture texture_a = make_texture_2d(size);
  const zvr_gl_texture texture_b = make_texture_2d(size);
  FramebufferObject a, b;

  a.bind();
  // Since a is already bound for its pass, attaching leaves it bound and the clear below lands in
  // texture_a.
  a.attach_texture(GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture_a.get(), 0, 0);
  ASSERT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));
  glViewport(0, 0, size, size);
  clear_to(1, 0, 0);

  b.bind();
  b.attach_texture(GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture_b.get(), 0, 0);
  EXPECT_EQ(FramebufferObject::bind_stack_entries(), stack_t({0, a.name(), b.name()}));
  clear_to(0, 1, 0);
  b.unbind();

  EXPECT_EQ(bound_framebuffer(), a.name());
  // Drawing after the inner pass lands in the outer pass's texture.
  glEnable(GL_SCISSOR_TEST);
  // Limits the blue clear to x and y of 0 and 1, so (1, 1) turns blue while (5, 5) keeps its red.
  // This shows both that a is bound again and that its earlier content survived b's pass.
  glScissor(0, 0, 2, 2);
  clear_to(0, 0, 1);
  glDisable(GL_SCISSOR_TEST);
  a.unbind();

  EXPECT_EQ(bound_framebuffer(), 0u);
  EXPECT_EQ(FramebufferObject::bind_stack_entries(), stack_t({0}));
  glViewport(0, 0, window_->width(), window_->height());
  // Clears the window after both passes; the textures are read afterwards, so white in either of
  // them would mean that a framebuffer was still bound.
  clear_to(1, 1, 1);
  EXPECT_EQ(window_->read_pixel(8, 8), (std::array<uint8_t, 4>{255, 255, 255, 255}));

  const auto pixels_a = texture_pixels(texture_a, size);
  const auto pixels_b = texture_pixels(texture_b, size);
  EXPECT_EQ(pixel_at(pixels_a, size, 1, 1), (std::array<uint8_t, 4>{0, 0, 255, 255}));
  EXPECT_EQ(pixel_at(pixels_a, size, 5, 5), (std::array<uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(pixel_at(pixels_b, size, 1, 1), (std::array<uint8_t, 4>{0, 255, 0, 255}));
  EXPECT_EQ(pixel_at(pixels_b, size, 5, 5), (std::array<uint8_t, 4>{0, 255, 0, 255}));
}

// Each step is "A+" (bind A) or "A-" (unbind A); after it, the framebuffer
// bound and the stack depth are as listed ('0' is the window's framebuffer).
TEST_F(FramebufferObjectTest, BindSequencesRestoreTheEnclosingBinding) {
  struct step {
    const char* op;
    char bound;
    // Counts the 0 at the bottom, so 1 means that no pass is open.
    size_t depth;
  };
  // In the last sequence the second A+ pushes nothing, so the first A- already reaches the bottom.
  // The next A- and the B- must leave that entry alone, and B+ then pushes as usual to depth 2.
  struct sequence {
    const char* why;
    std::vector<step> steps;
  } sequences[] = {
      {"nested A then B", {{"A+", 'A', 2}, {"B+", 'B', 3}, {"B-", 'A', 2}, {"A-", '0', 1}}},
      {"binding the top again pushes nothing",
       {{"A+", 'A', 2}, {"A+", 'A', 2}, {"A-", '0', 1}}},
      {"A, B, A unwinds in turn",
       {{"A+", 'A', 2}, {"B+", 'B', 3}, {"A+", 'A', 4}, {"A-", 'B', 3}, {"B-", 'A', 2},
        {"A-", '0', 1}}},
      {"unbinding more often than binding keeps the bottom",
       {{"A+", 'A', 2}, {"A+", 'A', 2}, {"A-", '0', 1}, {"A-", '0', 1}, {"B-", '0', 1},
        {"B+", 'B', 2}, {"B-", '0', 1}}},
  };
  FramebufferObject a, b;
  std::map<char, FramebufferObject*> objects{{'A', &a}, {'B', &b}};
  std::map<char, unsigned int> names{{'A', a.name()}, {'B', b.name()}, {'0', 0u}};
  for (const sequence& s : sequences) {
    // Each sequence starts at depth 1, so bindings left by a failed one can't shift the depths of
    // the next.
    FramebufferObject::reset_bind_stack();
    for (size_t i = 0; i < s.steps.size(); ++i) {
      const step& st = s.steps[i];
      FramebufferObject* fbo = objects.at(st.op[0]);
      if (st.op[1] == '+')
        fbo->bind();
      else
        fbo->unbind();
      const auto stack = FramebufferObject::bind_stack_entries();
      EXPECT_EQ(bound_framebuffer(), names.at(st.bound)) << s.why << ", step " << i;
      EXPECT_EQ(stack.size(), st.depth) << s.why << ", step " << i;
      // Calling front or back on an empty vector is undefined, so the test has to stop here.
      ASSERT_FALSE(stack.empty());
      EXPECT_EQ(stack.front(), 0u) << s.why << ", step " << i;
      // The top must name what GL has bound, because bind compares against the top to decide
      // whether a GL call is needed.
      EXPECT_EQ(stack.back(), names.at(st.bound)) << s.why << ", step " << i;
    }
  }
}

TEST_F(FramebufferObjectTest, BindingTheTopMakesNoGlCall) {
  FramebufferObject a, b;
  a.bind();
  // Now the stack has a on top while GL has b bound. If b is still bound after the next a.bind(),
  // that call went by the stack alone. Code that binds framebuffers directly must therefore
  // restore the binding itself.
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, b.name());  // behind the stack's back
  a.bind();
  EXPECT_EQ(bound_framebuffer(), b.name());
  EXPECT_EQ(FramebufferObject::bind_stack_entries(), stack_t({0, a.name()}));
}

TEST_F(FramebufferObjectTest, AttachTextureUsesTheEntryPointOfItsTarget) {
  struct row {
    GLenum target;
    // Layer to attach; the 3D texture below has layers 0 to 3, and the other targets pass 0.
    int z_slice;
  } rows[] = {{GL_TEXTURE_1D, 0}, {GL_TEXTURE_2D, 0}, {GL_TEXTURE_RECTANGLE, 0}, {GL_TEXTURE_3D, 2}};
  FramebufferObject a, b;
  for (const row& r : rows) {
    // A texture name keeps the target of its first bind, so each row needs a new one.
    zvr_gl_texture texture;
    glBindTexture(r.target, texture.get());
    switch (r.target) {
      case GL_TEXTURE_1D:
        glTexImage1D(r.target, 0, GL_RGBA8, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        break;
      case GL_TEXTURE_3D:
        glTexImage3D(r.target, 0, GL_RGBA8, 4, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        break;
      default:
        glTexImage2D(r.target, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    glBindTexture(r.target, 0);

    // Inside b's pass: a's scoped binding leaves b bound and the stack as it was.
    FramebufferObject::reset_bind_stack();
    b.bind();
    a.attach_texture(GL_COLOR_ATTACHMENT0_EXT, r.target, texture.get(), 0, r.z_slice);
    EXPECT_EQ(bound_framebuffer(), b.name()) << r.target;
    EXPECT_EQ(FramebufferObject::bind_stack_entries(), stack_t({0, b.name()})) << r.target;
    b.unbind();

    // Attachment queries read the bound framebuffer, so a is bound directly, past the stack.
    // Binding 0 afterwards agrees with the stack again, which holds just 0 after b.unbind().
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, a.name());
    GLint type = 0, object = 0, zoffset = -1;
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT, &type);
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &object);
    if (r.target == GL_TEXTURE_3D)
      glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                               GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_3D_ZOFFSET_EXT,
                                               &zoffset);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    EXPECT_EQ(type, GL_TEXTURE) << r.target;
    EXPECT_EQ(static_cast<unsigned int>(object), texture.get()) << r.target;
    if (r.target == GL_TEXTURE_3D) {
      EXPECT_EQ(zoffset, 2);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << r.target;

    // Outside any pass, with texture 0: detached, and framebuffer 0 stays bound.
    a.attach_texture(GL_COLOR_ATTACHMENT0_EXT, r.target, 0, 0, 0);
    EXPECT_EQ(bound_framebuffer(), 0u);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, a.name());
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT, &type);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    // The variable held GL_TEXTURE from the first query, so GL_NONE shows that the detach took
    // effect.
    EXPECT_EQ(type, GL_NONE) << r.target;
  }
}

TEST_F(FramebufferObjectTest, RenderbufferAttachmentTakesDrawing) {
  GLuint renderbuffer = 0;
  glGenRenderbuffersEXT(1, &renderbuffer);
  // A generated name becomes a renderbuffer object only when first bound, and storage can be given
  // only to the bound one.
  glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, renderbuffer);
  glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, 4, 4);
  glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
  {
    // The block ends a's life before the renderbuffer attached to it is deleted.
    FramebufferObject a;
    a.attach_renderbuffer(GL_COLOR_ATTACHMENT0_EXT, renderbuffer);
    EXPECT_EQ(bound_framebuffer(), 0u);
    a.bind();
    EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));
    glViewport(0, 0, 4, 4);
    clear_to(0, 1, 0);
    // Has to be read before unbind, so that the pixel comes from the renderbuffer and not from the
    // window.
    EXPECT_EQ(window_->read_pixel(2, 2), (std::array<uint8_t, 4>{0, 255, 0, 255}));
    a.unbind();
  }
  glDeleteRenderbuffersEXT(1, &renderbuffer);
}

TEST_F(FramebufferObjectTest, DestroyedFramebufferStaysOnTheStackUntilPopped) {
  // Held by pointer so that it can be destroyed in the middle of its own pass.
  auto a = std::make_unique<FramebufferObject>();
  FramebufferObject b;
  const unsigned int name = a->name();
  a->bind();
  a.reset();
  // The stack holds plain names, so the entry outlives its object. A pass of b on top of it
  // returns to the same entry, and the reset is what takes it away here.
  EXPECT_EQ(FramebufferObject::bind_stack_entries(), stack_t({0, name}));
  b.bind();
  b.unbind();
  EXPECT_EQ(FramebufferObject::bind_stack_entries(), stack_t({0, name}));
  FramebufferObject::reset_bind_stack();
  EXPECT_EQ(FramebufferObject::bind_stack_entries(), stack_t({0}));
  EXPECT_EQ(bound_framebuffer(), 0u);
}

}  // namespace
