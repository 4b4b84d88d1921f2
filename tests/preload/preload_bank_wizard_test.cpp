// The playlist creation wizard as the bank's places and a text make it:
// what it hands the playlist, with the dialog answered ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/choice.h>
#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "../clips/clip_test_support.h"
#include "preload/playlist_wizard.h"
#include "preload/preload_bank.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "test_environment.h"

using zvr_ctest::clip_test;
using zvr_ctest::fake_medium;

namespace {

// The playlist as the wizard sees it: one container of cells.
class recording_playlist : public zvr_playlist_wizard_target {
 public:
  // The mutators append their name to steps, so a test can compare the whole order of calls at
  // once and notice a missing or extra one.
  void suspend_undo() override { steps.push_back("suspend"); }
  void resume_undo() override { steps.push_back("resume"); }
  void resize_current_container(int32_t c, int32_t q) override {
    steps.push_back("resize");
    columns = c;
    cues = q;
    // Resizing drops the cells, so whatever a test finds after a "resize" step was written after
    // it.
    cells.clear();
  }
  // Leaves no entry in steps; tests look at cells instead. Indices count from 0, so with 3 columns
  // a column of 2 is accepted and 3 is refused. A second write to the same cell replaces the
  // first, which makes cells.size() the number of distinct cells.
  bool set_trigger_cue(int32_t column, int32_t cue, const t_playlist_wizard_cue& settings) override {
    if (column < 0 || column >= columns || cue < 0 || cue >= cues) return false;
    cells[{column, cue}] = settings;
    return true;
  }
  void store_undo_checkpoint() override { steps.push_back("checkpoint"); }
  void rewind() override { steps.push_back("rewind"); }

  int32_t columns = 3, cues = 20;
  std::map<std::pair<int32_t, int32_t>, t_playlist_wizard_cue> cells;
  std::vector<std::string> steps;
};

}  // namespace

// Holds a bank of 3 by 4 places, the fake media put into it and a recording playlist. A test fills
// the first places, queues the answer the dialog will get, runs the wizard and then reads the
// playlist.
class PreloadBankWizardTest : public clip_test {
 protected:
  void SetUp() override {
    clip_test::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked here before going on.
    if (IsSkipped() || HasFatalFailure()) return;
    zvr_modal_answers::clear();
    bank_ = std::make_unique<zvr_preloadbank>(3, 4);  // 12 places
  }
  void TearDown() override {
    // The window can be missing when SetUp stopped early.
    if (win_) win_->make_current();
    // The bank goes before the media because its clips were given raw pointers to them.
    bank_.reset();
    media_.clear();
    zvr_modal_answers::clear();
    clip_test::TearDown();
  }
  // Fills places 0 to count - 1, which leaves place number count as the first empty one; the bank
  // has 12 places.
  void fill(int count) {
    for (int i = 0; i < count; ++i) {
      media_.push_back(std::make_unique<fake_medium>(1, 40.0f));
      // The qualified name calls zvr_clip's own set_media without virtual dispatch. The pointer
      // stays good while media_ grows, since the vector moves only the unique_ptrs.
      bank_->get_clip(i)->zvr_clip::set_media(media_.back().get(), true);
    }
  }
  // The wizard run with the form set by `form` and the answer given.
  bool run(const std::function<void(zvr_dialog_preload2playlist&)>& form, int answer = wxID_OK) {
    // The answer must be queued before the wizard opens its dialog. One answer covers the dialog
    // alone; a run that also raises a message box needs a second.
    zvr_modal_answers::queue_result(answer);
    return run_playlist_wizard(nullptr, playlist_, form);
  }

  std::unique_ptr<zvr_preloadbank> bank_;
  std::vector<std::unique_ptr<fake_medium>> media_;
  recording_playlist playlist_;
};

TEST_F(PreloadBankWizardTest, StartThreeAmountFourMakesTriggerCuesForPlacesThreeToSix) {
  fill(12);
  int32_t preset_amount = -1, start_max = -1;
  ASSERT_TRUE(run([&](zvr_dialog_preload2playlist& d) {
    // Read before the form changes anything, so these are the wizard's own presets.
    preset_amount = d.amount->GetValue();
    start_max = d.start->GetMax();
    d.start->SetValue(3);
    d.amount->SetValue(4);
    d.column->SetValue(2);
    d.delay->SetValue(250);
  }));
  EXPECT_EQ(preset_amount, 12) << "every place holds a medium";
  EXPECT_EQ(start_max, 12);
  EXPECT_EQ(playlist_.steps, (std::vector<std::string>{"suspend", "resize", "resume", "checkpoint", "rewind"}));
  EXPECT_EQ(playlist_.columns, 3);
  // Four cues do not shrink the container: the resize passes on the 3 columns and 20 cues it had.
  EXPECT_EQ(playlist_.cues, 20);
  ASSERT_EQ(playlist_.cells.size(), 4u);
  for (int j = 0; j < 4; ++j) {
    // The column is entered counting from 1 and stored counting from 0, so 2 becomes index 1. The
    // start is not shifted: 3 gives preload indices 3, 4, 5 and 6.
    ASSERT_EQ(playlist_.cells.count({1, j}), 1u) << j;
    const t_playlist_wizard_cue& cue = playlist_.cells.at({1, j});
    EXPECT_EQ(cue.preload_index, 3 + j);
    EXPECT_EQ(cue.trigger_text_or_media, "media");
    EXPECT_FALSE(cue.sets_title);
    EXPECT_EQ(cue.clear_on_end, 1);
    EXPECT_EQ(cue.start_delay_ms, 250);
    EXPECT_EQ(cue.fade_in_ms, 1000);
    EXPECT_EQ(cue.fade_out_ms, 1000);
    EXPECT_EQ(cue.clip_play_mode, "oneshot");
    EXPECT_EQ(cue.clip_trigger_mode, "manual");
  }
}

// Places 0 to 4 are filled and place 5 is empty, so the preset is 5 and not the bank's 12.
TEST_F(PreloadBankWizardTest, TheAmountStartsAtThePlacesFilledBeforeTheFirstEmptyOne) {
  fill(5);
  int32_t preset = -1;
  zvr_modal_answers::queue_result(wxID_CANCEL);
  EXPECT_FALSE(run_playlist_wizard(nullptr, playlist_, [&](zvr_dialog_preload2playlist& d) {
    preset = d.amount->GetValue();
  }));
  EXPECT_EQ(preset, 5);
  // Undo is resumed on a cancel too, so the pair stays balanced, and no checkpoint is stored.
  EXPECT_EQ(playlist_.steps, (std::vector<std::string>{"suspend", "resume"})) << "a cancel makes nothing";
}

TEST_F(PreloadBankWizardTest, TextLinesBecomeTextCuesWithoutTheirTrailingBlanks) {
  wxString text;
  // The last line ends with a newline as well; the 25 cells expected below show that it adds no
  // empty cue.
  for (int i = 1; i <= 25; ++i) text += wxString::Format("slide %d\n", i);
  // Only one line is swapped, so the count stays 25. Its semicolon must survive in the title while
  // the three blanks at its end go.
  text.Replace("slide 1\n", "Line one;Line two   \n", false);
  ASSERT_TRUE(run([&](zvr_dialog_preload2playlist& d) {
    d.type_choice->SetSelection(1);
    d.text->SetValue(text);
  }));
  EXPECT_EQ(playlist_.cues, 26) << "one more than the lines";
  ASSERT_EQ(playlist_.cells.size(), 25u);
  const t_playlist_wizard_cue& first = playlist_.cells.at({0, 0});
  EXPECT_EQ(first.preload_index, -33);
  EXPECT_EQ(first.trigger_text_or_media, "text");
  EXPECT_TRUE(first.sets_title);
  EXPECT_EQ(first.title_text, "Line one;Line two");
  EXPECT_EQ(playlist_.cells.at({0, 24}).title_text, "slide 25");

  // Without a file: the instruction text's two lines.
  playlist_ = recording_playlist();
  // This run gets a new dialog, so the 25 lines set before are gone from its text field.
  ASSERT_TRUE(run([&](zvr_dialog_preload2playlist& d) { d.type_choice->SetSelection(1); }));
  ASSERT_EQ(playlist_.cells.size(), 2u);
  EXPECT_EQ(playlist_.cells.at({0, 1}).title_text, "Use Semicolon ';' for multiline - slides.");
}

TEST_F(PreloadBankWizardTest, WithoutClearingAColumnPastThePlaylistIsRefused) {
  fill(3);
  struct {
    int column;
    bool created;
    int filled_column;  // -1: none
  } const cases[] = {
      {5, false, -1},  // past the last: the message, nothing made
      {4, false, -1},  // the first past the last, not the last one overwritten
      {3, true, 2},    // the last column
      {2, true, 1},
  };
  for (const auto& c : cases) {
    // A new playlist for each row keeps the cells and steps of the row before out of the checks.
    playlist_ = recording_playlist();
    zvr_modal_answers::queue_result(wxID_OK);                  // the dialog
    // A refused column raises a message box after the dialog, which takes an answer of its own.
    // For those rows the check for no pending results proves that the message came up.
    if (!c.created) zvr_modal_answers::queue_result(wxID_OK);  // the message box
    bool paused = false;
    const bool created = run_playlist_wizard(nullptr, playlist_, [&](zvr_dialog_preload2playlist& d) {
      d.clear->SetValue(false);
      d.column->SetValue(c.column);
      // Sampled inside the form callback because the flag is down again once the wizard returns.
      paused = zvr_modal_ui_open.load();
    });
    EXPECT_TRUE(paused) << "the frame work pauses while the wizard is open";
    EXPECT_FALSE(zvr_modal_ui_open.load());
    EXPECT_EQ(created, c.created) << c.column;
    EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << c.column;
    EXPECT_EQ(std::count(playlist_.steps.begin(), playlist_.steps.end(), "resize"), 0) << c.column;
    if (c.filled_column < 0) {
      EXPECT_TRUE(playlist_.cells.empty()) << c.column;
      EXPECT_EQ(playlist_.steps, (std::vector<std::string>{"suspend", "resume"})) << c.column;
    } else {
      // The amount was left at its preset, which is 3 for the three filled places.
      EXPECT_EQ(playlist_.cells.size(), 3u) << c.column;
      EXPECT_EQ(playlist_.cells.count({c.filled_column, 0}), 1u) << c.column;
    }
  }
}

// The two choices act independently: the loop selection sets only the play mode (0 oneshot, 1
// loop), the fade selection only the trigger mode.
TEST_F(PreloadBankWizardTest, LoopAndFadeModesNameTheCuesModes) {
  fill(1);
  struct {
    int loop;
    int fade;
    const char* play;
    const char* trigger;
  } const cases[] = {
      {1, 0, "loop", "default"},
      {0, 1, "oneshot", "auto"},
      {0, 2, "oneshot", "manual"},
      {1, 3, "loop", "manual, end clip"},
  };
  for (const auto& c : cases) {
    playlist_ = recording_playlist();
    ASSERT_TRUE(run([&](zvr_dialog_preload2playlist& d) {
      d.amount->SetValue(1);
      d.loop_mode->SetSelection(c.loop);
      d.fade_mode->SetSelection(c.fade);
    }));
    ASSERT_EQ(playlist_.cells.size(), 1u);
    EXPECT_EQ(playlist_.cells.begin()->second.clip_play_mode, c.play) << c.fade;
    EXPECT_EQ(playlist_.cells.begin()->second.clip_trigger_mode, c.trigger) << c.fade;
  }
}

TEST_F(PreloadBankWizardTest, ATextFileReplacesTheTextAndOneThatDoesNotOpenChangesNothing) {
  const std::string file = (std::filesystem::path(zvr_test::scratch_directory()) / "slides.txt").string();
  {
    // The inner scope closes the stream, so both lines are written out before the dialog reads the
    // file.
    std::ofstream out(file);
    out << "first\nsecond\n";
  }
  // The dialog is built but never shown, so no answer has to be queued.
  zvr_dialog_preload2playlist dialog(nullptr, "Preload to Playlist");
  dialog.load_text_file(wxString(file));
  EXPECT_EQ(dialog.text->GetValue(), "first\nsecond\n");
  // The text of the first load must still be there after the failed one.
  dialog.load_text_file(wxString(file + ".missing"));
  EXPECT_EQ(dialog.text->GetValue(), "first\nsecond\n");
  EXPECT_EQ(playlist_wizard_lines(dialog.text->GetValue()).size(), 2u);
}
