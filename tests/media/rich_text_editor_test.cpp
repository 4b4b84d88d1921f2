// The rich-text editor window: its fields, presets, formatting commands,
// the command hand-over, and editing a medium with the real keyboard and
// pointer under the display.
#include "rich_text_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/settings.h>
#include <wx/toolbar.h>

#include "media/rich_text_editor.h"
#include "real_input_lock.h"

namespace {

using namespace zvr_rttest;
using editor_window = zvr_dialog_richtexteditor;

// Tests call open_editor first and then work on the members it fills. Both pointers are plain
// observers: editor_ goes stale when the window closes, so after that the medium has to be asked
// through get_editor.
class RichTextEditorTest : public rich_text_test {
 protected:
  // A medium whose editor is open, as "New Richtext" leaves it.
  void open_editor() {
    medium_ = dynamic_cast<zvr_cachedrichtext*>(cache_->get_media(_("New Richtext")));
    ASSERT_NE(medium_, nullptr);
    editor_ = medium_->get_editor();
    ASSERT_NE(editor_, nullptr);
    ASSERT_TRUE(editor_->IsShown());
    // Gives the new window time to handle its pending events, such as showing and layout, before a
    // test measures or uses it.
    zvr_test::pump_events(50);
  }
  wxRichTextCtrl& text() { return *editor_->get_text_control(); }
  // A command as a menu or tool sends it to the frame.
  void command(int id, wxEventType type = wxEVT_MENU) {
    // Handlers are bound to an event type as well as an id, so the presets and Apply, which are
    // buttons, need wxEVT_BUTTON in place of the default. The event is handled before this
    // returns, and the result can be checked right away.
    wxCommandEvent event(type, id);
    event.SetEventObject(editor_);
    editor_->ProcessWindowEvent(event);
  }
  void enter_in(wxTextCtrl* field, const wxString& value) {
    // ChangeValue sets the text without sending a text event, so the Enter event below is the only
    // thing the editor can react to. That event starts at the field and travels up to its parents,
    // as a typed one would.
    field->ChangeValue(value);
    wxCommandEvent event(wxEVT_TEXT_ENTER, field->GetId());
    event.SetEventObject(field);
    field->ProcessWindowEvent(event);
  }

  zvr_cachedrichtext* medium_ = nullptr;
  editor_window* editor_ = nullptr;
};

TEST_F(RichTextEditorTest, OpacityFieldTakesPercentagesFromZeroToHundred) {
  open_editor();
  EXPECT_EQ(editor_->get_opacity_field()->GetValue(), "100 %");
  struct row {
    const char* typed;
    int alpha;           // afterwards
    const char* shown;   // the field afterwards
  };
  // The rows run in order on one editor, so a refused entry must leave the alpha of the last
  // accepted one. 25 gives 25 x 2.55 + 0.5 = 64.25, cut to 64, and 64 is still there after 101, -1
  // and half.
  const row rows[] = {
      {"50", 128, "50 %"},    // 50 x 2.55 + 0.5 = 128.0 exactly
      {"50 %", 128, "50 %"},  // the field's own form parses the same
      {"0", 0, "0 %"},
      {" 25% ", 64, "25 %"},
      {"101", 64, "101"},  // out of range: ignored, the text stays
      {"-1", 64, "-1"},
      {"half", 64, "half"},
      {"100", 255, "100 %"},
  };
  for (const row& r : rows) {
    enter_in(editor_->get_opacity_field(), r.typed);
    EXPECT_EQ(editor_->get_background().Alpha(), r.alpha) << r.typed;
    EXPECT_EQ(editor_->get_opacity_field()->GetValue(), r.shown) << r.typed;
  }
  // Setting the colour from code has to update the field as well: 128 of 255 is 50.2 percent,
  // shown as 50 %. The text control gets the colour without its alpha.
  editor_->set_background(wxColour(1, 2, 3, 128));
  EXPECT_EQ(editor_->get_opacity_field()->GetValue(), "50 %");
  EXPECT_EQ(text().GetBackgroundColour(), wxColour(1, 2, 3));
}

TEST_F(RichTextEditorTest, WidthFieldTakesOnlyANewPositiveWidthAndWidensTheWindow) {
  open_editor();
  EXPECT_EQ(editor_->get_text_width(), 400);
  const wxSize before = editor_->GetSize();
  // 400 is refused because it's the current width, the others because they aren't positive
  // numbers. The field keeps what was typed, and the window must not move by a pixel.
  for (const char* ignored : {"400", "0", "-5", "wide"}) {
    enter_in(editor_->get_width_field(), ignored);
    EXPECT_EQ(editor_->get_text_width(), 400) << ignored;
    EXPECT_EQ(editor_->get_width_field()->GetValue(), ignored);
    EXPECT_EQ(editor_->GetSize(), before) << ignored;
  }
  enter_in(editor_->get_width_field(), "1200");
  EXPECT_EQ(editor_->get_text_width(), 1200);
  // GetMetric answers -1 for a metric the platform doesn't have, which must not be subtracted from
  // the expected width.
  const int vs = std::max(0, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, editor_));
  const int bx = std::max(0, wxSystemSettings::GetMetric(wxSYS_BORDER_X, editor_));
  // The frame needs the text width plus two scroll bars and a border: with a bar of 15 and a
  // border of 1, at least 1231. The text control itself is measured only after events have run, as
  // its new size comes with the layout.
  EXPECT_GE(editor_->GetSize().x, 1200 + 2 * vs + bx);
  zvr_test::pump_events(50);
  EXPECT_GE(text().GetSize().x, 1200);
}

TEST_F(RichTextEditorTest, FontCommandsNeedASelection) {
  open_editor();
  text().WriteText("some words");
  text().SelectNone();
  // Menu and tool states are computed by update-UI handlers that normally run when the program is
  // idle. Without this call the checks would see the states from before the selection changed.
  editor_->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  wxMenuBar* bar = editor_->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->IsEnabled(editor_window::id_font));
  EXPECT_FALSE(bar->IsEnabled(editor_window::id_paragraph));
  EXPECT_FALSE(editor_->GetToolBar()->GetToolEnabled(editor_window::id_font));
  // Selects the four characters of "some".
  text().SetSelection(0, 4);
  editor_->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  EXPECT_TRUE(bar->IsEnabled(editor_window::id_font));
  EXPECT_TRUE(editor_->GetToolBar()->GetToolEnabled(editor_window::id_font));
  // The check items follow the selection.
  command(editor_window::id_bold);
  editor_->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  EXPECT_TRUE(text().IsSelectionBold());
  EXPECT_TRUE(bar->IsChecked(editor_window::id_bold));
}

TEST_F(RichTextEditorTest, PresetRecoloursAllTextAsOneUndoStep) {
  open_editor();
  text().BeginTextColour(*wxRED);
  text().WriteText("red ");
  text().EndTextColour();
  text().BeginTextColour(*wxBLUE);
  text().WriteText("blue");
  text().EndTextColour();
  // "red " covers positions 0 to 3 and "blue" 4 to 7, so positions 0 and 5 sample one run each.
  const auto colour_at = [this](long position) {
    wxRichTextAttr attr;
    text().GetStyle(position, attr);
    return attr.GetTextColour();
  };
  command(editor_window::id_white_on_black, wxEVT_BUTTON);
  EXPECT_EQ(colour_at(0), *wxWHITE);
  EXPECT_EQ(colour_at(5), *wxWHITE);
  EXPECT_EQ(editor_->get_background(), wxColour(0, 0, 0, 255));
  EXPECT_EQ(editor_->get_opacity_field()->GetValue(), "100 %");
  // A single Undo has to bring back both colours. If each run were recoloured as a step of its
  // own, one of them would still be white.
  text().Undo();
  EXPECT_EQ(colour_at(0), *wxRED);
  EXPECT_EQ(colour_at(5), *wxBLUE);
  // The background is not part of the document's history.
  EXPECT_EQ(editor_->get_background(), wxColour(0, 0, 0, 255));
  command(editor_window::id_black_on_white, wxEVT_BUTTON);
  EXPECT_EQ(colour_at(5), *wxBLACK);
  EXPECT_EQ(editor_->get_background(), wxColour(255, 255, 255, 255));
}

TEST_F(RichTextEditorTest, IndentAndSpacingCommandsStepAndStopAtZero) {
  open_editor();
  text().WriteText("a paragraph");
  text().SetInsertionPoint(2);
  const auto style = [this](long flags) {
    wxRichTextAttr attr;
    attr.SetFlags(flags);
    text().GetStyle(2, attr);
    return attr;
  };
  // The control's default paragraph style may space paragraphs already.
  const int spacing = style(wxTEXT_ATTR_PARA_SPACING_AFTER).GetParagraphSpacingAfter();
  struct row {
    int id;
    long flag;
    int expected;
  };
  // Each row builds on the one before it, so their order matters. With a starting spacing of 30
  // the spacing rows expect 50, 70, 50, 30 and 10; with 0 they expect 20, 40, 20, 0 and again 0.
  // Line spacing counts in tenths of a line, and the normal one is expected to read as 0.
  const row rows[] = {
      {editor_window::id_indent_more, wxTEXT_ATTR_LEFT_INDENT, 100},
      {editor_window::id_indent_more, wxTEXT_ATTR_LEFT_INDENT, 200},
      {editor_window::id_indent_less, wxTEXT_ATTR_LEFT_INDENT, 100},
      {editor_window::id_indent_less, wxTEXT_ATTR_LEFT_INDENT, 0},
      {editor_window::id_indent_less, wxTEXT_ATTR_LEFT_INDENT, 0},  // not below 0
      {editor_window::id_spacing_more, wxTEXT_ATTR_PARA_SPACING_AFTER, spacing + 20},
      {editor_window::id_spacing_more, wxTEXT_ATTR_PARA_SPACING_AFTER, spacing + 40},
      {editor_window::id_spacing_less, wxTEXT_ATTR_PARA_SPACING_AFTER, spacing + 20},
      {editor_window::id_spacing_less, wxTEXT_ATTR_PARA_SPACING_AFTER, spacing},
      // Below 20 nothing is taken off.
      {editor_window::id_spacing_less, wxTEXT_ATTR_PARA_SPACING_AFTER, spacing < 20 ? spacing : spacing - 20},
      {editor_window::id_line_spacing_one_half, wxTEXT_ATTR_LINE_SPACING, 15},
      {editor_window::id_line_spacing_double, wxTEXT_ATTR_LINE_SPACING, 20},
      {editor_window::id_line_spacing_normal, wxTEXT_ATTR_LINE_SPACING, 0},
  };
  for (const row& r : rows) {
    command(r.id);
    const wxRichTextAttr attr = style(r.flag);
    const int value = r.flag == wxTEXT_ATTR_LEFT_INDENT        ? attr.GetLeftIndent()
                      : r.flag == wxTEXT_ATTR_PARA_SPACING_AFTER ? attr.GetParagraphSpacingAfter()
                                                                 : attr.GetLineSpacing();
    EXPECT_EQ(value, r.expected) << "command " << r.id;
  }
  // The indent must move the paragraph as a whole. A sub-indent other than 0 would shift the lines
  // after the first on their own.
  EXPECT_EQ(style(wxTEXT_ATTR_LEFT_INDENT).GetLeftSubIndent(), 0);
}

TEST_F(RichTextEditorTest, ClipboardCommandsReachTheFocusedTextControl) {
  open_editor();
  text().WriteText("all of it");
  text().SetFocus();
  zvr_test::pump_events(30);
  // Select All goes to the control that has the focus, so without focus the test would have
  // nothing to say, and it's skipped rather than failed.
  if (wxWindow::FindFocus() != &text()) GTEST_SKIP() << "the display gave the window no focus";
  command(wxID_SELECTALL);
  EXPECT_TRUE(text().HasSelection());
  EXPECT_EQ(text().GetStringSelection(), "all of it");
}

TEST_F(RichTextEditorTest, ApplyWithoutChangesKeepsWidthAndPicture) {
  open_editor();
  text().WriteText("steady");
  command(wxID_OK, wxEVT_BUTTON);
  const int32_t width = medium_->get_render_width();
  const int32_t height = medium_->get_render_height();
  const std::vector<uint8_t> first = picture(*medium_);
  // Applied again with no edit in between. A size that crept up or down with each Apply, or a
  // picture drawn differently, would show against the values taken after the first one.
  command(wxID_OK, wxEVT_BUTTON);
  EXPECT_EQ(medium_->get_render_width(), width);
  EXPECT_EQ(medium_->get_render_height(), height);
  EXPECT_EQ(width, 400);
  EXPECT_TRUE(picture(*medium_) == first);
}

// ---- the real keyboard and pointer ----

bool run_xdotool(const std::string& args) {
  return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
}

class RealRichTextEditorTest : public RichTextEditorTest {
 protected:
  void SetUp() override {
    RichTextEditorTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    // Taken only once the skips are behind, and released in TearDown after the base class has
    // finished, so the lock covers the fixture's whole cleanup.
    lock_ = std::make_unique<zvr_test::real_input_lock>();
  }
  void TearDown() override {
    RichTextEditorTest::TearDown();
    lock_.reset();
  }
  // Moves the pointer to the middle of the window and clicks.
  bool click(wxWindow* window) {
    // Screen coordinates, since xdotool knows nothing of the window's own: a window at 100, 100 of
    // 400 x 200 is clicked at 300, 200.
    const wxRect r = window->GetScreenRect();
    const wxPoint c(r.x + r.width / 2, r.y + r.height / 2);
    if (!run_xdotool("mousemove --sync " + std::to_string(c.x) + " " + std::to_string(c.y))) return false;
    // Lets the window take in the pointer's arrival before the button goes down. The input comes
    // from another process, so the click too is handled only while events are pumped.
    zvr_test::pump_events(30);
    const bool ok = run_xdotool("click 1");
    zvr_test::pump_events(80);
    return ok;
  }
  bool type(const std::string& words) {
    // The words stand in single quotes for the shell, so they must not contain one themselves.
    const bool ok = run_xdotool("type --delay 20 '" + words + "'");
    // The condition is never true, so this pumps events for the full 300 ms and gives the last
    // keys time to arrive.
    zvr_test::pump_until([] { return false; }, 300);
    return ok;
  }
  wxButton* button(int id) { return dynamic_cast<wxButton*>(editor_->FindWindow(id)); }

  std::unique_ptr<zvr_test::real_input_lock> lock_;
};

TEST_F(RealRichTextEditorTest, TypedTextReachesThePictureOnApplyAndIsLostOnClose) {
  open_editor();
  editor_->Move(100, 100);
  zvr_test::pump_events(100);
  // The empty document has no dark pixels, so those counted after Apply can only come from the
  // typed text.
  const std::vector<uint8_t> blank = picture(*medium_);
  ASSERT_EQ(dark_pixels(blank), 0u);

  ASSERT_TRUE(click(&text()));
  ASSERT_TRUE(type("Typed words"));
  ASSERT_EQ(text().GetValue(), "Typed words") << "the keys did not reach the text control";
  // Nothing reaches the medium before Apply.
  EXPECT_TRUE(medium_->get_rich_text().empty());
  ASSERT_TRUE(click(button(wxID_OK)));
  EXPECT_NE(medium_->get_rich_text().Find("Typed words"), wxNOT_FOUND);
  const std::vector<uint8_t> applied = picture(*medium_);
  EXPECT_GT(dark_pixels(applied), 0u);

  ASSERT_TRUE(click(&text()));
  ASSERT_TRUE(type(" more"));
  // Taken after typing but before closing, this is still the applied document, without " more".
  const wxString document = medium_->get_rich_text();
  ASSERT_TRUE(click(button(wxID_CANCEL)));
  // Closing a window finishes later in the event loop, so the test waits up to two seconds for the
  // medium to let go of its editor.
  zvr_test::pump_until([this] { return medium_->get_editor() == nullptr; }, 2000);
  EXPECT_EQ(medium_->get_editor(), nullptr);
  EXPECT_EQ(medium_->get_rich_text(), document);
  EXPECT_FALSE(medium_->has_pending_pixels());
  EXPECT_TRUE(picture(*medium_) == applied);

  // The next edit builds a fresh editor from the applied document.
  medium_->edit(_("Edit Richtext"));
  ASSERT_NE(medium_->get_editor(), nullptr);
  // Read through the medium, because editor_ still points to the closed window. The text lacks "
  // more", which shows that the new editor was filled from the applied document.
  EXPECT_EQ(medium_->get_editor()->get_text_control()->GetValue(), "Typed words");
}

}  // namespace
