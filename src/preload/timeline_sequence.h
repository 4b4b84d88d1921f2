#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "controls/dropdown_choice.h"
#include "controls/spline_control.h"
#include "controls/text_buttons.h"
#include "core/weak_pointer.h"
#include "widgets/widget.h"

class zvr_patch;
class zvr_timeline;

// A class-wide registry of the live instances of T, one of which is the
// active one. Plain statics: main thread only.
template <class T>
class zvr_class_with_one_single_active_member {
 public:
  // Every live instance, ordered by address.
  static std::set<T*> instances;
  // Written by the sequencer code; may name an instance that has gone.
  static T* active;

  virtual void set_active() {
    active = static_cast<T*>(this);
    on_activated();
  }
  virtual void on_activated() {}
  virtual ~zvr_class_with_one_single_active_member() {
    if (self_) instances.erase(self_);
  }

 protected:
  zvr_class_with_one_single_active_member() = default;
  // Called by T's constructor: this is a T only from then on, and the
  // pointer kept here is dropped again without being used as a T.
  void enroll(T* self) {
    self_ = self;
    instances.insert(self);
  }

 private:
  T* self_ = nullptr;
};

template <class T>
std::set<T*> zvr_class_with_one_single_active_member<T>::instances;
template <class T>
T* zvr_class_with_one_single_active_member<T>::active = nullptr;

// One animated parameter: a spline curve, the parameter it drives and what
// happens past the curve's end. Type id 50; draws nothing of its own.
class zvr_sequence : public zvr_widget, public zvr_class_with_one_single_active_member<zvr_sequence> {
 public:
  // Child indices of the two choices.
  static constexpr int32_t receiver_index = 0;
  static constexpr int32_t end_index = 1;

  zvr_sequence();
  ~zvr_sequence() override;
  int32_t get_type_id() const override { return 50; }
  void draw() override {}
  // Acts on the release of its choices only.
  void child_changed(float child_index, float value, float extra, float kind) override;

  // The curve's value at x (in the curve's own x units), past its end as
  // the end choice says.
  float value_at(double x);
  // The receiver the sequence drives: a custom entry's name, else the entry shown.
  wxString receiver_name() const;

  // Shared by every sequence; filled by the first create_for_patch, and
  // custom receivers accumulate in the receiver list.
  static wxArrayString& receiver_list();
  static wxArrayString& end_behaviour_list();

  zvr_choice2 end_choice;
  zvr_choice2 receiver_choice;
  wxString receiver;  // taken from a custom entry
  zvr_splinecontrol curve;
};

// The sequences made for one patch, with a title and a fold state. Type id
// 49; draws nothing of its own.
class zvr_sequence_container : public zvr_widget,
                               public zvr_class_with_one_single_active_member<zvr_sequence_container> {
 public:
  zvr_sequence_container();
  ~zvr_sequence_container() override;
  int32_t get_type_id() const override { return 49; }
  void on_mouse(const t_widget_mouse_event& event) override;
  void draw() override {}
  void child_changed(float, float, float, float) override {}
  // Activates the last sequence and, with "send_to_motorfader" on, sends its
  // curve points to the motor faders.
  void on_activated() override;

  // A container for the patch with its first sequence, both made active and
  // appended to the timeline the receiving button leads to (the program's
  // timeline for a button that names none). Throws "Null pointer" for a gone patch.
  static zvr_sequence_container* create_for_patch(zvr_widget& receiving_button, const zvr_wptr<zvr_patch>& patch);

  float folded_box[4] = {0.0f, 0.0f, 32.0f, 1.0f};
  float unfolded_box[4] = {0.0f, 0.0f, 32.0f, 10.0f};
  float unfolding = 1.0f;         // 0 folded, 1 unfolded
  float unfold_direction = 0.0f;  // +1 unfolding, -1 folding, 0 at rest
  float unfold_step = 0.04f;
  zvr_editabletextbutton title_button;
  // Owned: deleted with the container.
  std::vector<zvr_sequence*> sequences;
};

// The motor-fader address of a curve point's coordinate (point from 1 on;
// axis "xposition" or "yposition").
wxString sequence_pivot_address(std::size_t point, const char* axis);

// Fills the patch's create_sequence entry. Called once by whoever builds the show.
void install_sequence_links();
