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

double Length(BoxPoint p, BoxPoint q) {
  return std::sqrt((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y));
}

// The longer of two opposite sides, rounded (std::round takes halves away
// from zero) or, for OpenCV's corners, truncated as int() does; at least 1.
std::int64_t RoundedSide(BoxPoint p, BoxPoint q, BoxPoint r, BoxPoint s, bool truncated) {
  const double longer = std::fmax(Length(p, q), Length(r, s));
  // Beyond 2^62 nothing is cut anyway.
  if (!(longer < 0x1p62)) return INT64_MAX;
  const double whole = truncated ? std::trunc(longer) : std::round(longer);
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(whole));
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

// The picture length one output pixel covers along u and v, the largest at
// the box's four corners: for the affine map the sides p0 p1 and p0 p3 over
// the output's size, for the perspective map the lengths of the map's
// derivatives there.
std::array<double, 2> Stretch(const BoxCorners& p, BoxWarp warp, const BoxMap& m) {
  if (warp == BoxWarp::Affine) return {Length(p[0], p[1]) / m.width, Length(p[0], p[3]) / m.height};
  std::array<double, 2> most = {0, 0};
  for (const double u : {0.0, double(m.width)}) {
    for (const double v : {0.0, double(m.height)}) {
      const double x = m.a * u + m.b * v + m.c, y = m.d * u + m.e * v + m.f;
      const double z = m.g * u + m.h * v + 1;
      // d(x / z) = (dx z - x dz) / z^2
      const double ux = (m.a * z - x * m.g) / (z * z), uy = (m.d * z - y * m.g) / (z * z);
      const double vx = (m.b * z - x * m.h) / (z * z), vy = (m.e * z - y * m.h) / (z * z);
      most[0] = std::fmax(most[0], std::sqrt(ux * ux + uy * uy));
      most[1] = std::fmax(most[1], std::sqrt(vx * vx + vy * vy));
    }
  }
  return most;
}

// OpenCV's map for the same corners: its output pixel (i, j) at (i, j) and
// its picture's pixel centres at whole numbers, so ours is theirs between
// shifts of half a pixel: x = M (u - 1/2, v - 1/2) + 1/2.
void ShiftHalfAPixel(BoxMap& m) {
  const double c = m.c - 0.5 * (m.a + m.b), f = m.f - 0.5 * (m.d + m.e);
  const double k = 1 - 0.5 * (m.g + m.h);
  const double row0[3] = {m.a + 0.5 * m.g, m.b + 0.5 * m.h, c + 0.5 * k};
  const double row1[3] = {m.d + 0.5 * m.g, m.e + 0.5 * m.h, f + 0.5 * k};
  m.a = row0[0] / k, m.b = row0[1] / k, m.c = row0[2] / k;
  m.d = row1[0] / k, m.e = row1[1] / k, m.f = row1[2] / k;
  m.g /= k, m.h /= k;
}

}  // namespace

BoxSize BoxSizeOf(const BoxCorners& p, const BoxOutput& output) {
  const bool cv = output.opencvCorners;
  return SizedOutput(
      {RoundedSide(p[0], p[1], p[3], p[2], cv), RoundedSide(p[0], p[3], p[1], p[2], cv)}, output);
}

std::optional<std::string> BoxFault(const BoxCorners& p, BoxWarp warp, int margin,
                                    const BoxOutput& output) {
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
  const BoxSize size = BoxSizeOf(p, output);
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
    const BoxMap map = BoxMapOf(p, warp, margin, output);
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

BoxMap BoxMapOf(const BoxCorners& p, BoxWarp warp, int margin, const BoxOutput& output) {
  const BoxSize size = BoxSizeOf(p, output);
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
  if (output.opencvCorners) ShiftHalfAPixel(map);
  if (output.antialias) {
    const std::array<double, 2> stretch = Stretch(p, warp, map);
    map.samplesX = BoxAntialiasSamples(stretch[0]);
    map.samplesY = BoxAntialiasSamples(stretch[1]);
  }
  return map;
}

std::array<double, 9> OutputToPicture(const BoxMap& m) {
  // The box's map after the shift (u, v) = (x - margin, y - margin).
  const double M = m.margin;
  return {m.a, m.b, m.c - M * (m.a + m.b),  //
          m.d, m.e, m.f - M * (m.d + m.e),  //
          m.g, m.h, 1 - M * (m.g + m.h)};
}
