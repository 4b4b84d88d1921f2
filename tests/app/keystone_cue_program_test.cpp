// A playlist cue of the kind "Load Keystone" in the running program: played
// by GO it loads its keystone file into the keystone editor; a cue whose
// file is missing is logged and skipped, never asked about.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <wx/filename.h>

#include "app/keystone_editor_setup.h"
#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_file.h"
#include "keystone_program_test.h"
#include "log_capture.h"
#include "playlist/playlist.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "program_test.h"
#include "test_environment.h"
#include "widgets/widget_resolver_links.h"

namespace {

// Menu commands and OSC messages drive the real editor and playlist, and the number of elements
// tells which keystone is loaded: four after the two-beamer build, one after a reset. The build is
// saved to a file, the editor is reset, and two cues are then played in turn, with another reset
// between them. A load therefore shows as a change from one to four, and a skipped cue as no
// change.
class KeystoneCueProgram : public zvr_test::keystone_program_test {
 protected:
  KeystoneCueProgram() : keystone_program_test(64, 36, "kscue") {}
  void reset_keystone() {
    make_current();
    wxCommandEvent c(wxEVT_MENU, zvr_menu_id::reset_keystone);
    session_->app().main_frame()->ProcessWindowEvent(c);
  }
};

TEST_F(KeystoneCueProgram, GoLoadsTheCuesKeystoneFileAndSkipsAMissingOne) {
  make_current();
  editor->beamer_count.value = 2;
  editor->softedge_toggle.setValue(1.0f);
  editor->child_changed(1.0f, 0.0f, 0.0f, 1.0f);  // "Build"
  ASSERT_EQ(editor->elements().size(), 4u);
  const std::string file = folder + "/cue.zvrkeystone2";
  ASSERT_TRUE(zvr_keystone_file_role()->save_file(wxFileName(wxString::FromUTF8(file.c_str()))));
  reset_keystone();
  ASSERT_EQ(editor->elements().size(), 1u);

  // The resolver hands out a general widget, so the cast can give null and is checked before the
  // playlist is used.
  auto* playlist = dynamic_cast<zvr_playlist*>(widget_resolver_links().playlist().get());
  ASSERT_NE(playlist, nullptr);
  zvr_playlistcontainer& c = *playlist->active();
  c.get_item(0, 0)->set_type(playlistitem_load_keystone);
  c.get_item(0, 0)->KeystoneFilename = wxString::FromUTF8(file.c_str());
  c.get_item(0, 1)->set_type(playlistitem_load_keystone);
  c.get_item(0, 1)->KeystoneFilename = wxString::FromUTF8((folder + "/gone.zvrkeystone2").c_str());
  // The same message is sent twice: the first plays the cue at row 0, the second the one after it.
  ASSERT_TRUE(send_osc("/zvr/playlist/play f 0"));
  EXPECT_TRUE(frames_until([&] { return editor->elements().size() == 4u; }));

  reset_keystone();
  // Cleared so that the code waited for below comes from the second cue.
  log_->clear();
  ASSERT_TRUE(send_osc("/zvr/playlist/play f 0"));
  EXPECT_TRUE(frames_until([&] { return log_->contains("PL010"); }));
  EXPECT_EQ(editor->elements().size(), 1u) << "the missing file changed nothing";
  EXPECT_FALSE(zvr_modal_ui_open.load()) << "no dialog during a show";
  EXPECT_EQ(zvr_modal_answers::pending_files(), 0u);
  EXPECT_FALSE(log_->contains("PL002"));
}

}  // namespace
