#pragma once
// Layers under test: a GL window, the settings, the widget registry and the
// media cache (the clips' fixture), a 1920 x 1080 render size, eight layer
// places and empty link tables. Clips get a 64 x 48 fake medium.
#include <GL/glew.h>

#include <memory>
#include <vector>

#include "../clips/clip_test_support.h"
#include "clips/clip_links.h"
#include "show/layer.h"
#include "show/layer_count.h"
#include "show/layer_links.h"
#include "show/track_links.h"
#include "core/process_state.h"
#include "widgets/value_ramp.h"

namespace zvr_stest {

class layer_fixture : public zvr_ctest::clip_test {
 protected:
  void SetUp() override {
    zvr_ctest::clip_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    cfg().set_bool("/windows/out/", "use_different_rendersize", true);
    cfg().set_int("/windows/out/", "rendersizeX", 1920);
    cfg().set_int("/windows/out/", "rendersizeY", 1080);
    cfg().set_int("/windows/misc/", "layer_count", 8);
    reset_layer_count_cache_for_tests();
    layer_links() = t_layer_links();
    clip_links() = t_clip_links();
    track_links() = t_track_links();
    track_links().layer_modes = []() -> const t_layer_mode_table& {
      static const t_layer_mode_table modes{{"BUFCOL = LAYCOL;", "BUFCOL += LAYCOL;", "BUFCOL *= LAYCOL;"},
                                            {"Normal", "Add", "Multiply"}};
      return modes;
    };
  }
  void TearDown() override {
    if (win_) win_->make_current();
    layers_.clear();
    clips_.clear();
    media_.clear();
    for (uint32_t t : textures_) glDeleteTextures(1, &t);
    textures_.clear();
    layer_links() = t_layer_links();
    clip_links() = t_clip_links();
    track_links() = t_track_links();
    reset_layer_count_cache_for_tests();
    zvr_ctest::clip_test::TearDown();
  }

  zvr_layer& make_layer() {
    layers_.push_back(std::make_unique<zvr_layer>());
    return *layers_.back();
  }
  // A clip with a 64 x 48 medium (or none) and, when asked, a texture of its own.
  zvr_clip& make_clip(bool with_medium = true, bool with_texture = false) {
    clips_.push_back(std::make_unique<zvr_clip>());
    zvr_clip& c = *clips_.back();
    if (with_medium) {
      media_.push_back(std::make_unique<zvr_ctest::fake_medium>(10, 40.0f));
      c.set_media(media_.back().get(), true);
    }
    if (with_texture) {
      uint32_t t = 0;
      glGenTextures(1, &t);
      glBindTexture(GL_TEXTURE_2D, t);
      const unsigned char texel[4] = {255, 0, 0, 255};
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
      glBindTexture(GL_TEXTURE_2D, 0);
      textures_.push_back(t);
      c.output_texture = t;
    }
    return c;
  }
  static bool shows(const zvr_clip& c, const zvr_layer& l) {
    for (const zvr_wptr<zvr_layer>& p : c.layers)
      if (p.get() == &l) return true;
    return false;
  }

  // Declared before the clips and layers: they go last.
  std::vector<std::unique_ptr<zvr_ctest::fake_medium>> media_;
  std::vector<std::unique_ptr<zvr_clip>> clips_;
  std::vector<std::unique_ptr<zvr_layer>> layers_;
  std::vector<uint32_t> textures_;
};

}  // namespace zvr_stest
