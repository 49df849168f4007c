// Crank: the state of one solve over one phase's view of the scene (phase_view.h). It holds
// the settings the solve obeys, one CrankObj per camera or moving object (by object row), one
// CrankLens per camera (in object-row order), the tracker records by tracker row, the tracker
// lists the post-solve selection reads, the bundle adjustment's workspace, per-worker scratch,
// two locks and the timing profile.
//
// A creator (a phase that solves, spinal editing) builds it on its own thread, runs it or
// calls single steps, and destroys it; it cannot be reused for a second full run. Messages go
// to the log sink the creator gives (none: they are dropped unformatted); nothing here asks
// the user anything.
//
// Reading the scene into the records is the construction (crank.cc, crank_lens.cc,
// crank_obj.cc, crank_trk.cc); writing a solution back is StoreSolution (store_solution.cc).
// The records are plain, documented fields: the bundle adjustment and the solve stages work on
// them directly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/stopwatch.h"
#include "foundation/transform.h"
#include "solver/bundle_layout.h"
#include "solver/crank/crank_lens.h"
#include "solver/crank/crank_obj.h"
#include "solver/crank/crank_param.h"
#include "solver/crank/crank_trk.h"
#include "solver/crank/phase_view.h"
#include "solver/reduction_choice.h"

namespace molt {

// Where a solve's messages go. A message that begins with a carriage return replaces the
// previous line; one that begins with "*** " reports a problem.
class SolverLogSink {
 public:
  virtual ~SolverLogSink() = default;
  virtual void Log(const char* text) = 0;
};

// Values of the creator's stop flag.
inline constexpr int32_t kSolveRun = 0;
inline constexpr int32_t kSolveFailed = 1;
inline constexpr int32_t kSolveStopRequested = 2;

// Scene attributes of the solve settings.
inline constexpr int32_t kSceneMaxItersAttr = 102;
inline constexpr int32_t kSceneStopOnItersAttr = 103;
inline constexpr int32_t kSceneStopOnHpixAttr = 104;
inline constexpr int32_t kSceneTroubleModeAttr = 105;
inline constexpr int32_t kSceneKeepWorldSizeAttr = 109;

// Scratch of one pool worker, for the parallel tasks of the bundle adjustment and the
// estimators (they give the arrays their meaning).
struct CrankWorkerScratch {
  std::vector<double> six[6];
  std::vector<int32_t> table;
  std::vector<double> eight[8];
};

class Crank {
 public:
  // Reads the phase's scene into the records (no pool thread involved). cancelFlag is the
  // creator's stop flag; log may be null.
  Crank(PhaseView* phase, int32_t* cancelFlag, SolverLogSink* log);
  ~Crank();
  Crank(const Crank&) = delete;
  Crank& operator=(const Crank&) = delete;

  // The stop flag's value: 0 run, 1 a step failed, 2 the user asked to stop.
  int32_t CancelRequested() const { return cancelFlag ? *cancelFlag : kSolveRun; }
  // Formats a message (at most 4095 characters) into the log; nothing without a sink.
  void Printf(const char* format, ...) const __attribute__((format(printf, 2, 3)));

  int32_t ObjectCount() const { return objectCount; }
  CrankObj& Obj(int32_t object) { return *objects[object]; }
  const CrankObj& Obj(int32_t object) const { return *objects[object]; }
  bool HasObject(int32_t object) const { return object >= 0 && object < objectCount; }

  // The one other object that the object's trackers link to: -1 none, -2 several, -3 when that
  // object links elsewhere itself. Cached on the object.
  int32_t LinkedObject(int32_t object);
  // 0 without a stereo eye; 1 for the dominant eye of the pair (eye 1 with the lens's
  // dominance 0 or 2, eye 2 with its partner's dominance 1 or 3), else -1.
  int32_t DominantEye(int32_t object) const;
  // The transform that places an object's solution in the scene where its coordinate freedoms
  // were left open (the object's default-constraint flags).
  Transform DefaultConstraintTransform(int32_t object);

  // Poses between the optimiser's form and the camera form (solver_poses.cc); object or frame
  // -1 for all; with every frame only solved frames are converted.
  void PosesToCameraForm(int32_t object, int32_t frame);
  void PosesToObjectForm(int32_t object, int32_t frame);

  // Writes the solution into the scene through the phase (store_solution.cc).
  void StoreSolution();
  // Stores one object; returns how many of its trackers were turned far.
  int32_t StoreObject(int32_t object);

  // The bundle adjustment's unknown layout over the current records: the records are copied
  // into bundleProblem (object and lens indices as here, trackers in each object's order), the
  // layout is built into bundleLayout, and the point columns and lens key columns are written
  // back into the CrankTrk and CrankParam records (crank_bundle.cc). A key's column counts
  // among its lens's global unknowns (add bundleProblem.lenses[l].first_global for the
  // reduced matrix); the per-frame blocks and offsets stay in bundleProblem's records.
  void BuildBundleLayout();

  // ---- Settings and records (the order of the solve's record)

  PhaseView* phase = nullptr;
  int32_t* cancelFlag = nullptr;
  SolverLogSink* log = nullptr;
  Stopwatch stopwatch;
  std::vector<double> niceSteps;
  int32_t constrain = 0;
  int32_t constrainActive = 0;
  int32_t maxIterations = 200;
  int32_t keepWorldSize = 0;
  int32_t stopOnIterations = 0;
  double stopErrorHpix = 15;
  int32_t troubleMode = 0;
  int32_t objectCount = 0;
  std::vector<std::unique_ptr<CrankObj>> objects;  // by object row
  int32_t lensCount = 0;
  std::vector<std::unique_ptr<CrankLens>> lenses;  // cameras in object-row order
  int32_t trackerCount = 0;
  std::vector<CrankTrk*> trackerRecords;  // by tracker row; null for trackers not taking part
  std::vector<int32_t> madeFarTrackers, madeZwtTrackers, unsolvedTrackers;

  // The bundle adjustment's workspace.
  BundleProblem bundleProblem;
  BundleLayout bundleLayout;
  double damping = 0;
  double timeBudget = 0;
  int32_t keepLayout = 0;
  int32_t safer = 0;
  double lambda = 0;
  int32_t itersDone = 0;

  std::vector<CrankWorkerScratch> workerScratch;  // one per pool worker; none without
  std::mutex taskLock, taskLock2;
  int32_t slowMode = 0;
  int32_t blockSize = 48;
  SolverCutset cutset;
  int32_t timingProfile = 0;
  std::vector<const char*> profileLabels;
  std::vector<double> profileTimes;
  FILE* timingFile = nullptr;
  int32_t timingColumns = -1;

 private:
  void ReadSettings();
  void BuildRecords();
  void SetObjectDensities();
  void FixIgnoredLenses();
  void ConnectLinks();
  void LoadMethodCutset();
  void StoreLens(CrankLens& lens);
  void StoreFov(CrankLens& lens);
  int32_t StoreTrackers(CrankObj& obj, const Transform& t);
};

// The "nice" world-size steps: 10^i, 2 x 10^i and 5 x 10^i for i = -10 .. 10, in that order,
// those between 0.99 and 1.01e12 rounded to integers.
std::vector<double> BuildNiceNumbers();

// out[i] = the value of the key channel at (kind, item, attribute) on frames[i]; with
// kChannelWeights each value v is a decibel-like weight made linear (0 stays 0). A channel the
// store does not hold reads as `fallback`.
void ReadChannelAtFrames(SceneStore& store, double* out, const int32_t* frames, int32_t count,
                         int flags, int32_t kind, int32_t item, int32_t attribute,
                         double fallback);

// Whether (kind, item, attribute) is a key list (GenKey elements), so that a key-channel view
// may be bound to it.
bool IsKeyList(const SceneStore& store, int32_t kind, int32_t item, int32_t attribute);

// The linear weight of a decibel-like value: 0 for 0 (a hard lock), else 10^((w - 60) / 20).
double LinearWeight(double w);

}  // namespace molt
