#include "app/edits.h"

namespace orv {

void ZeroVelocities(GlobalState& s) {
  for (int j = 1; j <= SlotCount(s); ++j) {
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

void StoreSlotTexts(GlobalState& s, int p, const std::array<std::string, 6>& texts, char sep,
                    bool present) {
  Extended* const values[] = {&s.TaonX[p],  &s.TaonY[p],  &s.TaonZ[p],
                              &s.TaonUX[p], &s.TaonUY[p], &s.TaonUZ[p]};
  for (std::size_t k = 0; k < texts.size(); ++k) *values[k] = ParseExtended(texts[k], sep);
  s.TaonPresent[p] = present ? 1 : 0;
}

}  // namespace orv
