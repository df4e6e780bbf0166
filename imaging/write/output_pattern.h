// The name pattern of batch outputs, such as "block-%04d.png": literal text
// with exactly one number field, %d or %0Nd (zero-padded to N digits), and %%
// for a percent sign; where the caller allows it, %c fields take each output's
// category (a label file's class). Parsed here, never given to a printf, so no pattern can
// make the program read or write beyond its arguments. swivlet-rotate --edges
// and the Python module's cluster manifests read it by these rules alone.
// Standard library only.
#pragma once
#include <string>
#include <string_view>
#include <vector>

class OutputPattern {
 public:
  // Throws PatternError when the text is not such a pattern; %c is a
  // category field only when `categories` allows it.
  explicit OutputPattern(const std::string& text, bool categories = false);

  // The name of output number `number` (never negative), its %c fields
  // `category`.
  std::string Name(long long number, std::string_view category = {}) const;

  bool HasCategory() const { return hasCategory_; }

 private:
  // The text between fields; field k comes after piece k.
  std::vector<std::string> pieces_{std::string()};
  std::vector<bool> categoryField_;  // field k is %c, else the number
  int width_ = 0;                    // digits the number is padded to with zeros; 0: as it comes
  bool hasCategory_ = false;
};

struct PatternError {
  std::string message;
};
