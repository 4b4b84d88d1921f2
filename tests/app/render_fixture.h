/*
 * Sets up the globals and services the renderer is built on in SetUp and takes them down in
 * TearDown while the GL context still lives. The settings come first, since the layer count, the
 * managers and the renderer are made after them. The renderer itself is not built in SetUp: a
 * derived test calls make_render once its own settings and textures are in place. A test that
 * draws calls begin_frame before each pass, because the passes start from the matrices, viewport
 * and frame snapshot it leaves.
 */
#pragma once
// The output renderer outside the application: a GL window, the settings,
// the media cache, the widget registry, an effect registry holding effects
// made from shader text, and a one-track manager whose wipe table the
// renderer copies.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include <wx/mstream.h>

#include "gl/framebuffer_object.h"
#include "gl/shader_cache.h"
#include "app/render.h"
#include "core/config.h"
#include "core/gl_state_cache.h"
#include "core/gl_viewport_state.h"
#include "core/heapmanager.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/scissor_state.h"
#include "core/singleton.h"
#include "effects/effect_base.h"
#include "effects/effect_manager.h"
#include "gl_test_window.h"
#include "media/globalmediacache.h"
#include "show/layer_count.h"
#include "show/track_manager.h"
#include "test_environment.h"
#include "widgets/pick_list.h"
#include "widgets/widget_registry.h"

namespace zvr_rtest {

// A pass-through effect without parameters.
inline const char* const plain_shader =
    "uniform sampler2D zvr_tex_plus_0_zvr;\n"
    "void main() { gl_FragColor = texture2D(zvr_tex_plus_0_zvr, gl_TexCoord[0].st); }\n";

// Two sliders, "Gain" (0..4, default 0.5) and "Bias" (0..1, default 0.25).
inline const char* const gains_shader =
    "uniform sampler2D zvr_tex_plus_0_zvr;\n"
    "uniform float zvr_vertslider_Gain_0_4_0x5_zvr;\n"
    "uniform float zvr_vertslider_Bias_0_1_0x25_zvr;\n"
    "void main() {\n"
    "  vec4 c = texture2D(zvr_tex_plus_0_zvr, gl_TexCoord[0].st);\n"
    "  gl_FragColor = vec4(c.rgb * zvr_vertslider_Gain_0_4_0x5_zvr + zvr_vertslider_Bias_0_1_0x25_zvr, c.a);\n"
    "}\n";

// An effect read from shader text instead of a pack file.
class text_effect : public zvr_effectbase {
 public:
  text_effect(const wxString& effect_name, std::string source) : source_(std::move(source)) { name = effect_name; }
  // The text is parsed on the first call and later calls return at once. A failed parse leaves
  // loaded_ false, so the next call tries again; the error text is dropped.
  bool load() override {
    if (loaded_) return true;
    // The stream reads the string's own buffer without copying it, so source_ must stay unchanged
    // while it is parsed.
    wxMemoryInputStream in(source_.data(), source_.size());
    wxString error;
    loaded_ = preprocess_source(in, *this, error);
    return loaded_;
  }

 private:
  std::string source_;
  bool loaded_ = false;
};

class render_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    zvr_test::remove_config_files();
    win_ = std::make_unique<zvr_test::gl_test_window>(64, 64);
    // A failed assertion or a skip leaves only this function. A derived SetUp therefore has to
    // test IsSkipped and HasFatalFailure before it uses the members made below.
    ASSERT_TRUE(win_->ok());
    gl_state_cache_reset();
    FramebufferObject::reset_bind_stack();
    cfg_ = std::make_unique<SingletonAccessor<zvr_config>>();
    cfg().set_int("/windows/misc/", "track_count", 1);
    cfg().set_int("/windows/misc/", "layer_count", 2);
    cfg().set_bool("/windows/out/", "use_different_rendersize", true);
    cfg().set_int("/windows/out/", "rendersizeX", 8);
    cfg().set_int("/windows/out/", "rendersizeY", 8);
    // Comes after the settings are written, so that a count cached by an earlier test does not
    // hide the 2 layers set above.
    reset_layer_count_cache_for_tests();
    cache_ = std::make_unique<zvr_globalmediacache>();
    registry_ = std::make_unique<zvr_widgetregistry>();
    g_widgetregistry = registry_.get();
    effects_ = std::make_unique<zvr_effectmanager>();
    g_effectmanager = effects_.get();
    effects_->register_effect("0-No-Effect", new text_effect("0-No-Effect", plain_shader));
    effects_->register_effect("Gains", new text_effect("Gains", gains_shader));
    tracks_ = std::make_unique<zvr_trackmanager>();
    glEnableClientState(GL_VERTEX_ARRAY);
  }
  void TearDown() override {
    // googletest runs TearDown after a skipped or failed SetUp too, so win_ may be null. The
    // context must be current for the GL objects released below.
    if (win_) win_->make_current();
    render_.reset();
    tracks_.reset();
    // Cleared before its object goes, while g_widgetregistry stays set until the registry has been
    // destroyed.
    g_effectmanager = nullptr;
    effects_.reset();
    registry_.reset();
    g_widgetregistry = nullptr;
    cache_.reset();
    drop_shader_cache();
    reset_layer_count_cache_for_tests();
    cfg_.reset();
    win_.reset();
    zvr_test::remove_config_files();
  }

  // The state the main canvas leaves for the widget pass, on a w x h canvas.
  static void begin_frame(int w, int h) {
    gl_state_cache_reset();
    set_canvas_size(w, h);
    set_canvas_viewport(0, 0, static_cast<float>(w), static_cast<float>(h));
    glViewport(0, 0, w, h);
    matrix_mode(GL_PROJECTION);
    matrix_load_identity();
    // The canvas is 17 units wide at any size and its height follows the aspect: 64 x 64 gives 17
    // x 17 units, 64 x 32 gives 17 x 8.5.
    matrix_ortho(0.0f, 17.0f, 0.0f, 17.0f * static_cast<float>(h) / static_cast<float>(w), -10.0f, 10.0f);
    matrix_mode(GL_MODELVIEW);
    matrix_load_identity();
    t_frame_snapshot snapshot;
    snapshot.viewport[2] = w;
    snapshot.viewport[3] = h;
    // Read back from the matrix stack, so it has to follow matrix_ortho.
    snapshot.projection = matrix_get(GL_PROJECTION_MATRIX);
    set_frame_snapshot(snapshot);
    scissor_set_box(0, 0, static_cast<float>(w), static_cast<float>(h));
    glEnableClientState(GL_VERTEX_ARRAY);
  }

  zvr_config& cfg() { return **cfg_; }
  // The old renderer is destroyed before the new one is built, so two never exist at once. A
  // reference from an earlier call dangles afterwards.
  zvr_render& make_render() {
    render_.reset();
    render_ = std::make_unique<zvr_render>();
    return *render_;
  }

  // Declared first and so destroyed last, after the members below have gone.
  SingletonAccessor<zvr_heapmanager> heap_;
  std::unique_ptr<zvr_test::gl_test_window> win_;
  std::unique_ptr<SingletonAccessor<zvr_config>> cfg_;
  std::unique_ptr<zvr_globalmediacache> cache_;
  std::unique_ptr<zvr_widgetregistry> registry_;
  std::unique_ptr<zvr_effectmanager> effects_;
  std::unique_ptr<zvr_trackmanager> tracks_;
  std::unique_ptr<zvr_render> render_;
};

}  // namespace zvr_rtest
