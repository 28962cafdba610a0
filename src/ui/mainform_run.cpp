// The run in the window: Go starts the run loop of the core, which after
// every step paints, refreshes the listing when asked and lets the pending
// events through once; the second click on Go, arriving there, stops it.
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <stdexcept>
#include <string>

#include "core/run.h"
#include "ui/colours.h"
#include "ui/errorreport.h"
#include "ui/mainform.h"
#include "ui/widgets.h"

namespace orv {

void TMainForm::ConnectRunHandlers() {
  connect(Go, &QPushButton::clicked, this, Reported([this] { StartOrStopRun(); }));
  LTime->onDoubleClick = [this] { ToggleTimeDisplay(); };
}

RunSwitches TMainForm::ReadSwitches() const {
  RunSwitches switches;
  switches.law.ExpPartOn = Functions3X1->isChecked();
  switches.law.TaoscopeOn = Taoscope->isChecked();
  switches.law.math = X87Math1->isChecked() ? LawMath::X87 : LawMath::Correct;
  switches.Blockade = Blockade->isChecked();
  switches.Cool = Cool->isChecked();
  if (HotContact->isChecked()) {
    switches.boundary = BoundaryMode::HotContact;
  } else if (ColdContact->isChecked()) {
    switches.boundary = BoundaryMode::ColdContact;
  } else if (ElecCurrent1->isChecked()) {
    switches.boundary = BoundaryMode::ElecCurrent1;
  } else if (ElecCurrent2->isChecked()) {
    switches.boundary = BoundaryMode::ElecCurrent2;
  } else {
    switches.boundary = BoundaryMode::AtomStand;
  }
  return switches;
}

void TMainForm::ShowRunLook(bool running) {
  Go->setIcon(
      style()->standardIcon(running ? QStyle::SP_DialogCancelButton : QStyle::SP_DialogOkButton));
  Go->setText(running ? "Stop" : "Go");
  ShapeRed->SetBrushColor(running ? colours::Red : colours::Maroon);
  ShapeLime->SetBrushColor(running ? colours::Green : colours::Lime);
  // "Show Images" and its two commands, shortcuts included, wait for the run.
  for (QAction* view : {Images->menuAction(), Daons1, Spiral1}) view->setEnabled(!running);
  Null00->setEnabled(!running);
  if (running) {
    Null00->setText("0");
    QPalette palette = Null00->palette();
    palette.setColor(QPalette::ButtonText, colours::Maroon);
    Null00->setPalette(palette);
  }
}

void TMainForm::StartOrStopRun() {
  if (!s_.RunIdle) {
    // This click arrives between two steps; the loop ends after this step.
    ShowRunLook(false);
    s_.RunIdle = true;
    return;
  }
  ShowRunLook(true);
  s_.RunIdle = false;
  ToolsRunStarted();
  try {
    RunLoop(
        s_, s_.StepCount, [this] { return ReadSwitches(); },
        [this](GlobalState& state) { AfterStep(state); }, evaluator_);
  } catch (const StepFailure& failure) {
    // The failed step changed nothing; the window returns to its idle look
    // and the error report names the step.
    EndRun();
    throw std::runtime_error(std::string(failure.what()) + " in step " +
                             std::to_string(failure.step()));
  } catch (...) {
    EndRun();
    throw;
  }
  FinishRun();
}

void TMainForm::EndRun() {
  s_.RunIdle = true;
  ShowRunLook(false);
  FinishRun();
}

void TMainForm::FinishRun() {
  ToolsRunEnded();
  PaintEnsemble();  // the last step's picture, at once
  // Ticked or not, the listing shows the state the run left: no stale rows.
  ShowListing();
  if (closeRequested_) {
    closeRequested_ = false;
    QTimer::singleShot(0, this, &QWidget::close);
  }
}

void TMainForm::AfterStep(GlobalState& state) {
  ShowStep(state);
  ToolsAfterStep(state);
  QCoreApplication::processEvents();
}

void TMainForm::ShowStep(GlobalState& state) {
  if (state.ShowTimeOn) LTime->setText(QString::number(state.StepCount));
  // Each picture is painted afresh on a cleared canvas, and during a run one
  // goes to the screen once a display frame: the steps in between are not
  // painted, since no one would see their pictures.
  if (!FrameDue()) {
    canvasShown_ = false;
    return;
  }
  PaintEnsemble();
  // The listing goes with the picture: during a run, while "Show Listing" is
  // ticked, it is filled when the canvas goes to the screen, once a display
  // frame, since drawing its 400 cells after every step would cost more than
  // the step. The end of the run or of a Step shows the last step exactly.
  if (ShowList->isChecked() && !s_.RunIdle && canvasShown_) ShowListing();
}

void TMainForm::ToggleTimeDisplay() {
  s_.ShowTimeOn = !s_.ShowTimeOn;
}

}  // namespace orv
