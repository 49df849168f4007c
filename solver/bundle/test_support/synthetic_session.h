// A synthetic solve outside the test framework (for benchmarks): the preference defaults in a
// temporary user folder, headless user-interface services, a scene document with the camera's
// shot and trackers, and the solver object over it filled by FillSyntheticCrank.
#pragma once

#include <memory>
#include <string>

#include "solver/bundle/test_support/synthetic_scene.h"

namespace molt {

class Crank;

class SyntheticSession {
 public:
  explicit SyntheticSession(const SyntheticSpec& spec);
  ~SyntheticSession();
  SyntheticSession(const SyntheticSession&) = delete;
  SyntheticSession& operator=(const SyntheticSession&) = delete;

  Crank& crank();
  // Writes the truth's start (the same noise and perturbation) into the crank again.
  void Reset();
  const SyntheticTruth& truth() const { return truth_; }

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
  SyntheticSpec spec_;
  SyntheticTruth truth_;
};

}  // namespace molt
