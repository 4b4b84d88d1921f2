#pragma once
#include <string>

#include <wx/string.h>

// What the first line of "password.txt" is. Only the salted hash that the
// Set password command writes is accepted: a password in the clear is never
// compared, and the operator is told how to set one again.
// A folder, a pipe or a device at its place is `not_a_file`: never read, as
// a pipe would block the reader until someone writes to it.
enum class t_password_file { none, unreadable, not_a_file, empty, plain, hashed };

// The first line of the file at path (up to "\n", "\r\n" or "\r", a UTF-8
// byte-order mark dropped) and what it is.
t_password_file read_password_file(const std::string& path, std::string& first_line);
// A line is the hashed form only with its whole structure: "$" method "$"
// fields, a salt and a digest, each non-empty, of crypt's printable alphabet,
// a method libxcrypt knows. Anything else is a plain password.
t_password_file classify_password_line(const std::string& line);

// Equal length and bytes, in a time that depends on the lengths only.
bool constant_time_equal(const std::string& a, const std::string& b);

// "S080: ..." for a file that holds a plain password: where it is and how
// to set a password again.
wxString plain_password_message(const wxString& path);
// "S083: ..." for something other than a regular file at the password file's place.
wxString not_a_password_file_message(const wxString& path);
