// Upgrade steps the shots share with the preprocessor presets (which hold the same
// preprocessor attributes under the same numbers): the key formats of the oldest releases,
// scalar parameters that became key channels, and the colour curves.
#pragma once

#include <cstdint>

namespace molt {

class SceneDocument;
class SceneStore;

// Level keys and region-of-interest keys of their own formats, and the colour, hue,
// distortion and scale doubles, become GenKey channels. Returns how many conversions ran.
int32_t UpgradePreprocessorKeys(SceneStore& s, int kind, int32_t row);
// Attributes 28, 113, 114, 65 and 117 as doubles (or absent) become key channels holding that
// value at frame 0. Not counted.
void ConvertPrepParamsToKeys(SceneStore& s, int kind, int32_t row, bool keyed);
// The colour-curve steps: curves created (count <= 141), the saturation curve's table
// (<= 147), and the corner lists of tables that had at most 155 slots before. Returns how many
// counted steps ran.
int32_t UpgradeColorCurves(SceneStore& s, int kind, int32_t row);
// Every key of attribute 125 whose first value is not exactly 1 takes the square root of its
// magnitude (releases up to 19.03 stored the eccentricity squared). Returns the keys changed.
int32_t RootEccentricityKeys(SceneStore& s, int kind, int32_t row);
// The levels channel loses its keys when a colour preset is named (releases before 22.01).
void DropLevelsUnderColorPreset(SceneStore& s, int kind, int32_t row);

// The preprocessor presets (node kind PREPSET). Returns the counted steps.
int32_t UpgradePrepsets(SceneDocument& doc, int32_t code);

}  // namespace molt
