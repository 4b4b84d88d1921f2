#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "clips/clip.h"
#include "effects/effect_manager.h"
#include "core/config.h"
#include "core/heapmanager.h"
#include "core/singleton.h"
#include "gl_test_window.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"
#include "widgets/widget_registry.h"

namespace zvr_ctest {

// A medium of a fixed number of frames that records what clips ask of it.
class fake_medium : public zvr_cached_media {
 public:
  fake_medium(uint32_t frames, float ms_per_frame, int32_t kind = 3) : kind_(kind) {
    frame_count = frames;
    frame_time = ms_per_frame;
    width = 64;
    height = 48;
  }
  int32_t get_type() const override { return kind_; }
  bool openVerifyInit(const wxString&) override { return true; }
  void get_texture(uint32_t& texture, const zvr_wptr<zvr_widget>&, int32_t) override {
    texture = zvr_globalmediacache::default_texture;
  }
  void register_clip(bool add, const zvr_wptr<zvr_clip>& clip) override {
    (add ? attached : detached)++;
    zvr_cached_media::register_clip(add, clip);
  }
  void set_speed(const zvr_wptr<zvr_widget>&, double& speed) override {
    speeds.push_back(speed);
    if (limit_speed) speed = speed > 1.0 ? 1.0 : (speed < 0.0 ? 0.0 : speed);
  }
  void seek(const zvr_wptr<zvr_widget>&, int32_t frame, double& position) override {
    seeks.push_back(frame);
    if (reach_position >= 0.0)
      position = reach_position;
    else if (reach_offset != 0.0)
      position += reach_offset;
  }
  bool has_frame(const zvr_wptr<zvr_widget>&) override { return frame_ready; }

  int attached = 0, detached = 0;
  std::vector<double> speeds;
  std::vector<int32_t> seeks;
  bool limit_speed = false;   // as a movie: 0 .. 1
  bool frame_ready = true;
  double reach_offset = 0.0;     // where a seek lands, from the asked position
  double reach_position = -1.0;  // where every seek lands, when not negative

 private:
  int32_t kind_;
};

// An effect registry over the shipped effect packs, linked into the scratch
// resources and made the program's (g_effectmanager); null when the packs
// are not built. The caller keeps it and clears g_effectmanager before it goes.
std::unique_ptr<zvr_effectmanager> make_shipped_effect_manager();

// A GL window, the settings, the widget registry and the media cache: what
// a clip needs to exist. TearDown takes them down with the context current.
class clip_test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  zvr_config& cfg() { return **cfg_; }

  SingletonAccessor<zvr_heapmanager> heap_;
  std::unique_ptr<zvr_test::gl_test_window> win_;
  std::unique_ptr<SingletonAccessor<zvr_config>> cfg_;
  std::unique_ptr<zvr_widgetregistry> registry_;
  std::unique_ptr<zvr_globalmediacache> cache_;
};

}  // namespace zvr_ctest
