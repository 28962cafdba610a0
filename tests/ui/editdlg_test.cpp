// The editor dialog: its fields reloaded when it is shown or uncovered, the
// slot editor and "&Yes", its listing, OK and Save As, and the calculators.
#include "ui/editdlg.h"

#include <QCheckBox>
#include <QExposeEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>
#include <filesystem>

#include "core/numtext.h"
#include "io/documents.h"
#include "ui/listingcells.h"
#include "ui/ui_test_support.h"

using namespace orv;
using orv::test::ReadBytes;
using orv::test::ScriptedDialogs;
using orv::test::TempFolder;
using orv::test::TestDialogs;

namespace {

// A number's text as the user's locale writes it, from one written with a
// full stop.
QString Local(QString text) {
  // Replaces every full stop, not just the first: with a decimal comma "1.2.3" becomes "1,2,3",
  // still no number, which the error tests count on.
  return text.replace('.', QChar(LocaleDecimalSeparator()));
}

// Parses with the same separator the dialog writes with, so that computed results can be compared
// within a tolerance instead of digit by digit.
Extended ValueOf(const QLineEdit* field) {
  return ParseExtended(field->text().toStdString(), LocaleDecimalSeparator());
}

// Sets presence and coordinates only. The velocities stay as they were, so a test may fill TaonUX,
// TaonUY and TaonUZ before or after this call.
void PlaceTaon(GlobalState& s, int j, Extended x, Extended y, Extended z) {
  s.TaonPresent[j] = 1;
  s.TaonX[j] = x;
  s.TaonY[j] = y;
  s.TaonZ[j] = z;
}

// The dialog, shown, on a state with a start file in a folder of its own.
struct DialogFixture {
  // The order of the members matters: dlg is declared last and so destroyed first, while the state
  // it works on and the folder still exist.
  TempFolder folder;
  GlobalState s;
  std::unique_ptr<TEditDlg> dlg;

  // The scripted dialogs are shared by all tests, so they are reset here; otherwise answers or
  // errors left by one test would show up in the next. The start file is written with the same
  // name the state holds, which lets later tests compare the file's bytes with StartFileName.
  DialogFixture() {
    TestDialogs() = ScriptedDialogs();
    s.StartFilePath = folder / "Start.-am-";
    s.StartFileName = s.CurrentFileName = folder / "former.ato";
    orv::WriteStartFile(s);
    // Gives each parameter a value that tells its index: entry 0 (dt) is 0.5, entry 1 (A1) is 1.5,
    // entry 18 is 18.5. A field wired to the wrong parameter is then visible at once.
    for (int k = 0; k < TRunParameters::Count; ++k) s.RunParameters[k] = k + 0.5L;
    PlaceTaon(s, 1, 1, 2, 3);
    PlaceTaon(s, 3, -1, 0.25L, 7);
    s.TaonUX[3] = 0.5L;
    s.TaonUY[3] = -0.125L;
    s.TaonUZ[3] = 2;
    s.TaonX[5] = 9;  // absent
  }
  // Each call builds a new dialog and destroys the one before, so a reference from an earlier call
  // must not be used afterwards. Waiting for the exposure matters because an expose event reloads
  // the fields: one arriving late could wipe out what a test has typed.
  TEditDlg& Show() {
    dlg = std::make_unique<TEditDlg>(s, TestDialogs());
    dlg->show();
    if (!QTest::qWaitForWindowExposed(dlg.get())) qWarning("dialog not exposed");
    return *dlg;
  }
  // Reads the listing behind the table. Row 0 holds the headings and column 0 the slot numbers, so
  // Cell(3, 2) is the Y of slot 3, or its u(y) in velocity mode.
  QString Cell(int row, int column) const { return dlg->DaonsTable->listing().Cell(row, column); }
};

// Plays the part of another window moving away. The event goes straight to the native window and
// is handled before sendEvent returns. windowHandle() needs the dialog to have been shown first.
void Uncover(TEditDlg& d) {
  QExposeEvent expose(QRegion(0, 0, 200, 200));
  QCoreApplication::sendEvent(d.windowHandle(), &expose);
}

// Types through key events, so a field's key filter takes part, which setText would bypass. The
// selection makes the first key replace the old content. With an empty text no key is sent and the
// old content stays, so tests that need an empty field call setText.
void Retype(QLineEdit* field, const QString& text) {
  field->setFocus();
  field->selectAll();
  QTest::keyClicks(field, text);
}

QStringList Texts(std::initializer_list<QLineEdit*> fields) {
  QStringList texts;
  for (QLineEdit* field : fields) texts << field->text();
  return texts;
}

}  // namespace

class EditDlgTest : public QObject {
  Q_OBJECT

 private slots:
  void hasItsCaptionSizeAndControls();
  void showingLoadsTheFieldsFromTheState();
  void uncoveringReloadsButOwnMessagesAndRepaintsDoNot();
  void changingTheCurrentRowShowsItsSlot();
  void yesStoresTheSlotAndClearsPresence();
  void yesWithNoNumberStoresTheFieldsBeforeIt();
  void listingModesAndTopLeftCell();
  void okWritesTheFileAndMakesItCurrent();
  void okThatFailsStaysOpenAndStoresNothing();
  void okWithTheSaveDialogCancelledCloses();
  void enterInTheFileNameFieldIsOkOfferingTheTypedName();
  void saveAsWritesACopyAndStaysOpen();
  void escapeInANumericFieldCancels();
  void distanceCalculators();
  void calculatorErrorsChangeNoField();
  void fourthPoint();
  void fourthPointErrors();
  void calculatorsWorkOnVelocitiesInVelocityMode();
  void resetButtons();
};

void EditDlgTest::hasItsCaptionSizeAndControls() {
  DialogFixture f;
  TEditDlg& d = f.Show();
  QCOMPARE(d.windowTitle(), QString(" Editing of gravon's or taon's values"));
  QCOMPARE(d.size(), QSize(787, 447));
  QCOMPARE(d.EditX->geometry(), QRect(240, 200, 121, 21));
  QCOMPARE(d.DaonsTable->geometry(), QRect(386, 182, 397, 230));
  QCOMPARE(d.EditFileName->geometry(), QRect(8, 419, 593, 24));
  // ParamEdits runs parallel to RunParameters: the same index names the field and the value it
  // edits. Other tests depend on this, typing into entry 11 to change F2 and into entry 9 to
  // change B2.
  QCOMPARE(d.ParamEdits[13]->objectName(), QString("EditA3"));
  QCOMPARE(d.ParamEdits[13]->geometry(), QRect(664, 16, 97, 21));
  QCOMPARE(d.ParamEdits[6]->objectName(), QString("EditG1"));
  QCOMPARE(d.ParamEdits[6]->palette().color(QPalette::Base), QColor(0, 255, 0));
  QCOMPARE(d.ParamEdits[8]->palette().color(QPalette::Base), QColor(255, 255, 0));
  QCOMPARE(d.findChild<QLabel*>("LabelG1")->text(), QString("G1E"));
  QCOMPARE(d.Submit->text(), QString("&Yes"));
  QCOMPARE(d.Calculate5->text(), QString("Calculate5"));
  QCOMPARE(d.Distance[3].Reset->text(), QString("Reset 4"));
  QVERIFY(d.Del->isChecked());
  QCOMPARE(d.DataToCel->text(), QString("To cells!"));
  QCOMPARE(d.DaonsTable->columnWidthOfAll(), 92);
  // Numeric fields filter keys; the calculators' slot fields take any text.
  Retype(d.EditX, "1a b2");
  // The letters and the blank are dropped one key at a time, leaving "12".
  QCOMPARE(d.EditX->text(), QString("12"));
  Retype(d.Distance[0].Part1, "a b");
  QCOMPARE(d.Distance[0].Part1->text(), QString("a b"));
}

void EditDlgTest::showingLoadsTheFieldsFromTheState() {
  DialogFixture f;
  // The velocity fields are not named after their components: EditV holds TaonUX, EditU holds
  // TaonUY and EditW holds TaonUZ. Hence this value is looked for in EditU.
  f.s.TaonUY[1] = -8.01235912052506E-12L;
  TEditDlg& d = f.Show();
  // A long number is shown from its start, sign first.
  QCOMPARE(d.EditU->text(), Local("-8.01235912052506E-12"));
  QCOMPARE(d.EditU->cursorPosition(), 0);
  QCOMPARE(d.EditFileName->text(), QString::fromStdString(f.s.CurrentFileName));
  QCOMPARE(d.NumberOfTaon->text(), QString("1"));
  QCOMPARE(Texts({d.EditX, d.EditY, d.EditZ, d.EditV}), QStringList({"1", "2", "3", "0"}));
  QVERIFY(d.DaoTrue->isChecked());
  QCOMPARE(d.EditDT->text(), Local("0.5"));
  QCOMPARE(d.ParamEdits[18]->text(), Local("18.5"));
  QCOMPARE(f.Cell(3, 2), Local("0.25"));
  QCOMPARE(f.Cell(5, 1), QString());  // absent
  QCOMPARE(f.Cell(100, 0), QString("100"));
  // The row and the fields survive closing; the next showing reloads them.
  d.SelectRow(3);
  d.reject();
  // Changed while the dialog is hidden but still alive, so the 42 seen below can only come from a
  // reload at the next showing, not from construction.
  f.s.TaonX[3] = 42;
  f.s.CurrentFileName = "elsewhere.ato";
  d.show();
  QCOMPARE(d.NumberOfTaon->text(), QString("3"));
  QCOMPARE(d.EditX->text(), QString("42"));
  QCOMPARE(d.EditFileName->text(), QString("elsewhere.ato"));
}

void EditDlgTest::uncoveringReloadsButOwnMessagesAndRepaintsDoNot() {
  DialogFixture f;
  TEditDlg& d = f.Show();
  d.SelectRow(3);
  Retype(d.EditX, "5");
  Retype(d.ParamEdits[2], "6");
  // A repaint, a change of focus and the events they queue are the everyday cases that must not be
  // mistaken for an uncovering, or typing would be lost on the way from one field to the next.
  d.repaint();
  d.EditY->setFocus();
  QCoreApplication::processEvents();
  QCOMPARE(d.EditX->text(), QString("5"));  // typing, focus and repaints keep it
  Uncover(d);
  QCOMPARE(d.EditX->text(), QString("-1"));  // another window uncovered it
  QCOMPARE(d.ParamEdits[2]->text(), Local("2.5"));
  // A message box of the dialog's own keeps what the user typed.
  Retype(d.EditX, "5");
  d.Distance[0].Calculate->click();  // slot 0 is the header row: an error
  QCOMPARE(TestDialogs().errors.size(), 1);
  Uncover(d);
  QCOMPARE(d.EditX->text(), QString("5"));
  // After a message of its own the dialog ignores exposures for a while, since closing the box
  // uncovers it too. The wait outlasts that time, and the same event then reloads the field to -1
  // again.
  QTest::qWait(350);
  Uncover(d);
  QCOMPARE(d.EditX->text(), QString("-1"));
}

void EditDlgTest::changingTheCurrentRowShowsItsSlot() {
  DialogFixture f;
  TEditDlg& d = f.Show();
  d.DaonsTable->setFocus();
  // The table starts on row 1, so two steps down lead to slot 3. The third, below, reaches slot 4,
  // which is absent and must untick the presence box.
  QTest::keyClick(d.DaonsTable, Qt::Key_Down);
  QTest::keyClick(d.DaonsTable, Qt::Key_Down);
  QCOMPARE(d.NumberOfTaon->text(), QString("3"));
  QCOMPARE(Texts({d.EditX, d.EditY, d.EditZ, d.EditV, d.EditU, d.EditW}),
           QStringList({"-1", Local("0.25"), "7", Local("0.5"), Local("-0.125"), "2"}));
  QVERIFY(d.DaoTrue->isChecked());
  QTest::keyClick(d.DaonsTable, Qt::Key_Down);
  QCOMPARE(d.NumberOfTaon->text(), QString("4"));
  QVERIFY(!d.DaoTrue->isChecked());
  // Clicking the current row again discards what was typed.
  Retype(d.EditZ, "77");
  // A click on the row that is already current changes no row, so the reload must come from the
  // click itself. Slot 4 was never filled, hence the 0 that replaces the typed 77.
  const QModelIndex current = d.DaonsTable->currentIndex();
  QTest::mouseClick(d.DaonsTable->viewport(), Qt::LeftButton, {},
                    d.DaonsTable->visualRect(current).center());
  QCOMPARE(d.EditZ->text(), QString("0"));
  QCOMPARE(d.CurrentRow(), 4);
}

void EditDlgTest::yesStoresTheSlotAndClearsPresence() {
  DialogFixture f;
  TEditDlg& d = f.Show();
  // A full copy of the state, against which the Next and View copies are compared once the slot
  // has been stored.
  const GlobalState before = f.s;
  d.SelectRow(7);
  Retype(d.EditX, Local("1.5"));
  Retype(d.EditY, "-2");
  Retype(d.EditZ, "3");
  Retype(d.EditV, "4");
  Retype(d.EditU, "5");
  Retype(d.EditW, "6");
  d.DaoTrue->setChecked(true);
  QTest::mouseClick(d.Submit, Qt::LeftButton);
  GlobalState& s = f.s;
  QCOMPARE(s.TaonX[7], 1.5L);
  QCOMPARE(s.TaonY[7], -2.0L);
  QCOMPARE(s.TaonZ[7], 3.0L);
  QCOMPARE(s.TaonUX[7], 4.0L);
  QCOMPARE(s.TaonUY[7], 5.0L);
  QCOMPARE(s.TaonUZ[7], 6.0L);
  QCOMPARE(int(s.TaonPresent[7]), 1);
  QCOMPARE(f.Cell(7, 1), Local("1.5"));
  QVERIFY(s.NextX == before.NextX && s.ViewX == before.ViewX);  // OK brings them up
  // Clearing the box makes the slot absent; its values stay.
  d.SelectRow(3);
  d.DaoTrue->setChecked(false);
  QTest::mouseClick(d.Submit, Qt::LeftButton);
  QCOMPARE(int(s.TaonPresent[3]), 0);
  QCOMPARE(s.TaonX[3], -1.0L);
  QCOMPARE(f.Cell(3, 1), QString());
  QCOMPARE(f.Cell(3, 0), QString("3"));
}

// "&Yes" is not all or nothing. Each field is parsed and stored in turn, with the presence last: 8
// reaches TaonX[3], "1.2.3" stops the run, and neither the valid 9 in EditZ nor the cleared box is
// looked at.
void EditDlgTest::yesWithNoNumberStoresTheFieldsBeforeIt() {
  DialogFixture f;
  TEditDlg& d = f.Show();
  d.SelectRow(3);
  const Extended y = f.s.TaonY[3], z = f.s.TaonZ[3];
  Retype(d.EditX, "8");
  // setText puts the malformed number in directly, past the key filter that typing would go
  // through.
  d.EditY->setText(Local("1.2.3"));
  Retype(d.EditZ, "9");
  d.DaoTrue->setChecked(false);
  QTest::mouseClick(d.Submit, Qt::LeftButton);
  QCOMPARE(TestDialogs().errors,
           QStringList("'" + Local("1.2.3") + "' is not a valid floating point value"));
  // X before the bad field is stored; Y, Z after it and the presence are not.
  QCOMPARE(f.s.TaonX[3], 8.0L);
  QCOMPARE(f.s.TaonY[3], y);
  QCOMPARE(f.s.TaonZ[3], z);
  QCOMPARE(int(f.s.TaonPresent[3]), 1);
  // The fields keep what was typed.
  QCOMPARE(d.EditY->text(), Local("1.2.3"));
  QCOMPARE(d.EditZ->text(), QString("9"));
}

void EditDlgTest::listingModesAndTopLeftCell() {
  DialogFixture f;
  f.s.ListingVelocities = true;  // the main window's mode is not the dialog's
  TEditDlg& d = f.Show();
  QCOMPARE(d.TopLeftCell->text(), QString("Gravons"));
  QCOMPARE(f.Cell(0, 1), QString("X"));
  bool taoscope = true;
  // The dialog asks this callback whenever it needs the heading, so changing the local flag is
  // enough to switch the answer. The heading on screen follows only when the listing is shown
  // again, as the next line does.
  d.taoscopeSelected = [&taoscope] { return taoscope; };
  d.ShowEditorListing();
  QCOMPARE(d.TopLeftCell->text(), QString("Taons"));
  QCOMPARE(f.Cell(0, 0), QString("Taons"));
  // Double-clicking the corner cell toggles between coordinates and velocities. Velocity mode has
  // its own heading, "Velo", which hides the taoscope's answer until the mode is switched back.
  QTest::mouseDClick(d.DaonsTable->viewport(), Qt::LeftButton, {},
                     d.DaonsTable->visualRect(d.DaonsTable->model()->index(0, 0)).center());
  QVERIFY(d.editorListingVelocities());
  QCOMPARE(d.TopLeftCell->text(), QString("Velo"));
  QCOMPARE(QStringList({f.Cell(0, 1), f.Cell(0, 2), f.Cell(0, 3)}),
           QStringList({"u(x)", "u(y)", "u(z)"}));
  QCOMPARE(QStringList({f.Cell(3, 1), f.Cell(3, 2), f.Cell(3, 3)}),
           QStringList({Local("0.5"), Local("-0.125"), "2"}));
  QCOMPARE(f.Cell(5, 1), QString());
  // The mode lasts over closing and showing again.
  d.reject();
  // The flag changes while the dialog is closed. "Velo" must still stand after the next showing,
  // and the new answer, "Gravons", appears only after the toggle back to coordinates.
  taoscope = false;
  d.show();
  QCOMPARE(d.TopLeftCell->text(), QString("Velo"));
  d.DaonsTable->onDoubleClick();
  QCOMPARE(d.TopLeftCell->text(), QString("Gravons"));
  QCOMPARE(f.Cell(3, 1), QString("-1"));
  QVERIFY(d.TopLeftCell->isVisible());
  QVERIFY(d.TopLeftCell->width() > 40);
}

void EditDlgTest::okWritesTheFileAndMakesItCurrent() {
  DialogFixture f;
  TEditDlg& d = f.Show();
  f.s.TaonPresent[5] = 0;
  // A marker value: OK copies the current values to the Next and View arrays for present slots
  // only, so 123 must survive in slot 5 while slot 3 receives its -1, 7 and -0.125.
  f.s.NextX[5] = 123;             // an absent slot keeps its copies
  Retype(d.ParamEdits[11], "7");  // F2
  const std::string name = f.folder / "made.ato";
  TestDialogs().fileAnswers = {QString::fromStdString(name)};
  QTest::mouseClick(d.OKBtn, Qt::LeftButton);
  QCOMPARE(d.result(), int(QDialog::Accepted));
  QVERIFY(!d.isVisible());
  GlobalState& s = f.s;
  QCOMPARE(s.RunParameters.F2, 7.0L);
  QCOMPARE(s.RunParameters.dt, 0.5L);
  QCOMPARE(s.CurrentFileName, name);
  QCOMPARE(s.StartFileName, name);
  // The start file holds the bare name of the current file, without a line end, so the bytes can
  // be compared with the name directly.
  QCOMPARE(ReadBytes(s.StartFilePath), name);
  QCOMPARE(s.NextX[3], -1.0L);
  QCOMPARE(s.ViewZ[3], 7.0L);
  QCOMPARE(s.NextUY[3], -0.125L);
  QCOMPARE(s.NextX[5], 123.0L);
  // Reads the file back into a fresh state, so nothing can match by being left over. Reading fills
  // the packed record; the parameters and slot arrays are compared only after UnpackTaonRecord has
  // spread it out.
  GlobalState loaded;
  QVERIFY(ReadTaonFile(loaded, name));
  UnpackTaonRecord(loaded);
  QCOMPARE(loaded.RunParameters.F2, 7.0L);
  QVERIFY(loaded.TaonX == s.TaonX && loaded.TaonPresent == s.TaonPresent);
}

void EditDlgTest::okThatFailsStaysOpenAndStoresNothing() {
  struct Case {
    const char* name;
    QString text;  // typed into EditB2
    std::string file;
    QString error;
  };
  // The first two cases fail while the fields are being read, the last while writing, because the
  // folder "missing" does not exist. There the 9 is a good number, yet it must not be stored
  // either: the parameters change only once the file is written.
  const Case cases[] = {
      {"no number", Local("1.2.3"), "made.ato",
       "'" + Local("1.2.3") + "' is not a valid floating point value"},
      {"empty field", "", "made.ato", "'' is not a valid floating point value"},
      {"cannot write", "9", "missing/made.ato", "File not found"},
  };
  for (const Case& c : cases) {
    DialogFixture f;
    TEditDlg& d = f.Show();
    const GlobalState before = f.s;
    // Entry 9 is B2. setText is used because one case needs an empty field and another a text that
    // is no number.
    d.ParamEdits[9]->setText(c.text);
    TestDialogs().fileAnswers = {QString::fromStdString(f.folder / c.file)};
    QTest::mouseClick(d.OKBtn, Qt::LeftButton);
    QVERIFY2(d.isVisible(), c.name);
    // A file's message names the file in full.
    const QString error = c.error == "File not found"
                              ? QString::fromStdString(f.folder / c.file) + ": " + c.error
                              : c.error;
    QCOMPARE(TestDialogs().errors, QStringList(error));
    QCOMPARE(d.ParamEdits[9]->text(), c.text);
    QCOMPARE(f.s.RunParameters.B2, before.RunParameters.B2);
    QCOMPARE(f.s.CurrentFileName, before.CurrentFileName);
    QCOMPARE(ReadBytes(f.s.StartFilePath), before.StartFileName);
    QVERIFY(f.s.NextX == before.NextX && f.s.FileRecord == before.FileRecord);
    // Only the start file may be left in the folder: a failed OK must not leave a new or
    // half-written file behind.
    QCOMPARE(f.folder.Entries(), std::vector<std::string>{"Start.-am-"});
  }
}

void EditDlgTest::enterInTheFileNameFieldIsOkOfferingTheTypedName() {
  DialogFixture f;
  TEditDlg& d = f.Show();
  Retype(d.EditX, "5");  // typed into slot 1's field, not stored
  const QString typed = QString::fromStdString(f.folder / "typed.ato");
  Retype(d.EditFileName, typed);
  TestDialogs().fileAnswers = {typed};
  QTest::keyClick(d.EditFileName, Qt::Key_Return);
  QCOMPARE(TestDialogs().saveSuggestions, QStringList(typed));
  QCOMPARE(d.result(), int(QDialog::Accepted));
  QVERIFY(!d.isVisible());
  QCOMPARE(f.s.CurrentFileName, typed.toStdString());
  QCOMPARE(ReadBytes(f.s.StartFilePath), typed.toStdString());
  // OK saves the slots as the state holds them. The 5 typed into EditX was not confirmed with
  // "&Yes", so slot 1 keeps its 1.
  QCOMPARE(f.s.TaonX[1], 1.0L);
  // Save As offers the name shown.
  TEditDlg& again = f.Show();
  QTest::mouseClick(again.Saveas, Qt::LeftButton);  // cancelled
  // The list grows over both dialogs, as no new fixture has reset it: the first entry is from OK,
  // the second from Save As, where no scripted answer was left and the request counted as
  // cancelled.
  QCOMPARE(TestDialogs().saveSuggestions, QStringList({typed, typed}));
}

void EditDlgTest::okWithTheSaveDialogCancelledCloses() {
  DialogFixture f;
  TEditDlg& d = f.Show();
  // A valid number on purpose: if OK read the fields before asking for the file, 99 would end up
  // in A1. Cancelling the file request still closes the dialog as accepted.
  Retype(d.ParamEdits[1], "99");
  QTest::mouseClick(d.OKBtn, Qt::LeftButton);  // no answer: cancelled
  QCOMPARE(TestDialogs().fileRequests, 1);
  QCOMPARE(d.result(), int(QDialog::Accepted));
  QCOMPARE(f.s.RunParameters.A1, 1.5L);  // the fields were not read
  QCOMPARE(f.s.CurrentFileName, f.folder / "former.ato");
}

void EditDlgTest::saveAsWritesACopyAndStaysOpen() {
  DialogFixture f;
  TEditDlg& d = f.Show();
  const GlobalState before = f.s;
  // A field that is no number: nothing is written or stored.
  Retype(d.ParamEdits[4], "4");
  // Entry 4 holds a good 4 and entry 5 only a minus sign. Unlike "&Yes", Save As stores all
  // parameters or none, so D1 must not take the 4 when F1 cannot be read.
  d.ParamEdits[5]->setText("-");
  const QString copy = QString::fromStdString(f.folder / "copy.ato");
  // One answer for each of the two clicks on Save As below.
  TestDialogs().fileAnswers = {copy, copy};
  QTest::mouseClick(d.Saveas, Qt::LeftButton);
  QCOMPARE(TestDialogs().errors, QStringList("'-' is not a valid floating point value"));
  QVERIFY(!std::filesystem::exists(copy.toStdString()));
  QCOMPARE(f.s.RunParameters.D1, before.RunParameters.D1);
  // Mended, the copy is written and the parameters stored; the dialog stays.
  d.ParamEdits[5]->setText("5");
  QTest::mouseClick(d.Saveas, Qt::LeftButton);
  QVERIFY(d.isVisible());
  QCOMPARE(d.EditFileName->text(), copy);
  QCOMPARE(f.s.RunParameters.D1, 4.0L);
  QCOMPARE(f.s.RunParameters.F1, 5.0L);
  // Only the field in the dialog shows the copy's name. The current file, the start file and the
  // Next values stay as they were, which is what sets Save As apart from OK.
  QCOMPARE(f.s.CurrentFileName, before.CurrentFileName);
  QCOMPARE(ReadBytes(f.s.StartFilePath), before.StartFileName);
  QVERIFY(f.s.NextX == before.NextX);
  GlobalState loaded;
  QVERIFY(ReadTaonFile(loaded, copy.toStdString()));
  UnpackTaonRecord(loaded);
  QCOMPARE(loaded.RunParameters.F1, 5.0L);
  // Cancel afterwards keeps what Save As stored.
  QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
  QCOMPARE(d.result(), int(QDialog::Rejected));
  QCOMPARE(f.s.RunParameters.F1, 5.0L);
}

void EditDlgTest::escapeInANumericFieldCancels() {
  DialogFixture f;
  TEditDlg& d = f.Show();
  d.EditX->setFocus();
  // The numeric fields filter keys, and Escape has to get through that filter to the dialog for
  // the cancel to happen.
  QTest::keyClick(d.EditX, Qt::Key_Escape);
  QVERIFY(!d.isVisible());
  QCOMPARE(d.result(), int(QDialog::Rejected));
}

void EditDlgTest::distanceCalculators() {
  DialogFixture f;
  PlaceTaon(f.s, 10, 0, 0, 0);
  PlaceTaon(f.s, 11, 1, 1, 1);
  TEditDlg& d = f.Show();
  struct Case {
    const char *a, *b;
    QString result;
  };
  // Slots 10 and 11 differ by 1 on every axis, giving the square root of 3. Slots 1 and 3 differ
  // by 2, 1.75 and 4, so the sum of squares is 4 + 3.0625 + 16 = 23.0625.
  const Case cases[] = {
      {"10", "11", Local("1.73205080756888")},
      {" 11 ", "10", Local("1.73205080756888")},  // either order, blanks allowed
      {"11", "11", "0"},
      {"1", "3",
       QString::fromStdString(FormatGeneral(std::sqrt(23.0625L),
                                            LocaleDecimalSeparator()))},  // (1,2,3) to (-1,0.25,7)
  };
  for (int n = 1; n <= 4; ++n) {
    for (const Case& c : cases) {
      TEditDlg::DistanceBlock& block = d.Distance[n - 1];
      block.Part1->setText(c.a);
      block.Part2->setText(c.b);
      QTest::mouseClick(block.Calculate, Qt::LeftButton);
      QCOMPARE(block.Result->text(), c.result);
    }
  }
  QVERIFY(TestDialogs().errors.isEmpty());
}

void EditDlgTest::calculatorErrorsChangeNoField() {
  DialogFixture f;
  TEditDlg& d = f.Show();
  struct Case {
    const char *a, *b;
    QString error;
  };
  // The messages show that the calculators read their points as texts from the listing: row 0
  // yields the heading 'X', while an absent slot and row 101, past the last slot, both yield an
  // empty text. In the last case the -1 fails before "x" is parsed, so only the first fault is
  // reported.
  const Case cases[] = {
      {"0", "1", "'X' is not a valid floating point value"},  // the header row
      {"", "1", "'' is not a valid integer value"},
      {"1.5", "1", "'1.5' is not a valid integer value"},
      {"1", "2", "'' is not a valid floating point value"},  // absent slot
      {"1", "101", "'' is not a valid floating point value"},
      {"-1", "x", "List index out of bounds (-1)"},
  };
  TEditDlg::DistanceBlock& block = d.Distance[1];
  for (const Case& c : cases) {
    TestDialogs().errors.clear();
    block.Part1->setText(c.a);
    block.Part2->setText(c.b);
    // A marker that would be overwritten if a result were written before both points had been
    // read.
    block.Result->setText("kept");
    const QStringList slotFields = Texts({d.EditX, d.EditY, d.EditZ, d.EditV, d.EditU, d.EditW});
    QTest::mouseClick(block.Calculate, Qt::LeftButton);
    QCOMPARE(TestDialogs().errors, QStringList(c.error));
    QCOMPARE(block.Result->text(), QString("kept"));
    QCOMPARE(Texts({block.Part1, block.Part2}), QStringList({c.a, c.b}));
    QCOMPARE(Texts({d.EditX, d.EditY, d.EditZ, d.EditV, d.EditU, d.EditW}), slotFields);
  }
}

void EditDlgTest::fourthPoint() {
  DialogFixture f;
  const Extended h = 0.866025403784439L;
  PlaceTaon(f.s, 20, 0, 0, 0);
  PlaceTaon(f.s, 21, 1, 0, 0);
  PlaceTaon(f.s, 22, 0.5L, h, 0);
  PlaceTaon(f.s, 23, 1, 2, 3);
  PlaceTaon(f.s, 24, 2, 2, 3);
  PlaceTaon(f.s, 25, 1.5L, 2.86602540378444L, 3);
  PlaceTaon(f.s, 26, 0, 1, 0);
  TEditDlg& d = f.Show();
  struct Case {
    const char *p1, *p2, *p3;
    bool del;
    Extended x, y, z;
  };
  // The apex stands over the centroid of the three points. For slots 20, 21 and 22 that is (0.5,
  // 0.2887, 0), at a height of sqrt(2/3) = 0.8165 for edge 1. A checked Del picks the side of
  // larger z, an unchecked one the other: from z = 3 the apex lies at 3.8165 or 2.1835.
  const Case cases[] = {
      {"20", "21", "22", true, 0.5L, 0.2886751345948L, 0.8164965809277L},
      {"20", "21", "22", false, 0.5L, 0.2886751345948L, -0.8164965809277L},
      {"23", "24", "25", true, 1.5L, 2.2886751345948L, 3.8164965809L},
      {"23", "24", "25", false, 1.5L, 2.2886751345948L, 2.1835034190L},
      {"20", "21", "26", true, 1 / 3.0L, 1 / 3.0L, 0.8819171036L},
      {"20", "21", "26", false, 1 / 3.0L, 1 / 3.0L, -0.8819171036L},
  };
  for (const Case& c : cases) {
    d.EditCal5Part1->setText(c.p1);
    d.EditCal5Part2->setText(c.p2);
    d.EditCal5Part3->setText(c.p3);
    d.Del->setChecked(c.del);
    // Any value but 0, so that the zeros expected in the velocity fields below must come from the
    // calculation.
    d.EditV->setText("9");
    QTest::mouseClick(d.Calculate5, Qt::LeftButton);
    QVERIFY(std::fabs(ValueOf(d.EditResultX4) - c.x) < 1e-9L);
    QVERIFY(std::fabs(ValueOf(d.EditResultY4) - c.y) < 1e-9L);
    QVERIFY(std::fabs(ValueOf(d.EditResultZ4) - c.z) < 1e-9L);
    QCOMPARE(Texts({d.EditX, d.EditY, d.EditZ}),
             Texts({d.EditResultX4, d.EditResultY4, d.EditResultZ4}));
    QCOMPARE(Texts({d.EditV, d.EditU, d.EditW}), QStringList({"0", "0", "0"}));
  }
  // The apex of the regular tetrahedron stands one edge from every corner.
  QVERIFY(std::fabs(std::hypot(ValueOf(d.EditX), ValueOf(d.EditY), ValueOf(d.EditZ)) - 1) < 1e-12L);
  QVERIFY(TestDialogs().errors.isEmpty());
  QCOMPARE(f.s.TaonX[1], 1.0L);  // nothing is stored before "&Yes"
}

void EditDlgTest::fourthPointErrors() {
  DialogFixture f;
  PlaceTaon(f.s, 20, 0, 0, 0);
  PlaceTaon(f.s, 21, 1, 0, 0);
  PlaceTaon(f.s, 27, 0, 0, 1);
  PlaceTaon(f.s, 28, 2, 0, 0);
  TEditDlg& d = f.Show();
  struct Case {
    const char* p3;
    QString error;
  };
  // With slots 20 and 21 on the x axis, slot 27 spans the plane y = 0, whose normal (0, -1, 0) has
  // no z part. Slot 28 lies on the same axis, so the normal vanishes altogether. The two cases
  // must be told apart by their messages.
  const Case cases[] = {
      {"27", "Floating point division by zero"},   // a vertical plane
      {"28", "Invalid floating point operation"},  // collinear
      {"0", "'X' is not a valid floating point value"},
  };
  for (const Case& c : cases) {
    TestDialogs().errors.clear();
    d.EditCal5Part1->setText("20");
    d.EditCal5Part2->setText("21");
    d.EditCal5Part3->setText(c.p3);
    QLineEdit* const written[] = {d.EditResultX4, d.EditResultY4, d.EditResultZ4, d.EditX, d.EditY,
                                  d.EditZ,        d.EditV,        d.EditU,        d.EditW};
    // All nine fields that a successful calculation writes get the same marker, so an error after
    // a partial write would show.
    for (QLineEdit* field : written) field->setText("7");
    QTest::mouseClick(d.Calculate5, Qt::LeftButton);
    QCOMPARE(TestDialogs().errors, QStringList(c.error));
    for (QLineEdit* field : written) QCOMPARE(field->text(), QString("7"));
  }
}

void EditDlgTest::calculatorsWorkOnVelocitiesInVelocityMode() {
  DialogFixture f;
  f.s.TaonUX[1] = 3;
  f.s.TaonUY[1] = 4;
  PlaceTaon(f.s, 2, 0, 0, 0);
  f.s.TaonUX[2] = 1;
  // Slot 4 gets a velocity and its presence but no coordinates, which are not needed: in velocity
  // mode the calculators take the listed u values instead.
  f.s.TaonUX[4] = 0.5L;
  f.s.TaonUY[4] = 0.866025403784439L;
  f.s.TaonPresent[4] = 1;
  TEditDlg& d = f.Show();
  d.DaonsTable->onDoubleClick();
  QVERIFY(d.editorListingVelocities());
  d.Distance[0].Part1->setText("1");
  d.Distance[0].Part2->setText("2");
  QTest::mouseClick(d.Distance[0].Calculate, Qt::LeftButton);
  QCOMPARE(d.Distance[0].Result->text(), Local("4.47213595499958"));  // (3,4,0) to (1,0,0)
  // Over the velocities (0,0,0), (1,0,0), (0.5,0.866,0) of slots 6, 2, 4;
  // the apex still goes into the coordinate fields.
  PlaceTaon(f.s, 6, 5, 5, 5);
  // Slot 6 was added to the state after the listing had been filled, so the cells the calculator
  // reads must be refreshed first. Its coordinates are (5, 5, 5) but its velocity is zero; a
  // mix-up of the two would move the apex far away.
  d.ShowEditorListing();
  d.EditCal5Part1->setText("6");
  d.EditCal5Part2->setText("2");
  d.EditCal5Part3->setText("4");
  QTest::mouseClick(d.Calculate5, Qt::LeftButton);
  QVERIFY(std::fabs(ValueOf(d.EditZ) - 0.8164965809277L) < 1e-9L);
  QVERIFY(std::fabs(ValueOf(d.EditX) - 0.5L) < 1e-9L);
}

void EditDlgTest::resetButtons() {
  DialogFixture f;
  TEditDlg& d = f.Show();
  for (int n = 1; n <= 4; ++n) {
    TEditDlg::DistanceBlock& block = d.Distance[n - 1];
    for (QLineEdit* field : {block.Part1, block.Part2, block.Result}) field->setText("5");
    QTest::mouseClick(block.Reset, Qt::LeftButton);
    QCOMPARE(Texts({block.Part1, block.Part2, block.Result}), QStringList({"0", "0", "0"}));
  }
  // Reset 5 clears the slot numbers, the results and the coordinate fields, but leaves the
  // velocity fields alone: EditV keeps its 5. Calculate5, in contrast, sets those to 0.
  QLineEdit* const cleared[] = {d.EditCal5Part1, d.EditCal5Part2, d.EditCal5Part3,
                                d.EditResultX4,  d.EditResultY4,  d.EditResultZ4,
                                d.EditX,         d.EditY,         d.EditZ};
  for (QLineEdit* field : cleared) field->setText("5");
  d.EditV->setText("5");
  QTest::mouseClick(d.Reset5, Qt::LeftButton);
  for (QLineEdit* field : cleared) QCOMPARE(field->text(), QString("0"));
  QCOMPARE(d.EditV->text(), QString("5"));
}

ORV_UI_TEST_MAIN(EditDlgTest)
#include "editdlg_test.moc"
