// The edges of a batch: text of lines "X1 Y1 X2 Y2", the same presses as on
// the command line (column, row from the top), separated by spaces or tabs.
// Blank lines are skipped, and so is everything from a '#' to the line's end.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct Edge {
  int line = 0;  // counted from 1, for messages
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// Every fault is found before any edge is used: a throw of EdgeListError names
// the first faulty line (0 when the text as a whole is at fault).
std::vector<Edge> ParseEdgeList(std::string_view text);

struct EdgeListError {
  int line;
  std::string message;
};

// A list line's fields: the runs of text between spaces and tabs.
std::vector<std::string_view> ListFields(std::string_view line);

// One whole number as the command line and edge lists take it. Throws
// EdgeListError (line 0) saying why the text is not one.
int ParsePress(std::string_view text);
