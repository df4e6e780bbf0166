#include "application.h"

#include <QIcon>

#include "dialogs.h"
#include "error_sink.h"
#include "error_text.h"
#include "geometry/math_runtime.h"
#include "program_title.h"

TApplication* Application = nullptr;

TApplication::TApplication(int& argc, char** argv) : qt_(argc, argv) {
  const std::string programFile = QCoreApplication::applicationFilePath().toStdString();
  title_ = TitleFromProgramFile(programFile);
  qt_.setQuitOnLastWindowClosed(false);  // the main form's close ends the loop
  const QIcon icon(QStringLiteral(":/MAINICON"));
  if (!icon.isNull()) qt_.setWindowIcon(icon);
  // The maths runtime's own box is captioned with the bare program file name.
  SetMathErrorReporter([caption = ProgramFileName(programFile)](const std::string& message) {
    CurrentDialogs().ErrorBox(caption, message);
  });
  // Errors that escape the forms' handlers are shown, and the loop goes on.
  SetErrorSink([this](std::exception_ptr error) { HandleException(error); });
  Application = this;
}

TApplication::~TApplication() {
  forms_.clear();
  SetErrorSink(nullptr);
  SetMathErrorReporter(nullptr);
  Application = nullptr;
}

void TApplication::Adopt(TForm* form) {
  forms_.emplace_back(form);
  if (mainForm_ == nullptr) mainForm_ = form;
  form->AfterConstruction();
}

void TApplication::Run() {
  if (mainForm_ == nullptr) return;
  QObject::connect(mainForm_, &TForm::Closed, &qt_, &QCoreApplication::quit);
  mainForm_->Show();
  qt_.exec();
}

void TApplication::ShowException(const Exception& error) {
  CurrentDialogs().ErrorBox(title_, ErrorBoxText(error.Message()));
}

void TApplication::HandleException(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const EAbort&) {
    // The silent exception: it ends the handler and shows nothing.
  } catch (const Exception& e) {
    ShowException(e);
  } catch (...) {
    ShowException(Exception(""));
  }
}
