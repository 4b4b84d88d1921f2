#include "core/desktop_tools.h"

#include <string>
#include <vector>

#include "core/config.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "platform/command_runner.h"

void shell_open(const wxString& path) {
  zvr_platform::command_runner::run({"xdg-open", to_bytes(path)}, false);
}

void set_screensaver_idle(bool restore) {
  bool allowed = false;
  {
    SingletonAccessor<zvr_config> config;
    allowed = config->get_bool("/stability/", "power_management", true);
  }
  if (!allowed) return;
  // xset speaks to the X server directly; it needs no session daemon and
  // returns at once when there is no display.
  zvr_platform::command_runner::run({"xset", "s", restore ? "600" : "0"}, true);
}
