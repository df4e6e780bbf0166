#include "last_row.h"

int LastRowRead(const Rotation& r, int pictureHeight) {
  // Block pixel (N + j, N - i) samples centre + j (c, s) + i (-s, c): no
  // farther than N sqrt(2) from the centre. Two more samples cover the
  // singles' rounding, which moves a position by far less than one.
  const double reach = (static_cast<double>(r.N) + 2.0) * 1.4142136;
  const double lowest = static_cast<double>(pictureHeight) - r.centre.y + reach;
  if (!(lowest == lowest)) return pictureHeight - 1;  // NaN
  if (lowest < 0) return -1;
  return lowest >= pictureHeight ? pictureHeight - 1 : static_cast<int>(lowest);
}
