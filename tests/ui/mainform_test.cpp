// The main window by itself: controls, menus and shortcuts, the listing, the
// parameter fields, the resize rule and the four ways it can start.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QToolTip>
#include <filesystem>

#include "app/startup.h"
#include "core/numtext.h"
#include "figures/figures.h"
#include "ui/aboutbox.h"
#include "ui/helpviewer.h"
#include "ui/ui_test_support.h"
#include "ui/widgets.h"

using namespace orv;
using orv::test::TestDialogs;
using orv::test::WindowFixture;

namespace {

// A menu caption as it is drawn: its mnemonic's ampersand is only underlined.
QString Shown(QString caption) {
  // The caption comes in by value, so removing the ampersands changes a copy and not the action's
  // own text: "Save &As ..." gives "Save As ...".
  return caption.remove('&');
}

// Tries the widget as a button, then as a line edit, then as a label, and gives an empty string
// for another kind. Check boxes and radio buttons are buttons too, so the first cast covers them.
QString TextOf(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  return {};
}

// An ensemble of three present taons in slots 1, 2 and 100, slot 2 having
// velocities, and a dt of its own.
GlobalState SmallEnsemble() {
  // Values not set here stay at what GlobalState starts with; the listing test counts on 0 for Y
  // and Z of slot 2.
  GlobalState e;
  e.RunParameters.dt = 0.0025L;
  e.RunParameters.A1 = 7;
  e.TaonPresent[1] = 1;
  e.TaonX[1] = 1.5L;
  e.TaonY[1] = -2;
  // Small enough to be listed with an exponent, as 1E-5.
  e.TaonZ[1] = 0.00001L;
  e.TaonPresent[2] = 1;
  e.TaonX[2] = 3;
  e.TaonUX[2] = 0.25L;
  e.TaonUY[2] = -1;
  e.TaonUZ[2] = 4;
  // Present but with no coordinates set: its row must read 0, 0, 0 and not be blank, since
  // presence decides and not the values.
  e.TaonPresent[100] = 1;
  e.TaonX[50] = 9;  // absent: stays blank
  return e;
}

}  // namespace

// Qt Test runs each private slot as a test of its own. All but the about box test build their own
// WindowFixture and open a fresh window on it, so what one test does to its window does not reach
// the next.
class MainFormTest : public QObject {
  Q_OBJECT

 private slots:
  void controlsStandWhereTheyBelong();
  void menusHaveTheirCaptionsAndShortcuts();
  void everyShortcutReachesItsCommand();
  void listingShowsBothModesWithBlankRowsForAbsentSlots();
  void fieldsFilterKeysAndStoreOnLeaving();
  void fieldWithNoNumberReportsAndKeepsTheOldValue();
  void resizeRuleFollowsTheRunPanel();
  void cutFieldsAndViewButtonsHaveTooltips();
  void smallestWindowKeepsEveryControlWhole();
  void startsInEachOfTheFourStates();
  void helpCommandsOpenTheirFilesOrNameTheMissingOne();
  void aboutBoxHasItsLayout();
};

// Finds each control by its object name anywhere below the window and compares its geometry, which
// Qt gives relative to the control's parent. That is why controls of different panels can share a
// place such as 0, 0.
void MainFormTest::controlsStandWhereTheyBelong() {
  WindowFixture w;
  TMainForm& f = w.Open(false);
  QCOMPARE(f.windowTitle(), QString("Orvanta"));
  // An empty text differs from nullptr here: DaoStop's "" is compared and asserts that the button
  // has no caption.
  struct Place {
    const char* name;
    int x, y, width, height;
    const char* text;  // nullptr: not compared
  };
  const Place places[] = {
      {"Blockade", 0, 0, 593, 17,
       "* Blockade Y, Z in positions - 71 -:- 75  and  Blockade X, Y, Z in positions - 76 -:- 80 "
       "*"},
      {"Functions3X1", 0, 16, 593, 25,
       "Change the part of function - parameters G1, G2 and G3 in a exponential part of function"},
      {"RadioButton3", 0, 40, 113, 33, "AtomStand "},
      {"HotContact", 112, 40, 185, 17, "\"Hot\" contact potential"},
      {"ColdContact", 112, 56, 185, 17, "\"Cold\" contact potential"},
      {"ElecCurrent1", 296, 40, 145, 17, "ElCurrent(1)=>=>"},
      {"ElecCurrent2", 296, 56, 145, 17, "ElCurrent(2)=><="},
      {"RadioGroup3", 136, 40, 225, 17, nullptr},
      {"Gravoscope", 120, 0, 129, 17, "Gravoscope"},
      {"Taoscope", 248, 0, 113, 17, "Taoscope"},
      {"ShowList", 16, 0, 97, 17, "Show Listing"},
      {"EditDT", 16, 32, 49, 23, nullptr},
      {"Cool", 64, 32, 49, 17, "Cool"},
      {"TrackBar", 0, 56, 121, 25, nullptr},
      {"DaoBack", 34, 83, 37, 23, "\U0001F87D"},
      {"DaoTeta", 74, 83, 23, 23, "\u21E7"},
      {"DaoPsi", 98, 83, 23, 23, "\u2B01"},
      {"Null00", 0, 104, 47, 23, "0"},
      {"DaoPhi", 50, 107, 23, 23, "\u21E6"},
      {"DaoStop", 74, 107, 23, 23, ""},
      {"DaoPhi1", 98, 107, 23, 23, "\u21E8"},
      {"DaoForvard", 34, 131, 37, 23, "\U0001F87F"},
      {"DaoTeta1", 74, 131, 23, 23, "\u21E9"},
      {"DaoPsi1", 98, 131, 23, 23, "\u2B03"},
      {"ShapeRed", 126, 136, 17, 17, nullptr},
      {"ShapeLime", 124, 160, 19, 17, nullptr},
      {"Go", 33, 152, 86, 25, "Go"},
      {"EditA1", 166, 0, 25, 23, nullptr},
      {"EditG3", 246, 120, 25, 23, nullptr},
      {"EditD2", 206, 72, 25, 23, nullptr},
      {"Edit1", 150, 152, 40, 21, "1-50"},
      {"Edit2", 190, 152, 40, 21, "51-75"},
      {"Edit3", 230, 152, 40, 21, "76-100"},
  };
  // A failed check returns from the test function, so the first wrong row ends the test. The check
  // on widget therefore also keeps the lines after it from using a null pointer.
  for (const Place& p : places) {
    auto* widget = f.findChild<QWidget*>(p.name);
    QVERIFY2(widget, p.name);
    QCOMPARE(widget->geometry(), QRect(p.x, p.y, p.width, p.height));
    if (p.text) QCOMPARE(TextOf(widget), QString::fromUtf8(p.text));
  }
  // Pan lies along the bottom edge and Panel1 at Pan's right end. The same 182 and 273 come back
  // in the resize and smallest-window tests, so a change to either number has to be made in all of
  // them.
  QCOMPARE(f.Pan->height(), 182);
  QCOMPARE(f.Pan->y() + f.Pan->height(), f.centralWidget()->height());
  QCOMPARE(f.Panel1->width(), 273);
  QCOMPARE(f.Panel1->x() + 273, f.Pan->width());
  QCOMPARE(f.PageControl->tabText(0), QString("Listing"));
  QCOMPARE(f.PageControl->tabText(1), QString("Commentary"));
  QCOMPARE(f.Comment->toPlainText(), QString("No Comment"));
  QCOMPARE(f.TrackBar->value(), 5);
  QCOMPARE(f.TrackBar->toolTip(), QString("Amplitude"));
  QCOMPARE(f.Null00->toolTip(), QString("Make null of velocity"));
  QVERIFY(f.RadioButton3->isChecked());
  QVERIFY(f.Gravoscope->isChecked());
  QVERIFY(!f.Go->isEnabled());
  QVERIFY(f.Null00->isEnabled());
  QCOMPARE(f.ShapeRed->brushColor(), QColor(128, 0, 0));
  QCOMPARE(f.ShapeLime->brushColor(), QColor(0, 255, 0));
  QCOMPARE(f.Blockade->palette().color(QPalette::Window), QColor(255, 0, 255));
  QCOMPARE(f.ColdContact->palette().color(QPalette::WindowText), QColor(255, 255, 255));
  QCOMPARE(f.GroupEdits[0][0]->palette().color(QPalette::Base), QColor(0, 255, 0));
  QCOMPARE(f.GroupEdits[1][0]->palette().color(QPalette::Base), QColor(255, 255, 0));
  QCOMPARE(f.GroupEdits[2][0]->palette().color(QPalette::Base), QColor(255, 0, 0));
  QCOMPARE(f.Timer->interval(), 300);
  QVERIFY(f.Timer->isActive());
  // The boundary modes are one exclusive group, the colourings another.
  f.HotContact->click();
  QVERIFY(!f.RadioButton3->isChecked());
  // This click must clear Gravoscope and leave HotContact checked. If all these radio buttons
  // shared one exclusive group, HotContact would go off here.
  f.Taoscope->click();
  QVERIFY(f.HotContact->isChecked() && !f.Gravoscope->isChecked());
}

void MainFormTest::menusHaveTheirCaptionsAndShortcuts() {
  WindowFixture w;
  TMainForm& f = w.Open(false);
  struct Item {
    QAction* action;
    const char* name;
    const char* caption;
    QKeySequence keys;
  };
  const Item items[] = {
      {f.New1, "New1", "New", Qt::Key_F2},
      {f.Open1, "Open1", "Open", Qt::Key_F3},
      {f.Save1, "Save1", "Save", Qt::CTRL | Qt::Key_S},
      {f.Saveas1, "Saveas1", "Save As ...", {}},
      {f.Exit1, "Exit1", "Exit", Qt::ALT | Qt::Key_X},
      {f.Daons1, "Daons1", "Taons", Qt::Key_F5},
      {f.Spiral1, "Spiral1", "Spiral", {}},
      {f.ShowSpin, "ShowSpin", "ShowSpin", Qt::Key_F6},
      {f.ShowNumbersOfPoints, "ShowNumbersOfPoints", "Show Numbers of Points", Qt::Key_F7},
      {f.MoveToCenter, "MoveToCenter", "Move to center", Qt::Key_F8},
      {f.Left1, "Left1", "Left", Qt::CTRL | Qt::Key_Left},
      {f.Right1, "Right1", "Right", Qt::CTRL | Qt::Key_Right},
      {f.Up1, "Up1", "Up", Qt::CTRL | Qt::Key_Up},
      {f.Down1, "Down1", "Down", Qt::CTRL | Qt::Key_Down},
      {f.Help1, "Help1", "English Help", Qt::Key_F1},
      {f.RusHelp, "RusHelp", "Russian Help", Qt::CTRL | Qt::Key_F1},
      {f.PolHelp, "PolHelp", "Poland Help", Qt::SHIFT | Qt::Key_F1},
      {f.About1, "About1", "About", {}},
  };
  // An item with {} for its keys is compared as well: its shortcut must be empty, so giving
  // Spiral1 or About1 a key fails here until the table is changed.
  for (const Item& item : items) {
    QCOMPARE(item.action->objectName(), QString(item.name));
    QCOMPARE(Shown(item.action->text()), QString(item.caption));
    QCOMPARE(item.action->shortcut(), item.keys);
  }
  QStringList bar;
  // Hidden top menus are passed over, so the list compared is what the user sees in the bar;
  // Manager1 is checked to be hidden separately.
  for (QAction* top : f.menuBar()->actions()) {
    if (top->isVisible()) bar << Shown(top->text());
  }
  QCOMPARE(bar, QStringList({"File", "View", "Tools", "Help"}));
  QVERIFY(!f.Manager1->menuAction()->isVisible());
  QCOMPARE(Shown(f.Images->title()), QString("Show Images"));
  QVERIFY(f.ShowSpin->isCheckable() && !f.ShowSpin->isChecked());
  QVERIFY(f.ShowNumbersOfPoints->isCheckable() && !f.ShowNumbersOfPoints->isChecked());
}

// Sends each shortcut as a key press to a focused text field and counts how often its action
// fires, then checks by their effects the help commands and the moves of the picture.
void MainFormTest::everyShortcutReachesItsCommand() {
  WindowFixture w;
  TMainForm& f = w.Open();
  // Exit1 has to stay last, as it closes the window that the other keys are sent to. Actions
  // without a shortcut are left out, because the loop reads the first key of each sequence.
  for (QAction* action : {f.New1, f.Open1, f.Save1, f.Daons1, f.ShowSpin, f.ShowNumbersOfPoints,
                          f.MoveToCenter, f.Left1, f.Right1, f.Up1, f.Down1, f.Exit1}) {
    // A new spy for each action starts from 0, so the count of 1 below means that this one key
    // press fired it exactly once.
    QSignalSpy spy(action, &QAction::triggered);
    const QKeyCombination keys = action->shortcut()[0];
    // With a text field focused the window's shortcuts still come first.
    f.EditDT->setFocus();
    // The key goes to the field and not to the window on purpose: a line edit has uses of its own
    // for keys such as Ctrl+Left, which moves by a word, and the menu command must win over them.
    QTest::keyClick(f.EditDT, keys.key(), keys.keyboardModifiers());
    QVERIFY2(spy.count() == 1, qPrintable(action->objectName()));
    if (action == f.Exit1) QVERIFY(!f.isVisible());
  }
  // The help commands: next to the test programs there are no help files, so
  // each reports the file it looked for.
  f.show();
  // The loop ended with Exit1, which hid the window. Shortcuts need an active window, so it is
  // shown, activated and waited for before more keys are sent.
  f.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&f));
  // Starts the count of messages afresh, so that the size of 1 tested below belongs to the help
  // key just pressed.
  TestDialogs().errors.clear();
  const std::pair<QKeyCombination, const char*> helps[] = {
      {Qt::Key_F1, "\"HelpUK.hlp\""},
      {Qt::CTRL | Qt::Key_F1, "\"HlpArtRu.hlp\""},
      {Qt::SHIFT | Qt::Key_F1, "\"HlpArtPl.hlp\""}};
  for (const auto& [keys, file] : helps) {
    QTest::keyClick(&f, keys.key(), keys.keyboardModifiers());
    // The size is tested first, so errors[0] is not read from an empty list.
    QVERIFY2(TestDialogs().errors.size() == 1 && TestDialogs().errors[0].contains(file), file);
    TestDialogs().errors.clear();
  }
  // The hidden pan commands moved the picture: left and right, up and down.
  QCOMPARE(double(f.state().ShiftX), 0.0);
  // The loop gave Left, Right, Up and Down once each, so both shifts must have come back to 0.
  QCOMPARE(double(f.state().ShiftY), 0.0);
  f.activateWindow();
  QTest::keyClick(&f, Qt::Key_Right, Qt::ControlModifier);
  QTest::keyClick(&f, Qt::Key_Down, Qt::ControlModifier);
  // One step is 5 pixels, positive to the right and downwards.
  QCOMPARE(double(f.state().ShiftX), 5.0);
  QCOMPARE(double(f.state().ShiftY), 5.0);
  QTest::keyClick(&f, Qt::Key_Up, Qt::ControlModifier);
  QTest::keyClick(&f, Qt::Key_Up, Qt::ControlModifier);
  // Two steps up from 5: 5 - 5 - 5 = -5, so the shift passes through 0 to the other side.
  QCOMPARE(double(f.state().ShiftY), -5.0);
}

// Puts a known ensemble into the open window, refreshes the listing and reads it cell by cell,
// first with positions and then, after a double click, with velocities.
void MainFormTest::listingShowsBothModesWithBlankRowsForAbsentSlots() {
  WindowFixture w;
  TMainForm& f = w.Open();
  GlobalState e = SmallEnsemble();
  // Just the taon arrays are copied; the rest of the window's state stays as Open left it. The
  // listing has to be refreshed by ShowListing afterwards, as plain assignment tells the window
  // nothing.
  f.state().TaonPresent = e.TaonPresent;
  f.state().TaonX = e.TaonX;
  f.state().TaonY = e.TaonY;
  f.state().TaonZ = e.TaonZ;
  f.state().TaonUX = e.TaonUX;
  f.state().TaonUY = e.TaonUY;
  f.state().TaonUZ = e.TaonUZ;
  f.ShowListing();
  const ListingModel& cells = f.DaonsTable->listing();
  // Reads the cells anew at each call, so the same lambda serves both modes. Row 0 holds the
  // captions and column 0 the slot numbers.
  auto row = [&](int r) {
    return QStringList{cells.Cell(r, 0), cells.Cell(r, 1), cells.Cell(r, 2), cells.Cell(r, 3)};
  };
  QCOMPARE(row(0), QStringList({"", "X", "Y", "Z"}));
  QCOMPARE(row(1), QStringList({"1", "1.5", "-2", "1E-5"}));
  QCOMPARE(row(2), QStringList({"2", "3", "0", "0"}));
  // Slot 50 has an X of 9 but is not present, so its row keeps the number and shows no values.
  QCOMPARE(row(50), QStringList({"50", "", "", ""}));
  QCOMPARE(row(100), QStringList({"100", "0", "0", "0"}));
  // What the view shows is what the cells hold, header row and column included.
  QCOMPARE(f.DaonsTable->model()->headerData(0, Qt::Horizontal).toString(), QString("X"));
  // The view's model leaves out the caption row and the number column, so its indices are one less
  // than the cells': section 49 is slot 50, and index (0, 0) is Cell(1, 1), the 1.5.
  QCOMPARE(f.DaonsTable->model()->headerData(49, Qt::Vertical).toString(), QString("50"));
  QCOMPARE(f.DaonsTable->model()->index(0, 0).data().toString(), QString("1.5"));

  const QRect cell = f.DaonsTable->visualRect(f.DaonsTable->model()->index(1, 1));
  // Item views take mouse events on their viewport, and visualRect gives the cell in viewport
  // coordinates, so the click goes there and not to the table itself.
  QTest::mouseDClick(f.DaonsTable->viewport(), Qt::LeftButton, {}, cell.center());
  QVERIFY(f.state().ListingVelocities);
  QCOMPARE(row(0), QStringList({"", "u(x)", "u(y)", "u(z)"}));
  QCOMPARE(row(2), QStringList({"2", "0.25", "-1", "4"}));
  QCOMPARE(row(50), QStringList({"50", "", "", ""}));
  // The second double click switches back, so the mode is a toggle and not a one-way change.
  QTest::mouseDClick(f.DaonsTable->viewport(), Qt::LeftButton, {}, cell.center());
  QVERIFY(!f.state().ListingVelocities);
  QCOMPARE(row(0), QStringList({"", "X", "Y", "Z"}));
}

// Types a mix of good and bad keys into each of the parameter fields, then gives it a number and
// moves the focus on, which must store that number under the field's index.
void MainFormTest::fieldsFilterKeysAndStoreOnLeaving() {
  WindowFixture w;
  TMainForm& f = w.Open();
  std::vector<NumericEdit*> fields = {f.EditDT};
  for (auto& group : f.GroupEdits) fields.insert(fields.end(), group.begin(), group.end());
  // The dt field comes first and then three groups of six, in the order of RunParameters: group g,
  // place i is index 1 + 6 * g + i. So GroupEdits[2][0] is 13 and GroupEdits[2][5] is 18.
  QCOMPARE(int(fields.size()), 19);
  for (int k = 0; k < 19; ++k) {
    NumericEdit* field = fields[k];
    field->setFocus();
    field->selectAll();
    // The letters and the space are refused, which leaves "12,". Return adds nothing, "-5." goes
    // in whole and Backspace takes the point off again: "12,-5". The filter judges single keys, so
    // a text that is no number can still be typed.
    QTest::keyClicks(field, "1a2 x,E");
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClicks(field, "-5.");
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(field->text(), QString("12,-5"));
    // Leaving stores the value; a plain number for the comparison.
    field->setText(QString("0.%1").arg(k + 1));
    // Going to the next field is what makes this one lose the focus; the remainder takes the last
    // field back to dt. The text must be a number by now, since leaving with "12,-5" would report
    // an error.
    fields[(k + 1) % 19]->setFocus();
    // Field 4 gets "0.5" and field 18 "0.19". The expected value is made by ParseExtended from the
    // same text, so the comparison is exact in extended precision and needs no tolerance.
    QCOMPARE(f.state().RunParameters[k], ParseExtended(("0." + std::to_string(k + 1)).c_str()));
  }
  QVERIFY(TestDialogs().errors.isEmpty());
  // A value only the format can show (1E-5) converts back to the same number.
  f.state().RunParameters.dt = 0.00001L;
  f.ShowRunParameters();
  QCOMPARE(f.EditDT->text(), QString("1E-5"));
  // The E cannot be typed, but a shown value may contain it. Entering and leaving the field
  // without a change must read the text back and not report it or alter dt.
  f.EditDT->setFocus();
  f.GroupEdits[0][0]->setFocus();
  QCOMPARE(f.state().RunParameters.dt, 0.00001L);
}

// Leaves a field whose text is no number and checks three things together: one message that quotes
// the text, the stored value unchanged, and the text still in the field.
void MainFormTest::fieldWithNoNumberReportsAndKeepsTheOldValue() {
  WindowFixture w;
  TMainForm& f = w.Open();
  const Extended dt = f.state().RunParameters.dt;
  const Extended c3 = f.state().RunParameters.C3;
  // The first two use characters that the key filter accepts, so a user could type them; the empty
  // text is an error as well and does not count as 0.
  for (const char* bad : {"1.2.3", "1-2", ""}) {
    TestDialogs().errors.clear();
    f.EditDT->setFocus();
    f.EditDT->setText(bad);
    f.GroupEdits[0][0]->setFocus();  // leaving EditDT: the error report shows the message
    QCOMPARE(TestDialogs().errors,
             QStringList(QString("'%1' is not a valid floating point value").arg(bad)));
    QCOMPARE(f.state().RunParameters.dt, dt);
    QCOMPARE(f.EditDT->text(), QString(bad));  // the wrong text stays
  }
  TestDialogs().errors.clear();
  f.GroupEdits[2][2]->setFocus();
  f.GroupEdits[2][2]->setText("--");
  // The dt field still holds the empty text of the loop's last round. It gets a valid number
  // before the focus comes to it, so the one message counted below can come from the group field
  // alone.
  f.EditDT->setText("0.5");
  f.EditDT->setFocus();
  QCOMPARE(TestDialogs().errors.size(), 1);
  // GroupEdits[2][2] is parameter 1 + 12 + 2 = 15, which is C3.
  QCOMPARE(f.state().RunParameters.C3, c3);
}

void MainFormTest::cutFieldsAndViewButtonsHaveTooltips() {
  WindowFixture w;
  TMainForm& f = w.Open();
  // Asks a widget for its tooltip without moving the mouse: hides the old tip, sends a tooltip
  // event and reads what appears, with an empty string when nothing does. A tip can linger after
  // hideText, so the lambda waits for it to go; otherwise the last widget's text could be taken
  // for this one's.
  auto tipOf = [](QWidget* widget) {
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); })) return QString("still shown");
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
    // sendEvent returns after the event has been handled, so the tip's visibility can be read at
    // once.
    QApplication::sendEvent(widget, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  // Values the 25-pixel group fields and the dt field cannot show whole.
  const std::pair<NumericEdit*, QString> cut[] = {{f.GroupEdits[0][0], "12345678"},
                                                  {f.GroupEdits[1][2], "123.456"},
                                                  {f.GroupEdits[2][5], "3.14159265358979"},
                                                  {f.EditDT, "0.000123456789012345"}};
  // The tip must be the whole text of the field, as that is the one place where the user can read
  // the cut part.
  for (const auto& [field, text] : cut) {
    field->setText(text);
    QVERIFY2(!field->TextFits(), qPrintable(field->objectName()));
    QCOMPARE(tipOf(field), text);
  }
  // A text that fits has no tip.
  f.GroupEdits[0][0]->setText("1");
  QVERIFY(f.GroupEdits[0][0]->TextFits());
  QCOMPARE(tipOf(f.GroupEdits[0][0]), QString());
  // The nine view buttons say in words what they do, each its own.
  QStringList tips;
  for (QToolButton* b : {f.DaoBack, f.DaoTeta, f.DaoPsi, f.DaoPhi, f.DaoStop, f.DaoPhi1,
                         f.DaoForvard, f.DaoTeta1, f.DaoPsi1}) {
    // Each tip is compared with those gathered so far, so two buttons with the same words fail at
    // the second one.
    QVERIFY2(!b->toolTip().isEmpty() && !tips.contains(b->toolTip()), qPrintable(b->objectName()));
    tips << b->toolTip();
  }
}

// Resizes the window in steps and works out each size again from the central area and the left
// edge of the run panel, so a change to the layout's numbers has to be made here too.
void MainFormTest::resizeRuleFollowsTheRunPanel() {
  WindowFixture w;
  TMainForm& f = w.Open();
  const int designHeight = f.height();
  // Wider, and taller as well: the bottom panel keeps its share of the
  // height, and the listing shows more rows.
  for (int extra : {0, 6, 60, 61, 300}) {
    // The height grows by twice as much as the width. The step of 61 makes the width odd, 907, so
    // the halving and the division into columns also meet a width that does not come out even.
    f.resize(846 + extra, designHeight + 2 * extra);
    QCoreApplication::processEvents();
    const int L = f.Panel1->x();
    const int area = f.centralWidget()->height();
    // The panel takes 182 of every 471 pixels of height, but not less than 182. The product comes
    // first, as 182 / 471 alone would be 0 in integers: an area of 591 gives 107562 / 471 = 228.
    const int pan = std::max(182, area * 182 / 471);
    QCOMPARE(f.Pan->height(), pan);
    QCOMPARE(f.Panel1->height(), pan);
    QCOMPARE(L, f.centralWidget()->width() - 273);
    QCOMPARE(f.FName->geometry(), QRect(0, pan - 29, L - 2, 21));
    QCOMPARE(f.Comment->width(), L - 2);
    QCOMPARE(f.PageControl->size(), QSize(L - 5, pan - 30));
    // With a panel of 182 the pages are 152 high, the commentary 123 and the table 124.
    QCOMPARE(f.Comment->height(), f.PageControl->height() - 29);
    QCOMPARE(f.DaonsTable->size(), QSize(L - 7, pan - 58));
    // The four columns fill the grid beside its scroll bar.
    const int column = f.DaonsTable->columnWidthOfAll();
    const int room = f.DaonsTable->verticalHeader()->width() + f.DaonsTable->viewport()->width();
    // The row header counts as the fourth column. The width must be a quarter of the room rounded
    // down, leaving at most 3 pixels over: a room of 563 gives columns of 140 and a rest of 3.
    QVERIFY2(4 * column <= room && 4 * column > room - 4, qPrintable(QString::number(extra)));
    QCOMPARE(f.DaonsTable->horizontalHeader()->sectionSize(2), column);
    QCOMPARE(f.DaonsTable->verticalHeader()->width(), column);
    // Every row that fits is shown.
    const int rows = f.DaonsTable->viewport()->height() / 18;
    // Rows are 18 pixels high. With 5 rows this asks for pixel 89, the last of the fifth row,
    // which must be row 4; a scrolled list or another row height would give a different answer.
    QCOMPARE(f.DaonsTable->rowAt(18 * rows - 1), rows - 1);
    QCOMPARE(f.state().ScreenCenterX, HalfRoundedToEven(f.OuterWidth()));
    QCOMPARE(f.state().ScreenCenterY, HalfRoundedToEven(f.PanTop()));
    // The picture ends where the bottom panel begins, so its height and the vertical centre come
    // from PanTop and not from the whole central area.
    QCOMPARE(f.canvas().size(), QSize(f.centralWidget()->width(), f.PanTop()));
  }
  // Back at the first size the panel must be 182 again: the rule depends on the present size and
  // not on the sizes gone through before.
  f.resize(846, designHeight);
  QCoreApplication::processEvents();
  QCOMPARE(f.Pan->height(), 182);
  const int designRows = f.DaonsTable->viewport()->height() / 18;
  QCOMPARE(designRows, 5);
  f.resize(846, 2 * designHeight);
  QCoreApplication::processEvents();
  // Twice the height adds at least about 182 pixels to the panel, and since the captions and
  // margins in it do not grow, the rows get all of it: ten more of 18 pixels on top of the 5.
  QVERIFY(f.DaonsTable->viewport()->height() / 18 >= 3 * designRows);
}

// Asks for a window smaller than allowed and checks that at the size it then takes no visible
// control is cut off or covered by a panel.
void MainFormTest::smallestWindowKeepsEveryControlWhole() {
  WindowFixture w;
  TMainForm& f = w.Open();
  f.resize(500, 200);
  QCoreApplication::processEvents();
  QWidget* area = f.centralWidget();
  QCOMPARE(area->size(), QSize(634, 392));
  // The limit is the larger of the set minimum and the layout's own hint, taken for width and
  // height separately.
  QCOMPARE(f.size(), f.minimumSize().expandedTo(f.minimumSizeHint()));
  // Each control lies whole inside the drawing area, the switch strip above
  // the bottom panel, and what stands beside the run panel left of it.
  const QRect whole = area->rect();
  for (QWidget* child : area->findChildren<QWidget*>()) {
    // Controls hidden on purpose, such as those on the tab page not in front, have no place that
    // matters and are passed over.
    if (!child->isVisibleTo(&f)) continue;
    // The controls are nested in panels, so each corner is mapped to the central area first;
    // geometry() alone would be relative to the parent.
    const QRect at(child->mapTo(area, QPoint(0, 0)), child->size());
    QVERIFY2(whole.contains(at), qPrintable(child->objectName()));
  }
  int stripBottom = 0;
  for (QWidget* strip : {static_cast<QWidget*>(f.Blockade), static_cast<QWidget*>(f.RadioButton3),
                         static_cast<QWidget*>(f.ElecCurrent2)}) {
    // bottom() is the last row of pixels inside the rectangle, hence the + 1 in the next line: a
    // control at 40 that is 33 high has a bottom() of 72 and ends at 73.
    QVERIFY2(strip->geometry().bottom() < f.PanTop(), qPrintable(strip->objectName()));
    stripBottom = std::max(stripBottom, strip->geometry().bottom() + 1);
  }
  // The picture is not wholly covered: the view's centre shows, 32 pixels
  // below the strip.
  QCOMPARE(f.state().ScreenCenterY, stripBottom + 32);
  // This is what sets the least width of 634: the run panel then begins at 634 - 273 = 361, and
  // Taoscope, at 248 and 113 wide, ends just before it at pixel 360.
  for (QWidget* beside : {static_cast<QWidget*>(f.Taoscope), static_cast<QWidget*>(f.PageControl),
                          static_cast<QWidget*>(f.FName)}) {
    QVERIFY2(beside->geometry().right() < f.Panel1->x(), qPrintable(beside->objectName()));
  }
  QVERIFY(f.Panel1->rect().contains(f.ShowList->geometry()));
  QVERIFY(f.Panel1->rect().contains(f.Go->geometry()));
}

// Each start has a block and a fixture of its own. The start file has to be written before Open,
// which reads it to choose between the spiral, the default square and a named ensemble.
void MainFormTest::startsInEachOfTheFourStates() {
  {  // No start file: created empty, the spiral, Go disabled, dt 0.001 while
     // the field shows 0.
    WindowFixture w;
    TMainForm& f = w.Open(false);
    QVERIFY(std::filesystem::exists(w.StartFile()));
    QVERIFY(f.state().SpiralView);
    QCOMPARE(f.FName->text(), QString("File Name"));
    QVERIFY(!f.Go->isEnabled());
    QCOMPARE(f.EditDT->text(), QString("0"));
    QCOMPARE(f.state().RunParameters.dt, 0.001L);
    QCOMPARE(f.GroupEdits[1][3]->text(), QString("0"));
    QCOMPARE(f.state().CurrentFileName, std::string("ThetraSpiral"));
    QVERIFY(TestDialogs().errors.isEmpty());
  }
  {  // Empty start file: the same spiral state.
    WindowFixture w;
    w.WriteStartFile("");
    TMainForm& f = w.Open(false);
    QVERIFY(f.state().SpiralView);
    QCOMPARE(f.FName->text(), QString("File Name"));
    QVERIFY(!f.Go->isEnabled());
  }
  {  // A named file that is missing: the default square, Go enabled.
    WindowFixture w;
    // The path is named but no such file is written. The window keeps it as the current file name
    // all the same, though it shows the default figure.
    w.WriteStartFile(w.folder / "gone.ato");
    TMainForm& f = w.Open(false);
    QVERIFY(!f.state().SpiralView);
    QCOMPARE(f.FName->text(), QString("The easy square"));
    QVERIFY(f.Go->isEnabled());
    QCOMPARE(f.state().CurrentFileName, w.folder / "gone.ato");
  }
  {  // A readable file with its commentary; the start file has two lines.
    WindowFixture w;
    const std::string path = w.WriteEnsemble(SmallEnsemble(), "ring.ato");
    // The commentary is found by the ensemble's name with the ending .txt. The stream is a
    // temporary that closes at the end of the statement, so the text is on disk before the window
    // opens.
    std::ofstream(w.folder / "ring.txt") << "A ring\nof three";
    // The path is the first line alone: FName is compared with it below, without the second line.
    w.WriteStartFile(path + "\nsecond line");
    TMainForm& f = w.Open();
    QVERIFY(!f.state().SpiralView);
    QCOMPARE(f.FName->text(), QString::fromStdString(path));
    QVERIFY(f.Go->isEnabled());
    QCOMPARE(f.Comment->toPlainText(), QString("A ring\nof three"));
    QCOMPARE(f.EditDT->text(), QString("0.0025"));
    QCOMPARE(f.GroupEdits[0][0]->text(), QString("7"));
    QCOMPARE(f.DaonsTable->listing().Cell(1, 1), QString("1.5"));
    QVERIFY(TestDialogs().errors.isEmpty());
  }
  {  // A named file shorter than one record: the error is reported, the square shown.
    WindowFixture w;
    std::ofstream(w.folder / "short.ato") << "too short";
    w.WriteStartFile(w.folder / "short.ato");
    TMainForm& f = w.Open(false);
    QCOMPARE(TestDialogs().errors.size(), 1);
    QVERIFY(!f.state().SpiralView);
    QVERIFY(f.state().RunIdle);
  }
}

// Opens each help file from the build's help folder, given explicitly, and then checks that the
// search does not fall back on the current folder.
void MainFormTest::helpCommandsOpenTheirFilesOrNameTheMissingOne() {
  WindowFixture w;
  TMainForm& f = w.Open();
  // The build puts the three files beside the program.
  const QString programHelp = QCoreApplication::applicationDirPath() + "/../help";
  for (const char* name : {"HelpUK.hlp", "HlpArtRu.hlp", "HlpArtPl.hlp"}) {
    f.helpViewer()->ShowHelpFile(name, {programHelp});
    QVERIFY(f.helpViewer()->isVisible());
    QVERIFY(f.helpViewer()->shownFile().endsWith(name));
    // All three languages contain this word, so finding it shows that the file's text was loaded
    // and not just its name noted.
    QVERIFY2(f.helpViewer()->browser()->toPlainText().contains("orvanta-run"), name);
  }
  // Never the current folder, even when it holds the file.
  const QString here = QDir::currentPath();
  QDir::setCurrent(QString::fromStdString(w.folder.path().string()));
  std::ofstream(w.folder / "HelpUK.hlp") << "<p>here</p>";
  // Both "." and "" would lead to the current folder, where the file does lie by now, so an empty
  // result means that they were refused and not that nothing was there.
  QVERIFY(!FindHelpFile("HelpUK.hlp", {".", ""}).has_value());
  // The current folder belongs to the whole process, so it is put back for what runs afterwards.
  QDir::setCurrent(here);
}

void MainFormTest::aboutBoxHasItsLayout() {
  TAboutBox box;
  QCOMPARE(box.windowTitle(), QString("About"));
  QCOMPARE(box.size(), QSize(343, 222));
  struct Place {
    const char* name;
    QRect where;
  };
  for (const Place& p :
       {Place{"Panel1", {8, 8, 329, 169}}, Place{"Image1", {16, 16, 33, 33}},
        Place{"ProgramIcon", {280, 16, 33, 33}}, Place{"OKButton", {135, 188, 75, 25}}}) {
    auto* widget = box.findChild<QWidget*>(p.name);
    QVERIFY2(widget, p.name);
    QCOMPARE(widget->geometry(), p.where);
  }
  QCOMPARE(box.findChild<QLabel*>("ProductName")->text(), QString("Orvanta"));
  QCOMPARE(box.findChild<QLabel*>("ProductName")->pos(), QPoint(83, 16));
  QCOMPARE(box.findChild<QLabel*>("Version")->text(), QString("Version 1.1"));
  auto* ok = box.findChild<QPushButton*>("OKButton");
  QVERIFY(ok->isDefault());
  // Shown with show() and not exec(), which would wait in a loop of its own and not return to the
  // click that closes the box.
  box.show();
  ok->click();
  QVERIFY(!box.isVisible());
}

// The class is declared in a .cpp with Q_OBJECT, so the .moc file made from it has to be included
// below; without it the program would not link.
ORV_UI_TEST_MAIN(MainFormTest)
#include "mainform_test.moc"
