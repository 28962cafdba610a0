#include "odd_records.h"

#include <cstring>

#include "figures/figures.h"
#include "io/record.h"

namespace orv::fuzz {

namespace {

// Special encodings, as (sign and exponent, significand).
struct Encoding {
  uint16_t signExponent;
  uint64_t significand;
};
constexpr uint64_t IntegerBit = uint64_t{1} << 63;
constexpr Encoding QuietNaN{0x7FFF, IntegerBit | (uint64_t{1} << 62)};
constexpr Encoding SignallingNaN{0x7FFF, IntegerBit | 1};
constexpr Encoding PlusInfinity{0x7FFF, IntegerBit};
constexpr Encoding MinusInfinity{0xFFFF, IntegerBit};
constexpr Encoding PseudoInfinity{0x7FFF, 0};  // no integer bit: invalid
constexpr Encoding Unnormal{0x3FFF, uint64_t{1} << 62};
constexpr Encoding Denormal{0x0000, 1};
constexpr Encoding PseudoDenormal{0x0000, IntegerBit | 5};
constexpr Encoding Largest{0x7FFE, ~uint64_t{0}};
constexpr Encoding MinusZero{0x8000, 0};

void Put(std::string& record, int offset, Encoding e) {
  const std::string bytes = ExtendedBytesOf(e.signExponent, e.significand);
  record.replace(static_cast<std::size_t>(offset), bytes.size(), bytes);
}

int Slot(int arrayOffset, int j) {
  return RecordSlotOffset(arrayOffset, j);
}

}  // namespace

std::string ExtendedBytesOf(uint16_t signExponent, uint64_t significand) {
  char bytes[ExtendedBytes];
  std::memcpy(bytes, &significand, 8);  // little-endian host
  std::memcpy(bytes + 8, &signExponent, 2);
  return std::string(bytes, ExtendedBytes);
}

std::string OrdinaryRecord() {
  GlobalState s;
  s.SpiralView = false;
  BuildDefaultFigure(s);
  s.RunParameters.dt = 0.001L;
  PackTaonRecord(s);
  return std::string(reinterpret_cast<const char*>(s.FileRecord.data()), TaonRecordSize);
}

std::vector<std::string> OddRecords() {
  const std::string base = OrdinaryRecord();
  std::vector<std::string> seeds;
  auto with = [&](int offset, Encoding e) {
    std::string r = base;
    Put(r, offset, e);
    seeds.push_back(r);
  };
  with(Slot(RecordTaonXOffset, 2), QuietNaN);
  with(Slot(RecordTaonYOffset, 3), PlusInfinity);
  with(RecordParameterOffset(0), MinusInfinity);  // dt
  with(Slot(RecordTaonZOffset, 1), Unnormal);
  with(Slot(RecordTaonUXOffset, 4), Denormal);
  with(Slot(RecordTaonUYOffset, 1), PseudoDenormal);
  with(RecordParameterOffset(1), SignallingNaN);   // A1
  with(RecordParameterOffset(2), PseudoInfinity);  // B1
  with(Slot(RecordTaonXOffset, 1), Largest);
  with(RecordParameterOffset(3), MinusZero);  // C1: a zero width divides by zero

  std::string allPresent = base;
  std::memset(allPresent.data() + RecordPresentOffset, 0xFF, MaxTaons);
  seeds.push_back(allPresent);
  std::string nonePresent = base;
  std::memset(nonePresent.data() + RecordPresentOffset, 0, MaxTaons);
  seeds.push_back(nonePresent);
  std::string gaps = base;
  gaps[RecordGap1Offset] = static_cast<char>(0xAB);
  gaps[RecordGap1Offset + 1] = static_cast<char>(0xCD);
  seeds.push_back(gaps);

  seeds.push_back(std::string(TaonRecordSize, '\0'));
  seeds.push_back(std::string(TaonRecordSize, '\xFF'));
  seeds.push_back(base.substr(0, TaonRecordSize - 1));
  seeds.push_back(base + std::string(704, '\x3F'));  // 7000 bytes
  // Bytes past the record: blockade, cooling and the hot contact, compared
  // with the plain law; then exponential part, Taoscope and the second
  // current with a view of odd angles and scale.
  seeds.push_back(base + std::string("\x13\x80", 2));
  std::string viewed = base + std::string("\x4C\x81\x10\xF0\x77\x00\x00\x00", 8);
  for (Extended v : {1.0e10L, -3.5L, 7.25L, -1.0e-3L, 1.0e9L, -2.0e9L}) {
    uint8_t bytes[ExtendedBytes];
    StoreExtended(v, bytes);
    viewed.append(reinterpret_cast<const char*>(bytes), ExtendedBytes);
  }
  seeds.push_back(viewed);
  seeds.push_back(std::string());
  seeds.push_back(std::string(1, '\x01'));
  return seeds;
}

}  // namespace orv::fuzz
