// The name pattern of batch outputs, such as "block-%04d.png": literal text
// with exactly one number field, %d or %0Nd (zero-padded to N digits), and %%
// for a percent sign. Parsed here, never given to a printf, so no pattern can
// make the program read or write beyond its arguments. swivlet-rotate --edges
// and the Python module's cluster manifests read it by these rules alone.
// Standard library only.
#pragma once
#include <string>

class OutputPattern {
 public:
  // Throws PatternError when the text is not such a pattern.
  explicit OutputPattern(const std::string& text);

  // The name of output number `number` (never negative).
  std::string Name(long long number) const;

 private:
  std::string before_;
  std::string after_;
  int width_ = 0;  // digits the number is padded to with zeros; 0: as it comes
};

struct PatternError {
  std::string message;
};
