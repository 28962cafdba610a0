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

#include "app/open.h"
#include "app/startup.h"
#include "figures/figures.h"
#include "io/documents.h"
#include "ui/dialogs.h"
#include "ui/errorreport.h"
#include "ui/mainform.h"
#include "ui/widgets.h"
#include "view/scene.h"

namespace orv {

namespace {

constexpr int PanHeight = 182;
constexpr int RunPanelWidth = 243;

// Rotation step (radians) and zoom step of each track bar position.
struct Steps {
  Extended angle, scale;
};
constexpr Steps TrackSteps[11] = {{0.0005L, 0.5L}, {0.001L, 1}, {0.002L, 2}, {0.003L, 3},
                                  {0.005L, 5},     {0.01L, 7},  {0.05L, 10}, {0.1L, 15},
                                  {0.5L, 20},      {1, 30},     {2, 50}};

}  // namespace

void TMainForm::ConnectViewHandlers() {
  connect(Spiral1, &QAction::triggered, this, Reported([this] { ShowSpiralView(); }));
  connect(Daons1, &QAction::triggered, this, Reported([this] { ShowTaonView(); }));
  using G = GlobalState;
  connect(DaoTeta, &QToolButton::clicked, this,
          Reported([this] { Turn(&G::DeltaTeta, &G::Teta, -1); }));
  connect(DaoTeta1, &QToolButton::clicked, this,
          Reported([this] { Turn(&G::DeltaTeta, &G::Teta, 1); }));
  connect(DaoPsi, &QToolButton::clicked, this,
          Reported([this] { Turn(&G::DeltaPsi, &G::Psi, -1); }));
  connect(DaoPsi1, &QToolButton::clicked, this,
          Reported([this] { Turn(&G::DeltaPsi, &G::Psi, 1); }));
  connect(DaoPhi, &QToolButton::clicked, this,
          Reported([this] { Turn(&G::DeltaPhi, &G::Phi, 1); }));
  connect(DaoPhi1, &QToolButton::clicked, this,
          Reported([this] { Turn(&G::DeltaPhi, &G::Phi, -1); }));
  connect(DaoStop, &QToolButton::clicked, this, Reported([this] { StopSpin(); }));
  connect(DaoBack, &QToolButton::clicked, this, Reported([this] { ZoomOut(); }));
  connect(DaoForvard, &QToolButton::clicked, this, Reported([this] { ZoomIn(); }));
  area_->onMousePress = [this](QMouseEvent* event) { StartDrag(event); };
  area_->onMouseRelease = [this](QMouseEvent* event) { FinishDrag(event); };
  connect(TrackBar, &QSlider::valueChanged, this, &TMainForm::SetStepsFromTrackBar);
  connect(Left1, &QAction::triggered, this, Reported([this] { PanView(&G::ShiftX, -1); }));
  connect(Right1, &QAction::triggered, this, Reported([this] { PanView(&G::ShiftX, 1); }));
  connect(Up1, &QAction::triggered, this, Reported([this] { PanView(&G::ShiftY, -1); }));
  connect(Down1, &QAction::triggered, this, Reported([this] { PanView(&G::ShiftY, 1); }));
  connect(MoveToCenter, &QAction::triggered, this, Reported([this] { CentreView(); }));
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
  orv::PaintEnsemble(s_, area_->canvas(), Style());
  ShowCanvas();
}

void TMainForm::PaintSpiral() {
  orv::PaintSpiral(s_, area_->canvas(), Style());
  ShowCanvas();
}

void TMainForm::ShowCanvas(bool now) {
  // During a run every step paints the canvas, but the screen is updated no
  // more often than a display refreshes: bringing each frame to the screen
  // would cost more than the step itself.
  constexpr int FrameMilliseconds = 15;
  if (!now && !s_.RunIdle && frameClock_.isValid() && frameClock_.elapsed() < FrameMilliseconds) {
    return;
  }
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
    s_.CurrentFileName = s_.StartFileName;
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
  Pan->setGeometry(0, area_->height() - PanHeight, area_->width(), PanHeight);
  Panel1->setGeometry(Pan->width() - RunPanelWidth, 0, RunPanelWidth, PanHeight);
  const int L = Panel1->x();
  auto atLeast0 = [](int v) { return std::max(v, 0); };
  FName->resize(atLeast0(L - 2), FName->height());
  Comment->resize(atLeast0(L - 2), atLeast0(PageControl->height() - 29));
  PageControl->resize(atLeast0(L - 5), PageControl->height());
  DaonsTable->resize(atLeast0(L - 7), DaonsTable->height());
  DaonsTable->SetColumnWidth((L - 35) / 6);
  area_->ResizeCanvas(area_->width(), PanTop());
}

void TMainForm::ShowSpiralView() {
  s_.SpiralView = true;
  BuildDefaultFigure(s_);
  Go->setEnabled(false);
  Null00->setEnabled(false);
  ClearRevert();
  PaintSpiral();
}

void TMainForm::ShowTaonView() {
  s_.SpiralView = false;
  Go->setEnabled(true);
  Null00->setEnabled(true);
  ClearRevert();
  if (!ReadStartFile(s_)) {
    dialogs_.Information(this, "The start File not found.");
    return;
  }
  if (s_.StartFileName.empty()) {
    BuildDefaultFigure(s_);
    s_.CurrentFileName = "This is a stabil structur of taons";
    FName->setText(QString::fromStdString(s_.CurrentFileName));
    ShowRunParameters();
    ShowListing();
    PaintEnsemble();
    return;
  }
  s_.CurrentFileName = s_.StartFileName;
  FName->setText(QString::fromStdString(s_.CurrentFileName));
  if (!OpenEnsemble(s_, s_.CurrentFileName, OpenForTaonView).loaded) {
    BuildDefaultFigure(s_);
    ShowRunParameters();
    // The new structure appears with the window's next paint, which closing
    // the menu over the drawing area brings about.
    QMetaObject::invokeMethod(this, &TMainForm::PaintOnExpose, Qt::QueuedConnection);
    return;
  }
  ShowRunParameters();
  PaintEnsemble();
  ShowListing();
}

void TMainForm::Turn(Extended GlobalState::*increment, Extended GlobalState::*angle,
                     Extended sign) {
  s_.*increment = sign > 0 ? s_.*increment + s_.AngleStep : s_.*increment - s_.AngleStep;
  if (s_.SpiralView) {
    PaintSpiral();
  } else {
    s_.*angle = s_.*angle + s_.*increment;
    PaintEnsemble();
  }
  s_.*increment = 0;
}

void TMainForm::StopSpin() {
  s_.DeltaPsi = 0;
  s_.DeltaTeta = 0;
  s_.DeltaPhi = 0;
  RepaintCurrentView();
}

void TMainForm::ZoomOut() {
  if (s_.ViewScale >= 9 * s_.ScaleStep) {
    s_.ViewScale = s_.ViewScale - 3 * s_.ScaleStep;
  } else {
    s_.ViewScale = s_.ViewScale / s_.ScaleStep;
  }
  RepaintCurrentView();
}

void TMainForm::ZoomIn() {
  s_.ViewScale = s_.ViewScale + 3 * s_.ScaleStep;
  RepaintCurrentView();
}

void TMainForm::StartDrag(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::RightButton) {
    s_.RightDownX = at.x();
    s_.RightDownY = at.y();
  } else {
    s_.LeftDownX = at.x();
    s_.LeftDownY = at.y();
  }
}

void TMainForm::FinishDrag(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const bool right = event->button() == Qt::RightButton;
  if (right) {
    const Extended dX = at.x() - s_.RightDownX, dY = at.y() - s_.RightDownY;
    s_.DeltaPsi = s_.DeltaPsi - dX * s_.AngleStep;
    s_.ViewScale = s_.ViewScale - dY * s_.ScaleStep;
  } else {
    const Extended dX = at.x() - s_.LeftDownX, dY = at.y() - s_.LeftDownY;
    s_.DeltaPhi = s_.DeltaPhi - dX * s_.AngleStep;
    s_.DeltaTeta = s_.DeltaTeta + dY * s_.AngleStep;
  }
  if (s_.SpiralView) {
    PaintSpiral();
  } else {
    if (right) {
      s_.Psi = s_.Psi + s_.DeltaPsi;
    } else {
      s_.Phi = s_.Phi + s_.DeltaPhi;
      s_.Teta = s_.Teta + s_.DeltaTeta;
    }
    PaintEnsemble();
    s_.DeltaTeta = s_.DeltaPsi = s_.DeltaPhi = 0;
  }
  // Left pending, the increments keep the spiral spinning at every repaint.
  if (!ShowSpin->isChecked()) s_.DeltaTeta = s_.DeltaPsi = s_.DeltaPhi = 0;
}

void TMainForm::SetStepsFromTrackBar(int position) {
  const Steps& steps = TrackSteps[std::clamp(position, 0, 10)];
  s_.AngleStep = steps.angle;
  s_.ScaleStep = steps.scale;
}

void TMainForm::PanView(Extended GlobalState::*shift, Extended sign) {
  s_.*shift = sign > 0 ? s_.*shift + s_.ShiftStep : s_.*shift - s_.ShiftStep;
  RepaintCurrentView();
}

void TMainForm::CentreView() {
  s_.ViewScale = 120;
  s_.ShiftX = 0;
  s_.ShiftY = 0;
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
