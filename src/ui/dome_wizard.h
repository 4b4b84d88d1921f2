#pragma once
#include <functional>

#include <wx/string.h>

#include "ui/dome_projector_layout.h"

class wxWindow;

// What the dome projection wizard has gathered: page 1's folder, its
// projector count and tile size, page 2's layout and its accepted extent.
struct t_dome_wizard_state {
  wxString folder;
  int projectors = 0;
  int tile_width = 0;
  int tile_height = 0;
  zvr_dome_projector_layout layout;
  int columns = 0;
  int rows = 0;
};

// Leaving page 1 forward: counts the warp maps and takes the tile size;
// false after telling why ("No warpmaps found", "Cannot open warpmap").
bool dome_wizard_leave_folder_page(wxWindow* page, t_dome_wizard_state& state);
// Finishing on page 2: the layout's check; false after telling why.
bool dome_wizard_finish_layout_page(wxWindow* page, t_dome_wizard_state& state);

// "domeprojection Correction Wizard ...": runs the wizard and, when it is
// finished, writes the three maps; then, with the correction checked, says
// to restart. A queued modal answer runs it without windows: the test hook
// sets the folder and clicks the layout between the two pages. Main thread.
void run_domeprojection_wizard(bool correction_checked);
std::function<void(t_dome_wizard_state&)>& dome_wizard_folder_hook();
std::function<void(t_dome_wizard_state&)>& dome_wizard_layout_hook();
