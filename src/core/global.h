// The one shared state of the program: the ensemble, the run parameters, the
// view and the run and display flags. Every per-slot array has 101 entries and
// is indexed by slot number 1..100; entry 0 is never used, so loops and tests
// keep the program's own 1-based numbering.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/extended.h"

namespace orv {

inline constexpr int MaxTaons = 100;
inline constexpr int TaonRecordSize = 6296;

template <class T>
using SlotArray = std::array<T, MaxTaons + 1>;

// The 19 run parameters in their fixed order (the order of the file record and
// of the parameter fields). There is no parameter E.
struct TRunParameters {
  Extended dt = 0;
  Extended A1 = 0, B1 = 0, C1 = 0, D1 = 0, F1 = 0, G1 = 0;
  Extended A2 = 0, B2 = 0, C2 = 0, D2 = 0, F2 = 0, G2 = 0;
  Extended A3 = 0, B3 = 0, C3 = 0, D3 = 0, F3 = 0, G3 = 0;

  static constexpr int Count = 19;

  // Parameter k in file order: 0 is dt, 1..6 are A1..G1, 7..12 A2..G2,
  // 13..18 A3..G3.
  Extended& operator[](int k);
  const Extended& operator[](int k) const;

  // Parameter `letter` (0..5 for A, B, C, D, F, G) of group 1..3.
  Extended& Group(int group, int letter) { return (*this)[1 + 6 * (group - 1) + letter]; }
  const Extended& Group(int group, int letter) const {
    return (*this)[1 + 6 * (group - 1) + letter];
  }
};

inline constexpr Extended TRunParameters::*RunParameterMembers[TRunParameters::Count] = {
    &TRunParameters::dt, &TRunParameters::A1, &TRunParameters::B1, &TRunParameters::C1,
    &TRunParameters::D1, &TRunParameters::F1, &TRunParameters::G1, &TRunParameters::A2,
    &TRunParameters::B2, &TRunParameters::C2, &TRunParameters::D2, &TRunParameters::F2,
    &TRunParameters::G2, &TRunParameters::A3, &TRunParameters::B3, &TRunParameters::C3,
    &TRunParameters::D3, &TRunParameters::F3, &TRunParameters::G3};

inline Extended& TRunParameters::operator[](int k) {
  return this->*RunParameterMembers[k];
}
inline const Extended& TRunParameters::operator[](int k) const {
  return this->*RunParameterMembers[k];
}

// Letters of a group's parameters, in column order.
enum ParamLetter { LetterA = 0, LetterB, LetterC, LetterD, LetterF, LetterG };

// Row-major 3 x 3 matrix: RotationMatrix[0][0] is m11, [2][2] is m33.
using Matrix3 = std::array<std::array<Extended, 3>, 3>;

inline constexpr Matrix3 IdentityMatrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

struct GlobalState {
  // Slots and groups.
  int32_t TaonCount = MaxTaons;
  SlotArray<uint8_t> TaonPresent{};  // non-zero means present

  // Ensemble arrays: current, next-step workspace, display copy.
  SlotArray<Extended> TaonX{}, TaonY{}, TaonZ{};
  SlotArray<Extended> TaonUX{}, TaonUY{}, TaonUZ{};
  SlotArray<Extended> NextX{}, NextY{}, NextZ{};
  SlotArray<Extended> NextUX{}, NextUY{}, NextUZ{};
  SlotArray<Extended> ViewX{}, ViewY{}, ViewZ{};

  TRunParameters RunParameters;

  // View state.
  Extended Teta = 0, Psi = 0, Phi = 0;
  Extended DeltaTeta = 0, DeltaPsi = 0, DeltaPhi = 0;
  Matrix3 RotationMatrix = IdentityMatrix;
  Extended ViewScale = 120;
  Extended ShiftX = 0, ShiftY = 0;
  int32_t ScreenCenterX = 0, ScreenCenterY = 0;
  SlotArray<int32_t> ScreenX{}, ScreenY{};
  // False where the last projection of a slot gave no pixel (NaN, infinite or
  // beyond the 32-bit range): such a point is not drawn.
  SlotArray<bool> ScreenValid{};
  Extended AngleStep = 0.01L;
  Extended ScaleStep = 3;
  Extended ShiftStep = 5;
  int32_t FigureKind = 1;

  // Run and display flags.
  bool SpiralView = true;
  bool RunIdle = true;
  int32_t StepCount = 0;
  bool ShowTimeOn = false;
  bool ShowNumbersOn = false;
  bool ShowSpinOn = false;
  bool ListingVelocities = false;
  bool CommentChanged = false;
  int32_t LeftDownX = 0, LeftDownY = 0;
  int32_t RightDownX = 0, RightDownY = 0;

  // Names and files.
  std::string CurrentFileName;
  std::string StartFileName;
  std::string StartFilePath;  // where the start file lives, fixed at start-up
  // A file named as current that could not be loaded (start-up, "Taons"):
  // Save asks for a name instead of writing it, until the user names it.
  std::string UnreadFileName;
  // The commentary file the memo's text was read from or last written to
  // (empty when none), and whether that file is Windows-1251 text.
  std::string CommentSource;
  bool CommentSingleByte = false;
  std::array<uint8_t, TaonRecordSize> FileRecord{};
};

// The fifteen ensemble arrays, in the order they are declared above: the six
// current arrays, the six Next arrays, then the three View arrays. Code that
// copies, compares or fills every array of the ensemble walks this list.
using EnsembleArray = SlotArray<Extended> GlobalState::*;
inline constexpr int EnsembleArrayCount = 15;
inline constexpr EnsembleArray EnsembleArrays[EnsembleArrayCount] = {
    &GlobalState::TaonX,  &GlobalState::TaonY,  &GlobalState::TaonZ,  &GlobalState::TaonUX,
    &GlobalState::TaonUY, &GlobalState::TaonUZ, &GlobalState::NextX,  &GlobalState::NextY,
    &GlobalState::NextZ,  &GlobalState::NextUX, &GlobalState::NextUY, &GlobalState::NextUZ,
    &GlobalState::ViewX,  &GlobalState::ViewY,  &GlobalState::ViewZ};
// The three families as parts of that list.
inline constexpr std::span<const EnsembleArray> CurrentArrays{EnsembleArrays, 6};
inline constexpr std::span<const EnsembleArray> NextArrays{EnsembleArrays + 6, 6};
inline constexpr std::span<const EnsembleArray> ViewArrays{EnsembleArrays + 12, 3};

// What a slot count may be: 0..MaxTaons. TaonCount is MaxTaons after start-up,
// yet a state built by a test, a fuzzer or a future reader may hold anything;
// every loop over slots 1..n takes its n from here, so none reads beyond the
// arrays and a negative count is an empty ensemble.
constexpr int SlotCount(int taonCount) {
  return std::clamp(taonCount, 0, MaxTaons);
}
inline int SlotCount(const GlobalState& s) {
  return SlotCount(s.TaonCount);
}

// Group 1..3 of slot j among N slots: 1..N-50, N-49..N-25, N-24..N.
constexpr int GroupOf(int j, int N = MaxTaons) {
  if (j <= N - 50) return 1;
  if (j <= N - 25) return 2;
  return 3;
}

// Sets slot j's Next and View copies from its current position and velocity,
// as loading a file does for every slot and the editor's OK for present ones.
inline void CopyCurrentToNextAndView(GlobalState& s, int j) {
  for (std::size_t a = 0; a < CurrentArrays.size(); ++a) {
    (s.*NextArrays[a])[j] = (s.*CurrentArrays[a])[j];
  }
  for (std::size_t a = 0; a < ViewArrays.size(); ++a)
    (s.*ViewArrays[a])[j] = (s.*CurrentArrays[a])[j];
}

}  // namespace orv
