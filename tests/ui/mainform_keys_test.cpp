// The keys of the main window: the Tools items follow Go at every change and
// answer their keys wherever the focus is, and the number fields keep every
// editing shortcut of a text field while they filter what is typed.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "figures/figures.h"
#include "support/states.h"
#include "ui/energywindow.h"
#include "ui/ui_test_support.h"

using namespace orv;
using orv::test::TestDialogs;
using orv::test::WindowFixture;

class MainFormKeysTest : public QObject {
  Q_OBJECT

 private slots:
  void stepFollowsGoFromTheFirstOpenedEnsemble();
  void numberFieldsKeepTheirEditingShortcuts();
  void toolsKeysActWhereverTheFocusIs();
};

void MainFormKeysTest::stepFollowsGoFromTheFirstOpenedEnsemble() {
  WindowFixture w;
  GlobalState square = orv::test::DefaultState();
  BuildDefaultFigure(square);
  const std::string path = w.WriteEnsemble(square, "square.ato");
  TMainForm& f = w.Open();  // no start file: the spiral, Go disabled
  QVERIFY(!f.Go->isEnabled() && !f.Step1->isEnabled());
  // Opened from the spiral, with no menu ever shown: F9 steps at once.
  TestDialogs().fileAnswers = {QString::fromStdString(path)};
  f.Open1->trigger();
  QVERIFY(f.Go->isEnabled() && f.Step1->isEnabled());
  f.Go->setFocus();
  QTest::keyClick(&f, Qt::Key_F9);
  QVERIFY2(TestDialogs().errors.isEmpty(), qPrintable(TestDialogs().errors.join(";")));
  QCOMPARE(f.state().StepCount, 1);
  QVERIFY(f.RevertRun1->isEnabled());
  // Each change of Go carries the item with it.
  f.Spiral1->trigger();
  QVERIFY(!f.Go->isEnabled() && !f.Step1->isEnabled() && !f.RevertRun1->isEnabled());
  f.Daons1->trigger();
  QCOMPARE(f.Step1->isEnabled(), f.Go->isEnabled());
  QVERIFY(f.Step1->isEnabled());
}

void MainFormKeysTest::numberFieldsKeepTheirEditingShortcuts() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  std::vector<NumericEdit*> fields = {f.EditDT};
  for (auto& group : f.GroupEdits) fields.insert(fields.end(), group.begin(), group.end());
  QClipboard* clipboard = QApplication::clipboard();
  for (NumericEdit* field : fields) {
    const QString name = field->objectName();
    field->setFocus();
    field->setText("7");
    field->end(false);
    QTest::keyClicks(field, "5a");
    QCOMPARE(field->text(), QString("75"));
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);  // undo, not Revert Run
    QVERIFY2(field->text() == "7", qPrintable(name));
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);  // redo
    QVERIFY2(field->text() == "75", qPrintable(name));
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QVERIFY2(field->selectedText() == "75", qPrintable(name));
    clipboard->clear();
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QString("75"));
    QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
    QVERIFY2(field->text().isEmpty(), qPrintable(name));
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QVERIFY2(field->text() == "7575", qPrintable(name));
    // Enter and a blank still change nothing.
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Space);
    QCOMPARE(field->text(), QString("7575"));
    field->setText("1");
  }
  QCOMPARE(f.state().StepCount, 0);
}

void MainFormKeysTest::toolsKeysActWhereverTheFocusIs() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  QWidget* places[] = {f.FName, f.EditDT, f.GroupEdits[0][0], f.GroupEdits[2][5], f.Comment, f.Go};
  int32_t steps = 0;
  for (QWidget* place : places) {
    const QString name = place->objectName();
    place->setFocus();
    QTest::keyClick(place, Qt::Key_F9);
    QVERIFY2(f.state().StepCount == ++steps, qPrintable(name));
    const int requests = TestDialogs().fileRequests;
    QTest::keyClick(place, Qt::Key_P, Qt::ControlModifier);  // its save dialog is cancelled
    QVERIFY2(TestDialogs().fileRequests == requests + 1, qPrintable(name));
    if (f.energyWindow()) f.energyWindow()->close();
    QTest::keyClick(place, Qt::Key_E, Qt::ControlModifier);
    QVERIFY2(f.energyWindow() && f.energyWindow()->isVisible(), qPrintable(name));
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
  }
}

ORV_UI_TEST_MAIN(MainFormKeysTest)

#include "mainform_keys_test.moc"
