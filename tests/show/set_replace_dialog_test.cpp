// The replace-patch question: the patch number is usable only while
// "Replace" is chosen, and a queued answer stands in for the operator.
#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/spinctrl.h>

#include "test_environment.h"
#include "widgets/replace_patch_dialog.h"

namespace {

class set_replace_dialog_test : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    zvr_replacepatch_answers::clear();
  }
  void TearDown() override { zvr_replacepatch_answers::clear(); }

  // A selection as the toolkit reports it: the choice's own event.
  static void choose(zvr_dialog_replacepatch& d, int selection) {
    d.mode_choice->SetSelection(selection);
    wxCommandEvent event(wxEVT_CHOICE, d.mode_choice->GetId());
    event.SetEventObject(d.mode_choice);
    event.SetInt(selection);
    d.mode_choice->GetEventHandler()->ProcessEvent(event);
  }
};

TEST_F(set_replace_dialog_test, the_patch_number_follows_the_choice) {
  zvr_dialog_replacepatch dialog(nullptr, 4, 2);
  EXPECT_EQ(dialog.GetTitle(), "Replace Or Create New Patch?");
  ASSERT_EQ(dialog.mode_choice->GetCount(), 2u);
  EXPECT_EQ(dialog.mode_choice->GetString(0), "New");
  EXPECT_EQ(dialog.mode_choice->GetString(1), "Replace");
  EXPECT_EQ(dialog.mode_choice->GetSelection(), 0);
  EXPECT_EQ(dialog.patch_number->GetMin(), 0);
  EXPECT_EQ(dialog.patch_number->GetMax(), 3);
  EXPECT_EQ(dialog.patch_number->GetValue(), 2);

  // selection -> field enabled afterwards
  const std::vector<std::pair<int, bool>> steps = {{0, false}, {1, true}, {1, true}, {0, false}, {0, false}};
  EXPECT_FALSE(dialog.patch_number->IsEnabled());
  for (const auto& s : steps) {
    choose(dialog, s.first);
    EXPECT_EQ(dialog.patch_number->IsEnabled(), s.second) << "selection " << s.first;
  }
}

TEST_F(set_replace_dialog_test, a_queued_answer_is_taken_without_showing_and_out_of_range_starts_are_kept_inside) {
  // Nothing stepped to yet (-33) starts the number at 0.
  zvr_dialog_replacepatch dialog(nullptr, 3, -33);
  EXPECT_EQ(dialog.patch_number->GetValue(), 0);
  zvr_replacepatch_answers::queue({wxID_OK, 1, 2});
  const t_replacepatch_answer a = dialog.ask();
  EXPECT_EQ(a.modal_result, wxID_OK);
  EXPECT_EQ(a.selection, 1);
  EXPECT_EQ(a.patch_number, 2);
  EXPECT_FALSE(dialog.IsShown());
  EXPECT_EQ(zvr_replacepatch_answers::pending(), 0u);
}

}  // namespace
