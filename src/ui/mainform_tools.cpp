// The "Tools" menu: one step at a time, going back to where the last run
// began, the picture as a PNG file, a trajectory in extended XYZ while runs
// go on, and the energy window.
#include <QAction>
#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/run.h"
#include "io/documents.h"
#include "ui/dialogs.h"
#include "ui/energywindow.h"
#include "ui/errorreport.h"
#include "ui/mainform.h"
#include "ui/widgets.h"

namespace orv {

namespace {

const FileRequest PictureFiles{"PNG pictures (*.png)", "png", {}, "Save Picture"};
const FileRequest TrajectoryFiles{
    "Extended XYZ trajectories (*.xyz)", "xyz", {}, "Record Trajectory"};

// The largest K that the question accepts: a frame every million steps.
constexpr int MaxRecordEvery = 1000000;

// True when the chosen file may be written: it does not exist yet, or the
// user agreed to replace it, as desktop programs ask.
bool MayReplace(Dialogs& dialogs, QWidget* parent, const QString& name) {
  if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink()) return true;
  return dialogs.Confirm(parent, QString("\"%1\" already exists. Replace it?").arg(name));
}

// The error of a failed file operation, with the file it concerns.
std::runtime_error FileError(const char* what, const QString& name, const std::exception& e) {
  return std::runtime_error(QString("%1 \"%2\": %3").arg(what, name, e.what()).toStdString());
}

}  // namespace

void TMainForm::BuildToolsMenu() {
  Tools1 = menuBar()->addMenu("&Tools");
  Tools1->setObjectName("Tools1");
  auto item = [this](const char* name, const QString& caption, const QKeySequence& keys) {
    QAction* action = Tools1->addAction(caption);
    action->setObjectName(name);
    action->setShortcut(keys);
    return action;
  };
  Step1 = item("Step1", "&Step", Qt::Key_F9);
  RevertRun1 = item("RevertRun1", "&Revert Run", Qt::CTRL | Qt::Key_Z);
  Tools1->addSeparator();
  SavePicture1 = item("SavePicture1", "Save &Picture...", Qt::CTRL | Qt::Key_P);
  RecordTrajectory1 = item("RecordTrajectory1", "Record &Trajectory...", {});
  RecordTrajectory1->setCheckable(true);
  Tools1->addSeparator();
  Energy1 = item("Energy1", "&Energy", Qt::CTRL | Qt::Key_E);
  Tools1->addSeparator();
  // Unticked, the law's exp and ln are correctly rounded: the same bits on
  // every processor. Ticked, they are the x87's, as version 1.1 computed them.
  X87Math1 = item("X87Math1", "x87 &Math of Version 1.1", {});
  X87Math1->setCheckable(true);
  connect(Step1, &QAction::triggered, this, Reported([this] { StepOnce(); }));
  connect(RevertRun1, &QAction::triggered, this, Reported([this] { RevertRun(); }));
  connect(SavePicture1, &QAction::triggered, this, Reported([this] { SavePicture(); }));
  connect(RecordTrajectory1, &QAction::triggered, this,
          [this](bool checked) { Reported([this, checked] { StartOrStopRecording(checked); })(); });
  connect(Energy1, &QAction::triggered, this, Reported([this] { ShowEnergyWindow(); }));
  // Step and Revert Run follow Go: whatever enables or disables it (start-up,
  // Open, New, Taons, Spiral, a run) enables or disables them at once, so
  // their shortcuts act from the first moment Go does.
  Go->installEventFilter(this);
}

void TMainForm::UpdateToolsEnabled() {
  const bool idle = s_.RunIdle && !toolRun_;
  const bool taonView = !s_.SpiralView && Go->isEnabled();
  Step1->setEnabled(idle && taonView);
  RevertRun1->setEnabled(idle && taonView && revert_.has_value());
}

void TMainForm::ClearRevert() {
  revert_.reset();
  UpdateToolsEnabled();
}

void TMainForm::ToolsRunStarted() {
  revert_ = TakeEnsembleSnapshot(s_);
  toolRun_ = true;
  UpdateToolsEnabled();
  if (energy_) {
    energy_->RunStarted(s_.StepCount);
    energy_->Record(s_);
  }
}

void TMainForm::ToolsAfterStep(const GlobalState& state) {
  if (recorder_ && state.StepCount % recordEvery_ == 0) {
    try {
      recorder_->WriteFrame(state);
    } catch (const std::exception& e) {
      // The recording ends and the run stops with the message; the named
      // file keeps the frames before this one.
      recorder_.reset();
      RecordTrajectory1->setChecked(false);
      throw FileError("Recording stopped; the trajectory could not be written to", recordName_, e);
    }
  }
  if (energy_) energy_->Record(state);
}

void TMainForm::ToolsRunEnded() {
  toolRun_ = false;
  UpdateToolsEnabled();
  if (energy_) energy_->RunEnded();
}

void TMainForm::StepOnce() {
  CommitFocusedField();
  if (!s_.RunIdle || toolRun_ || s_.SpiralView || !Go->isEnabled()) return;
  ToolsRunStarted();
  // The tools return to idle however the step ends.
  struct Ended {
    TMainForm* form;
    ~Ended() { form->ToolsRunEnded(); }
  } ended{this};
  try {
    Step(s_, ReadSwitches());
  } catch (const StepFailure& failure) {
    // As in a run: the failed step changed nothing.
    throw std::runtime_error(std::string(failure.what()) + " in step " +
                             std::to_string(failure.step()));
  }
  ShowStep(s_);
  ShowListing();  // the state it left, whether or not "Show Listing" is ticked
  ToolsAfterStep(s_);
}

void TMainForm::RevertRun() {
  CommitFocusedField();
  if (!revert_ || !s_.RunIdle || toolRun_ || s_.SpiralView) return;
  RestoreEnsembleSnapshot(s_, *revert_);
  revert_.reset();
  UpdateToolsEnabled();
  // The label shows the step only while the time display is on, as in a run.
  if (s_.ShowTimeOn) LTime->setText(QString::number(s_.StepCount));
  PaintEnsemble();
  ShowListing();
  ShowRunParameters();
  if (energy_) energy_->Record(s_);
}

void TMainForm::SavePicture() {
  CommitFocusedField();
  const std::optional<QString> chosen = dialogs_.SaveFile(this, PictureFiles);
  if (!chosen || !MayReplace(dialogs_, this, *chosen)) return;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!canvas().save(&buffer, "PNG")) {
    throw std::runtime_error("The picture could not be turned into PNG.");
  }
  try {
    WriteFileAtomically(chosen->toStdString(),
                        std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  } catch (const std::exception& e) {
    throw FileError("The picture could not be saved as", *chosen, e);
  }
}

void TMainForm::StartOrStopRecording(bool checked) {
  if (checked) RecordTrajectory1->setChecked(false);  // until the recording has begun
  CommitFocusedField();
  if (!checked) {
    FinishRecording();
    return;
  }
  const std::optional<int> every = dialogs_.AskInteger(
      this, "Record Trajectory", "Record every K-th step of the runs; K =", recordEvery_, 1,
      MaxRecordEvery);
  if (!every) return;
  const std::optional<QString> chosen = dialogs_.SaveFile(this, TrajectoryFiles);
  if (!chosen || !MayReplace(dialogs_, this, *chosen)) return;
  try {
    // The recording starts with the state as it stands.
    auto writer = std::make_unique<TrajectoryWriter>(chosen->toStdString(), DefaultSpecies,
                                                     ReadSwitches().law.math);
    writer->WriteFrame(s_);
    writer->PutInPlace();
    recorder_ = std::move(writer);
  } catch (const std::exception& e) {
    throw FileError("The trajectory could not be recorded in", *chosen, e);
  }
  recordEvery_ = *every;
  recordName_ = *chosen;
  RecordTrajectory1->setChecked(true);
}

void TMainForm::FinishRecording() {
  if (!recorder_) return;
  const std::unique_ptr<TrajectoryWriter> writer = std::move(recorder_);
  RecordTrajectory1->setChecked(false);
  try {
    // The recording ends with the state as it stands, unless that frame is
    // in the file already.
    if (writer->LastStep() != s_.StepCount) writer->WriteFrame(s_);
    writer->Close();
  } catch (const std::exception& e) {
    throw FileError("The trajectory could not be completed in", recordName_, e);
  }
}

void TMainForm::CloseTools() {
  if (energy_) energy_->close();
  FinishRecording();
}

QRect TMainForm::BesideMainWindow(const QSize& size) const {
  // To the right of the main window or, with more room there, to its left,
  // narrowed to the room when that is still wide enough to read; else as far
  // right as the screen allows, over the main window.
  constexpr int NarrowestWidth = 360;
  const QRect main = frameGeometry();
  QRect place(QPoint(main.right() + 1, main.top()), size);
  const QScreen* display = screen();
  if (!display) return place;
  const QRect free = display->availableGeometry();
  const int rightRoom = free.right() - main.right();
  const int leftRoom = main.left() - free.left();
  const int room = std::max(rightRoom, leftRoom);
  if (room >= std::min(size.width(), NarrowestWidth)) {
    place.setWidth(std::min(size.width(), room));
    if (rightRoom < leftRoom) place.moveLeft(main.left() - place.width());
    return place;
  }
  place.moveLeft(std::max(free.left(), free.right() - size.width() + 1));
  return place;
}

void TMainForm::ShowEnergyWindow() {
  CommitFocusedField();
  if (!energy_) {
    energy_ = new EnergyWindow(this);
    ShareKeysWith(energy_);
    energy_->setGeometry(BesideMainWindow(energy_->size()));
    energy_->Record(s_);
  }
  energy_->show();
  energy_->raise();
}

}  // namespace orv
