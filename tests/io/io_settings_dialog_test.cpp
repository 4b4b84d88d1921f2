/*
 * Checks the dialog as it stands after construction, and how it passes on keys. The first tests
 * open it and read titles, pages, control states and ranges, or store a key beforehand and look at
 * what the constructor made of it. The key tests use two separate routes: the program's own chain
 * of exclusive receivers, in which the dialog stands in front while it is open, and wx events sent
 * to its windows, which it hands to callbacks given by the opener.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/scrolwin.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "io/io_keyboard.h"
#include "io_settings_dialog_support.h"
#include "widgets/key_event.h"

using namespace zvr_iosettings_test;

namespace {

using IoSettingsDialog = settings_dialog_fixture;

TEST_F(IoSettingsDialog, WindowShowsTheOpenersTitleSixPagesAndTheEventPageFirst) {
  zvr_IOdialog& d = open();
  EXPECT_EQ(d.GetTitle(), "External IO Settings");
  EXPECT_TRUE(d.HasFlag(wxRESIZE_BORDER));

  const char* pages[] = {"DMX/MIDI/Keyboard Events", "DMX/Art-Net", "OSC", "MIDI/Generators", "Audio Devices", "Wii"};
  ASSERT_EQ(d.notebook->GetPageCount(), 6u);
  // The order matters as well as the names, since a page is found by its index.
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(d.notebook->GetPageText(i), pages[i]) << i;
  EXPECT_EQ(d.notebook->GetSelection(), 0);
  EXPECT_EQ(d.notebook->GetId(), zvr_iodialog_id::notebook);
  EXPECT_EQ(d.dmx_page->GetId(), zvr_iodialog_id::dmx_page);
  EXPECT_EQ(d.osc_page->GetId(), zvr_iodialog_id::osc_page);

  // Controls live on their page, the buttons on the dialog.
  EXPECT_EQ(d.event_list->GetParent(), d.events_page);
  EXPECT_EQ(d.subnet_spin->GetParent(), d.dmx_page);
  EXPECT_EQ(d.filter_field->GetParent(), d.osc_page);
  EXPECT_EQ(d.midi_device_list->GetParent(), d.midi_page);
  EXPECT_EQ(d.latency_slider->GetParent(), d.audio_page);
  EXPECT_EQ(d.open_wii_check->GetParent(), d.wii_page);
  EXPECT_EQ(d.button_ok->GetParent(), &d);
  EXPECT_EQ(d.button_ok->GetId(), wxID_OK);
  EXPECT_EQ(d.button_cancel->GetId(), wxID_CANCEL);

  // The laid-out size holds the event settings' 500-pixel spacer.
  EXPECT_GE(d.GetSize().GetWidth(), 500);
}

TEST_F(IoSettingsDialog, EventPageControlsStartAsTheEditorExpects) {
  zvr_IOdialog& d = open();
  // The position in this list is the number kept under lastopen, so 2 means Keyboard and 3 is the
  // "---" row, which is no device.
  const char* devices[] = {"DMX", "Midi", "Keyboard", "---", "Timer", "Tuio"};
  ASSERT_EQ(d.device_choice->GetCount(), 6u);
  for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(d.device_choice->GetString(i), devices[i]) << i;

  EXPECT_EQ(d.button_learn->GetToolTipText(), "Press Button to Learn");
  EXPECT_GE(d.button_learn->GetMinSize().GetWidth(), 100);
  EXPECT_EQ(d.suggestion_choice->GetToolTipText(), "Event suggestions");
  EXPECT_FALSE(d.io_map_label->IsEnabled());
  EXPECT_TRUE(d.event_list->HasFlag(wxLC_EDIT_LABELS));
  // Without the single-selection style, several lines can be selected at once.
  EXPECT_FALSE(d.event_list->HasFlag(wxLC_SINGLE_SEL));

  // The action boxes hold their tables in order; the type box by action index.
  EXPECT_EQ(d.receiver_box->GetCount(), 151u);
  // Rows 0, 11 and 13 are enough to notice an inserted or dropped entry, which would shift the
  // numbers of the actions after it.
  ASSERT_EQ(d.type_box->GetCount(), 14u);
  EXPECT_EQ(d.type_box->GetString(0), "do nothing");
  EXPECT_EQ(d.type_box->GetString(11), "pass double precision(eg. DMX 16 Bit)");
  EXPECT_EQ(d.type_box->GetString(13), "trigger a button on release");
  ASSERT_EQ(d.time_box->GetCount(), 8u);
  EXPECT_EQ(d.time_box->GetString(7), "10000");
  ASSERT_EQ(d.value_box->GetCount(), 7u);
  EXPECT_EQ(d.value_box->GetString(6), "-0.1");
  for (wxComboBox* box : {d.receiver_box, d.type_box, d.time_box, d.value_box}) EXPECT_EQ(box->GetValue(), "");
  EXPECT_FALSE(d.show_console_check->GetValue());
}

// What is shown and what is remembered can differ. For 3 the choice shows DMX at index 0 and its
// reindex button is enabled, yet the key still holds 3. For 9 nothing is selected and there is no
// current device, so code that uses current_device must allow for null.
TEST_F(IoSettingsDialog, RemembersTheLastDevice) {
  struct {
    int lastopen;
    int shown;  // the device choice's selection after opening
    int stored;
  } cases[] = {
      {0, 0, 0},
      {2, 2, 2},
      {5, 5, 5},
      {3, 0, 3},                      // "---" falls back to DMX and stays remembered as itself
      {9, wxNOT_FOUND, 9},            // outside the choice: nothing selected, nothing current
      {-1, wxNOT_FOUND, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lastopen);
    cfg->set_int("/io/dialogsettings/", "lastopen", c.lastopen);
    zvr_IOdialog& d = open();
    EXPECT_EQ(d.device_choice->GetSelection(), c.shown);
    // The default of -99 is none of the cases, so a removed key can't pass for a kept one, not
    // even in the -1 row.
    EXPECT_EQ(cfg->get_int("/io/dialogsettings/", "lastopen", -99), c.stored);
    EXPECT_EQ(d.button_reindex->IsEnabled(), c.shown == 0);
    if (c.shown == wxNOT_FOUND) {
      EXPECT_EQ(d.current_device, nullptr);
    }
    // The next round must start without a dialog, because lastopen is read while one is being
    // constructed.
    dialog.reset();
  }
}

TEST_F(IoSettingsDialog, SettingsPagesStartWithTheirFixedStates) {
  zvr_IOdialog& d = open();
  // The list needs its type written out, because the members are pointers to different control
  // classes.
  for (wxWindow* w : std::initializer_list<wxWindow*>{d.ecue_check, d.patch_file_label, d.patch_file_field,
                                                      d.button_patch_file, d.latency_slider, d.open_wii_check,
                                                      d.rs232_connect_check, d.com_port_spin})
    EXPECT_FALSE(w->IsEnabled()) << w->GetLabel();
  EXPECT_FALSE(d.network_card_label->IsShown());
  EXPECT_FALSE(d.network_card_choice->IsShown());
  EXPECT_EQ(d.network_card_choice->GetToolTipText(), "Under OSX all Interfaces are used automatically");
  EXPECT_LE(d.network_card_choice->GetCount(), 32u);

  int step_x = 0, step_y = 0;
  d.osc_page->GetScrollPixelsPerUnit(&step_x, &step_y);
  EXPECT_EQ(step_x, 10);
  EXPECT_EQ(step_y, 10);

  EXPECT_EQ(d.beat_detection_radio->GetSelection(), 0);
  EXPECT_EQ(d.beat_detection_radio->GetCount(), 3u);
  EXPECT_EQ(d.latency_slider->GetMin(), 0);
  EXPECT_EQ(d.latency_slider->GetMax(), 1000);

  // These limits also bound what a stored number can show: a subnet key of 99 can't put the spin
  // above 15.
  struct {
    wxSpinCtrl* spin;
    int minimum, maximum;
  } ranges[] = {{d.subnet_spin, 0, 15},          {d.first_universe_spin, 0, 15}, {d.universe_count_spin, 1, 4},
                {d.citp_port_spin, 0, 65535},    {d.layer_count_spin, 0, 64},    {d.dmx_channels_spin, 0, 512},
                {d.listen_port_spin, 1024, 65535}, {d.com_port_spin, 1, 64},     {d.send_port_spin, 1024, 65535},
                {d.reply_port_spin, 1024, 65535}, {d.analyzer_channels_spin, 2, 256}};
  for (const auto& r : ranges) {
    EXPECT_EQ(r.spin->GetMin(), r.minimum);
    EXPECT_EQ(r.spin->GetMax(), r.maximum);
  }
  // Only the OSC sending ports step with the arrow keys.
  EXPECT_TRUE(d.send_port_spin->HasFlag(wxSP_ARROW_KEYS));
  EXPECT_TRUE(d.reply_port_spin->HasFlag(wxSP_ARROW_KEYS));
  EXPECT_FALSE(d.listen_port_spin->HasFlag(wxSP_ARROW_KEYS));
}

// Covers the state set up by the constructor and the one set by a click. With the key false, the
// button starts disabled and is enabled once the box is checked; with it true, the same happens in
// reverse.
TEST_F(IoSettingsDialog, ConnectFollowsOpenArtNetFromTheStart) {
  for (bool stored : {false, true}) {
    SCOPED_TRACE(stored);
    cfg->set_bool("/io/dmx/artnet/", "open_artnet", stored);
    zvr_IOdialog& d = open();
    EXPECT_EQ(d.open_artnet_check->GetValue(), stored);
    EXPECT_EQ(d.button_connect->IsEnabled(), stored);
    // Goes through the control's event. Setting the value directly would not run the handler that
    // updates the button.
    toggle(d.open_artnet_check, !stored);
    EXPECT_EQ(d.button_connect->IsEnabled(), !stored);
    dialog.reset();
  }
}

// A receiver queued before the dialog: what reaches it got past the dialog.
class key_probe : public zvr_mutual_exclusive_eventreceiver<zvr_wxkeyevent> {
 public:
  // Joins the chain on construction, so the order in which objects are created decides who is
  // asked first.
  key_probe() { mutual_receiver_register_for_receiving(); }
  int32_t receive(zvr_wxkeyevent&) override {
    ++received;
    return 1;
  }
  int received = 0;
};

// Enters the receiver chain directly, without going through a window or the focus.
void dispatch_key(int code) {
  wxKeyEvent e(wxEVT_KEY_DOWN);
  e.m_keyCode = code;
  zvr_wxkeyevent event(e, 0);
  zvr_mutual_exclusive_eventreceiver<zvr_wxkeyevent>::dispatch(event);
}

TEST_F(IoSettingsDialog, KeysGoToTheKeyboardDeviceAndNoFurther) {
  auto keyboard = std::make_unique<zvr_iokeyboard>();
  // The global is a plain pointer to a keyboard this test owns, so it is set back to null before
  // the keyboard is destroyed.
  g_iokeyboard = keyboard.get();
  // Must exist before the dialog opens. The dialog then goes in front of it, and a count of 0
  // means the key was held back.
  key_probe behind;
  {
    zvr_IOdialog& d = open();
    EXPECT_TRUE(zvr_mutual_exclusive_eventreceiver<zvr_wxkeyevent>::is_front_receiver(&d));
    dispatch_key('A');
    EXPECT_EQ(behind.received, 0);
    EXPECT_EQ(keyboard->queued_count(0, 'A'), 1u);
    // The dialog's own answer: a copy went to the keyboard, nothing passes on.
    wxKeyEvent raw(wxEVT_KEY_DOWN);
    raw.m_keyCode = 'B';
    zvr_wxkeyevent event(raw, 0);
    // Calls the dialog without the chain, to look at its answer alone. The 0 stops the key, while
    // the probe's 1 would let it go on.
    EXPECT_EQ(d.receive(event), 0);
    EXPECT_EQ(keyboard->queued_count(0, 'B'), 1u);
    dialog.reset();
  }
  // Closed, it no longer holds the keys back.
  dispatch_key('C');
  // Just 'C' is counted, so destroying the dialog has taken it out of the chain.
  EXPECT_EQ(behind.received, 1);
  g_iokeyboard = nullptr;
}

// One character hook has to produce a key-down and a key-up for the canvas, in that order, and
// still leave the key to the control that has the focus.
TEST_F(IoSettingsDialog, KeysTypedIntoTheDialogReachTheCanvasAndTheFocusedControl) {
  std::vector<wxEventType> canvas;
  t_iodialog_links links;
  links.key_down = [&](wxKeyEvent& e) {
    canvas.push_back(wxEVT_KEY_DOWN);
    e.Skip();  // as the canvas's key-down handler does
  };
  links.key_up = [&](wxKeyEvent&) { canvas.push_back(wxEVT_KEY_UP); };
  zvr_IOdialog& d = open(links);

  wxKeyEvent hook(wxEVT_CHAR_HOOK);
  hook.m_keyCode = 'Q';
  hook.SetEventObject(d.key_field);
  // Sent to the field, not the dialog: a character hook travels up through the parents, which is
  // how the dialog sees keys typed into its controls.
  d.key_field->GetEventHandler()->ProcessEvent(hook);
  EXPECT_EQ(canvas, (std::vector<wxEventType>{wxEVT_KEY_DOWN, wxEVT_KEY_UP}));
  // wx goes on to deliver the key to the focused control when the hook is skipped; otherwise
  // nothing could be typed into the field.
  EXPECT_TRUE(hook.GetSkipped());

  // Keys sent to the dialog window itself go to the canvas's own handlers.
  canvas.clear();
  // Plain key-down and key-up events do not travel up to parents, so these are sent to the dialog
  // itself.
  wxKeyEvent down(wxEVT_KEY_DOWN);
  down.SetEventObject(&d);
  d.GetEventHandler()->ProcessEvent(down);
  wxKeyEvent up(wxEVT_KEY_UP);
  up.SetEventObject(&d);
  d.GetEventHandler()->ProcessEvent(up);
  EXPECT_EQ(canvas, (std::vector<wxEventType>{wxEVT_KEY_DOWN, wxEVT_KEY_UP}));

  // Without links a key is dropped, not a crash.
  dialog.reset();
  // Default links hold no callbacks. The dialog has to notice that before calling one, and must
  // still skip the hook so the field gets its key.
  zvr_IOdialog& bare = open();
  wxKeyEvent lone(wxEVT_CHAR_HOOK);
  lone.SetEventObject(bare.key_field);
  bare.key_field->GetEventHandler()->ProcessEvent(lone);
  EXPECT_TRUE(lone.GetSkipped());
}

}  // namespace
