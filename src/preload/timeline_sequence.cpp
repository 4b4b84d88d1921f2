/*
 * Implements animated parameter curves and the containers that group them. A released choice
 * updates its sequence's curve or receiver, while activating a container passes on to its last
 * sequence and can send that curve's points out as motor-fader feedback. Both classes enter
 * themselves in a static registry on construction and leave it through their base destructor.
 */
#include "preload/timeline_sequence.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

#include <wx/intl.h>

#include "preload/timeline_sequence_prompt.h"
#include "controls/pivot.h"
#include "core/config.h"
#include "core/singleton.h"
#include "show/layer_links.h"

namespace {

constexpr const char* k_pivot_address_prefix =
    "/zvr/sequencer/timeline/active/sequence_container/active/sequence/active/pivot/";
// Child kind of a released choice.
constexpr int32_t k_release = 1;

}  // namespace

// Point 1 with "xposition" ends the address in "pivot/1/xposition".
wxString sequence_pivot_address(std::size_t point, const char* axis) {
  return wxString(k_pivot_address_prefix) << point << "/" << axis;
}

// ---- sequence ----

wxArrayString& zvr_sequence::receiver_list() {
  static wxArrayString list;
  return list;
}

wxArrayString& zvr_sequence::end_behaviour_list() {
  static wxArrayString list;
  return list;
}

zvr_sequence::zvr_sequence() {
  enroll(this);
  set_x2(32.0f);
  set_y2(8.0f);
}

zvr_sequence::~zvr_sequence() = default;

float zvr_sequence::value_at(double x) { return static_cast<float>(curve.get_value(x).y); }

wxString zvr_sequence::receiver_name() const {
  return receiver.empty() ? receiver_choice.shown_text.text : receiver;
}

void zvr_sequence::child_changed(float child_index, float, float, float kind) {
  if (static_cast<int32_t>(kind) != k_release) return;
  switch (static_cast<int32_t>(child_index)) {
    case end_index:
      // Clamped to the three modes 0 to 2, so a selection of -1 would give 0.
      curve.repeat_mode = std::clamp(end_choice.selected, 0, 2);
      curve.mark_curve_changed();
      break;
    case receiver_index:
      // Compared in translated form, so the list entry must carry the same translation to be
      // recognised.
      if (receiver_choice.shown_text.text == _("Custom ...")) {
        const wxString answer = zvr_ask_receiver_name();
        // A cancelled entry adds no empty receiver to the shared list.
        if (answer.empty()) break;
        // The name must be in the list before the choice is given its elements, and the elements
        // set before the name can be selected.
        receiver_list().Add(answer);
        receiver_choice.set_elements(&receiver_list());
        receiver_choice.select_string(answer);
        receiver = receiver_choice.shown_text.text;
      }
      break;
    default:
      break;
  }
}

// ---- container ----

zvr_sequence_container::zvr_sequence_container() {
  enroll(this);
  title_button.set_x2(12.0f);
}

zvr_sequence_container::~zvr_sequence_container() {
  // Deletes the newest first; each sequence also takes itself out of the class registry as it
  // goes.
  for (auto it = sequences.rbegin(); it != sequences.rend(); ++it) delete *it;
  sequences.clear();
}

void zvr_sequence_container::on_mouse(const t_widget_mouse_event& event) {
  zvr_widget::on_mouse(event);
  if (event.kind == 1) {
    set_active();
  } else if (event.kind == 2) {
    // Only a container at rest at either end turns round: at 0 it starts unfolding, at 1 folding.
    // Halfway, say at 0.5, the direction stays as it is.
    if (std::fabs(unfolding) < FLT_EPSILON)
      unfold_direction = 1.0f;
    else if (std::fabs(unfolding - 1.0f) < FLT_EPSILON)
      unfold_direction = -1.0f;
  }
}

void zvr_sequence_container::on_activated() {
  if (sequences.empty()) return;
  zvr_sequence* sequence = sequences.back();
  sequence->set_active();
  {
    SingletonAccessor<zvr_config> cfg;
    if (!cfg->get_bool("/io/midi/", "send_to_motorfader", false)) return;
  }
  const auto& send = layer_links().send_midi_feedback;
  const std::vector<zvr_wptr<zvr_pivot>>& pivots = sequence->curve.pivots;
  for (std::size_t i = 0; i < pivots.size(); ++i) {
    const zvr_pivot* pivot = pivots[i].get();
    // Checked before the send entry, so a pivot that has gone throws even when nobody receives the
    // feedback.
    if (!pivot) throw std::runtime_error("Null pointer");
    if (!send) continue;
    // Addresses count points from 1, so pivots[0] is sent as point 1.
    send(sequence_pivot_address(i + 1, "xposition"), pivot->transX);
    send(sequence_pivot_address(i + 1, "yposition"), pivot->transY);
  }
}
