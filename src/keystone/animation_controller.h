#pragma once
#include <cstdint>
#include <vector>

#include "controls/skinned_buttons.h"
#include "controls/slider.h"
#include "controls/spin_control.h"
#include "controls/spline_control.h"
#include "controls/text_buttons.h"
#include "core/weak_pointer.h"
#include "widgets/widget.h"

class zvr_keystone2pivot;
class zvr_keystone_element_list;
class TiXmlElement;

// Blends a set of keystone pivots between two stored states ("State 1",
// "State 2") from one slider through an editable curve. The slider is named
// "/zvr/keystone_io_animator", so IO map lines, scripts and OSC reach it.
// Saved as "AnimationController" (title, curve, member references); the
// members keep their states in their own XML. One lives on the keystone
// editor's "Animate" page. Main thread only.
class zvr_animationcontroller : public zvr_widget {
 public:
  enum : int32_t {
    id_slider = 0,
    id_state_1 = 1,
    id_state_2 = 2,
    id_set_selection = 3,
    id_show = 4,
    id_curve = 5,
  };
  static constexpr const char* slider_name = "/zvr/keystone_io_animator";

  zvr_animationcontroller();
  ~zvr_animationcontroller() override;

  int32_t get_type_id() const override { return 39; }
  void draw() override;
  // Once a frame: a moved slider puts every member at the curve's value.
  void run_routes() override;
  void child_changed(float child_index, float value, float extra, float kind) override;
  void save_xml(TiXmlElement* parent) override;
  // From the first "AnimationController" child of parent; member ids are
  // those saved, resolved through the registry's map of loaded widgets.
  void load_xml(const TiXmlElement* parent, int32_t offset) override;
  void setValue(float v) override;

  // "Set Selection": after a Yes to replacing a non-empty set, clears the
  // members' states and adds the selected pivots (asks when none is selected).
  void take_selection();
  // "Show": the members become the pivot selection.
  void show_members();
  void store_states(int32_t index);
  void add_member(zvr_keystone2pivot& pivot);
  // The list whose order the members follow; it outlives the controller.
  void order_by(const zvr_keystone_element_list& list) { element_list_ = &list; }
  // The living members (vanished ones leave the set here) in their place
  // in the element list: element by element, each one's pivots in grid
  // order; pivots of no listed element (a replaced grid) after those.
  const std::vector<zvr_wptr<zvr_keystone2pivot>>& members();

  zvr_openpanelchoice fold_toggle{308, 371, 0, 64};
  zvr_editabletextbutton title;
  zvr_textbutton set_selection_button, show_button, state_1_button, state_2_button;
  zvr_slider position_slider;
  zvr_spinctrl position_field;
  zvr_splinecontrol curve;
  float stored_value = 0.0f;
  double last_slider_value = -1.0;

 private:
  std::vector<zvr_wptr<zvr_keystone2pivot>> animation_set;  // no duplicates
  const zvr_keystone_element_list* element_list_ = nullptr;
};
