// Effects that cannot run, in the running program: a pack whose shader does
// not compile, a plug-in that fails every frame, a bundle without its
// binary and a name no effect has each pass the clip's picture through to
// the output with one message; Reload Effects (Ctrl+Shift+R on the real
// keyboard) keeps the operator's parameter values; a pack whose shader
// claims 200 MB is refused without the memory, at start and on reload.
#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/gl_canvas.h"
#include "app/zvr_app.h"
#include "clips/clip.h"
#include "controls/lower_left_panel.h"
#include "core/logwindow.h"
#include "effects/effect_manager.h"
#include "effects_folder.h"
#include "log_window_lines.h"
#include "output_pictures.h"
#include "process_memory.h"
#include "real_output_window.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"
#include "widgets/widget.h"

namespace {

namespace fs = std::filesystem;
using zvr_test::near;
using zvr_test::pixel;
using zvr_test::t_rgb;

constexpr t_rgb k_left{220, 40, 30};
constexpr t_rgb k_right{30, 60, 210};

// A pack whose shader is a valid pass-through behind a comment of `spaces`
// blanks, deflated as it is written: a few hundred kB on disk.
bool make_padded_shader_pack(const fs::path& pack, size_t spaces) {
  wxFFileOutputStream file(wxString::FromUTF8(pack.string()));
  if (!file.IsOk()) return false;
  wxZipOutputStream zip(file);
  if (!zip.PutNextEntry("effects/padded.zvf")) return false;
  zip.Write("/*", 2);
  const std::string blanks(1 << 20, ' ');
  for (size_t left = spaces; left > 0;) {
    const size_t n = left < blanks.size() ? left : blanks.size();
    zip.Write(blanks.data(), n);
    left -= n;
  }
  const std::string body =
      "*/\nuniform sampler2D zvr_tex_plus_0_zvr;\n"
      "void main() { gl_FragColor = texture2D(zvr_tex_plus_0_zvr, gl_TexCoord[0].st); }\n";
  zip.Write(body.data(), body.size());
  return zip.CloseEntry() && zip.Close() && file.Close();
}

class RealEffectFailures : public zvr_test::real_output_window_test {
 protected:
  // The shipped packs, the damaged effects beside them (and the huge pack
  // when asked), then the program.
  void start(bool with_huge_pack) {
    effects_ = std::make_unique<zvr_test::own_effects_folder>();
    ASSERT_TRUE(fs::exists(effects_->shipped() / "Mirror.fxpack"));
    ASSERT_TRUE(zvr_test::make_shader_pack(effects_->path() / "NoCompile.fxpack",
                                           "void main() { gl_FragColor = no_such_thing; }\n"));
    fs::copy_file(ZVR_FFGL_BROKEN_PLUGIN, effects_->path() / "PlugBroken.so");
    fs::create_directories(effects_->path() / "Gone.bundle" / "Contents");
    if (with_huge_pack) {
      ASSERT_TRUE(make_padded_shader_pack(effects_->path() / "Huge.fxpack", 200u << 20));
      EXPECT_LT(fs::file_size(effects_->path() / "Huge.fxpack"), 2u << 20) << "small on disk";
    }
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
    effects_.reset();
  }

  // A still, red on its left half and blue on its right, with `effect` in
  // the first slot of its chain, on the output.
  void show_still_with(const wxString& effect) {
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
    clip_->effect_names.Add(effect);
    ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clip_.get()), 0, 0));
  }

  std::vector<wxString> logged_lines() {
    zvr_logwindow* log = session_->app().log_window();
    EXPECT_NE(log, nullptr);
    if (!log) return {};
    log->flush_shown();
    return log_lines(log);
  }

  // Ctrl+Shift+R, as the operator reloads the effects.
  bool reload() {
    const uint64_t before = g_effectmanager->generation();
    return chord({"Control_L", "Shift_L", "r"},
                 [&] { return g_effectmanager && g_effectmanager->generation() != before; });
  }

  std::unique_ptr<zvr_test::own_effects_folder> effects_;
  std::unique_ptr<zvr_clip> clip_;
};

TEST_F(RealEffectFailures, AnEffectThatCannotRunPassesThePictureThroughWithOneMessage) {
  start(false);
  if (IsSkipped() || HasFatalFailure()) return;
  const struct {
    const char* effect;
    const char* code;  // of the one message its use gives
  } cases[] = {
      {"NoCompile", "FX003"},   // the whole output was white
      {"PlugBroken", "FX005"},  // black, "FFGL: ProcessOpenGL failed (repeated 100 times)"
      {"Gone", "FX003"},        // a bundle without its binary: black
      {"NoSuchEffect", "FX002"},
  };
  // The pointer off the windows: what it hovers would take the status line.
  ASSERT_TRUE(move_to(wxPoint(5, 5)));
  ASSERT_NE(g_effectmanager->find("NoCompile"), nullptr);
  ASSERT_NE(g_effectmanager->find("PlugBroken"), nullptr);
  ASSERT_NE(g_effectmanager->find("Gone"), nullptr);
  show_still_with("Mirror");
  if (HasFatalFailure()) return;
  wxImage picture;
  ASSERT_TRUE(frames_until_pixel(480, 180, k_left, picture)) << "Mirror on the output";

  for (const auto& c : cases) {
    SCOPED_TRACE(c.effect);
    clip_->effect_names[0] = c.effect;
    // The picture as it is, frame after frame.
    if (!frames_until_pixel(480, 180, k_right, picture)) {
      const t_rgb seen = pixel(picture, 480, 180);
      ADD_FAILURE() << "the right half is not passed through: " << seen[0] << "," << seen[1] << "," << seen[2];
      continue;
    }
    EXPECT_TRUE(near(pixel(picture, 160, 180), k_left, 3));
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame());
    ASSERT_TRUE(capture(picture));
    EXPECT_TRUE(near(pixel(picture, 160, 180), k_left, 3));
    EXPECT_TRUE(near(pixel(picture, 480, 180), k_right, 3));

    // One coded message, in the log window and on the status line.
    int messages = 0;
    for (const wxString& line : logged_lines()) {
      if (!line.Contains(c.effect)) continue;
      messages += line.Contains(c.code);
      EXPECT_FALSE(line.Contains("repeated")) << line;
    }
    EXPECT_EQ(messages, 1);
    zvr_linksunten* panel = zvr_get_linksunten();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->status_button.text.Contains(c.code)) << panel->status_button.text;
  }
}

TEST_F(RealEffectFailures, ReloadKeepsTheParametersOfTheEffectsInUse) {
  start(false);
  if (IsSkipped() || HasFatalFailure()) return;
  show_still_with("Mirror");
  if (HasFatalFailure()) return;
  // The operator has moved Mirror's Position to 0.8: the right half shows
  // itself again (at 0.5 it shows the left half mirrored).
  const zvr_wptr<zvr_widget> owner(clip_.get());
  zvr_wptr<zvr_widget> position = g_effectmanager->get_parameter_widget("Mirror", owner, 0);
  ASSERT_TRUE(position);
  ASSERT_EQ(position->label, "Position");
  position->setValue(0.8f);
  wxImage picture;
  ASSERT_TRUE(frames_until_pixel(480, 180, k_right, picture)) << "Position 0.8 on the output";

  ASSERT_TRUE(reload()) << "Ctrl+Shift+R reloads the effects";
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(frame());
  ASSERT_TRUE(capture(picture));
  EXPECT_TRUE(near(pixel(picture, 480, 180), k_right, 3)) << "the output keeps Position 0.8";
  EXPECT_TRUE(near(pixel(picture, 160, 180), k_left, 3));
  position = g_effectmanager->get_parameter_widget("Mirror", owner, 0);
  ASSERT_TRUE(position);
  EXPECT_FLOAT_EQ(position->getValue(), 0.8f);
}

TEST_F(RealEffectFailures, AHugeShaderIsRefusedAndTheProgramStartsAndReloadsBesideIt) {
  start(true);
  if (IsSkipped() || HasFatalFailure()) return;
  show_still_with("Mirror");
  if (HasFatalFailure()) return;
  wxImage picture;
  ASSERT_TRUE(frames_until_pixel(480, 180, k_left, picture)) << "the program draws beside the pack";
  const auto refusals = [this] {
    int n = 0;
    for (const wxString& line : logged_lines()) n += line.Contains("FX007") && line.Contains("Huge.fxpack");
    return n;
  };
  EXPECT_EQ(refusals(), 1) << "refused at start, with its code";
  EXPECT_NE(g_effectmanager->find("Mirror"), nullptr);

  ASSERT_TRUE(zvr_test::reset_peak()) << "the kernel keeps no resettable peak";
  const long resident_before = zvr_test::status_kb("VmRSS");
  ASSERT_GT(resident_before, 0);
  ASSERT_TRUE(reload()) << "Ctrl+Shift+R reloads the effects";
  const long peak_after = zvr_test::status_kb("VmHWM");
  EXPECT_LT(peak_after - resident_before, zvr_test::refused_request_peak_kb)
      << "kB above the resident size before: " << resident_before << " -> peak " << peak_after;
  ASSERT_TRUE(frames_until_pixel(480, 180, k_left, picture)) << "the output draws on after the reload";
  EXPECT_GE(refusals(), 1) << "refused again on reload";
  EXPECT_NE(g_effectmanager->find("Mirror"), nullptr);
  EXPECT_EQ(g_effectmanager->last_scan().failed, 3) << "the huge pack, the one that does not compile, the bundle";
}

}  // namespace
