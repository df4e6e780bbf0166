/*
 * Turns the words of a command line into a RotateOptions, or throws a UsageError that quotes what
 * was wrong. One table, kOptions, pairs an option's names with a small function that parses its
 * value and stores it, so the reading loop knows nothing of single options. The loop collects the
 * remaining words as numbers and remembers which rules were used. Rules about combinations wait
 * until the loop is over, since options may come in any order. Those checks then run in a fixed
 * sequence, and the last of them also settles the output format and the name pattern.
 */
#include "rotate_options.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <set>
#include <string_view>

#include "edge_list.h"
#include "imaging/shown_name.h"
#include "size_options.h"

namespace {

// Reports a number too large apart from a word that is no number. "1000000000001" parses fully but
// lies above the cap of 1000000000000, so it is out of range, while "12x" stops at the x and gets
// the second message.
long long ParseStart(const std::string& text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec == std::errc::result_out_of_range ||
      (ec == std::errc() && ptr == end && value > 1'000'000'000'000LL)) {
    throw UsageError{"--start '" + ShownName(text) + "' is out of range"};
  }
  // std::from_chars takes a leading minus but no plus sign or leading space, so "-3" needs the
  // sign test, while "+3" and " 3" already fail as unparsed.
  if (ec != std::errc() || ptr != end || text.empty() || value < 0) {
    throw UsageError{"--start takes a whole number from 0 up, not '" + ShownName(text) + "'"};
  }
  return value;
}

// A format by the name its files end in, as far as the block writer knows it.
BlockFormat ParseFormat(const std::string& name) {
  // The starting value is returned only if BlockFormatNamed reports success; otherwise the
  // function goes on to build the list of known names and throws.
  BlockFormat format = BlockFormat::Png;
  if (BlockFormatNamed(name, format)) return format;
  std::string known;
  for (const BlockFormatEntry& entry : kBlockFormats) {
    known += (known.empty() ? "" : ", ") + std::string(entry.name);
  }
  throw UsageError{"--format '" + ShownName(name) + "' is not one this tool writes (" + known +
                   ")"};
}

// A number too large for int makes std::from_chars report an error, so it ends in the same message
// as a word that is no number.
int ParsePage(const std::string& text) {
  int page = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, page);
  if (ec != std::errc() || ptr != end || text.empty() || page < 0) {
    throw UsageError{"--page takes a whole number from 0 up, not '" + ShownName(text) + "'"};
  }
  return page;
}

int ParseLevel(const std::string& text) {
  int level = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, level);
  if (ec != std::errc() || ptr != end || text.empty() || level < 0) {
    throw UsageError{"--level takes a whole number from 0 up, not '" + ShownName(text) + "'"};
  }
  return level;
}

// Microns per pixel or a magnification: a finite number above 0.
double ParseResolution(const char* option, const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Written as !(value > 0) so that NaN fails too, since std::from_chars reads "nan" as a number.
  // It also reads "inf", which is above 0 and is stopped by the isfinite test.
  if (ec != std::errc() || ptr != end || text.empty() || !(value > 0) || !std::isfinite(value)) {
    throw UsageError{std::string(option) + " takes a number above 0, not '" + ShownName(text) +
                     "'"};
  }
  return value;
}

int ParseQuality(const std::string& text) {
  int quality = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, quality);
  // An empty text needs no test of its own: std::from_chars reports invalid_argument for it. Both
  // ends of the range, 1 and 100, are accepted.
  if (ec != std::errc() || ptr != end || quality < 1 || quality > 100) {
    throw UsageError{"--quality takes a whole number from 1 to 100, not '" + ShownName(text) + "'"};
  }
  return quality;
}

// Megapixels as pixels: a positive number with up to six decimals (one
// pixel), and at most kMostLimitMegapixels.
std::int64_t ParseMegapixels(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  // The fixed format leaves exponents out: "1e3" stops at the e, ptr falls short of the end, and
  // the text is refused.
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  // A text that does not parse is turned into 0 pixels, so that it and a value LimitPixels brings
  // out below 1 share one error message.
  const std::int64_t pixels = ec == std::errc() && ptr == end ? LimitPixels(value) : 0;
  if (pixels < 1) {
    throw UsageError{"--max-megapixels takes a number of megapixels above 0 and up to " +
                     std::to_string(static_cast<long long>(kMostLimitMegapixels)) + ", not '" +
                     ShownName(text) + "'"};
  }
  return pixels;
}

Interpolation ParseInterpolation(const std::string& name) {
  if (const std::optional<Interpolation> rule = InterpolationNamed(name)) return *rule;
  throw UsageError{"--interpolation takes " + InterpolationChoices() + ", not '" + ShownName(name) +
                   "'"};
}

OutsideFill ParseFill(const std::string& text) {
  if (const std::optional<OutsideFill> fill = OutsideFillNamed(text)) return *fill;
  throw UsageError{"--fill takes a colour as #RRGGBB or RRGGBB, or transparent, not '" +
                   ShownName(text) + "'"};
}

// A box's depth: a number of picture pixels, 0 (the edge block) or more.
double ParseDepth(const std::string& text) {
  // BoxNumber only decides whether the text is a number; that it is finite and not negative is
  // tested here, because a depth is narrower than a box number in general.
  const std::optional<double> depth = BoxNumber(text);
  if (!depth || !std::isfinite(*depth) || *depth < 0) {
    throw UsageError{"--depth takes a number of pixels from 0 up, not '" + ShownName(text) + "'"};
  }
  return *depth;
}

int ParseMargin(const std::string& text) {
  int margin = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, margin);
  // Any margin over the block limit's side fails as a box over the limit.
  if (ec != std::errc() || ptr != end || text.empty() || margin < 0 || margin > 1'000'000) {
    throw UsageError{"--margin takes a whole number of pixels from 0 to 1000000, not '" +
                     ShownName(text) + "'"};
  }
  return margin;
}

BoxWarp ParseWarp(const std::string& name) {
  if (const std::optional<BoxWarp> warp = BoxWarpNamed(name)) return *warp;
  throw UsageError{"--warp takes affine or perspective, not '" + ShownName(name) + "'"};
}

BoxListFormat ParseBoxFormat(const std::string& name) {
  if (const std::optional<BoxListFormat> f = BoxListFormatNamed(name)) return *f;
  throw UsageError{"--box-format takes " + BoxListFormatChoices() + ", not '" + ShownName(name) +
                   "'"};
}

AngleConvention ParseConvention(const std::string& name) {
  if (const std::optional<AngleConvention> c = AngleConventionNamed(name)) return *c;
  throw UsageError{"--angle-convention takes " + AngleConventionChoices() + ", not '" +
                   ShownName(name) + "'"};
}

// Each option and what it does to the options: a flag is given an empty
// value, which it ignores.
struct OptionRule {
  std::string_view name;  // the long form, without "--"
  char letter;            // the short form's letter, or 0
  bool takesValue;
  // A plain function pointer, so the lambdas in the table can capture nothing and reach the
  // options only through the argument. It may throw UsageError by way of the Parse functions.
  void (*store)(RotateOptions& options, const std::string& value);
};

// The address of a row serves as the option's identity: FindLong and FindShort return it and
// ParseRotateOptions collects it to notice repeats. A new option needs a row here, and its rules
// about other options belong in the Check functions, because a store function runs before later
// options are known.
constexpr OptionRule kOptions[] = {
    {"help", 'h', false, [](RotateOptions& o, const std::string&) { o.help = true; }},
    {"version", 0, false, [](RotateOptions& o, const std::string&) { o.version = true; }},
    {"picture", 0, true, [](RotateOptions& o, const std::string& v) { o.picture = v; }},
    {"output", 'o', true, [](RotateOptions& o, const std::string& v) { o.output = v; }},
    {"format", 0, true, [](RotateOptions& o, const std::string& v) { o.format = ParseFormat(v); }},
    {"edges", 0, true, [](RotateOptions& o, const std::string& v) { o.edges = v; }},
    {"boxes", 0, true, [](RotateOptions& o, const std::string& v) { o.boxes = v; }},
    {"box-format", 0, true,
     [](RotateOptions& o, const std::string& v) { o.boxFormat = ParseBoxFormat(v); }},
    {"start", 0, true, [](RotateOptions& o, const std::string& v) { o.start = ParseStart(v); }},
    {"info", 0, false, [](RotateOptions& o, const std::string&) { o.info = true; }},
    {"direction", 0, false, [](RotateOptions& o, const std::string&) { o.direction = true; }},
    {"quiet", 'q', false, [](RotateOptions& o, const std::string&) { o.quiet = true; }},
    {"quality", 0, true,
     [](RotateOptions& o, const std::string& v) { o.quality = ParseQuality(v); }},
    {"max-megapixels", 0, true,
     [](RotateOptions& o, const std::string& v) { o.limits.maxPixels = ParseMegapixels(v); }},
    {"page", 0, true, [](RotateOptions& o, const std::string& v) { o.page = ParsePage(v); }},
    {"level", 0, true,
     [](RotateOptions& o, const std::string& v) { o.level.level = ParseLevel(v); }},
    {"mpp", 0, true,
     [](RotateOptions& o, const std::string& v) { o.level.mpp = ParseResolution("--mpp", v); }},
    {"magnification", 0, true,
     [](RotateOptions& o, const std::string& v) {
       o.level.magnification = ParseResolution("--magnification", v);
     }},
    {"slide-info", 0, true, [](RotateOptions& o, const std::string& v) { o.slideInfo = v; }},
    {"ignore-orientation", 0, false,
     [](RotateOptions& o, const std::string&) { o.ignoreOrientation = true; }},
    {"interpolation", 0, true,
     [](RotateOptions& o, const std::string& v) {
       o.sampling.interpolation = ParseInterpolation(v);
     }},
    {"fill", 0, true,
     [](RotateOptions& o, const std::string& v) { o.sampling.fill = ParseFill(v); }},
    {"depth", 0, true,
     [](RotateOptions& o, const std::string& v) {
       // The depth takes the fifth place, after the four presses that ReadPresses puts at 0 to 3.
       // Only a depth above 0 turns the edge block into a box; with --depth 0 the kind stays as it
       // was. A kind set earlier by --quad or --rect is not overwritten, and CheckBox refuses that
       // pair in either order.
       o.box.numbers[4] = ParseDepth(v);
       if (o.box.kind == BoxKind::Edge && o.box.numbers[4] > 0) o.box.kind = BoxKind::EdgeDepth;
     }},
    {"quad", 0, false, [](RotateOptions& o, const std::string&) { o.box.kind = BoxKind::Quad; }},
    {"rect", 0, false, [](RotateOptions& o, const std::string&) { o.box.kind = BoxKind::Rect; }},
    {"angle-convention", 0, true,
     [](RotateOptions& o, const std::string& v) { o.box.convention = ParseConvention(v); }},
    {"margin", 0, true, [](RotateOptions& o, const std::string& v) { o.margin = ParseMargin(v); }},
    {"warp", 0, true, [](RotateOptions& o, const std::string& v) { o.warp = ParseWarp(v); }},
    {"size", 0, true,
     [](RotateOptions& o, const std::string& v) { ParseSizeOption(o.boxOutput, v); }},
    {"height", 0, true,
     [](RotateOptions& o, const std::string& v) {
       // The size options share the one rule field, so a second one would replace the first;
       // CheckSize refuses two of them after the loop.
       o.boxOutput.rule = BoxSizeRule::Height;
       o.boxOutput.height = ParseSideOption("--height", v);
     }},
    {"width", 0, true,
     [](RotateOptions& o, const std::string& v) {
       o.boxOutput.rule = BoxSizeRule::Width;
       o.boxOutput.width = ParseSideOption("--width", v);
     }},
    {"scale", 0, true,
     [](RotateOptions& o, const std::string& v) {
       o.boxOutput.rule = BoxSizeRule::Scale;
       o.boxOutput.scale = ParseScaleOption(v);
     }},
    {"max-width", 0, true,
     [](RotateOptions& o, const std::string& v) {
       // Sets only the cap and leaves the rule alone, so it has to be paired with --height, which
       // CheckSize enforces.
       o.boxOutput.maxWidth = ParseSideOption("--max-width", v);
     }},
    {"antialias", 0, true,
     [](RotateOptions& o, const std::string& v) { o.antialias = ParseAntialiasOption(v); }},
    {"corners", 0, true,
     [](RotateOptions& o, const std::string& v) {
       o.boxOutput.opencvCorners = ParseCornersOption(v);
     }},
};

// Takes the name without its dashes and returns null for an unknown one. The pointer goes into
// kOptions, so it stays valid and can be compared with those kept in seen.
const OptionRule* FindLong(std::string_view name) {
  for (const OptionRule& o : kOptions) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

const OptionRule* FindShort(char letter) {
  for (const OptionRule& o : kOptions) {
    // Rows without a short form hold 0, so a letter of 0 must not be allowed to match them.
    if (o.letter != 0 && o.letter == letter) return &o;
  }
  return nullptr;
}

// "-20" is a press, not an option, even before "--".
bool LooksNumeric(const std::string& arg) {
  // A digit has to follow the minus directly: "-20" and "-0.5" are numbers, but "-.5" counts as an
  // option unless it comes after "--".
  return arg.size() > 1 && arg[0] == '-' && arg[1] >= '0' && arg[1] <= '9';
}

bool IsOption(const std::string& arg) {
  // A lone "-" is too short to be an option, so it lands among the numbers. As the value of -o or
  // --picture it never gets here, because TakeValue has already consumed it.
  return arg.size() > 1 && arg[0] == '-' && !LooksNumeric(arg);
}

// Only builds the error; the callers throw it. Single outputs and name patterns thus get the same
// wording.
UsageError NoFormatIn(const std::string& output) {
  return UsageError{"'" + ShownName(output) + "': the output must end in " + BlockEndingsInWords()};
}

// Relies on options.format being final, so Check calls it after the output's ending has been
// looked up. Quality without an output is refused, while a transparent fill without one passes, as
// with --info alone.
void CheckQuality(const RotateOptions& options) {
  if (options.quality && (!options.output || (options.format != BlockFormat::Jpeg &&
                                              options.format != BlockFormat::Webp))) {
    throw UsageError{"--quality is for JPEG or WebP output (-o OUT.jpg, OUT.webp)"};
  }
  if (options.sampling.fill.transparent && options.output && options.format != BlockFormat::Png) {
    throw UsageError{
        "--fill transparent needs PNG output, the one format here with an alpha "
        "channel"};
  }
}

// What goes together and what does not, once every option is known.
void Check(RotateOptions& options, bool formatGiven, bool startGiven) {
  // Comparing an empty optional with "-" gives false, so no output at all does not count as
  // standard output.
  const bool toStdout = options.output == "-";
  if (formatGiven && !toStdout) {
    throw UsageError{"--format is for -o - only; a file's name ends in the format it gets"};
  }
  if (toStdout && (options.info || options.direction)) {
    throw UsageError{std::string("-o - and ") + (options.info ? "--info" : "--direction") +
                     " would both write to standard output"};
  }
  if (!options.Batch()) {
    if (startGiven) throw UsageError{"--start numbers the outputs of --edges only"};
    // The ending of the file name decides options.format here. Standard output has no name to go
    // by, so it keeps the format from --format or the default.
    if (options.output && !toStdout && !BlockFormatOf(*options.output, options.format)) {
      throw NoFormatIn(*options.output);
    }
    if (!options.output && !options.info && !options.direction) {
      throw UsageError{"nothing to do: give -o " + RotateOutputChoices() +
                       ", --info or --direction"};
    }
    CheckQuality(options);
    return;
  }
  // Standard input can be read through only once, so the picture and a list cannot both come from
  // it.
  if (options.picture == "-" && options.edges == "-") {
    throw UsageError{"--picture - and --edges - cannot both read standard input"};
  }
  if (options.picture == "-" && options.boxes == "-") {
    throw UsageError{"--picture - and --boxes - cannot both read standard input"};
  }
  if (options.direction) {
    throw UsageError{std::string("--direction is for one edge, not ") +
                     (options.edges ? "--edges" : "--boxes")};
  }
  if (toStdout)
    throw UsageError{std::string("with ") + (options.edges ? "--edges" : "--boxes") +
                     ", -o takes a name pattern such as block-%04d.png, not -"};
  if (options.output) {
    try {
      // The pattern is parsed here, before any work starts, and its PatternError is turned into a
      // UsageError, so a bad pattern is reported like other mistakes in the options.
      options.pattern.emplace(*options.output, options.boxes.has_value());
    } catch (const PatternError& e) {
      throw UsageError{ShownName(e.message)};
    }
    // With --edges there is no box format, and an empty optional differs from both values, so %c
    // is refused there too.
    if (options.pattern->HasCategory() && options.boxFormat != BoxListFormat::Dota &&
        options.boxFormat != BoxListFormat::YoloObb) {
      throw UsageError{"%c names a label's category: --box-format dota or yolo-obb"};
    }
    // A pattern is not yet a file name, so a sample name with number 0 and category "c" is made
    // just to look at its ending and settle the format.
    if (!BlockFormatOf(options.pattern->Name(0, "c"), options.format)) {
      throw NoFormatIn(*options.output);
    }
  }
  // --direction was refused above for lists, so --info is the one thing left to do without an
  // output.
  if (!options.output && !options.info) {
    throw UsageError{"nothing to do: give -o PATTERN or --info"};
  }
  CheckQuality(options);
}

// One option as given: its rule, the spelling to name it by in messages
// ("--output", "-o") and a value given in the same word.
struct GivenOption {
  const OptionRule* rule = nullptr;
  std::string spelled;
  std::optional<std::string> attached;
};

// Expects a word that passed IsOption, so arg[1] exists. Returns with a rule that is not null or
// throws, which lets the callers use it without a test.
GivenOption ReadOption(const std::string& arg) {
  GivenOption given;
  if (arg.rfind("--", 0) == 0) {
    // Splits at the first equals sign only: "--output=a=b.png" gives "--output" and "a=b.png".
    // Without one, equals is npos and substr takes the whole word.
    const std::size_t equals = arg.find('=');
    given.spelled = arg.substr(0, equals);
    given.rule = FindLong(std::string_view(given.spelled).substr(2));
    if (equals != std::string::npos) given.attached = arg.substr(equals + 1);
  } else {
    // The rest of a short option's word is its value as it stands: "-oout.png" gives "-o" and
    // "out.png", and "-o=x" gives the value "=x", equals sign included.
    given.spelled = arg.substr(0, 2);
    given.rule = FindShort(arg[1]);
    if (arg.size() > 2) given.attached = arg.substr(2);
    // "-qx" is no flag with a value but an unknown option.
    if (given.rule != nullptr && !given.rule->takesValue && given.attached) given.rule = nullptr;
  }
  if (given.rule == nullptr) throw UsageError{"unknown option '" + ShownName(arg) + "'"};
  return given;
}

// The option's value, from its own word or the next one (k moves past it).
std::string TakeValue(const GivenOption& given, const std::vector<std::string>& args,
                      std::size_t& k) {
  // A long flag with a value, such as "--quiet=1", keeps its rule in ReadOption and is refused
  // here; the short form has already been turned away as unknown.
  if (!given.rule->takesValue) {
    if (given.attached) throw UsageError{given.spelled + " takes no value"};
    return {};
  }
  std::string value;
  if (given.attached) {
    value = *given.attached;
  } else {
    if (k + 1 >= args.size()) throw UsageError{given.spelled + " needs a value"};
    // The next word is taken whatever it looks like, which is what lets "-o -" work. Moving k, the
    // caller's loop counter, keeps the word from being read again as a press or an option.
    value = args[++k];
  }
  // Covers both sources: "--output=" with nothing behind the sign, and an empty word of its own.
  if (value.empty()) throw UsageError{given.spelled + " needs a value"};
  return value;
}

// The words that are not options: one edge's four presses, or none with --edges.
void ReadPresses(RotateOptions& options, const std::vector<std::string>& numbers) {
  if (options.boxes && !numbers.empty()) {
    throw UsageError{"with --boxes the boxes come from the box list; '" +
                     ShownName(numbers.front()) + "' is one too many"};
  }
  if (options.boxes) return;
  if (options.edges) {
    if (!numbers.empty()) {
      throw UsageError{"with --edges the presses come from the edge list; '" +
                       ShownName(numbers.front()) + "' is one too many"};
    }
    return;
  }
  // The kind was set while the options were read, so this must run after the loop: it decides
  // whether eight, five or four numbers are expected.
  if (options.box.kind == BoxKind::Quad || options.box.kind == BoxKind::Rect) {
    const bool quad = options.box.kind == BoxKind::Quad;
    const std::size_t count = static_cast<std::size_t>(BoxNumberCount(options.box.kind));
    if (numbers.size() != count) {
      throw UsageError{std::string(quad ? "--quad takes eight numbers X0 Y0 X1 Y1 X2 Y2 X3 Y3"
                                        : "--rect takes five numbers CX CY W H ANGLE") +
                       ", got " + std::to_string(numbers.size())};
    }
    for (std::size_t n = 0; n < count; ++n) {
      const std::optional<double> value = BoxNumber(numbers[n]);
      if (!value) throw UsageError{"'" + ShownName(numbers[n]) + "' is not a number"};
      options.box.numbers[n] = *value;
    }
    return;
  }
  // Reached by the plain edge block and by an edge with a depth. The depth is not counted here,
  // since it came in through its own option.
  if (numbers.size() != 4) {
    throw UsageError{"expected four whole numbers X1 Y1 X2 Y2, got " +
                     std::to_string(numbers.size())};
  }
  int* targets[] = {&options.X1, &options.Y1, &options.X2, &options.Y2};
  for (int n = 0; n < 4; ++n) {
    try {
      *targets[n] = ParsePress(numbers[n]);
    } catch (const EdgeListError& e) {
      throw UsageError{e.message};
    }
    // The presses are kept twice, as whole numbers and as the box's first four numbers. Presses 10
    // 20 30 40 with --depth 5 leave 10, 20, 30, 40, 5 in box.numbers, and this loop must not touch
    // the fifth.
    options.box.numbers[n] = *targets[n];
  }
}

// One size option at most; a cap with a height; on the edge block a scale
// only.
void CheckSize(const RotateOptions& options, const std::set<const OptionRule*>& seen) {
  // Asks whether the option was typed, not what it stored, so a value equal to the default still
  // counts. A misspelled name here gives a null pointer, which is never in seen, so the check
  // would silently never apply.
  const auto given = [&](std::string_view name) { return seen.contains(FindLong(name)); };
  const char* sizeGiven = nullptr;
  // Finds the first pair in the order of this list, not of the command line: "--scale 2 --width
  // 100" is reported as --width and --scale.
  for (const char* name : {"size", "height", "width", "scale"}) {
    if (!given(name)) continue;
    if (sizeGiven) {
      throw UsageError{"--" + std::string(sizeGiven) + " and --" + name +
                       " are two sizes; give one"};
    }
    sizeGiven = name;
  }
  if (given("max-width") && !given("height")) {
    throw UsageError{"--max-width caps the width of a --height box; it goes with --height only"};
  }
  if (options.edges) {
    for (const char* name :
         {"size", "height", "width", "scale", "max-width", "antialias", "corners"}) {
      if (given(name)) {
        throw UsageError{"--" + std::string(name) +
                         " is for one edge's block or boxes, not --edges"};
      }
    }
  }
  // --scale and --antialias are left out of the list because the edge block takes them. Box lists
  // are exempt: --depth, --quad and --rect, which would change the kind, are refused with --boxes,
  // so the kind says nothing about a list.
  if (options.box.kind == BoxKind::Edge && !options.boxes) {
    for (const char* name : {"size", "height", "width", "max-width", "corners"}) {
      if (given(name)) {
        throw UsageError{"--" + std::string(name) +
                         " is for a box (--depth above 0, --quad, --rect or --boxes); the edge "
                         "block takes --scale"};
      }
    }
  }
}

// What goes with a box, and what a box goes with.
void CheckBox(const RotateOptions& options, const std::set<const OptionRule*>& seen) {
  const auto given = [&](std::string_view name) { return seen.contains(FindLong(name)); };
  if (given("quad") && given("rect")) throw UsageError{"--quad and --rect are two boxes; give one"};
  const bool corners = given("quad") || given("rect");
  // Tests that --depth was typed, so even --depth 0 is refused beside --quad or --rect.
  if (given("depth") && corners) {
    throw UsageError{"--depth goes with the presses X1 Y1 X2 Y2, not with --quad or --rect"};
  }
  if (options.edges) {
    for (const char* name : {"depth", "quad", "rect", "margin", "warp", "angle-convention"}) {
      if (given(name)) throw UsageError{"--" + std::string(name) + " is for one box, not --edges"};
    }
  }
  if (options.edges && options.boxes) throw UsageError{"--edges and --boxes: give one list"};
  // The two must be given together or not at all; the message depends on which one is there alone.
  if (options.boxes.has_value() != options.boxFormat.has_value()) {
    throw UsageError{options.boxes ? "--boxes needs --box-format " + BoxListFormatChoices()
                                   : std::string("--box-format is for --boxes")};
  }
  if (options.boxes) {
    for (const char* name : {"depth", "quad", "rect"}) {
      if (given(name)) throw UsageError{"--" + std::string(name) + " is for one box, not --boxes"};
    }
    if (given("angle-convention") && options.boxFormat != BoxListFormat::Rect) {
      throw UsageError{"--angle-convention is for --rect and --box-format rect"};
    }
    // What follows looks at the kind of a single box, which a list does not set, so lists must
    // leave here.
    return;
  }
  if (given("angle-convention") && options.box.kind != BoxKind::Rect) {
    throw UsageError{"--angle-convention is for --rect and --box-format rect"};
  }
  // A depth of 0 leaves the kind at Edge, so "--depth 0 --margin 5" is refused just like --margin
  // without a depth.
  if (options.box.kind == BoxKind::Edge) {
    for (const char* name : {"margin", "warp"}) {
      if (given(name)) {
        throw UsageError{"--" + std::string(name) +
                         " is for a box (--depth above 0, --quad or --rect); the edge block has "
                         "its own neighbourhood"};
      }
    }
  }
  if (corners && options.direction) {
    throw UsageError{"--direction is for an edge's presses, not --quad or --rect"};
  }
}

// A level goes with a picture's presses and boxes; --slide-info with nothing.
void CheckLevel(const RotateOptions& options, const std::set<const OptionRule*>& seen,
                const std::vector<std::string>& numbers) {
  // Counts which of the three requests hold a value, so a request for level 0 counts as well.
  const int asked = (options.level.level ? 1 : 0) + (options.level.mpp ? 1 : 0) +
                    (options.level.magnification ? 1 : 0);
  if (asked > 1) throw UsageError{"--level, --mpp and --magnification: give one"};
  if (asked == 1 && seen.contains(FindLong("page"))) {
    throw UsageError{"--page and " + LevelRequestText(options.level) +
                     ": a pyramid's levels are its own pages; give one"};
  }
  if (!options.slideInfo) return;
  // --quiet changes nothing here, and scripts pass it everywhere.
  if (seen.size() != 1 + (seen.contains(FindLong("quiet")) ? 1 : 0)) {
    throw UsageError{"--slide-info PICTURE goes with no other option"};
  }
  if (!numbers.empty()) {
    throw UsageError{"--slide-info PICTURE takes nothing more; '" + ShownName(numbers.front()) +
                     "' is one too many"};
  }
}

}  // namespace

// Reads the words in one pass, then runs the checks that need the whole picture. On an error it
// throws and returns nothing, so a caller never sees half-filled options.
RotateOptions ParseRotateOptions(const std::vector<std::string>& args) {
  RotateOptions options;
  std::vector<std::string> numbers;
  // Holds rules rather than spellings, so "-o" and "--output" count as the same option and giving
  // both is a repeat.
  std::set<const OptionRule*> seen;
  bool optionsEnded = false;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    // Only the first "--" is a separator; after it, words go to the numbers unexamined, including
    // another "--".
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (optionsEnded || !IsOption(arg)) {
      numbers.push_back(arg);
    } else {
      const GivenOption given = ReadOption(arg);
      // Recorded before the value is taken, so a repeated option is reported as such even when its
      // value is missing.
      if (!seen.insert(given.rule).second) {
        throw UsageError{ShownName(given.spelled) + " is given more than once"};
      }
      given.rule->store(options, TakeValue(given, args, k));
      // Stops at once, so the words after --help or --version are not read and no combination is
      // checked. A mistake before them is still reported.
      if (options.help || options.version) return options;
    }
  }
  // Must come before ReadPresses: --slide-info takes no presses, and without the early return
  // below it would fail for want of four numbers.
  CheckLevel(options, seen, numbers);
  if (options.slideInfo) return options;
  ReadPresses(options, numbers);
  CheckBox(options, seen);
  CheckSize(options, seen);
  // Comes last because it settles the format and the pattern, for options whose boxes and sizes
  // have already been found to fit together.
  Check(options, seen.contains(FindLong("format")), seen.contains(FindLong("start")));
  return options;
}
