#include "ui/editor_clips.h"

#include <memory>
#include <vector>

#include "clips/clip.h"
#include "core/process_state.h"
#include "widgets/widget_registry.h"

namespace {
// Main thread: filled by the drops and loads, emptied by the close.
std::vector<std::unique_ptr<zvr_clip>>& editor_clips() {
  static std::vector<std::unique_ptr<zvr_clip>> clips;
  return clips;
}

// Out of the list before it dies: its destructor may reach the list again.
// Null when the list does not hold it.
std::unique_ptr<zvr_clip> take_editor_clip(const zvr_clip* clip) {
  auto& clips = editor_clips();
  for (auto it = clips.begin(); it != clips.end(); ++it) {
    if (it->get() != clip) continue;
    std::unique_ptr<zvr_clip> taken = std::move(*it);
    clips.erase(it);
    return taken;
  }
  return nullptr;
}
}  // namespace

zvr_wptr<zvr_clip> zvr_new_editor_clip(zvr_cached_media* medium) {
  auto clip = std::make_unique<zvr_clip>();
  if (medium) clip->set_media(medium, true);
  zvr_wptr<zvr_clip> made(clip.get());
  editor_clips().push_back(std::move(clip));
  return made;
}

zvr_wptr<zvr_clip> zvr_duplicate_editor_clip(const zvr_wptr<zvr_clip>& source) {
  zvr_clip* original = source.get();
  if (!original) return zvr_wptr<zvr_clip>();
  auto clip = std::make_unique<zvr_clip>();
  clip->copy_settings_from(*original);
  clip->expand();
  // Where a new clip goes on the Live Editor page (30 units across), not at
  // the source's place (a preload place's lies in the bank's grid).
  clip->transX = 15.0f - 300.0f / 30.0f;
  clip->transY = 15.0f;
  zvr_wptr<zvr_clip> made(clip.get());
  editor_clips().push_back(std::move(clip));
  return made;
}

void zvr_delete_editor_clips() {
  auto& clips = editor_clips();
  while (!clips.empty()) clips.pop_back();
}

void zvr_remove_editor_clip(zvr_clip& clip) { take_editor_clip(&clip); }

std::size_t zvr_editor_clip_count() { return editor_clips().size(); }

void zvr_retire_editor_clip(const zvr_wptr<zvr_clip>& clip) {
  zvr_clip* doomed = clip.get();
  if (!doomed) return;
  std::unique_ptr<zvr_clip> gone = take_editor_clip(doomed);
  if (gone && g_widgetregistry && !zvr_shutting_down.load())
    g_widgetregistry->delete_later(zvr_wptr<zvr_widget>(gone.release()));
}

void zvr_bring_editor_clip_to_front(const zvr_wptr<zvr_clip>& clip) {
  zvr_clip* wanted = clip.get();
  if (!wanted) return;
  if (std::unique_ptr<zvr_clip> moved = take_editor_clip(wanted)) editor_clips().push_back(std::move(moved));
}

std::vector<zvr_clip*> zvr_editor_clips_in_order() {
  std::vector<zvr_clip*> order;
  for (const auto& c : editor_clips()) order.push_back(c.get());
  return order;
}
