#include <gtest/gtest.h>

#include <memory>

#include "playlist/cue_comment_button.h"
#include "playlist/playlist.h"
#include "playlist_container_test_support.h"

using namespace zvr_pctest;

namespace {

// Undo steps of selection and comment edits, counted in the owning playlist's history.
class ContainerCheckpoints : public container_test {
 protected:
  void SetUp() override {
    set_grid_setting("cues", 4);
    playlist = std::make_unique<zvr_playlist>();
    ASSERT_FALSE(playlist->containers.empty());
    c = playlist->containers[0].get();
    playlist->history.clear();
  }
  void TearDown() override { playlist.reset(); }
  std::size_t steps() const { return playlist->history.size(); }

  std::unique_ptr<zvr_playlist> playlist;
  zvr_playlistcontainer* c = nullptr;
};

TEST_F(ContainerCheckpoints, EachSelectionEditIsOneStepAndReIndexIsOneForAllRows) {
  c->select_item_at(0, 1);
  EXPECT_EQ(steps(), 1u);
  c->toggle_selection(c->get_item(1, 2));
  EXPECT_EQ(steps(), 2u);
  c->toggle_selection(zvr_wptr<zvr_playlistitem>());  // does nothing, stores nothing
  EXPECT_EQ(steps(), 2u);
  for (auto& comment : c->row_comments) comment->text = "3";
  dynamic_cast<zvr_playlistcuecomment&>(*c->row_comments[0]).reindex_cues();
  EXPECT_EQ(steps(), 3u);
  // A comment's text edit and a number edit of a property control are steps; a choice is not.
  c->child_changed(102.0f, 0.0f, 0.0f, 13.0f);
  c->child_changed(6.0f, 0.0f, 0.0f, 19.0f);
  c->child_changed(3.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(steps(), 5u);
}

TEST_F(ContainerCheckpoints, NoStepsWhenSwitchedOffOrWhileTheContainerGoes) {
  set_grid_setting("checkbox_playlist_undo", 0);
  c->select_item_at(0, 1);
  dynamic_cast<zvr_playlistcuecomment&>(*c->row_comments[0]).reindex_cues();
  EXPECT_EQ(steps(), 0u);
  set_grid_setting("checkbox_playlist_undo", 1);
  c->select_item_at(0, 2);
  EXPECT_EQ(steps(), 1u);
  // Deleting the containers (as the playlist's destructor does) stores nothing.
  playlist->containers.clear();
  EXPECT_EQ(steps(), 1u);
}

}  // namespace
