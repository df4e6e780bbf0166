#include "rotate_options.h"

#include <charconv>
#include <limits>

#include "shown_name.h"

const char kRotateUsage[] =
    "usage: swivlet-rotate [--picture FILE] X1 Y1 X2 Y2 -o OUT.png|OUT.ppm|OUT.jpg [--quality Q]\n"
    "                      [--info] [--direction]";

const char kRotateHelp[] =
    R"(Straightens the square on a picked edge, as the window's "rotate" does.

X1 Y1 and X2 Y2 are two presses on the picture, in its pixels: the column, and
the row counted from the top. They are the first and the second end of the
picked edge; the square lies to the left of the way from the first to the
second. The straightened block is (2N + 1) x (2N + 1) pixels, N being the edge
length truncated, with the edge running horizontally a quarter of the block's
height from its top. Samples that fall off the picture are pure red. Equal
points report "atan2: DOMAIN error" and give a 1 x 1 red block.

  --picture FILE   a JPEG or PNG picture; without it, the picture the window
                   carries (199 x 278)
  -o OUT           writes the block to OUT.png or OUT.ppm (8-bit RGB, exact),
                   or to OUT.jpg or OUT.jpeg (JPEG, lossy; full colour
                   resolution, 4:4:4, so the red edges stay sharp)
  --quality Q      the JPEG quality, 1 to 100 (default 90)
  --info           prints one JSON object: both points, the centre, N, the
                   angle in degrees (value and bit pattern of the single) and
                   how many samples fall on the picture
  --direction      prints the edge's direction in whole degrees, as "test"
                   reports it
  --help           this text

At least one of -o, --info and --direction is needed. Presses are whole
numbers from -2147483648 to 2147483647. Limits: pictures of at most 100
megapixels, JPEG pictures of at most 100 scans (encoders write about ten),
blocks of at most 100 megasamples (judged before anything is done, --info and
--direction included). A picture file is read only up to the picture's end.

Only the part of the picture that the block reads is decoded (--info and
--direction need the picture's size alone). A JPEG's rows above that part
are passed over, and neither a JPEG's nor a PNG's data after its last row is
read, so a file damaged only there still gives its block (exit 0); a
progressive JPEG or an interlaced PNG is read whole all the same.
PNG samples are converted to sRGB by the file's gamma, and transparency is
laid over white; an interlaced PNG gives exactly what the same picture not
interlaced gives.

Exit status: 0 done, 2 usage error, 1 any other failure (a one-line message
on stderr names the file and the cause; control characters in names are shown
escaped). The output file appears whole or not at all: no partial or
temporary file is left, also when SIGTERM, SIGINT, SIGHUP or SIGXFSZ ends the
run, which then ends by that signal.
)";

namespace {

// Empty when the text is a whole number that fits a press; otherwise why not.
std::string ParsePress(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ptr != end || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
    return "is not a whole number";
  }
  if (ec == std::errc::result_out_of_range) {
    return "is out of range (presses are whole numbers from " +
           std::to_string(std::numeric_limits<int>::min()) + " to " +
           std::to_string(std::numeric_limits<int>::max()) + ")";
  }
  return {};
}

bool LooksNumeric(const std::string& arg) {
  return arg.size() > 1 && arg[0] == '-' && arg[1] >= '0' && arg[1] <= '9';
}

}  // namespace

RotateOptions ParseRotateOptions(const std::vector<std::string>& args) {
  RotateOptions options;
  std::vector<std::string> numbers;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    auto value = [&]() -> const std::string& {
      if (k + 1 >= args.size()) throw UsageError{arg + " needs a value"};
      return args[++k];
    };
    // A second value would silently win over the first: refused instead.
    auto once = [&](std::optional<std::string>& target) {
      if (target) throw UsageError{arg + " is given more than once"};
      target = value();
    };
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      return options;
    } else if (arg == "--") {
      // The end of the options: what follows are presses, negative ones too.
      numbers.insert(numbers.end(), args.begin() + static_cast<std::ptrdiff_t>(k) + 1, args.end());
      break;
    } else if (arg == "--picture") {
      once(options.picture);
    } else if (arg == "-o") {
      once(options.output);
    } else if (arg == "--quality") {
      if (options.quality) throw UsageError{arg + " is given more than once"};
      const std::string& text = value();
      int quality = 0;
      if (!ParsePress(text, quality).empty() || quality < 1 || quality > 100) {
        throw UsageError{"--quality takes a whole number from 1 to 100, not '" + ShownName(text) +
                         "'"};
      }
      options.quality = quality;
    } else if (arg == "--info") {
      options.info = true;
    } else if (arg == "--direction") {
      options.direction = true;
    } else if (arg.empty() || (arg[0] == '-' && !LooksNumeric(arg))) {
      throw UsageError{"unknown option '" + ShownName(arg) + "'"};
    } else {
      numbers.push_back(arg);
    }
  }
  if (numbers.size() != 4) {
    throw UsageError{"expected four whole numbers X1 Y1 X2 Y2, got " + std::to_string(numbers.size())};
  }
  int* targets[] = {&options.X1, &options.Y1, &options.X2, &options.Y2};
  for (int n = 0; n < 4; ++n) {
    const std::string why = ParsePress(numbers[n], *targets[n]);
    if (!why.empty()) throw UsageError{"'" + ShownName(numbers[n]) + "' " + why};
  }
  if (options.output && !BlockFormatOf(*options.output, options.format)) {
    throw UsageError{"'" + ShownName(*options.output) +
                     "': the output must end in .png, .ppm, .jpg or .jpeg"};
  }
  if (options.quality && (!options.output || options.format != BlockFormat::Jpeg)) {
    throw UsageError{"--quality is for JPEG output (-o OUT.jpg)"};
  }
  if (!options.output && !options.info && !options.direction) {
    throw UsageError{"nothing to do: give -o OUT.png|OUT.ppm|OUT.jpg, --info or --direction"};
  }
  return options;
}
