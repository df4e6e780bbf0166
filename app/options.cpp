/*
 * Holds the usage and help texts and parses the arguments in one pass from left to right. The
 * first argument that settles the outcome ends the pass, be it a request for help or the version,
 * or an error, and what follows it is not looked at.
 */
#include "options.h"

// The header's extern declaration gives these const arrays external linkage; without that include
// they would be local to this file.
const char kWindowUsage[] = "usage: swivlet [--guides] [PICTURE]";

// Contains bare percent signs, so it must be passed to printf as an argument, never as the format.
const char kWindowHelp[] =
    R"(Shows a picture and straightens a tilted square of it. Press two points on
the picture: they are one side of a square that lies to the left of the way
from the first press to the second. "rotate" paints the square's
neighbourhood straightened in the window's top-left corner; "test" draws a
triangle on the side and tells its direction in whole degrees.

  PICTURE     a picture file (JPEG, PNG, TIFF, WebP, HEIF or JPEG XL) to
              show in place of the picture the window carries (also: drop a
              file on the window, or Ctrl+O); one too big for the screen
              opens fitted
  --guides    start with the guides on (G toggles them): marks at the
              presses and the outline of the square "rotate" straightens
  --help      this text
  --version   the version

Keys: Ctrl+O open a picture; Ctrl+S save the last "rotate" block, as
swivlet-rotate writes it (the name's extension tells the format);
Ctrl+C copy it as an image; Ctrl+Shift+C copy the swivlet-rotate command line
that writes the same block; G guides on or off; ] and [ step the depth of
a rectangle on the picked edge by one picture pixel (with Shift, by 10),
shown and typed in a field beside the buttons: "rotate" then straightens
that rectangle, and depth 0 is the square's block again.
Zoom: Ctrl+0 fit the picture; Ctrl+1 one screen pixel per picture pixel;
Ctrl+Plus (also Ctrl+=) and Ctrl+Minus step through 12.5, 25, 33, 50, 67,
100, 150, 200, 300, 400 and 800 %, and so does Ctrl+wheel, about the pointer;
the wheel and the scroll bars move a picture larger than its area. A press
picks the picture pixel under the pointer at any zoom.

Exit status: 0 once the window is closed, 2 usage error.
)";

WindowOptions ParseWindowOptions(const std::vector<std::string>& args) {
  WindowOptions options;
  bool optionsEnded = false;
  for (const std::string& arg : args) {
    // Only the first -- is taken as the end mark; a second one is a picture name like any other
    // argument after it.
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
      options.help = true;
      // Returns at once, so --help --bad shows the help, while --bad --help throws before the help
      // is reached.
      return options;
    } else if (!optionsEnded && arg == "--version") {
      options.version = true;
      return options;
    } else if (!optionsEnded && arg == "--guides") {
      // Repeating the option changes nothing.
      options.guides = true;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      // The size test lets a lone - through as a picture name. After -- this branch is off, so --
      // -a.png opens -a.png.
      throw WindowUsageError{"unknown option '" + arg + "'"};
    } else if (options.picture) {
      // Tests whether a picture is set, not whether its name is empty, so an empty argument counts
      // as the one picture too.
      throw WindowUsageError{"one picture at most, got '" + *options.picture + "' and '" + arg +
                             "'"};
    } else {
      options.picture = arg;
    }
  }
  return options;
}
