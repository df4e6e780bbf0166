// The maths runtime as the program sees it. Its one reachable domain error,
// atan2 of (0, 0), is reported as "atan2: DOMAIN error" through a replaceable
// reporter (the window shows a box, the command-line tool writes stderr) and
// then gives a NaN with the sign bit clear. Depends on nothing.
#pragma once
#include <functional>
#include <string>

using MathErrorReporter = std::function<void(const std::string& message)>;

// Installs the reporter and returns the one it replaces. An empty reporter
// restores the default, which writes the message and a newline to stderr.
MathErrorReporter SetMathErrorReporter(MathErrorReporter reporter);

// The C library's atan2, except that both arguments zero (either sign) is a
// reported domain error.
double Atan2(double y, double x);
