#include "foundation/random.h"

#include "foundation/check.h"

namespace molt {
namespace {

constexpr int32_t kModulus1 = 2147483563;
constexpr int32_t kMultiplier1 = 40014;
constexpr int32_t kQuotient1 = 53668;   // kModulus1 / kMultiplier1
constexpr int32_t kRemainder1 = 12211;  // kModulus1 % kMultiplier1

constexpr int32_t kModulus2 = 2147483399;
constexpr int32_t kMultiplier2 = 40692;
constexpr int32_t kQuotient2 = 52774;
constexpr int32_t kRemainder2 = 3791;

// Width of the output range covered by one shuffle slot: 1 + kMaxValue / kShuffle.
constexpr int32_t kSlotWidth = 67108862;

constexpr int kWarmUpSteps = 8;

// state = multiplier x state mod modulus, by Schrage's factorisation so that nothing
// overflows 32 bits.
inline int32_t Step(int32_t state, int32_t multiplier, int32_t quotient, int32_t remainder,
                    int32_t modulus) {
  int32_t k = state / quotient;
  int32_t next = multiplier * (state - k * quotient) - k * remainder;
  return next < 0 ? next + modulus : next;
}

// A value reduced into 1 .. modulus - 1. A state of 0 would lock its generator at 0 for
// ever, so the one value that reduces to it becomes 1. For every other value this gives the
// same sequence as stepping the raw value would.
int32_t Reduce(int64_t value, int32_t modulus) {
  int64_t r = value % modulus;
  if (r < 0) r += modulus;
  return r == 0 ? 1 : static_cast<int32_t>(r);
}

}  // namespace

void CombinedRandom::Seed(int32_t seed) {
  if (seed == 0) seed = kDefaultSeed;
  state1_ = Reduce(seed, kModulus1);
  state2_ = Reduce(seed, kModulus2);
  for (int i = kShuffle + kWarmUpSteps - 1; i >= 0; --i) {
    state1_ = Step(state1_, kMultiplier1, kQuotient1, kRemainder1, kModulus1);
    if (i < kShuffle) shuffle_[i] = state1_;
  }
  last_ = shuffle_[0];
}

int32_t CombinedRandom::Next() {
  state1_ = Step(state1_, kMultiplier1, kQuotient1, kRemainder1, kModulus1);
  state2_ = Step(state2_, kMultiplier2, kQuotient2, kRemainder2, kModulus2);
  int32_t j = last_ / kSlotWidth;
  if (!(j >= 0 && j < kShuffle)) {
    AssertFailAt("j >= 0 && j < SHUFFLE", __FILE__, __LINE__, __TIMESTAMP__);
    j = 0;
  }
  last_ = shuffle_[j] - state2_;
  shuffle_[j] = state1_;
  if (last_ <= 0) last_ += kMaxValue;
  return last_;
}

void CombinedRandom::Mix(int32_t a, int32_t b) {
  // Widened and fully reduced: a single add or subtract of the modulus, as a plain int sum
  // would do, overflows or stays out of range for large a or b.
  state1_ = Reduce(int64_t{state1_} + a, kModulus1);
  state2_ = Reduce(int64_t{state2_} + b, kModulus2);
}

}  // namespace molt
