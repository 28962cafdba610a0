#include "snapshot.h"

#include <pybind11/pybind11.h>

#include <array>
#include <cstring>

#include "io/record.h"

namespace orv::python {

namespace {

constexpr std::size_t ArrayBytes = MaxTaons * ExtendedBytes;
constexpr int CopyArrays = 9;  // NextX .. NextUZ, ViewX .. ViewZ
constexpr std::size_t SnapshotSize = TaonRecordSize + CopyArrays * ArrayBytes + sizeof(int32_t);

using ArrayList = std::array<SlotArray<Extended> GlobalState::*, CopyArrays>;
constexpr ArrayList CopyMembers = {&GlobalState::NextX,  &GlobalState::NextY,  &GlobalState::NextZ,
                                   &GlobalState::NextUX, &GlobalState::NextUY, &GlobalState::NextUZ,
                                   &GlobalState::ViewX,  &GlobalState::ViewY,  &GlobalState::ViewZ};

}  // namespace

std::string Snapshot(const GlobalState& state) {
  GlobalState packed = state;
  PackTaonRecord(packed);
  std::string bytes(reinterpret_cast<const char*>(packed.FileRecord.data()), TaonRecordSize);
  for (const auto member : CopyMembers) {
    const SlotArray<Extended>& values = state.*member;
    for (int j = 1; j <= MaxTaons; ++j) {
      char cell[ExtendedBytes];
      std::memcpy(cell, &values[j], ExtendedBytes);
      bytes.append(cell, ExtendedBytes);
    }
  }
  char step[sizeof(int32_t)];
  std::memcpy(step, &state.StepCount, sizeof step);
  bytes.append(step, sizeof step);
  return bytes;
}

GlobalState FromSnapshot(const std::string& bytes) {
  if (bytes.size() != SnapshotSize) throw pybind11::value_error("not an ensemble snapshot");
  GlobalState s;
  s.SpiralView = false;
  std::memcpy(s.FileRecord.data(), bytes.data(), TaonRecordSize);
  UnpackTaonRecord(s);
  std::size_t at = TaonRecordSize;
  for (const auto member : CopyMembers) {
    SlotArray<Extended>& values = s.*member;
    for (int j = 1; j <= MaxTaons; ++j, at += ExtendedBytes) {
      std::memcpy(&values[j], bytes.data() + at, ExtendedBytes);
    }
  }
  std::memcpy(&s.StepCount, bytes.data() + at, sizeof s.StepCount);
  return s;
}

}  // namespace orv::python
