#include "core/revert.h"

#include <gtest/gtest.h>

#include <cstring>

namespace orv {
namespace {

// The ten bytes of an x87 value.
bool SameBits(const Extended& a, const Extended& b) {
  return std::memcmp(&a, &b, 10) == 0;
}

bool SameBits(const SlotArray<Extended>& a, const SlotArray<Extended>& b) {
  for (int j = 0; j <= MaxTaons; ++j) {
    if (!SameBits(a[j], b[j])) return false;
  }
  return true;
}

Extended FromBits(uint64_t mantissa, uint16_t signExponent) {
  uint8_t bytes[10];
  std::memcpy(bytes, &mantissa, 8);
  std::memcpy(bytes + 8, &signExponent, 2);
  return LoadExtended(bytes);
}

// Every ensemble array with values of its own, among them a signalling NaN
// and an unnormal that a value copy would change.
GlobalState Filled() {
  GlobalState s;
  int k = 1;
  for (EnsembleArray member : EnsembleArrays) {
    SlotArray<Extended>* array = &(s.*member);
    for (int j = 1; j <= MaxTaons; ++j) (*array)[j] = k * 1000 + j + 0.125L;
    (*array)[7] = FromBits(0xA000000000000001ULL, 0x7FFF);  // signalling NaN
    (*array)[8] = FromBits(0x0000000000000005ULL, 0x4000);  // unnormal
    ++k;
  }
  for (int j = 1; j <= MaxTaons; ++j) s.TaonPresent[j] = j % 2;
  for (int p = 0; p < TRunParameters::Count; ++p) s.RunParameters[p] = p + 0.5L;
  s.RunParameters.G3 = FromBits(0xC000000000000123ULL, 0xFFFF);
  s.StepCount = 1234;
  return s;
}

TEST(EnsembleSnapshot, RestoresTheEnsembleBitForBit) {
  const GlobalState before = Filled();
  const EnsembleSnapshot snapshot = TakeEnsembleSnapshot(before);
  // Since then everything the snapshot holds has changed, and the view too.
  GlobalState s;
  s.Teta = 0.5L;
  s.ViewScale = 33;
  s.CurrentFileName = "other.ato";
  s.StepCount = -5;
  RestoreEnsembleSnapshot(s, snapshot);
  for (EnsembleArray array : EnsembleArrays) EXPECT_TRUE(SameBits(s.*array, before.*array));
  for (int p = 0; p < TRunParameters::Count; ++p) {
    EXPECT_TRUE(SameBits(s.RunParameters[p], before.RunParameters[p])) << p;
  }
  EXPECT_EQ(s.TaonPresent, before.TaonPresent);
  EXPECT_EQ(s.StepCount, 1234);
  // The view and the names stay as they are now.
  EXPECT_EQ(s.Teta, 0.5L);
  EXPECT_EQ(s.ViewScale, 33);
  EXPECT_EQ(s.CurrentFileName, "other.ato");
}

}  // namespace
}  // namespace orv
