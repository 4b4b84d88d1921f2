// A medium taken out of the cache for a deleted per-file setting: only when
// no clip shows it, and the next opening makes it anew.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <wx/filename.h>

#include "fake_clip.h"
#include "media/cached_pic.h"
#include "media/globalmediacache.h"
#include "media_cache_test.h"
#include "core/weak_pointer.h"
// Last: it defines _WINDOWS_, which the toolkit headers take for a Windows build.
#include <FreeImage.h>

namespace {

using pool = zvr_globalmediacache;

class MediaForget : public zvr_mtest::media_cache_test {
 protected:
  void SetUp() override {
    media_cache_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    install_still_picture_kind();
    make_cache();
  }
};

TEST_F(MediaForget, OnlyAMediumNoClipShowsIsForgotten) {
  const std::string file = path("still.png");
  FIBITMAP* bitmap = FreeImage_Allocate(8, 8, 24);
  ASSERT_TRUE(FreeImage_Save(FIF_PNG, bitmap, file.c_str(), 0));
  FreeImage_Unload(bitmap);
  const wxString name = wxString::FromUTF8(file.c_str());

  zvr_cached_media* medium = cache_->get_media(name);
  ASSERT_NE(medium, nullptr);
  zvr_clip clip;
  medium->register_clip(true, zvr_wptr<zvr_clip>(&clip));
  EXPECT_EQ(cache_->forget_unused_medium(name), pool::t_forget::in_use);
  EXPECT_EQ(cache_->get_media(name), medium);

  medium->register_clip(false, zvr_wptr<zvr_clip>(&clip));
  EXPECT_EQ(cache_->forget_unused_medium(name), pool::t_forget::forgotten);
  EXPECT_EQ(cache_->forget_unused_medium(name), pool::t_forget::not_cached);
  EXPECT_EQ(cache_->all_media.Index(name), wxNOT_FOUND);
  zvr_cached_media* again = cache_->get_media(name);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, medium) << "opened anew; the old one stays retired until the cache goes";
}

}  // namespace
