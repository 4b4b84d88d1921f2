#include "platform/native_window_paint.h"

#include <dlfcn.h>

#include <vector>

namespace zvr_platform {

namespace {

// Looked up in the process, as the toolkit has GTK loaded: no GTK headers
// are needed to build. The layouts below are GDK 3's.
struct event_head {
  int type;
  void* window;
};
struct allocation {
  int x, y, width, height;
};

template <class F>
F gtk_function(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_DEFAULT, name));
}

// The kinds that show a window: expose 2, configure 13, map 14, unmap 15,
// property notify 16, visibility 29, window state 32, damage 36.
bool shows_window(int type) {
  switch (type) {
    case 2: case 13: case 14: case 15: case 16: case 29: case 32: case 36:
      return true;
    default:
      return false;
  }
}

}  // namespace

void take_native_window_events(void* native_toplevel) {
  if (!native_toplevel) return;
  static const auto default_display = gtk_function<void* (*)()>("gdk_display_get_default");
  static const auto sync = gtk_function<void (*)(void*)>("gdk_display_sync");
  static const auto get_event = gtk_function<void* (*)(void*)>("gdk_display_get_event");
  static const auto put_event = gtk_function<void (*)(void*)>("gdk_event_put");
  static const auto free_event = gtk_function<void (*)(void*)>("gdk_event_free");
  static const auto do_event = gtk_function<void (*)(void*)>("gtk_main_do_event");
  static const auto toplevel_of = gtk_function<void* (*)(void*)>("gdk_window_get_toplevel");
  static const auto window_of = gtk_function<void* (*)(void*)>("gtk_widget_get_window");
  if (!default_display || !sync || !get_event || !put_event || !free_event || !do_event || !toplevel_of ||
      !window_of)
    return;
  void* display = default_display();
  void* own = display ? window_of(native_toplevel) : nullptr;
  if (!own) return;
  sync(display);  // the server's answers to what was asked so far are in
  std::vector<void*> others;
  while (void* event = get_event(display)) {
    const auto* head = static_cast<const event_head*>(event);
    if (head->window && toplevel_of(head->window) == own && shows_window(head->type)) {
      do_event(event);
      free_event(event);
    } else {
      others.push_back(event);
    }
  }
  // Back at the queue's end, in their order (the queue was emptied).
  for (void* event : others) {
    put_event(event);
    free_event(event);
  }
}

void allocate_native_widget_now(void* native_widget) {
  if (!native_widget) return;
  static const auto get_allocation = gtk_function<void (*)(void*, allocation*)>("gtk_widget_get_allocation");
  static const auto size_allocate = gtk_function<void (*)(void*, allocation*)>("gtk_widget_size_allocate");
  if (!get_allocation || !size_allocate) return;
  allocation place{};
  get_allocation(native_widget, &place);
  if (place.width <= 1 && place.height <= 1) return;  // never laid out yet: the toolkit's first layout places it
  size_allocate(native_widget, &place);
}

}  // namespace zvr_platform
