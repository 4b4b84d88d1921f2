// The start-up's preload bank: built by InitGL at the show editor's place
// (after the renderer; a root after the lower-left panel) with "/windows/misc/preload"
// giving its size, laid out in the lower left quarter, reached by the addresses under
// "/zvr/preload/", saved by the Preload menu, and gone after the close.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <wx/event.h>

#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/render.h"
#include "app/zvr_app.h"
#include "app_session.h"
#include "preload/preload_bank.h"
#include "controls/lower_left_panel.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "show/layer_links.h"
#include "test_environment.h"
#include "widgets/widget_registry.h"
#include "widgets/widget_resolver.h"
#include "ui/editor.h"

namespace {

using zvr_test::app_session;
using zvr_test::pump_until;

class StartupPreloadBank : public zvr_test::app_session_test {};

TEST_F(StartupPreloadBank, IsBuiltAtTheEditorsPlaceAndAnsweredByItsAddressesAndMenu) {
  zvr_test::write_settings({{"/windows/misc/preload", "cols", "4"}, {"/windows/misc/preload", "rows", "2"}});
  app_session s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(pump_until([] { return canvas_width > 0; }));

  zvr_preloadbank* bank = zvr_preloadbank::instance;
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(bank->place_count(), 8);
  std::vector<const zvr_widget*> roots;
  for (const zvr_wptr<zvr_widget>& r : g_widgetregistry->root_list()) roots.push_back(r.get());
  const auto at = [&](const zvr_widget* w) { return std::find(roots.begin(), roots.end(), w) - roots.begin(); };
  EXPECT_EQ(at(zvr_get_linksunten()), at(g_render) + 1);
  EXPECT_EQ(at(editor_instance), at(zvr_get_linksunten()) + 1) << "the editor's root, right after the panel's";
  EXPECT_EQ(at(bank), static_cast<std::ptrdiff_t>(roots.size())) << "drawn by the editor on its Preload page";
  EXPECT_TRUE(g_widgetregistry->in_update_set(bank));

  // The editor's page area: the left half above the panel's strip and the tab bar.
  ASSERT_EQ(editor_instance->current_page(), zvr_editor::preload_page);
  const int32_t drawn = frame_counter;
  ASSERT_TRUE(pump_until([&] { return frame_counter > drawn + 1; }));
  const float strip = zvr_get_linksunten()->box.y2 - zvr_get_linksunten()->box.y1;
  EXPECT_FLOAT_EQ(bank->box.x1, 0.0f);
  EXPECT_FLOAT_EQ(bank->box.x2, 8.5f);
  EXPECT_FLOAT_EQ(bank->box.y1, zvr_get_linksunten()->box.y2 + strip);
  EXPECT_FLOAT_EQ(bank->box.y2, 17.0f * static_cast<float>(canvas_height) / static_cast<float>(canvas_width));

  {
    SingletonAccessor<zvr_widgetresolver> resolver;
    EXPECT_EQ(resolver->resolve("/zvr/preload/2").get(), static_cast<zvr_widget*>(bank->get_clip(1).get()));
    EXPECT_EQ(resolver->resolve("/zvr/preload/8/trigger").get(),
              static_cast<zvr_widget*>(&bank->get_clip(7)->trigger_button));
    EXPECT_EQ(resolver->resolve("/zvr/preload/9").get(), nullptr) << "outside the bank";
  }
  EXPECT_EQ(layer_links().preload_clip(3).get(), static_cast<zvr_clip*>(bank->get_clip(3).get()));

  // "Save Preload as.." through the menu, the file chosen ahead.
  const std::string file = zvr_test::scratch_directory() + "/menu.zvrpreload";
  std::remove(file.c_str());
  zvr_modal_answers::queue_file(wxString(file));
  wxCommandEvent command(wxEVT_MENU, zvr_menu_id::save_preload_as);
  s.app().main_frame()->ProcessWindowEvent(command);
  EXPECT_TRUE(std::filesystem::exists(file));

  // Drawn every frame without an error from the widget pass.
  const int32_t first = frame_counter;
  ASSERT_TRUE(pump_until([&] { return frame_counter > first + 2; }, 5000));

  s.close();
  EXPECT_EQ(zvr_preloadbank::instance, nullptr);
  EXPECT_EQ(zvr_test::saved_setting("/windows/misc/preload", "slider_ui_preloadbank"), "0.5");
}

}  // namespace
