// The keystone editor's selection pages: the element control panel writes
// its controls into the elements it took from the selection, moves the
// selection in the drawing order, duplicates what can be duplicated; the
// "DMX" page acts only for one DMX or Art-Net grabber; the "Network" page's
// buttons go to the one selected element.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/modal_answers.h"
#include "keystone/element_control_panel.h"
#include "keystone/grabber_artnet.h"
#include "keystone/grabber_control_panels.h"
#include "keystone/grabber_dmx.h"
#include "keystone/grabber_ip.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_element_list.h"
#include "keystone_editor_fixture.h"
#include "test_environment.h"
#include "widgets/undo_group.h"

namespace {

using zvr_ktest::keystone_editor_gl_test;

class KeystonePanels : public keystone_editor_gl_test {
 protected:
  void SetUp() override {
    keystone_editor_gl_test::SetUp();
    if (IsSkipped()) return;
    open_editor(48, 32);
    list.clear();
  }
  void TearDown() override {
    zvr_modal_answers::clear();
    keystone_editor_gl_test::TearDown();
  }
  zvr_keystone2element& add_plain() {
    auto e = element();
    list.add(e);
    return *e;
  }
  static void select(const std::vector<zvr_keystone2element*>& elements) {
    std::vector<zvr_wptr<zvr_keystone2element>> s;
    for (auto* e : elements) s.emplace_back(e);
    zvr_selectablepivot<zvr_keystone2element>::set_selection(s);
  }
  static void commit(zvr_intcontrol& c, int32_t value, int32_t kind = 19) {
    c.value = value;
    c.update_text(kind);
  }
  static std::string scratch(const std::string& name) { return zvr_test::scratch_directory() + "/" + name; }
};

TEST_F(KeystonePanels, ControlsStartAtTheirDefaultsAndWriteIntoEveryTarget) {
  zvr_keystone2elementcontrol& panel = *editor->element_control;
  EXPECT_EQ(panel.grade_control.value, 2);
  EXPECT_EQ(panel.pivots_control.value, 2);
  EXPECT_EQ(panel.rotation_control.value, 0);
  EXPECT_EQ(panel.scale_control.value, 100);
  EXPECT_EQ(panel.helper_texture_choice.shown_text.text, "Video");
  EXPECT_EQ(panel.track_choice.shown_text.text, "All Tracks");
  EXPECT_EQ(panel.layer_choice.shown_text.text, "All Layers");

  zvr_keystone2element& a = add_plain();
  zvr_keystone2element& b = add_plain();
  a.base.inumpivots = b.base.inumpivots = 2;
  a.create_pivots(true);
  b.create_pivots(true);
  select({&a, &b});
  panel.update_from_selection();
  ASSERT_EQ(panel.selection.size(), 2u);

  const std::size_t steps = a.history.size();
  commit(panel.scale_control, 120, 18);  // dragging: applied, no checkpoint
  EXPECT_EQ(a.base.iscale, 120);
  EXPECT_EQ(b.base.iscale, 120);
  EXPECT_EQ(a.history.size(), steps);
  commit(panel.scale_control, 130);
  EXPECT_EQ(b.base.iscale, 130);
  EXPECT_EQ(a.history.size(), steps + 1) << "a committed change is one checkpoint per target";

  // A pivot count change rebuilds the grid and nothing else in that pass.
  a.base.iprecision = 7;
  commit(panel.pivots_control, 3);
  EXPECT_EQ(a.base.inumpivots, 3);
  EXPECT_EQ(a.base.pivots.size(), 9u);
  EXPECT_EQ(a.base.iprecision, 7);
  commit(panel.grade_control, 12);
  EXPECT_EQ(a.base.iprecision, 12);
  EXPECT_EQ(b.base.iprecision, 12);

  // The panel keeps its targets until it is refreshed.
  select({&b});
  commit(panel.grade_control, 14);
  EXPECT_EQ(a.base.iprecision, 14);
}

TEST_F(KeystonePanels, OrderButtonsMoveTheLiveSelectionAndDuplicateSkipsWhatCannotBeCopied) {
  zvr_keystone2elementcontrol& panel = *editor->element_control;
  std::vector<zvr_keystone2element*> e;
  for (int i = 0; i < 5; ++i) e.push_back(&add_plain());
  select({e[1], e[3]});
  const std::size_t steps = editor->history.size();
  panel.child_changed(zvr_keystone2elementcontrol::id_order_first, 0, 0, 1);  // "++"
  const std::vector<zvr_keystone2element*> expected{e[0], e[2], e[4], e[1], e[3]};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(list.elements()[i].get(), expected[i]) << i;
  EXPECT_EQ(editor->history.size(), steps + 1);
  panel.child_changed(zvr_keystone2elementcontrol::id_order_first + 1, 0, 0, 1);  // "+" with the last selected
  EXPECT_EQ(list.elements()[4].get(), e[3]);
  EXPECT_EQ(editor->history.size(), steps + 1) << "no change, no checkpoint";

  // A grabber cannot be duplicated: said, and the plain element still is.
  auto grabber = std::make_shared<zvr_keystone2grabber_dmx>();
  list.add(grabber);
  select({grabber.get(), e[0]});
  panel.child_changed(zvr_keystone2elementcontrol::id_duplicate, 0, 0, 1);
  EXPECT_TRUE(log.contains("M011"));
  ASSERT_EQ(list.size(), 7u);
  const auto now = zvr_selectablepivot<zvr_keystone2element>::get_selection();
  ASSERT_EQ(now.size(), 1u) << "the duplicates become the selection";
  EXPECT_EQ(now.front().get(), list.elements().back().get());

  select({});
  zvr_modal_answers::queue_result(wxID_OK);
  panel.child_changed(zvr_keystone2elementcontrol::id_duplicate, 0, 0, 1);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << "M001 was shown";
  EXPECT_EQ(list.size(), 7u);
}

TEST_F(KeystonePanels, TheSelectionChoosesThePageAndTheGrabberPanelsActOnlyForOneGrabber) {
  auto dmx = std::make_shared<zvr_keystone2grabber_dmx>();
  auto artnet = std::make_shared<zvr_keystone2grabber_artnet>();
  auto network = std::make_shared<zvr_keystone2grabber_ipsink>();  // no size: its stream only waits
  zvr_keystone2element& plain = add_plain();
  list.add(dmx);
  list.add(artnet);
  list.add(network);
  const auto page = [&] {
    editor->follow_selection();
    return editor->notebook.pages.size() > 3 ? editor->notebook.pages[3].name : wxString("none");
  };
  // Each page draws with its panel (the editor's draw follows the selection itself).
  const auto shown = [&] {
    editor->notebook.current_page = editor->notebook.pages.size() > 3 ? 3 : 0;
    begin_draw();
    editor->draw();
    return editor->notebook.pages.size() > 3 ? editor->notebook.pages[3].name : wxString("none");
  };
  select({&plain});
  EXPECT_EQ(shown(), "Element");
  select({dmx.get()});
  EXPECT_EQ(shown(), "DMX");
  select({network.get()});
  EXPECT_EQ(shown(), "Network");
  select({dmx.get(), artnet.get()});
  EXPECT_EQ(page(), "Element");
  select({});
  EXPECT_EQ(page(), "none");

  // "Define Fixture" opens the dialog only for exactly one DMX grabber.
  zvr_keystone2grabbercontrol_dmx& d = *editor->dmx_grabber_control;
  select({dmx.get(), artnet.get()});
  d.update_from_selection();
  EXPECT_EQ(d.single_grabber(), nullptr);
  zvr_modal_answers::queue_result(wxID_CANCEL);
  d.child_changed(zvr_keystone2grabbercontrol_dmx::id_define_fixture, 0, 0, 1);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 1u) << "ignored with two grabbers";
  select({dmx.get()});
  d.update_from_selection();
  d.child_changed(zvr_keystone2grabbercontrol_dmx::id_define_fixture, 0, 0, 1);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << "the dialog asked";

  // "Set Patchfile" reads the chosen file for one Art-Net grabber; one that does not parse is reported.
  select({artnet.get()});
  d.update_from_selection();
  d.patch_file_button.text = scratch("broken.zvrartnetpatch");
  std::ofstream(scratch("broken.zvrartnetpatch")) << "<Zorvander_ARTNETPatch";
  d.child_changed(zvr_keystone2grabbercontrol_dmx::id_patch_file, 0, 0, 13);
  EXPECT_TRUE(log.contains("patch"));

  // The network page's buttons become the element's children 0 and 1.
  zvr_keystone2grabbercontrol_ip& n = *editor->network_grabber_control;
  select({network.get()});
  n.update_from_selection();
  EXPECT_EQ(n.sdp_button.parent.get(), network.get());
  EXPECT_EQ(n.sdp_button.child_index, 0);
  EXPECT_EQ(n.settings_button.child_index, 1);
  select({network.get(), &plain});
  n.update_from_selection();
  EXPECT_TRUE(log.contains("More than one element selected"));
  EXPECT_EQ(n.settings_button.parent.get(), network.get()) << "the buttons keep their element";
  // A release of "Make SDP file" on a stream not yet announced says so.
  n.sdp_button.parent->child_changed(static_cast<float>(n.sdp_button.child_index), 0, 0, 1);
  EXPECT_TRUE(log.contains("G013"));
  // "Open settings dialog" asks; cancelled, nothing changes.
  zvr_modal_answers::queue_result(wxID_CANCEL);
  n.settings_button.parent->child_changed(static_cast<float>(n.settings_button.child_index), 0, 0, 1);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u);
  EXPECT_EQ(network->get_grab_size().first, 0);
  select({});
  editor->follow_selection();
}

}  // namespace
