/*
 * Turns a token into a list position in two steps: item_index only parses, so "0" gives -1 and
 * "-3" gives -4 with success, and in_range then maps what lies outside the list to -1.
 */
#include "widgets/widget_resolver_tokens.h"

#include "widgets/widget.h"

namespace zvr_address {

bool item_index(const wxString& token, int64_t& index) {
  // Far above any count of items, and safe from overflow.
  constexpr int64_t saturated = INT64_C(1) << 50;
  std::size_t at = 0;
  bool negative = false;
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
    negative = token[0] == '-';
    at = 1;
  }
  if (at >= token.length()) return false;
  int64_t n = 0;
  for (; at < token.length(); ++at) {
    const wxUniChar c = token[at];
    if (c < '0' || c > '9') return false;
    // Later digits are still checked but no longer added, so n stays below 10 * 2^50 + 10.
    if (n < saturated) n = n * 10 + (static_cast<int64_t>(c.GetValue()) - '0');
  }
  index = (negative ? -n : n) - 1;
  return true;
}

int32_t in_range(int64_t index, int64_t count) {
  return index >= 0 && index < count ? static_cast<int32_t>(index) : -1;
}

zvr_wptr<zvr_widget> child_of(const zvr_wptr<zvr_widget>& widget, const wxString& token) {
  if (!widget) return {};
  return widget->find_child(token);
}

}  // namespace zvr_address
