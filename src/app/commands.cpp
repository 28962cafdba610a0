#include "app/commands.h"

#include "app/rollback.h"
#include "io/documents.h"
#include "io/record.h"

namespace orv {

namespace {

void NameInStartFile(GlobalState& s, const std::string& name) {
  s.StartFileName = name;
  WriteStartFile(s);
}

void WriteWithParameters(GlobalState& s, const std::string& name, const TRunParameters& params) {
  s.RunParameters = params;
  PackTaonRecord(s);
  WriteTaonFile(s, name);
}

// The user named this file: Save may write it from now on.
void NamedByUser(GlobalState& s, const std::string& name) {
  if (s.UnreadFileName == name) s.UnreadFileName.clear();
}

}  // namespace

bool SaveNeedsName(const GlobalState& s) {
  return !s.UnreadFileName.empty() && s.CurrentFileName == s.UnreadFileName;
}

PlacedFile SaveEnsembleAs(GlobalState& s, const std::string& name) {
  PackTaonRecord(s);
  const PlacedFile placed = WriteTaonFile(s, name);
  s.CurrentFileName = name;  // only once the file is written: Save writes it from now on
  NamedByUser(s, name);
  AllOrNothing(s, [&] { NameInStartFile(s, name); });
  return placed;
}

void SaveEditedEnsemble(GlobalState& s, const std::string& name, const TRunParameters& params) {
  AllOrNothing(s, [&] {
    WriteWithParameters(s, name, params);
    NameInStartFile(s, name);
  });
  s.CurrentFileName = name;
  NamedByUser(s, name);
  for (int j = 1; j <= SlotCount(s); ++j) {
    if (s.TaonPresent[j] == 0) continue;  // absent slots keep their copies
    CopyCurrentToNextAndView(s, j);
  }
}

void SaveEnsembleCopy(GlobalState& s, const std::string& name, const TRunParameters& params) {
  AllOrNothing(s, [&] { WriteWithParameters(s, name, params); });
}

}  // namespace orv
