#pragma once
#include <functional>
#include <string>

#include <wx/string.h>

#include "effects/effect_records.h"

class zvr_cached_media;

// The text steps of reading an effect's shader source: comments out,
// annotated uniforms found and recorded. No GL here.

// The bytes as text (UTF-8, else Latin-1; a UTF-8 byte-order mark dropped),
// every line, whatever ended it (LF, CR or both), followed by one line feed.
wxString shader_text_from_bytes(const std::string& bytes);

// Block comments first, repeatedly the first "/*" through the first "*/"
// from it on (an unterminated one stops the stripping and stays); then every
// "//" through the end of its line. The line feed itself stays, so the next
// line is not pulled into a directive or statement.
wxString strip_shader_comments(const wxString& text);

// Whether a statement piece (ending in its ";") declares a uniform, with its
// type and name as the extended regular expression
// ".{0,}(uniform)[ \t](.*)[ \t](.*)(;)" takes them: longest matches from
// the left, "." also matching line breaks.
bool match_uniform_declaration(const wxString& piece, wxString& type, wxString& name);

// Opens a pack texture by its extracted file's full path; null when it cannot.
using t_pack_texture_opener = std::function<zvr_cached_media*(const wxString& path)>;

// Records every annotated uniform of the (comment-free) text in `out`, in
// declaration order. The first annotation error ends the scan: its message
// is appended to `error` and the result is false; what was recorded before
// it stays.
bool scan_shader_annotations(const wxString& text, const wxString& effect_name,
                             const wxString& texture_folder, const t_pack_texture_opener& open_texture,
                             t_effect_declarations& out, wxString& error);

// The built-in kind of an annotation's inner text (ignoring case), 0 when none.
int32_t builtin_kind(const wxString& inner);
