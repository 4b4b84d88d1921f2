// The question a clip asks when an effect it names cannot be had, in the
// running program with the real pointer: it offers what the effect choices
// offer (a plug-in by its name, no system effect, no nameless row) and
// tells an effect that failed to load from one that does not exist.
#include <gtest/gtest.h>

#include <tinyxml.h>
#include <wx/choicdlg.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/gl_canvas.h"
#include "app/zvr_app.h"
#include "clips/clip.h"
#include "core/modal_answers.h"
#include "effects/effect_manager.h"
#include "effects_folder.h"
#include "modal_steps.h"
#include "real_main_window.h"
#include "test_environment.h"

namespace {

namespace fs = std::filesystem;
using zvr_test::click_on;
using zvr_test::operator_steps;
using zvr_test::shown_top_level;
using zvr_test::x_window_titled;

// What the operator sees of one question.
struct t_question {
  wxString message;
  wxArrayString entries;
};

void read_question(const wxWindow& w, t_question& q) {
  for (const wxWindow* child : w.GetChildren()) {
    if (const auto* text = dynamic_cast<const wxStaticText*>(child)) q.message += text->GetLabel();
    if (const auto* list = dynamic_cast<const wxListBox*>(child)) q.entries = list->GetStrings();
    read_question(*child, q);
  }
}

class RealEffectReplacement : public zvr_test::real_main_window_test {
 protected:
  void SetUp() override {
    // The shipped packs, a plug-in and a pack that fails to load.
    effects_ = std::make_unique<zvr_test::own_effects_folder>();
    ASSERT_TRUE(fs::exists(effects_->shipped() / "Invert.fxpack"));
    fs::copy_file(ZVR_FFGL_TEST_PLUGIN, effects_->path() / "PlugInvert.so");
    ASSERT_TRUE(zvr_test::make_shader_pack(effects_->path() / "Broken.fxpack",
                                           "uniform float zvr_nosuchthing_zvr;\nvoid main() {}\n"));
    open_main_window({40, 40, 640, 400}, {{"/stability/", "check_suggest_replacement_effect", "1"}});
  }
  void TearDown() override {
    zvr_modal_answers::clear();
    real_main_window_test::TearDown();
    effects_.reset();
  }
  std::unique_ptr<zvr_test::own_effects_folder> effects_;
};

TEST_F(RealEffectReplacement, OffersTheChoosableEffectsAndTellsAFailedLoadFromAMissingEffect) {
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_NE(g_effectmanager, nullptr);
  ASSERT_NE(g_effectmanager->find("PlugInvert"), nullptr);
  ASSERT_NE(g_effectmanager->find("Broken"), nullptr);
  ASSERT_TRUE(frame());
  ASSERT_TRUE(canvas_->SetCurrent(*session_->app().get_glcontext()));

  std::vector<t_question> asked;
  // The first question answered with its preselected first entry, the second cancelled.
  const auto answer = [&asked](int button) {
    return [&asked, button] {
      auto* dialog = shown_top_level<wxSingleChoiceDialog>();
      if (!dialog || !x_window_titled(dialog->GetTitle().utf8_string())) return false;
      wxWindow* pressed = dialog->FindWindow(button);
      if (!pressed || !pressed->IsShownOnScreen()) return false;
      t_question q;
      read_question(*dialog, q);
      if (!asked.empty() && asked.back().message == q.message) return false;  // the last one, going
      asked.push_back(q);
      return click_on(*pressed);
    };
  };
  const operator_steps steps({answer(wxID_OK), answer(wxID_CANCEL)});
  TiXmlDocument doc;
  doc.Parse("<Clip><fxbatch><fx name=\"Gone-Effect\"/><fx name=\"Broken\"/></fxbatch></Clip>");
  zvr_clip clip;
  clip.load_xml(doc.RootElement(), 0);
  ASSERT_TRUE(steps.all_done()) << "stuck at step " << steps.failed_at();
  ASSERT_EQ(asked.size(), 2u);

  EXPECT_EQ(asked[0].message, "Shader Gone-Effect does not exist. Select replacement or cancel to keep.");
  EXPECT_EQ(asked[1].message, "Shader Broken cannot be loaded. Select replacement or cancel to keep.");
  for (const t_question& q : asked) {
    for (const wxString& entry : q.entries) {
      EXPECT_FALSE(entry.empty()) << "a nameless row";
      EXPECT_FALSE(entry.StartsWith("sys_")) << entry;
      EXPECT_NE(g_effectmanager->effect_names.Index(entry, true), wxNOT_FOUND) << entry << " is no effect choice";
    }
    EXPECT_NE(q.entries.Index("PlugInvert", true), wxNOT_FOUND) << "the plug-in by its name";
    EXPECT_NE(q.entries.Index("Invert", true), wxNOT_FOUND);
  }
  EXPECT_EQ(asked[0].entries.size(), g_effectmanager->effect_names.size());
  EXPECT_EQ(asked[1].entries.Index("Broken", true), wxNOT_FOUND) << "not offered in its own place";
  ASSERT_EQ(clip.effect_names.size(), 2u);
  EXPECT_EQ(clip.effect_names[0], asked[0].entries[0]) << "the first entry, preselected, taken";
  EXPECT_EQ(clip.effect_names[1], "Broken") << "cancelled: the name stays";
}

}  // namespace
