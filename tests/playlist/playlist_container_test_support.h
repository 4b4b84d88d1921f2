#pragma once
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/config.h"
#include "core/singleton.h"
#include "core/undoable.h"
#include "playlist/cell_property_editor.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "test_environment.h"
#include "widgets/widget_registry.h"

namespace zvr_pctest {

// A registry of its own and a clean settings store per test, as the program
// holds them; the shared property editor exists while the test's cells do.
class container_test : public ::testing::Test {
 protected:
  container_test() {
    zvr_test::remove_config_files();
    settings = std::make_unique<SingletonAccessor<zvr_config>>();
    g_widgetregistry = new zvr_widgetregistry;
  }
  ~container_test() override {
    container.reset();
    if (zvr_cellpropertyeditor::built()) zvr_cellpropertyeditor::teardown();
    delete g_widgetregistry;
    g_widgetregistry = nullptr;
    settings.reset();
    zvr_test::remove_config_files();
  }

  // A container without a playlist: no undo history and no scroll bars.
  zvr_playlistcontainer& make_container() {
    container = std::make_unique<zvr_playlistcontainer>(nullptr);
    if (!zvr_cellpropertyeditor::built()) zvr_cellpropertyeditor::build();
    return *container;
  }
  zvr_playlistitem* cell(int column, int cue) const { return container->get_item(column, cue).get(); }
  zvr_wptr<zvr_playlistitem> wcell(int column, int cue) const { return container->get_item(column, cue); }
  void set_grid_setting(const char* key, int value) { (*settings)->set_int("/windows/misc/playlistgrid", key, value); }

  std::unique_ptr<SingletonAccessor<zvr_config>> settings;
  std::unique_ptr<zvr_playlistcontainer> container;
};

// The (column, cue) of every selected cell, in column then cue order.
inline std::vector<std::pair<int, int>> selected_positions(const zvr_playlistcontainer& c) {
  std::vector<std::pair<int, int>> out;
  for (const zvr_wptr<zvr_playlistitem>& p : c.selection) out.emplace_back(p->column, p->cue);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace zvr_pctest
