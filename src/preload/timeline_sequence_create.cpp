/*
 * Builds a ready-to-play sequence container from a patch dropped on a button. The patch is first
 * loaded into the active track, then a container with one active sequence is made and handed to a
 * timeline, which owns it from then on. install_sequence_links puts this path behind the
 * create_sequence hook, so it must run before that hook is used.
 */
#include <stdexcept>

#include <wx/intl.h>

#include "preload/timeline_sequence.h"
#include "preload/timeline_sequence_timeline.h"
#include "show/patch.h"
#include "show/patch_links.h"
#include "show/track_manager.h"

namespace {

constexpr uint32_t k_max_visible_rows = 8;

// The lists are shared between sequences, so the texts are translated once, at the first fill; a
// list that already has entries is left alone.
void fill_once(wxArrayString& list, std::initializer_list<const char*> texts) {
  if (!list.IsEmpty()) return;
  for (const char* text : texts) list.Add(wxGetTranslation(text));
}

// Call it after the list is filled, since the row count is read here: 3 end behaviours give 3
// rows, 20 receivers would give 8.
void set_up_choice(zvr_choice2& choice, zvr_sequence& parent, int32_t index, wxArrayString& entries) {
  choice.set_x2(12.0f);
  choice.set_parent(zvr_wptr<zvr_widget>(static_cast<zvr_widget*>(&parent)), index);
  choice.set_elements(&entries);
  choice.set_visible_rows(std::min<uint32_t>(static_cast<uint32_t>(entries.GetCount()), k_max_visible_rows));
}

zvr_sequence* make_first_sequence() {
  auto* sequence = new zvr_sequence();
  sequence->set_active();
  sequence->curve.set_x2(32.0f);
  sequence->curve.set_y2(8.0f);
  sequence->curve.set_points({{0.25, 0.0}, {0.333, 0.33}, {0.416, 0.66}, {0.5, 1.0}}, repeat_wrap);

  fill_once(zvr_sequence::receiver_list(),
            {"Layer 1 - Scale", "Layer 1 - Opacity", "Layer 1 - Rotation", "Layer 1 - TranslationX",
             "Layer 1 - TranslationY", "Clip 1 - Speed", "Clip 1 - Position", "Custom ..."});
  set_up_choice(sequence->receiver_choice, *sequence, zvr_sequence::receiver_index, zvr_sequence::receiver_list());

  wxArrayString& ends = zvr_sequence::end_behaviour_list();
  fill_once(ends, {"Keep value", "Repeat", "Bounce"});
  set_up_choice(sequence->end_choice, *sequence, zvr_sequence::end_index, ends);
  // Index 1 is "Repeat" in the list filled above.
  if (ends.GetCount() >= 2) sequence->end_choice.select_index(1);
  return sequence;
}

}  // namespace

zvr_sequence_container* zvr_sequence_container::create_for_patch(zvr_widget& receiving_button,
                                                                 const zvr_wptr<zvr_patch>& patch_ptr) {
  // Checked before anything is made, so a gone patch leaves nothing half built.
  zvr_patch* patch = patch_ptr.get();
  if (!patch) throw std::runtime_error("Null pointer");

  if (zvr_trackmanager* manager = zvr_trackmanager::instance) {
    zvr_wptr<zvr_track> track;
    const int32_t index = manager->active_track;
    // An index such as -1, or one past the end, leaves the track empty, and the patch is loaded
    // with that.
    if (index >= 0 && static_cast<std::size_t>(index) < manager->tracks.size()) track = manager->tracks[index];
    manager->loadPatch(patch_ptr, track);
  }

  auto* container = new zvr_sequence_container();
  container->unfold_direction = 1.0f;
  container->unfold_step = 0.12f;
  container->sequences.push_back(make_first_sequence());
  container->set_active();
  container->title_button.text = patch->title_text();

  auto* button = dynamic_cast<zvr_patchreceiving_textbutton*>(&receiving_button);
  // A plain widget, or a button whose timeline is null, falls back to the program's timeline.
  zvr_timeline* timeline = button && button->timeline ? button->timeline : &zvr_timeline::program_timeline();
  timeline->append(container);
  return container;
}

void install_sequence_links() {
  patch_links().create_sequence = [](zvr_widget& button, const zvr_wptr<zvr_patch>& patch) {
    zvr_sequence_container::create_for_patch(button, patch);
  };
}
