// Gap filling of an individual path, through the phase graph's pass-through phase so that the
// scene and every phase fill paths the same way.
#include "phases/pass_thru_phase.h"
#include "tracking/trk_axs.h"

namespace molt {

void TrkAxs::FilterIndividualPath(int32_t tracker) {
  if (!doc_) return;
  PassThruPhase phase(doc_);
  phase.FilterIndivPath(tracker);
}

}  // namespace molt
