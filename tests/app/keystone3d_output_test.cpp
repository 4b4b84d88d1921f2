// A new user's road to a 3D element in the running program: "Create
// Element" with the kind "Keystone 3D", the creation dialog confirmed with a
// cube, facet assignment mode from the element's menu, one triangle of the
// cube's front painted into the slot of track 1: that triangle shows track
// 1's clip on the output window, its neighbour slot 0's empty content.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include <GL/glew.h>

#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <tinyxml.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/translation.h>

#include "app/gl_canvas.h"
#include "app/keystone_editor_setup.h"
#include "app/render.h"
#include "app/zvr_app.h"
#include "core/config.h"
#include "core/modal_answers.h"
#include "core/singleton.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_element_tags.h"
#include "app/view_unset_handler.h"
#include "mapping3d/keystone_element_3d.h"
#include "mapping3d/translation_handle.h"
#include "output_pictures.h"
#include "real_output_window.h"
#include "test_environment.h"
#include "ui/editor.h"

namespace {

using zvr_test::t_rgb;

const t_rgb k_red{220, 30, 40};


// Presses the OK button of the modal dialog of that title as soon as the
// dialog's loop runs (tried again until the dialog is there).
void press_ok_when_shown(const wxString& title, int tries = 200) {
  wxTheApp->CallAfter([title, tries] {
    for (wxWindow* w : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<wxDialog*>(w);
      if (!dialog || !dialog->IsModal() || dialog->GetTitle() != title) continue;
      auto* ok = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_OK));
      if (!ok) continue;
      wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
      click.SetEventObject(ok);
      ok->ProcessWindowEvent(click);
      return;
    }
    if (tries > 0) press_ok_when_shown(title, tries - 1);
  });
}

class Keystone3DOutput : public zvr_test::real_keystone_output_test {
 protected:
  void SetUp() override {
    real_keystone_output_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NE(zvr_keystone_editor(), nullptr);
  }
  void TearDown() override {
    zvr_modal_answers::clear();
    real_keystone_output_test::TearDown();
  }
};

TEST_F(Keystone3DOutput, ATriangleAssignedToTrackOneShowsItsClipOnTheOutputWindow) {
  show_still("k3d-red", k_red, 0);
  // The keystone editor's start element goes: nothing lies under the 3D element.
  canvas_->SetCurrent(*session_->app().get_glcontext());
  g_render->keystone_elements.clear();
  const std::string cube = zvr_test::write_cube_obj("new-user-cube");
  ASSERT_FALSE(cube.empty());
  {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_string("/keystone/", "widget3D_obj_default", wxString::FromUTF8(cube.c_str()));
    cfg->set_int("/keystone/", "widget3D_monitordefault", 0);
  }
  // "Create Element" of the kind "Keystone 3D"; the dialog's OK.
  zvr_keystone2* editor = zvr_keystone_editor();
  canvas_->SetCurrent(*session_->app().get_glcontext());
  const std::size_t before = g_render->keystone_elements.size();
  editor->element_kind_choice.shown_text.text = wxGetTranslation("Keystone 3D");
  // The dialog shows for real; its OK button is pressed once it is up.
  press_ok_when_shown("Enter values");
  editor->child_changed(2.0f, 0.0f, 0.0f, 1.0f);
  ASSERT_EQ(g_render->keystone_elements.size(), before + 1);
  auto* e = dynamic_cast<zvr_keystone2element_3D*>(g_render->keystone_elements.elements().back().get());
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->mapped_object.mesh(), nullptr) << "the cube was loaded";
  EXPECT_EQ(e->viewport()[2], 640);
  // A frame in its 3D view first, as a user sees it: the view's passes
  // leave the state the output's drawing relies on as they found it.
  ASSERT_TRUE(frame());

  // Its menu: facet mode; slot 0 shows layer 10 of track 2, which it has not; slot 1 (track 1) active.
  for (int id : {6002, 6199, 6109, 6300, 6399 + 9, 6200}) {
    wxCommandEvent command(wxEVT_MENU, id);
    e->ProcessEvent(command);
  }
  ASSERT_EQ(e->element_mode, zvr_keystone2element_3D::mode_facets);
  EXPECT_EQ(e->describe_slot_content(1), " (Track 1)");
  // The front's first triangle painted into slot 1 (the pointer's painting
  // is the real-pointer tests' part).
  e->facet_assignments[1] = {0};
  e->rebuild_facet_lookup();

  // Where the projector shows the two triangles of the front.
  glm::mat4 p, v;
  e->projector_camera.get_projection_and_view(p, v);
  const auto window_point = [&](const glm::vec3& at) {
    const glm::vec4 c = p * v * e->mapped_object.object_matrix() * glm::vec4(at, 1.0f);
    return wxPoint(static_cast<int>((c.x / c.w + 1.0f) / 2.0f * 640.0f), static_cast<int>((1.0f - (c.y / c.w + 1.0f) / 2.0f) * 360.0f));
  };
  // Off both diagonals, so on either side of the one the quad was split along.
  const wxPoint first = window_point({-0.5f, -0.5f, 1.0f}), second = window_point({0.5f, 0.5f, 1.0f});
  wxImage shown;
  // One triangle shows the clip, its neighbour (slot 0: a layer no track has) nothing.
  const t_rgb k_black{0, 0, 0};
  bool one_lit = false;
  // The still's loader thread may take seconds on a busy machine.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!one_lit && std::chrono::steady_clock::now() < give_up) {
    ASSERT_TRUE(frame());
    ASSERT_TRUE(capture(shown));
    one_lit = zvr_test::near(zvr_test::pixel(shown, first.x, first.y), k_red, 3) !=
              zvr_test::near(zvr_test::pixel(shown, second.x, second.y), k_red, 3);
    if (!one_lit) zvr_test::pump_events(20);
  }
  const auto rgb = [&shown](const wxPoint& at) {
    const t_rgb c = zvr_test::pixel(shown, at.x, at.y);
    return std::to_string(c[0]) + "/" + std::to_string(c[1]) + "/" + std::to_string(c[2]);
  };
  ASSERT_TRUE(one_lit) << first.x << "," << first.y << " shows " << rgb(first) << " and " << second.x << ","
                       << second.y << " shows " << rgb(second);
  const wxPoint lit = zvr_test::near(zvr_test::pixel(shown, first.x, first.y), k_red, 3) ? first : second;
  const wxPoint dark = lit == first ? second : first;
  EXPECT_TRUE(zvr_test::near(zvr_test::pixel(shown, dark.x, dark.y), k_black, 3));

  // Out of facet mode the whole mesh shows slot 0.
  wxCommandEvent mode(wxEVT_MENU, 6001);
  e->ProcessEvent(mode);
  ASSERT_TRUE(frames_until_pixel(lit.x, lit.y, k_black, shown));
}

// The mesh over the start element, both showing the same black-free
// picture: its silhouette leaves no darker line on the output.
TEST_F(Keystone3DOutput, TheMeshOverTheSamePictureLeavesNoDarkFringeAtItsEdge) {
  const t_rgb k_sand{200, 180, 60};
  show_still("k3d-sand", k_sand, 0);
  const std::string cube = zvr_test::write_cube_obj("new-user-cube");
  ASSERT_FALSE(cube.empty());
  {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_string("/keystone/", "widget3D_obj_default", wxString::FromUTF8(cube.c_str()));
    cfg->set_int("/keystone/", "widget3D_monitordefault", 0);
  }
  canvas_->SetCurrent(*session_->app().get_glcontext());
  const std::size_t before = g_render->keystone_elements.size();
  ASSERT_GE(before, 1u) << "the start element lies under the mesh";
  zvr_modal_answers::queue_result(wxID_OK);
  zvr_keystone_editor()->create_element(wxGetTranslation("Keystone 3D"));
  ASSERT_EQ(g_render->keystone_elements.size(), before + 1);
  auto* e = dynamic_cast<zvr_keystone2element_3D*>(g_render->keystone_elements.elements().back().get());
  ASSERT_NE(e, nullptr);
  glm::mat4 p, v;
  e->projector_camera.get_projection_and_view(p, v);
  const glm::vec4 c = p * v * e->mapped_object.object_matrix() * glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
  const int cx = static_cast<int>((c.x / c.w + 1.0f) / 2.0f * 640.0f);
  const int cy = static_cast<int>((1.0f - (c.y / c.w + 1.0f) / 2.0f) * 360.0f);
  wxImage shown;
  // The still's loader thread may take seconds on a busy machine.
  bool both = false;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!both && std::chrono::steady_clock::now() < give_up) {
    ASSERT_TRUE(frame());
    ASSERT_TRUE(capture(shown));
    both = zvr_test::near(zvr_test::pixel(shown, cx, cy), k_sand, 3) && zvr_test::near(zvr_test::pixel(shown, 2, 2), k_sand, 3);
    if (!both) zvr_test::pump_events(20);
  }
  ASSERT_TRUE(both) << "the picture on the mesh and around it";
  int darker = 0, first_x = -1, first_y = -1;
  for (int y = 0; y < 360; ++y)
    for (int x = 0; x < 640; ++x)
      if (!zvr_test::near(zvr_test::pixel(shown, x, y), k_sand, 4)) {
        if (darker++ == 0) first_x = x, first_y = y;
      }
  const t_rgb off = darker ? zvr_test::pixel(shown, first_x, first_y) : k_sand;
  EXPECT_EQ(darker, 0) << "pixels off the picture, the first at " << first_x << "," << first_y << ": " << int(off[0]) << "/"
                       << int(off[1]) << "/" << int(off[2]);
}

// A part of a 3D element that held the mouse lets it go when the show
// editor's page changes (here by its value, as OSC sets it).
TEST_F(Keystone3DOutput, AShowEditorPageChangeReleasesTheMouseA3DPartHeld) {
  canvas_->SetCurrent(*session_->app().get_glcontext());
  auto element = std::make_shared<zvr_keystone2element_3D>();
  g_render->keystone_elements.add(element);
  element->projector_camera.grab_mouse();
  element->mapped_object.grab_mouse();
  using receiver = zvr_mutual_exclusive_eventreceiver<wxMouseEvent>;
  const auto holds = [](const zvr_3D_selectable_group& g) {
    const auto& queue = receiver::receiver_queue();
    return std::find(queue.begin(), queue.end(), static_cast<const receiver*>(&g)) != queue.end();
  };
  ASSERT_TRUE(holds(element->projector_camera));
  ASSERT_TRUE(holds(element->mapped_object));
  ASSERT_NE(editor_instance, nullptr);
  const int32_t page = editor_instance->current_page();
  editor_instance->setValue(static_cast<float>(page == zvr_editor::set_page ? zvr_editor::playlist_page : zvr_editor::set_page));
  ASSERT_NE(editor_instance->current_page(), page);
  EXPECT_FALSE(holds(element->projector_camera));
  EXPECT_FALSE(holds(element->mapped_object));
  g_render->keystone_elements.clear();
}

// Over a 3D element the objects' "Reset View" resets that element's view,
// and its "Delete Element" takes it out of the keystone editor's list.
TEST_F(Keystone3DOutput, ItsViewResetAndDeleteReachTheProgram) {
  canvas_->SetCurrent(*session_->app().get_glcontext());
  auto element = std::make_shared<zvr_keystone2element_3D>();
  g_render->keystone_elements.add(element);
  element->eye = glm::vec3(3, 3, 3);
  t_widget_mouse_event move{};
  move.kind = -2;
  element->on_mouse(move);
  {
    zvr_widget3D_translation_handle handle;
    wxCommandEvent reset(wxEVT_MENU, 6004);
    handle.on_menu_command(reset);
  }
  EXPECT_EQ(element->eye, glm::vec3(10, 10, 10));
  t_widget_mouse_event leave{};
  leave.kind = 3;
  element->on_mouse(leave);
  element->eye = glm::vec3(3, 3, 3);
  current_3D_view_unset_handler()();
  EXPECT_EQ(element->eye, glm::vec3(3, 3, 3)) << "left: its handler is gone";

  element->on_mouse(move);  // over it again when it goes
  zvr_keystone2element_3D* raw = element.get();
  element.reset();
  wxCommandEvent remove(wxEVT_MENU, 6101);
  raw->ProcessEvent(remove);
  wxTheApp->ProcessPendingEvents();
  for (const auto& e : g_render->keystone_elements.elements()) EXPECT_NE(e.get(), raw);
  g_render->keystone_elements.clear();
  current_3D_view_unset_handler()();  // the element may be gone (undo keeps it): either way no harm
}

// What a keystone file holds of the elements: each element's XML, and an
// element of the kind its tag names made again from it.
TEST_F(Keystone3DOutput, AKeystoneFileOfA3DElementIsReadBackByItsTag) {
  canvas_->SetCurrent(*session_->app().get_glcontext());
  auto element = std::make_shared<zvr_keystone2element_3D>();
  element->facet_assignments[2] = {1, 2, 40};
  element->facet_content[2] = {2, 1, 3};
  g_render->keystone_elements.add(element);
  TiXmlElement file("Keystone2");
  for (const auto& e : g_render->keystone_elements.elements()) e->save_xml(&file);
  const TiXmlElement* saved = file.FirstChildElement("Keystone2Element3D");
  ASSERT_NE(saved, nullptr);
  const std::shared_ptr<zvr_keystone2element> made = make_keystone_element_for_tag(saved->Value());
  auto* again = dynamic_cast<zvr_keystone2element_3D*>(made.get());
  ASSERT_NE(again, nullptr);
  again->load_xml(saved, 0);
  EXPECT_EQ(again->facet_assignments[2], (std::set<uint32_t>{1, 2, 40}));
  EXPECT_EQ(again->facet_content[2].slot_layer_index, 3);
  TiXmlElement second("Keystone2");
  again->save_xml(&second);
  const auto data = [](const TiXmlElement& root) {
    return std::string(root.FirstChildElement("Keystone2Element3D")
                           ->FirstChildElement("facet_assignments")
                           ->FirstChildElement("facet_assignment_slot")
                           ->Attribute("data"));
  };
  EXPECT_EQ(data(second), data(*file.FirstChildElement("Keystone2Element3D")->Parent()->ToElement()));
  EXPECT_EQ(make_keystone_element_for_tag("Keystone2ElementUnknown"), nullptr);
  g_render->keystone_elements.clear();
}

}  // namespace
