/*
 * Holds at most one reference to each service: a take requests only while its pointer is null, and
 * a release gives back only what is held, so repeated calls stay paired.
 */
#include "app/lasting_references.h"

#include "core/config.h"
#include "core/heapmanager.h"
#include "core/singleton.h"
#include "widgets/widget_resolver.h"

zvr_heapmanager* g_heapmanager = nullptr;
zvr_config* g_config = nullptr;
zvr_widgetresolver* g_widgetresolver = nullptr;

void zvr_take_lasting_references() {
  // The pool first: it must exist before any media.
  if (!g_heapmanager) g_heapmanager = Singleton<zvr_heapmanager>::request();
  if (!g_config) g_config = Singleton<zvr_config>::request();
}

void zvr_take_resolver_reference() {
  if (!g_widgetresolver) g_widgetresolver = Singleton<zvr_widgetresolver>::request();
}

void zvr_release_resolver_reference() {
  if (g_widgetresolver) {
    // Cleared first, so code run by the service's end already finds null here.
    g_widgetresolver = nullptr;
    Singleton<zvr_widgetresolver>::release();
  }
}

void zvr_release_lasting_references() {
  zvr_release_resolver_reference();
  if (g_config) {
    g_config = nullptr;
    Singleton<zvr_config>::release();
  }
  if (g_heapmanager) {
    g_heapmanager = nullptr;
    Singleton<zvr_heapmanager>::release();
  }
}
