// The set's commands: step buttons, its own debounced value, the IO command
// receivers and OSC, plus the undo snapshots of the patch list.
#include <osc/OscReceivedElements.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "controls/control_drawing.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"
#include "show/patch.h"
#include "show/set.h"
#include "show/track.h"
#include "show/track_manager.h"

namespace {

// The numbers the set's constructor hands out with set_parent; change both places together.
enum t_set_child : int32_t {
  child_first = 0,
  child_play = 1,
  child_prev = 2,
  child_next = 3,
  child_self = 4,
  child_play_indexed = 5,
  child_stop_indexed = 6,
  child_pause_indexed = 7,
  child_active_indexed = 8,
  child_active_action_indexed = 9,
};

// Empty when active_track lies outside the list; load_into_active_track passes that empty pointer
// on to loadPatch.
zvr_wptr<zvr_track> active_track_of(const zvr_trackmanager& manager) {
  const int32_t a = manager.active_track;
  if (a < 0 || static_cast<std::size_t>(a) >= manager.tracks.size()) return {};
  return manager.tracks[static_cast<std::size_t>(a)];
}

void load_into_active_track(const zvr_wptr<zvr_patch>& patch) {
  zvr_trackmanager* manager = zvr_trackmanager::instance;
  if (!manager || !patch) return;
  manager->loadPatch(patch, active_track_of(*manager));
}

}  // namespace

// With a factor of 128, 0.125 becomes 16 while 1.0 stays 1. Negative values are below 1 and are
// multiplied too.
float zvr_set::scale_io_value(float v) { return v >= 1.0f ? v : v * io_media_factor(); }

// The comparison is exact: a scaled 12.8 finds nothing here, whereas whole() in child_changed
// would cut it to 12.
zvr_wptr<zvr_patch> zvr_set::find_by_load_index(float value) const {
  for (const zvr_wptr<zvr_patch>& p : patches)
    if (p && static_cast<float>(p->load_index()) == value) return p;
  return {};
}

// With three patches, repeated presses from the start play 0, 1, 2 and then 2 again. An empty set
// gives -1 and ends before the list is touched.
void zvr_set::play_step() {
  if (active_index == -33) active_index = -1;
  const int32_t count = patch_count();
  const int32_t i = std::min(active_index + 1, count - 1);
  active_index = i;
  if (i < 0) return;
  const zvr_wptr<zvr_patch> patch = patches[static_cast<std::size_t>(i)];
  if (!patch) return;
  set_active_patch(patch);
  zvr_trackmanager* manager = zvr_trackmanager::instance;
  // Without keep running, the patch goes to the next track, wrapping from the last to the first.
  // This comes before the load because load_into_active_track reads the active track. The count
  // test also keeps the modulo from dividing by zero.
  if (manager && !patch->keep_running() && manager->track_count > 0)
    manager->set_active_track((manager->active_track + 1) % manager->track_count);
  load_into_active_track(patch);
  scroll_to_active = true;
}

// Walks the patches' stored XML rather than the live tracks, so clips of patches not yet loaded
// are preloaded as well. A clip for which the cache returns null is skipped.
void zvr_set::prepare_media() const {
  if (!g_globalmediacache) return;
  for (const zvr_wptr<zvr_patch>& p : patches) {
    if (!p) continue;
    for (const TiXmlElement* track = p->patch_element().FirstChildElement("Track"); track;
         track = track->NextSiblingElement("Track"))
      for (const TiXmlElement* clip = track->FirstChildElement("Clip"); clip;
           clip = clip->NextSiblingElement("Clip")) {
        const char* movie = clip->Attribute("movie");
        if (zvr_cached_media* media = g_globalmediacache->get_media(wxString::FromUTF8(movie ? movie : "")))
          media->preload();
      }
  }
}

// Kind 1 acts only for the step buttons, kind 4 only for the set's own value and the receivers;
// other pairings do nothing.
void zvr_set::child_changed(float child_index_f, float value_f, float, float kind_f) {
  const auto child = static_cast<int32_t>(child_index_f);
  const auto kind = static_cast<int32_t>(kind_f);
  const int32_t count = patch_count();

  if (kind == 1) {
    switch (child) {
      case child_first:
        // With an empty set the active patch is cleared.
        set_active_patch(count > 0 ? patches.front() : zvr_wptr<zvr_patch>());
        // set_active_patch has just put active_index at 0. Back at -1, the next play starts patch
        // 0 instead of patch 1.
        active_index = -1;
        prepare_media();
        return;
      case child_play:
        play_step();
        return;
      case child_prev:
        // From -33 or -1 this gives 0, so prev then selects the first patch. Like next, it selects
        // without loading anything into a track.
        active_index = std::max(active_index - 1, 0);
        if (active_index < count) set_active_patch(patches[static_cast<std::size_t>(active_index)]);
        return;
      case child_next:
        // Nothing stepped to yet counts as before the first patch, as for
        // play: otherwise it would take 33 presses to reach the first.
        if (active_index == -33) active_index = -1;
        // In an empty set this gives -1, which the test below keeps away from the list.
        active_index = std::min(active_index + 1, count - 1);
        if (active_index >= 0) set_active_patch(patches[static_cast<std::size_t>(active_index)]);
        return;
      default:
        return;
    }
  }
  if (kind != 4) return;

  const float scaled = scale_io_value(value_f);
  // Truncated toward zero; far outside any index for huge or NaN values.
  const auto whole = [scaled]() -> int64_t {
    // Written as a negation so that NaN, which fails every comparison, also returns here;
    // converting it to an integer would be undefined.
    if (!(std::fabs(scaled) < 1e15f)) return -1;
    return static_cast<int64_t>(scaled);
  };
  switch (child) {
    case child_self: {
      const int64_t i = whole();
      // The value is a list position here, while the indexed receivers look for a load index.
      // Unlike play_step, this case neither moves to the next track nor calls set_active_patch.
      if (i < 0 || i >= count) return;
      const zvr_wptr<zvr_patch> patch = patches[static_cast<std::size_t>(i)];
      load_into_active_track(patch);
      scroll_to_active = true;
      return;
    }
    case child_play_indexed:
      if (const zvr_wptr<zvr_patch> p = find_by_load_index(scaled)) p->play();
      return;
    case child_stop_indexed:
      if (const zvr_wptr<zvr_patch> p = find_by_load_index(scaled)) p->stop();
      return;
    case child_pause_indexed:
      if (const zvr_wptr<zvr_patch> p = find_by_load_index(scaled)) p->toggle_hold();
      return;
    case child_active_indexed: {
      const int64_t i = whole();
      // Only remembers the choice; the action receiver below uses it later. The clamp turns
      // 3000000000 into INT32_MAX instead of letting it wrap.
      selected_load_index = static_cast<int32_t>(std::clamp<int64_t>(i, INT32_MIN, INT32_MAX));
      return;
    }
    case child_active_action_indexed: {
      const zvr_wptr<zvr_patch> p = find_by_load_index(static_cast<float>(selected_load_index));
      if (!p) return;
      // The action number is scaled like any other value: with a factor of 128, 1/128 arrives as 1
      // and plays.
      switch (whole()) {
        case 0:
          p->stop();
          return;
        case 1:
          p->play();
          return;
        case 2:
          p->toggle_hold();
          return;
        default:
          return;
      }
    }
    default:
      return;
  }
}

bool zvr_set::receive_osc(const osc::ReceivedMessage& message, const wxString& message_id) {
  osc::ReceivedMessageArgumentIterator arg = message.ArgumentsBegin();
  const osc::ReceivedMessageArgumentIterator end = message.ArgumentsEnd();
  // A leading string is the caller's text (a message id or otherwise): the
  // value follows it.
  const bool leading_text = !message_id.empty() || (arg != end && arg->IsString());
  float value = 0.0f;
  if (arg == end) {
    value = 0.0f;
  } else {
    if (leading_text) ++arg;
    // Text with no value after it is refused, while a message with no arguments at all counts as
    // 0.
    if (arg == end) return false;
    float n = 0.0f;
    if (arg->IsInt32())
      n = static_cast<float>(arg->AsInt32Unchecked());
    else if (arg->IsFloat())
      n = arg->AsFloatUnchecked();
    else
      return false;
    // OSC counts patches from 1: 3 becomes position 2, and both 0 and 1 become position 0.
    value = std::max(0.0f, n - 1.0f);
  }
  setValue(value);
  return true;
}

TiXmlDocument zvr_set::create_undo_snapshot() {
  TiXmlDocument document;
  // The root has to be there first: save_xml looks it up by this name and adds nothing without it.
  // save_xml may also read a preview texture, so the GL context must be current.
  document.InsertEndChild(TiXmlElement("ZorvanderSet_V2_0"));
  for (const zvr_wptr<zvr_patch>& p : patches)
    if (p) p->save_xml(document);
  return document;
}

void zvr_set::restore_undo_snapshot(TiXmlDocument snapshot) {
  const TiXmlElement* root = snapshot.FirstChildElement("ZorvanderSet_V2_0");
  if (!root) return;
  // Comes after the root check, so a document without a root costs no patches.
  delete_all_patches();
  for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
    auto* patch = new zvr_patch();
    append_patch(patch);
    patch->load_xml(e);
  }
  // append_patch gives no positions, so the new patches are numbered here in one pass.
  renumber_patches();
}

// The qualified call matters: a plain undo() would call this override again without end.
void zvr_set::undo() { zvr_undoable<TiXmlDocument>::undo(); }

void zvr_set::redo() { zvr_undoable<TiXmlDocument>::redo(); }
