// The cell's element "PlaylistItem": every type written, read and written
// again the same; the attribute order; the value forms it reads; texts as
// UTF-8 under any locale; dates past 2038; the jumps of older files.
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include <wx/datetime.h>

#include "../controls/xml_without_ids.h"
#include "clips/clip_links.h"
#include "controls/spline_control.h"
#include "playlist/playlist.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "playlist_item_test_support.h"

namespace zvr_pitest {
namespace {

// The tests work on text and elements instead of show files: saved() gives what a cell writes,
// loaded() gives a new cell that has read a piece of XML, and chaining the two makes a round trip.
class PlaylistItemXmlTest : public cell_test {
 protected:
  // The cell's element, saved under a scratch parent.
  static TiXmlElement saved(zvr_playlistitem& cell) {
    // The cell appends its element to a parent. That parent owns the child and dies with this
    // function, so the result is returned as a copy.
    TiXmlElement parent("parent");
    cell.save_xml(&parent);
    const TiXmlElement* e = parent.FirstChildElement("PlaylistItem");
    // If nothing was written, an element of another name without attributes comes back, so the
    // caller's checks fail instead of following a null pointer.
    return e ? *e : TiXmlElement("missing");
  }
  // A fresh cell at (2, 3) after loading `xml` (a "PlaylistItem" element).
  std::unique_ptr<zvr_playlistitem> loaded(const std::string& xml, zvr_playlistcontainer* owner = nullptr) {
    TiXmlDocument doc;
    doc.Parse(xml.c_str());
    // The place (2, 3) differs from the default of make_cell(), so a test can tell the cell's own
    // place from a position read out of the XML.
    auto cell = std::make_unique<zvr_playlistitem>(owner, 2, 3);
    cell->load(doc.RootElement(), 0);
    return cell;
  }
  static std::vector<std::string> attribute_names(const TiXmlElement& e) {
    std::vector<std::string> names;
    // TinyXML keeps attributes in the order they were set, so this list shows the order of
    // writing.
    for (const TiXmlAttribute* a = e.FirstAttribute(); a; a = a->Next()) names.push_back(a->Name());
    return names;
  }
};

// Every setting away from its default, so that a lost one shows.
void fill(zvr_playlistitem& cell, int32_t type) {
  // The type has to come first: setting it also sets the cell's colour, which would overwrite the
  // CellColor given further down.
  cell.set_type(type);
  cell.StartDelay = 11;
  cell.FadeInTime = 12;
  cell.FadeOutTime = 13;
  cell.RehearsalInTime = 14;
  cell.RehearsalOutTime = 15;
  cell.PreloadIndex = 6;
  cell.PreloadTriggerTextOrMedia = "text";
  // The texts here hold characters outside ASCII, so that a wrong encoding on the way shows as
  // well.
  cell.PreloadTitleTextString = L"Titel \u00e4";
  cell.ClearOnEnd = false;
  cell.ClearAfterFade = true;
  cell.FadeTargetTime = 16;
  cell.RepeatPlayback = 2;
  cell.DMXChannel = 17;
  cell.DMXValue = 255;
  cell.MIDIDevice = 3;
  cell.MIDIChannel = 4;
  cell.MIDIValue = 127;
  cell.FadeTargetValue = 0.25;
  cell.text = L"Cue \u00e9";
  cell.IOCommand = "midi 1 2 3";
  cell.ClipPlayMode = "loop";
  cell.ClipTriggerMode = "manual, end clip";
  cell.KeystoneFilename = "/show/k.zvrkeystone2";
  cell.CondBackforthToken = "Go to";
  cell.CondJumpAmount = 3;
  cell.CondJumpName = "Intro";
  cell.CondSwitchToken = "After";
  cell.CondActionToken = "a";
  cell.TimelineStopDuration = 18;
  cell.TimelineDuration = 19000;
  cell.TimelineReceiverMinimum = 0.125;
  cell.TimelineReceiverMaximum = 1000000.0;
  cell.TimelineReceiver = "/zvr/render/Opacity";
  cell.TimelineStopBehavior = 3;
  cell.TimelineLoop = true;
  cell.TimelineCurveType = 1;
  cell.CondDateToken = wxDateTime(static_cast<time_t>(1700000000));
  // A whole number of seconds, 3600, because the element does not store milliseconds.
  cell.CondTimeToken = 3600000;
  cell.CellText = L"\u65e5\u672c";
  // These components are exact binary fractions with short decimal forms, so they survive the way
  // through text unchanged.
  cell.CellColor = t_color4f{0.5f, 0.25f, 0.125f, 0.75f};
  // Not every cell has a curve; the plain types leave this pointer empty.
  if (cell.timeline_spline_control)
    cell.timeline_spline_control->set_points({{0.0, 0.2}, {0.4, 0.9}, {1.0, 0.3}}, cell.TimelineCurveType);
}

TEST_F(PlaylistItemXmlTest, EveryTypeWritesReadsAndWritesTheSameElement) {
  for (int32_t type = 0; type <= 12; ++type) {
    // Made at the same place that loaded() uses, so the position cannot make the two elements
    // differ.
    const auto original = make_cell(2, 3);
    fill(*original, type);
    // The curve's pivots get new widget ids in every run.
    const std::string first = zvr_ctest::without_ids(printed(saved(*original)));
    const auto copy = loaded(first);
    EXPECT_EQ(copy->Type, type);
    EXPECT_EQ(copy->PreviousPosCol, 2);
    EXPECT_EQ(copy->PreviousPosCue, 3);
    // Comparing the second writing with the first covers every attribute at once: one that is
    // written but not read back would return to its default, and fill() has moved the settings
    // away from theirs.
    EXPECT_EQ(zvr_ctest::without_ids(printed(saved(*copy))), first) << "type " << type;
    // Equal elements could still hide a text damaged in the same way by both writings, so this one
    // is compared in the cells themselves.
    EXPECT_EQ(copy->CellText, original->CellText);
  }
}

// The lists are compared whole, so a missing, an added or a moved attribute fails the test. A
// timeline puts its own attributes between the head and the tail that the other cells write back
// to back.
TEST_F(PlaylistItemXmlTest, AttributesStandInTheirOrderAndTimelinesAddTheirOwn) {
  const std::vector<std::string> head = {
      "PreviousPosCol", "PreviousPosCue", "Type", "StartDelay", "FadeInTime", "FadeOutTime", "RehearsalInTime",
      "RehearsalOutTime", "PreloadIndex", "PreloadTriggerTextOrMedia", "PreloadTitleTextString", "ClearOnEnd",
      "ClearAfterFade", "FadeTargetTime", "RepeatPlayback", "DMXChannel", "DMXValue", "MIDIDevice",
      "MIDIChannel", "MIDIValue", "FadeTargetValue", "Comment", "IOCommand", "ClipPlayMode", "ClipTriggerMode",
      "KeystoneFilename", "PreloadIndexString", "CondBackforthToken", "CondJumpAmount", "CondJumpName",
      "CondJumpAmountString", "CondSwitchToken", "CondActionToken", "TimelineStopDuration"};
  const std::vector<std::string> timeline = {"TimelineDuration",        "TimelineReceiverMinimum",
                                             "TimelineReceiverMaximum", "TimelineReceiver",
                                             "TimelineStopBehavior",    "TimelineLoop",
                                             "TimelineCurveType"};
  const std::vector<std::string> tail = {"CondDateToken", "CondTimeToken", "CellText"};

  const auto plain = make_cell();
  fill(*plain, playlistitem_send_midi);
  const TiXmlElement p = saved(*plain);
  std::vector<std::string> expected = head;
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(attribute_names(p), expected);
  EXPECT_EQ(p.FirstChildElement("TimelineSpline"), nullptr);
  ASSERT_NE(p.FirstChildElement("CellColor"), nullptr);
  const TiXmlElement* color = p.FirstChildElement("CellColor")->FirstChildElement("color");
  ASSERT_NE(color, nullptr);
  // The colour is a child element of its own, CellColor, with the components as attributes of a
  // further child inside it.
  EXPECT_STREQ(color->Attribute("g"), "0.25");
  EXPECT_STREQ(p.Attribute("DMXValue"), "255");
  // Flags are written as 1 and not as a word.
  EXPECT_STREQ(p.Attribute("ClearAfterFade"), "1");

  const auto line = make_cell();
  fill(*line, playlistitem_timeline);
  const TiXmlElement t = saved(*line);
  expected = head;
  expected.insert(expected.end(), timeline.begin(), timeline.end());
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(attribute_names(t), expected);
  // Doubles are written in their shortest general form, so 1000000.0 turns into an exponent. The
  // reader has to accept that form too.
  EXPECT_STREQ(t.Attribute("TimelineReceiverMaximum"), "1e+06");
  const TiXmlElement* spline = t.FirstChildElement("TimelineSpline");
  ASSERT_NE(spline, nullptr);
  EXPECT_NE(spline->FirstChildElement("SplineCurve"), nullptr);
  // Child elements have a fixed order as well: the curve comes directly before the colour.
  EXPECT_EQ(spline->NextSiblingElement(), t.FirstChildElement("CellColor"));

  // A timeline cell without its curve writes the attributes, not the child.
  delete line->timeline_spline_control.get();
  const TiXmlElement bare = saved(*line);
  EXPECT_NE(bare.Attribute("TimelineLoop"), nullptr);
  EXPECT_EQ(bare.FirstChildElement("TimelineSpline"), nullptr);
}

TEST_F(PlaylistItemXmlTest, TheTimelineCurveComesBackFromTheElement) {
  const auto original = make_cell();
  fill(*original, playlistitem_timeline);
  const auto copy = loaded(printed(saved(*original)));
  ASSERT_TRUE(copy->timeline_spline_control);
  // The copy must have a control of its own and not share the one of the cell that was saved.
  EXPECT_NE(copy->timeline_spline_control.get(), original->timeline_spline_control.get());
  // 0.0, 0.4 and 1.0 are the pivots from fill(); 0.7 lies between two of them and so checks the
  // shape of the curve too. The tolerance allows for rounding in the text.
  for (const double x : {0.0, 0.4, 0.7, 1.0})
    EXPECT_NEAR(copy->timeline_spline_control->get_value(x).y, original->timeline_spline_control->get_value(x).y,
                1e-5)
        << x;
  // Exactly the three pivots of fill(): loading replaces the curve a new timeline starts with and
  // does not add to it.
  EXPECT_EQ(copy->timeline_spline_control->snapshot.points.size(), 3u);
  // Without a curve the load of one is the weak pointer's error.
  const auto empty = make_cell();
  TiXmlElement spline("TimelineSpline");
  // A cell of the default type has no control, so the call has nothing to load into and throws
  // instead of making one.
  EXPECT_THROW(empty->load_timeline_spline(&spline, 0), std::runtime_error);
}

// Each row gives a fresh cell a few attributes and checks what became of them. Where a value is
// ignored, the check expects what a fresh cell holds, such as -33 for PreloadIndex. The jump pool
// in the last row has the single entry 4, so its draw has only one possible result.
TEST_F(PlaylistItemXmlTest, ValuesAreReadInTheirForms) {
  struct {
    const char* attributes;
    const char* why;
    // A plain function pointer is enough because the checks capture nothing.
    void (*check)(const zvr_playlistitem&);
  } const cases[] = {
      {R"(StartDelay="  -42ms")", "blanks, sign, digits up to the first other character",
       [](const zvr_playlistitem& c) { EXPECT_EQ(c.StartDelay, -42); }},
      {R"(FadeInTime="abc")", "no digits reads as 0", [](const zvr_playlistitem& c) { EXPECT_EQ(c.FadeInTime, 0); }},
      {R"(PreloadIndex="-5")", "a counted value ignores a negative one",
       [](const zvr_playlistitem& c) { EXPECT_EQ(c.PreloadIndex, -33); }},
      {R"(PreloadIndex="x")", "but text without digits is 0",
       [](const zvr_playlistitem& c) { EXPECT_EQ(c.PreloadIndex, 0); }},
      {R"(DMXValue="-1" MIDIValue="127")", "counted device values",
       [](const zvr_playlistitem& c) {
         // The 0 is the fresh cell's value that the ignored -1 left in place.
         EXPECT_EQ(c.DMXValue, 0);
         EXPECT_EQ(c.MIDIValue, 127);
       }},
      {R"(ClearOnEnd="256" ClearAfterFade="3")", "a byte flag keeps its low 8 bits",
       [](const zvr_playlistitem& c) {
         // 256 is 0x100, whose low 8 bits are all 0, so the flag reads as false although the
         // number is not zero. 3 keeps set bits and reads as true.
         EXPECT_FALSE(c.ClearOnEnd);
         EXPECT_TRUE(c.ClearAfterFade);
       }},
      {R"(TimelineLoop="2")", "above 0 loops", [](const zvr_playlistitem& c) { EXPECT_TRUE(c.TimelineLoop); }},
      {R"(TimelineLoop="-1")", "not above 0", [](const zvr_playlistitem& c) { EXPECT_FALSE(c.TimelineLoop); }},
      {R"(FadeTargetValue="0.5" TimelineReceiverMinimum="junk" TimelineReceiverMaximum="2.5e3")", "doubles",
       [](const zvr_playlistitem& c) {
         EXPECT_DOUBLE_EQ(c.FadeTargetValue, 0.5);
         // Text that is no number gives 0.0 here and does not leave the earlier value, unlike the
         // date and time rows below.
         EXPECT_DOUBLE_EQ(c.TimelineReceiverMinimum, 0.0);
         EXPECT_DOUBLE_EQ(c.TimelineReceiverMaximum, 2500.0);
       }},
      {R"(CondTimeToken="86399")", "whole seconds",
       [](const zvr_playlistitem& c) { EXPECT_EQ(c.CondTimeToken, 86399000); }},
      {R"(CondTimeToken="12:00")", "a time that is no number is kept",
       [](const zvr_playlistitem& c) { EXPECT_EQ(c.CondTimeToken, 86399000); }},
      {R"(CondDateToken="-1")", "-1 is an unset date",
       [](const zvr_playlistitem& c) { EXPECT_FALSE(c.CondDateToken.IsValid()); }},
      {R"(CondDateToken="2208988800")", "2040-01-01, past 32-bit seconds",
       [](const zvr_playlistitem& c) {
         // wxDateTime counts milliseconds, hence the factor. The seconds alone already exceed
         // 2147483647, the largest signed 32-bit number.
         EXPECT_EQ(c.CondDateToken.GetValue().GetValue(), 2208988800LL * 1000);
       }},
      {R"(CondDateToken="12x")", "a date that is no number is kept",
       [](const zvr_playlistitem& c) { EXPECT_TRUE(c.CondDateToken.IsValid()); }},
      {R"(Type="1" PreloadIndex="7")", "the stored index wins over the cue's",
       [](const zvr_playlistitem& c) { EXPECT_EQ(c.PreloadIndex, 7); }},
      {R"(StartDelay="5")", "no Type keeps type and colour",
       [](const zvr_playlistitem& c) {
         EXPECT_EQ(c.Type, 0);
         EXPECT_FLOAT_EQ(c.CellColor.r, 0.45f);
       }},
      {R"(Type="3")", "a Type gives its colour",
       [](const zvr_playlistitem& c) { EXPECT_NEAR(c.CellColor.g * 255.0f, 188.0f, 1e-3); }},
      {R"(PreviousPosCol="7" PreviousPosCue="9")", "the position read is the previous one",
       [](const zvr_playlistitem& c) {
         EXPECT_EQ(c.PreviousPosCol, 7);
         EXPECT_EQ(c.PreviousPosCue, 9);
         // The stored position never moves the cell: column and cue stay as the constructor set
         // them.
         EXPECT_EQ(c.column, 2);
         EXPECT_EQ(c.cue, 3);
       }},
      {R"(CondJumpAmountString="4")", "a pool draws the amount anew",
       [](const zvr_playlistitem& c) { EXPECT_EQ(c.CondJumpAmount, 4); }},
  };
  for (const auto& c : cases) {
    // The checks run inside the lambdas, so without this trace a failure would not say which row
    // it belongs to.
    SCOPED_TRACE(c.why);
    const auto cell = loaded(std::string("<PlaylistItem ") + c.attributes + " />");
    c.check(*cell);
  }
  // Any name of the colour child will do; a missing component keeps its value.
  const auto coloured = loaded(R"(<PlaylistItem><CellColor><rgba r="0.1" g="0.2" b="0.3" /></CellColor></PlaylistItem>)");
  EXPECT_FLOAT_EQ(coloured->CellColor.r, 0.1f);
  EXPECT_FLOAT_EQ(coloured->CellColor.b, 0.3f);
  // The element gives no "a", so the alpha of a fresh cell stays.
  EXPECT_FLOAT_EQ(coloured->CellColor.a, 1.0f);
}

TEST_F(PlaylistItemXmlTest, DatesAndTimesKeepWholeSecondsAlsoPast2038) {
  struct {
    wxDateTime date;
    const char* written;
  } const cases[] = {
      {wxDateTime(), "-1"},
      {wxDateTime(wxLongLong(1700000000123LL)), "1700000000"},
      {wxDateTime(wxLongLong(4102444800000LL)), "4102444800"},  // 2100-01-01
      {wxDateTime(wxLongLong(-86400000LL)), "-86400"},          // 1969-12-31
  };
  // Milliseconds are cut off in writing: 1700000000123 becomes 1700000000, and the time 3723456
  // becomes 3723 and comes back as 3723000. Dates before 1970 are valid negative numbers; only -1
  // stands for an unset date.
  for (const auto& c : cases) {
    const auto cell = make_cell();
    cell->CondDateToken = c.date;
    cell->CondTimeToken = 3723456;
    const TiXmlElement e = saved(*cell);
    EXPECT_STREQ(e.Attribute("CondDateToken"), c.written);
    EXPECT_STREQ(e.Attribute("CondTimeToken"), "3723");
    const auto back = loaded(printed(e));
    EXPECT_EQ(back->CondDateToken.IsValid(), c.date.IsValid()) << c.written;
    // An invalid wxDateTime has no value to ask for, so the comparison is left to valid dates. It
    // is made in seconds because the milliseconds are lost.
    if (c.date.IsValid()) {
      EXPECT_EQ(back->CondDateToken.GetValue().GetValue() / 1000, c.date.GetValue().GetValue() / 1000);
    }
    EXPECT_EQ(back->CondTimeToken, 3723000);
  }
}

TEST_F(PlaylistItemXmlTest, TextsAreUtf8WhateverTheLocale) {
  // Copied into a string at once, because the next setlocale call may overwrite the buffer behind
  // the returned pointer.
  const std::string saved_locale = std::setlocale(LC_ALL, nullptr);
  // In the "C" locale a conversion through the locale's character set could not carry these
  // characters, so the test would notice one.
  std::setlocale(LC_ALL, "C");
  // The literal is split before the "e" because a hex escape takes all hex digits that follow:
  // "\x9fe" would be read as one escape.
  const wxString words = wxString::FromUTF8("Gr\xc3\xbc\xc3\x9f" "e \xe2\x9c\x93 \xe6\x97\xa5");
  const auto cell = make_cell();
  cell->CellText = words;
  cell->text = words;
  cell->IOCommand = words;
  const TiXmlElement e = saved(*cell);
  EXPECT_STREQ(e.Attribute("CellText"), "Gr\xc3\xbc\xc3\x9f" "e \xe2\x9c\x93 \xe6\x97\xa5");
  const auto back = loaded(printed(e));
  EXPECT_EQ(back->CellText, words);
  EXPECT_EQ(back->text, words);
  EXPECT_EQ(back->IOCommand, words);
  // An older file's Latin-1 byte is still read.
  const auto latin = loaded("<PlaylistItem CellText=\"caf\xe9\" />");
  // A lone 0xE9 byte is not valid UTF-8. It is taken as Latin-1 instead, where it is U+00E9, the
  // character whose UTF-8 form is C3 A9.
  EXPECT_EQ(latin->CellText, wxString::FromUTF8("caf\xc3\xa9"));
  // The locale belongs to the whole process, so it has to be put back for the tests that follow.
  std::setlocale(LC_ALL, saved_locale.c_str());
}

TEST_F(PlaylistItemXmlTest, TheKeystoneFileIsStoredRelativeToTheShowAndReadBackWhole) {
  // The links are global, so they are kept here and put back at the end; otherwise later tests
  // would go on using these path functions.
  const t_clip_links kept = clip_links();
  // Cuts the show's folder off the front and leaves a path outside it as it is.
  clip_links().make_path_relative = [](const wxString& path) {
    wxString rest;
    return path.StartsWith("/shows/a/", &rest) ? rest : path;
  };
  clip_links().resolve_path = [](const wxString& path) { return "/shows/a/" + path; };
  const auto cell = make_cell();
  cell->KeystoneFilename = "/shows/a/k/main.zvrkeystone2";
  // Saving goes through make_path_relative and loading through resolve_path, so each direction is
  // checked against its own replacement.
  const TiXmlElement e = saved(*cell);
  EXPECT_STREQ(e.Attribute("KeystoneFilename"), "k/main.zvrkeystone2");
  EXPECT_EQ(loaded(printed(e))->KeystoneFilename, "/shows/a/k/main.zvrkeystone2");
  clip_links() = kept;
}

// The change needs all three conditions together: a file version up to 3221, the token "Go back"
// and the amount 0. Each of the last three rows breaks one of them and expects the values
// unchanged.
TEST_F(PlaylistItemXmlTest, OlderFilesTurnAGoBackByNothingIntoAGoForwardByOne) {
  zvr_playlist playlist;
  zvr_playlistcontainer* owner = playlist.active();
  ASSERT_NE(owner, nullptr);
  struct {
    int32_t version;
    const char* token;
    int32_t amount;
    const char* expected_token;
    int32_t expected_amount;
  } const cases[] = {
      {3221, "Go back", 0, "Go forward", 1},
      {3000, "Go back", 0, "Go forward", 1},
      {3222, "Go back", 0, "Go back", 0},
      {3221, "Go back", 2, "Go back", 2},
      {3221, "Go to", 0, "Go to", 0},
  };
  for (const auto& c : cases) {
    // The cell reads the version from the playlist its container belongs to, so it must be set
    // before loading, and loaded() must be given the owner.
    playlist.file_version = c.version;
    const auto cell = loaded(std::string("<PlaylistItem CondBackforthToken=\"") + c.token + "\" CondJumpAmount=\"" +
                                 std::to_string(c.amount) + "\" />",
                             owner);
    EXPECT_EQ(cell->CondBackforthToken, c.expected_token) << c.version << " " << c.token << " " << c.amount;
    EXPECT_EQ(cell->CondJumpAmount, c.expected_amount) << c.version << " " << c.token << " " << c.amount;
  }
}

}  // namespace
}  // namespace zvr_pitest
