// Reload Effects in the running program, reached as the operator does
// (Ctrl+Shift+R on the real keyboard), with damaged packs beside the
// shipped ones: the output keeps its effect, no box opens, the failures go
// to the log and their count to the status line.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/timer.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/gl_canvas.h"
#include "app/zvr_app.h"
#include "clips/clip.h"
#include "controls/lower_left_panel.h"
#include "core/error_box_log.h"
#include "core/logwindow.h"
#include "core/splash.h"
#include "effects/effect_manager.h"
#include "effects_folder.h"
#include "log_window_lines.h"
#include "output_pictures.h"
#include "real_output_window.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"

namespace {

namespace fs = std::filesystem;
using zvr_test::near;
using zvr_test::pixel;
using zvr_test::t_rgb;

constexpr t_rgb k_left{220, 40, 30};
constexpr t_rgb k_right{30, 60, 210};

void write_bytes(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

std::string read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The ten kinds of damage, each with a text of its report in the log (empty
// where the pack says nothing itself).
struct t_broken_pack {
  const char* name;
  const char* logged;
};
const t_broken_pack k_broken[] = {
    {"Garbage", "No shader source in effect pack"},
    {"CutOff", "No shader source in effect pack"},
    {"Empty", "No shader source in effect pack"},
    {"NoSource", "No shader source in effect pack"},
    {"CompileError", "/ Fragmentshader.fxpack"},
    {"UnknownUniform", "unknown uniform named nosuchthing"},
    {"BadNumber", "ill formatted number"},
    {"UnknownWidget", "unknown effect widget type"},
    {"MissingTexture", "corrupt shader missing aux texture"},
    {"OldVersion", ""},
};

void make_broken_packs(const fs::path& folder, const fs::path& shipped_mirror) {
  const std::string tail = "\nvoid main() { gl_FragColor = vec4(1.0); }\n";
  const char garbage[] = "PK\x03\x04 this is no archive \x01\x02\xff";
  write_bytes(folder / "Garbage.fxpack", std::string(garbage, sizeof garbage - 1));
  const std::string whole = read_bytes(shipped_mirror);
  ASSERT_GT(whole.size(), 100u);
  write_bytes(folder / "CutOff.fxpack", whole.substr(0, whole.size() / 2));
  write_bytes(folder / "Empty.fxpack", "");
  {
    const fs::path stage = folder / ".stage";
    fs::create_directories(stage / "textures");
    std::ofstream(stage / "textures" / "readme.txt") << "no shader here";
    const std::string command =
        "cd '" + stage.string() + "' && zip -q -r '" + (folder / "NoSource.fxpack").string() + "' textures";
    ASSERT_EQ(std::system(command.c_str()), 0);
    fs::remove_all(stage);
  }
  const struct {
    const char* pack;
    std::string source;
  } shaders[] = {
      {"CompileError.fxpack", "void main() { gl_FragColor = no_such_thing; }\n"},
      {"UnknownUniform.fxpack", "uniform float zvr_nosuchthing_zvr;" + tail},
      {"BadNumber.fxpack", "uniform float zvr_vertslider_Gain_0_1_zz_zvr;" + tail},
      {"UnknownWidget.fxpack", "uniform float zvr_knob_Gain_0_1_0x5_zvr;" + tail},
      {"MissingTexture.fxpack", "uniform sampler2D zvr_tex_gone_png_zvr;" + tail},
      {"OldVersion.fxpack", "#version 130\n" + tail},
  };
  for (const auto& s : shaders) ASSERT_TRUE(zvr_test::make_shader_pack(folder / s.pack, s.source)) << s.pack;
}

// The toolkit's error box is a native message dialog run by GTK: the test's
// hand finds it among GTK's windows and answers it.
struct t_gtk_list {
  void* data;
  t_gtk_list* next;
  t_gtk_list* prev;
};

bool answer_error_box() {
  using list_fn = t_gtk_list* (*)();
  using title_fn = const char* (*)(void*);
  using visible_fn = int (*)(void*);
  using response_fn = void (*)(void*, int);
  using free_fn = void (*)(t_gtk_list*);
  static const auto toplevels = reinterpret_cast<list_fn>(::dlsym(RTLD_DEFAULT, "gtk_window_list_toplevels"));
  static const auto title = reinterpret_cast<title_fn>(::dlsym(RTLD_DEFAULT, "gtk_window_get_title"));
  static const auto visible = reinterpret_cast<visible_fn>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_visible"));
  static const auto respond = reinterpret_cast<response_fn>(::dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
  static const auto free_list = reinterpret_cast<free_fn>(::dlsym(RTLD_DEFAULT, "g_list_free"));
  if (!toplevels || !title || !visible || !respond || !free_list) return false;
  t_gtk_list* windows = toplevels();
  bool answered = false;
  for (t_gtk_list* w = windows; w && !answered; w = w->next) {
    const char* t = title(w->data);
    if (!t || !visible(w->data) || !wxString::FromUTF8(t).EndsWith(" Error")) continue;
    respond(w->data, -5);  // GTK_RESPONSE_OK
    answered = true;
  }
  free_list(windows);
  return answered;
}

class RealEffectsReload : public zvr_test::real_output_window_test {
 protected:
  void SetUp() override {
    // The shipped packs and the damaged ones beside them.
    effects_ = std::make_unique<zvr_test::own_effects_folder>();
    ASSERT_TRUE(fs::exists(effects_->shipped() / "Mirror.fxpack"));
    make_broken_packs(effects_->path(), effects_->shipped() / "Mirror.fxpack");
    if (HasFatalFailure()) return;
    // The program's own end of the log chain, which the tests' runner
    // replaces with stderr: what would be a box is one here.
    test_log_ = wxLog::SetActiveTarget(new zvr_error_box_log);
    open_main_and_output_windows();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NE(zvr_trackmanager::instance, nullptr);
    ASSERT_NE(g_effectmanager, nullptr);
  }
  void TearDown() override {
    if (canvas_ && session_) canvas_->SetCurrent(*session_->app().get_glcontext());
    if (session_ && zvr_trackmanager::instance)
      for (const zvr_wptr<zvr_track>& t : zvr_trackmanager::instance->tracks) {
        t->remove_all_layers();
        t->delete_removed_layers(true);
      }
    clip_.reset();
    real_output_window_test::TearDown();
    if (test_log_) delete wxLog::SetActiveTarget(test_log_);
    effects_.reset();
  }

  // A still, red on its left half and blue on its right, with Mirror in its
  // chain on the output: mirrored about the middle, red on both halves.
  void show_mirrored_still() {
    ASSERT_TRUE(canvas_->SetCurrent(*session_->app().get_glcontext()));
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxImage picture(640, 360);
    picture.SetRGB(wxRect(0, 0, 320, 360), k_left[0], k_left[1], k_left[2]);
    picture.SetRGB(wxRect(320, 0, 320, 360), k_right[0], k_right[1], k_right[2]);
    const wxString file = wxString::FromUTF8(zvr_test::scratch_directory() + "/halves.png");
    ASSERT_TRUE(picture.SaveFile(file, wxBITMAP_TYPE_PNG));
    clip_ = zvr_test::still_clip(file);
    ASSERT_NE(clip_, nullptr);
    clip_->effect_names.Clear();
    clip_->effect_names.Add("Mirror");
    ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clip_.get()), 0, 0));
  }

  std::unique_ptr<zvr_test::own_effects_folder> effects_;
  std::unique_ptr<zvr_clip> clip_;
  wxLog* test_log_ = nullptr;
};

TEST_F(RealEffectsReload, DamagedPacksGoToTheLogAndTheOutputKeepsItsEffect) {
  show_mirrored_still();
  if (HasFatalFailure()) return;
  wxImage picture;
  ASSERT_TRUE(frames_until_pixel(480, 180, k_left, picture)) << "Mirror on the output before the reload";
  EXPECT_TRUE(near(pixel(picture, 160, 180), k_left, 3));
  // The splash gone by its time-out, as in a show: while it is up every
  // error goes to the log anyway.
  ASSERT_TRUE(zvr_test::pump_until([] { return !wxWindow::FindWindowById(zvr_splash_window_id); }, 10000));

  // Whatever box the reload opens is counted, a frame drawn under it and the
  // output read back, then answered, so that the reload can go on.
  int boxes = 0;
  std::vector<t_rgb> under_boxes;
  bool busy = false;
  wxTimer hand;
  hand.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (busy) return;
    busy = true;
    if (answer_error_box()) {
      ++boxes;
      wxImage seen;
      if (frame() && capture(seen)) under_boxes.push_back(pixel(seen, 480, 180));
    }
    busy = false;
  });
  hand.Start(40);
  const uint64_t before = g_effectmanager->generation();
  const bool reloaded =
      chord({"Control_L", "Shift_L", "r"}, [&] { return g_effectmanager && g_effectmanager->generation() != before; });
  hand.Stop();
  ASSERT_TRUE(reloaded) << "Ctrl+Shift+R reloads the effects";

  EXPECT_EQ(boxes, 0) << "no box opens for a damaged pack";
  for (const t_rgb& seen : under_boxes)
    EXPECT_TRUE(near(seen, k_left, 3)) << "the output under a box: " << seen[0] << "," << seen[1] << "," << seen[2];
  for (const t_broken_pack& pack : k_broken) EXPECT_NE(g_effectmanager->find(pack.name), nullptr) << pack.name;
  EXPECT_EQ(g_effectmanager->last_scan().failed, static_cast<int32_t>(std::size(k_broken)));

  // The effects in use work on, frame after frame.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(frames_until_pixel(480, 180, k_left, picture)) << "Mirror on the output after the reload";
    EXPECT_TRUE(near(pixel(picture, 160, 180), k_left, 3));
  }

  // The failures are in the log window, their count on the status line.
  zvr_logwindow* log = session_->app().log_window();
  ASSERT_NE(log, nullptr);
  log->flush_shown();
  const std::vector<wxString> lines = log_lines(log);
  const auto logged = [&lines](const wxString& a, const wxString& b) {
    for (const wxString& l : lines)
      if (l.Contains(a) && l.Contains(b)) return true;
    return false;
  };
  for (const t_broken_pack& pack : k_broken) {
    if (!*pack.logged) continue;
    EXPECT_TRUE(logged(pack.logged, pack.name)) << pack.name << ": " << pack.logged;
  }
  EXPECT_FALSE(logged("FX002: Shader does not exist", "Mirror"));
  const wxString count = wxString::Format("%d of", static_cast<int>(std::size(k_broken)));
  EXPECT_TRUE(logged("Effects: ", count));
  zvr_linksunten* panel = zvr_get_linksunten();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->status_button.text.Contains(count)) << panel->status_button.text;
}

}  // namespace
