// The application's general error report: an error thrown by any event
// handler ends that handler, its message is shown in a message box, and the
// program goes on with the next event.
#pragma once

#include <QApplication>
#include <exception>

namespace orv {

class Dialogs;

class ErrorReportApplication : public QApplication {
 public:
  ErrorReportApplication(int& argc, char** argv);

  // Where the messages go; without one, they go to standard error.
  void SetDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }
  Dialogs* dialogs() const { return dialogs_; }

  bool notify(QObject* receiver, QEvent* event) override;

  // Shows the message of the error that is being handled (call inside a catch).
  void ReportCurrentError();

 private:
  Dialogs* dialogs_ = nullptr;
};

// The message a user sees for the error held by e.
QString ErrorMessage(const std::exception_ptr& e);

// Shows the message of the error being handled through the running
// application's report; the one way a caught error reaches the user.
void ReportCurrentError();

// A handler for a signal that hands what it throws to the report at the
// handler's own boundary. An error then never unwinds through the toolkit's
// code between the signal and notify(), which is built without exception
// support and would leak what its frames hold.
template <class Handler>
auto Reported(Handler handler) {
  return [handler]() {
    try {
      handler();
    } catch (...) {
      ReportCurrentError();
    }
  };
}

}  // namespace orv
