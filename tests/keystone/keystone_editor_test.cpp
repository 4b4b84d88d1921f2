// The keystone editor's layout builder, element creation, removal and undo,
// its notebook, and the bitmask's tools, undo, XML and checks of what a file gives it.
#include <tinyxml.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "keystone/bitmask.h"
#include "core/modal_answers.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_element_list.h"
#include "keystone_editor_fixture.h"
#include "core/process_state.h"
#include "widgets/text_renderer.h"
#include "widgets/undo_group.h"
#include "widgets/widget_registry.h"

namespace {

using zvr_ktest::keystone_editor_gl_test;

// Drives the editor as its widgets would, by setting a control's value and calling child_changed
// with the control's code and an event kind, then reads the element list, the notebook or the
// mask. Each test gets a fresh editor of 48 x 32. The mask tests derive from the same class and
// paint into that editor's own bitmask, either through mouse events, whose release also stores an
// undo step, or directly through paint_dab. Queued dialog answers and the font pointer are global,
// so they are reset inside the code that sets them.
class KeystoneEditor : public keystone_editor_gl_test {
 protected:
  void SetUp() override {
    keystone_editor_gl_test::SetUp();
    // A skip in the base SetUp returns only from that function, so without this check the editor
    // would be opened with no window behind it.
    if (IsSkipped()) return;
    open_editor(48, 32);
  }
  // Puts the three layout controls in place and then sends the release of the build button, so the
  // builder reads its input from the widgets as it does in use.
  void build(int beamers, bool softedges, float overlap_value = 0.5f) {
    editor->beamer_count.value = beamers;
    editor->softedge_toggle.setValue(softedges ? 1.0f : 0.0f);
    editor->overlap_slider.setValue(overlap_value);
    // Replacing a painted mask or a changed list is asked first: yes.
    zvr_modal_answers::queue_result(wxID_YES);
    editor->child_changed(1.0f, 0.0f, 0.0f, 1.0f);
    // Drops the answer if no question was asked; left in the queue it would answer a later dialog.
    zvr_modal_answers::clear();
  }
  std::vector<int32_t> types() const {
    std::vector<int32_t> t;
    for (const auto& e : list.elements()) t.push_back(e->type);
    return t;
  }
};

// Elements stand at beamer centres, (i + 0.5) / n, followed by two ramps for each seam when soft
// edges are on: 4 beamers give 4 + 3 x 2 = 10 elements. At slider 0.5 the ramps lie a tenth of a
// beamer's width either side of the seam: with 2 beamers 0.5 - 0.05 and 0.5 + 0.05. At 0 both sit
// on the seam, and a single beamer has none.
TEST_F(KeystoneEditor, TheLayoutBuilderGivesEachCasesElementsPivotsAndAWhiteMask) {
  struct layout {
    int beamers;
    bool softedges;
    float overlap_value;
    std::vector<int32_t> types;
    std::vector<float> x;  // pivot translations
  };
  const std::vector<layout> cases = {
      {1, true, 0.5f, {0}, {0.5f}},
      {1, false, 0.0f, {0}, {0.5f}},
      {2, true, 0.5f, {1, 2, 5, 6}, {0.25f, 0.75f, 0.45f, 0.55f}},
      {3, false, 0.5f, {0, 0, 0}, {1.0f / 6.0f, 0.5f, 5.0f / 6.0f}},
      {4, true, 0.5f, {1, 3, 3, 2, 5, 6, 5, 6, 5, 6}, {0.125f, 0.375f, 0.625f, 0.875f, 0.225f, 0.275f, 0.475f, 0.525f, 0.725f, 0.775f}},
      {2, true, 0.0f, {1, 2, 5, 6}, {0.25f, 0.75f, 0.5f, 0.5f}},
  };
  for (const layout& c : cases) {
    editor->bitmask.pixels.assign(editor->bitmask.pixels.size(), 7);  // painted before
    build(c.beamers, c.softedges, c.overlap_value);
    EXPECT_EQ(types(), c.types) << c.beamers;
    ASSERT_EQ(list.size(), c.x.size());
    for (std::size_t i = 0; i < c.x.size(); ++i) {
      EXPECT_NEAR(list.elements()[i]->transX, c.x[i], 1e-6) << c.beamers << " element " << i;
      EXPECT_EQ(list.elements()[i]->base.bshowconstruction, i == 0);
    }
    EXPECT_EQ(editor->bitmask.width, 48);
    EXPECT_EQ(editor->bitmask.height, 32);
    EXPECT_EQ(editor->bitmask.pixels, std::vector<unsigned char>(48u * 32u * 4u, 255));
  }
  // Zero overlap: the ramps are made with no width.
  EXPECT_FLOAT_EQ(list.elements()[2]->base.position_rect[0], 0.0f);
  // Three beamers: texture thirds.
  build(3, false);
  EXPECT_NEAR(list.elements()[1]->base.texture_rect[0], 1.0f / 3.0f, 1e-6);
  EXPECT_NEAR(list.elements()[1]->base.texture_rect[2], 2.0f / 3.0f, 1e-6);
  EXPECT_FLOAT_EQ(list.elements()[2]->base.texture_rect[2], 1.0f);
}

TEST_F(KeystoneEditor, ElementsAreCreatedByKindAndEachCreationIsOneUndoStep) {
  build(1, true);
  list.clear();
  editor->create_element("Keystone");
  ASSERT_EQ(list.size(), 1u);
  zvr_keystone2element& plain = *list.elements()[0];
  EXPECT_NEAR(pivot(plain, 0, 0).get_absolute_x(), 0.0, 1e-6);
  EXPECT_NEAR(pivot(plain, 1, 1).get_absolute_y(), 1.0, 1e-6);
  EXPECT_EQ(plain.base.iprecision, 10);

  editor->create_element("Softedge");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.elements()[1]->type, keystone_softedge_rising);
  EXPECT_NEAR(list.elements()[1]->base.position_rect[2] - list.elements()[1]->base.position_rect[0], 0.1f, 1e-6);

  // The next three calls add no element, yet each leaves a step in the history, which the count of
  // undos further down has to allow for.
  const std::size_t steps = editor->history.size();
  editor->create_element("Keystone 3D");  // not made without its link: said so, nothing made
  EXPECT_TRUE(log.contains("K035"));
  editor->create_element("Nothing of the kind");
  // A cancelled settings dialog makes no network grabber (and starts no stream).
  zvr_modal_answers::queue_result(wxID_CANCEL);
  editor->create_element("Network Grabber");
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(editor->history.size(), steps + 3) << "each call stores its checkpoint";
  editor->create_element("DMX Grabber");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list.elements()[2]->type, keystone_grabber_dmx);
  editor->undo();
  EXPECT_EQ(list.size(), 2u);

  // Undo of the list takes the softedge away again, and redo brings it back.
  editor->undo();
  // Two of these four undos pass through steps of calls that made nothing, the third reaches the
  // state just after the softedge was made, and the fourth the one before it. A single redo
  // therefore brings the softedge back.
  editor->undo();
  editor->undo();
  editor->undo();
  EXPECT_EQ(list.size(), 1u);
  editor->redo();
  EXPECT_EQ(list.size(), 2u);
}

TEST_F(KeystoneEditor, UndoAfterBuildBringsBackTheElementsAndThePaintedMask) {
  clear_undo_groups();
  editor->store_full_undo_checkpoint(ignore_lock);
  // These are shared pointers, so the comparison at the end asks for the very same elements, not
  // for equal copies.
  const std::vector<std::shared_ptr<zvr_keystone2element>> before = list.elements();
  zvr_bitmask& mask = editor->bitmask;
  mask.paint_value = 0;
  mask.pen_size = 7;
  t_widget_mouse_event release{100, 100, 30, 60, 0.0f, 0.0f, 100.0f, 100.0f, 1, 0};
  mask.on_mouse(release);  // one stroke
  const std::vector<unsigned char> painted = mask.pixels;
  // Ends the group holding the stroke. If the build joined it, undoing the last group would take
  // the stroke away as well and the painted mask would not return.
  close_undo_group();
  build(2, true);
  EXPECT_EQ(mask.pixels, std::vector<unsigned char>(painted.size(), 255));
  undo_last_group();
  EXPECT_EQ(list.elements(), before);
  EXPECT_EQ(mask.pixels, painted);
}

TEST_F(KeystoneEditor, ARemovedElementLivesWhileAnUndoStepNamesIt) {
  build(2, false);
  // A weak pointer, so that the test does not itself keep the element alive and expired() reports
  // whether the list or the history still owns it.
  const std::weak_ptr<zvr_keystone2element> first = list.elements()[0];
  editor->remove_element(list.elements()[0].get());
  editor->store_undo_checkpoint(respect_lock);
  EXPECT_EQ(list.size(), 1u);
  EXPECT_FALSE(first.expired());
  editor->undo();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.elements()[0], first.lock());
  // A history that forgets the step lets the element go.
  editor->history.clear();
  editor->position = 0;
  // With the history emptied, the list is the last owner, so clearing it destroys the element.
  editor->remove_all_elements();
  EXPECT_TRUE(first.expired());
}

TEST_F(KeystoneEditor, TheNotebookSwitchesPagesAndReplacesItsContextPage) {
  zvr_notebookpanel<zvr_keystone2>& book = editor->notebook;
  ASSERT_EQ(book.pages.size(), 3u);
  EXPECT_EQ(book.current_page, 0);
  book.child_changed(1.0f, 0.0f, 0.0f, 1.0f);  // the "Bitmap" tab released
  EXPECT_EQ(book.current_page, 1);
  EXPECT_TRUE(editor->bitmask_mode);
  book.child_changed(2.0f, 0.0f, 0.0f, 3.0f);  // another kind
  EXPECT_EQ(book.current_page, 1);
  book.child_changed(7.0f, 0.0f, 0.0f, 1.0f);  // no such page
  EXPECT_EQ(book.current_page, 1);

  book.set_context_page("Element", editor.get(), &zvr_keystone2::draw_animate_page);
  // The same name twice still leaves one context page after the three fixed ones, and another name
  // replaces it in place. Neither call changes the page being shown.
  book.set_context_page("Element", editor.get(), &zvr_keystone2::draw_animate_page);
  ASSERT_EQ(book.pages.size(), 4u);
  const zvr_wptr<zvr_widget> element_tab(book.pages[3].tab.get());
  book.set_context_page("Pivot", editor.get(), &zvr_keystone2::draw_keystone_page);
  ASSERT_EQ(book.pages.size(), 4u);
  EXPECT_EQ(book.pages[3].name, "Pivot");
  EXPECT_EQ(book.current_page, 1);
  // The replaced tab lives on until the next frame's deletions.
  EXPECT_TRUE(element_tab);
  g_widgetregistry->process_frame();
  EXPECT_FALSE(element_tab);
  // The context page chosen keeps the mask shown; removing an element shows "Keystone".
  book.child_changed(3.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_TRUE(editor->bitmask_mode);
  editor->remove_element(list.elements()[0].get());
  EXPECT_EQ(book.pages.size(), 3u);
  EXPECT_EQ(book.current_page, 0);
}

TEST_F(KeystoneEditor, TheSettingsPanelStartsCollapsedAndItsGripOpensItDownToItsLimit) {
  zvr_panel& panel = editor->settings_panel;
  EXPECT_FLOAT_EQ(panel.get_height(), 1.0f);
  EXPECT_TRUE(editor->settings_collapsed());
  EXPECT_EQ(editor->settings_caption.text, "Keystone Settings");
  struct drag {
    float grip_y;
    float lower_edge;
  };
  // Through the open range, past the limit, and back above the start.
  const std::vector<drag> drags = {{-3.0f, -3.0f}, {-20.0f, -8.0f}, {-8.0f, -8.0f}, {5.0f, 0.0f}, {-0.5f, -0.5f}};
  // The drags run in order on one panel, so each starts where the last ended. The lower edge is
  // held between -8 and 0: a grip at -20 stops at -8, one at 5 returns to 0, which is the
  // collapsed state.
  for (const drag& d : drags) {
    panel.resize_pivot.transY = d.grip_y;
    panel.child_changed(0.0f, 0.0f, 0.0f, -1.0f);
    EXPECT_FLOAT_EQ(panel.box.y1, d.lower_edge) << d.grip_y;
    EXPECT_FLOAT_EQ(panel.box.y2, 1.0f) << d.grip_y;
    EXPECT_FLOAT_EQ(panel.box.x2, zvr_keystone2::editor_width) << "the width is fixed";
    EXPECT_EQ(editor->settings_collapsed(), d.lower_edge == 0.0f) << d.grip_y;
  }
}

TEST_F(KeystoneEditor, TheBitmapPagesControlsSetTheBrushAndTheTool) {
  // The values fit a line from 1 to 100 onto 0 to 255 with the fraction dropped: (50 - 1) x 255 /
  // 99 = 126.2, which gives 126.
  const std::vector<std::pair<int, int>> brightness = {{1, 0}, {50, 126}, {100, 255}};
  for (const auto& [b, paint] : brightness) {
    editor->brightness.value = b;
    editor->child_changed(9.0f, 0.0f, 0.0f, 19.0f);
    EXPECT_EQ(editor->bitmask.paint_value, paint) << b;
  }
  editor->tool_choice.select_index(3);
  editor->tool_choice.update_shown_text();
  editor->bitmask.polygon_mask = {{0.1, 0.1}};
  editor->bitmask.polygon_cursor = {{0.1, 0.1}};
  editor->child_changed(14.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(editor->bitmask.tool, 3);
  EXPECT_TRUE(editor->bitmask.polygon_mask.empty());
}

class Bitmask : public KeystoneEditor {
 protected:
  zvr_bitmask& mask() { return editor->bitmask; }
  int grey(int x, int y) { return mask().pixels[(static_cast<std::size_t>(y) * mask().width + x) * 4]; }
  // Mask coordinates run from 0 to 1 across the mask. This paints without a mouse event, so
  // neither hit testing nor the release's undo step is involved.
  void dab(double x, double y) {
    mask().mask_x = x;
    mask().mask_y = y;
    mask().paint_dab();
  }
};

TEST_F(Bitmask, DabsPaintTheBrushAndTheCrosshairAndUploadOnlyWhatTheyTouch) {
  mask().paint_value = 0;
  mask().pen_size = 9;  // from the integer part of 24 - 4.5: columns 19 ... 27, the centre 23
  mask().pen_weight = 100;
  mask().sharpness = 10;
  dab(0.5, 0.5);
  EXPECT_EQ(grey(23, 15), 0);
  EXPECT_EQ(grey(23 + 4, 15), 255) << "at the radius nothing changes";
  EXPECT_EQ(grey(23 - 4, 15 - 4), 255);
  EXPECT_LT(grey(23 + 2, 15), 255);
  // Column, row, width and height of the touched area. The rows follow the same rule as the
  // columns: 16 - 4.5 = 11.5 starts at 11, and 9 rows put the centre at 15.
  EXPECT_EQ(mask().last_upload, (std::array<int32_t, 4>{{19, 11, 9, 9}}));

  mask().reset();
  mask().pen_weight = 50;
  dab(0.5, 0.5);
  EXPECT_EQ(grey(23, 15), 127);

  mask().reset();
  // reset() whitens the pixels but keeps the brush, so the weight of 50 still holds: halfway from
  // 255 to 0 is 127.5, stored as 127.
  mask().pen_size = 1;
  dab(0.5, 0.5);
  EXPECT_EQ(grey(23, 15), 127) << "one pixel with the pen weight";
  EXPECT_EQ(mask().last_upload, (std::array<int32_t, 4>{{23, 15, 1, 1}}));

  mask().reset();
  mask().tool = 1;
  mask().pen_size = 5;
  dab(0.5, 0.5);
  int black = 0;
  for (std::size_t i = 0; i < mask().pixels.size(); i += 4) black += mask().pixels[i] == 0 ? 1 : 0;
  // 5 + 5 less the shared centre is 9. They count as black only at exactly 0, so the crosshair
  // ignores the pen weight, which is still 50 here.
  EXPECT_EQ(black, 9) << "a cross of a column and a row of 5";

  // Half outside the mask: only the inside part changes and goes up.
  mask().reset();
  mask().tool = 0;
  mask().pen_size = 9;
  // 0 - 4.5 has the integer part -4, so the brush covers -4 to 4, of which columns and rows 0 to 4
  // lie inside. Rounding down instead would leave only 4.
  dab(0.0, 0.0);
  EXPECT_EQ(mask().last_upload, (std::array<int32_t, 4>{{0, 0, 5, 5}}));
  dab(-1.0, -1.0);  // off the mask element: nothing
  EXPECT_EQ(mask().last_upload, (std::array<int32_t, 4>{{0, 0, 5, 5}}));
}

TEST_F(Bitmask, APolygonFillsWhiteAs255AndACornerOffTheMaskIsNotAdded) {
  mask().pixels.assign(mask().pixels.size(), 0);
  mask().paint_value = 255;
  mask().polygon_mask = {{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}};
  mask().fill_polygon();
  EXPECT_EQ(grey(24, 16), 255);
  EXPECT_EQ(grey(1, 1), 0);

  // A release with the polygon tool where no mask element lies.
  mask().tool = 3;
  mask().polygon_mask.clear();
  mask().polygon_cursor.clear();
  mask().mask_element->transX = 5.0f;
  // The element has been moved directly, so its mesh must be marked for rebuilding; otherwise the
  // hit test could still find it at the old place.
  mask().mask_element->mesh_dirty = true;
  t_widget_mouse_event e{100, 100, 50, 50, 0.0f, 0.0f, 100.0f, 100.0f, 1, 0};
  mask().on_mouse(e);
  EXPECT_TRUE(mask().polygon_mask.empty());
  mask().mask_element->transX = 0.5f;
  mask().mask_element->mesh_dirty = true;
  mask().on_mouse(e);
  ASSERT_EQ(mask().polygon_mask.size(), 1u);
  EXPECT_NEAR(mask().polygon_mask[0].first, 0.5, 1e-3);
}

TEST_F(Bitmask, TheBrushsCheckpointHoldsTheStrokesLastDab) {
  mask().paint_value = 0;
  mask().pen_size = 5;
  t_widget_mouse_event e{100, 100, 50, 50, 0.0f, 0.0f, 100.0f, 100.0f, 1, 0};
  // If the checkpoint were stored before the dab, the redo below would bring back a mask without
  // it.
  mask().on_mouse(e);  // release: the last dab, then the checkpoint
  const std::vector<unsigned char> stroked = mask().pixels;
  ASSERT_NE(stroked, std::vector<unsigned char>(stroked.size(), 255));
  mask().undo();
  EXPECT_EQ(mask().pixels, std::vector<unsigned char>(stroked.size(), 255));
  mask().redo();
  EXPECT_EQ(mask().pixels, stroked);
}

TEST_F(Bitmask, TheCrosshairWithCommentStampsTheCommentTextIntoTheMask) {
  zvr_glfont font(wxString::FromUTF8((zvr_test::resources_directory() + "skin/font/monda/Monda-Bold.ttf").c_str()));
  ASSERT_TRUE(font.bake_size(18));
  g_glfont = &font;
  // exchange() returns the old width, which is put back after the stroke. The font pointer is
  // cleared at the same point because it refers to a local object.
  const int canvas_was = canvas_width.exchange(1000);
  (**settings).set_string("/keystone/", "crosshair_comment", "WWW");
  ASSERT_TRUE(mask().set_size(160, 64));
  mask().tool = 2;
  mask().paint_value = 0;
  mask().pen_size = 5;
  // A release a quarter of the way in: the crosshair's centre at mask pixel
  // (39, 15), the comment from 4 pixels above mask pixel (40, 16) to the right.
  t_widget_mouse_event e{100, 100, 25, 25, 0.0f, 0.0f, 100.0f, 100.0f, 1, 0};
  mask().on_mouse(e);
  g_glfont = nullptr;
  canvas_width.store(canvas_was);
  EXPECT_EQ(grey(39, 15), 0) << "no crosshair";
  int text = 0;
  for (int y = 19; y < 40; ++y)
    for (int x = 41; x < 100; ++x) text += grey(x, y) < 128 ? 1 : 0;
  EXPECT_GT(text, 20) << "no comment text beside the crosshair";
  EXPECT_EQ(grey(150, 60), 255);
  EXPECT_EQ(grey(5, 5), 255);
  EXPECT_EQ(grey(20, 16), 255) << "the copy of the mask moved it";
  mask().undo();
  EXPECT_EQ(grey(60, 26), 255);
}

TEST_F(Bitmask, XmlKeepsANoisyMaskAndRefusesSizesAFileCannotMean) {
  uint32_t seed = 99;
  for (auto& b : mask().pixels) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<unsigned char>(seed >> 24);
  }
  const std::vector<unsigned char> noisy = mask().pixels;
  TiXmlElement root("root");
  mask().save_xml(&root);
  // Whitening the mask first means that the noise can only come back from the XML. The fixed seed
  // gives the same bytes on each run.
  mask().reset();
  mask().load_xml(&root, 0);
  EXPECT_EQ(mask().pixels, noisy);

  struct bad {
    const char* width;
    const char* height;
  };
  // A negative side, a side too long although the area is small, a number with letters behind it,
  // and two sizes too large in total: 70000 x 70000 x 4 bytes overflows 32 bits, and 16384 x 16384
  // x 4 is 1 GiB.
  for (const bad& b : {bad{"-5", "10"}, bad{"99999", "10"}, bad{"12abc", "10"}, bad{"70000", "70000"},
                       bad{"16384", "16384"}}) {
    TiXmlElement parent("root");
    TiXmlElement element("Bitmask");
    element.SetAttribute("width", b.width);
    element.SetAttribute("height", b.height);
    element.SetAttribute("data", "AAAA");
    // InsertEndChild stores a copy, so the attributes have to be set before this call.
    parent.InsertEndChild(element);
    log.clear();
    mask().load_xml(&parent, 0);
    EXPECT_TRUE(log.contains("K031") || log.contains("K032")) << b.width << " x " << b.height;
    EXPECT_EQ(mask().width, 48) << b.width;
    EXPECT_EQ(mask().pixels, noisy) << "a refused size leaves the mask as it was";
  }
  // Width 0: no pixels, "data" not read.
  TiXmlElement parent("root");
  TiXmlElement element("Bitmask");
  element.SetAttribute("width", "0");
  element.SetAttribute("height", "10");
  parent.InsertEndChild(element);
  // Unlike the refused sizes, a width of 0 is accepted and replaces the mask with an empty one.
  mask().load_xml(&parent, 0);
  EXPECT_TRUE(mask().pixels.empty());
}

}  // namespace
