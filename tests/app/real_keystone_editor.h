#pragma once
#include <memory>
#include <vector>

#include <wx/string.h>

#include "real_main_window.h"

class zvr_clip;
class zvr_keystone2;
class zvr_keystone2pivot;

namespace zvr_test {

// The keystone editor under the real pointer: the main window at a place of
// its own, rendering 320 x 180, with the editor at hand. SetUp composes the
// steps in the order its test needs.
class real_keystone_editor_test : public real_main_window_test {
 protected:
  static constexpr int render_width = 320, render_height = 180;

  real_keystone_editor_test();
  ~real_keystone_editor_test() override;

  // Opens the main window with `extra` after the render size and takes the editor.
  void open_keystone_editor(const std::vector<setting>& extra = {});
  // The same, then keys to the canvas and Ctrl+Shift+K: the editor shows, three frames drawn.
  void open_shown_keystone_editor(const std::vector<setting>& extra = {});
  // A clip of the picture file on the active track's first layer.
  void show_still(const wxString& file);
  // Keys go to the main window's canvas.
  void focus_canvas();
  // The pivot of that index of the first element when it shows its
  // construction (its pivots are drawn); null otherwise.
  zvr_keystone2pivot* first_element_pivot(std::size_t index) const;
  // The clips and the undo steps go before the window.
  void TearDown() override;

  zvr_keystone2* editor_ = nullptr;
  std::vector<std::unique_ptr<zvr_clip>> clips_;
};

}  // namespace zvr_test
