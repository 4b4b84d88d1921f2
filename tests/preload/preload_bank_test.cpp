// The preload bank: its grid, imports one place per frame, the dialogs
// answered ahead, the ".zvrpreload" file written and read back, loads that
// keep the bank when the file cannot be used, keys bound to places.
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <wx/defs.h>
#include <wx/toplevel.h>

#include "../controls/xml_without_ids.h"
#include "../clips/clip_test_support.h"
#include "preload/load_progress_dialog.h"
#include "preload/preload_bank.h"
#include "preload/preload_reset_dialogs.h"
#include "core/modal_answers.h"
#include "core/progress_lines.h"
#include "core/replacing_file.h"
#include "core/resource_paths.h"
#include "log_capture.h"
#include "media/cached_pic.h"
#include "media/media_kinds.h"
#include "show/layer_count.h"
#include "show/track_manager.h"
#include "test_environment.h"
#include "widgets/key_event.h"

namespace fs = std::filesystem;
using zvr_ctest::clip_test;

namespace {

std::string read_all(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_all(const std::string& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
}

// xmllint's answer to an XPath expression over the file.
std::string xpath(const std::string& file, const std::string& expression) {
  const std::string command = "xmllint --xpath '" + expression + "' '" + file + "' 2>&1";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
    pclose(pipe);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Without the widget ids, which every run hands out anew (a layer names its clip by one).
std::string without_widget_ids(std::string xml) {
  for (std::size_t at = xml.find(" clipid=\""); at != std::string::npos; at = xml.find(" clipid=\"", at))
    xml.erase(at, xml.find('"', at + 9) + 1 - at);
  return zvr_ctest::without_ids(xml);
}

}  // namespace

class PreloadBankTest : public clip_test {
 protected:
  void SetUp() override {
    install_still_picture_kind();
    clip_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    zvr_modal_answers::clear();
    zvr_preload_import_answers::clear();
    cfg().set_bool("/windows/misc/", "kiosk_mode", true);  // no progress window
    bank_ = std::make_unique<zvr_preloadbank>(3, 5);
  }
  void TearDown() override {
    if (win_) win_->make_current();
    bank_.reset();
    zvr_modal_answers::clear();
    zvr_preload_import_answers::clear();
    clip_test::TearDown();
  }

  std::string make_png(const std::string& name, const char* colour = "rgb(200,100,50)") {
    const std::string file = (fs::path(zvr_test::scratch_directory()) / name).string();
    const std::string command = std::string("convert -size 8x6 'xc:") + colour + "' -alpha off 'PNG24:" + file + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return file;
  }
  std::string scratch(const std::string& name) const {
    return (fs::path(zvr_test::scratch_directory()) / name).string();
  }
  // Frames until the queue is empty (at most `limit`), waiting for the pictures.
  void run_frames(int limit = 100) {
    for (int i = 0; i < limit && !bank_->load_queue.empty(); ++i) bank_->run_routes();
    for (const auto& place : bank_->places)
      if (auto* pic = dynamic_cast<zvr_cached_pic*>(place->clip.media)) pic->wait_for_loader();
  }
  std::vector<int> filled() const {
    std::vector<int> out;
    for (const auto& place : bank_->places)
      if (place->clip.media) out.push_back(place->clip.place_index);
    return out;
  }
  wxString media_name(int place) const {
    const zvr_wptr<zvr_preloadclip> clip = bank_->get_clip(place);
    return clip && clip->media ? clip->media->filename.GetFullPath() : wxString();
  }
  // Three pictures in places 0 to 2 through an import.
  std::vector<std::string> import_three() {
    const std::vector<std::string> files = {make_png("a.png"), make_png("b.png", "rgb(10,200,10)"),
                                            make_png("c.png", "rgb(10,10,200)")};
    // Opened and read before the import, as pictures shown once before are.
    for (const std::string& f : files)
      if (auto* pic = dynamic_cast<zvr_cached_pic*>(g_globalmediacache->get_media(wxString(f)))) pic->wait_for_loader();
    zvr_preload_import_answers::queue_form(1, 0);
    zvr_modal_answers::queue_result(wxID_OK);
    bank_->import_multiple_clips({wxString(files[0]), wxString(files[1]), wxString(files[2])}, 0);
    run_frames();
    return files;
  }

  std::unique_ptr<zvr_preloadbank> bank_;
};

TEST_F(PreloadBankTest, TheZoomSetsTheColumnsAndThePlacesTheRows) {
  ASSERT_EQ(bank_->place_count(), 15);
  struct {
    float zoom;
    int columns, rows;
  } const cases[] = {
      {0.5f, 10, 1},  // the default
      {0.0f, 20, 0},
      {1.0f, 1, 15},
      {0.79f, 4, 3},  // rows round down: 15 / 4
      // The slider's float lies just above these tenths: still whole columns.
      {0.6f, 8, 1},
      {0.9f, 2, 7},
      {0.65f, 7, 2},
  };
  for (const auto& c : cases) {
    bank_->zoom_slider.setValue(c.zoom);  // tells the bank (kind 4)
    EXPECT_EQ(bank_->columns, c.columns) << c.zoom;
    EXPECT_EQ(bank_->rows, c.rows) << c.zoom;
  }
}

TEST_F(PreloadBankTest, ImportingThreePicturesFillsPlacesZeroToTwoOnePerFrame) {
  ASSERT_TRUE(g_widgetregistry->in_update_set(bank_.get())) << "served by the frame pass";
  const std::vector<std::string> files = {make_png("one.png"), make_png("two.png"), make_png("three.png")};
  zvr_preload_import_answers::queue_form(1, 0);  // start at place 1, reset
  zvr_modal_answers::queue_result(wxID_OK);
  // Given in another order: the import takes them sorted.
  bank_->import_multiple_clips({wxString(files[2]), wxString(files[0]), wxString(files[1])}, 0);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << "the dialog was asked";
  EXPECT_EQ(bank_->place_count(), 15);
  EXPECT_TRUE(filled().empty()) << "nothing opens before the next frames";
  for (int frame = 1; frame <= 3; ++frame) {
    bank_->run_routes();
    EXPECT_EQ(filled().size(), static_cast<std::size_t>(frame));
  }
  EXPECT_EQ(filled(), (std::vector<int>{0, 1, 2}));
  // "one" < "three" < "two"
  EXPECT_EQ(media_name(0), wxString(files[0]));
  EXPECT_EQ(media_name(1), wxString(files[2]));
  EXPECT_EQ(media_name(2), wxString(files[1]));
}

TEST_F(PreloadBankTest, AnImportGrowsTheBankAndTheDialogDecidesWhereItStarts) {
  bank_->set_size(2, 2);
  ASSERT_EQ(bank_->place_count(), 4);
  const std::set<wxString> three = {wxString(make_png("x1.png")), wxString(make_png("x2.png")),
                                    wxString(make_png("x3.png"))};

  // The dialog's preset (start + 1 = 3) accepted: places 2 to 4, one more empty.
  zvr_modal_answers::queue_result(wxID_OK);
  bank_->import_multiple_clips(three, 2);
  EXPECT_EQ(bank_->place_count(), 6);
  for (int frame = 1; frame <= 3; ++frame) bank_->run_routes();
  run_frames();
  EXPECT_EQ(filled(), (std::vector<int>{2, 3, 4}));

  // A spin value of 0 names place -1: nothing is queued, the bank still grows.
  bank_->set_size(2, 2);
  zvr_preload_import_answers::queue_form(0, 0);
  zvr_modal_answers::queue_result(wxID_OK);
  bank_->import_multiple_clips(three, 0);
  EXPECT_TRUE(bank_->load_queue.empty());
  EXPECT_EQ(bank_->place_count(), 4);  // -1 + 3 + 1

  // Cancelled: nothing changes.
  zvr_modal_answers::queue_result(wxID_CANCEL);
  bank_->import_multiple_clips(three, 0);
  EXPECT_TRUE(bank_->load_queue.empty());

  // One file asks nothing and opens with the ask policy.
  zvr_modal_answers::queue_result(wxID_OK);  // a decoy that must stay queued
  bank_->import_multiple_clips({*three.begin()}, 2);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 1u);
  ASSERT_EQ(bank_->load_queue.count(2), 1u);
  EXPECT_EQ(bank_->load_queue.at(2).policy, preload_ask);
  zvr_modal_answers::clear();

  // Dropped on the background: appended after the last place, no dialog.
  const int before = bank_->place_count();
  EXPECT_TRUE(bank_->drop_files(three));
  EXPECT_EQ(bank_->place_count(), before + 4);
  EXPECT_EQ(bank_->load_queue.begin()->first, 2) << "the earlier request is served first";
  EXPECT_EQ(bank_->load_queue.count(before), 1u);
  EXPECT_EQ(bank_->load_queue.count(before + 2), 1u);
}

TEST_F(PreloadBankTest, CancelAllOnTheSecondFileLeavesTheFirstLoadedAndTheRestUntouched) {
  std::set<wxString> five;
  for (int i = 0; i < 5; ++i) five.insert(wxString(make_png("f" + std::to_string(i) + ".png")));
  bank_->get_clip(1)->is_modified = true;  // only this one asks
  zvr_preload_import_answers::queue_form(1, 2);  // "Ask per preload"
  zvr_modal_answers::queue_result(wxID_OK);
  bank_->import_multiple_clips(five, 0);
  ASSERT_EQ(bank_->load_queue.size(), 5u);
  zvr_modal_answers::queue_result(zvr_dialog_preload_reset_this::cancel_all);
  bank_->run_routes();
  bank_->run_routes();
  EXPECT_TRUE(bank_->load_queue.empty());
  run_frames();
  EXPECT_EQ(filled(), (std::vector<int>{0}));
}

TEST_F(PreloadBankTest, SavePreloadAsWritesTheRootVersionAndOneDescriptionPerFilledPlace) {
  import_three();
  ASSERT_EQ(filled(), (std::vector<int>{0, 1, 2}));
  const std::string file = scratch("three.zvrpreload");
  zvr_modal_answers::queue_file(wxString(file));
  bank_->save_as();
  ASSERT_TRUE(fs::exists(file));
  for (const auto& e : fs::directory_iterator(fs::path(file).parent_path()))
    EXPECT_FALSE(zvr_is_partial_of(e.path().filename().string(), "three.zvrpreload")) << "the partial file was renamed";
  EXPECT_EQ(read_all(file).rfind("<?xml", 0), std::string::npos) << "no XML declaration";
  EXPECT_EQ(xpath(file, "string(/zorvander_preload_file/@version)"), "3222");
  EXPECT_EQ(xpath(file, "count(/zorvander_preload_file/clipdescription)"), "3");
  EXPECT_EQ(xpath(file, "string(/zorvander_preload_file/clipdescription[3]/@place)"), "2");
  EXPECT_EQ(xpath(file, "count(/zorvander_preload_file/clipdescription[Clip and Layer])"), "3");
  const std::string first = read_all(file);

  // Into a fresh bank and out again: the same file.
  bank_.reset();
  bank_ = std::make_unique<zvr_preloadbank>(3, 5);
  ASSERT_TRUE(bank_->load_file(wxFileName(wxString(file))));
  EXPECT_EQ(bank_->file_version, 3222);
  EXPECT_EQ(bank_->current_file, wxString(file));
  run_frames();
  EXPECT_EQ(filled(), (std::vector<int>{0, 1, 2}));
  const std::string again = scratch("again.zvrpreload");
  ASSERT_TRUE(bank_->save_file(wxFileName(wxString(again))));
  // An imported place's layer keeps the medium's size as 0 x 0 ("the
  // medium's own"), which a load writes out as the 8 x 6 it stands for.
  std::string expected = first;
  for (std::size_t at = expected.find("media_sizex=\"0\" media_sizey=\"0\""); at != std::string::npos;
       at = expected.find("media_sizex=\"0\" media_sizey=\"0\"", at))
    expected.replace(at, 31, "media_sizex=\"8\" media_sizey=\"6\"");
  EXPECT_EQ(without_widget_ids(read_all(again)), without_widget_ids(expected));

  // And once more: a loaded bank saves what it loaded.
  bank_.reset();
  bank_ = std::make_unique<zvr_preloadbank>(3, 5);
  ASSERT_TRUE(bank_->load_file(wxFileName(wxString(again))));
  run_frames();
  const std::string third = scratch("third.zvrpreload");
  ASSERT_TRUE(bank_->save_file(wxFileName(wxString(third))));
  EXPECT_EQ(without_widget_ids(read_all(third)), without_widget_ids(read_all(again)));
}

TEST_F(PreloadBankTest, AFileThatCannotBeUsedKeepsTheBankAndSaysWhy) {
  const std::vector<std::string> files = import_three();
  const std::string good = scratch("good.zvrpreload");
  ASSERT_TRUE(bank_->save_file(wxFileName(wxString(good))));
  ASSERT_TRUE(bank_->load_file(wxFileName(wxString(good))));
  run_frames();

  struct {
    const char* name;
    const char* content;  // null: no file at all
    const char* why;
  } const cases[] = {
      {"missing.zvrpreload", nullptr, "file not found"},
      {"broken.zvrpreload", "<zorvander_preload_file version=\"3222\"><clipdescription place=\"0\">", "XML"},
      {"other.zvrpreload", "<some_other_file version=\"3222\"/>", "zorvander_preload_file"},
  };
  for (const auto& c : cases) {
    const std::string path = scratch(c.name);
    if (c.content) write_all(path, c.content);
    zvr_test::log_capture log;
    EXPECT_FALSE(bank_->load_file(wxFileName(wxString(path)))) << c.name;
    EXPECT_TRUE(log.contains("Could not load preload")) << c.name;
    EXPECT_TRUE(log.contains(c.why)) << c.name;
    EXPECT_EQ(filled(), (std::vector<int>{0, 1, 2})) << c.name << ": the old contents stay";
    EXPECT_EQ(bank_->current_file, wxString(good)) << c.name;
    EXPECT_TRUE(bank_->load_queue.empty()) << c.name;
  }
  EXPECT_EQ(media_name(1), wxString(files[1]));
}

TEST_F(PreloadBankTest, ALoadGrowsTheBankForItsLastPlaceAndSkipsPlacesItCannotHold) {
  ASSERT_EQ(bank_->columns, 10);
  ASSERT_EQ(bank_->rows, 1);
  const std::string png = make_png("grow.png");
  const std::string description = "<clipdescription track_placement_index=\"0\" layer_placement_index=\"0\" comment=\"\">"
                                  "<Clip movie=\"" + png + "\"/></clipdescription>";
  auto with_place = [&](const char* place) {
    std::string d = description;
    if (place) d.insert(std::string("<clipdescription").size(), std::string(" place=\"") + place + "\"");
    return d;
  };
  const std::string file = scratch("grow.zvrpreload");
  write_all(file, "<zorvander_preload_file>" + with_place(nullptr) + with_place("-4") + with_place("29") +
                      "</zorvander_preload_file>");
  ASSERT_TRUE(bank_->load_file(wxFileName(wxString(file))));
  EXPECT_EQ(bank_->file_version, 0) << "no version attribute";
  EXPECT_EQ(bank_->place_count(), 40) << "10 columns x (29 + 1) / 10 + 1 rows";
  std::vector<int> queued;
  for (const auto& entry : bank_->load_queue) queued.push_back(entry.first);
  EXPECT_EQ(queued, (std::vector<int>{0, 29})) << "no place reads as 0; a negative one is skipped";

  // A place number beyond what a file may fill grows nothing and is skipped with a note.
  write_all(file, "<zorvander_preload_file>" + with_place("3") + with_place("2147483647") + "</zorvander_preload_file>");
  zvr_test::log_capture log;
  ASSERT_TRUE(bank_->load_file(wxFileName(wxString(file))));
  EXPECT_EQ(bank_->place_count(), 40);
  EXPECT_TRUE(log.contains("Preload place 2147483647 is beyond the 4096 a file may fill"));
  EXPECT_EQ(bank_->load_queue.count(3), 1u);
  EXPECT_EQ(bank_->load_queue.rbegin()->first, 29) << "nothing queued past the bank";
}

TEST_F(PreloadBankTest, TheDefaultFileIsRewrittenWhenThePlacesGoButNotByALoadThatGrowsTheBank) {
  import_three();
  const std::string default_file = std::string(zvr_preloadbank::default_file_path().utf8_str());
  fs::create_directories(fs::path(default_file).parent_path());
  // A default file that needs more places than the bank has.
  const std::string png = make_png("far.png");
  const std::string big = "<zorvander_preload_file version=\"3222\"><clipdescription place=\"29\"><Clip movie=\"" + png +
                          "\"/></clipdescription></zorvander_preload_file>";
  write_all(default_file, big);
  ASSERT_TRUE(bank_->load_file(wxFileName(wxString(default_file))));
  EXPECT_EQ(read_all(default_file), big) << "the rebuild inside the load wrote nothing";
  run_frames();
  ASSERT_EQ(filled(), (std::vector<int>{29}));

  bank_->set_size(3, 5);  // clears the places: the default file is written first
  EXPECT_EQ(xpath(default_file, "string(/zorvander_preload_file/clipdescription/@place)"), "29");
  EXPECT_NE(read_all(default_file), big);
  fs::remove(default_file);
}

TEST_F(PreloadBankTest, SavingWhereNoFileCanBeWrittenFailsAndSaysSo) {
  import_three();
  zvr_test::log_capture log;
  EXPECT_FALSE(bank_->save_file(wxFileName(wxString(scratch("no/such/folder/x.zvrpreload")))));
  EXPECT_TRUE(log.contains("Could not save preload"));
}

TEST_F(PreloadBankTest, CloseWithNoOpenPlaceIsReportedAndIgnored) {
  zvr_test::log_capture log;
  EXPECT_NO_THROW(bank_->child_changed(0.0f, 1.0f, 0.0f, 1.0f));
  EXPECT_TRUE(log.contains("no preload place is open"));

  // With an open place the same release closes it.
  zvr_preloadspacebase& place = *bank_->places[4];
  place.child_changed(0.0f, 1.0f, 0.0f, 1.0f);  // the empty place's button released
  ASSERT_TRUE(place.is_settings_open());
  bank_->child_changed(0.0f, 1.0f, 0.0f, 1.0f);
  EXPECT_FALSE(place.is_settings_open());
}

// The places open on the frames after the load: its window stays up until
// the last has opened, and none is left behind after that.
TEST_F(PreloadBankTest, ALoadKeepsItsProgressWindowUntilItsPlacesHaveOpened) {
  import_three();
  const std::string file = scratch("progress.zvrpreload");
  ASSERT_TRUE(bank_->save_file(wxFileName(wxString(file))));
  cfg().set_bool("/windows/misc/", "kiosk_mode", false);
  // Made but never shown: nothing of this test lies over another's window.
  cfg().set_int("/performance/", "millis_before_progress_dialog_showing_up", 600000);
  ASSERT_TRUE(bank_->load_file(wxFileName(wxString(file))));
  for (int opened = 0; opened < 3; ++opened) {
    EXPECT_NE(load_progress_dialog(), nullptr) << opened << " of 3 places open";
    bank_->run_routes();
  }
  EXPECT_EQ(filled(), (std::vector<int>{0, 1, 2}));
  // Picture folders write to the open progress window: none may be left behind.
  EXPECT_EQ(load_progress_lines(), nullptr) << "closed once the last place opened";
  zvr_test::pump_events(50);
  for (wxWindow* w : wxTopLevelWindows) EXPECT_NE(w->GetLabel(), "Load Progress") << "deleted by the toolkit";

  // A load whose queue is emptied before it is served (a rebuild) ends too.
  ASSERT_TRUE(bank_->load_file(wxFileName(wxString(file))));
  ASSERT_NE(load_progress_dialog(), nullptr);
  bank_->load_queue.clear();
  bank_->run_routes();
  EXPECT_EQ(load_progress_lines(), nullptr);
}

TEST_F(PreloadBankTest, FixtureModeSizesTheBankByTheTracksAndLayersAndSaysWhenItLimits) {
  bank_.reset();
  cfg().set_int("/windows/misc/", "layer_count", 8);
  cfg().set_int("/windows/misc/", "track_count", 3);
  cfg().set_bool("/io/", "translate_active_to_fixture_mode", true);
  reset_layer_count_cache_for_tests();
  auto tracks = std::make_unique<zvr_trackmanager>();
  struct {
    int cols, rows;
    bool limited;
  } const cases[] = {{3, 5, false}, {4, 6, false}, {5, 5, true}, {4, 7, true}};
  for (const auto& c : cases) {
    zvr_test::log_capture log;
    bank_ = std::make_unique<zvr_preloadbank>(c.cols, c.rows);
    EXPECT_EQ(bank_->place_count(), 24) << c.cols << "x" << c.rows << ": 4 columns of 8 x 3 / 4 rows";
    EXPECT_EQ(log.contains("C0001:Preload size limited because fixture mode active"), c.limited)
        << c.cols << "x" << c.rows;
    bank_.reset();
  }
  tracks.reset();
  cfg().set_bool("/io/", "translate_active_to_fixture_mode", false);
  reset_layer_count_cache_for_tests();
}

TEST_F(PreloadBankTest, SavePreloadAfterAFailedLoadWritesTheLastGoodFileNotTheUnreadableOne) {
  import_three();
  const std::string good = scratch("kept.zvrpreload");
  ASSERT_TRUE(bank_->save_file(wxFileName(wxString(good))));
  zvr_modal_answers::queue_file(wxString(good));
  ASSERT_TRUE(bank_->load());  // "Load Preload"
  run_frames();
  const std::string broken = scratch("unreadable.zvrpreload");
  write_all(broken, "<zorvander_preload_file><clipdescription");
  zvr_modal_answers::queue_file(wxString(broken));
  EXPECT_FALSE(bank_->load());
  write_all(good, "stale");
  const std::string decoy = scratch("asked.zvrpreload");
  zvr_modal_answers::queue_file(wxString(decoy));  // taken only if "Save Preload" asked
  bank_->save();  // "Save Preload"
  EXPECT_EQ(zvr_modal_answers::pending_files(), 1u) << "saved without asking";
  zvr_modal_answers::clear();
  EXPECT_EQ(read_all(broken), "<zorvander_preload_file><clipdescription") << "left as it was";
  EXPECT_EQ(xpath(good, "count(/zorvander_preload_file/clipdescription)"), "3");
}

TEST_F(PreloadBankTest, AddPreloadPlacesAppendsTheNumberAskedForAndNothingForZero) {
  ASSERT_EQ(bank_->place_count(), 15);
  zvr_modal_answers::queue_result(7);
  bank_->ask_add_places();
  EXPECT_EQ(bank_->place_count(), 22);
  EXPECT_EQ(bank_->get_clip(21)->place_index, 21);
  EXPECT_EQ(bank_->rows, 22 / bank_->columns) << "the grid follows";
  zvr_modal_answers::queue_result(0);
  bank_->ask_add_places();
  EXPECT_EQ(bank_->place_count(), 22);
  EXPECT_FALSE(bank_->get_clip(22)) << "outside the bank";
  EXPECT_FALSE(bank_->get_clip(-1));
}

TEST_F(PreloadBankTest, TheWheelScrollsOrWithAltZoomsOnlyOverTheGridOfAShownPage) {
  // The pointer, wherever it is, lies over the bank and not over its zoom slider.
  bank_->screen_rect = {-1e6f, -1e6f, 1e6f, 1e6f};
  bank_->zoom_slider.screen_rect = {-20.0f, -20.0f, -10.0f, -10.0f};
  bank_->zoom_slider.setValue(0.5f);  // 10 columns, 1 row
  auto wheel = [&](int rotation, bool alt) {
    wxMouseEvent e(wxEVT_MOUSEWHEEL);
    e.m_wheelRotation = rotation;
    e.m_altDown = alt;
    EXPECT_NE(bank_->receive(e), 0) << "never consumed";
  };
  struct {
    const char* what;
    int rotation;
    bool alt;
    float scroll, zoom;
  } const cases[] = {
      {"up scrolls a fifth of a row", 120, false, 0.7f, 0.5f},
      {"down scrolls back", -120, false, 0.5f, 0.5f},
      {"Alt zooms", 120, true, 0.5f, 0.51f},
      {"no rotation, nothing", 0, true, 0.5f, 0.51f},
  };
  bank_->scroll_bar.setValue(0.5f);
  for (const auto& c : cases) {
    wheel(c.rotation, c.alt);
    EXPECT_NEAR(bank_->scroll_bar.getValue(), c.scroll, 1e-5f) << c.what;
    EXPECT_NEAR(bank_->zoom_slider.getValue(), c.zoom, 1e-5f) << c.what;
  }

  // With a place open, or another page of the editor shown, the wheel does nothing.
  bank_->places[2]->set_settings_open(true);
  wheel(120, false);
  EXPECT_NEAR(bank_->scroll_bar.getValue(), 0.5f, 1e-5f);
  bank_->places[2]->set_settings_open(false);
  bank_->editor_links.preload_page_shown = [] { return false; };
  wheel(120, false);
  EXPECT_NEAR(bank_->scroll_bar.getValue(), 0.5f, 1e-5f);
}
