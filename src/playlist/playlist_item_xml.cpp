// The cell's element "PlaylistItem": its attributes in a fixed order, the
// value forms they are read in, and the conversion of older files.
#include <cerrno>
#include <cstddef>
#include <climits>
#include <cstdlib>
#include <string>

#include <tinyxml.h>
#include <wx/intl.h>

#include "clips/clip_links.h"
#include "controls/spline_control.h"
#include "core/c_locale_numbers.h"
#include "core/colour_values.h"
#include "core/logging.h"
#include "core/text_codec.h"
#include "playlist/cell_property_editor.h"
#include "playlist/playlist.h"
#include "playlist/playlist_item.h"

namespace {

using ed = zvr_cellpropertyeditor;

// The last file version whose "Go back" by 0 meant "Go forward" by 1.
constexpr int32_t last_version_with_old_jumps = 3221;

// Dates and times beyond this many seconds either way cannot be held in
// milliseconds; such a text leaves the value as it was.
constexpr long long max_abs_seconds = 100000000000000LL;

// The number goes in as text because TinyXML's integer overload takes an int, while dates and
// times here are 64-bit.
void set_int(TiXmlElement& e, const char* name, long long v) { e.SetAttribute(name, std::to_string(v).c_str()); }

void set_text(TiXmlElement& e, const char* name, const wxString& v) { e.SetAttribute(name, to_bytes(v).c_str()); }

void set_double(TiXmlElement& e, const char* name, double v) { e.SetAttribute(name, format_double_c(v).c_str()); }

// A leading decimal integer (blanks, one sign, digits); 0 without digits,
// held to the int range when longer.
int32_t leading_int(const char* text) {
  // strtoll stops at the first character that does not fit: "12abc" gives 12 and "abc" gives 0.
  // Beyond its own range it returns the nearest 64-bit limit, which the two checks below then hold
  // to the int range.
  const long long v = std::strtoll(text, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int32_t>(v);
}

// The whole text is one decimal number (an optional sign, then digits).
bool whole_decimal(const char* text, long long& value) {
  // The characters are checked before converting because strtoll would skip leading blanks and
  // ignore trailing text. An empty text, a lone sign and "12x" all fail.
  const char* p = text;
  if (*p == '-' || *p == '+') ++p;
  if (*p < '0' || *p > '9') return false;
  for (const char* q = p; *q; ++q)
    if (*q < '0' || *q > '9') return false;
  // strtoll does not clear errno on success, so an ERANGE left by an earlier call would make a
  // good number fail.
  errno = 0;
  value = std::strtoll(text, nullptr, 10);
  return errno != ERANGE;
}

// Reads attributes into the fields of a cell. A method whose attribute is absent leaves its field
// alone, so an element without it keeps the value the cell already had.
class t_reader {
 public:
  explicit t_reader(const TiXmlElement& element) : e_(element) {}

  void text(const char* name, wxString& field) const {
    if (const char* v = e_.Attribute(name)) field = from_bytes(v);
  }
  // A choice holds the entry's own name. Files of older versions hold the
  // entry as the language of the time showed it: a text that is the present
  // translation of a name reads as that name.
  template <std::size_t N>
  void choice(const char* name, wxString& field, const char* const (&names)[N]) const {
    const char* v = e_.Attribute(name);
    if (!v) return;
    // The text is stored before the lists are searched, so one that matches neither a name nor a
    // translation stays in the field as read.
    field = from_bytes(v);
    // All own names are tried before any translation, so a text that is already a name is never
    // converted through the translation of another entry.
    for (const char* own : names)
      if (field == own) return;
    for (const char* own : names)
      if (field == wxGetTranslation(own)) {
        field = own;
        return;
      }
  }
  void integer(const char* name, int32_t& field) const {
    if (const char* v = e_.Attribute(name)) field = leading_int(v);
  }
  // A negative number leaves the field as it was.
  void counted(const char* name, int32_t& field) const {
    if (const char* v = e_.Attribute(name)) {
      // A saved -33 therefore does not come back: the field keeps what it held before. A text
      // without digits reads as 0 and is stored.
      const int32_t n = leading_int(v);
      if (n >= 0) field = n;
    }
  }
  // Only the low 8 bits count, as the field was once a byte.
  void byte_flag(const char* name, bool& field) const {
    // 256 reads as false, its low byte being 0, while -1 reads as true.
    if (const char* v = e_.Attribute(name)) field = (static_cast<uint32_t>(leading_int(v)) & 0xffu) != 0;
  }
  void positive_flag(const char* name, bool& field) const {
    // Unlike byte_flag, a negative number is false here and 256 is true.
    if (const char* v = e_.Attribute(name)) field = leading_int(v) > 0;
  }
  void real(const char* name, double& field) const {
    if (const char* v = e_.Attribute(name)) {
      double d = 0.0;
      // An attribute that is present but cannot be parsed sets 0; only an absent one keeps the old
      // value.
      field = parse_double_c(v, d) ? d : 0.0;
    }
  }

 private:
  // Borrowed, so the element must outlive the reader.
  const TiXmlElement& e_;
};

// The whole date in seconds since 1970 UTC, also past 2038; -1 marks "unset".
long long date_seconds(const wxDateTime& date) {
  if (!date.IsValid()) return -1;
  const long long ms = date.GetValue().GetValue();
  // Rounds down before 1970 too: -1500 ms becomes -2 s, where plain division would give -1.
  return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

}  // namespace

// Builds the element on the stack and adds it to the parent last. InsertEndChild stores a copy, so
// the curve and the colour have to be inside before that; anything added to the local element
// afterwards would not reach the file.
void zvr_playlistitem::save_xml(TiXmlElement* parent) {
  if (!parent) return;
  TiXmlElement e("PlaylistItem");
  // The present position is saved under the "previous" names. load reads it into PreviousPosCol
  // and PreviousPosCue and does not touch column or cue.
  set_int(e, "PreviousPosCol", column);
  set_int(e, "PreviousPosCue", cue);
  set_int(e, "Type", Type);
  set_int(e, "StartDelay", StartDelay);
  set_int(e, "FadeInTime", FadeInTime);
  set_int(e, "FadeOutTime", FadeOutTime);
  set_int(e, "RehearsalInTime", RehearsalInTime);
  set_int(e, "RehearsalOutTime", RehearsalOutTime);
  set_int(e, "PreloadIndex", PreloadIndex);
  set_text(e, "PreloadTriggerTextOrMedia", PreloadTriggerTextOrMedia);
  set_text(e, "PreloadTitleTextString", PreloadTitleTextString);
  set_int(e, "ClearOnEnd", ClearOnEnd ? 1 : 0);
  set_int(e, "ClearAfterFade", ClearAfterFade ? 1 : 0);
  set_int(e, "FadeTargetTime", FadeTargetTime);
  set_int(e, "RepeatPlayback", RepeatPlayback);
  set_int(e, "DMXChannel", DMXChannel);
  set_int(e, "DMXValue", DMXValue);
  set_int(e, "MIDIDevice", MIDIDevice);
  set_int(e, "MIDIChannel", MIDIChannel);
  set_int(e, "MIDIValue", MIDIValue);
  set_double(e, "FadeTargetValue", FadeTargetValue);
  set_text(e, "Comment", text);
  set_text(e, "IOCommand", IOCommand);
  set_text(e, "ClipPlayMode", ClipPlayMode);
  set_text(e, "ClipTriggerMode", ClipTriggerMode);
  const auto& relative = clip_links().make_path_relative;
  // Without an installed link the path is written as it stands; load treats its own link the same
  // way.
  set_text(e, "KeystoneFilename", relative ? relative(KeystoneFilename) : KeystoneFilename);
  set_text(e, "PreloadIndexString", PreloadIndexString);
  set_text(e, "CondBackforthToken", CondBackforthToken);
  set_int(e, "CondJumpAmount", CondJumpAmount);
  set_text(e, "CondJumpName", CondJumpName);
  set_text(e, "CondJumpAmountString", CondJumpAmountString);
  set_text(e, "CondSwitchToken", CondSwitchToken);
  set_text(e, "CondActionToken", CondActionToken);
  set_int(e, "TimelineStopDuration", TimelineStopDuration);
  // Cells of other types leave out the attributes in the block below and the curve, so loading
  // them keeps the cell's present values. TimelineStopDuration is written for every type.
  const bool timeline = Type == playlistitem_timeline;
  if (timeline) {
    set_int(e, "TimelineDuration", TimelineDuration);
    set_double(e, "TimelineReceiverMinimum", TimelineReceiverMinimum);
    set_double(e, "TimelineReceiverMaximum", TimelineReceiverMaximum);
    set_text(e, "TimelineReceiver", TimelineReceiver);
    set_int(e, "TimelineStopBehavior", TimelineStopBehavior);
    set_int(e, "TimelineLoop", TimelineLoop ? 1 : 0);
    set_int(e, "TimelineCurveType", TimelineCurveType);
  }
  set_int(e, "CondDateToken", date_seconds(CondDateToken));
  // Kept in whole seconds: 45296789 ms is saved as 45296 and loads as 45296000.
  set_int(e, "CondTimeToken", CondTimeToken / 1000);
  set_text(e, "CellText", CellText);

  if (timeline && timeline_spline_control) {
    TiXmlElement spline("TimelineSpline");
    timeline_spline_control->save_xml(&spline);
    e.InsertEndChild(spline);
  }
  TiXmlElement color("CellColor");
  const float rgba[4] = {CellColor.r, CellColor.g, CellColor.b, CellColor.a};
  write_color_xml(rgba, &color);
  e.InsertEndChild(color);
  parent->InsertEndChild(e);
}

// Reads an element written by save_xml, or by an older version, over the cell's present values.
// The order matters in places: the type comes before the colour, and the conversion of old jumps
// and the two resolve calls come after the attributes they depend on.
void zvr_playlistitem::load(const TiXmlElement* element, int32_t offset) {
  if (!element) return;
  try {
    const t_reader r(*element);
    r.text("Comment", text);
    r.text("IOCommand", IOCommand);
    // The fields read through choice are compared with fixed names elsewhere, so a translated text
    // has to be turned back here.
    r.choice("ClipTriggerMode", ClipTriggerMode, ed::trigger_mode_names);
    if (const char* v = element->Attribute("KeystoneFilename")) {
      const auto& resolve = clip_links().resolve_path;
      KeystoneFilename = resolve ? resolve(from_bytes(v)) : from_bytes(v);
    }
    r.choice("CondBackforthToken", CondBackforthToken, ed::jump_mode_names);
    r.choice("CondSwitchToken", CondSwitchToken, ed::condition_switch_names);
    r.text("CondActionToken", CondActionToken);
    r.text("PreloadIndexString", PreloadIndexString);
    r.text("CondJumpAmountString", CondJumpAmountString);
    r.text("CondJumpName", CondJumpName);
    r.choice("PreloadTriggerTextOrMedia", PreloadTriggerTextOrMedia, ed::text_or_media_names);
    r.text("PreloadTitleTextString", PreloadTitleTextString);
    r.text("TimelineReceiver", TimelineReceiver);
    r.text("CellText", CellText);
    // set_type gives the cell the colour of its type. CellColor is read further down so that a
    // saved colour replaces it.
    if (const char* v = element->Attribute("Type")) set_type(leading_int(v));
    r.choice("ClipPlayMode", ClipPlayMode, ed::play_mode_names);
    r.integer("PreviousPosCol", PreviousPosCol);
    r.integer("PreviousPosCue", PreviousPosCue);
    r.integer("StartDelay", StartDelay);
    r.integer("FadeInTime", FadeInTime);
    r.integer("FadeOutTime", FadeOutTime);
    r.integer("RehearsalInTime", RehearsalInTime);
    r.integer("RehearsalOutTime", RehearsalOutTime);
    r.integer("FadeTargetTime", FadeTargetTime);
    r.counted("PreloadIndex", PreloadIndex);
    r.byte_flag("ClearOnEnd", ClearOnEnd);
    r.byte_flag("ClearAfterFade", ClearAfterFade);
    r.integer("CondJumpAmount", CondJumpAmount);
    r.integer("RepeatPlayback", RepeatPlayback);
    r.counted("DMXChannel", DMXChannel);
    r.counted("DMXValue", DMXValue);
    r.counted("MIDIDevice", MIDIDevice);
    r.counted("MIDIChannel", MIDIChannel);
    r.counted("MIDIValue", MIDIValue);
    r.counted("TimelineDuration", TimelineDuration);
    r.counted("TimelineStopDuration", TimelineStopDuration);
    r.integer("TimelineStopBehavior", TimelineStopBehavior);
    r.integer("TimelineCurveType", TimelineCurveType);
    r.positive_flag("TimelineLoop", TimelineLoop);
    long long n = 0;
    // -1 clears the date, while a text that is no whole number leaves it alone. The bound keeps
    // the multiplication by 1000 within 64 bits: 10^14 s becomes 10^17 ms.
    if (const char* v = element->Attribute("CondDateToken"); v && whole_decimal(v, n)) {
      if (n == -1)
        CondDateToken = wxDateTime();
      else if (n >= -max_abs_seconds && n <= max_abs_seconds)
        CondDateToken = wxDateTime(wxLongLong(n * 1000));
    }
    // -1 has no special meaning for the time of day, unlike for the date above.
    if (const char* v = element->Attribute("CondTimeToken");
        v && whole_decimal(v, n) && n >= -max_abs_seconds && n <= max_abs_seconds)
      CondTimeToken = n * 1000;
    r.real("FadeTargetValue", FadeTargetValue);
    r.real("TimelineReceiverMinimum", TimelineReceiverMinimum);
    r.real("TimelineReceiverMaximum", TimelineReceiverMaximum);
    // The curve control is created first and then filled from the element. An element without a
    // curve creates none here.
    if (const TiXmlElement* spline = element->FirstChildElement("TimelineSpline")) {
      create_timeline_spline(0.1);
      load_timeline_spline(spline, offset);
    }
    if (const TiXmlElement* color = element->FirstChildElement("CellColor")) {
      // The first child is taken whatever its name, and its components start from the present
      // colour.
      if (const TiXmlElement* c = color->FirstChildElement()) {
        // A missing component keeps its value.
        const t_reader rc(*c);
        double rgba[4] = {CellColor.r, CellColor.g, CellColor.b, CellColor.a};
        rc.real("r", rgba[0]);
        rc.real("g", rgba[1]);
        rc.real("b", rgba[2]);
        rc.real("a", rgba[3]);
        CellColor = t_color4f{static_cast<float>(rgba[0]), static_cast<float>(rgba[1]), static_cast<float>(rgba[2]),
                              static_cast<float>(rgba[3])};
      }
    }
    const zvr_playlist* playlist = owning_playlist();
    // A cell without a playlist has no file version to go by, so the playlist's initial one stands
    // in.
    const int32_t version = playlist ? playlist->file_version : zvr_playlist::initial_file_version;
    // In a file of version 3221 a "Go back" by 0 becomes "Go forward" by 1; from 3222 on it stays.
    // Comparing with the English name works for translated files too, because choice has already
    // converted the token.
    if (version <= last_version_with_old_jumps && CondBackforthToken == "Go back" &&
        CondJumpAmount == 0) {
      CondBackforthToken = "Go forward";
      CondJumpAmount = 1;
    }
    // Both calls come last, when the numbers and the names of their pools have been read and an
    // old jump has been converted.
    resolve_preload_index();
    resolve_jump_amount();
  } catch (...) {
    // An exception ends the reading midway: fields already read keep their new values and the rest
    // their old ones. The caller is not told.
    log_error("zvr_playlistitem::load : cannot load");
  }
}
