// Files the operator opened or dropped go to the widget under the pointer.
#include <set>

#include "media/globalmediacache.h"
#include "media/media_cache_hooks.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

// Without names the editor is asked for an empty clip. Otherwise the first widget hit at the
// position takes the files. They go to the editor's hook when x and y are both -1, there is no
// registry, nothing is hit or the target is null.
void zvr_globalmediacache::open_files_at(int32_t x, const wxArrayString& names, int32_t y) {
  const t_media_cache_hooks& hooks = media_cache_hooks();
  if (names.empty()) {
    if (hooks.editor_new_empty_clip) hooks.editor_new_empty_clip();
    return;
  }
  const std::set<wxString> files(names.begin(), names.end());
  if (!(x == -1 && y == -1) && g_widgetregistry) {
    const auto hits = zvr_widget::pick_at(x, y);
    if (!hits.empty()) {
      const zvr_wptr<zvr_widget> target = g_widgetregistry->get_widget(hits.front());
      if (zvr_widget* widget = target.get()) {
        widget->drop_files(files);
        return;
      }
    }
  }
  if (hooks.editor_drop_files) hooks.editor_drop_files(files);
}
