// What a command that reads or writes files puts back when it fails part way:
// the run parameters, the record buffer and the start file's name.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/global.h"

namespace orv {

class Rollback {
 public:
  explicit Rollback(GlobalState& s)
      : s_(s), params_(s.RunParameters), record_(s.FileRecord), startName_(s.StartFileName) {}
  void Restore() const {
    s_.RunParameters = params_;
    s_.FileRecord = record_;
    s_.StartFileName = startName_;
  }

 private:
  GlobalState& s_;
  TRunParameters params_;
  std::array<uint8_t, TaonRecordSize> record_;
  std::string startName_;
};

// Runs steps; when they throw, the state is rolled back and the error goes on.
template <class Steps>
void AllOrNothing(GlobalState& s, Steps steps) {
  const Rollback rollback(s);
  try {
    steps();
  } catch (...) {
    rollback.Restore();
    throw;
  }
}

}  // namespace orv
