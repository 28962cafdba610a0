// The run in the window: started and stopped by clicks on Go, the running
// and idle looks, the step count across runs, the time label, the listing
// after each step, an error during a run, and closing during a run.
#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <limits>

#include "core/numtext.h"
#include "io/record.h"
#include "ui/ui_test_support.h"

using namespace orv;
using orv::test::TestDialogs;
using orv::test::WindowFixture;

namespace {

struct Look {
  QString go;
  QColor red, lime;
  bool images, taons, null00;
  QString null00Text;
  QColor null00Colour;
};

Look LookOf(TMainForm& f) {
  return {f.Go->text(),
          f.ShapeRed->brushColor(),
          f.ShapeLime->brushColor(),
          f.Images->menuAction()->isEnabled(),
          f.Daons1->isEnabled(),
          f.Null00->isEnabled(),
          f.Null00->text(),
          f.Null00->palette().color(QPalette::ButtonText)};
}

void VerifyIdle(TMainForm& f) {
  const Look idle = LookOf(f);
  QVERIFY(f.state().RunIdle);
  QCOMPARE(idle.go, QString("Go"));
  QCOMPARE(idle.red, QColor(128, 0, 0));
  QCOMPARE(idle.lime, QColor(0, 255, 0));
  QVERIFY(idle.images && idle.taons && idle.null00);
}

// Clicks Go and, once the run has gone `steps` steps, clicks it again from
// inside the run; returns the look seen during the run.
Look RunFor(TMainForm& f, int steps) {
  Look running{};
  const int32_t until = f.state().StepCount + steps;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (f.state().StepCount < until) return;
    poll.stop();
    running = LookOf(f);
    QTest::mouseClick(f.Go, Qt::LeftButton);
  });
  poll.start(0);
  QTest::mouseClick(f.Go, Qt::LeftButton);  // returns when the run has stopped
  return running;
}

}  // namespace

class MainFormRunTest : public QObject {
  Q_OBJECT

 private slots:
  void goStartsAndStopsTheRunAndTheCountGoesOn();
  void timeLabelShowsStepsOnlyWhenSwitchedOn();
  void listingFollowsTheRunOnlyWhenAsked();
  void theRunEndsShowingItsLastStep();
  void errorDuringARunReturnsToTheIdleLook();
  void aNaNTheBoundaryRulesCompareEndsTheRunIdle();
  void closingDuringARunEndsItAndCloses();
  void clickingTheSelectedBoundaryModeKeepsIt();
};

void MainFormRunTest::goStartsAndStopsTheRunAndTheCountGoesOn() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  GlobalState& s = f.state();
  const auto x1 = s.TaonX[1];
  VerifyIdle(f);
  const Look running = RunFor(f, 3);
  QCOMPARE(running.go, QString("Stop"));
  QCOMPARE(running.red, QColor(255, 0, 0));
  QCOMPARE(running.lime, QColor(0, 128, 0));
  QVERIFY(!running.images && !running.taons && !running.null00);
  QCOMPARE(running.null00Text, QString("0"));
  QCOMPARE(running.null00Colour, QColor(128, 0, 0));
  VerifyIdle(f);
  QCOMPARE(s.StepCount, 3);  // the loop ends after the step in which Stop came
  QVERIFY(s.TaonX[1] != x1);
  // The next run goes on from step 4.
  RunFor(f, 2);
  QCOMPARE(s.StepCount, 5);
  VerifyIdle(f);
}

void MainFormRunTest::timeLabelShowsStepsOnlyWhenSwitchedOn() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  RunFor(f, 2);
  QCOMPARE(f.LTime->text(), QString("0"));
  QTest::mouseDClick(f.LTime, Qt::LeftButton);
  QVERIFY(f.state().ShowTimeOn);
  QCOMPARE(f.LTime->text(), QString("0"));  // nothing else changes at the double click
  RunFor(f, 2);
  QCOMPARE(f.LTime->text(), QString("4"));
  QTest::mouseDClick(f.LTime, Qt::LeftButton);
  RunFor(f, 1);
  QCOMPARE(f.LTime->text(), QString("4"));
}

void MainFormRunTest::listingFollowsTheRunOnlyWhenAsked() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  GlobalState& s = f.state();
  const QString start = f.DaonsTable->listing().Cell(1, 1);
  // Unticked, the listing waits during the run and shows where it ended,
  // filled once; a Step shows its state the same way.
  QSignalSpy fills(&f.DaonsTable->listing(), &QAbstractItemModel::dataChanged);
  RunFor(f, 5);
  QCOMPARE(fills.count(), 1);
  const QString ended = QString::fromStdString(FormatGeneral(s.TaonX[1]));
  QVERIFY(ended != start);
  QCOMPARE(f.DaonsTable->listing().Cell(1, 1), ended);
  f.Step1->trigger();
  QCOMPARE(fills.count(), 2);
  QCOMPARE(f.DaonsTable->listing().Cell(1, 1), QString::fromStdString(FormatGeneral(s.TaonX[1])));
  QVERIFY(f.DaonsTable->listing().Cell(1, 1) != ended);
  f.ShowList->setChecked(true);
  RunFor(f, 1);
  QCOMPARE(f.DaonsTable->listing().Cell(1, 1), QString::fromStdString(FormatGeneral(s.TaonX[1])));
  // Between frames the listing waits for the picture; the run's end shows
  // the last step exactly.
  RunFor(f, 7);
  for (int j : {1, 2, 4}) {
    QCOMPARE(f.DaonsTable->listing().Cell(j, 2), QString::fromStdString(FormatGeneral(s.TaonY[j])));
  }
}

// During a run only the steps whose picture goes to the screen are painted;
// whichever step the run ends in, the canvas shows that step.
void MainFormRunTest::theRunEndsShowingItsLastStep() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  GlobalState& s = f.state();
  // Taons fast enough to move their dots at every step.
  for (int k = 1; k <= MaxTaons; ++k) s.NextUX[k] = 0.05L / s.RunParameters.dt;
  const QImage start = f.canvas().copy();
  for (int steps : {1, 2, 7}) {
    RunFor(f, steps);
    const QImage ended = f.canvas().copy();
    QVERIFY(ended != start);
    f.PaintEnsemble();  // the picture of the state the run left
    QCOMPARE(f.canvas(), ended);
  }
}

void MainFormRunTest::errorDuringARunReturnsToTheIdleLook() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  GlobalState& s = f.state();
  // A present taon where the absent slots lie: the force on them fails.
  s.TaonPresent[5] = 1;
  s.TaonX[5] = s.TaonY[5] = s.TaonZ[5] = 0;
  s.NextX[5] = s.NextY[5] = s.NextZ[5] = 0;
  const GlobalState before = s;
  QTest::mouseClick(f.Go, Qt::LeftButton);
  QCOMPARE(TestDialogs().errors.size(), 1);
  const QString message = TestDialogs().errors[0];
  QVERIFY2(message.endsWith(" in step 1"), qPrintable(message));
  QVERIFY2(message.startsWith("Floating point division by zero") ||
               message.startsWith("Invalid floating point operation"),
           qPrintable(message));
  VerifyIdle(f);
  QCOMPARE(s.StepCount, 0);
  QVERIFY(s.TaonX == before.TaonX && s.NextX == before.NextX && s.NextUY == before.NextUY);
  // The next click starts a new run, which fails the same way.
  QTest::mouseClick(f.Go, Qt::LeftButton);
  QCOMPARE(TestDialogs().errors.size(), 2);
  VerifyIdle(f);
}

void MainFormRunTest::aNaNTheBoundaryRulesCompareEndsTheRunIdle() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  GlobalState& s = f.state();
  s.TaonX[3] = s.NextX[3] = std::numeric_limits<Extended>::quiet_NaN();
  f.HotContact->setChecked(true);
  const GlobalState before = s;
  QTest::mouseClick(f.Go, Qt::LeftButton);
  QCOMPARE(TestDialogs().errors, QStringList("Invalid floating point operation in step 1"));
  VerifyIdle(f);
  QCOMPARE(s.StepCount, 0);
  QVERIFY(s.TaonY == before.TaonY && s.NextY == before.NextY && s.ViewY == before.ViewY);
}

void MainFormRunTest::closingDuringARunEndsItAndCloses() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  QTimer::singleShot(0, &f, [&] { f.close(); });
  QTest::mouseClick(f.Go, Qt::LeftButton);
  QVERIFY(f.state().RunIdle);
  QCOMPARE(f.state().StepCount, 1);
  QTRY_VERIFY(!f.isVisible());
}

void MainFormRunTest::clickingTheSelectedBoundaryModeKeepsIt() {
  // One taon beyond the hot contact's x wall, at rest and alone: no force.
  WindowFixture w;
  GlobalState e;
  constexpr Extended Letters[] = {1, 2.718L, 5, 10, 20, 30};
  for (int group = 1; group <= 3; ++group) {
    for (int letter = LetterA; letter <= LetterG; ++letter) {
      e.RunParameters.Group(group, letter) = Letters[letter];
    }
  }
  e.TaonPresent[10] = 1;
  e.TaonX[10] = 3.4L;
  const std::string file = w.WriteEnsemble(e, "wall.ato");
  w.WriteStartFile(file);
  TMainForm& f = w.Open();
  QRadioButton* const modes[] = {f.RadioButton3, f.HotContact, f.ColdContact, f.ElecCurrent1,
                                 f.ElecCurrent2};
  auto selected = [&] {
    QStringList names;
    for (QRadioButton* mode : modes) {
      if (mode->isChecked()) names << mode->objectName();
    }
    return names.join(",");
  };
  QTest::mouseClick(f.RadioButton3, Qt::LeftButton);
  QCOMPARE(selected(), QString("RadioButton3"));
  QTest::mouseClick(f.HotContact, Qt::LeftButton);
  QTest::mouseClick(f.HotContact, Qt::LeftButton);
  QCOMPARE(selected(), QString("HotContact"));
  QTest::keyClick(f.HotContact, Qt::Key_Space);  // the keyboard's click
  QCOMPARE(selected(), QString("HotContact"));
  for (QRadioButton* scope : {f.Gravoscope, f.Taoscope}) {
    QTest::mouseClick(scope, Qt::LeftButton);
    QTest::mouseClick(scope, Qt::LeftButton);
    QVERIFY(scope->isChecked());
  }
  // Two steps: the first ends beyond the wall, the hot contact moves it to
  // 0.5 - 3.4, where the second step starts; Save writes that position.
  f.Step1->trigger();
  f.Step1->trigger();
  f.Save1->trigger();
  QVERIFY2(TestDialogs().errors.isEmpty(), qPrintable(TestDialogs().errors.join("; ")));
  GlobalState saved;
  QVERIFY(ReadTaonFile(saved, file));
  UnpackTaonRecord(saved);
  QCOMPARE(saved.TaonX[10], 0.5L - 3.4L);
}

ORV_UI_TEST_MAIN(MainFormRunTest)
#include "mainform_run_test.moc"
