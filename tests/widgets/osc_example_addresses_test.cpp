// The example addresses the settings dialogs offer.
#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "widgets/osc_example_addresses.h"

namespace {

// Copies the table so the tests can search and compare by value. The expectation on a null entry
// doesn't stop the loop, so an empty string takes its place: building a wstring from null is
// undefined, and skipping the entry would shift all later positions.
std::vector<std::wstring> entries() {
  std::vector<std::wstring> list;
  for (std::size_t i = 0; i < osc_address_example_count; ++i) {
    EXPECT_NE(osc_address_examples[i], nullptr) << "entry " << i;
    list.emplace_back(osc_address_examples[i] ? osc_address_examples[i] : L"");
  }
  return list;
}

TEST(OscExampleAddresses, HoldsTheGroupsInOrderWithTheirSeparators) {
  const std::vector<std::wstring> list = entries();
  // Fatal, because front() and back() need a non-empty list.
  ASSERT_EQ(list.size(), 151u);
  EXPECT_EQ(list.front(), L"/zvr/keystone_io_animator");
  EXPECT_EQ(list.back(), L"/zvr/keystone/element/active/pivot/col/1/row/1/yposition");

  std::set<std::wstring> distinct;
  std::vector<std::size_t> separators;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == osc_address_example_separator) {
      separators.push_back(i);
      continue;
    }
    distinct.insert(list[i]);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(list[i].rfind(L"/zvr/", 0), 0u) << "entry " << i << " is an address";
  }
  EXPECT_EQ(std::wstring(osc_address_example_separator), L"--------");
  // Where the separators stand; the last group ends the list without one.
  EXPECT_EQ(separators,
            (std::vector<std::size_t>{6, 13, 24, 37, 42, 55, 58, 96, 106, 116, 130, 141}));
  // 151 entries less 12 separators leave 139 addresses; 130 distinct ones mean nine repeats, as
  // many as the group checked in the next test has.
  EXPECT_EQ(distinct.size(), 130u);
}

TEST(OscExampleAddresses, TheActiveLayersEffectGroupStandsTwice) {
  const std::vector<std::wstring> list = entries();
  ASSERT_EQ(list.size(), 151u);
  const std::wstring first = L"/zvr/track/active/layer/active/clip/effect/1/param/1";
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == first) at.push_back(i);
  // Must hold before at[0] and at[1] are read.
  ASSERT_EQ(at.size(), 2u);
  for (std::size_t k = 0; k < 9; ++k) EXPECT_EQ(list[at[0] + k], list[at[1] + k]) << "entry " << k << " of the group";
  EXPECT_EQ(list[at[0] + 8], L"/zvr/track/active/layer/active/clip/effect/1/color/1/value");
  // The two copies differ in what follows: a separator after the first, further addresses of the
  // same group after the second.
  EXPECT_EQ(list[at[0] + 9], osc_address_example_separator);
  EXPECT_EQ(list[at[1] + 9], L"/zvr/track/1/layer/1/clip/effect/3/param/2");
}

}  // namespace
