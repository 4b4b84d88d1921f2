// The keystone editor's page for the selected elements: the element
// control panel, or a grabber's panel when one grabber is selected.
#include "keystone/keystone_editor.h"

#include <wx/intl.h>

#include "keystone/grabber_control_panels.h"
#include "keystone/keystone_element.h"
#include "keystone/keystone_pivot.h"

// Each opens its page, as a selection made on the canvas asks.
void zvr_keystone2::show_element_page() {
  if (bitmask_mode) return;
  notebook.set_context_page(wxGetTranslation("Element"), this, &zvr_keystone2::draw_element_page);
  element_control->update_from_selection();
  if (notebook.pages.size() > 3) notebook.current_page = 3;
}

void zvr_keystone2::show_dmx_grabber_page() {
  notebook.set_context_page(wxGetTranslation("DMX"), this, &zvr_keystone2::draw_dmx_grabber_page);
  dmx_grabber_control->update_from_selection();
  if (notebook.pages.size() > 3) notebook.current_page = 3;
}

void zvr_keystone2::show_network_grabber_page() {
  notebook.set_context_page(wxGetTranslation("Network"), this, &zvr_keystone2::draw_network_grabber_page);
  network_grabber_control->update_from_selection();
  if (notebook.pages.size() > 3) notebook.current_page = 3;
}

void zvr_keystone2::follow_selection() {
  const auto live = zvr_selectablepivot<zvr_keystone2element>::get_selection();
  std::vector<const zvr_keystone2element*> now;
  for (const auto& e : live)
    if (e) now.push_back(e.get());
  if (now == followed_selection) return;
  followed_selection = now;
  // Pivots chosen alone keep their "Pivot" page.
  if (now.empty() && !bitmask_mode && !zvr_selectablepivot<zvr_keystone2pivot>::get_selection().empty()) return;
  if (now.empty() || bitmask_mode) {
    if (notebook.current_page == 3) notebook.current_page = 0;
    notebook.remove_context_page();
    return;
  }
  const int32_t type = now.size() == 1 ? now.front()->type : -1;
  if (type == keystone_grabber_dmx || type == keystone_grabber_artnet) show_dmx_grabber_page();
  else if (type == keystone_grabber_ip) show_network_grabber_page();
  else show_element_page();
}

void zvr_keystone2::draw_element_page() {
  notebook.show_scrollbar = false;
  element_control->draw();
}
void zvr_keystone2::draw_dmx_grabber_page() {
  // The colour matrix's curves reach below a short page: then the page
  // scrolls, its scroll control at the top showing the top.
  zvr_keystone2grabbercontrol_dmx& control = *dmx_grabber_control;
  const float page = notebook.box.y2 - notebook.tab_height - notebook.box.y1;
  const float hidden = control.content_height() - page;
  notebook.show_scrollbar = hidden > 0.0f;
  control.lift = hidden > 0.0f ? (1.0f - notebook.scrollbar.getValue()) * hidden : 0.0f;
  control.draw();
}
void zvr_keystone2::draw_network_grabber_page() {
  notebook.show_scrollbar = false;
  network_grabber_control->draw();
}
