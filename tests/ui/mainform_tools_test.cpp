// The "Tools" menu of the main window: one step, going back to where the
// last run or step began, the picture as PNG, a recorded trajectory and the
// energy window.
#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QValueAxis>
#include <filesystem>
#include <functional>
#include <sstream>

#include "core/energy.h"
#include "core/numtext.h"
#include "core/run.h"
#include "io/trajectory.h"
#include "support/fault_fixture.h"
#include "ui/editdlg.h"
#include "ui/energywindow.h"
#include "ui/listingcells.h"
#include "ui/ui_test_support.h"

using namespace orv;
using orv::test::ReadBytes;
using orv::test::TestDialogs;
using orv::test::WindowFixture;
using orv::test::WriteBytes;

namespace {

// Clicks Go and, once the run has gone `steps` steps, clicks it again from
// inside the run; `during` sees the window while it runs.
void RunFor(TMainForm& f, int steps, const std::function<void()>& during = {}) {
  const int32_t until = f.state().StepCount + steps;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (f.state().StepCount < until) return;
    poll.stop();
    if (during) during();
    QTest::mouseClick(f.Go, Qt::LeftButton);
  });
  poll.start(0);
  QTest::mouseClick(f.Go, Qt::LeftButton);  // returns when the run has stopped
}

void Press(TMainForm& f, QKeyCombination keys) {
  f.activateWindow();
  f.Go->setFocus();  // a text field would take Ctrl+Z for its own undo
  QTest::keyClick(&f, keys.key(), keys.keyboardModifiers());
}

// Everything a revert puts back, compared value by value.
bool SameEnsemble(const GlobalState& a, const GlobalState& b) {
  using G = GlobalState;
  for (auto array :
       {&G::TaonX, &G::TaonY, &G::TaonZ, &G::TaonUX, &G::TaonUY, &G::TaonUZ, &G::NextX, &G::NextY,
        &G::NextZ, &G::NextUX, &G::NextUY, &G::NextUZ, &G::ViewX, &G::ViewY, &G::ViewZ}) {
    if (a.*array != b.*array) return false;
  }
  for (int k = 0; k < TRunParameters::Count; ++k) {
    if (a.RunParameters[k] != b.RunParameters[k]) return false;
  }
  return a.TaonPresent == b.TaonPresent && a.StepCount == b.StepCount;
}

QString Text(Extended v) {
  return QString::fromStdString(FormatGeneral(v, LocaleDecimalSeparator()));
}

// A recorded trajectory, read as a viewer reads extended XYZ.
struct Frame {
  int count = 0;
  std::string comment;
  std::vector<std::vector<std::string>> rows;
};

std::vector<Frame> ReadFrames(const std::string& path) {
  std::istringstream in(ReadBytes(path));
  std::vector<Frame> frames;
  std::string line;
  while (std::getline(in, line)) {
    Frame frame;
    frame.count = std::stoi(line);
    std::getline(in, frame.comment);
    for (int r = 0; r < frame.count && std::getline(in, line); ++r) {
      std::istringstream fields(line);
      std::vector<std::string> row;
      for (std::string field; fields >> field;) row.push_back(field);
      frame.rows.push_back(row);
    }
    frames.push_back(frame);
  }
  return frames;
}

// Starts recording every `every` steps into path through the menu.
void StartRecording(TMainForm& f, int every, const std::string& path) {
  TestDialogs().integerAnswers = {every};
  TestDialogs().fileAnswers = {QString::fromStdString(path)};
  f.RecordTrajectory1->trigger();
}

}  // namespace

class MainFormToolsTest : public QObject {
  Q_OBJECT

 private slots:
  void toolsMenuFollowsView();
  void stepMovesOneStepAsARunWould();
  void stepWaitsForTheTaonView();
  void failedStepReportsAndChangesNothing();
  void revertAfterARunRestoresTheStateAndTheWindow();
  void revertAfterAStepGoesBackOneStep();
  void revertIsOfferedOnlyWhenItCanBeDone();
  void savedPictureHasTheCanvasPixels();
  void pictureThatCannotBeSavedChangesNothing();
  void trajectoryHasEveryKthStepOfEachRun();
  void recordingCancelledOrFailingShowsNoCheckMark();
  void toolsAskBeforeReplacingAFile();
  void frameThatCannotBeWrittenStopsTheRunAndTheRecording();
  void closingTheWindowKeepsTheRecording();
  void energyWindowPlotsEveryStepOfTheRun();
  void x87MathItemChoosesTheMathOfStepsAndRecordings();
};

void MainFormToolsTest::toolsMenuFollowsView() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  const QList<QAction*> bar = f.menuBar()->actions();
  QCOMPARE(bar.indexOf(f.Tools1->menuAction()), bar.indexOf(f.View1->menuAction()) + 1);
  QCOMPARE(f.Tools1->title().remove('&'), QString("Tools"));
  struct Item {
    QAction* action;
    const char* caption;
    QKeySequence keys;
  };
  const Item items[] = {{f.Step1, "Step", Qt::Key_F9},
                        {f.RevertRun1, "Revert Run", Qt::CTRL | Qt::Key_Z},
                        {f.SavePicture1, "Save Picture...", Qt::CTRL | Qt::Key_P},
                        {f.RecordTrajectory1, "Record Trajectory...", {}},
                        {f.Energy1, "Energy", Qt::CTRL | Qt::Key_E}};
  for (const Item& item : items) {
    QCOMPARE(item.action->text().remove('&'), QString(item.caption));
    QCOMPARE(item.action->shortcut(), item.keys);
  }
  QVERIFY(f.RecordTrajectory1->isCheckable() && !f.RecordTrajectory1->isChecked());
}

void MainFormToolsTest::stepMovesOneStepAsARunWould() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  GlobalState& s = f.state();
  f.ShowList->setChecked(true);
  QTest::mouseDClick(f.LTime, Qt::LeftButton);  // the time display on
  s.NextUX[1] = s.TaonUX[1] = 2000;             // far enough in one step to move its dot
  GlobalState expected = s;
  Step(expected, f.ReadSwitches());
  const QImage before = f.canvas().copy();
  Press(f, Qt::Key_F9);
  QCOMPARE(s.StepCount, 1);
  QVERIFY(SameEnsemble(s, expected));
  QVERIFY(s.RunIdle);
  QCOMPARE(f.LTime->text(), QString("1"));
  QCOMPARE(f.DaonsTable->listing().Cell(1, 1), Text(s.TaonX[1]));
  QVERIFY(f.canvas() != before);
  // The next step goes on from there, as a run would.
  Step(expected, f.ReadSwitches());
  f.Step1->trigger();
  QCOMPARE(s.StepCount, 2);
  QVERIFY(SameEnsemble(s, expected));
  QCOMPARE(f.LTime->text(), QString("2"));
}

void MainFormToolsTest::stepWaitsForTheTaonView() {
  WindowFixture w;
  TMainForm& f = w.Open();  // no start file: the spiral, Go disabled
  QVERIFY(f.state().SpiralView);
  QVERIFY(!f.Step1->isEnabled());
  const GlobalState before = f.state();
  Press(f, Qt::Key_F9);
  f.Step1->trigger();
  QCOMPARE(f.state().StepCount, 0);
  QVERIFY(SameEnsemble(f.state(), before));
  // During a run it is disabled, and it comes back with the idle window.
  WindowFixture taons;
  TMainForm& g = taons.OpenTaonView();
  QVERIFY(g.Step1->isEnabled());
  bool enabledInRun = true;
  RunFor(g, 2, [&] { enabledInRun = g.Step1->isEnabled(); });
  QVERIFY(!enabledInRun);
  QVERIFY(g.Step1->isEnabled());
  g.Spiral1->trigger();
  QVERIFY(!g.Step1->isEnabled());
}

void MainFormToolsTest::failedStepReportsAndChangesNothing() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  GlobalState& s = f.state();
  // A present taon where the absent slots lie: the force on them fails.
  s.TaonPresent[5] = 1;
  s.TaonX[5] = s.TaonY[5] = s.TaonZ[5] = 0;
  s.NextX[5] = s.NextY[5] = s.NextZ[5] = 0;
  const GlobalState before = s;
  f.Step1->trigger();
  QCOMPARE(TestDialogs().errors.size(), 1);
  QVERIFY2(TestDialogs().errors[0].endsWith(" in step 1"), qPrintable(TestDialogs().errors[0]));
  QVERIFY(SameEnsemble(s, before));
  QVERIFY(s.RunIdle && f.Step1->isEnabled());
}

void MainFormToolsTest::revertAfterARunRestoresTheStateAndTheWindow() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  GlobalState& s = f.state();
  f.Step1->trigger();  // the run below begins at step 1, with some motion
  QTest::mouseDClick(f.LTime, Qt::LeftButton);
  const GlobalState before = s;
  const QImage canvas = f.canvas().copy();
  RunFor(f, 4, [&] {
    // A field edited during the run changes a parameter the revert restores.
    f.EditDT->setText(Text(0.25L));
    f.EditDT->onExit();
  });
  QCOMPARE(s.StepCount, 5);
  QCOMPARE(s.RunParameters.dt, 0.25L);
  QVERIFY(f.RevertRun1->isEnabled());
  Press(f, Qt::CTRL | Qt::Key_Z);
  QVERIFY(SameEnsemble(s, before));
  QCOMPARE(f.LTime->text(), QString("1"));
  QCOMPARE(f.EditDT->text(), Text(before.RunParameters.dt));
  QCOMPARE(f.DaonsTable->listing().Cell(1, 1), Text(before.TaonX[1]));
  QVERIFY(f.canvas() == canvas);
  // Done once; there is nothing more to go back to.
  QVERIFY(!f.RevertRun1->isEnabled());
}

void MainFormToolsTest::revertAfterAStepGoesBackOneStep() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  GlobalState& s = f.state();
  RunFor(f, 3);
  const GlobalState before = s;
  f.Step1->trigger();
  QCOMPARE(s.StepCount, 4);
  f.RevertRun1->trigger();
  QVERIFY(SameEnsemble(s, before));
  // Going on from there repeats the same step, bit for bit.
  GlobalState expected = before;
  Step(expected, f.ReadSwitches());
  f.Step1->trigger();
  QVERIFY(SameEnsemble(s, expected));
}

void MainFormToolsTest::revertIsOfferedOnlyWhenItCanBeDone() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  TEditDlg dlg(f.state(), TestDialogs(), &f);
  f.SetEditDlg(&dlg);
  QVERIFY(!f.RevertRun1->isEnabled());  // nothing has run yet
  bool enabledInRun = true;
  RunFor(f, 2, [&] { enabledInRun = f.RevertRun1->isEnabled(); });
  QVERIFY(!enabledInRun);
  QVERIFY(f.RevertRun1->isEnabled());

  // Opening a file forgets the run.
  const std::string file = w.WriteEnsemble(f.state(), "other.ato");
  TestDialogs().fileAnswers = {QString::fromStdString(file)};
  f.Open1->trigger();
  QVERIFY(!f.RevertRun1->isEnabled());
  const GlobalState opened = f.state();
  f.RevertRun1->trigger();
  QVERIFY(SameEnsemble(f.state(), opened));

  // So does New.
  f.Step1->trigger();
  QVERIFY(f.RevertRun1->isEnabled());
  QTimer::singleShot(0, &dlg, [&dlg] { dlg.OKBtn->click(); });
  f.New1->trigger();
  QVERIFY(!f.RevertRun1->isEnabled());

  // And the spiral, which takes the View arrays, and the Taons reload.
  f.Step1->trigger();
  f.Spiral1->trigger();
  QVERIFY(!f.RevertRun1->isEnabled());
  f.Daons1->trigger();
  QVERIFY(!f.RevertRun1->isEnabled());
}

void MainFormToolsTest::savedPictureHasTheCanvasPixels() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  f.ShowNumbersOfPoints->trigger();
  const std::string path = w.folder / "picture.png";
  TestDialogs().fileAnswers = {QString::fromStdString(path)};
  Press(f, Qt::CTRL | Qt::Key_P);
  QCOMPARE(TestDialogs().fileFilters.last(), QString("PNG pictures (*.png)"));
  QVERIFY(TestDialogs().errors.isEmpty());
  QImage saved(QString::fromStdString(path), "PNG");
  QVERIFY(!saved.isNull());
  QCOMPARE(saved.size(), f.canvas().size());
  QVERIFY(saved.convertToFormat(QImage::Format_RGB32) == f.canvas());
  // Cancelled, nothing is written.
  TestDialogs().fileAnswers = {QString()};
  std::filesystem::remove(path);
  f.SavePicture1->trigger();
  QVERIFY(!std::filesystem::exists(path));
}

void MainFormToolsTest::pictureThatCannotBeSavedChangesNothing() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  const std::string missing = w.folder / "no-such-folder/picture.png";
  TestDialogs().fileAnswers = {QString::fromStdString(missing)};
  f.SavePicture1->trigger();
  QCOMPARE(TestDialogs().errors.size(), 1);
  QCOMPARE(TestDialogs().errors[0], "The picture could not be saved as \"" +
                                        QString::fromStdString(missing) + "\": File not found");
  // A folder in the way: the error names it and the folder stays as it was.
  const std::string folder = w.folder / "taken.png";
  std::filesystem::create_directory(folder);
  TestDialogs().fileAnswers = {QString::fromStdString(folder)};
  TestDialogs().confirmAnswers = {true};
  f.SavePicture1->trigger();
  QCOMPARE(TestDialogs().errors.size(), 2);
  QVERIFY(TestDialogs().errors[1].contains("\"" + QString::fromStdString(folder) + "\""));
  QVERIFY(std::filesystem::is_directory(folder) && std::filesystem::is_empty(folder));
  QCOMPARE(w.folder.Entries().size(), 2u);  // the start file and the folder: no temporary file
}

void MainFormToolsTest::trajectoryHasEveryKthStepOfEachRun() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  GlobalState& s = f.state();
  const std::string path = w.folder / "run.xyz";
  const GlobalState first = s;
  StartRecording(f, 3, path);
  QCOMPARE(TestDialogs().integerOffers, QList<int>({10}));  // K is 10 at first
  QCOMPARE(TestDialogs().fileFilters.last(), QString("Extended XYZ trajectories (*.xyz)"));
  QVERIFY(f.RecordTrajectory1->isChecked() && f.recording());
  RunFor(f, 4);        // step 3
  f.Step1->trigger();  // step 5: not due
  f.Step1->trigger();  // step 6
  RunFor(f, 3);        // step 9, in a second run
  const GlobalState last = s;
  f.RecordTrajectory1->trigger();  // off: the file is put in place
  QVERIFY(!f.RecordTrajectory1->isChecked() && !f.recording());
  QVERIFY(TestDialogs().errors.isEmpty());

  // The state when the recording began, every 3rd step; step 9, where it
  // stopped, is one of them.
  const std::vector<Frame> frames = ReadFrames(path);
  QCOMPARE(frames.size(), 4u);
  int present = 0;
  for (int j = 1; j <= MaxTaons; ++j) present += s.TaonPresent[j] != 0;
  const char* const steps[] = {"Step=0 ", "Step=3 ", "Step=6 ", "Step=9 "};
  for (int k = 0; k < 4; ++k) {
    QCOMPARE(frames[k].count, present);
    QVERIFY2(frames[k].comment.find("Properties=species:S:1:pos:R:3:velo:R:3") == 0,
             frames[k].comment.c_str());
    QVERIFY2(frames[k].comment.find(steps[k]) != std::string::npos, frames[k].comment.c_str());
    QCOMPARE(frames[k].rows.size(), static_cast<size_t>(present));
    for (const auto& row : frames[k].rows) QCOMPARE(row.size(), 12u);
  }
  // The first frame holds the state before step 1 and the last the state
  // after step 9, slot by slot.
  int row = 0;
  for (int j = 1; j <= MaxTaons; ++j) {
    if (!last.TaonPresent[j]) continue;
    const auto& before = frames[0].rows[row];
    QCOMPARE(before[1], FormatTrajectoryNumber(first.TaonX[j]));
    const auto& fields = frames[3].rows[row++];
    QCOMPARE(fields[0], "G" + std::to_string(GroupOf(j)));
    QCOMPARE(fields[1], FormatTrajectoryNumber(last.TaonX[j]));
    QCOMPARE(fields[6], FormatTrajectoryNumber(last.TaonUZ[j]));
  }
  // Once off, runs record nothing more; the next recording offers the last K.
  RunFor(f, 3);
  QCOMPARE(ReadFrames(path).size(), 4u);
  TestDialogs().fileAnswers = {QString()};
  f.RecordTrajectory1->trigger();
  QCOMPARE(TestDialogs().integerOffers, QList<int>({10, 3}));
  QVERIFY(!f.RecordTrajectory1->isChecked());
}

void MainFormToolsTest::recordingCancelledOrFailingShowsNoCheckMark() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  // Cancelling the number asks for no file.
  TestDialogs().integerAnswers = {std::nullopt};
  f.RecordTrajectory1->trigger();
  QVERIFY(!f.RecordTrajectory1->isChecked() && !f.recording());
  QCOMPARE(TestDialogs().fileRequests, 0);
  // Cancelling the file.
  TestDialogs().integerAnswers = {5};
  TestDialogs().fileAnswers = {QString()};
  f.RecordTrajectory1->trigger();
  QVERIFY(!f.RecordTrajectory1->isChecked() && !f.recording());
  // A file that cannot be made: the message names it, nothing is created.
  const std::string missing = w.folder / "no-such-folder/run.xyz";
  StartRecording(f, 5, missing);
  QVERIFY(!f.RecordTrajectory1->isChecked() && !f.recording());
  QCOMPARE(TestDialogs().errors.size(), 1);
  QCOMPARE(TestDialogs().errors[0], "The trajectory could not be recorded in \"" +
                                        QString::fromStdString(missing) + "\": File not found");
  QCOMPARE(w.folder.Entries().size(), 1u);  // the start file alone
  RunFor(f, 5);
  QCOMPARE(TestDialogs().errors.size(), 1);
}

void MainFormToolsTest::toolsAskBeforeReplacingAFile() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  struct Case {
    const char* what;
    QAction* action;
    std::string path;
  };
  const Case cases[] = {{"picture", f.SavePicture1, w.folder / "old.png"},
                        {"trajectory", f.RecordTrajectory1, w.folder / "old.xyz"}};
  for (const Case& c : cases) {
    WriteBytes(c.path, "kept");
    const QString name = QString::fromStdString(c.path);
    const QString question = "\"" + name + "\" already exists. Replace it?";
    // No: the file stays as it was and nothing is recorded.
    TestDialogs().questions.clear();
    TestDialogs().fileAnswers = {name};
    TestDialogs().confirmAnswers = {false};
    c.action->trigger();
    QCOMPARE(TestDialogs().questions, QStringList{question});
    QCOMPARE(ReadBytes(c.path), std::string("kept"));
    QVERIFY2(!f.recording() && !f.RecordTrajectory1->isChecked(), c.what);
    // Yes: replaced.
    TestDialogs().fileAnswers = {name};
    TestDialogs().confirmAnswers = {true};
    c.action->trigger();
    QCOMPARE(TestDialogs().questions, QStringList({question, question}));
    QVERIFY2(ReadBytes(c.path) != "kept", c.what);
    if (f.recording()) f.RecordTrajectory1->trigger();
  }
  // A new name is not asked about.
  TestDialogs().questions.clear();
  StartRecording(f, 1, w.folder / "new.xyz");
  QVERIFY(f.recording() && TestDialogs().questions.isEmpty());
  QVERIFY(TestDialogs().errors.isEmpty());
}

void MainFormToolsTest::frameThatCannotBeWrittenStopsTheRunAndTheRecording() {
  orv::test::ScratchMount disk(16);
  if (!disk.mounted()) QSKIP(disk.why().c_str());
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  const std::string path = disk / "run.xyz";
  StartRecording(f, 1, path);
  RunFor(f, 100000);  // the disk runs full long before
  QCOMPARE(TestDialogs().errors.size(), 1);
  QCOMPARE(TestDialogs().errors[0], "Recording stopped; the trajectory could not be written to \"" +
                                        QString::fromStdString(path) + "\": Disk full");
  QVERIFY(f.state().RunIdle);
  QCOMPARE(f.Go->text(), QString("Go"));
  QVERIFY(f.state().StepCount < 100000);
  QVERIFY(!f.RecordTrajectory1->isChecked() && !f.recording());
  // The file keeps the whole frames written before, and nothing is beside it.
  const std::vector<Frame> frames = ReadFrames(path);
  QVERIFY(!frames.empty());
  for (const Frame& frame : frames) QCOMPARE(frame.rows.size(), static_cast<size_t>(frame.count));
  QCOMPARE(std::distance(std::filesystem::directory_iterator(disk.path()),
                         std::filesystem::directory_iterator()),
           1);
}

void MainFormToolsTest::closingTheWindowKeepsTheRecording() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  const std::string path = w.folder / "run.xyz";
  StartRecording(f, 2, path);
  RunFor(f, 5);
  QCOMPARE(ReadFrames(path).size(), 3u);  // steps 0, 2 and 4, in the file as they come
  f.close();
  QVERIFY(!f.isVisible());
  const std::vector<Frame> frames = ReadFrames(path);
  QCOMPARE(frames.size(), 4u);  // and step 5, where the window closed
  QVERIFY(frames[3].comment.find("Step=5 ") != std::string::npos);
  QVERIFY(!f.recording());
}

void MainFormToolsTest::energyWindowPlotsEveryStepOfTheRun() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  GlobalState& s = f.state();
  QVERIFY(f.energyWindow() == nullptr);
  Press(f, Qt::CTRL | Qt::Key_E);
  EnergyWindow* energy = f.energyWindow();
  QVERIFY(energy && energy->isVisible());
  QCOMPARE(energy->stepAxis()->titleText(), QString("Step"));
  QCOMPARE(energy->energyAxis()->titleText(), QString("Kinetic energy"));

  // The energy after each step, computed from the arrays of the same steps.
  GlobalState copy = s;
  std::vector<KineticEnergy> expected{ComputeKineticEnergy(copy)};
  for (int k = 0; k < 6; ++k) {
    Step(copy, f.ReadSwitches());
    expected.push_back(ComputeKineticEnergy(copy));
  }
  RunFor(f, 6);
  QVERIFY(SameEnsemble(s, copy));
  for (int k = 0; k < 4; ++k) {
    const QList<QPointF> points = energy->series(k)->points();
    QCOMPARE(points.size(), 7);  // the start and one point per step
    for (int step = 0; step <= 6; ++step) {
      const KineticEnergy& e = expected[step];
      QCOMPARE(points[step].x(), double(step));
      QCOMPARE(points[step].y(), double(k == 0 ? e.total : e.group[k]));
    }
  }
  QVERIFY(expected[6].total > 0);
  const QString speed = energy->speedLabel()->text();
  QVERIFY2(speed.startsWith("Steps per second: ") && speed.mid(18).toDouble() > 0,
           qPrintable(speed));
  // A revert takes the curve back with the ensemble.
  f.RevertRun1->trigger();
  QCOMPARE(energy->series(0)->points().size(), 1);
  QCOMPARE(energy->series(0)->points()[0].y(), double(expected[0].total));
  // A second Ctrl+E shows the same window.
  f.Energy1->trigger();
  QCOMPARE(f.energyWindow(), energy);
}

// Unticked, the steps take the correctly rounded math; ticked, version 1.1's
// x87 math, and a trajectory recorded then names it.
void MainFormToolsTest::x87MathItemChoosesTheMathOfStepsAndRecordings() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  QVERIFY(f.X87Math1->isCheckable() && !f.X87Math1->isChecked());
  QCOMPARE(f.X87Math1->text(), QString("x87 &Math of Version 1.1"));
  GlobalState& s = f.state();
  // The square out of its balance, so that the forces are far from 0.
  for (int j = 1; j <= MaxTaons; ++j) {
    s.NextX[j] = s.ViewX[j] = s.TaonX[j] *= 1.013L + 0.0071L * j;
    s.NextY[j] = s.ViewY[j] = s.TaonY[j] *= 0.987L + 0.0033L * j;
  }
  const GlobalState start = s;
  RunSwitches sw = f.ReadSwitches();
  QVERIFY(sw.law.math == LawMath::Correct);
  GlobalState correct = start, x87 = start;
  Step(correct, sw);
  sw.law.math = LawMath::X87;
  Step(x87, sw);
  QVERIFY(!SameEnsemble(correct, x87));  // the cloud's powers differ in their last bits

  f.Step1->trigger();
  QVERIFY(SameEnsemble(s, correct));
  f.RevertRun1->trigger();
  f.X87Math1->trigger();
  QVERIFY(f.X87Math1->isChecked());
  QVERIFY(f.ReadSwitches().law.math == LawMath::X87);
  f.Step1->trigger();
  QVERIFY(SameEnsemble(s, x87));

  const std::string path = w.folder / "math.xyz";
  StartRecording(f, 1, path);
  f.RecordTrajectory1->trigger();  // off: its one frame is put in place
  QVERIFY(ReadBytes(path).find(" Math=x87 ") != std::string::npos);
}

ORV_UI_TEST_MAIN(MainFormToolsTest)
#include "mainform_tools_test.moc"
