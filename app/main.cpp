// Starts the form unit, runs the program entry, and finishes the unit; the
// application object (and with it the form) is gone before Finalize runs.
#include "Swivlet0/form.h"
#include "Swivlet0/selection.h"
#include "entry.h"

int main(int argc, char** argv) {
  Initialize();
  int status = 0;
  {
    TApplication application(argc, argv);
    status = ProgramEntry(application, Form1);
  }
  Finalize();
  return status;
}
