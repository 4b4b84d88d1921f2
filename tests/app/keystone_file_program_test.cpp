// The keystone file in the running program: "Save Keystone as" and "Load
// Keystone" keep the setup with its kinds in order, OSC loads a file (a
// missing one is refused and changes nothing, never asked for), the show file carries the setup as a member of its own (and a show
// without it still loads), and an LED scaler shows its copy on the output.
#include <GL/glew.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <wx/image.h>

#include "app/keystone_editor_setup.h"
#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/render.h"
#include "app/zvr_app.h"
#include "child_program.h"
#include "clips/clip.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_element.h"
#include "keystone/keystone_file.h"
#include "keystone/led_scaler.h"
#include "log_capture.h"
#include "output_pictures.h"
#include "keystone_program_test.h"
#include "program_test.h"
#include "show/track_manager.h"
#include "test_environment.h"
#include "ui/editor.h"

namespace {

constexpr int k_w = 160;
constexpr int k_h = 90;

// RGBA rows of a 2D texture of the render size, bottom row first.
std::vector<uint8_t> read_texture(uint32_t texture) { return zvr_test::read_texture_rgba(texture, k_w, k_h); }

class KeystoneFileProgram : public zvr_test::keystone_program_test {
 protected:
  KeystoneFileProgram() : keystone_program_test(k_w, k_h, "ksfile") {}
  void drop_test_objects() override { clips_.clear(); }
  void command(int id) {
    make_current();
    wxCommandEvent c(wxEVT_MENU, id);
    session_->app().main_frame()->ProcessWindowEvent(c);
  }
  // Two beamers with softedges, then an LED scaler from "Create Element"'s dialog.
  void build_setup() {
    make_current();
    editor->beamer_count.value = 2;
    editor->softedge_toggle.setValue(1.0f);
    editor->child_changed(1.0f, 0.0f, 0.0f, 1.0f);  // "Build"
    // As the operator does: the kind chosen, then the "Create Element" button.
    editor->element_kind_choice.select_string(wxGetTranslation("LED Scaler"));
    ASSERT_EQ(editor->element_kind_choice.shown_text.text, wxGetTranslation("LED Scaler"));
    zvr_modal_answers::queue_result(wxID_OK);
    editor->child_changed(2.0f, 0.0f, 0.0f, 1.0f);  // "Create Element"
    ASSERT_EQ(zvr_modal_answers::pending_results(), 0u) << "the LED scaler dialog was asked";
  }
  std::vector<std::string> kinds() const {
    std::vector<std::string> k;
    for (const auto& e : editor->elements())
      k.push_back(std::to_string(e->type) + (dynamic_cast<zvr_keystone2element_LEDscaler*>(e.get()) ? "L" : ""));
    return k;
  }
  zvr_test::log_capture& log() { return *log_; }

  std::vector<std::unique_ptr<zvr_clip>> clips_;
};

TEST_F(KeystoneFileProgram, TheMenuSavesAndLoadsTheSetupWithItsKindsInOrder) {
  build_setup();
  const std::vector<std::string> saved = kinds();
  ASSERT_EQ(saved, (std::vector<std::string>{"1", "2", "5", "6", "0L"}));
  const std::string file = folder + "/menu.zvrkeystone2";
  zvr_modal_answers::queue_file(wxString::FromUTF8(file.c_str()));
  command(zvr_menu_id::save_keystone_as);
  ASSERT_TRUE(zvr_test::file_exists(file));

  command(zvr_menu_id::reset_keystone);
  ASSERT_EQ(kinds(), (std::vector<std::string>{"0"}));
  zvr_modal_answers::queue_file(wxString::FromUTF8(file.c_str()));
  command(zvr_menu_id::load_keystone);
  EXPECT_EQ(kinds(), saved);
  EXPECT_TRUE(frame());

  // "Save Keystone" writes the loaded file again without asking.
  editor->elements().front()->transX = 0.3;
  command(zvr_menu_id::save_keystone);
  EXPECT_EQ(zvr_modal_answers::pending_files(), 0u);
  EXPECT_NE(zvr_test::read_file(file).find("transX=\"0.3\""), std::string::npos);
}

TEST_F(KeystoneFileProgram, OscLoadsAFileAndAMissingOneChangesNothing) {
  build_setup();
  const std::string file = folder + "/remote.zvrkeystone2";
  ASSERT_TRUE(zvr_keystone_file_role()->save_file(wxFileName(wxString::FromUTF8(file.c_str()))));
  const std::vector<std::string> saved = kinds();

  command(zvr_menu_id::reset_keystone);
  ASSERT_TRUE(send_osc("/zvr/master/load_keystonefile s '" + file + "'"));
  EXPECT_TRUE(frames_until([&] { return kinds() == saved; }));
  command(zvr_menu_id::reset_keystone);
  log().clear();
  ASSERT_TRUE(send_osc("/zvr/master/load_keystonefile s '" + folder + "/gone.zvrkeystone2'"));
  EXPECT_TRUE(frames_until([&] { return log().contains("IO019"); }));
  EXPECT_EQ(kinds(), (std::vector<std::string>{"0"}));
  EXPECT_FALSE(zvr_modal_ui_open.load()) << "no dialog for a remote sender";
}

TEST_F(KeystoneFileProgram, TheShowFileCarriesTheSetupAndAShowWithoutItStillLoads) {
  build_setup();
  const std::vector<std::string> saved = kinds();
  const std::string show = folder + "/with.zvr";
  zvr_modal_answers::queue_file(wxString::FromUTF8(show.c_str()));
  command(zvr_menu_id::save_show_as);
  ASSERT_TRUE(zvr_test::file_exists(show));
  command(zvr_menu_id::reset_keystone);
  ASSERT_TRUE(editor_instance->load_from_path(wxString::FromUTF8(show.c_str())));
  EXPECT_EQ(kinds(), saved);
  // The show's copy is not the keystone file "Save Keystone" writes.
  EXPECT_TRUE(zvr_keystone_file_role()->never_saved);

  if (!have_tool("zip")) GTEST_SKIP() << "zip missing";
  const std::string old_show = folder + "/without.zvr";
  ASSERT_EQ(std::system(("cp '" + show + "' '" + old_show + "' && zip -q -d '" + old_show +
                         "' zvr_saved.zvrkeystone2").c_str()),
            0);
  command(zvr_menu_id::reset_keystone);
  ASSERT_TRUE(editor_instance->load_from_path(wxString::FromUTF8(old_show.c_str())));
  EXPECT_EQ(kinds(), (std::vector<std::string>{"0"})) << "the present setup stays";
}

// "Beamers" shows a loaded layout's projectors, and "Panorama Wizard" asks
// before it replaces a layout it did not make; its own it rebuilds at once.
TEST_F(KeystoneFileProgram, BeamersShowsTheLoadedLayoutAndTheWizardAsksBeforeReplacingIt) {
  build_setup();
  const std::vector<std::string> saved = kinds();
  const std::string file = folder + "/two.zvrkeystone2";
  ASSERT_TRUE(zvr_keystone_file_role()->save_file(wxFileName(wxString::FromUTF8(file.c_str()))));
  const std::string show = folder + "/two.zvr";
  zvr_modal_answers::queue_file(wxString::FromUTF8(show.c_str()));
  command(zvr_menu_id::save_show_as);
  ASSERT_TRUE(zvr_test::file_exists(show));

  // Loaded from the menu and from a show: two projectors.
  command(zvr_menu_id::reset_keystone);
  ASSERT_EQ(editor->beamer_count.value, 1);
  zvr_modal_answers::queue_file(wxString::FromUTF8(file.c_str()));
  command(zvr_menu_id::load_keystone);
  ASSERT_EQ(kinds(), saved);
  EXPECT_EQ(editor->beamer_count.value, 2);
  EXPECT_NE(editor->beamer_count.text.Find("2"), wxNOT_FOUND) << editor->beamer_count.text;
  command(zvr_menu_id::reset_keystone);
  ASSERT_TRUE(editor_instance->load_from_path(wxString::FromUTF8(show.c_str())));
  ASSERT_EQ(kinds(), saved);
  EXPECT_EQ(editor->beamer_count.value, 2);

  const auto press_wizard = [&] { editor->child_changed(1.0f, 0.0f, 0.0f, 1.0f); };
  // Asked, and No keeps the loaded layout.
  zvr_modal_answers::queue_result(wxID_NO);
  press_wizard();
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << "the wizard asked";
  EXPECT_EQ(kinds(), saved);
  // Yes replaces it by the builder's two beamers.
  zvr_modal_answers::queue_result(wxID_YES);
  press_wizard();
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u);
  EXPECT_EQ(kinds(), (std::vector<std::string>{"1", "2", "5", "6"}));
  // Its own layout untouched since (drawn meanwhile): rebuilt without a question.
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  editor->beamer_count.value = 3;
  zvr_modal_answers::queue_result(wxID_NO);
  press_wizard();
  EXPECT_EQ(zvr_modal_answers::pending_results(), 1u) << "nothing to lose, nothing asked";
  EXPECT_EQ(kinds(), (std::vector<std::string>{"1", "3", "2", "5", "6", "5", "6"}));
  zvr_modal_answers::clear();
}

TEST_F(KeystoneFileProgram, AnLedScalerShowsItsScaledCopyOnTheOutput) {
  // A picture red on the left half and green on the right.
  wxImage picture(k_w, k_h);
  for (int y = 0; y < k_h; ++y)
    for (int x = 0; x < k_w; ++x) picture.SetRGB(x, y, x < k_w / 2 ? 255 : 0, x < k_w / 2 ? 0 : 255, 0);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  const std::string still = folder + "/halves.png";
  ASSERT_TRUE(picture.SaveFile(still, wxBITMAP_TYPE_PNG));
  make_current();
  clips_.push_back(zvr_test::still_clip(wxString::FromUTF8(still.c_str())));
  ASSERT_NE(clips_.back(), nullptr);
  ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clips_.back().get()), 0, 0));

  zvr_modal_answers::queue_result(wxID_OK);
  editor->create_element(wxGetTranslation("LED Scaler"));
  auto* led = dynamic_cast<zvr_keystone2element_LEDscaler*>(editor->elements().back().get());
  ASSERT_NE(led, nullptr);
  EXPECT_EQ(led->led_texture_size().first, 83);
  // The dialog's output place lies beyond a 160-pixel output: moved onto its
  // red half, the copy of the fixture (on the red half too) must stay red,
  // and moved to the green half it is a red patch there.
  led->destination = {{0.6f, 0.2f, 0.9f, 0.8f}};
  const auto centre_of_destination = [&] {
    const std::vector<uint8_t> out = read_texture(g_render->keystone_texture);
    const std::size_t at = (static_cast<std::size_t>(k_h / 2) * k_w + static_cast<std::size_t>(0.75 * k_w)) * 4;
    return std::array<int, 2>{out[at], out[at + 1]};
  };
  EXPECT_TRUE(frames_until([&] {
    if (!g_render || !g_render->keystone_texture) return false;
    const auto rg = centre_of_destination();
    return rg[0] > 200 && rg[1] < 50;
  })) << "the red fixture's copy on the green half";
}

}  // namespace
