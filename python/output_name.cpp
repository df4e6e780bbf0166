/*
 * Checks the number, parses the pattern afresh on each call, and tests the ending on the finished
 * name rather than on the pattern.
 */
#include "output_name.h"

#include "faults.h"
#include "imaging/write/block_format.h"
#include "imaging/write/output_pattern.h"

std::string OutputName(const std::string& pattern, long long number) {
  if (number < 0) throw ValueFault{"an output's number is never negative"};
  try {
    const OutputPattern parsed(pattern);
    const std::string name = parsed.Name(number);
    // BlockFormatOf needs somewhere to put the format; here just its yes or no counts.
    BlockFormat format = BlockFormat::Png;
    if (!BlockFormatOf(name, format)) {
      throw ValueFault{"'" + pattern + "': the output must end in " + BlockEndingsInWords()};
    }
    return name;
  } catch (const PatternError& e) {
    throw ValueFault{e.message};
  }
}
