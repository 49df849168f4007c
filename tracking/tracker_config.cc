/*
 * This file copies per-object tuning overrides into the scene store and writes default
 * blip-detection parameters for a shot. ApplyTrackerConfigOverrides reads the object's
 * configuration set (OBJ_COCO). For each entry of kOverrides found in that set, it writes the
 * value to an element of the object's OBJ_LINKPAR or its shot's SHOT_BLIPAR. Entries are written
 * in table order, as integer or double. InitBlipParams writes the spot and/or edge defaults chosen
 * by group bits. Integer-typed elements are truncated from the table's doubles.
 */
#include "tracking/tracker_config.h"

#include "scene/object_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"
#include "tracking/config_store.h"

namespace molt {
namespace {

enum class Target { kObjectLinkPar, kShotBlipPar };

// One override: a tuning-store code, whether it is read as an integer, which list it goes to, and
// the element index within that list.
struct Override {
  int32_t code;
  bool integer;
  Target target;
  int32_t element;
};

// In the order the overrides are written.
const Override kOverrides[] = {
    {FourCC("mtkl"), true, Target::kObjectLinkPar, OBJ_LINKPAR_MINTRKLEN},
    {FourCC("Mtkc"), true, Target::kObjectLinkPar, OBJ_LINKPAR_MAXTRKCNT},
    {FourCC("mcov"), true, Target::kObjectLinkPar, OBJ_LINKPAR_MINTRKPERFRM},
    {FourCC("sbsz"), true, Target::kShotBlipPar, 1},
    {FourCC("sthr"), false, Target::kShotBlipPar, 3},
    {FourCC("sdns"), false, Target::kShotBlipPar, 9},
    {FourCC("smat"), false, Target::kShotBlipPar, 5},
    {FourCC("smar"), false, Target::kShotBlipPar, 7},
    {FourCC("bbsz"), true, Target::kShotBlipPar, 0},
    {FourCC("bthr"), false, Target::kShotBlipPar, 2},
    {FourCC("bdns"), false, Target::kShotBlipPar, 8},
    {FourCC("bmat"), false, Target::kShotBlipPar, 4},
    {FourCC("bmar"), false, Target::kShotBlipPar, 6},
};

// Elements of SHOT_BLIPAR that detection reads as integers; the others are doubles.
bool BlipParamIsInt(int element) {
  // These indices decide whether a default is stored with SetStoreInt or SetStoreDouble.
  switch (element) {
    case 0:
    case 1:
    case 10:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The default configuration set number is itself read from the tuning store.
int32_t DefaultObjectConfigSet() { return TuningStore().GetInt(FourCC("glob"), FourCC("dcor")); }

void ApplyTrackerConfigOverrides(SceneStore& scene, int object) {
  const int32_t set = GetStoreInt(scene, OBJECT, object, OBJ_COCO);
  const int32_t shot = GetStoreInt(scene, OBJECT, object, OBJ_SHOT);
  for (const Override& o : kOverrides) {
    // A code absent from the object's set leaves that element as it was.
    if (!TuningStore().Has(set, o.code)) continue;
    // The target chooses node kind, index and attribute together: the object and OBJ_LINKPAR, or
    // the object's shot and SHOT_BLIPAR.
    const int a0 = o.target == Target::kObjectLinkPar ? OBJECT : SHOT;
    const int a1 = o.target == Target::kObjectLinkPar ? object : shot;
    const int a2 = o.target == Target::kObjectLinkPar ? OBJ_LINKPAR : SHOT_BLIPAR;
    if (o.integer)
      SetStoreInt(scene, TuningStore().GetInt(set, o.code), a0, a1, a2, o.element);
    else
      SetStoreDouble(scene, TuningStore().GetDouble(set, o.code), a0, a1, a2, o.element);
  }
}

void InitBlipParams(SceneStore& scene, int shot, int groups) {
  // The spot group is written in this order (undo records follow it); elements 2 and 3, the
  // thresholds, get no default.
  struct Default {
    int element;
    double value;
  };
  static constexpr Default kSpot[] = {{0, 7},         {8, 0.001},       {4, 1.0 / 36},
                                      {6, 1.0 / 360}, {1, 7},           {9, 0.002},
                                      {5, 1.0 / 36},  {7, 1.0 / 360}};
  static constexpr Default kEdge[] = {{10, 7},  {11, 800.0 / 32767}, {12, 0.2},   {13, 12},
                                      {14, 18}, {15, 4},             {16, 3},     {17, 10},
                                      {18, 33.75}, {19, 45.0},       {20, 8000.0 / 32767}};
  auto write = [&](const Default& d) {
    // Example: {0, 7} is stored as the integer 7, while {11, 800.0 / 32767} stays a double of
    // about 0.0244.
    if (BlipParamIsInt(d.element))
      SetStoreInt(scene, static_cast<int32_t>(d.value), SHOT, shot, SHOT_BLIPAR, d.element);
    else
      SetStoreDouble(scene, d.value, SHOT, shot, SHOT_BLIPAR, d.element);
  };
  // groups is a bit mask; with both bits set, spot defaults are written before edge defaults.
  if (groups & kBlipSpotParams)
    for (const Default& d : kSpot) write(d);
  if (groups & kBlipEdgeParams)
    for (const Default& d : kEdge) write(d);
}

}  // namespace molt
