#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "io/io_base.h"

namespace osc {
class ReceivedMessage;
}

// The TUIO device: touch points of a tracker, sent as OSC "/tuio/2Dcur"
// "alive" and "set" messages, become events on named keys: keyA = profile
// index x 100 + tap, keyB = the value's place among the profile's values
// after the cursor id ("2Dcur": x 0, y 1, X 2, Y 3, m 4). A tap is a cursor's
// place in the latest "alive" list. Main thread only.
class zvr_iotuio : public zvr_iobase {
 public:
  // Names the keys of "max_tap_count" under "/io/tuio" (5) taps per value.
  zvr_iotuio();
  ~zvr_iotuio() override;

  wxArrayString named_keys() override;
  wxString get_name() override { return "TUIO"; }
  // "2Dcur_Tap01_x"; empty for a pair without a name.
  wxString key_text(int32_t keyA, int32_t keyB) override;
  void parse_key_text(const wxString& text, int32_t& keyA, int32_t& keyB) override;

  // A received message whose address contains "/tuio".
  void handle_osc_message(const osc::ReceivedMessage& message);

  // The tap of a cursor id, -1 when the last "alive" did not list it.
  int tap_of(int32_t cursor_id) const;

 private:
  // Profile name to the names of its "set" arguments, cursor id first;
  // a profile's index is its place in name order.
  std::map<std::string, std::vector<std::string>> profiles_;
  std::map<wxString, std::pair<int32_t, int32_t>> key_by_name_;
  std::map<int32_t, std::map<int32_t, wxString>> name_by_key_;
  wxArrayString named_key_list_;
  std::map<int32_t, int> cursor_taps_;
  int max_tap_count_ = 5;
};

// Hands the OSC module's "/tuio" messages to the device; the empty hook again.
void install_tuio_links(zvr_iotuio& tuio);
void remove_tuio_links();

// The program's TUIO device, made by the start-up after the keyboard, with
// its links; the close disconnects and deletes it. Main thread.
zvr_iotuio* zvr_start_iotuio();
void zvr_stop_iotuio();
