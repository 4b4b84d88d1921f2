#pragma once
#include <string>
#include <vector>

// One pack named by the download server's list file "fxpack.txt".
struct t_pack_index_entry {
  std::string name;    // a plain file name ending in ".fxpack"
  std::string sha256;  // 64 lower-case hex digits; empty when the line has none
};

// Reads the list file: one pack per line, the file name, then optionally
// white space and the pack's SHA-256 in hex (older lists have names only).
// An empty line ends the list; lines that do not name a ".fxpack", name a
// folder, or carry a malformed checksum are skipped, and so are names the
// effects folder gives a meaning of its own: a leading "_" or "." (inactive,
// hidden) and "sys" (system packs come with the program). Line ends may be
// "\n" or "\r\n"; a UTF-8 byte-order mark is dropped.
std::vector<t_pack_index_entry> parse_pack_index(const std::string& text);
