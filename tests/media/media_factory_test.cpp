/*
 * Runs the global media cache with scripted media kinds, so that choice of kind, reuse, reload,
 * failure and listing show without decoding a file. The fixture installs factories whose media
 * report to a script reached through a global pointer, and hooks that record calls into the editor
 * and the cache's threads. Start-up already reads settings and opens media, so a test calls
 * start() itself, after any settings and kinds that start-up must see. Tear-down destroys the
 * cache while script, hooks and GL context still exist, and only then resets them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include <wx/filename.h>

#include "core/action_origin.h"
#include "core/config.h"
#include "core/heapmanager.h"
#include "core/modal_answers.h"
#include "core/singleton.h"
#include "gl_test_window.h"
#include "log_capture.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"
#include "media/media_cache_hooks.h"
#include "media/media_kinds.h"
#include "test_environment.h"
#include "widgets/pick_list.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace {

namespace fs = std::filesystem;

// What the test kinds do, set per test.
struct t_kind_script {
  // Filled by the medium's constructor, so an empty map means that nothing was constructed.
  // Reading a count with the subscript inserts a zero entry, so check empty() before that.
  std::map<int32_t, int> made;  // by kind code
  int destroyed = 0;
  // Compared with the name given to openVerifyInit, which need not be the cache key: a bridge is
  // listed by its bare number.
  std::set<wxString> failing;    // names whose opening fails
  wxString failure_reason = "codec missing\n";
  std::set<wxString> throwing;   // names whose opening throws
  std::vector<wxString> opened;  // every openVerifyInit name, in order
};
// Media know only their type, so they reach the running test through this pointer. It must stay
// set until the last medium is gone, because the destructor writes through it.
t_kind_script* script = nullptr;

// A medium whose opening succeeds, fails or throws according to its name in the script. It counts
// its construction and destruction, which lets the tests tell a reused medium from a rebuilt one.
class kind_medium : public zvr_cached_media {
 public:
  explicit kind_medium(int32_t type) : type_(type) { ++script->made[type]; }
  ~kind_medium() override { ++script->destroyed; }
  int32_t get_type() const override { return type_; }
  bool openVerifyInit(const wxString& name) override {
    // Recorded before the throw, so openings that crash appear in the list too.
    script->opened.push_back(name);
    if (script->throwing.count(name)) throw std::runtime_error("decoder crashed");
    // Type 7 is opened with a number and names itself one higher: "0" becomes "Jitter 1". A name
    // that is not a number makes std::stol throw. The other types keep the name they were given.
    set_filename(wxFileName(type_ == 7 ? "Jitter " + wxString::Format("%ld", std::stol(name.ToStdString()) + 1)
                                       : name));
    if (script->failing.count(name)) {
      error_text += script->failure_reason;
      return false;
    }
    return setDimensions(8, 8, 1, 40.0f, false);
  }
  // Lends the cache's default texture, so the medium owns no GL object that it would have to
  // delete.
  void get_texture(uint32_t& texture, const zvr_wptr<zvr_widget>&, int32_t) override {
    texture = zvr_globalmediacache::default_texture;
  }

 private:
  int32_t type_;
};

// Accepts the drop and keeps the latest set of names, so a test can see that the files reached the
// widget and not the editor.
class drop_widget : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 22; }
  bool drop_files(const std::set<wxString>& files) override {
    dropped = files;
    return true;
  }
  std::set<wxString> dropped;
};

class MediaFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    win_ = std::make_unique<zvr_test::gl_test_window>(32, 32);
    ASSERT_TRUE(win_->ok());
    script = &script_;
    // Held for the whole test, so that settings made before start() are still there when the cache
    // reads them.
    cfg_ = std::make_unique<SingletonAccessor<zvr_config>>();
    // Live devices only where a test asks for them (the start-up opens "Zorvander_01").
    cfg().set_bool("/media/live/", "open", false);
    // Named after the running test, so that files and folder decisions of one test don't meet
    // those of another.
    dir_ = zvr_test::scratch_directory() + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    // The subfolder must exist, because the tests spell paths as "x/../a.mov" and the file system
    // resolves them through it. The call creates the test's folder as well.
    fs::create_directories(dir_ + "x");

    t_media_kinds& kinds = media_kinds();
    // Builds a factory for one type code. The same code comes back from get_type() and is the key
    // in the script's count, so a test can check which factory was chosen.
    const auto maker = [](int32_t type) { return [type]() -> zvr_cached_media* { return new kind_medium(type); }; };
    kinds.internal_cached = maker(0);
    kinds.picture_folder = maker(1);
    kinds.live_capture = maker(5);
    kinds.movie = maker(6);
    kinds.video_matrix_bridge = maker(7);
    kinds.text = maker(8);
    kinds.rich_text = maker(9);
    kinds.video_bridge = maker(10);
    // Given an address, the factory constructs the picture there with placement new; given null,
    // it allocates one. The reload tests depend on both branches.
    kinds.still_picture = [](void* place) -> zvr_cached_media* {
      return place ? new (place) kind_medium(3) : new kind_medium(3);
    };
    // Only the "mov" extension gets a codec. A file such as "data.xyz" is therefore left without a
    // kind, and "cached.avi" needs its own setting to open.
    kinds.choose_codec = [](const wxString& path) {
      return wxFileName(path).GetExt() == "mov" ? t_codec_choice::external : t_codec_choice::none;
    };
    // Answers with the fixture's list whatever the path, so a test can describe a sequence whose
    // files are not on disk. The return value is the number of digits in the file names.
    kinds.collect_image_sequence = [this](const wxString&, wxArrayString& files) {
      for (const wxString& f : sequence_files_) files.Add(f);
      return sequence_digits_;
    };

    t_media_cache_hooks& hooks = media_cache_hooks();
    hooks.editor_new_empty_clip = [this] { ++new_clips_; };
    hooks.editor_drop_files = [this](const std::set<wxString>& files) { editor_drops_.push_back(files); };
    hooks.refresh_media_choices = [this] { ++refreshes_; };
    hooks.forget_compression_tasks = [this](zvr_cached_media* m) { forgotten_.push_back(m); };
    hooks.start_cache_writer = [this] { events_.push_back("start writer"); };
    hooks.start_cache_loader = [this] { events_.push_back("start loader"); };
    // Notes how many media were destroyed by this moment, which lets the shutdown test see that
    // the writer stops while the media are still alive.
    hooks.stop_cache_writer = [this] { events_.push_back("stop writer, media deleted " + std::to_string(script_.destroyed)); };
    hooks.stop_cache_loader = [this] { events_.push_back("stop loader"); };
  }
  // The cache goes first, because its shutdown calls the stop hooks and its media write to the
  // script. Kinds and hooks are then replaced by empty ones, since their lambdas hold a pointer to
  // this fixture. Clearing the modal answers keeps an unused one from answering a question in the
  // next test.
  void TearDown() override {
    stop();
    media_kinds() = t_media_kinds();
    media_cache_hooks() = t_media_cache_hooks();
    zvr_modal_answers::clear();
    script = nullptr;
    cfg_.reset();
    win_.reset();
    zvr_test::remove_config_files();
  }

  void start() { cache_ = std::make_unique<zvr_globalmediacache>(); }
  // The context is made current because the cache gives up its textures on destruction. Tests call
  // this midway and TearDown calls it again, which does nothing once the pointer is null. The
  // window is null when SetUp returned early.
  void stop() {
    if (win_) win_->make_current();
    cache_.reset();
  }
  zvr_config& cfg() { return **cfg_; }
  std::string touch(const std::string& name) {
    const std::string path = dir_ + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fclose(f);
    return path;
  }
  // Skips entries that hold no medium, so a bare key doesn't count as a cached one. The names come
  // in the map's own order, not in that of the sorted media lists.
  std::vector<wxString> keys() const {
    std::vector<wxString> out;
    for (const auto& e : zvr_globalmediacache::media_map())
      if (e.second) out.push_back(e.first);
    return out;
  }
  static std::vector<wxString> list(const wxArrayString& a) { return std::vector<wxString>(a.begin(), a.end()); }
  static wxArrayString arr(std::initializer_list<wxString> items) {
    wxArrayString out;
    for (const wxString& item : items) out.Add(item);
    return out;
  }

  t_kind_script script_;
  // Members are destroyed in reverse order, so the heap manager's accessor outlives the window,
  // the configuration and the cache declared below it.
  SingletonAccessor<zvr_heapmanager> heap_;
  std::unique_ptr<zvr_test::gl_test_window> win_;
  std::unique_ptr<SingletonAccessor<zvr_config>> cfg_;
  std::unique_ptr<zvr_globalmediacache> cache_;
  std::string dir_;
  wxArrayString sequence_files_;
  int32_t sequence_digits_ = 0;
  int new_clips_ = 0;
  int refreshes_ = 0;
  std::vector<std::set<wxString>> editor_drops_;
  // The media may be deleted right after the hook ran, so these pointers are only counted, never
  // followed.
  std::vector<zvr_cached_media*> forgotten_;
  std::vector<std::string> events_;
};

}  // namespace

TEST_F(MediaFactoryTest, StartUpAndShutDownRunInTheirOrder) {
  start();
  EXPECT_EQ(g_globalmediacache, cache_.get());
  EXPECT_EQ(list(cache_->text_prototypes), (std::vector<wxString>{"New text"}));
  EXPECT_EQ(list(cache_->richtext_prototypes), (std::vector<wxString>{"New Richtext", "Edit Richtext"}));
  EXPECT_NE(zvr_globalmediacache::default_texture, 0u);
  // One open medium gives the shutdown something to delete, so that the order of stopping and
  // deleting can be observed.
  ASSERT_NE(cache_->get_media(touch("a.mov")), nullptr);
  EXPECT_EQ(events_, (std::vector<std::string>{"start writer", "start loader"}));
  stop();
  // The 0 says that the medium was still alive when the writer was stopped; the count of 1 below
  // is reached only afterwards.
  EXPECT_EQ(events_, (std::vector<std::string>{"start writer", "start loader", "stop writer, media deleted 0",
                                               "stop loader"}));
  EXPECT_EQ(script_.destroyed, 1) << "every medium goes with the cache";
  EXPECT_EQ(g_globalmediacache, nullptr);
  EXPECT_TRUE(zvr_globalmediacache::media_map().empty());
  EXPECT_EQ(zvr_globalmediacache::default_texture, 0u);
}

TEST_F(MediaFactoryTest, NullGivesNoneWithoutTouchingTheMap) {
  start();
  EXPECT_EQ(cache_->get_media("NULL"), nullptr);
  EXPECT_EQ(cache_->get_media("null"), nullptr);
  EXPECT_TRUE(zvr_globalmediacache::media_map().empty());
  EXPECT_TRUE(script_.made.empty());
}

TEST_F(MediaFactoryTest, OneFileOpensOnceWhateverItsSpelling) {
  start();
  const std::string a = touch("a.mov"), b = touch("b.mov");
  zvr_cached_media* first = cache_->get_media(a);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(cache_->get_media(a), first);
  // This spelling leads to the same file, so it must find the open medium rather than make a
  // second one.
  EXPECT_EQ(cache_->get_media(dir_ + "x/../a.mov"), first);

  // The other order: the dotted spelling first.
  zvr_cached_media* dotted = cache_->get_media(dir_ + "x/../b.mov");
  ASSERT_NE(dotted, nullptr);
  EXPECT_EQ(cache_->get_media(b), dotted);
  // Five calls made two movies, one for each file, whichever spelling came first.
  EXPECT_EQ(script_.made[6], 2);
  EXPECT_EQ(keys(), (std::vector<wxString>{a, dir_ + "x/../b.mov"})) << "the first spelling stays the key";
}

TEST_F(MediaFactoryTest, KindsFollowExtensionsAndNamePrefixesIgnoringCase) {
  start();
  // Texts are made from their names; the other kinds read a file.
  struct row {
    std::string name;
    int32_t type;
    bool file;
  } rows[] = {
      {"notes.ZVRTEXT", 8, false}, {"(zvr_text)12", 8, false},  {"page.zvrRichText", 9, false},
      {"(zvr_richtext)3", 9, false}, {"feed.ZvrBridge", 10, true}, {"clip.mov", 6, true},
      {"still.png", 3, true},
  };
  for (const row& r : rows) {
    // Kinds that read a file are tried twice: first without it, which must give null and an error,
    // then after touch() made it. The second try also shows that a refused name can be opened
    // later.
    if (r.file) {
      zvr_test::log_capture log;
      EXPECT_EQ(cache_->get_media(dir_ + r.name), nullptr) << r.name << " without its file";
      EXPECT_TRUE(log.contains("ME031: Not opening " + dir_ + r.name)) << r.name;
      touch(r.name);
    }
    zvr_cached_media* m = cache_->get_media(dir_ + r.name);
    ASSERT_NE(m, nullptr) << r.name;
    EXPECT_EQ(m->get_type(), r.type) << r.name;
  }
}

TEST_F(MediaFactoryTest, MoviesFromTheirFrameCacheAreChosenByTheFileSetting) {
  start();
  const std::string cached = touch("cached.avi");
  wxString key;
  // Fills in the key that names this file's settings section. The value "internal" stored there
  // leads to type 0, although choose_codec offers nothing for "avi".
  zvr_cached_media::read_media_codec_setting(wxFileName(cached), key);
  cfg().set_string("/media/mediafilesettings/" + key + "/", "internal_externalcodec", "internal");
  zvr_cached_media* m = cache_->get_media(cached);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->get_type(), 0);
  EXPECT_TRUE(fs::is_directory(dir_ + "cache/cachedavi")) << "its cache folder is made by set_filename";
}

TEST_F(MediaFactoryTest, ListsAreSortedByBaseNameAndSkipInternalAndReloadedMedia) {
  start();
  const std::string zeta = touch("zeta.mov"), alpha = touch("Alpha.mov"), beta = touch("beta.png");
  // Opened in the order zeta, Alpha, beta, so the sorted lists below can't come from the opening
  // order.
  cache_->get_media(zeta);
  cache_->get_media(alpha);
  cache_->get_media(beta);
  EXPECT_EQ(list(cache_->movies), (std::vector<wxString>{alpha, zeta}));
  EXPECT_EQ(list(cache_->stills), (std::vector<wxString>{beta}));
  EXPECT_EQ(list(cache_->all_media), (std::vector<wxString>{alpha, beta, zeta}));
  EXPECT_EQ(refreshes_, 2 + 3) << "the prototypes, then each listed medium";

  const std::string skin = touch("skin.mov");
  // The second argument marks the medium as internal. The mark stays on it, so the plain call on
  // the next line finds the same medium still marked.
  ASSERT_NE(cache_->get_media(skin, true), nullptr);
  EXPECT_EQ(cache_->get_media(skin)->internal, 1u);
  EXPECT_EQ(cache_->all_media.size(), 3u) << "internal media are not listed";

  zvr_cached_media* old = cache_->get_media(zeta);
  // The third argument asks for a reload. A movie gets a new object under the same key, while the
  // old one is kept until the cache goes.
  zvr_cached_media* fresh = cache_->get_media(zeta, false, true);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, old);
  EXPECT_EQ(cache_->get_media(zeta), fresh);
  EXPECT_EQ(cache_->all_media.size(), 3u) << "a reload is not listed again";
  EXPECT_EQ(script_.destroyed, 0) << "the replaced medium stays for the clips that show it";
  stop();
  // Five media were made: zeta twice, Alpha, beta and skin.
  EXPECT_EQ(script_.destroyed, 5);
}

TEST_F(MediaFactoryTest, ReloadRebuildsStillPicturesAtTheSameAddress) {
  start();
  const std::string pic = touch("pic.png");
  zvr_cached_media* m = cache_->get_media(pic);
  ASSERT_NE(m, nullptr);
  // A mark on the old object. The address stays the same after the reload, so only the vanished
  // text shows that a new medium was constructed there.
  m->error_text = "stale";
  EXPECT_EQ(cache_->get_media(pic, false, true), m);
  EXPECT_EQ(script_.made[3], 2);
  EXPECT_EQ(script_.destroyed, 1);
  EXPECT_TRUE(m->error_text.empty()) << "constructed anew";
  EXPECT_EQ(cache_->get_media(pic), m);

  // A rebuild that fails to open stays where its clips and the map expect it.
  script_.failing.insert(pic);
  EXPECT_EQ(cache_->get_media(pic, false, true), nullptr);
  EXPECT_EQ(zvr_globalmediacache::media_map().at(pic), m);
  EXPECT_EQ(script_.destroyed, 2);
  stop();
  EXPECT_EQ(script_.destroyed, 3);

  start();
  EXPECT_EQ(cache_->get_media(touch("never.png"), false, true), nullptr) << "nothing to rebuild";
}

TEST_F(MediaFactoryTest, ARebuildThatCannotConstructLeavesTheMap) {
  // The rebuilt picture cannot be made; its storage holds a destroyed medium.
  alignas(kind_medium) static unsigned char storage[sizeof(kind_medium)];
  // The first opening passes null and builds the picture in static storage, which must never be
  // given to delete. The reload passes that address and gets an exception after the old picture
  // was destroyed. The count of 1 must then survive stop(), since another destruction of the same
  // object would raise it to 2.
  media_kinds().still_picture = [](void* place) -> zvr_cached_media* {
    if (place) throw std::runtime_error("no memory for the picture");
    return new (storage) kind_medium(3);
  };
  start();
  const std::string pic = touch("pic.png");
  ASSERT_NE(cache_->get_media(pic), nullptr);
  zvr_test::log_capture log;
  EXPECT_EQ(cache_->get_media(pic, false, true), nullptr);
  EXPECT_TRUE(log.contains("Error opening " + pic + "\nNo media handler"));
  EXPECT_TRUE(keys().empty()) << "the destroyed medium is neither handed out nor deleted again";
  EXPECT_EQ(script_.destroyed, 1);
  stop();
  EXPECT_EQ(script_.destroyed, 1);
}

TEST_F(MediaFactoryTest, FailedOpeningsAreReportedAndLeaveNoTrace) {
  start();
  const std::string bad = touch("bad.mov"), worse = touch("worse.mov"), crash = touch("crash.mov");
  script_.failing = {bad, worse};
  zvr_test::log_capture log;
  EXPECT_EQ(cache_->get_media(bad), nullptr);
  EXPECT_TRUE(log.contains("not opening " + std::string(bad) + "\n\n--> codec missing"));
  ASSERT_EQ(forgotten_.size(), 1u);
  EXPECT_EQ(script_.destroyed, 1);

  script_.failure_reason = "";
  log.clear();
  EXPECT_EQ(cache_->get_media(worse), nullptr);
  EXPECT_EQ(log.texts(wxLOG_Error), (std::vector<std::string>{"not opening " + worse}));

  script_.throwing = {crash};
  EXPECT_EQ(cache_->get_media(crash), nullptr);
  EXPECT_TRUE(log.contains("Error opening " + crash + "\nNo media handler"));
  EXPECT_EQ(forgotten_.size(), 3u) << "an open that threw leaves no cache work behind either";
  // Each of the three files had its medium constructed once and destroyed once, whether its
  // opening returned false or threw.
  EXPECT_EQ(script_.destroyed, 3);
  EXPECT_TRUE(keys().empty());
  EXPECT_TRUE(cache_->all_media.empty());
}

TEST_F(MediaFactoryTest, UnknownTypesAreReportedOnlyOnTheMainThread) {
  start();
  const std::string odd = touch("data.xyz");
  zvr_test::log_capture log;
  EXPECT_EQ(cache_->get_media(odd), nullptr);
  EXPECT_TRUE(log.contains("Error: Cannot open this media type: " + odd));
  log.clear();
  // Starts as a non-null value that is never followed, so the null checked below must have been
  // assigned by the worker.
  zvr_cached_media* from_thread = reinterpret_cast<zvr_cached_media*>(1);
  std::thread worker([&] {
    // wxWidgets keeps a separate log target for each worker thread. Without this line the worker's
    // messages would not go straight to the capture, and an empty error list would say little. The
    // target is removed before the thread ends.
    wxLog::SetThreadActiveTarget(&log);
    from_thread = cache_->get_media(odd);
    wxLog::SetThreadActiveTarget(nullptr);
  });
  worker.join();
  EXPECT_EQ(from_thread, nullptr);
  EXPECT_TRUE(log.texts(wxLOG_Error).empty());
}

TEST_F(MediaFactoryTest, MissingFileWithDotsIsAnError) {
  start();
  zvr_test::log_capture log;
  EXPECT_EQ(cache_->get_media(dir_ + "x/../gone.png"), nullptr);
  EXPECT_TRUE(log.contains("ME009: File does not exist"));
  // The check for the file comes before any factory is called, so nothing was constructed that
  // would need deleting.
  EXPECT_TRUE(script_.made.empty());
}

TEST_F(MediaFactoryTest, NewTextIsNamedByItsEditor) {
  start();
  wxString answer = "(zvr_no_text)";
  // Captures the reply by reference, so the assignment further down changes what the editor
  // returns next.
  media_kinds().edit_text = [&](zvr_cached_media*, const wxString&) { return answer; };
  EXPECT_EQ(cache_->get_media("New text"), nullptr);
  EXPECT_EQ(script_.made[8], 1);
  EXPECT_EQ(script_.destroyed, 1) << "a cancelled text goes at once";

  answer = "(zvr_text)7";
  zvr_cached_media* text = cache_->get_media("New text");
  ASSERT_NE(text, nullptr);
  // The medium is opened and stored under the name the editor returned; "New text" is only the
  // request for a new one.
  EXPECT_EQ(script_.opened.back(), "(zvr_text)7");
  EXPECT_EQ(zvr_globalmediacache::media_map().at("(zvr_text)7"), text);

  media_kinds().edit_richtext = [](zvr_cached_media*, const wxString&) { return wxString("(zvr_no_richtext)"); };
  EXPECT_EQ(cache_->get_media("New Richtext Do Not Show Dialog"), nullptr);
  EXPECT_EQ(script_.made[9], 1);
}

TEST_F(MediaFactoryTest, ShortSequencesOpenAsPicturesWithoutAsking) {
  start();
  const std::string shot = touch("shot0001.png");
  sequence_files_ = arr({shot, dir_ + "shot0002.png"});
  sequence_digits_ = 4;
  // A queued yes would turn the picture into a sequence. Two files are too few for the question,
  // so the answer must still be pending afterwards.
  zvr_modal_answers::queue_result(wxID_YES);
  zvr_cached_media* m = cache_->get_media(shot);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->get_type(), 3);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 1u) << "no question was asked";
}

TEST_F(MediaFactoryTest, SequenceQuestionIsAskedOncePerFolder) {
  // The folder is dropped and the last digits of the base name become X: four of them turn
  // "shot0042" into "shotXXXX". With three digits asked for but a base name of one character, only
  // one X is written.
  EXPECT_EQ(zvr_globalmediacache::sequence_pattern("/m/shot0042.png", 4), "shotXXXX.png");
  EXPECT_EQ(zvr_globalmediacache::sequence_pattern("/m/7.jpg", 3), "X.jpg");
  start();
  const std::string first = touch("shot0042.png"), second = touch("shot0043.png");
  // Three files are enough for the question. The third is just a name here; its file is made
  // further down.
  sequence_files_ = arr({first, second, dir_ + "shot0044.png"});
  sequence_digits_ = 4;
  zvr_modal_answers::queue_result(wxID_YES);
  zvr_cached_media* m = cache_->get_media(first);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->get_type(), 1);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u);
  // The decision belongs to the folder, so the key is built from its path without the trailing
  // slash.
  const std::string section = "/media/mediafilesettings/" + std::string(make_config_key(dir_.substr(0, dir_.size() - 1)).utf8_str()) + "/";
  EXPECT_EQ(cfg().get_string(section.c_str(), "internal_externalcodec", ""), "read_as_img_sequence");

  // A trap: were the question asked again, this no would be used up and the file would open as
  // type 3.
  zvr_modal_answers::queue_result(wxID_NO);
  EXPECT_EQ(cache_->get_media(second)->get_type(), 1) << "the folder's answer is kept";
  EXPECT_EQ(zvr_modal_answers::pending_results(), 1u);
  zvr_modal_answers::clear();

  // Writing "unknown" makes the folder undecided again, so the third file brings the question back
  // and the queued no is stored as "read_as_pic".
  cfg().set_string(section, "internal_externalcodec", "unknown");
  zvr_modal_answers::queue_result(wxID_NO);
  const std::string third = touch("shot0044.png");
  EXPECT_EQ(cache_->get_media(third)->get_type(), 3);
  EXPECT_EQ(cfg().get_string(section.c_str(), "internal_externalcodec", ""), "read_as_pic");
}

// Nobody at the screen (a peer, a device, a script, a cue, the frame): a
// sequence is read, the question is logged, and the folder stays undecided.
TEST_F(MediaFactoryTest, ASequenceReadForNobodyStoresNoDecision) {
  start();
  const std::string section =
      "/media/mediafilesettings/" + std::string(make_config_key(dir_.substr(0, dir_.size() - 1)).utf8_str()) + "/";
  const zvr_action_origin origins[] = {zvr_action_origin::network, zvr_action_origin::device,
                                       zvr_action_origin::script, zvr_action_origin::cue, zvr_action_origin::frame};
  int n = 0;
  for (const zvr_action_origin origin : origins) {
    SCOPED_TRACE(action_origin_name(origin).utf8_string());
    // The number makes a new name in each round, "remote00001.png" and then "remote10001.png".
    // With a repeated name the cache would return the earlier medium and the origin would not
    // matter.
    const std::string shot = touch("remote" + std::to_string(n) + "0001.png");
    sequence_files_ = arr({shot, dir_ + "x2.png", dir_ + "x3.png"});
    sequence_digits_ = 4;
    ++n;
    zvr_test::log_capture log;
    zvr_cached_media* m = nullptr;
    {
      // The origin applies only inside this block, so it is back to its former value before the
      // checks and before the operator's turn.
      const zvr_action_origin_scope scope(origin);
      m = cache_->get_media(shot);
    }
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->get_type(), 1) << "read as a sequence";
    EXPECT_TRUE(log.contains("S019")) << "the question is logged";
    EXPECT_TRUE(log.contains("Image Sequence detected"));
    // The fallback is "unknown" as well, so the check holds whether the key is absent or stored as
    // undecided. A stored decision would fail it.
    EXPECT_EQ(cfg().get_string(section.c_str(), "internal_externalcodec", "unknown"), "unknown");
  }
  // The operator is asked next, and that answer is kept.
  const std::string shot = touch("operator0001.png");
  sequence_files_ = arr({shot, dir_ + "x2.png", dir_ + "x3.png"});
  zvr_modal_answers::queue_result(wxID_NO);
  EXPECT_EQ(cache_->get_media(shot)->get_type(), 3);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u);
  EXPECT_EQ(cfg().get_string(section.c_str(), "internal_externalcodec", "unknown"), "read_as_pic");
}

TEST_F(MediaFactoryTest, SequencesOffTheMainThreadOrWithACacheNeedNoQuestion) {
  start();
  const std::string shot = touch("take001.tif");
  sequence_files_ = arr({shot, dir_ + "take002.tif", dir_ + "take003.tif"});
  sequence_digits_ = 3;
  zvr_cached_media* m = nullptr;
  // No answer is queued: off the main thread the sequence is taken without a question. Joining
  // before the checks makes the worker's write to m visible here.
  std::thread worker([&] { m = cache_->get_media(shot); });
  worker.join();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->get_type(), 1);

  sequence_files_.Clear();
  // The cache folder is named after the file with its dot removed, "frame.png" giving "framepng".
  // With the file list emptied, this folder alone decides for type 1.
  fs::create_directories(dir_ + "cache/framepng");
  zvr_cached_media* cached = cache_->get_media(touch("frame.png"));
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->get_type(), 1) << "an existing cache folder makes it a sequence";

  cfg().set_int("/media/imagesequences/", "open", 0);
  EXPECT_EQ(cache_->get_media(touch("other.png"))->get_type(), 3);
}

TEST_F(MediaFactoryTest, LiveDevicesOpenOnce) {
  start();
  EXPECT_TRUE(cache_->open_live_device("cam"));
  EXPECT_TRUE(cache_->open_live_device("cam"));
  EXPECT_EQ(script_.made[5], 1);
  EXPECT_EQ(list(cache_->live_devices), (std::vector<wxString>{"cam"}));
  EXPECT_EQ(list(cache_->all_media), (std::vector<wxString>{"cam"}));

  zvr_test::log_capture log;
  // The assignment replaces the whole set. A device that fails and one that throws both return
  // false, but with different messages, and both media are destroyed, hence the 2 at the end.
  script_.failing = {"dead"};
  script_.failure_reason = "no signal";
  EXPECT_FALSE(cache_->open_live_device("dead"));
  EXPECT_TRUE(log.contains("not opening dead  / no signal"));
  script_.throwing = {"wild"};
  EXPECT_FALSE(cache_->open_live_device("wild"));
  EXPECT_TRUE(log.contains("ME001:Cannot open live device wild"));
  EXPECT_EQ(script_.destroyed, 2);
}

TEST_F(MediaFactoryTest, StartUpOpensBridgesAndKnownLiveDevices) {
  cfg().set_bool("/media/live/", "open", true);
  // Three bridges are opened as "0", "1" and "2". The second fails and the third throws, so only
  // "0" remains, under the name "Jitter 1".
  script_.failing = {"1"};
  script_.throwing = {"2"};
  cfg().set_int("/media/jitter_bridges/", "open", 3);
  // The device list is kept in the order given here, camB first. The live list is sorted without
  // regard to case, which puts camA before "Jitter 1", while the map's keys have capitals first.
  media_kinds().list_live_devices = [] { return arr({"camB", "camA"}); };
  media_kinds().is_known_live_device = [](const wxString& d) { return d == "camA"; };
  start();
  EXPECT_EQ(list(cache_->capture_devices), (std::vector<wxString>{"camB", "camA"}));
  EXPECT_EQ(list(cache_->live_devices), (std::vector<wxString>{"camA", "Jitter 1", "Zorvander_01"}));
  EXPECT_EQ(keys(), (std::vector<wxString>{"Jitter 1", "Zorvander_01", "camA"}));
  EXPECT_EQ(script_.made[7], 3);
  EXPECT_EQ(script_.destroyed, 2) << "the bridges that did not open or threw";
  stop();

  // With no bridges asked for and unknown devices no longer ignored, the second start-up opens
  // camB too.
  cfg().set_int("/media/jitter_bridges/", "open", 0);
  cfg().set_bool("/media/live/", "ignoreunknown", false);
  start();
  EXPECT_EQ(keys(), (std::vector<wxString>{"Zorvander_01", "camA", "camB"}));
}

TEST_F(MediaFactoryTest, OpenedFilesGoToTheWidgetUnderThePointerOrTheEditor) {
  start();
  cache_->open_files_at(-1, wxArrayString(), -1);
  EXPECT_EQ(new_clips_, 1);
  EXPECT_TRUE(editor_drops_.empty());

  cache_->load_files(arr({"/m/b.png", "/m/a.png", "/m/b.png"}));
  ASSERT_EQ(editor_drops_.size(), 1u);
  EXPECT_EQ(editor_drops_[0], (std::set<wxString>{"/m/a.png", "/m/b.png"}));

  // The registry must exist before the widget and go after it, so the widget lives in a block of
  // its own that ends before the delete.
  g_widgetregistry = new zvr_widgetregistry;
  {
    drop_widget target;
    pick_list_begin_frame(4);
    // The entry spans 10 to 20 in both directions. The point 15, 15 lies inside and reaches the
    // widget; 25, 25 lies outside, so those files go to the editor as its second drop.
    pick_list_append(t_pick_entry{10, 10, 20, 20, 0.5, target.id});
    cache_->open_files_at(15, arr({"/m/c.png"}), 15);
    EXPECT_EQ(target.dropped, (std::set<wxString>{"/m/c.png"}));
    cache_->open_files_at(25, arr({"/m/d.png"}), 25);
    EXPECT_EQ(editor_drops_.size(), 2u) << "no widget there";
    pick_list_begin_frame(0);
  }
  delete g_widgetregistry;
  EXPECT_EQ(new_clips_, 1);
}

TEST_F(MediaFactoryTest, MissingFilesAreLookedForInTheChosenFolder) {
  start();
  fs::create_directories(dir_ + "moved");
  const std::string moved = dir_ + "moved/";
  touch("moved/one.mov");
  touch("moved/two.mov");
  wxString path = "/gone/away/one.mov";
  EXPECT_FALSE(cache_->resolve_missing_path(path)) << "asking is off by default";

  cfg().set_int("/media/general/", "check_and_ask_for_alternative_path", 1);
  zvr_modal_answers::queue_file(moved);
  EXPECT_TRUE(cache_->resolve_missing_path(path));
  EXPECT_EQ(path, moved + "one.mov");

  // No further folder is queued, so this path can only be resolved from the replacement remembered
  // for "/gone/away".
  wxString second = "/gone/away/two.mov";
  EXPECT_TRUE(cache_->resolve_missing_path(second)) << "the old folder's replacement is remembered";
  EXPECT_EQ(second, moved + "two.mov");
  EXPECT_EQ(zvr_modal_answers::pending_files(), 0u);

  wxString third = "/gone/elsewhere/two.mov";
  zvr_modal_answers::queue_file("");
  EXPECT_FALSE(cache_->resolve_missing_path(third)) << "cancelled";
  EXPECT_EQ(third, "/gone/elsewhere/two.mov");

  // The folder's replacement is already known, yet a name without an extension is still refused.
  wxString no_ext = "/gone/away/noext";
  EXPECT_FALSE(cache_->resolve_missing_path(no_ext));
  // Starts as true, so the false checked below must come from the worker.
  bool off_main = true;
  wxString threaded = "/gone/other/one.mov";
  std::thread worker([&] { off_main = cache_->resolve_missing_path(threaded); });
  worker.join();
  EXPECT_FALSE(off_main);

  // The factory opens the replacement under its full path.
  zvr_modal_answers::queue_file(moved);
  zvr_cached_media* m = cache_->get_media("/lost/folder/one.mov");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(script_.opened.back(), moved + "one.mov");
}
