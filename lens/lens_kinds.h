// The twelve lens kinds and their parameter tables. Kind 1, the classic lens, keeps a few
// constant terms in ordinary camera attributes; kinds 2 to 12 keep an ordered list of named
// parameters, each an animated key channel of the camera (object attributes 140 + i) or of a
// shot's or preset's preprocessor lens (attributes 160 + i). These functions answer what a
// kind's parameters are: their number, names, defaults, spinner ranges, how they rescale with
// the image and whether they may be animated.
//
// Kinds come in families that share one parameter list: {2, 6}, {3, 7}, {5, 8}, {9 to 12};
// every function answers the same for the members of a family. A kind outside 1 to 12 is a
// programming error: it is reported as a failed check and answered harmlessly.
//
// Shared with the Win32 front ends: fixed-width types and char texts only.
#pragma once

#include <cstdint>

namespace molt {

enum AdvLensType : int32_t {
  LENSTYPE_PERSP = 1,         // "Classic"
  LENSTYPE_RADIAL4 = 2,       // "Radial 4th-order"
  LENSTYPE_ANAMORPH6 = 3,     // "Anamorphic 6th-order"
  LENSTYPE_SQUASH = 4,        // "Radial+Squash"
  LENSTYPE_ANAMERGED6 = 5,    // "Anamorphic, Merged 6th-order"
  LENSTYPE_STDRADIAL4 = 6,    // "Std. Radial 4th-order"
  LENSTYPE_STDANAMORPH6 = 7,  // "Std. Anamorphic 6th-order"
  LENSTYPE_STDANAMERGED6 = 8, // "Std. Anamorphic, Merged 6th-order"
  LENSTYPE_FISH_STEREO = 9,   // "Fisheye, Stereographic"
  LENSTYPE_FISH_EQUIDIST = 10,
  LENSTYPE_FISH_EQUISOLID = 11,
  LENSTYPE_FISH_ORTHO = 12,
};

inline constexpr int32_t kLensKindCount = 12;
// The longest parameter list (kinds 3 and 7).
inline constexpr int32_t kMaxLensParams = 23;
// Key-channel slots a camera or shot reserves for lens parameters, used or not.
inline constexpr int32_t kLensParamSlots = 128;
// Where the parameter channels start: camera (object) rows and shot or preset rows.
inline constexpr int32_t kObjLensParamAttr = 140;
inline constexpr int32_t kShotLensParamAttr = 160;

// How the solver treats one parameter (object attribute 139, one byte per parameter).
enum LensSolveMode : int32_t {
  kLensManual = 0,         // "Manual"
  kLensCalculate = 1,      // "Calculate"
  kLensAnimateAtKeys = 2,  // "Animate at keys"
  kLensAnimateByFrame = 3, // "Animate by frame"
};

// True for 1 to 12.
constexpr bool IsLensKind(uint32_t kind) { return kind >= 1 && kind <= 12; }

// The kind's name as lists show it; null outside 1 to 12.
const char* LensKindName(uint32_t kind);
// Kind lists show the kinds in menu order: position 0 to 11 stands for kinds 1, 4, 2, 6, 3,
// 5, 7, 8, 9, 10, 11, 12; a position outside 0 to 11 stands for kind 1.
int32_t LensKindAtMenuPosition(int32_t position);
// The reverse: the position of a kind, 0 for a kind that is not in the list.
int32_t LensMenuPosition(uint32_t kind);

// Number of parameters of a camera lens of the kind (0 for kind 1), and the same table for
// shots and presets. A kind outside 1 to 12 is reported and gives 0.
int32_t LensParamCount(uint32_t kind);
int32_t PrepLensParamCount(uint32_t kind);
// The index of HCTR (VCTR is the next one): -1 for kind 1; reported and 0 outside 1 to 12.
int32_t LensCenterParamIndex(uint32_t kind);
// The parameter the lens panel's distortion spinner acts on: -1 for kind 1, 0 for 2 to 12;
// reported and 0 otherwise.
int32_t MainDistortionParamIndex(uint32_t kind);

// True for the centre and rotation parameters (which the solver may calculate but never
// animate), and for every index of a kind without a parameter list.
bool IsCentreOrRot(uint32_t kind, int32_t i);

// The parameter's spinner range and default. An index not in the kind's table gets the
// general row (-5, 5, 0). A kind outside 2 to 12 is reported by the minimum and the default
// (-5 and 0); the maximum answers 5 without a report.
double LensParamMin(uint32_t kind, int32_t i);
double LensParamMax(uint32_t kind, int32_t i);
double LensParamDefault(uint32_t kind, int32_t i);

// How the parameter scales when the image is scaled by s: s to the power of the parameter's
// table power (1 for power 0 and for an index not in the table). A kind outside 2 to 12 is
// reported and gives 1.
double LensParamRescaleFactor(uint32_t kind, int32_t i, double s);

// The parameter's name; null for an index outside the kind's list (always for kind 1).
const char* LensParamName(uint32_t kind, int32_t i);

}  // namespace molt
