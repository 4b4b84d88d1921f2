/*
 * Turns a patch into a run of trigger cells. It walks the patch's tracks and their clip and layer
 * pairs in document order, loads each pair into an empty preload place and points the current cell
 * at that place, then steps one column right in the same cue. Cells converted before a warning
 * keep their new settings.
 */
#include "playlist/patch_drop.h"

#include <cstdlib>

#include <tinyxml.h>
#include <wx/app.h>

#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "core/messagebox.h"
#include "core/process_state.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "show/patch.h"
#include "show/track_manager.h"

namespace {

constexpr int32_t k_trigger_clip = 1;

void warn(const char* message) {
  zvr_messagebox box(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, message, "Warning", wxOK);
  box.ShowModal();
}

// The first place from `from` on whose clip holds no medium; -1 when the bank ends first.
int32_t free_place_from(const zvr_preloadbank& bank, int32_t from) {
  for (int32_t i = from; i < bank.place_count(); ++i) {
    const zvr_wptr<zvr_preloadclip> clip = bank.get_clip(i);
    if (clip && !clip->media) return i;
  }
  return -1;
}

}  // namespace

void zvr_convert_patch_to_cells(zvr_playlistitem& target, zvr_patch& patch) {
  // A copy: its clips lose their editor positions below.
  TiXmlElement copy(patch.patch_element());
  if (copy.ValueStr() != "ZorvanderPatch_V2_0") return;
  zvr_preloadbank* bank = zvr_preloadbank::instance;
  const zvr_trackmanager* manager = zvr_trackmanager::instance;
  if (!bank || !manager) return;
  const int32_t track_count = static_cast<int32_t>(manager->tracks.size());
  // Patch tracks are dealt out from the active track onwards and wrap round: with 4 tracks and
  // active track 2, three patch tracks are loaded with the numbers 3, 4 and 1.
  int32_t track = manager->active_track;
  zvr_wptr<zvr_playlistitem> cell(&target);
  int32_t place = 0;
  for (TiXmlElement* track_element = copy.FirstChildElement("Track"); track_element;
       track_element = track_element->NextSiblingElement("Track")) {
    TiXmlElement* clip_element = track_element->FirstChildElement("Clip");
    const TiXmlElement* layer_element = track_element->FirstChildElement("Layer");
    // Clips and layers pair up by order alone; the shorter list ends the track.
    for (; clip_element && layer_element; clip_element = clip_element->NextSiblingElement("Clip"),
                                          layer_element = layer_element->NextSiblingElement("Layer")) {
      zvr_playlistitem* c = cell.get();
      if (!c) {
        // Tested only when another pair is waiting, so a patch that ends exactly in the last
        // column gives no warning.
        warn("Warning: insufficient playlist columns.");
        return;
      }
      // The search resumes at the last place used, which is passed over once its clip holds a
      // medium.
      place = free_place_from(*bank, place);
      if (place < 0) {
        warn("Warning: insufficient free preload slots.");
        return;
      }
      clip_element->RemoveAttribute("transX");
      clip_element->RemoveAttribute("transY");
      clip_element->RemoveAttribute("scale");
      const char* position = layer_element->Attribute("positioninstack");
      const int32_t in_stack = position ? std::atoi(position) : 0;
      bank->get_clip(place)->load_settings(clip_element, layer_element, track + 1, in_stack + 1, frame_time_ms.load());
      c->set_type(k_trigger_clip);
      // Cells count preload places from 1, the bank from 0: place 0 is stored as 1, and the
      // trigger subtracts 1 again.
      c->PreloadIndex = place + 1;
      c->FadeInTime = patch.fade_in_time();
      c->FadeOutTime = patch.fade_in_time();
      c->ClipPlayMode = "oneshot";
      if (c->container) {
        c->container->checkpoint_if_enabled();
        cell = c->container->get_item(c->column + 1, c->cue);
      } else {
        cell.release();
      }
    }
    if (track_count > 0) track = (track + 1) % track_count;
  }
}
