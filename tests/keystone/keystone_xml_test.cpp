// "Keystone2Element": the round trip, missing and bad values, the bounded
// grid numbers from files, softedge curves, texts as UTF-8, and the undo
// snapshot of a grid change.
#include <clocale>
#include <string>
#include <vector>

#include "controls/spline_control.h"
#include "keystone_fixture.h"
#include "xml_without_ids.h"

namespace {

using zvr_ktest::keystone_test;

// Keeps the order in which the attributes stand in the XML, so a comparison with a fixed list also
// pins the order of writing.
std::vector<std::string> attribute_names(const TiXmlElement& e) {
  std::vector<std::string> names;
  for (const TiXmlAttribute* a = e.FirstAttribute(); a; a = a->Next()) names.push_back(a->Name());
  return names;
}

TEST_F(keystone_test, an_element_saved_and_loaded_into_a_new_one_is_the_same) {
  auto e = element(3);
  e->base.inumpivots = 3;
  // Setting inumpivots alone does not change the grid; create_pivots builds the 3 x 3 pivots that
  // the lines below address by column and row.
  e->create_pivots(false);
  pivot(*e, 1, 1).transX = 0.125f;
  // Beyond 1 on purpose: the value has to come back unclamped, and it becomes the right edge of
  // the texture rectangle checked near the end.
  pivot(*e, 2, 0).u_coord = 1.25;
  pivot(*e, 0, 2).colour[1] = 0.5f;
  pivot(*e, 0, 2).store_state(1);
  e->base.iscale = 80;
  e->base.applied_scale = 80;
  e->base.frotation = 1234.5;
  e->base.applied_rotation = 1234.5;
  e->base.fopacity = 0.75f;
  e->base.bshowconstruction = true;
  e->element_name = wxString::FromUTF8("Bühne links");
  e->helper_texture = "Raster_White";
  e->helper_texture_size = "1920x1080";
  e->video_track_number = 2;
  e->video_layer_number = 3;
  e->transX = 0.25f;
  e->transY = -0.125f;
  const auto root = saved(*e);
  const TiXmlElement* xml = root->FirstChildElement("Keystone2Element");
  ASSERT_NE(xml, nullptr);
  // transX and transY are missing from this list although they are compared after loading, so they
  // are stored somewhere other than in these attributes.
  EXPECT_EQ(attribute_names(*xml),
            (std::vector<std::string>{"iprecision", "inumpivots", "frotation", "iscale", "fopacity",
                                      "bshowconstruction", "type", "element_name", "helper_texture",
                                      "helper_texture_size", "video_track_number", "video_layer_number"}));
  EXPECT_STREQ(xml->Attribute("element_name"), "B\xc3\xbchne links");

  // Starts with the default type and grid, so type 3 and the nine pivots can only come from the
  // file.
  auto copy = element();
  copy->load_xml(xml, 0);
  // The prefix covers the codes from K000 to K099, so a correction reported while loading a good
  // file fails here.
  EXPECT_FALSE(log.contains("K0"));
  EXPECT_EQ(copy->type, 3);
  EXPECT_EQ(copy->base.inumpivots, 3);
  EXPECT_EQ(copy->base.iprecision, 10);
  EXPECT_EQ(copy->base.iscale, 80);
  EXPECT_EQ(copy->base.applied_scale, 80);
  EXPECT_NEAR(copy->base.frotation, 1234.5, 1e-9);
  EXPECT_FLOAT_EQ(copy->base.fopacity, 0.75f);
  EXPECT_TRUE(copy->base.bshowconstruction);
  EXPECT_EQ(copy->element_name, wxString::FromUTF8("Bühne links"));
  EXPECT_EQ(copy->helper_texture, "Raster_White");
  EXPECT_EQ(copy->helper_texture_size, "1920x1080");
  EXPECT_EQ(copy->video_track_number, 2);
  EXPECT_EQ(copy->video_layer_number, 3);
  EXPECT_FLOAT_EQ(copy->transX, 0.25f);
  EXPECT_FLOAT_EQ(copy->transY, -0.125f);
  for (std::size_t k = 0; k < 9; ++k) {
    const zvr_keystone2pivot& a = *e->base.pivots[k];
    const zvr_keystone2pivot& b = *copy->base.pivots[k];
    EXPECT_FLOAT_EQ(a.transX, b.transX) << k;
    EXPECT_FLOAT_EQ(a.transY, b.transY) << k;
    // Doubles pass through decimal text, hence a tolerance instead of equality.
    EXPECT_NEAR(a.u_coord, b.u_coord, 1e-6) << k;
    EXPECT_NEAR(a.v_coord, b.v_coord, 1e-6) << k;
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(a.colour[c], b.colour[c]) << k;
    EXPECT_EQ(a.states.size(), b.states.size()) << k;
    EXPECT_NEAR(a.grid_s, b.grid_s, 1e-7) << k;
  }
  // The rectangles are the loaded pivots' bounding boxes.
  EXPECT_FLOAT_EQ(copy->base.position_rect[0], -0.5f);
  EXPECT_FLOAT_EQ(copy->base.position_rect[3], 0.5f);
  EXPECT_NEAR(copy->base.texture_rect[0], -0.1, 1e-6);
  // The largest u is the 1.25 given to pivot (2, 0). The centre pivot's move to 0.125 stays inside
  // the position rectangle and changes none of its edges.
  EXPECT_NEAR(copy->base.texture_rect[2], 1.25, 1e-6);

  // And it writes back the same.
  TiXmlPrinter a, b;
  // Comparing the printed text also catches saved values that have no check of their own above.
  root->Accept(&a);
  saved(*copy)->Accept(&b);
  EXPECT_EQ(zvr_ctest::without_ids(a.CStr()), zvr_ctest::without_ids(b.CStr()));
}

TEST_F(keystone_test, names_and_numbers_do_not_follow_the_locale) {
  // setlocale returns a pointer to storage that a later call may overwrite, so the name is copied
  // before the locale changes.
  const std::string saved_locale = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, "C");
  // Where this locale is not installed the call fails and LC_NUMERIC stays "C". The test then
  // passes without having tried a decimal comma.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // a comma locale where present
  auto e = element();
  e->element_name = wxString::FromUTF8("Écran ☼");
  e->base.fopacity = 0.5f;
  const auto root = saved(*e);
  // Restored only after saving, so the numbers were written under the comma locale, and before the
  // checks, so later tests do not inherit it.
  std::setlocale(LC_ALL, saved_locale.c_str());
  const TiXmlElement* xml = root->FirstChildElement();
  // The literal is split because c is a hex digit: joined, it would be read as part of the escape
  // before it.
  EXPECT_STREQ(xml->Attribute("element_name"), "\xc3\x89" "cran \xe2\x98\xbc");
  EXPECT_STREQ(xml->Attribute("fopacity"), "0.5");
}

TEST_F(keystone_test, missing_values_keep_or_default_their_fields) {
  auto e = element(1);
  const auto doc = parsed("<Keystone2Element helper_texture=\"\" element_name=\"\"/>");
  // Set away from 0 so that the check below can tell a missing fopacity, which becomes 0, from a
  // field left alone.
  e->base.fopacity = 0.7f;
  e->load_xml(doc->RootElement(), 0);
  EXPECT_EQ(e->type, 1);                      // no "type": the constructor's
  EXPECT_FLOAT_EQ(e->base.fopacity, 0.0f);    // no "fopacity": 0
  EXPECT_EQ(e->helper_texture, "Video");      // empty: the video source
  EXPECT_EQ(e->element_name, "element");      // empty: the type name
  EXPECT_EQ(e->base.inumpivots, 2);
  EXPECT_TRUE(log.contains("K015:"));  // no "Keystone2Pivot" children at all
}

TEST_F(keystone_test, too_few_pivot_children_load_what_is_there_and_report) {
  auto source = element();
  source->base.inumpivots = 3;
  source->create_pivots(false);
  // A different u per pivot shows which stored pivot ended up where; pivot 7 must come back with
  // 0.07.
  for (std::size_t k = 0; k < 9; ++k) source->base.pivots[k]->u_coord = 0.01 * static_cast<double>(k);
  auto root = saved(*source);
  TiXmlElement* xml = root->FirstChildElement();
  // Leaves eight children for a grid of nine, so loading runs out at the last pivot.
  xml->RemoveChild(xml->LastChild("Keystone2Pivot"));

  auto e = element();
  e->load_xml(xml, 0);
  EXPECT_TRUE(log.contains("K015: Cannot load keystone2 element: Null pointer at xml_pivot!"));
  // The grid is built from inumpivots, not from the children found, so all nine pivots exist even
  // though the last has no stored values.
  ASSERT_EQ(e->base.pivots.size(), 9u);
  EXPECT_NEAR(e->base.pivots[7]->u_coord, 0.07, 1e-9);
  EXPECT_FLOAT_EQ(e->base.position_rect[0], -0.5f);  // step 8 skipped: the constructor's rectangle
}

TEST_F(keystone_test, grid_numbers_from_a_file_are_bounded_before_use) {
  // Pivot counts are pulled to 2 ... 8 and the precision to 0 ... 128. A scale out of range goes
  // back to 100, not to the nearest limit. Text that gives no int counts as missing and is not
  // reported.
  const struct {
    const char* attributes;
    int precision, pivots, scale;
    const char* code;  // the message, or "" for none
  } cases[] = {
      {"inumpivots=\"1\"", 10, 2, 100, "K010:"},
      {"inumpivots=\"0\"", 10, 2, 100, "K010:"},
      {"inumpivots=\"9\"", 10, 8, 100, "K010:"},
      {"inumpivots=\"2147483647\"", 10, 8, 100, "K010:"},
      {"inumpivots=\"99999999999999\"", 10, 2, 100, ""},  // no int: missing
      {"iprecision=\"0\"", 0, 2, 100, ""},
      {"iprecision=\"-4\"", 0, 2, 100, "K011:"},
      {"iprecision=\"100000\"", 128, 2, 100, "K011:"},
      {"iscale=\"0\"", 10, 2, 100, "K012:"},
      {"iscale=\"-50\"", 10, 2, 100, "K012:"},
      {"iscale=\"2000000000\"", 10, 2, 100, "K012:"},
      {"iscale=\"abc\"", 10, 2, 100, ""},
      {"frotation=\"nan\"", 10, 2, 100, "K013:"},
      {"frotation=\"inf\"", 10, 2, 100, "K013:"},
  };
  for (const auto& c : cases) {
    // A cleared log and a new element per row, so a message or value from an earlier row cannot
    // satisfy this one.
    log.clear();
    auto e = element();
    const auto doc = parsed(std::string("<Keystone2Element ") + c.attributes + "/>");
    e->load_xml(doc->RootElement(), 0);
    EXPECT_EQ(e->base.iprecision, c.precision) << c.attributes;
    EXPECT_EQ(e->base.inumpivots, c.pivots) << c.attributes;
    // The grid must follow the bounded count: the file's 2147483647 has to end as 8 * 8 = 64
    // pivots.
    EXPECT_EQ(e->base.pivots.size(), static_cast<std::size_t>(c.pivots * c.pivots)) << c.attributes;
    EXPECT_EQ(e->base.iscale, c.scale) << c.attributes;
    EXPECT_TRUE(std::isfinite(e->base.frotation)) << c.attributes;
    // Looks only for the four range codes, because these elements have no pivot children and
    // loading reports K015 for that as well.
    const bool reported = log.contains("K010:") || log.contains("K011:") || log.contains("K012:") ||
                          log.contains("K013:");
    EXPECT_EQ(reported, *c.code != '\0') << c.attributes;
    if (*c.code) {
      EXPECT_TRUE(log.contains(c.code)) << c.attributes;
    }
  }
}

TEST_F(keystone_test, a_softedge_with_two_stored_curves_keeps_the_default_others) {
  auto source = element(5);
  ASSERT_EQ(source->curves.size(), 4u);
  // Two points at height 1 make a flat curve, easy to tell from the default, which gives 0.5 at
  // 0.3.
  source->curves[0]->set_points({{0.0, 1.0}, {1.0, 1.0}}, 0);
  source->curves[1]->set_points({{0.0, 1.0}, {1.0, 1.0}}, 0);
  auto root = saved(*source);
  TiXmlElement* xml = root->FirstChildElement();
  xml->RemoveChild(xml->LastChild("SplineCurve"));
  xml->RemoveChild(xml->LastChild("SplineCurve"));

  auto e = element(0);
  // The target is not a softedge yet, so loading has to switch the type and create all four curves
  // before the two stored ones replace theirs.
  e->load_xml(xml, 0);
  ASSERT_EQ(e->type, 5);
  ASSERT_EQ(e->curves.size(), 4u);
  EXPECT_NEAR(e->curves[0]->get_value(0.3).y, 1.0, 1e-6);  // Gamma as stored
  EXPECT_NEAR(e->curves[1]->get_value(0.3).y, 1.0, 1e-6);  // Red as stored
  EXPECT_NEAR(e->curves[2]->get_value(0.3).y, 0.5, 1e-6);  // Green the default
  const t_softedge_texels& row = e->softedge_texels();
  // First texel of the row, in RGBA order. A colour curve at 1.0 gives 127 and the default 0.5
  // gives 0, so red and green show a stored and a default curve side by side.
  EXPECT_EQ(row[0 * 4 + 3], 255);  // full gamma: opaque
  EXPECT_EQ(row[0 * 4 + 0], 127);  // red raised
  EXPECT_EQ(row[0 * 4 + 1], 0);
}

TEST_F(keystone_test, a_duplicate_lies_on_its_source_and_a_bitmask_is_not_duplicated) {
  auto e = element(6);
  e->transX = 0.3f;
  pivot(*e, 1, 0).transY = -0.7f;
  const auto copy = e->duplicate();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->type, 6);
  EXPECT_EQ(copy->curves.size(), 4u);
  EXPECT_FLOAT_EQ(copy->transX, 0.3f);
  EXPECT_FLOAT_EQ(pivot(*copy, 1, 0).transY, -0.7f);
  auto mask = element(4);
  // duplicate throws for such an element, so a caller has to ask can_duplicate first.
  EXPECT_FALSE(mask->can_duplicate());
  EXPECT_THROW(mask->duplicate(), std::runtime_error);
}

TEST_F(keystone_test, restoring_a_snapshot_from_before_a_count_change_brings_the_same_pivots_back) {
  zvr_ctest::recording_parent editor;
  auto e = element();
  e->set_parent(zvr_ctest::wp(&editor), 7);
  e->store_undo_checkpoint(ignore_lock);
  // Addresses are kept for comparison only. The snapshot must hold the pivot objects themselves,
  // since equal but newly made pivots would fail below.
  const std::vector<zvr_keystone2pivot*> before{e->base.pivots[0].get(), e->base.pivots[3].get()};
  e->base.inumpivots = 4;
  e->create_pivots(false);
  // The second checkpoint holds the 4 x 4 grid. undo steps back from it to the first one, and redo
  // returns to its 16 pivots.
  e->store_undo_checkpoint(ignore_lock);
  // Drops the notices from the setup, so the check after undo counts only what undo itself sends.
  editor.notices.clear();
  e->undo();
  EXPECT_EQ(e->base.inumpivots, 2);
  EXPECT_EQ(e->base.pivots[0].get(), before[0]);
  EXPECT_EQ(e->base.pivots[3].get(), before[1]);
  EXPECT_EQ(editor.kinds(), std::vector<int>{44});  // told once
  EXPECT_TRUE(e->mesh_dirty);
  e->redo();
  EXPECT_EQ(e->base.pivots.size(), 16u);
  // Detaches the element from the local editor before the test ends.
  e->set_parent(zvr_wptr<zvr_widget>(), -33);
}

}  // namespace
