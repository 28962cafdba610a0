// Construction of the main window's controls and menus, at their design
// positions with their captions, colours and names.
//
// From what the user sees to the code, by object name (the name tests and
// screenshots find a control by):
//
// | object name         | caption                       | what it does (handler)            |
// |---------------------|-------------------------------|-----------------------------------|
// | Blockade            | "* Blockade Y, Z in ..."      | holds slots 71-80 in a run        |
// | Functions3X1        | "Change the part of ..."      | G1..G3 in the exponential part    |
// | RadioButton3        | "AtomStand "                  | boundary mode: no rules           |
// | HotContact          | "\"Hot\" contact potential"   | boundary mode: x jumps back       |
// | ColdContact         | "\"Cold\" contact potential"  | boundary mode: x walls reflect    |
// | ElecCurrent1        | "ElCurrent(1)=>=>"            | boundary mode: bands at 57, 67    |
// | ElecCurrent2        | "ElCurrent(2)=><="            | boundary mode: narrower bands     |
// | PageControl         | "Listing", "Commentary"       | the listing and the commentary    |
// | DaonsTable          | -                             | listing; double click: X or u(x)  |
// | Comment             | "No Comment"                  | commentary; OfferToSaveComment    |
// | FName               | "File Name"                   | the file that Save writes         |
// | Gravoscope          | "Gravoscope"                  | colour by group; the law's sign   |
// | Taoscope            | "Taoscope"                    | colour by parity; the law's sign  |
// | ShowList            | "Show Listing"                | refresh the listing in a run      |
// | LTime               | "0"                           | step; double: ToggleTimeDisplay   |
// | EditDT              | "0"                           | time step dt, kept on leaving     |
// | EditA1 .. EditG3    | "1" .. "5"                    | group parameters, kept on leaving |
// | Cool                | "Cool"                        | velocity damping in a run         |
// | TrackBar            | - (hint "Amplitude")          | SetStepsFromTrackBar              |
// | DaoBack, DaoForvard | zoom arrows                   | ZoomOut, ZoomIn                   |
// | DaoTeta, DaoTeta1   | up, down arrows               | Turn about the horizontal axis    |
// | DaoPhi, DaoPhi1     | left, right arrows            | Turn about the vertical axis      |
// | DaoPsi, DaoPsi1     | curved arrows                 | Turn in the screen's plane        |
// | DaoStop             | -                             | StopSpin                          |
// | Null00              | "0", then "Yes Null"          | ZeroVelocitiesAndSave             |
// | ShapeRed, ShapeLime | circles                       | run indicator                     |
// | Go                  | "Go" / "Stop"                 | StartOrStopRun                    |
// | New1                | "New" (F2)                    | NewEnsemble: the editor dialog    |
// | Open1               | "Open" (F3)                   | OpenFile                          |
// | Save1               | "Save" (Ctrl+S)               | SaveToCurrentFile                 |
// | Saveas1             | "Save As ..."                 | SaveAs                            |
// | Exit1               | "Exit" (Alt+X)                | close the window                  |
// | Daons1              | "Taons" (F5)                  | ShowTaonView                      |
// | Spiral1             | "Spiral"                      | ShowSpiralView                    |
// | ShowSpin            | "ShowSpin" (F6)               | ToggleSpin                        |
// | ShowNumbersOfPoints | "Show Numbers of Points" (F7) | ToggleNumbers                     |
// | MoveToCenter        | "Move to center" (F8)         | CentreView                        |
// | Step1               | "Step" (F9)                   | StepOnce                          |
// | RevertRun1          | "Revert Run" (Ctrl+Z)         | RevertRun: to the run's start     |
// | SavePicture1        | "Save Picture..." (Ctrl+P)    | SavePicture: the canvas as PNG    |
// | RecordTrajectory1   | "Record Trajectory..."        | StartOrStopRecording              |
// | Energy1             | "Energy" (Ctrl+E)             | ShowEnergyWindow                  |
// | X87Math1            | "x87 Math of Version 1.1"     | the law's math: x87 when ticked   |
// | Left1 .. Down1      | hidden; Ctrl+arrows           | PanView                           |
// | Help1               | "English Help" (F1)           | ShowHelp("HelpUK.hlp")            |
// | RusHelp             | "Russian Help" (Ctrl+F1)      | ShowHelp("HlpArtRu.hlp")          |
// | PolHelp             | "Poland Help" (Shift+F1)      | ShowHelp("HlpArtPl.hlp")          |
// | About1              | "About"                       | ShowAboutBox                      |
// | Timer               | 300 ms                        | SpinTick                          |
//
// The window's own events: RunStartUp (created), PaintOnExpose (shown or
// uncovered), LayOutAndRepaint (resized), StartDrag and FinishDrag (mouse on
// the drawing area).
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>

#include "ui/colours.h"
#include "ui/controls.h"
#include "ui/mainform.h"
#include "ui/widgets.h"

namespace orv {

namespace {

using controls::Place;
using controls::PlaceLabel;
using controls::SetBold;
using controls::SetTextColour;

// Background and, when given, text colour of a control.
void Paint(QWidget* widget, const QColor& background, const QColor& text = QColor()) {
  controls::SetBackground(widget, background);
  if (text.isValid()) SetTextColour(widget, text);
}

// The font of the arrows of the view buttons. The Wingdings symbols of the
// captions are shown as the Unicode arrows that stand for them, which this
// font has; it is loaded from its file so that no other font is picked.
QFont ArrowFont() {
  static const QString family = [] {
    const int id = QFontDatabase::addApplicationFont(
        "/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf");
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString("Noto Sans Symbols2") : families.front();
  }();
  QFont font(family);
  font.setPixelSize(15);
  return font;
}

// The buttons as one exclusive group owned by parent.
void ExclusiveGroup(QWidget* parent, const char* name,
                    std::initializer_list<QRadioButton*> buttons) {
  auto* group = new QButtonGroup(parent);
  group->setObjectName(name);
  group->setExclusive(true);
  for (QRadioButton* button : buttons) group->addButton(button);
}

}  // namespace

void TMainForm::BuildSwitchStrip(QWidget* area) {
  Blockade = Place<QCheckBox>(area, "Blockade", 0, 0, 593, 17);
  Blockade->setText(
      "* Blockade Y, Z in positions - 71 -:- 75  and  Blockade X, Y, Z in positions - 76 -:- 80 "
      "*");
  Paint(Blockade, colours::Fuchsia);
  Functions3X1 = Place<QCheckBox>(area, "Functions3X1", 0, 16, 593, 25);
  Functions3X1->setText(
      "Change the part of function - parameters G1, G2 and G3 in a exponential part of function");
  Paint(Functions3X1, colours::Fuchsia, colours::Yellow);

  RadioGroup3 = Place<QFrame>(area, "RadioGroup3", 136, 40, 225, 17);
  RadioGroup3->setFrameStyle(QFrame::Box | QFrame::Sunken);
  RadioButton3 = Place<QRadioButton>(area, "RadioButton3", 0, 40, 113, 33);
  RadioButton3->setText("AtomStand ");
  RadioButton3->setChecked(true);
  Paint(RadioButton3, colours::Lime, colours::Blue);
  HotContact = Place<QRadioButton>(area, "HotContact", 112, 40, 185, 17);
  HotContact->setText("\"Hot\" contact potential");
  Paint(HotContact, colours::Red);
  ColdContact = Place<QRadioButton>(area, "ColdContact", 112, 56, 185, 17);
  ColdContact->setText("\"Cold\" contact potential");
  Paint(ColdContact, colours::Blue, colours::White);
  ElecCurrent1 = Place<QRadioButton>(area, "ElecCurrent1", 296, 40, 145, 17);
  ElecCurrent1->setText("ElCurrent(1)=>=>");
  Paint(ElecCurrent1, colours::Maroon, colours::Yellow);
  ElecCurrent2 = Place<QRadioButton>(area, "ElecCurrent2", 296, 56, 145, 17);
  ElecCurrent2->setText("ElCurrent(2)=><=");
  Paint(ElecCurrent2, colours::Green, colours::Yellow);
  // One exclusive group: exactly one mode is selected at every moment, and a
  // click on the selected one keeps it. Radio buttons left to find their
  // siblings by themselves would also count Gravoscope and Taoscope, which
  // lie deeper in the same area, and let the selected mode be clicked off.
  ExclusiveGroup(area, "BoundaryModes",
                 {RadioButton3, HotContact, ColdContact, ElecCurrent1, ElecCurrent2});

  Bevel = Place<QFrame>(area, "Bevel", 0, 0, 4, 4);
  Bevel->hide();
}

void TMainForm::BuildBottomPanel(QWidget* area) {
  Pan = Place<QFrame>(area, "Pan", 0, area->height() - PanHeight, area->width(), PanHeight);
  Paint(Pan, colours::ButtonFace);

  PageControl = Place<QTabWidget>(Pan, "PageControl", 2, 0, 349, 152);
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName("TabSheet1");
  TabSheet2 = new QWidget;
  TabSheet2->setObjectName("TabSheet2");
  PageControl->addTab(TabSheet1, "Listing");
  PageControl->addTab(TabSheet2, "Commentary");
  // Tabs as narrow as their captions: they end before the colouring pair
  // that stands beside them.
  PageControl->tabBar()->setStyleSheet("QTabBar::tab { padding: 2px 5px; }");
  DaonsTable = Place<ListingTable>(TabSheet1, "DaonsTable", 0, 0, 341, 124);
  Comment = Place<QPlainTextEdit>(TabSheet2, "Comment", 0, 0, 341, 123);
  Comment->setPlainText("No Comment");

  FName = Place<QLineEdit>(Pan, "FName", 0, 153, 353, 21);
  FName->setText("File Name");
  Paint(FName, colours::Silver, colours::Blue);
  SetBold(FName);

  RadioGroup2 = Place<QFrame>(Pan, "RadioGroup2", 120, 0, 209, 17);
  RadioGroup2->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Gravoscope = Place<QRadioButton>(Pan, "Gravoscope", 120, 0, 129, 17);
  Gravoscope->setText("Gravoscope");
  Gravoscope->setChecked(true);
  Taoscope = Place<QRadioButton>(Pan, "Taoscope", 248, 0, 113, 17);
  Taoscope->setText("Taoscope");
  ExclusiveGroup(Pan, "Scopes", {Gravoscope, Taoscope});
  for (QRadioButton* scope : {Gravoscope, Taoscope}) {
    SetTextColour(scope, colours::Blue);
    SetBold(scope);
  }

  Panel1 = Place<QFrame>(Pan, "Panel1", Pan->width() - RunPanelWidth, 0, RunPanelWidth, PanHeight);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setFont(controls::SerifFont(11, true));
  BuildRunPanel();
}

void TMainForm::BuildRunPanel() {
  ShowList = Place<QCheckBox>(Panel1, "ShowList", 16, 0, 97, 17);
  ShowList->setText("Show Listing");
  SetTextColour(ShowList, colours::Navy);
  Label1 = PlaceLabel(Panel1, "Label1", "Time:", 0, 16);
  SetTextColour(Label1, colours::Navy);
  LTime = new DoubleClickLabel("0", Panel1);
  LTime->setObjectName("LTime");
  LTime->setGeometry(32, 16, 80, 16);
  DtLabel = PlaceLabel(Panel1, "DtLabel", "dt=", 0, 36);
  EditDT = Place<NumericEdit>(Panel1, "EditDT", 16, 32, 49, 23);
  EditDT->setText("0");
  Cool = Place<QCheckBox>(Panel1, "Cool", 64, 32, 49, 17);
  Cool->setText("Cool");
  Paint(Cool, colours::Black, colours::White);

  TrackBar = Place<QSlider>(Panel1, "TrackBar", 0, 56, 121, 25);
  TrackBar->setOrientation(Qt::Horizontal);
  TrackBar->setRange(0, 10);
  TrackBar->setValue(5);
  TrackBar->setPageStep(1);
  TrackBar->setTickPosition(QSlider::TicksBelow);
  TrackBar->setToolTip("Amplitude");

  BuildViewButtons();

  // Right of Null00: the view buttons, the run indicator, Go and the
  // parameter grid, RunPanelShift further right to make room for it.
  const int dx = RunPanelShift;
  ShapeRed = Place<Shape>(Panel1, "ShapeRed", dx + 96, 136, 17, 17);
  ShapeRed->SetBrushColor(colours::Maroon);
  ShapeLime = Place<Shape>(Panel1, "ShapeLime", dx + 94, 160, 19, 17);
  ShapeLime->SetBrushColor(colours::Lime);
  Go = Place<QPushButton>(Panel1, "Go", dx + 3, 152, 86, 25);
  Go->setText("Go");
  Go->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  Go->setEnabled(false);

  BuildParameterGrid();
}

void TMainForm::BuildViewButtons() {
  struct ButtonPlace {
    QToolButton** button;
    const char* name;
    int x, y, w;
    char32_t arrow;   // 0: no caption
    const char* tip;  // what the button does, in words
  };
  // Wingdings 0xEC, 0xF1, 0xF6 / 0xEF, -, 0xF0 / 0xED, 0xF2, 0xF7.
  const ButtonPlace places[] = {
      {&DaoBack, "DaoBack", 4, 83, 37, U'\U0001F87D', "Zoom out"},
      {&DaoTeta, "DaoTeta", 44, 83, 23, U'\u21E7', "Turn about the horizontal axis, up"},
      {&DaoPsi, "DaoPsi", 68, 83, 23, U'\u2B01', "Turn in the plane of the picture, one way"},
      {&DaoPhi, "DaoPhi", 20, 107, 23, U'\u21E6', "Turn about the vertical axis, left"},
      {&DaoStop, "DaoStop", 44, 107, 23, 0, "Stop turning"},
      {&DaoPhi1, "DaoPhi1", 68, 107, 23, U'\u21E8', "Turn about the vertical axis, right"},
      {&DaoForvard, "DaoForvard", 4, 131, 37, U'\U0001F87F', "Zoom in"},
      {&DaoTeta1, "DaoTeta1", 44, 131, 23, U'\u21E9', "Turn about the horizontal axis, down"},
      {&DaoPsi1, "DaoPsi1", 68, 131, 23, U'\u2B03',
       "Turn in the plane of the picture, the other way"},
  };
  const QFont arrows = ArrowFont();
  for (const ButtonPlace& place : places) {
    QToolButton* button =
        Place<QToolButton>(Panel1, place.name, RunPanelShift + place.x, place.y, place.w, 23);
    if (place.arrow != 0) button->setText(QString::fromUcs4(&place.arrow, 1));
    button->setToolTip(place.tip);
    button->setFont(arrows);
    *place.button = button;
  }
  Null00 = Place<QToolButton>(Panel1, "Null00", 0, 104, NullButtonWidth, 23);
  Null00->setText("0");
  Null00->setToolTip("Make null of velocity");
}

void TMainForm::BuildParameterGrid() {
  static const char* const letters = "ABCDFG";
  static const char* const designTexts[] = {"1", "1", "2", "3", "4", "5"};
  const QColor groupColours[] = {colours::Lime, colours::Yellow, colours::Red};
  const QFont small = controls::SerifFont(9, true);
  const int dx = RunPanelShift;
  for (int r = 0; r < 6; ++r) {
    const int y = 24 * r;
    const QString letter = QChar(letters[r]);
    PlaceLabel(Panel1, qPrintable("Label" + letter + "1"), letter + "1", dx + 120, y + 8);
    PlaceLabel(Panel1, qPrintable("Label" + letter + "2"), "2", dx + 168, y + 8);
    PlaceLabel(Panel1, qPrintable("Label" + letter + "3"), "3", dx + 208, y + 8);
    for (int g = 0; g < 3; ++g) {
      const QString name = QString("Edit%1%2").arg(letter).arg(g + 1);
      NumericEdit* field =
          Place<NumericEdit>(Panel1, qPrintable(name), dx + 136 + 40 * g, y, 25, 23);
      field->setText(designTexts[r]);
      // In the run panel's font, as the dt field; without a frame the 25
      // pixels hold four digits such as 2.71 whole.
      field->setFrame(false);
      field->setTextMargins(0, 0, 0, 0);
      field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      Paint(field, groupColours[g]);
      GroupEdits[g][r] = field;
    }
  }
  const char* const rangeNames[] = {"Edit1", "Edit2", "Edit3"};
  const char* const ranges[] = {"1-50", "51-75", "76-100"};
  QLineEdit** rangeFields[] = {&Edit1, &Edit2, &Edit3};
  for (int g = 0; g < 3; ++g) {
    QLineEdit* field = Place<QLineEdit>(Panel1, rangeNames[g], dx + 120 + 40 * g, 152, 40, 21);
    field->setText(ranges[g]);
    field->setFont(small);
    Paint(field, groupColours[g]);
    *rangeFields[g] = field;
  }
}

void TMainForm::BuildMenus() {
  // The ampersand of a caption marks, underlined, the letter that chooses the
  // menu with Alt or the item in its open menu; it is no part of the text.
  QMenuBar* bar = menuBar();
  auto item = [this](QMenu* menu, const char* name, const QString& caption,
                     const QKeySequence& keys = {}) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    action->setShortcut(keys);
    return action;
  };
  File1 = bar->addMenu("&File");
  File1->setObjectName("File1");
  New1 = item(File1, "New1", "&New", Qt::Key_F2);
  Open1 = item(File1, "Open1", "&Open", Qt::Key_F3);
  Save1 = item(File1, "Save1", "&Save", Qt::CTRL | Qt::Key_S);
  Saveas1 = item(File1, "Saveas1", "Save &As ...");
  File1->addSeparator()->setObjectName("N1");
  Exit1 = item(File1, "Exit1", "E&xit", Qt::ALT | Qt::Key_X);

  View1 = bar->addMenu("&View");
  View1->setObjectName("View1");
  Images = View1->addMenu("Show &Images");
  Images->setObjectName("Images");
  Daons1 = item(Images, "Daons1", "&Taons", Qt::Key_F5);
  Spiral1 = item(Images, "Spiral1", "&Spiral");
  ShowSpin = item(View1, "ShowSpin", "Show&Spin", Qt::Key_F6);
  ShowSpin->setCheckable(true);
  ShowNumbersOfPoints = item(View1, "ShowNumbersOfPoints", "Show &Numbers of Points", Qt::Key_F7);
  ShowNumbersOfPoints->setCheckable(true);
  MoveToCenter = item(View1, "MoveToCenter", "&Move to center", Qt::Key_F8);
  BuildToolsMenu();

  // Never shown; its items are reached by their shortcuts only, so they are
  // also added to the window itself, where shortcuts stay live.
  Manager1 = bar->addMenu("Manager");
  Manager1->setObjectName("Manager1");
  Manager1->menuAction()->setVisible(false);
  Left1 = item(Manager1, "Left1", "Left", Qt::CTRL | Qt::Key_Left);
  Right1 = item(Manager1, "Right1", "Right", Qt::CTRL | Qt::Key_Right);
  Up1 = item(Manager1, "Up1", "Up", Qt::CTRL | Qt::Key_Up);
  Down1 = item(Manager1, "Down1", "Down", Qt::CTRL | Qt::Key_Down);
  addActions({Left1, Right1, Up1, Down1});

  Help0 = bar->addMenu("&Help");
  Help0->setObjectName("Help0");
  Help1 = item(Help0, "Help1", "&English Help", Qt::Key_F1);
  RusHelp = item(Help0, "RusHelp", "&Russian Help", Qt::CTRL | Qt::Key_F1);
  PolHelp = item(Help0, "PolHelp", "&Poland Help", Qt::SHIFT | Qt::Key_F1);
  About1 = item(Help0, "About1", "&About");

  // F10 opens the first menu, from where the arrow keys reach every item.
  auto* menuKey = new QAction(this);
  menuKey->setObjectName("MenuKey");
  menuKey->setShortcut(Qt::Key_F10);
  connect(menuKey, &QAction::triggered, this,
          [bar, this] { bar->setActiveAction(File1->menuAction()); });
  addAction(menuKey);
}

}  // namespace orv
