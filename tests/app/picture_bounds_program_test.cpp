// Pictures whose headers claim more than the program may hold, reached as an
// operator's OSC peer reaches them: refused with their coded message before
// anything is allocated for them, and the next picture plays.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/log.h>

#include "crafted_picture.h"
#include "log_capture.h"
#include "output_pictures.h"
#include "core/process_state.h"
#include "process_memory.h"
#include "program_test.h"
#include "test_environment.h"
#include "../net/udp_listener.h"
#include "oscdump_listener.h"
#include "show/layer.h"
#include "media/cached_media.h"
#include "media/media_kinds.h"
#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "clips/clip.h"
#include "show/track.h"
#include "show/track_manager.h"

namespace {

using zvr_test::reset_peak;
using zvr_test::status_kb;

// <name>/<name>_0001.png .. _0004.png in the scratch folder, one solid
// picture of w x h: the first one's path, empty when it was not written.
std::string solid_sequence(const std::string& name, int w, int h) {
  const std::string folder = zvr_test::scratch_directory() + name + "/";
  if (std::system(("mkdir -p '" + folder + "'").c_str()) != 0) return std::string();
  const std::vector<uint8_t> picture = zvr_test::solid_png(w, h, 8, 2, {200, 40, 40});
  for (const char* n : {"0001", "0002", "0003", "0004"})
    if (!zvr_test::write_bytes(folder + name + "_" + n + ".png", picture)) return std::string();
  return folder + name + "_0001.png";
}

class PictureBoundsProgram : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    ZVR_REQUIRE_DISPLAY();
    if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
    start_program_with_osc(64, 48);
  }
};

// A PNG of 70 bytes and a JPEG 2000 code stream of about 70 claim 60000 x
// 60000 pixels in their headers.
TEST_F(PictureBoundsProgram, TinyPicturesClaiming60000SquaredAreRefusedAndTheNextOnePlays) {
  const std::string folder = zvr_test::scratch_directory() + "picture-bounds/";
  ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
  struct row {
    std::string file;
    std::vector<uint8_t> bytes;
    const char* decoded_bytes;  // 4 a pixel; the code stream's decoder holds 4 a sample
  };
  const row rows[] = {{folder + "claims_60000.png", zvr_test::crafted_png(60000, 60000), "14400000000"},
                      {folder + "claims_60000.j2k", zvr_test::crafted_j2k(60000, 60000), "14400000000"}};
  const wxString green = zvr_test::write_still("picture-bounds-green", {40, 200, 60}, 16, 12);
  ASSERT_FALSE(green.empty());
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(frame());

  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    ASSERT_TRUE(zvr_test::write_bytes(r.file, r.bytes));
    zvr_test::log_capture log;
    ASSERT_TRUE(reset_peak()) << "the kernel keeps no resettable peak";
    const long resident_before = status_kb("VmRSS");
    ASSERT_GT(resident_before, 0);
    ASSERT_TRUE(send_osc("/zvr/preload/1 s '" + r.file + "'"));
    ASSERT_TRUE(send_osc("/zvr/preload/1/trigger f 1"));
    const std::string message = "ME016: Picture refused: " + r.file + " is 60000 x 60000 pixels (" +
                                r.decoded_bytes + " bytes decoded), past the bound of 1073741824 bytes";
    EXPECT_TRUE(frames_until([&] { return log.contains(message); })) << "a " << r.bytes.size() << "-byte file";
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame());
    const long peak_after = status_kb("VmHWM");
    EXPECT_LT(peak_after - resident_before, zvr_test::refused_request_peak_kb)
        << "kB above the resident size before: " << resident_before << " -> peak " << peak_after;
    ASSERT_TRUE(send_osc("/zvr/preload/1/trigger f 0"));
  }

  ASSERT_TRUE(send_osc("/zvr/preload/2 s '" + std::string(green.utf8_str()) + "'"));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame());
  ASSERT_TRUE(send_osc("/zvr/preload/2/trigger f 1"));
  EXPECT_TRUE(frames_until([&] { return near_rgb(output_centre(), {40, 200, 60}, 12); }))
      << output_centre()[0] << " " << output_centre()[1] << " " << output_centre()[2];
}

// Pictures of the formats whose size the program reads from their own
// headers, 320 x 240 each, launched from a preload place: each shows.
TEST_F(PictureBoundsProgram, PicturesOfEveryFormatTheLibraryReadsShowOnTheOutput) {
  if (!have_tool("convert")) GTEST_SKIP() << "ImageMagick missing";
  const std::string folder = zvr_test::scratch_directory() + "picture-formats/";
  ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
  const std::array<int, 3> green = {40, 200, 60};
  struct row {
    const char* file;
    const char* made_from;  // ImageMagick's canvas; none: written here
    std::array<int, 3> shown;
  };
  const row rows[] = {
      {"picture.jp2", "xc:#28c83c", green}, {"picture.j2k", "xc:#28c83c", green},
      {"picture.xbm", "xc:white", {255, 255, 255}}, {"picture.pict", "xc:#28c83c", green},
      {"picture.mng", "xc:#28c83c", green}, {"picture.iff", nullptr, green},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    const std::string file = folder + r.file;
    if (r.made_from) {
      ASSERT_EQ(std::system(("convert -size 320x240 '" + std::string(r.made_from) + "' '" + file + "'").c_str()), 0);
    } else {
      const uint8_t rgb[3] = {40, 200, 60};
      ASSERT_TRUE(zvr_test::write_bytes(file, zvr_test::crafted_ilbm(320, 240, rgb)));
    }
    zvr_test::log_capture log;
    ASSERT_TRUE(send_osc("/zvr/preload/1 s '" + file + "'"));
    ASSERT_TRUE(send_osc("/zvr/preload/1/flipflop f 1") && send_osc("/zvr/preload/1/flipflop f 0"));
    EXPECT_TRUE(frames_until([&] { return near_rgb(output_centre(), r.shown, 24); }))
        << output_centre()[0] << " " << output_centre()[1] << " " << output_centre()[2];
    EXPECT_FALSE(log.contains("ME016")) << "the header reads";
    ASSERT_TRUE(send_osc("/zvr/preload/1/flipflop f 1") && send_osc("/zvr/preload/1/flipflop f 0"));
    ASSERT_TRUE(frames_until([&] { return near_rgb(output_centre(), {0, 0, 0}, 4); })) << "the launch ends";
  }
}

// Files dropped onto the bank open through its load queue: a refused one
// leaves the place with the picture it had.
TEST_F(PictureBoundsProgram, AFileDroppedOntoAPlaceThatDoesNotOpenLeavesItsPicture) {
  ASSERT_NE(zvr_preloadbank::instance, nullptr);
  zvr_preloadbank& bank = *zvr_preloadbank::instance;
  const std::string folder = zvr_test::scratch_directory() + "picture-bounds/";
  ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
  const std::string huge = folder + "dropped_60000.png";
  ASSERT_TRUE(zvr_test::write_bytes(huge, zvr_test::crafted_png(60000, 60000)));
  const wxString green = zvr_test::write_still("picture-bounds-dropped-green", {40, 200, 60}, 16, 12);
  ASSERT_FALSE(green.empty());

  bank.import_multiple_clips({green}, 0);
  zvr_preloadclip* place = bank.get_clip(0).get();
  ASSERT_NE(place, nullptr);
  ASSERT_TRUE(frames_until([&] { return place->media != nullptr; }));
  zvr_cached_media* const had = place->media;
  zvr_test::log_capture log;
  bank.import_multiple_clips({wxString::FromUTF8(huge)}, 0);
  EXPECT_TRUE(frames_until([&] { return bank.load_queue.empty() && log.contains("PC004: Preload 1 keeps what it had"); }));
  EXPECT_EQ(place->media, had);
  EXPECT_EQ(place->comment_button.text, had->get_display_name());
}

// Four valid pictures of 16000 x 16000 named at once: each decode takes
// about a gigabyte, so they decode within the budget all decodes share, one
// after another, while the frames go on. (Each takes some seconds: the
// test watches the first two.)
TEST_F(PictureBoundsProgram, FourHugePicturesNamedAtOnceDecodeWithinTheSharedBudgetAndTheFramesGoOn) {
  const std::string folder = zvr_test::scratch_directory() + "picture-bounds/";
  ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
  const std::vector<uint8_t> huge = zvr_test::solid_png(16000, 16000, 8, 2, {200, 40, 40});
  ASSERT_LT(huge.size(), 2u << 20) << "a few hundred kB";
  // Names without numbers: no image sequence.
  std::vector<std::string> files;
  for (const char* name : {"north", "south", "east", "west"}) {
    files.push_back(folder + "huge_" + name + ".png");
    ASSERT_TRUE(zvr_test::write_bytes(files.back(), huge));
  }
  zvr_test::log_capture log;
  ASSERT_NE(zvr_preloadbank::instance, nullptr);
  zvr_preloadbank& bank = *zvr_preloadbank::instance;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(frame());

  ASSERT_TRUE(reset_peak());
  const long before_kb = status_kb("VmHWM");
  ASSERT_GT(before_kb, 0);
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(send_osc("/zvr/preload/" + std::to_string(i + 1) + " s '" + files[static_cast<std::size_t>(i)] + "'"));
  const auto taken = [&] {
    int n = 0;
    for (int i = 0; i < 4; ++i) {
      const zvr_preloadclip* place = bank.get_clip(i).get();
      if (place && place->media && place->media->width == 1920) ++n;
    }
    return n;
  };
  // Four decodes side by side would all be in flight within the first
  // second; two decoded one after the other show the budget held.
  const int32_t first_frame = frame_counter;
  const auto started = std::chrono::steady_clock::now();
  while (taken() < 2 && std::chrono::steady_clock::now() - started < std::chrono::seconds(200)) {
    ASSERT_TRUE(frame()) << "the frames go on while the pictures decode";
    zvr_test::pump_events(5);
  }
  ASSERT_GE(taken(), 2) << "decoded, shrunk to 1920 wide; " << [&] {
    std::string seen;
    for (int i = 0; i < 4; ++i) {
      const zvr_preloadclip* place = bank.get_clip(i).get();
      seen += place && place->media ? std::to_string(place->media->width) + " " : std::string("none ");
    }
    for (const zvr_test::log_record& r : log.records()) seen += "\n" + r.text;
    return seen;
  }();
  EXPECT_GT(frame_counter - first_frame, 20) << "frames kept coming";
  const long peak_rise_kb = status_kb("VmHWM") - before_kb;
  // The budget (1.5 GiB) and the program's own growth meanwhile; four
  // decodes side by side would take 3.7 GB.
  EXPECT_LT(peak_rise_kb, 2L * 1024 * 1024) << "peak rose by " << peak_rise_kb / 1024 << " MB";
}

// A picture folder of four frames of 16000 x 16000: one frame's decode
// alone would take more than all picture decodes may, so the folder is
// refused by its first frame's header, nothing decoded, and the place keeps
// its picture.
TEST_F(PictureBoundsProgram, AFolderOfFourHugeFramesIsRefusedByItsHeaderAndThePlaceKeepsItsPicture) {
  const std::string first = solid_sequence("huge", 16000, 16000);
  ASSERT_FALSE(first.empty());
  const wxString green = zvr_test::write_still("huge-folder-green", {40, 200, 60}, 16, 12);
  ASSERT_FALSE(green.empty());
  ASSERT_NE(zvr_preloadbank::instance, nullptr);
  zvr_preloadbank& bank = *zvr_preloadbank::instance;
  ASSERT_TRUE(send_osc("/zvr/preload/1 s '" + std::string(green.utf8_str()) + "'"));
  ASSERT_TRUE(frames_until([&] {
    const zvr_preloadclip* place = bank.get_clip(0).get();
    return place && place->media;
  }));
  const zvr_cached_media* const had = bank.get_clip(0)->media;

  zvr_test::log_capture log;
  ASSERT_TRUE(reset_peak());
  const long before_kb = status_kb("VmRSS");
  ASSERT_GT(before_kb, 0);
  const int32_t first_frame = frame_counter;
  ASSERT_TRUE(send_osc("/zvr/preload/1 s '" + first + "'"));
  // 16000 x 16000 at 3 bytes, beside its 32-bit form and the frame's copy.
  const std::string message = "ME016: Picture refused: " + first +
                              ": decoding it takes 1954 MB, more than the 1536 MB all pictures decoding at once may take";
  EXPECT_TRUE(frames_until([&] { return log.contains(message); })) << [&] {
    std::string seen;
    for (const zvr_test::log_record& r : log.records()) seen += "\n" + r.text;
    return seen;
  }();
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame());
  EXPECT_GT(frame_counter - first_frame, 10);
  const long peak_rise_kb = status_kb("VmHWM") - before_kb;
  EXPECT_LT(peak_rise_kb, zvr_test::refused_request_peak_kb) << "peak rose by " << peak_rise_kb << " kB";
  EXPECT_EQ(bank.get_clip(0)->media, had) << "the place keeps its picture";
}

// Frames of a picture folder too large to decode within a frame are
// decoded by the folder's own thread: the frames go on meanwhile, and the
// picture shows once decoded.
TEST_F(PictureBoundsProgram, LargeFramesOfAFolderDecodeOffTheFrameAndShow) {
  // 288 MB to decode each.
  const std::string first = solid_sequence("large", 6000, 6000);
  ASSERT_FALSE(first.empty());
  ASSERT_NE(zvr_preloadbank::instance, nullptr);
  zvr_preloadbank& bank = *zvr_preloadbank::instance;
  zvr_test::log_capture log;
  ASSERT_TRUE(send_osc("/zvr/preload/1 s '" + first + "'"));
  ASSERT_TRUE(send_osc("/zvr/preload/1/trigger f 1"));
  ASSERT_TRUE(frames_until([&] {
    const zvr_preloadclip* place = bank.get_clip(0).get();
    return place && place->media && place->media->get_type() == media_kind::picture_folder;
  })) << "opened as a picture folder";
  // Decoded within the frame that asked, the picture would show at once.
  const int32_t opened = frame_counter;
  const auto started = std::chrono::steady_clock::now();
  while (!near_rgb(output_centre(), {200, 40, 40}, 24) && std::chrono::steady_clock::now() - started < std::chrono::seconds(120)) {
    ASSERT_TRUE(frame());
    zvr_test::pump_events(5);
  }
  ASSERT_TRUE(near_rgb(output_centre(), {200, 40, 40}, 24))
      << output_centre()[0] << " " << output_centre()[1] << " " << output_centre()[2];
  EXPECT_GE(frame_counter - opened, 3) << "frames while the first frame decoded";
  EXPECT_FALSE(log.contains("ME016")) << "within the budget";
  ASSERT_TRUE(send_osc("/zvr/preload/1/trigger f 0"));
}

// Preload places over OSC with the replies heard by oscdump.
class PictureBoundsPreloadProgram : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    ZVR_REQUIRE_DISPLAY();
    if (!have_tool("oscsend") || !have_tool("oscdump") || !have_tool("ffmpeg")) GTEST_SKIP() << "a peer tool is missing";
    int reply_port = 0;
    {
      const zvr_test::udp_listener free_port;
      reply_port = free_port.port();
    }
    ASSERT_GT(reply_port, 0);
    dump_ = std::make_unique<zvr_test::oscdump_listener>(reply_port, zvr_test::scratch_directory() + "preload-replies.txt");
    start_program_with_osc(64, 48, {{"/osc/", "sendingreply", "1"}, {"/osc/sendingreply/", "port", std::to_string(reply_port)}});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(frames_until([&] { return dump_->text().find("livesign") != std::string::npos; })) << "oscdump listens";
  }
  void drop_test_objects() override { dump_.reset(); }

  // Press and release, as a peer's button sends them.
  bool launch(int place) {
    const std::string address = "/zvr/preload/" + std::to_string(place) + "/flipflop";
    return send_osc(address + " f 1") && send_osc(address + " f 0");
  }
  // The last reply about the place since the last forget(), from its address
  // to the line's end.
  std::string reply_about(int place) {
    const std::string key = "\"/zvr/preload/" + std::to_string(place) + "\"";
    const std::string text = dump_->text().substr(heard_);
    const std::size_t at = text.rfind(key);
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
  }
  bool shows(const std::array<int, 3>& colour) {
    return frames_until([&] { return near_rgb(output_centre(), colour, 24); });
  }

  void forget() { heard_ = dump_->text().size(); }

  std::unique_ptr<zvr_test::oscdump_listener> dump_;
  std::size_t heard_ = 0;
};

// A place given a picture that does not open keeps what it had: the reply
// says so, its launch adds no layer over the playing movie, and a picture
// launched from another place afterwards shows.
TEST_F(PictureBoundsPreloadProgram, APlaceGivenARefusedPictureKeepsWhatItHad) {
  const std::string folder = zvr_test::scratch_directory() + "picture-bounds/";
  ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
  const std::string movie = folder + "blue.mp4";
  ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -f lavfi -i color=c=0x3050d0:s=64x48:rate=25 -t 4 -c:v mpeg4 "
                         "-q:v 2 '" + movie + "'").c_str()),
            0);
  const std::string huge = folder + "huge.png";
  ASSERT_TRUE(zvr_test::write_bytes(huge, zvr_test::crafted_png(60000, 60000)));
  const std::string words = folder + "words.png";
  ASSERT_TRUE(zvr_test::write_bytes(words, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}));
  const std::string green = zvr_test::write_still("picture-bounds-green-place", {40, 200, 60}, 16, 12).utf8_str().data();
  ASSERT_FALSE(green.empty());
  const std::array<int, 3> blue = {0x30, 0x50, 0xd0};

  ASSERT_TRUE(send_osc("/zvr/preload/1 s '" + movie + "'"));
  ASSERT_TRUE(frames_until([&] { return reply_about(1).find("blue.mp4") != std::string::npos; })) << dump_->text();
  ASSERT_TRUE(launch(1));
  ASSERT_TRUE(shows(blue)) << output_centre()[0] << " " << output_centre()[1] << " " << output_centre()[2];
  const int64_t layers = zvr_layer::alive_count();

  for (const std::string& refused : {huge, words}) {
    SCOPED_TRACE(refused);
    ASSERT_TRUE(send_osc("/zvr/preload/3 s '" + refused + "'"));
    ASSERT_TRUE(frames_until([&] { return !reply_about(3).empty(); })) << dump_->text();
    EXPECT_EQ(reply_about(3), "\"/zvr/preload/3\" 0 0 0 0 \"empty\" \"empty\"") << "the place stays empty";
    ASSERT_TRUE(launch(3));
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame());
    EXPECT_EQ(zvr_layer::alive_count(), layers) << "an empty place launches nothing";
    EXPECT_TRUE(near_rgb(output_centre(), blue, 24))
        << output_centre()[0] << " " << output_centre()[1] << " " << output_centre()[2];
    forget();
  }

  // A place with a picture keeps it, and launches it.
  ASSERT_TRUE(send_osc("/zvr/preload/2 s '" + green + "'"));
  ASSERT_TRUE(frames_until([&] { return reply_about(2).find("green-place.png") != std::string::npos; })) << dump_->text();
  forget();
  ASSERT_TRUE(send_osc("/zvr/preload/2 s '" + huge + "'"));
  ASSERT_TRUE(frames_until([&] { return !reply_about(2).empty(); })) << dump_->text();
  EXPECT_NE(reply_about(2).find("green-place.png"), std::string::npos) << reply_about(2);
  ASSERT_TRUE(launch(2));
  EXPECT_TRUE(shows({40, 200, 60})) << output_centre()[0] << " " << output_centre()[1] << " " << output_centre()[2];
}

// A cleared layer draws nothing: the layers below it show, and go on
// showing, on the output.
TEST_F(PictureBoundsPreloadProgram, AClearedLayerOverAMovieAndAStillLeavesTheLayersBelowOnTheOutput) {
  const std::string folder = zvr_test::scratch_directory() + "picture-bounds/";
  ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
  const std::string movie = folder + "blue-under.mp4";
  ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -f lavfi -i color=c=0x3050d0:s=64x48:rate=25 -t 4 -c:v mpeg4 "
                         "-q:v 2 '" + movie + "'").c_str()),
            0);
  const std::string green = zvr_test::write_still("cleared-green", {40, 200, 60}, 64, 48).utf8_str().data();
  const std::string red = zvr_test::write_still("cleared-red", {220, 30, 30}, 64, 48).utf8_str().data();
  const std::array<int, 3> blue = {0x30, 0x50, 0xd0};

  ASSERT_TRUE(send_osc("/zvr/preload/1 s '" + movie + "'"));
  ASSERT_TRUE(frames_until([&] { return reply_about(1).find("blue-under.mp4") != std::string::npos; })) << dump_->text();
  ASSERT_TRUE(launch(1));
  ASSERT_TRUE(shows(blue));
  ASSERT_TRUE(send_osc("/zvr/preload/2 s '" + green + "'"));
  ASSERT_TRUE(frames_until([&] { return reply_about(2).find("cleared-green.png") != std::string::npos; })) << dump_->text();
  ASSERT_TRUE(launch(2));
  ASSERT_TRUE(shows({40, 200, 60}));
  ASSERT_TRUE(send_osc("/zvr/preload/3 s '" + red + "'"));
  ASSERT_TRUE(frames_until([&] { return reply_about(3).find("cleared-red.png") != std::string::npos; })) << dump_->text();
  ASSERT_TRUE(launch(3));
  ASSERT_TRUE(shows({220, 30, 30}));

  // The red one's layer, by its slot on the first track.
  const zvr_track& track = *zvr_trackmanager::instance->tracks.at(0);
  int red_slot = -1;
  for (std::size_t i = 0; i < track.layers.size(); ++i) {
    const zvr_layer* layer = track.layers[i].get();
    const zvr_clip* clip = layer ? layer->clip.get() : nullptr;
    if (clip && clip->media && clip->media->filename.GetFullName() == "cleared-red.png") red_slot = static_cast<int>(i);
  }
  ASSERT_GE(red_slot, 0);
  ASSERT_TRUE(send_osc("/zvr/track/1/layer/" + std::to_string(red_slot + 1) + "/clip s clear"));
  EXPECT_TRUE(shows({40, 200, 60})) << "the still below shows: " << output_centre()[0] << " " << output_centre()[1]
                                    << " " << output_centre()[2];
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame());
  EXPECT_TRUE(near_rgb(output_centre(), {40, 200, 60}, 24)) << "and stays";
}

// A cut or damaged picture passes its header check, and its decoding fails:
// a place keeps the picture it had, an empty one stays empty, and its
// launch adds nothing over the playing movie. A 16-bit greyscale picture
// decodes and shows.
TEST_F(PictureBoundsPreloadProgram, ADamagedPictureLeavesThePlaceAsItWasAndA16BitGreyOneShows) {
  const std::string folder = zvr_test::scratch_directory() + "picture-bounds/";
  ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
  const std::string movie = folder + "blue-damaged.mp4";
  ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -f lavfi -i color=c=0x3050d0:s=64x48:rate=25 -t 4 -c:v mpeg4 "
                         "-q:v 2 '" + movie + "'").c_str()),
            0);
  const std::string green = zvr_test::write_still("damaged-green", {40, 200, 60}, 16, 12).utf8_str().data();
  const std::array<int, 3> blue = {0x30, 0x50, 0xd0};

  // Bytes that no decoder makes a picture of, after valid headers.
  std::vector<uint8_t> noise(600);
  uint32_t seed = 12345;
  for (uint8_t& b : noise) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
  const auto with_noise = [&](std::vector<uint8_t> bytes, std::size_t keep) {
    bytes.resize(keep);
    bytes.insert(bytes.end(), noise.begin(), noise.end());
    return bytes;
  };
  std::vector<uint8_t> cut_png = zvr_test::solid_png(640, 480, 8, 2, {10, 250, 10});
  cut_png.resize(cut_png.size() / 2);
  std::vector<uint8_t> cut_jp2 = zvr_test::crafted_jp2(64, 48, 64, 48);
  cut_jp2.resize(cut_jp2.size() - 12);
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> damaged = {
      {"cut.png", cut_png},
      {"noise.gif", with_noise(zvr_test::crafted_gif(64, 48, 64, 48), 19)},
      {"noise.j2k", with_noise(zvr_test::crafted_j2k(64, 48), 45)},
      {"cut.jp2", cut_jp2},
  };

  ASSERT_TRUE(send_osc("/zvr/preload/1 s '" + movie + "'"));
  ASSERT_TRUE(frames_until([&] { return reply_about(1).find("blue-damaged.mp4") != std::string::npos; })) << dump_->text();
  ASSERT_TRUE(launch(1));
  ASSERT_TRUE(shows(blue));
  ASSERT_TRUE(send_osc("/zvr/preload/2 s '" + green + "'"));
  ASSERT_TRUE(frames_until([&] { return reply_about(2).find("damaged-green.png") != std::string::npos; })) << dump_->text();
  const int64_t layers = zvr_layer::alive_count();

  for (const auto& [name, bytes] : damaged) {
    SCOPED_TRACE(name);
    const std::string file = folder + name;
    ASSERT_TRUE(zvr_test::write_bytes(file, bytes));
    forget();
    ASSERT_TRUE(send_osc("/zvr/preload/2 s '" + file + "'"));
    ASSERT_TRUE(send_osc("/zvr/preload/3 s '" + file + "'"));
    ASSERT_TRUE(frames_until([&] { return !reply_about(2).empty() && !reply_about(3).empty(); })) << dump_->text();
    EXPECT_NE(reply_about(2).find("damaged-green.png"), std::string::npos) << "place 2 keeps its picture: " << reply_about(2);
    EXPECT_EQ(reply_about(3), "\"/zvr/preload/3\" 0 0 0 0 \"empty\" \"empty\"") << "place 3 stays empty";
    ASSERT_TRUE(launch(3));
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame());
    EXPECT_EQ(zvr_layer::alive_count(), layers) << "an empty place launches nothing";
    EXPECT_TRUE(near_rgb(output_centre(), blue, 24))
        << output_centre()[0] << " " << output_centre()[1] << " " << output_centre()[2];
  }
  ASSERT_TRUE(launch(2));
  EXPECT_TRUE(shows({40, 200, 60})) << "place 2 launches the picture it kept";
  ASSERT_TRUE(launch(2));
  ASSERT_TRUE(shows(blue));

  // 16-bit greyscale, half way up: decoded to its high bytes.
  const std::string grey = folder + "grey16.png";
  ASSERT_TRUE(zvr_test::write_bytes(grey, zvr_test::solid_png(64, 48, 16, 0, {0x80, 0x40})));
  forget();
  ASSERT_TRUE(send_osc("/zvr/preload/4 s '" + grey + "'"));
  ASSERT_TRUE(frames_until([&] { return reply_about(4).find("grey16.png") != std::string::npos; })) << dump_->text();
  ASSERT_TRUE(launch(4));
  EXPECT_TRUE(shows({128, 128, 128})) << output_centre()[0] << " " << output_centre()[1] << " " << output_centre()[2];
}

}  // namespace
