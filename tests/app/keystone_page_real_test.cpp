// The show editor's Keystone page under the real pointer and keys: the
// keystone editor fills the page and the tab bar stays below it, a click on
// "Preload" leaves it, and the menu's "Keystone Editor" check and
// Control+Shift+K follow whichever way the page was chosen.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <string>

#include <wx/frame.h>
#include <wx/menu.h>

#include "app/gl_canvas.h"
#include "app/keystone_editor_setup.h"
#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "keystone/keystone_editor.h"
#include "output_pictures.h"
#include "real_keystone_editor.h"
#include "test_environment.h"
#include "ui/editor.h"

namespace {

class RealKeystonePage : public zvr_test::real_keystone_editor_test {
 protected:
  void SetUp() override {
    open_keystone_editor({{"/windows/misc/editor", "last_active_tab", "2"}});
    if (IsSkipped() || HasFatalFailure()) return;
    focus_canvas();
  }
  bool menu_checked() const {
    const wxMenuItem* item = session_->app().main_frame()->GetMenuBar()->FindItem(zvr_menu_id::show_keystone_editor);
    return item && item->IsChecked();
  }
  bool click_tab(int32_t page) {
    const zvr_widget& tab = *editor_instance->tab_buttons[static_cast<std::size_t>(page)];
    return move_then(screen_point_of(tab, 0.5f), {"click", "1"}, [page] { return editor_instance->current_page() == page; });
  }
};

TEST_F(RealKeystonePage, TheTabBarStaysUnderTheKeystoneEditorAndTheMenuCheckFollowsThePage) {
  ASSERT_NE(editor_instance, nullptr);
  ASSERT_TRUE(frame());
  ASSERT_TRUE(click_tab(zvr_editor::keystone_page));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  EXPECT_TRUE(zvr_keystone_editor_shown());
  EXPECT_TRUE(menu_checked()) << "the menu's check is out of step with the page";
  // The editor lies above the tab bar; the bar's inactive tabs show their grey.
  const zvr_widget& preload = *editor_instance->tab_buttons[zvr_editor::preload_page];
  EXPECT_GE(editor_->screen_rect.y1, preload.screen_rect.y2 - 1.0f);
  EXPECT_GT(editor_->screen_rect.y2 - editor_->screen_rect.y1, 100.0f) << "the keystone editor is not drawn";
  wxImage picture;
  std::string why;
  ASSERT_TRUE(zvr_test::capture_window(canvas_->GetXWindow(), picture, why)) << why;
  const int x = static_cast<int>(preload.screen_rect.x1) + 3;
  const int y = picture.GetHeight() - 1 - static_cast<int>(0.5f * (preload.screen_rect.y1 + preload.screen_rect.y2));
  EXPECT_TRUE(zvr_test::near(zvr_test::pixel(picture, x, y), {51, 51, 51}, 4)) << "no tab bar on the Keystone page";

  // A click on "Preload" leaves the page, and the check goes with it.
  ASSERT_TRUE(click_tab(zvr_editor::preload_page));
  EXPECT_FALSE(zvr_keystone_editor_shown());
  EXPECT_FALSE(menu_checked());
  // The first Control+Shift+K after that shows the editor again.
  ASSERT_TRUE(chord({"Control_L", "Shift_L", "k"}, [] { return zvr_keystone_editor_shown(); }));
  EXPECT_EQ(editor_instance->current_page(), zvr_editor::keystone_page);
  EXPECT_TRUE(menu_checked());
  ASSERT_TRUE(chord({"Control_L", "Shift_L", "k"}, [] { return !zvr_keystone_editor_shown(); }));
  EXPECT_NE(editor_instance->current_page(), zvr_editor::keystone_page);
  EXPECT_FALSE(menu_checked());
}

}  // namespace
