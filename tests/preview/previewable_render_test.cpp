// Rendering into the pooled preview texture through the shared framebuffer.
#include "../show/preview_fixture.h"

#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

#include "core/gl_viewport_state.h"
#include "core/matrix_stack.h"
#include "core/scissor_state.h"

namespace zvr_stest {
namespace {

using pool = zvr_globalmediacache;

using PreviewRender = preview_fixture;

TEST_F(PreviewRender, TextureIsKeptAtOneSizeAndReplacedOnAResize) {
  test_previewable p;
  p.source = solid({255, 0, 0});
  EXPECT_EQ(p.preview_texture(), pool::default_texture);

  p.update_preview(128, 128, false);
  const uint32_t first = p.preview_texture();
  ASSERT_NE(first, 0u);
  ASSERT_NE(first, pool::default_texture);
  // Taken with the preview texture already in use. A render at the same size must take no other,
  // and a resize takes one and gives one back, so the count must stay the same both times.
  const std::size_t used = pool::used_texture_count();
  p.update_preview(128, 128, false);
  EXPECT_EQ(p.preview_texture(), first);
  EXPECT_EQ(pool::used_texture_count(), used);

  p.update_preview(256, 256, false);
  EXPECT_NE(p.preview_texture(), first);
  EXPECT_TRUE(pool::is_free_texture(first));
  EXPECT_EQ(pool::used_texture_count(), used);
  zvr_globalmediacache::t_texture record;
  ASSERT_TRUE(pool::find_pooled_texture(p.preview_texture(), record));
  EXPECT_EQ(record.width, 256u);
  EXPECT_EQ(record.height, 256u);
  EXPECT_EQ(record.format, static_cast<uint32_t>(GL_RGBA));
  EXPECT_EQ(p.preview_width(), 256);
  EXPECT_EQ(p.preview_height(), 256);
  EXPECT_TRUE(near(texel(read_texture(p.preview_texture(), 256, 256), 256, 128, 128), {255, 0, 0}, 2));

  // Destruction gives the texture back.
  auto gone = std::make_unique<test_previewable>();
  gone->source = p.source;
  gone->update_preview(64, 64, false);
  const uint32_t its = gone->preview_texture();
  // Two live previewables must hold different textures; otherwise the release below would take
  // away p's.
  ASSERT_NE(its, p.preview_texture());
  gone.reset();
  EXPECT_TRUE(pool::is_free_texture(its));
}

TEST_F(PreviewRender, BindBeforeAnyRenderBindsTheDefaultTextureAndTakesNone) {
  test_previewable p;
  // The count before the bind; a bind that fetched a texture from the pool on demand would raise
  // it.
  const std::size_t used = pool::used_texture_count();
  p.bind_preview_texture();
  GLint bound = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<uint32_t>(bound), pool::default_texture);
  EXPECT_EQ(pool::used_texture_count(), used);
  EXPECT_EQ(p.preview_texture(), pool::default_texture);

  p.source = solid({0, 255, 0});
  p.update_preview(32, 32, false);
  p.bind_preview_texture();
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<uint32_t>(bound), p.preview_texture());
  EXPECT_NE(p.preview_texture(), pool::default_texture);
}

// A render that has nothing to show keeps the old preview, and never draws
// into the shared default texture.
TEST_F(PreviewRender, RendersWithoutASourceOrASizeKeepThePreview) {
  test_previewable p;
  const uint32_t red = solid({255, 0, 0});
  p.source = red;
  p.update_preview(16, 16, false);
  const uint32_t texture = p.preview_texture();

  // Green differs from the red already in the preview, so a draw that should have been refused
  // shows in the colour.
  const uint32_t green = solid({0, 255, 0});
  struct t_case {
    uint32_t source;
    int32_t width, height;
    const char* why;
  };
  const t_case cases[] = {
      {0, 16, 16, "no source texture"},
      {pool::default_texture, 16, 16, "the default texture is no picture"},
      {green, 0, 0, "zero size"},
      {green, 0, 16, "zero width"},
      {green, -4, 16, "negative width"},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.why);
    // The static call takes source and size as arguments, and p carries over from case to case, so
    // each case starts from the same red 16 by 16 preview.
    zvr_previewable::render_preview(c.source, p, c.width, c.height, false);
    EXPECT_EQ(p.preview_texture(), texture);
    EXPECT_EQ(p.preview_width(), 16);
    EXPECT_EQ(p.preview_height(), 16);
    EXPECT_TRUE(near(texel(read_texture(texture, 16, 16), 16, 8, 8), {255, 0, 0}, 2));
    // Read as one texel with no tolerance: the slightest draw into the default texture must fail.
    EXPECT_TRUE(near(texel(read_texture(pool::default_texture, 1, 1), 1, 0, 0), {0, 0, 0}, 0));
  }
}

TEST_F(PreviewRender, FramebufferLivesFromTheFirstToTheLastPreviewable) {
  // Holds only if no previewable of an earlier test is still alive, since the framebuffer is
  // shared by all instances.
  EXPECT_EQ(zvr_previewable::preview_framebuffer(), nullptr);
  EXPECT_EQ(zvr_previewable::live_count(), 0);
  auto a = std::make_unique<test_previewable>();
  FramebufferObject* const shared = zvr_previewable::preview_framebuffer();
  ASSERT_NE(shared, nullptr);
  // The name is kept by value because shared dangles once the last previewable is gone;
  // glIsFramebufferEXT can still be asked about it.
  const uint32_t name = shared->name();
  // A generated name counts as a framebuffer in GL only after its first bind, so this also shows
  // that it has been bound.
  EXPECT_TRUE(glIsFramebufferEXT(name));
  auto b = std::make_unique<test_previewable>();
  EXPECT_EQ(zvr_previewable::preview_framebuffer(), shared);
  EXPECT_EQ(zvr_previewable::live_count(), 2);

  a.reset();
  // The framebuffer came with a, yet b keeps it: the count decides, not the maker.
  EXPECT_EQ(zvr_previewable::preview_framebuffer(), shared);
  b.reset();
  EXPECT_EQ(zvr_previewable::preview_framebuffer(), nullptr);
  EXPECT_EQ(zvr_previewable::live_count(), 0);
  EXPECT_FALSE(glIsFramebufferEXT(name));

  // A later previewable makes a new one before its first render, and renders with it.
  test_previewable c;
  ASSERT_NE(zvr_previewable::preview_framebuffer(), nullptr);
  c.source = solid({0, 0, 255});
  c.update_preview(8, 8, false);
  EXPECT_TRUE(near(texel(read_texture(c.preview_texture(), 8, 8), 8, 4, 4), {0, 0, 255}, 2));
}

// The derived object's program colours the quad only when asked for, and is
// gone again after it.
TEST_F(PreviewRender, PreviewProgramIsUsedAroundTheQuadOnlyWhenAsked) {
  // ftransform places the quad as the fixed pipeline would, and the fragment shader ignores the
  // texture, so green over a red source proves that the program ran.
  const char* vertex = "#version 120\nvoid main() { gl_Position = ftransform(); }\n";
  const char* fragment = "#version 120\nvoid main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";
  const GLuint program = glCreateProgram();
  for (const auto& [kind, text] : {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}}) {
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    glAttachShader(program, s);
    // Deleting an attached shader only marks it; GL frees it with the program.
    glDeleteShader(s);
  }
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  ASSERT_TRUE(linked);

  struct t_case {
    bool use_program;
    std::vector<bool> calls;
    t_rgb colour;
  };
  // The hook is expected once with true before the quad and once with false after it, or not at
  // all.
  const t_case cases[] = {
      {true, {true, false}, {0, 255, 0}},
      {false, {}, {255, 0, 0}},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.use_program ? "with the program" : "without it");
    test_previewable p;
    p.source = solid({255, 0, 0});
    // Set in both cases, so the flag alone decides.
    p.program = program;
    p.update_preview(16, 16, c.use_program);
    EXPECT_EQ(p.program_calls, c.calls);
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    const t_rgb got = texel(read_texture(p.preview_texture(), 16, 16), 16, 8, 8);
    EXPECT_TRUE(near(got, c.colour, 2)) << got;
  }
  glDeleteProgram(program);
}

// Everything a render changes on the way is put back, whether the caller had
// it on or off, inside another framebuffer pass or not.
TEST_F(PreviewRender, RenderLeavesTheCallersStateAsItWas) {
  struct t_case {
    bool on;
    const char* why;
  };
  for (const t_case c : {t_case{true, "scissor and depth on, inside another pass"},
                         t_case{false, "scissor and depth off, on the window"}}) {
    SCOPED_TRACE(c.why);
    // Each case starts from a reset bind stack, so that "on the window" means framebuffer 0.
    FramebufferObject::reset_bind_stack();
    test_previewable p;
    p.source = red_over_blue();
    FramebufferObject outer;
    // Filled with a colour that the preview's red and blue source does not have, so a stray draw
    // into the outer target shows.
    uint32_t outer_texture = solid({1, 2, 3}, 64, 64);
    outer.attach_texture(GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, outer_texture, 0, 0);
    if (c.on) outer.bind();

    glViewport(3, 5, 40, 30);
    // GL's viewport and the program's own record of it are separate and set alike here; both are
    // compared after the render.
    set_canvas_viewport(3.0f, 5.0f, 40.0f, 30.0f);
    // Despite its name it is handed to both push_scissor and pop_scissor, so it must live until
    // the end of the case.
    zvr_scissorstate unused;
    // The last two arguments are the far corner, not a size: 2 to 20 and 4 to 24 give the 18 by 20
    // box expected below.
    if (c.on) push_scissor(unused, 2.0f, 4.0f, 20.0f, 24.0f);
    gl_set_enabled(GL_DEPTH_TEST, c.on);
    matrix_mode(GL_PROJECTION);
    matrix_push();
    // Neither matrix is the identity, so a render that resets them instead of restoring them is
    // found.
    matrix_ortho(-2.0f, 3.0f, -1.0f, 4.0f, -5.0f, 5.0f);
    matrix_mode(GL_MODELVIEW);
    matrix_push();
    matrix_translate(0.25f, 0.5f, 0.0f);

    const t_viewport4f viewport = canvas_viewport();
    const zvr_scissorstate scissor = scissor_current();
    const std::vector<unsigned int> stack = FramebufferObject::bind_stack_entries();
    const glm::mat4 modelview = matrix_get(GL_MODELVIEW_MATRIX);
    const glm::mat4 projection = matrix_get(GL_PROJECTION_MATRIX);
    const int modelview_depth = matrix_stack_depth(GL_MODELVIEW);
    const int projection_depth = matrix_stack_depth(GL_PROJECTION);

    p.update_preview(32, 32, false);

    EXPECT_EQ(canvas_viewport().x, viewport.x);
    EXPECT_EQ(canvas_viewport().y, viewport.y);
    EXPECT_EQ(canvas_viewport().width, viewport.width);
    EXPECT_EQ(canvas_viewport().height, viewport.height);
    GLint gl_viewport[4];
    glGetIntegerv(GL_VIEWPORT, gl_viewport);
    // The inner parentheses keep the commas of the array from splitting the macro's arguments.
    EXPECT_EQ((std::array<GLint, 4>{gl_viewport[0], gl_viewport[1], gl_viewport[2], gl_viewport[3]}),
              (std::array<GLint, 4>{3, 5, 40, 30}));

    EXPECT_EQ(scissor_current().enabled, scissor.enabled);
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE, c.on);
    if (c.on) {
      GLint box[4];
      glGetIntegerv(GL_SCISSOR_BOX, box);
      EXPECT_EQ((std::array<GLint, 4>{box[0], box[1], box[2], box[3]}), (std::array<GLint, 4>{2, 4, 18, 20}));
    }
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, c.on);

    EXPECT_EQ(FramebufferObject::bind_stack_entries(), stack);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(static_cast<unsigned int>(bound), c.on ? outer.name() : 0u);

    EXPECT_EQ(matrix_stack_depth(GL_MODELVIEW), modelview_depth);
    EXPECT_EQ(matrix_stack_depth(GL_PROJECTION), projection_depth);
    EXPECT_EQ(matrix_get(GL_MODELVIEW_MATRIX), modelview);
    EXPECT_EQ(matrix_get(GL_PROJECTION_MATRIX), projection);
    // GL's matrices are read as well as matrix_get's answer, so a difference between the two
    // cannot hide. Both store columns first, so the values compare directly.
    glm::mat4 gl_modelview, gl_projection;
    glGetFloatv(GL_MODELVIEW_MATRIX, glm::value_ptr(gl_modelview));
    glGetFloatv(GL_PROJECTION_MATRIX, glm::value_ptr(gl_projection));
    EXPECT_EQ(gl_modelview, modelview);
    EXPECT_EQ(gl_projection, projection);
    EXPECT_EQ(matrix_current_mode(), GL_MODELVIEW);

    // The outer pass's target was not drawn into.
    EXPECT_TRUE(near(texel(read_texture(outer_texture, 64, 64), 64, 10, 10), {1, 2, 3}, 0));

    // The mode is modelview here, as just checked, so this pop undoes the modelview push;
    // projection has to be selected for its own.
    matrix_pop();
    matrix_mode(GL_PROJECTION);
    matrix_pop();
    matrix_mode(GL_MODELVIEW);
    if (c.on) {
      pop_scissor(unused);
      outer.unbind();
    }
    gl_set_enabled(GL_DEPTH_TEST, false);
  }
}

}  // namespace
}  // namespace zvr_stest
