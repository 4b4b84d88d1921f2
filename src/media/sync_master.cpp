#include "media/sync_master.h"

#include <atomic>

namespace {
// Written once by the clip's unit, read by the media on any thread.
std::atomic<t_clip_widget_view> g_clip_widget_view{nullptr};
}  // namespace

void set_clip_widget_view(t_clip_widget_view view) { g_clip_widget_view.store(view); }

zvr_widget* clip_as_widget(zvr_clip* clip) {
  const t_clip_widget_view view = g_clip_widget_view.load();
  return clip && view ? view(clip) : nullptr;
}
