// The document commands of the main window: Open (through the menu and of the
// file given on the command line), Save, Save As, "Make null of velocity", the
// commentary question and New with the editor dialog.
#include <sys/resource.h>
#include <sys/stat.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <filesystem>

#include "core/numtext.h"
#include "io/documents.h"
#include "io/processio.h"
#include "ui/editdlg.h"
#include "ui/listingcells.h"
#include "ui/ui_test_support.h"

using namespace orv;
using orv::test::ReadBytes;
using orv::test::ScriptedDialogs;
using orv::test::TestDialogs;
using orv::test::WindowFixture;
using orv::test::WriteBytes;

namespace {

QString Local(QString text) {
  return text.replace('.', QChar(LocaleDecimalSeparator()));
}

// Slots 1 and 2 present, slot 2 moving, and parameters of its own.
GlobalState Ring(Extended x) {
  GlobalState e;
  e.RunParameters.dt = 0.0025L;
  e.RunParameters.C2 = -4;
  for (int j = 1; j <= 2; ++j) {
    e.TaonPresent[j] = 1;
    e.TaonX[j] = x * j;
    e.TaonY[j] = 0.5L;
  }
  e.TaonUX[2] = 0.25L;
  e.TaonUZ[2] = -1;
  return e;
}

std::string RecordBytes(GlobalState s) {
  PackTaonRecord(s);
  return std::string(s.FileRecord.begin(), s.FileRecord.end());
}

// What the window shows that a failed command must leave as it was.
struct Look {
  bool spiral, go, null00;
  QString fname, cell, dt, comment;
  std::string current, startFile;
  QImage canvas;

  static Look Of(TMainForm& f, const WindowFixture& w) {
    return {f.state().SpiralView,
            f.Go->isEnabled(),
            f.Null00->isEnabled(),
            f.FName->text(),
            f.DaonsTable->listing().Cell(1, 1),
            f.EditDT->text(),
            f.Comment->toPlainText(),
            f.state().CurrentFileName,
            ReadBytes(w.StartFile()),
            f.canvas().copy()};
  }
  void Expect(const Look& now) const {
    QCOMPARE(now.spiral, spiral);
    QCOMPARE(now.go, go);
    QCOMPARE(now.null00, null00);
    QCOMPARE(now.fname, fname);
    QCOMPARE(now.cell, cell);
    QCOMPARE(now.dt, dt);
    QCOMPARE(now.comment, comment);
    QCOMPARE(now.current, current);
    QCOMPARE(now.startFile, startFile);
    QVERIFY(now.canvas == canvas);
  }
};

// Opens the named file through the menu, answering the open dialog with it.
void OpenThroughMenu(TMainForm& f, const std::string& path) {
  TestDialogs().fileAnswers = {QString::fromStdString(path)};
  f.Open1->trigger();
}

// The two roads to Open: the menu, and the file given on the command line,
// which is opened once the pending events are let through.
enum class Road { Menu, CommandLine };

void OpenBy(Road road, TMainForm& f, const std::string& path) {
  if (road == Road::Menu) return OpenThroughMenu(f, path);
  f.OpenGivenFile(path);
  QVERIFY(f.state().CurrentFileName != path);  // not before the event loop runs
  QCoreApplication::processEvents();
}

// Makes dir the working folder while it lives.
struct WorkingFolder {
  QString former = QDir::currentPath();
  explicit WorkingFolder(const std::string& dir) { QDir::setCurrent(QString::fromStdString(dir)); }
  ~WorkingFolder() { QDir::setCurrent(former); }
};

// Opens file by road in a window started in the spiral or on another
// ensemble, and checks that nothing changed but the message shown: content
// null leaves the file missing, a null file cancels the open dialog.
void ExpectOpenChangesNothing(Road road, bool fromSpiral, const char* file,
                              const std::string* content, const QString& error, bool fifo = false) {
  WindowFixture w;
  if (!fromSpiral) w.WriteStartFile(w.WriteEnsemble(Ring(3), "former.ato"));
  TMainForm& f = w.Open();
  if (fromSpiral) f.Null00->setEnabled(false);
  const std::string path = file ? w.folder / file : std::string();
  if (content) WriteBytes(path, *content);
  if (fifo) QCOMPARE(::mkfifo(path.c_str(), 0644), 0);  // must not hold the window
  const Look before = Look::Of(f, w);
  const GlobalState state = f.state();
  OpenBy(road, f, path);
  // The message names the file in full.
  const QStringList errors =
      error.isEmpty() ? QStringList() : QStringList(QString::fromStdString(path) + ": " + error);
  QCOMPARE(TestDialogs().errors, errors);
  before.Expect(Look::Of(f, w));
  QVERIFY2(f.state().TaonX == state.TaonX && f.state().FileRecord == state.FileRecord, file);
  QCOMPARE(f.state().StartFileName, state.StartFileName);
  // The file that could not be opened is as it was.
  QCOMPARE(std::filesystem::exists(path), content != nullptr || fifo);
  if (content) QCOMPARE(ReadBytes(path), *content);
}

// Runs New; while the editor is up, act(dialog) plays the user.
void RunNew(TMainForm& f, TEditDlg& dlg, const std::function<void(TEditDlg&)>& act) {
  QTimer::singleShot(0, &dlg, [&dlg, act] {
    act(dlg);
    if (dlg.isVisible()) dlg.reject();  // a test that went wrong must not hang
  });
  f.New1->trigger();
}

// Scripted dialogs that also keep what each file dialog was asked for.
struct RequestRecorder : ScriptedDialogs {
  QStringList asked;  // "open" or "save", the filter and the extension
  std::optional<QString> OpenFile(QWidget* parent, const FileRequest& request) override {
    asked << "open " + request.filter + " " + request.defaultSuffix;
    return ScriptedDialogs::OpenFile(parent, request);
  }
  std::optional<QString> SaveFile(QWidget* parent, const FileRequest& request) override {
    asked << "save " + request.filter + " " + request.defaultSuffix;
    return ScriptedDialogs::SaveFile(parent, request);
  }
};

void LeaveComment(TMainForm& f) {
  f.FName->setFocus();
  QCoreApplication::processEvents();
}

}  // namespace

class MainFormFileTest : public QObject {
  Q_OBJECT

 private slots:
  void openLoadsFileListingFieldsCommentaryAndStartFile();
  void openThatFailsOrIsCancelledChangesNothing();
  void openWithoutCommentaryKeepsTheMemo();
  void saveWritesTheCurrentFileOnly();
  void saveAndSaveAsDoNothingInTheSpiralView();
  void saveOfTheUnnamedStructureAsksForAName();
  void saveAsWritesAndNamesTheStartFile();
  void makeNullOfVelocity();
  void makeNullOfVelocityDoesNothingInTheSpiralViewOrARun();
  void commentaryQuestionOncePerChange();
  void newWithOkMakesTheEditedFileCurrent();
  void newWithCancelOrABadFieldChangesNothing();
  void newWithTheSaveDialogCancelledStillRefreshes();
  void fileDialogsAskForTaonsFiles();
  void startUpMessageNamesTheFile();
  void commentaryNotLoadedIsToldAndNeverWrittenOver();
  void commentaryInWindows1251KeepsItsBytes();
  void saveAfterAFailedStartUpLoadAsksForAName();
  void namesThatAreNoUtf8AreOpenedAndShown();
  void saveBeyondTheFileSizeLimitIsReportedAndKeepsTheState();
  void aDamagedCheckpointAndAFileWithOtherNamesAreTold();
  void anOpenWhoseStartFileCannotBeWrittenSaysTheEnsembleWasNotOpened();
};

void MainFormFileTest::openLoadsFileListingFieldsCommentaryAndStartFile() {
  for (Road road : {Road::Menu, Road::CommandLine}) {
    WindowFixture w;
    const std::string path = w.WriteEnsemble(Ring(3), "ring.ato");
    const std::string commentary = "Kreis \xC3\xBC\xE2\x80\x94 one\r\nline two\r\n";
    WriteBytes(w.folder / "ring.txt", commentary);
    const std::string record = ReadBytes(path);
    TMainForm& f = w.Open();  // no start file: the spiral
    f.state().StepCount = 9;
    f.LTime->setText("9");
    {
      // On the command line the name is relative to the working folder.
      const WorkingFolder here(w.folder.path().string());
      OpenBy(road, f, road == Road::Menu ? path : "ring.ato");
    }
    const GlobalState& s = f.state();
    QVERIFY(TestDialogs().errors.isEmpty());
    QVERIFY(!s.SpiralView);
    QVERIFY(f.Go->isEnabled() && f.Null00->isEnabled());
    QCOMPARE(f.FName->text(), QString::fromStdString(path));
    QCOMPARE(s.CurrentFileName, path);
    QCOMPARE(ReadBytes(w.StartFile()), path);
    QCOMPARE(s.TaonX[2], 6.0L);
    QCOMPARE(s.NextUZ[2], -1.0L);
    QCOMPARE(s.StepCount, 0);
    QCOMPARE(f.LTime->text(), QString("0"));
    QCOMPARE(f.DaonsTable->listing().Cell(2, 1), QString("6"));
    QCOMPARE(f.EditDT->text(), Local("0.0025"));
    QCOMPARE(f.GroupEdits[1][2]->text(), QString("-4"));  // C2
    QCOMPARE(f.Comment->toPlainText(),
             QString::fromUtf8("Kreis \xC3\xBC\xE2\x80\x94 one\nline two"));
    QVERIFY(!s.CommentChanged);  // loading is no change
    // Opening writes nothing but the start file.
    QCOMPARE(ReadBytes(path), record);
    QCOMPARE(ReadBytes(w.folder / "ring.txt"), commentary);
  }
}

void MainFormFileTest::openThatFailsOrIsCancelledChangesNothing() {
  struct Case {
    const char* name;
    const char* file;  // nullptr: the dialog is cancelled
    std::string content;
    bool create;
    QString error;
  };
  const Case cases[] = {
      {"missing", "missing.ato", "", false, "File not found"},
      {"empty", "empty.ato", "", true, "Read beyond end of file"},
      {"short", "short.ato", std::string(6000, '\1'), true, "Read beyond end of file"},
      {"cancelled", nullptr, "", false, ""},
  };
  for (Road road : {Road::Menu, Road::CommandLine}) {
    for (bool fromSpiral : {true, false}) {
      for (const Case& c : cases) {
        if (road == Road::CommandLine && !c.file) continue;  // no dialog to cancel
        ExpectOpenChangesNothing(road, fromSpiral, c.file, c.create ? &c.content : nullptr,
                                 c.error);
      }
      ExpectOpenChangesNothing(road, fromSpiral, "fifo.ato", nullptr,
                               "I/O error: not a regular file", true);
    }
  }
}

void MainFormFileTest::openWithoutCommentaryKeepsTheMemo() {
  WindowFixture w;
  const std::string first = w.WriteEnsemble(Ring(1), "first.ato");
  WriteBytes(w.folder / "first.txt", "about the first");
  const std::string second = w.WriteEnsemble(Ring(2), "second.ato");
  TMainForm& f = w.Open();
  OpenThroughMenu(f, first);
  OpenThroughMenu(f, second);
  QCOMPARE(f.Comment->toPlainText(), QString("about the first"));
  QCOMPARE(f.state().TaonX[1], 2.0L);
}

void MainFormFileTest::saveWritesTheCurrentFileOnly() {
  WindowFixture w;
  const std::string path = w.WriteEnsemble(Ring(3), "ring.ato");
  w.WriteStartFile(path);
  TMainForm& f = w.Open();
  GlobalState& s = f.state();
  s.TaonX[1] = -8;
  s.RunParameters.G3 = 2;
  w.WriteStartFile("untouched");
  const QString fname = f.FName->text();
  QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier);
  QCOMPARE(ReadBytes(path), RecordBytes(s));
  QCOMPARE(ReadBytes(w.StartFile()), std::string("untouched"));
  QCOMPARE(TestDialogs().fileRequests, 0);
  QCOMPARE(f.FName->text(), fname);
  // A file that cannot be written is reported and stays as it was.
  s.CurrentFileName = w.folder / "missing/ring.ato";
  f.Save1->trigger();
  QCOMPARE(TestDialogs().errors,
           QStringList(QString::fromStdString(s.CurrentFileName) + ": File not found"));
  QCOMPARE(ReadBytes(path), RecordBytes(s));
}

void MainFormFileTest::saveAndSaveAsDoNothingInTheSpiralView() {
  WindowFixture w;
  const std::string path = w.WriteEnsemble(Ring(3), "ring.ato");
  TMainForm& f = w.Open();
  QVERIFY(f.state().SpiralView);
  f.state().CurrentFileName = path;
  f.state().TaonX[1] = 55;
  f.Save1->trigger();
  f.Saveas1->trigger();
  QCOMPARE(ReadBytes(path), RecordBytes(Ring(3)));
  QCOMPARE(TestDialogs().fileRequests, 0);
  QVERIFY(TestDialogs().errors.isEmpty() && TestDialogs().informations.isEmpty());
}

void MainFormFileTest::saveOfTheUnnamedStructureAsksForAName() {
  // "Taons" on an empty start file shows a title in FName, before and after
  // the window's next paint (which empties the name): Save asks where to
  // write instead of writing a file named after the title.
  const std::string title = "This is a stabil structur of taons";
  for (const bool repainted : {false, true}) {
    WindowFixture w;
    w.WriteStartFile("");
    TMainForm& f = w.Open();
    f.Daons1->trigger();
    if (repainted) f.PaintOnExpose();
    GlobalState& s = f.state();
    // Cancelled: nothing is written.
    QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(TestDialogs().fileRequests, 1);
    QCOMPARE(ReadBytes(w.StartFile()), std::string());
    const std::string path = w.folder / "square.ato";
    TestDialogs().fileAnswers = {QString::fromStdString(path)};
    QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(ReadBytes(path), RecordBytes(s));
    QCOMPARE(f.FName->text(), QString::fromStdString(path));
    QCOMPARE(ReadBytes(w.StartFile()), path);
    QVERIFY(TestDialogs().errors.isEmpty());
    QVERIFY(!std::filesystem::exists(title) && !std::filesystem::exists(w.folder / title));
    // Named now: the next Save writes it without asking.
    s.TaonX[1] = 3;
    f.Save1->trigger();
    QCOMPARE(TestDialogs().fileRequests, 2);
    QCOMPARE(ReadBytes(path), RecordBytes(s));
  }
}

void MainFormFileTest::saveAsWritesAndNamesTheStartFile() {
  WindowFixture w;
  const std::string path = w.WriteEnsemble(Ring(3), "ring.ato");
  w.WriteStartFile(path);
  TMainForm& f = w.Open();
  GlobalState& s = f.state();
  s.TaonUY[1] = 0.75L;
  const std::string copy = w.folder / "copy.ato";
  WriteBytes(copy, "an older file, replaced without asking");
  TestDialogs().fileAnswers = {QString::fromStdString(copy)};
  f.Saveas1->trigger();
  QCOMPARE(ReadBytes(copy), RecordBytes(s));
  QCOMPARE(ReadBytes(w.StartFile()), copy);
  QCOMPARE(s.CurrentFileName, copy);
  QCOMPARE(f.FName->text(), QString::fromStdString(copy));
  QCOMPARE(ReadBytes(path), RecordBytes(Ring(3)));
  QVERIFY(!std::filesystem::exists(w.folder / "copy.txt"));  // the memo is not saved
  // Cancelled: nothing happens. Failed: the message names the file, and the
  // former file stays the one FName shows and Save writes.
  f.Saveas1->trigger();
  QCOMPARE(f.FName->text(), QString::fromStdString(copy));
  const std::string lost = w.folder / "missing/lost.ato";
  TestDialogs().fileAnswers = {QString::fromStdString(lost)};
  f.Saveas1->trigger();
  QCOMPARE(TestDialogs().errors, QStringList(QString::fromStdString(lost) + ": File not found"));
  QCOMPARE(f.FName->text(), QString::fromStdString(copy));
  QCOMPARE(ReadBytes(w.StartFile()), copy);
  s.TaonUY[1] = -0.5L;
  QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier);
  QCOMPARE(ReadBytes(copy), RecordBytes(s));
  QCOMPARE(TestDialogs().errors.size(), 1);
  // An uncovering paint names the start file's ensemble the current one;
  // FName follows it.
  s.CurrentFileName = "elsewhere.ato";
  f.PaintOnExpose();
  QCOMPARE(f.FName->text(), QString::fromStdString(copy));
}

void MainFormFileTest::makeNullOfVelocity() {
  WindowFixture w;
  const std::string path = w.WriteEnsemble(Ring(3), "ring.ato");
  w.WriteStartFile(path);
  TMainForm& f = w.Open();
  GlobalState& s = f.state();
  s.ListingVelocities = true;
  s.TaonUX[60] = 3;  // absent slots too
  // Cancelled: the velocities are zero, the button says so, nothing is written.
  QTest::mouseClick(f.Null00, Qt::LeftButton);
  QCOMPARE(TestDialogs().fileRequests, 1);
  QCOMPARE(f.Null00->text(), QString("Yes Null"));
  QCOMPARE(f.Null00->palette().color(QPalette::ButtonText), QColor(128, 0, 0));
  QCOMPARE(s.TaonUX[2], 0.0L);
  QCOMPARE(s.NextUZ[2], 0.0L);
  QCOMPARE(s.TaonUX[60], 0.0L);
  QCOMPARE(f.DaonsTable->listing().Cell(2, 3), QString("0"));
  QCOMPARE(ReadBytes(path), RecordBytes(Ring(3)));
  QCOMPARE(w.folder.Entries().size(), std::size_t{2});
  // Answered: saved under the new name, which becomes the start file's.
  const std::string still = w.folder / "still.ato";
  TestDialogs().fileAnswers = {QString::fromStdString(still)};
  QTest::mouseClick(f.Null00, Qt::LeftButton);
  QCOMPARE(ReadBytes(still), RecordBytes(s));
  GlobalState loaded;
  QVERIFY(ReadTaonFile(loaded, still));
  UnpackTaonRecord(loaded);
  QCOMPARE(loaded.TaonUZ[2], 0.0L);
  QCOMPARE(loaded.TaonX[2], 6.0L);
  QCOMPARE(ReadBytes(w.StartFile()), still);
  QCOMPARE(f.FName->text(), QString::fromStdString(still));
}

void MainFormFileTest::makeNullOfVelocityDoesNothingInTheSpiralViewOrARun() {
  WindowFixture w;
  TMainForm& f = w.Open();
  GlobalState& s = f.state();
  s.TaonUX[1] = 2;
  f.Null00->setEnabled(true);  // the handler itself checks
  f.Null00->click();
  s.SpiralView = false;
  s.RunIdle = false;
  f.Null00->click();
  s.RunIdle = true;
  QCOMPARE(s.TaonUX[1], 2.0L);
  QCOMPARE(f.Null00->text(), QString("0"));
  QCOMPARE(TestDialogs().fileRequests, 0);
}

void MainFormFileTest::commentaryQuestionOncePerChange() {
  WindowFixture w;
  const std::string path = w.WriteEnsemble(Ring(3), "ring.ato");
  WriteBytes(w.folder / "ring.txt", "first line\r\n");
  TMainForm& f = w.Open();
  OpenThroughMenu(f, path);
  f.PageControl->setCurrentIndex(1);
  const QString question =
      QString::fromStdString(w.folder / "ring.txt") + ": The text was changed. Save now?";
  // Loading is no change: in and out asks nothing.
  f.Comment->setFocus();
  LeaveComment(f);
  QVERIFY(TestDialogs().questions.isEmpty());
  // Typed: asked; No writes nothing, and the next exit asks no more.
  f.Comment->setFocus();
  f.Comment->moveCursor(QTextCursor::End);
  QTest::keyClick(f.Comment, Qt::Key_Return);
  f.Comment->insertPlainText(QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
  LeaveComment(f);
  QCOMPARE(TestDialogs().questions, QStringList(question));
  QCOMPARE(ReadBytes(w.folder / "ring.txt"), std::string("first line\r\n"));
  f.Comment->setFocus();
  LeaveComment(f);
  QCOMPARE(TestDialogs().questions.size(), 1);
  // Yes after a further change writes the memo's lines with CR LF, UTF-8.
  f.Comment->setFocus();
  QTest::keyClicks(f.Comment, "!");
  TestDialogs().confirmAnswers = {true};
  LeaveComment(f);
  QCOMPARE(ReadBytes(w.folder / "ring.txt"), std::string("first line\r\n\xC3\xA9t\xC3\xA9!\r\n"));
  QVERIFY(!f.state().CommentChanged);
}

void MainFormFileTest::newWithOkMakesTheEditedFileCurrent() {
  WindowFixture w;
  TMainForm& f = w.Open();  // the spiral: Go is disabled
  TEditDlg dlg(f.state(), TestDialogs(), &f);
  f.SetEditDlg(&dlg);
  f.state().StepCount = 12;
  const std::string made = w.folder / "made.ato";
  TestDialogs().fileAnswers = {QString::fromStdString(made)};
  RunNew(f, dlg, [](TEditDlg& d) {
    for (int j : {1, 2}) {
      d.SelectRow(j);
      d.EditX->setText(QString::number(j));
      d.DaoTrue->setChecked(true);
      d.Submit->click();
    }
    d.EditDT->setText(Local("0.5"));
    d.ParamEdits[2]->setText("3");  // B1
    d.OKBtn->click();
  });
  QCOMPARE(dlg.result(), int(QDialog::Accepted));
  const GlobalState& s = f.state();
  QVERIFY(!s.SpiralView);
  QVERIFY(f.Go->isEnabled() && f.Null00->isEnabled());
  QCOMPARE(f.FName->text(), QString::fromStdString(made));
  QCOMPARE(ReadBytes(w.StartFile()), made);
  QCOMPARE(s.StepCount, 0);
  QCOMPARE(f.LTime->text(), QString("0"));
  QCOMPARE(f.EditDT->text(), Local("0.5"));
  QCOMPARE(f.GroupEdits[0][1]->text(), QString("3"));
  QCOMPARE(f.DaonsTable->listing().Cell(2, 1), QString("2"));
  QCOMPARE(s.ViewX[2], 2.0L);
  GlobalState loaded;
  QVERIFY(ReadTaonFile(loaded, made));
  UnpackTaonRecord(loaded);
  QCOMPARE(loaded.RunParameters.B1, 3.0L);
  QCOMPARE(int(loaded.TaonPresent[2]), 1);
  // The top-left cell of the editor follows the main window's colouring.
  QCOMPARE(dlg.TopLeftCell->text(), QString("Gravons"));
  f.Taoscope->setChecked(true);
  dlg.ShowEditorListing();
  QCOMPARE(dlg.TopLeftCell->text(), QString("Taons"));
}

void MainFormFileTest::newWithCancelOrABadFieldChangesNothing() {
  WindowFixture w;
  TMainForm& f = w.Open();
  TEditDlg dlg(f.state(), TestDialogs(), &f);
  f.SetEditDlg(&dlg);
  const Look before = Look::Of(f, w);
  const TRunParameters params = f.state().RunParameters;
  RunNew(f, dlg, [](TEditDlg& d) { d.CancelBtn->click(); });
  QCOMPARE(dlg.result(), int(QDialog::Rejected));
  before.Expect(Look::Of(f, w));
  // A bad field: the error shows and the editor stays open until cancelled.
  bool stayedOpen = false;
  TestDialogs().fileAnswers = {QString::fromStdString(w.folder / "bad.ato")};
  RunNew(f, dlg, [&stayedOpen](TEditDlg& d) {
    d.ParamEdits[17]->setText("x");
    d.OKBtn->click();
    stayedOpen = d.isVisible() && d.ParamEdits[17]->text() == "x";
    d.CancelBtn->click();
  });
  QVERIFY(stayedOpen);
  QCOMPARE(TestDialogs().errors, QStringList("'x' is not a valid floating point value"));
  QCOMPARE(f.state().RunParameters.F3, params.F3);
  QVERIFY(!std::filesystem::exists(w.folder / "bad.ato"));
  before.Expect(Look::Of(f, w));
}

void MainFormFileTest::newWithTheSaveDialogCancelledStillRefreshes() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  TEditDlg dlg(f.state(), TestDialogs(), &f);
  f.SetEditDlg(&dlg);
  const std::string current = f.state().CurrentFileName;
  f.state().RunParameters.A1 = 5;  // the fields of the window do not show it yet
  RunNew(f, dlg, [](TEditDlg& d) {
    d.ParamEdits[1]->setText("6");
    d.OKBtn->click();  // the save dialog has no answer: cancelled
  });
  QCOMPARE(dlg.result(), int(QDialog::Accepted));
  QCOMPARE(f.state().RunParameters.A1, 5.0L);
  QCOMPARE(f.GroupEdits[0][0]->text(), QString("5"));
  QCOMPARE(f.state().CurrentFileName, current);
  QCOMPARE(f.FName->text(), QString::fromStdString(current));
}

void MainFormFileTest::fileDialogsAskForTaonsFiles() {
  WindowFixture w;
  w.WriteStartFile(w.folder / "missing.ato");
  RequestRecorder dialogs;
  GlobalState state;
  TMainForm f(state, dialogs, w.StartFile());
  TEditDlg dlg(state, dialogs, &f);
  f.Open1->trigger();
  f.Saveas1->trigger();
  f.Null00->click();
  dlg.show();
  dlg.Saveas->click();
  dlg.OKBtn->click();
  const QString taons = "Taons files (*.ato) ato";
  QCOMPARE(dialogs.asked, QStringList({"open " + taons, "save " + taons, "save " + taons,
                                       "save " + taons, "save " + taons}));
}

void MainFormFileTest::startUpMessageNamesTheFile() {
  // A start file that names a file one byte short of a record.
  WindowFixture w;
  const std::string path = w.folder / "short.ato";
  WriteBytes(path, std::string(TaonRecordSize - 1, '\1'));
  w.WriteStartFile(path);
  TMainForm& f = w.Open(false);
  QCOMPARE(TestDialogs().errors,
           QStringList(QString::fromStdString(path) + ": Read beyond end of file"));
  QCOMPARE(f.state().StartFileName, path);
  QCOMPARE(ReadBytes(path), std::string(TaonRecordSize - 1, '\1'));
}

// Types text at the end of the memo and leaves it.
void TypeInComment(TMainForm& f, const QString& text) {
  f.PageControl->setCurrentIndex(1);
  f.Comment->setFocus();
  f.Comment->moveCursor(QTextCursor::End);
  f.Comment->insertPlainText(text);
  LeaveComment(f);
}

void MainFormFileTest::commentaryNotLoadedIsToldAndNeverWrittenOver() {
  WindowFixture w;
  w.WriteStartFile(w.WriteEnsemble(Ring(3), "former.ato"));
  WriteBytes(w.folder / "former.txt", "The former text\r\n");
  const std::string big = w.WriteEnsemble(Ring(2), "big.ato");
  const std::string bigText = w.folder / "big.txt";
  WriteBytes(bigText, "A long commentary\r\n");
  std::filesystem::resize_file(bigText, MaxTextFileBytes + (1 << 20));  // sparse, 17 MiB
  TMainForm& f = w.Open();
  OpenThroughMenu(f, big);
  QCOMPARE(f.state().CurrentFileName, big);
  QCOMPARE(TestDialogs().informations,
           QStringList(QString::fromStdString(bigText) +
                       ": The commentary is longer than 16 MiB and was not loaded; the memo keeps "
                       "its text."));
  QCOMPARE(f.Comment->toPlainText(), QString("The former text"));
  // In and out, and after typing: no question, nothing written over big.txt.
  f.Comment->setFocus();
  LeaveComment(f);
  TestDialogs().confirmAnswers = {true};
  TypeInComment(f, "!");
  QVERIFY(TestDialogs().questions.isEmpty());
  QCOMPARE(TestDialogs().informations.size(), 2);
  QVERIFY(TestDialogs().informations[1].startsWith(QString::fromStdString(bigText) +
                                                   ": The text was changed, but it is not saved"));
  QCOMPARE(std::filesystem::file_size(bigText), MaxTextFileBytes + (1 << 20));
  QCOMPARE(ReadBytes(bigText).substr(0, 19), std::string("A long commentary\r\n"));
  QCOMPARE(ReadBytes(w.folder / "former.txt"), std::string("The former text\r\n"));
}

void MainFormFileTest::commentaryInWindows1251KeepsItsBytes() {
  // "Кольцо", a no-break space, "л": as the older tools write it.
  const std::string bytes = "\xCA\xEE\xEB\xFC\xF6\xEE\xA0\xEB\r\n";
  const QString shown =
      QString::fromUtf8("\xD0\x9A\xD0\xBE\xD0\xBB\xD1\x8C\xD1\x86\xD0\xBE\xC2\xA0\xD0\xBB");
  WindowFixture w;
  const std::string path = w.WriteEnsemble(Ring(3), "ring.ato");
  WriteBytes(w.folder / "ring.txt", bytes);
  TMainForm& f = w.Open();
  OpenThroughMenu(f, path);
  QCOMPARE(f.Comment->document()->toRawText(), shown);
  // Loading is no change: in and out asks nothing.
  f.Comment->setFocus();
  LeaveComment(f);
  QVERIFY(TestDialogs().questions.isEmpty());
  // Typed and saved: the file stays Windows-1251, every byte read survives.
  TestDialogs().confirmAnswers = {true};
  TypeInComment(f, QString::fromUtf8("\xD0\xBE!"));  // "о!"
  QCOMPARE(TestDialogs().questions,
           QStringList(QString::fromStdString(w.folder / "ring.txt") +
                       ": The text was changed. Save now? It is written in Windows-1251, the "
                       "encoding it was read in."));
  QCOMPARE(ReadBytes(w.folder / "ring.txt"),
           std::string("\xCA\xEE\xEB\xFC\xF6\xEE\xA0\xEB\xEE!\r\n"));
  // A character the code page has not: the question says the file becomes
  // UTF-8; No keeps it as it is.
  TypeInComment(f, QString::fromUtf8("\xC5\x82"));
  QCOMPARE(TestDialogs().questions.size(), 2);
  QVERIFY(TestDialogs().questions[1].endsWith("the file is written in UTF-8 instead."));
  QCOMPARE(ReadBytes(w.folder / "ring.txt"),
           std::string("\xCA\xEE\xEB\xFC\xF6\xEE\xA0\xEB\xEE!\r\n"));
}

void MainFormFileTest::saveAfterAFailedStartUpLoadAsksForAName() {
  WindowFixture w;
  const std::string path = w.folder / "short.ato";
  const std::string shortBytes(TaonRecordSize - 1, '\1');
  WriteBytes(path, shortBytes);
  WriteBytes(w.folder / "short.txt", "Its own commentary\r\n");
  w.WriteStartFile(path);
  TMainForm& f = w.Open();
  f.PaintOnExpose();
  QCOMPARE(f.FName->text(), QString("The easy square"));
  // Ctrl+S asks for a name; cancelled, nothing is written.
  f.Save1->trigger();
  QCOMPARE(TestDialogs().fileRequests, 1);
  QCOMPARE(ReadBytes(path), shortBytes);
  // Its commentary, which the memo never read, is not written over either.
  TestDialogs().confirmAnswers = {true};
  TypeInComment(f, "!");
  QVERIFY(TestDialogs().questions.isEmpty());
  QCOMPARE(ReadBytes(w.folder / "short.txt"), std::string("Its own commentary\r\n"));
  // Named in the dialog, the square is written there, and Save writes it after.
  const std::string named = w.folder / "square.ato";
  TestDialogs().fileAnswers = {QString::fromStdString(named)};
  f.Save1->trigger();
  QCOMPARE(std::filesystem::file_size(named), static_cast<std::uintmax_t>(TaonRecordSize));
  QCOMPARE(f.FName->text(), QString::fromStdString(named));
  f.Save1->trigger();
  QCOMPARE(TestDialogs().fileRequests, 2);
  QCOMPARE(ReadBytes(path), shortBytes);
}

void MainFormFileTest::namesThatAreNoUtf8AreOpenedAndShown() {
  WindowFixture w;
  std::filesystem::create_directory(w.folder / "d\xE9");
  const std::string path = w.WriteEnsemble(Ring(3), "d\xE9/lat\xE9.ato");
  WriteBytes(w.folder / "d\xE9/lat\xE9.txt", "Latin-1 name\r\n");
  const QString readable = QString::fromStdString(w.folder / "d\\xE9/lat\\xE9.ato");
  for (Road road : {Road::CommandLine, Road::Menu}) {
    TMainForm& f = w.Open();
    if (road == Road::CommandLine) {
      OpenBy(road, f, path);
    } else {
      // The dialog holds the name as text, with replacement characters.
      TestDialogs().fileAnswers = {QFile::decodeName(QByteArray::fromStdString(path))};
      f.Open1->trigger();
    }
    QVERIFY(TestDialogs().errors.isEmpty());
    QCOMPARE(f.state().CurrentFileName, path);
    QCOMPARE(f.FName->text(), readable);
    QCOMPARE(f.Comment->toPlainText(), QString("Latin-1 name"));
    QCOMPARE(ReadBytes(w.StartFile()), path);
  }
  // A message names it readably.
  TMainForm& f = w.Open();
  const std::string missing = w.folder / "d\xE9/gone\xE9.ato";
  OpenBy(Road::CommandLine, f, missing);
  QCOMPARE(TestDialogs().errors,
           QStringList(QString::fromStdString(w.folder / "d\\xE9/gone\\xE9.ato: File not found")));
}

// As the window's start-up sets it, SIGXFSZ ignored: a save that meets the
// file size limit (ulimit -f) is a write error, the file and the state stay.
void MainFormFileTest::saveBeyondTheFileSizeLimitIsReportedAndKeepsTheState() {
  WindowFixture w;
  const std::string path = w.WriteEnsemble(Ring(3), "ring.ato");
  w.WriteStartFile(path);
  TMainForm& f = w.Open();
  GlobalState& s = f.state();
  s.TaonX[1] = -8;
  const GlobalState before = s;
  const std::string old = ReadBytes(path);
  orv::IgnoreWriteSignals();
  rlimit saved{};
  QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limit = saved;
  limit.rlim_cur = 4096;  // less than an ensemble file
  QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
  QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier);
  setrlimit(RLIMIT_FSIZE, &saved);
  QCOMPARE(TestDialogs().errors,
           QStringList(QString::fromStdString(path) + ": I/O error: File too large"));
  QCOMPARE(ReadBytes(path), old);
  QVERIFY(s.TaonX == before.TaonX && s.CurrentFileName == before.CurrentFileName);
  QVERIFY(f.isVisible());
}

// A file longer than its record that is no valid checkpoint opens as the
// record, and the window says it looks damaged; a save over a file with
// other names says that they keep the old content.
void MainFormFileTest::aDamagedCheckpointAndAFileWithOtherNamesAreTold() {
  WindowFixture w;
  const std::string path = w.WriteEnsemble(Ring(3), "ring.ato");
  const std::string record = ReadBytes(path);
  WriteBytes(path, record + "ORVCHKPo and more");
  TMainForm& f = w.Open();
  OpenThroughMenu(f, path);
  QCOMPARE(f.state().CurrentFileName, path);
  QCOMPARE(TestDialogs().informations,
           QStringList(QString::fromStdString(path) +
                       ": the file is longer than an ensemble record (6296 bytes) but no "
                       "checkpoint tag follows it: it looks like a damaged checkpoint; only its "
                       "first 6296 bytes were opened, as an ensemble"));
  std::filesystem::create_hard_link(path, w.folder / "other.ato");
  f.Save1->trigger();
  QCOMPARE(TestDialogs().informations.size(), 2);
  QCOMPARE(TestDialogs().informations[1],
           QString::fromStdString(path) +
               ": the replaced file has 1 other name (a hard link), which keeps the old content");
  QCOMPARE(ReadBytes(path), record);
  QCOMPARE(ReadBytes(w.folder / "other.ato"), record + "ORVCHKPo and more");
}

// Open reads the file and then names it in the start file, all or nothing: a
// start file that cannot be written leaves the window as it was, and the
// message says that the ensemble was not opened.
void MainFormFileTest::anOpenWhoseStartFileCannotBeWrittenSaysTheEnsembleWasNotOpened() {
  WindowFixture w;
  const std::string path = w.WriteEnsemble(Ring(3), "ring.ato");
  TMainForm& f = w.Open();  // no start file: the spiral
  std::filesystem::remove(w.StartFile());
  std::filesystem::create_directory(w.StartFile());  // a folder where the file goes
  OpenThroughMenu(f, path);
  QCOMPARE(TestDialogs().errors,
           QStringList(QString::fromStdString(w.StartFile() + ": File access denied. " + path +
                                              " was not opened: Open names the file it opens in "
                                              "the start file, and that could not be written.")));
  QVERIFY(f.state().SpiralView);
  QVERIFY(f.state().CurrentFileName != path);
}

ORV_UI_TEST_MAIN(MainFormFileTest)
#include "mainform_file_test.moc"
