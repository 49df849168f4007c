#include "script/decompose.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "script/decompose_tables.h"

namespace molt {
namespace {

std::string Decompose(const char* text) {
  char* out = DecomposeUtf8(text);
  std::string s = out;
  std::free(out);
  return s;
}

TEST(DecomposeTest, AccentsSplitAndLigaturesExpand) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"\xC3\xA9", "e\xCC\x81"},                           // e acute
      {"\xC3\xA6", "ae"},                                  // ae
      {"\xC3\x9F \xC3\xBE", "ss th"},                      // sharp s, thorn
      {"\xEF\xAC\x81" "x", "fix"},                         // fi ligature
      {"\xC7\xA2", "AE\xCC\x84"},                          // AE with macron: both steps
      {"\xC7\x84", "D\xC5\xBD"},                           // DZ caron: letters kept whole
      {"\xE1\xBB\x87", "e\xCC\xA3\xCC\x82"},               // e with dot below and circumflex
      {"\xE2\x84\xAB", "A\xCC\x8A"},                       // angstrom sign
      {"\xEA\xB0\x80", "\xE1\x84\x80\xE1\x85\xA1"},        // Hangul ga
      {"\xEA\xB0\x81", "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8"},  // Hangul gag
      {"\xF0\x9D\x85\x9E", "\xF0\x9D\x85\x97\xF0\x9D\x85\xA5"},  // beyond the BMP
      {"plain ASCII", "plain ASCII"},
      {"A\xE9" "B", "A\xE9" "B"},                          // an invalid byte stays
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Decompose(c.in), c.out) << c.in;
}

TEST(DecomposeTest, TablesAreSorted) {
  for (int32_t i = 1; i < kCanonicalDecompositionCount; ++i) {
    ASSERT_LT(kCanonicalDecompositions[i - 1].code, kCanonicalDecompositions[i].code);
  }
  for (int32_t i = 1; i < kLigatureExpansionCount; ++i) {
    ASSERT_LT(kLigatureExpansions[i - 1].code, kLigatureExpansions[i].code);
  }
}

}  // namespace
}  // namespace molt
