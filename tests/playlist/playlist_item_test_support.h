#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/config.h"
#include "core/heapmanager.h"
#include "core/singleton.h"
#include "gl_test_window.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"
#include "widgets/widget_registry.h"

class TiXmlElement;
class zvr_playlistitem;
class zvr_preloadbank;

namespace zvr_pitest {

// A medium of a fixed length and kind, for preload places and running clips.
class fixed_medium : public zvr_cached_media {
 public:
  fixed_medium(uint32_t frames, float ms_per_frame, int32_t kind) : kind_(kind) {
    frame_count = frames;
    frame_time = ms_per_frame;
    width = 16;
    height = 16;
  }
  int32_t get_type() const override { return kind_; }
  bool openVerifyInit(const wxString&) override { return true; }
  void get_texture(uint32_t& texture, const zvr_wptr<zvr_widget>&, int32_t) override {
    texture = zvr_globalmediacache::default_texture;
  }

 private:
  int32_t kind_;
};

// What a cell needs around it: a GL window, the settings, the widget
// registry, the media cache and a preload bank of six places.
class cell_test : public ::testing::Test {
 protected:
  cell_test();
  ~cell_test() override;
  void SetUp() override;
  void TearDown() override;
  zvr_config& cfg() { return **cfg_; }
  // A cell without a container at (column, cue).
  std::unique_ptr<zvr_playlistitem> make_cell(int32_t column = 0, int32_t cue = 0);

  SingletonAccessor<zvr_heapmanager> heap_;
  std::unique_ptr<zvr_test::gl_test_window> win_;
  std::unique_ptr<SingletonAccessor<zvr_config>> cfg_;
  std::unique_ptr<zvr_widgetregistry> registry_;
  std::unique_ptr<zvr_globalmediacache> cache_;
  std::unique_ptr<zvr_preloadbank> bank_;
};

// The element as text.
std::string printed(const TiXmlElement& element);

}  // namespace zvr_pitest
