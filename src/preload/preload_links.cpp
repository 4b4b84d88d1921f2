// What the address resolver and the layers reach of the preload bank.
#include "preload/preload_bank.h"
#include "preload/preload_clip_links.h"
#include "show/layer.h"
#include "show/layer_links.h"
#include "widgets/widget_resolver_links.h"

void install_preload_links() {
  t_widget_resolver_links& resolver = widget_resolver_links();
  resolver.preload_clip = [](int32_t place) -> zvr_wptr<zvr_widget> {
    zvr_preloadbank* bank = zvr_preloadbank::instance;
    if (!bank) return {};
    const zvr_wptr<zvr_preloadclip> clip = bank->get_clip(place);
    return zvr_wptr<zvr_widget>(static_cast<zvr_widget*>(clip.get()));
  };
  // A place's layer (launched, else its settings) comes with the preload
  // clip's own links.

  t_layer_links& layers = layer_links();
  layers.preload_clip = [](int32_t place) -> zvr_wptr<zvr_clip> {
    zvr_preloadbank* bank = zvr_preloadbank::instance;
    if (!bank) return {};
    return zvr_wptr<zvr_clip>(static_cast<zvr_clip*>(bank->get_clip(place).get()));
  };
  layers.preload_file_version = []() -> int32_t {
    return zvr_preloadbank::instance ? zvr_preloadbank::instance->file_version : 0;
  };

  // Files dropped on a place go into the bank from that place on.
  preload_clip_links().import_files = [](const std::vector<wxString>& files, int32_t first_place) {
    if (zvr_preloadbank* bank = zvr_preloadbank::instance)
      bank->import_multiple_clips(std::set<wxString>(files.begin(), files.end()), first_place);
  };
  preload_clip_links().edited = [] {
    if (zvr_preloadbank* bank = zvr_preloadbank::instance) bank->note_edit();
  };
}
