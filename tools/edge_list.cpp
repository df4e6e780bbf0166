#include "edge_list.h"

#include <charconv>
#include <limits>

#include "imaging/shown_name.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

// The fields are views into the line's text, which must outlive them. A run of blanks makes no
// empty field, and a carriage return counts as blank, so lines ending in CR LF read the same.
std::vector<std::string_view> ListFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t k = 0;
  while (k < line.size()) {
    while (k < line.size() && IsBlank(line[k])) ++k;
    const std::size_t start = k;
    while (k < line.size() && !IsBlank(line[k])) ++k;
    if (k > start) fields.push_back(line.substr(start, k - start));
  }
  return fields;
}

// The whole text must be the number: "1.0" is refused, and so is "+5", which BoxNumber would take.
int ParsePress(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  auto quoted = [text] {
    std::string shown(1, '\'');
    shown += ShownName(text);
    return shown += '\'';
  };
  // Only a text that is all number is called out of range: 99999999999 is, while 99999999999x
  // falls through to the next message.
  if (ec == std::errc::result_out_of_range && ptr == end) {
    throw EdgeListError{0, quoted() + " is out of range (presses are whole numbers from " +
                               std::to_string(std::numeric_limits<int>::min()) + " to " +
                               std::to_string(std::numeric_limits<int>::max()) + ")"};
  }
  if (ec != std::errc() || ptr != end || text.empty()) {
    throw EdgeListError{0, quoted() + " is not a whole number"};
  }
  return value;
}

std::vector<Edge> ParseEdgeList(std::string_view text) {
  std::vector<Edge> edges;
  int number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    line = line.substr(0, line.find('#'));

    const std::vector<std::string_view> fields = ListFields(line);
    if (fields.empty()) continue;
    if (fields.size() != 4) {
      throw EdgeListError{
          number, "expected four whole numbers X1 Y1 X2 Y2, got " + std::to_string(fields.size())};
    }
    Edge edge{.line = number};
    int* targets[] = {&edge.X1, &edge.Y1, &edge.X2, &edge.Y2};
    for (int n = 0; n < 4; ++n) {
      try {
        *targets[n] = ParsePress(fields[n]);
      } catch (EdgeListError& e) {
        e.line = number;
        throw;
      }
    }
    edges.push_back(edge);
  }
  if (edges.empty()) throw EdgeListError{0, "no edge in the list"};
  return edges;
}
