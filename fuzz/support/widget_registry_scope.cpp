/*
 * Holds the global widget registry for one scope; two scopes must not overlap, since each sets and
 * clears the same pointer.
 */
#include "widget_registry_scope.h"

#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace zvr_fuzz {

widget_registry_scope::widget_registry_scope() { g_widgetregistry = new zvr_widgetregistry; }

widget_registry_scope::~widget_registry_scope() {
  g_widgetregistry->clear();
  delete g_widgetregistry;
  g_widgetregistry = nullptr;
  zvr_widget::touched_widgets().clear();
}

}  // namespace zvr_fuzz
