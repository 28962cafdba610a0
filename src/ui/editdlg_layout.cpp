// Construction of the editor dialog's controls at their design positions,
// with their captions, colours and names.
//
// | object name              | caption                        | what it does (handler)            |
// |--------------------------|--------------------------------|-----------------------------------|
// | Calculate1 .. Calculate4 | "Calculate 1" .. "Calculate 4" | ShowDistance of two slots         |
// | Reset1 .. Reset4         | "Reset 1" .. "Reset 4"         | ResetDistance                     |
// | Calculate5, Reset5       | "Calculate5", "Reset5"         | ShowFourthPoint, ResetFourthPoint |
// | Del                      | "(+/-)Del^0.5"                 | which of the two fourth points    |
// | DataToCel, ToCel         | "To cells!"                    | the point into the slot fields    |
// | EditDT                   | "0,01"                         | time step dt, read on saving      |
// | Edit3                    | "Attention: G1E is ..."        | notice                            |
// | NumberOfTaon             | "1"                            | the slot shown                    |
// | EditX, EditY, EditZ      | -                              | position of the slot shown        |
// | EditV, EditU, EditW      | -                              | x, y, z velocity of the slot      |
// | DaoTrue                  | "There is Gravon or Taon"      | presence of the slot shown        |
// | Submit                   | "&Yes"                         | StoreShownSlot                    |
// | Saveas                   | "Save As"                      | SaveCopy; the dialog stays open   |
// | EditA1 .. EditG3         | -                              | the 18 group parameters           |
// | DaonsTable               | -                              | click: ShowCurrentRow             |
// |                          |                                | double: ToggleListingVelocities   |
// | EditFileName             | -                              | the current file's name           |
// | OKBtn                    | "OK"                           | Accept: save as the current file  |
// | CancelBtn                | "Cancel"                       | close; nothing is undone          |
//
// Shown or uncovered, the dialog reloads its fields (ReloadFields).
#include <QAbstractButton>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "ui/colours.h"
#include "ui/controls.h"
#include "ui/editdlg.h"
#include "ui/widgets.h"

namespace orv {

using controls::Place;
using controls::PlaceLabel;
using controls::SetBackground;
using controls::SetBold;
using controls::SetTextColour;

namespace {

QLineEdit* ZeroField(QWidget* parent, const QString& name, int x, int y, int w) {
  auto* field = Place<QLineEdit>(parent, qPrintable(name), x, y, w, 21);
  field->setText("0");
  return field;
}

QPushButton* Button(QWidget* parent, const QString& name, const QString& caption, int x, int y,
                    int w, int h = 23) {
  auto* button = Place<QPushButton>(parent, qPrintable(name), x, y, w, h);
  button->setText(caption);
  button->setAutoDefault(false);
  return button;
}

}  // namespace

void TEditDlg::BuildCalculators() {
  PlaceLabel(this, "LabelSerial",
             "S e r i a l   n u m b e r   o f   g r a v o n s   o r   t a o n s", 2, 0);
  BuildDistanceBlock(1, 0, 16);
  BuildDistanceBlock(2, 186, 16);
  BuildDistanceBlock(3, 0, 88);
  BuildDistanceBlock(4, 186, 88);
  BuildFourthPoint();
}

void TEditDlg::BuildDistanceBlock(int n, int x, int y) {
  const QString digit = QString::number(n);
  PlaceLabel(this, qPrintable("LabelCal" + digit), "Calculation of distance " + digit, x + 2, y);
  DistanceBlock& block = Distance[n - 1];
  block.Part1 = ZeroField(this, "EditCal" + digit + "Part1", x, y + 16, 40);
  block.Part2 = ZeroField(this, "EditCal" + digit + "Part2", x + 42, y + 16, 40);
  block.Calculate = Button(this, "Calculate" + digit, "Calculate " + digit, x + 84, y + 15, 92);
  PlaceLabel(this, qPrintable("LabelResult" + digit), "Result " + digit, x + 2, y + 45);
  block.Result = ZeroField(this, "EditResult" + digit, x + 44, y + 42, 82);
  block.Reset = Button(this, "Reset" + digit, "Reset " + digit, x + 128, y + 41, 48);
}

void TEditDlg::BuildFourthPoint() {
  PlaceLabel(this, "LabelCal5", "Calculation of fourth point", 2, 254);
  PlaceLabel(this, "LabelCal5b", "for regular tetrahedron", 2, 267);
  PlaceLabel(this, "LabelCal5Parts", "Numbers of three points and  - or + sign", 2, 282);
  EditCal5Part1 = ZeroField(this, "EditCal5Part1", 0, 297, 36);
  EditCal5Part2 = ZeroField(this, "EditCal5Part2", 40, 297, 36);
  EditCal5Part3 = ZeroField(this, "EditCal5Part3", 80, 297, 36);
  Del = Place<QCheckBox>(this, "Del", 120, 297, 97, 21);
  Del->setText("(+/-)Del^0.5");
  Del->setChecked(true);
  Calculate5 = Button(this, "Calculate5", "Calculate5", 0, 321, 64);
  Reset5 = Button(this, "Reset5", "Reset5", 66, 321, 52);
  DataToCel = Button(this, "DataToCel", "To cells!", 120, 321, 62);
  ToCel = ZeroField(this, "ToCel", 184, 322, 33);
  PlaceLabel(this, "LabelResult5", "Positional parameters of fourth point: X, Y, Z", 2, 347);
  EditResultX4 = ZeroField(this, "EditResultX4", 0, 362, 71);
  EditResultY4 = ZeroField(this, "EditResultY4", 73, 362, 71);
  EditResultZ4 = ZeroField(this, "EditResultZ4", 146, 362, 71);
}

void TEditDlg::BuildTimeStep() {
  PlaceLabel(this, "LabelTime", "Differential of time", 2, 176);
  PlaceLabel(this, "LabelDT", "dt=", 4, 195);
  EditDT = Place<NumericEdit>(this, "EditDT", 24, 192, 65, 21);
  EditDT->setText("0,01");
  // The notice in two lines, whole, in its 217 x 27 pixels.
  Edit3 = Place<QLabel>(this, "Edit3", 0, 224, 217, 27);
  Edit3->setText("Attention: G1E is parametr of exponentials part of function PESE");
  Edit3->setWordWrap(true);
  Edit3->setFont(controls::SerifFont(11, true));
  SetTextColour(Edit3, colours::Red);
}

void TEditDlg::BuildSlotEditor() {
  auto* caption = PlaceLabel(this, "LabelTaon", "Gravon or Taon", 224, 165);
  SetTextColour(caption, colours::Navy);
  NumberOfTaon = PlaceLabel(this, "NumberOfTaon", "1", 344, 165);
  SetBold(NumberOfTaon);
  NumberOfTaon->setMinimumWidth(20);
  PlaceLabel(this, "LabelCoordinats", "Coordinats", 240, 184);
  PlaceLabel(this, "LabelVeloCity", "VeloCity", 240, 272);
  struct FieldPlace {
    NumericEdit** field;
    const char* name;
    const char* label;
    int y;
  };
  const FieldPlace places[] = {
      {&EditX, "EditX", "X =", 200}, {&EditY, "EditY", "Y =", 224}, {&EditZ, "EditZ", "Z =", 248},
      {&EditV, "EditV", "V =", 288}, {&EditU, "EditU", "U =", 312}, {&EditW, "EditW", "W =", 336},
  };
  for (const FieldPlace& place : places) {
    PlaceLabel(this, qPrintable(QString("Label") + place.name), place.label, 220, place.y + 3);
    *place.field = Place<NumericEdit>(this, place.name, 240, place.y, 121, 21);
  }
  DaoTrue = Place<QCheckBox>(this, "DaoTrue", 224, 366, 158, 19);
  DaoTrue->setText("There is Gravon or Taon");
  Submit = Button(this, "Submit", "&Yes", 224, 387, 65, 25);
  Submit->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
  Saveas = Button(this, "Saveas", "Save As", 296, 387, 67, 25);
}

void TEditDlg::BuildParameters() {
  PlaceLabel(this, "LabelParametrs", "Parametrs", 416, 0);
  static const char* const letters = "ABCDFG";
  const QColor groupColours[] = {colours::Lime, colours::Yellow, colours::Red};
  const char* const ranges[] = {"1   -:-  50", "51 -:- 75", "76 -:-100"};
  ParamEdits[0] = EditDT;
  for (int g = 0; g < 3; ++g) {
    const int fieldX = 408 + 128 * g;
    for (int r = 0; r < 6; ++r) {
      const QString name = QString("%1%2").arg(QChar(letters[r])).arg(g + 1);
      const int y = 16 + 24 * r;
      const bool exponential = g == 0 && letters[r] == 'G';
      QLabel* label = PlaceLabel(this, qPrintable("Label" + name), exponential ? "G1E" : name,
                                 exponential ? 384 : fieldX - 16, y + 3);
      if (exponential) {
        SetTextColour(label, colours::Red);
        SetBold(label);
      }
      NumericEdit* field = Place<NumericEdit>(this, qPrintable("Edit" + name), fieldX, y, 97, 21);
      SetBackground(field, groupColours[g]);
      ParamEdits[1 + 6 * g + r] = field;
    }
    PlaceLabel(this, qPrintable(QString("LabelFor%1").arg(g + 1)), "for", fieldX - 20, 164);
    QLineEdit* range =
        Place<QLineEdit>(this, qPrintable(QString("EditRange%1").arg(g + 1)), fieldX, 160, 97, 21);
    range->setText(ranges[g]);
    range->setReadOnly(true);
    range->setFocusPolicy(Qt::ClickFocus);
    SetBackground(range, groupColours[g]);
  }
}

void TEditDlg::BuildListing() {
  DaonsTable = Place<ListingTable>(this, "DaonsTable", 386, 182, 397, 230);
  DaonsTable->SetColumnWidth(92);
  DaonsTable->setSelectionMode(QAbstractItemView::SingleSelection);
  // The top-left cell is the corner of the two headers; its text stands on it.
  auto* corner = DaonsTable->findChild<QAbstractButton*>();
  TopLeftCell = new QLabel(corner ? static_cast<QWidget*>(corner) : DaonsTable);
  TopLeftCell->setObjectName("TopLeftCell");
  TopLeftCell->setAttribute(Qt::WA_TransparentForMouseEvents);
  TopLeftCell->setIndent(3);
  if (corner) corner->installEventFilter(this);
  DaonsTable->setCurrentIndex(DaonsTable->model()->index(0, 0));
}

void TEditDlg::BuildBottom() {
  auto* label = PlaceLabel(this, "LabelFileName", "FileName", 16, 400);
  SetTextColour(label, colours::Navy);
  EditFileName = Place<QLineEdit>(this, "EditFileName", 8, 419, 593, 24);
  SetTextColour(EditFileName, colours::Blue);
  SetBold(EditFileName);
  OKBtn = Button(this, "OKBtn", "OK", 623, 418, 75, 26);
  OKBtn->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  CancelBtn = Button(this, "CancelBtn", "Cancel", 703, 418, 75, 26);
  CancelBtn->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  // Enter in a field that takes it stores the slot shown, which leaves the
  // dialog open; OK is a click away.
  Submit->setDefault(true);
}

}  // namespace orv
