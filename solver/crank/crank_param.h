// CrankParam: one lens parameter track of a solve. A camera whose lens is of an advanced kind
// (any kind but the classic one) has one track per parameter of its kind, and kinds 3, 5, 7
// and 8 one more for the anamorphic distance. Each value may be left alone ("Manual"), solved
// as one constant ("Calculate"), solved at the user's keys ("Animate at keys", linear between
// them) or solved on every frame ("Animate by frame"), or follow another track through a
// natural cubic spline ("driven").
//
// The track answers the optimiser's one question, the value on a solver frame, and keeps the
// bookkeeping of which keys or frames become unknowns: a key becomes active only when frames
// near it take part in the solve (MarkFrameUsed). The bundle adjustment numbers the active
// keys (Key::column) and adds the image derivatives of an observation into their columns.
//
// Frames are solver frame indices i, 0 .. nframe - 1; the lens's frame table turns them into
// shot frames.
#pragma once

#include <cstdint>
#include <vector>

namespace molt {

class Crank;
class CrankLens;
class Matrix;
class PhaseView;

// Track modes: the per-parameter solve mode of the camera (object attribute 139 for the lens
// parameters, 269 for the anamorphic distance).
inline constexpr int32_t ALPMODE_MANUAL = 0;     // not solved: constant, or between the keys
inline constexpr int32_t ALPMODE_CALCULATE = 1;  // one solved constant
inline constexpr int32_t ALPMODE_ATKEYS = 2;     // one unknown per key, linear between keys
inline constexpr int32_t ALPMODE_BYFRAME = 3;    // one unknown per solver frame
inline constexpr int32_t ALPMODE_DRIVEN = 4;     // a natural spline of the driver track's value
inline constexpr int32_t ALPMODE_NONE = 5;       // the track carries no values of its own

// Which value a track holds (CrankParam::param) besides lens parameter i >= 0.
inline constexpr int32_t kParamAnamorphicDistance = -1;
inline constexpr int32_t kParamDriver = -2;

class CrankParam {
 public:
  struct Key {
    double value = 0;
    double saved = 0;   // snapshot copy
    int32_t frame = 0;  // shot frame of the key
    int32_t active = 0; // the key is an unknown of the solve
    int32_t column = -1;  // the unknown among the lens's global unknowns, -1 none (the layout)
    int32_t marks = 0;  // frames marked so far between this key and the next
  };
  // Where a frame's value lies between two keys: keys[key] blended toward keys[key + 1].
  struct FrameMapEntry {
    int32_t key = 0;
    float fraction = 0;
  };
  struct FrameValue {
    double value = 0;
    double saved = 0;
    int32_t active = 0;
  };

  // Builds the track from the camera's channel of `param` through the phase. A driven track
  // whose knots are damaged (not in frame order) keeps the knots that are; a mode the solver
  // does not know holds the channel's value (see the .cc).
  CrankParam(const PhaseView& phase, CrankLens* lens, int32_t param, int32_t mode);
  // The driver track of a lens's driven tracks.
  static CrankParam* NewDriver(CrankLens* lens);

  CrankParam(const CrankParam&) = delete;
  CrankParam& operator=(const CrankParam&) = delete;

  // The value on solver frame i.
  double ValueAt(int32_t i) const;
  // Solver frame i now takes part in the solve.
  void MarkFrameUsed(int32_t i);
  // Adds column c of d (two rows: image x and y by the lens parameters) of an observation on
  // frame i into the columns of this track's active keys in the two-row J.
  void AddKeyPartials(int32_t i, const Matrix& d, int32_t c, Matrix& J) const;
  // Adds column c of d into column frameColumn of the two-row per-frame block F.
  void AddFramePartials(int32_t i, const Matrix& d, int32_t c, Matrix& F) const;

  // Key and table values to their saved slots, and back.
  void Snapshot();
  void Restore();

  int32_t NumKeys() const { return static_cast<int32_t>(keys.size()); }
  bool IsByFrame() const { return !table.empty(); }
  bool Varies() const { return keys.size() > 1 || !table.empty(); }

  Crank* crank = nullptr;
  CrankLens* lens = nullptr;
  int32_t camera = -1;
  int32_t shot = -1;
  int32_t mode = ALPMODE_MANUAL;
  int32_t param = 0;
  int32_t keyCount = 0;     // keys in `keys`; 1 for a constant, 0 for a by-frame track
  int32_t nframe = 0;
  int32_t frameColumn = -1;  // by-frame tracks: position among the lens's by-frame tracks
  int32_t lastMarked = -1;
  std::vector<Key> keys;
  std::vector<FrameMapEntry> frameMap;  // modes 0 and 2 with two or more keys
  std::vector<FrameValue> table;        // by-frame tracks
  CrankParam* driver = nullptr;         // driven tracks
  int32_t dependants = 0;               // a driver: the tracks it drives
  int32_t knotCount = 0;                // driven tracks: the spline through the keys
  std::vector<double> knotX, knotY, knotY2;
  double knotOffset = 0;  // the abscissa of knot 0 before normalising, and the range
  double knotRange = 1;

 private:
  CrankParam() = default;
  void BuildKeys(const PhaseView& phase, int32_t kind, int32_t row, int32_t attribute,
                 int32_t n, double first_value);
  void BuildKnots(const PhaseView& phase, int32_t kind, int32_t row, int32_t attribute,
                  int32_t n, double first_value);
  void BuildFrameMap();
  // The normalised abscissa of a driven track on frame i.
  double DrivenAbscissa(int32_t i) const;
};

}  // namespace molt
