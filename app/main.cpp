// Reads the command line, starts the form unit, runs the program entry, and
// finishes the unit; the application object (and with it the form) is gone
// before Finalize runs.
#include <cstdio>
#include <string>
#include <vector>

#include "Swivlet0/form.h"
#include "Swivlet0/selection.h"
#include "entry.h"
#include "options.h"
#include "platform/error_sink.h"

#ifndef SWIVLET_VERSION
#define SWIVLET_VERSION "unknown"
#endif

int main(int argc, char** argv) {
  WindowOptions options;
  try {
    options = ParseWindowOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const WindowUsageError& e) {
    std::fprintf(stderr, "swivlet: %s (try --help)\n", e.message.c_str());
    return 2;
  }
  if (options.help) {
    std::printf("%s\n\n%s", kWindowUsage, kWindowHelp);
    return 0;
  }
  if (options.version) {
    std::printf("swivlet %s\n", SWIVLET_VERSION);
    return 0;
  }

  Initialize();
  int status = 0;
  {
    // The toolkit gets the program's name alone: the arguments are ours.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    TApplication application(qtArgc, qtArgv);
    // A big picture's first look is decoded while the window is being made.
    if (options.picture) StartOpeningPicture(*options.picture);
    status = ProgramEntry(application, Form1, [&] {
      // Before the window first shows; a picture that cannot be read is
      // shown in the error box and the carried picture stays.
      GuardHandler([&] {
        if (options.picture) Form1->OpenPicture(*options.picture);
      });
      Form1->SetGuidesOn(options.guides);
    });
  }
  Finalize();
  return status;
}
