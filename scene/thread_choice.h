// The thread-count preference (27, `threads`, "Multi-processing"): what its five choices mean
// for the thread pool, and the choices text that shows the worker counts.
#pragma once

#include <cstdint>

#include "foundation/string_buf.h"

namespace molt {

// Workers for the thread pool by the preference's choice, with N processors: 0 Disable no
// pool; 1 Enable N; 2 Single 1; 3 Half N / 2; 4 More 3 x N / 2; never more than N. A result of
// 0 means no pool (Half with one processor). A value outside the choices makes no pool.
int32_t WorkerCountForThreadChoice(int32_t choice, int32_t processors);

// The same from the preference store's preference 27 and this machine's processor count.
int32_t ThreadPoolWorkersFromPrefs();

// "Disable|Enable (N)|Single|Half ((N + 1) / 2)|More (3 x N / 2)", divisions rounded down.
StringBuf ThreadChoicesText(int32_t processors);

// Puts that text in place of the choices of the preference table's row for preference 27,
// while they hold no '(' yet, so that the first text of a run stays. The preferences dialog
// calls it before it opens.
void PrepareThreadChoices(int32_t processors);

}  // namespace molt
