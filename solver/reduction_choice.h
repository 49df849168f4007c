// Which way a bundle iteration eliminates its frame blocks and factors the reduced matrix: the
// blocked, block-sparse method (the block reduction with FastCholSolve) or the plain one (the
// per-block elimination with CholSolve). The blocked method pays off only with enough tracker
// points for the number of frame blocks; where the line lies depends on the machine, so it is
// kept in a small table, the "cutset", that a solver calibration script writes into preference
// 373 ("Method Cutset"). A built-in table serves when the preference is empty. The same text can
// switch on the solver timing log (solver/solver_timing_log.h).
#pragma once

#include <cstdint>
#include <vector>

namespace molt {

// Preferences of the solver group read here.
inline constexpr int32_t kPrefReduceBlock = 372;  // reduction block size, 0 .. 1024; 0: plain
inline constexpr int32_t kPrefCutset = 373;       // the cutset text

// From `blocks` frame blocks on, the blocked method needs at least `points` tracker points.
struct CutsetPair {
  int32_t blocks;
  int32_t points;
};

// The pairs for frame blocks of `key` unknowns, in the order given.
struct CutsetEntry {
  int32_t key = 0;
  std::vector<CutsetPair> pairs;
};

struct SolverCutset {
  int32_t block_size = 48;
  std::vector<CutsetEntry> entries;
  bool timing = false;  // the timing log is on
};

// Reads a cutset text: tokens separated by blanks, tabs, CR or LF. "(%d)" starts an entry with
// that key; "%d/%d" adds a pair to the current entry; a token beginning with "*" switches the
// timing log on. Other tokens, and pairs before the first entry, are ignored; an entry without
// pairs is dropped. A text of at most one character stands for the built-in table.
SolverCutset ParseSolverCutset(int32_t block_size, const char* text);

// The cutset of this machine: block size from preference 372, text from preference 373 (the
// built-in table without a preference store).
SolverCutset LoadSolverCutset();

// The reduction block size for a bundle of `nblk` frame blocks, `first_block_unknowns` unknowns
// in frame block 0 (0 without blocks) and `point_columns` (colL, three per tracker point):
// 0 for the plain method, else the cutset's block size. The entry whose key is nearest the
// unknown count (the earlier on a tie) gives B, the points needed from the last of its pairs
// whose block count does not exceed nblk (its first pair when none); the blocked method needs
// colL / 3 >= B. Without entries the block size alone decides.
int32_t ChooseReductionMethod(const SolverCutset& cutset, int32_t first_block_unknowns,
                              int32_t nblk, int32_t point_columns);

// The blocks of the blocked Cholesky over `point_columns` point columns and `global_columns`
// global ones (block size B > 0): B columns each from 0, one more for the remainder of the
// point columns, one for the global columns when there are any. Returns the block starts,
// ending with the total column count (so there is one entry more than blocks).
std::vector<int32_t> CholeskyBlockStarts(int32_t point_columns, int32_t global_columns,
                                         int32_t block_size);

}  // namespace molt
