// The media server against a console on 127.0.0.1: a CITP_Peer on a free
// loopback port with the server registered on it, no beacon (nothing here
// sends multicast; the start-up with its beacon runs in a namespace of its
// own, citp_init_test.cpp).
#include "citp_test_support.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "core/config.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "filebrowser/file_browser.h"
#include "io/io_dmx_citp_jpeg.h"
#include "io/io_dmx_citp_mediaserver.h"
#include "log_capture.h"
#include "net/citp_peer.h"

namespace zvr_citp_test {
namespace {

using server_t = zvr_iodmx_citp_mediaserver;

void clear_model() {
  std::lock_guard<std::recursive_mutex> lock(server_t::library_mutex);
  server_t::footage_libraries.clear();
  server_t::footage_library_paths.clear();
}

// A picture of w x h made by ImageMagick, with a fixed modification time.
std::string make_png(const std::string& path, int w, int h, time_t modified) {
  run_output("convert -size " + std::to_string(w) + "x" + std::to_string(h) + " xc:red '" + path + "' 2>&1");
  utimbuf times{modified, modified};
  ::utime(path.c_str(), &times);
  return path;
}

class CitpServer : public ::testing::Test {
 protected:
  void SetUp() override {
    cfg = Singleton<zvr_config>::request();
    cfg->set_string("/windows/misc/preload", "media_base_lib_path", wxString::FromUTF8(footage.path()));
    cfg->set_string("/io/dmx/artnet/", "citp_name", "Zorvander Mediaserver");
    cfg->set_int("/io/dmx/artnet/", "citp_layercount", 8);
    cfg->set_int("/io/dmx/artnet/", "citp_dmxchannelsperlayer", 20);
    cfg->set_bool("/io/dmx/artnet/", "citp_ultra", false);
    clear_model();
    server_t::set_live_device_source([] { return std::vector<wxString>{"Cam A", "Cam B"}; });
    peer = std::make_unique<CITP_Peer>("127.0.0.1", 0, "Zorvander Mediaserver", "Running");
    ASSERT_TRUE(peer->is_listening());
    server = std::make_unique<server_t>(peer.get(), nullptr);
    console = std::make_unique<console_peer>(peer->bound_port());
    ASSERT_TRUE(console->connected());
    for (int i = 0; i < 500 && !peer->has_connection(); ++i) {
      peer->poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(peer->has_connection());
  }
  void TearDown() override {
    console.reset();
    server.reset();
    peer.reset();
    browser.reset();
    server_t::set_live_device_source(nullptr);
    clear_model();
    Singleton<zvr_config>::release();
  }

  // Sends the request and takes the answers: count of them, or all within the time.
  // Frames as the DMX dispatch runs them: requests in, finished thumbnails out.
  void frame() {
    peer->poll();
    server->send_pending_replies();
  }
  std::vector<t_bytes> ask(const t_bytes& request, std::size_t count, int timeout_ms = 5000) {
    EXPECT_TRUE(console->send(request));
    return console->receive([this] { frame(); }, count, timeout_ms);
  }
  // Everything that comes within a short while.
  std::vector<t_bytes> nothing_more(const t_bytes& request) { return ask(request, 0, 300); }
  std::vector<t_bytes> more() { return console->receive([this] { frame(); }, 0, 300); }

  // clips: two pictures and a text file; cams_live: one picture.
  void make_footage() {
    footage.make_dir("clips");
    footage.make_dir("cams_live");
    make_png(footage.path() + "/clips/red.png", 64, 48, 1000000000);
    make_png(footage.path() + "/clips/other.png", 32, 32, 1000000000);
    footage.write("clips/notes.txt", "not media");
    make_png(footage.path() + "/cams_live/still.png", 16, 16, 1000000000);
  }
  int32_t library_named(const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(server_t::library_mutex);
    for (const auto& [n, path] : server_t::footage_library_paths)
      if (wxFileName(path).GetFullName() == wxString::FromUTF8(name)) return n;
    return -100;
  }

  temp_folder footage;
  zvr_config* cfg = nullptr;
  std::unique_ptr<zvr_filebrowser> browser;
  std::unique_ptr<CITP_Peer> peer;
  std::unique_ptr<server_t> server;
  std::unique_ptr<console_peer> console;
};

// ---- PNam and SInf ----

struct t_sinf_case {
  const char* why;
  int layers;
  bool ultra;
  std::vector<int> first_channels;
};

TEST_F(CitpServer, PnamIsAnsweredWithPnamAndServerInformationOfTheLayerChannels) {
  const std::vector<t_sinf_case> cases = {
      {"defaults", 8, false, {1, 21, 41, 61, 81, 101, 121, 141}},
      {"ultra: five blocks ahead", 8, true, {1, 9, 25, 28, 60, 124, 144, 164, 184, 204, 224, 244, 264}},
      {"no layers", 0, false, {}},
  };
  for (const t_sinf_case& c : cases) {
    SCOPED_TRACE(c.why);
    cfg->set_int("/io/dmx/artnet/", "citp_layercount", c.layers);
    cfg->set_bool("/io/dmx/artnet/", "citp_ultra", c.ultra);
    zvr_test::log_capture log;
    const std::vector<t_bytes> got = ask(pnam("Console One"), 2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(log.contains("CITP: receive PNam from Console One"));

    ASSERT_EQ(type_of(got[0]), "PNam");
    EXPECT_EQ(std::string(got[0].begin() + 16, got[0].begin() + 20), "PINF");
    EXPECT_EQ(get_text(got[0], 24), "Zorvander Mediaserver");
    EXPECT_EQ(get32(got[0], 8), got[0].size());

    const t_bytes& sinf = got[1];
    ASSERT_EQ(type_of(sinf), "SInf");
    std::size_t at = 26;
    EXPECT_EQ(get_ucs2(sinf, at, &at), "Zorvander Mediaserver");
    EXPECT_EQ(sinf.at(at), 5);
    EXPECT_EQ(sinf.at(at + 1), 2);
    ASSERT_EQ(sinf.at(at + 2), c.first_channels.size());
    at += 3;
    for (const int channel : c.first_channels) EXPECT_EQ(get_text(sinf, at, &at), "ArtNet/0/0/" + std::to_string(channel));
    EXPECT_EQ(at, sinf.size());
  }
}

// ---- GELI: libraries and the crawl ----

TEST_F(CitpServer, FirstLibraryRequestCrawlsAndAnnouncesEachLibraryBeforeTheList) {
  make_footage();
  // A second request while the crawl runs gets the list once more, unannounced.
  ASSERT_TRUE(console->send(geli(1)));
  const std::vector<t_bytes> got = ask(geli(1), 4);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[3], got[2]);
  ASSERT_EQ(type_of(got[0]), "ELUp");
  ASSERT_EQ(type_of(got[1]), "ELUp");
  EXPECT_EQ(elup_of(got[0]), (t_elup{1, 0, 3}));
  EXPECT_EQ(elup_of(got[1]), (t_elup{1, 1, 3}));
  EXPECT_EQ(got[0].size(), 29u);

  const t_bytes& elin = got[2];
  ASSERT_EQ(type_of(elin), "ELIn");
  EXPECT_EQ(elin.at(26), 1);
  ASSERT_EQ(elin.at(27), 2);
  std::map<std::string, int> counts;
  std::size_t at = 28;
  for (int i = 0; i < 2; ++i) {
    const int number = elin.at(at);
    EXPECT_EQ(elin.at(at + 1), number);
    EXPECT_EQ(elin.at(at + 2), number);
    const std::string name = get_ucs2(elin, at + 3, &at);
    EXPECT_EQ(library_named(name), number) << name;
    counts[name] = elin.at(at++);
  }
  EXPECT_EQ(at, elin.size());
  // The clear-clip entry first; the text file is not media; in the live
  // folder the devices, then its file.
  EXPECT_EQ(counts["clips"], 3);
  EXPECT_EQ(counts["cams_live"], 4);

  // The model is there now: no announcement, only the list.
  const std::vector<t_bytes> again = nothing_more(geli(1));
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(type_of(again[0]), "ELIn");
  // Effect libraries are not served.
  EXPECT_TRUE(nothing_more(geli(2)).empty());
}

TEST_F(CitpServer, LiveFolderListsTheDevicesInItsFileAndKeepsTheirNumbersAheadOfItsFiles) {
  make_footage();
  server->thread_crawl_footage_library();
  EXPECT_EQ(read_file(footage.path() + "/cams_live/openlivedevices.txt"),
            "(DMX Value 0)  - Clear Clip\n"
            "(DMX Value 1) Cam A\n"
            "(DMX Value 2) Cam B\n"
            "(This file is auto generated by Zorvander, do not edit)\n");
  const int32_t live = library_named("cams_live");
  EXPECT_EQ(server_t::element_path(live, 0), "");
  EXPECT_EQ(server_t::element_path(live, 1), "Cam A");
  EXPECT_EQ(server_t::element_path(live, 2), "Cam B");
  EXPECT_EQ(server_t::element_path(live, 3), wxString::FromUTF8(footage.path() + "/cams_live/still.png"));
  // The written list is no media of its own.
  EXPECT_EQ(server_t::element_path(live, 4), "");
}

TEST_F(CitpServer, CrawlNumbersOnlyTheFoldersOneLevelDownAndKeepsLooseFilesInTheLastLibrary) {
  footage.make_dir(".hidden");
  footage.make_dir(".hidden/inner");
  make_png(footage.path() + "/.hidden/inner/deep.png", 8, 8, 1000000000);
  make_png(footage.path() + "/.hidden/a.png", 8, 8, 1000000000);
  make_png(footage.path() + "/loose.png", 8, 8, 1000000000);
  server->thread_crawl_footage_library();
  {
    std::lock_guard<std::recursive_mutex> lock(server_t::library_mutex);
    ASSERT_EQ(server_t::footage_libraries.size(), 1u);  // the nested folder is none
    const t_footage_elements& elements = server_t::footage_libraries.at(0);
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements.at(1), wxString::FromUTF8(footage.path() + "/.hidden/a.png"));
    // Files of the footage folder come after its folders and join the last library.
    EXPECT_EQ(elements.at(2), wxString::FromUTF8(footage.path() + "/loose.png"));
  }

  // With a trailing separator the folders one level further down count too.
  cfg->set_string("/windows/misc/preload", "media_base_lib_path", wxString::FromUTF8(footage.path() + "/"));
  clear_model();
  server->thread_crawl_footage_library();
  std::lock_guard<std::recursive_mutex> lock(server_t::library_mutex);
  EXPECT_EQ(server_t::footage_libraries.size(), 2u);
}

TEST(CitpLiveFolder, OnlyTheLastComponentCountsAndCaseMatters) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"/footage/cams_live", true}, {"/footage/mylive2", true}, {"/footage/Live", false},
      {"/live/clips", false},       {"live", true},
  };
  for (const auto& [path, live] : cases) EXPECT_EQ(zvr_iodmx_citp_mediaserver::is_live_folder(path), live) << path;
}

TEST_F(CitpServer, WorkerCrawlsOnItsOwnOnceStartUpIsComplete) {
  make_footage();
  const bool was = zvr_startup_complete.exchange(true);
  bool filled = false;
  for (int i = 0; i < 800 && !filled; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::lock_guard<std::recursive_mutex> lock(server_t::library_mutex);
    filled = server_t::footage_libraries.size() == 2;
  }
  zvr_startup_complete = was;
  EXPECT_TRUE(filled);
}

// The threads of this process, by id.
std::set<pid_t> own_threads() {
  std::set<pid_t> ids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ids.insert(std::stoi(entry.path().filename().string()));
  return ids;
}

// Whether the thread runs in the idle class, or at nice 19 where that is refused.
bool at_lowest_priority(pid_t tid) {
  if (::sched_getscheduler(tid) == SCHED_IDLE) return true;
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  return errno == 0 && nice == 19;
}

// The server's own threads (the crawl and the thumbnail encoder) never take
// time from the frame: read back from the system, each is in the idle class.
TEST_F(CitpServer, ItsWorkerThreadsRunAtTheLowestPriority) {
  server.reset();
  const std::set<pid_t> before = own_threads();
  server = std::make_unique<server_t>(peer.get(), nullptr);
  std::vector<pid_t> started;
  bool lowest = false;
  for (int i = 0; i < 500 && !lowest; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
    started.clear();
    for (pid_t tid : own_threads())
      if (!before.count(tid)) started.push_back(tid);
    lowest = started.size() == 2 &&
             std::all_of(started.begin(), started.end(), [](pid_t tid) { return at_lowest_priority(tid); });
  }
  ASSERT_EQ(started.size(), 2u) << "the crawl and the thumbnail threads";
  for (pid_t tid : started)
    EXPECT_TRUE(at_lowest_priority(tid)) << "thread " << tid << " policy " << ::sched_getscheduler(tid);
}

// ---- GEIn: media information ----

TEST_F(CitpServer, MediaInformationWaitsForTheFileRecordsAndCarriesTheFilesOwnTime) {
  make_footage();
  server->thread_crawl_footage_library();
  const int32_t clips = library_named("clips");
  const int32_t live = library_named("cams_live");

  // Nobody has worked the records out yet: the console is told to ask again.
  std::vector<t_bytes> got = nothing_more(gein(static_cast<uint8_t>(clips)));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(type_of(got[0]), "ELUp");
  EXPECT_EQ(elup_of(got[0]).library, clips);

  browser = std::make_unique<zvr_filebrowser>();
  t_bytes mein;
  for (int i = 0; i < 100 && mein.empty(); ++i) {
    got = ask(gein(static_cast<uint8_t>(clips)), 1, 2000);
    if (!got.empty() && type_of(got[0]) == "MEIn") mein = got[0];
    else std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(mein.empty());
  EXPECT_EQ(mein.at(26), clips);
  ASSERT_EQ(mein.at(27), 3);
  std::size_t at = 28;
  std::map<std::string, std::vector<uint64_t>> entries;
  for (int e = 0; e < 3; ++e) {
    EXPECT_EQ(mein.at(at), e);
    const std::string name = get_ucs2(mein, at + 3, &at);
    entries[name] = {get64(mein, at), get16(mein, at + 8), get16(mein, at + 10), get32(mein, at + 12),
                     mein.at(at + 16)};
    at += 17;
  }
  EXPECT_EQ(at, mein.size());
  EXPECT_EQ(entries[""], (std::vector<uint64_t>{0, 0, 0, 0, 0}));
  // Width, height, one frame at one frame a second; the time is the file's.
  EXPECT_EQ(entries["red.png"], (std::vector<uint64_t>{1000000000, 64, 48, 1, 1}));

  // Named elements get an answer of their own.
  got = nothing_more(gein(static_cast<uint8_t>(clips), {0, 9}));
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(type_of(got[0]), "MEIn");
  EXPECT_EQ(got[0].at(27), 1);  // element 9 does not exist
  EXPECT_EQ(got[0].at(28), 0);

  // Live devices have no file properties.
  got = nothing_more(gein(static_cast<uint8_t>(live)));
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(type_of(got[0]), "MEIn");
  ASSERT_EQ(got[0].at(27), 4);
  at = 28;
  for (int e = 0; e < 4; ++e) {
    EXPECT_EQ(get_ucs2(got[0], at + 3, &at), "");
    EXPECT_EQ(get64(got[0], at), 0u);
    EXPECT_EQ(get32(got[0], at + 12), 0u);
    at += 17;
  }
}

TEST_F(CitpServer, AFileThatCannotBeProbedIsAnsweredByNameAndDoesNotHoldUpItsLibrary) {
  make_footage();
  // A picture's signature with nothing readable after it: the probe fails.
  footage.write("clips/broken.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, 'x'));
  server->thread_crawl_footage_library();
  const auto clips = static_cast<uint8_t>(library_named("clips"));
  browser = std::make_unique<zvr_filebrowser>();

  t_bytes mein;
  for (int i = 0; i < 100 && mein.empty(); ++i) {
    const std::vector<t_bytes> got = ask(gein(clips), 1, 2000);
    if (!got.empty() && type_of(got[0]) == "MEIn") mein = got[0];
    else std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(mein.empty()) << "the library stayed pending for its one broken file";
  ASSERT_EQ(mein.at(27), 4);  // the clear-clip entry, two pictures and the broken one
  std::size_t at = 28;
  std::map<std::string, std::vector<uint64_t>> entries;
  for (int e = 0; e < 4; ++e) {
    const std::string name = get_ucs2(mein, at + 3, &at);
    entries[name] = {get16(mein, at + 8), get16(mein, at + 10), get32(mein, at + 12)};
    at += 17;
  }
  ASSERT_EQ(entries.count("broken.png"), 1u);
  EXPECT_EQ(entries["broken.png"], (std::vector<uint64_t>{0, 0, 0}));
  EXPECT_EQ(entries["red.png"], (std::vector<uint64_t>{64, 48, 1}));

  // Its thumbnail is the placeholder.
  uint8_t broken = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(server_t::library_mutex);
    for (const auto& [n, file] : server_t::footage_libraries[clips])
      if (file.EndsWith("broken.png")) broken = static_cast<uint8_t>(n);
  }
  ASSERT_NE(broken, 0);
  const std::vector<t_bytes> got = ask(geth(clips, {broken}, 64, 64), 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(type_of(got[0]), "EThn");
}

TEST_F(CitpServer, MediaInformationOfAnUnknownLibraryIsNotedAndAnsweredWithAnUpdate) {
  zvr_test::log_capture log;
  const std::vector<t_bytes> got = nothing_more(gein(7));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(type_of(got[0]), "ELUp");
  EXPECT_EQ(elup_of(got[0]).library, 7);
  EXPECT_TRUE(log.contains("D001: On_Get_Media_Information_Message for unknown library 7"));
}

TEST(CitpTimestamp, IsTheFileTimeOrAllBitsWhenItIsNoSigned32BitCount) {
  EXPECT_EQ(zvr_citp::version_timestamp(1000000000), 1000000000u);
  EXPECT_EQ(zvr_citp::version_timestamp(0), 0u);
  EXPECT_EQ(zvr_citp::version_timestamp(2147483647), 2147483647u);
  EXPECT_EQ(zvr_citp::version_timestamp(2147483648LL), ~uint64_t{0});
  EXPECT_EQ(zvr_citp::version_timestamp(-1), ~uint64_t{0});
}

TEST(CitpText, NamesAreCutToFitTheConversionBufferWithoutSplittingAPair) {
  EXPECT_EQ(zvr_citp::fit_ucs2(wxString('a', 600)).length(), 511u);
  // 510 units, then a character of two units that no longer fits.
  const wxString astral = wxString('a', 510) + wxString(wxUniChar(0x1F600));
  EXPECT_EQ(zvr_citp::fit_ucs2(astral), wxString('a', 510));
  EXPECT_EQ(zvr_citp::fit_ucs2("Render"), "Render");
}

// ---- GETh: thumbnails ----

TEST_F(CitpServer, ThumbnailsAreJpegsAtTheRequestedSizeAndStopAtTheFirstUnknownElement) {
  make_footage();
  server->thread_crawl_footage_library();
  const auto clips = static_cast<uint8_t>(library_named("clips"));
  const auto live = static_cast<uint8_t>(library_named("cams_live"));

  struct t_case {
    const char* why;
    uint8_t library;
    std::vector<uint8_t> elements;
  };
  for (const t_case& c : std::vector<t_case>{{"clear-clip placeholder", clips, {0}},
                                              {"file without its record yet", clips, {1}},
                                              {"live device", live, {2}}}) {
    SCOPED_TRACE(c.why);
    const std::vector<t_bytes> got = ask(geth(c.library, c.elements, 100, 80), 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(more().empty());
    const t_bytes& ethn = got[0];
    ASSERT_EQ(type_of(ethn), "EThn");
    EXPECT_EQ(ethn.at(26), 1);
    EXPECT_EQ(ethn.at(27), c.library);
    EXPECT_EQ(ethn.at(28), c.elements[0]);
    EXPECT_EQ(std::string(ethn.begin() + 29, ethn.begin() + 33), "JPEG");
    EXPECT_EQ(get16(ethn, 33), 100);
    EXPECT_EQ(get16(ethn, 35), 80);
    const std::size_t size = get16(ethn, 37);
    ASSERT_EQ(ethn.size(), 39 + size);
    const std::string file = footage.path() + "/thumb.jpg";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(ethn.data() + 39),
                                                static_cast<std::streamsize>(size));
    EXPECT_EQ(run_output("identify -format '%m %wx%h' '" + file + "'"), "JPEG 100x80");
  }

  // Element 1 is answered, 7 is not there: an update, and 2 is not reached.
  std::vector<t_bytes> got = ask(geth(clips, {1, 7, 2}, 64, 64), 2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(type_of(got[0]), "EThn");
  EXPECT_EQ(elup_of(got[1]), (t_elup{1, clips, 6}));
  EXPECT_TRUE(more().empty());

  got = ask(geth(40, {1}, 64, 64), 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(elup_of(got[0]), (t_elup{1, 40, 8}));
}

TEST_F(CitpServer, ThumbnailsLargerThanTheLimitAreAnsweredAtTheLargestSizeAndEmptyOnesRefused) {
  make_footage();
  server->thread_crawl_footage_library();
  struct t_case {
    uint16_t w, h;
    int answered_w, answered_h;
  };
  for (const t_case& c : {t_case{4000, 64, 512, 8}, t_case{64, 65535, 1, 512}, t_case{1024, 768, 512, 384},
                          t_case{512, 512, 512, 512}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    zvr_test::log_capture log;
    const std::vector<t_bytes> got = ask(geth(0, {0}, c.w, c.h), 1);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(type_of(got[0]), "EThn");
    EXPECT_EQ(get16(got[0], 33), c.answered_w);
    EXPECT_EQ(get16(got[0], 35), c.answered_h);
    EXPECT_EQ(log.contains("answered at"), c.w > 512 || c.h > 512);
  }
  for (const auto& size : std::vector<std::pair<uint16_t, uint16_t>>{{0, 64}, {64, 0}}) {
    zvr_test::log_capture log;
    EXPECT_TRUE(nothing_more(geth(0, {0}, size.first, size.second)).empty());
    EXPECT_TRUE(log.contains("CITP: thumbnail of")) << size.first << "x" << size.second;
  }
}

TEST(CitpJpeg, LowersTheQualityUntilTheJpegFitsTheSixteenBitField) {
  // Noise compresses badly: at the best quality it needs far more than 64 KB.
  std::vector<uint8_t> noise(256 * 256 * 3);
  uint32_t seed = 12345;
  for (uint8_t& b : noise) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  const std::vector<uint8_t> unbounded =
      zvr_citp::encode_bgr_jpeg(noise.data(), noise.size(), 256, 256, 512, 512, SIZE_MAX);
  ASSERT_GT(unbounded.size(), zvr_citp::max_jpeg_bytes);

  const std::vector<uint8_t> fitted = zvr_citp::encode_bgr_jpeg(noise.data(), noise.size(), 256, 256, 512, 512);
  ASSERT_FALSE(fitted.empty());
  EXPECT_LE(fitted.size(), zvr_citp::max_jpeg_bytes);
  temp_folder folder;
  const std::string file = folder.path() + "/fitted.jpg";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(fitted.data()),
                                              static_cast<std::streamsize>(fitted.size()));
  EXPECT_EQ(run_output("identify -format '%m %wx%h' '" + file + "'"), "JPEG 512x512");

  // A stream frame encoded too large is encoded again smaller.
  const std::vector<uint8_t> refitted = zvr_citp::fit_jpeg(unbounded.data(), unbounded.size());
  ASSERT_FALSE(refitted.empty());
  EXPECT_LE(refitted.size(), zvr_citp::max_jpeg_bytes);
  // Input that is not whole gives nothing rather than reading past it.
  EXPECT_TRUE(zvr_citp::encode_bgr_jpeg(noise.data(), 100, 256, 256, 64, 64).empty());
}

// ---- LSta ----

TEST_F(CitpServer, LayerStatusWithoutPreloadPlacesReportsNoVisualForEveryLayer) {
  for (const int layers : {3, 0}) {
    cfg->set_int("/io/dmx/artnet/", "citp_layercount", layers);
    server->send_layer_status();
    const std::vector<t_bytes> got = console->receive([this] { frame(); }, 1);
    ASSERT_EQ(got.size(), 1u);
    const t_bytes& lsta = got[0];
    ASSERT_EQ(type_of(lsta), "LSta");
    ASSERT_EQ(lsta.at(26), layers);
    std::size_t at = 27;
    for (int i = 0; i < layers; ++i) {
      EXPECT_EQ(lsta.at(at), i);
      EXPECT_EQ(lsta.at(at + 1), 0);
      EXPECT_EQ(lsta.at(at + 2), 0);
      EXPECT_EQ(lsta.at(at + 3), 0);
      EXPECT_EQ(get_ucs2(lsta, at + 4, &at), "No visual");
      EXPECT_EQ(get32(lsta, at), 0u);
      EXPECT_EQ(get32(lsta, at + 4), 0u);
      EXPECT_EQ(lsta.at(at + 8), 0);
      EXPECT_EQ(get32(lsta, at + 9), 0u);
      at += 13;
    }
    EXPECT_EQ(at, lsta.size());
  }
}

}  // namespace
}  // namespace zvr_citp_test
