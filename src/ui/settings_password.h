#pragma once
#include <wx/string.h>

// The settings password file: "password.txt" in the per-user local data
// folder; its first line holds the password's salted hash (libxcrypt's form:
// method marker, salt and digest), never the password itself. No file: the
// settings are not protected. Main thread.
wxString password_file_path();

enum class t_password_result {
  stored,           // the hash of the new password is in the file
  removed,          // the file is gone (or was never there)
  folder_failed,    // the data folder could not be made
  write_failed,     // the file could not be written
  remove_failed,    // the file stays: protection stays
  hash_failed,      // no salt or hash could be made
  not_a_file,       // a folder, pipe or device holds the file's place: left as it is
};

// Writes the salted hash of the text (creating the folder with mode 0700).
t_password_result store_settings_password(const wxString& password);
t_password_result remove_settings_password();
// The coded message of a result, as the operator reads it.
wxString password_result_message(t_password_result result);
// True when something other than a regular file (a folder, a pipe, a
// device) holds the password file's place.
bool password_place_taken();

// True when no password file exists, or its first line is the hash of text.
// A file that cannot be read, or an empty first line, refuses.
bool settings_password_matches(const wxString& text);
