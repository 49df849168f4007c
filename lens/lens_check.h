// Consistency checks of the lens code, reported under the source names the program has always
// shown for them: "solveparm" for the lens-kind tables and the parameter resets, "solverlens"
// for the lens evaluator and the distortion tests of a lens record.
#pragma once

#include "foundation/check.h"

#define LENS_CHECK_SOURCE(source, cond, text) \
  (static_cast<bool>(cond) || (::molt::AssertFailAt(text, source, __LINE__, __TIMESTAMP__), false))

#define SOLVEPARM_CHECK(cond, text) LENS_CHECK_SOURCE("solveparm", cond, text)
#define SOLVERLENS_CHECK(cond, text) LENS_CHECK_SOURCE("solverlens", cond, text)
