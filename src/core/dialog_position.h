#pragma once
#include <wx/gdicmn.h>
#include <wx/string.h>

// Where the named dialog opens: the main window's position while Alt is
// held, otherwise "posx", "posy" under "/dialog" + name + "/" (50, 50).
// Dialogs store their own position there when they close. Main thread.
wxPoint dialog_position(const wxString& dialog_name);
// The same with the Alt state given (the seam the above reads the keyboard for).
wxPoint dialog_position_for(const wxString& dialog_name, bool alt_held);
