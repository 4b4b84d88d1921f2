// The origin of an action, carried by a scope: under every remote origin an
// error report is a note in the log and a question takes its default answer
// without a window; the operator's own input keeps the error box and the
// real dialog.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "core/action_origin.h"
#include "core/config.h"
#include "core/logging.h"
#include "core/messagebox.h"
#include "core/modal_answers.h"
#include "core/singleton.h"
#include "log_capture.h"
#include "test_environment.h"

namespace {

class ActionOrigin : public ::testing::Test {
 protected:
  void SetUp() override {
    zvr_test::remove_config_files();
    zvr_modal_answers::clear();
    cfg_ = std::make_unique<SingletonAccessor<zvr_config>>();
  }
  void TearDown() override {
    zvr_modal_answers::clear();
    cfg_.reset();
    zvr_test::remove_config_files();
  }
  std::unique_ptr<SingletonAccessor<zvr_config>> cfg_;
  zvr_test::log_capture log_;
};

TEST_F(ActionOrigin, RemoteErrorsAreNotesAndTheOperatorsStayErrors) {
  const zvr_action_origin remote[] = {zvr_action_origin::network, zvr_action_origin::device,
                                      zvr_action_origin::script, zvr_action_origin::cue, zvr_action_origin::frame};
  int n = 0;
  for (const zvr_action_origin origin : remote) {
    SCOPED_TRACE(action_origin_name(origin).utf8_string());
    log_.clear();
    {
      const zvr_action_origin_scope scope(origin);
      EXPECT_TRUE(action_is_remote());
      log_error("IO099: remote failure " + std::to_string(n++));
    }
    EXPECT_TRUE(log_.texts(wxLOG_Error).empty());
    ASSERT_EQ(log_.texts(wxLOG_Status).size(), 1u);
    EXPECT_EQ(log_.texts(wxLOG_Status)[0].rfind("IO099: remote failure", 0), 0u) << "the coded message, as it was";
    EXPECT_FALSE(action_is_remote()) << "the scope's end restores the operator";
  }
  log_.clear();
  log_error("IO099: the operator's failure");
  EXPECT_EQ(log_.texts(wxLOG_Error).size(), 1u);
}

TEST_F(ActionOrigin, TheFirstRemoteOriginOfAChainStaysButTheFramesAndEachThreadHasItsOwn) {
  const zvr_action_origin_scope network(zvr_action_origin::network);
  {
    const zvr_action_origin_scope cue(zvr_action_origin::cue);  // a cue the message ran
    EXPECT_EQ(current_action_origin(), zvr_action_origin::network);
  }
  {
    // The frame's dispatch: each message, device or cue is what it caused;
    // the operator's own keyboard read there is still the frame's doing.
    const zvr_action_origin_scope frame(zvr_action_origin::frame);
    EXPECT_EQ(current_action_origin(), zvr_action_origin::network) << "inside a remote action";
  }
  zvr_action_origin in_frame[2] = {};
  std::thread frame_thread([&in_frame] {
    const zvr_action_origin_scope frame(zvr_action_origin::frame);
    {
      const zvr_action_origin_scope cue(zvr_action_origin::cue);
      in_frame[0] = current_action_origin();
    }
    const zvr_action_origin_scope keyboard(zvr_action_origin::operator_input);
    in_frame[1] = current_action_origin();
  });
  frame_thread.join();
  EXPECT_EQ(in_frame[0], zvr_action_origin::cue);
  EXPECT_EQ(in_frame[1], zvr_action_origin::frame);
  zvr_action_origin elsewhere = zvr_action_origin::network;
  std::thread other([&elsewhere] { elsewhere = current_action_origin(); });
  other.join();
  EXPECT_EQ(elsewhere, zvr_action_origin::operator_input);
}

TEST_F(ActionOrigin, ARemoteQuestionTakesItsDefaultAnswerAndSaysSo) {
  {
    const zvr_action_origin_scope scope(zvr_action_origin::network);
    int result = 0;
    ASSERT_TRUE(zvr_modal_answers::take_result(result, wxID_CANCEL, "New Text"));
    EXPECT_EQ(result, wxID_CANCEL);
    wxString path = "unchanged";
    ASSERT_TRUE(zvr_modal_answers::take_file(path, "Open a file"));
    EXPECT_TRUE(path.empty()) << "cancelled";
    EXPECT_TRUE(log_.contains("S019: OSC asked \"New Text\""));
    // A queued answer (a test's) still comes first.
    zvr_modal_answers::queue_result(wxID_OK);
    ASSERT_TRUE(zvr_modal_answers::take_result(result));
    EXPECT_EQ(result, wxID_OK);
  }
  int result = 0;
  EXPECT_FALSE(zvr_modal_answers::take_result(result)) << "the operator gets the real dialog";
  wxString path;
  EXPECT_FALSE(zvr_modal_answers::take_file(path));
}

TEST_F(ActionOrigin, AMessageBoxOfARemoteActionAnswersWithItsDefaultButtonUnshown) {
  if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
  struct {
    long style;
    int answer;
  } cases[] = {{wxYES_NO, wxID_YES}, {wxYES_NO | wxNO_DEFAULT, wxID_NO}, {wxYES_NO | wxCANCEL, wxID_CANCEL},
               {wxOK, wxID_YES}};
  const zvr_action_origin_scope scope(zvr_action_origin::device);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    log_.clear();
    zvr_messagebox box(nullptr, "Import this as a sequence?", "Image Sequence detected", c.style);
    EXPECT_EQ(box.ShowModal(), c.answer);
    EXPECT_FALSE(box.IsShown());
    EXPECT_TRUE(log_.contains("S019: IO device asked \"Image Sequence detected: Import this as a sequence?\""));
  }
}

}  // namespace
