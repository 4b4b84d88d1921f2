/*
 * Gives each test a fixed frame time, four layer slots and links that write down what a patch asks
 * for. A test builds a manager first, makes patches from XML text, starts a load or a mouse event,
 * then compares the recorded pointers and the occupied slots with what it expects. The fixture
 * owns the manager and the patches and takes them down in a set order while the GL context is
 * current. Helpers beside it paint and read back 256 x 256 preview textures.
 */
#pragma once
// Patches under test: the layer fixture (GL window, settings, registry,
// media cache) with four layer slots, a track manager of a chosen number of
// tracks, editor clips made by the fixture, and the patch links replaced by
// recorders of what a patch asks of the set and the editor.
#include <GL/glew.h>
#include <tinyxml.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/modal_answers.h"
#include "core/process_state.h"
#include "layer_fixture.h"
#include "show/patch.h"
#include "show/patch_links.h"
#include "show/track.h"
#include "show/track_manager.h"

namespace zvr_stest {

// ---- preview pictures ----
constexpr int side = 256;

struct rgb {
  int r, g, b;
};
// Each channel is compared by itself, limits included: with a tolerance of 8, a red of 200 matches
// 192 to 208.
inline bool near(rgb a, rgb b, int tolerance = 40) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
inline std::ostream& operator<<(std::ostream& os, const rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

const rgb lower_left{200, 50, 10};
const rgb lower_right{20, 120, 230};
const rgb upper{240, 240, 40};

// The preview: the lower half in two colours, the upper half a third (GL's row 0 is the bottom).
inline void paint_preview(uint32_t texture, rgb ll = lower_left, rgb lr = lower_right, rgb up = upper) {
  std::vector<uint8_t> texels(static_cast<std::size_t>(side) * side * 3);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const rgb c = y >= side / 2 ? up : (x < side / 2 ? ll : lr);
      // Three bytes a texel, row after row: x = 2, y = 1 starts at byte (256 + 2) x 3 = 774.
      uint8_t* t = &texels[(static_cast<std::size_t>(y) * side + x) * 3];
      t[0] = static_cast<uint8_t>(c.r);
      t[1] = static_cast<uint8_t>(c.g);
      t[2] = static_cast<uint8_t>(c.b);
    }
  glBindTexture(GL_TEXTURE_2D, texture);
  // The rows have no padding. At 768 bytes a row would also suit GL's default alignment of 4, but
  // not with every other side. The setting stays at 1 after the call.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Replaces texels only, so the texture must already have storage of at least 256 x 256.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, side, side, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
}

// Fetches the whole of level 0 to return one texel, so the texture must be 256 x 256 to match the
// buffer. Row 0 is the bottom one.
inline rgb texel_of(uint32_t texture, int x, int y) {
  std::vector<uint8_t> out(static_cast<std::size_t>(side) * side * 3);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, out.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  const uint8_t* t = &out[(static_cast<std::size_t>(y) * side + x) * 3];
  return {t[0], t[1], t[2]};
}

class patch_fixture : public layer_fixture {
 protected:
  void SetUp() override {
    layer_fixture::SetUp();
    // A skip or fatal failure in the base only leaves the base's own function, so it has to be
    // asked for here before going on.
    if (IsSkipped() || HasFatalFailure()) return;
    cfg().set_int("/windows/misc/", "layer_count", 4);
    reset_layer_count_cache_for_tests();
    set_frame_time(1000.0);
    zvr_modal_answers::clear();
    install_patch_links();
    // Starts from empty links, so one that gets no recorder below stays at its default.
    patch_links() = t_patch_links();
    patch_links().set_active_patch = [this](const zvr_wptr<zvr_patch>& p) { activated_.push_back(p.get()); };
    patch_links().remove_patch = [this](const zvr_wptr<zvr_patch>& p) { removed_.push_back(p.get()); };
    patch_links().move_patch = [this](const zvr_wptr<zvr_patch>& p, const zvr_wptr<zvr_patch>& target) {
      moved_.push_back({p.get(), target.get()});
    };
    // Built anew at each call, so patches made later in a test are included, in the order they
    // were made.
    patch_links().set_patches = [this] {
      std::vector<zvr_wptr<zvr_patch>> list;
      for (auto& p : patches_) list.emplace_back(p.get());
      return list;
    };
    patch_links().remove_editor_clip = [this](zvr_clip& c) { removed_clips_.push_back(&c); };
    // Made through the fixture, so clips_ grows by one for each clip a load creates. Tests count
    // on that.
    track_links().new_clip = [this](zvr_cached_media*) { return zvr_wptr<zvr_clip>(&make_clip(false)); };
    track_links().raise_renderer_rebuild = [this] { ++rebuilds_; };
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when SetUp skipped or failed, hence the check.
    if (win_) win_->make_current();
    zvr_modal_answers::clear();
    patches_.clear();
    manager_.reset();  // before the clips its layers show
    // The recorders hold a pointer to this fixture and must not outlast it.
    patch_links() = t_patch_links();
    layer_fixture::TearDown();
  }

  zvr_trackmanager& make_manager(int track_count) {
    // Destroys the old manager before the new one is built; the assignment below alone would let
    // both exist for a moment.
    manager_.reset();
    cfg().set_int("/windows/misc/", "track_count", track_count);
    manager_ = std::make_unique<zvr_trackmanager>();
    return *manager_;
  }
  zvr_track& track(int i) { return *manager_->tracks.at(static_cast<std::size_t>(i)); }
  zvr_wptr<zvr_track> track_ptr(int i) { return manager_->tracks.at(static_cast<std::size_t>(i)); }

  zvr_patch& make_patch() {
    // Held by pointer, so references handed out earlier stay valid when the list grows.
    patches_.push_back(std::make_unique<zvr_patch>());
    return *patches_.back();
  }
  // A patch whose element is the given XML text.
  zvr_patch& patch_of(const std::string& xml) {
    zvr_patch& p = make_patch();
    TiXmlDocument doc;
    doc.Parse(xml.c_str());
    EXPECT_FALSE(doc.Error()) << doc.ErrorDesc() << "\n" << xml;
    // Copies the element with its children, because the document ends with this function.
    p.patch_element() = *doc.RootElement();
    return p;
  }
  static zvr_wptr<zvr_patch> ptr(zvr_patch& p) { return zvr_wptr<zvr_patch>(&p); }

  // The occupied slots of a track, bottom first.
  std::vector<int> occupied(int t) {
    std::vector<int> slots;
    const zvr_track& tr = track(t);
    for (std::size_t s = 0; s < tr.layers.size(); ++s)
      if (tr.layers[s]) slots.push_back(static_cast<int>(s));
    return slots;
  }

  std::unique_ptr<zvr_trackmanager> manager_;
  std::vector<std::unique_ptr<zvr_patch>> patches_;
  std::vector<zvr_patch*> activated_;
  std::vector<zvr_patch*> removed_;
  std::vector<std::pair<zvr_patch*, zvr_patch*>> moved_;
  std::vector<zvr_clip*> removed_clips_;
  int rebuilds_ = 0;
};

}  // namespace zvr_stest
