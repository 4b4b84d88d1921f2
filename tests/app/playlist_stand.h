#pragma once
#include <cstdint>

#include "controls/control_drawing.h"
#include "core/matrix_stack.h"
#include "playlist/playlist.h"
#include "widgets/widget.h"
#include "widgets/widget_resolver_links.h"

namespace zvr_test {

// Stands in for the show editor, which is not built yet: draws the program's
// playlist into the left half of the canvas, above the lower-left panel.
// Register it as a root; the registry deletes it.
class playlist_stand : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 904; }
  void draw() override {
    zvr_playlist* p = current();
    if (!p) return;
    modelview_scope keep;
    matrix_translate(0.0f, 0.75f, 0.0f);
    matrix_scale(8.5f / 30.0f, 8.5f / 30.0f, 1.0f);
    p->draw();
  }
  // The playlist the start-up built, or null.
  static zvr_playlist* current() {
    if (!widget_resolver_links().playlist) return nullptr;
    return dynamic_cast<zvr_playlist*>(widget_resolver_links().playlist().get());
  }
};

}  // namespace zvr_test
