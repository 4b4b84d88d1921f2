// The branches of the show editor's places: the preload bank (also seen as
// fixtures) and the keystone editor's elements and pivots.
#include <cstdint>
#include <vector>

#include "widgets/widget_resolver_tokens.h"
#include "widgets/widget.h"
#include "widgets/widget_resolver.h"
#include "widgets/widget_resolver_links.h"

using zvr_address::child_of;
using zvr_address::item_index;

namespace {

zvr_wptr<zvr_widget> preload_place(int64_t place) {
  const t_widget_resolver_links& links = widget_resolver_links();
  // Covers both ends before the cast: place 0 is the first clip, and a number too large for int32
  // finds nothing instead of wrapping.
  if (place < 0 || place > INT32_MAX || !links.preload_clip) return {};
  return links.preload_clip(static_cast<int32_t>(place));
}

// The element <type> <n> names: the n-th of that type, or with "active"
// the first selected one (only element, softedge and grabber kinds).
zvr_wptr<zvr_widget> keystone_element(const wxString& type, const wxString& which) {
  const t_widget_resolver_links& links = widget_resolver_links();
  if (!links.keystone_elements) return {};
  const std::vector<t_keystone_element_entry> elements = links.keystone_elements();
  int64_t index = 0;
  // The countdown runs only on elements of the wanted type, because && tests the type first. With
  // index 1 the first match lowers it to 0 and the second match is returned.
  if (item_index(which, index)) {
    if (index < 0) return {};
    for (const t_keystone_element_entry& e : elements)
      if (e.type_name == type && index-- == 0) return e.element;
    return {};
  }
  if (which != "active") return {};
  if (type != "element" && type != "softedge" && !type.Contains("grabber")) return {};
  for (const t_keystone_element_entry& e : elements)
    if (e.type_name == type && e.selected) return e.element;
  return {};
}

}  // namespace

zvr_wptr<zvr_widget> zvr_widgetresolver::resolve_preload(token_reader& tokens) {
  const wxString first = tokens.next();
  const wxString second = tokens.next();
  int64_t first_place = 0;
  int64_t second_place = 0;
  // Both tokens are tested up front because the number may stand on either side of the control's
  // name. If both are numbers, the first is the place and the second the child's name.
  const bool first_is_number = item_index(first, first_place);
  const bool second_is_number = item_index(second, second_place);
  if (first_is_number) {
    // "/zvr/preload/1/trigger", or the clip itself for "/zvr/preload/2".
    const zvr_wptr<zvr_widget> clip = preload_place(first_place);
    if (!clip || second.empty()) return clip;
    return child_of(clip, second);
  }
  if (second_is_number) return child_of(preload_place(second_place), first);  // "/zvr/preload/trigger/1"
  const t_widget_resolver_links& links = widget_resolver_links();
  // With no number at all the first token names a child of the show editor.
  return child_of(links.editor ? links.editor() : zvr_wptr<zvr_widget>(), first);
}

zvr_wptr<zvr_widget> zvr_widgetresolver::resolve_fixture(token_reader& tokens) {
  int64_t place = 0;
  // A number is required here: an "active" that was not rewritten beforehand resolves to nothing.
  if (!item_index(tokens.next(), place)) return {};
  const zvr_wptr<zvr_widget> clip = preload_place(place);
  if (!clip) return {};
  const wxString part = tokens.next();
  if (!part.IsSameAs("layer", false)) return child_of(clip, part);
  const t_widget_resolver_links& links = widget_resolver_links();
  const zvr_wptr<zvr_widget> layer =
      links.preload_clip_layer ? links.preload_clip_layer(*clip) : zvr_wptr<zvr_widget>();
  // From here a fixture address reads like a track's layer address, so both share the clip
  // grammar.
  return resolve_clip_part(layer, tokens);
}

zvr_wptr<zvr_widget> zvr_widgetresolver::resolve_keystone(token_reader& tokens) {
  const t_widget_resolver_links& links = widget_resolver_links();
  const zvr_wptr<zvr_widget> editor = links.keystone_editor ? links.keystone_editor() : zvr_wptr<zvr_widget>();
  if (!editor) return {};
  // A single token is a control of the editor itself; an element takes at least a type and a
  // number or "active".
  if (tokens.remaining() <= 1) return child_of(editor, tokens.next());
  const wxString type = tokens.next();
  const wxString which = tokens.next();
  const zvr_wptr<zvr_widget> element = keystone_element(type, which);
  // An element's address must go on to a part: "/zvr/keystone/element/1" alone gives nothing.
  if (!element || tokens.at_end()) return {};
  const wxString part = tokens.next();
  if (part != "pivot") return child_of(element, part);

  int64_t column = 0;
  int64_t row = 0;
  // || runs from left to right and stops at the first mismatch, so the words and numbers are
  // consumed in address order.
  if (tokens.next() != "col" || !item_index(tokens.next(), column)) return {};
  if (tokens.next() != "row" || !item_index(tokens.next(), row)) return {};
  if (!links.keystone_pivots_per_side || !links.keystone_pivot) return {};
  const int64_t per_side = links.keystone_pivots_per_side(*element);
  // Each coordinate is checked by itself, as the index alone would not show the error: with 4
  // pivots per side, column 0 and row 4 would land on column 1, row 0.
  if (column < 0 || column >= per_side || row < 0 || row >= per_side) return {};
  // The pivots are counted column by column: with 4 per side, "col/3/row/2" is column 2, row 1 and
  // gives 2 * 4 + 1 = 9.
  const int64_t index = column * per_side + row;
  if (index > INT32_MAX) return {};
  const zvr_wptr<zvr_widget> pivot = links.keystone_pivot(*element, static_cast<int32_t>(index));
  if (!pivot || tokens.at_end()) return pivot;
  return child_of(pivot, tokens.next());
}
