// The script console: its bounded text, the error report it shows, and the
// dialog under a display (hidden until an error, "Clear", kept text).
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "io/script_console.h"
#include "io/script_engine.h"
#include "io/script_error_report.h"
#include "test_environment.h"

namespace {

// The marker line is 80 places wide and the column counts from 1, with 0 for unknown. Column 4
// gives three dashes, the caret and 76 dashes; columns above 80 put the caret in the last place.
TEST(ScriptErrorReport, MarkerLineAndHeader) {
  const struct {
    uint32_t column;
    std::string marker;
    const char* why;
  } cases[] = {
      {0, std::string(80, '-'), "no column: dashes only"},
      {1, "^" + std::string(79, '-'), "first character"},
      {4, "---^" + std::string(76, '-'), "the worked example"},
      {80, std::string(79, '-') + "^", "last place"},
      {200, std::string(79, '-') + "^", "beyond 80 stays at 80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(format_script_error("dmxmappings,0,5", 3, "SyntaxError: x", "a = = 1;", c.column).utf8_str().data(),
              "Javascript error in (dmxmappings,0,5) Line 3:\nSyntaxError: x\na = = 1;\n" + c.marker + "\n");
  }
  // An empty source line is left out altogether: the dashes follow the message directly, without a
  // blank line between them.
  EXPECT_EQ(format_script_error("", 1, "m", "", 0).utf8_str().data(),
            "Javascript error in () Line 1:\nm\n" + std::string(80, '-') + "\n")
      << "no name, no source line";
  // A long message is cut so that the header stays within 1023 bytes, never mid-character.
  wxString long_message;
  // Each of these characters takes two bytes, so the message has 4000 bytes, far over the limit,
  // and a cut at an odd byte would split one.
  for (int i = 0; i < 2000; ++i) long_message += wxString::FromUTF8("\xc3\xa9");
  const wxString text = format_script_error("n", 1, long_message, "", 0);
  const std::string bytes = text.utf8_str().data();
  // The second line break ends the message, so its position is the length in bytes of the header
  // line and the message together. The lower limit below makes sure that no more is cut than
  // needed.
  const std::size_t header = bytes.find('\n', bytes.find('\n') + 1);
  EXPECT_LE(header, 1023u);
  EXPECT_GT(header, 1000u);
  // FromUTF8 gives an empty string for invalid input, so any length above zero means that no
  // character was split.
  EXPECT_TRUE(wxString::FromUTF8(bytes.c_str()).length() > 0) << "still valid UTF-8";
}

TEST(ScriptConsoleText, IsBoundedDroppingTheOldestLines) {
  zvr_jsconsole_text console;
  // Every line starts with its number, followed by 99 times x and a line break. All 5000 together
  // make about 519,000 characters, enough to go over the bound.
  const std::string line = std::string(99, 'x') + "\n";
  std::size_t dropped = 0;
  for (int i = 0; i < 5000; ++i) dropped += console.append(wxString::FromUTF8((std::to_string(i) + line).c_str()));
  EXPECT_LE(console.text().length(), jsconsole_max_chars);
  EXPECT_GT(dropped, 0u);
  const std::string kept = console.text().utf8_str().data();
  EXPECT_TRUE(kept.rfind("4999", kept.size() - line.size() - 4) != std::string::npos) << "the newest line stays";
  // A cut in the middle of the x run would leave an x in front.
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(kept[0]))) << "cut at a line start";
  // One append longer than the bound keeps its tail.
  console.clear();
  // This text has no line break at which to cut, so exactly the bound is kept.
  console.append(wxString('y', jsconsole_max_chars + 10));
  EXPECT_EQ(console.text().length(), jsconsole_max_chars);
}

class ScriptConsoleWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip leaves SetUp at once, but TearDown still runs, so destroy_jsconsole is also called
    // when no window was ever made.
    if (!zvr_test::have_display()) GTEST_SKIP() << "no display";
    destroy_jsconsole();
  }
  void TearDown() override { destroy_jsconsole(); }
  // Looks among the direct children of the window, which must already exist. The result is null if
  // there is no text control.
  wxTextCtrl* control() const {
    for (wxWindow* child : jsconsole_window()->GetChildren())
      if (auto* t = dynamic_cast<wxTextCtrl*>(child)) return t;
    return nullptr;
  }
};

TEST_F(ScriptConsoleWindow, PrintsStayHiddenUntilAnErrorShowsThem) {
  append_jsconsole("1\n");
  ASSERT_NE(jsconsole_window(), nullptr) << "made on first use";
  EXPECT_FALSE(jsconsole_window()->IsShown()) << "printing does not show it";
  EXPECT_EQ(jsconsole_window()->GetTitle(), "Javascript Console");
  show_script_error(format_script_error("n", 1, "m", "", 0));
  EXPECT_TRUE(jsconsole_window()->IsShown());
  EXPECT_EQ(control()->GetValue().Left(2), "1\n") << "earlier text is there";
  // Closing hides; the text stays and shows again.
  set_jsconsole_shown(false);
  EXPECT_FALSE(jsconsole_window()->IsShown());
  show_script_error("again\n");
  EXPECT_TRUE(jsconsole_window()->IsShown()) << "an error shows it even after the user closed it";
  EXPECT_TRUE(control()->GetValue().EndsWith("again\n"));
}

TEST_F(ScriptConsoleWindow, ClearEmptiesTheText) {
  append_jsconsole("old\n");
  // The click is made by hand and sent to the window under the button's id. ProcessEvent handles
  // it before it returns, so the text can be checked right away.
  wxCommandEvent click(wxEVT_BUTTON, jsconsole_clear_id);
  click.SetEventObject(jsconsole_window()->FindWindow(jsconsole_clear_id));
  jsconsole_window()->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(control()->GetValue(), "");
  // The control and the stored text are separate, and Clear has to empty both.
  EXPECT_EQ(jsconsole_text(), "");
  append_jsconsole("new\n");
  EXPECT_EQ(control()->GetValue(), "new\n") << "text after Clear starts at the top";
}

TEST_F(ScriptConsoleWindow, TheMenuCommandShowsItBehindItsGate) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "main");
  bool allowed = false;
  // The gate holds allowed by reference and is asked again at every command, so changing the
  // variable is enough to let the second one through.
  install_jsconsole_menu_command(*frame, 6026, [&allowed] { return allowed; });
  wxCommandEvent menu(wxEVT_MENU, 6026);
  frame->GetEventHandler()->ProcessEvent(menu);
  // Whether a refused command makes the window is left open; it just must not be shown.
  EXPECT_TRUE(!jsconsole_window() || !jsconsole_window()->IsShown()) << "the password check said no";
  allowed = true;
  frame->GetEventHandler()->ProcessEvent(menu);
  ASSERT_NE(jsconsole_window(), nullptr);
  EXPECT_TRUE(jsconsole_window()->IsShown());
  destroy_jsconsole();
  // A wxFrame is ended with Destroy rather than delete, so that events still pending for it do not
  // meet a freed window.
  frame->Destroy();
}

}  // namespace
