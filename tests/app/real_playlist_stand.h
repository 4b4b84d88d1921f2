#pragma once
#include <gtest/gtest.h>

#include "core/modal_answers.h"
#include "playlist/playlist.h"
#include "playlist_stand.h"
#include "real_main_window.h"
#include "test_environment.h"

namespace zvr_test {

// The running program's main window with its playlist on a stand of its
// own, where the set and the bank were, for tests that drive it with the
// real pointer and keys.
class real_playlist_stand_test : public real_main_window_test {
 protected:
  // The caller checks IsSkipped() and HasFatalFailure() after.
  void open_playlist_stand() {
    open_main_window({1000, 400, 900, 600}, {});
    if (IsSkipped() || HasFatalFailure()) return;
    zvr_modal_answers::clear();
    hide_editor_places();
    playlist_ = playlist_stand::current();
    ASSERT_NE(playlist_, nullptr) << "built by the start-up";
    // The stand shows the playlist whatever page the show editor is on.
    playlist_->editor_links.playlist_page_shown = nullptr;
    (new playlist_stand())->register_root();  // the registry deletes it
  }
  void TearDown() override {
    zvr_modal_answers::clear();
    real_main_window_test::TearDown();
  }
  zvr_playlistcontainer& grid() { return *playlist_->containers.front(); }

  zvr_playlist* playlist_ = nullptr;
};

}  // namespace zvr_test
