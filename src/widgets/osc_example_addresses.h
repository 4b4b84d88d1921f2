#pragma once
#include <cstddef>

// Example widget addresses offered as ready-made choices where the user
// types a widget address (the IO and windows settings dialogs), grouped by
// area with "--------" entries between the groups. The dialogs show them in
// this order, unfiltered, the repeated effect group included. Nothing checks
// them: each one is resolved like any other address when it is used.
// Constant from before main until the end of the program.
constexpr std::size_t osc_address_example_count = 151;
extern const wchar_t* const osc_address_examples[osc_address_example_count];

// The text of the entries between groups.
inline constexpr const wchar_t* osc_address_example_separator = L"--------";
