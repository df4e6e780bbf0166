/*
 * Paints a box's straightened output by sending output pixels through the box's map and reading
 * the picture there. The constructor gathers picture, map and fill into one job and decides once
 * whether the AVX2 routines may be used. Paint then takes one of three routes: single samples row
 * by row, nearest sub-samples a sub-column at a time, or the remaining sub-samples in tiles of
 * columns. Samples the vector routines leave over go through SampleWord, which PaintBoxReference
 * also uses, so the routes have one formula to agree with.
 */
#include "box_painter.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "block_region.h"
#include "box_sample.h"
#include "colour.h"
#include "smooth_sample.h"

namespace {

// Takes over the pixel pointer, not the pixels, so the picture's memory must outlive the job.
BoxJob JobOf(const RegionView& picture, const BoxMap& map, const BlockSampling& sampling) {
  BoxJob job;
  job.pixels = picture.pixels;
  job.stride = picture.stride;
  job.x0 = picture.rect.x0;
  job.y0 = picture.rect.y0;
  // The rectangle's bounds are inclusive: x0 = 10 and x1 = 19 hold 10 columns.
  job.heldColumns = picture.rect.x1 - picture.rect.x0 + 1;
  job.heldRows = picture.rect.y1 - picture.rect.y0 + 1;
  job.W = picture.width;
  job.H = picture.height;
  job.a = map.a, job.b = map.b, job.c = map.c;
  job.d = map.d, job.e = map.e, job.f = map.f;
  job.g = map.g, job.h = map.h;
  job.margin = map.margin;
  job.perspective = map.perspective;
  const FillWords words = WordsOfFill(sampling.fill);
  job.fixedBits = words.fixedBits;
  job.outside = words.outside;
  return job;
}

// Asked at run time, because the vector file is built for a wider instruction set than the
// processor may have. On other architectures false also matches the vector calls, which are left
// out of the build there.
bool HasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

// The vector routine compares against W and H as singles and indexes the
// held pixels with 32-bit offsets.
bool VectorsCanIndex(const BoxJob& job) {
  // A single holds whole numbers exactly up to 2^24; beyond that W or H could round and move the
  // edge test.
  constexpr long long exactInSingle = 1LL << 24;
  // The index of the last held pixel, formed in 64 bits: 50 rows of 200 columns at stride 1000 end
  // at 49 * 1000 + 199 = 49199. It is the largest index only while the stride is not negative,
  // hence that test below.
  const long long lastIndex = (job.heldRows - 1LL) * job.stride + job.heldColumns - 1LL;
  return job.W <= exactInSingle && job.H <= exactInSingle && job.stride >= 0 &&
         lastIndex <= std::numeric_limits<std::int32_t>::max();
}

// The word of one sample.
std::uint32_t SampleWord(const BoxJob& job, Interpolation rule, const SamplePosition& p) {
  // Must come first: an outside position may be a NaN or far off the picture, which can be neither
  // converted to int nor used as an index.
  if (!p.inside) return job.outside;
  if (rule == Interpolation::Nearest) {
    // Inside coordinates are at least 0, so truncation picks the pixel containing the sample: sx =
    // 7.9 reads column 7, which is held column 2 when x0 is 5.
    const std::ptrdiff_t at =
        (static_cast<std::ptrdiff_t>(static_cast<int>(p.sy)) - job.y0) * job.stride +
        (static_cast<int>(p.sx) - job.x0);
    return (job.pixels[at] & kColourBits) | job.fixedBits;
  }
  return SmoothColour(rule, p.sx, p.sy, job.pixels, job.stride, job.x0, job.y0, job.W, job.H) |
         job.fixedBits;
}

}  // namespace

// The edge block's job for the same picture and fill: its smooth routine
// takes the samples' stored positions from here.
BlockJob SmoothJobOf(const BoxJob& box, Interpolation rule) {
  BlockJob job;
  job.pixels = box.pixels;
  job.stride = box.stride;
  job.x0 = box.x0;
  job.y0 = box.y0;
  job.heldColumns = box.heldColumns;
  job.heldRows = box.heldRows;
  job.W = box.W;
  job.H = box.H;
  job.fixedBits = box.fixedBits;
  job.outside = box.outside;
  job.interpolation = rule;
  return job;
}

// A picture held only in part must hold every pixel the box reads.
static const RegionView& Checked(const RegionView& picture, const BoxMap& map, Interpolation rule) {
  // Runs while the constructor initialises job_, so a picture lacking needed pixels is refused
  // before anything is painted. A whole picture needs no footprint worked out.
  if (!picture.HoldsWhole()) {
    RequireHeld(picture, BoxReadRect(picture.width, picture.height, map, TapReach(rule)));
  }
  return picture;
}

// Members are initialised in the header's order, and job_ must stay ahead of both flags and
// smoothJob_, which read it. rule_ comes after job_, so the check before it takes the rule from
// sampling instead. At most one flag is set, since one needs Nearest and the other any other rule.
BoxPainter::BoxPainter(const RegionView& picture, const BoxMap& map, const BlockSampling& sampling,
                       BlockPath path)
    : map_(map),
      job_(JobOf(Checked(picture, map, sampling.interpolation), map, sampling)),
      rule_(sampling.interpolation),
      vectors_(path != BlockPath::Scalar && HasAvx2() && VectorsCanIndex(job_) &&
               rule_ == Interpolation::Nearest),
      smoothJob_(SmoothJobOf(job_, rule_)),
      smoothVectors_(path != BlockPath::Scalar && HasAvx2() && VectorsCanIndex(job_) &&
                     rule_ != Interpolation::Nearest) {}

// Whichever routine starts the row, i counts the words already written and the plain loop at the
// end carries on from there. With 10 columns the nearest routine paints 8 and leaves 2.
void BoxPainter::PaintSamples(const BoxRowTerms& terms, double offset, std::uint32_t* row) const {
  const int width = map_.OutputWidth();
  int i = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (vectors_) i = PaintBoxSpanAvx2(job_, terms.x, terms.y, terms.z, offset, 0, width - 1, row);
  // Smooth: the stored positions a chunk at a time, their taps and sums
  // four at a time.
  constexpr int kChunk = 256;
  while (smoothVectors_ && width - i >= 4) {
    double u[kChunk];
    float sx[kChunk], sy[kChunk];
    std::uint32_t inside[kChunk];
    // Whole groups of four only: a width of 1003 is offered as 256, 256, 256 and 232 when each
    // chunk is painted in full, leaving 3 for the plain loop.
    const int count = std::min(kChunk, (width - i) / 4 * 4);
    for (int k = 0; k < count; ++k) u[k] = BoxColumnU(map_, i + k, offset);
    const int placed =
        PlaceBoxSamplesAvx2(job_, u, terms.x, terms.y, terms.z, count, sx, sy, inside);
    for (int k = placed; k < count; ++k) {
      const SamplePosition p = BoxSampleFrom(map_, u[k], terms, job_.W, job_.H);
      sx[k] = p.sx, sy[k] = p.sy, inside[k] = p.inside ? ~0u : 0u;
    }
    // Advances by what was reported painted, not by count, so samples left over are taken up again
    // by the next pass or the plain loop.
    i += PaintPlacedSmoothAvx2(smoothJob_, sx, sy, inside, count, row + i);
  }
#endif
  for (; i < width; ++i) {
    row[i] = SampleWord(job_, rule_,
                        BoxSampleFrom(map_, BoxColumnU(map_, i, offset), terms, job_.W, job_.H));
  }
}

// Scratch buffers are local and members are only read, so concurrent calls need only write to
// separate rows of the output.
void BoxPainter::Paint(int firstRow, int lastRow, std::uint32_t* out, std::ptrdiff_t stride) const {
  const int width = map_.OutputWidth();
  const int sx = map_.samplesX, sy = map_.samplesY;
  // The mean of one word is that word, so no sums are needed.
  if (sx * sy == 1) {
    // The row's terms once, as box_sample.h allows.
    for (int j = firstRow; j <= lastRow; ++j) {
      PaintSamples(BoxRowTermsAt(map_, j), 0.5, out + (j - firstRow) * stride);
    }
    return;
  }
  const auto n = static_cast<std::uint32_t>(sx * sy);
  // Room for the 16 sub-columns that BoxAntialiasSamples gives at most; a larger samplesX would
  // overrun it. Four sub-columns sit at 0.125, 0.375, 0.625 and 0.875.
  double offsets[16];
  for (int p = 0; p < sx; ++p) offsets[p] = BoxSubOffset(p, sx);
  if (vectors_) {
    // Nearest samples a pixel apart read few pixels each: a row at a time
    // for each sub-column, by the span routine.
    std::vector<BoxWordSum> sums(static_cast<std::size_t>(width));
    std::vector<std::uint32_t> rowWords(static_cast<std::size_t>(width));
    for (int j = firstRow; j <= lastRow; ++j) {
      std::fill(sums.begin(), sums.end(), BoxWordSum{});
      for (int q = 0; q < sy; ++q) {
        const BoxRowTerms terms = BoxRowTermsAt(map_, j, BoxSubOffset(q, sy));
        for (int p = 0; p < sx; ++p) {
          PaintSamples(terms, offsets[p], rowWords.data());
          for (int i = 0; i < width; ++i) sums[i].Add(rowWords[i]);
        }
      }
      std::uint32_t* const row = out + (j - firstRow) * stride;
      // Halves round up in each byte: 10, 10, 11 and 11 sum to 42, and (42 + 2) / 4 gives 11.
      for (int i = 0; i < width; ++i) row[i] = sums[i].Mean(n);
    }
    return;
  }
  // The rest a tile of columns at a time, down every row before the next
  // tile, so that the picture under a tile stays in the caches while its
  // rows are painted. A tile's sub-samples, the sx of each pixel side by
  // side, sit at the same u in every row: they are formed once, then placed
  // and painted a sub-row at a time, each sample the plain formula's, and
  // the sums are its integers.
  constexpr int kChunk = 256;
  // Keeps columns * sx within the chunk's arrays: sx = 3 gives 84 columns and 252 samples, sx = 16
  // gives 16 and 256. A full tile's count is thus a multiple of four, so only a last, narrower
  // tile can leave samples to place singly.
  const int tile = kChunk / sx / 4 * 4;  // sx <= 16: at least 16 columns
  for (int c0 = 0; c0 < width; c0 += tile) {
    const int columns = std::min(tile, width - c0);
    const int count = columns * sx;
    double u[kChunk];
    for (int i = 0; i < columns; ++i) {
      for (int p = 0; p < sx; ++p) u[i * sx + p] = BoxColumnU(map_, c0 + i, offsets[p]);
    }
    for (int j = firstRow; j <= lastRow; ++j) {
      BoxWordSum sums[kChunk];
      std::fill(sums, sums + columns, BoxWordSum{});
      for (int q = 0; q < sy; ++q) {
        const BoxRowTerms terms = BoxRowTermsAt(map_, j, BoxSubOffset(q, sy));
        float px[kChunk], py[kChunk];
        std::uint32_t inside[kChunk], words[kChunk];
        // Both stay 0 without the smooth vectors, and the plain loops then do the whole sub-row.
        int placed = 0, painted = 0;
#if defined(__x86_64__) || defined(__i386__)
        if (smoothVectors_) {
          placed = PlaceBoxSamplesAvx2(job_, u, terms.x, terms.y, terms.z, count, px, py, inside);
        }
#endif
        // The tail must be placed before painting starts, because the paint routine is handed all
        // count positions. Inside is stored as all ones or 0, as the vector comparison leaves it.
        for (int k = placed; k < count; ++k) {
          const SamplePosition p = BoxSampleFrom(map_, u[k], terms, job_.W, job_.H);
          px[k] = p.sx, py[k] = p.sy, inside[k] = p.inside ? ~0u : 0u;
        }
#if defined(__x86_64__) || defined(__i386__)
        if (smoothVectors_) {
          painted = PaintPlacedSmoothAvx2(smoothJob_, px, py, inside, count, words);
        }
#endif
        for (int k = painted; k < count; ++k) {
          words[k] = SampleWord(job_, rule_, SamplePosition{px[k], py[k], inside[k] != 0});
        }
        for (int i = 0; i < columns; ++i) {
          // Reads back the layout u was filled in: pixel i owns words i * sx to i * sx + sx - 1.
          for (int p = 0; p < sx; ++p) sums[i].Add(words[i * sx + p]);
        }
      }
      std::uint32_t* const row = out + (j - firstRow) * stride + c0;
      for (int i = 0; i < columns; ++i) row[i] = sums[i].Mean(n);
    }
  }
}

// Builds its job without the constructor's check, so the caller must see that the needed pixels
// are held.
void PaintBoxReference(const RegionView& picture, const BoxMap& map, const BlockSampling& sampling,
                       std::uint32_t* out, std::ptrdiff_t stride) {
  const BoxJob job = JobOf(picture, map, sampling);
  const int sx = map.samplesX, sy = map.samplesY;
  for (int j = 0; j < map.OutputHeight(); ++j) {
    for (int i = 0; i < map.OutputWidth(); ++i) {
      BoxWordSum sum;
      for (int q = 0; q < sy; ++q) {
        for (int p = 0; p < sx; ++p) {
          const BoxRowTerms row = BoxRowTermsAt(map, j, BoxSubOffset(q, sy));
          sum.Add(SampleWord(job, sampling.interpolation,
                             BoxSampleFrom(map, BoxColumnU(map, i, BoxSubOffset(p, sx)), row,
                                           picture.width, picture.height)));
        }
      }
      out[j * stride + i] = sum.Mean(static_cast<std::uint32_t>(sx * sy));
    }
  }
}

// Counts centre samples only, whatever the map's sub-sample counts, and reads no pixels.
std::int64_t CountBoxInside(int W, int H, const BoxMap& map) {
  std::int64_t inside = 0;
  for (int j = 0; j < map.OutputHeight(); ++j) {
    const BoxRowTerms terms = BoxRowTermsAt(map, j);
    for (int i = 0; i < map.OutputWidth(); ++i) {
      inside += BoxSampleFrom(map, BoxColumnU(map, i), terms, W, H).inside;
    }
  }
  return inside;
}

void DrawBoxBlock(Surface& surface, SampledPicture& image, const BoxMap& map,
                  const BlockSampling& sampling) {
  PixelView picture = image.BitmapSurface().View();
  // Declared out here because the painter keeps a pointer into it when the bitmap gives no view of
  // the image's full size.
  std::vector<std::uint32_t> copy;
  if (!picture || picture.width != image.Width() || picture.height != image.Height()) {
    const int W = image.Width(), H = image.Height();
    copy.resize(static_cast<std::size_t>(W) * H);
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x)
        copy[static_cast<std::size_t>(y) * W + x] = image.BitmapSurface().Pixel(x, y);
    }
    picture = PixelView{copy.data(), W, H, W};
  }
  const BoxPainter painter(picture, map, sampling);
  const int width = std::min(painter.Width(), surface.Width());
  const int rows = std::min(painter.Height(), surface.Height());
  // As wide as the output even when the surface is narrower, since Paint writes every column; only
  // the visible part is handed on.
  std::vector<std::uint32_t> row(static_cast<std::size_t>(painter.Width()));
  for (int j = 0; j < rows && width > 0; ++j) {
    painter.Paint(j, j, row.data(), painter.Width());
    surface.WriteRow(0, j, row.data(), width);
  }
}
