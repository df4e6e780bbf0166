// Where an error that escapes an event handler goes. The application object
// installs its error display here (the same idiom as SetDialogs); forms and
// controls only guard their handlers, and so need no application. With no sink
// installed the error is rethrown to whoever called the handler.
#pragma once
#include <exception>
#include <functional>

using ErrorSink = std::function<void(std::exception_ptr)>;

// Installs the sink and returns the one it replaces; an empty sink uninstalls.
ErrorSink SetErrorSink(ErrorSink sink);

// Hands the error to the sink, or rethrows it when there is none.
void ReportHandlerError(std::exception_ptr error);

// Runs one event handler; whatever it throws is reported.
template <class Handler>
void GuardHandler(Handler&& handler) {
  try {
    handler();
  } catch (...) {
    ReportHandlerError(std::current_exception());
  }
}
