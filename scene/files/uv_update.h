// Image coordinates of scenes written before release 2023.01 were stored on a scale that
// differs from the current one by (N - 1) / N per axis (N the image width or height in
// pixels); the distortion values that depend on the image size differ accordingly. The load
// rescales every such value of every shot whose earlier image size can be determined.
#pragma once

#include <cstdint>

namespace molt {

class SceneDocument;

// The release before which scenes need the update.
inline constexpr double kUvScaleRelease = 2023.01;

// 1 when the update ran, 0 when it was skipped (no shot's size known, or the user chose to
// skip the shots whose size is not known).
int UpgradeUvCoordinates(SceneDocument& doc);

// Multiplies the first two doubles of every GenKey of the list at (kind, row, attribute) by a
// and b.
void ScaleGenKeyList(SceneDocument& doc, int kind, int row, int attr, double a, double b);

}  // namespace molt
