// Output names from a pattern such as "blocks/a-%04d.png", by the rules of
// swivlet-rotate --edges -o (imaging's OutputPattern), for the cluster's
// manifests: one place holds those rules.
#pragma once
#include <string>

// The name of output number `number`; a ValueFault with the tool's words when
// the pattern is not one, or its names end in no block format.
std::string OutputName(const std::string& pattern, long long number);
