// TApplication: the one application object. It brings up Qt, creates forms
// into their globals before they are constructed, runs the loop until the
// main form is closed, and shows the errors that escape: in the error box,
// captioned with the application title, EAbort silently.
#pragma once
#include <QApplication>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "form.h"
#include "imaging/exception.h"

class TApplication {
 public:
  // argc must outlive the application, as Qt asks.
  TApplication(int& argc, char** argv);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // No initialisation hook is ever installed, so this does nothing.
  void Initialize() {}

  // Sets `reference` before the form is constructed, so the form's creation
  // event and handlers can reach it; sets it back to null and passes the
  // error on when construction fails. The first form becomes the main form.
  template <class Form>
  void CreateForm(Form*& reference);

  // Shows the main form and dispatches events until it is closed.
  void Run();

  void ShowException(const Exception& error);
  // What escaped an event handler: EAbort is dropped, an Exception shown,
  // anything else shown as an Exception with no message.
  void HandleException(std::exception_ptr error);

  const std::string& Title() const { return title_; }

 private:
  void Adopt(TForm* form);

  QApplication qt_;
  std::string title_;
  std::vector<std::unique_ptr<TForm>> forms_;
  TForm* mainForm_ = nullptr;
};

// The application object, from its construction to its destruction.
extern TApplication* Application;

template <class Form>
void TApplication::CreateForm(Form*& reference) {
  void* memory = ::operator new(sizeof(Form));
  reference = static_cast<Form*>(memory);
  try {
    ::new (memory) Form();
  } catch (...) {
    reference = nullptr;
    ::operator delete(memory);
    throw;
  }
  Adopt(reference);
}
