// "Load Preload" in the running program with picture folders: the places
// open on the frames after the load, and the "Load Progress" window stays
// up while they do, its whole-load gauge moved by the bank and its item
// gauge by the picture folder and its cache check. The questions the
// opening raises take their answers without a person (the frame's work).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <wx/gauge.h>
#include <wx/stattext.h>

#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "core/modal_answers.h"
#include "core/progress_lines.h"
#include "core/splash.h"
#include "media/cached_media.h"
#include "media/media_kinds.h"
#include "preload/load_progress_dialog.h"
#include "preload/preload_bank.h"
#include "preload/preload_bank_progress.h"
#include "preload/preload_clip.h"
#include "program_test.h"
#include "test_environment.h"

namespace {

namespace fs = std::filesystem;

class PreloadLoadProgress : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    ZVR_REQUIRE_DISPLAY();
    if (!have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
  }
  void command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    session_->app().main_frame()->ProcessWindowEvent(event);
  }
  // shot_0001.png .. shot_<count>.png of one colour in a fresh folder.
  static std::string sequence(const std::string& name, int count) {
    const fs::path folder = fs::path(zvr_test::scratch_directory()) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i color=red:s=8x8 -frames:v " +
                            std::to_string(count) + " '" + (folder / "shot_%04d.png").string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return (folder / "shot_0001.png").string();
  }
  static std::vector<const wxGauge*> gauges(const wxWindow& window) {
    std::vector<const wxGauge*> out;
    for (const wxWindow* child : window.GetChildren())
      if (auto* g = dynamic_cast<const wxGauge*>(child)) out.push_back(g);
    return out;
  }
  static wxString second_line(const wxWindow& window) {
    std::vector<const wxStaticText*> lines;
    for (const wxWindow* child : window.GetChildren())
      if (auto* t = dynamic_cast<const wxStaticText*>(child)) lines.push_back(t);
    return lines.size() == 2 ? lines[1]->GetLabel() : wxString();
  }
  static int32_t kind_at(int place) {
    const zvr_wptr<zvr_preloadclip> clip = zvr_preloadbank::instance->get_clip(place);
    return clip && clip->media ? clip->media->get_type() : -1;
  }
};

TEST_F(PreloadLoadProgress, TheWindowStaysUpWhileThePicturesOpenAndClosesAfterTheLast) {
  if (IsSkipped()) return;
  start_program(160, 90);
  ASSERT_NE(zvr_preloadbank::instance, nullptr);
  // No progress window while the splash is up: its time-out, sooner.
  if (wxWindow* splash = wxWindow::FindWindowById(zvr_splash_window_id)) splash->Destroy();
  ASSERT_TRUE(zvr_test::pump_until([] { return !wxWindow::FindWindowById(zvr_splash_window_id); }));
  const std::string file = (fs::path(zvr_test::scratch_directory()) / "folders.zvrpreload").string();
  {
    std::ofstream out(file);
    out << "<zorvander_preload_file version=\"3222\">";
    for (int place = 0; place < 3; ++place)
      out << "<clipdescription place=\"" << place << "\"><Clip movie=\""
          << sequence("progress-folder-" + std::to_string(place), 450) << "\"/></clipdescription>";
    out << "</zorvander_preload_file>";
  }

  zvr_modal_answers::queue_file(wxString::FromUTF8(file.c_str()));
  command(zvr_menu_id::load_preload);
  ASSERT_EQ(zvr_modal_answers::pending_files(), 0u);
  zvr_preloadloadprogress* window = load_progress_dialog();
  ASSERT_NE(window, nullptr) << "no window while the places are still to open";
  ASSERT_EQ(gauges(*window).size(), 2u);
  EXPECT_EQ(kind_at(0), -1) << "the places open on the frames after the load";

  // Frame by frame one place opens; the window is up meanwhile.
  const std::vector<int> overall = {0, 33};
  for (int place = 0; place < 2; ++place) {
    SCOPED_TRACE(place);
    ASSERT_TRUE(frame());
    ASSERT_EQ(kind_at(place), media_kind::picture_folder) << "opened as a sequence, asked of nobody";
    ASSERT_EQ(load_progress_dialog(), window);
    EXPECT_TRUE(window->IsShown());
    const std::vector<const wxGauge*> g = gauges(*window);
    EXPECT_EQ(g[0]->GetValue(), overall[static_cast<std::size_t>(place)]) << "the whole load: places done";
    EXPECT_EQ(g[1]->GetValue(), 100) << "the item: its pictures and its cache checked";
    EXPECT_TRUE(second_line(*window).StartsWith("Check Cache: ")) << second_line(*window);
  }
  ASSERT_TRUE(frame());
  EXPECT_EQ(kind_at(2), media_kind::picture_folder);
  EXPECT_EQ(load_progress_lines(), nullptr) << "closed once the last place opened";
  zvr_test::pump_events(100);
  for (const wxWindow* w : wxTopLevelWindows) EXPECT_NE(w->GetLabel(), "Load Progress");
}

}  // namespace
