#include "ui/errorreport.h"

#include <cstdio>
#include <exception>

#include "core/filemessage.h"
#include "ui/dialogs.h"
#include "ui/filenames.h"

namespace orv {

ErrorReportApplication::ErrorReportApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ErrorReportApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ReportCurrentError();
    return true;
  }
}

void ErrorReportApplication::ReportCurrentError() {
  QString message = ErrorMessage(std::current_exception());
  if (dialogs_) {
    dialogs_->Error(activeWindow(), message);
  } else {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
  }
}

QString ErrorMessage(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const InOutError& error) {
    return ShownName(FileMessage(error));  // which file, in full
  } catch (const std::exception& error) {
    return QString::fromUtf8(error.what());
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

void ReportCurrentError() {
  if (auto* app = dynamic_cast<ErrorReportApplication*>(QCoreApplication::instance())) {
    app->ReportCurrentError();
  } else {
    std::fprintf(stderr, "%s\n", ErrorMessage(std::current_exception()).toLocal8Bit().constData());
  }
}

}  // namespace orv
