/*
 * Turns the selection flags and a move into a permutation of the old indices. The two end moves
 * split the indices into selected and others and join them again, while the one-step moves rotate
 * the span from the first to the last selected element past its neighbour.
 */
#include "keystone/element_order.h"

#include <algorithm>
#include <numeric>

std::vector<std::size_t> zvr_element_order(const std::vector<bool>& selected, t_element_order_move move) {
  const std::size_t n = selected.size();
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  const auto first_it = std::find(selected.begin(), selected.end(), true);
  if (n < 2 || first_it == selected.end()) return order;
  const std::size_t first = static_cast<std::size_t>(first_it - selected.begin());
  const std::size_t last = n - 1 - static_cast<std::size_t>(std::find(selected.rbegin(), selected.rend(), true) - selected.rbegin());
  std::vector<std::size_t> chosen, others;
  for (std::size_t i = 0; i < n; ++i) (selected[i] ? chosen : others).push_back(i);
  switch (move) {
    // Gaps close here: {1, 0, 1} moved to the top gives {1, 0, 2}, both groups keeping their own
    // order.
    case t_element_order_move::to_top:
      others.insert(others.end(), chosen.begin(), chosen.end());
      return others;
    case t_element_order_move::to_bottom:
      chosen.insert(chosen.end(), others.begin(), others.end());
      return chosen;
    // For {0, 1, 1, 0, 0} the span is 1 to 2: up gives {0, 3, 1, 2, 4}, down {1, 2, 0, 3, 4}.
    // Unselected elements inside the span travel with it.
    case t_element_order_move::up:
      // The element just after the span moves to its front.
      if (last + 1 < n) std::rotate(order.begin() + static_cast<std::ptrdiff_t>(first),
                                    order.begin() + static_cast<std::ptrdiff_t>(last + 1),
                                    order.begin() + static_cast<std::ptrdiff_t>(last + 2));
      return order;
    case t_element_order_move::down:
      // The element just before the span moves behind it.
      if (first > 0) std::rotate(order.begin() + static_cast<std::ptrdiff_t>(first - 1),
                                 order.begin() + static_cast<std::ptrdiff_t>(first),
                                 order.begin() + static_cast<std::ptrdiff_t>(last + 1));
      return order;
  }
  return order;
}
