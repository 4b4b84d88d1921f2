#pragma once
#include <tinyxml.h>

#include <memory>
#include <string>
#include <vector>

#include "../controls/xml_without_ids.h"
#include "playlist/playlist.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "playlist_container_test_support.h"

namespace zvr_pftest {

// A playlist of one container of 3 columns x 4 cues, with its history empty.
class playlist_test : public zvr_pctest::container_test {
 public:  // tables of cases check through a reference to the test
  void SetUp() override {
    set_grid_setting("cols", 3);
    set_grid_setting("cues", 4);
    playlist = std::make_unique<zvr_playlist>();
    playlist->history.clear();
  }
  void TearDown() override { playlist.reset(); }

  zvr_playlist& pl() { return *playlist; }
  zvr_playlistcontainer& box(std::size_t i = 0) { return *playlist->containers.at(i); }
  zvr_playlistitem& at(int column, int cue, std::size_t i = 0) { return *box(i).get_item(column, cue); }
  // Column lengths of a container.
  std::vector<std::size_t> shape(std::size_t i = 0) {
    std::vector<std::size_t> lengths;
    for (const zvr_playlistcolumn& c : box(i).columns) lengths.push_back(c.size());
    return lengths;
  }
  std::vector<std::string> comments(std::size_t i = 0) {
    std::vector<std::string> texts;
    for (const auto& c : box(i).row_comments) texts.push_back(c ? std::string(c->text.utf8_str()) : "<none>");
    return texts;
  }
  // Every container as the file holds it, the curves' widget ids left out.
  std::string grid_text() {
    TiXmlElement root("grid");
    for (const auto& c : playlist->containers) c->save_xml(&root);
    TiXmlPrinter printer;
    root.Accept(&printer);
    return zvr_ctest::without_ids(printer.Str());
  }

  std::unique_ptr<zvr_playlist> playlist;
};

// A fixture file of tests/playlist/fixtures.
inline std::string fixture(const std::string& name) { return std::string(ZVR_PLAYLIST_FIXTURES) + "/" + name; }

}  // namespace zvr_pftest
