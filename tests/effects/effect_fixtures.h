#pragma once
#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/config.h"
#include "effects/effect_manager.h"
#include "media/globalmediacache.h"
#include "widgets/widget_registry.h"
#include "core/heapmanager.h"
#include "core/singleton.h"
#include "effects/effect_owner.h"
#include "gl_test_window.h"
#include "media/cached_media.h"
#include "widgets/widget.h"

namespace zvr_fxtest {

namespace fs = std::filesystem;

// An owner of any type id that answers what a clip answers.
class test_owner : public zvr_widget, public zvr_effect_clip_owner {
 public:
  explicit test_owner(int32_t type = 58) : type_(type) {}
  int32_t get_type_id() const override { return type_; }
  float effect_frame_position() const override { return frame; }
  bool effect_settings_open() const override { return settings_open; }
  float frame = 0.0f;
  bool settings_open = false;

 private:
  int32_t type_;
};

// A medium whose frames are textures of one colour each; it records what
// the host asks for.
class frames_medium : public zvr_cached_media {
 public:
  frames_medium(uint32_t frames, uint32_t w, uint32_t h);
  ~frames_medium() override;
  int32_t get_type() const override { return 6; }
  bool openVerifyInit(const wxString&) override { return true; }
  void get_texture(uint32_t& texture, const zvr_wptr<zvr_widget>& owner, int32_t offset) override;

  struct t_request {
    uint32_t frame;
    int32_t offset;
  };
  std::vector<t_request> requests;
  std::vector<uint32_t> textures;  // one per frame
  bool deliver = true;             // false: no frame is ready yet
};

// Writes a pack with `zip`: effects/<source_name> and the given textures.
void make_pack(const fs::path& pack, const std::string& shader,
               const std::map<std::string, std::vector<uint8_t>>& textures = {},
               const std::string& source_name = "effect.zvf");
// A 2-pixel-wide RGBA texture of the given texels (row by row from the bottom).
uint32_t make_texture(int w, int h, const std::vector<uint8_t>& rgba);
std::vector<uint8_t> read_texture(uint32_t texture);
// A minimal uncompressed PNG of RGBA pixels, rows from the top.
std::vector<uint8_t> png_bytes(int w, int h, const std::vector<uint8_t>& rgba);

// GL window, settings, heap, media cache, widget registry and an effect
// registry reading a fixtures folder of its own (the shipped packs are
// linked away for the test).
class effects_test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The scratch effects folder, emptied for the test.
  fs::path effects_dir() const;
  void set_render_size(int w, int h);

  std::unique_ptr<zvr_test::gl_test_window> window;
  SingletonAccessor<zvr_heapmanager> heap;
  std::unique_ptr<SingletonAccessor<zvr_config>> settings;
  std::unique_ptr<zvr_globalmediacache> cache;
  std::unique_ptr<zvr_widgetregistry> registry;
  std::unique_ptr<zvr_effectmanager> effects;
};

inline zvr_wptr<zvr_widget> wp(zvr_widget* w) { return zvr_wptr<zvr_widget>(w); }

}  // namespace zvr_fxtest
