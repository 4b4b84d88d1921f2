#include "platform/spin_text_entry.h"

#include <dlfcn.h>

namespace zvr_platform {

bool allow_any_spin_text(void* native_spin) {
  if (!native_spin) return false;
  // Looked up in the process: the toolkit has GTK loaded already, and no GTK
  // headers are needed to build.
  using set_numeric_fn = void (*)(void*, int);
  static const auto set_numeric =
      reinterpret_cast<set_numeric_fn>(::dlsym(RTLD_DEFAULT, "gtk_spin_button_set_numeric"));
  if (!set_numeric) return false;
  set_numeric(native_spin, 0);
  return true;
}

}  // namespace zvr_platform
