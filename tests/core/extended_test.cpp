#include "core/extended.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace orv {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Store(Extended v) {
  Bytes b(ExtendedBytes);
  StoreExtended(v, b.data());
  return b;
}

TEST(Extended, StoresTheX87Layout) {
  // 120 is 00 00 00 00 00 00 00 F0 05 40 in file order.
  EXPECT_EQ(Store(120.0L), (Bytes{0, 0, 0, 0, 0, 0, 0, 0xF0, 0x05, 0x40}));
  EXPECT_EQ(LoadExtended(Bytes{0, 0, 0, 0, 0, 0, 0, 0xF0, 0x05, 0x40}.data()), 120.0L);
  // 1.029 is 3FFF 83B645A1CAC08312.
  EXPECT_EQ(Store(1.029L), (Bytes{0x12, 0x83, 0xC0, 0xCA, 0xA1, 0x45, 0xB6, 0x83, 0xFF, 0x3F}));
}

// Through the file's bytes and through the x87's own packed load and store,
// which must not raise a flag either (a signalling NaN included).
TEST(Extended, EveryPayloadSurvivesLoadAndStore) {
  const std::vector<Bytes> patterns = {
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                 // +0
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80},              // -0
      {1, 0, 0, 0, 0, 0, 0, 0, 0, 0},                 // smallest denormal
      {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F},        // +infinity
      {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF},        // -infinity
      {0x34, 0x12, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F},  // quiet NaN with payload
      {0x01, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F},     // signalling NaN
      {0, 0, 0, 0, 0, 0, 0, 0x00, 0xFF, 0x3F},        // unnormal (integer bit clear)
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
  };
  for (const Bytes& p : patterns) {
    const Extended v = LoadExtended(p.data());
    EXPECT_EQ(Store(v), p);
    PackedExtended packed, back;
    std::memcpy(packed.bytes, p.data(), ExtendedBytes);
    std::feclearexcept(FE_ALL_EXCEPT);
    Pack(back, Unpack(packed));
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
    EXPECT_EQ(Bytes(back.bytes, back.bytes + ExtendedBytes), p);
  }
}

TEST(FloatError, FlagsBecomeTheSystemsMessages) {
  volatile Extended zero = 0, one = 1, big = 1e4000L;
  struct Case {
    Extended (*op)(Extended, Extended);
    Extended a, b;
    const char* message;
  };
  const Case cases[] = {
      {[](Extended a, Extended b) { return a / b; }, one, zero, "Floating point division by zero"},
      {[](Extended a, Extended b) { return a / b; }, zero, zero,
       "Invalid floating point operation"},
      {[](Extended a, Extended b) { return a * b; }, big, big, "Floating point overflow"},
      {[](Extended a, Extended) { return std::log(a); }, -one, zero,
       "Invalid floating point operation"},
  };
  for (const Case& c : cases) {
    ClearFloatFlags();
    volatile Extended r = c.op(c.a, c.b);
    (void)r;
    try {
      CheckFloatFlags();
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const FloatError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(FloatError, UnderflowAndInexactPassAndDivisionComesBeforeInvalid) {
  volatile Extended tiny = 1e-4000L, zero = 0, one = 1;
  ClearFloatFlags();
  volatile Extended r = tiny * tiny + one / 3;
  (void)r;
  EXPECT_NO_THROW(CheckFloatFlags());

  // log(0) divides by zero; the infinity it gives then makes 0 * inf invalid.
  ClearFloatFlags();
  volatile Extended l = std::log(zero);
  volatile Extended bad = l * zero;
  (void)bad;
  try {
    CheckFloatFlags();
    ADD_FAILURE();
  } catch (const FloatError& e) {
    EXPECT_EQ(e.kind(), FloatError::Kind::DivisionByZero);
  }
  ClearFloatFlags();
}

TEST(InOutError, MessagesFollowTheCause) {
  struct Case {
    int err;
    const char* message;
  };
  const Case cases[] = {{ENOENT, "File not found"},
                        {EACCES, "File access denied"},
                        {EROFS, "File access denied"},
                        {ENOSPC, "Disk full"},
                        {EDQUOT, "Disk full"}};
  for (const Case& c : cases) {
    InOutError e = InOutError::FromErrno(c.err, "/x/y.ato");
    EXPECT_STREQ(e.what(), c.message);
    EXPECT_EQ(e.path(), "/x/y.ato");
  }
  InOutError other = InOutError::FromErrno(EIO, "f");
  EXPECT_EQ(std::string(other.what()), std::string("I/O error: ") + std::strerror(EIO));
  EXPECT_STREQ(InOutError(InOutError::Kind::ReadBeyondEnd, "f").what(), "Read beyond end of file");
}

TEST(ConvertError, NamesTheText) {
  EXPECT_STREQ(ConvertError(ConvertError::Kind::Float, "1,2,3").what(),
               "'1,2,3' is not a valid floating point value");
  EXPECT_STREQ(ConvertError(ConvertError::Kind::Integer, "").what(),
               "'' is not a valid integer value");
}

}  // namespace
}  // namespace orv
