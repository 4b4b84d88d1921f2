// A cue's fade typed into its "Integer Settings" box with real keys (the box
// opened by a double click on "Fade out (ms)" with the real pointer): what is
// no time in the display format chosen is refused with a notice and the fade
// kept, so that a typo never becomes a hard cut; a time in any of the box's
// formats is taken.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include <string>
#include <utility>
#include <vector>

#include "controls/integer_control.h"
#include "controls/integer_control_dialog.h"
#include "core/messagebox.h"
#include "media/cached_pic.h"
#include "media/globalmediacache.h"
#include "modal_steps.h"
#include "output_pictures.h"
#include "playlist/cell_property_editor.h"
#include "playlist/playlist.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "real_main_window.h"
#include "test_environment.h"
#include "ui/editor.h"
#include "widgets/widget_resolver_links.h"

namespace {

using zvr_test::click_at;
using zvr_test::click_on;
using zvr_test::operator_steps;
using zvr_test::shown_top_level;
using zvr_test::x_window_titled;

// Ctrl+A, then the keys of the text.
std::vector<std::pair<std::string, bool>> typed(const std::string& text) {
  std::vector<std::pair<std::string, bool>> steps = {
      {"Control_L", true}, {"a", true}, {"a", false}, {"Control_L", false}};
  for (const char c : text) {
    std::string key(1, c);
    bool shifted = false;
    switch (c) {
      case ' ': key = "space"; break;
      case '.': key = "period"; break;
      case '-': key = "minus"; break;
      case '+': key = "plus", shifted = true; break;
      case ':': key = "colon", shifted = true; break;
      case '*': key = "asterisk", shifted = true; break;
      default: break;
    }
    if (shifted) steps.push_back({"Shift_L", true});
    steps.push_back({key, true});
    steps.push_back({key, false});
    if (shifted) steps.push_back({"Shift_L", false});
  }
  return steps;
}

// The middle of a format's label in the format choice, whose items stand
// side by side, each its round mark and its label.
wxPoint format_item_point(const wxRadioBox& formats, int item) {
  const wxRect r = formats.GetScreenRect();
  int x = r.x + 6;
  for (int i = 0; i < item; ++i) x += 28 + formats.GetTextExtent(formats.GetString(static_cast<unsigned>(i))).x;
  const int label = formats.GetTextExtent(formats.GetString(static_cast<unsigned>(item))).x;
  return {x + 22 + label / 2, r.y + r.height * 2 / 3};
}

// One try in the box: first the format moved on by a click on the format
// choice (and a click back into the time field), then the text typed and OK
// clicked.
struct t_try {
  int next_formats;  // formats on from the one the box opened with
  const char* text;
  bool refused;
};

class RealCueFadeTyping : public zvr_test::real_main_window_test {
 protected:
  void SetUp() override {
    open_main_window({60, 100, 1400, 800}, {{"/windows/misc/editor", "last_active_tab", "1"}});
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NE(zvr_preloadbank::instance, nullptr);
    ASSERT_TRUE(widget_resolver_links().playlist);
    playlist_ = dynamic_cast<zvr_playlist*>(widget_resolver_links().playlist().get());
    ASSERT_NE(playlist_, nullptr);
    const wxString file = zvr_test::write_still("fade_still", {200, 200, 200}, 64, 36);
    ASSERT_FALSE(file.empty());
    zvr_wptr<zvr_preloadclip> clip = zvr_preloadbank::instance->get_clip(0);
    ASSERT_TRUE(clip);
    clip->open_media(file, preload_reset);
    ASSERT_NE(clip->media, nullptr);
    zvr_playlistitem& c = cell();
    c.set_type(playlistitem_trigger);
    c.PreloadIndex = 1;
    c.PreloadIndexString.clear();
    c.FadeOutTime = 1000;
    ASSERT_TRUE(frame());
    ASSERT_TRUE(frame());
    ASSERT_TRUE(move_then(screen_point_of(c, 0.5f), {"click", "1"},
                          [this] { return playlist_->active()->edited_cell.get() == &cell(); }));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());  // the cell's panel is drawn
    zvr_intcontrol& fade_out = *zvr_cellpropertyeditor::fade_out_control;
    ASSERT_GT(fade_out.screen_rect.x2 - fade_out.screen_rect.x1, 4.0f) << "the fade out control is shown";
    ASSERT_EQ(fade_out.value, 1000);
  }
  zvr_playlistitem& cell() { return *playlist_->active()->get_item(0, 0); }

  // The box opened with a double click, the tries made in it, then closed
  // by OK (the last try taken) or, after a refusal, by Escape.
  void session(const std::vector<t_try>& tries, bool escape_at_end) {
    zvr_dialog_intcontrol* box = nullptr;
    std::vector<std::function<bool()>> steps;
    const auto window = [&] { return x_window_titled(box->GetTitle().utf8_string()); };
    int format_at_open = 0;
    steps.push_back([&] {
      box = shown_top_level<zvr_dialog_intcontrol>();
      if (!box || !box->IsModal() || window() == 0) return false;
      format_at_open = box->format_choice->GetSelection();
      return true;
    });
    for (std::size_t i = 0; i < tries.size(); ++i) {
      const t_try& t = tries[i];
      if (t.next_formats > 0) {
        steps.push_back(
            [&, t] { return click_at(format_item_point(*box->format_choice, (format_at_open + t.next_formats) % 3)); });
        steps.push_back([&, t] { return box->format_choice->GetSelection() == (format_at_open + t.next_formats) % 3; });
        steps.push_back([&] { return click_on(*box->time_field); });
      }
      steps.push_back([&, t] { return keyboard_.send(window(), typed(t.text)); });
      steps.push_back([&, t] { return box->time_field->GetValue() == t.text && click_on(*box->FindWindow(wxID_OK)); });
      if (t.refused) {
        // The notice, under the box that stays open; its Ok clicked.
        steps.push_back([&] {
          zvr_messagebox* notice = shown_top_level<zvr_messagebox>();
          if (!notice || !notice->IsModal()) return false;
          for (wxWindow* child : notice->GetChildren())
            if (auto* b = dynamic_cast<wxButton*>(child); b && b->IsShown()) return click_on(*b);
          return false;
        });
        steps.push_back([&] {
          return !shown_top_level<zvr_messagebox>() && shown_top_level<zvr_dialog_intcontrol>() == box;
        });
      }
    }
    if (escape_at_end) steps.push_back([&] { return keyboard_.send(window(), {{"Escape", true}, {"Escape", false}}); });
    const operator_steps operator_hand(std::move(steps));
    zvr_intcontrol& fade_out = *zvr_cellpropertyeditor::fade_out_control;
    ASSERT_TRUE(move_then(screen_point_of(fade_out, 0.3f), {"click", "--repeat", "2", "--delay", "60", "1"},
                          [&] { return operator_hand.failed_at() >= 0 || (operator_hand.all_done() && !shown_top_level<zvr_dialog_intcontrol>()); }));
    ASSERT_TRUE(operator_hand.all_done()) << "stuck at step " << operator_hand.failed_at();
    ASSERT_TRUE(frame());
  }

  zvr_playlist* playlist_ = nullptr;
};

TEST_F(RealCueFadeTyping, WhatIsNoTimeIsRefusedAndTheFadeKeptATimeInEachFormatIsTaken) {
  // Milliseconds, as the box opens.
  session({{0, "1000+500", true}, {0, "2.5", true}, {0, "abc", true}, {0, "2*3", true}}, true);
  EXPECT_EQ(cell().FadeOutTime, 1000) << "kept after the refusals";
  session({{0, "1500", false}}, false);
  EXPECT_EQ(cell().FadeOutTime, 1500);
  // Standard Time: a timecode is no time there; its own form is.
  session({{1, "00:00:02.500", true}, {0, "2s 500ms", false}}, false);
  EXPECT_EQ(cell().FadeOutTime, 2500);
  // SMTPE, the next format from the one kept.
  session({{1, "2s", true}, {0, "00:00:03:00", false}}, false);
  EXPECT_EQ(cell().FadeOutTime, 3000);
}

}  // namespace
