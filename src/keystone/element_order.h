#pragma once
#include <cstddef>
#include <vector>

// The element control panel's drawing-order buttons over the element list
// (first drawn first): the new order as indices into the old list, or the
// old order when nothing changes. Selected elements move as one span.
enum class t_element_order_move { to_top, up, down, to_bottom };  // "++", "+", "-", "--"
std::vector<std::size_t> zvr_element_order(const std::vector<bool>& selected, t_element_order_move move);
