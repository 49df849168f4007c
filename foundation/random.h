// CombinedRandom: the program's own repeatable pseudo-random generator. Two multiplicative
// congruential generators (L'Ecuyer's combination) feed a Bays-Durham shuffle table; the result
// is an integer in 1 .. 2147483562. The same seed always gives the same sequence, which solver
// trial subsets, random colours and identifiers rely on to reproduce earlier results, so the
// constants and the order of the steps must never change.
//
// Each user keeps its own generator object, so sequences do not interfere. Not thread-safe:
// one object is used by one thread at a time.
#pragma once

#include <cstdint>

namespace molt {

class CombinedRandom {
 public:
  static constexpr int kShuffle = 32;
  // Outputs lie in 1 .. kMaxValue (the first modulus minus one).
  static constexpr int32_t kMaxValue = 2147483562;
  // Used whenever the seed 0 is given.
  static constexpr int32_t kDefaultSeed = 0x4D6F6C74;

  explicit CombinedRandom(int32_t seed = 0) { Seed(seed); }

  // Restarts the sequence from a seed.
  void Seed(int32_t seed);

  // The next value, in 1 .. kMaxValue.
  int32_t Next();

  // Folds outside entropy into both generators, so that the rest of the sequence changes.
  // Mix(0, 0) changes nothing; the shuffle table is not touched.
  void Mix(int32_t a, int32_t b);

  // The usual ways callers turn a value into what they need.
  // A fraction in (0, 1): value x 2^-31.
  double NextFraction() { return Next() * (1.0 / 2147483648.0); }
  // An index in 0 .. n - 1: the integer part of value x 2^-31 x n.
  int32_t NextIndex(int32_t n) { return static_cast<int32_t>(NextFraction() * n); }

 private:
  int32_t state1_ = 1;  // first generator, 1 .. 2147483562
  int32_t state2_ = 1;  // second generator, 1 .. 2147483398
  int32_t last_ = 0;    // the previous output; picks the shuffle slot
  int32_t shuffle_[kShuffle] = {};
};

}  // namespace molt
