// The windows settings dialog's pages against their tables: an empty
// configuration shows and keeps every default (also after Cancel), OK
// without changes writes every key and the dialog's place and nothing else,
// the monitor marks fill the manual output set-up, and the SDI choices list
// their formats.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/config.h"
#include "ui/settings_spin_control.h"
#include "ui/windows_settings_dialog.h"
#include "ui_test_support.h"

namespace {

using namespace zvr_ui_test;

// One expected configuration entry. The value is kept as text and compared with the stored text,
// so "52.5" has to match character for character, and a number stored in another spelling would
// count as a difference.
struct t_key {
  const char* section;
  const char* key;
  const char* value;  // the default
};

// Every key of the pages with its default.
const t_key table_keys[] = {
    {"/windows/main/", "rememberorspecify", "1"},
    {"/windows/main/", "posX", "10"},
    {"/windows/main/", "posY", "10"},
    {"/windows/main/", "sizeX", "1024"},
    {"/windows/main/", "sizeY", "512"},
    {"/windows/main/", "lock_window", "0"},
    {"/windows/out/", "showoutwin", "1"},
    {"/windows/out/", "removedecoration", "0"},
    {"/windows/out/", "sizeX", "640"},
    {"/windows/out/", "sizeY", "360"},
    {"/windows/out/", "posX", "10"},
    {"/windows/out/", "posY", "10"},
    {"/windows/out/", "use_different_rendersize", "0"},
    {"/windows/out/", "rendersizeX", "320"},
    {"/windows/out/", "rendersizeY", "240"},
    {"/windows/out/", "amd_fullscreen_fix", "1"},
    {"/windows/out/", "hideorusetinyoutwincursor", "1"},
    {"/windows/misc/", "kiosk_mode", "0"},
    {"/windows/misc/", "defaultclip", "Footage/22_WalkingMan_Outline_Loop_.avi"},
    {"/windows/misc/", "defaulttarget", "---"},
    {"/windows/misc/", "fadersensivity", "500"},
    {"/windows/misc/", "latitude", "52.5"},
    {"/windows/misc/", "longitude", "13.5"},
    {"/windows/misc/", "suntimes_trigger_offset", "0"},
    {"/windows/misc/", "timer_daily_triggertime", "12:00"},
    {"/windows/misc/", "showsplash", "1"},
    {"/media/general/", "check_and_ask_for_alternative_path", "0"},
    {"/windows/misc/", "usetranslation", "1"},
    {"/windows/misc/", "reverse_mousewheel", "0"},
    {"/windows/misc/", "scalemode", "2"},
    {"/windows/misc/", "repeatmode", "0"},
    {"/windows/misc/", "layer_default_fadein", "500"},
    {"/windows/misc/", "layer_default_fadein_value", "1"},
    {"/windows/misc/", "layer_affect_preload", "1"},
    {"/windows/misc/", "layer_affect_preload_no_opacity", "1"},
    {"/windows/misc/", "clip_affect_preload", "1"},
    {"/windows/misc/", "track_default_fadein", "2000"},
    {"/windows/misc/", "crossfadeonstart", "1"},
    {"/windows/misc/", "track_count", "2"},
    {"/windows/misc/", "layer_count", "8"},
    {"/windows/misc/", "layer_visible_count", "8"},
    {"/windows/misc/preload/", "cols", "3"},
    {"/windows/misc/preload/", "rows", "5"},
    {"/io/", "io_media_divisor", "0"},
    {"/windows/misc/playlistgrid/", "cols", "3"},
    {"/windows/misc/playlistgrid/", "cues", "20"},
    {"/windows/misc/playlistgrid/", "max_fade_time", "100000"},
    {"/windows/misc/playlistgrid/", "checkbox_playlist_undo", "1"},
    {"/windows/sdi/", "open_on_start", "0"},
    {"/windows/sdi/", "signal_format", "0"},
    {"/windows/sdi/", "dataformat", "0"},
    {"/windows/sdi/", "sync_source", "0"},
    {"/windows/sdi/", "sync_type", "0"},
    {"/windows/sdi/", "safe_area", "0"},
    {"/windows/domeprojection/", "open_on_start", "0"},
};

// Saves the configuration and returns the whole of config.xml as text, so that two moments of a
// test can be compared byte by byte. A file that can't be opened gives an empty string, not an
// error.
std::string config_text() {
  {
    // The inner block destroys the accessor before the file is opened, so the reading below starts
    // after the save has finished and the accessor is gone.
    SingletonAccessor<zvr_config> cfg;
    cfg->save();
  }
  std::ifstream in(std::string(config_directory_path().utf8_str()) + "config.xml");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Opens the real dialog through run_windows_settings with a prepared answer. The tests about
// layout and monitor marks build zvr_dialogwindows themselves instead and don't use run.
class WindowsDialogPages : public settings_test {
 protected:
  void SetUp() override { start({"/windows/", "/media/general/", "/io/", "/dialogWindows/"}); }
  // Queues the button answer first, then installs a hook that hands the open dialog to look, then
  // opens the dialog. Without look the hook does nothing. The cast to a reference throws
  // std::bad_cast if the hook is given a dialog of another class. The move callback is empty
  // because no test here presses the move button.
  int run(int answer, std::function<void(zvr_dialogwindows&)> look = {}) {
    zvr_modal_answers::queue_result(answer);
    zvr_settings_dialog::form_hook() = [&](wxDialog& d) {
      if (look) look(dynamic_cast<zvr_dialogwindows&>(d));
    };
    return run_windows_settings(nullptr, [](wxPoint, wxSize) {});
  }
};

// Runs the dialog twice on one configuration. The Cancel run starts from nothing and shows what
// opening alone stores; the OK run then starts from those stored defaults, so anything it changes
// besides the place comes from writing the rows back.
TEST_F(WindowsDialogPages, AnEmptyConfigurationShowsAndKeepsEveryDefaultAndOkAddsOnlyThePlace) {
  bool first_layer_page_right = false;
  // The controls are read inside the hook, while the dialog exists, and the verdict is carried out
  // in a bool. That bool starts false, so a hook that doesn't run also fails the test.
  run(wxID_CANCEL, [&](zvr_dialogwindows& d) {
    // The opacity slider counts in percent, so its 100 is the stored "1" of
    // layer_default_fadein_value. The position spin is enabled because rememberorspecify is 1, and
    // the render width is disabled because use_different_rendersize is 0.
    first_layer_page_right = d.scale_mode->GetSelection() == 2 && d.repeat_mode->GetSelection() == 0 &&
                             d.layer_fade_in->GetValue() == 500 && d.layer_opacity->GetValue() == 100 &&
                             d.layer_affects_preload->GetValue() && d.excluding_opacity->GetValue() &&
                             d.clip_affects_preload->GetValue() && d.main_x->IsEnabled() &&
                             !d.render_width->IsEnabled();
  });
  EXPECT_TRUE(first_layer_page_right);
  // Cancel doesn't remove what opening has written, so every default has to be present already at
  // this point.
  for (const t_key& k : table_keys) EXPECT_EQ(saved_key(k.section, k.key), k.value) << k.section << k.key;
  EXPECT_EQ(saved_key("/dialogWindows/", "posx"), "50") << "only the default the opening read";
  // Taken before the second run, since OK will rewrite the same file.
  const std::string after_cancel = config_text();

  run(wxID_OK);
  for (const t_key& k : table_keys) EXPECT_EQ(saved_key(k.section, k.key), k.value) << k.section << k.key;
  // The position depends on where the window ended up on this machine, so the test asks just for a
  // stored value and not for a certain number.
  EXPECT_NE(saved_key("/dialogWindows/", "posx"), "");
  EXPECT_NE(saved_key("/dialogWindows/", "posy"), "");
  // The file differs by the place alone.
  auto without_place = [](std::string text) {
    // Cuts the element from its "<" through its "/>"; the 2 is the length of that ending. With the
    // element at 10 and its "/>" at 40, 32 characters go, positions 10 to 41. A text without the
    // element comes back unchanged.
    const size_t place = text.find("<dialogWindows");
    if (place != std::string::npos) text.erase(place, text.find("/>", place) + 2 - place);
    return text;
  };
  const std::string trimmed = without_place(config_text());
  // Cutting out the element leaves its line break and indentation behind, so blanks are dropped on
  // both sides before comparing. Blanks inside values are dropped too, so a difference in those
  // alone would go unnoticed here.
  auto squeeze = [](std::string t) {
    std::string out;
    for (char c : t)
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') out.push_back(c);
    return out;
  };
  // The place is cut from both texts because opening had already stored a default posx before the
  // Cancel.
  EXPECT_EQ(squeeze(trimmed), squeeze(without_place(after_cancel)));
}

// Displays and scale factors are passed to the constructor, so the expected numbers don't depend
// on the monitors of the machine that runs the test.
TEST_F(WindowsDialogPages, MarkedMonitorsSetTheOutputToTheirUnion) {
  const std::vector<wxRect> displays = {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}, {3840, 0, 1920, 1080}};
  zvr_dialogwindows d(nullptr, "Output Windows", [](wxPoint, wxSize) {}, displays, {1.0, 1.0, 1.5});
  ASSERT_EQ(d.display_marks.size(), 3u);
  EXPECT_EQ(d.display_marks[1]->GetId(), 8000);
  // Labels count from 1 while display_marks counts from 0, so index 1 reads "Mon.2".
  EXPECT_EQ(d.display_marks[1]->GetLabel(), "Mon.2(1920x1080) @ 1920/0, Scale 100%)");
  // The size in the label is multiplied by the scale, 1920 * 1.5 = 2880 and 1080 * 1.5 = 1620,
  // while the position 3840 stays as given.
  EXPECT_EQ(d.display_marks[2]->GetLabel(), "Mon.3(2880x1620) @ 3840/0, Scale 150%)") << "the display's own scale";
  // Cleared first, so that the check after the toggle proves that the mark switched it on.
  d.open_output->SetValue(false);
  toggle(d.display_marks[1], true);
  EXPECT_TRUE(d.open_output->GetValue());
  EXPECT_TRUE(d.remove_decoration->GetValue());
  EXPECT_EQ(d.output_x->GetValue(), 1920);
  EXPECT_EQ(d.output_y->GetValue(), 0);
  EXPECT_EQ(d.output_width->GetValue(), 1920);
  EXPECT_EQ(d.output_height->GetValue(), 1080);
  // The middle display is released and the outer two are marked, which leaves a hole from 1920 to
  // 3840 inside the union. The width therefore runs from 0 to 3840 + 1920 = 5760.
  toggle(d.display_marks[1], false);
  toggle(d.display_marks[0], true);
  toggle(d.display_marks[2], true);
  EXPECT_EQ(d.output_x->GetValue(), 0) << "the gap between them is covered";
  EXPECT_EQ(d.output_width->GetValue(), 5760);
  // Leaves display 2 as the single mark, which moves x from 0 to 3840. Releasing that one as well
  // leaves no union to show, and x stays at 3840.
  toggle(d.display_marks[0], false);
  toggle(d.display_marks[2], false);
  EXPECT_FALSE(d.open_output->GetValue()) << "the last one unchecked: only the output window goes off";
  EXPECT_TRUE(d.remove_decoration->GetValue());
  EXPECT_EQ(d.output_x->GetValue(), 3840) << "the spins keep what the last mark set";
}

// The pages' arrangement: the labelled boxes, the one "Window UI" row, the
// line above the Misc checkboxes.
TEST_F(WindowsDialogPages, ThePagesHoldTheirBoxesRowAndLine) {
  // One display is passed so that display_marks[0] exists for the first box check.
  zvr_dialogwindows d(nullptr, "Output Windows", [](wxPoint, wxSize) {}, {{0, 0, 1920, 1080}});
  // Finds the box through the control's parent, so a control must be created as a child of the
  // wxStaticBox and not merely be drawn inside it. Any other parent gives an empty string, which
  // then shows up in the failed comparison.
  const auto box_of = [](wxWindow* control) -> wxString {
    auto* box = dynamic_cast<wxStaticBox*>(control->GetParent());
    return box ? box->GetLabel() : wxString();
  };
  EXPECT_EQ(box_of(d.display_marks[0]), "Automatic output setup: mark output monitors");
  EXPECT_EQ(box_of(d.move_button), "Manual output setup: enter position and size");
  EXPECT_EQ(box_of(d.render_width), "Manual output setup: enter position and size");
  EXPECT_EQ(box_of(d.showfile_field), "On Start, load Showfile ..");
  EXPECT_EQ(box_of(d.show_mode), "On Start, load Showfile ..");
  EXPECT_EQ(box_of(d.startup_command), "Startup Action");
  EXPECT_EQ(box_of(d.default_clip_button), "Default Clip (when dragging from Deleter to Editor)");
  EXPECT_EQ(box_of(d.wheel_sensitivity), "The Mousewheel Controls ...");
  EXPECT_EQ(box_of(d.night_delay), "System location ( needed for sunrise calculation )");
  EXPECT_EQ(box_of(d.daily_trigger), "Timer settings");
  EXPECT_EQ(box_of(d.blit_mode), "Layer Default Blit Mode (r)");
  EXPECT_EQ(box_of(d.predefined_positions), "Predefined Positions ( PosX,PosY,SizeX,SizeY )(r)");

  // GetContainingSizer names the sizer that holds the control directly. A control wrapped in a
  // nested sizer would therefore fail the comparison below, even if it looked the same on screen.
  wxSizer* row = d.specify_position->GetContainingSizer();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(dynamic_cast<wxBoxSizer&>(*row).GetOrientation(), wxHORIZONTAL);
  for (wxWindow* w : std::initializer_list<wxWindow*>{d.main_x, d.main_y, d.main_width, d.main_height, d.lock_window})
    EXPECT_EQ(w->GetContainingSizer(), row);
  EXPECT_NE(d.remember_position->GetContainingSizer(), row);

  wxSizer* misc = d.show_splash->GetContainingSizer();
  ASSERT_NE(misc, nullptr);
  const wxSizerItemList& items = misc->GetChildren();
  int line = -1, splash = -1, i = 0;
  // Notes the positions of the line and of the splash checkbox among the sizer's items. With
  // several lines the last one counts. Items that hold a spacer or a nested sizer have no window,
  // hence the null test before the cast.
  for (const wxSizerItem* item : items) {
    if (item->GetWindow() && dynamic_cast<wxStaticLine*>(item->GetWindow())) line = i;
    if (item->GetWindow() == d.show_splash) splash = i;
    ++i;
  }
  EXPECT_GE(line, 0) << "no line on the Misc page";
  EXPECT_EQ(splash, line + 1);
}

TEST_F(WindowsDialogPages, TheSdiChoicesListTheirFormats) {
  zvr_dialogwindows d(nullptr, "Output Windows", [](wxPoint, wxSize) {}, {});
  // Asserted rather than expected, because the entries read next, up to index 28, exist only if
  // the count is right.
  ASSERT_EQ(d.sdi_signal_format->GetCount(), 29u);
  EXPECT_EQ(d.sdi_signal_format->GetString(0), "487i    59.94Hz  (SMPTE259) NTSC");
  EXPECT_EQ(d.sdi_signal_format->GetString(28), "1080PsF 23.98Hz  (SMPTE296)");
  ASSERT_EQ(d.sdi_data_format->GetCount(), 15u);
  EXPECT_EQ(d.sdi_data_format->GetString(14), "Y8:CR8:CB8 + Y8:CR8:CB8 => YCrCb  (4:2:2 + 4:2:2)");
  EXPECT_TRUE(d.display_marks.empty()) << "no display: the box stays empty";
}

// The preload and playlist counts' tips, the spins' least widths, and the
// one spin that takes typed numbers only.
TEST_F(WindowsDialogPages, TheCountSpinsCarryTheirTipsAndWidths) {
  zvr_dialogwindows d(nullptr, "Output Windows", [](wxPoint, wxSize) {}, {});
  wxWindow* page = d.preload_cols->GetParent();
  EXPECT_EQ(page->GetToolTipText(), "You may also choose 'Clear preload' from the menu bar");
  EXPECT_EQ(d.io_library_mode->GetToolTipText(),
            "Mode for value-based media selection.\nPlease set citp base path to make this work, too.");
  // Searches the page's direct children for a static text with exactly this label and returns its
  // tip. The text "no label" tells a missing or renamed label apart from one that has an empty
  // tip.
  const auto tip_of_label = [page](const char* text) {
    for (wxWindow* c : page->GetChildren())
      if (dynamic_cast<wxStaticText*>(c) && c->GetLabel() == text) return c->GetToolTipText();
    return wxString("no label");
  };
  EXPECT_EQ(tip_of_label("Default preload rows (r)"), "You may also choose 'Clear preload' from the menu bar");
  EXPECT_EQ(tip_of_label("Default playlist cols (r)"), "You may also choose 'Clear playlist' from the menu bar");
  // No narrower than their own field and buttons either.
  for (wxSpinCtrl* count : {d.preload_cols, d.preload_rows, d.playlist_cols, d.playlist_rows}) {
    // The dialog is built but not shown, so these widths are those it has after construction. The
    // second check matters where the platform's own spin control needs more than 60 pixels.
    EXPECT_GE(count->GetSize().GetWidth(), 60);
    EXPECT_GE(count->GetSize().GetWidth(), count->GetBestSize().GetWidth());
  }
  for (wxSpinCtrl* time : {d.layer_fade_in, d.patch_fade_in, d.max_fade_time}) {
    EXPECT_GE(time->GetSize().GetWidth(), 100);
    EXPECT_GE(time->GetSize().GetWidth(), time->GetBestSize().GetWidth());
  }
  // The pointer form of the cast gives null for another class, so this checks which class each
  // spin was created with, without comparing any behaviour.
  EXPECT_EQ(dynamic_cast<zvr_wxspinctrl*>(d.visible_layers), nullptr);
  EXPECT_NE(dynamic_cast<zvr_wxspinctrl*>(d.layers_per_track), nullptr);
}

}  // namespace
