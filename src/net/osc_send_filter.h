#pragma once
#include <string>

// Whether an OSC address passes a send filter: lines of "sign,pattern"
// (further fields ignored, nothing trimmed, '*' removed from the pattern);
// "+" lines include, "-" lines exclude, by case-sensitive substring. The
// address passes when no include line exists or one matches, and no exclude
// line matches. An empty filter passes everything.
bool osc_send_filter_passes(const std::string& filter, const std::string& address);
