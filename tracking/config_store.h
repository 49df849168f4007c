// ConfigStore: the tuning constants of feature detection and linking, by set and code (two
// four-character codes, first character in the most significant byte). The constants are read
// from the program's configuration file when it is loaded; until then, and for a pair the file
// does not define, the store answers 0 and "not defined".
//
// Reads happen on worker threads while nothing changes the store; loading replaces it whole
// on the main thread.
#pragma once

#include <cstdint>

namespace molt {

// The code of four characters, first character in the most significant byte: FourCC("glob").
constexpr int32_t FourCC(const char (&s)[5]) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8) |
                              static_cast<uint32_t>(static_cast<uint8_t>(s[3])));
}

class ConfigStore {
 public:
  // Whether the set defines the code.
  static bool Has(int32_t set, int32_t code);
  // The constant's value; 0 when it is not defined.
  static double GetDouble(int32_t set, int32_t code);
  // The value rounded to the nearest integer, halves to even (2.5 gives 2); 0 when absent.
  static int32_t GetInt(int32_t set, int32_t code);

  // Defines or replaces one constant (loading and tests).
  static void Set(int32_t set, int32_t code, double value);
  // Forgets every constant.
  static void Clear();
};

}  // namespace molt
