/*
 * Turns the thread-count preference's choice into a pool worker count, with the processor count
 * taken as at least 1 and the result capped at that count. It also writes the preference row's
 * choices text with this machine's numbers. The text is installed only once per run.
 */
#include "scene/thread_choice.h"

#include <algorithm>
#include <cstring>

#include "foundation/cpu_features.h"
#include "scene/pref_numbers.h"
#include "scene/pref_store.h"
#include "scene/pref_table.h"

namespace molt {

int32_t WorkerCountForThreadChoice(int32_t choice, int32_t processors) {
  const int32_t n = std::max<int32_t>(processors, 1);
  int32_t workers;
  switch (choice) {
    case THREAD_PREF_DISABLE:
      return 0;
    case THREAD_PREF_SINGLE:
      workers = 1;
      break;
    case THREAD_PREF_HALF:
      // With one processor this gives 0 workers, which means no pool.
      workers = n / 2;
      break;
    case THREAD_PREF_ENABLE:
      workers = n;
      break;
    case 4:  // More
      workers = 3 * n / 2;
      break;
    default:  // not one of the choices: no pool, as for Disable
      return 0;
  }
  return std::min(workers, n);
}

int32_t ThreadPoolWorkersFromPrefs() {
  return WorkerCountForThreadChoice(PrefInt(PREF_THREAD), LogicalProcessorCount());
}

StringBuf ThreadChoicesText(int32_t processors) {
  StringBuf text;
  text.Format("Disable|Enable (%d)|Single|Half (%d)|More (%d)", processors, (processors + 1) / 2,
              3 * processors / 2);
  return text;
}

void PrepareThreadChoices(int32_t processors) {
  // The row points at this text for the rest of the run.
  static StringBuf* choices = new StringBuf;
  const int32_t row = PrefRowIndex(PREF_THREAD);
  // A '(' means the counts were already installed, so later calls keep the first text. The static
  // buffer is never freed because the row keeps pointing into it.
  if (row < 0 || std::strchr(prefsGUI[row].range, '(')) return;
  *choices = ThreadChoicesText(processors);
  prefsGUI[row].range = choices->Text();
}

}  // namespace molt
