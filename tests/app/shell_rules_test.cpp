// Small rules of the shell: dropped files, the extension report, swap control.
#include <gtest/gtest.h>

#include <algorithm>
#include <wx/arrstr.h>

#include "app/drop_target.h"
#include "gl/opengl_extensions.h"
#include "gl_test_window.h"
#include "platform/swap_control.h"
#include "test_environment.h"

namespace {

TEST(DropTarget, OnlyShowFileExtensionsLoadAsAShow) {
  struct drop_case {
    std::vector<const char*> paths;
    zvr_droptarget::drop_action action;
  };
  using action = zvr_droptarget::drop_action;
  const drop_case cases[] = {
      {{"/shows/a.zvr"}, action::load_show},
      {{"/shows/old.zvrshowfile"}, action::load_show},
      {{"/shows/UPPER.ZVR"}, action::load_show},
      {{"/media/clip.zvr.mov"}, action::open_at_widget},       // ".zvr" inside the name
      {{"/shows.zvr/clip.mov"}, action::open_at_widget},       // in a folder's name
      {{"/shows/a.zvrplaylist"}, action::open_at_widget},      // another format of the program
      {{"/shows/a.zvr", "/shows/b.zvr"}, action::open_at_widget},  // two go to the widget
      {{}, action::open_at_widget},
  };
  for (const drop_case& c : cases) {
    wxArrayString paths;
    for (const char* p : c.paths) paths.Add(p);
    EXPECT_EQ(zvr_droptarget::classify(paths), c.action) << (c.paths.empty() ? "" : c.paths[0]);
  }
  zvr_droptarget target;
  wxArrayString one;
  one.Add("/shows/a.zvr");
  EXPECT_FALSE(target.OnDropFiles(0, 0, one));  // never the toolkit's own drop
}

TEST(OpenGLExtensions, ReportNamesEachMissingExtensionAsAWholeWord) {
  std::string all;
  for (const std::string& name : zvr_required_gl_extensions()) all += name + " ";
  EXPECT_EQ(zvr_missing_gl_extensions(all), "");
  EXPECT_EQ(zvr_gl_extension_report("", ""), "");

  // A longer name that starts with a required one does not count.
  std::string without_vao;
  for (const std::string& name : zvr_required_gl_extensions())
    without_vao += (name == "GL_ARB_vertex_array_object" ? name + "_extra" : name) + " ";
  const std::string missing = zvr_missing_gl_extensions(without_vao);
  EXPECT_EQ(missing, "Driver does not support OpenGL Extension GL_ARB_vertex_array_object\n");
  EXPECT_EQ(zvr_gl_extension_report("", missing),
            "\n\nThere are OpenGL extensions missing on your system\n" + missing +
                "Get support at the Zorvander issue tracker\n");
  EXPECT_EQ(zvr_gl_extension_report("Missing GL version", "").rfind(
                "\n\nThere are OpenGL extensions missing on your system\n"
                "OpenGL Extensions Init Error: Missing GL version\n\n",
                0),
            0u);
  const std::string none = zvr_missing_gl_extensions("");
  EXPECT_EQ(std::count(none.begin(), none.end(), '\n'), 8);
}

TEST(SwapControl, ExtensionWordsAndAServerWithoutSwapControl) {
  EXPECT_TRUE(zvr_platform::extension_listed("GLX_A GLX_EXT_swap_control GLX_B", "GLX_EXT_swap_control"));
  EXPECT_TRUE(zvr_platform::extension_listed("GLX_EXT_swap_control", "GLX_EXT_swap_control"));
  EXPECT_FALSE(zvr_platform::extension_listed("GLX_EXT_swap_control_tear", "GLX_EXT_swap_control"));
  EXPECT_FALSE(zvr_platform::extension_listed("XGLX_EXT_swap_control", "GLX_EXT_swap_control"));
  EXPECT_FALSE(zvr_platform::extension_listed(nullptr, "GLX_EXT_swap_control"));
  EXPECT_FALSE(zvr_platform::set_swap_interval(1));  // no context current

  ZVR_REQUIRE_DISPLAY();
  zvr_test::gl_test_window window(64, 64);
  ASSERT_TRUE(window.ok());
  ASSERT_TRUE(window.make_current());
  // Xvfb's GLX offers no swap control although the client library names it:
  // nothing may be called (it would crash or raise a fatal X error).
  EXPECT_EQ(zvr_platform::current_swap_control(), zvr_platform::swap_control_kind::none);
  EXPECT_FALSE(zvr_platform::set_swap_interval(1));
  window.swap();
}

}  // namespace
