#include "box.h"

#include <cmath>

#include "rotation.h"

namespace {

double Cross(BoxPoint o, BoxPoint a, BoxPoint b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Whether segments pq and rs cross at a point inside both.
bool Cross(BoxPoint p, BoxPoint q, BoxPoint r, BoxPoint s) {
  const double a = Cross(p, q, r), b = Cross(p, q, s);
  const double c = Cross(r, s, p), d = Cross(r, s, q);
  return ((a > 0 && b < 0) || (a < 0 && b > 0)) && ((c > 0 && d < 0) || (c < 0 && d > 0));
}

std::int64_t RoundedSide(BoxPoint p, BoxPoint q, BoxPoint r, BoxPoint s) {
  const double one = std::sqrt((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y));
  const double other = std::sqrt((s.x - r.x) * (s.x - r.x) + (s.y - r.y) * (s.y - r.y));
  const double longer = std::fmax(one, other);
  // std::round takes halves away from zero; beyond 2^62 nothing is cut anyway.
  if (!(longer < 0x1p62)) return INT64_MAX;
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::round(longer)));
}

// Twice the signed area, positive when the corners go clockwise on the
// picture (y down).
double TwiceArea(const BoxCorners& p) {
  double sum = 0;
  for (int k = 0; k < 4; ++k) {
    const BoxPoint a = p[k], b = p[(k + 1) % 4];
    sum += a.x * b.y - b.x * a.y;
  }
  return sum;
}

}  // namespace

BoxSize BoxSizeOf(const BoxCorners& p) {
  return {RoundedSide(p[0], p[1], p[3], p[2]), RoundedSide(p[0], p[3], p[1], p[2])};
}

std::optional<std::string> BoxFault(const BoxCorners& p, BoxWarp warp, int margin) {
  for (const BoxPoint& corner : p) {
    if (!std::isfinite(corner.x) || !std::isfinite(corner.y)) {
      return "a corner is not a finite number";
    }
  }
  if (Cross(p[0], p[1], p[2], p[3]) || Cross(p[1], p[2], p[3], p[0])) {
    return "its sides cross";
  }
  // The affine map's parallelogram is p0, p1 and p3's.
  const double area = warp == BoxWarp::Affine ? Cross(p[0], p[1], p[3]) : TwiceArea(p);
  if (area == 0) return "it has zero area";
  if (area < 0) return "its corners are out of order (clockwise from the top-left)";
  const BoxSize size = BoxSizeOf(p);
  const std::int64_t w = size.width, h = size.height;
  const std::int64_t outW = w > kMaxBlockSamples ? INT64_MAX : w + 2LL * margin;
  const std::int64_t outH = h > kMaxBlockSamples ? INT64_MAX : h + 2LL * margin;
  if (outW > kMaxBlockSamples / outH) {
    const auto shown = [](std::int64_t n) {
      return n == INT64_MAX ? std::string("too many") : std::to_string(n);
    };
    return "box of " + shown(outW) + " x " + shown(outH) + " samples is over the limit of " +
           std::to_string(kMaxBlockSamples / 1'000'000) + " megasamples";
  }
  if (warp == BoxWarp::Perspective) {
    const BoxMap map = BoxMapOf(p, warp, margin);
    // The denominator is affine in (u, v): positive at the output's four
    // corners, it is positive all over the output.
    for (const double u : {-double(margin), double(map.width + margin)}) {
      for (const double v : {-double(margin), double(map.height + margin)}) {
        if (!(map.g * u + (map.h * v + 1) > 0)) {
          return "its perspective map's horizon crosses the output";
        }
      }
    }
  }
  return std::nullopt;
}

BoxMap BoxMapOf(const BoxCorners& p, BoxWarp warp, int margin) {
  const BoxSize size = BoxSizeOf(p);
  BoxMap map;
  map.width = static_cast<int>(size.width);
  map.height = static_cast<int>(size.height);
  map.margin = margin;
  const double W = map.width, H = map.height;
  // First over the unit square (s, t) = (u / W, v / H), then scaled.
  double a = p[1].x - p[0].x, b = p[3].x - p[0].x;
  double d = p[1].y - p[0].y, e = p[3].y - p[0].y;
  double g = 0, h = 0;
  const double dx3 = p[0].x - p[1].x + p[2].x - p[3].x;
  const double dy3 = p[0].y - p[1].y + p[2].y - p[3].y;
  if (warp == BoxWarp::Perspective && (dx3 != 0 || dy3 != 0)) {
    // The square onto the quadrilateral (Heckbert's construction): the
    // projective terms from the sides meeting at p2.
    const double dx1 = p[1].x - p[2].x, dx2 = p[3].x - p[2].x;
    const double dy1 = p[1].y - p[2].y, dy2 = p[3].y - p[2].y;
    const double den = dx1 * dy2 - dx2 * dy1;
    g = (dx3 * dy2 - dx2 * dy3) / den;
    h = (dx1 * dy3 - dx3 * dy1) / den;
    a = p[1].x - p[0].x + g * p[1].x;
    b = p[3].x - p[0].x + h * p[3].x;
    d = p[1].y - p[0].y + g * p[1].y;
    e = p[3].y - p[0].y + h * p[3].y;
    map.perspective = true;
  }
  map.a = a / W;
  map.b = b / H;
  map.c = p[0].x;
  map.d = d / W;
  map.e = e / H;
  map.f = p[0].y;
  map.g = g / W;
  map.h = h / H;
  return map;
}

std::array<double, 9> OutputToPicture(const BoxMap& m) {
  // The box's map after the shift (u, v) = (x - margin, y - margin).
  const double M = m.margin;
  return {m.a, m.b, m.c - M * (m.a + m.b),  //
          m.d, m.e, m.f - M * (m.d + m.e),  //
          m.g, m.h, 1 - M * (m.g + m.h)};
}
