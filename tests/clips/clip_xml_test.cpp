/*
 * Checks how a clip is written to its XML element and read back. Small helpers save a clip into a
 * holder element, print it as text and load text into another clip, so a test can compare what
 * went out with what came back or feed hand-written XML to a new clip. The fixture adds the
 * shipped effects and guards the global state the tests change: the path hooks, the queued dialog
 * answers and the remembered replacement setting. One test also has xmllint read the saved file,
 * so the result is judged by a parser other than the one that wrote it.
 */
#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <tinyxml.h>
#include <wx/defs.h>

#include "gl/shader_cache.h"
#include "clip_test_support.h"
#include "clips/clip_links.h"
#include "core/modal_answers.h"
#include "effects/effect_base.h"
#include "effects/effect_manager.h"
#include "log_capture.h"
#include "media/cached_pic.h"
#include "media/globalmediacache.h"
#include "test_environment.h"

namespace zvr_ctest {
namespace {

namespace fs = std::filesystem;

const char* const kParametric = "Brightness-Contrast";  // two float parameters

// The printer writes children and attributes in stored order, so two texts are equal only when the
// order agrees as well as the values.
std::string printed(const TiXmlNode& node) {
  TiXmlPrinter printer;
  node.Accept(&printer);
  return printer.Str();
}

// Widget ids differ between two clips; everything else must not.
std::string without_ids(const std::string& xml) {
  // The leading space limits the match to an attribute named exactly id: ' id="17"' becomes '
  // id="#"', while a longer name that merely ends in those letters is left alone.
  return std::regex_replace(xml, std::regex(" id=\"[0-9]+\""), " id=\"#\"");
}

// The clip's "Clip" element, saved into a holder as a layer would.
struct t_saved {
  // Owns everything saved into it. The pointer from clip() leads into this element and is good
  // only while the t_saved lives; it is null when nothing was saved, and text() is then empty.
  TiXmlElement holder{"Layer"};
  const TiXmlElement* clip() const { return holder.FirstChildElement("Clip"); }
  std::string text() const { return clip() ? printed(*clip()) : std::string(); }
};

// Returned by pointer, so the holder keeps its address and the elements inside it stay where they
// are for as long as the caller keeps the result.
std::unique_ptr<t_saved> save(zvr_clip& clip) {
  auto saved = std::make_unique<t_saved>();
  clip.save_xml(&saved->holder);
  return saved;
}

// Parses one element from text (UTF-8 as the show files are).
std::unique_ptr<TiXmlDocument> parse(const std::string& xml) {
  // The encoding is given outright because the fragments carry no XML declaration from which the
  // parser could take it. A parse error is recorded together with the text that caused it.
  auto doc = std::make_unique<TiXmlDocument>();
  doc->Parse(xml.c_str(), nullptr, TIXML_ENCODING_UTF8);
  EXPECT_FALSE(doc->Error()) << doc->ErrorDesc() << "\n" << xml;
  return doc;
}

// The parsed document is freed on return, so whatever the clip takes from it has to be copied
// during load_xml.
void load(zvr_clip& clip, const std::string& xml) {
  const auto doc = parse(xml);
  clip.load_xml(doc->RootElement(), 0);
}

// xmllint's answer to an XPath expression over the file.
std::string xpath(const std::string& file, const std::string& expression) {
  // Both arguments stand in single quotes for the shell, so neither may contain one. Error output
  // is merged into the answer: when xmllint fails, the comparison fails too and shows its message.
  const std::string command = "xmllint --xpath '" + expression + "' '" + file + "' 2>&1";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    // A line longer than the buffer arrives in several pieces, which the loop joins again.
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
    pclose(pipe);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  // Line ends are cut off by now, so a count printed as "8" and a newline compares equal to "8".
  // The result is empty when the command could not be started.
  return out;
}

class ClipXmlTest : public clip_test {
 protected:
  void SetUp() override {
    // Registered for each test, since the base TearDown puts a default table of media kinds in
    // place.
    install_still_picture_kind();
    clip_test::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // asked for here before anything uses the window.
    if (IsSkipped() || HasFatalFailure()) return;
    effects_ = make_shipped_effect_manager();
    if (!effects_) GTEST_SKIP() << "no shipped packs (scripts/make-resources.sh)";
    ASSERT_NE(effects_->find(kParametric), nullptr);
    // Copied before a test body can replace the hooks; TearDown assigns the copy back.
    saved_links_ = clip_links();
    zvr_modal_answers::clear();
    // The clip class remembers this setting across clips, so a value read in an earlier test would
    // otherwise still count here.
    zvr_clip::forget_replacement_check_setting();
    clip_ = std::make_unique<zvr_clip>();
  }
  void TearDown() override {
    // There is no window when the base SetUp skipped before making one, hence the test; the other
    // steps cope with members that were never filled.
    if (win_) win_->make_current();
    // The clip goes first, while the effects, registry and cache it was made with still exist. The
    // global pointer is cleared before the manager it points to is deleted, and the shader cache
    // is dropped while the context is still there.
    clip_.reset();
    zvr_modal_answers::clear();
    zvr_clip::forget_replacement_check_setting();
    clip_links() = saved_links_;
    g_effectmanager = nullptr;
    effects_.reset();
    drop_shader_cache();
    clip_test::TearDown();
  }

  std::string make_png(const std::string& name) {
    const std::string file = (fs::path(zvr_test::scratch_directory()) / name).string();
    // The file name may hold spaces or non-ASCII bytes, but no single quote, as it is quoted for
    // the shell that way.
    const std::string command = "convert -size 8x6 'xc:rgb(200,100,50)' -alpha off 'PNG24:" + file + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return file;
  }
  zvr_cached_media* open_still(const std::string& file) {
    zvr_cached_media* medium = g_globalmediacache->get_media(wxString::FromUTF8(file));
    // Waiting makes the result independent of how fast the picture loads. Null and media of
    // another class fail the cast and are returned without a wait.
    if (auto* pic = dynamic_cast<zvr_cached_pic*>(medium)) pic->wait_for_loader();
    return medium;
  }
  // A medium of the given frames, found in the cache under its name.
  fake_medium* cached_fake(const wxString& name, uint32_t frames) {
    auto* medium = new fake_medium(frames, 40.0f);
    medium->filename = wxFileName(name);
    std::lock_guard<std::recursive_mutex> lock(zvr_globalmediacache::media_map_mutex());
    // Once entered under its name, the medium is what a clip gets when it loads XML with that name
    // in "movie", so the file need not exist. The map is changed under its own mutex.
    zvr_globalmediacache::media_entry(name) = medium;
    return medium;
  }
  zvr_widget& parameter(zvr_clip& clip, const wxString& effect, int index) {
    zvr_wptr<zvr_widget> w = effects_->get_parameter_widget(effect, zvr_wptr<zvr_widget>(&clip), index);
    return *w;  // "Null pointer" when the effect has no such parameter
  }
  void replacement_check(bool on) {
    // Writing the setting is not enough once a clip has read it; forgetting the remembered value
    // makes the next load read it again.
    cfg().set_bool("/stability/", "check_suggest_replacement_effect", on);
    zvr_clip::forget_replacement_check_setting();
  }
  // A clip with the still, the key range, an effect with changed parameters and audio settings.
  void dress(zvr_clip& clip, zvr_cached_media* medium) {
    clip.set_media(medium, true);
    clip.keyin_slider.setValue(0.25f);
    clip.keyout_slider.setValue(0.75f);
    clip.position_slider.setValue(0.25f);  // at the key-in point, where loading puts it
    clip.speed_slider.setValue(0.6f);
    clip.mode_slider.setValue(1.0f / 6.0f);
    clip.scale = 1.5f;
    clip.transX = 0.125f;
    // Large enough to be written with an exponent: six significant digits give -1.23457e+06.
    clip.transY = -1234567.0f;
    clip.audio_fade = 0.5;
    clip.audio_channel = 3;
    clip.cascading_fade_toggle.setValue(1.0f);
    // Emptied first, so the chain holds exactly the two names below whatever a new clip starts
    // with.
    clip.effect_names.Clear();
    clip.effect_names.Add("0-No-Effect");
    clip.effect_names.Add(kParametric);
    // 0.3 and 0.8 have no exact binary form, so they also show how the values are rounded when
    // written.
    parameter(clip, kParametric, 0).setValue(0.3f);
    parameter(clip, kParametric, 1).setValue(0.8f);
  }

  std::unique_ptr<zvr_effectmanager> effects_;
  std::unique_ptr<zvr_clip> clip_;
  t_clip_links saved_links_;
};

// Pins the saved form: names, order and number format of attributes and children, each read back
// by xmllint.
TEST_F(ClipXmlTest, SavedElementReadsAsDocumented) {
  const std::string png = make_png("card.png");
  const fs::path folder = fs::path(png).parent_path();
  // The editor's path helpers: relative to the show folder and back.
  clip_links().make_path_relative = [folder](const wxString& path) {
    // Works on the path text alone: a file directly in the folder is reduced to its name, here
    // "card.png". The folder is captured by value because the hook stays installed until TearDown,
    // after the local variable is gone.
    return wxString::FromUTF8(fs::path(path.utf8_string()).lexically_relative(folder).string());
  };
  zvr_cached_media* still = open_still(png);
  ASSERT_NE(still, nullptr);
  dress(*clip_, still);

  const auto saved = save(*clip_);
  ASSERT_NE(saved->clip(), nullptr);
  EXPECT_EQ(saved->clip()->NextSiblingElement(), nullptr) << "appended once";
  const std::string file = (folder / "clip.xml").string();
  {
    // InsertEndChild stores a copy, so the saved element keeps its place in the holder. The file
    // is complete once SaveFile returns, which the xmllint calls below depend on.
    TiXmlDocument doc;
    doc.InsertEndChild(*saved->clip());
    ASSERT_TRUE(doc.SaveFile(file.c_str()));
  }

  const char* const attributes[] = {"movie",   "currentFrame",    "scale",
                                    "transX",  "transY",          "clip_audio_fade",
                                    "asio_index_channel", "use_cascading_fade"};
  // The count catches an extra attribute, which the loop over the expected names would miss. XPath
  // positions start at 1, hence the i + 1 in the loop.
  EXPECT_EQ(xpath(file, "count(/Clip/@*)"), "8");
  for (size_t i = 0; i < std::size(attributes); ++i)
    EXPECT_EQ(xpath(file, "name(/Clip/@*[" + std::to_string(i + 1) + "])"), attributes[i]) << i;
  // The expected texts follow from dress(): 1.5f is written as "1.5", and a toggle value of 1.0 as
  // the integer "1".
  const struct {
    const char* attribute;
    const char* text;
  } values[] = {{"movie", "card.png"},      {"currentFrame", "0.25"},   {"scale", "1.5"},
                {"transX", "0.125"},        {"transY", "-1.23457e+06"}, {"clip_audio_fade", "0.5"},
                {"asio_index_channel", "3"}, {"use_cascading_fade", "1"}};
  for (const auto& v : values)
    EXPECT_EQ(xpath(file, std::string("string(/Clip/@") + v.attribute + ")"), v.text) << v.attribute;

  const char* const children[] = {"media",       "slider_begin", "slider_end", "slider_pos",
                                  "slider_speed", "slider_mode", "fxbatch",    "InnerWidget"};
  EXPECT_EQ(xpath(file, "count(/Clip/*)"), "8");
  for (size_t i = 0; i < std::size(children); ++i)
    EXPECT_EQ(xpath(file, "name(/Clip/*[" + std::to_string(i + 1) + "])"), children[i]) << i;
  EXPECT_EQ(xpath(file, "count(/Clip/media/*)"), "0") << "a still writes nothing";
  // Indexes 1 to 5 are the five slider wrappers; media at 0 and the last two children have another
  // shape. Each wrapper must hold one element and it must be a Slider.
  for (size_t i = 1; i <= 5; ++i) {
    const std::string wrapper = std::string("/Clip/") + children[i];
    EXPECT_EQ(xpath(file, "count(" + wrapper + "/*)"), "1") << wrapper;
    EXPECT_EQ(xpath(file, "name(" + wrapper + "/*)"), "Slider") << wrapper;
  }
  EXPECT_EQ(xpath(file, "string(/Clip/slider_begin/Slider/@value)"), "0.25");
  // dress() sets 1/6, which is cut to six significant digits here.
  EXPECT_EQ(xpath(file, "string(/Clip/slider_mode/Slider/@value)"), "0.166667");

  EXPECT_EQ(xpath(file, "count(/Clip/fxbatch/*)"), "2");
  // Equal to the count of all children just above, so the batch holds nothing but fx elements.
  EXPECT_EQ(xpath(file, "count(/Clip/fxbatch/fx)"), "2");
  EXPECT_EQ(xpath(file, "string(/Clip/fxbatch/fx[1]/@name)"), "0-No-Effect");
  EXPECT_EQ(xpath(file, "count(/Clip/fxbatch/fx[1]/*)"), "0");
  EXPECT_EQ(xpath(file, "string(/Clip/fxbatch/fx[2]/@name)"), kParametric);
  EXPECT_EQ(xpath(file, "count(/Clip/fxbatch/fx[2]/*)"), "2") << "one element per parameter";
  // Parameter 0 is the first child and parameter 1 the second: values are tied to parameters by
  // position.
  EXPECT_EQ(xpath(file, "string(/Clip/fxbatch/fx[2]/*[1]/@value)"), "0.3");
  EXPECT_EQ(xpath(file, "string(/Clip/fxbatch/fx[2]/*[2]/@value)"), "0.8");
}

// Round trip: save, load into a new clip, save again and compare the texts. That also covers
// fields with no check of their own below.
TEST_F(ClipXmlTest, LoadingIntoAFreshClipSavesTheSameElement) {
  const std::string png = make_png("again.png");
  const fs::path folder = fs::path(png).parent_path();
  clip_links().make_path_relative = [folder](const wxString& path) {
    return wxString::FromUTF8(fs::path(path.utf8_string()).lexically_relative(folder).string());
  };
  clip_links().resolve_path = [folder](const wxString& path) {
    // The reverse of the hook above: "again.png" becomes the full path in the folder again, which
    // is the name the cache knows the picture by.
    return wxString::FromUTF8((folder / path.utf8_string()).string());
  };
  zvr_cached_media* still = open_still(png);
  ASSERT_NE(still, nullptr);
  dress(*clip_, still);
  const auto first = save(*clip_);

  zvr_clip fresh;
  load(fresh, first->text());
  // The same pointer, not just an equal picture: the cache hands out the medium it already holds
  // for that path.
  EXPECT_EQ(fresh.media, still) << "reopened through the resolved path";
  ASSERT_EQ(fresh.effect_names.size(), 2u);
  EXPECT_EQ(fresh.effect_names[1], kParametric);
  EXPECT_FLOAT_EQ(parameter(fresh, kParametric, 0).getValue(), 0.3f);
  EXPECT_FLOAT_EQ(parameter(fresh, kParametric, 1).getValue(), 0.8f);
  EXPECT_DOUBLE_EQ(fresh.audio_fade, 0.5);
  EXPECT_EQ(fresh.audio_channel, 3);
  EXPECT_FLOAT_EQ(fresh.cascading_fade_toggle.getValue(), 1.0f);
  const auto second = save(fresh);
  // Text is compared because rounding happens once only: transY goes out as -1.23457e+06, comes
  // back as -1234570 and is written as -1.23457e+06 again.
  EXPECT_EQ(without_ids(second->text()), without_ids(first->text()));

  // A clip whose settings panel exists shows the loaded chain in its effect choices.
  zvr_clip shown;
  shown.create_settings_panel();
  ASSERT_EQ(shown.effect_choices.size(), 4u);
  // Put in a slot beyond the two-entry chain before loading, so the check below can tell an
  // emptied slot from one that was never set.
  shown.effect_choices[2]->select_string("Invert");
  load(shown, first->text());
  // The choices list the effects in the manager's order, so the selected entry must have this
  // index. The second argument makes the search case-sensitive.
  const int offered = effects_->effect_names.Index(kParametric, true);
  ASSERT_NE(offered, wxNOT_FOUND);
  EXPECT_EQ(shown.effect_choices[1]->selected, offered);
  EXPECT_FLOAT_EQ(shown.effect_choices[1]->scroll_offset, static_cast<float>(offered));
  EXPECT_EQ(shown.effect_choices[1]->shown_text.text, kParametric);
  EXPECT_EQ(shown.effect_choices[0]->shown_text.text, "0-No-Effect");
  // Past the chain the slots are empty: one left showing Invert would put it
  // back into the chain at the next choice, though the loaded chain has none.
  EXPECT_EQ(shown.effect_choices[2]->shown_text.text, "0-No-Effect") << "no entry of the chain: emptied";
  EXPECT_EQ(shown.active_effect_slot, 0) << "selecting the choices does not notify the clip";
  ASSERT_EQ(shown.effect_names.size(), 2u);
  EXPECT_EQ(shown.effect_names[1], kParametric);
}

// With no medium, both the movie attribute and the media child are left out, so currentFrame and
// slider_begin move up to first place.
TEST_F(ClipXmlTest, WithoutMediumOrEffects) {
  clip_->effect_names.Clear();
  const auto saved = save(*clip_);
  const TiXmlElement* clip = saved->clip();
  ASSERT_NE(clip, nullptr);
  ASSERT_NE(clip->FirstAttribute(), nullptr);
  EXPECT_STREQ(clip->FirstAttribute()->Name(), "currentFrame");
  EXPECT_EQ(clip->Attribute("movie"), nullptr);
  EXPECT_EQ(clip->FirstChildElement("media"), nullptr);
  EXPECT_STREQ(clip->FirstChildElement()->Value(), "slider_begin");
  const TiXmlElement* batch = clip->FirstChildElement("fxbatch");
  ASSERT_NE(batch, nullptr) << "written even when empty";
  EXPECT_EQ(batch->FirstChild(), nullptr);
  // The default fade round-trips as the number, not as a missing attribute.
  EXPECT_STREQ(clip->Attribute("clip_audio_fade"), "1");
}

TEST_F(ClipXmlTest, EffectListFollowsTheFirstBatchOnly) {
  // In the last row, skip stands before the first fx and is passed over. From there on each
  // sibling counts whatever its tag: Blur, then Invert from other, then an empty name from the fx
  // without attributes.
  const struct {
    const char* what;
    const char* children;
    std::vector<wxString> names;
  } cases[] = {
      {"no fxbatch keeps the list", "", {"Invert", "Mirror"}},
      {"an empty fxbatch empties it", "<fxbatch/>", {}},
      {"only the first fxbatch", "<fxbatch><fx name=\"Blur\"/></fxbatch><fxbatch><fx name=\"Invert\"/></fxbatch>",
       {"Blur"}},
      {"from the first fx on, whatever the names",
       "<fxbatch><skip name=\"Mirror\"/><fx name=\"Blur\"/><other name=\"Invert\"/><fx/></fxbatch>",
       {"Blur", "Invert", ""}},
  };
  // Keeps the replacement dialog out of this test, so names without an effect, such as the empty
  // one, stay in the list as read.
  replacement_check(false);
  for (const auto& c : cases) {
    zvr_clip clip;
    clip.effect_names.Clear();
    // Two entries to start with, so a list that was kept, emptied or replaced can be told apart.
    clip.effect_names.Add("Invert");
    clip.effect_names.Add("Mirror");
    load(clip, std::string("<Clip>") + c.children + "</Clip>");
    EXPECT_EQ(std::vector<wxString>(clip.effect_names.begin(), clip.effect_names.end()), c.names) << c.what;
  }
}

TEST_F(ClipXmlTest, LoadedValuesAndMissingAttributes) {
  // Missing attributes are not treated alike: scale keeps the clip's 2.0, while fade goes to 1,
  // channel to 0 and the toggle to 0. Text that is present but no number reads as 0, for scale
  // too. "12abc" gives the leading 12, and a use_cascading_fade of 2 switches the toggle to 1.
  const struct {
    const char* what;
    const char* attributes;
    float scale;
    double fade;
    int32_t channel;
    float cascading;
  } cases[] = {
      {"all missing", "", 2.0f, 1.0, 0, 0.0f},
      {"present", "scale=\"0.5\" clip_audio_fade=\"0.25\" asio_index_channel=\"7\" use_cascading_fade=\"1\"", 0.5f,
       0.25, 7, 1.0f},
      {"other integers", "asio_index_channel=\"12abc\" use_cascading_fade=\"2\"", 2.0f, 1.0, 12, 1.0f},
      {"zero", "clip_audio_fade=\"0\" use_cascading_fade=\"0\"", 2.0f, 0.0, 0, 0.0f},
      {"not numbers", "scale=\"abc\" clip_audio_fade=\"x\" asio_index_channel=\"x\" use_cascading_fade=\"x\"", 0.0f,
       0.0, 0, 0.0f},
  };
  for (const auto& c : cases) {
    zvr_clip clip;
    // Starting values differ from what loading falls back to, so the first row shows which fields
    // are reset and which are left.
    clip.scale = 2.0f;
    clip.currentFrame = 9.0f;
    clip.audio_fade = 0.75;
    clip.audio_channel = 5;
    clip.cascading_fade_toggle.setValue(1.0f);
    load(clip, std::string("<Clip ") + c.attributes +
                   "><InnerWidget bboxx1=\"1\" bboxx2=\"30\" bboxy1=\"2\" bboxy2=\"40\"/></Clip>");
    EXPECT_FLOAT_EQ(clip.scale, c.scale) << c.what;
    EXPECT_FLOAT_EQ(clip.currentFrame, 0.0f) << c.what;
    EXPECT_DOUBLE_EQ(clip.audio_fade, c.fade) << c.what;
    EXPECT_EQ(clip.audio_channel, c.channel) << c.what;
    EXPECT_FLOAT_EQ(clip.cascading_fade_toggle.getValue(), c.cascading) << c.what;
    EXPECT_EQ(clip.sync_values.channel.load(), c.channel) << c.what << ": published for the decoder";
    // The XML asks for 1 to 30 by 2 to 40, yet the box ends up at -5 to 5 on both axes: the stored
    // box is not taken over.
    EXPECT_FLOAT_EQ(clip.box.x1, -5.0f) << c.what;
    EXPECT_FLOAT_EQ(clip.box.x2, 5.0f) << c.what;
    EXPECT_FLOAT_EQ(clip.box.y1, -5.0f) << c.what;
    EXPECT_FLOAT_EQ(clip.box.y2, 5.0f) << c.what;
  }
}

// The stored currentFrame of 33 and slider_pos of 0.8 are both overruled by slider_begin: position
// becomes 0.25, and 0.25 of 40 frames is frame 10.
TEST_F(ClipXmlTest, PositionStartsAtKeyInAndModeIsLabelled) {
  // Entered before the loop, since each load looks the medium up by this name.
  cached_fake("/virtual/forty.mov", 40);
  const struct {
    const char* mode;
    const char* label;
  } cases[] = {{"0.166667", "Mode:loop"}, {"0.142857149", "Mode:loop"}, {"0", "Mode:stop"}, {"0.9", "Mode:stop"}};
  for (const auto& c : cases) {
    zvr_clip clip;
    load(clip, std::string("<Clip movie=\"/virtual/forty.mov\" currentFrame=\"33\">"
                           "<slider_begin><Slider value=\"0.25\"/></slider_begin>"
                           "<slider_pos><Slider value=\"0.8\"/></slider_pos>"
                           "<slider_mode><Slider value=\"") +
                   c.mode + "\"/></slider_mode></Clip>");
    ASSERT_NE(clip.media, nullptr);
    EXPECT_EQ(clip.mode_slider.label, c.label) << c.mode;
    EXPECT_DOUBLE_EQ(clip.position, 0.25) << c.mode;
    EXPECT_FLOAT_EQ(clip.position_slider.getValue(), 0.25f) << c.mode;
    EXPECT_FLOAT_EQ(clip.currentFrame, 10.0f) << "40 frames at the key-in point";
  }
  // Without "movie" the clip ends without a medium.
  zvr_clip clip;
  // Given a medium first, so the null afterwards is the work of loading and not the state of a new
  // clip.
  clip.set_media(cached_fake("/virtual/other.mov", 10), false);
  load(clip, "<Clip/>");
  EXPECT_EQ(clip.media, nullptr);
}

TEST_F(ClipXmlTest, UnknownEffectKeptOrReplaced) {
  const std::string stored =
      "<Clip><fxbatch><fx name=\"Gone-Effect\"><Slider value=\"0.3\"/><Slider value=\"0.8\"/></fx>"
      "</fxbatch></Clip>";
  // The dialog offers the names the effect choices offer, in their order.
  const int picked = effects_->effect_names.Index(kParametric, true);
  ASSERT_GE(picked, 0);

  // wxID_CANCEL is a positive number, so it must be told apart from a list index just as -1 is. In
  // the first row the queued answer has to be left over, which proves that no dialog asked for it.
  const struct {
    const char* what;
    bool check;
    std::vector<int> answers;  // queued dialog results
    const char* name;          // the effect name after loading
    size_t left;               // answers not taken
  } cases[] = {
      {"check off: no dialog", false, {picked}, "Gone-Effect", 1},
      {"cancelled", true, {-1}, "Gone-Effect", 0},
      {"cancelled with the button", true, {wxID_CANCEL}, "Gone-Effect", 0},
      {"replaced", true, {picked}, kParametric, 0},
  };
  // The rows share one effect manager and depend on their order: the missing shader is logged in
  // the first row and not again in the later ones.
  for (const auto& c : cases) {
    replacement_check(c.check);
    // Removes the answer the first row leaves behind, which the next row's dialog would otherwise
    // take.
    zvr_modal_answers::clear();
    for (int a : c.answers) zvr_modal_answers::queue_result(a);
    zvr_test::log_capture log;
    zvr_clip clip;
    load(clip, stored);
    ASSERT_EQ(clip.effect_names.size(), 1u) << c.what;
    EXPECT_EQ(clip.effect_names[0], c.name) << c.what;
    EXPECT_EQ(zvr_modal_answers::pending_results(), c.left) << c.what;
    // Reported at its first use only, until the effects are read again.
    EXPECT_EQ(log.contains("FX002: Shader does not exist Gone-Effect"), &c == &cases[0]) << c.what;
    // Wrapped in a string so that the characters are compared and not the two pointers.
    const bool replaced = c.name == std::string(kParametric);
    EXPECT_EQ(log.contains("FX004: Shader replacement: Gone-Effect replaced with Brightness-Contrast"), replaced)
        << c.what;
    const auto saved = save(clip);
    const TiXmlElement* fx = saved->clip()->FirstChildElement("fxbatch")->FirstChildElement("fx");
    ASSERT_NE(fx, nullptr) << c.what;
    EXPECT_STREQ(fx->Attribute("name"), c.name) << c.what << ": the name survives saving";
    if (replaced) {
      // The stored parameter elements went to the replacement by position.
      EXPECT_FLOAT_EQ(parameter(clip, kParametric, 0).getValue(), 0.3f);
      EXPECT_FLOAT_EQ(parameter(clip, kParametric, 1).getValue(), 0.8f);
    } else {
      // The name is written back, but the stored 0.3 and 0.8 are not, as there are no parameters
      // to write them from.
      EXPECT_EQ(fx->FirstChild(), nullptr) << c.what << ": nothing to write for an effect that is not there";
    }
  }
}

TEST_F(ClipXmlTest, ReplacementCheckIsReadOncePerRun) {
  const std::string stored = "<Clip><fxbatch><fx name=\"Gone-Effect\"/></fxbatch></Clip>";
  replacement_check(true);
  // One answer for each load. The number still queued afterwards tells how many dialogs were
  // shown.
  zvr_modal_answers::queue_result(-1);
  zvr_modal_answers::queue_result(-1);
  zvr_clip clip;
  load(clip, stored);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 1u);
  // Switched off later in the run: still asked.
  cfg().set_bool("/stability/", "check_suggest_replacement_effect", false);
  // Unlike replacement_check(), the line above leaves the remembered value in force, so this load
  // takes the second answer.
  load(clip, stored);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u);
}

TEST_F(ClipXmlTest, NonAsciiTextIsUtf8UnderTheCLocale) {
  // Copied into a string because a later setlocale call may overwrite the text behind the returned
  // pointer.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  // Under this locale, a conversion that went by the locale could not carry the characters used
  // below.
  std::setlocale(LC_ALL, "C");
  // With the check off, an effect name that the packs do not have is kept without a dialog.
  replacement_check(false);
  const std::string png = make_png("b\xc3\xbchne_\xe2\x82\xac.png");  // "bühne_€.png"
  zvr_cached_media* still = open_still(png);
  ASSERT_NE(still, nullptr);
  clip_->set_media(still, true);
  clip_->effect_names.Clear();
  clip_->effect_names.Add(wxString::FromUTF8("F\xc3\xa4rbung"));

  const auto saved = save(*clip_);
  // No path hook is set in this test, so the attribute is the whole path, byte for byte as the
  // file was made.
  EXPECT_EQ(std::string(saved->clip()->Attribute("movie")), png);
  EXPECT_STREQ(saved->clip()->FirstChildElement("fxbatch")->FirstChildElement("fx")->Attribute("name"),
               "F\xc3\xa4rbung");

  zvr_clip fresh;
  load(fresh, saved->text());
  EXPECT_EQ(fresh.media, still);
  ASSERT_EQ(fresh.effect_names.size(), 1u);
  EXPECT_EQ(fresh.effect_names[0], wxString::FromUTF8("F\xc3\xa4rbung"));

  // An older file's Latin-1 bytes read as the same text.
  TiXmlElement older("Clip");
  TiXmlElement batch("fxbatch");
  TiXmlElement fx("fx");
  // A lone 0xE4 is a-umlaut in Latin-1 but not valid UTF-8. It is set on the element directly, so
  // the byte reaches load_xml without passing through the parser.
  fx.SetAttribute("name", "F\xe4rbung");
  batch.InsertEndChild(fx);
  older.InsertEndChild(batch);
  zvr_clip old_clip;
  old_clip.load_xml(&older, 0);
  ASSERT_EQ(old_clip.effect_names.size(), 1u);
  EXPECT_EQ(old_clip.effect_names[0], wxString::FromUTF8("F\xc3\xa4rbung"));
  std::setlocale(LC_ALL, previous.c_str());
}

}  // namespace
}  // namespace zvr_ctest
