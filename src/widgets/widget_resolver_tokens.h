#pragma once
#include <cstdint>

#include <wx/string.h>

#include "core/weak_pointer.h"

class zvr_widget;

// Helpers of the address grammar shared by the resolver's branches.
namespace zvr_address {

// The 0-based item a token names: a decimal integer n gives n - 1 (huge
// numbers saturate, so they name nothing); false for any other token.
bool item_index(const wxString& token, int64_t& index);

// The index when it lies in 0 .. count - 1, else -1.
int32_t in_range(int64_t index, int64_t count);

// find_child of the widget; empty for an empty widget.
zvr_wptr<zvr_widget> child_of(const zvr_wptr<zvr_widget>& widget, const wxString& token);

}  // namespace zvr_address
