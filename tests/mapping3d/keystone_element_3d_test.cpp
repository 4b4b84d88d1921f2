/*
 * Builds 3D keystone elements against a 640 x 360 output and checks what they store, refuse,
 * calibrate and draw. Elements come either from set_up with a scratch mesh or from load_xml with a
 * hand-made tree, and are then driven by the calls the program makes: mouse events, menu command
 * numbers and the render step. Refusals are seen twice, in the element's state and in the code
 * logged. Settings, the pick result, the queued dialog answers and the published output are shared
 * beyond one element, so the fixture or the test puts them back.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <tinyxml.h>
#include <wx/frame.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "gl/framebuffer_object.h"
#include "gl/render_output.h"
#include "gl/shader_cache.h"
#include "control_test_support.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/modal_answers.h"
#include "core/packed_blob.h"
#include "log_capture.h"
#include "mapping3d/element3d_creation_dialog.h"
#include "mapping3d/filebased_object.h"
#include "mapping3d/keystone_element_3d.h"
#include "mesh_fixtures.h"
#include "test_environment.h"

namespace {

using element3d = zvr_keystone2element_3D;

// Holds the content texture, the output that points the program to it and the log capture. They
// live as long as one test.
class Element3D : public zvr_ctest::gl_test {
 protected:
  void SetUp() override {
    gl_test::SetUp();
    if (IsSkipped()) return;
    // The cache remembers GL state to save calls. What it knew of an earlier context does not hold
    // for this one, and a call left out on that ground would leave the wrong state.
    gl_state_cache_reset();
    // The box values expected further down are fractions of this size, so 320 pixels across are
    // 0.5.
    set_render_size(640, 360);
  }
  // The order matters: the program first lets go of the output, which is a member of this fixture,
  // then the context is made current, and only then do the texture and the shader programs go, as
  // deleting them needs that context. The base class comes last.
  void TearDown() override {
    zvr_modal_answers::clear();
    zvr_set_render_output(nullptr);
    if (window) window->make_current();
    content.reset();
    drop_shader_cache();
    gl_state_cache_reset();
    gl_test::TearDown();
  }
  void set_render_size(int w, int h) {
    zvr_config& cfg = **settings;
    cfg.set_bool("/windows/out/", "use_different_rendersize", true);
    cfg.set_int("/windows/out/", "rendersizeX", w);
    cfg.set_int("/windows/out/", "rendersizeY", h);
  }
  // An element over the whole 640 x 360 output with the mesh of the file.
  std::unique_ptr<element3d> made(const std::string& obj_text, const std::string& name) {
    auto e = std::make_unique<element3d>();
    // Monitor and render rectangle are the same and as large as the output, so nothing is cut or
    // scaled.
    const int monitor[4] = {0, 0, 640, 360}, render[4] = {0, 0, 640, 360};
    e->set_up(monitor, render, wxString::FromUTF8(zvr_test::write_scratch_file(name, obj_text).c_str()));
    return e;
  }
  // A gradient the slots show, as the composed output.
  void publish_content() {
    content = std::make_unique<zvr_gl_texture>();
    std::vector<uint8_t> texels(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        // Red grows with x and green with y, so a shifted, mirrored or turned picture differs in
        // colour. The largest index, 63, gives 252 and 129 for blue, so no channel wraps.
        uint8_t* t = &texels[static_cast<std::size_t>(4 * (y * 64 + x))];
        t[0] = static_cast<uint8_t>(x * 4), t[1] = static_cast<uint8_t>(y * 4), t[2] = static_cast<uint8_t>(255 - x * 2), t[3] = 255;
      }
    glBindTexture(GL_TEXTURE_2D, content->get());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // Only level 0 is uploaded. GL's default reduction filter asks for mipmaps, and without them
    // the texture would count as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    output.output_texture = content->get();
    zvr_set_render_output(&output);
  }
  static std::vector<uint8_t> texture_pixels(GLuint texture, int w, int h) {
    std::vector<uint8_t> pixels(static_cast<std::size_t>(w * h * 4));
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return pixels;
  }
  // The caller has to keep the returned root: the elements found below it belong to it and go with
  // it.
  static std::unique_ptr<TiXmlElement> saved(element3d& e) {
    auto root = std::make_unique<TiXmlElement>("root");
    e.save_xml(root.get());
    return root;
  }
  std::unique_ptr<zvr_gl_texture> content;
  t_render_output output;
  zvr_test::log_capture log;
};

TEST_F(Element3D, SlotCountIsLimitedAndTracksOneAndTwoAreAlwaysThere) {
  const struct {
    int configured;
    uint32_t count;
  } cases[] = {{7, 4}, {4, 4}, {1, 1}, {0, 0}};
  // The setting is read when an element is built, so it is written before each one. 7 is cut to 4,
  // while 0 and 1 stay, and slots 1 and 2 have their content even then.
  for (const auto& k : cases) {
    (*settings)->set_int("/keystone/", "facet_assignment_slot_count", k.configured);
    element3d e;
    EXPECT_EQ(e.facet_assignment_slot_count, k.count) << k.configured;
    EXPECT_EQ(e.facet_content[1].slot_render_track_layer, 1);
    EXPECT_EQ(e.facet_content[1].slot_track_index, 0);
    EXPECT_EQ(e.facet_content[2].slot_render_track_layer, 1);
    EXPECT_EQ(e.facet_content[2].slot_track_index, 1);
    if (k.count == 4) {
      EXPECT_EQ(e.facet_content[3].slot_render_track_layer, 2);
      EXPECT_EQ(e.facet_content[3].slot_layer_index, 2);
    }
    EXPECT_FALSE(e.can_duplicate());
    EXPECT_THROW(e.duplicate(), std::runtime_error);
  }
}

TEST_F(Element3D, FacetsAndSlotsSurviveSaveAndLoadWithTheSameData) {
  auto a = made(zvr_test::cube_obj_text(), "cube3d.obj");
  // 70000 does not fit in 16 bits, so ids stored too narrow would come back changed.
  a->facet_assignments[2] = {3, 7, 100, 70000};
  a->facet_assignments[1] = {};
  a->facet_content[3] = {2, 1, 5};
  a->eye = glm::vec3(1, 2, 3);
  a->projector_camera.fov = 37.0f;
  a->element_mode = element3d::mode_facets;
  a->current_projector_mode = element3d::placement_projector;
  const auto first = saved(*a);
  const TiXmlElement* e = first->FirstChildElement("Keystone2Element3D");
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->Attribute("output_modelviewprojectionmatrix"), "0");
  EXPECT_STREQ(e->Attribute("render_res_x"), "640");
  ASSERT_NE(e->FirstChildElement("Keystone2Element"), nullptr);
  const TiXmlElement* slot = e->FirstChildElement("facet_assignments")->FirstChildElement("facet_assignment_slot");
  ASSERT_NE(slot, nullptr);
  EXPECT_STREQ(slot->Attribute("facet_count"), "0") << "an emptied slot is still written";
  // Slots are written in rising order, so the one after the emptied slot 1 is slot 2.
  slot = slot->NextSiblingElement();
  EXPECT_STREQ(slot->Attribute("slot_index"), "2");
  const std::string data = slot->Attribute("data");

  element3d b;
  b.load_xml(e, 0);
  // The element was saved in facet mode. That mode is not taken over, whereas the projector mode
  // on the next line is.
  EXPECT_EQ(b.element_mode, element3d::mode_3d) << "a loaded element starts in 3D mode";
  EXPECT_EQ(b.current_projector_mode, element3d::placement_projector);
  EXPECT_EQ(b.facet_assignments[2], (std::set<uint32_t>{3, 7, 100, 70000}));
  EXPECT_EQ(b.facet_assignments.count(1), 0u) << "a slot of no facets gets no entry";
  EXPECT_EQ(b.facet_content[3].slot_layer_index, 5);
  EXPECT_FLOAT_EQ(b.eye.y, 2.0f);
  EXPECT_FLOAT_EQ(b.projector_camera.fov, 37.0f);
  EXPECT_EQ(b.viewport()[2], 640);
  ASSERT_NE(b.mapped_object.mesh(), nullptr) << "the object file is read again";
  const auto second = saved(b);
  const TiXmlElement* again = second->FirstChildElement("Keystone2Element3D")->FirstChildElement("facet_assignments");
  // Slot 1 got no entry on loading and is not written again, so the first slot here is slot 2, the
  // one whose data was kept above.
  EXPECT_EQ(std::string(again->FirstChildElement("facet_assignment_slot")->Attribute("data")), data);

  // Without a render size: no targets, no error; one object child: the content projector stays as built.
  TiXmlElement bare("Keystone2Element3D");
  bare.InsertEndChild(*e->FirstChildElement("FilebasedObjectWithHandle3D"));
  element3d c;
  // Taken after construction and before the load, to compare with what the load leaves.
  const glm::vec4 projector = c.content_projector.translation;
  log.clear();
  c.load_xml(&bare, 0);
  EXPECT_EQ(c.viewport()[2], 0);
  EXPECT_EQ(c.output_texture_name(), 0u);
  EXPECT_EQ(c.content_projector.translation, projector);
  EXPECT_FALSE(log.contains("LS002"));
}

TEST_F(Element3D, AFacetSlotWhoseDataDoesNotReadIsRefusedAndTheOthersLoad) {
  // Packed ids as the element stores them.
  const auto packed = [](const std::vector<uint32_t>& ids) {
    std::vector<uint8_t> bytes;
    for (const uint32_t id : ids)
      for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(id >> (8 * b)));
    TiXmlElement holder("holder");
    write_packed_blob_attribute(bytes.data(), bytes.size(), "data", &holder);
    return std::string(holder.Attribute("data"));
  };
  const struct {
    const char* what;
    int count;
    const char* data;  // null: no attribute
    std::string packed;
    const char* code;
  } cases[] = {
      {"no data", 2, nullptr, "", "LS005"},
      {"not Base64", 1, "!!!!", "", "LS005"},
      {"LZF that refers back before its start", 1, "4P8A", "", "LS005"},  // e0 ff 00
      {"fewer ids than declared", 3, nullptr, packed({9}), "LS005"},
      {"more ids than declared", 1, nullptr, packed({9, 10, 11}), "LS005"},
      {"more facets than the lookup holds", 2000000, nullptr, packed({9}), "M034"},
  };
  for (const auto& c : cases) {
    TiXmlElement xml("Keystone2Element3D");
    TiXmlElement facets("facet_assignments");
    // A good slot stands before the bad one in each case, which shows that a refusal neither stops
    // the load nor undoes what was already read.
    TiXmlElement good("facet_assignment_slot");
    good.SetAttribute("slot_index", 1);
    good.SetAttribute("facet_count", 2);
    good.SetAttribute("data", packed({4, 8}));
    facets.InsertEndChild(good);
    TiXmlElement bad("facet_assignment_slot");
    bad.SetAttribute("slot_index", 2);
    // The declared count is checked against the data: three declared with one id packed, 12 bytes
    // against 4, is refused just like one declared with three packed.
    bad.SetAttribute("facet_count", c.count);
    if (c.data) bad.SetAttribute("data", c.data);
    if (!c.packed.empty()) bad.SetAttribute("data", c.packed);
    facets.InsertEndChild(bad);
    xml.InsertEndChild(facets);
    element3d e;
    // Drops the lines of the earlier cases, as several of them share a code.
    log.clear();
    e.load_xml(&xml, 0);
    EXPECT_EQ(e.facet_assignments.count(2), 0u) << c.what << ": the slot is left out, not read as facet 0";
    EXPECT_EQ(e.facet_assignments[1], (std::set<uint32_t>{4, 8})) << c.what;
    EXPECT_TRUE(log.contains(c.code)) << c.what;
  }
}

TEST_F(Element3D, ASelectedVertexWhoseIdIsNoIndexIsRefused) {
  const std::string cube = zvr_test::write_scratch_file("ids.obj", zvr_test::cube_obj_text());
  // Too large for a 32-bit index, not a number, infinite, a fraction and negative: each would turn
  // into some other vertex, or be undefined, if it were simply converted to an unsigned index.
  const char* const bad[] = {"1e10", "nan", "inf", "2.5", "-3", "-1e300"};
  TiXmlElement selection("SelectableObject3D");
  for (const char* id : bad) {
    TiXmlElement v("SelectedVertex");
    v.SetAttribute("id", id);
    v.SetAttribute("is_positioned", 1);
    selection.InsertEndChild(v);
  }
  TiXmlElement good("SelectedVertex");
  good.SetAttribute("id", "7");
  selection.InsertEndChild(good);
  TiXmlElement file("OBJObject3D");
  file.SetAttribute("filename", cube);
  // The tree is put together from the inside out, because each insertion copies the element as it
  // is at that moment.
  TiXmlElement member("SelectableGroupMemberOBJObject3D");
  member.InsertEndChild(file);
  member.InsertEndChild(selection);
  TiXmlElement object("FilebasedObjectWithHandle3D");
  object.InsertEndChild(member);
  TiXmlElement xml("Keystone2Element3D");
  xml.InsertEndChild(object);
  element3d e;
  e.load_xml(&xml, 0);
  ASSERT_NE(e.mapped_object.mesh(), nullptr);
  // Vertex 7 was given no placed position and is still returned, so the count covers each id that
  // was accepted.
  const auto selected = e.mapped_object.get_selected_vertices(true);
  ASSERT_EQ(selected.size(), 1u) << "only the whole number within range is an index";
  EXPECT_EQ(selected.begin()->first, 7u);
  for (const char* id : bad) EXPECT_TRUE(log.contains(std::string("M970: Selected vertex id \"") + id)) << id;
}

TEST_F(Element3D, ARenderSizeNoTargetsShouldHaveIsRefused) {
  const struct {
    // The first four pairs break a limit on a single side. 4096 x 3073 has modest sides but
    // 12,587,008 pixels, so the area counts as well.
    int w, h;
  } refused[] = {{-1, 10}, {10, -1}, {16385, 1}, {1, 16385}, {16384, 800}, {4096, 3073}};
  for (const auto& c : refused) {
    TiXmlElement xml("Keystone2Element3D");
    xml.SetAttribute("render_res_x", c.w);
    xml.SetAttribute("render_res_y", c.h);
    element3d e;
    log.clear();
    e.load_xml(&xml, 0);
    // After a refusal both sides are 0 and there is no output texture, the same state as for an
    // element without a render size.
    EXPECT_EQ(e.viewport()[2], 0) << c.w << " x " << c.h;
    EXPECT_EQ(e.viewport()[3], 0) << c.w << " x " << c.h;
    EXPECT_EQ(e.output_texture_name(), 0u) << c.w << " x " << c.h;
    EXPECT_TRUE(log.contains("M032")) << c.w << " x " << c.h;
  }
}

TEST_F(Element3D, AFacetBeyondTheLookupIsReportedAndLeftOut) {
  // The table has one byte for each facet, holding its slot number. It has 1048576 entries, so
  // 1048575 is the last facet that fits and 1048576 the first that does not. Facet 5 is in both
  // slots on purpose.
  std::map<uint32_t, std::set<uint32_t>> facets{{1, {0, 5}}, {3, {5, 1048575, 1048576}}};
  const std::vector<uint8_t> bytes = element3d::facet_lookup_bytes(facets);
  ASSERT_EQ(bytes.size(), 1048576u);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[5], 3) << "the later slot wins";
  EXPECT_EQ(bytes[1048575], 3);
  EXPECT_TRUE(log.contains("M007"));
}

TEST_F(Element3D, DraggingPaintsFacetsIntoTheActiveSlotAndClearEmptiesAll) {
  element3d e;
  e.element_mode = element3d::mode_facets;
  e.active_assignment_slot = 2;
  e.facet_assignments[1] = {4, 9};
  for (uint32_t f : {4u, 5u}) {
    // The pick buffer holds the facet number plus one, since 0 stands for nothing picked.
    zvr_3D_selectable_object::set_pick_result(zvr_3D_selectable_object::pick_facet, f + 1);
    t_widget_mouse_event drag{};
    drag.kind = -1;
    e.on_mouse(drag);
  }
  // Facet 4 was in slot 1 and is painted into slot 2, so it has to leave slot 1: a facet belongs
  // to one slot at a time when painted.
  EXPECT_EQ(e.facet_assignments[1], (std::set<uint32_t>{9}));
  EXPECT_EQ(e.facet_assignments[2], (std::set<uint32_t>{4, 5}));
  EXPECT_TRUE(e.render_request & element3d::pass_pick_facet);
  e.run_menu_command(6106);
  for (const auto& [n, ids] : e.facet_assignments) EXPECT_TRUE(ids.empty()) << n;
  // Slot content through the menu: the active slot's kind, track and layer.
  e.run_menu_command(6199 + 3);
  e.run_menu_command(6109);
  e.run_menu_command(6299 + 1);
  e.run_menu_command(6399 + 4);
  EXPECT_EQ(e.active_assignment_slot, 3u);
  EXPECT_EQ(e.describe_slot_content(3), " (Track 2 Layer 5)");
  // The pick result outlives the element, so it is set back to nothing for the tests that follow.
  zvr_3D_selectable_object::set_pick_result(zvr_3D_selectable_object::pick_facet, 0);
}

TEST_F(Element3D, TheWheelKeepsTheEyeWithinItsDistancesAndResetViewGoesHome) {
  element3d e;
  e.reset_view();
  e.eye = e.look + glm::vec3(0, 0, 0.1f);
  wxMouseEvent in(wxEVT_MOUSEWHEEL);
  in.m_wheelRotation = 120;
  e.on_mouse_event(in);
  // The distance is first brought into the range 0.5 to 25 and then changed by the wheel step: 0.1
  // becomes 0.5, times 0.95 is 0.475. On the way out 100 becomes 25, times 1.05 is 26.25.
  EXPECT_NEAR(glm::length(e.eye - e.look), 0.5f * 0.95f, 1e-5);
  e.eye = e.look + glm::vec3(0, 0, 100.0f);
  wxMouseEvent out(wxEVT_MOUSEWHEEL);
  out.m_wheelRotation = -120;
  e.on_mouse_event(out);
  EXPECT_NEAR(glm::length(e.eye - e.look), 25.0f * 1.05f, 1e-4);
  e.run_menu_command(6099);
  EXPECT_EQ(e.eye, glm::vec3(10, 10, 10));
  EXPECT_EQ(e.look, glm::vec3(0, 1, 0));
}

// The operator's road: vertices of the sphere placed where a known
// projector shows them, then "Calibrate".
TEST_F(Element3D, PlacedSphereVerticesCalibrateTheProjector) {
  auto e = made(zvr_test::sphere_obj_text(), "sphere3d.obj");
  zvr_filebased_3D_selectable_group_member* mesh = e->mapped_object.mesh();
  ASSERT_NE(mesh, nullptr);
  // The list has to be built before it is read; its indexes are the vertex numbers used for
  // placing.
  mesh->build_vertex_list();
  const auto& list = mesh->vertex_list();
  ASSERT_GT(list.size(), 100u);
  const glm::vec3 eye(1.0f, 1.5f, 6.5f);
  const glm::mat4 proj = glm::perspective(glm::radians(40.0f), 640.0f / 360.0f, 0.1f, 50.0f);
  const glm::mat4 view = glm::lookAt(eye, glm::vec3(0, 0, 0), glm::vec3(0, 1, 0));
  const glm::mat4 world = e->mapped_object.object_matrix();
  e->element_mode = element3d::mode_calibration;
  int placed = 0;
  // The step spreads the six vertices over the whole list. Neighbours from one spot of the sphere
  // would fix the projector poorly.
  for (std::size_t i = 0; i < list.size() && placed < 6; i += list.size() / 29 + 1) {
    const glm::vec4 w = world * glm::vec4(list[i].x, list[i].y, list[i].z, 1.0f);
    // For a sphere about the origin the point is also its own outward direction, so a negative
    // product means that the surface there faces away from the eye.
    if (glm::dot(glm::vec3(w), eye - glm::vec3(w)) < 0.0f) continue;  // the side the projector does not see
    const glm::vec4 c = proj * view * w;
    // Dividing by w gives -1 to 1, and the crosshair runs from 0 to 1, so a point in the middle of
    // the picture goes from 0 to 0.5.
    e->crosshair_position = {{(c.x / c.w + 1.0) / 2.0, (c.y / c.w + 1.0) / 2.0}};
    e->positioning_vertex = static_cast<int32_t>(i);
    t_widget_mouse_event release{};
    // A release puts the current vertex at the crosshair and ends the placing, which is why
    // positioning_vertex has to be set anew in each round.
    release.kind = 1;
    e->on_mouse(release);
    EXPECT_EQ(e->positioning_vertex, element3d::no_vertex);
    ++placed;
  }
  ASSERT_EQ(placed, 6);
  // Runs the calibration on the six placed vertices. The eye must come back to within 0.01 units
  // and the angle to within 0.2 degrees of the projector they were computed with.
  e->run_menu_command(6105);
  const glm::vec3 found = e->projector_camera.eye();
  EXPECT_NEAR(found.x, eye.x, 1e-2);
  EXPECT_NEAR(found.y, eye.y, 1e-2);
  EXPECT_NEAR(found.z, eye.z, 1e-2);
  EXPECT_NEAR(e->projector_camera.fov, 40.0f, 0.2f);

  // A vertex the mesh does not have is refused, not placed at the origin.
  const std::size_t before = mesh->selected_vertices().size();
  e->positioning_vertex = static_cast<int32_t>(list.size() + 5);
  EXPECT_FALSE(e->position_current_vertex());
  EXPECT_EQ(mesh->selected_vertices().size(), before);
  EXPECT_TRUE(log.contains("M033"));
}

// Likeness of two RGBA pictures of equal size in decibels, without the alpha channel. Equal
// pictures would divide by zero and give 99 instead. The 35 asked for below is a mean squared
// error of about 20.6, some 4.5 levels of 255.
double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0.0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (i % 4 == 3) continue;
    const double d = double(a[i]) - double(b[i]);
    sum += d * d;
    ++n;
  }
  const double mse = sum / static_cast<double>(n);
  return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

TEST_F(Element3D, TheOutputIsTheMeshAsTheProjectorSeesItWithTheContent) {
  publish_content();
  auto e = made(zvr_test::sphere_obj_text(), "sphere3d_out.obj");
  e->projector_camera.fov = 40.0f;
  e->projector_camera.body.translation = glm::vec4(0.5f, 1.0f, 4.0f, 0);
  e->projector_camera.target.translation = glm::vec4(0, 0, 0, 0);
  // Comes after both translations, because the aim is worked out from where body and target stand.
  e->projector_camera.aim_at_target();
  e->before_draw_and_render();
  const std::vector<uint8_t> got = texture_pixels(e->output_texture_name(), 640, 360);

  // The same through the fixed-function pipeline.
  zvr_gl_texture reference;
  glBindTexture(GL_TEXTURE_2D, reference.get());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 640, 360, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  GLuint depth = 0;
  glGenRenderbuffers(1, &depth);
  // Without a depth buffer the far side of the sphere could be drawn over the near one.
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, 640, 360);
  {
    FramebufferObject fbo;
    fbo.bind();
    fbo.attach_texture(GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, reference.get(), 0, 0);
    fbo.attach_renderbuffer(GL_DEPTH_ATTACHMENT, depth);
    glViewport(0, 0, 640, 360);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glm::mat4 p, v;
    // The reference takes its matrices from the element's own camera, so what is compared is the
    // drawing and not the camera's arithmetic.
    e->projector_camera.get_projection_and_view(p, v);
    matrix_mode(GL_PROJECTION);
    matrix_push();
    matrix_load(p);
    matrix_mode(GL_MODELVIEW);
    matrix_push();
    matrix_load(v);
    gl_set_enabled(GL_DEPTH_TEST, true);
    gl_set_enabled(GL_TEXTURE_2D, true);
    // Takes the texture's colour as it is; the default mode would multiply it by the current
    // colour.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBindTexture(GL_TEXTURE_2D, content->get());
    e->mapped_object.draw_object(false);
    glBindTexture(GL_TEXTURE_2D, 0);
    gl_set_enabled(GL_DEPTH_TEST, false);
    matrix_mode(GL_PROJECTION);
    matrix_pop();
    matrix_mode(GL_MODELVIEW);
    matrix_pop();
    fbo.unbind();
  }
  glDeleteRenderbuffers(1, &depth);
  const std::vector<uint8_t> want = texture_pixels(reference.get(), 640, 360);
  std::size_t covered = 0;
  // The background was cleared to alpha 0 and the content has alpha 255, so this counts the pixels
  // of the sphere. At least 11520 are asked for, because two empty pictures would match perfectly.
  for (std::size_t i = 3; i < want.size(); i += 4) covered += want[i] != 0;
  EXPECT_GT(covered, 640u * 360u / 20) << "the sphere fills part of the picture";
  EXPECT_GE(psnr(got, want), 35.0);
}

TEST_F(Element3D, TheCreationDialogOffersTheDisplaysAndFallsBackToTheFirst) {
  std::vector<zvr_monitorinfo> monitors(2);
  monitors[0].width = 1920, monitors[0].height = 1200, monitors[0].index = 0;
  monitors[1].x = 1920, monitors[1].width = 1280, monitors[1].height = 800, monitors[1].index = 1;
  const std::vector<wxString> entries = creation_monitor_entries(monitors, 1024, 768);
  ASSERT_EQ(entries.size(), 2u);
  // The first display is listed with the render size passed in, not with its own 1920 x 1200; the
  // second keeps its own size.
  EXPECT_EQ(entries[0], "1: 1024x768 at 0x0 (Dummy, use rendering size)");
  EXPECT_EQ(entries[1], "2: 1280x800 at 1920x0 ");

  int monitor[4] = {-1, -1, -1, -1}, render[4] = {-1, -1, -1, -1};
  wxString file = "untouched";
  // Answers the dialog in advance, so that it returns without a user. The -1 values and the file
  // name show that a cancel writes to none of the results.
  zvr_modal_answers::queue_result(wxID_CANCEL);
  EXPECT_FALSE(show_keystone3D_creation_dialog(1, "a.obj", monitor, render, file, monitors));
  EXPECT_EQ(file, "untouched");
  EXPECT_EQ(monitor[0], -1);

  zvr_modal_answers::queue_result(wxID_OK);
  ASSERT_TRUE(show_keystone3D_creation_dialog(1, "a.obj", monitor, render, file, monitors));
  EXPECT_EQ(monitor[0], 1920);
  EXPECT_EQ(monitor[2], 1280);
  EXPECT_EQ(render[3], 800);
  EXPECT_EQ(file, "a.obj");
  EXPECT_EQ((*settings)->get_string("/keystone/", "widget3D_obj_default", ""), "a.obj");

  // A stored display that is gone: the first, at the render size.
  zvr_modal_answers::queue_result(wxID_OK);
  // There is no display 5 in the list. The first one is taken with the 640 x 360 set by the
  // fixture, although the monitor entry says 1920 x 1200.
  ASSERT_TRUE(show_keystone3D_creation_dialog(5, "b.obj", monitor, render, file, monitors));
  EXPECT_EQ(monitor[0], 0);
  EXPECT_EQ(monitor[2], 640);
  EXPECT_EQ(monitor[3], 360);
  EXPECT_EQ(render[2], 640);
}

// Displays right of the output window's left edge count from it; y never moves.
TEST_F(Element3D, ADisplayRightOfTheOutputWindowIsTakenFromItsLeftEdge) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "output", wxPoint(100, 0), wxSize(64, 36));
  frame->Move(100, 0);
  // Where the toolkit has it (a window not yet placed may stand at 0).
  const int left = frame->GetPosition().x;
  zvr_set_output_window(frame);
  const int render[4] = {0, 0, 64, 36};
  element3d right, before_edge;
  // The first lies 320 pixels right of the window's edge, 320 / 640 = 0.5. It stands at the top
  // and is 180 high, and the box counts y from the bottom, so it covers 0.5 to 1.
  const int beside[4] = {left + 320, 0, 320, 180}, before[4] = {left - 50, 0, 320, 180};
  right.set_up(beside, render, "");
  before_edge.set_up(before, render, "");
  // The program has to let go of the window before it is destroyed, or it would keep a pointer to
  // a frame that is gone.
  zvr_set_output_window(nullptr);
  frame->Destroy();
  EXPECT_FLOAT_EQ(right.box.x1, 0.5f) << "320 right of the window's edge, " << left;
  EXPECT_FLOAT_EQ(right.box.y2, 1.0f);
  EXPECT_FLOAT_EQ(right.box.y1, 0.5f);
  // The expected value for a display left of the window is its plain desktop position, so this is
  // checked only where that is not negative: a window at 100 gives 50 / 640.
  if (left >= 50) {
    EXPECT_FLOAT_EQ(before_edge.box.x1, static_cast<float>(left - 50) / 640.0f) << "left of it: as the desktop has it";
  }
}

TEST_F(Element3D, AMonitorOutsideTheOutputIsReportedAndTheElementCoversItAll) {
  element3d e;
  const int monitor[4] = {0, 0, 1280, 800}, render[4] = {0, 0, 64, 36};
  e.set_up(monitor, render, "");
  EXPECT_TRUE(log.contains("M004"));
  EXPECT_EQ(e.box.x1, 0.0f);
  EXPECT_EQ(e.box.x2, 1.0f);
  EXPECT_EQ(e.current_projector_mode, element3d::placement_projector) << "no mesh: the content projector";
}

}  // namespace
