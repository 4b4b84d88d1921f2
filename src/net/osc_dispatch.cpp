/*
 * Turns received OSC packets into actions of the running program. A packet enters at
 * dispatch_packet, bundles are unpacked recursively into single messages, and dispatch_message
 * checks the settings, splits off an optional caller id and hands the message to one handler
 * chosen by its address. The handlers reach the rest of the program mostly through the functions
 * in osc_links(); where one is not set, its step is left out, except that widget lookup falls back
 * to the program's own resolver. The osc_ functions ahead of the class methods do the decoding and
 * packet building without touching the module's state. Exceptions thrown while a message is
 * handled end in the log, so one bad message does not stop the ones after it.
 */
#include "net/osc_dispatch.h"

#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>

#include <liblzf/lzf.h>
#include <osc/OscException.h>
#include <osc/OscOutboundPacketStream.h>
#include <tinyxml.h>
#include <wx/filename.h>

#include "core/action_origin.h"
#include "core/c_locale_numbers.h"
#include "core/config.h"
#include "core/logging.h"
#include "core/process_state.h"
#include "core/show_framerate.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "core/xml_file_reading.h"
#include "net/osc_links.h"
#include "net/osc_module.h"
#include "net/osc_packets.h"
#include "widgets/osc_value.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"
#include "widgets/widget_resolver.h"

namespace {

// What a message from the network could not do goes to the log only: an
// error dialog would hold the frame loop until someone closes it, so any
// sender could stop the show with one unknown address.
void report_from_peer(const wxString& text) { log_info_text(text); }

// Frames that an imposed time holds the frame clock off.
constexpr int32_t k_hold_frames = 250;

// Matches anywhere in the text, not just at its start: "/x/tuio/y" contains "/tuio".
bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The lengths must agree before any byte is compared, so a prefix does not match. The casts
// matter: tolower is undefined for negative char values, which bytes above 127 can be.
bool equal_ignoring_case(const std::string& a, const char* b) {
  const std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Optional sign, then digits, and nothing else.
bool is_decimal_integer(const char* text) {
  if (*text == '+' || *text == '-') ++text;
  // A bare sign or an empty text has no digits: "MSGID" with nothing after it is therefore not a
  // caller id, while "MSGID-5" is.
  if (!*text) return false;
  for (; *text; ++text)
    if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
  return true;
}

// Plain decimal notation: sign, digits with at most one point, an exponent.
// Not hexadecimal, "inf" or "nan", which strtod would also take.
bool is_decimal_number(const std::string& text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool digits = false, point = false;
  // Stops at the first character that cannot belong to the mantissa; the final return then decides
  // whether anything was left over. "1.2.3" stops at the second point and is refused there, while
  // "5." and ".5" pass.
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool exponent = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) exponent = true;
    // An exponent mark needs at least one digit after it: "1e" and "1e+" stay text, "1e+3" is a
    // number.
    if (!exponent) return false;
  }
  return i == text.size();
}

// Type tags whose argument carries at least four bytes.
bool has_word(char tag) {
  // Tags such as 'T', 'F', 'N' and 'I' carry no bytes at all. Strings qualify even when empty,
  // since OSC pads them to four bytes, and a blob starts with its four-byte size.
  switch (tag) {
    case 'i':
    case 'f':
    case 'c':
    case 'r':
    case 'm':
    case 'h':
    case 't':
    case 'd':
    case 's':
    case 'S':
    case 'b':
      return true;
    default:
      return false;
  }
}

void load_into_active_track(const TiXmlElement& track, int32_t stamp) {
  const t_osc_links& links = osc_links();
  // Without the hook the track is dropped silently.
  if (links.load_active_track) links.load_active_track(track, stamp);
}

zvr_wptr<zvr_widget> resolve_widget(const wxString& address) {
  const t_osc_links& links = osc_links();
  // A hook that is set replaces the resolver entirely: its empty answer is final, with no second
  // try below.
  if (links.resolve_widget) return links.resolve_widget(address);
  SingletonAccessor<zvr_widgetresolver> resolver;
  return resolver->resolve(address);
}

}  // namespace

// The first match wins, so the order is part of the rule: "/zvr/master/tuio" goes to tuio, not
// master. Broadcast, midi and sync need the exact address; "/zvr/midi/1" falls through and is
// looked up as a widget.
osc_route osc_route_of(const std::string& address) {
  if (contains(address, "/tuio")) return osc_route::tuio;
  if (contains(address, "/zvr/log")) return osc_route::log_command;
  if (contains(address, "/zvr/io/simulate")) return osc_route::simulate;
  if (address == "/zvr/broadcast") return osc_route::time_signal;
  if (address == "/zvr/midi") return osc_route::midi;
  if (address == "/zvr/sync") return osc_route::sync;
  if (contains(address, "/zvr/master")) return osc_route::master;
  return osc_route::widget;
}

// The returned cursor points into the message, so it must not outlive it. For the arguments
// "MSGID12", 0.5 the caller is the whole text "MSGID12" and the cursor stands on 0.5. A string
// such as "MSGIDabc" is an ordinary argument and stays under the cursor.
osc_arguments osc_read_caller(const osc::ReceivedMessage& message) {
  osc::ReceivedMessageArgumentIterator cursor = message.ArgumentsBegin();
  if (cursor != message.ArgumentsEnd() && cursor->IsString()) {
    const char* text = cursor->AsStringUnchecked();
    if (std::strncmp(text, "MSGID", 5) == 0 && is_decimal_integer(text + 5)) {
      const wxString caller = from_bytes(text);
      ++cursor;
      return {caller, cursor};
    }
  }
  return {wxString(), cursor};
}

// The first word is the address, every later one an argument: a float if it reads as a plain
// decimal number, a string otherwise. There is no quoting, so a string argument cannot hold a
// blank. Throws an osc::Exception when there is no address or the result exceeds
// osc_packet_capacity; callers must catch it.
std::vector<char> osc_simulated_packet(const std::string& text, bool translate_int) {
  std::vector<std::string> tokens;
  std::string token;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
    } else {
      token += c;
    }
  }
  // The last word has no blank after it to push it.
  if (!token.empty()) tokens.push_back(token);
  if (tokens.empty()) throw osc::MalformedMessageException("no address to simulate");

  const std::string& address = tokens.front();
  // Scaling maps 0..65535 to 0..1, so "/a/b 65535" sends 1.0. An address with "set" anywhere in
  // it, "/offset" included, keeps its numbers as written.
  const bool scale = translate_int && !contains(address, "set");
  std::vector<char> buffer(osc_packet_capacity);
  osc::OutboundPacketStream p(buffer.data(), buffer.size());
  p << osc::BeginBundleImmediate << osc::BeginMessage(address.c_str());
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    double number = 0.0;
    // The notation check comes first so that words like "nan" or "0x10" go out as strings.
    if (is_decimal_number(tokens[i]) && parse_double_c(tokens[i].c_str(), number)) {
      if (scale) number *= 1.0 / 65535.0;
      p << static_cast<float>(number);
    } else {
      p << tokens[i].c_str();
    }
  }
  p << osc::EndMessage << osc::EndBundle;
  // Cuts the buffer to the bytes written; the unused rest must not be sent as part of the packet.
  buffer.resize(p.Size());
  return buffer;
}

// Each word holds two quarter-frame data bytes, in bits 8-15 and 24-31, giving eight pieces in
// order. A piece carries its value in the low four bits. Pieces are taken by position; the piece
// number in the high bits is masked away, not checked.
osc_midi_timecode osc_midi_quarter_frames(const uint32_t words[4]) {
  uint8_t p[8];
  for (int k = 0; k < 4; ++k) {
    p[2 * k] = static_cast<uint8_t>((words[k] >> 8) & 0xFF);
    p[2 * k + 1] = static_cast<uint8_t>((words[k] >> 24) & 0xFF);
  }
  osc_midi_timecode t;
  // Low piece first, then the high bits: 0x03 and 0x11 give 3 | (1 << 4) = 19 frames.
  t.frames = static_cast<uint8_t>((p[0] & 0x0F) | ((p[1] & 0x01) << 4));
  t.seconds = static_cast<uint8_t>((p[2] & 0x0F) | ((p[3] & 0x03) << 4));
  t.minutes = static_cast<uint8_t>((p[4] & 0x0F) | ((p[5] & 0x03) << 4));
  t.rate = (p[7] >> 1) & 0x03;
  // The hours byte also keeps the rate in bits 5 and 6, as a full-frame MIDI time code message
  // does. Pieces 0x6A and 0x72 give rate 1 and hours 10 | (1 << 5) = 42, so a reader wanting the
  // plain hour must mask with 0x1F.
  t.hours = static_cast<uint8_t>((p[6] & 0x0F) | ((p[7] & 0x01) << 4) | (t.rate << 5));
  return t;
}

// On false, words may be partly filled and must not be used.
bool osc_midi_words(const osc::ReceivedMessage& message, uint32_t words[4]) {
  // The count covers all arguments: a caller id is not skipped here.
  if (message.ArgumentCount() != 4) return false;
  int k = 0;
  for (auto a = message.ArgumentsBegin(); a != message.ArgumentsEnd(); ++a, ++k) {
    // A zero-size argument's "word" would be the bytes after it.
    if (!has_word(a->TypeTag())) return false;
    // Takes the first four bytes whatever the tag says. A float yields its bit pattern, not its
    // rounded value.
    words[k] = static_cast<uint32_t>(a->AsInt32Unchecked());
  }
  return true;
}

// The time to move to, never negative. A missing argument, another type, NaN or an out-of-range
// float gives 0; 1500.9 gives 1500 and -3 gives 0.
int32_t osc_sync_value(const osc_arguments& arguments, const osc::ReceivedMessage& message) {
  int32_t value = 0;
  if (arguments.cursor != message.ArgumentsEnd()) {
    if (arguments.cursor->IsFloat()) {
      // Truncated toward zero; a float past 32 bits cannot be converted.
      const float f = arguments.cursor->AsFloatUnchecked();
      // The upper bound is strict because 2147483648.0f is exactly 2^31, one past the largest
      // int32_t.
      if (std::isfinite(f) && f > -2147483648.0f && f < 2147483648.0f) value = static_cast<int32_t>(f);
    } else if (arguments.cursor->IsInt32()) {
      value = arguments.cursor->AsInt32Unchecked();
    }
  }
  return value > 0 ? value : 0;
}

// The caller id goes back first, when there was one, so that the asker can match the reply to its
// request. Without one the address is the first argument.
std::vector<char> osc_sync_reply_packet(const wxString& caller, const char* address, int32_t difference) {
  std::vector<char> buffer(osc_packet_capacity);
  osc::OutboundPacketStream p(buffer.data(), buffer.size());
  p << osc::BeginBundleImmediate << osc::BeginMessage("/zvr/reply");
  if (!caller.empty()) p << to_bytes(caller).c_str();
  p << address << osc::TimeTag(1) << static_cast<osc::int32>(difference) << osc::EndMessage << osc::EndBundle;
  buffer.resize(p.Size());
  return buffer;
}

// The result points into document, which the caller must keep alive while using it. Null stands
// for every failure alike: no blob, bad compression, bad XML or a missing element.
const TiXmlElement* osc_snapshot_track(const void* blob, std::size_t size, TiXmlDocument& document) {
  // LZF takes its length as an unsigned int. The bound also catches a negative blob size, which
  // becomes a huge value when the caller casts it to size_t.
  if (!blob || size == 0 || size > 0x7FFFFFFFu) return nullptr;
  std::string text(osc_snapshot_capacity, '\0');
  const unsigned int unpacked =
      lzf_decompress(blob, static_cast<unsigned int>(size), &text[0], static_cast<unsigned int>(text.size()));
  if (unpacked == 0) return nullptr;  // corrupt, or larger than the capacity
  text.resize(unpacked);
  if (!zvr_parse_xml(document, text)) return nullptr;
  const TiXmlElement* patch = document.FirstChildElement("ZorvanderPatch_V2_0");
  return patch ? patch->FirstChildElement("Track") : nullptr;
}

// stat follows links, so a link to a regular file passes. The extension is compared with its case:
// "show.ZVR" does not match "zvr".
bool osc_loadable_file(const wxString& path, const std::vector<std::string>& extensions) {
  if (path.empty()) return false;
  struct stat info{};
  if (::stat(path.fn_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const std::string extension = to_bytes(wxFileName(path).GetExt());
  for (const std::string& e : extensions)
    if (extension == e) return true;
  return false;
}

const std::vector<std::string>& osc_showfile_extensions() {
  // Written without the dot, because GetExt returns the extension that way.
  static const std::vector<std::string> e{"zvr", "zvs", "zvrshowfile"};
  return e;
}

const std::vector<std::string>& osc_keystone_extensions() {
  static const std::vector<std::string> e{"zvrkeystone2"};
  return e;
}

// ---- the module's dispatch ----

void zvr_osc::dispatch_packet(const char* data, std::size_t size, const osc_endpoint& sender) {
  // Whatever the packet causes is a peer's doing: logged, never a modal window.
  const zvr_action_origin_scope origin(zvr_action_origin::network);
  if (data && osc_is_bundle(data, size)) {
    // Its elements run in order up to one that does not read: the rest is dropped.
    if (!dispatch_bundle(data, size, sender, 0)) note_dropped("malformed", size, sender);
    return;
  }
  if (!dispatch_element(data, size, sender)) note_dropped("malformed", size, sender);
}

// False means only that the bytes could not be read as a message. A message that was read but
// failed while being handled still returns true, so its bundle carries on.
bool zvr_osc::dispatch_element(const char* data, std::size_t size, const osc_endpoint& sender) {
  // oscpack reads past blobs that do not fit their message: only messages
  // that read whole reach it.
  if (!osc_packet_is_readable(data, size)) return false;
  if (data[0] == '#') return false;  // a bundle mark that is no bundle
  try {
    const osc::ReceivedPacket packet(data, static_cast<osc::osc_bundle_element_size_t>(size));
    const osc::ReceivedMessage message(packet);
    dispatch_message_logged(message, sender);
    return true;
  } catch (const osc::Exception&) {
    return false;
  }
}

// Catching here, inside dispatch_element's own try, keeps a handler's osc::Exception from being
// mistaken for an unreadable packet and ending the bundle.
void zvr_osc::dispatch_message_logged(const osc::ReceivedMessage& message, const osc_endpoint& sender) {
  try {
    dispatch_message(message, sender);
  } catch (const std::exception& e) {
    report_from_peer(wxString::Format("IO018: OSC message to %s failed: %s", from_bytes(message.AddressPattern()),
                               from_bytes(e.what())));
  } catch (...) {
    report_from_peer(wxString::Format("IO018: OSC message to %s failed", from_bytes(message.AddressPattern())));
  }
}

bool zvr_osc::dispatch_bundle(const char* data, std::size_t size, const osc_endpoint& sender, int depth) {
  // A bundle starts with 16 bytes, the "#bundle" mark and the time tag; one with nothing after
  // them is valid and does nothing. The depth limit bounds the recursion that a deeply nested
  // packet could cause.
  if (depth >= osc_max_bundle_depth || size < 16 || size % 4 != 0) return false;
  // The time tag is not waited for: every message is handled at once.
  for (std::size_t at = 16; at < size;) {
    if (size - at < 4) return false;
    // The length is big-endian: 00 00 01 2C is 300. Going through unsigned char first keeps bytes
    // above 127 from being sign-extended.
    const std::size_t length = (static_cast<std::size_t>(static_cast<unsigned char>(data[at])) << 24) |
                               (static_cast<std::size_t>(static_cast<unsigned char>(data[at + 1])) << 16) |
                               (static_cast<std::size_t>(static_cast<unsigned char>(data[at + 2])) << 8) |
                               static_cast<std::size_t>(static_cast<unsigned char>(data[at + 3]));
    at += 4;
    // Compared with what remains rather than by adding to at, so a huge length cannot overflow the
    // sum.
    if (length > size - at) return false;
    const char* element = data + at;
    at += length;
    const bool handled = osc_is_bundle(element, length) ? dispatch_bundle(element, length, sender, depth + 1)
                                                        : dispatch_element(element, length, sender);
    // A failure in a nested bundle ends the enclosing ones as well. Messages before it have
    // already taken effect and are not undone.
    if (!handled) return false;
  }
  return true;
}

void zvr_osc::dispatch_message(const osc::ReceivedMessage& message, const osc_endpoint& sender) {
  if (zvr_shutting_down.load()) return;
  bool dump = false;
  {
    SingletonAccessor<zvr_config> cfg;
    // Either setting lets messages in, whichever way they came. Both default to off, so nothing is
    // handled until one is turned on.
    if (!cfg->get_bool("/osc/", "receive", false) && !cfg->get_bool("/osc/rs232/", "receive_osc_rs232", false))
      return;
    dump = cfg->get_bool("/osc/", "dump_received", false);
  }
  const std::string address = message.AddressPattern();
  const osc_arguments arguments = osc_read_caller(message);

  if (dump) {
    wxString line = wxString::Format("%8lu:%s", static_cast<unsigned long>(static_cast<uint32_t>(frame_time_ms.load())),
                                     from_bytes(address));
    // Shows only the first argument after the caller id, and only a float or a string; for other
    // types the line holds the address alone.
    if (arguments.cursor != message.ArgumentsEnd()) {
      if (arguments.cursor->IsFloat())
        line += wxString::Format(" %f", static_cast<double>(arguments.cursor->AsFloatUnchecked()));
      else if (arguments.cursor->IsString())
        line += " " + from_bytes(arguments.cursor->AsStringUnchecked());
    }
    log_info_text(line);
  }

  switch (osc_route_of(address)) {
    case osc_route::tuio:
      // Gets the whole message, so a leading caller id is still among its arguments.
      if (osc_links().tuio_message) osc_links().tuio_message(message);
      return;
    case osc_route::log_command:
      handle_log_command(arguments, message);
      return;
    case osc_route::simulate:
      handle_simulation(arguments, message, sender);
      return;
    case osc_route::time_signal:
      handle_time_signal(arguments, message, sender);
      return;
    case osc_route::midi:
      handle_midi(message);
      return;
    case osc_route::sync:
      handle_sync(arguments, message);
      return;
    case osc_route::master:
      handle_master(arguments, message);
      return;
    case osc_route::widget:
      handle_widget(arguments, message);
      return;
  }
}

// 0 stands for this instance itself. handle_simulation drops 0, so a simulated message that asks
// for another simulation does not loop; handle_time_signal takes 1 always and other non-zero
// values only when forced.
int zvr_osc::classify_sender(const osc_endpoint& sender) {
  // A simulated message was made here.
  if (sender.address == -1) return 0;
  return check_peer(sender);
}

void zvr_osc::handle_log_command(const osc_arguments& arguments, const osc::ReceivedMessage& message) {
  if (arguments.cursor == message.ArgumentsEnd() || !arguments.cursor->IsString()) return;
  const t_osc_links& links = osc_links();
  if (!links.log_window_exists || !links.log_window_exists()) return;
  int limit = 1;
  {
    SingletonAccessor<zvr_config> cfg;
    limit = cfg->get_int("/stability/", "loglevel", 1);
  }
  // Level 0 in the settings silences these messages altogether, window included.
  if (limit == 0) return;
  const std::string text = arguments.cursor->AsStringUnchecked();
  if (text.compare(0, 8, "loglevel") != 0) return;
  // The text is "loglevel", one digit, then the words to log. Just one digit is read:
  // "loglevel12x" is level 1 with the text "2x".
  if (text.size() < 9 || !std::isdigit(static_cast<unsigned char>(text[8]))) {
    log_info_text("ERROR: malformed loglevel");
    return;
  }
  const int level = text[8] - '0';
  if (level > 2) {
    log_info_text(wxString::Format("ERROR: out-of-range loglevel %d", level));
    return;
  }
  // Only levels below the limit are logged: with the default of 1 that is level 0 alone. The
  // length check above guarantees that substr(9) stays in range, giving an empty text at worst.
  if (level < limit) log_info_text(from_bytes(text.substr(9)));
  if (level == 0 && links.show_log_window) links.show_log_window();
}

void zvr_osc::handle_simulation(const osc_arguments& arguments, const osc::ReceivedMessage& message,
                                const osc_endpoint& sender) {
  if (arguments.cursor == message.ArgumentsEnd() || !arguments.cursor->IsString()) return;
  // An instance hears its own broadcasts: those are not posted twice.
  if (classify_sender(sender) == 0) return;
  const std::string text = arguments.cursor->AsStringUnchecked();
  // A leading slash marks an OSC message to build and queue; any other text goes to the I/O event
  // hook.
  if (!text.empty() && text[0] == '/') {
    bool translate_int = false;
    {
      SingletonAccessor<zvr_config> cfg;
      translate_int = cfg->get_bool("/osc/rs232/", "translate_int", false);
    }
    try {
      enqueue_simulated(osc_simulated_packet(text, translate_int));
    } catch (const osc::Exception&) {
      // Too long for a packet, or no address: nothing is simulated.
    }
    return;
  }
  if (osc_links().simulate_io_event) osc_links().simulate_io_event(from_bytes(text));
}

void zvr_osc::handle_time_signal(const osc_arguments& arguments, const osc::ReceivedMessage& message,
                                 const osc_endpoint& sender) {
  bool force = false;
  {
    SingletonAccessor<zvr_config> cfg;
    if (!cfg->get_bool("/osc/broadcast/", "timesync", false)) return;
    force = cfg->get_bool("/osc/broadcast/", "force_listen_timesync_regardless_ip", false);
  }
  osc::ReceivedMessageArgumentIterator a = arguments.cursor;
  // Expects the string "time_signal" followed by a 64-bit integer; a 32-bit one is ignored.
  if (a == message.ArgumentsEnd() || !a->IsString() || std::strcmp(a->AsStringUnchecked(), "time_signal") != 0) return;
  ++a;
  if (a == message.ArgumentsEnd() || !a->IsInt64()) return;
  const int64_t time = a->AsInt64Unchecked();
  const int peer = classify_sender(sender);
  // Own signals are refused even with force set, or this instance would follow its own clock.
  if (peer != 1 && !(peer != 0 && force)) return;
  // The low 32 bits, read signed.
  const int32_t ms = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(time)));
  // The signal is the sender's frame time and one step: its time when it
  // sent, which is when it arrived here, and one frame on. Taken as it came
  // by this instance's next frame, after its wait in the queue and for that
  // frame, it left every slave up to a frame behind the master (more on a
  // busy machine). So the sender's time at sending runs on from the arrival.
  const t_osc_links& links = osc_links();
  if (!links.impose_frame_time) return;
  if (!dispatching_arrived_ms) {
    links.impose_frame_time(ms, k_hold_frames, std::nullopt);  // handed to dispatch directly: as it is
    return;
  }
  // Unsigned arithmetic lets the time wrap without undefined behaviour. If the signal says 1000
  // and the step is 20, the sender stood at 980 when it sent.
  const uint32_t step = static_cast<uint32_t>(osc_time_signal_step(configured_framerate()));
  const int32_t sent_at = static_cast<int32_t>(static_cast<uint32_t>(ms) - step);
  followed_signal = std::make_pair(sender.address, sent_at);
  links.impose_frame_time(sent_at, k_hold_frames, dispatching_arrived_ms);
}

void zvr_osc::handle_midi(const osc::ReceivedMessage& message) {
  uint32_t words[4];
  if (!osc_midi_words(message, words)) return;
  const osc_midi_timecode t = osc_midi_quarter_frames(words);
  if (osc_links().decode_midi_timecode) osc_links().decode_midi_timecode(t.rate, t.frames, t.seconds, t.minutes, t.hours);
}

void zvr_osc::handle_sync(const osc_arguments& arguments, const osc::ReceivedMessage& message) {
  const int32_t v = osc_sync_value(arguments, message);
  // Read before the time is moved, so that the difference tells how far off this instance was.
  const int32_t local = stopwatch_ms();
  // The time moves and runs on from there; the live sign keeps its beat.
  if (osc_links().move_frame_time) osc_links().move_frame_time(v);
  // Positive when this instance was ahead: 5000 here against 4800 received gives 200.
  const int32_t difference = static_cast<int32_t>(static_cast<uint32_t>(local) - static_cast<uint32_t>(v));
  const std::vector<char> reply = osc_sync_reply_packet(arguments.caller, message.AddressPattern(), difference);
  send_reply(reply.data(), reply.size());
}

void zvr_osc::handle_master(const osc_arguments& arguments, const osc::ReceivedMessage& message) {
  if (arguments.cursor == message.ArgumentsEnd() || !arguments.cursor->IsString()) return;
  const std::string address = message.AddressPattern();
  // Keeps what follows the last slash: "/zvr/master/Load_ShowFile" gives "Load_ShowFile", which
  // matches whatever its case. Other commands are ignored without a log line.
  const std::string command = address.substr(address.rfind('/') + 1);
  const bool show = equal_ignoring_case(command, "load_showfile");
  if (!show && !equal_ignoring_case(command, "load_keystonefile")) return;
  // A path is bytes: it reaches the file system as it came, UTF-8 or not.
  const wxString path = path_from_bytes(arguments.cursor->AsStringUnchecked());
  // The path comes from whoever can reach the port: only an existing file of
  // the loader's own kind is handed on, never a folder, a device or an empty
  // path (which the show loader would read as "the default show").
  if (!osc_loadable_file(path, show ? osc_showfile_extensions() : osc_keystone_extensions())) {
    report_from_peer(wxString::Format("IO019: OSC %s refused: %s is not an existing %s file", from_bytes(command), path,
                               show ? ".zvr, .zvs or .zvrshowfile" : ".zvrkeystone2"));
    return;
  }
  const t_osc_links& links = osc_links();
  const std::function<void(const wxString&)>& load = show ? links.load_showfile : links.load_keystone_file;
  if (!load) {
    report_from_peer(wxString::Format("IO019: %s files are not loaded over OSC yet: %s", show ? "show" : "keystone", path));
    return;
  }
  // An exception from the loader is not caught here; dispatch_message_logged logs it.
  load(path);
}

void zvr_osc::handle_widget(const osc_arguments& arguments, const osc::ReceivedMessage& message) {
  const wxString address = from_bytes(message.AddressPattern());
  // Read before the lookup, so a miss is recorded under the generation in force when the search
  // began, not one that a name change during it brought in.
  const uint64_t generation = widget_name_generation();
  const zvr_wptr<zvr_widget> widget = resolve_widget(address);
  if (!widget) {
    // Only the program's own resolver is known to answer by the address's kind.
    osc_unknown_addresses::t_memory memory = osc_unknown_addresses::t_memory::none;
    if (!osc_links().resolve_widget) {
      // How long a miss may be remembered follows from what could make the address valid later:
      // nothing, a change of widget names, or something that can change at any time, which is not
      // remembered.
      switch (zvr_widgetresolver::address_kind(address)) {
        case zvr_widgetresolver::t_address_kind::never:
          memory = osc_unknown_addresses::t_memory::forever;
          break;
        case zvr_widgetresolver::t_address_kind::name:
          memory = osc_unknown_addresses::t_memory::name_generation;
          break;
        case zvr_widgetresolver::t_address_kind::live:
          break;
      }
    }
    // The first of a report period as it comes; the rest in the summary.
    if (unknown_addresses.count(message.AddressPattern(), memory, generation))
      report_from_peer("could not resolve " + address);
    return;
  }
  bool handled = false;
  try {
    handled = widget->receive_osc(message, arguments.caller);
  } catch (const std::exception& e) {
    report_from_peer(wxString::Format("IO018: OSC message to %s failed: %s", address, from_bytes(e.what())));
    return;
  } catch (...) {
    report_from_peer(wxString::Format("IO018: OSC message to %s failed", address));
    return;
  }
  // An unhandled message without arguments ends here silently; only one with arguments is reported
  // or tried as a track snapshot.
  if (handled || arguments.cursor == message.ArgumentsEnd()) return;
  if (!arguments.cursor->IsBlob()) {
    report_from_peer("could not handle unknown command to " + address);
    return;
  }
  const void* blob = nullptr;
  osc::osc_bundle_element_size_t size = 0;
  arguments.cursor->AsBlobUnchecked(blob, size);
  // Declared outside the if because the track found below is part of it.
  TiXmlDocument document;
  if (const TiXmlElement* track = osc_snapshot_track(blob, static_cast<std::size_t>(size), document))
    load_into_active_track(*track, frame_time_ms.load());
}
