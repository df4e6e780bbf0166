// A file name or argument as swivlet-rotate shows it in a message: unchanged
// when it holds no control character; otherwise with each control character
// written as an escape (\n, \r, \t or \xHH) and each backslash doubled, so
// that the message stays on one line and reads back unambiguously.
#pragma once
#include <string>
#include <string_view>

std::string ShownName(std::string_view name);
