/*
 * Draws texts through OpenGL and judges them by their pixels: a text paints itself into one
 * texture that the texts share, the tests read that texture back, and pixels of exactly the
 * foreground colour show where the glyphs are. A text takes its font, colours and placement from
 * the settings when it is rendered, so a test writes the settings first, then makes the text,
 * draws it and reads the ink. The render size comes from a callback that the fixture installs.
 * Dialogs are answered from a queue filled beforehand, except in one test that drives the real
 * dialog. On the way out the texts go first, then the shared state, with the GL context current.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <oscpack/osc/OscOutboundPacketStream.h>
#include <oscpack/osc/OscReceivedElements.h>
#include <tinyxml.h>
#include <wx/colour.h>
#include <wx/app.h>
#include <wx/intl.h>
#include <wx/textdlg.h>
#include <wx/toplevel.h>

#include "core/modal_answers.h"
#include "core/process_state.h"
#include "core/text_codec.h"
#include "log_capture.h"
#include "media/globalmediacache.h"
#include "media/media_kinds.h"
#include "media/text_media.h"
#include "media_cache_test.h"

namespace {

// The shared texture as RGBA, row 0 at the bottom.
std::vector<uint8_t> shared_pixels(int w, int h) {
  // The cast comes first so that the whole product is computed as size_t and not as int.
  std::vector<uint8_t> out(static_cast<std::size_t>(w) * h * 4);
  glBindTexture(GL_TEXTURE_2D, zvr_cachedtext::shared_texture());
  // Without padding between rows the buffer is exactly w * h * 4 bytes, the layout that
  // t_ink::at() indexes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return out;
}

// Where the text colour stands, exactly and opaque: the cores of the glyphs.
struct t_ink {
  // ink() fills these fields by position, so their order matters. rgba must hold w * h * 4 bytes.
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  wxColour colour;

  // The match is exact, so antialiased edge pixels, blended with the background, do not count as
  // ink. There is no range check: x must lie in 0..w-1 and y in 0..h-1. With w = 320, pixel (2, 1)
  // starts at byte (320 + 2) * 4 = 1288.
  bool at(int x, int y) const {
    const uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
    return p[0] == colour.Red() && p[1] == colour.Green() && p[2] == colour.Blue() && p[3] == 255;
  }
  bool in_row(int y) const {
    for (int x = 0; x < w; ++x)
      if (at(x, y)) return true;
    return false;
  }
  bool any() const {
    for (int y = 0; y < h; ++y)
      if (in_row(y)) return true;
    return false;
  }
  // Runs of rows with ink, bottom first, as [first, last].
  std::vector<std::pair<int, int>> row_runs() const {
    // A row extends the last run only if it follows directly on it. Ink in rows 20, 21, 22, 40 and
    // 41 gives {20, 22} and {40, 41}.
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < h; ++y) {
      if (!in_row(y)) continue;
      if (!runs.empty() && runs.back().second == y - 1)
        runs.back().second = y;
      else
        runs.emplace_back(y, y);
    }
    return runs;
  }
  // Leftmost and rightmost inked column within the rows.
  std::pair<int, int> columns(int first_row, int last_row) const {
    // The start values are an empty range: rows without ink return {w, -1}, with the first greater
    // than the second.
    int lo = w, hi = -1;
    for (int y = first_row; y <= last_row; ++y)
      for (int x = 0; x < w; ++x)
        if (at(x, y)) {
          lo = std::min(lo, x);
          hi = std::max(hi, x);
        }
    return {lo, hi};
  }
  // Ink outside the rectangle (lower-left corner, size).
  bool outside(int x0, int y0, int rw, int rh) const {
    // The rectangle is half open: x0 = 0 with rw = 10 covers columns 0 to 9, and ink in column 10
    // is outside. A texture without ink also returns false, so a caller who needs a text to be
    // there has to check any() as well.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((x < x0 || x >= x0 + rw || y < y0 || y >= y0 + rh) && at(x, y)) return true;
    return false;
  }
};

// Builds one OSC message, with the callback writing the arguments between its begin and end marks.
// 1024 bytes is the limit for the whole message; oscpack throws when the buffer is too small.
std::vector<char> osc_packet(const std::function<void(osc::OutboundPacketStream&)>& arguments) {
  std::vector<char> buffer(1024);
  osc::OutboundPacketStream p(buffer.data(), buffer.size());
  p << osc::BeginMessage("/zvr/layer1/clip1/media");
  arguments(p);
  p << osc::EndMessage;
  // Cut to the bytes written, because the receiving side takes the vector's size as the length of
  // the packet.
  buffer.resize(p.Size());
  return buffer;
}

class TextMediaTest : public zvr_mtest::media_cache_test {
 protected:
  void SetUp() override {
    media_cache_test::SetUp();
    // A failed assertion or a skip in the base SetUp() only leaves that function, so it has to be
    // asked for here before the settings are touched.
    if (HasFatalFailure() || IsSkipped()) return;
    cfg().set_string("/media/text/", "font_string", "DejaVu Sans 20");
    zvr_modal_answers::clear();
    use_render_size(320, 120);
  }
  void TearDown() override {
    // Freeing textures and display lists needs the context to be current. The window is missing if
    // SetUp() ended early.
    if (win_) win_->make_current();
    texts_.clear();
    zvr_cachedtext::release_shared_state();
    // The installed callback holds a pointer to this fixture and must not outlive it.
    zvr_cachedtext::set_render_size_source(nullptr);
    zvr_modal_answers::clear();
    media_cache_test::TearDown();
  }

  // The callback reads the members when it is called, so texts made after another call of this
  // method see the new size. The shared texture does not follow once it exists.
  void use_render_size(int w, int h) {
    render_w_ = w;
    render_h_ = h;
    zvr_cachedtext::set_render_size_source([this](int& width, int& height) {
      width = render_w_;
      height = render_h_;
    });
  }
  zvr_cachedtext& make_text(const wxString& text) {
    // Held by pointer, so the references handed out earlier stay valid when the vector grows.
    texts_.push_back(std::make_unique<zvr_cachedtext>());
    zvr_cachedtext& medium = *texts_.back();
    medium.openVerifyInit("t");
    // An empty argument leaves the medium as opening made it; a test that wants set_text("") has
    // to call it itself.
    if (!text.empty()) medium.set_text(text);
    return medium;
  }
  static void draw(zvr_cachedtext& medium) {
    uint32_t texture = 0;
    // Asking for the texture is what paints the text, so ink() shows this text only after this
    // call.
    medium.get_texture(texture, zvr_wptr<zvr_widget>(), 1);
    EXPECT_EQ(texture, zvr_cachedtext::shared_texture());
  }
  t_ink ink() const {
    int w = 0, h = 0;
    // The size is that of the texture and not render_w_ and render_h_, which may have changed
    // since it was created. A wrong size would make the read-back overrun or misplace rows.
    zvr_cachedtext::get_shared_size(w, h);
    return t_ink{w, h, shared_pixels(w, h), zvr_cachedtext::get_foreground_colour()};
  }

  int render_w_ = 0, render_h_ = 0;
  std::vector<std::unique_ptr<zvr_cachedtext>> texts_;
};

TEST_F(TextMediaTest, TwoLinesCentredTwentyPixelsAboveTheBottomOfAFullHdOutput) {
  // Has to come before the first text, because the shared texture keeps the size it is created
  // with.
  use_render_size(1920, 1080);
  cfg().set_string("/media/text/", "font_string", "DejaVu Sans 40");
  zvr_cachedtext& text = make_text("Line one;Line two");
  EXPECT_EQ(text.get_text(), "Line one\nLine two");
  EXPECT_EQ(text.get_display_name(), "Line one\nLine two");
  EXPECT_EQ(text.get_type(), media_kind::text);
  EXPECT_EQ(text.width, 1920u);
  EXPECT_EQ(text.height, 1080u);
  EXPECT_EQ(text.frame_count, 1u);
  EXPECT_FLOAT_EQ(text.frame_time.load(), 10000.0f);
  draw(text);

  EXPECT_EQ(text.get_position_y(), 20);
  // Half the width is rounded down: a text 301 pixels wide starts at 960 - 150 = 810.
  EXPECT_EQ(text.get_position_x(), 960 - text.get_text_width() / 2);
  const t_ink drawn = ink();
  const auto runs = drawn.row_runs();
  // The stem of the "L" runs the full height of its line, so the gap under the dot of the "i" does
  // not split a run. Fatal, because both runs are indexed below; runs[0] is the lower line, "Line
  // two".
  ASSERT_EQ(runs.size(), 2u) << "two lines of ink";
  // The box's lower edge is at 20; the ink of "Line two" sits on its baseline, above the descent.
  EXPECT_GE(runs[0].first, 20);
  // The box holds two lines, so a quarter of its height is half a line: room for the descent but
  // not for a missing line.
  EXPECT_LT(runs[0].first, 20 + text.get_text_height() / 4);
  EXPECT_LT(runs[1].second, 20 + text.get_text_height());
  for (const auto& run : runs) {
    const auto cols = drawn.columns(run.first, run.second);
    // Each line is centred by itself, not just the box. The tolerance allows for the blank margins
    // of the glyphs, which are not ink.
    EXPECT_NEAR((cols.first + cols.second) / 2.0, 960.0, 6.0) << "line at rows " << run.first;
  }
  EXPECT_FALSE(drawn.outside(text.get_position_x(), 20, text.get_text_width(), text.get_text_height()));
}

TEST_F(TextMediaTest, SavedTextKeepsItsNewLineAndLoadsBack) {
  zvr_cachedtext& text = make_text("Line one;Line two");
  TiXmlElement media("media");
  text.save_xml(&media);
  // Printing and parsing sends the new line through the XML escaping, which a look at the element
  // in memory would not test.
  TiXmlPrinter printer;
  media.Accept(&printer);
  TiXmlDocument reread;
  reread.Parse(printer.CStr());
  ASSERT_NE(reread.RootElement(), nullptr) << printer.CStr();
  const TiXmlElement* saved = reread.RootElement()->FirstChildElement("MediaText");
  ASSERT_NE(saved, nullptr);
  ASSERT_NE(saved->Attribute("Text"), nullptr);
  EXPECT_EQ(std::string(saved->Attribute("Text")), "Line one\nLine two");

  zvr_cachedtext& loaded = make_text("");
  // Gets the parent element and looks for "MediaText" itself. It must also render the text, as the
  // medium was opened without one.
  loaded.load_xml(reread.RootElement(), nullptr);
  EXPECT_EQ(loaded.get_text(), "Line one\nLine two");
  EXPECT_TRUE(loaded.has_pixels());

  // Only the first "MediaText" counts; one without "Text" changes nothing.
  TiXmlElement odd("media");
  odd.InsertEndChild(TiXmlElement("MediaText"));
  TiXmlElement later("MediaText");
  later.SetAttribute("Text", "later");
  odd.InsertEndChild(later);
  loaded.load_xml(&odd, nullptr);
  EXPECT_EQ(loaded.get_text(), "Line one\nLine two");

  TiXmlElement accented("media");
  TiXmlElement with_text("MediaText");
  // The letters beyond ASCII show that load_xml decodes the bytes in the same encoding in which
  // to_bytes writes them.
  with_text.SetAttribute("Text", to_bytes(wxString::FromUTF8("Grüße")));
  accented.InsertEndChild(with_text);
  loaded.load_xml(&accented, nullptr);
  EXPECT_EQ(loaded.get_text(), wxString::FromUTF8("Grüße"));
}

TEST_F(TextMediaTest, EmptyTextBecomesOneBlank) {
  zvr_cachedtext& text = make_text("");
  // make_text("") skips set_text, so the empty string is passed here.
  text.set_text("");
  EXPECT_EQ(text.get_text(), " ");
  // The blank gives the text a real size, so there is something to render although no ink results.
  EXPECT_GT(text.get_text_width(), 0);
  EXPECT_GT(text.get_text_height(), 0);
  draw(text);
  EXPECT_FALSE(ink().any());
}

// Placement by the settings, clipping at the texture's edges.
TEST_F(TextMediaTest, AnchorsPlaceAndClipTheText) {
  // The unclipped reference: left-aligned at the origin.
  cfg().set_int("/media/text/", "text_Halignment", 0);
  // With left alignment and a vertical anchor of 0 the text's lower-left corner is at (0, 0), so
  // pixels of the texture and of the text have the same coordinates.
  cfg().set_int("/media/text/", "text_anchorV", 0);
  zvr_cachedtext& reference = make_text("Wide text");
  draw(reference);
  const t_ink whole = ink();
  const int tw = reference.get_text_width();
  const int th = reference.get_text_height();
  // A blank reference would match blank results and let the cases below pass without testing
  // anything.
  ASSERT_TRUE(whole.any());

  struct t_case {
    const char* why;
    int h_align, v_align, anchor_h, anchor_v;
    int x, y;                      // expected lower-left corner
    int shift_x, shift_y;          // texture pixel (x, y) shows reference pixel (x + shift_x, y + shift_y)
    bool visible;
  };
  // Vertical alignment 0 measures from the top: a text 30 high with anchor 20 has its lower edge
  // at 120 - 20 - 30 = 70, and row 70 shows reference row 0. An anchor of -30 on the left is
  // reported as position 0, and column 0 then shows reference column 30. Past the right edge the
  // position stays as it is, 400 on a texture 320 wide.
  const t_case cases[] = {
      {"measured from the top", 0, 0, 0, 20, 0, 120 - 20 - th, 0, -(120 - 20 - th), true},
      {"right-aligned", 2, 1, 0, 0, 320 - tw, 0, -(320 - tw), 0, true},
      {"pushed out on the left", 0, 1, -30, 0, 0, 0, 30, 0, true},
      {"pushed out at the bottom", 0, 1, 0, -7, 0, 0, 0, 7, true},
      {"entirely to the right", 0, 1, 400, 0, 400, 0, 0, 0, false},
      {"entirely below", 0, 1, 0, -th - 5, 0, 0, 0, 0, false},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.why);
    // All four settings are written in each round, since the values of the round before are still
    // stored, and before the text is made, which is when they are read.
    cfg().set_int("/media/text/", "text_Halignment", c.h_align);
    cfg().set_int("/media/text/", "text_Valignment", c.v_align);
    cfg().set_int("/media/text/", "text_anchorH", c.anchor_h);
    cfg().set_int("/media/text/", "text_anchorV", c.anchor_v);
    zvr_cachedtext& text = make_text("Wide text");
    draw(text);
    EXPECT_EQ(text.get_position_x(), c.x);
    EXPECT_EQ(text.get_position_y(), c.y);
    const t_ink placed = ink();
    if (!c.visible) {
      EXPECT_FALSE(placed.any());
      continue;
    }
    int mismatches = 0;
    for (int y = 0; y < placed.h; ++y)
      for (int x = 0; x < placed.w; ++x) {
        const int rx = x + c.shift_x, ry = y + c.shift_y;
        // A pixel that maps outside the reference must be free of ink, so leftovers of the
        // previous case are found too.
        const bool expected = rx >= 0 && rx < whole.w && ry >= 0 && ry < whole.h && whole.at(rx, ry);
        // Counted and checked once, so that a shifted text gives one failure and not one for each
        // pixel.
        if (placed.at(x, y) != expected) ++mismatches;
      }
    EXPECT_EQ(mismatches, 0);
  }
}

TEST_F(TextMediaTest, TextsWiderThanTheTextureAreClippedAtBothEdges) {
  wxString wide;
  for (int i = 0; i < 8; ++i) wide += "Wide text ";
  zvr_cachedtext& text = make_text(wide);
  ASSERT_GT(text.get_text_width(), 320);
  draw(text);
  // Centring would put the start left of the texture, for a width of 1000 at 160 - 500 = -340; the
  // reported position stops at 0.
  EXPECT_EQ(text.get_position_x(), 0);
  const t_ink drawn = ink();
  EXPECT_TRUE(drawn.any());

  // Far past what any anchoring shows of it (an OSC peer's, say): refused
  // before its picture is allocated; the shown text stays and still draws.
  wxString huge;
  for (int i = 0; i < 4000; ++i) huge += "Wide text ";
  zvr_test::log_capture log;
  text.set_text(huge);
  EXPECT_TRUE(log.contains("ME018: Text refused: it is "));
  EXPECT_TRUE(log.contains(" pixels, past 4 screens of the render size of "));
  EXPECT_EQ(text.get_text(), wide);
  draw(text);
  draw(text);
  // Comparing every byte also shows that drawing again does not add to the picture already there.
  EXPECT_EQ(ink().rgba, drawn.rgba);
  // Lines as well as columns.
  wxString tall;
  // Each line is a single letter, so the width is harmless and the refusal has to come from the
  // height.
  for (int i = 0; i < 2000; ++i) tall += "x;";
  text.set_text(tall);
  EXPECT_EQ(text.get_text(), wide);
}

TEST_F(TextMediaTest, BackgroundAndTextColoursComeFromTheSettings) {
  zvr_cachedtext::store_colour_setting("textFG", wxColour(10, 200, 30));
  zvr_cachedtext::store_colour_setting("textBG", wxColour(40, 50, 60));
  // The background keeps its colour at alpha 0, while the glyphs stay opaque, as t_ink expects.
  cfg().set_int("/media/text/", "text_bg_alpha", 0);
  EXPECT_EQ(zvr_cachedtext::read_colour_setting("textFG", *wxBLACK), wxColour(10, 200, 30));
  EXPECT_EQ(zvr_cachedtext::get_background_colour(), wxColour(40, 50, 60));
  // A missing colour reads as its default and writes it back.
  EXPECT_EQ(zvr_cachedtext::read_colour_setting("textXX", wxColour(1, 2, 3)), wxColour(1, 2, 3));
  // 99 would come back if nothing had been stored; 2 is the green part of the default colour
  // passed above.
  EXPECT_EQ(cfg().get_int("/media/text/textXX", "col_g", 99), 2);

  zvr_cachedtext& text = make_text("Colour");
  draw(text);
  const t_ink drawn = ink();
  ASSERT_TRUE(drawn.any());
  // Pixel (0, 0) lies below the text, which by default starts 20 rows up, so it shows plain
  // background.
  const uint8_t* corner = &drawn.rgba[0];
  EXPECT_EQ(corner[0], 40);
  EXPECT_EQ(corner[1], 50);
  EXPECT_EQ(corner[2], 60);
  EXPECT_EQ(corner[3], 0);
}

TEST_F(TextMediaTest, SettingsMoveATextOnlyOnceItIsRenderedAgain) {
  zvr_cachedtext& text = make_text("Move");
  draw(text);
  const int centred = text.get_position_x();
  EXPECT_GT(centred, 0);
  cfg().set_int("/media/text/", "text_Halignment", 0);
  draw(text);  // the kept list, placed as before
  EXPECT_EQ(text.get_position_x(), centred);
  // The reported position could be right while the picture has moved, so the ink is checked as
  // well.
  const t_ink replayed = ink();
  ASSERT_TRUE(replayed.any());
  const auto cols = replayed.columns(0, replayed.h - 1);
  EXPECT_GE(cols.first, centred);
  EXPECT_LT(cols.second, centred + text.get_text_width());
  // Rendering reads the settings again; drawing alone repeats the placement of the last rendering.
  text.render_text();
  draw(text);
  EXPECT_EQ(text.get_position_x(), 0);
}

TEST_F(TextMediaTest, TheTextDrawnLastIsTheOnlyOneInTheTexture) {
  // Both texts then start at column 0, and whatever the longer one leaves behind sticks out to the
  // right of the shorter.
  cfg().set_int("/media/text/", "text_Halignment", 0);
  zvr_cachedtext& first = make_text("A much longer first text");
  zvr_cachedtext& second = make_text("Short");
  // Same frame, two clips: both get the texture as the second left it.
  draw(first);
  draw(first);
  draw(second);
  draw(second);
  EXPECT_FALSE(ink().outside(0, second.get_position_y(), second.get_text_width(), second.get_text_height()));

  // A changed text is drawn once (compiled) and then another text follows:
  // the region painted back is the changed text's, not the one before it.
  first.set_text("Short");
  draw(first);
  first.set_text("A much longer first text");
  draw(first);
  draw(second);
  EXPECT_FALSE(ink().outside(0, second.get_position_y(), second.get_text_width(), second.get_text_height()));
  // The check above would also pass on a blank texture.
  EXPECT_TRUE(ink().any());
}

TEST_F(TextMediaTest, TheSharedTextureKeepsTheFirstRenderSize) {
  zvr_cachedtext& first = make_text("one");
  const uint32_t texture = zvr_cachedtext::shared_texture();
  use_render_size(640, 240);
  zvr_cachedtext& second = make_text("two");
  int w = 0, h = 0;
  zvr_cachedtext::get_shared_size(w, h);
  // The second text sees 640 x 240 as its own size, but it shares the 320 x 120 texture made for
  // the first. The size of a medium is therefore not the size of the texture.
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 120);
  EXPECT_EQ(zvr_cachedtext::shared_texture(), texture);
  EXPECT_EQ(first.width, 320u);
  EXPECT_EQ(second.width, 640u);
  EXPECT_EQ(second.height, 240u);
}

TEST_F(TextMediaTest, SettextOverOsc) {
  zvr_cachedtext& text = make_text("before");
  struct t_case {
    const char* why;
    std::function<void(osc::OutboundPacketStream&)> arguments;
    bool result;
    const char* text_after;
  };
  // A message without arguments counts as handled and changes nothing. False means that the
  // command or the type of its argument did not fit, and the text stays. Only the last row sets a
  // text, with ";" turned into a new line.
  const t_case cases[] = {
      {"no arguments", [](osc::OutboundPacketStream&) {}, true, "before"},
      {"settext and a number", [](osc::OutboundPacketStream& p) { p << "settext" << 5; }, false, "before"},
      {"another command", [](osc::OutboundPacketStream& p) { p << "gettext" << "x"; }, false, "before"},
      {"a number first", [](osc::OutboundPacketStream& p) { p << 3.0f; }, false, "before"},
      {"settext and a string", [](osc::OutboundPacketStream& p) { p << "settext" << "A;B"; }, true, "A\nB"},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.why);
    // The message reads straight from these bytes, so the packet has to stay alive for as long as
    // the message is used.
    const std::vector<char> packet = osc_packet(c.arguments);
    const osc::ReceivedMessage message(osc::ReceivedPacket(packet.data(), static_cast<osc::osc_bundle_element_size_t>(packet.size())));
    EXPECT_EQ(text.receive_command(message), c.result);
    EXPECT_EQ(text.get_text(), c.text_after);
  }

  // The caller's address takes the first argument.
  const std::vector<char> with_caller = osc_packet([](osc::OutboundPacketStream& p) { p << "/me" << "settext" << "hi"; });
  const osc::ReceivedMessage addressed(osc::ReceivedPacket(with_caller.data(), static_cast<osc::osc_bundle_element_size_t>(with_caller.size())));
  EXPECT_TRUE(text.receive_command(addressed, "/me"));
  EXPECT_EQ(text.get_text(), "hi");

  // An argument of the wrong type returns false, but a missing one throws, so callers have to be
  // ready for both. The text is unchanged either way.
  const std::vector<char> bare = osc_packet([](osc::OutboundPacketStream& p) { p << "settext"; });
  const osc::ReceivedMessage missing(osc::ReceivedPacket(bare.data(), static_cast<osc::osc_bundle_element_size_t>(bare.size())));
  EXPECT_THROW(text.receive_command(missing), osc::MissingArgumentException);
  EXPECT_EQ(text.get_text(), "hi");
}

TEST_F(TextMediaTest, TheEditDialogAnswers) {
  zvr_cachedtext& text = make_text("on show");
  // Just the translated "New text" opens the dialog; here another string returns the current text
  // without asking or storing anything.
  EXPECT_EQ(text.edit_text("something else"), "on show");
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u);

  zvr_modal_answers::queue_result(wxID_OK);
  // One answer takes two entries: the button, and the string that stands for what was typed.
  zvr_modal_answers::queue_file("new;words");
  EXPECT_EQ(text.edit_text(_("New text")), "new\nwords");
  EXPECT_EQ(text.get_text(), "new\nwords");

  // A double click that is cancelled leaves the text on show as it was.
  zvr_modal_answers::queue_result(wxID_CANCEL);
  text.mouse_event(0.5f, 0.5f, 2);
  // An empty queue shows that the double click did ask, which the unchanged text alone would not.
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u);
  EXPECT_EQ(text.get_text(), "new\nwords");
  zvr_modal_answers::queue_result(wxID_CANCEL);
  // Cancelling returns this marker and not the old text, so a caller must compare before using the
  // result as a text.
  EXPECT_EQ(text.edit_text(_("New text")), "(zvr_no_text)");
  EXPECT_EQ(text.get_text(), "new\nwords");

  // Other kinds of mouse event do not ask.
  text.mouse_event(0.5f, 0.5f, 1);
  EXPECT_EQ(text.get_text(), "new\nwords");
}

// The real entry, answered from inside its own modal loop.
TEST_F(TextMediaTest, TheTextEntryDialogTakesTheTypedText) {
  zvr_cachedtext& text = make_text("old");
  bool seen = false;
  // edit_text blocks until the dialog closes, so the answer is queued first and runs once the
  // dialog's own event loop handles pending calls. No answers are queued in this test, which is
  // why the real dialog opens. Capturing a local by reference works because the call below returns
  // only after the lambda has run.
  wxTheApp->CallAfter([&seen] {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<wxTextEntryDialog*>(window);
      // The list holds the other top-level windows too; those are passed over.
      if (!dialog || !dialog->IsModal()) continue;
      seen = dialog->GetValue() == "old" && dialog->GetTitle() == _("New Text");
      dialog->SetValue("typed;in");
      dialog->EndModal(wxID_OK);
    }
  });
  EXPECT_EQ(text.edit_text(_("New text")), "typed\nin");
  EXPECT_TRUE(seen) << "the dialog opened with the current text";
  EXPECT_FALSE(zvr_modal_ui_open.load());
}

// The media factory's side: names, "New text" and reopening a saved text.
class TextMediaFactoryTest : public TextMediaTest {
 protected:
  void SetUp() override {
    TextMediaTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    install_text_kind([this](int& w, int& h) {
      w = render_w_;
      h = render_h_;
    });
    make_cache();
  }
  void TearDown() override {
    if (win_) win_->make_current();
    // The cache owns the media opened through it, so it goes while the context is current and
    // before the base class releases the shared texture.
    cache_.reset();
    TextMediaTest::TearDown();
  }
  // Null if no medium was opened and also if it is of another kind. The pointer belongs to the
  // cache and dangles after cache_.reset().
  zvr_cachedtext* open(const wxString& name) { return dynamic_cast<zvr_cachedtext*>(cache_->get_media(name)); }
};

TEST_F(TextMediaFactoryTest, NewTextAsksAndNamesTheMedium) {
  zvr_modal_answers::queue_result(wxID_OK);
  zvr_modal_answers::queue_file("Hello");
  zvr_cachedtext* hello = open(_("New text"));
  ASSERT_NE(hello, nullptr);
  EXPECT_EQ(hello->get_text(), "Hello");
  const wxString name = hello->filename.GetFullPath();
  EXPECT_TRUE(name.StartsWith("(zvr_text)Hello")) << name;
  // "(zvr_text)" has 10 characters and "Hello" 5, so what follows from index 15 on is the number
  // that keeps names apart.
  EXPECT_TRUE(name.Mid(15).IsNumber()) << name;

  zvr_modal_answers::queue_result(wxID_CANCEL);
  EXPECT_EQ(open(_("New text")), nullptr);

  // A slash in the text must not make a file name without the prefix.
  zvr_modal_answers::queue_result(wxID_OK);
  zvr_modal_answers::queue_file("AC/DC");
  zvr_cachedtext* slashed = open(_("New text"));
  ASSERT_NE(slashed, nullptr);
  // With the slash kept, wxFileName would read the part before it as a directory, and GetName()
  // would return only what follows. The text itself keeps its slash.
  EXPECT_TRUE(slashed->filename.GetName().StartsWith("(zvr_text)AC_DC")) << slashed->filename.GetFullPath();
  EXPECT_EQ(slashed->get_text(), "AC/DC");
}

TEST_F(TextMediaFactoryTest, ASavedTextReopensUnderItsNameWithItsText) {
  // Starts the numbers at 0, so that the full names below can be compared.
  zvr_cachedtext::restart_name_counter();
  zvr_modal_answers::queue_result(wxID_OK);
  zvr_modal_answers::queue_file("Line one;Line two");
  zvr_cachedtext* made = open(_("New text"));
  ASSERT_NE(made, nullptr);
  const wxString saved_name = made->filename.GetFullPath();
  EXPECT_EQ(saved_name, "(zvr_text)Line one\nLine two0");
  TiXmlElement media("media");
  made->save_xml(&media);

  // A new run: a fresh cache opens the saved name and loads the saved element.
  cache_.reset();
  // The counter outlives the cache, so a new run has to reset it as well. From here on the pointer
  // made is dangling; the XML element has its own copy of the text.
  zvr_cachedtext::restart_name_counter();
  make_cache();
  // No answer is queued: a saved name opens without a dialog, and its text arrives with load_xml.
  zvr_cachedtext* reopened = open(saved_name);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->filename.GetFullPath(), saved_name);
  reopened->load_xml(&media, nullptr);
  EXPECT_EQ(reopened->get_text(), "Line one\nLine two");
  draw(*reopened);
  EXPECT_TRUE(ink().any());

  // The same text made again in this run gets a name of its own, or saving
  // the show would write two clips that reopen as one medium.
  zvr_modal_answers::queue_result(wxID_OK);
  zvr_modal_answers::queue_file("Line one;Line two");
  zvr_cachedtext* again = open(_("New text"));
  ASSERT_NE(again, nullptr);
  // The counter was reset, but the reopened text already holds the name ending in 0, so the next
  // free number is taken.
  EXPECT_EQ(again->filename.GetFullPath(), "(zvr_text)Line one\nLine two1");

  // And a show that names a text already made in this run gets another name too.
  zvr_modal_answers::queue_result(wxID_OK);
  zvr_modal_answers::queue_file("Solo");
  zvr_cachedtext* solo = open(_("New text"));
  ASSERT_NE(solo, nullptr);
  const wxString solo_name = solo->filename.GetFullPath();
  // Unlike the reopened text above, this name belongs to a medium made in this run, so the cache
  // returns a second medium and not the existing one.
  zvr_cachedtext* from_show = open(solo_name);
  ASSERT_NE(from_show, nullptr);
  EXPECT_NE(from_show, solo);
  EXPECT_NE(from_show->filename.GetFullPath(), solo_name);
}

}  // namespace
