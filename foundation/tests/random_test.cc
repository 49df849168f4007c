#include "foundation/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace molt {
namespace {

std::vector<int32_t> Draw(CombinedRandom& rng, int n) {
  std::vector<int32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(rng.Next());
  return out;
}

// Reference values from an independent big-integer implementation of the algorithm. Seed 1
// gives 0.285381, 0.253358, ... once divided by the first modulus, the classic published
// sequence of this generator. Stored results depend on these values never changing.
TEST(CombinedRandomTest, FixedSeedsGiveTheReferenceSequences) {
  struct Case {
    int32_t seed;
    std::vector<int32_t> values;
  };
  const Case cases[] = {
      {1, {612850790, 544082547, 200722134, 1306737071, 1940080159}},
      {12345, {58410101, 126600118, 513609066, 52290001, 246938288}},
      {-7, {1849903020, 1035532019, 1814966533, 928631756, 1648567576}},
      {0, {15918559, 1900784494, 689511691, 947552929, 570102558}},
      {2147483647, {99720574, 555977599, 466321658, 1362392663, 1565378076}},
      {INT32_MIN, {1306591524, 773533072, 921150507, 2090254556, 95924261}},
  };
  for (const Case& c : cases) {
    CombinedRandom rng(c.seed);
    EXPECT_EQ(Draw(rng, 5), c.values) << "seed " << c.seed;
  }
  CombinedRandom rng(1);
  Draw(rng, 1000);
  EXPECT_EQ(rng.Next(), 302379427);
}

TEST(CombinedRandomTest, SeedRestartsAndZeroMeansTheDefaultSeed) {
  CombinedRandom a(0), b(CombinedRandom::kDefaultSeed);
  EXPECT_EQ(Draw(a, 50), Draw(b, 50));
  a.Seed(99);
  std::vector<int32_t> first = Draw(a, 20);
  a.Seed(99);
  EXPECT_EQ(Draw(a, 20), first);
}

TEST(CombinedRandomTest, ValuesStayInRange) {
  CombinedRandom rng(4711);
  int32_t lo = INT32_MAX, hi = 0;
  for (int i = 0; i < 1000000; ++i) {
    int32_t v = rng.Next();
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  EXPECT_GE(lo, 1);
  EXPECT_LE(hi, CombinedRandom::kMaxValue);
  EXPECT_GT(hi, CombinedRandom::kMaxValue - 100000);  // the top of the range is reached
}

// Mix leaves the shuffle table alone, so values drawn from entries filled before the mix can
// still agree; once those are used up the sequences part.
TEST(CombinedRandomTest, MixChangesTheRestOfTheSequenceOnlyWhenNonZero) {
  CombinedRandom plain(42), zero(42), one(42);
  plain.Next();
  zero.Next();
  one.Next();
  zero.Mix(0, 0);
  one.Mix(1, 0);
  std::vector<int32_t> expected = Draw(plain, 300);
  EXPECT_EQ(Draw(zero, 300), expected);
  std::vector<int32_t> mixed = Draw(one, 300);
  EXPECT_EQ(mixed[2], 945924964);  // reference value
  int same = 0;
  for (int i = 200; i < 300; ++i) same += mixed[i] == expected[i];
  EXPECT_LE(same, 1);
}

// A seed that is a multiple of a modulus would leave that generator's state at 0, locked
// there for ever; such a state starts at 1 instead. Large mixes neither overflow nor leave the
// range. (Reference values from the same independent implementation.)
TEST(CombinedRandomTest, StatesNeverLockAtZeroOrOverflow) {
  CombinedRandom first_modulus(2147483563);
  EXPECT_EQ(Draw(first_modulus, 3), (std::vector<int32_t>{606217994, 1225255989, 1107768963}));
  CombinedRandom second_modulus(-2147483399);
  EXPECT_EQ(Draw(second_modulus, 3), (std::vector<int32_t>{1757600782, 1832858878, 1300374505}));

  CombinedRandom rng(5);
  rng.Mix(INT32_MAX, INT32_MIN);
  rng.Mix(INT32_MIN, INT32_MAX);
  EXPECT_EQ(Draw(rng, 3), (std::vector<int32_t>{10967320, 649298418, 438481952}));
  for (int i = 0; i < 1000; ++i) {
    int32_t v = rng.Next();
    ASSERT_GE(v, 1);
    ASSERT_LE(v, CombinedRandom::kMaxValue);
  }
}

TEST(CombinedRandomTest, FractionsAndIndicesFollowTheValue) {
  CombinedRandom a(8), b(8);
  for (int i = 0; i < 1000; ++i) {
    int32_t v = a.Next();
    int32_t index = b.NextIndex(7);
    EXPECT_EQ(index, static_cast<int32_t>(v * (1.0 / 2147483648.0) * 7));
    EXPECT_GE(index, 0);
    EXPECT_LT(index, 7);
  }
  double f = CombinedRandom(3).NextFraction();
  EXPECT_GT(f, 0.0);
  EXPECT_LT(f, 1.0);
}

}  // namespace
}  // namespace molt
