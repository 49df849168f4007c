/*
 * Turns the cutset text into entries, each a key with its (blocks, points) pairs, and decides per
 * bundle between the blocked and the plain reduction. LoadSolverCutset takes block size and text
 * from preferences and hands them to ParseSolverCutset; ChooseReductionMethod then uses the entry
 * nearest the first block's unknown count, and CholeskyBlockStarts lays out column blocks for the
 * chosen size.
 */
#include "solver/reduction_choice.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/string_buf.h"
#include "scene/pref_store.h"

namespace molt {
namespace {

// The built-in cutset, measured on a typical workstation.
const char kBuiltInCutset[] =
    "(6) 50/80 100/100 120/120 450/160 1200/180 "
    "(7) 50/80 90/100 120/120 450/160 950/180 "
    "(12) 50/80 70/100 120/120 300/160 700/180 "
    "(13) 50/100 90/120 300/160 550/180 "
    "(24) 50/120 220/140 450/160 500/180 950/220 1300/240 1800/280";

// Reads a decimal integer (optional sign) at text, as sscanf's %d does, but clamped to the
// 32-bit range instead of overflowing. Returns the position after it, or null without digits.
const char* ReadInt(const char* text, int32_t* value) {
  char* end = nullptr;
  errno = 0;
  // strtoll saturates at the long long limits on overflow and the clamp then brings the value into
  // 32 bits, so "99999999999" reads as INT32_MAX.
  const long long v = std::strtoll(text, &end, 10);
  if (end == text || !std::isdigit(static_cast<unsigned char>(end[-1]))) return nullptr;
  *value = static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
  return end;
}

// "(%d)": an opening parenthesis and a number (what follows is not looked at).
bool ReadKey(const char* t, int32_t* key) { return t[0] == '(' && ReadInt(t + 1, key); }

// "%d/%d".
bool ReadPair(const char* t, int32_t* a, int32_t* b) {
  const char* rest = ReadInt(t, a);
  return rest && rest[0] == '/' && ReadInt(rest + 1, b);
}

// Stores the entry only when a key opened it and it gained pairs, then always resets it, so the
// next key starts empty.
void Keep(SolverCutset& cutset, CutsetEntry& entry, bool open) {
  if (open && !entry.pairs.empty()) cutset.entries.push_back(entry);
  entry = CutsetEntry();
}

}  // namespace

SolverCutset ParseSolverCutset(int32_t block_size, const char* text) {
  SolverCutset cutset;
  cutset.block_size = block_size;
  // A null text, an empty one or a single character selects the built-in table.
  StringBuf source(text && std::strlen(text) > 1 ? text : kBuiltInCutset);
  StringBuf token;
  CutsetEntry entry;
  bool open = false;
  for (int32_t pos = token.NextToken(source, 0); pos >= 0; pos = token.NextToken(source, pos)) {
    const char* t = token.Text();
    int32_t key = 0, a = 0, b = 0;
    if (ReadKey(t, &key)) {
      Keep(cutset, entry, open);
      entry.key = key;
      open = true;
    } else if (open && ReadPair(t, &a, &b)) {
      entry.pairs.push_back({a, b});
    } else if (t[0] == '*') {
      cutset.timing = true;
    }
  }
  // The last entry has no key after it to close it, so it is kept here.
  Keep(cutset, entry, open);
  return cutset;
}

SolverCutset LoadSolverCutset() {
  const StringBuf text = PrefStore() ? PrefText(kPrefCutset) : StringBuf();
  const int32_t block = PrefStore() ? PrefInt(kPrefReduceBlock) : 48;
  return ParseSolverCutset(block, text.Text());
}

int32_t ChooseReductionMethod(const SolverCutset& cutset, int32_t first_block_unknowns,
                              int32_t nblk, int32_t point_columns) {
  if (cutset.block_size <= 0) return 0;
  const CutsetEntry* nearest = nullptr;
  auto distance = [first_block_unknowns](const CutsetEntry& e) {
    return std::llabs(static_cast<int64_t>(e.key) - first_block_unknowns);
  };
  for (const CutsetEntry& entry : cutset.entries) {
    // The strict < keeps the earlier entry on a tie: with keys 6 and 12 and 9 unknowns, key 6
    // wins.
    if (!nearest || distance(entry) < distance(*nearest)) nearest = &entry;
  }
  if (!nearest || nearest->pairs.empty()) return cutset.block_size;
  size_t j = 0;
  while (j < nearest->pairs.size() && nearest->pairs[j].blocks <= nblk) ++j;
  const int32_t needed = nearest->pairs[j == 0 ? 0 : j - 1].points;
  // point_columns / 3 rounds down: 290 columns give 96 points, below 100, so the plain method.
  return point_columns / 3 < needed ? 0 : cutset.block_size;
}

// With 100 point columns, 6 global ones and block size 48, the starts are 0, 48, 96, 100, 106.
std::vector<int32_t> CholeskyBlockStarts(int32_t point_columns, int32_t global_columns,
                                         int32_t block_size) {
  std::vector<int32_t> starts;
  if (block_size <= 0) return starts;
  for (int32_t s = 0; s < point_columns; s += block_size) starts.push_back(s);
  if (global_columns > 0) starts.push_back(point_columns);
  starts.push_back(point_columns + global_columns);
  return starts;
}

}  // namespace molt
