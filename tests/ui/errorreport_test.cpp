// The general error report: what an event handler or a signal handler throws
// is shown as a message, and the program goes on with the next event.
#include <QEvent>
#include <QTimer>
#include <stdexcept>

#include "core/extended.h"
#include "ui/ui_test_support.h"

using namespace orv;
using orv::test::ScriptedDialogs;
using orv::test::TestDialogs;

namespace {

// Throws from its event handler what the test hands it.
class Thrower : public QObject {
 public:
  std::function<void()> toThrow;
  int handled = 0;

 protected:
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    ++handled;
    if (toThrow) toThrow();
    return true;
  }
};

}  // namespace

class ErrorReportTest : public QObject {
  Q_OBJECT

 private slots:
  void eventHandlerErrorsAreShownAndTheProgramGoesOn();
  void signalHandlerErrorsGoToTheSameReport();
};

void ErrorReportTest::eventHandlerErrorsAreShownAndTheProgramGoesOn() {
  TestDialogs() = ScriptedDialogs();
  Thrower thrower;
  struct Case {
    std::function<void()> raise;
    QString message;
  };
  const Case cases[] = {
      {[] { throw FloatError(FloatError::Kind::DivisionByZero); },
       "Floating point division by zero"},
      {[] { throw ConvertError(ConvertError::Kind::Float, "1,2,3"); },
       "'1,2,3' is not a valid floating point value"},
      {[] { throw std::runtime_error("plain"); }, "plain"},
      {[] { throw 42; }, "Unknown error"},
  };
  for (const Case& c : cases) {
    thrower.toThrow = c.raise;
    QEvent event(QEvent::User);
    QVERIFY(QCoreApplication::sendEvent(&thrower, &event));
    QCOMPARE(TestDialogs().errors.last(), c.message);
  }
  QCOMPARE(TestDialogs().errors.size(), 4);
  // Posted events after an error are still delivered.
  thrower.toThrow = nullptr;
  QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
  QCoreApplication::processEvents();
  QCOMPARE(thrower.handled, 5);
}

void ErrorReportTest::signalHandlerErrorsGoToTheSameReport() {
  TestDialogs() = ScriptedDialogs();
  QTimer timer;
  timer.setSingleShot(true);
  int after = 0;
  QObject::connect(&timer, &QTimer::timeout, &timer,
                   Reported([] { throw InOutError(InOutError::Kind::DiskFull, "/x/y.ato"); }));
  QObject::connect(&timer, &QTimer::timeout, &timer, [&] { ++after; });
  timer.start(0);
  QTRY_COMPARE(after, 1);  // the next handler of the signal still ran
  QCOMPARE(TestDialogs().errors.size(), 1);
  QVERIFY(!TestDialogs().errors[0].isEmpty());
}

ORV_UI_TEST_MAIN(ErrorReportTest)
#include "errorreport_test.moc"
