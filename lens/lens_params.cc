/*
 * Resets lens-parameter key channels to a lens kind's defaults and binds per-parameter tracks for
 * reading an animated camera lens frame by frame. ResetKeyChannel is the single-channel step:
 * ResetLensParams runs it over the kind's parameter count, filtering by solve mode when asked, and
 * then empties the unused slots up to the 128th. ResetLensParamChannel reads the camera's kind
 * from attribute 138 and always rewrites one channel. LensParamTracks::Open must run before Eval
 * or EvalAll, and each call rebuilds every track.
 */
#include "lens/lens_params.h"

#include "lens/lens_kinds.h"

namespace molt {
namespace {

constexpr int32_t kObjLensKindAttr = 138;
constexpr int32_t kObjLensModeAttr = 139;

// The solve mode of camera parameter i; 0 (Manual) when the mode list is absent.
int32_t SolveModeOf(const SceneStore& store, int camera, int32_t i) {
  // Anything other than a list, such as an absent node or a scalar, reads as Manual; otherwise
  // byte i of the list is the mode.
  if (store.GetSafeType(OBJECT, camera, kObjLensModeAttr) != DT_LIS) return kLensManual;
  uint8_t mode = 0;
  store.Get(DT_CHAR, &mode, 1, OBJECT, camera, kObjLensModeAttr, i);
  return mode;
}

}  // namespace

int ResetKeyChannel(int force, SceneStore& store, double value, int node_kind, int item,
                    int attribute) {
  // The unforced skip needs both a list and a GenKey first element; the equality test is exact, so
  // a NaN default never matches and is always rewritten.
  if (!force && store.GetSafeType(node_kind, item, attribute) == DT_LIS &&
      store.GetSafeType(node_kind, item, attribute, 0) == DT_GENKEY) {
    GenKey current{};
    if (store.GetListDefault(DT_GENKEY, &current, sizeof(current), node_kind, item, attribute) &&
        current.v[0] == value)
      return 0;
  }
  // The slot may lie beyond the item's table: PutNode grows it.
  store.PutNode(nullptr, node_kind, item, attribute);
  const GenKey def = ChannelDefault(value);
  store.NewList(DT_GENKEY, &def, sizeof(def), node_kind, item, attribute);
  return 1;
}

int32_t ResetLensParams(SceneStore& store, uint32_t kind, int node_kind, int item,
                        int first_attribute, int mode) {
  const bool camera = node_kind == OBJECT;
  const int32_t count = camera ? LensParamCount(kind) : PrepLensParamCount(kind);
  int32_t total = 0;
  for (int32_t i = 0; i < count; ++i) {
    // Shot and preset rows have no mode list, so every parameter is reset there; on camera rows
    // any mode byte outside 1 to 3 is skipped.
    if (mode == kLensResetCalculated && camera) {
      const int32_t m = SolveModeOf(store, item, i);
      if (m < kLensCalculate || m > kLensAnimateByFrame) continue;
    }
    // Calculated mode forces the selected channels; modes 0 and 1 pass straight through as the
    // force flag.
    const int force = mode == kLensResetCalculated ? 1 : mode;
    total += ResetKeyChannel(force, store, LensParamDefault(kind, i), node_kind, item,
                             first_attribute + i);
  }
  const int32_t slots = store.GetCount(node_kind, item);
  // For a kind 2 camera: count 8, so slots 148 to 267 are checked.
  for (int32_t a = first_attribute + count; a < first_attribute + kLensParamSlots; ++a) {
    // A slot below the table's count that is already DT_NUL is left alone; every slot at or past
    // the count is written, which grows the table, and is counted.
    if (a < slots && store.GetSafeType(node_kind, item, a) == DT_NUL) continue;
    store.PutNode(nullptr, node_kind, item, a);
    ++total;
  }
  return total;
}

void ResetLensParamChannel(SceneStore& store, int i, int camera) {
  // Starts as the classic kind; LensParamDefault reports kind 1 and gives 0.
  int32_t kind = LENSTYPE_PERSP;
  store.Get(DT_INT, &kind, sizeof(kind), OBJECT, camera, kObjLensKindAttr);
  const int attribute = kObjLensParamAttr + i;
  store.PutNode(nullptr, OBJECT, camera, attribute);
  const GenKey def = ChannelDefault(LensParamDefault(kind, i));
  store.NewList(DT_GENKEY, &def, sizeof(def), OBJECT, camera, attribute);
}

void LensParamTracks::Open(SceneStore& store, uint32_t kind, int camera) {
  store_ = &store;
  kind_ = static_cast<int32_t>(kind);
  tracks_.clear();
  const int32_t count = LensParamCount(kind);
  tracks_.reserve(count);
  for (int32_t i = 0; i < count; ++i) {
    // BuildSplines runs at bind time, so Eval1 calls cost no set-up.
    auto track = std::make_unique<GenKeyTrack>(store, 1, OBJECT, camera, kObjLensParamAttr + i);
    track->BuildSplines();
    tracks_.push_back(std::move(track));
  }
}

// params must hold count() doubles; with no tracks (kind 1) nothing is written.
void LensParamTracks::EvalAll(int frame, double* params) {
  for (int32_t i = 0; i < count(); ++i) params[i] = tracks_[i]->Eval1(frame);
}

}  // namespace molt
