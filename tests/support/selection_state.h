// The form unit's selection state for tests: back to the values the program
// loads with, or set to a named edge, as a press or "test" would leave it.
#pragma once
#include "Swivlet0/selection.h"
#include "tests/support/named_edges.h"

// FirstPoint, SecondPoint, ClickPhase and Apex as the program loads them: the
// program's own reset of the picking, and the apex, which that leaves alone.
inline void ResetSelection() {
  ResetPicking();
  Apex = {0.0f, 0.0f};
}

// The edge as two presses would have picked it.
inline void PickEdge(const NamedEdge& edge) {
  FirstPoint = edge.first;
  SecondPoint = edge.second;
}
