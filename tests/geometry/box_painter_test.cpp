// A box's painted output: every path and band of rows against the plain
// per-sample formula bit for bit, on random boxes on and off the picture,
// both maps, margins, fills and rules; both maps against a float64 reference
// map solved from the corners (nearest equal wherever the mapped point is not
// within 1e-3 px of a pixel border, the smooth rules within 1 level); and the
// rectangle the box reads, and each row's span of it, holding every inside
// sample's taps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "geometry/block_region.h"
#include "geometry/box.h"
#include "geometry/box_footprint.h"
#include "geometry/box_formats.h"
#include "geometry/box_painter.h"
#include "geometry/box_sample.h"
#include "geometry/smooth_sample.h"
#include "tests/support/smooth_reference.h"

namespace {

struct Picture {
  int W, H;
  std::ptrdiff_t stride;
  std::vector<std::uint32_t> pixels;
  PixelView View() const { return {pixels.data(), W, H, stride}; }
};

// Noise, with the top byte set to show the painter keeps only colour bits.
Picture Noise(int W, int H, int pad, unsigned seed) {
  Picture p{W, H, W + pad, {}};
  std::mt19937 random(seed);
  p.pixels.resize(static_cast<std::size_t>(p.stride) * H);
  for (auto& word : p.pixels) word = random() | 0xFF000000u;
  return p;
}

struct BoxCase {
  BoxCorners corners;
  BoxWarp warp;
  int margin;
};

// Quads, turned rects, edge boxes, boxes mostly off the picture and upright
// ones whose samples fall exactly on the picture's borders, around a W x H
// picture.
std::vector<BoxCase> RandomBoxes(int W, int H, int count, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> onX(-10, W + 10), onY(-10, H + 10), turn(-180, 180);
  std::uniform_real_distribution<double> side(1, 40), jitter(-2.5, 2.5);
  std::uniform_int_distribution<int> margin(0, 4), kind(0, 4), whole(-8, 8);
  std::vector<BoxCase> boxes;
  while (static_cast<int>(boxes.size()) < count) {
    const double cx = onX(random), cy = onY(random);
    BoxCase b{
        RectCorners(cx, cy, side(random), side(random), turn(random), AngleConvention::OpenCv),
        BoxWarp::Affine, margin(random)};
    switch (kind(random)) {
      case 0:  // a quadrilateral: the rect's corners moved a little
        for (BoxPoint& p : b.corners) p = {p.x + jitter(random), p.y + jitter(random)};
        b.warp = BoxWarp::Perspective;
        break;
      case 1:
        b.corners = EdgeDepthCorners(std::round(cx), std::round(cy), std::round(onX(random)),
                                     std::round(onY(random)), std::round(side(random)));
        break;
      case 2:  // far off, partly back on
        b.corners = RectCorners(cx * 3 - W, cy, side(random) * 3, side(random), turn(random),
                                AngleConvention::CcwDegrees);
        break;
      case 3: {  // upright, its samples on whole numbers across the picture's borders
        const double x0 = (whole(random) < 0 ? 0 : W) + whole(random) + 0.5;
        const double y0 = (whole(random) < 0 ? 0 : H) + whole(random) + 0.5;
        const double w = 1 + std::abs(whole(random)), h = 1 + std::abs(whole(random));
        b.corners = {BoxPoint{x0, y0}, BoxPoint{x0 + w, y0}, BoxPoint{x0 + w, y0 + h},
                     BoxPoint{x0, y0 + h}};
        break;
      }
      default: break;
    }
    if (!BoxFault(b.corners, b.warp, b.margin)) boxes.push_back(b);
  }
  return boxes;
}

std::vector<std::uint32_t> Reference(const Picture& picture, const BoxMap& map,
                                     const BlockSampling& sampling) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(map.OutputWidth()) * map.OutputHeight());
  PaintBoxReference(picture.View(), map, sampling, out.data(), map.OutputWidth());
  return out;
}

// Painted in bands of `band` rows, into rows wider than the output.
std::vector<std::uint32_t> Painted(const BoxPainter& painter, int band) {
  const int w = painter.Width(), h = painter.Height(), stride = w + 3;
  std::vector<std::uint32_t> padded(static_cast<std::size_t>(stride) * h, 0xDEADBEEFu);
  for (int top = 0; top < h; top += band) {
    painter.Paint(top, std::min(h - 1, top + band - 1), padded.data() + top * stride, stride);
  }
  std::vector<std::uint32_t> out;
  for (int r = 0; r < h; ++r) {
    out.insert(out.end(), padded.begin() + r * stride, padded.begin() + r * stride + w);
    EXPECT_EQ(padded[r * stride + w], 0xDEADBEEFu) << "wrote past row " << r;
  }
  return out;
}

TEST(BoxPainter, EveryPathAndBandPaintsThePlainFormulasBits) {
  const Picture picture = Noise(97, 61, 5, 7);
  const BlockSampling samplings[] = {
      {Interpolation::Nearest, {}},
      {Interpolation::Nearest, {0x123456, true}},
      {Interpolation::Bilinear, {0x00FF00, false}},
      {Interpolation::Bicubic, {0, true}},
  };
  const BlockPath paths[] = {BlockPath::Scalar, BlockPath::Avx2, BlockPath::Automatic};
  // The box's own size, and sizes that shrink, stretch and squeeze it, with
  // the sub-sample grids antialiasing gives them.
  const BoxOutput outputs[] = {
      {},
      {.rule = BoxSizeRule::Scale, .scale = 0.3, .antialias = true},
      {.rule = BoxSizeRule::Exact, .width = 9, .height = 4, .antialias = true},
      {.rule = BoxSizeRule::Height,
       .height = 3,
       .maxWidth = 5,
       .antialias = true,
       .opencvCorners = true},
      {.rule = BoxSizeRule::Scale, .scale = 2.5, .antialias = true},
  };
  // Long boxes across the picture and off both its sides, wide enough at
  // every size above for several tiles of columns.
  std::vector<BoxCase> boxes = RandomBoxes(picture.W, picture.H, 120, 11);
  boxes.push_back({RectCorners(50, 30, 900, 24, 7, AngleConvention::OpenCv), BoxWarp::Affine, 2});
  boxes.push_back({{BoxPoint{-300, 5}, BoxPoint{420, 40}, BoxPoint{415, 70}, BoxPoint{-310, 30}},
                   BoxWarp::Perspective,
                   0});
  int compared = 0, averaged = 0;
  for (const BoxCase& b : boxes) {
    for (const BoxOutput& output : outputs) {
      if (BoxFault(b.corners, b.warp, b.margin, output)) continue;
      const BoxMap map = BoxMapOf(b.corners, b.warp, b.margin, output);
      averaged += map.samplesX * map.samplesY > 1;
      for (const BlockSampling& sampling : samplings) {
        const std::vector<std::uint32_t> want = Reference(picture, map, sampling);
        for (const BlockPath path : paths) {
          if (!BlockPathAvailable(path)) continue;
          for (const int band : {1, 7, 1000}) {
            const BoxPainter painter(picture.View(), map, sampling, path);
            ASSERT_EQ(Painted(painter, band), want)
                << "path " << static_cast<int>(path) << " band " << band << " box at "
                << b.corners[0].x << ", " << b.corners[0].y << " margin " << b.margin;
            ++compared;
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 0);
  EXPECT_GT(averaged, 100);
}

// The float64 reference: the map solved from its corner conditions as a
// linear system, apart from BoxMapOf's construction.
struct ReferenceMap {
  double m[8] = {};  // x = (m0 u + m1 v + m2) / (m6 u + m7 v + 1), y with m3 .. m5

  BoxPoint At(double u, double v) const {
    const double z = m[6] * u + m[7] * v + 1;
    return {(m[0] * u + m[1] * v + m[2]) / z, (m[3] * u + m[4] * v + m[5]) / z};
  }
};

ReferenceMap Solve(const BoxCorners& p, BoxWarp warp, double W, double H) {
  const double uv[4][2] = {{0, 0}, {W, 0}, {W, H}, {0, H}};
  long double a[8][9] = {};
  int row = 0;
  for (int k = 0; k < 4; ++k) {
    const double u = uv[k][0], v = uv[k][1], x = p[k].x, y = p[k].y;
    if (warp == BoxWarp::Affine && k == 2) continue;
    const long double rx[9] = {u, v, 1, 0, 0, 0, -u * x, -v * x, x};
    const long double ry[9] = {0, 0, 0, u, v, 1, -u * y, -v * y, y};
    std::copy(rx, rx + 9, a[row++]);
    std::copy(ry, ry + 9, a[row++]);
  }
  if (warp == BoxWarp::Affine) {  // no projective terms
    a[6][6] = 1;
    a[7][7] = 1;
  }
  for (int c = 0; c < 8; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 8; ++r) {
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    }
    std::swap(a[c], a[pivot]);
    for (int r = 0; r < 8; ++r) {
      if (r == c) continue;
      const long double f = a[r][c] / a[c][c];
      for (int k = c; k < 9; ++k) a[r][k] -= f * a[c][k];
    }
  }
  ReferenceMap m;
  for (int k = 0; k < 8; ++k) m.m[k] = static_cast<double>(a[k][8] / a[k][k]);
  return m;
}

bool NearABorder(double s) { return std::fabs(s - std::round(s)) < 1e-3; }

TEST(BoxPainter, BothMapsAgreeWithAFloat64Reference) {
  const Picture picture = Noise(83, 71, 0, 3);
  const auto channel = [&](int c) {
    return [&picture, c](int x, int y) {
      return static_cast<double>(picture.pixels[y * picture.stride + x] >> (8 * c) & 0xFFu);
    };
  };
  std::int64_t checked = 0, inside = 0;
  for (const BoxCase& b : RandomBoxes(picture.W, picture.H, 80, 5)) {
    const BoxMap map = BoxMapOf(b.corners, b.warp, b.margin);
    const ReferenceMap ref = Solve(b.corners, b.warp, map.width, map.height);
    for (const Interpolation rule :
         {Interpolation::Nearest, Interpolation::Bilinear, Interpolation::Bicubic}) {
      const std::vector<std::uint32_t> got =
          Reference(picture, map, {rule, {OutsideColour, false}});
      for (int j = 0; j < map.OutputHeight(); ++j) {
        for (int i = 0; i < map.OutputWidth(); ++i) {
          const BoxPoint q = ref.At(i + 0.5 - map.margin, j + 0.5 - map.margin);
          if (NearABorder(q.x) || NearABorder(q.y)) continue;
          const bool in = q.x > 0 && q.x < picture.W && q.y > 0 && q.y < picture.H;
          const std::uint32_t word = got[j * map.OutputWidth() + i];
          ++checked;
          if (!in) {
            ASSERT_EQ(word, OutsideColour) << i << ", " << j;
            continue;
          }
          ++inside;
          if (rule == Interpolation::Nearest) {
            ASSERT_EQ(
                word,
                picture.pixels[static_cast<int>(q.y) * picture.stride + static_cast<int>(q.x)] &
                    kColourBits)
                << i << ", " << j;
            continue;
          }
          for (int c = 0; c < 3; ++c) {
            const double want = reference::Stored(
                reference::SmoothAt(rule, q.x, q.y, picture.W, picture.H, channel(c)), 255);
            ASSERT_NEAR(static_cast<double>(word >> (8 * c) & 0xFFu), want, 1.0)
                << i << ", " << j << " channel " << c;
          }
        }
      }
    }
  }
  EXPECT_GT(inside, checked / 4);
}

TEST(BoxPainter, AntialiasedPixelsAreTheMeanOfTheFloat64Rule) {
  // Shrunk boxes, turned and off the picture in part: each output pixel
  // against the mean of the rule's exact values at its sub-samples' points
  // through the reference map, the fill counting for those off the picture.
  const Picture picture = Noise(83, 71, 0, 13);
  const std::uint32_t fill = 0x2080C0;
  const auto channel = [&](int c) {
    return [&picture, c](int x, int y) {
      return static_cast<double>(picture.pixels[y * picture.stride + x] >> (8 * c) & 0xFFu);
    };
  };
  std::int64_t checked = 0;
  int seed = 0;
  for (const BoxCase& b : RandomBoxes(picture.W, picture.H, 40, 23)) {
    const BoxOutput output{
        .rule = BoxSizeRule::Scale, .scale = ++seed % 2 ? 0.2 : 0.45, .antialias = true};
    if (BoxFault(b.corners, b.warp, b.margin, output)) continue;
    const BoxMap map = BoxMapOf(b.corners, b.warp, b.margin, output);
    const ReferenceMap ref = Solve(b.corners, b.warp, map.width, map.height);
    const int sx = map.samplesX, sy = map.samplesY;
    for (const Interpolation rule : {Interpolation::Bilinear, Interpolation::Bicubic}) {
      const std::vector<std::uint32_t> got = Reference(picture, map, {rule, {fill, false}});
      for (int j = 0; j < map.OutputHeight(); ++j) {
        for (int i = 0; i < map.OutputWidth(); ++i) {
          double sum[3] = {};
          for (int q = 0; q < sy; ++q) {
            for (int p = 0; p < sx; ++p) {
              const BoxPoint at =
                  ref.At(i - map.margin + (p + 0.5) / sx, j - map.margin + (q + 0.5) / sy);
              const bool in = at.x >= 0 && at.x < picture.W && at.y >= 0 && at.y < picture.H;
              for (int c = 0; c < 3; ++c) {
                sum[c] += in ? std::clamp(reference::SmoothAt(rule, at.x, at.y, picture.W,
                                                              picture.H, channel(c)),
                                          0.0, 255.0)
                             : static_cast<double>(fill >> (8 * c) & 0xFFu);
              }
            }
          }
          const std::uint32_t word = got[j * map.OutputWidth() + i];
          for (int c = 0; c < 3; ++c) {
            ASSERT_NEAR(static_cast<double>(word >> (8 * c) & 0xFFu), sum[c] / (sx * sy), 1.0)
                << i << ", " << j << " channel " << c << " of " << sx << " x " << sy;
          }
          checked += sx * sy > 1;
        }
      }
    }
  }
  EXPECT_GT(checked, 1000);
}

TEST(BoxPainter, MarginsExtendTheMapAndCountInside) {
  // An axis-aligned box: with margins, output (i, j) shows picture pixel
  // (x0 + i - M, y0 + j - M), the fill where that is off the picture.
  const Picture picture = Noise(20, 15, 0, 9);
  const BoxCorners box{{{2, 3}, {12, 3}, {12, 9}, {2, 9}}};
  for (const int M : {0, 1, 4}) {
    const BoxMap map = BoxMapOf(box, BoxWarp::Perspective, M);
    ASSERT_EQ(map.OutputWidth(), 10 + 2 * M);
    ASSERT_EQ(map.OutputHeight(), 6 + 2 * M);
    const std::vector<std::uint32_t> got = Reference(picture, map, {});
    std::int64_t inside = 0;
    for (int j = 0; j < map.OutputHeight(); ++j) {
      for (int i = 0; i < map.OutputWidth(); ++i) {
        const int x = 2 + i - M, y = 3 + j - M;
        const bool in = x >= 0 && y >= 0 && x < picture.W && y < picture.H;
        inside += in;
        EXPECT_EQ(got[j * map.OutputWidth() + i],
                  in ? picture.pixels[y * picture.W + x] & kColourBits : OutsideColour)
            << "margin " << M << " at " << i << ", " << j;
      }
    }
    EXPECT_EQ(CountBoxInside(picture.W, picture.H, map), inside) << M;
  }
}

TEST(BoxReadRect, HoldsEveryTapOfEveryInsideSampleAndSoDoTheRowSpans) {
  const int W = 90, H = 70;
  const BoxOutput outputs[] = {{}, {.rule = BoxSizeRule::Scale, .scale = 0.4, .antialias = true}};
  std::vector<RowSpan> spans;
  int narrower = 0;
  for (const BoxCase& b : RandomBoxes(W, H, 150, 17)) {
    for (const BoxOutput& output : outputs) {
      if (BoxFault(b.corners, b.warp, b.margin, output)) continue;
      const BoxMap map = BoxMapOf(b.corners, b.warp, b.margin, output);
      for (const Interpolation rule :
           {Interpolation::Nearest, Interpolation::Bilinear, Interpolation::Bicubic}) {
        const PictureRect rect = BoxReadRect(W, H, map, TapReach(rule));
        BoxRowSpans(W, H, map, TapReach(rule), rect, spans);
        for (const RowSpan& span : spans) narrower += span.x1 - span.x0 < rect.x1 - rect.x0;
        for (int j = 0; j < map.OutputHeight(); ++j) {
          for (int q = 0; q < map.samplesY; ++q) {
            const BoxRowTerms row = BoxRowTermsAt(map, j, BoxSubOffset(q, map.samplesY));
            for (int i = 0; i < map.OutputWidth(); ++i) {
              for (int k = 0; k < map.samplesX; ++k) {
                const SamplePosition p = BoxSampleFrom(
                    map, BoxColumnU(map, i, BoxSubOffset(k, map.samplesX)), row, W, H);
                if (!p.inside) continue;
                ASSERT_FALSE(rect.Empty());
                SmoothTaps taps;
                if (rule == Interpolation::Nearest) {
                  taps.count = 1;
                  taps.column[0] = static_cast<int>(p.sx);
                  taps.row[0] = static_cast<int>(p.sy);
                } else {
                  taps = TapsAt(rule, p.sx, p.sy, W, H);
                }
                for (int t = 0; t < taps.count; ++t) {
                  for (int c = 0; c < taps.count; ++c) {
                    const int x = taps.column[c], y = taps.row[t];
                    ASSERT_TRUE(x >= rect.x0 && x <= rect.x1 && y >= rect.y0 && y <= rect.y1)
                        << "sample " << i << ", " << j;
                    const RowSpan& span = spans[static_cast<std::size_t>(y - rect.y0)];
                    ASSERT_TRUE(x >= span.x0 && x <= span.x1)
                        << "sample " << i << ", " << j << " tap " << x << ", " << y;
                  }
                }
              }
            }
          }
        }
      }
    }
  }
  // The spans follow tilted boxes rather than their bounding rectangles.
  EXPECT_GT(narrower, 1000);
}

}  // namespace
