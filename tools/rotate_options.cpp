#include "rotate_options.h"

#include <charconv>
#include <limits>

#include "shown_name.h"

const char kRotateUsage[] =
    "usage: swivlet-rotate [--picture FILE] X1 Y1 X2 Y2 -o OUT.png|OUT.ppm [--info] [--direction]";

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
  -o OUT           writes the block to OUT.png or OUT.ppm (8-bit RGB)
  --info           prints one JSON object: both points, the centre, N, the
                   angle in degrees (value and bit pattern of the single) and
                   how many samples fall on the picture
  --direction      prints the edge's direction in whole degrees, as "test"
                   reports it
  --help           this text

At least one of -o, --info and --direction is needed. Limits: pictures of at
most 100 megapixels, blocks of at most 100 megasamples.

Exit status: 0 done, 2 usage error, 1 any other failure (a one-line message
on stderr names the file and the cause; no partial output file is left).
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
    } else if (arg == "--picture") {
      once(options.picture);
    } else if (arg == "-o") {
      once(options.output);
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
    throw UsageError{"'" + ShownName(*options.output) + "': the output must end in .png or .ppm"};
  }
  if (!options.output && !options.info && !options.direction) {
    throw UsageError{"nothing to do: give -o OUT.png|OUT.ppm, --info or --direction"};
  }
  return options;
}
