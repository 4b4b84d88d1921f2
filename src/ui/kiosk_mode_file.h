#pragma once
#include <string>
#include <vector>

#include <wx/string.h>

// One prepared show of "kioskmode.xml": what the choice lists, the IO
// command that starts it and what the description field shows.
struct t_kiosk_mode_entry {
  wxString title;
  wxString command;
  wxString description;
};

// Every child element of the document's first element, whatever the names,
// in document order, from the attributes "EntryTitle", "EntryCommand" and
// "EntryDescription" (missing ones give empty texts); UTF-8 text as UTF-8,
// anything else byte for byte as Latin-1. Text that is not
// well-formed XML, or has no element, gives none. The operator writes the
// file; nothing here trusts it beyond that.
std::vector<t_kiosk_mode_entry> parse_kiosk_mode_entries(const std::string& xml);
// The same for the file at path; a missing or unreadable file gives none.
std::vector<t_kiosk_mode_entry> read_kiosk_mode_file(const wxString& path);
