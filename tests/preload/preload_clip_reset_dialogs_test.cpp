// "Reset clip?" and "Import Multiple Clips": their texts, what their
// buttons answer, and what the import question hands back.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "preload/preload_reset_dialogs.h"
#include "core/modal_answers.h"
#include "test_environment.h"

namespace {

// Clears both answer queues before and after each test, so an answer left unused by one cannot be
// taken by the next dialog.
class preload_reset_dialogs_test : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    zvr_modal_answers::clear();
    zvr_preload_import_answers::clear();
  }
  void TearDown() override {
    zvr_modal_answers::clear();
    zvr_preload_import_answers::clear();
  }
};

// Shows the dialog for real and presses the button from inside its modal loop.
class pressing_reset_this : public zvr_dialog_preload_reset_this {
 public:
  explicit pressing_reset_this(int32_t place) : zvr_dialog_preload_reset_this(nullptr, place) {}
  int press(wxButton* button) {
    // ShowModal blocks, so the click is posted first and runs once the modal loop handles pending
    // events. The button belongs to the dialog, which outlives that loop.
    CallAfter([button]() {
      wxCommandEvent click(wxEVT_BUTTON, button->GetId());
      // An event built by hand carries no sender, so the button is set as one.
      click.SetEventObject(button);
      button->ProcessWindowEvent(click);
    });
    return reset_this::ShowModal();
  }
};

// Places count from 0 in the code and from 1 in the text, so place 4 reads "Preload 5".
TEST_F(preload_reset_dialogs_test, reset_clip_names_the_place_and_each_button_gives_its_answer) {
  EXPECT_EQ(preload_reset_question(4), "Preload 5: Reset clip?");
  EXPECT_EQ(preload_reset_question(0), "Preload 1: Reset clip?");

  struct row {
    const char* label;
    int result;
  };
  const row rows[] = {{"Reset Settings", 0}, {"Keep Settings", 1}, {"Skip Preload", 2}, {"Cancel All", 3}};
  for (const row& r : rows) {
    pressing_reset_this dialog(4);
    EXPECT_EQ(dialog.message_text->GetLabel(), "Preload 5: Reset clip?");
    EXPECT_EQ(dialog.keep_settings_button->GetLabel(), "Keep Settings");
    // Ordered by result, so r.result picks the button as well as the expected answer; the label
    // check catches a wrong order.
    wxButton* const buttons[] = {dialog.reset_settings_button, dialog.keep_settings_button,
                                 dialog.skip_preload_button, dialog.cancel_all_button};
    wxButton* pressed = buttons[r.result];
    EXPECT_EQ(pressed->GetLabel(), r.label);
    EXPECT_EQ(dialog.press(pressed), r.result) << r.label;
  }
}

TEST_F(preload_reset_dialogs_test, reset_clip_takes_a_queued_answer_without_showing) {
  zvr_modal_answers::queue_result(zvr_dialog_preload_reset_this::cancel_all);
  EXPECT_EQ(ask_preload_reset(2), zvr_dialog_preload_reset_this::cancel_all);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u);
}

// The spin counts from 1 and the start handed back from 0. In a bank of 15 places, 16 gives 15, 40
// is held at 16 and gives 15 too, and 0 gives -1. The start can therefore lie just outside places
// 0 to 14.
TEST_F(preload_reset_dialogs_test, import_multiple_clips_hands_back_the_start_place_and_policy) {
  struct row {
    const char* why;
    int answer;
    int spin;   // entered, -1 for the dialog's own value
    int radio;  // entered with the spin
    bool ok;
    int start;  // afterwards, from 0
    t_preload_reset_policy policy;
  };
  // A bank of 15 places, asked from place 0: the spin shows 1 and ranges 0 to 16.
  const row rows[] = {
      {"as shown", wxID_OK, -1, 0, true, 0, preload_reset},
      {"last place + 1, ask", wxID_OK, 16, 2, true, 15, preload_ask},
      {"past the range", wxID_OK, 40, 1, true, 15, preload_keep},
      {"0: before the first place", wxID_OK, 0, 1, true, -1, preload_keep},
      {"cancelled", wxID_CANCEL, -1, 0, false, 0, preload_ask},
  };
  for (const row& r : rows) {
    zvr_modal_answers::queue_result(r.answer);
    // Without a queued form the dialog keeps its own values: spin 1 and the first policy, hence
    // start 0 and preload_reset.
    if (r.spin >= 0) zvr_preload_import_answers::queue_form(r.spin, r.radio);
    int32_t start = 0;
    // Differs from the dialog's default policy, so the first row proves that OK writes it and the
    // cancelled row that a cancel leaves it alone.
    t_preload_reset_policy policy = preload_ask;
    EXPECT_EQ(ask_preload_import(15, start, policy), r.ok) << r.why;
    EXPECT_EQ(start, r.start) << r.why;
    EXPECT_EQ(policy, r.policy) << r.why;
  }
}

TEST_F(preload_reset_dialogs_test, import_multiple_clips_layout) {
  zvr_dialog_preload_reset_all dialog(nullptr);
  EXPECT_EQ(dialog.GetTitle(), "Import Multiple Clips");
  EXPECT_EQ(dialog.start_text->GetLabel(), "Start Loading at Index");
  ASSERT_EQ(dialog.policy_choice->GetCount(), 3u);
  EXPECT_EQ(dialog.policy_choice->GetString(2), "Ask per preload");
  EXPECT_EQ(dialog.policy_choice->GetSelection(), 0);
  EXPECT_EQ(dialog.ok_button->GetId(), wxID_OK);
  EXPECT_EQ(dialog.cancel_button->GetId(), wxID_CANCEL);
  // The mapping goes by position, so the order of the radio entries and this function have to
  // change together.
  EXPECT_EQ(preload_policy_of_selection(0), preload_reset);
  EXPECT_EQ(preload_policy_of_selection(1), preload_keep);
  EXPECT_EQ(preload_policy_of_selection(2), preload_ask);
}

}  // namespace
