// The solver object's construction: settings, one lens per camera, one record per camera and
// moving object (cameras first), the observation densities, the links between tracker records
// and the stereo set-up; and the small queries every step of a solve uses.
#include "solver/crank/crank.h"

#include <cmath>
#include <cstdarg>
#include <numbers>

#include "foundation/check.h"
#include "foundation/thread_pool.h"
#include "graph/key_channels.h"
#include "scene/node_tree.h"
#include "scene/object_attr_numbers.h"
#include "scene/scene_attr_numbers.h"
#include "scene/scene_store.h"
#include "scene/store_text.h"
#include "scene/store_values.h"
#include "tracking/tracker_attrs.h"

namespace molt {
namespace {

// Longest log message; longer texts are cut.
constexpr int kLogBuffer = 4096;
// Preference defaults where the preference store holds nothing.
constexpr int32_t kDefaultBlockSize = 48;

// The camera a row hangs under: follows OBJ_PARENT until a row is its own parent. -1 for a
// chain that leaves the table or does not end (a damaged scene).
int32_t CameraRow(const PhaseView& phase, int32_t object, int32_t count) {
  // Follows the parent chain for at most count + 1 steps: a chain without a cycle reaches its
  // camera within count steps, so running out of steps means a cycle. A row without OBJ_PARENT
  // reads as its own parent and so counts as a camera. Example: with row 2's parent 0 and row 0
  // its own parent, step 0 moves to row 0, and step 1 returns 0.
  int32_t row = object;
  for (int32_t step = 0; step <= count; ++step) {
    if (row < 0 || row >= count) return -1;
    const int32_t parent = phase.ItemInt(OBJECT, row, OBJ_PARENT, row);
    if (parent == row) return row;
    row = parent;
  }
  return -1;
}

}  // namespace

// Both the element type and the element size are checked, so a list of another element kind, or of
// GenKeys of a different size, is refused before a key track is bound to it.
bool IsKeyList(const SceneStore& store, int32_t kind, int32_t item, int32_t attribute) {
  if (store.GetSafeType(kind, item, attribute) != DT_LIS) return false;
  const auto* list = static_cast<const ListHdr*>(store.NodeAt(kind, item, attribute));
  return list && list->Elem_Type() == DT_GENKEY &&
         list->Elem_Len() == static_cast<int32_t>(sizeof(GenKey));
}

double LinearWeight(double w) {
  // ln10 / 20 turns the decibel-like step into a natural exponent: w = 60 gives 1, w = 80 gives
  // 10, and w = 40 gives 0.1.
  return w == 0 ? 0.0 : std::exp((w - 60) * std::numbers::ln10 / 20);
}

std::vector<double> BuildNiceNumbers() {
  std::vector<double> steps;
  for (int e = -10; e <= 10; ++e) {
    for (double m : {1.0, 2.0, 5.0}) {
      double v = m * std::pow(10.0, e);
      if (v > 0.99 && v < 1.01e12) v = std::round(v);
      steps.push_back(v);
    }
  }
  return steps;
}

// The order matters. The density and ignored-lens steps read the lens object lists that
// BuildRecords fills. The stereo eyes must be on the lenses before SetupStereo runs for the left
// eyes. Links must be connected before LinkedObject lets an indirectly solved object take the
// tripod setting of the object it links to.
Crank::Crank(PhaseView* phase_view, int32_t* cancel, SolverLogSink* sink)
    : phase(phase_view), cancelFlag(cancel), log(sink) {
  niceSteps = BuildNiceNumbers();
  ReadSettings();
  BuildRecords();
  SetObjectDensities();
  FixIgnoredLenses();
  for (auto& o : objects) {
    if (!o->stereo || !o->lens) continue;
    o->lens->stereoEye = o->stereo;
    if (HasObject(o->partner)) o->lens->partnerLens = objects[o->partner]->lensIndex;
  }
  ConnectLinks();
  for (auto& o : objects) {
    if (o->mode != kModeIndirectly) continue;
    const int32_t linked = LinkedObject(o->object);
    if (linked >= 0) o->tripod = objects[linked]->tripod;
  }
  for (auto& l : lenses) {
    if (l->stereoEye == CRSTEREO_LEFT) l->SetupStereo(*phase);
  }
  const int32_t workers = PoolWorkerCount();
  if (workers > 0) workerScratch.resize(workers);
  LoadMethodCutset();
}

Crank::~Crank() {
  // Owners are released after the raw pointers into them: the tracker record table goes before the
  // objects that own the trackers, and the objects, which point at their lenses, go before the
  // lenses.
  bundleProblem = BundleProblem();
  bundleLayout = BundleLayout();
  workerScratch.clear();
  trackerRecords.clear();
  objects.clear();
  lenses.clear();
  if (timingFile) std::fclose(timingFile);
}

void Crank::ReadSettings() {
  constrain = phase->SceneInt(SCENE_CONSTRAIN, 0);
  constrainActive = constrain;
  maxIterations = phase->SceneInt(kSceneMaxItersAttr, 200);
  keepWorldSize = phase->SceneInt(kSceneKeepWorldSizeAttr, 0);
  stopOnIterations = phase->SceneInt(kSceneStopOnItersAttr, 0);
  stopErrorHpix = phase->SceneDouble(kSceneStopOnHpixAttr, 15.0);
  troubleMode = phase->SceneInt(kSceneTroubleModeAttr, 0);
  slowMode = 0;
  damping = 0;
  safer = 0;
  itersDone = 0;
}

void Crank::BuildRecords() {
  trackerCount = phase->TrackerCount();
  trackerRecords.assign(trackerCount, nullptr);
  objectCount = phase->ObjectCount();
  objects.resize(objectCount);
  // lens_of_camera maps a camera row to its lens index, counted over cameras in row order, and
  // stays -1 for moving objects.
  std::vector<int32_t> lens_of_camera(objectCount, -1);
  for (int32_t o = 0; o < objectCount; ++o) {
    if (phase->ItemInt(OBJECT, o, OBJ_PARENT, o) != o) continue;
    lens_of_camera[o] = static_cast<int32_t>(lenses.size());
    lenses.push_back(std::make_unique<CrankLens>(*phase, this, o));
  }
  lensCount = static_cast<int32_t>(lenses.size());
  // Cameras first, then moving objects: a moving object's record reads its camera's.
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t o = 0; o < objectCount; ++o) {
      const bool camera = lens_of_camera[o] >= 0;
      if (camera != (pass == 0)) continue;
      const int32_t cam = camera ? o : CameraRow(*phase, o, objectCount);
      // A moving object whose chain reaches no camera gets lens index -1 and no lens.
      const int32_t lens_index = cam >= 0 ? lens_of_camera[cam] : -1;
      CrankLens* lens = lens_index >= 0 ? lenses[lens_index].get() : nullptr;
      objects[o] = std::make_unique<CrankObj>(*phase, this, o, lens_index, lens);
      for (auto& t : objects[o]->trk) trackerRecords[t->tracker] = t.get();
    }
  }
  for (auto& o : objects) {
    // Each lens's object list is filled in object-row order, so a moving object on a lower row
    // than its camera comes before the camera.
    if (o->lens) o->lens->objects.push_back(o.get());
  }
}

void Crank::SetObjectDensities() {
  for (auto& o : objects) {
    if (o->ignore || o->nframe == 0) {
      o->obsDensity = 0;
      continue;
    }
    const double n = o->nframe;
    // Example: a weight of 50, 40 usable frames and 100 frames give 0.5 x 0.4 = 0.2.
    o->obsDensity = (o->weight / n) * (o->usableCount / n);
  }
  // Each lens's density over its own objects.
  for (auto& l : lenses) {
    double s1 = 0, s2 = 0;
    for (CrankObj* o : l->objects) {
      if (o->ignore || !o->hasTrackers || o->nframe == 0) continue;
      s1 += o->usableCount * o->weight / o->nframe;
      s2 += o->nframe * o->weight;
    }
    // For one object with those numbers, s1 = 40 x 50 / 100 = 20 and s2 = 100 x 50 = 5000, so the
    // lens gets 0.004; with no object counted, the lens gets 0.
    l->obsDensity = s2 != 0 ? s1 / s2 : 0.0;
  }
}

void Crank::FixIgnoredLenses() {
  for (auto& l : lenses) {
    bool all_ignored = true;
    // A lens with no objects at all also counts as all ignored.
    for (CrankObj* o : l->objects) all_ignored &= o->ignore != 0;
    if (!all_ignored) continue;
    // Such a lens is treated as known: its focal factors come from the scene's field of view, and
    // no classic term and no rolling shutter is solved.
    l->lensMode = kLensKnown;
    l->focalScale = 1;
    for (int32_t i = 0; i < l->nframe; ++i) {
      double fov = 0;
      // A frame for which FovAt returns 0 keeps its earlier factor.
      if (phase->FovAt(l->camera, l->frames[i], &fov) == 0) continue;
      // A field of view the scene cannot mean (none, or out of range) keeps the neutral factor.
      if (fov > 0 && fov < std::numbers::pi) l->focal[i] = 1.0 / std::tan(fov / 2);
    }
    for (int32_t& b : l->classicSolve) b = 0;
    l->solveRolling = 0;
  }
}

void Crank::ConnectLinks() {
  for (auto& o : objects) {
    for (auto& t : o->trk) {
      if (!t->linkUsable) continue;
      const int32_t target = phase->ItemInt(TRACKER, t->tracker, TRACKER_LINK, -1);
      // A link to the tracker itself or outside the tracker table is ignored. A target with no
      // record leaves link null and linkObject -1.
      if (target < 0 || target >= trackerCount || target == t->tracker) continue;
      CrankTrk* other = trackerRecords[target];
      t->link = other;
      t->linkObject = other ? other->object : -1;
      if (!other) continue;
      // A link within the same object takes the tracker's distance; a link to another object is
      // counted on the target in linkedBy.
      if (other->object == o->object) {
        t->linkDistance = phase->ItemDouble(TRACKER, t->tracker, TRACKER_DIST, 0.0);
      } else {
        ++other->linkedBy;
      }
    }
  }
}

void Crank::LoadMethodCutset() {
  const SceneStore& prefs = phase->Preferences();
  // The block size defaults to 48 when the preferences hold none, and the cutset text is read only
  // when that preference is a string; otherwise an empty text is parsed.
  blockSize = SafeStoreInt(prefs, kDefaultBlockSize, kPrefReduceBlock);
  StringBuf text;
  if (prefs.GetSafeType(kPrefCutset) == DT_STR) GetStoreText(prefs, &text, kPrefCutset);
  cutset = ParseSolverCutset(blockSize, text.Text());
  timingProfile = cutset.timing ? 1 : 0;
}

void Crank::Printf(const char* format, ...) const {
  if (!log) return;
  char buffer[kLogBuffer];
  va_list args;
  va_start(args, format);
  // vsnprintf cuts a longer message to fit the buffer, keeping at most 4095 characters and the
  // terminator.
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  log->Log(buffer);
}

int32_t Crank::LinkedObject(int32_t object) {
  if (!HasObject(object)) return -1;
  CrankObj& o = *objects[object];
  // -999 marks a result not yet worked out.
  if (o.linkedCache != -999) return o.linkedCache;
  int32_t result = -1;
  for (const auto& t : o.trk) {
    const int32_t p = t->linkObject;
    // Trackers without a link, or linked within the object, are skipped; a second distinct object
    // ends the search with -2.
    if (p == -1 || p == object) continue;
    if (result == -1) {
      result = p;
    } else if (result != p) {
      result = -2;
      break;
    }
  }
  // Cached before the linked object is examined, so that objects linking to each other end.
  o.linkedCache = result;
  // Example with objects 1 and 2 linking each other: 1 caches 2 and asks 2; 2 caches 1, asks 1,
  // gets the cached 2 and becomes -3; back in 1 the answer -3 is not -1, so 1 becomes -3 too.
  if (result >= 0 && LinkedObject(result) != -1) {
    result = -3;
    o.linkedCache = result;
  }
  return result;
}

int32_t Crank::DominantEye(int32_t object) const {
  if (!HasObject(object)) return 0;
  const CrankObj& o = *objects[object];
  if (o.stereo == 0) return 0;
  if (o.stereo == CRSTEREO_LEFT) {
    const int32_t d = o.lens ? o.lens->stereo.dominance : 0;
    // Both eyes read the dominance from the left eye's lens, so with dominance 1 the left eye gets
    // -1 and its partner gets 1.
    return d == 0 || d == 2 ? 1 : -1;
  }
  const CrankObj* partner = HasObject(o.partner) ? objects[o.partner].get() : nullptr;
  const int32_t d = partner && partner->lens ? partner->lens->stereo.dominance : 0;
  return d == 1 || d == 3 ? 1 : -1;
}

void ReadChannelAtFrames(SceneStore& store, double* out, const int32_t* frames, int32_t count,
                         int flags, int32_t kind, int32_t item, int32_t attribute,
                         double fallback) {
  // A count of 0 or less leaves out untouched.
  if (count <= 0) return;
  if (!IsKeyList(store, kind, item, attribute)) {
    for (int32_t i = 0; i < count; ++i) out[i] = fallback;
  } else {
    GenKeyTrack track(store, 1, kind, item, attribute);
    track.Reload();
    for (int32_t i = 0; i < count; ++i) out[i] = track.Eval1(frames[i]);
  }
  // The weight conversion also applies to fallback values, and a fallback of 0 stays 0.
  if (flags & kChannelWeights) {
    for (int32_t i = 0; i < count; ++i) out[i] = LinearWeight(out[i]);
  }
}

}  // namespace molt
