// Names the program takes from its own file: the caption of the maths
// runtime's box and the application title. Depends on nothing but std.
#pragma once
#include <string>

// "/usr/bin/swivlet" gives "swivlet".
std::string ProgramFileName(const std::string& path);

// The file name cut at its first ".", every character after the first one
// lower-cased: "SWIVLET.EXE" gives "Swivlet".
std::string TitleFromProgramFile(const std::string& path);
