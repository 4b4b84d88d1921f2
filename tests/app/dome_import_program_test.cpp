// The dome projection import in the running program: "Windows Startup
// Misc", its wizard button on four 64 x 32 ImageMagick tiles, gives a
// 256 x 32 32-bit warpmap.png with tile k at x = 64 k (equal to ImageMagick's
// own append), and the next start's dome warp takes it: each tile shows the
// quarter of the picture its warp pixels point at.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/image.h>

#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/render.h"
#include "app/zvr_app.h"
#include "clips/clip.h"
#include "core/modal_answers.h"
#include "core/resource_paths.h"
#include "output_pictures.h"
#include "program_test.h"
#include "show/track_manager.h"
#include "test_environment.h"
#include "ui/dome_wizard.h"
#include "ui/settings_dialog.h"
#include "ui/windows_settings_dialog.h"

namespace {

namespace fs = std::filesystem;

constexpr int k_w = 256;
constexpr int k_h = 32;

using zvr_test::run_output;

// The four bands of the picture, left to right.
const std::array<std::array<int, 3>, 4> k_bands{{{250, 0, 0}, {0, 250, 0}, {0, 0, 250}, {250, 250, 0}}};

class DomeImportProgram : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    if (!have_tool("convert") || !have_tool("compare")) GTEST_SKIP() << "ImageMagick is needed";
    export_ = zvr_test::scratch_directory() + "/dome-export";
    fs::remove_all(export_);
    fs::create_directories(export_);
    maps_ = std::string(resource_path("domeprojection").utf8_str());
    fs::remove_all(maps_);
  }
  void TearDown() override {
    dome_wizard_folder_hook() = nullptr;
    zvr_settings_dialog::form_hook() = nullptr;
    program_test::TearDown();
    fs::remove_all(maps_);
  }
  void drop_test_objects() override { clips_.clear(); }

  // Row `row` of the mapped output, RGB per pixel.
  std::vector<std::array<int, 3>> output_row(int row) {
    make_current();
    std::vector<uint8_t> rgba(static_cast<std::size_t>(k_w) * 4);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g_render->keystone_texture, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, row, k_w, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    std::vector<std::array<int, 3>> px;
    for (int x = 0; x < k_w; ++x) {
      const std::size_t i = static_cast<std::size_t>(x) * 4;
      px.push_back({rgba[i], rgba[i + 1], rgba[i + 2]});
    }
    return px;
  }
  void show_bands() {
    wxImage picture(k_w, k_h);
    for (int y = 0; y < k_h; ++y)
      for (int x = 0; x < k_w; ++x) {
        const auto& c = k_bands[static_cast<std::size_t>(x / 64)];
        picture.SetRGB(x, y, static_cast<unsigned char>(c[0]), static_cast<unsigned char>(c[1]),
                       static_cast<unsigned char>(c[2]));
      }
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    const std::string file = zvr_test::scratch_directory() + "/dome-bands.png";
    ASSERT_TRUE(picture.SaveFile(file, wxBITMAP_TYPE_PNG));
    make_current();
    clips_.push_back(zvr_test::still_clip(wxString::FromUTF8(file.c_str())));
    ASSERT_NE(clips_.back(), nullptr);
    ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clips_.back().get()), 0, 0));
  }

  std::string export_, maps_;
  std::vector<std::unique_ptr<zvr_clip>> clips_;
};

TEST_F(DomeImportProgram, FourTilesGiveOneWarpMapThatTheNextStartWarpsBy) {
  // Tile k's warp pixels all point at the middle of band 3 - k: red, the
  // high byte of x, is (x + 0.5) x 255 / 2; blue likewise for y = 0.5.
  for (int k = 0; k < 4; ++k) {
    const double x = (3 - k) * 0.25 + 0.125;
    const int red = static_cast<int>((x + 0.5) * 127.5 + 0.5);
    const std::string n = std::to_string(k);
    run_output("convert -size 64x32 'xc:rgb(" + std::to_string(red) + ",0,128)' '" + export_ + "/warpmap_" + n + ".png'");
    run_output("convert -size 64x32 xc:white '" + export_ + "/blending_" + n + ".png'");
    run_output("convert -size 64x32 xc:black '" + export_ + "/blackLevelAdjust_" + n + ".png'");
    ASSERT_TRUE(fs::exists(export_ + "/warpmap_" + n + ".png")) << run_output("convert -version");
  }

  start_program(k_w, k_h);
  if (HasFatalFailure()) return;
  // "Windows Startup Misc": the correction checked, the wizard run on the
  // export with the linear layout it opens with, then OK.
  zvr_modal_answers::queue_result(wxID_OK);  // the settings dialog
  zvr_settings_dialog::form_hook() = [](wxDialog& dialog) {
    auto& d = dynamic_cast<zvr_dialogwindows&>(dialog);
    d.dome_correction->SetValue(true);
    zvr_modal_answers::queue_result(wxID_OK);  // the wizard, finished
    zvr_modal_answers::queue_result(wxID_OK);  // "Restart to activate correction"
    wxCommandEvent click(wxEVT_BUTTON, zvr_dialogwindows::dome_wizard_id);
    d.dome_wizard_button->GetEventHandler()->ProcessEvent(click);
  };
  dome_wizard_folder_hook() = [this](t_dome_wizard_state& s) { s.folder = wxString::FromUTF8(export_.c_str()); };
  wxCommandEvent command(wxEVT_MENU, zvr_menu_id::settings_windows);
  session_->app().main_frame()->ProcessWindowEvent(command);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u);

  const std::string warp = maps_ + "/warpmap.png";
  ASSERT_TRUE(fs::exists(warp));
  EXPECT_EQ(run_output("identify -format '%w %h %[channels] %z' '" + warp + "'"), "256 32 srgba 8");
  run_output("convert '" + export_ + "/warpmap_0.png' '" + export_ + "/warpmap_1.png' '" + export_ + "/warpmap_2.png' '" +
      export_ + "/warpmap_3.png' +append '" + export_ + "/appended.png'");
  EXPECT_EQ(run_output("compare -metric AE '" + warp + "' '" + export_ + "/appended.png' null:"), "0");
  EXPECT_TRUE(fs::exists(maps_ + "/blendmap.png"));
  EXPECT_TRUE(fs::exists(maps_ + "/blackadjustmap.png"));

  // The next start warps by the new map: quarter k shows band 3 - k.
  session_->close();
  session_.reset();
  start_program(k_w, k_h);
  if (HasFatalFailure()) return;
  show_bands();
  const auto shows_reversed = [&] {
    if (!g_render->keystone.warp_map) return false;
    const auto row = output_row(k_h / 2);
    for (int k = 0; k < 4; ++k)
      if (!near_rgb(row[static_cast<std::size_t>(64 * k + 32)], k_bands[static_cast<std::size_t>(3 - k)], 12))
        return false;
    return true;
  };
  EXPECT_TRUE(frames_until(shows_reversed)) << "output at x = 32: " << output_row(k_h / 2)[32][0] << ","
                                            << output_row(k_h / 2)[32][1] << "," << output_row(k_h / 2)[32][2];
}

}  // namespace
