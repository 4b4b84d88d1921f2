/*
 * Passes dropped files to the frame's add_jobs without probing and accepts the drop.
 */
#include "standalone_encoder/encoder_droptarget.h"

#include "standalone_encoder/encoder_frame.h"

bool zvrse_droptarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& paths) {
  frame_.add_jobs(paths, false);
  return true;
}
