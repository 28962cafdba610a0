// MPFR's exp and ln rounded once to the 80-bit format (64-bit significand,
// its exponent range, denormals included): the oracle of the math tests.
#pragma once

#include <mpfr.h>

#include "core/extended.h"

namespace orv::test {

class MpfrOracle {
 public:
  MpfrOracle() {
    // MPFR's exponents are those of a significand in [1/2, 1): the largest
    // finite extended real is below 2^16384, the smallest denormal 2^-16445.
    mpfr_set_emin(-16444);
    mpfr_set_emax(16384);
    mpfr_init2(in_, 64);
    mpfr_init2(out_, 64);
  }
  ~MpfrOracle() {
    mpfr_clear(in_);
    mpfr_clear(out_);
  }
  MpfrOracle(const MpfrOracle&) = delete;
  MpfrOracle& operator=(const MpfrOracle&) = delete;

  Extended Exp(Extended x) { return Apply(mpfr_exp, x); }
  Extended Log(Extended x) { return Apply(mpfr_log, x); }

 private:
  Extended Apply(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), Extended x) {
    mpfr_set_ld(in_, x, MPFR_RNDN);  // exact
    const int inexact = f(out_, in_, MPFR_RNDN);
    mpfr_subnormalize(out_, inexact, MPFR_RNDN);
    return mpfr_get_ld(out_, MPFR_RNDN);  // exact
  }

  mpfr_t in_, out_;
};

}  // namespace orv::test
