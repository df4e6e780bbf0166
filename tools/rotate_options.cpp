#include "rotate_options.h"

#include <charconv>
#include <set>
#include <string_view>

#include "edge_list.h"
#include "shown_name.h"

namespace {

struct OptionRule {
  std::string_view name;  // the long form, without "--"
  char letter;            // the short form's letter, or 0
  bool takesValue;
};

constexpr OptionRule kOptions[] = {
    {"help", 'h', false},  {"version", 0, false}, {"picture", 0, true},
    {"output", 'o', true}, {"format", 0, true},   {"edges", 0, true},
    {"start", 0, true},    {"info", 0, false},    {"direction", 0, false},
    {"quiet", 'q', false}, {"quality", 0, true},
};

const OptionRule* FindLong(std::string_view name) {
  for (const OptionRule& o : kOptions) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

const OptionRule* FindShort(char letter) {
  for (const OptionRule& o : kOptions) {
    if (o.letter != 0 && o.letter == letter) return &o;
  }
  return nullptr;
}

// "-20" is a press, not an option, even before "--".
bool LooksNumeric(const std::string& arg) {
  return arg.size() > 1 && arg[0] == '-' && arg[1] >= '0' && arg[1] <= '9';
}

bool IsOption(const std::string& arg) {
  return arg.size() > 1 && arg[0] == '-' && !LooksNumeric(arg);
}

long long ParseStart(const std::string& text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec == std::errc::result_out_of_range || (ec == std::errc() && ptr == end && value > 1'000'000'000'000LL)) {
    throw UsageError{"--start '" + ShownName(text) + "' is out of range"};
  }
  if (ec != std::errc() || ptr != end || text.empty() || value < 0) {
    throw UsageError{"--start takes a whole number from 0 up, not '" + ShownName(text) + "'"};
  }
  return value;
}

// A format by the name its files end in, as far as the block writer knows it.
BlockFormat ParseFormat(const std::string& name) {
  BlockFormat format = BlockFormat::Png;
  if (BlockFormatNamed(name, format)) return format;
  std::string known;
  for (const BlockFormatEntry& entry : kBlockFormats) {
    known += (known.empty() ? "" : ", ") + std::string(entry.name);
  }
  throw UsageError{"--format '" + ShownName(name) + "' is not one this tool writes (" + known + ")"};
}

int ParseQuality(const std::string& text) {
  int quality = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, quality);
  if (ec != std::errc() || ptr != end || quality < 1 || quality > 100) {
    throw UsageError{"--quality takes a whole number from 1 to 100, not '" + ShownName(text) + "'"};
  }
  return quality;
}

void Store(RotateOptions& options, const OptionRule& rule, const std::string& value) {
  const std::string_view name = rule.name;
  if (name == "help") options.help = true;
  else if (name == "version") options.version = true;
  else if (name == "picture") options.picture = value;
  else if (name == "output") options.output = value;
  else if (name == "format") options.format = ParseFormat(value);
  else if (name == "edges") options.edges = value;
  else if (name == "start") options.start = ParseStart(value);
  else if (name == "info") options.info = true;
  else if (name == "direction") options.direction = true;
  else if (name == "quiet") options.quiet = true;
  else if (name == "quality") options.quality = ParseQuality(value);
}

UsageError NoFormatIn(const std::string& output) {
  return UsageError{"'" + ShownName(output) + "': the output must end in " + BlockEndingsInWords()};
}

void CheckQuality(const RotateOptions& options) {
  if (options.quality && (!options.output || options.format != BlockFormat::Jpeg)) {
    throw UsageError{"--quality is for JPEG output (-o OUT.jpg)"};
  }
}

// What goes together and what does not, once every option is known.
void Check(RotateOptions& options, bool formatGiven, bool startGiven) {
  const bool toStdout = options.output == "-";
  if (formatGiven && !toStdout) {
    throw UsageError{"--format is for -o - only; a file's name ends in the format it gets"};
  }
  if (toStdout && (options.info || options.direction)) {
    throw UsageError{std::string("-o - and ") + (options.info ? "--info" : "--direction") +
                     " would both write to standard output"};
  }
  if (!options.edges) {
    if (startGiven) throw UsageError{"--start numbers the outputs of --edges only"};
    if (options.output && !toStdout && !BlockFormatOf(*options.output, options.format)) {
      throw NoFormatIn(*options.output);
    }
    if (!options.output && !options.info && !options.direction) {
      throw UsageError{"nothing to do: give -o " + RotateOutputChoices() + ", --info or --direction"};
    }
    CheckQuality(options);
    return;
  }
  if (options.picture == "-" && options.edges == "-") {
    throw UsageError{"--picture - and --edges - cannot both read standard input"};
  }
  if (options.direction) throw UsageError{"--direction is for one edge, not --edges"};
  if (toStdout) throw UsageError{"with --edges, -o takes a name pattern such as block-%04d.png, not -"};
  if (options.output) {
    try {
      options.pattern.emplace(*options.output);
    } catch (const PatternError& e) {
      throw UsageError{ShownName(e.message)};
    }
    if (!BlockFormatOf(options.pattern->Name(0), options.format)) {
      throw NoFormatIn(*options.output);
    }
  }
  if (!options.output && !options.info) {
    throw UsageError{"nothing to do: give -o PATTERN or --info"};
  }
  CheckQuality(options);
}

}  // namespace

RotateOptions ParseRotateOptions(const std::vector<std::string>& args) {
  RotateOptions options;
  std::vector<std::string> numbers;
  std::set<const OptionRule*> seen;
  bool optionsEnded = false;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || !IsOption(arg)) {
      numbers.push_back(arg);
      continue;
    }
    const OptionRule* rule = nullptr;
    std::string spelled;
    std::optional<std::string> attached;
    if (arg.rfind("--", 0) == 0) {
      const std::size_t equals = arg.find('=');
      spelled = arg.substr(0, equals);
      rule = FindLong(std::string_view(spelled).substr(2));
      if (equals != std::string::npos) attached = arg.substr(equals + 1);
    } else {
      spelled = arg.substr(0, 2);
      rule = FindShort(arg[1]);
      if (arg.size() > 2) attached = arg.substr(2);
      if (rule != nullptr && !rule->takesValue && attached) rule = nullptr;
    }
    if (rule == nullptr) throw UsageError{"unknown option '" + ShownName(arg) + "'"};
    if (!seen.insert(rule).second) throw UsageError{ShownName(spelled) + " is given more than once"};

    std::string value;
    if (rule->takesValue) {
      if (attached) {
        value = *attached;
      } else {
        if (k + 1 >= args.size()) throw UsageError{spelled + " needs a value"};
        value = args[++k];
      }
      if (value.empty()) throw UsageError{spelled + " needs a value"};
    } else if (attached) {
      throw UsageError{spelled + " takes no value"};
    }
    Store(options, *rule, value);
    if (options.help || options.version) return options;
  }

  if (options.edges) {
    if (!numbers.empty()) {
      throw UsageError{"with --edges the presses come from the edge list; '" +
                       ShownName(numbers.front()) + "' is one too many"};
    }
  } else {
    if (numbers.size() != 4) {
      throw UsageError{"expected four whole numbers X1 Y1 X2 Y2, got " + std::to_string(numbers.size())};
    }
    int* targets[] = {&options.X1, &options.Y1, &options.X2, &options.Y2};
    for (int n = 0; n < 4; ++n) {
      try {
        *targets[n] = ParsePress(numbers[n]);
      } catch (const EdgeListError& e) {
        throw UsageError{e.message};
      }
    }
  }
  Check(options, seen.contains(FindLong("format")), seen.contains(FindLong("start")));
  return options;
}
