#include "ui/settings_dialog.h"

#include "core/config.h"
#include "core/modal_answers.h"
#include "core/singleton.h"

int zvr_settings_dialog::ShowModal() {
  int answer = 0;
  if (!zvr_modal_answers::take_result(answer, remote_answer_, GetTitle())) return wxDialog::ShowModal();
  if (form_hook()) form_hook()(*this);
  return answer;
}

std::function<void(wxDialog&)>& zvr_settings_dialog::form_hook() {
  static std::function<void(wxDialog&)> hook;
  return hook;
}

void store_dialog_position(const wxDialog& dialog, const char* name) {
  const wxPoint at = dialog.GetPosition();
  const wxString section = wxString("/dialog") + name + "/";
  SingletonAccessor<zvr_config> cfg;
  cfg->set_int(section, "posx", at.x);
  cfg->set_int(section, "posy", at.y);
}
