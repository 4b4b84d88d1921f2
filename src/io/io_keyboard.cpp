/*
 * Turns key presses and releases into IO events and translates between key codes and their written
 * names. The constructor fills the name map that named_keys, key_text and parse_key_text share,
 * then registers for key events. These come in through receive, and on_key compares each with the
 * value last posted for its pair of modifiers and code, so that only changes go out.
 */
#include "io/io_keyboard.h"

#include <cmath>
#include <vector>
#include <wx/defs.h>

zvr_iokeyboard* g_iokeyboard = nullptr;

namespace {

// The posted values are 0 and 1, so any tolerance well below 1 tells them apart.
constexpr float key_epsilon = 1.1920929e-07f;  // fp_eq<float>
constexpr int32_t shift_bit = 1;
constexpr int32_t control_bit = 2;
constexpr int32_t shift_code = 306;
constexpr int32_t control_code = 308;

struct t_key_name {
  const char* name;
  int32_t code;
};

// The bracketed names of the keys that print nothing; 330 (the keypad's six)
// has none and shows as its character.
const std::vector<t_key_name>& key_name_table() {
  // Built once, at the first call. Each list below numbers its names upwards from a start code, so
  // inserting or removing a name shifts the codes of those after it.
  static const std::vector<t_key_name> table = [] {
    std::vector<t_key_name> t = {{"(back)", 8},   {"(tab)", 9},    {"(return)", 13},
                                 {"(esc)", 27},   {"(space)", 32}, {"(delete)", 127}};
    const char* const from_300[] = {"(start)",   "(lbutton)", "(rbutton)", "(cancel)",  "(mbutton)",
                                    "(clear)",   "(shift)",   "(alt)",     "(control)", "(menu)",
                                    "(pause)",   "(capital)", "(end)",     "(home)",    "(left)",
                                    "(up)",      "(right)",   "(down)",    "(select)",  "(print)",
                                    "(execute)", "(snapshot)", "(insert)", "(help)",    "(num0)",
                                    "(num1)",    "(num2)",    "(num3)",    "(num4)",    "(num5)"};
    // The thirty names take 300 to 329: "(shift)" is the seventh and gets 306, the same number as
    // shift_code.
    int32_t code = 300;
    for (const char* name : from_300) t.push_back({name, code++});
    const char* const from_331[] = {"(num7)", "(num8)",      "(num9)",     "(multiply)", "(add)",
                                    "(separator)", "(subtract)", "(decimal)", "(divide)"};
    // Starts at 331 to leave out 330; nine names end at 339, just before the function keys at 340.
    code = 331;
    for (const char* name : from_331) t.push_back({name, code++});
    static const char* const f_keys[] = {"(f1)",  "(f2)",  "(f3)",  "(f4)",  "(f5)",  "(f6)",
                                         "(f7)",  "(f8)",  "(f9)",  "(f10)", "(f11)", "(f12)",
                                         "(f13)", "(f14)", "(f15)", "(f16)", "(f17)", "(f18)",
                                         "(f19)", "(f20)", "(f21)", "(f22)", "(f23)", "(f24)"};
    code = 340;
    for (const char* name : f_keys) t.push_back({name, code++});
    const char* const from_364[] = {
        "(num)",      "(scroll)",   "(pgup)",    "(pgdown)",    "(numspace)",     "(numtab)",
        "(numenter)", "(numf1)",    "(numf2)",   "(numf3)",     "(numf4)",        "(numhome)",
        "(numleft)",  "(numup)",    "(numright)", "(numdown)",  "(numpgup)",      "(numgdown)",
        "(numend)",   "(numbegin)", "(numinsert)", "(numdelete)", "(numequal)",   "(nummultiply)",
        "(numadd)",   "(numseparator)", "(numsubtract)", "(numdecimal)", "(numdivide)"};
    code = 364;
    for (const char* name : from_364) t.push_back({name, code++});
    return t;
  }();
  return table;
}

}  // namespace

zvr_iokeyboard::zvr_iokeyboard(bool kiosk) : zvr_iobase("keyboard", io_tag_keyboard), kiosk_mode(kiosk) {
  for (const t_key_name& entry : key_name_table()) key_names_.emplace(entry.name, entry.code);
  mutual_receiver_register_for_receiving_permanent();
}

zvr_iokeyboard::~zvr_iokeyboard() {
  // Clears the global only if it points to this object, so another instance's entry survives.
  if (g_iokeyboard == this) g_iokeyboard = nullptr;
  key_states_.clear();
  key_names_.clear();
}

wxArrayString zvr_iokeyboard::named_keys() {
  wxArrayString names;
  for (const auto& entry : key_names_) names.Add(entry.first);
  return names;
}

wxString zvr_iokeyboard::key_text(int32_t keyA, int32_t keyB) {
  if (keyA == io_no_key && keyB == io_no_key) return "--/--";
  wxString text;
  if (keyA & shift_bit) text += "(shift+)";
  if (keyA & control_bit) text += "(ctrl+)";
  // The map is ordered by name, so finding a code means going through it. The codes are distinct,
  // so at most one name matches.
  for (const auto& entry : key_names_)
    if (entry.second == keyB) return text + entry.first;
  // A code that is no character (negative, or past Unicode) gives no text rather than a broken one.
  if (keyB > 0 && keyB <= 0x10FFFF && !(keyB >= 0xD800 && keyB <= 0xDFFF))
    text += wxUniChar(static_cast<unsigned>(keyB));
  return text;
}

// Undoes key_text: "(shift+)(ctrl+)(left)" sets bit 1, then bit 2, and leaves "(left)", giving
// keyA 3 and keyB 314. Each cut removes the text up to the first closing bracket, so the prefixes
// must stand in the order key_text writes them. An unknown name such as "(foo)" yields 40, the
// code of its opening bracket, and empty text yields 0.
void zvr_iokeyboard::parse_key_text(const wxString& text, int32_t& keyA, int32_t& keyB) {
  keyA = 0;
  wxString rest = text;
  if (rest.Contains("(shift+)")) {
    keyA |= shift_bit;
    rest = rest.AfterFirst(')');
  }
  if (rest.Contains("(ctrl+)")) {
    keyA |= control_bit;
    rest = rest.AfterFirst(')');
  }
  const auto named = key_names_.find(rest);
  if (named != key_names_.end())
    keyB = named->second;
  else
    keyB = rest.empty() ? 0 : static_cast<int32_t>(rest[0].GetValue());
}

int32_t zvr_iokeyboard::receive(zvr_wxkeyevent& event) {
  on_key(event);
  return 0;
}

bool zvr_iokeyboard::on_key(const zvr_wxkeyevent& event) {
  // Kind 0 is a press and kind 1 a release; other kinds are ignored.
  if (event.kind != 0 && event.kind != 1) return false;
  if (kiosk_mode) return false;
  const int32_t code = event.GetKeyCode();
  // Shift and control post nothing of their own and count only as flags on other keys.
  if (code == shift_code || code == control_code) return false;
  const int32_t keyA = (event.ShiftDown() ? shift_bit : 0) | (event.ControlDown() ? control_bit : 0);
  const float value = event.kind == 0 ? 1.0f : 0.0f;
  // Posts a pair's value unless it equals the last one. A pair not seen before has no stored
  // value, so even a release as its first event is posted.
  const auto post_change = [this, code](int32_t modifiers, float v) {
    auto& states = key_states_[modifiers];
    const auto known = states.find(code);
    if (known != states.end() && std::fabs(known->second - v) < key_epsilon) return;
    // Stored before posting, so the state is already up to date if handling the event leads back
    // here.
    states[code] = v;
    post_event(modifiers, code, v, io_mode_fix, io_tag_keyboard);
  };
  post_change(keyA, value);
  // The key goes up whatever modifiers are still held: a pair pressed with
  // shift or control that was let go first would otherwise stay down and
  // swallow its next press as a repeat.
  if (value == 0.0f)
    for (int32_t modifiers = 0; modifiers <= (shift_bit | control_bit); ++modifiers)
      if (modifiers != keyA) {
        // Uses find where indexing would add an empty entry for every modifier combination tried.
        const auto states = key_states_.find(modifiers);
        if (states == key_states_.end()) continue;
        const auto held = states->second.find(code);
        // Only pairs still down are released. With "a" (97) pressed under shift and shift let go
        // first, the release posts 0 for (0, 97) if that is a change, then this loop finds (1, 97)
        // at 1 and posts 0 for it too. Without the test, combinations never pressed would post
        // releases.
        if (held != states->second.end() && held->second == 1.0f) post_change(modifiers, 0.0f);
      }
  return false;
}
