// The renderer's output taps: the loopback picture, the frame publisher
// and screenshot files, and the rules for screenshot names.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <wx/menu.h>

#include "app/gl_canvas.h"
#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/render.h"
#include "app/zvr_app.h"
#include "app_session.h"
#include "core/process_state.h"
#include "core/zvr_clock.h"
#include "core/text_codec.h"
#include "log_capture.h"
#include "platform/frame_publisher.h"
#include "render_fixture.h"
// Last: it defines _WINDOWS_, which the toolkit headers take for a Windows build.
#include <FreeImage.h>

namespace zvr_rtest {
namespace {

namespace fs = std::filesystem;

// Keeps every call it gets.
class recording_publisher : public zvr_frame_publisher {
 public:
  // The member order is the argument order of publish_frame_texture, because calls are stored by
  // brace initialisation. The comparison lets a whole list of calls be checked at once.
  struct t_call {
    uint32_t texture, target;
    int32_t x, y, w, h, tw, th;
    bool flipped;
    bool operator==(const t_call& o) const {
      return texture == o.texture && target == o.target && x == o.x && y == o.y && w == o.w && h == o.h &&
             tw == o.tw && th == o.th && flipped == o.flipped;
    }
  };
  void publish_frame_texture(uint32_t texture, uint32_t target, int32_t x, int32_t y, int32_t w, int32_t h,
                             int32_t tw, int32_t th, bool flipped) override {
    calls.push_back({texture, target, x, y, w, h, tw, th, flipped});
  }
  void stop() override {}
  const std::string& name() const override { return name_; }
  std::vector<t_call> calls;

 private:
  std::string name_ = "recording";
};

// Packed RGB rows, bottom first.
struct t_picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
};

// Packing is set to 1 because the buffer has no room for row padding: a row 13 pixels wide takes
// 39 bytes, and with an alignment of 4 GL would write 40. Afterwards it goes back to 4, GL's
// default.
t_picture read_texture(uint32_t texture) {
  t_picture p;
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &p.w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &p.h);
  p.rgb.resize(static_cast<std::size_t>(p.w) * p.h * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, p.rgb.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, 0);
  return p;
}

// The lower left w x h part of a picture.
t_picture crop(const t_picture& p, int w, int h) {
  // Needs w and h no larger than the picture. Cutting 15 columns from a picture 20 wide, row 1 is
  // copied from byte 60 up to byte 105, and the last 5 pixels are left out.
  t_picture c{w, h, {}};
  for (int y = 0; y < h; ++y)
    c.rgb.insert(c.rgb.end(), p.rgb.begin() + (static_cast<std::ptrdiff_t>(y) * p.w) * 3,
                 p.rgb.begin() + (static_cast<std::ptrdiff_t>(y) * p.w + w) * 3);
  return c;
}

// A PNG file as packed RGB rows, bottom first; w 0 when it cannot be read.
t_picture read_png(const fs::path& path) {
  t_picture p;
  // The type is taken from the file's content and not from its name, so other data under a .png
  // name yields w 0.
  if (FreeImage_GetFileType(path.string().c_str(), 0) != FIF_PNG) return p;
  FIBITMAP* bitmap = FreeImage_Load(FIF_PNG, path.string().c_str(), 0);
  if (!bitmap) return p;
  // Any other depth leaves w at 0 too, so the callers' size checks fail on it.
  if (FreeImage_GetBPP(bitmap) == 24) {
    p.w = static_cast<int>(FreeImage_GetWidth(bitmap));
    p.h = static_cast<int>(FreeImage_GetHeight(bitmap));
    for (int y = 0; y < p.h; ++y) {
      // FreeImage stores rows bottom first, the same order as GL, and pads them to 4 bytes, hence
      // one pointer per row. The FI_RGBA constants hide whether the bytes lie as BGR or RGB.
      const BYTE* line = FreeImage_GetScanLine(bitmap, y);
      for (int x = 0; x < p.w; ++x)
        p.rgb.insert(p.rgb.end(), {line[x * 3 + FI_RGBA_RED], line[x * 3 + FI_RGBA_GREEN], line[x * 3 + FI_RGBA_BLUE]});
    }
  }
  FreeImage_Unload(bitmap);
  return p;
}

class RenderTaps : public render_fixture {
 protected:
  void SetUp() override {
    render_fixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    folder_ = fs::path(zvr_test::scratch_directory()) / "shots";
    // Files left by an earlier run would upset the tests that list the folder or look for free
    // names.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // These are off in a new context. Turned on here, they show that the taps copy the picture
    // correctly with blending and depth test enabled.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
  }
  void TearDown() override {
    if (win_) win_->make_current();
    for (uint32_t t : textures_) glDeleteTextures(1, &t);
    textures_.clear();
    std::error_code ignored;
    // The overload with an error code reports failure without throwing, so the base TearDown below
    // still runs.
    fs::remove_all(folder_, ignored);
    render_fixture::TearDown();
  }

  void set_render_size(int w, int h) {
    cfg().set_int("/windows/out/", "rendersizeX", w);
    cfg().set_int("/windows/out/", "rendersizeY", h);
  }
  // A texture of w x h whose every pixel differs from its neighbours.
  uint32_t pattern(int w, int h, int seed = 0) {
    std::vector<uint8_t> px;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        px.insert(px.end(), {static_cast<uint8_t>(x * 7 + seed), static_cast<uint8_t>(y * 29 + seed),
                             static_cast<uint8_t>((x + 3 * y) * 11), 255});
    return texture(w, h, px);
  }
  // Four quadrants: red bottom left, green bottom right, blue top left, white top right.
  uint32_t quadrants(int w, int h) {
    std::vector<uint8_t> px;
    px.reserve(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool right = x >= w / 2, top = y >= h / 2;
        // Red belongs to the bottom left and to white; green covers the right half and blue the
        // top half, which together with red make the top right white.
        const uint8_t r = (!right && !top) || (right && top) ? 255 : 0;
        const uint8_t g = right ? 255 : 0;
        const uint8_t b = top ? 255 : 0;
        px.insert(px.end(), {r, g, b, 255});
      }
    return texture(w, h, px);
  }
  // Expects w * h * 4 bytes. The name is recorded, so TearDown deletes it and tests need not.
  uint32_t texture(int w, int h, const std::vector<uint8_t>& rgba) {
    uint32_t name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    textures_.push_back(name);
    return name;
  }
  // The renderer's two candidate pictures for this frame.
  zvr_render& render_with(uint32_t output, uint32_t keystone) {
    zvr_render& r = render_ ? *render_ : make_render();
    r.output_texture = output;
    r.keystone_texture = keystone;
    return r;
  }
  // The order of a directory listing is unspecified, so compare the result only when at most one
  // file is expected.
  std::vector<fs::path> files() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder_)) out.push_back(e.path());
    return out;
  }
  // A file shorter than 8 bytes leaves zeros in head and so does not match.
  static bool has_png_signature(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    char head[8] = {};
    in.read(head, 8);
    return std::string(head, 8) == "\x89PNG\r\n\x1a\n";
  }
  // Counts messages and not occurrences: an error that holds the text twice adds one.
  static int count_texts(const zvr_test::log_capture& log, const std::string& text) {
    int n = 0;
    for (const std::string& t : log.texts(wxLOG_Error)) n += t.find(text) != std::string::npos;
    return n;
  }

  fs::path folder_;
  std::vector<uint32_t> textures_;
};

TEST_F(RenderTaps, LoopbackIsTheTapPictureScaledTo640x480) {
  // A 16:9 picture going into a 4:3 target, so keeping the aspect would leave bars that the corner
  // checks below would meet.
  set_render_size(1920, 1080);
  zvr_render& r = render_with(quadrants(1920, 1080), pattern(1920, 1080));
  // Without a menu bar the taps take the picture before keystone mapping.
  ASSERT_EQ(r.tap_picture(), r.output_texture);
  // An unusual viewport, so that the check further down can tell a restored one from one the taps
  // set themselves.
  glViewport(1, 2, 30, 20);
  r.output_taps();

  ASSERT_NE(r.loopback_texture, 0u);
  const t_picture loop = read_texture(r.loopback_texture);
  ASSERT_EQ(loop.w, 640);
  ASSERT_EQ(loop.h, 480);
  const auto at = [&](int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * loop.w + x) * 3;
    return std::array<int, 3>{loop.rgb[i], loop.rgb[i + 1], loop.rgb[i + 2]};
  };
  // The whole picture, aspect not kept: each quadrant fills a quarter.
  EXPECT_EQ(at(0, 0), (std::array<int, 3>{255, 0, 0}));
  // The quadrants meet at x 320 and y 240. The points near the middle keep two pixels away from
  // these edges, so blending between neighbours does not reach them.
  EXPECT_EQ(at(318, 238), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(at(322, 0), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(at(0, 479), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(at(639, 479), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(at(322, 242), (std::array<int, 3>{255, 255, 255}));

  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{1, 2, 30, 20}));
  // A single 0 on the stack means that each framebuffer bound by the taps was also released.
  EXPECT_EQ(FramebufferObject::bind_stack_entries(), std::vector<unsigned int>{0});

  // Held from frame to frame.
  const uint32_t loopback = r.loopback_texture;
  // Servicing the pools between two runs would show a loopback texture that had been handed back:
  // the name could then change.
  zvr_globalmediacache::service_pools();
  r.output_taps();
  EXPECT_EQ(r.loopback_texture, loopback);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderTaps, ScreenshotIsTheTapPictureCroppedToTheRenderSize) {
  struct t_case {
    int pw, ph;  // the tap picture
    int rw, rh;  // the render size
  };
  // 1366 x 3 bytes is no multiple of 4: rows are padded.
  for (const t_case& c : {t_case{1366, 6, 1366, 6}, t_case{13, 5, 13, 5}, t_case{20, 12, 15, 9}}) {
    // The label goes into the file name, so each case reads its own file and not the one before.
    // In the last case the picture is larger than the render size, and its lower left 15 x 9
    // pixels are expected.
    const std::string label = std::to_string(c.pw) + "x" + std::to_string(c.ph);
    set_render_size(c.rw, c.rh);
    const uint32_t picture = pattern(c.pw, c.ph, c.pw);
    zvr_render& r = render_with(picture, 0);
    r.request_screenshot("shot_" + label, folder_.string());
    // Another pass may have left byte-aligned packing behind.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    r.output_taps();
    EXPECT_FALSE(r.screenshot_pending) << label;
    const t_picture saved = read_png(folder_ / ("shot_" + label + ".png"));
    // The expected rows come from the texture read back, in the same bottom first order as
    // read_png, so an image saved upside down fails.
    const t_picture expected = crop(read_texture(picture), c.rw, c.rh);
    EXPECT_EQ(saved.w, c.rw) << label;
    EXPECT_EQ(saved.h, c.rh) << label;
    EXPECT_TRUE(saved.rgb == expected.rgb) << label;
  }
}

TEST_F(RenderTaps, RequestsWaitForTheVirtualDeviceAndTheLaterOneWins) {
  set_render_size(8, 8);
  zvr_render& r = render_with(pattern(8, 8), 0);
  auto publisher = std::make_unique<recording_publisher>();
  // The renderer takes the ownership in the next line; this reference stays valid only as long as
  // syphon_server holds the object.
  recording_publisher& calls = *publisher;
  r.syphon_server = std::move(publisher);

  // This one setting holds back all three taps: loopback, publisher and screenshot. The request
  // survives both runs instead of being dropped.
  cfg().set_bool("/media/virtual/", "open", false);
  r.request_screenshot("first", folder_.string());
  r.request_screenshot("second", folder_.string());
  r.output_taps();
  r.output_taps();
  EXPECT_TRUE(files().empty());
  EXPECT_TRUE(r.screenshot_pending);
  EXPECT_EQ(r.loopback_texture, 0u) << "no loopback picture while the device is off";
  EXPECT_TRUE(calls.calls.empty());

  cfg().set_bool("/media/virtual/", "open", true);
  r.output_taps();
  EXPECT_FALSE(r.screenshot_pending);
  // Just the second name appears, since a later request replaces the pending one and does not
  // queue behind it.
  EXPECT_EQ(files(), std::vector<fs::path>{folder_ / "second.png"});
  r.output_taps();
  EXPECT_EQ(files().size(), 1u) << "a request writes one file";

  // The publisher gets the tap picture of every frame with the device on.
  const recording_publisher::t_call expected{r.output_texture, GL_TEXTURE_2D, 0, 0, 8, 8, 8, 8, false};
  EXPECT_EQ(calls.calls, (std::vector<recording_publisher::t_call>{expected, expected}));
}

TEST_F(RenderTaps, ScreenshotNamesThatAreRefusedOrCannotBeWrittenAreReported) {
  set_render_size(8, 8);
  zvr_render& r = render_with(pattern(8, 8), 0);
  const fs::path absolute = folder_ / "abs" / "shot.jpg";
  fs::create_directories(absolute.parent_path());
  struct t_case {
    std::string name, folder;
    bool absolute_allowed;
    const char* report;  // null: written
    fs::path written;
  };
  // The first two names are refused for where they lead, the third has an acceptable name but a
  // folder that does not exist and is not created. The last repeats the absolute name of the
  // second with the allowance given.
  const t_case cases[] = {
      {"../escaped", (folder_ / "in").string(), false, "C004", {}},
      {absolute.string(), folder_.string(), false, "C004", {}},
      {"x", (folder_ / "missing" / "deeper").string(), false, "C003", {}},
      // The local user's own choice: used as given, PNG data whatever the extension.
      {absolute.string(), "", true, nullptr, absolute},
  };
  // Has to exist, so that the first case fails for its name and not for a missing folder.
  fs::create_directories(folder_ / "in");
  for (const t_case& c : cases) {
    // A new capture for each case, so the counts do not include earlier reports.
    const zvr_test::log_capture log;
    r.request_screenshot(c.name, c.folder, c.absolute_allowed);
    r.output_taps();
    // A request that fails is used up as well; it is not tried again in the next frame.
    EXPECT_FALSE(r.screenshot_pending) << c.name;
    if (c.report) {
      EXPECT_EQ(count_texts(log, c.report), 1) << c.name;
      // This is where "../escaped" would land when resolved from the folder "in".
      EXPECT_FALSE(fs::exists(folder_ / "escaped.png"));
    } else {
      EXPECT_EQ(count_texts(log, "C00"), 0) << c.name;
      EXPECT_TRUE(has_png_signature(c.written)) << c.name;
    }
  }
  // The last case had set the flag, so it is the taps that cleared it. Otherwise a later request
  // could use an absolute path without asking for it.
  EXPECT_FALSE(r.screenshot_absolute_allowed) << "an allowance serves one request";
}

TEST(ScreenshotPath, NamesStayInsideTheirFolder) {
  struct t_case {
    const char* name;
    const char* folder;
    bool absolute_allowed;
    const char* path;  // "" when refused
  };
  // What counts is the depth on the way, not just the end: "a/../b" goes down and back to 0 and is
  // accepted, while "a/../../x" reaches -1 and is refused. A "." does not add depth. Only the last
  // extension is replaced, so "a.b.c" becomes "a.b.png", and an empty file name is built from the
  // frame number 123.
  const t_case cases[] = {
      {"", "/shots", false, "/shots/Zorvander_Frame_123.png"},
      {"", "/shots/", false, "/shots/Zorvander_Frame_123.png"},
      {"_zorvander_screenshot", "", false, "_zorvander_screenshot.png"},
      {"shot.jpg", "/shots", false, "/shots/shot.png"},
      {"sub/a.b.c", "/shots", false, "/shots/sub/a.b.png"},
      {"sub/", "/shots", false, "/shots/sub/Zorvander_Frame_123.png"},
      {"a/../b", "/shots", false, "/shots/a/../b.png"},
      {"../x", "/shots", false, ""},
      {"..", "/shots", false, ""},
      {"a/../../x", "/shots", false, ""},
      {"./../x", "/shots", false, ""},
      {"a/./../../x", "/shots", false, ""},
      {"/tmp/shot.jpg", "/shots", false, ""},
      {"/tmp/shot.jpg", "/shots", true, "/tmp/shot.jpg"},
  };
  for (const t_case& c : cases)
    EXPECT_EQ(zvr_render::screenshot_path(c.name, c.folder, 123, c.absolute_allowed), wxString(c.path))
        << "\"" << c.name << "\" in \"" << c.folder << "\"";
}

TEST_F(RenderTaps, ANumberedNameTakesTheNextFreeNumberOverAnEarlierRunsFile) {
  const std::string base = folder_.string() + "/Zorvander_Frame_7";
  const wxString path = wxString::FromUTF8((base + ".png").c_str());
  EXPECT_EQ(zvr_render::next_free_path(path), path) << "free: as it is";
  std::ofstream(base + ".png") << "earlier run";
  std::ofstream(base + "_1.png") << "earlier run";
  // The plain name and _1 are taken, so the search goes on to _2. Neither existing file is
  // overwritten.
  EXPECT_EQ(zvr_render::next_free_path(path), wxString::FromUTF8((base + "_2.png").c_str()));
}

TEST_F(RenderTaps, GeneratedNamesCountFrames) {
  set_render_size(8, 8);
  zvr_render& r = render_with(pattern(8, 8), 0);
  r.request_screenshot("", folder_.string());
  // Read before the taps run. The test itself does not advance the counter, so the file carries
  // this same number.
  const int32_t frame = frame_counter.load();
  r.output_taps();
  EXPECT_TRUE(has_png_signature(folder_ / ("Zorvander_Frame_" + std::to_string(frame) + ".png")));
}

// The real program's menu decides which picture the taps take.
class RenderTapsSession : public zvr_test::app_session_test {
 protected:
  void SetUp() override {
    app_session_test::SetUp();
    // The skip comes after the base SetUp, so session_ is still null when TearDown runs.
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    zvr_clock::set_ms(30000.0);  // no frames of its own: the test runs the taps
  }
  void TearDown() override {
    // The test's publisher is dropped while the session still runs. Both pointers are checked
    // because a test may stop before the session or the renderer exists.
    if (session_ && g_render) g_render->syphon_server.reset();
    session_.reset();
    // The clock stays held until the session is gone, so its shutdown runs under the fixed time
    // too.
    zvr_clock::release();
    app_session_test::TearDown();
  }
  std::unique_ptr<zvr_test::app_session> session_;
};

TEST_F(RenderTapsSession, RecordBeforeKeystoneChoosesThePictureOfEveryTap) {
  // Written before the session is created, so that the program starts with the 8 x 8 render size.
  zvr_test::write_settings({{"/windows/out/", "use_different_rendersize", "1"},
                            {"/windows/out/", "rendersizeX", "8"},
                            {"/windows/out/", "rendersizeY", "8"}});
  session_ = std::make_unique<zvr_test::app_session>();
  ASSERT_TRUE(session_->start());
  zvrGLCanvas* canvas = session_->app().main_frame()->canvas;
  // The canvas has no size until the window's events have been handled; waiting for a width also
  // keeps the context from being used too early.
  ASSERT_TRUE(zvr_test::pump_until([] { return canvas_width > 0; }));
  // The test makes its textures and runs the taps outside the program's own drawing, so it has to
  // make the context current itself.
  canvas->SetCurrent(*session_->app().get_glcontext());
  wxMenu* capture = session_->app().capture_menu();
  ASSERT_NE(capture, nullptr);
  ASSERT_NE(g_render, nullptr);

  const auto solid = [](uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px;
    // 64 texels fill the 8 x 8 picture, the same size as the render size, so nothing is cropped.
    for (int i = 0; i < 64; ++i) px.insert(px.end(), {r, g, b, 255});
    uint32_t name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
  };
  const uint32_t before_keystone = solid(255, 0, 0), mapped = solid(0, 255, 0);
  const fs::path folder = fs::path(zvr_test::scratch_directory()) / "record_choice";
  fs::create_directories(folder);
  auto publisher = std::make_unique<recording_publisher>();
  recording_publisher& calls = *publisher;
  g_render->syphon_server = std::move(publisher);

  for (bool checked : {true, false}) {
    SCOPED_TRACE(checked ? "checked" : "unchecked");
    capture->Check(zvr_menu_id::record_before_keystone, checked);
    const uint32_t expected = checked ? before_keystone : mapped;
    const std::vector<uint8_t> colour = checked ? std::vector<uint8_t>{255, 0, 0} : std::vector<uint8_t>{0, 255, 0};
    // Both pictures are set in each round, so the menu item alone decides which one is tapped: red
    // before keystone mapping when checked, green after it when not.
    g_render->output_texture = before_keystone;
    g_render->keystone_texture = mapped;
    EXPECT_EQ(g_render->tap_picture(), expected);

    const std::string name = checked ? "checked" : "unchecked";
    g_render->request_screenshot(name, wxString::FromUTF8(folder.string()));
    // Forgets the calls of the round before, so that exactly one is expected below.
    calls.calls.clear();
    g_render->output_taps();

    const t_picture loop = read_texture(g_render->loopback_texture);
    ASSERT_EQ(loop.w, 640);
    // The pictures have one colour throughout, so the first texel is enough to tell them apart.
    EXPECT_EQ(std::vector<uint8_t>(loop.rgb.begin(), loop.rgb.begin() + 3), colour) << "loopback";
    const t_picture shot = read_png(folder / (name + ".png"));
    ASSERT_EQ(shot.w, 8);
    EXPECT_EQ(std::vector<uint8_t>(shot.rgb.begin(), shot.rgb.begin() + 3), colour) << "screenshot";
    ASSERT_EQ(calls.calls.size(), 1u);
    EXPECT_EQ(calls.calls[0].texture, expected) << "publisher";
  }
  g_render->syphon_server.reset();
  // The renderer must let go of the names before they are deleted, as the session still runs until
  // TearDown.
  g_render->output_texture = g_render->keystone_texture = 0;
  glDeleteTextures(1, &before_keystone);
  glDeleteTextures(1, &mapped);
}

}  // namespace
}  // namespace zvr_rtest
