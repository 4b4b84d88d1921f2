#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "controls/dropdown_choice.h"
#include "controls/scrollbar.h"
#include "controls/text_buttons.h"
#include "controls/textured_buttons.h"
#include "core/textured_quad.h"
#include "core/weak_pointer.h"
#include "widgets/widget.h"

class zvr_layer;

// What the layer panel reaches of the set widget and of the keyboard. The set
// fills in its entry when it becomes part of the program; an empty entry
// answers as documented. Main thread only.
struct t_layermanager_links {
  // zvr_set::create_patch_snapshot with the number of tracks to capture
  // (0 .. track count); nothing happens while empty (there is no set yet).
  std::function<void(int32_t track_count)> create_patch_snapshot;
  // Shift and Alt as held now; the toolkit's key state while empty.
  std::function<bool()> shift_held;
  std::function<bool()> alt_held;

  // The names of the entries nobody has filled.
  std::vector<std::string> unfilled() const;
};

// The one table of the program.
t_layermanager_links& layermanager_links();

// The tracks captured by a drag from the panel onto a patch or the set:
// 1 plain, 2 with Shift, 3 with Shift and Alt, 0 with Alt alone.
int32_t snapshot_track_count_for_modifiers(bool shift, bool alt);

// Layer preview geometry of one frame, in window pixels (see layout()).
struct t_layermanager_layout {
  uint32_t layer_count = 0;    // N
  uint32_t visible_count = 0;  // v
  bool scrolling = false;
  float content_x = 0, content_y = 0, content_w = 0, content_h = 0;  // C (W, H)
  float tool_row_height = 0;  // b
  float square_side = 0;      // c
  float choice_width = 0;     // d + 20
  float button_width = 0;     // e + 30
  float row_width = 0;        // r; a row is 0.75 r high
  float column_height = 0;    // L
};

// The layer panel of the main window (type id 4): the active track's layer
// slots as a column of preview buttons (with a scroll bar when they do not
// fit), the active layer's own view and control panel, and the tool row with
// the tracks choice and "Create Patch". Dragging one preview onto another
// swaps the two layers, onto the lower-left panel deletes the layer. It
// keeps nothing of the tracks: every frame it reads the track manager's
// active track afresh. One instance, reached through g_layermanager. Main
// thread only, with the shared GL context current.
class zvr_layermanager : public zvr_widget {
 public:
  // Built for the layer count and track count that exist now (the track
  // manager comes first).
  zvr_layermanager();
  ~zvr_layermanager() override;
  zvr_layermanager(const zvr_layermanager&) = delete;
  zvr_layermanager& operator=(const zvr_layermanager&) = delete;

  int32_t get_type_id() const override { return 4; }
  // To the active track; throws std::runtime_error "Null pointer" without one.
  bool drop_files(const std::set<wxString>& files) override;
  // A release over a patch or the set asks for a patch (count by modifiers).
  void on_mouse(const t_widget_mouse_event& event) override;
  void draw() override;
  // Releases of the create-patch button (id 0) and of the preview buttons
  // (id slot + 1: select, then swap or delete by what lies under the mouse).
  void child_changed(float child_index, float value, float extra, float kind) override;
  // Selects the active layer: below 1.0 a normalised controller value
  // (x 256, x 128 or x 1 by "/io" "io_media_divisor"), from 1.0 the index.
  void setValue(float v) override;

  // The geometry for a screen rectangle of sw x sh pixels at (sx1, sy1).
  static t_layermanager_layout layout(float sx1, float sy1, float sw, float sh);

  // ---- members, in this order ----
  zvr_scrollbar scrollbar;
  zvr_textbutton create_patch_button;  // child id 0
  zvr_choice2 tracks_choice;           // no parent
  wxArrayString track_count_list;      // the choice points at it
  // Slot order; owned. Child id slot + 1.
  std::vector<zvr_wptr<zvr_layerpreviewbutton>> preview_buttons;

 private:
  // The preview column from its origin; the model-view is there afterwards.
  // With `view`, its picture in the view too: true when it was drawn.
  bool draw_column(uint32_t layer_count, bool scrolling, int32_t active_index, float one_pixel, zvr_layer* view);
  void preview_released(uint32_t slot);

  textured_quad_batch preview_batch_;  // the column's pictures
};

// Set by the start-up right after construction; emptied by the destructor.
extern zvr_layermanager* g_layermanager;
