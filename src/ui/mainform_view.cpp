// The view of the main window: painting, the window events that repaint, the
// "Spiral" and "Taons" commands and the controls that turn, zoom and pan.
#include <QAction>
#include <QFrame>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>

#include "app/startup.h"
#include "app/viewcommands.h"
#include "ui/dialogs.h"
#include "ui/errorreport.h"
#include "ui/mainform.h"
#include "ui/scene.h"
#include "ui/widgets.h"
#include "view/navigation.h"

namespace orv {

void TMainForm::ConnectViewHandlers() {
  connect(Spiral1, &QAction::triggered, this, Reported([this] { ShowSpiralView(); }));
  connect(Daons1, &QAction::triggered, this, Reported([this] { ShowTaonView(); }));
  using navigation::Angle;
  const std::pair<QToolButton*, std::pair<Angle, int>> turns[] = {
      {DaoTeta, {Angle::Teta, -1}}, {DaoTeta1, {Angle::Teta, 1}}, {DaoPsi, {Angle::Psi, -1}},
      {DaoPsi1, {Angle::Psi, 1}},   {DaoPhi, {Angle::Phi, 1}},    {DaoPhi1, {Angle::Phi, -1}}};
  for (const auto& [button, turn] : turns) {
    connect(button, &QToolButton::clicked, this,
            Reported([this, angle = turn.first, sign = turn.second] { Turn(angle, sign); }));
  }
  connect(DaoStop, &QToolButton::clicked, this, Reported([this] { StopSpin(); }));
  connect(DaoBack, &QToolButton::clicked, this, Reported([this] { ZoomOut(); }));
  connect(DaoForvard, &QToolButton::clicked, this, Reported([this] { ZoomIn(); }));
  area_->onMousePress = [this](QMouseEvent* event) { StartDrag(event); };
  area_->onMouseRelease = [this](QMouseEvent* event) { FinishDrag(event); };
  connect(TrackBar, &QSlider::valueChanged, this, &TMainForm::SetStepsFromTrackBar);
  using navigation::PanDirection;
  const std::pair<QAction*, PanDirection> pans[] = {{Left1, PanDirection::Left},
                                                    {Right1, PanDirection::Right},
                                                    {Up1, PanDirection::Up},
                                                    {Down1, PanDirection::Down}};
  for (const auto& [item, direction] : pans) {
    connect(item, &QAction::triggered, this, Reported([this, d = direction] { PanView(d); }));
  }
  connect(MoveToCenter, &QAction::triggered, this, Reported([this] { CentreView(); }));
  // The dots take their colours from the colouring switch.
  connect(Taoscope, &QRadioButton::toggled, this, Reported([this] { RepaintCurrentView(); }));
  connect(ShowSpin, &QAction::triggered, this, Reported([this] { ToggleSpin(); }));
  connect(ShowNumbersOfPoints, &QAction::triggered, this, Reported([this] { ToggleNumbers(); }));
}

SceneStyle TMainForm::Style() const {
  SceneStyle style;
  style.taoscope = Taoscope->isChecked();
  style.font = sceneFont_;
  return style;
}

void TMainForm::PaintEnsemble() {
  area_->ResizeCanvas(area_->width(), PanTop());  // the window may have moved to another screen
  orv::PaintEnsemble(s_, area_->canvas(), Style(), dots_);
  ShowCanvas();
}

void TMainForm::PaintSpiral() {
  area_->ResizeCanvas(area_->width(), PanTop());
  orv::PaintSpiral(s_, area_->canvas(), Style());
  ShowCanvas();
}

bool TMainForm::FrameDue() const {
  // During a run the screen is updated no more often than a display
  // refreshes: bringing each step's picture to the screen would cost more
  // than the step itself.
  constexpr int FrameMilliseconds = 15;
  return s_.RunIdle || !frameClock_.isValid() || frameClock_.elapsed() >= FrameMilliseconds;
}

void TMainForm::ShowCanvas(bool now) {
  canvasShown_ = now || FrameDue();
  if (!canvasShown_) return;
  area_->update(0, 0, area_->width(), PanTop());
  frameClock_.start();
}

void TMainForm::RepaintCurrentView() {
  if (s_.SpiralView) {
    PaintSpiral();
  } else {
    PaintEnsemble();
  }
}

void TMainForm::SetScreenCentre() {
  s_.ScreenCenterX = HalfRoundedToEven(OuterWidth());
  s_.ScreenCenterY = HalfRoundedToEven(PanTop());
}

void TMainForm::PaintOnExpose() {
  SetScreenCentre();
  if (s_.SpiralView) {
    PaintSpiral();
  } else {
    if (s_.CurrentFileName != s_.StartFileName) {
      s_.CurrentFileName = s_.StartFileName;
      ShowFileName();  // the file Save now writes
    }
    PaintEnsemble();
    ShowListing();
  }
}

void TMainForm::LayOutAndRepaint() {
  SetScreenCentre();
  ApplyLayoutRule();
  RepaintCurrentView();
}

void TMainForm::SpinTick() {
  if (s_.ShowSpinOn) RepaintCurrentView();
}

void TMainForm::ApplyLayoutRule() {
  // The bottom panel keeps to the bottom edge and the run panel to its right.
  // Taller than designed, the panel keeps its share of the height, and the
  // tab control, the listing and the memo grow with it.
  const int panHeight = std::max(PanHeight, area_->height() * PanHeight / DesignAreaHeight);
  Pan->setGeometry(0, area_->height() - panHeight, area_->width(), panHeight);
  Panel1->setGeometry(Pan->width() - RunPanelWidth, 0, RunPanelWidth, panHeight);
  const int L = Panel1->x();
  auto atLeast0 = [](int v) { return std::max(v, 0); };
  const int pageHeight = panHeight - (PanHeight - 152);
  FName->setGeometry(0, panHeight - (PanHeight - 153), atLeast0(L - 2), FName->height());
  PageControl->resize(atLeast0(L - 5), pageHeight);
  Comment->resize(atLeast0(L - 2), atLeast0(pageHeight - 29));
  DaonsTable->resize(atLeast0(L - 7), atLeast0(pageHeight - 28));
  // The four columns, the slot numbers' included, share the listing's width.
  DaonsTable->ShareWidth();
  area_->ResizeCanvas(area_->width(), PanTop());
}

void TMainForm::ShowSpiralView() {
  ShowSpiral(s_);
  Go->setEnabled(false);
  Null00->setEnabled(false);
  ClearRevert();
  PaintSpiral();
}

void TMainForm::ShowTaonView() {
  // The controls follow the view flag, which ShowTaons has turned off by now,
  // whatever it found; the current name may be a file that failed to load.
  const auto enterTaonView = [this] {
    Go->setEnabled(true);
    Null00->setEnabled(true);
    ClearRevert();
    ShowFileName();
  };
  TaonViewOutcome outcome;
  try {
    outcome = ShowTaons(s_);
  } catch (...) {
    enterTaonView();
    throw;
  }
  enterTaonView();
  switch (outcome.shown) {
    case TaonViewShown::StartFileUnreadable:
      dialogs_.Information(this, QString::fromStdString(outcome.message));
      return;
    case TaonViewShown::StableStructure:
      ShowRunParameters();
      ShowListing();
      PaintEnsemble();
      return;
    case TaonViewShown::FileNotOpened:
      ShowRunParameters();
      // The new structure appears with the window's next paint, which closing
      // the menu over the drawing area brings about.
      QMetaObject::invokeMethod(this, &TMainForm::PaintOnExpose, Qt::QueuedConnection);
      return;
    case TaonViewShown::FileLoaded:
      ShowRunParameters();
      PaintEnsemble();
      ShowListing();
      return;
  }
}

void TMainForm::Turn(navigation::Angle angle, int sign) {
  navigation::Turn(s_, angle, sign, [this] { RepaintCurrentView(); });
}

void TMainForm::StopSpin() {
  navigation::StopSpin(s_);
  RepaintCurrentView();
}

void TMainForm::ZoomOut() {
  navigation::ZoomOut(s_);
  RepaintCurrentView();
}

void TMainForm::ZoomIn() {
  navigation::ZoomIn(s_);
  RepaintCurrentView();
}

void TMainForm::StartDrag(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  navigation::StartDrag(s_, event->button() == Qt::RightButton, at.x(), at.y());
}

void TMainForm::FinishDrag(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  navigation::FinishDrag(s_, event->button() == Qt::RightButton, at.x(), at.y(),
                         ShowSpin->isChecked(), [this] { RepaintCurrentView(); });
}

void TMainForm::SetStepsFromTrackBar(int position) {
  navigation::SetStepsFromTrackBar(s_, position);
}

void TMainForm::PanView(navigation::PanDirection direction) {
  navigation::PanView(s_, direction);
  RepaintCurrentView();
}

void TMainForm::CentreView() {
  navigation::CentreView(s_);
  RepaintCurrentView();
}

void TMainForm::ToggleSpin() {
  // The item has already toggled its check mark; the flag follows it.
  s_.ShowSpinOn = ShowSpin->isChecked();
}

void TMainForm::ToggleNumbers() {
  s_.ShowNumbersOn = ShowNumbersOfPoints->isChecked();
  RepaintCurrentView();
}

}  // namespace orv
