#include "io/commands.h"

#include <algorithm>

#include "io/documents.h"
#include "io/record.h"

namespace orv {

namespace {

// What a failed command puts back: the parameters, the record buffer and the
// start file's name.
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

void NameInStartFile(GlobalState& s, const std::string& name) {
  s.StartFileName = name;
  WriteStartFile(s);
}

void WriteWithParameters(GlobalState& s, const std::string& name, const TRunParameters& params) {
  s.RunParameters = params;
  PackTaonRecord(s);
  WriteTaonFile(s, name);
}

}  // namespace

void OpenEnsemble(GlobalState& s, const std::string& name) {
  AllOrNothing(s, [&] {
    ReadTaonFileOrThrow(s, name);
    NameInStartFile(s, name);
  });
  s.SpiralView = false;
  s.CurrentFileName = name;
  UnpackTaonRecord(s);
  s.StepCount = 0;
}

void SaveEnsembleAs(GlobalState& s, const std::string& name) {
  s.CurrentFileName = name;
  PackTaonRecord(s);
  WriteTaonFile(s, name);
  AllOrNothing(s, [&] { NameInStartFile(s, name); });
}

void ZeroVelocities(GlobalState& s) {
  for (int j = 1; j <= std::min(s.TaonCount, MaxTaons); ++j) {
    s.TaonUX[j] = s.TaonUY[j] = s.TaonUZ[j] = 0;
    s.NextUX[j] = s.NextUY[j] = s.NextUZ[j] = 0;
  }
}

TRunParameters ParseRunParameters(const std::array<std::string, TRunParameters::Count>& texts,
                                  char sep) {
  const auto values = ParseAllExtended(texts, sep);
  TRunParameters params;
  for (int k = 0; k < TRunParameters::Count; ++k) params[k] = values[k];
  return params;
}

void StoreSlot(GlobalState& s, int p, const SlotValues& values, bool present) {
  s.TaonX[p] = values[0];
  s.TaonY[p] = values[1];
  s.TaonZ[p] = values[2];
  s.TaonUX[p] = values[3];
  s.TaonUY[p] = values[4];
  s.TaonUZ[p] = values[5];
  s.TaonPresent[p] = present ? 1 : 0;
}

void SaveEditedEnsemble(GlobalState& s, const std::string& name, const TRunParameters& params) {
  AllOrNothing(s, [&] {
    WriteWithParameters(s, name, params);
    NameInStartFile(s, name);
  });
  s.CurrentFileName = name;
  for (int j = 1; j <= std::min(s.TaonCount, MaxTaons); ++j) {
    if (s.TaonPresent[j] == 0) continue;  // absent slots keep their copies
    CopyCurrentToNextAndView(s, j);
  }
}

void SaveEnsembleCopy(GlobalState& s, const std::string& name, const TRunParameters& params) {
  AllOrNothing(s, [&] { WriteWithParameters(s, name, params); });
}

}  // namespace orv
