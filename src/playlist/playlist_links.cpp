/*
 * Connects one playlist to the resolver, the wizard, patch drops and the MIDI time code.
 * install_playlist_links publishes the pointer and sets the hooks, and remove_playlist_links takes
 * them back. The time code entries go through zvr_with_playlist, which holds the mutex for the
 * whole callback, so a removal waits until a running callback has finished.
 */
#include "playlist/playlist_links.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "preload/playlist_wizard.h"
#include "core/undoable.h"
#include "playlist/patch_drop.h"
#include "playlist/playlist.h"
#include "playlist/playlist_item.h"
#include "show/patch_links.h"
#include "widgets/widget_resolver_links.h"

namespace {

// The wizard fills the active container.
class playlist_wizard_adapter : public zvr_playlist_wizard_target {
 public:
  explicit playlist_wizard_adapter(zvr_playlist& playlist) : playlist_(playlist) {}

  // A counter, not a flag, so suspensions can nest; each one needs its resume_undo.
  void suspend_undo() override { ++undo_in_progress; }
  void resume_undo() override { --undo_in_progress; }
  void resize_current_container(int32_t columns, int32_t cues) override {
    // Sizes are raised to at least 1 before the cast, which would turn -1 into 4294967295.
    if (zvr_playlistcontainer* c = playlist_.active())
      c->resize(static_cast<uint32_t>(std::max(columns, 1)), static_cast<uint32_t>(std::max(cues, 1)));
  }
  bool set_trigger_cue(int32_t column, int32_t cue, const t_playlist_wizard_cue& settings) override {
    zvr_playlistcontainer* c = playlist_.active();
    zvr_playlistitem* cell = c ? c->get_item(column, cue).get() : nullptr;
    if (!cell) return false;
    // 1 is playlistitem_trigger.
    cell->set_type(1);
    cell->PreloadIndex = settings.preload_index;
    cell->PreloadTriggerTextOrMedia = settings.trigger_text_or_media;
    // Otherwise the cell keeps the title it had.
    if (settings.sets_title) cell->PreloadTitleTextString = settings.title_text;
    cell->ClearOnEnd = settings.clear_on_end != 0;
    cell->StartDelay = settings.start_delay_ms;
    cell->FadeInTime = settings.fade_in_ms;
    cell->FadeOutTime = settings.fade_out_ms;
    cell->ClipPlayMode = settings.clip_play_mode;
    cell->ClipTriggerMode = settings.clip_trigger_mode;
    return true;
  }
  void store_undo_checkpoint() override { playlist_.store_undo_checkpoint<zvr_widget>(respect_lock); }
  void rewind() override { playlist_.rewind(); }

 private:
  zvr_playlist& playlist_;
};

// Main thread installs and removes; the MIDI thread reads under the lock.
std::mutex playlist_mutex;
zvr_playlist* installed = nullptr;  // guarded by playlist_mutex
// Main thread only.
std::unique_ptr<playlist_wizard_adapter> wizard_adapter;

}  // namespace

void install_playlist_links(zvr_playlist& playlist) {
  {
    std::lock_guard<std::mutex> lock(playlist_mutex);
    installed = &playlist;
  }
  zvr_playlist* p = &playlist;
  // The hook keeps the bare address, so it has to be removed before the playlist is deleted.
  widget_resolver_links().playlist = [p] { return zvr_wptr<zvr_widget>(static_cast<zvr_widget*>(p)); };
  wizard_adapter = std::make_unique<playlist_wizard_adapter>(playlist);
  set_playlist_wizard_target(wizard_adapter.get());
  patch_links().drop_on_playlist_item = [](zvr_widget& cell, zvr_patch& patch) {
    // A drop on any other kind of widget does nothing.
    if (auto* item = dynamic_cast<zvr_playlistitem*>(&cell)) zvr_convert_patch_to_cells(*item, patch);
  };
}

void remove_playlist_links() {
  patch_links().drop_on_playlist_item = nullptr;
  // The wizard lets go of the adapter before it is destroyed; the other order would leave it a
  // dangling pointer.
  set_playlist_wizard_target(nullptr);
  wizard_adapter.reset();
  widget_resolver_links().playlist = nullptr;
  std::lock_guard<std::mutex> lock(playlist_mutex);
  installed = nullptr;
}

// The mutex is not recursive: fn must not call this function, install_playlist_links or
// remove_playlist_links, or the thread would lock itself out.
void zvr_with_playlist(const std::function<void(zvr_playlist&)>& fn) {
  std::lock_guard<std::mutex> lock(playlist_mutex);
  if (installed) fn(*installed);
}

// Capturing the text by reference is enough because the callback runs before this returns.
void playlist_midi_timecode(const wxString& text) {
  zvr_with_playlist([&text](zvr_playlist& p) { p.set_incoming_timecode(text); });
}

void playlist_midi_full_frame(const wxString& text) {
  zvr_with_playlist([&text](zvr_playlist& p) { p.locate_timecode(text); });
}
