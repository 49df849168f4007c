// The steps of linking one frame pair (linkage.cc runs them in order): predicting where the
// earlier blips go, matching blips both ways in two grids, the mean motion of the links, and
// writing the links into the blip lists.
#pragma once

#include <cstdint>
#include <vector>

#include "tracking/linking/frame_blips.h"
#include "tracking/linking/linkage.h"

namespace molt {

class SceneDocument;

// A nearest match is clear when it is the only point within reach (found 1 of 2), or when the
// runner-up is at least `margin` further away.
inline bool ClearNearest(int32_t found, const double* d, double margin) {
  return found == 1 || (found == 2 && d[1] - d[0] >= margin);
}

// The shot's matching radius and margin and its grid geometry.
struct LinkGeometry {
  double radius = 0;  // SHOT_BLIPAR_SMLMATCH
  double margin = 0;  // SHOT_BLIPAR_SMLMARG
  int32_t width = 0, height = 0;
  double aspect = 1;
  static LinkGeometry Of(SceneDocument& doc, int32_t shot);
};

// The predicted position (x, y interleaved into `xy`) of every blip of shot p's frame e on
// frame f of shot q, by the prediction mode ("mest") of p's camera: the areal map (modes 2
// and 3), the objects' coarse motion models (mode 1, same shot only; each model is also
// stored at entry f of its object's OBJ_MOTEST), or no motion.
void PredictEarlierBlips(SceneDocument& doc, int32_t p, int32_t e, int32_t f, int32_t q,
                         const BlipSpan& earlier, std::vector<float>* xy);

// Links each earlier blip to its clear nearest compatible later blip when that one's clear
// nearest earlier blip is it, into scratch's link arrays (-1 unlinked). Returns the count.
int32_t MatchBlips(SceneDocument& doc, const LinkGeometry& geo, bool stereo,
                   const BlipSpan& earlier, const BlipSpan& later, LinkScratch* scratch);

// The trimmed mean motion of the linked blips from their unpredicted earlier positions.
void MeanDisplacement(const BlipSpan& earlier, const BlipSpan& later,
                      const std::vector<int32_t>& earlier_links, double* du, double* dv);

// Stores the links of a same-shot pair: `following` of every blip of frame e and `previous`
// of every blip of frame f; in place while the store makes no undo records, else by
// replacing both lists undoably.
void WriteLinks(SceneDocument& doc, int32_t shot, int32_t e, int32_t f, const BlipSpan& earlier,
                const BlipSpan& later, const LinkScratch& scratch);

}  // namespace molt
