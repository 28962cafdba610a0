#include "ui/mainform.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QToolButton>
#include <QWindow>

#include "app/startup.h"
#include "core/numtext.h"
#include "ui/aboutbox.h"
#include "ui/colours.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/errorreport.h"
#include "ui/filenames.h"
#include "ui/helpviewer.h"
#include "ui/listingcells.h"
#include "ui/widgets.h"

namespace orv {

namespace {

// The window's client size: 854 x 525 from outer edge to outer edge, less
// the frame, the caption and the menu bar.
constexpr int ClientWidth = 846;

}  // namespace

TMainForm::TMainForm(GlobalState& state, Dialogs& dialogs, const std::string& startFilePath,
                     QWidget* parent)
    : QMainWindow(parent), s_(state), dialogs_(dialogs) {
  setObjectName("MainForm");
  setWindowTitle("Orvanta");
  setWindowIcon(QIcon(ProgramIconPixmap(64)));
  QPalette face = palette();
  face.setColor(QPalette::Window, colours::ButtonFace);
  setPalette(face);
  setFont(controls::InterfaceFont());

  // The numbers beside the points: the window's 8-point sans serif.
  sceneFont_ = QFont("DejaVu Sans");
  sceneFont_.setStyleHint(QFont::SansSerif);
  sceneFont_.setPointSize(8);
  // Crisp digits in the exact colour of their point.
  sceneFont_.setStyleStrategy(QFont::NoAntialias);

  area_ = new DrawingArea(this);
  area_->setObjectName("DrawingArea");
  area_->resize(ClientWidth, DesignAreaHeight);
  area_->setMinimumSize(MinimumAreaWidth, MinimumAreaHeight);
  setCentralWidget(area_);
  BuildSwitchStrip(area_);
  BuildBottomPanel(area_);
  BuildMenus();
  for (QCheckBox* box : findChildren<QCheckBox*>()) controls::SetPlainIndicator(box);
  for (QRadioButton* radio : findChildren<QRadioButton*>()) controls::SetPlainIndicator(radio);
  helpViewer_ = std::make_unique<HelpViewer>();
  ShareKeysWith(helpViewer_.get());
  Timer = new QTimer(this);
  Timer->setObjectName("Timer");
  Timer->setInterval(300);
  ConnectHandlers();

  resize(ClientWidth, DesignAreaHeight + menuBar()->sizeHint().height());
  if (QScreen* display = screen()) move(display->availableGeometry().center() - rect().center());
  layout()->activate();
  ApplyLayoutRule();
  RunStartUp(startFilePath);
  UpdateToolsEnabled();
  Timer->start();
}

TMainForm::~TMainForm() {
  // The children are destroyed after this body, and losing the focus or a
  // last signal must not call back into a form that is gone.
  Timer->stop();
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
  QCoreApplication::instance()->disconnect(this);  // focus changes while the children go
  for (int k = 0; k < TRunParameters::Count; ++k) ParameterField(k)->onExit = nullptr;
  for (QWidget* field : findChildren<QWidget*>()) field->removeEventFilter(this);
  if (windowHandle()) windowHandle()->removeEventFilter(this);
  DaonsTable->onDoubleClick = nullptr;
  LTime->onDoubleClick = nullptr;
  area_->onMousePress = nullptr;
  area_->onMouseRelease = nullptr;
}

void TMainForm::ConnectHandlers() {
  connect(Timer, &QTimer::timeout, this, Reported([this] { SpinTick(); }));
  connect(Exit1, &QAction::triggered, this, Reported([this] { close(); }));
  connect(Help1, &QAction::triggered, this, Reported([this] { ShowHelp("HelpUK.hlp"); }));
  connect(RusHelp, &QAction::triggered, this, Reported([this] { ShowHelp("HlpArtRu.hlp"); }));
  connect(PolHelp, &QAction::triggered, this, Reported([this] { ShowHelp("HlpArtPl.hlp"); }));
  connect(About1, &QAction::triggered, this, Reported([this] { ShowAboutBox(); }));
  DaonsTable->onDoubleClick = [this] {
    s_.ListingVelocities = !s_.ListingVelocities;
    ShowListing();
  };
  EditDT->onExit = [this] { CommitField(EditDT, 0); };
  for (int g = 0; g < 3; ++g) {
    for (int letter = 0; letter < 6; ++letter) {
      NumericEdit* field = GroupEdits[g][letter];
      const int parameter = 1 + 6 * g + letter;
      field->onExit = [this, field, parameter] { CommitField(field, parameter); };
    }
  }
  // Text fields would take Ctrl+arrows for moving the cursor by words and
  // Ctrl+E for the end of the line; the window's shortcuts come first, as
  // everywhere else in the window.
  for (QWidget* field : findChildren<QLineEdit*>()) field->installEventFilter(this);
  Comment->installEventFilter(this);
  ConnectViewHandlers();
  ConnectRunHandlers();
  ConnectFileHandlers();
}

void TMainForm::RunStartUp(const std::string& startFilePath) {
  startup_ = std::make_unique<StartupResult>(StartUp(s_, startFilePath, OuterWidth(), PanTop()));
  const StartupResult& result = *startup_;
  if (result.commentary) ShowCommentary(*result.commentary);
  FName->setText(ShownName(result.shownFileName));
  Go->setEnabled(result.canRun);
  ShowListing();
  ShowRunParameters();
  if (s_.SpiralView) {
    // At the spiral the field shows the time step from before the start-up's
    // default, 0; no step can run there, and leaving the field stores what it
    // shows.
    controls::SetFieldText(EditDT, "0");
  }
  if (result.error) dialogs_.Error(this, ShownName(*result.error));
  if (result.notice) dialogs_.Information(this, ShownName(*result.notice));
}

char TMainForm::DecimalSeparator() const {
  return LocaleDecimalSeparator();
}

void TMainForm::ShowListing() {
  ListingModel& cells = DaonsTable->listing();
  FillListingCells(cells, s_, s_.ListingVelocities, DecimalSeparator());
  cells.Publish();
}

NumericEdit* TMainForm::ParameterField(int k) const {
  if (k == 0) return EditDT;
  return GroupEdits[(k - 1) / 6][(k - 1) % 6];
}

void TMainForm::ShowRunParameters() {
  const char sep = DecimalSeparator();
  for (int k = 0; k < TRunParameters::Count; ++k) {
    controls::SetFieldText(ParameterField(k),
                           QString::fromStdString(FormatGeneral(s_.RunParameters[k], sep)));
  }
}

void TMainForm::CommitField(NumericEdit* field, int parameter) {
  // A text that is no number throws before anything is stored.
  s_.RunParameters[parameter] = ParseExtended(FieldNumberText(field->text()), DecimalSeparator());
}

void TMainForm::CommitFocusedField() {
  // The window's focus field, also while another window of the program is
  // active: the one the user typed into last.
  QWidget* focused = focusWidget();
  for (int k = 0; k < TRunParameters::Count; ++k) {
    if (ParameterField(k) == focused) CommitField(ParameterField(k), k);
  }
}

void TMainForm::ShareKeysWith(QWidget* window, const QList<QAction*>& items) {
  if (!items.isEmpty()) {
    window->addActions(items);
    return;
  }
  for (QMenu* menu : {File1, View1, Images, Tools1, Manager1, Help0}) {
    for (QAction* item : menu->actions()) {
      if (!item->shortcut().isEmpty()) window->addAction(item);
    }
  }
}

void TMainForm::SetAboutBox(QDialog* box) {
  aboutBox_ = box;
  // The box holds only the main window: the help it opens can be read, and
  // a step, its revert and the picture are the main window's own.
  if (box) ShareKeysWith(box, {Step1, RevertRun1, SavePicture1, Help1, RusHelp, PolHelp});
}

void TMainForm::ShowHelp(const QString& fileName) {
  helpViewer_->ShowHelpFile(fileName);
}

void TMainForm::ShowAboutBox() {
  if (aboutBox_) {
    aboutBox_->exec();
  } else {
    TAboutBox box(this);
    box.exec();
  }
}

int TMainForm::PanTop() const {
  return Pan->y();
}

int TMainForm::OuterWidth() const {
  return frameGeometry().width();
}

const QImage& TMainForm::canvas() const {
  return area_->canvas();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  LayOutAndRepaint();
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (windowHandle() && !exposeWatched_) {
    windowHandle()->installEventFilter(this);
    exposeWatched_ = true;
  }
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Expose && watched == windowHandle()) {
    // Shown or uncovered: the window's own paint, as opposed to the repaints
    // that the program requests after drawing into the canvas.
    if (windowHandle()->isExposed()) PaintOnExpose();
    return false;
  }
  if (event->type() == QEvent::EnabledChange && watched == Go) UpdateToolsEnabled();
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    // Not overridden: the shortcut fires. Revert Run's Ctrl+Z is left to a
    // text field, which undoes its typing with it.
    for (QAction* item : {Left1, Right1, Up1, Down1, Step1, SavePicture1, Energy1}) {
      if (item->shortcut() == pressed) return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (!s_.RunIdle) {
    // The run ends after the step in progress; the window closes when the run
    // loop has returned.
    closeRequested_ = true;
    s_.RunIdle = true;
    event->ignore();
    return;
  }
  Reported([this] { CloseTools(); })();  // the recorded frames are kept
  helpViewer_->close();
  QMainWindow::closeEvent(event);
}

}  // namespace orv
