#include "show/layer_manager.h"
#include "show/set.h"
#include "widgets/widget_resolver_links.h"

void install_set_links() {
  // "/zvr/set" and its children, read afresh: empty once the set is gone.
  widget_resolver_links().current_set = []() -> zvr_wptr<zvr_widget> {
    return g_set ? zvr_wptr<zvr_widget>(g_set) : zvr_wptr<zvr_widget>();
  };
  // A drag from the layer panel onto a patch or the set, and its button.
  layermanager_links().create_patch_snapshot = [](int32_t track_count) {
    if (g_set) g_set->create_patch_snapshot(track_count);
  };
}
