// What a run records as it goes, for the runner and the Python module alike:
// the trajectory and the energy log, each with a line at the start, at every
// due step and at the last step. Both are made and hold the start before
// either replaces a file, so a run refused there leaves every former file as
// it was. A file that cannot be written further ends with its last whole
// frame or line and a message, while the run and the other file go on; one
// whose name no longer leads to it at the end (its folder removed, say)
// counts as failed.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/global.h"
#include "io/energylog.h"
#include "io/files.h"
#include "io/trajectory.h"

namespace orv {

struct RunRecordFiles {
  std::string trajectory;  // empty: none
  std::string log;         // empty: none
  TrajectorySpecies species = DefaultSpecies;
  std::optional<TrajectoryForces> forces;  // the trajectory's forces column
  LawMath math = LawMath::Correct;         // named in the frames and the log
};

// The error of an output whose name no longer leads to the file written (its
// folder was removed or renamed during the run, or the file replaced).
InOutError GoneError(const std::string& path);

class RunRecorder {
 public:
  // report gets each message line: "FILE: I/O error: ...", then "the
  // trajectory ends before step S".
  explicit RunRecorder(std::function<void(const std::string&)> report);

  // Makes the files, writes the frame and the log line of `start` into them
  // and puts them in place by name; throws InOutError when one cannot be
  // made, written or put in place, with every former file as it was.
  void Open(const RunRecordFiles& files, const GlobalState& start);
  // The files put in place, by name: what each replaced (hard links to a
  // replaced file keep its old content; see OtherNamesWarning).
  const std::vector<std::pair<std::string, PlacedFile>>& Placed() const { return placed_; }
  // The frame and the log line of the state as it stands.
  void Write(const GlobalState& state);
  // The last step, unless it was written already, and the files closed.
  void Finish(const GlobalState& state);
  // A file ended early or failed to close; the failures in their order.
  bool failed() const { return !failures_.empty(); }
  const std::vector<InOutError>& failures() const { return failures_; }

 private:
  template <class Writer>
  void Add(std::optional<Writer>& writer, const char* what, const GlobalState& state);
  // Its last step, unless written already, then the close.
  template <class Writer>
  void Close(std::optional<Writer>& writer, const std::string& path, const char* what,
             const GlobalState& state);
  void Fail(const InOutError& e);

  std::function<void(const std::string&)> report_;
  std::optional<TrajectoryWriter> trajectory_;
  std::optional<EnergyLog> log_;
  std::string trajectoryPath_, logPath_;
  std::vector<std::pair<std::string, PlacedFile>> placed_;
  std::vector<InOutError> failures_;
};

}  // namespace orv
