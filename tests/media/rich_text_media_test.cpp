// Rich-text media: pictures, show round trips, names, commands, fonts and
// the lifetime of their windows, all under the real display.
#include "rich_text_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <oscpack/osc/OscOutboundPacketStream.h>
#include <oscpack/osc/OscReceivedElements.h>
#include <tinyxml.h>
#include <wx/fontenum.h>
#include <wx/frame.h>
#include <wx/richtext/richtextctrl.h>

#include "core/modal_answers.h"
#include "crafted_picture.h"
#include "log_capture.h"
#include "media/rich_text_editor.h"

namespace {

using namespace zvr_rttest;

// A face every Linux machine with fontconfig has, or the first one there is.
wxString present_face() {
  const wxArrayString faces = wxFontEnumerator::GetFacenames();
  for (const wxString& f : faces)
    if (f == "DejaVu Sans") return f;
  return faces.empty() ? wxString() : faces[0];
}

class RichTextMediaTest : public rich_text_test {};

TEST_F(RichTextMediaTest, NewMediumWithoutDocumentIsABackgroundPictureFourHundredWide) {
  zvr_cachedrichtext* medium = make_hidden();
  ASSERT_NE(medium, nullptr);
  EXPECT_EQ(medium->get_type(), 9);
  EXPECT_EQ(medium->width, 400u);
  EXPECT_GE(medium->height, 1u);
  EXPECT_EQ(medium->frame_count, 1u);
  EXPECT_FLOAT_EQ(medium->frame_time.load(), 1000.0f);
  EXPECT_EQ(medium->get_display_name(), "Rich Text");
  // The renderer window is gone once the picture is drawn, and the hidden
  // editor never became visible.
  EXPECT_FALSE(medium->has_renderer());
  zvr_test::pump_events(30);
  EXPECT_EQ(renderer_windows(), 0);
  ASSERT_NE(medium->get_editor(), nullptr);
  EXPECT_FALSE(medium->get_editor()->IsShown());

  const std::vector<uint8_t> shown = picture(*medium);
  EXPECT_FALSE(medium->has_pending_pixels());
  ASSERT_FALSE(shown.empty());
  for (std::size_t i = 0; i < shown.size(); ++i) ASSERT_EQ(shown[i], 255) << "byte " << i;
}

TEST_F(RichTextMediaTest, ShowRoundTripKeepsWidthBackgroundAndTextAndRecomputesTheSameHeight) {
  zvr_cachedrichtext* medium = make_hidden();
  ASSERT_NE(medium, nullptr);
  // Not a multiple of 4, and a background below full opacity.
  medium->set_render_width(401);
  medium->set_background(wxColour(10, 200, 30, 128));
  medium->set_rich_text(document({"Hello rich text", "second line"}));
  const int32_t height = medium->get_render_height();

  TiXmlElement media("media");
  medium->save_xml(&media);
  const TiXmlElement* saved = media.FirstChildElement("MediaRichText");
  ASSERT_NE(saved, nullptr);
  EXPECT_STREQ(saved->Attribute("RenderWidth"), "401");
  const wxString saved_name = medium->filename.GetFullPath();

  // The next run: a fresh cache, the clip asks for the saved name and loads its element.
  win_->make_current();
  cache_.reset();
  zvr_test::pump_events(20);
  make_cache();
  auto* loaded = dynamic_cast<zvr_cachedrichtext*>(cache_->get_media(saved_name));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->filename.GetFullPath(), saved_name);
  loaded->load_xml(&media, nullptr);
  EXPECT_EQ(loaded->get_render_width(), 401);
  EXPECT_EQ(loaded->get_render_height(), height);
  EXPECT_EQ(loaded->get_background(), wxColour(10, 200, 30, 128));
  EXPECT_EQ(loaded->get_background().Alpha(), 128);
  EXPECT_EQ(loaded->get_rich_text(), from_bytes(saved->Attribute("Text")));
  EXPECT_NE(loaded->get_rich_text().Find("Hello rich text"), wxNOT_FOUND);
  EXPECT_FALSE(loaded->has_renderer());
}

TEST_F(RichTextMediaTest, OddWidthPictureUploadsUprightAndUnsheared) {
  zvr_cachedrichtext* medium = make_hidden();
  ASSERT_NE(medium, nullptr);
  medium->set_render_width(401);
  medium->set_rich_text(document({"Top line", "", "", "", "", ""}));
  ASSERT_TRUE(medium->has_pending_pixels());
  const std::vector<uint8_t> pending = medium->get_pending_pixels();
  const int w = medium->get_render_width();
  const int h = medium->get_render_height();
  ASSERT_EQ(pending.size(), static_cast<std::size_t>(w) * h * 3);

  // The rows reach the texture as they are: a 4-byte row alignment would shear them.
  const std::vector<uint8_t> shown = picture(*medium);
  EXPECT_TRUE(shown == pending);

  // Bottom row first: the text of the first line lies in the upper rows.
  int lowest_dark_row = h;
  int highest_dark_row = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &shown[(static_cast<std::size_t>(y) * w + x) * 3];
      if (p[0] + p[1] + p[2] < 3 * 128) {
        lowest_dark_row = std::min(lowest_dark_row, y);
        highest_dark_row = std::max(highest_dark_row, y);
      }
    }
  ASSERT_GE(highest_dark_row, 0) << "no text drawn";
  EXPECT_GT(lowest_dark_row, h / 2);
}

TEST_F(RichTextMediaTest, TheDocumentLaysOutAtTheRenderWidth) {
  zvr_cachedrichtext* medium = make_hidden();
  ASSERT_NE(medium, nullptr);
  wxString line;
  for (int i = 0; i < 40; ++i) line += "word ";
  const auto columns_used = [&](int32_t render_width) {
    medium->set_render_width(render_width);
    medium->set_rich_text(document({line}));
    const std::vector<uint8_t> shown = picture(*medium);
    const int w = static_cast<int>(medium->width);
    int rightmost = -1;
    for (std::size_t i = 0; i + 2 < shown.size(); i += 3)
      if (shown[i] + shown[i + 1] + shown[i + 2] < 3 * 128)
        rightmost = std::max(rightmost, static_cast<int>((i / 3) % static_cast<std::size_t>(w)));
    return std::make_pair(rightmost, medium->get_render_height());
  };
  const auto narrow = columns_used(300);
  const auto wide = columns_used(1000);
  // Wider: the lines run on past the narrow width, and fewer of them are needed.
  EXPECT_LT(narrow.first, 300);
  EXPECT_GT(wide.first, 700);
  EXPECT_LT(wide.second, narrow.second);
}

TEST_F(RichTextMediaTest, SettextReplacesTheDocumentOnlyWithAString) {
  zvr_cachedrichtext* medium = make_hidden();
  ASSERT_NE(medium, nullptr);
  const std::vector<uint8_t> empty_picture = picture(*medium);
  const std::string new_document = to_bytes(document({"Sent by OSC"}));

  char buffer[8192];
  const auto message_of = [&buffer](const std::function<void(osc::OutboundPacketStream&)>& fill) {
    osc::OutboundPacketStream out(buffer, sizeof buffer);
    out << osc::BeginMessage("/zvr/clip/1/media");
    fill(out);
    out << osc::EndMessage;
    return std::make_unique<osc::ReceivedMessage>(osc::ReceivedPacket(out.Data(), out.Size()));
  };

  EXPECT_TRUE(medium->receive_command(*message_of([](osc::OutboundPacketStream&) {})));
  EXPECT_FALSE(medium->receive_command(*message_of([](osc::OutboundPacketStream& o) { o << "settext" << 42; })));
  EXPECT_FALSE(medium->receive_command(*message_of([](osc::OutboundPacketStream& o) { o << "settext"; })));
  EXPECT_FALSE(medium->receive_command(*message_of([](osc::OutboundPacketStream& o) { o << "other" << "x"; })));
  EXPECT_TRUE(medium->get_rich_text().empty());
  EXPECT_FALSE(medium->has_pending_pixels());

  // With an address the first argument is the address's.
  EXPECT_TRUE(medium->receive_command(
      *message_of([&](osc::OutboundPacketStream& o) { o << "media" << "settext" << new_document.c_str(); }),
      "media"));
  EXPECT_EQ(medium->get_rich_text(), from_bytes(new_document));
  const std::vector<uint8_t> changed = picture(*medium);
  EXPECT_EQ(dark_pixels(empty_picture), 0u);
  EXPECT_GT(dark_pixels(changed), 0u);

  // No rich-text XML: taken, drawn as what loads of it, and no dialog of the toolkit's.
  zvr_test::log_capture log;
  EXPECT_TRUE(medium->receive_command(*message_of([](osc::OutboundPacketStream& o) { o << "settext" << "<oops"; })));
  EXPECT_EQ(medium->get_rich_text(), "<oops");
  EXPECT_FALSE(medium->has_renderer());
  for (const zvr_test::log_record& r : log.records()) EXPECT_GT(r.level, wxLOG_Error) << r.text;
}

TEST_F(RichTextMediaTest, MissingFontsAreListedOnceAndOnlyThenAsked) {
  const wxString face = present_face();
  ASSERT_FALSE(face.empty());
  const wxString missing_doc = document({"a", "b", "c"}, *wxBLACK, "NoSuchFace Zq");
  EXPECT_EQ(zvr_cachedrichtext::collect_font_faces(to_bytes(missing_doc)), std::set<wxString>{"NoSuchFace Zq"});
  EXPECT_EQ(zvr_cachedrichtext::missing_font_faces(missing_doc), std::set<wxString>{"NoSuchFace Zq"});
  EXPECT_EQ(zvr_cachedrichtext::missing_fonts_message({"A Face", "B Face"}),
            "ME004 Fonts for Rich Text missing\n\nA Face\nB Face");
  EXPECT_TRUE(zvr_cachedrichtext::missing_font_faces(document({"a"}, *wxBLACK, face)).empty());

  zvr_cachedrichtext* medium = make_hidden();
  ASSERT_NE(medium, nullptr);
  const auto load = [medium](const wxString& doc) {
    TiXmlElement media("media");
    TiXmlElement element("MediaRichText");
    element.SetAttribute("Text", to_bytes(doc));
    media.InsertEndChild(element);
    medium->load_xml(&media, nullptr);
  };
  zvr_modal_answers::clear();
  zvr_modal_answers::queue_result(wxID_OK);
  load(document({"fine"}, *wxBLACK, face));
  EXPECT_EQ(zvr_modal_answers::pending_results(), 1u) << "a box for fonts that exist";
  load(missing_doc);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << "no box for a missing face";
  zvr_modal_answers::clear();
  // Loaded and drawn with a substitute all the same.
  EXPECT_EQ(medium->get_rich_text(), missing_doc);
  EXPECT_GT(dark_pixels(picture(*medium)), 0u);
}

TEST_F(RichTextMediaTest, NewNamesCountMediaAndSkipEveryNameOfTheCache) {
  zvr_cachedrichtext* first = make_hidden();
  ASSERT_NE(first, nullptr);
  // The name is the run's first number plus its created count, this medium included.
  const long long counted = zvr_cachedrichtext::run_first_number() + zvr_cachedrichtext::created_count();
  EXPECT_EQ(first->filename.GetFullPath(), "(zvr_richtext)" + wxString::Format("%lld", counted));
  // A later run's numbers start past this run's.
  EXPECT_GT(zvr_cachedrichtext::run_first_number(), 1700000000000LL);

  // A show brought a medium numbered further ahead.
  const long long ahead = counted + 40;
  const wxString loaded_name = "(zvr_richtext)" + wxString::Format("%lld", ahead);
  zvr_cached_media* loaded = cache_->get_media(loaded_name);
  ASSERT_NE(loaded, nullptr);

  zvr_cachedrichtext* fresh = make_hidden();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->filename.GetFullPath(), "(zvr_richtext)" + wxString::Format("%lld", ahead + 1));
  // The loaded medium keeps its place in the cache.
  EXPECT_EQ(zvr_globalmediacache::media_map()[loaded_name], loaded);
  EXPECT_NE(fresh, loaded);
}

TEST_F(RichTextMediaTest, FileNamedMediaGetAPrefixedNameThatReopensAsRichText) {
  zvr_cached_media* medium = cache_->get_media(path("titles.zvrrichtext"));
  ASSERT_NE(medium, nullptr);
  const wxString name = medium->filename.GetFullPath();
  EXPECT_TRUE(name.StartsWith("(zvr_richtext)titles.zvrrichtext")) << name;
  // The name a show saves opens a rich-text medium again.
  zvr_cached_media* again = cache_->get_media(name);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->get_type(), 9);
  EXPECT_NE(again, medium);
  // Another file of the same name gets a name of its own.
  zvr_cached_media* other = cache_->get_media(path("elsewhere/titles.zvrrichtext"));
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other->filename.GetFullPath(), name);
}

TEST_F(RichTextMediaTest, EditReusesOneEditorAndIgnoresOtherModes) {
  zvr_cachedrichtext* medium = make_hidden();
  ASSERT_NE(medium, nullptr);
  zvr_dialog_richtexteditor* editor = medium->get_editor();
  ASSERT_NE(editor, nullptr);
  const wxString name = medium->edit("Something else");
  EXPECT_EQ(medium->get_editor(), editor);

  const wxString shown_name = medium->edit(_("Edit Richtext"));
  EXPECT_EQ(medium->get_editor(), editor);
  EXPECT_TRUE(editor->IsShown());
  EXPECT_TRUE(shown_name.StartsWith("(zvr_richtext)"));
  EXPECT_EQ(medium->edit("Something else"), shown_name);
  EXPECT_EQ(editor->get_medium(), medium);
}

TEST_F(RichTextMediaTest, WindowsGoWithTheMediumAndAWindowGoneFirstIsNotDestroyedAgain) {
  zvr_cachedrichtext* medium = make_hidden();
  ASSERT_NE(medium, nullptr);
  wxWindow* editor = medium->get_editor();
  medium->edit(_("Edit Richtext"));
  destroy(medium);
  zvr_test::pump_events(30);
  EXPECT_FALSE(window_exists(editor));

  // The editor's parent goes first and takes the editor with it.
  auto* parent = new wxFrame(nullptr, wxID_ANY, "parent");
  wxTheApp->SetTopWindow(parent);
  zvr_cachedrichtext* second = make_hidden();
  wxTheApp->SetTopWindow(win_->frame());
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->get_editor()->GetParent(), parent);
  delete parent;
  EXPECT_EQ(second->get_editor(), nullptr);
  destroy(second);  // must not touch the destroyed window
  zvr_test::pump_events(30);
}

TEST_F(RichTextMediaTest, CloneCopiesTheDocumentWithAHiddenEditorOfItsOwn) {
  zvr_cachedrichtext* medium = make_hidden();
  ASSERT_NE(medium, nullptr);
  medium->set_render_width(300);
  medium->set_background(wxColour(0, 0, 80, 200));
  medium->set_rich_text(document({"cloned"}));
  auto* copy = dynamic_cast<zvr_cachedrichtext*>(medium->clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, medium);
  EXPECT_TRUE(copy->clone_on_launch());
  EXPECT_EQ(copy->get_rich_text(), medium->get_rich_text());
  EXPECT_EQ(copy->get_render_width(), 300);
  EXPECT_EQ(copy->get_render_height(), medium->get_render_height());
  EXPECT_EQ(copy->get_background(), wxColour(0, 0, 80, 200));
  ASSERT_NE(copy->get_editor(), nullptr);
  EXPECT_NE(copy->get_editor(), medium->get_editor());
  EXPECT_FALSE(copy->get_editor()->IsShown());
  EXPECT_NE(copy->filename.GetFullPath(), medium->filename.GetFullPath());
}

TEST_F(RichTextMediaTest, UnusableStoredValuesLoadWithoutHarm) {
  zvr_cachedrichtext* medium = make_hidden();
  ASSERT_NE(medium, nullptr);
  zvr_test::log_capture log;
  struct row {
    const char* width;
    const char* background;
    int32_t expected_width;
    wxColour expected_background;
  };
  const row rows[] = {
      {"abc", "not a colour", 1, wxColour(255, 255, 255, 255)},  // no number: 0, drawn one column wide
      {"-20", "rgba(1, 2, 3, 0.5)", 1, wxColour(1, 2, 3, 128)},
      {"100000000", "black", 0, wxColour(0, 0, 0, 255)},  // above the texture limit: clamped
  };
  for (const row& r : rows) {
    TiXmlElement media("media");
    TiXmlElement element("MediaRichText");
    element.SetAttribute("RenderWidth", r.width);
    element.SetAttribute("Background", r.background);
    element.SetAttribute("Text", to_bytes(document({"x"})));
    media.InsertEndChild(element);
    medium->load_xml(&media, nullptr);
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    EXPECT_EQ(medium->get_render_width(), r.expected_width ? r.expected_width : limit) << r.width;
    EXPECT_EQ(medium->get_background(), r.expected_background) << r.background;
    EXPECT_EQ(medium->width, static_cast<uint32_t>(medium->get_render_width()));
  }
  EXPECT_TRUE(log.contains("ME003: Richtext: the resulting rendered text is too large for this system."));
}

TEST_F(RichTextMediaTest, TextureCoordinatesShowThePicturePixelForPixel) {
  zvr_cachedrichtext* medium = make_hidden();
  ASSERT_NE(medium, nullptr);
  const float w = static_cast<float>(medium->width);
  const float h = static_cast<float>(medium->height);
  const std::pair<double, double> c = medium->get_texcoords(1.0f, 0.5f);
  EXPECT_DOUBLE_EQ(c.first, static_cast<double>(0.5f * (k_output_width + w * 1.0f) / k_output_width));
  EXPECT_DOUBLE_EQ(c.second, static_cast<double>(0.5f * (k_output_height + h * 0.5f) / k_output_height));
}

}  // namespace

namespace {

// A one-paragraph document whose paragraph carries `attributes`, or whose
// paragraph holds a PNG picture (hex bytes) with `attributes`.
wxString raw_document(const std::string& attributes, const std::string& picture_hex = std::string()) {
  std::string body = picture_hex.empty()
                         ? "<paragraph " + attributes + "><text>Big</text></paragraph>"
                         : "<paragraph><image imagetype=\"15\" " + attributes + "><data>" + picture_hex +
                               "</data></image></paragraph>";
  return from_bytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?><richtext version=\"1.0.0.0\" "
                    "xmlns=\"http://www.wxwidgets.org\"><paragraphlayout>" +
                    body + "</paragraphlayout></richtext>");
}

// `count` paragraphs, each of `runs` text runs of `text`, written out
// directly: the toolkit would take minutes to make the large ones.
wxString paragraphs_document(std::size_t count, const std::string& text, std::size_t runs = 1) {
  std::string paragraph = "<paragraph>";
  for (std::size_t r = 0; r < runs; ++r) paragraph += "<text fontpointsize=\"12\">" + text + "</text>";
  paragraph += "</paragraph>";
  std::string body;
  body.reserve(paragraph.size() * count);
  for (std::size_t p = 0; p < count; ++p) body += paragraph;
  return from_bytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?><richtext version=\"1.0.0.0\" "
                    "xmlns=\"http://www.wxwidgets.org\"><paragraphlayout>" +
                    body + "</paragraphlayout></richtext>");
}

std::string hex_of(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

}  // namespace

// Fonts taller than the output, pictures or a laid-out text taller than four
// output screens are refused before they are drawn: the medium keeps the
// document and the picture it shows. The render size here is 320 x 240.
TEST_F(RichTextMediaTest, DocumentsPastWhatTheRenderSizeShowsAreRefused) {
  zvr_cachedrichtext* medium = make_hidden();
  ASSERT_NE(medium, nullptr);
  const wxString shown = document({"fine"});
  medium->set_rich_text(shown);
  const int32_t height = medium->get_render_height();
  const std::vector<uint8_t> picture_before = picture(*medium);
  ASSERT_GT(dark_pixels(picture_before), 0u);

  std::vector<wxString> many_lines(80, "line");
  struct row {
    const char* what;
    wxString document;
    const char* message;
  };
  const row rows[] = {
      {"30000 points", raw_document("fontpointsize=\"30000\""),
       "ME017: Rich text refused: a font size of 30000 points ("},
      {"a pixel size past the height", raw_document("fontpixelsize=\"241\""),
       "ME017: Rich text refused: a font size of 241 pixels is taller than the render size of 320 x 240 shows"},
      {"more lines than four screens", document(many_lines),
       "ME017: Rich text refused: the laid-out text is 400 x "},
      {"a 70-byte picture claiming 60000 x 60000", raw_document("", hex_of(zvr_test::crafted_png(60000, 60000))),
       "ME017: Rich text refused: a picture of 60000 x 60000 pixels is larger than 4 screens of the render size of "
       "320 x 240"},
      // 4098: a valid dimension in pixels.
      {"a small picture stretched past four screens",
       raw_document("height=\"5000,4098\"", hex_of(zvr_test::crafted_png(4, 4))),
       "ME017: Rich text refused: the laid-out text is "},
      // Judged on the document's bytes: the toolkit took minutes to read and lay these out.
      {"100,000 paragraphs", paragraphs_document(100000, "x"),
       "ME017: Rich text refused: the text has more than 240 paragraphs, more lines than 4 screens of the render "
       "size of 320 x 240 show"},
      {"one line of 70,000 characters", paragraphs_document(1, std::string(70000, 'x')),
       "ME017: Rich text refused: the text holds more than 65536 characters"},
      {"one line of 35,000 two-byte letters and references", paragraphs_document(1, std::string(35000, 'x') + [] {
         std::string more;
         for (int i = 0; i < 17500; ++i) more += "\xC3\xA9&amp;";
         return more;
       }()),
       "ME017: Rich text refused: the text holds more than 65536 characters"},
      {"a paragraph of 70,000 styled runs", paragraphs_document(1, "x", 70000),
       "ME017: Rich text refused: the text holds more than 65536 styled runs"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    zvr_test::log_capture log;
    medium->set_rich_text(r.document);
    EXPECT_TRUE(log.contains(r.message));
    EXPECT_EQ(medium->get_rich_text(), shown) << "the document shown stays";
    EXPECT_EQ(medium->get_render_height(), height);
    zvr_test::pump_events(30);
    EXPECT_EQ(renderer_windows(), 0);
    EXPECT_EQ(picture(*medium), picture_before);
  }
  // Within the bounds a document still replaces the shown one.
  zvr_test::log_capture log;
  medium->set_rich_text(raw_document("fontpixelsize=\"200\""));
  EXPECT_FALSE(log.contains("ME017"));
  EXPECT_NE(medium->get_rich_text(), shown);
  // As many paragraphs as the picture has lines, and as many characters as a text may hold.
  for (const wxString& within : {paragraphs_document(240, "&#233;"), paragraphs_document(1, std::string(65536, 'x'))}) {
    medium->set_rich_text(within);
    EXPECT_FALSE(log.contains("ME017: Rich text refused: the text"));
  }
}
