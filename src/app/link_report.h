#pragma once
#include <string>
#include <vector>

// The entries of the program's link tables that nobody filled, as
// "table.entry", table by table.
std::vector<std::string> zvr_unfilled_links();

// Logs them in one record at debug level (component "zvr/links"): once
// per run, at the end of InitGL.
void zvr_log_unfilled_links();
