#pragma once
// The keystone editor under test, over an element list of the test's own.
#include <memory>

#include "keystone/keystone_editor.h"
#include "keystone/keystone_element_list.h"
#include "keystone_fixture.h"
#include "widgets/undo_group.h"

namespace zvr_ktest {

// The GL fixture with an editor that a test's SetUp opens; the selections,
// the editor, its elements and the undo steps go (with the window's context
// current) before the window.
class keystone_editor_gl_test : public keystone_gl_test {
 protected:
  // At a render size of w x h; the editor starts with an element of its own in the list.
  void open_editor(int render_width, int render_height) {
    set_render_size(render_width, render_height);
    editor = std::make_unique<zvr_keystone2>(list, t_keystone_editor_links());
  }
  void TearDown() override {
    // Skipped without a display: nothing was selected, and the selection
    // asks the toolkit for the keys held.
    if (window) {
      window->make_current();
      zvr_selectablepivot<zvr_keystone2pivot>::set_selection({});
      zvr_selectablepivot<zvr_keystone2element>::set_selection({});
    }
    editor.reset();
    list.clear();
    clear_undo_groups();
    current_undo_group().widgets.clear();
    keystone_gl_test::TearDown();
  }

  zvr_keystone_element_list list;
  std::unique_ptr<zvr_keystone2> editor;
};

}  // namespace zvr_ktest
