#pragma once
#include <cstddef>
#include <string>

// What is wrong with the bytes as an XML document, in a few words; empty
// when they are one: an optional declaration, comments, processing
// instructions and a document type, exactly one root element whose tags
// nest (at most max_xml_nesting deep, core/xml_nesting.h) and close, attributes as name="value" or name='value'. One pass over
// the bytes, no document built: a show load checks every member this way
// before anything changes. `nodes`, when given, counts the elements,
// attributes and text runs a parse would build (its memory is a few hundred
// bytes each, whatever their bytes). Any thread.
std::string xml_wellformed_problem(const std::string& bytes, std::size_t* nodes = nullptr);
