/*
 * Passes a file drop on to a window as an event that carries no names itself.
 */
#include "core/file_drop_target.h"

#include <wx/window.h>

wxDEFINE_EVENT(zvrEVT_FILES_DROPPED, wxCommandEvent);

bool zvr_filedroptarget::OnDropFiles(wxCoord /*x*/, wxCoord /*y*/, const wxArrayString& filenames) {
  // Stored before the event is processed, because its receiver reads the names here.
  files = filenames;
  if (target) {
    wxCommandEvent event(zvrEVT_FILES_DROPPED, -1);
    event.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(event);
  }
  return true;
}
