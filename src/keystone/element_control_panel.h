#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include <wx/arrstr.h>

#include "controls/dropdown_choice.h"
#include "controls/integer_control.h"
#include "controls/text_buttons.h"
#include "core/weak_pointer.h"
#include "widgets/widget.h"

class zvr_keystone2;
class zvr_keystone2element;

// The keystone editor's "Element" page: edits the selected elements' grade,
// pivot count, rotation and scale, moves them in the drawing order,
// duplicates them and chooses their picture (the video of the whole
// output, one track or one of its layers, or a helper picture of the skin).
// It never reads values back: every change writes all its controls into
// every element it last took from the selection. Main thread only.
class zvr_keystone2elementcontrol : public zvr_widget {
 public:
  enum : int32_t {
    id_grade = 10000,
    id_pivots,
    id_rotation,
    id_scale,
    id_order_first,  // "++", "+", "-", "--"
    id_duplicate = id_order_first + 4,
    id_helper,
    id_helper_size,
    id_track,
    id_layer,
  };

  explicit zvr_keystone2elementcontrol(zvr_keystone2& editor);
  ~zvr_keystone2elementcontrol() override;

  int32_t get_type_id() const override { return 33; }
  void draw() override;
  void child_changed(float child_index, float value, float extra, float kind) override;
  // The targets become the editor's selection (not while elements restore an undo step).
  virtual void update_from_selection();
  void apply_to_selection();
  // The drawing-order buttons and Duplicate, over the live selection.
  void change_order(int32_t button_id);
  void duplicate_selection();

  std::vector<zvr_wptr<zvr_keystone2element>> selection;
  zvr_intcontrol grade_control{0};
  zvr_intcontrol pivots_control{0};
  zvr_intcontrol rotation_control{0};
  zvr_intcontrol scale_control{0};
  std::array<zvr_textbutton, 4> order_buttons;
  zvr_textbutton duplicate_button;
  wxArrayString helper_texture_size_names;
  wxArrayString helper_texture_names;
  zvr_choice2 helper_texture_size_choice;
  zvr_choice2 helper_texture_choice;
  wxArrayString track_names;
  wxArrayString layer_names;
  zvr_choice2 track_choice;
  zvr_choice2 layer_choice;

 protected:
  zvr_keystone2& editor_;
};
