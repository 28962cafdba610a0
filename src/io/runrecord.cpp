/*
 * Carries a run's two optional outputs, a trajectory and an energy log, from the first state to
 * the last: Open once, Write as steps fall due, Finish at the end. An empty optional stands for a
 * file that was not asked for or has already ended, and later calls pass it over. Open lets an
 * InOutError through to its caller; after that, one thrown by appending or closing is stored and
 * reported, and the other file goes on.
 */
#include "io/runrecord.h"

namespace orv {

namespace {

void Append(TrajectoryWriter& w, const GlobalState& state) {
  w.WriteFrame(state);
}
void Append(EnergyLog& w, const GlobalState& state) {
  w.Write(state);
}

}  // namespace

InOutError GoneError(const std::string& path) {
  return InOutError(InOutError::Kind::Other, path,
                    "the file written is no longer under this name (it or its folder was "
                    "removed, renamed or replaced during the run)");
}

RunRecorder::RunRecorder(std::function<void(const std::string&)> report)
    : report_(std::move(report)) {}

void RunRecorder::Open(const RunRecordFiles& files, const GlobalState& start) {
  trajectoryPath_ = files.trajectory;
  logPath_ = files.log;
  if (!files.trajectory.empty()) {
    trajectory_.emplace(files.trajectory, files.species, files.math, files.forces);
    trajectory_->WriteFrame(start);
  }
  if (!files.log.empty()) {
    log_.emplace(files.log, files.math);
    log_->Write(start);
  }
  // The path stored here is the key by which Close finds the PlacedFile to check.
  if (trajectory_) placed_.emplace_back(files.trajectory, trajectory_->PutInPlace());
  if (log_) placed_.emplace_back(files.log, log_->PutInPlace());
}

void RunRecorder::Fail(const InOutError& e) {
  failures_.push_back(e);
  report_(e.path() + ": " + e.what());
}

template <class Writer>
void RunRecorder::Add(std::optional<Writer>& writer, const char* what, const GlobalState& state) {
  if (!writer) return;
  try {
    Append(*writer, state);
  } catch (const InOutError& e) {
    // Emptied so that neither a later Write nor Finish touches the ended file.
    writer.reset();
    Fail(e);
    report_(std::string("the ") + what + " ends before step " + std::to_string(state.StepCount));
  }
}

template <class Writer>
void RunRecorder::Close(std::optional<Writer>& writer, const std::string& path, const char* what,
                        const GlobalState& state) {
  // If the last frame is of step 1000 and the run stops at 1050, step 1050 is added here; stopping
  // at 1000 adds nothing.
  if (writer && writer->LastStep() != state.StepCount) Add(writer, what, state);
  // Tested after Add, which empties the writer when that last piece fails.
  if (!writer) return;
  for (const auto& [name, placed] : placed_) {
    if (name == path && !StillInPlace(path, placed)) {
      writer.reset();
      Fail(GoneError(path));
      return;
    }
  }
  try {
    writer->Close();
  } catch (const InOutError& e) {
    Fail(e);
  }
  writer.reset();
}

void RunRecorder::Write(const GlobalState& state) {
  Add(trajectory_, "trajectory", state);
  Add(log_, "log", state);
}

void RunRecorder::Finish(const GlobalState& state) {
  Close(trajectory_, trajectoryPath_, "trajectory", state);
  Close(log_, logPath_, "log", state);
}

}  // namespace orv
