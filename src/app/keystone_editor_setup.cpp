#include <GL/glew.h>

#include "app/keystone_editor_setup.h"

#include <memory>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/translation.h>
#include <wx/weakref.h>

#include "app/menu_ids.h"
#include "app/render.h"
#include "core/rect4f.h"
#include "core/logging.h"
#include "core/undoable.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_element.h"
#include "keystone/keystone_element_tags.h"
#include "keystone/keystone_file.h"
#include "mapping3d/keystone_element_3d.h"
#include "net/osc_links.h"
#include "playlist/cue_kinds_links.h"
#include "ui/editor.h"
#include "widgets/undo_group.h"
#include "widgets/widget_registry.h"
#include "widgets/widget_resolver_links.h"

namespace {

zvr_keystone2* g_keystone_editor = nullptr;  // main thread: made by install, deleted by remove
bool g_keystone_editor_shown = false;        // main thread
zvr_keystone_file* g_keystone_file = nullptr;  // main thread: beside the editor, made and deleted with it
wxWeakRef<wxFrame> g_keystone_menu_frame;      // main thread: the frame whose "Keystone Editor" check follows

// The menu's check says what shows, whichever way it was chosen.
void check_keystone_menu_item() {
  wxMenuBar* bar = g_keystone_menu_frame ? g_keystone_menu_frame->GetMenuBar() : nullptr;
  if (wxMenuItem* item = bar ? bar->FindItem(zvr_menu_id::show_keystone_editor) : nullptr)
    item->Check(g_keystone_editor_shown);
}

// The file's loads that nobody may be asked about (OSC, cues, shows).
bool load_keystone_without_asking(const wxString& path) {
  return g_keystone_file && g_keystone_file->load_existing(path);
}

void install_file_links() {
  // The OSC module hands on only existing files; the cue checks its own.
  osc_links().load_keystone_file = [](const wxString& path) { load_keystone_without_asking(path); };
  cue_links().load_keystone = [](const wxString& path) { load_keystone_without_asking(path); };
}

void reset_keystone() {
  zvr_keystone2* editor = g_keystone_editor;
  if (!editor) return;
  editor->beamer_count.value = 1;
  editor->beamer_count.update_text(0);
  editor->overlap_slider.setValue(0.5f);
  editor->softedge_toggle.setValue(1.0f);
  {
    const zvr_undo_detail::restore_guard lock;
    editor->build_layout();
  }
  editor->store_full_undo_checkpoint(respect_lock, zvr_keystone2::join_group);
}

void install_resolver_links() {
  t_widget_resolver_links& links = widget_resolver_links();
  links.keystone_editor = [] {
    return g_keystone_editor ? zvr_wptr<zvr_widget>(g_keystone_editor) : zvr_wptr<zvr_widget>();
  };
  links.keystone_elements = [] {
    std::vector<t_keystone_element_entry> entries;
    if (!g_keystone_editor) return entries;
    for (const auto& e : g_keystone_editor->elements()) {
      t_keystone_element_entry entry;
      entry.element = zvr_wptr<zvr_widget>(e.get());
      // Addresses name type groups: "grabber" covers both grabber kinds.
      entry.type_name = zvr_keystone2::type_group(e->type);
      entry.selected = e->is_selected();
      entries.push_back(entry);
    }
    return entries;
  };
  links.keystone_pivots_per_side = [](zvr_widget& element) -> int32_t {
    const auto* e = dynamic_cast<const zvr_keystone2element*>(&element);
    return e ? e->base.inumpivots : 0;
  };
  links.keystone_pivot = [](zvr_widget& element, int32_t index) -> zvr_wptr<zvr_widget> {
    const auto* e = dynamic_cast<const zvr_keystone2element*>(&element);
    if (!e || index < 0 || static_cast<std::size_t>(index) >= e->base.pivots.size()) return {};
    zvr_keystone2pivot* p = e->base.pivots[static_cast<std::size_t>(index)].get();
    return p ? zvr_wptr<zvr_widget>(p) : zvr_wptr<zvr_widget>();
  };
}

}  // namespace

zvr_keystone2* zvr_keystone_editor() { return g_keystone_editor; }

zvr_keystone_file* zvr_keystone_file_role() { return g_keystone_file; }

void install_keystone_show_member(zvr_editor& editor) {
  t_show_member& m = editor.links.keystone_member;
  m.extension = "zvrkeystone2";
  // The show's copy is not the keystone file "Save Keystone" writes to.
  m.save = [](const wxString& path) { return g_keystone_file && g_keystone_file->save_file(wxFileName(path)); };
  m.load = [](const wxString& path) { return g_keystone_file && g_keystone_file->load_file(wxFileName(path)); };
  editor.links.load_keystone_file = [](const wxString& path) { return load_keystone_without_asking(path); };
  // The keystone editor fills the page, so the tab bar below stays the show editor's.
  editor.links.draw_keystone_page = [](const t_rect4f& page) {
    if (!g_keystone_editor || !g_keystone_editor_shown) return;
    g_keystone_editor->set_box(page.x1, page.y1, page.x2, page.y2);
    g_keystone_editor->draw();
  };
}

void install_keystone_editor(wxWindow* frame) {
  if (!g_render || g_keystone_editor) return;
  t_keystone_editor_links links;
  links.preview_texture = [] {
    if (!g_render) return 0u;
    return g_render->keystone_texture ? g_render->keystone_texture : g_render->output_texture;
  };
  links.make_element = [](const wxString& kind) -> std::shared_ptr<zvr_keystone2element> {
    if (kind == wxGetTranslation("Keystone 3D")) return zvr_keystone2element_3D::create_with_dialog();
    log_info_text(wxString("K035: Elements of the kind \"") + kind + "\" cannot be made in this program yet");
    return nullptr;
  };
  register_keystone_element_tag("Keystone2Element3D", [] { return std::make_shared<zvr_keystone2element_3D>(); });
  g_keystone_editor = new zvr_keystone2(g_render->keystone_elements, std::move(links));
  g_keystone_editor->set_box(0.0f, 0.0f, 0.0f, 0.0f);
  g_keystone_file = new zvr_keystone_file(*g_keystone_editor);
  install_file_links();
  // The state undo goes back to; building is no undoable action of its own.
  g_keystone_editor->store_full_undo_checkpoint(ignore_lock);
  clear_undo_groups();

  t_keystone_outputs& k = g_render->keystone;
  k.mask_texture = [] { return g_keystone_editor ? g_keystone_editor->bitmask.mask_texture() : 0u; };
  k.draw_mask_element = [] {
    if (g_keystone_editor) g_keystone_editor->bitmask.draw_mask_element();
  };
  k.bitmap_page_active = true;  // the overlay decides for itself
  k.draw_tool_overlay = [] {
    zvr_keystone2* editor = g_keystone_editor;
    if (editor && g_keystone_editor_shown && editor->bitmask_mode && editor->bitmask.tool != 3)
      editor->bitmask.draw_tool_overlay(editor->bitmask.pen_size);
  };
  // The one-beamer start changes nothing: the renderer skips the pass until
  // an element moves, the mask is painted or its tools show.
  k.stages_unchanged = [] {
    const zvr_keystone2* editor = g_keystone_editor;
    if (!editor || !g_render) return false;
    if (g_keystone_editor_shown && editor->bitmask_mode && editor->bitmask.tool != 3) return false;
    const auto& elements = g_render->keystone_elements.elements();
    return elements.size() == 1 && elements.front() && elements.front()->shows_output_unchanged() &&
           editor->bitmask.lets_everything_through();
  };
  install_resolver_links();

  auto* main_frame = dynamic_cast<wxFrame*>(frame);
  wxMenuBar* bar = main_frame ? main_frame->GetMenuBar() : nullptr;
  if (!bar) return;
  g_keystone_menu_frame = main_frame;
  frame->Bind(wxEVT_MENU, [](wxCommandEvent&) { reset_keystone(); }, zvr_menu_id::reset_keystone);
  frame->Bind(
      wxEVT_MENU, [](wxCommandEvent&) { if (g_keystone_file) g_keystone_file->load(); }, zvr_menu_id::load_keystone);
  frame->Bind(
      wxEVT_MENU, [](wxCommandEvent&) { if (g_keystone_file) g_keystone_file->save(); }, zvr_menu_id::save_keystone);
  frame->Bind(
      wxEVT_MENU, [](wxCommandEvent&) { if (g_keystone_file) g_keystone_file->save_as(); },
      zvr_menu_id::save_keystone_as);
  // The menu's editor is the show editor's Keystone page: the page under it
  // (and its input) is the keystone one while the editor shows.
  frame->Bind(
      wxEVT_MENU,
      [](wxCommandEvent&) {
        // The item toggles its own check: what shows decides, not that.
        zvr_show_keystone_editor(!g_keystone_editor_shown);
        check_keystone_menu_item();
      },
      zvr_menu_id::show_keystone_editor);
}

void remove_keystone_editor() {
  if (!g_keystone_editor) return;
  t_widget_resolver_links& links = widget_resolver_links();
  links.keystone_editor = nullptr;
  links.keystone_elements = nullptr;
  links.keystone_pivots_per_side = nullptr;
  links.keystone_pivot = nullptr;
  if (g_render) {
    t_keystone_outputs& k = g_render->keystone;
    k.mask_texture = nullptr;
    k.draw_mask_element = nullptr;
    k.draw_tool_overlay = nullptr;
    k.stages_unchanged = nullptr;
    k.bitmap_page_active = false;
  }
  osc_links().load_keystone_file = nullptr;
  cue_links().load_keystone = nullptr;
  if (zvr_editor* editor = editor_instance) {
    editor->links.keystone_member = t_show_member();
    editor->links.load_keystone_file = nullptr;
    editor->links.draw_keystone_page = nullptr;
  }
  delete g_keystone_file;
  g_keystone_file = nullptr;
  register_keystone_element_tag("Keystone2Element3D", nullptr);
  if (g_widgetregistry) g_widgetregistry->remove_root(g_keystone_editor);
  delete g_keystone_editor;
  g_keystone_editor = nullptr;
  g_keystone_editor_shown = false;
  check_keystone_menu_item();
  g_keystone_menu_frame = nullptr;
}

void zvr_show_keystone_editor(bool shown) {
  // The menu's check and the show editor's page may both ask: once each way.
  if (!g_keystone_editor || !g_widgetregistry || shown == g_keystone_editor_shown) return;
  g_keystone_editor_shown = shown;
  // Drawn by the show editor's Keystone page (no root of its own), which
  // shows with it; the page's own call comes back here and stops above.
  if (zvr_editor* editor = editor_instance) {
    if (shown) editor->switch_tab(zvr_editor::keystone_page);
    else if (editor->current_page() == zvr_editor::keystone_page) editor->switch_tab(zvr_editor::live_editor_page);
  }
  // The keys come to it while it shows.
  if (shown) {
    g_keystone_editor->mutual_receiver_register_for_receiving();
    // As the show editor's Keystone tab does: what the editor shows now is one undo step.
    close_undo_group();
    const zvr_undo_baseline_scope as_it_stands;  // shown, not changed
    g_keystone_editor->store_full_undo_checkpoint(ignore_lock);
  } else {
    g_keystone_editor->mutual_receiver_unregister();
  }
  check_keystone_menu_item();
}

bool zvr_keystone_editor_shown() { return g_keystone_editor_shown; }
