#pragma once
#include <cstddef>
#include <vector>

#include "core/weak_pointer.h"

class zvr_cached_media;
class zvr_clip;

// The clips made for media dropped on tracks and layers or named by OSC
// "load", kept while a layer shows them (zvr_retire_editor_clip) or until the
// close: the show editor's clip list, drawn on its Live Editor page. Main
// thread, with the GL context current.

// A new clip of the medium (none: an empty clip), alive until it is retired
// or zvr_delete_editor_clips.
zvr_wptr<zvr_clip> zvr_new_editor_clip(zvr_cached_media* medium);
// A new clip with the source's medium and clip settings (a preload place's
// clip duplicated onto a layer); null when the source is gone.
zvr_wptr<zvr_clip> zvr_duplicate_editor_clip(const zvr_wptr<zvr_clip>& source);
// Deletes them all, newest first: after the layers that show them, before
// the media and the effects they use.
void zvr_delete_editor_clips();
// Deletes one of them (a patch's stop); a clip not in the list is left alone.
void zvr_remove_editor_clip(zvr_clip& clip);
// Takes one of them out of the list and deletes it at the widget registry's
// next pass (at once while the program shuts down): a clip that the last
// layer let go is still inside its own call. A clip not in the list is left alone.
void zvr_retire_editor_clip(const zvr_wptr<zvr_clip>& clip);
std::size_t zvr_editor_clip_count();
// Moves the clip to the end of the list, where it is drawn last; a clip not
// in the list is left alone.
void zvr_bring_editor_clip_to_front(const zvr_wptr<zvr_clip>& clip);
// The clips in drawing order (first drawn first).
std::vector<zvr_clip*> zvr_editor_clips_in_order();
