#include "cli/session.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>

#include "app/open.h"
#include "cli/interrupt.h"
#include "cli/messages.h"
#include "cli/print.h"
#include "cli/progress.h"
#include "cli/status.h"
#include "core/lawfast.h"
#include "io/checkpoint.h"
#include "io/files.h"
#include "io/record.h"
#include "io/runrecord.h"

namespace orv::cli {

namespace {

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
    if (!o.checkpoint.empty() && SameFile(f.path, o.checkpoint)) {
      throw UsageError(std::string(f.option) + ": '" + f.path + "' is the checkpoint too");
    }
  }
  if (!o.log.empty() && !o.trajectory.empty() && SameFile(o.log, o.trajectory)) {
    throw UsageError("--log: '" + o.log + "' is the trajectory file too");
  }
  // The checkpoint may replace the input, so that a chain of runs goes on in
  // one file, but not the output: one of the two would be lost.
  if (!o.checkpoint.empty() && !o.output.empty() && SameFile(o.checkpoint, o.output)) {
    throw UsageError("--checkpoint: '" + o.checkpoint + "' is the output file too");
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

// The warning for a file that replaced one with other names, which keep the
// old content.
void WarnOfOtherNames(const std::string& path, const PlacedFile& placed) {
  const std::string warning = OtherNamesWarning(placed);
  if (!warning.empty()) Report(path + ": warning: " + warning);
}

// The steps, with a frame and a log line at every due step. Stops early at a
// signal (after the step in progress) or at a floating-point error (the state
// stays as of the step before, which Step guarantees).
RunEnd RunSteps(GlobalState& state, const RunOptions& o, RunRecorder& recorder) {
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
    if (FrameDue(state.StepCount, o.every)) recorder.Write(state);
    progress.Update(done + 1);
  }
  return end;
}

// Everything that can be known about the files before step 1.
void CheckTargets(const RunOptions& o) {
  for (const std::string* path : {&o.output, &o.checkpoint, &o.trajectory, &o.log}) {
    if (!path->empty()) CheckWritableTarget(*path);
  }
}

struct RunResult {
  RunEnd end;
  double seconds = 0;
  bool streamFailed = false;  // the trajectory or the log
};

// The run with its frames and log lines, then the output and the checkpoint
// as of the last step made. Each file is written whatever became of the
// others; a failure to put one in place before step 1 throws InOutError, as
// does the output's or the checkpoint's at the end.
RunResult RunAndWrite(GlobalState& state, const RunOptions& o) {
  RunResult r;
  CheckTargets(o);
  RunRecorder recorder([](const std::string& message) { Report(message); });
  RunRecordFiles files{o.trajectory, o.log, o.species, std::nullopt, o.switches.law.math};
  if (o.forces) files.forces = TrajectoryForces{o.switches.law, o.threads};
  recorder.Open(files, state);
  for (const auto& [path, placed] : recorder.Placed()) WarnOfOtherNames(path, placed);
  const auto start = Clock::now();
  r.end = RunSteps(state, o, recorder);
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  ReportEnd(r.end, state.StepCount);
  recorder.Finish(state);
  r.streamFailed = recorder.failed();
  // The output and the checkpoint each get their chance: a failure of the
  // one is reported, and the other written all the same.
  std::optional<InOutError> failure;
  auto attempt = [&failure](const std::string& path, auto write) {
    if (path.empty()) return;
    try {
      const PlacedFile placed = write();
      WarnOfOtherNames(path, placed);
      if (!StillInPlace(path, placed)) throw GoneError(path);
    } catch (const InOutError& e) {
      if (failure) ReportFile(*failure);
      failure = e;
    }
  };
  attempt(o.output, [&] {
    PackTaonRecord(state);
    return WriteTaonFile(state, o.output);
  });
  attempt(o.checkpoint,
          [&] { return WriteCheckpointFile(state, o.switches.law.math, o.checkpoint); });
  if (failure) throw *failure;
  return r;
}

}  // namespace

int RunSession(const RunOptions& given) {
  try {
    CheckDistinctFiles(given);
  } catch (const UsageError& e) {
    Report(e.what());
    return ExitUsage;
  }
  GlobalState state;
  RunOptions o = given;
  try {
    const OpenedEnsemble opened = OpenEnsemble(state, o.input, OpenForRunner);
    // A checkpoint goes on with the math that made it, unless told otherwise.
    o.switches.law.math = o.math              ? *o.math
                          : opened.checkpoint ? opened.checkpointMath
                                              : LawMath::Correct;
  } catch (const InOutError& e) {
    ReportFile(e);
    return ExitFileError;
  }
  if (o.dt) state.RunParameters.dt = *o.dt;

  if (o.action == Action::Print) {
    PrintEnsemble(state, o.switches.law.math, stdout);
    return FinishStandardOutput();
  }

  // The counter is 32 bits: a run that would pass its end is refused whole,
  // before any file is touched, as the module refuses it.
  if (int64_t{state.StepCount} + o.steps > INT32_MAX) {
    Report("--steps: " + std::to_string(o.steps) + " more steps from step " +
           std::to_string(state.StepCount) + " would pass the step counter's end, 2147483647");
    return ExitUsage;
  }
  RunResult r;
  const int32_t firstStep = state.StepCount;  // not 0 when going on from a checkpoint
  try {
    r = RunAndWrite(state, o);
  } catch (const InOutError& e) {
    ReportFile(e);
    return ExitFileError;
  }
  const uint32_t made = static_cast<uint32_t>(state.StepCount) - static_cast<uint32_t>(firstStep);
  if (!o.quiet) std::fprintf(stderr, "%s\n", RunSummary(made, r.seconds).c_str());
  if (r.streamFailed) return ExitFileError;
  if (r.end.failure) return ExitFloatError;
  return r.end.interrupted ? ExitInterrupted + InterruptSignal() : ExitOk;
}

}  // namespace orv::cli
