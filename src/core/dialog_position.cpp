/*
 * Picks a dialog's opening position, with the keyboard read kept apart from the choice itself.
 */
#include "core/dialog_position.h"

#include <wx/utils.h>
#include <wx/window.h>

#include "core/config.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "core/text_codec.h"

wxPoint dialog_position(const wxString& dialog_name) {
  return dialog_position_for(dialog_name, wxGetKeyState(WXK_ALT));
}

wxPoint dialog_position_for(const wxString& dialog_name, bool alt_held) {
  if (alt_held) {
    // Without a main window Alt has no effect and the stored position is used.
    if (const wxWindow* main = zvr_main_window()) return main->GetPosition();
  }
  // No separator precedes the name: "color" reads "/dialogcolor/".
  const std::string section = to_bytes("/dialog" + dialog_name + "/");
  SingletonAccessor<zvr_config> config;
  return wxPoint(config->get_int(section.c_str(), "posx", 50),
                 config->get_int(section.c_str(), "posy", 50));
}
