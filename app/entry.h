// The program entry: initialise the application, create the main form into its
// global, run until the main window is closed. An error that escapes is shown
// in the error box and the program ends with status 1, since the window never
// ran; closing the window ends it with 0. `beforeRun`, when given, runs once
// the form exists and before it is first shown.
#pragma once
#include <exception>
#include <functional>

#include "platform/application.h"

template <class Form>
int ProgramEntry(TApplication& application, Form*& mainForm,
                 const std::function<void()>& beforeRun = {}) {
  try {
    application.Initialize();
    application.CreateForm(mainForm);
    if (beforeRun) beforeRun();
    application.Run();
    return 0;
  } catch (...) {
    application.HandleException(std::current_exception());
    return 1;
  }
}
