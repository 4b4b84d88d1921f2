// The set file: what it holds, that it reads back to the same bytes, and
// that a file which cannot be read or written never costs the user a set.
#include <GL/glew.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <wx/base64.h>

#include "log_capture.h"
#include "set_fixture.h"
#include "test_environment.h"

namespace zvr_stest {
namespace {

namespace fs = std::filesystem;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Child elements of that name; of any name for null.
int count_children(const TiXmlElement* e, const char* name) {
  int n = 0;
  if (!e) return 0;
  for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
    if (!name || std::string(c->Value()) == name) ++n;
  return n;
}

class set_file_test : public set_fixture {
 protected:
  void SetUp() override {
    set_fixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    dir_ = zvr_test::scratch_directory() + "/sets";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    set_fixture::TearDown();
  }

  // A patch recording track 0, with a preview of one colour.
  zvr_patch& recorded_patch(const wxString& title, uint8_t r, uint8_t g, uint8_t b) {
    zvr_patch& p = add_patch(title);
    TiXmlElement content("Track");
    track(0).save_layers_xml(&content);
    p.patch_element().InsertEndChild(content);
    std::vector<uint8_t> texels;
    for (int i = 0; i < zvr_patch::preview_size * zvr_patch::preview_size; ++i)
      texels.insert(texels.end(), {r, g, b, 255});
    glBindTexture(GL_TEXTURE_2D, p.preview_texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, zvr_patch::preview_size, zvr_patch::preview_size, GL_RGBA,
                    GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return p;
  }
  std::string path(const char* name) const { return dir_ + "/" + name; }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    return names;
  }

  std::string dir_;
};

TEST_F(set_file_test, three_patches_saved_loaded_and_saved_again_give_the_same_bytes) {
  ASSERT_TRUE(track(0).load_clip_into_layer(1, zvr_wptr<zvr_clip>(&make_clip())));
  recorded_patch("Intro", 255, 0, 0).set_load_index(3);
  recorded_patch("", 0, 255, 0);
  recorded_patch("Outro", 0, 0, 255).keep_running_toggle.setValue(1.0f);
  ASSERT_TRUE(set().save_set(path("show.zvs")));
  const std::string first = read_file(path("show.zvs"));

  set().reset_and_load(path("show.zvs"));
  ASSERT_EQ(titles(), (std::vector<std::string>{"Intro/3", "1", "Outro"}));
  ASSERT_TRUE(set().save_set(path("again.zvs")));
  EXPECT_EQ(read_file(path("again.zvs")), first);

  // The structure: no declaration, Environment with one Track per track and
  // the Render element, then the patches with a preview in their first Track.
  EXPECT_EQ(first.rfind("<ZorvanderSet_V2_0>", 0), 0u) << first.substr(0, 80);
  TiXmlDocument doc;
  ASSERT_TRUE(doc.LoadFile(path("show.zvs").c_str()));
  const TiXmlElement* root = doc.FirstChildElement("ZorvanderSet_V2_0");
  ASSERT_NE(root, nullptr);
  const TiXmlElement* env = root->FirstChildElement();
  ASSERT_NE(env, nullptr);
  EXPECT_STREQ(env->Value(), "Environment");
  EXPECT_EQ(count_children(env->FirstChildElement("Tracks"), "Track"), 2);
  EXPECT_NE(env->FirstChildElement("Render"), nullptr);
  EXPECT_EQ(count_children(root, "ZorvanderPatch_V2_0"), 3);
  const TiXmlElement* first_patch = root->FirstChildElement("ZorvanderPatch_V2_0");
  const TiXmlElement* picture = first_patch->FirstChildElement("Track")->FirstChildElement("PreviewPic");
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(first_patch->FirstChildElement("Track")->FirstChildElement("Clip"), nullptr);

  // The preview as another program sees it: a 256 x 256 JPEG whose red and
  // blue are exchanged against the preview (kept for older files).
  write_file(path("preview.b64"), picture->Attribute("data"));
  const std::string identify = path("identify.txt");
  ASSERT_EQ(std::system(("base64 -d " + path("preview.b64") + " | identify -format '%m %w %h' - > " + identify +
                         " && base64 -d " + path("preview.b64") +
                         " | convert - -crop 1x1+128+128 -depth 8 txt:- >> " + identify)
                            .c_str()),
            0);
  const std::string seen = read_file(identify);
  EXPECT_EQ(seen.rfind("JPEG 256 256", 0), 0u) << seen;
  unsigned r = 0, g = 0, b = 0;
  const std::size_t at = seen.find("(");
  ASSERT_NE(at, std::string::npos) << seen;
  ASSERT_EQ(std::sscanf(seen.c_str() + at, "(%u,%u,%u", &r, &g, &b), 3) << seen;
  EXPECT_LT(r, 30u);
  EXPECT_GT(b, 225u);
}

TEST_F(set_file_test, an_unreadable_or_foreign_file_leaves_the_present_set_and_says_why) {
  recorded_patch("Keep", 10, 10, 10);
  recorded_patch("Me", 20, 20, 20);
  track(1).crossfade_button.setValue(1.0f);
  struct bad_file {
    const char* name;
    std::string content;
    const char* message;
  };
  const std::vector<bad_file> cases = {
      {"broken.zvs", "<ZorvanderSet_V2_0><Environment>", "Cannot load set: "},
      {"old.zvs",
       "<ZorvanderSet_V1_0><Environment><Tracks><Track><Crossfade><Choice value=\"0\"/></Crossfade></Track>"
       "<Track><Crossfade><Choice value=\"0\"/></Crossfade></Track></Tracks></Environment></ZorvanderSet_V1_0>",
       "Version should be ZorvanderSet_V2_0 element not found\nCannot load set, maybe wrong version?"},
      {"empty.zvs", "", "Cannot load set: "},
  };
  for (const bad_file& c : cases) {
    write_file(path(c.name), c.content);
    zvr_test::log_capture log;
    set().reset_and_load(path(c.name));
    EXPECT_TRUE(log.contains(c.message)) << c.name;
    EXPECT_EQ(titles(), (std::vector<std::string>{"Keep", "Me"})) << c.name;
    EXPECT_TRUE(track(1).crossfade_on()) << c.name;
  }
  // A missing file asks with the open dialog; cancelled, nothing changes.
  zvr_modal_answers::queue_file("");
  set().reset_and_load(path("missing.zvs"));
  EXPECT_EQ(zvr_modal_answers::pending_files(), 0u);
  EXPECT_EQ(titles(), (std::vector<std::string>{"Keep", "Me"}));
}

TEST_F(set_file_test, track_states_go_to_the_tracks_in_order_and_the_surplus_is_ignored) {
  zvr_test::log_capture log;  // the patch has no preview: LS001, not this test's matter
  // A Track, a comment, an element of another name (track 1), one too many.
  write_file(path("tracks.zvs"),
             "<ZorvanderSet_V2_0><Environment><Tracks>"
             "<Track><Crossfade><Choice value=\"1\"/></Crossfade></Track>"
             "<!-- a note -->"
             "<Other><Crossfade><Choice value=\"0\"/></Crossfade></Other>"
             "<Track><Crossfade><Choice value=\"0\"/></Crossfade></Track>"
             "</Tracks></Environment>"
             "<ZorvanderPatch_V2_0 title=\"A\"><Track/></ZorvanderPatch_V2_0></ZorvanderSet_V2_0>");
  ASSERT_TRUE(set().load_file(wxFileName(path("tracks.zvs"))));
  EXPECT_TRUE(track(0).crossfade_on());
  EXPECT_FALSE(track(1).crossfade_on());
  // Loading again without emptying adds the patches once more.
  ASSERT_TRUE(set().load_file(wxFileName(path("tracks.zvs"))));
  EXPECT_EQ(titles(), (std::vector<std::string>{"A", "A"}));
}

TEST_F(set_file_test, an_empty_set_saves_only_the_environment_and_loads_back_empty) {
  ASSERT_TRUE(set().save_set(path("empty.zvs")));
  TiXmlDocument doc;
  ASSERT_TRUE(doc.LoadFile(path("empty.zvs").c_str()));
  const TiXmlElement* root = doc.FirstChildElement("ZorvanderSet_V2_0");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(count_children(root, nullptr), 1);
  add_patch("Gone");
  set().reset_and_load(path("empty.zvs"));
  EXPECT_TRUE(set().patches.empty());
}

TEST_F(set_file_test, saving_keeps_the_working_directory_and_a_failed_write_keeps_the_old_file) {
  recorded_patch("Old", 1, 2, 3);
  ASSERT_TRUE(set().save_set(path("show.zvs")));
  const std::string old_bytes = read_file(path("show.zvs"));
  const fs::path cwd = fs::current_path();

  // Saved from another folder by a relative name: the file lands there, the
  // working directory stays.
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  recorded_patch("New", 4, 5, 6);
  EXPECT_TRUE(set().save_set("relative.zvs"));
  EXPECT_EQ(fs::current_path(), fs::path(dir_));
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
  EXPECT_TRUE(fs::exists(path("relative.zvs")));

  // A write that runs out of room half way: false, the old file whole, no
  // temporary file left behind.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 512;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved_ok = set().save_set(path("show.zvs"));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous_handler);
  EXPECT_FALSE(saved_ok);
  EXPECT_EQ(read_file(path("show.zvs")), old_bytes);
  std::vector<std::string> names = files();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"relative.zvs", "show.zvs"}));

  // The new file's mode is a plain new file's; a rewrite keeps the old mode.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(fs::status(path("relative.zvs")).permissions(), static_cast<fs::perms>(0666 & ~mask));
  fs::permissions(path("show.zvs"), static_cast<fs::perms>(0640));
  ASSERT_TRUE(set().save_set(path("show.zvs")));
  EXPECT_EQ(fs::status(path("show.zvs")).permissions(), static_cast<fs::perms>(0640));

  // A folder that does not exist: false, nothing made.
  EXPECT_FALSE(set().save_set(path("no/such/folder.zvs")));
}

}  // namespace
}  // namespace zvr_stest
