/*
 * Turns TUIO messages arriving over OSC into input events. An "alive" message numbers the listed
 * session ids as taps, and a later "set" message looks up its id there and posts one event per
 * value, under the key that profile, tap and value name share. The constructor builds those keys
 * once, so names and numbers agree in both directions. zvr_start_iotuio makes the device and hooks
 * it to the OSC link; zvr_stop_iotuio undoes both.
 */
#include "io/io_tuio.h"

#include <osc/OscReceivedElements.h>

#include "core/config.h"
#include "core/logging.h"
#include "core/singleton.h"
#include "net/osc_links.h"

namespace {

zvr_iotuio* g_iotuio = nullptr;  // main thread: made by the start-up, deleted by the close

// The profile follows "/tuio/" in the address.
constexpr std::size_t profile_offset = 6;

wxString tap_key_name(const std::string& profile, int tap, const std::string& value) {
  return wxString::Format("%s_Tap%02i_%s", profile.c_str(), tap, value.c_str());
}

}  // namespace

zvr_iotuio::zvr_iotuio() : zvr_iobase("tuio", io_tag_tuio) {
  {
    SingletonAccessor<zvr_config> cfg;
    // Read once, here: a changed setting takes effect only when the device is made anew.
    max_tap_count_ = cfg->get_int("/io/tuio", "max_tap_count", 5);
  }
  // The first name stands for the session id, which is no key of its own; the loops over the
  // values therefore begin at 1.
  profiles_["2Dcur"] = {"s", "x", "y", "X", "Y", "m"};
  int32_t profile_index = 0;
  for (const auto& [profile, names] : profiles_) {
    for (std::size_t value = 1; value < names.size(); ++value) {
      for (int tap = 0; tap < max_tap_count_; ++tap) {
        const wxString name = tap_key_name(profile, tap, names[value]);
        // Each profile has a block of 100 key A numbers, one per tap. "2Dcur_Tap01_X" becomes key
        // A 1 and key B 2, since X is the third value after the id.
        const int32_t keyA = profile_index * 100 + tap;
        const int32_t keyB = static_cast<int32_t>(value - 1);
        key_by_name_[name] = {keyA, keyB};
        name_by_key_[keyA][keyB] = name;
        named_key_list_.Add(name);
      }
    }
    ++profile_index;
  }
}

zvr_iotuio::~zvr_iotuio() = default;

wxArrayString zvr_iotuio::named_keys() { return named_key_list_; }

wxString zvr_iotuio::key_text(int32_t keyA, int32_t keyB) {
  const auto a = name_by_key_.find(keyA);
  if (a == name_by_key_.end()) return wxString();
  const auto b = a->second.find(keyB);
  return b == a->second.end() ? wxString() : b->second;
}

void zvr_iotuio::parse_key_text(const wxString& text, int32_t& keyA, int32_t& keyB) {
  const auto it = key_by_name_.find(text);
  if (it == key_by_name_.end()) {
    keyA = keyB = io_no_key;
    return;
  }
  keyA = it->second.first;
  keyB = it->second.second;
}

int zvr_iotuio::tap_of(int32_t cursor_id) const {
  const auto it = cursor_taps_.find(cursor_id);
  return it == cursor_taps_.end() ? -1 : it->second;
}

void zvr_iotuio::handle_osc_message(const osc::ReceivedMessage& message) {
  osc::ReceivedMessageArgumentIterator arg = message.ArgumentsBegin();
  const osc::ReceivedMessageArgumentIterator end = message.ArgumentsEnd();
  if (arg == end) {
    log_error("TUIO IO: no command found");
    return;
  }
  if (!arg->IsString()) return;
  const std::string command = arg->AsStringUnchecked();
  ++arg;

  if (command == "alive") {
    // Each list replaces the one before, and a tap is just a place in it. After "alive 12 15" id
    // 15 is tap 1; once 12 is gone, "alive 15" makes it tap 0. An empty list clears every tap.
    cursor_taps_.clear();
    for (int tap = 0; arg != end && arg->IsInt32(); ++arg, ++tap) cursor_taps_[arg->AsInt32Unchecked()] = tap;
    return;
  }
  if (command != "set") return;

  if (arg == end) {
    log_info("TUIO IO: set command has no index");
    return;
  }
  if (!arg->IsInt32()) {
    log_info("TUIO IO: set index is not a number");
    return;
  }
  const int tap = tap_of(arg->AsInt32Unchecked());
  ++arg;
  if (tap < 0) {
    log_info("TUIO IO: Session ID (temporary object ID) unknown");
    return;
  }
  // A "/tuio" address may end before a profile: refused, never cut out of range.
  const std::string address = message.AddressPattern();
  if (address.size() <= profile_offset) {
    log_info_text("TUIO IO: address has no profile: " + wxString::FromUTF8(address.c_str()));
    return;
  }
  // "/tuio/2Dcur" leaves "2Dcur". A profile not in the table is ignored without a log line.
  const auto profile = profiles_.find(address.substr(profile_offset));
  if (profile == profiles_.end() || profile->second.size() < 2) return;

  const std::vector<std::string>& names = profile->second;
  // Values are posted as they are read, so a message that breaks off has already delivered the
  // ones before the gap.
  for (std::size_t value = 1; value < names.size(); ++value, ++arg) {
    if (arg == end) {
      log_error("TUIO IO: set command missing values");
      return;
    }
    if (!arg->IsFloat()) {
      log_error("TUIO IO: set command value is not a float");
      return;
    }
    int32_t keyA = io_no_key;
    int32_t keyB = io_no_key;
    // A tap at or above max_tap_count_ has no name in the table, gets io_no_key twice and posts
    // nothing.
    parse_key_text(tap_key_name(profile->first, tap, names[value]), keyA, keyB);
    if (keyA != io_no_key || keyB != io_no_key) post_event(keyA, keyB, arg->AsFloatUnchecked(), io_mode_fix, io_tag_tuio);
  }
}

void install_tuio_links(zvr_iotuio& tuio) {
  // The handler holds a reference to the device, so the link must not outlive it.
  osc_links().tuio_message = [&tuio](const osc::ReceivedMessage& message) { tuio.handle_osc_message(message); };
}

void remove_tuio_links() { osc_links().tuio_message = nullptr; }

zvr_iotuio* zvr_start_iotuio() {
  // Further calls return the existing device and leave the link alone.
  if (!g_iotuio) {
    g_iotuio = new zvr_iotuio();
    install_tuio_links(*g_iotuio);
  }
  return g_iotuio;
}

void zvr_stop_iotuio() {
  if (!g_iotuio) return;
  // The link goes first; a message handled after the delete would reach a destroyed object.
  remove_tuio_links();
  delete g_iotuio;
  g_iotuio = nullptr;
}
