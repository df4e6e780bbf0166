// The command line of swivlet-rotate, in GNU manners: long options take their
// value as --name=VALUE or --name VALUE, -o as -o VALUE or -oVALUE, "--" ends
// the options (so negative presses need no care), and every option may be
// given once. One edge comes as four presses (with --depth, a box on it),
// one box as --quad's or --rect's numbers; many edges come from --edges.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "box_list.h"
#include "box_request.h"
#include "geometry/block_sampling.h"
#include "imaging/read/picture_file.h"
#include "imaging/read/slide_levels.h"
#include "imaging/write/block_file.h"
#include "imaging/write/output_pattern.h"
#include "usage_error.h"

struct RotateOptions {
  bool help = false;
  bool version = false;
  std::optional<std::string> picture;  // "-": standard input
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;  // one edge's presses, without --edges
  std::optional<std::string> output;   // "-": standard output; with --edges a pattern
  BlockFormat format = BlockFormat::Png;
  std::optional<int> quality;              // JPEG and WebP output only
  std::optional<std::string> edges;        // "-": standard input
  std::optional<std::string> boxes;        // a box list, "-": standard input
  std::optional<BoxListFormat> boxFormat;  // with --boxes
  std::optional<OutputPattern> pattern;    // the parsed output, with --edges
  long long start = 0;                     // the first output's number, with --edges
  int page = 0;                            // a TIFF's page, counted from 0
  LevelRequest level;                      // --level, --mpp or --magnification
  std::optional<std::string> slideInfo;    // the picture whose levels to print
  bool info = false;
  bool direction = false;
  bool quiet = false;
  PictureLimits limits;            // --max-megapixels sets maxPixels
  BlockSampling sampling;          // --interpolation and --fill
  bool ignoreOrientation = false;  // the stored pixel grid, whatever the Exif tag says
  // The box to cut instead of the edge block: kind Edge (the default, and
  // --depth 0) is the edge block, from X1 .. Y2.
  BoxRequest box;
  int margin = 0;               // samples of context on every side of a box
  std::optional<BoxWarp> warp;  // a box's map, when not its kind's default
  // The size options and --corners; its antialias is --antialias's.
  BoxOutput boxOutput;
  std::optional<bool> antialias;  // --antialias: auto (true) or off

  BoxWarp Warp() const { return warp.value_or(DefaultWarp(box.kind)); }
  // The box's output: antialiased unless told, whenever a size is asked for.
  BoxOutput Output() const {
    BoxOutput output = boxOutput;
    output.antialias = antialias.value_or(boxOutput.rule != BoxSizeRule::Own);
    return output;
  }
  // Many blocks or boxes from one picture.
  bool Batch() const { return edges || boxes; }
};

// Throws UsageError with a one-line message.
RotateOptions ParseRotateOptions(const std::vector<std::string>& args);

std::string RotateUsage();
// The text after the usage, its formats and limits from those applied.
std::string RotateHelp();
// "OUT.png|OUT.ppm|OUT.jpg": the output a single run takes, one per format.
std::string RotateOutputChoices();
