/*
 * Runs the matrix_* calls against a real GL context and checks that the stacks kept in software
 * agree with the matrices GL itself reports. The fixture gives each test a window and a freshly
 * reset state cache, because stacks and current mode are state shared by the calls. Two probes do
 * the work: reading a matrix back from GL to compare it, and placing a call between glBegin and
 * glEnd to learn whether it reached GL at all.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>
#include <vector>

#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "gl_test_window.h"
#include "test_environment.h"

namespace {

class MatrixStackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    win_ = std::make_unique<zvr_test::gl_test_window>(32, 32);
    // A fatal failure in SetUp keeps the test body from running, so no GL call is tried without a
    // working context.
    ASSERT_TRUE(win_->ok());
    gl_state_cache_reset();
  }
  // Runs before win_ is destroyed with the fixture, so the reset still happens while the window
  // exists.
  void TearDown() override { gl_state_cache_reset(); }

  static glm::mat4 gl_matrix(GLenum which) {
    glm::mat4 m;
    // GL writes sixteen floats column by column, which is also glm's layout, so no transpose is
    // needed.
    glGetFloatv(which, glm::value_ptr(m));
    return m;
  }
  static GLenum matrix_query(int mode) {
    return mode == GL_MODELVIEW ? GL_MODELVIEW_MATRIX
                                : mode == GL_PROJECTION ? GL_PROJECTION_MATRIX : GL_TEXTURE_MATRIX;
  }
  static void expect_near(const glm::mat4& a, const glm::mat4& b, const std::string& what) {
    // The tolerance grows with the expected value: 0.0001 around 0, but 0.0011 around 10. GL may
    // round its own products differently, so exact equality would be too strict.
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r)
        EXPECT_NEAR(a[c][r], b[c][r], 1e-4f * (1.0f + std::fabs(b[c][r]))) << what << " [" << c << "][" << r << "]";
  }
  // True when the call reached GL: inside glBegin/glEnd a matrix call is an error.
  static bool reaches_gl(const std::function<void()>& call) {
    // Errors left from earlier calls are drained first, or one of them could be taken for the
    // probe's.
    while (glGetError() != GL_NO_ERROR) {
    }
    glBegin(GL_POINTS);
    call();
    // The error is read only after glEnd, since glGetError is itself not allowed inside the pair.
    // GL ignores the refused call, so its matrix may differ from the software one after a probe.
    glEnd();
    return glGetError() == GL_INVALID_OPERATION;
  }

  std::unique_ptr<zvr_test::gl_test_window> win_;
};

}  // namespace

TEST_F(MatrixStackTest, SoftwareTopsEqualWhatGlReportsThroughASequence) {
  glm::mat4 custom(1.0f);
  // Off-diagonal values make the matrix asymmetric, so a swap of rows and columns would show.
  custom[0][1] = 0.25f;
  custom[3][0] = -2.0f;
  custom[2][2] = 3.0f;
  const float array[16] = {2, 0, 0, 0, 0, 1, 0.5f, 0, 0, 0, 1, 0, 4, 5, 6, 1};
  struct step {
    const char* name;
    std::function<void()> run;
  };
  // The steps build on each other: each starts from the stacks and mode the previous one left, so
  // their order matters.
  const std::vector<step> steps = {
      {"modelview translate", [] { matrix_translate(1.5f, -2.0f, 0.25f); }},
      {"push", [] { matrix_push(); }},
      {"rotate about z", [] { matrix_rotate(30.0f, 0.0f, 1.0f); }},
      {"rotate about a tilted axis", [] { matrix_rotate(-47.5f, 1.0f, 2.0f); }},
      {"scale", [] { matrix_scale(2.0f, 0.5f, 3.0f); }},
      {"multiply", [&] { matrix_multiply(custom); }},
      {"pop", [] { matrix_pop(); }},
      {"projection mode", [] { matrix_mode(GL_PROJECTION); }},
      {"projection ortho", [] { matrix_ortho(0.0f, 17.0f, 0.0f, 12.75f, -10.0f, 0.0f); }},
      {"projection push", [] { matrix_push(); }},
      {"projection load", [&] { matrix_load(custom); }},
      {"projection translate", [] { matrix_translate(0.1f, 0.2f, 0.3f); }},
      {"projection pop", [] { matrix_pop(); }},
      {"texture mode", [] { matrix_mode(GL_TEXTURE); }},
      {"texture load array", [&] { matrix_load_array(array); }},
      {"texture scale", [] { matrix_scale(0.5f, 0.5f, 1.0f); }},
      {"texture identity", [] { matrix_load_identity(); }},
      {"texture rotate", [] { matrix_rotate(90.0f, 1.0f, 0.0f); }},
      {"back to modelview", [] { matrix_mode(GL_MODELVIEW); }},
      {"modelview ortho", [] { matrix_ortho(-1.0f, 1.0f, -2.0f, 2.0f, -1.0f, 1.0f); }},
      {"modelview identity", [] { matrix_load_identity(); }},
  };
  for (const step& s : steps) {
    s.run();
    // All three stacks are compared after every step, so a call that changes a stack other than
    // the current one is caught too.
    for (int mode : {GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE})
      expect_near(matrix_get(matrix_query(mode)), gl_matrix(matrix_query(mode)),
                  std::string(s.name) + " / mode " + std::to_string(mode));
    GLint gl_mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &gl_mode);
    EXPECT_EQ(gl_mode, matrix_current_mode()) << s.name;
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MatrixStackTest, EmptyStacksStandForTheIdentity) {
  // The depth must be read before matrix_get, which puts an identity on the empty stack and so
  // raises the depth from 0 to 1.
  EXPECT_EQ(matrix_stack_depth(GL_MODELVIEW), 0);
  EXPECT_EQ(matrix_get(GL_MODELVIEW_MATRIX), glm::mat4(1.0f));
  EXPECT_EQ(matrix_stack_depth(GL_MODELVIEW), 1);

  // Push on an empty stack leaves two identities.
  matrix_mode(GL_PROJECTION);
  // The implied identity counts as the matrix to copy, hence a depth of 2 and not 1.
  matrix_push();
  EXPECT_EQ(matrix_stack_depth(GL_PROJECTION), 2);
  matrix_pop();

  // Load on an empty stack leaves the matrix on top.
  glm::mat4 m(1.0f);
  m[3] = glm::vec4(7.0f, 8.0f, 9.0f, 1.0f);
  matrix_mode(GL_TEXTURE);
  matrix_load(m);
  EXPECT_EQ(matrix_get(GL_TEXTURE_MATRIX), m);
  EXPECT_EQ(matrix_stack_depth(GL_TEXTURE), 1);
  // Any other query reads the texture stack.
  EXPECT_EQ(matrix_get(0), m);
}

TEST_F(MatrixStackTest, TranslateAfterIdentityFillsTheLastColumn) {
  matrix_load_identity();
  matrix_translate(1.0f, 2.0f, 3.0f);
  EXPECT_EQ(matrix_get(GL_MODELVIEW_MATRIX)[3], glm::vec4(1.0f, 2.0f, 3.0f, 1.0f));
}

TEST_F(MatrixStackTest, PopOnTheLastMatrixKeepsItLikeGl) {
  matrix_translate(3.0f, 0.0f, 0.0f);
  matrix_pop();  // GL underflows and keeps its matrix
  // Takes away the underflow error that the pop has raised in GL.
  glGetError();
  expect_near(matrix_get(GL_MODELVIEW_MATRIX), gl_matrix(GL_MODELVIEW_MATRIX), "after underflow");
  EXPECT_EQ(matrix_get(GL_MODELVIEW_MATRIX)[3][0], 3.0f);
}

TEST_F(MatrixStackTest, NoOpTransformsCostNoGlCall) {
  matrix_load_identity();
  EXPECT_FALSE(reaches_gl([] { matrix_scale(1.0f, 1.0f, 1.0f); }));
  // The counterpart with one factor changed proves that the probe does notice a scale that is
  // passed on.
  EXPECT_TRUE(reaches_gl([] { matrix_scale(1.0f, 1.0f, 2.0f); }));
  EXPECT_FALSE(reaches_gl([] { matrix_rotate(0.0f, 0.0f, 1.0f); }));
  EXPECT_TRUE(reaches_gl([] { matrix_rotate(10.0f, 0.0f, 1.0f); }));
  // A zero axis cannot be normalised: nothing happens, and no NaN enters the stack.
  const glm::mat4 before = matrix_get(GL_MODELVIEW_MATRIX);
  EXPECT_FALSE(reaches_gl([] { matrix_rotate(45.0f, 0.0f, 0.0f); }));
  EXPECT_EQ(matrix_get(GL_MODELVIEW_MATRIX), before);
  // A degenerate ortho volume, which GL would refuse, changes nothing either.
  EXPECT_FALSE(reaches_gl([] { matrix_ortho(0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 1.0f); }));
  EXPECT_EQ(matrix_get(GL_MODELVIEW_MATRIX), before);
  while (glGetError() != GL_NO_ERROR) {
  }
}

TEST_F(MatrixStackTest, ModeReachesGlOnlyWhenItChanges) {
  matrix_mode(GL_PROJECTION);
  // Behind the cache's back GL goes to the texture mode: selecting the cached
  // mode again must not call GL, selecting another must.
  glMatrixMode(GL_TEXTURE);
  matrix_mode(GL_PROJECTION);
  GLint mode = 0;
  // The mode is asked of GL directly, because the cached value would say projection either way.
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_TEXTURE);
  matrix_mode(GL_MODELVIEW);
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
}
