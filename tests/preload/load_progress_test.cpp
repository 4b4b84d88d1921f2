// Reports to the load progress window: status lines fitted to 40
// characters, the showing threshold, and the pause every report makes.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>

#include "preload/load_progress_dialog.h"
#include "preload/preload_bank_progress.h"
#include "core/config.h"
#include "core/progress_lines.h"
#include "core/singleton.h"
#include "test_environment.h"

namespace {

TEST(LoadProgressText, IsPaddedOrCutToFortyCharactersKeepingItsEnd) {
  const std::string forty(40, 'x');
  const struct {
    std::string in, out;
  } cases[] = {
      {"", std::string(40, ' ')},
      {std::string(39, 'a'), std::string(39, 'a') + " "},
      {forty, forty},
      {"A" + forty, forty},  // the first character goes
      {"/media/shows/" + forty, forty},  // a long path keeps its file name
  };
  for (const auto& c : cases) {
    wxString text = wxString::FromUTF8(c.in);
    fit_progress_text(text);
    EXPECT_EQ(text.ToStdString(), c.out) << "from \"" << c.in << "\"";
  }
}

TEST(LoadProgressThreshold, IsPassedOnlyWhenStrictlyLater) {
  const struct {
    int32_t elapsed, threshold;
    bool due;
  } cases[] = {
      {0, 0, false},  // the same millisecond as the completion
      {1, 0, true},
      {0, -1, true},  // a negative threshold: the first report
      {5000, 5000, false},
      {5001, 5000, true},
  };
  for (const auto& c : cases) EXPECT_EQ(progress_due(c.elapsed, c.threshold), c.due) << c.elapsed << " " << c.threshold;

  wxStopWatch watch;
  watch.Pause();
  EXPECT_EQ(progress_elapsed_ms(watch), static_cast<int32_t>(watch.TimeInMicro().GetValue() / 1000));
}

TEST(LoadProgressReports, SetTheLineOrGaugeAndPauseTheLoaderWithoutAWindowToShow) {
  ZVR_REQUIRE_DISPLAY();
  ASSERT_EQ(load_progress_dialog(), nullptr);
  show_progress_when_due();  // no window: nothing

  auto* dialog = new wxDialog(nullptr, wxID_ANY, "report target");
  auto* line = new wxStaticText(dialog, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
  auto* gauge = new wxGauge(dialog, wxID_ANY, 100);
  using clock = std::chrono::steady_clock;

  wxString text = "clip.mov";
  const clock::time_point before = clock::now();
  set_progress_status(*line, text);
  EXPECT_GE(clock::now() - before, std::chrono::milliseconds(50));
  EXPECT_EQ(text, "clip.mov" + wxString(' ', 32)) << "the caller's text is fitted in place";
  EXPECT_EQ(line->GetLabel(), text);

  const clock::time_point gauge_before = clock::now();
  set_progress_gauge(*gauge, 0.377);
  EXPECT_GE(clock::now() - gauge_before, std::chrono::milliseconds(50));
  EXPECT_EQ(gauge->GetValue(), 37);
  set_progress_gauge(*gauge, 1.5);  // a loader counting past its end
  EXPECT_EQ(gauge->GetValue(), 100);
  EXPECT_FALSE(dialog->IsShown()) << "only the live progress window shows itself";
  // Within a frame's work the reports set and repaint, and never pause.
  EXPECT_TRUE(progress_pauses());
  {
    const zvr_progress_unpaused_scope frame;
    EXPECT_FALSE(progress_pauses());
    wxString framed = "framed.mov";
    set_progress_status(*line, framed);
    EXPECT_EQ(line->GetLabel(), framed);
    set_progress_gauge(*gauge, 0.5);
    EXPECT_EQ(gauge->GetValue(), 50);
  }
  EXPECT_TRUE(progress_pauses());
  dialog->Destroy();
}

// The preload bank's window reports through the same steps: it is the live
// window while it exists, its lines keep the end of a long text, and it
// shows only once the threshold has passed.
TEST(LoadProgressWindow, ItsLinesKeepTheEndAndItShowsOnceDue) {
  ZVR_REQUIRE_DISPLAY();
  SingletonAccessor<zvr_config> cfg;  // held: the last reference's release deletes the settings
  cfg->set_int("/performance/", "millis_before_progress_dialog_showing_up", 60000);
  std::unique_ptr<zvr_preloadloadprogress, zvr_preloadloadprogress_closer> window(new zvr_preloadloadprogress(nullptr));
  ASSERT_EQ(load_progress_dialog(), window.get());
  const wxString path = "/media/shows/a long folder name/" + wxString('x', 30) + ".mov";
  set_progress_line1(path);
  const wxStaticText* line = nullptr;
  for (wxWindow* child : window->GetChildren())
    if (auto* text = dynamic_cast<wxStaticText*>(child); text && !line) line = text;
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->GetLabel(), path.Right(40));
  window->update(0.5, 3);
  EXPECT_FALSE(window->IsShown()) << "not before the threshold";
  cfg->set_int("/performance/", "millis_before_progress_dialog_showing_up", -1);
  window->update(0.5, 3);
  EXPECT_TRUE(window->IsShown());
  // The whole load's gauge, then the item's: a check reporting through the
  // open window moves the item's alone.
  std::vector<const wxGauge*> gauges;
  for (wxWindow* child : window->GetChildren())
    if (auto* g = dynamic_cast<wxGauge*>(child)) gauges.push_back(g);
  ASSERT_EQ(gauges.size(), 2u);
  EXPECT_EQ(gauges[0]->GetValue(), 50);
  set_progress_fraction(0.25);
  EXPECT_EQ(gauges[1]->GetValue(), 25);
  EXPECT_EQ(gauges[0]->GetValue(), 50) << "the whole load's gauge is the bank's alone";
  set_progress_fraction(800.0 / 450.0);
  EXPECT_EQ(gauges[1]->GetValue(), 100);
  window.reset();
  EXPECT_EQ(load_progress_dialog(), nullptr);
}

}  // namespace
