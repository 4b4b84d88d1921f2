#pragma once
#include <wx/string.h>

// The resources folder (found once, ending with the separator) followed by
// the relative path.
wxString resource_path(const wxString& relative);

// Whether a relative path, split at '/', never climbs above its start: ".."
// steps up, "." and empty parts stay, every other part steps down. An
// absolute path never stays inside.
bool path_stays_inside(const wxString& relative);

// The user's local data folder ("~/.zorvander"), made with mode 0700 when it
// is missing (it holds the password file and caches of the operator's
// media); an existing folder keeps its mode. True when it exists.
bool make_user_data_folder();

// The user's local data folder, the separator, the name and the separator;
// the folder is created with its missing parents. Empty (after logging S001)
// when it cannot be created. Safe on any thread.
wxString user_data_subdirectory(const wxString& name);
