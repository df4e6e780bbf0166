// A single written as a JSON number the way --info writes every coordinate and
// angle: the shortest text that reads back as the same single (10, 153.43494,
// 1e+05), and null for NaN. The tool and the Python module's callers share it,
// so their lines agree character for character. Standard library only.
#pragma once
#include <string>

std::string JsonNumber(float value);
