#include "scene/payload_rules.h"

#include <cstring>

namespace molt {
namespace {

// One run of a payload's layout: `count` values of `width` bytes each, reversed one by one
// when the file's byte order differs. Width 1 stands for bytes that are never swapped
// (single bytes, or unused padding).
struct Run {
  uint8_t width;
  int16_t count;
};

struct PayloadRule {
  Run runs[3];        // the layout from the payload's start; a zero width ends it
  bool every_word;    // the whole payload is 32-bit words, as many as fit
  const char* check;  // the rule a size must meet, or null when the size is not checked
};

constexpr PayloadRule kRules[DT_LAST_KNOWN + 1] = {
    /* 0 DT_NUL */ {},
    /* 1 DT_NOD */ {},
    /* 2 DT_LIS */ {},
    /* 3 int */ {{{4, 1}}},
    /* 4 double */ {{{8, 1}}},
    /* 5 string */ {},
    /* 6 Vector */ {{{8, 3}}, false, "len == sizeof(Vector)"},
    /* 7 Transform */ {{{8, 12}}, false, "len == sizeof(Transform)"},
    /* 8 TrackerKey */ {{{4, 3}}, false, "len == sizeof(TrackerKey)"},
    /* 9 TrackerHist */ {{{4, 4}}, false, "len == sizeof(TrackerHist)"},
    /* 10 OldTransformKey: checked by its upgrade */ {{{8, 12}, {4, 2}}},
    /* 11 FOVKey: checked by its upgrade */ {{{8, 1}, {4, 2}}},
    /* 12 Face */ {{{4, 4}}, false, "len == sizeof(Face)"},
    /* 13 Point */ {{{8, 2}}, false, "len == sizeof(Point)"},
    /* 14 unused */ {},
    /* 15 Blip */ {{{8, 1}, {4, 4}, {2, 4}}, false, "len == sizeof(Blip)"},
    /* 16 CoarseCoef: sized by its upgrade */ {{{4, 1}, {1, 4}, {8, 20}}},
    /* 17 RotoKey */ {{{4, 3}}, false, "len == sizeof(RotoKey)"},
    /* 18 enable key */ {{{4, 1}}, false, "len == sizeof(int)"},
    /* 19 IndividKey */ {{{4, 4}}, false, "len == sizeof(IndividKey)"},
    /* 20 PreLevelKey */ {{{4, 1}, {1, 4}, {8, 3}}, false, "len == sizeof(PreLevelKey)"},
    /* 21 PreROIKey */ {{{4, 1}, {1, 4}, {8, 4}}, false, "len == sizeof(PreROIKey)"},
    /* 22 char */ {},
    /* 23 ArealMap: 109 words, then single bytes */ {{{4, 109}}, false, "len == sizeof(ArealMap)"},
    /* 24 GenKey */ {{{8, 3}, {4, 2}}, false, "len == sizeof(GenKey)"},
    /* 25 key-selection data */ {{}, true},
    /* 26 int array */ {{}, true},
    /* 27 texture array */ {},
    /* 28 texture alpha array */ {{}, true},
    /* 29 VertexTrackerLink */ {{{4, 3}}},
    /* 30 StrokeHeader */ {{{4, 16}}},
    /* 31 TripleLink */ {{{4, 8}}},
    /* 32 long id */ {{{8, 1}}},
    /* 33 FVector */ {{{4, 3}}, false, "len == sizeof(FVector)"},
    /* 34 float */ {{{4, 1}}, false, "len == sizeof(float)"},
    /* 35 HexKey */ {{{8, 6}, {4, 2}}, false, "len == sizeof(HexKey)"},
};

constexpr int32_t kOldXformKeyShort = 100;
constexpr int32_t kFovKeyShort = 12;
constexpr int32_t kCoarseCoefShort = 164;

void Reverse(uint8_t* p, int width) {
  for (int i = 0, j = width - 1; i < j; ++i, --j) {
    const uint8_t t = p[i];
    p[i] = p[j];
    p[j] = t;
  }
}

}  // namespace

void SwapPayload(DatumType type, uint8_t* bytes, int64_t size) {
  if (type < 0 || type > DT_LAST_KNOWN) return;
  const PayloadRule& rule = kRules[type];
  if (rule.every_word) {
    for (int64_t at = 0; at + 4 <= size; at += 4) Reverse(bytes + at, 4);
    return;
  }
  int64_t at = 0;
  for (const Run& run : rule.runs) {
    if (run.width == 0) break;
    for (int i = 0; i < run.count; ++i, at += run.width) {
      if (at + run.width > size) return;
      if (run.width > 1) Reverse(bytes + at, run.width);
    }
  }
}

int32_t CheckPayloadLength(DatumType type, int32_t len) {
  switch (type) {
    case DT_OLDXFORMKEY:
    case DT_FOVKEY: {
      const int32_t sz = DatumFixedSize(type);
      const int32_t short_len = type == DT_OLDXFORMKEY ? kOldXformKeyShort : kFovKeyShort;
      if (len == short_len) return sz;
      return len == sz ? len : -1;
    }
    case DT_COARSECOEF:
      // Any size but the current and the older one carries nothing usable: it is replaced.
      return DatumFixedSize(DT_COARSECOEF);
    default:
      break;
  }
  if (type < 0 || type > DT_LAST_KNOWN) return len;
  const PayloadRule& rule = kRules[type];
  if (rule.check && len != DatumFixedSize(type)) return -1;
  return len;
}

void UpgradePayload(DatumType type, const uint8_t* in, int32_t old_len, uint8_t* out,
                    int32_t new_len) {
  std::memset(out, 0, new_len);
  if (type == DT_COARSECOEF) {
    if (old_len == kCoarseCoefShort) {
      // The older layout packed the doubles right after the int; they now start at byte 8.
      std::memcpy(out, in, 4);
      std::memcpy(out + 8, in + 4, kCoarseCoefShort - 4);
    } else if (old_len == new_len) {
      std::memcpy(out, in, new_len);
    }
    return;
  }
  std::memcpy(out, in, old_len < new_len ? old_len : new_len);
}

bool UpgradeKeepsPayload(DatumType type, int32_t old_len) {
  return type != DT_COARSECOEF || old_len == kCoarseCoefShort ||
         old_len == DatumFixedSize(DT_COARSECOEF);
}

}  // namespace molt
