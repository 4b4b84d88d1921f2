#pragma once
#include <string>

namespace zvr_test {

// Why this machine cannot run a test in a network namespace of its own with
// multicast routed over loopback (root, unshare, ip); empty when it can.
std::string multicast_namespace_unavailable();
// Runs this test executable again, filtered to `test`, with `variable`=1 in
// a new network namespace where only loopback is up and 224.0.0.0/4 is
// routed through it, so that multicast never leaves the namespace. True
// when that run passed.
bool run_again_in_multicast_namespace(const char* variable, const std::string& test);

}  // namespace zvr_test
