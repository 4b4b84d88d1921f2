/*
 * Converts between times or frame counts and the texts that show them, in plain, unit and timecode
 * notation. Reading comes in two strengths: parse_time sums whatever it can make out, while
 * read_time checks the grammar first and then hands unit and timecode texts to the same parsers.
 * Those parsers sum in double or int64 and clamp before narrowing to int, and read_time refuses
 * clamped results. Some functions take the frame rate from configured_framerate, others from a
 * frame duration argument.
 */
#include "core/time_format.h"
#include "core/show_framerate.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>
#include <wx/datetime.h>

#include "core/text_codec.h"

namespace {

constexpr int64_t k_ms_per_hour = 3600000;
constexpr int64_t k_ms_per_minute = 60000;
// Keeps sums of absurd inputs far from int64 overflow; still far above the int range.
constexpr double k_ms_limit = 1e15;


// Milliseconds per frame in single precision; 0 for a frame rate that means nothing.
float frame_ms_for(int framerate) { return framerate > 0 ? 1000.0f / static_cast<float>(framerate) : 0.0f; }

// Gives one field more than there are separators: "1::2" yields "1", "" and "2", and an empty text
// yields one empty field. Callers can therefore recognise a timecode by the field count alone.
std::vector<std::string> split_keep_empty(const std::string& text, char separator) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    if (at == std::string::npos) {
      fields.push_back(text.substr(start));
      return fields;
    }
    fields.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// strtol's reading: leading blanks and a sign, then digits; nothing readable is 0.
long read_leading_int(const std::string& field) { return std::strtol(field.c_str(), nullptr, 10); }

// Infinities and NaN become 0 rather than the limit, so the integer casts that follow always get a
// representable value.
double clamp_ms(double ms) {
  if (!std::isfinite(ms)) return 0.0;
  if (ms > k_ms_limit) return k_ms_limit;
  if (ms < -k_ms_limit) return -k_ms_limit;
  return ms;
}

// Drops the fraction towards zero and saturates at the int range, so a result of INT_MAX or
// INT_MIN can mean that the input was too large.
int to_int_ms(double ms) {
  ms = std::trunc(clamp_ms(ms));
  if (ms > INT_MAX) return INT_MAX;
  if (ms < INT_MIN) return INT_MIN;
  return static_cast<int>(ms);
}

// The whole token reads as a finite decimal number (point as separator).
bool whole_number(const std::string& token, double& value) {
  const char* begin = token.data();
  const char* end = begin + token.size();
  // from_chars takes a minus but no plus, so a plus is skipped by hand.
  if (begin != end && *begin == '+') ++begin;
  if (begin == end || *begin == '+') return false;
  double v = 0.0;
  const auto res = std::from_chars(begin, end, v, std::chars_format::general);
  // Requiring the end of the token rejects "2s", and the finite check rejects "inf" and "nan",
  // which from_chars accepts. `value` is written only on success.
  if (res.ec != std::errc() || res.ptr != end || !std::isfinite(v)) return false;
  value = v;
  return true;
}

bool ends_with(const std::string& text, const char* suffix, std::string& prefix) {
  const std::string s(suffix);
  if (text.size() < s.size() || text.compare(text.size() - s.size(), s.size(), s) != 0) return false;
  prefix = text.substr(0, text.size() - s.size());
  return true;
}

// Any other word counts as milliseconds, including "ms" and words that are no unit.
double unit_factor(const std::string& unit) {
  if (unit == "s") return 1000.0;
  if (unit == "m") return static_cast<double>(k_ms_per_minute);
  if (unit == "h") return static_cast<double>(k_ms_per_hour);
  return 1.0;
}

// Integer milliseconds; each addition is truncated, as the total is kept whole.
struct ms_total {
  int64_t value = 0;
  void add(double ms) {
    value += static_cast<int64_t>(std::trunc(clamp_ms(ms)));
    // Clamping the running total as well keeps each sum within twice the limit, however many terms
    // are added.
    value = static_cast<int64_t>(clamp_ms(static_cast<double>(value)));
  }
};

// Needs at least four fields; both callers check for exactly four. At 25 frames per second a frame
// is 40 ms, so "00:01:02:05" gives 60000 + 2000 + 200 = 62200. Fields are not limited to 59, and
// the products are doubles, so large fields saturate in to_int_ms.
int parse_timecode_fields(const std::vector<std::string>& fields) {
  const float frame_ms = frame_ms_for(configured_framerate());
  const double ms = static_cast<double>(read_leading_int(fields[0])) * k_ms_per_hour +
                    static_cast<double>(read_leading_int(fields[1])) * k_ms_per_minute +
                    static_cast<double>(read_leading_int(fields[2])) * 1000.0 +
                    static_cast<double>(read_leading_int(fields[3])) * static_cast<double>(frame_ms);
  return to_int_ms(ms);
}

// The blank-separated words of a text.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  const char* const blanks = " \t\r\n";
  for (size_t pos = 0; pos < text.size();) {
    const size_t start = text.find_first_not_of(blanks, pos);
    if (start == std::string::npos) break;
    size_t end = text.find_first_of(blanks, start);
    if (end == std::string::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    pos = end;
  }
  return words;
}

// A bare number waits in `pending` until the next token settles its unit. For "1.5 h 30 2s", the
// word "h" turns 1.5 into 5400000, the token "2s" releases 30 as milliseconds and then adds 2000
// of its own, giving 5402030.
int parse_unit_tokens(const std::string& text) {
  ms_total total;
  double pending = 0.0;
  for (const std::string& token : words_of(text)) {
    double number = 0.0;
    if (whole_number(token, number)) {
      total.add(pending);
      pending = number;
      continue;
    }
    total.add(pending * unit_factor(token));
    pending = 0.0;

    std::string prefix;
    // "ms" has to be tested before "s", since "5ms" also ends in "s" and would leave the
    // unreadable prefix "5m". A lone unit word has an empty prefix here, so it adds nothing a
    // second time.
    if (ends_with(token, "ms", prefix)) {
      if (whole_number(prefix, number)) total.add(number);
    } else if (ends_with(token, "s", prefix) || ends_with(token, "m", prefix) ||
               ends_with(token, "h", prefix)) {
      if (whole_number(prefix, number)) total.add(number * unit_factor(token.substr(prefix.size())));
    }
  }
  // A number at the end of the text has no token after it to release it, so it is added here as
  // milliseconds.
  total.add(pending);
  return to_int_ms(static_cast<double>(total.value));
}

bool is_unit(const std::string& token) { return token == "h" || token == "m" || token == "s" || token == "ms"; }

// A number with a unit suffix, such as "2s" or "1.5h".
bool number_with_unit(const std::string& token) {
  double number = 0.0;
  std::string prefix;
  if (ends_with(token, "ms", prefix)) return whole_number(prefix, number);
  for (const char* unit : {"s", "m", "h"})
    if (ends_with(token, unit, prefix)) return whole_number(prefix, number);
  return false;
}

// Checks the grammar that parse_unit_tokens does not enforce. "1 h 30" passes, as a last bare
// number means milliseconds; "h", "1 2" and "1 2s" fail, and so does a text with no words.
bool unit_text(const std::string& text) {
  bool any = false;
  bool bare_number = false;  // waits for its unit word
  for (const std::string& token : words_of(text)) {
    double number = 0.0;
    if (whole_number(token, number)) {
      if (bare_number) return false;  // two numbers with nothing between
      bare_number = true;
    } else if (is_unit(token)) {
      if (!bare_number) return false;
      bare_number = false;
    } else if (number_with_unit(token)) {
      if (bare_number) return false;
    } else {
      return false;
    }
    any = true;
  }
  return any;
}

bool digits_only(const std::string& field) {
  if (field.empty()) return false;
  for (const char c : field)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

bool read_time(const wxString& text, int notation, int& milliseconds) {
  wxString trimmed = text;
  trimmed.Trim(true).Trim(false);
  const std::string bytes = to_bytes(trimmed);
  if (bytes.empty()) return false;
  double ms = 0.0;
  switch (notation) {
    case 0: {
      const size_t signed_digits = bytes[0] == '+' || bytes[0] == '-' ? 1 : 0;
      if (!digits_only(bytes.substr(signed_digits))) return false;
      // Ten digits cover every int and cannot overflow strtoll; a larger value such as 9999999999
      // is caught by the range check at the end.
      if (bytes.size() - signed_digits > 10) return false;
      ms = static_cast<double>(std::strtoll(bytes.c_str(), nullptr, 10));
      break;
    }
    case 1: {
      if (!unit_text(bytes)) return false;
      // The reading clamps at the int range: a clamped sum is no value typed.
      const int read = parse_unit_tokens(bytes);
      if (read == INT_MAX || read == INT_MIN) return false;
      ms = read;
      break;
    }
    case 2: {
      const std::vector<std::string> fields = split_keep_empty(bytes, ':');
      if (fields.size() != 4) return false;
      // Nine digits fit even a 32-bit long, so strtol never saturates. With signs excluded the sum
      // cannot be negative, and only the upper clamp needs testing below.
      for (const std::string& f : fields)
        if (!digits_only(f) || f.size() > 9) return false;
      const int read = parse_timecode_fields(fields);
      if (read == INT_MAX) return false;
      ms = read;
      break;
    }
    default:
      return false;
  }
  if (ms > INT_MAX || ms < INT_MIN) return false;
  milliseconds = static_cast<int>(ms);
  return true;
}

wxString format_time(int milliseconds, int notation) {
  const int framerate = configured_framerate();
  // Widened first, because negating INT_MIN would overflow an int.
  const int64_t t = milliseconds;
  switch (notation) {
    case 0:
      return wxString::Format("%d", milliseconds);
    case 1: {
      // Split the magnitude and sign every part, so negative times of a second
      // or more still show (and read back with parse_time).
      const int64_t a = t < 0 ? -t : t;
      const char* const sign = t < 0 ? "-" : "";
      const int64_t h = a / k_ms_per_hour;
      const int64_t m = (a / k_ms_per_minute) % 60;
      const int64_t s = (a / 1000) % 60;
      const int64_t f = a % 1000;
      wxString text;
      // Every part carries the sign because parse_unit_tokens adds each part by itself: -61000 is
      // written "-1m -1s" and sums back to -61000.
      auto append = [&text, sign](int64_t value, const char* unit) {
        if (!text.empty()) text += ' ';
        text += wxString::Format("%s%lld%s", sign, static_cast<long long>(value), unit);
      };
      if (a >= k_ms_per_hour) append(h, "h");
      if (m > 0) append(m, "m");
      if (s > 0) append(s, "s");
      // Zero milliseconds appear only when no other part does, so 0 gives "0ms" and 3600000 gives
      // just "1h".
      if (f > 0 || (a < k_ms_per_hour && m == 0 && s == 0)) append(f, "ms");
      return text;
    }
    case 2: {
      const float frame_ms = frame_ms_for(framerate);
      const int64_t f = t % 1000;
      // Whole frames within the second, cut downwards: 200 ms at 40 ms per frame is frame 5. An
      // unusable frame rate shows frame 0 instead of dividing by zero.
      const int frame = frame_ms > 0.0f ? static_cast<int>(static_cast<float>(f) / frame_ms) : 0;
      return wxString::Format("%.2lld:%.2lld:%.2lld:%.2i", static_cast<long long>(t / k_ms_per_hour),
                              static_cast<long long>((t / k_ms_per_minute) % 60),
                              static_cast<long long>((t / 1000) % 60), frame);
    }
    default:
      return wxString();
  }
}

int parse_time(const wxString& text) {
  const std::string bytes = to_bytes(text);
  const std::vector<std::string> fields = split_keep_empty(bytes, ':');
  // Any other number of colons goes to the unit reader, where "1:30" is neither a number nor a
  // unit and counts 0.
  if (fields.size() == 4) return parse_timecode_fields(fields);
  return parse_unit_tokens(bytes);
}

int64_t parse_clock_time(const wxString& text) {
  const std::vector<std::string> fields = split_keep_empty(to_bytes(text), ':');
  // Bounded so that no field can overflow the sum.
  auto field = [&fields](size_t i) -> int64_t {
    if (i >= fields.size()) return 0;
    const long v = read_leading_int(fields[i]);
    constexpr long limit = 1000000000000L;
    return v > limit ? limit : (v < -limit ? -limit : v);
  };
  // Fields count from the left, so "1:30" is one hour and thirty minutes, 5400000 ms. With all
  // three at the limit the sum is about 3.66e18, below the int64 maximum of about 9.22e18.
  return (field(0) * 3600 + field(1) * 60 + field(2)) * 1000;
}

wxString format_frame_timecode(int frames, float frame_duration_ms) {
  // Written as a negated comparison so that NaN is refused too.
  if (!(frame_duration_ms > 0.0f) || !std::isfinite(frame_duration_ms)) return wxString();
  const double span_ms = std::trunc(clamp_ms(static_cast<double>(frames) * frame_duration_ms));
  wxString text = wxTimeSpan::Milliseconds(wxLongLong(static_cast<wxLongLong_t>(span_ms))).Format();
  text += ':';
  const float fps = 1000.0f / frame_duration_ms;
  // For 63 frames of 40 ms the span is 2520 ms and the rate 25, so the text is "00:00:02:13". The
  // cap avoids casting a float beyond the int64 range when the duration is tiny.
  const int64_t per_second = fps >= static_cast<float>(INT_MAX) ? INT_MAX : static_cast<int64_t>(fps);
  // Frames longer than a second give a whole rate of 0, which must not reach the modulo.
  if (per_second <= 0) {
    text += "00";
  } else {
    int64_t within = static_cast<int64_t>(frames) % per_second;
    if (within < 0) within = -within;  // the span already carries the sign
    text += wxString::Format("%02lld", static_cast<long long>(within));
  }
  return text;
}

int parse_timecode(const wxString& text, float frame_duration_ms) {
  if (text.empty()) return 0;
  // Without a usable frame duration no field above frames has a meaning.
  if (!(frame_duration_ms > 0.0f) || !std::isfinite(frame_duration_ms)) return -1;
  const double fps = 1000.0 / static_cast<double>(frame_duration_ms);
  // Frames per unit of each field, counted from the right. At 40 ms these are 1, 25, 1500, 90000
  // and 2160000, so "1:02:05" is 5 + 50 + 1500 = 1555.
  const double weights[5] = {1.0, fps, 60.0 * fps, 3600.0 * fps, 86400.0 * fps};
  double total = 0.0;
  int field = 0;
  double place = 1.0;
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    const wxUniChar c = *it;
    if (c == ':') {
      // A fifth colon would index past the weights. Signs and blanks are refused by the digit test
      // below.
      if (++field > 4) return -1;
      place = 1.0;
      continue;
    }
    if (c < '0' || c > '9') return -1;
    const int digit = static_cast<int>(c.GetValue() - '0');
    // Zeros skip the arithmetic because `place` can reach infinity after a very long run of them,
    // and zero times infinity is NaN.
    if (digit != 0) {
      total = std::trunc(total + digit * place * weights[field]);
      // Checked after every digit, so the total never grows far past the int range and the final
      // cast is defined; the negated form also catches NaN.
      if (!(total <= INT_MAX)) return -1;
    }
    place *= 10.0;
  }
  return static_cast<int>(total);
}
