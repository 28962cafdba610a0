// The window does what its screen shows: a number still being typed is the
// number every command uses, the window's keys act from the program's other
// windows and reach the menus, a click on the picture takes the focus, a cut
// number says so, and every dialog says what it is.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolButton>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "figures/figures.h"
#include "support/states.h"
#include "ui/aboutbox.h"
#include "ui/controls.h"
#include "ui/editdlg.h"
#include "ui/energywindow.h"
#include "ui/helpviewer.h"
#include "ui/ui_test_support.h"

using namespace orv;
using orv::test::TestDialogs;
using orv::test::WindowFixture;

namespace {

// The window on an ensemble file of its own: the default square, whose
// taons move in a step, with dt 0.001.
struct EnsembleWindow {
  WindowFixture w;
  std::string path;

  TMainForm& Open() {
    GlobalState square = orv::test::DefaultState();
    BuildDefaultFigure(square);
    square.RunParameters.dt = 0.001L;
    path = w.WriteEnsemble(square, "square.ato");
    w.WriteStartFile(path);
    TMainForm& f = w.Open();
    f.PaintOnExpose();
    return f;
  }

  std::string FileBytes() const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // The run parameters that the file holds.
  TRunParameters Saved() const {
    GlobalState read;
    if (!ReadTaonFile(read, path)) return {};
    UnpackTaonRecord(read);
    return read.RunParameters;
  }
};

// Types text into field as the user would, over what it held, and leaves the
// focus in it.
void TypeInto(NumericEdit* field, const QString& text) {
  field->setFocus();
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(field, text);
}

// Shows and activates window and waits until it is the active window
// itself (a window counts as active already while a window it belongs to
// has the focus).
bool ActivateAndWait(QWidget* window) {
  window->show();
  window->activateWindow();
  return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

// The first and last rows of image that hold dark ink.
std::pair<int, int> InkRows(const QImage& image) {
  int top = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() + c.green() + c.blue() < 200) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
    }
  }
  return {top, bottom};
}

}  // namespace

class MainFormScreenTest : public QObject {
  Q_OBJECT

 private slots:
  void everyCommandUsesTheNumberBeingTyped();
  void aTypedTextThatIsNoNumberStopsTheCommand();
  void anotherWindowTakingTheFocusIsNoExit();
  void windowKeysActFromTheProgramsOtherWindows();
  void theAboutBoxAndTheEditorPassOnTheKeysThatFitThem();
  void menusOpenFromTheKeyboard();
  void aLeftFieldShowsItsBeginningAndMarksACut();
  void aClickOnThePictureTakesTheFocus();
  void helpIsAWindowOfItsOwn();
  void fileDialogsAndQuestionsSayWhatTheyDo();
  void groupFieldsLookLikeTheDtField();
};

void MainFormScreenTest::everyCommandUsesTheNumberBeingTyped() {
  struct Command {
    const char* name;
    std::function<void(TMainForm&)> give;
  };
  // Each command is given while the typed number is still in its field.
  const Command commands[] = {
      {"F9", [](TMainForm& f) { QTest::keyClick(&f, Qt::Key_F9); }},
      {"Ctrl+S", [](TMainForm& f) { QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier); }},
      {"Save As", [](TMainForm& f) { f.Saveas1->trigger(); }},
      {"Make null", [](TMainForm& f) { f.Null00->click(); }},
      {"Ctrl+P", [](TMainForm& f) { QTest::keyClick(&f, Qt::Key_P, Qt::ControlModifier); }},
      {"Ctrl+E", [](TMainForm& f) { QTest::keyClick(&f, Qt::Key_E, Qt::ControlModifier); }},
      {"Record", [](TMainForm& f) { f.RecordTrajectory1->trigger(); }},
      {"F2", [](TMainForm& f) { QTest::keyClick(&f, Qt::Key_F2); }},
  };
  for (const Command& command : commands) {
    EnsembleWindow e;
    TMainForm& f = e.Open();
    TypeInto(f.GroupEdits[2][0], "2.5");  // A3, typed and not left
    TestDialogs().fileAnswers = {QString::fromStdString(e.path)};
    command.give(f);
    QVERIFY2(TestDialogs().errors.isEmpty(), qPrintable(TestDialogs().errors.join(";")));
    QVERIFY2(f.state().RunParameters[13] == 2.5L, command.name);
    if (f.energyWindow()) f.energyWindow()->close();
  }
  {  // F9 steps with the dt that the field shows, 0: no taon moves.
    EnsembleWindow e;
    TMainForm& f = e.Open();
    const Extended x = f.state().TaonX[1];
    TypeInto(f.EditDT, "0");
    QTest::keyClick(&f, Qt::Key_F9);
    QCOMPARE(f.state().StepCount, 1);
    QCOMPARE(f.state().RunParameters.dt, 0.0L);
    QCOMPARE(f.state().TaonX[1], x);
  }
  {  // Ctrl+S writes the A3 that the field shows.
    EnsembleWindow e;
    TMainForm& f = e.Open();
    TypeInto(f.GroupEdits[2][0], "2.5");
    QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(e.Saved()[13], 2.5L);
    QCOMPARE(e.Saved().dt, 0.001L);
  }
}

void MainFormScreenTest::aTypedTextThatIsNoNumberStopsTheCommand() {
  EnsembleWindow e;
  TMainForm& f = e.Open();
  const std::string before = e.FileBytes();
  TypeInto(f.EditDT, "1.2.3");
  const QString message = "'1.2.3' is not a valid floating point value";
  QTest::keyClick(&f, Qt::Key_F9);
  QCOMPARE(TestDialogs().errors, QStringList(message));
  QCOMPARE(f.state().StepCount, 0);
  QCOMPARE(f.state().RunParameters.dt, 0.001L);
  QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier);
  QCOMPARE(TestDialogs().errors, QStringList({message, message}));
  QCOMPARE(e.FileBytes(), before);
  f.Saveas1->trigger();
  QCOMPARE(TestDialogs().fileRequests, 0);  // no dialog was asked for
  // The field keeps the text and the focus, to be put right.
  QCOMPARE(f.EditDT->text(), QString("1.2.3"));
  QCOMPARE(f.focusWidget(), f.EditDT);
}

void MainFormScreenTest::anotherWindowTakingTheFocusIsNoExit() {
  EnsembleWindow e;
  TMainForm& f = e.Open();
  TypeInto(f.EditDT, "1.2.3");
  // A message box or another window takes the focus: no message about the
  // field, which keeps its text; the focus comes back to it.
  QWidget other;
  QVERIFY(ActivateAndWait(&other));
  QVERIFY(TestDialogs().errors.isEmpty());
  QVERIFY(ActivateAndWait(&f));
  QCOMPARE(QApplication::focusWidget(), f.EditDT);
  QCOMPARE(f.EditDT->text(), QString("1.2.3"));
  // Left for another control of the window, the field is committed.
  f.Go->setFocus();
  QCOMPARE(TestDialogs().errors.size(), 1);
}

void MainFormScreenTest::windowKeysActFromTheProgramsOtherWindows() {
  EnsembleWindow e;
  TMainForm& f = e.Open();
  QTest::keyClick(&f, Qt::Key_E, Qt::ControlModifier);
  QWidget* energy = f.energyWindow();
  QVERIFY(energy && ActivateAndWait(energy));
  QTest::keyClick(energy, Qt::Key_F9);
  QCOMPARE(f.state().StepCount, 1);
  QTest::keyClick(energy, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(f.state().StepCount, 0);
  QTest::keyClick(energy, Qt::Key_P, Qt::ControlModifier);
  QCOMPARE(TestDialogs().fileTitles, QStringList("Save Picture"));
  // F1 from the energy window: the help command answers (no help files lie
  // beside the test programs, so it names the missing one).
  QTest::keyClick(energy, Qt::Key_F1);
  QCOMPARE(TestDialogs().errors.size(), 1);
  QVERIFY(TestDialogs().errors[0].contains("HelpUK.hlp"));
  // And from the help window: its keys switch the language.
  const QString programHelp = QCoreApplication::applicationDirPath() + "/../help";
  f.helpViewer()->ShowHelpFile("HelpUK.hlp", {programHelp});
  QVERIFY(ActivateAndWait(f.helpViewer()));
  QTest::keyClick(f.helpViewer()->browser(), Qt::Key_F1, Qt::ControlModifier);
  QCOMPARE(TestDialogs().errors.size(), 2);
  QVERIFY(TestDialogs().errors[1].contains("HlpArtRu.hlp"));
  QTest::keyClick(f.helpViewer()->browser(), Qt::Key_F9);
  QCOMPARE(f.state().StepCount, 1);
  f.helpViewer()->close();
  energy->close();
}

void MainFormScreenTest::theAboutBoxAndTheEditorPassOnTheKeysThatFitThem() {
  EnsembleWindow e;
  TMainForm& f = e.Open();
  TAboutBox about(&f);
  f.SetAboutBox(&about);
  TEditDlg editor(f.state(), TestDialogs(), &f);
  f.SetEditDlg(&editor);
  // Both are modal to the main window alone, so that the help they open
  // can be read while they are open.
  QCOMPARE(about.windowModality(), Qt::WindowModal);
  QCOMPARE(editor.windowModality(), Qt::WindowModal);
  about.open();
  QVERIFY(ActivateAndWait(&about));
  QTest::keyClick(&about, Qt::Key_F9);
  QCOMPARE(f.state().StepCount, 1);
  QTest::keyClick(&about, Qt::Key_F1);
  QCOMPARE(TestDialogs().errors.size(), 1);
  QVERIFY(TestDialogs().errors[0].contains("HelpUK.hlp"));
  about.accept();
  // In the editor the help and the picture answer; a step does not, as it
  // would change the state under the editor's fields.
  editor.open();
  QVERIFY(ActivateAndWait(&editor));
  QTest::keyClick(editor.EditX, Qt::Key_F1, Qt::ShiftModifier);
  QCOMPARE(TestDialogs().errors.size(), 2);
  QVERIFY(TestDialogs().errors[1].contains("HlpArtPl.hlp"));
  QTest::keyClick(editor.EditX, Qt::Key_P, Qt::ControlModifier);
  QCOMPARE(TestDialogs().fileTitles, QStringList("Save Picture"));
  QTest::keyClick(editor.EditX, Qt::Key_F9);
  QCOMPARE(f.state().StepCount, 1);
  editor.reject();
  f.SetEditDlg(nullptr);
}

void MainFormScreenTest::menusOpenFromTheKeyboard() {
  EnsembleWindow e;
  TMainForm& f = e.Open();
  // Every shown menu and item has a letter of its own in its menu.
  std::function<void(const QList<QAction*>&, const QString&)> distinct =
      [&](const QList<QAction*>& items, const QString& where) {
        std::set<QChar> letters;
        for (QAction* item : items) {
          if (item->isSeparator() || !item->isVisible()) continue;
          const QString text = item->text();
          const qsizetype at = text.indexOf('&');
          QVERIFY2(at >= 0 && at + 1 < text.size(), qPrintable(where + ": " + text));
          QVERIFY2(letters.insert(text[at + 1].toLower()).second, qPrintable(where + ": " + text));
          if (item->menu()) distinct(item->menu()->actions(), text);
        }
      };
  distinct(f.menuBar()->actions(), "menu bar");
  // Alt+F opens "File", and its letter chooses an item: Alt+F, A is Save As.
  f.EditDT->setFocus();
  QTest::keyClick(&f, Qt::Key_F, Qt::AltModifier);
  QTRY_VERIFY(f.File1->isVisible());
  QTest::keyClick(f.File1, Qt::Key_A);
  QTRY_COMPARE(TestDialogs().fileTitles, QStringList("Save As"));
  QVERIFY(!f.File1->isVisible());
  // F10 opens the first menu; Right goes on to the next one.
  QTest::keyClick(&f, Qt::Key_F10);
  QTRY_VERIFY(f.File1->isVisible());
  QTest::keyClick(f.File1, Qt::Key_Right);
  QTRY_VERIFY(f.View1->isVisible());
  QTest::keyClick(f.View1, Qt::Key_Escape);
  QTest::keyClick(f.menuBar(), Qt::Key_Escape);
}

void MainFormScreenTest::aLeftFieldShowsItsBeginningAndMarksACut() {
  EnsembleWindow e;
  TMainForm& f = e.Open();
  const QString typed = "0.000123456789123";
  TypeInto(f.EditDT, typed);
  QVERIFY(!f.EditDT->ShowsCutMark());  // while it is being edited
  f.Go->setFocus();
  QCOMPARE(f.state().RunParameters.dt, 0.000123456789123L);
  QCOMPARE(f.EditDT->cursorPosition(), 0);
  QVERIFY(f.EditDT->ShowsCutMark());
  // It looks as a field shown from its start, with an ellipsis at the end:
  // the same pixels as a plain field of the number but at its right end.
  const QImage marked = f.EditDT->grab().toImage();
  QLineEdit plain(f.EditDT->parentWidget());
  plain.setGeometry(f.EditDT->geometry());
  plain.setFont(f.EditDT->font());
  controls::SetFieldText(&plain, typed);
  const QImage unmarked = plain.grab().toImage();
  QCOMPARE(marked.size(), unmarked.size());
  int firstDifferent = marked.width();
  for (int x = 0; x < marked.width() && firstDifferent == marked.width(); ++x) {
    for (int y = 0; y < marked.height(); ++y) {
      if (marked.pixel(x, y) != unmarked.pixel(x, y)) {
        firstDifferent = x;
        break;
      }
    }
  }
  const int markWidth = f.EditDT->fontMetrics().horizontalAdvance(QStringLiteral("\u2026"));
  QVERIFY2(firstDifferent < marked.width(), "no mark");
  QVERIFY2(firstDifferent >= marked.width() - markWidth - 8,
           qPrintable(QString::number(firstDifferent)));
  // A number that fits has no mark; nor has a group field's shown value.
  TypeInto(f.GroupEdits[0][1], "0.123456");
  f.Go->setFocus();
  QCOMPARE(f.GroupEdits[0][1]->cursorPosition(), 0);
  QVERIFY(f.GroupEdits[0][1]->ShowsCutMark());
  QVERIFY(!f.GroupEdits[0][0]->ShowsCutMark());
  // After Open a long number shows its start and the mark.
  f.state().RunParameters[18] = -12345.678L;
  f.ShowRunParameters();
  QCOMPARE(f.GroupEdits[2][5]->cursorPosition(), 0);
  QVERIFY(f.GroupEdits[2][5]->ShowsCutMark());
}

void MainFormScreenTest::aClickOnThePictureTakesTheFocus() {
  EnsembleWindow e;
  TMainForm& f = e.Open();
  QTest::keyClick(&f, Qt::Key_F9);
  QCOMPARE(f.state().StepCount, 1);
  TypeInto(f.EditDT, "0.002");
  QTest::mouseClick(f.centralWidget(), Qt::LeftButton, {}, QPoint(400, 150));
  QCOMPARE(QApplication::focusWidget(), f.centralWidget());
  QCOMPARE(f.state().RunParameters.dt, 0.002L);  // the field was left
  // Ctrl+Z is Revert Run now, not the field's undo.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(f.state().StepCount, 0);
  QCOMPARE(f.EditDT->text(), QString("0.001"));
}

void MainFormScreenTest::helpIsAWindowOfItsOwn() {
  EnsembleWindow e;
  TMainForm& f = e.Open();
  const QString programHelp = QCoreApplication::applicationDirPath() + "/../help";
  f.helpViewer()->ShowHelpFile("HelpUK.hlp", {programHelp});
  QVERIFY(f.helpViewer()->isVisible());
  QVERIFY(f.helpViewer()->isWindow());
  QVERIFY(f.helpViewer()->parentWidget() == nullptr);
  QVERIFY(f.helpViewer()->windowHandle()->transientParent() == nullptr);
  QCOMPARE(f.helpViewer()->windowType(), Qt::Window);  // no dialog kept above the main window
  // The main window, activated, is the active window; the help stays open.
  QVERIFY(ActivateAndWait(&f));
  QVERIFY(f.helpViewer()->isVisible());
  f.helpViewer()->close();
}

void MainFormScreenTest::fileDialogsAndQuestionsSayWhatTheyDo() {
  EnsembleWindow e;
  TMainForm& f = e.Open();
  QTest::keyClick(&f, Qt::Key_F3);
  f.Saveas1->trigger();
  QTest::keyClick(&f, Qt::Key_P, Qt::ControlModifier);
  f.RecordTrajectory1->trigger();
  f.Null00->click();
  QCOMPARE(TestDialogs().fileTitles,
           QStringList({"Open", "Save As", "Save Picture", "Record Trajectory", "Save As"}));
  QCOMPARE(TestDialogs().integerTitles, QStringList("Record Trajectory"));
}

void MainFormScreenTest::groupFieldsLookLikeTheDtField() {
  EnsembleWindow e;
  TMainForm& f = e.Open();
  for (const auto& group : f.GroupEdits) {
    for (NumericEdit* field : group) {
      const QString name = field->objectName();
      QVERIFY2(field->font().pixelSize() == f.EditDT->font().pixelSize(), qPrintable(name));
      QVERIFY2(field->font().bold() == f.EditDT->font().bold(), qPrintable(name));
      // The digit stands in the middle of the field's height.
      const QImage image = field->grab().toImage();
      const auto [top, bottom] = InkRows(image);
      QVERIFY2(top > 0, qPrintable(name));
      QVERIFY2(std::abs((top + bottom) - (image.height() - 1)) <= 3,
               qPrintable(QString("%1: ink rows %2-%3 of %4")
                              .arg(name)
                              .arg(top)
                              .arg(bottom)
                              .arg(image.height())));
    }
  }
}

ORV_UI_TEST_MAIN(MainFormScreenTest)

#include "mainform_screen_test.moc"
