/*
 * Turns a list's text into BoxLine records, and each record into a BoxRequest. ParseBoxList goes
 * line by line, checks the number of fields against the format's table entry and has ReadFields
 * convert them by place. The conversions do not know their line and throw with 0, which
 * ParseBoxList replaces on the way out. The first fault ends the parse, so a caller gets the whole
 * list or nothing.
 */
#include "box_list.h"

#include "edge_list.h"
#include "imaging/shown_name.h"

namespace {

// ReadFields indexes the fields by place without checking, so count must cover the highest index
// it uses for that format.
constexpr struct {
  BoxListFormat format;
  std::string_view name;
  const char* fields;  // as the line's message names them
  int count;
} kFormats[] = {
    {BoxListFormat::EdgeDepth, "edge-depth", "X1 Y1 X2 Y2 D", 5},
    {BoxListFormat::Quad, "quad", "X0 Y0 X1 Y1 X2 Y2 X3 Y3", 8},
    {BoxListFormat::Rect, "rect", "CX CY W H ANGLE", 5},
    {BoxListFormat::Dota, "dota", "x1 y1 x2 y2 x3 y3 x4 y4 category difficult", 10},
    {BoxListFormat::YoloObb, "yolo-obb", "class x1 y1 x2 y2 x3 y3 x4 y4", 9},
};

const auto& EntryOf(BoxListFormat format) {
  for (const auto& entry : kFormats) {
    if (entry.format == format) return entry;
  }
  // Each format has an entry above; this return only gives the function a value on every path.
  return kFormats[0];
}

std::string Quoted(std::string_view text) { return "'" + ShownName(std::string(text)) + "'"; }

double Number(std::string_view text) {
  const std::optional<double> value = BoxNumber(text);
  if (!value) throw EdgeListError{0, Quoted(text) + " is not a number"};
  return *value;
}

// The text may become part of a path, so a slash is refused, and so is a leading dot, which rules
// out "..". For example small-car passes, while a/b and .x throw.
std::string Category(std::string_view text) {
  bool fit = !text.empty() && text.front() != '.';
  for (const char c : text) {
    fit = fit && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '+' || c == '-');
  }
  if (!fit) {
    throw EdgeListError{0, "the category " + Quoted(text) +
                               " cannot name a folder (letters, digits, '.', '_', '+' and '-', "
                               "not starting with '.')"};
  }
  return std::string(text);
}

// The fields of one box line into `box`.
void ReadFields(const std::vector<std::string_view>& f, BoxListFormat format, BoxLine& box) {
  switch (format) {
    case BoxListFormat::EdgeDepth:
      for (int n = 0; n < 4; ++n) box.numbers[n] = ParsePress(f[n]);
      box.numbers[4] = Number(f[4]);
      // Negated so that nan, which fails every comparison, is refused along with negative depths;
      // inf passes.
      if (!(box.numbers[4] >= 0)) {
        throw EdgeListError{0, "the depth " + Quoted(f[4]) + " is not a number from 0 up"};
      }
      break;
    case BoxListFormat::Quad:
    case BoxListFormat::Rect:
      for (std::size_t n = 0; n < f.size(); ++n) box.numbers[n] = Number(f[n]);
      break;
    case BoxListFormat::Dota:
      for (int n = 0; n < 8; ++n) box.numbers[n] = Number(f[n]);
      box.category = Category(f[8]);
      ParsePress(f[9]);  // difficult: a whole number; difficult boxes are cut too
      break;
    case BoxListFormat::YoloObb:
      if (ParsePress(f[0]) < 0)
        throw EdgeListError{0, "the class " + Quoted(f[0]) + " is negative"};
      // ParsePress has let through only digits with an optional minus, so Category's check is not
      // needed. The text is kept as written: class 007 stays 007.
      box.category = std::string(f[0]);
      for (int n = 0; n < 8; ++n) box.numbers[n] = Number(f[n + 1]);
      break;
  }
}

bool IsDotaHeader(std::string_view first) {
  return first.starts_with("imagesource:") || first.starts_with("gsd:");
}

}  // namespace

std::optional<BoxListFormat> BoxListFormatNamed(std::string_view name) {
  for (const auto& entry : kFormats) {
    if (entry.name == name) return entry.format;
  }
  return std::nullopt;
}

std::string BoxListFormatChoices() {
  std::string choices;
  for (const auto& entry : kFormats) {
    if (!choices.empty()) choices += '|';
    choices += entry.name;
  }
  return choices;
}

std::vector<BoxLine> ParseBoxList(std::string_view text, BoxListFormat format) {
  const auto& entry = EntryOf(format);
  std::vector<BoxLine> boxes;
  int number = 0;
  bool header = format == BoxListFormat::Dota;
  while (!text.empty()) {
    // Counted before anything is skipped, so blank, comment and header lines keep messages in step
    // with the file.
    ++number;
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    // A last line without a newline takes the rest of the text, which ends the loop.
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    const std::vector<std::string_view> fields = ListFields(line.substr(0, line.find('#')));
    if (fields.empty()) continue;
    // Headers are skipped only ahead of the first box; a lone gsd:0.1 after one fails the field
    // count.
    if (header && IsDotaHeader(fields[0])) continue;
    header = false;
    if (static_cast<int>(fields.size()) != entry.count) {
      throw EdgeListError{number, "expected " + std::string(entry.name) + "'s " + entry.fields +
                                      ", got " + std::to_string(fields.size()) + " fields"};
    }
    BoxLine box;
    box.line = number;
    try {
      ReadFields(fields, format, box);
    } catch (EdgeListError& e) {
      // Caught by reference, so the bare throw passes on this same object with its line filled in.
      e.line = number;
      throw;
    }
    boxes.push_back(std::move(box));
  }
  if (boxes.empty()) throw EdgeListError{0, "no box in the list"};
  return boxes;
}

BoxRequest BoxRequestOf(const BoxLine& line, BoxListFormat format, AngleConvention convention,
                        int W, int H) {
  BoxRequest request;
  request.numbers = line.numbers;
  request.convention = convention;
  switch (format) {
    case BoxListFormat::EdgeDepth: request.kind = BoxKind::EdgeDepth; break;
    case BoxListFormat::Rect: request.kind = BoxKind::Rect; break;
    case BoxListFormat::YoloObb:
      request.kind = BoxKind::Quad;
      // Even places are x and scale by the width, odd ones are y and scale by the height: on a 200
      // x 100 picture 0.5 0.5 becomes 100 50.
      for (int n = 0; n < 8; ++n) request.numbers[n] *= n % 2 == 0 ? W : H;
      break;
    default: request.kind = BoxKind::Quad; break;
  }
  return request;
}
