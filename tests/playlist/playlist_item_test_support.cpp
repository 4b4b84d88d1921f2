/*
 * Builds the surroundings a playlist cell needs in a test, takes them down again, and prints XML
 * elements for comparison. SetUp makes the GL window first; TearDown makes its context current and
 * releases it last, after the objects that were built on top of it. Frame time and warp count are
 * global, so both ends zero them and no test inherits another's clock.
 */
#include "playlist_item_test_support.h"

#include <tinyxml.h>
#include <wx/log.h>

#include "preload/preload_bank.h"
#include "core/process_state.h"
#include "io/io_timer.h"
#include "media/media_kinds.h"
#include "playlist/playlist_item.h"
#include "test_environment.h"

namespace zvr_pitest {

cell_test::cell_test() = default;
cell_test::~cell_test() = default;

void cell_test::SetUp() {
  ZVR_REQUIRE_DISPLAY();
  win_ = std::make_unique<zvr_test::gl_test_window>(64, 64);
  ASSERT_TRUE(win_->ok());
  cfg_ = std::make_unique<SingletonAccessor<zvr_config>>();
  cfg().set_bool("/media/live/", "open", false);
  cfg().set_bool("/windows/misc/", "kiosk_mode", true);
  registry_ = std::make_unique<zvr_widgetregistry>();
  g_widgetregistry = registry_.get();
  cache_ = std::make_unique<zvr_globalmediacache>();
  bank_ = std::make_unique<zvr_preloadbank>(3, 2);
  set_frame_time(0.0);
  zvr_iotimer::warp_count = 0;
}

void cell_test::TearDown() {
  // TearDown also runs after a skipped or failed SetUp, when there may be no window.
  if (win_) win_->make_current();
  bank_.reset();
  zvr_preloadbank::instance = nullptr;
  registry_.reset();
  g_widgetregistry = nullptr;
  cache_.reset();
  wxLog::FlushActive();
  media_kinds() = t_media_kinds();
  cfg_.reset();
  win_.reset();
  zvr_iotimer::warp_count = 0;
  set_frame_time(0.0);
  zvr_test::remove_config_files();
}

std::unique_ptr<zvr_playlistitem> cell_test::make_cell(int32_t column, int32_t cue) {
  return std::make_unique<zvr_playlistitem>(nullptr, column, cue);
}

std::string printed(const TiXmlElement& element) {
  TiXmlPrinter printer;
  // Stream printing leaves out indentation and line breaks.
  printer.SetStreamPrinting();
  element.Accept(&printer);
  return printer.Str();
}

}  // namespace zvr_pitest
