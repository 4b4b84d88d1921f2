// Media files dropped onto a cell go into free places of the preload bank,
// and the cells from there down trigger those places; a drop that puts no
// file anywhere is refused and turns no cell into a trigger of nothing.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>

#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "playlist_item_test_support.h"

namespace zvr_pitest {
namespace {

class CellMediaDrop : public cell_test {
 protected:
  void SetUp() override {
    cell_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    cfg().set_int("/windows/misc/playlistgrid", "cols", 2);
    cfg().set_int("/windows/misc/playlistgrid", "cues", 4);
    grid_ = std::make_unique<zvr_playlistcontainer>(nullptr);
  }
  void TearDown() override {
    grid_.reset();
    cell_test::TearDown();
  }
  // A medium the cache hands out for the name without opening a file.
  zvr_cached_media* medium(const wxString& name) {
    auto* m = new fixed_medium(10, 40.0f, 1);
    m->filename = wxFileName(name);
    std::lock_guard<std::recursive_mutex> lock(zvr_globalmediacache::media_map_mutex());
    zvr_globalmediacache::media_entry(name) = m;
    return m;
  }
  zvr_playlistitem& at(int column, int cue) { return *grid_->get_item(column, cue); }
  zvr_cached_media* held_by(int place) { return bank_->get_clip(place)->media; }

  std::unique_ptr<zvr_playlistcontainer> grid_;
};

TEST_F(CellMediaDrop, FilesFillFreePlacesInNameOrderAndTheCellsBelowTriggerThem) {
  zvr_cached_media* a = medium("/m/a.png");
  zvr_cached_media* b = medium("/m/b.png");
  zvr_cached_media* c = medium("/m/c.png");
  bank_->get_clip(0)->set_media(medium("/m/taken.png"), true);
  bank_->load_queue[1].file = "/m/coming.png";  // a place waiting for its load is not free

  EXPECT_TRUE(at(1, 0).drop_files({"/m/c.png", "/m/a.png", "/m/b.png"}));
  const struct {
    int cue, place;
    zvr_cached_media* medium;
  } expected[] = {{0, 2, a}, {1, 3, b}, {2, 4, c}};
  for (const auto& e : expected) {
    EXPECT_EQ(at(1, e.cue).Type, playlistitem_trigger) << e.cue;
    EXPECT_EQ(at(1, e.cue).PreloadIndex, e.place + 1) << e.cue;
    EXPECT_EQ(held_by(e.place), e.medium) << e.cue;
  }
  EXPECT_EQ(at(1, 3).Type, playlistitem_empty);
  EXPECT_EQ(at(0, 0).Type, playlistitem_empty);

  // With every place taken the bank grows by the places the files need.
  bank_->load_queue.clear();
  medium("/m/d.png");
  medium("/m/e.png");
  bank_->get_clip(1)->set_media(medium("/m/f.png"), true);
  bank_->get_clip(5)->set_media(medium("/m/g.png"), true);
  ASSERT_EQ(bank_->place_count(), 6);
  EXPECT_TRUE(at(0, 2).drop_files({"/m/d.png", "/m/e.png"}));
  EXPECT_EQ(bank_->place_count(), 8);
  EXPECT_EQ(at(0, 3).PreloadIndex, 8);
  EXPECT_NE(held_by(7), nullptr);
}

TEST_F(CellMediaDrop, OnTheLastCueOnlyThatCellAndTheFirstFileLand) {
  zvr_cached_media* first = medium("/m/1.png");
  medium("/m/2.png");
  medium("/m/3.png");
  EXPECT_TRUE(at(0, 3).drop_files({"/m/3.png", "/m/1.png", "/m/2.png"}));
  EXPECT_EQ(at(0, 3).Type, playlistitem_trigger);
  EXPECT_EQ(at(0, 3).PreloadIndex, 1);
  EXPECT_EQ(held_by(0), first);
  EXPECT_EQ(held_by(1), nullptr) << "files without a cell stay out of the bank";
}

TEST_F(CellMediaDrop, ADropThatPutsNothingAnywhereIsRefused) {
  EXPECT_FALSE(at(0, 1).drop_files({}));
  EXPECT_FALSE(at(0, 1).drop_files({"/nowhere/none.png"}));
  EXPECT_EQ(at(0, 1).Type, playlistitem_empty) << "no trigger of an empty place";
  for (int i = 0; i < bank_->place_count(); ++i) EXPECT_EQ(held_by(i), nullptr);

  // A file that opens among one that does not: the next cell takes the good one.
  zvr_cached_media* good = medium("/m/good.png");
  EXPECT_TRUE(at(0, 1).drop_files({"/nowhere/aaa.png", "/m/good.png"}));
  EXPECT_EQ(at(0, 1).Type, playlistitem_trigger);
  EXPECT_EQ(held_by(at(0, 1).PreloadIndex - 1), good);
  EXPECT_EQ(at(0, 2).Type, playlistitem_empty);

  // Without a bank nothing can hold the files.
  bank_.reset();
  zvr_preloadbank::instance = nullptr;
  EXPECT_FALSE(at(0, 2).drop_files({"/m/good.png"}));
  EXPECT_EQ(at(0, 2).Type, playlistitem_empty);
}

}  // namespace
}  // namespace zvr_pitest
