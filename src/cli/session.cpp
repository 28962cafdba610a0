#include "cli/session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "app/open.h"
#include "cli/energylog.h"
#include "cli/interrupt.h"
#include "cli/print.h"
#include "cli/progress.h"
#include "cli/status.h"
#include "core/lawfast.h"
#include "io/documents.h"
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

// Fails before a long run when its output could never be put in place: a
// folder that does not exist or cannot be written, or a folder where the
// file should be.
void CheckOutputPlace(const std::string& path) {
  const std::string folder = FolderOf(path);
  if (access(folder.empty() ? "." : folder.c_str(), W_OK) != 0) {
    throw InOutError::FromErrno(errno, path);
  }
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    throw InOutError::FromErrno(EISDIR, path);
  }
}

void ReportEnd(const RunEnd& end, int32_t step) {
  if (end.failure) {
    Report(std::string(end.failure->what()) + " at step " + std::to_string(end.failure->step()));
  } else if (end.interrupted) {
    Report("interrupted at step " + std::to_string(step));
  }
}

bool FrameDue(int32_t step, int32_t every) {
  return step % every == 0;
}

// The steps, with a frame and a log line at every due step. Stops early at
// Ctrl-C (after the step in progress) or at a floating-point error (the state
// stays as of the step before, which Step guarantees).
RunEnd RunSteps(GlobalState& state, const RunOptions& o, TrajectoryWriter* trajectory,
                EnergyLog* log) {
  RunEnd end;
  ProgressBar progress(stderr, !o.quiet && isatty(STDERR_FILENO), o.steps);
  ForceEvaluator evaluator;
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
    if (trajectory && FrameDue(state.StepCount, o.every)) trajectory->WriteFrame(state);
    if (log && FrameDue(state.StepCount, o.every)) log->Write(state);
    progress.Update(done + 1);
  }
  return end;
}

}  // namespace

int RunSession(const RunOptions& o) {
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
    return ExitOk;
  }

  std::optional<TrajectoryWriter> trajectory;
  std::optional<EnergyLog> log;
  RunEnd end;
  double seconds = 0;
  try {
    if (!o.output.empty()) CheckOutputPlace(o.output);
    if (!o.log.empty()) CheckOutputPlace(o.log);
    if (!o.trajectory.empty()) {
      trajectory.emplace(o.trajectory);
      trajectory->WriteFrame(state);
    }
    if (!o.log.empty()) {
      log.emplace(o.log);
      log->Write(state);
    }
    const auto start = Clock::now();
    end = RunSteps(state, o, trajectory ? &*trajectory : nullptr, log ? &*log : nullptr);
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ReportEnd(end, state.StepCount);
    if (trajectory) {
      if (trajectory->LastStep() != state.StepCount) trajectory->WriteFrame(state);
      trajectory->Commit();
    }
    if (log) {
      if (log->LastStep() != state.StepCount) log->Write(state);
      log->Commit();
    }
    if (!o.output.empty()) {
      PackTaonRecord(state);
      WriteTaonFile(state, o.output);
    }
  } catch (const InOutError& e) {
    ReportFile(e);
    return ExitFileError;
  }
  if (!o.quiet) std::fprintf(stderr, "%s\n", RunSummary(state.StepCount, seconds).c_str());
  if (end.failure) return ExitFloatError;
  return end.interrupted ? ExitInterrupted : ExitOk;
}

}  // namespace orv::cli
