#pragma once
#include <cstdint>
#include <map>

#include <wx/string.h>

#include "io/io_base.h"
#include "widgets/key_event.h"
#include "widgets/mutual_exclusive_eventreceiver.h"

// The computer keyboard as an IO device: every key press and release of the
// main canvas becomes an event on (modifier flags, key code). keyA bit 0 is
// shift and bit 1 control; keyB the toolkit's key code, letters in lower
// case. Only changes of a pair's state are posted, so auto-repeat is quiet.
// One instance, made by the start-up; main thread only.
class zvr_iokeyboard : public zvr_iobase, public zvr_mutual_exclusive_eventreceiver<zvr_wxkeyevent> {
 public:
  // kiosk: while set, keys are ignored (the show editor's kiosk mode).
  explicit zvr_iokeyboard(bool kiosk = false);
  ~zvr_iokeyboard() override;

  wxString default_map_name() override { return "Keyboardmap_DE"; }
  // The key names, sorted.
  wxArrayString named_keys() override;
  wxString get_name() override { return "Keyboard"; }
  // The keys are the operator's at the keyboard: their errors may be shown.
  zvr_action_origin event_origin() const override { return zvr_action_origin::operator_input; }
  // "--/--" for no key; "(shift+)" and "(ctrl+)" before the key's name or character.
  wxString key_text(int32_t keyA, int32_t keyB) override;
  // Never yields io_no_key: an unknown name reads as its first character.
  void parse_key_text(const wxString& text, int32_t& keyA, int32_t& keyB) override;

  // Always false: as a permanent receiver its answer is not used.
  bool on_key(const zvr_wxkeyevent& event);
  int32_t receive(zvr_wxkeyevent& event) override;

  bool kiosk_mode;

 private:
  std::map<wxString, int32_t> key_names_;
  // The value last posted per pair.
  std::map<int32_t, std::map<int32_t, float>> key_states_;
};

// The one keyboard device, null while none exists (the script function "keyboard" reads it).
extern zvr_iokeyboard* g_iokeyboard;
