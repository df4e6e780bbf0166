// One sample of the straightened block: where block position (i, j) lands on
// the picture, with every coordinate stored as a single, and whether it lands
// on the picture. This is the plain formula every painting path must agree with
// bit for bit. Depends on nothing.
#pragma once

// The cosine and sine of the angle, each stored as a single.
struct BlockTurn {
  float c = 0.0f;
  float s = 0.0f;
};

// One sample position, stored as singles: column and top-down row.
struct SamplePosition {
  float sx = 0.0f;
  float sy = 0.0f;
  bool inside = false;
};

inline SamplePosition SampleAt(int i, int j, BlockTurn turn, float centreX, float centreY, int W,
                               int H) {
  SamplePosition p;
  p.sx = static_cast<float>(static_cast<double>(j) * turn.c - static_cast<double>(i) * turn.s +
                            centreX);
  const float syUp = static_cast<float>(static_cast<double>(j) * turn.s +
                                        static_cast<double>(i) * turn.c + centreY);
  p.sy = static_cast<float>(static_cast<double>(H) - syUp);
  // Each stored single against the exact bound; a NaN fails every comparison.
  p.inside = p.sx >= 0.0f && static_cast<double>(p.sx) < W && p.sy >= 0.0f &&
             static_cast<double>(p.sy) < H;
  return p;
}
