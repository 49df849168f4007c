// The shared tables a frame request names by text: the lens calibration table of the shot's
// lens preset (SHOT_PRELENSNAME) and the colour lookup table of its colour map
// (SHOT_PRECOLORNAME). Both live in higher subsystems (lens calibration, footage files), which
// install at start-up how a table is found by name and how its references are counted. Until
// they do, no name resolves and requests carry no table. A request holds one reference on each
// table it names and compares tables by identity.
#pragma once

#include <cstdint>

#include "foundation/string_buf.h"

namespace molt {

struct LensTableServices {
  // The calibration table of that name with a reference taken for the caller, or null (also
  // for an empty name).
  void* (*find)(const StringBuf& name);
  void (*add_ref)(void* table);
  void (*release)(void* table);
  // The table's "mm" setting: non-zero when requests must also compare plate widths.
  int32_t (*mm_setting)(const void* table);
  // The number of advanced lens parameters of a preprocessor lens type (1 to 12).
  int32_t (*param_count)(int32_t lens_type);
};

struct ColorTableServices {
  // The colour table of that name with a reference taken for the caller, or null.
  void* (*acquire)(const StringBuf& name);
  void (*add_ref)(void* table);
  void (*release)(void* table);
  // Maps count pixels of four uint16 (the fourth carries no result) or of three floats; src
  // and dst may be the same. Null: tables are found but not applied.
  void (*apply16)(const void* table, const uint16_t* src, uint16_t* dst, int32_t count);
  void (*apply_float)(const void* table, const float* src, float* dst, int32_t count);
};

// Install the services (null: none); the structures must outlive every request. Set once at
// start-up, before frames are requested.
void SetLensTableServices(const LensTableServices* services);
void SetColorTableServices(const ColorTableServices* services);
const LensTableServices* LensTables();
const ColorTableServices* ColorTables();

}  // namespace molt
