#include "cli/session.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>

#include "app/open.h"
#include "cli/energylog.h"
#include "cli/interrupt.h"
#include "cli/print.h"
#include "cli/progress.h"
#include "cli/status.h"
#include "core/lawfast.h"
#include "io/files.h"
#include "io/record.h"
#include "io/trajectory.h"

namespace orv::cli {

namespace {

void Report(const std::string& message) {
  std::fprintf(stderr, "orvanta-run: %s\n", message.c_str());
}

void ReportFile(const InOutError& e) {
  Report(e.path() + ": " + e.what());
}

// How a run ended, for the messages and the exit status.
struct RunEnd {
  std::optional<StepFailure> failure;
  bool interrupted = false;
};

// Refuses, as a usage error, a trajectory or log that would overwrite the
// input or be overwritten by another file of the run.
void CheckDistinctFiles(const RunOptions& o) {
  struct Named {
    const char* option;
    const std::string& path;
  };
  const Named files[] = {{"--trajectory", o.trajectory}, {"--log", o.log}};
  for (const Named& f : files) {
    if (f.path.empty()) continue;
    if (SameFile(f.path, o.input)) {
      throw UsageError(std::string(f.option) + ": '" + f.path + "' is the input file");
    }
    if (!o.output.empty() && SameFile(f.path, o.output)) {
      throw UsageError(std::string(f.option) + ": '" + f.path + "' is the output file too");
    }
  }
  if (!o.log.empty() && !o.trajectory.empty() && SameFile(o.log, o.trajectory)) {
    throw UsageError("--log: '" + o.log + "' is the trajectory file too");
  }
}

std::string SignalName(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal " + std::to_string(signal);
  }
}

void ReportEnd(const RunEnd& end, int32_t step) {
  if (end.failure) {
    Report(std::string(end.failure->what()) + " at step " + std::to_string(end.failure->step()));
  } else if (end.interrupted) {
    const int signal = InterruptSignal();
    Report("interrupted" + (signal == SIGINT ? std::string() : " by " + SignalName(signal)) +
           " at step " + std::to_string(step));
  }
}

bool FrameDue(int32_t step, int32_t every) {
  return step % every == 0;
}

// The recording of a run: a frame that cannot be written ends it with a
// message, keeping the frames before it, while the run goes on.
class Recording {
 public:
  explicit Recording(const RunOptions& o) {
    if (!o.trajectory.empty()) writer_.emplace(o.trajectory, o.species);
  }
  void Frame(const GlobalState& state) {
    if (!writer_) return;
    try {
      writer_->WriteFrame(state);
    } catch (const InOutError& e) {
      writer_.reset();
      failed_ = true;
      ReportFile(e);
      Report("the trajectory ends before step " + std::to_string(state.StepCount));
    }
  }
  // The last frame, unless it was written already, and the file closed.
  void Finish(const GlobalState& state) {
    if (writer_ && writer_->LastStep() != state.StepCount) Frame(state);
    if (writer_) writer_->Close();
  }
  bool failed() const { return failed_; }

 private:
  std::optional<TrajectoryWriter> writer_;
  bool failed_ = false;
};

// The steps, with a frame and a log line at every due step. Stops early at a
// signal (after the step in progress) or at a floating-point error (the state
// stays as of the step before, which Step guarantees).
RunEnd RunSteps(GlobalState& state, const RunOptions& o, Recording& recording, EnergyLog* log) {
  RunEnd end;
  ProgressBar progress(stderr, !o.quiet && isatty(STDERR_FILENO), o.steps);
  ForceEvaluator evaluator;
  evaluator.StartThreads(o.threads);
  for (int32_t done = 0; done < o.steps; ++done) {
    if (InterruptRequested()) {
      end.interrupted = true;
      break;
    }
    try {
      Step(state, o.switches, evaluator, o.threads);
    } catch (const StepFailure& f) {
      end.failure = f;
      break;
    }
    if (FrameDue(state.StepCount, o.every)) recording.Frame(state);
    if (log && FrameDue(state.StepCount, o.every)) log->Write(state);
    progress.Update(done + 1);
  }
  return end;
}

// Everything that can be known about the files before step 1.
void CheckTargets(const RunOptions& o) {
  for (const std::string* path : {&o.output, &o.trajectory, &o.log}) {
    if (!path->empty()) CheckWritableTarget(*path);
  }
}

struct RunResult {
  RunEnd end;
  double seconds = 0;
  bool recordingFailed = false;
};

// The run with its frames and log lines, then the log and the output as of
// the last step made. File failures throw InOutError.
RunResult RunAndWrite(GlobalState& state, const RunOptions& o) {
  RunResult r;
  CheckTargets(o);
  Recording recording(o);
  recording.Frame(state);
  std::optional<EnergyLog> log;
  if (!o.log.empty()) {
    log.emplace(o.log);
    log->Write(state);
  }
  const auto start = Clock::now();
  r.end = RunSteps(state, o, recording, log ? &*log : nullptr);
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  ReportEnd(r.end, state.StepCount);
  recording.Finish(state);
  r.recordingFailed = recording.failed();
  if (log) {
    if (log->LastStep() != state.StepCount) log->Write(state);
    log->Commit();
  }
  if (!o.output.empty()) {
    PackTaonRecord(state);
    WriteTaonFile(state, o.output);
  }
  return r;
}

}  // namespace

int RunSession(const RunOptions& o) {
  try {
    CheckDistinctFiles(o);
  } catch (const UsageError& e) {
    Report(e.what());
    return ExitUsage;
  }
  GlobalState state;
  try {
    OpenEnsemble(state, o.input, OpenForRunner);
  } catch (const InOutError& e) {
    ReportFile(e);
    return ExitFileError;
  }
  if (o.dt) state.RunParameters.dt = *o.dt;

  if (o.action == Action::Print) {
    PrintEnsemble(state, stdout);
    return FinishStandardOutput();
  }

  RunResult r;
  try {
    r = RunAndWrite(state, o);
  } catch (const InOutError& e) {
    ReportFile(e);
    return ExitFileError;
  }
  if (!o.quiet) std::fprintf(stderr, "%s\n", RunSummary(state.StepCount, r.seconds).c_str());
  if (r.recordingFailed) return ExitFileError;
  if (r.end.failure) return ExitFloatError;
  return r.end.interrupted ? ExitInterrupted + InterruptSignal() : ExitOk;
}

}  // namespace orv::cli
