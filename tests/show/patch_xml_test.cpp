// The patch element: attributes written and read, the PreviewPic JPEG with
// the channel order set files have always had, pictures of other sizes and
// kinds, damaged previews and a preview that cannot be made.
#include <GL/glew.h>
#include <tinyxml.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <wx/base64.h>

#include "log_capture.h"
#include "media/globalmediacache.h"
#include "patch_fixture.h"
// Last: it defines _WINDOWS_, which the toolkit headers take for a Windows build.
#include <FreeImage.h>

namespace zvr_stest {
namespace {

// A picture file in memory, as Base64.
std::string encoded(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format) {
  // Takes ownership of the bitmap: it is unloaded before the return, so a caller can pass a
  // freshly made one straight in and must not touch it afterwards.
  FIMEMORY* stream = FreeImage_OpenMemory();
  EXPECT_TRUE(FreeImage_SaveToMemory(format, bitmap, stream, 0));
  BYTE* data = nullptr;
  DWORD length = 0;
  // The pointer handed out belongs to the stream's own buffer, so the Base64 text has to be made
  // before the stream is closed.
  FreeImage_AcquireMemory(stream, &data, &length);
  const std::string text = wxBase64Encode(data, length).ToStdString();
  FreeImage_CloseMemory(stream);
  FreeImage_Unload(bitmap);
  return text;
}

// Prints the whole document through TinyXML's visitor, so two saves can be compared in one step,
// including attribute order and child order.
std::string set_document_text(const TiXmlDocument& doc) {
  TiXmlPrinter printer;
  doc.Accept(&printer);
  return printer.CStr();
}

// The names come in document order, so comparing the vector checks where an attribute stands as
// well as that it is there.
std::vector<std::string> attribute_names(const TiXmlElement& e) {
  std::vector<std::string> names;
  for (const TiXmlAttribute* a = e.FirstAttribute(); a; a = a->Next()) names.push_back(a->Name());
  return names;
}

// Helpers for both directions: a save goes into a document from set_document and is looked up with
// saved, while a load starts from XML text passed to load.
class patch_xml_test : public patch_fixture {
 protected:
  static TiXmlDocument set_document() {
    TiXmlDocument doc;
    doc.InsertEndChild(TiXmlElement("ZorvanderSet_V2_0"));
    return doc;
  }
  // The patch element as the set document holds it after a save.
  static const TiXmlElement* saved(const TiXmlDocument& doc, int n = 0) {
    // The result points into the document and lives only as long as it does. The root element must
    // exist; n counts patches from zero, and null comes back when there are too few.
    const TiXmlElement* e = doc.FirstChildElement("ZorvanderSet_V2_0")->FirstChildElement("ZorvanderPatch_V2_0");
    for (int i = 0; e && i < n; ++i) e = e->NextSiblingElement("ZorvanderPatch_V2_0");
    return e;
  }
  // The patch must have a Track. A missing PreviewPic and one without a data attribute both give
  // an empty string, so callers cannot tell them apart here.
  static std::string preview_data(const TiXmlElement& patch) {
    const TiXmlElement* pic = patch.FirstChildElement("Track")->FirstChildElement("PreviewPic");
    return pic && pic->Attribute("data") ? pic->Attribute("data") : "";
  }
  // A patch element with the given attributes and a preview of the given Base64 data.
  static std::string element_with(const std::string& attributes, const std::string& data) {
    // Both strings are pasted in unescaped. Base64 uses no character that XML would need escaped,
    // but attribute text has to be well formed as passed.
    return "<ZorvanderPatch_V2_0 " + attributes + "><Track><PreviewPic data=\"" + data +
           "\"/></Track></ZorvanderPatch_V2_0>";
  }
  // The parsed document is gone when this returns, so whatever a later save_xml writes must come
  // from the patch itself. A parse error ends just this helper, not the calling test.
  void load(zvr_patch& p, const std::string& xml) {
    TiXmlDocument doc;
    doc.Parse(xml.c_str());
    ASSERT_FALSE(doc.Error()) << xml;
    p.load_xml(doc.RootElement());
  }
};

TEST_F(patch_xml_test, saving_adds_the_preview_to_the_first_track_once) {
  // Two tracks, the first with children already, so that both the choice of track and the place
  // behind its existing children can be checked.
  zvr_patch& p = patch_of(
      "<ZorvanderPatch_V2_0><Track><Clip/><Layer/></Track><Track><Layer/></Track></ZorvanderPatch_V2_0>");
  p.set_title_text("Intro");
  paint_preview(p.preview_texture);
  TiXmlDocument doc = set_document();
  ASSERT_TRUE(p.save_xml(doc));

  const TiXmlElement* e = saved(doc);
  ASSERT_TRUE(e);
  EXPECT_EQ(attribute_names(*e),
            (std::vector<std::string>{"fade_in_mode", "fade_in_time", "load_patch_indexed", "keep_running", "title"}));
  EXPECT_STREQ(e->Attribute("title"), "Intro");
  const TiXmlElement* first = e->FirstChildElement("Track");
  // LastChild may be text or a comment, for which ToElement gives null.
  ASSERT_TRUE(first->LastChild() && first->LastChild()->ToElement());
  EXPECT_EQ(first->LastChild()->ValueStr(), "PreviewPic") << "the last child of the first Track";
  EXPECT_FALSE(first->NextSiblingElement("Track")->FirstChildElement("PreviewPic"));
  const std::string data = preview_data(*e);
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(data.find_first_of("\r\n"), std::string::npos) << "no line breaks";

  // The preview is encoded once: a changed texture does not reach the element.
  paint_preview(p.preview_texture, upper, upper, lower_left);
  TiXmlDocument again = set_document();
  // Saving into a fresh document keeps the two results apart. Equal text also shows that the
  // second save added no second PreviewPic.
  ASSERT_TRUE(p.save_xml(again));
  EXPECT_EQ(preview_data(*saved(again)), data);
  EXPECT_EQ(set_document_text(again), set_document_text(doc));

  // With no root element there is nothing to hang the patch on: save_xml returns false and leaves
  // the document empty.
  TiXmlDocument no_root;
  EXPECT_FALSE(p.save_xml(no_root));
  EXPECT_FALSE(no_root.FirstChild());
}

TEST_F(patch_xml_test, keep_running_is_written_from_the_toggle) {
  // The toggle's value is a float and counts as on strictly above one half: 0.6 is written as "1",
  // while exactly 0.5 is still "0".
  for (const auto& [value, text] : {std::pair<float, const char*>{0.6f, "1"}, {0.5f, "0"}, {1.0f, "1"}}) {
    zvr_patch& p = patch_of("<ZorvanderPatch_V2_0><Track/></ZorvanderPatch_V2_0>");
    p.keep_running_toggle.setValue(value);
    TiXmlDocument doc = set_document();
    ASSERT_TRUE(p.save_xml(doc));
    EXPECT_STREQ(saved(doc)->Attribute("keep_running"), text) << value;
  }
}

TEST_F(patch_xml_test, the_preview_jpeg_holds_red_and_blue_exchanged_and_loads_back_as_it_was) {
  zvr_patch& p = patch_of("<ZorvanderPatch_V2_0><Track/></ZorvanderPatch_V2_0>");
  paint_preview(p.preview_texture);
  TiXmlDocument doc = set_document();
  ASSERT_TRUE(p.save_xml(doc));

  // The file's picture as any other program reads it.
  const wxMemoryBuffer bytes = wxBase64Decode(preview_data(*saved(doc)).c_str(), wxNO_LEN, wxBase64DecodeMode_Strict);
  // The stream reads the decoded bytes in place without copying them, so the buffer has to outlive
  // it.
  FIMEMORY* stream = FreeImage_OpenMemory(static_cast<BYTE*>(bytes.GetData()), static_cast<DWORD>(bytes.GetDataLen()));
  EXPECT_EQ(FreeImage_GetFileTypeFromMemory(stream, 0), FIF_JPEG);
  FIBITMAP* jpeg = FreeImage_LoadFromMemory(FIF_JPEG, stream, 0);
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(FreeImage_GetWidth(jpeg), 256u);
  EXPECT_EQ(FreeImage_GetHeight(jpeg), 256u);
  EXPECT_EQ(FreeImage_GetBPP(jpeg), 24u);
  RGBQUAD c;
  FreeImage_GetPixelColor(jpeg, 32, 32, &c);  // FreeImage's row 0 is the bottom too
  // The expected colour is lower_left with its ends swapped: the JPEG's red is compared with the
  // painted blue and its blue with the painted red.
  EXPECT_TRUE(near({c.rgbRed, c.rgbGreen, c.rgbBlue}, {lower_left.b, lower_left.g, lower_left.r}))
      << rgb{c.rgbRed, c.rgbGreen, c.rgbBlue};
  FreeImage_Unload(jpeg);
  FreeImage_CloseMemory(stream);

  zvr_patch& back = make_patch();
  // Black first, so the colours found below can only have come from the loaded element.
  paint_preview(back.preview_texture, {0, 0, 0}, {0, 0, 0}, {0, 0, 0});
  back.load_xml(saved(doc));
  // Three points, one in each painted area: a picture loaded upside down or mirrored would put a
  // wrong colour under at least one of them.
  EXPECT_TRUE(near(texel_of(back.preview_texture, 32, 32), lower_left)) << texel_of(back.preview_texture, 32, 32);
  EXPECT_TRUE(near(texel_of(back.preview_texture, 224, 32), lower_right)) << texel_of(back.preview_texture, 224, 32);
  EXPECT_TRUE(near(texel_of(back.preview_texture, 128, 224), upper)) << "upright";
}

TEST_F(patch_xml_test, attributes_load_clamped_and_only_in_their_pairs) {
  // The manager supplies the wipe names. Taking the name at index 1 lets the cases expect mode 1
  // without spelling the name out.
  make_manager(1);
  const std::string second_mode = manager_->wipe_mode_names[1].ToStdString();
  // An attribute that does not apply leaves the default: 2000 for the fade, 0 for index and mode,
  // false for keep_running. Fade times are held to 0 to 30000, so 45000 gives 30000 and -5 gives
  // 0; load indexes are held to 0 to 256, even for a number too large for an int. An unknown wipe
  // name still completes the pair, so 750 is taken while the mode stays 0.
  struct {
    std::string attributes;
    int fade_in, load_index, mode;
    bool keep_running;
  } cases[] = {
      {"fade_in_mode=\"" + second_mode + "\" fade_in_time=\"45000\"", 30000, 0, 1, false},
      {"fade_in_mode=\"" + second_mode + "\" fade_in_time=\"-5\"", 0, 0, 1, false},
      {"fade_in_time=\"500\"", 2000, 0, 0, false},  // without the mode neither applies
      {"fade_in_mode=\"" + second_mode + "\"", 2000, 0, 0, false},
      {"fade_in_mode=\"No such wipe\" fade_in_time=\"750\"", 750, 0, 0, false},
      {"load_patch_indexed=\"-3\"", 2000, 0, 0, false},
      {"load_patch_indexed=\"300\"", 2000, 256, 0, false},
      {"load_patch_indexed=\"abc\"", 2000, 0, 0, false},
      {"load_patch_indexed=\"99999999999999\"", 2000, 256, 0, false},
      {"keep_running=\"2\"", 2000, 0, 0, true},
      {"keep_running=\"0\"", 2000, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    // A new patch for each case, as values left from the case before would hide a missing default.
    zvr_patch& p = make_patch();
    load(p, element_with(c.attributes, ""));
    EXPECT_EQ(p.fade_in_time(), c.fade_in);
    EXPECT_EQ(p.load_index(), c.load_index);
    EXPECT_EQ(p.fade_mode_choice.selected, c.mode);
    EXPECT_EQ(p.keep_running(), c.keep_running);
  }
}

TEST_F(patch_xml_test, a_patch_read_and_saved_keeps_the_file_order_and_everything_else) {
  // This patch serves just to produce genuine preview data for the element loaded below.
  zvr_patch& first = patch_of("<ZorvanderPatch_V2_0><Track/></ZorvanderPatch_V2_0>");
  paint_preview(first.preview_texture);
  TiXmlDocument doc = set_document();
  ASSERT_TRUE(first.save_xml(doc));
  const std::string data = preview_data(*saved(doc));

  zvr_patch& p = make_patch();
  // The attributes stand in another order than a first save writes them, with one the patch does
  // not know, a foreign child element and the PreviewPic between Clip and Layer.
  load(p,
       "<ZorvanderPatch_V2_0 title=\"Old\" custom=\"x\" keep_running=\"1\" fade_in_time=\"500\" "
       "fade_in_mode=\"" + p.fade_mode_names[0].ToStdString() + "\" load_patch_indexed=\"2\">"
       "<Notes>kept</Notes><Track><Clip/><PreviewPic data=\"" + data + "\"/><Layer/></Track></ZorvanderPatch_V2_0>");
  EXPECT_EQ(p.title_text(), "Old");
  p.set_title_text("New");
  p.set_fade_in_time(750);
  TiXmlDocument out = set_document();
  ASSERT_TRUE(p.save_xml(out));
  const TiXmlElement* e = saved(out);
  // Known attributes are overwritten where they stand. Removing and adding them again would move
  // title and fade_in_time to the end.
  EXPECT_EQ(attribute_names(*e), (std::vector<std::string>{"title", "custom", "keep_running", "fade_in_time",
                                                            "fade_in_mode", "load_patch_indexed"}));
  EXPECT_STREQ(e->Attribute("title"), "New");
  EXPECT_STREQ(e->Attribute("custom"), "x");
  EXPECT_STREQ(e->Attribute("fade_in_time"), "750");
  EXPECT_STREQ(e->Attribute("load_patch_indexed"), "2");
  ASSERT_TRUE(e->FirstChildElement("Notes"));
  EXPECT_STREQ(e->FirstChildElement("Notes")->GetText(), "kept");
  const TiXmlElement* track = e->FirstChildElement("Track");
  EXPECT_EQ(preview_data(*e), data) << "the PreviewPic already there stays";
  // A PreviewPic removed and added again would now be the last child instead of Layer.
  EXPECT_EQ(track->LastChild()->ValueStr(), "Layer") << "and where it was";
}

TEST_F(patch_xml_test, pictures_of_other_sizes_and_kinds_load_as_a_256_square) {
  // Uploads take FreeImage's bytes as R, G, B: a file's stored blue shows as red.
  const auto two_halves = [](int w, int h, int bpp, RGBQUAD below, RGBQUAD above) {
    // Row 0 is the bottom in FreeImage, so rows under h / 2 take the lower colour, matching GL's
    // row order.
    FIBITMAP* b = FreeImage_Allocate(w, h, bpp);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) FreeImage_SetPixelColor(b, x, y, y < h / 2 ? &below : &above);
    return b;
  };
  // An 8-bit bitmap stores palette indexes. With the palette set to an even ramp, index 100 means
  // grey 100, and filling a row with one byte value paints it.
  const auto grey = [](int w, int h, int value) {
    FIBITMAP* b = FreeImage_Allocate(w, h, 8);
    RGBQUAD* palette = FreeImage_GetPalette(b);
    for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    for (int y = 0; y < h; ++y) std::memset(FreeImage_GetScanLine(b, y), value, static_cast<std::size_t>(w));
    return b;
  };
  // Samples wider than 8 bits need AllocateT with an explicit type, and the scan lines are then
  // accessed as 16-bit values.
  const auto grey16 = [](int w, int h, uint16_t value) {
    FIBITMAP* b = FreeImage_AllocateT(FIT_UINT16, w, h, 16);
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<uint16_t*>(FreeImage_GetScanLine(b, y));
      for (int x = 0; x < w; ++x) row[x] = value;
    }
    return b;
  };
  // Shifting by 8 puts the 8-bit value in the high byte: 200 becomes 51200 and comes back as 200
  // when reduced to 8 bits.
  const auto rgb48 = [](int w, int h) {
    FIBITMAP* b = FreeImage_AllocateT(FIT_RGB16, w, h, 48);
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(b, y));
      for (int x = 0; x < w; ++x) row[x] = FIRGB16{200 << 8, 50 << 8, 10 << 8};
    }
    return b;
  };
  // RGBQUAD lists blue first, so this is red 200, green 50, blue 10, and it is expected in the
  // texture as {10, 50, 200}. The green below has equal red and blue, so the exchange does not
  // show in it.
  const RGBQUAD red{10, 50, 200, 255};  // blue, green, red, alpha
  const RGBQUAD green{40, 220, 40, 255};
  struct {
    const char* what;
    std::string data;
    rgb below, above;
  } cases[] = {
      {"128 x 96 PNG", encoded(two_halves(128, 96, 24, red, green), FIF_PNG), {10, 50, 200}, {40, 220, 40}},
      {"32-bit PNG", encoded(two_halves(40, 40, 32, red, green), FIF_PNG), {10, 50, 200}, {40, 220, 40}},
      {"8-bit grey PNG", encoded(grey(64, 64, 100), FIF_PNG), {100, 100, 100}, {100, 100, 100}},
      {"16-bit grey PNG", encoded(grey16(64, 64, 0xffff), FIF_PNG), {255, 255, 255}, {255, 255, 255}},
      {"48-bit PNG", encoded(rgb48(48, 32), FIF_PNG), {10, 50, 200}, {10, 50, 200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    zvr_patch& p = make_patch();
    paint_preview(p.preview_texture, {0, 0, 0}, {0, 0, 0}, {0, 0, 0});
    zvr_test::log_capture log;
    load(p, element_with("title=\"pic\"", c.data));
    // The shared prefix covers both LS001 and LS003, so neither report may appear for a readable
    // picture.
    EXPECT_FALSE(log.contains("LS00"));
    // Columns near both edges and in the middle show that the picture fills the full width. Rows
    // 20 and 236 keep well away from the border between the halves, where scaling mixes the two
    // colours.
    for (int x : {2, 128, 253}) {
      EXPECT_TRUE(near(texel_of(p.preview_texture, x, 20), c.below, 12)) << texel_of(p.preview_texture, x, 20);
      EXPECT_TRUE(near(texel_of(p.preview_texture, x, 236), c.above, 12)) << texel_of(p.preview_texture, x, 236);
    }
  }
}

TEST_F(patch_xml_test, damaged_previews_are_reported_and_the_rest_of_the_element_stands) {
  // Valid Base64 of 15 bytes that are no picture, so decoding the text succeeds and the failure
  // comes from reading the image.
  const std::string not_a_picture = wxBase64Encode("just some words", 15).ToStdString();
  struct {
    const char* what;
    std::string xml;
    const char* message;
  } cases[] = {
      {"not Base64", element_with("title=\"T\"", "@@not base64@@"),
       "LS003: Cannot load patch preview image. Possibly corrupted file."},
      {"empty data", element_with("title=\"T\"", ""), "LS003"},
      {"no picture", element_with("title=\"T\"", not_a_picture), "LS003"},
      {"no PreviewPic", "<ZorvanderPatch_V2_0 title=\"T\"><Track/></ZorvanderPatch_V2_0>", "LS001:Cannot load patch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    zvr_patch& p = make_patch();
    // Painted beforehand so that a load which cleared or partly overwrote the texture would be
    // noticed.
    paint_preview(p.preview_texture);
    zvr_test::log_capture log;
    load(p, c.xml);
    EXPECT_TRUE(log.contains(c.message));
    EXPECT_EQ(p.title_text(), "T") << "attributes applied all the same";
    // Tolerance 0 is possible because these texels have been through neither JPEG nor scaling.
    EXPECT_TRUE(near(texel_of(p.preview_texture, 32, 32), lower_left, 0)) << "the preview is left as it was";
  }
}

TEST_F(patch_xml_test, a_patch_without_a_preview_to_read_is_saved_without_it_and_noted) {
  zvr_patch& p = patch_of("<ZorvanderPatch_V2_0><Track><Layer/></Track></ZorvanderPatch_V2_0>");
  p.set_title_text("No picture");
  zvr_globalmediacache::release_pooled_texture(p.preview_texture);  // as if the pool had none
  zvr_test::log_capture log;
  TiXmlDocument doc = set_document();
  // A missing preview does not fail the save, unlike a missing root element; it is just noted in
  // the log.
  EXPECT_TRUE(p.save_xml(doc));
  const TiXmlElement* e = saved(doc);
  ASSERT_TRUE(e) << "the patch is not left out of the set";
  EXPECT_STREQ(e->Attribute("title"), "No picture");
  EXPECT_TRUE(e->FirstChildElement("Track")->FirstChildElement("Layer"));
  EXPECT_FALSE(e->FirstChildElement("Track")->FirstChildElement("PreviewPic"));
  EXPECT_TRUE(log.contains("saved without it"));

  // It reads back, reporting the missing preview, with its settings.
  zvr_patch& back = make_patch();
  zvr_test::log_capture reading;
  // The element still belongs to doc, which therefore has to stay alive up to this load.
  back.load_xml(e);
  EXPECT_EQ(back.title_text(), "No picture");
  // The missing element is reported as LS001, while LS003 stands for a PreviewPic whose data
  // cannot be used.
  EXPECT_TRUE(reading.contains("LS001"));
}

}  // namespace
}  // namespace zvr_stest
