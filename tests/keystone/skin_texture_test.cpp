// Helper picture paths of the keystone skin: how the parts make the path and
// which parts are refused.
#include "keystone/keystone_skin_textures.h"
#include "keystone_fixture.h"

namespace {

using zvr_ktest::keystone_test;

// A null part drops out together with its slash, so a null middle part gives
// ./skin/keystone/Raster_White.png. Parts with a "..", a slash, a backslash or a drive colon in
// them are refused, and a refusal comes back as an empty path.
TEST(keystone_skin_path, parts_make_the_path_below_the_skin_folder) {
  const struct {
    const char *a, *b, *c;
    const char* path;  // "" refused
  } cases[] = {
      {"keystone", "1920x1080", "Raster_White", "./skin/keystone/1920x1080/Raster_White.png"},
      {"keystone", nullptr, "Raster_White", "./skin/keystone/Raster_White.png"},
      {nullptr, nullptr, nullptr, "./skin.png"},
      {"keystone", "..", "passwd", ""},
      {"keystone", "1920x1080", "../../../etc/hosts", ""},
      {"keystone", "1920x1080", "..\\x", ""},
      {"keystone", "", "Raster_White", ""},
      {"keystone", "/etc", "x", ""},
      {"keystone", "C:", "x", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(keystone_skin_path(c.a, c.b, c.c), c.path)
        << (c.a ? c.a : "null") << "/" << (c.b ? c.b : "null") << "/" << (c.c ? c.c : "null");
}

TEST_F(keystone_test, a_helper_name_that_climbs_out_is_refused_with_a_message) {
  // The refusal comes back as an ordinary result with texture 0 and a null medium, so a caller can
  // tell it by the texture name alone.
  const t_skin_texture t = get_skin_texture("keystone", "1920x1080", "../../secret");
  EXPECT_EQ(t.texture, 0u);
  EXPECT_EQ(t.medium, nullptr);
  EXPECT_TRUE(log.contains("K014:"));
}

}  // namespace
