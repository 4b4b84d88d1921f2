#pragma once

// TinyXML parses an element inside an element by calling itself, and frees
// the tree the same way: a text nested deep enough overflows the stack. No
// file of this system nests half as deep as this.
constexpr int max_xml_nesting = 256;

// How deep TinyXML's parse of the text (up to its first NUL) nests elements:
// an element counts one for itself and one for each element around it. One
// pass, no recursion; it stops at bound + 1. `legacy`: the text is parsed
// with TIXML_ENCODING_LEGACY; otherwise it is UTF-8 and parsed with the
// encoding TinyXML finds itself (a byte order mark or the first declaration). Where TinyXML would
// give up, the count may still go on: it never comes out below TinyXML's.
int xml_nesting_depth(const char* text, bool legacy, int bound);
