/*
 * Derives the program's names from its path by plain text cutting.
 */
#include "program_title.h"

#include <cctype>

std::string ProgramFileName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TitleFromProgramFile(const std::string& path) {
  std::string title = ProgramFileName(path);
  // Without a dot, find gives npos and the whole name stays.
  title = title.substr(0, title.find('.'));
  for (std::size_t k = 1; k < title.size(); ++k) {
    title[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(title[k])));
  }
  return title;
}
