// The smooth rules' weights along one axis, written once for every path: V is
// double, for one sample, or a vector of doubles (the compiler's vector types,
// whose operators work lane by lane and, since nothing is contracted, round
// each operation as a double does), for several. Keys' cubic kernel with
// a = -0.5, and the bilinear rule's two weights. Every function here is
// static, so a file built for a wider instruction set keeps its own copies.
// Depends on nothing.
#pragma once

// Keys' kernel at a distance t of at most 1.
template <typename V>
static inline V KeysNear(V t) {
  constexpr double a = -0.5;
  return ((a + 2.0) * t - (a + 3.0)) * t * t + 1.0;
}

// Keys' kernel at a distance t between 1 and 2.
template <typename V>
static inline V KeysFar(V t) {
  constexpr double a = -0.5;
  return ((a * t - 5.0 * a) * t + 8.0 * a) * t - 4.0 * a;
}

// The weights of a sample at fraction f past its tap below: the four taps
// at distances 1 + f, f, 1 - f and 2 - f for bicubic, the two at f and 1 - f
// for bilinear.
template <typename V>
static inline void AxisWeights(bool cubic, V f, V* w) {
  if (cubic) {
    w[0] = KeysFar<V>(1.0 + f);
    w[1] = KeysNear<V>(f);
    w[2] = KeysNear<V>(1.0 - f);
    w[3] = KeysFar<V>(2.0 - f);
  } else {
    w[0] = 1.0 - f;
    w[1] = f;
  }
}
