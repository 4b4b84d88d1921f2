#pragma once
#include <cstdint>
#include <vector>

#include <wx/arrstr.h>

#include "controls/colour_picker.h"
#include "controls/dropdown_choice.h"
#include "controls/integer_control.h"
#include "controls/spin_control.h"
#include "controls/text_buttons.h"
#include "core/weak_pointer.h"

class zvr_keystone2pivot;

// The keystone editor's "Pivot" page: the selected keystone pivots by number,
// their absolute position in pixels of the render size ("Pos"), their texture
// coordinate as a fraction and in pixels ("UV"), and their colour ("Color").
// A value shows only when every selected pivot shares it. An edit writes the
// edited field, and only that one, into the pivots that share it; their
// elements build a new output mesh and each changed pivot stores one undo
// checkpoint. Main thread only.
class zvr_keystone2pivotcontrol : public zvr_button {
 public:
  using pivot_list = std::vector<zvr_wptr<zvr_keystone2pivot>>;
  enum : int32_t {
    code_u = 0,
    code_v = 1,
    code_spin = 2,
    code_pixel_x = 3,
    code_pixel_y = 4,
    code_pixel_u = 5,
    code_pixel_v = 6,
    code_colour = 7,
  };

  zvr_keystone2pivotcontrol();
  ~zvr_keystone2pivotcontrol() override;

  int32_t get_type_id() const override { return 31; }
  void draw() override;
  void child_changed(float child_index, float value, float extra, float kind) override;

  // The lists from the keystone-pivot selection, and every control from them.
  void update_from_selection();
  // Writes the control's field into the pivots that share it.
  void apply_to_selection(int32_t code);
  // 0 U, 1 V; only while that coordinate is shared.
  void select_spin_target(int32_t target);

  wxArrayString page_names;
  zvr_choice2 page_choice;
  zvr_spinctrl spin;
  zvr_textbutton u_button;
  zvr_textbutton v_button;
  zvr_intcontrol pixel_u{0};
  zvr_intcontrol pixel_v{0};
  zvr_intcontrol pixel_x{0};
  zvr_intcontrol pixel_y{0};
  zvr_colorpicker colour_picker;
  int32_t spin_target = 0;
  // The notebook's scroll bar (1 at the top): the "Color" page is taller than the page area.
  float scroll_value = 1.0f;
  // The shared u and v as doubles: the buttons' widget values are clamped
  // to 0 ... 1, and the overlap columns reach beyond.
  double shared_u = 0.0, shared_v = 0.0;
  pivot_list common_u, common_v, all_selected, common_x, common_y;

 private:
  void set_int(zvr_intcontrol& c, int32_t v);
};
