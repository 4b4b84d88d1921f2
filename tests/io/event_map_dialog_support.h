#pragma once
// What the tests of the IO settings dialog's editor and handlers share: the
// real dialog under the X display, a DMX device and a plain "midi" device,
// and answers to every question queued ahead or given to the box shown.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <tinyxml.h>

#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "core/modal_answers.h"
#include "dmx_test_support.h"
#include "io/io_dmx.h"
#include "io/io_settings_dialog.h"
#include "io_test_support.h"
#include "test_environment.h"

namespace zvr_iodialog_test {

using zvr_dmx_test::dmx_fixture;

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The modal dialog running now, if any.
inline wxDialog* running_modal() {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal()) return d;
  return nullptr;
}

// Every static text of a window, joined by "|".
inline std::string texts_of(wxWindow& window) {
  std::string all;
  for (wxWindow* child : window.GetChildren()) {
    if (auto* t = dynamic_cast<wxStaticText*>(child)) all += std::string(t->GetLabel().utf8_str()) + "|";
    all += texts_of(*child);
  }
  return all;
}

// Runs `act` on the next modal dialog once it is up, then closes it with `result`.
inline void answer_next_modal(std::function<void(wxDialog&)> act, int result) {
  wxTheApp->CallAfter([act, result] {
    wxDialog* d = nullptr;
    zvr_test::pump_until([&] { return (d = running_modal()) != nullptr; }, 3000);
    if (!d) return;
    act(*d);
    d->EndModal(result);
  });
}

// Closes a dialog nobody answers within 5 s and fails the test, so that a
// question the test did not expect cannot hang the run.
class modal_watchdog : public wxTimer {
 public:
  modal_watchdog() { Start(250); }
  void Notify() override {
    wxDialog* d = running_modal();
    if (d != seen_) {
      seen_ = d;
      since_ = wxGetLocalTimeMillis();
      return;
    }
    if (!d || (wxGetLocalTimeMillis() - since_).GetValue() < 5000) return;
    ADD_FAILURE() << "an unanswered dialog: " << texts_of(*d);
    d->EndModal(wxID_CANCEL);
    seen_ = nullptr;
  }

 private:
  wxDialog* seen_ = nullptr;
  wxLongLong since_;
};

// A fresh configuration with Art-Net on loopback, a DMX device, a plain
// "midi" device and the dialog on the first of them.
class dialog_fixture : public dmx_fixture {
 protected:
  void SetUp() override {
    dmx_fixture::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "needs the X display";
    zvr_modal_answers::clear();
    config().set_int("/io/dialogsettings/", "lastopen", 0);
    config().remove_section("/dmxmappings/");
    config().remove_section("/midimappings/");
    dmx = std::make_unique<zvr_iodmx>();
    zvr_set_iodmx_instance(dmx.get());
    midi = std::make_unique<zvr_iotest::probe_device>("midi", io_tag_midi);
    dialog = std::make_unique<zvr_IOdialog>(nullptr, wxID_ANY, "External IO Settings");
  }
  void TearDown() override {
    if (dialog) {
      dialog->changed = false;  // nothing left to ask about
      dialog.reset();
    }
    EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << "every queued answer was asked for";
    zvr_modal_answers::clear();
    zvr_set_iodmx_instance(nullptr);
    midi.reset();
    dmx.reset();
    dmx_fixture::TearDown();
  }

  void choose(int index) {
    dialog->device_choice->SetSelection(index);
    wxCommandEvent e(wxEVT_CHOICE, zvr_iodialog_id::device_choice);
    dialog->on_choose_device(e);
  }
  void press(void (zvr_IOdialog::*handler)(wxCommandEvent&)) {
    wxCommandEvent e(wxEVT_BUTTON);
    (dialog.get()->*handler)(e);
  }
  // Selects rows as the operator would, through the list's own events.
  void select(std::initializer_list<long> rows) {
    for (long r : rows) dialog->event_list->SetItemState(r, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }
  void focus(long row) {
    dialog->event_list->SetItemState(row, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED,
                                     wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED);
  }
  void give_map(zvr_iobase& device, const std::vector<zvr_iotest::t_line>& map) {
    device.apply_maplines(*zvr_iotest::map_of(map));
  }
  void unselect_all() {
    for (long r = 0; r < dialog->event_list->GetItemCount(); ++r)
      dialog->event_list->SetItemState(r, 0, wxLIST_STATE_SELECTED);
  }

  std::unique_ptr<zvr_iodmx> dmx;
  std::unique_ptr<zvr_iotest::probe_device> midi;
  std::unique_ptr<zvr_IOdialog> dialog;
  modal_watchdog watchdog;
};

}  // namespace zvr_iodialog_test
