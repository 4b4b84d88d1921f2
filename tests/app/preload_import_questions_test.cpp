// The operator's own import into the preload bank asks its questions when
// its files open, after the frame that took them from the queue: "Reset
// clip?" for a modified place under "Ask per preload", answered with the
// real pointer, where "Cancel All" ends the import, and the same for files
// dragged from the file browser onto a place. What OSC opens asks nobody:
// the default is taken, logged (S019), and not stored.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "app/gl_canvas.h"
#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "core/config.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "filebrowser/file_browser_entry.h"
#include "filebrowser/file_browser_panel.h"
#include "log_capture.h"
#include "media/cached_media.h"
#include "media/cached_pic.h"
#include "media/globalmediacache.h"
#include "media/media_kinds.h"
#include "../net/udp_listener.h"
#include "modal_steps.h"
#include "output_pictures.h"
#include "preload/preload_bank.h"
#include "preload/preload_reset_dialogs.h"
#include "program_test.h"
#include "real_main_window.h"
#include "show/layer.h"
#include "test_environment.h"
#include "ui/editor.h"
#include "widgets/widget_registry.h"
#include "x11_windows.h"

namespace {

namespace fs = std::filesystem;
using zvr_test::click_at;
using zvr_test::click_on;
using zvr_test::operator_steps;
using zvr_test::shown_top_level;

// A row of the file browser's listing; null when not listed.
zvr_filebrowseritem* browser_row(const wxString& path) {
  zvr_filebrowserpanel* panel = zvr_filebrowserpanel::instance;
  if (!panel) return nullptr;
  for (const zvr_wptr<zvr_filebrowseritem>& r : panel->rows)
    if (r && r->entry_path == path) return r.get();
  return nullptr;
}

// A point on the screen where the radio box shows its choice `item`: the
// middle of that choice's run down the box's left part.
bool radio_choice_point(const wxRadioBox& box, int item, wxPoint& at) {
  const wxRect r = box.GetScreenRect();
  for (int x = r.x + 8; x < r.x + r.width / 2; x += 6) {
    int first = -1, last = -1;
    for (int y = r.y; y < r.y + r.height; ++y)
      if (box.GetItemFromPoint(wxPoint(x, y)) == item) {
        if (first < 0) first = y;
        last = y;
      }
    if (first >= 0) {
      at = wxPoint(x + 4, (first + last) / 2);
      return true;
    }
  }
  return false;
}

// The X window of a dialog with the empty title is found by its size: mapped
// and viewable, as the X server shows it.
bool shown_untitled_window(const wxWindow& dialog) {
  const wxSize size = dialog.GetSize();
  for (const zvr_test::x_window& w : zvr_test::windows_of_process(::getpid()))
    if (w.viewable && w.title.empty() && w.width == size.x && w.height == size.y) return true;
  return false;
}

// "Ask per preload" clicked on the import form.
bool choose_ask_per_preload(const zvr_dialog_preload_reset_all& form) {
  wxPoint at;
  return radio_choice_point(*form.policy_choice, 2, at) && click_at(at);
}

// The import form with "Ask per preload" chosen: "Ok" clicked.
bool ok_once_asking_per_preload() {
  auto* form = shown_top_level<zvr_dialog_preload_reset_all>();
  if (!form || form->policy_choice->GetSelection() != 2) return false;
  return click_on(*form->ok_button);
}

class RealPreloadImportQuestions : public zvr_test::real_main_window_test {
 protected:
  void TearDown() override {
    zvr_modal_answers::clear();
    zvr_preload_import_answers::clear();
    real_main_window_test::TearDown();
  }
};

TEST_F(RealPreloadImportQuestions, ResetClipShowsForAModifiedPlaceAndCancelAllEndsTheImport) {
  zvr_preloadbank* bank = open_on_preload_page();
  if (IsSkipped() || HasFatalFailure() || !bank) return;
  ASSERT_TRUE(frame());
  canvas_->SetCurrent(*session_->app().get_glcontext());
  const wxString first = zvr_test::write_still("ask_first", {200, 30, 30}, 16, 16);
  const wxString second = zvr_test::write_still("ask_second", {30, 200, 30}, 16, 16);
  const wxString third = zvr_test::write_still("ask_third", {30, 30, 200}, 16, 16);
  for (const wxString& f : {first, second, third})
    if (auto* pic = dynamic_cast<zvr_cached_pic*>(g_globalmediacache->get_media(f))) pic->wait_for_loader();
  // Place 1 holds a picture whose settings were edited.
  bank->import_multiple_clips({first}, 0);
  for (int i = 0; i < 10 && !bank->get_clip(0)->media; ++i) ASSERT_TRUE(frame());
  zvr_preloadclip& place = *bank->get_clip(0);
  ASSERT_NE(place.media, nullptr);
  place.is_modified = true;

  // Preload > "Import Multiple Clips": two files from place 1 on, "Ask per preload".
  zvr_modal_answers::queue_file(second + "\n" + third);
  zvr_preload_import_answers::queue_form(1, 2);
  zvr_modal_answers::queue_result(wxID_OK);
  wxCommandEvent command(wxEVT_MENU, zvr_menu_id::import_multiple_clips);
  session_->app().main_frame()->ProcessWindowEvent(command);
  ASSERT_EQ(zvr_modal_answers::pending_results(), 0u);
  ASSERT_EQ(bank->load_queue.size(), 2u);

  wxString asked;
  const operator_steps steps({
      [&] {
        auto* dialog = shown_top_level<zvr_dialog_preload_reset_this>();
        if (!dialog || !dialog->cancel_all_button->IsShownOnScreen()) return false;
        asked = dialog->message_text->GetLabel();
        return click_on(*dialog->cancel_all_button);
      },
  });
  // The frame hands the place over; the question opens after it.
  ASSERT_TRUE(frame());
  ASSERT_TRUE(zvr_test::pump_until([&] { return bank->load_queue.empty(); }, 10000));
  EXPECT_TRUE(steps.all_done()) << "stuck at step " << steps.failed_at();
  EXPECT_EQ(asked, preload_reset_question(0));
  EXPECT_EQ(place.media->filename.GetFullName(), "ask_first.png") << "Cancel All leaves the place as it was";
  ASSERT_TRUE(frame() && frame());
  EXPECT_EQ(bank->get_clip(1)->media, nullptr) << "and ends the rest of the import";
}

TEST_F(RealPreloadImportQuestions, ImportMultipleClipsOpenedFromTheMenuBarAsksAndSkipPreloadSkipsThePlace) {
  zvr_preloadbank* bank = open_on_preload_page();
  if (IsSkipped() || HasFatalFailure() || !bank) return;
  ASSERT_TRUE(frame());
  canvas_->SetCurrent(*session_->app().get_glcontext());
  const wxString first = zvr_test::write_still("keys_first", {200, 30, 30}, 16, 16);
  const wxString second = zvr_test::write_still("keys_second", {30, 200, 30}, 16, 16);
  const wxString third = zvr_test::write_still("keys_third", {30, 30, 200}, 16, 16);
  bank->import_multiple_clips({first}, 0);
  for (int i = 0; i < 20 && !bank->get_clip(0)->media; ++i) ASSERT_TRUE(frame());
  zvr_preloadclip& place = *bank->get_clip(0);
  ASSERT_NE(place.media, nullptr);
  place.layer_settings->rotation_slider.setValue(0.8f);
  place.is_modified = true;

  // The menu as the toolkit shows it: opened, and the item the keys lie on.
  zvrFrame* main = session_->app().main_frame();
  const wxMenu* opened_menu = nullptr;
  int highlighted = wxID_NONE;
  const auto on_open = [&](wxMenuEvent& e) {
    opened_menu = e.GetMenu();
    e.Skip();
  };
  const auto on_highlight = [&](wxMenuEvent& e) {
    highlighted = e.GetMenuId();
    e.Skip();
  };
  main->Bind(wxEVT_MENU_OPEN, on_open);
  main->Bind(wxEVT_MENU_HIGHLIGHT, on_highlight);
  struct unbind {
    std::function<void()> f;
    ~unbind() { f(); }
  } unbound{[&] {
    main->Unbind(wxEVT_MENU_OPEN, on_open);
    main->Unbind(wxEVT_MENU_HIGHLIGHT, on_highlight);
  }};

  // The file dialog's answer is queued; the import's form is the operator's.
  zvr_modal_answers::queue_file(second + "\n" + third);
  bool form_shown = false;
  wxString asked;
  const operator_steps steps({
      [&] {
        auto* form = shown_top_level<zvr_dialog_preload_reset_all>();
        if (!form || !form->policy_choice->IsShownOnScreen()) return false;
        form_shown = zvr_test::x_window_titled("Import Multiple Clips") != 0;
        return choose_ask_per_preload(*form);
      },
      ok_once_asking_per_preload,
      [&] {
        auto* dialog = shown_top_level<zvr_dialog_preload_reset_this>();
        if (!dialog || !dialog->skip_preload_button->IsShownOnScreen() || !shown_untitled_window(*dialog))
          return false;
        asked = dialog->message_text->GetLabel();
        return click_on(*dialog->skip_preload_button);
      },
  });

  // The canvas takes every key it is given (its char events are the show's),
  // so the menu bar is the pointer's: a click on its first title opens that
  // menu, the pointer carried right opens the next ones, "Preload" among
  // them, and carried down it lies on "Import Multiple Clips".
  wxMenuBar* bar = main->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  const wxMenu* preload_menu = bar->GetMenu(static_cast<size_t>(bar->FindMenu(wxGetTranslation("&Preload"))));
  ASSERT_NE(preload_menu, nullptr);
  const int left = main->GetScreenPosition().x;
  const int bar_y = (main->GetScreenPosition().y + canvas_->GetScreenPosition().y) / 2;
  ASSERT_GT(canvas_->GetScreenPosition().y - main->GetScreenPosition().y, 10) << "a menu bar above the canvas";
  ASSERT_TRUE(move_to(wxPoint(left + 12, bar_y)));
  ASSERT_TRUE(real({"click", "1"}, [&] { return opened_menu != nullptr; })) << "a click on the menu bar opens a menu";
  // Carried in steps until `reached`; what the toolkit reports late (a busy
  // machine) may have been passed: the pointer then goes back to it.
  const auto carry = [&](int& at, int step, int limit, const std::function<wxPoint(int)>& point,
                         const std::function<bool()>& reached) {
    const int start = at;
    while (!reached() && at < limit) {
      at += step;
      if (!move_to(point(at))) return false;
      zvr_test::pump_events(20);
    }
    zvr_test::pump_events(300);
    while (!reached() && at > start) {
      at -= step;
      if (!move_to(point(at))) return false;
      zvr_test::pump_until(reached, 300);
    }
    return reached();
  };
  int x = left + 12;
  ASSERT_TRUE(carry(x, 6, left + 600, [&](int at) { return wxPoint(at, bar_y); },
                    [&] { return opened_menu == preload_menu; }))
      << "the pointer on \"Preload\" opens it";
  int y = bar_y + 12;
  ASSERT_TRUE(carry(y, 5, bar_y + 400, [&](int at) { return wxPoint(x + 10, at); },
                    [&] { return highlighted == zvr_menu_id::import_multiple_clips; }))
      << "the pointer lies on \"Import Multiple Clips\"";
  ASSERT_TRUE(real({"click", "1"}, [&] { return bank->load_queue.size() == 2; }))
      << "the form answered, both files queued (stuck at step " << steps.failed_at() << ")";
  EXPECT_TRUE(form_shown) << "\"Import Multiple Clips\" as a real window";
  EXPECT_EQ(zvr_modal_answers::pending_files(), 0u);

  // The frames hand the places over one by one; the question opens after its frame.
  for (int i = 0; i < 100 && !(bank->load_queue.empty() && bank->get_clip(1)->media); ++i) ASSERT_TRUE(frame());
  ASSERT_TRUE(bank->load_queue.empty() && bank->get_clip(1)->media);
  EXPECT_TRUE(steps.all_done()) << "stuck at step " << steps.failed_at();
  EXPECT_EQ(asked, preload_reset_question(0));
  EXPECT_EQ(place.media->filename.GetFullName(), "keys_first.png") << "Skip Preload leaves the place as it was";
  EXPECT_FLOAT_EQ(place.layer_settings->rotation_slider.getValue(), 0.8f);
  EXPECT_EQ(bank->get_clip(1)->media->filename.GetFullName(), "keys_third.png") << "and the import goes on";
}

// The operator drags two files from the file browser onto a modified place
// with the real pointer: "Import Multiple Clips" and then "Reset clip?" show
// as real windows and are answered with real clicks. The same file loaded
// onto that place over OSC asks nobody.
class RealPreloadDropQuestions : public zvr_test::real_main_window_test {
 protected:
  void SetUp() override {
    if (std::system("command -v oscsend >/dev/null 2>&1") != 0) GTEST_SKIP() << "liblo-tools missing";
    {
      const zvr_test::udp_listener free_port;
      osc_port_ = free_port.port();
    }
    ASSERT_GT(osc_port_, 0) << "no free UDP port on loopback";
    open_main_window({60, 100, 1800, 900}, {{"/windows/misc/editor", "last_active_tab", "0"},
                                            {"/osc/sending/", "address", "127.0.0.1"},
                                            {"/osc/sending/", "port", "9"},
                                            {"/osc/sendingreply/", "address", "127.0.0.1"},
                                            {"/osc/sendingreply/", "port", "9"},
                                            {"/osc/broadcast/", "address", "127.0.0.1"},
                                            {"/osc/", "receive", "1"},
                                            {"/osc/receiving/", "port", std::to_string(osc_port_)}});
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NE(editor_instance, nullptr);
    editor_instance->switch_tab(zvr_editor::preload_page);
    bank_ = zvr_preloadbank::instance;
    ASSERT_NE(bank_, nullptr);
  }
  void TearDown() override {
    zvr_modal_answers::clear();
    zvr_preload_import_answers::clear();
    real_main_window_test::TearDown();
  }
  bool frames_until(const std::function<bool()>& pred, int max_frames = 400) {
    for (int i = 0; i < max_frames; ++i) {
      if (pred()) return true;
      if (!frame()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
  }
  bool send_osc(const std::string& arguments) const {
    return std::system(("oscsend 127.0.0.1 " + std::to_string(osc_port_) + " " + arguments).c_str()) == 0;
  }
  int osc_port_ = 0;
  zvr_preloadbank* bank_ = nullptr;
};

TEST_F(RealPreloadDropQuestions, ADropOnAModifiedPlaceAsksResetClipAndOscTakesTheDefault) {
  canvas_->SetCurrent(*session_->app().get_glcontext());
  const fs::path folder = fs::path(zvr_test::scratch_directory()) / "dropped";
  fs::remove_all(folder);
  fs::create_directories(folder);
  ASSERT_FALSE(zvr_test::write_still("dropped/a_first", {200, 30, 30}, 16, 16).empty());
  ASSERT_FALSE(zvr_test::write_still("dropped/b_second", {30, 200, 30}, 16, 16).empty());
  const wxString old_file = zvr_test::write_still("drop_old", {30, 30, 200}, 16, 16);
  ASSERT_FALSE(old_file.empty());
  const wxString base = wxString::FromUTF8(folder.lexically_normal().string().c_str());
  const wxString first = base + "/a_first.png", second = base + "/b_second.png";

  // Place 1 holds a picture whose layer settings were edited.
  bank_->import_multiple_clips({old_file}, 0);
  ASSERT_TRUE(frames_until([&] { return bank_->get_clip(0)->media != nullptr; }));
  zvr_preloadclip& place = *bank_->get_clip(0);
  place.layer_settings->rotation_slider.setValue(0.8f);
  place.is_modified = true;
  ASSERT_EQ(bank_->get_clip(1)->media, nullptr);

  // The browser pulled open as its grip would, on the folder of the two files.
  zvr_filebrowserpanel* panel = zvr_filebrowserpanel::instance;
  ASSERT_NE(panel, nullptr);
  panel->box.x2 = panel->resize_pivot.transX = 4.0f;
  panel->detail_slider.setValue(0.5f);
  panel->change_directory(base);
  ASSERT_TRUE(frames_until([&] { return panel->listing_complete() && browser_row(first) && browser_row(second); }))
      << "both files listed";
  ASSERT_TRUE(frame());

  // A click on one row, a Shift-click on the other: both selected.
  ASSERT_TRUE(move_to(screen_point_of(*browser_row(first), 0.3f)));
  ASSERT_TRUE(real({"click", "1"}, [&] { return panel->selection.size() == 1; }));
  ASSERT_TRUE(frame());
  std::this_thread::sleep_for(std::chrono::milliseconds(700));  // no double click
  ASSERT_TRUE(move_to(screen_point_of(*browser_row(second), 0.3f)));
  ASSERT_TRUE(real({"keydown", "shift"}, [] { return wxGetKeyState(WXK_SHIFT); }));
  const bool both = real({"click", "1"}, [&] { return panel->selection.size() == 2; });
  ASSERT_TRUE(real({"keyup", "shift"}, [] { return !wxGetKeyState(WXK_SHIFT); }));
  ASSERT_TRUE(both);
  ASSERT_TRUE(frame());
  std::this_thread::sleep_for(std::chrono::milliseconds(700));

  wxPoint target;
  ASSERT_TRUE(bare_point_of(place, {0.5f, 0.3f, 0.7f, 0.9f}, {0.5f, 0.3f, 0.7f, 0.15f, 0.85f}, target))
      << "a point of place 1 where nothing lies over it";

  int spin_value = -1;
  bool form_shown = false, question_shown = false;
  wxString asked;
  const operator_steps steps({
      // "Import Multiple Clips", from place 1: "Ask per preload" clicked...
      [&] {
        auto* form = shown_top_level<zvr_dialog_preload_reset_all>();
        if (!form || !form->policy_choice->IsShownOnScreen()) return false;
        form_shown = zvr_test::x_window_titled("Import Multiple Clips") != 0;
        spin_value = form->start_spin->GetValue();
        return choose_ask_per_preload(*form);
      },
      // ... then "Ok".
      ok_once_asking_per_preload,
      // "Preload 1: Reset clip?": "Reset Settings".
      [&] {
        auto* dialog = shown_top_level<zvr_dialog_preload_reset_this>();
        if (!dialog || !dialog->reset_settings_button->IsShownOnScreen() || !shown_untitled_window(*dialog))
          return false;
        question_shown = true;
        asked = dialog->message_text->GetLabel();
        return click_on(*dialog->reset_settings_button);
      },
  });

  // Pressed on a row, carried over the place, let go there.
  const wxPoint from = screen_point_of(*browser_row(first), 0.3f);
  ASSERT_TRUE(move_to(from));
  ASSERT_TRUE(real({"mousedown", "1"}, [] { return g_widgetregistry->active_widget.get() != nullptr; }));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(move_to(wxPoint((from.x + target.x) / 2, (from.y + target.y) / 2)) && frame());
  ASSERT_TRUE(move_to(target) && frame() && frame());
  ASSERT_TRUE(real({"mouseup", "1"}, [&] { return bank_->load_queue.size() == 2; }))
      << "the form answered, both files queued (stuck at step " << steps.failed_at() << ")";
  EXPECT_TRUE(form_shown) << "\"Import Multiple Clips\" as a real window";
  EXPECT_EQ(spin_value, 1) << "from the place dropped on";

  // The frames hand the places over; the question opens after the frame.
  ASSERT_TRUE(frames_until([&] { return bank_->load_queue.empty() && bank_->get_clip(1)->media; }, 200));
  EXPECT_TRUE(steps.all_done()) << "stuck at step " << steps.failed_at();
  EXPECT_TRUE(question_shown) << "\"Reset clip?\" as a real window";
  EXPECT_EQ(asked, preload_reset_question(0));
  ASSERT_NE(place.media, nullptr);
  EXPECT_EQ(place.media->filename.GetFullName(), "a_first.png");
  EXPECT_FLOAT_EQ(place.layer_settings->rotation_slider.getValue(), 0.5f) << "Reset Settings reset the place";
  EXPECT_EQ(bank_->get_clip(1)->media->filename.GetFullName(), "b_second.png") << "an unmodified place asks nothing";

  // Over OSC a load onto the place, modified again, asks nobody: the place
  // keeps its settings (the clip's own command sets the medium), and the
  // picture of an undecided sequence folder is read as a sequence, logged.
  place.layer_settings->rotation_slider.setValue(0.8f);
  place.is_modified = true;
  const fs::path sequence = fs::path(zvr_test::scratch_directory()) / "drop-osc-sequence";
  fs::remove_all(sequence);
  fs::create_directories(sequence);
  for (int i = 1; i <= 3; ++i)
    ASSERT_FALSE(zvr_test::write_still("drop-osc-sequence/shot_000" + std::to_string(i), {90, 90, 30}, 8, 8).empty());
  const wxString sequence_path = wxString::FromUTF8(sequence.string().c_str());
  const std::string section =
      std::string("/media/mediafilesettings/") + make_config_key(sequence_path).utf8_string() + "/";
  bool asked_anyway = false;
  const operator_steps watch({[&] {
    if (shown_top_level<wxDialog>()) asked_anyway = true;
    return false;
  }});
  zvr_test::log_capture log;
  ASSERT_TRUE(send_osc("/zvr/preload/1 s '" + (sequence / "shot_0001.png").string() + "'"));
  ASSERT_TRUE(frames_until([&] { return place.media && place.media->get_type() == media_kind::picture_folder; }));
  EXPECT_FALSE(asked_anyway) << "no window opened";
  EXPECT_TRUE(log.contains("S019: OSC asked \"Image Sequence detected: ")) << [&] {
    std::string all;
    for (const zvr_test::log_record& r : log.records()) all += r.text + "\n";
    return all;
  }();
  EXPECT_TRUE(log.contains("with nobody to answer: answered Yes"));
  EXPECT_FALSE(log.contains(preload_reset_question(0).utf8_string())) << "no reset asked over OSC";
  EXPECT_FLOAT_EQ(place.layer_settings->rotation_slider.getValue(), 0.8f) << "the settings kept";
  SingletonAccessor<zvr_config> cfg;
  EXPECT_EQ(cfg->get_string(section.c_str(), "internal_externalcodec", "unknown"), "unknown")
      << "nobody decided for the folder";
}

class PreloadRemoteQuestions : public zvr_test::program_test {};

TEST_F(PreloadRemoteQuestions, AnOscLoadFromAnUndecidedSequenceFolderReadsASequenceAndStoresNothing) {
  start_program_with_osc(160, 90);
  if (IsSkipped() || HasFatalFailure()) return;
  const fs::path folder = fs::path(zvr_test::scratch_directory()) / "osc-sequence";
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (int i = 1; i <= 3; ++i)
    ASSERT_FALSE(zvr_test::write_still("osc-sequence/shot_000" + std::to_string(i), {200, 30, 30}, 8, 8).empty());
  const wxString folder_path = wxString::FromUTF8(folder.string().c_str());
  const std::string section = std::string("/media/mediafilesettings/") + make_config_key(folder_path).utf8_string() + "/";
  const std::string picture = (folder / "shot_0001.png").string();
  ASSERT_TRUE(fs::exists(picture)) << picture;
  zvr_modal_answers::queue_result(wxID_OK);  // "Compress To Hardware", were it asked
  zvr_test::log_capture log;
  ASSERT_TRUE(send_osc("/zvr/preload/1 s '" + picture + "'"));
  ASSERT_TRUE(frames_until([] {
    const zvr_wptr<zvr_preloadclip> clip = zvr_preloadbank::instance->get_clip(0);
    return clip && clip->media;
  }));
  EXPECT_EQ(zvr_preloadbank::instance->get_clip(0)->media->get_type(), media_kind::picture_folder);
  EXPECT_TRUE(log.contains("S019")) << "the question is in the log";
  EXPECT_TRUE(log.contains("Image Sequence detected"));
  SingletonAccessor<zvr_config> cfg;
  EXPECT_EQ(cfg->get_string(section.c_str(), "internal_externalcodec", "unknown"), "unknown")
      << "nobody decided for the folder";
}

}  // namespace
