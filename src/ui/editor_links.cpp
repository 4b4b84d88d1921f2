// The entries of the lower libraries' link tables that the show editor answers.
#include "ui/editor.h"

#include "clips/clip_links.h"
#include "preload/preload_bank.h"
#include "media/media_cache_hooks.h"
#include "playlist/cue_kinds_links.h"
#include "show/layer_links.h"
#include "ui/editor_clips.h"
#include "widgets/route.h"
#include "widgets/widget_resolver_links.h"

// The lambdas hold a bare pointer to the editor and run whenever a library calls its entry, so
// remove_editor_links has to run before the editor is destroyed. Installing a second time
// overwrites the entries.
void install_editor_links(zvr_editor& editor) {
  zvr_editor* e = &editor;
  t_clip_links& clips = clip_links();
  clips.bring_clip_to_front = zvr_bring_editor_clip_to_front;
  clips.editor_screen_rect = [e](t_rect4f& rect) { return e->screen_area(rect); };
  clips.make_path_relative = [e](const wxString& path) { return e->make_path_relative(path); };
  clips.resolve_path = [e](const wxString& path) { return e->resolve_path(path); };
  layer_links().raise_clip = zvr_bring_editor_clip_to_front;
  widget_resolver_links().editor = [e] { return zvr_wptr<zvr_widget>(static_cast<zvr_widget*>(e)); };
  route_links().editor_tab_kind = [e] { return e->current_page(); };
  cue_links().raise_jump_flag = [e] { e->jump_flag = true; };
  // The bank must already exist at this point: without an instance these three entries stay unset,
  // and nothing here sets them later.
  if (zvr_preloadbank* bank = zvr_preloadbank::instance) {
    bank->editor_links.show_preload_page = [e] { e->switch_tab(zvr_editor::preload_page); };
    bank->editor_links.preload_page_shown = [e] { return e->current_page() == zvr_editor::preload_page; };
    bank->editor_links.mark_show_changed = [e] { e->show_changed = true; };
  }
  t_media_cache_hooks& hooks = media_cache_hooks();
  hooks.editor_drop_files = [e](const std::set<wxString>& files) { e->drop_files(files); };
  // new_clip also marks the show as changed. Its weak pointer can be dropped, because the editor's
  // clip list owns the clip.
  hooks.editor_new_empty_clip = [e] { e->new_clip(nullptr); };
}

// Mirrors install_editor_links: an entry added there needs its reset here, or it would keep
// pointing at a dead editor.
void remove_editor_links() {
  t_clip_links& clips = clip_links();
  clips.bring_clip_to_front = nullptr;
  clips.editor_screen_rect = nullptr;
  clips.make_path_relative = nullptr;
  clips.resolve_path = nullptr;
  layer_links().raise_clip = nullptr;
  widget_resolver_links().editor = nullptr;
  route_links().editor_tab_kind = nullptr;
  cue_links().raise_jump_flag = nullptr;
  // A default-built table clears the bank's entries in one go, including ones added to it later.
  if (zvr_preloadbank* bank = zvr_preloadbank::instance) bank->editor_links = t_preload_bank_editor_links();
  t_media_cache_hooks& hooks = media_cache_hooks();
  hooks.editor_drop_files = nullptr;
  hooks.editor_new_empty_clip = nullptr;
}
