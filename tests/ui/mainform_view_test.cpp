// The view of the main window: what each view control does to the state and
// to the picture, the window's own paint, the timer, "Spiral" and "Taons".
#include <QAction>
#include <QExposeEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QWindow>
#include <cmath>
#include <filesystem>

#include "core/numtext.h"
#include "figures/figures.h"
#include "ui/ui_test_support.h"

using namespace orv;
using orv::test::TestDialogs;
using orv::test::WindowFixture;

namespace {

// Starts the window in the taon view with the default square.

bool SameSpiral(const GlobalState& a, const GlobalState& b, Extended tolerance) {
  for (int k = 1; k <= 19; ++k) {
    if (std::fabs(a.ViewX[k] - b.ViewX[k]) > tolerance) return false;
    if (std::fabs(a.ViewY[k] - b.ViewY[k]) > tolerance) return false;
    if (std::fabs(a.ViewZ[k] - b.ViewZ[k]) > tolerance) return false;
  }
  return true;
}

void Drag(QWidget* area, Qt::MouseButton button, QPoint from, QPoint to) {
  QTest::mousePress(area, button, {}, from);
  QTest::mouseRelease(area, button, {}, to);
}

QWidget* Area(TMainForm& f) {
  return f.centralWidget();
}

}  // namespace

class MainFormViewTest : public QObject {
  Q_OBJECT

 private slots:
  void rotationButtonsInTheTaonViewChangeTheAngles();
  void rotationButtonsInTheSpiralViewTurnThePoints();
  void zoomButtonsFollowTheirRule();
  void trackBarSetsTheStepsWithoutRepainting();
  void rightDragZoomsAndTurnsInTheScreenPlane();
  void leftDragWithShowSpinKeepsTheSpiralSpinning();
  void showSpinInTheTaonViewTurnsOnce();
  void panAndMoveToCenter();
  void showNumbersTogglesAndRepaints();
  void colouringFollowsTheScopeButtons();
  void exposeRunsPaintOnExposeButProgramRepaintsDoNot();
  void spiralAndTaonsCommands();
  void taonsCommandWithoutStartFileOnlyTells();
};

void MainFormViewTest::rotationButtonsInTheTaonViewChangeTheAngles() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  GlobalState& s = f.state();
  const QImage before = f.canvas().copy();
  struct Button {
    QToolButton* button;
    Extended GlobalState::*angle;
    Extended sign;
  };
  const Button buttons[] = {
      {f.DaoTeta1, &GlobalState::Teta, 1}, {f.DaoTeta, &GlobalState::Teta, -1},
      {f.DaoPsi1, &GlobalState::Psi, 1},   {f.DaoPsi, &GlobalState::Psi, -1},
      {f.DaoPhi, &GlobalState::Phi, 1},    {f.DaoPhi1, &GlobalState::Phi, -1}};
  for (const Button& b : buttons) {
    s.Teta = s.Psi = s.Phi = 0;
    QTest::mouseClick(b.button, Qt::LeftButton);
    QCOMPARE(s.*b.angle, b.sign * 0.01L);
    QCOMPARE(s.DeltaTeta + s.DeltaPsi + s.DeltaPhi, 0.0L);
  }
  s.Teta = s.Psi = s.Phi = 0;
  f.TrackBar->setValue(8);  // half a radian: a turn the pixels show
  QTest::mouseClick(f.DaoTeta1, Qt::LeftButton);
  QVERIFY(f.canvas() != before);  // the square is seen from another angle
  QTest::mouseClick(f.DaoTeta, Qt::LeftButton);
  QCOMPARE(f.canvas(), before);  // same angles, same picture
}

void MainFormViewTest::rotationButtonsInTheSpiralViewTurnThePoints() {
  WindowFixture w;
  TMainForm& f = w.Open();
  GlobalState& s = f.state();
  QVERIFY(s.SpiralView);
  const GlobalState start = s;
  for (int i = 0; i < 10; ++i) QTest::mouseClick(f.DaoPhi, Qt::LeftButton);
  QVERIFY(!SameSpiral(s, start, 1e-3L));
  for (int i = 0; i < 10; ++i) QTest::mouseClick(f.DaoPhi1, Qt::LeftButton);
  QVERIFY(SameSpiral(s, start, 1e-15L));
  QCOMPARE(s.Phi, 0.0L);
  QCOMPARE(s.DeltaPhi, 0.0L);
  // DaoStop repaints without turning when nothing is pending.
  const GlobalState beforeStop = s;
  QTest::mouseClick(f.DaoStop, Qt::LeftButton);
  QVERIFY(SameSpiral(s, beforeStop, 0));
}

void MainFormViewTest::zoomButtonsFollowTheirRule() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  GlobalState& s = f.state();
  // 120, 111, ..., 30, 21, then 7, 7/3.
  for (Extended expected : {111.0L, 102.0L, 93.0L, 84.0L, 75.0L, 66.0L, 57.0L, 48.0L, 39.0L, 30.0L,
                            21.0L, 7.0L, 7.0L / 3}) {
    QTest::mouseClick(f.DaoBack, Qt::LeftButton);
    QCOMPARE(s.ViewScale, expected);
  }
  QTest::mouseClick(f.DaoForvard, Qt::LeftButton);
  QCOMPARE(s.ViewScale, 7.0L / 3 + 9);
  // ScaleStep 1: below 9 zoom out divides by 1, so nothing changes.
  f.TrackBar->setValue(1);
  s.ViewScale = 8;
  QTest::mouseClick(f.DaoBack, Qt::LeftButton);
  QCOMPARE(s.ViewScale, 8.0L);
  // ScaleStep 0.5: below 4.5 it doubles.
  f.TrackBar->setValue(0);
  s.ViewScale = 4;
  QTest::mouseClick(f.DaoBack, Qt::LeftButton);
  QCOMPARE(s.ViewScale, 8.0L);
}

void MainFormViewTest::trackBarSetsTheStepsWithoutRepainting() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  GlobalState& s = f.state();
  QCOMPARE(s.AngleStep, 0.01L);  // start-up values, not the table's pair for 5
  QCOMPARE(s.ScaleStep, 3.0L);
  const Extended angles[] = {0.0005L, 0.001L, 0.002L, 0.003L, 0.005L, 0.01L,
                             0.05L,   0.1L,   0.5L,   1,      2};
  const Extended scales[] = {0.5L, 1, 2, 3, 5, 7, 10, 15, 20, 30, 50};
  s.ViewScale = 50;  // a change the next repaint would show
  const QImage before = f.canvas().copy();
  for (int position = 10; position >= 0; --position) {
    f.TrackBar->setValue(position);
    QCOMPARE(s.AngleStep, angles[position]);
    QCOMPARE(s.ScaleStep, scales[position]);
  }
  QCOMPARE(f.canvas(), before);
  // The new step acts from the next use on.
  s.Teta = 0;
  f.TrackBar->setValue(8);
  QTest::mouseClick(f.DaoTeta1, Qt::LeftButton);
  QCOMPARE(s.Teta, 0.5L);
}

void MainFormViewTest::rightDragZoomsAndTurnsInTheScreenPlane() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  GlobalState& s = f.state();
  Drag(Area(f), Qt::RightButton, {300, 100}, {300, 140});  // 40 pixels down
  QCOMPARE(s.ViewScale, 0.0L);
  QCOMPARE(s.Psi, 0.0L);
  // Every point on one pixel: the centre.
  const QImage& c = f.canvas();
  int lit = 0;
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) lit += c.pixel(x, y) != 0xff000000 ? 1 : 0;
  }
  QCOMPARE(lit, 4);
  QCOMPARE(c.pixelColor(s.ScreenCenterX, s.ScreenCenterY), QColor(0, 255, 0));
  s.ViewScale = 120;
  Drag(Area(f), Qt::RightButton, {300, 100}, {310, 100});  // 10 right
  QCOMPARE(s.Psi, -10 * 0.01L);
  QCOMPARE(s.DeltaPsi, 0.0L);
  QCOMPARE(s.ViewScale, 120.0L);
  QCOMPARE(s.RightDownX, 300);
}

void MainFormViewTest::leftDragWithShowSpinKeepsTheSpiralSpinning() {
  WindowFixture w;
  TMainForm& f = w.Open();
  GlobalState& s = f.state();
  f.ShowSpin->trigger();
  QVERIFY(s.ShowSpinOn && f.ShowSpin->isChecked());
  Drag(Area(f), Qt::LeftButton, {200, 100}, {210, 100});
  QCOMPARE(s.DeltaPhi, -10 * 0.01L);
  QCOMPARE(s.Phi, 0.0L);
  const GlobalState a = s;
  QTRY_VERIFY_WITH_TIMEOUT(!SameSpiral(s, a, 1e-6L), 5000);  // the 300 ms timer turns it
  const GlobalState b = s;
  f.SpinTick();
  QVERIFY(!SameSpiral(s, b, 1e-6L));
  Drag(Area(f), Qt::LeftButton, {200, 100}, {210, 100});
  QCOMPARE(s.DeltaPhi, -20 * 0.01L);  // a second drag doubles the speed
  // A vertical drag adds to DeltaTeta.
  Drag(Area(f), Qt::LeftButton, {200, 100}, {200, 103});
  QCOMPARE(s.DeltaTeta, 3 * 0.01L);
  QTest::mouseClick(f.DaoStop, Qt::LeftButton);
  QCOMPARE(s.DeltaPhi + s.DeltaTeta + s.DeltaPsi, 0.0L);
  const GlobalState stopped = s;
  f.SpinTick();
  QVERIFY(SameSpiral(s, stopped, 0));
  // ShowSpin off: the timer no longer repaints, a drag leaves nothing pending.
  f.ShowSpin->trigger();
  QVERIFY(!s.ShowSpinOn && !f.ShowSpin->isChecked());
  Drag(Area(f), Qt::LeftButton, {200, 100}, {205, 100});
  QCOMPARE(s.DeltaPhi, 0.0L);
}

void MainFormViewTest::showSpinInTheTaonViewTurnsOnce() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  GlobalState& s = f.state();
  f.ShowSpin->trigger();
  Drag(Area(f), Qt::LeftButton, {200, 100}, {190, 102});
  QCOMPARE(s.Phi, 10 * 0.01L);
  QCOMPARE(s.Teta, 2 * 0.01L);
  QCOMPARE(s.DeltaPhi + s.DeltaTeta + s.DeltaPsi, 0.0L);
  const QImage once = f.canvas().copy();
  f.SpinTick();
  QCOMPARE(f.canvas(), once);
}

void MainFormViewTest::panAndMoveToCenter() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  GlobalState& s = f.state();
  const QImage centred = f.canvas().copy();
  f.Right1->trigger();
  f.Right1->trigger();
  f.Up1->trigger();
  QCOMPARE(s.ShiftX, 10.0L);
  QCOMPARE(s.ShiftY, -5.0L);
  // The picture moved 10 pixels right and 5 up.
  QCOMPARE(f.canvas().copy(10, 0, f.canvas().width() - 10, f.canvas().height() - 5),
           centred.copy(0, 5, centred.width() - 10, centred.height() - 5));
  s.Teta = 0.3L;
  QTest::mouseClick(f.DaoForvard, Qt::LeftButton);
  f.MoveToCenter->trigger();
  QCOMPARE(s.ViewScale, 120.0L);
  QCOMPARE(s.ShiftX + s.ShiftY, 0.0L);
  QCOMPARE(s.Teta, 0.3L);  // the orientation stays
}

void MainFormViewTest::showNumbersTogglesAndRepaints() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  const QImage plain = f.canvas().copy();
  f.ShowNumbersOfPoints->trigger();
  QVERIFY(f.state().ShowNumbersOn);
  QVERIFY(f.canvas() != plain);
  f.ShowNumbersOfPoints->trigger();
  QVERIFY(!f.state().ShowNumbersOn);
  QCOMPARE(f.canvas(), plain);
}

void MainFormViewTest::colouringFollowsTheScopeButtons() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  GlobalState& s = f.state();
  // The square's slots 1..4 are in group 1 (lime); with Taoscope 1 and 3 are red.
  auto colourOf = [&](int i) { return f.canvas().pixelColor(s.ScreenX[i], s.ScreenY[i]); };
  QCOMPARE(colourOf(1), QColor(0, 255, 0));
  QCOMPARE(colourOf(2), QColor(0, 255, 0));
  // The click alone repaints, both ways.
  QTest::mouseClick(f.Taoscope, Qt::LeftButton);
  QCOMPARE(colourOf(1), QColor(255, 0, 0));
  QCOMPARE(colourOf(2), QColor(0, 255, 0));
  QCOMPARE(colourOf(3), QColor(255, 0, 0));
  QTest::mouseClick(f.Gravoscope, Qt::LeftButton);
  QCOMPARE(colourOf(1), QColor(0, 255, 0));
  QCOMPARE(colourOf(3), QColor(0, 255, 0));
}

void MainFormViewTest::exposeRunsPaintOnExposeButProgramRepaintsDoNot() {
  WindowFixture w;
  TMainForm& f = w.Open();
  GlobalState& s = f.state();
  s.DeltaPhi = 0.01L;  // a pending increment
  const GlobalState before = s;
  f.centralWidget()->repaint();
  f.update();
  QCoreApplication::processEvents();
  QVERIFY(SameSpiral(s, before, 0));
  // Uncovering the window is an expose of its native window.
  QExposeEvent expose(QRegion(0, 0, 100, 100));
  QCoreApplication::sendEvent(f.windowHandle(), &expose);
  QVERIFY(!SameSpiral(s, before, 1e-6L));
  // In the taon view the paint takes the start file's name and fills the listing.
  WindowFixture t;
  TMainForm& g = t.OpenTaonView();
  g.state().CurrentFileName = "elsewhere";
  QCoreApplication::sendEvent(g.windowHandle(), &expose);
  QCOMPARE(g.state().CurrentFileName, g.state().StartFileName);
}

void MainFormViewTest::spiralAndTaonsCommands() {
  WindowFixture w;
  w.WriteStartFile("");
  TMainForm& f = w.Open();
  GlobalState& s = f.state();
  // "Taons" with an empty start file: the stable structure.
  f.Daons1->trigger();
  QVERIFY(!s.SpiralView);
  QVERIFY(f.Go->isEnabled() && f.Null00->isEnabled());
  QCOMPARE(f.FName->text(), QString("This is a stabil structur of taons"));
  QVERIFY(s.TaonPresent[1] != 0);
  QCOMPARE(f.DaonsTable->listing().Cell(1, 0), QString("1"));
  QVERIFY(!f.DaonsTable->listing().Cell(1, 1).isEmpty());
  // The fields show the parameters now in force.
  QCOMPARE(f.GroupEdits[0][0]->text().toStdString(), FormatGeneral(s.RunParameters.A1));
  // "Spiral": the view flag, Go and Null00 disabled, the spiral drawn.
  f.Spiral1->trigger();
  QVERIFY(s.SpiralView);
  QVERIFY(!f.Go->isEnabled() && !f.Null00->isEnabled());
  QVERIFY(f.canvas().pixelColor(0, f.canvas().height() - 1) == QColor(Qt::black));
  // "Taons" with a start file naming a readable ensemble: loaded, fields refreshed.
  GlobalState e;
  e.RunParameters.dt = 0.125L;
  e.RunParameters.G3 = -4;
  e.TaonPresent[9] = 1;
  e.TaonX[9] = 0.5L;
  const std::string path = w.WriteEnsemble(e, "nine.ato");
  w.WriteStartFile(path);
  f.Daons1->trigger();
  QCOMPARE(f.FName->text(), QString::fromStdString(path));
  QCOMPARE(s.RunParameters.dt, 0.125L);
  QCOMPARE(f.EditDT->text(), QString("0.125"));
  QCOMPARE(f.GroupEdits[2][5]->text(), QString("-4"));
  QCOMPARE(f.DaonsTable->listing().Cell(9, 1), QString("0.5"));
  QCOMPARE(f.DaonsTable->listing().Cell(1, 1), QString());
  // A start file naming a missing file: the default square, shown by the
  // window's next paint, with its parameters in the fields.
  w.WriteStartFile(w.folder / "gone.ato");
  f.Daons1->trigger();
  QCOMPARE(f.FName->text(), QString::fromStdString(w.folder / "gone.ato"));
  QCOMPARE(f.GroupEdits[0][0]->text().toStdString(), FormatGeneral(s.RunParameters.A1));
  QCoreApplication::processEvents();
  QVERIFY(!f.DaonsTable->listing().Cell(1, 1).isEmpty());
  QCOMPARE(f.canvas().pixelColor(s.ScreenX[1], s.ScreenY[1]), QColor(0, 255, 0));
}

void MainFormViewTest::taonsCommandWithoutStartFileOnlyTells() {
  WindowFixture w;
  TMainForm& f = w.Open();
  GlobalState& s = f.state();
  std::filesystem::remove(w.StartFile());
  const auto present = s.TaonPresent;
  f.Daons1->trigger();
  QCOMPARE(TestDialogs().informations,
           QStringList(QString::fromStdString(w.StartFile()) + ": The start File not found."));
  QVERIFY(!s.SpiralView);
  QVERIFY(s.TaonPresent == present);
  QVERIFY(!std::filesystem::exists(w.StartFile()));
}

ORV_UI_TEST_MAIN(MainFormViewTest)
#include "mainform_view_test.moc"
