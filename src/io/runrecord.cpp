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

RunRecorder::RunRecorder(std::function<void(const std::string&)> report)
    : report_(std::move(report)) {}

void RunRecorder::Open(const RunRecordFiles& files) {
  if (!files.trajectory.empty()) {
    trajectory_.emplace(files.trajectory, files.species, files.math, files.forces);
  }
  if (!files.log.empty()) log_.emplace(files.log, files.math);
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
    writer.reset();
    Fail(e);
    report_(std::string("the ") + what + " ends before step " + std::to_string(state.StepCount));
  }
}

template <class Writer>
void RunRecorder::Close(std::optional<Writer>& writer, const char* what, const GlobalState& state) {
  if (writer && writer->LastStep() != state.StepCount) Add(writer, what, state);
  if (!writer) return;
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
  Close(trajectory_, "trajectory", state);
  Close(log_, "log", state);
}

}  // namespace orv
