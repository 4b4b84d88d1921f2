// Text media in the running program: a text made through "New text" plays
// in a clip on a 1920 x 1080 output, oscsend replaces it with "settext", and
// the clip's show element opens the same text again.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <tinyxml.h>
#include <wx/intl.h>

#include "gl/render_output.h"
#include "app/render.h"
#include "clips/clip.h"
#include "core/modal_answers.h"
#include "log_capture.h"
#include "media/globalmediacache.h"
#include "media/text_media.h"
#include "program_test.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"

namespace {

class TextMediaProgram : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
    start_program_with_osc(1920, 1080, {{"/media/text/", "font_string", "DejaVu Sans 40"}});
  }
  void drop_test_objects() override { clips_.clear(); }
  bool send(const std::string& arguments) const { return send_osc(arguments); }

  // Runs of output rows holding text-coloured pixels, bottom first, each
  // with the centre of its ink.
  struct t_line {
    int first_row, last_row;
    double centre;
  };
  std::vector<t_line> output_lines() {
    make_current();
    int w = 1, h = 1;
    zvr_get_render_size(w, h);
    std::vector<uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g_render->output_texture, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    std::vector<t_line> lines;
    int run_lo = w, run_hi = -1;
    for (int y = 0; y < h; ++y) {
      int lo = w, hi = -1;
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
        if (p[0] > 200 && p[1] > 200 && p[2] < 60) {
          lo = std::min(lo, x);
          hi = std::max(hi, x);
        }
      }
      if (hi < 0) continue;
      if (lines.empty() || lines.back().last_row != y - 1) {
        lines.push_back({y, y, 0.0});
        run_lo = w;
        run_hi = -1;
      }
      lines.back().last_row = y;
      run_lo = std::min(run_lo, lo);
      run_hi = std::max(run_hi, hi);
      lines.back().centre = (run_lo + run_hi) / 2.0;
    }
    return lines;
  }

  std::vector<std::unique_ptr<zvr_clip>> clips_;
};

TEST_F(TextMediaProgram, ANewTextShowsTwoCentredLinesAndSettextOverOscReplacesIt) {
  make_current();
  zvr_modal_answers::queue_result(wxID_OK);
  zvr_modal_answers::queue_file("Line one;Line two");
  auto* text = dynamic_cast<zvr_cachedtext*>(g_globalmediacache->get_media(_("New text")));
  ASSERT_NE(text, nullptr) << "the start-up installs the text kind";
  clips_.push_back(std::make_unique<zvr_clip>());
  zvr_clip& clip = *clips_.back();
  clip.set_media(text, true);
  ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(&clip), 0, 0));

  ASSERT_TRUE(frames_until([&] { return output_lines().size() == 2; }));
  const std::vector<t_line> lines = output_lines();
  // The text's box stands 20 pixels above the bottom; the ink of its lower
  // line sits on the baseline, inside the box.
  EXPECT_GE(lines[0].first_row, 20);
  EXPECT_LT(lines[0].first_row, 20 + text->get_text_height() / 4);
  EXPECT_LT(lines[1].last_row, 20 + text->get_text_height());
  for (const t_line& line : lines) EXPECT_NEAR(line.centre, 960.0, 6.0) << "rows from " << line.first_row;

  ASSERT_TRUE(send("/zvr/track/1/layer/1/clip/media ss settext Alone"));
  ASSERT_TRUE(frames_until([&] { return text->get_text() == "Alone"; }));
  ASSERT_TRUE(frames_until([&] { return output_lines().size() == 1; }));
  EXPECT_EQ(text->get_display_name(), "Alone");
  EXPECT_NEAR(output_lines()[0].centre, 960.0, 6.0);
  // "settext" without its text is refused by the OSC module; the program goes on.
  ASSERT_TRUE(send("/zvr/track/1/layer/1/clip/media s settext"));
  zvr_test::pump_events(100);
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  EXPECT_EQ(text->get_text(), "Alone");
  // Thousands of lines, far past what any anchoring shows: refused before
  // their picture is made; the shown text stays.
  {
    zvr_test::log_capture log;
    std::string tall;
    for (int i = 0; i < 1500; ++i) tall += "x;";
    ASSERT_TRUE(send("/zvr/track/1/layer/1/clip/media ss settext '" + tall + "'"));
    EXPECT_TRUE(frames_until([&] { return log.contains("ME018: Text refused: it is "); }));
    EXPECT_EQ(text->get_text(), "Alone");
    EXPECT_EQ(output_lines().size(), 1u);
  }

  // The clip's show element opens the text again with its words.
  TiXmlElement show("show");
  clip.save_xml(&show);
  const TiXmlElement* saved = show.FirstChildElement("Clip");
  ASSERT_NE(saved, nullptr);
  ASSERT_NE(saved->FirstChildElement("media"), nullptr);
  const TiXmlElement* media_text = saved->FirstChildElement("media")->FirstChildElement("MediaText");
  ASSERT_NE(media_text, nullptr);
  EXPECT_STREQ(media_text->Attribute("Text"), "Alone");
  zvr_clip reloaded;
  reloaded.load_xml(saved, 0);
  auto* reopened = dynamic_cast<zvr_cachedtext*>(reloaded.media);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->get_text(), "Alone");
  reloaded.set_media(nullptr, true);
}

}  // namespace
