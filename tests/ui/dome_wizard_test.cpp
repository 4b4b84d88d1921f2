// The dome projection wizard: the layout page's numbering and its checks
// (an L that would drop a projector is refused), and the whole run from the
// windows settings dialog's button on four 1920x1080 tiles laid out 2x2,
// whose three maps equal ImageMagick's montage of the tiles.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/modalhook.h>

#include "core/resource_paths.h"
#include "log_capture.h"
#include "ui/dome_projection_maps.h"
#include "ui/dome_projector_layout.h"
#include "test_environment.h"
#include "ui/dome_wizard.h"
#include "ui/windows_settings_dialog.h"
#include "ui_test_support.h"

namespace {

using namespace zvr_ui_test;

// Walks the layout through its verdicts. Each case numbers a fresh layout by clicks and compares
// what finish() answers; the blocks after the table cover starting over and the text of the
// refusal message.
TEST(DomeProjectorLayout, NumbersByClicksAndChecksOnFinish) {
  struct {
    int n;
    std::vector<std::pair<int, int>> clicks;  // (row, column); none: the linear layout
    bool accepted;
    int columns, rows;
    const char* caption;
    const char* why;
  } cases[] = {
      {4, {}, true, 4, 1, "", "the linear layout as opened"},
      {4, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, true, 2, 2, "", "two rows of two"},
      {3, {{0, 0}, {0, 1}, {1, 0}}, false, 0, 0, "Projector layout gaps", "an L would drop projector 3"},
      {3, {{0, 0}, {1, 0}, {2, 0}}, true, 1, 3, "", "a column"},
      {4, {{0, 0}, {0, 1}}, false, 0, 0, "Projectors missing", "not all numbered"},
      {2, {{0, 1}, {1, 1}}, false, 0, 0, "Projectors missarangement", "not from the top left"},
      {3, {{0, 0}, {0, 2}, {1, 0}}, false, 0, 0, "Projector layout gaps", "a hole in row 0"},
  };
  for (const auto& c : cases) {
    // A new object per case, so no numbers from the case before can leak into this verdict.
    zvr_dome_projector_layout l;
    l.reset(c.n);
    // reset() leaves the linear layout fully numbered, so the first click of a case starts the
    // numbering over. With n = 4 and clicks on (0,0) and (0,1), two cells end up numbered out of
    // four, which finish() refuses as "Projectors missing".
    for (const auto& at : c.clicks) l.click(at.first, at.second);
    const auto v = l.finish();
    EXPECT_EQ(v.accepted, c.accepted) << c.why;
    EXPECT_EQ(v.caption, c.caption) << c.why;
    // A refused layout has no meaningful size; the 0, 0 in those rows only fills the table and is
    // not compared.
    if (c.accepted) {
      EXPECT_EQ(v.columns, c.columns) << c.why;
      EXPECT_EQ(v.rows, c.rows) << c.why;
    }
  }
  // With three projectors, row 0 holds 1, 2, 3 after reset(). The 0 found at (0,0) after a click
  // on (1,1) therefore proves that the old numbers were cleared and not merely added to.
  zvr_dome_projector_layout l;
  l.reset(3);
  l.click(1, 1);  // all numbered: starts over
  EXPECT_EQ(l.at(1, 1), 1);
  EXPECT_EQ(l.at(0, 0), 0);
  l.click(1, 1);  // a numbered cell: starts over again
  EXPECT_EQ(l.numbered(), 1);
  // Three clicks number every projector of an L of two cells over one. The table checks the
  // caption of this refusal, this block the code its message starts with.
  zvr_dome_projector_layout lshape;
  lshape.reset(3);
  lshape.click(0, 0);
  lshape.click(0, 1);
  lshape.click(1, 0);
  EXPECT_TRUE(lshape.finish().message.StartsWith("S082"));
}

using zvr_test::run_output;

// Fixture for runs that touch the disk: folder_ stands for the export the wizard reads, maps_ is
// the resource folder where the composed maps land. Both are removed again after each test.
class DomeWizard : public settings_test {
 protected:
  void SetUp() override {
    start({"/windows/", "/filesaving/"});
    // The skip leaves SetUp before folder_ and maps_ are set, yet TearDown still runs; that is why
    // it tests both for being empty before it removes anything.
    if (run_output("command -v montage").empty()) GTEST_SKIP() << "ImageMagick is needed";
    folder_ = std::string(wxFileName::CreateTempFileName("zvr-dome").utf8_str());
    // CreateTempFileName has created a plain file of that name, which must go before a directory
    // can take its place.
    wxRemoveFile(folder_);
    wxFileName::Mkdir(folder_, 0700, wxPATH_MKDIR_FULL);
    maps_ = std::string(resource_path("domeprojection/").utf8_str());
    // Maps left by an earlier run would satisfy the existence checks, so each test starts without
    // the folder.
    wxFileName::Rmdir(maps_, wxPATH_RMDIR_RECURSIVE);
  }
  void TearDown() override {
    // The hooks outlive the test, and the folder hook's lambda holds this fixture's pointer. They
    // are cleared so that a later wizard can't call into a destroyed object.
    dome_wizard_folder_hook() = nullptr;
    dome_wizard_layout_hook() = nullptr;
    if (!folder_.empty()) wxFileName::Rmdir(folder_, wxPATH_RMDIR_RECURSIVE);
    if (!maps_.empty()) wxFileName::Rmdir(maps_, wxPATH_RMDIR_RECURSIVE);
    settings_test::TearDown();
  }
  std::string folder_, maps_;
};

TEST_F(DomeWizard, FourTilesLaidOutTwoByTwoGiveThreeMapsEqualToAMontage) {
  const char* stems[] = {"warpmap_", "blending_", "blackLevelAdjust_"};
  const char* colours[] = {"red", "green", "blue", "yellow"};
  // Twelve files, one per kind and projector. The colour tells the projector, the mark's corner
  // tells both: s = 1 and i = 2 give "300,250". A map composed from the wrong kind or in the wrong
  // order therefore differs from its montage.
  for (int s = 0; s < 3; ++s)
    for (int i = 0; i < 4; ++i) {
      // Each tile its colour with a mark whose place tells the kind.
      const std::string file = folder_ + "/" + stems[s] + std::to_string(i) + ".png";
      const std::string mark = std::to_string(100 + 200 * s) + "," + std::to_string(50 + 100 * i);
      run_output("convert -size 1920x1080 xc:" + std::string(colours[i]) + " -fill white -draw 'rectangle 0,0 " + mark +
          "' '" + file + "'");
      ASSERT_TRUE(wxFileExists(file)) << file;
    }
  // Both answers are queued before the button is pressed, since the dialogs open inside the event
  // handler and take them in this order.
  zvr_modal_answers::queue_result(wxID_OK);      // the wizard, finished
  zvr_modal_answers::queue_result(wxID_OK);      // the restart message
  dome_wizard_folder_hook() = [this](t_dome_wizard_state& s) { s.folder = folder_; };
  // Stands in for the operator on the layout page. Projector 4 at (0,3) shows the single row of
  // four; the first click clears it, and the four clicks then number the cells row by row, the
  // order in which montage places its tiles.
  dome_wizard_layout_hook() = [](t_dome_wizard_state& s) {
    EXPECT_EQ(s.layout.at(0, 3), 4) << "opened as the linear layout";
    s.layout.click(0, 0);
    s.layout.click(0, 1);
    s.layout.click(1, 0);
    s.layout.click(1, 1);
  };
  {
    zvr_dialogwindows d(nullptr, "Output Windows", [](wxPoint, wxSize) {}, {});
    d.dome_correction->SetValue(true);
    wxCommandEvent click(wxEVT_BUTTON, zvr_dialogwindows::dome_wizard_id);
    // ProcessEvent returns only after the handler has finished, so the wizard and the message that
    // follows are over before the dialog leaves its scope and the files are examined.
    d.dome_wizard_button->GetEventHandler()->ProcessEvent(click);
  }
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << "the restart message was shown";
  const char* written[] = {"warpmap.png", "blendmap.png", "blackadjustmap.png"};
  for (int s = 0; s < 3; ++s) {
    const std::string map = maps_ + written[s];
    ASSERT_TRUE(wxFileExists(map)) << map;
    // Two columns of 1920 and two rows of 1080 give 3840x2160.
    EXPECT_EQ(run_output("identify -format '%wx%h' '" + map + "'"), "3840x2160");
    const std::string tiles = folder_ + "/" + stems[s];
    const std::string expected = folder_ + "/expected.png";
    // Tiles 0 and 1 form the upper row, 2 and 3 the lower one. The geometry +0+0 keeps the tiles
    // at full size with no border between them.
    run_output("montage '" + tiles + "0.png' '" + tiles + "1.png' '" + tiles + "2.png' '" + tiles +
        "3.png' -tile 2x2 -geometry +0+0 '" + expected + "'");
    // The AE metric counts the pixels that differ, so "0" means equal in every pixel; null:
    // discards the difference picture.
    EXPECT_EQ(run_output("compare -metric AE '" + map + "' '" + expected + "' null:"), "0") << written[s];
  }
}

// The export folder exists but is empty, which is the case the wizard has to explain instead of
// composing anything.
TEST_F(DomeWizard, AFolderWithoutWarpMapsWritesNothing) {
  zvr_modal_answers::queue_result(wxID_OK);  // the wizard
  zvr_modal_answers::queue_result(wxID_OK);  // "No warpmaps found"
  dome_wizard_folder_hook() = [this](t_dome_wizard_state& s) { s.folder = folder_; };
  run_domeprojection_wizard(false);
  // The second answer is used up only if a message was shown after the wizard, so an empty queue
  // proves that the operator was told.
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << "the page said why";
  EXPECT_FALSE(wxFileExists(maps_ + "warpmap.png"));
}

// Calls the composing function directly, with two 8x4 tiles side by side. It returns 2 here,
// matching the two maps that exist afterwards out of three.
TEST_F(DomeWizard, AMapThatCannotBeComposedIsReportedAndLeavesNoStaleFile) {
  // The export has warp and black-level maps but no blend maps; an older import left all three.
  for (int i = 0; i < 2; ++i)
    for (const char* stem : {"warpmap_", "blackLevelAdjust_"}) {
      const std::string file = folder_ + "/" + stem + std::to_string(i) + ".png";
      // A warp map's alpha carries data; a black-level map is opaque.
      run_output(std::string("convert -size 8x4 ") + (stem[0] == 'w' ? "'xc:rgba(10,20,30,0.5)'" : "xc:gray") + " '" + file + "'");
      ASSERT_TRUE(wxFileExists(file)) << file;
    }
  // The mask is process-wide, so it is fixed for the mode check and put back right after it. With
  // 022, a folder requested as 0777 comes out as 0755.
  const mode_t old_mask = umask(022);
  // Making the whole path and removing its last folder again leaves the parents in place with only
  // maps_ missing.
  ASSERT_TRUE(wxFileName::Mkdir(maps_, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
  wxFileName::Rmdir(maps_, wxPATH_RMDIR_RECURSIVE);
  const char* written[] = {"warpmap.png", "blendmap.png", "blackadjustmap.png"};
  zvr_dome_projector_layout layout;
  // Straight after reset() the two projectors are numbered in one row, which fits the 2 columns
  // and 1 row passed below.
  layout.reset(2);
  // First into a missing folder: made with the user's normal mode, not open to everyone.
  EXPECT_EQ(write_domeprojection_maps(layout, 2, 1, folder_, 8, 4), 2);
  struct stat made {};
  ASSERT_EQ(stat(maps_.c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 0777, 0755u);
  umask(old_mask);
  for (const char* name : written) run_output("convert -size 5x5 xc:black '" + maps_ + name + "'");
  ASSERT_TRUE(wxFileExists(maps_ + "blendmap.png"));

  // Created after the first write, so that only the errors of the second one are counted.
  const zvr_test::log_capture log;
  EXPECT_EQ(write_domeprojection_maps(layout, 2, 1, folder_, 8, 4), 2);
  EXPECT_TRUE(wxFileExists(maps_ + "warpmap.png"));
  EXPECT_TRUE(wxFileExists(maps_ + "blackadjustmap.png"));
  EXPECT_FALSE(wxFileExists(maps_ + "blendmap.png")) << "the older blend map would be used at the next start";
  // Two tiles of width 8 in one row of height 4 give 16x4; the older file would answer 5x5.
  EXPECT_EQ(run_output("identify -format '%wx%h' '" + maps_ + "warpmap.png'"), "16x4") << "the new warp map, not the older one";
  // Both 32-bit, whether their alpha holds anything or not.
  EXPECT_EQ(run_output("identify -format '%[channels] %[fx:int(255*maxima.a+0.5)] %[fx:int(255*minima.a+0.5)]' '" + maps_ + "warpmap.png'"), "srgba 128 128");
  // The black-level tiles are opaque gray, yet their map must still carry an alpha channel. For
  // the warp map above, alpha 0.5 is 127.5 of 255, and int(127.5 + 0.5) gives the expected 128.
  EXPECT_EQ(run_output("identify -format '%[channels]' '" + maps_ + "blackadjustmap.png'"), "srgba");
  int reports = 0;
  // Each matching text adds 1. It has to name the code, the map that failed and the first tile
  // that is absent; the total of 1 also shows that the failure isn't reported again for tile 1.
  for (const std::string& t : log.texts(wxLOG_Error))
    reports += t.find("K080") != std::string::npos && t.find("blendmap.png") != std::string::npos &&
               t.find("blending_0") != std::string::npos;
  EXPECT_EQ(reports, 1);
}

}  // namespace

namespace {

// Sees the wizard before it shows and cancels it.
class wizard_cancelled : public wxModalDialogHook {
 public:
  // Registration makes the toolkit ask this hook before any modal dialog. The base class takes it
  // off the list on destruction, so the hook acts only within its scope.
  wizard_cancelled() { Register(); }
  int seen = 0;

 protected:
  // Any result other than wxID_NONE becomes ShowModal's return value without the dialog being
  // shown, so no window waits for an operator.
  int Enter(wxDialog*) override {
    ++seen;
    return wxID_CANCEL;
  }
};

// A fixture of its own, because DomeWizard skips its tests where ImageMagick is absent and this
// one needs no images.
class DomeWizardPicture : public settings_test {};

TEST_F(DomeWizardPicture, ItsSidePictureNeverReachesTheToolkitsErrorBox) {
  start({"/filesaving/"});
  // A skip inside start() returns only from start(), so the test body has to leave by itself.
  if (IsSkipped()) return;
  const zvr_test::log_capture log;
  const bool shipped = wxFileExists(resource_path("skin/recast/ConfSmall.bmp"));
  {
    wizard_cancelled hook;
    run_domeprojection_wizard(false);
    EXPECT_EQ(hook.seen, 1) << "the wizard itself";
  }
  // front() is evaluated only when the expectation fails, that is, when there is at least one
  // error to quote.
  EXPECT_TRUE(log.texts(wxLOG_Error).empty()) << log.texts(wxLOG_Error).front();
  EXPECT_TRUE(log.texts(wxLOG_Warning).empty());
  // S091 is logged exactly when the picture is absent. As errors and warnings were both found
  // empty, it must come at a milder level that raises no box.
  EXPECT_EQ(log.contains("S091"), !shipped);
}

}  // namespace
