// Attribute numbers of a shot row (node kind SHOT, path (1, row, attribute)): the names by
// which scripts and the remote-control language address them, and named constants for the
// attributes known only by number.
//
// Shared with the Win32 front ends: fixed-width types only.
#pragma once

#include <cstdint>

namespace molt {

inline constexpr int32_t SHOT_NAME = 0;       // string: footage file name
inline constexpr int32_t SHOT_ASPECT = 1;     // double: working-image aspect
inline constexpr int32_t SHOT_START = 2;      // int: first frame of the range
inline constexpr int32_t SHOT_END = 3;        // int: last frame of the range
inline constexpr int32_t SHOT_RATE = 4;       // double: frames per second
inline constexpr int32_t SHOT_QLEN = 5;
inline constexpr int32_t SHOT_INTLC = 6;      // int: interlace mode; 1 and 2 double the frames
inline constexpr int32_t SHOT_HIREZ = 7;
inline constexpr int32_t SHOT_HANDHELD = 8;
inline constexpr int32_t SHOT_SPLINES = 9;    // int list: the shot's roto splines
inline constexpr int32_t SHOT_ALFLEV = 10;    // int: number of alpha levels
inline constexpr int32_t SHOT_BLIPAR = 11;    // table: blip-finding parameters
inline constexpr int32_t SHOT_BLIPAR_BIGDENS = 8;  // doubles in SHOT_BLIPAR: blip densities
inline constexpr int32_t SHOT_BLIPAR_SMLDENS = 9;
inline constexpr int32_t SHOT_16BITSRC = 12;
inline constexpr int32_t SHOT_RANGEADJ = 13;
inline constexpr int32_t SHOT_PLATEW = 14;    // double: back plate width
inline constexpr int32_t SHOT_SQEZ = 15;      // double: anamorphic squeeze
inline constexpr int32_t SHOT_BIASTIME = 16;
inline constexpr int32_t SHOT_SYNC = 17;
inline constexpr int32_t SHOT_PRESUB = 18;
inline constexpr int32_t SHOT_PRECOLOR = 19;
inline constexpr int32_t SHOT_PREHUE = 20;
inline constexpr int32_t SHOT_PRELEVTRK = 21;
inline constexpr int32_t SHOT_PREROICTR = 22;
inline constexpr int32_t SHOT_PREDISTORT = 23;
inline constexpr int32_t SHOT_PRESCALE = 24;
inline constexpr int32_t SHOT_PREAPPLY = 25;
inline constexpr int32_t SHOT_PRECHAN = 26;
inline constexpr int32_t SHOT_PREINVERT = 27;
inline constexpr int32_t SHOT_PREBLUR = 28;
inline constexpr int32_t SHOT_PREPADL = 29;   // doubles: padding fractions left, top, right,
inline constexpr int32_t SHOT_PREPADT = 30;   // bottom
inline constexpr int32_t SHOT_PREPADR = 31;
inline constexpr int32_t SHOT_PREPADB = 32;
inline constexpr int32_t SHOT_SKIPFRAME = 33;
inline constexpr int32_t SHOT_SRCASP = 34;
inline constexpr int32_t SHOT_REFASP = 35;
inline constexpr int32_t SHOT_AREALMAP = 36;
inline constexpr int32_t SHOT_AVGVEL = 37;
// Green-screen key.
inline constexpr int32_t SHOT_SCNENA = 38;
inline constexpr int32_t SHOT_SCNLUMA = 39;
inline constexpr int32_t SHOT_SCNCHROMA = 40;
inline constexpr int32_t SHOT_SCNHUE = 41;
inline constexpr int32_t SHOT_SCNHUETOL = 42;
inline constexpr int32_t SHOT_SCNRAD = 43;
inline constexpr int32_t SHOT_SCNCOV = 44;
// Stabiliser.
inline constexpr int32_t SHOT_GYRO_MODE = 45;
inline constexpr int32_t SHOT_GYRO_FREQ = 46;
inline constexpr int32_t SHOT_GYRO_MAXSCL = 47;
inline constexpr int32_t SHOT_GYRO_FIXMOT = 48;
inline constexpr int32_t SHOT_GYRO_FIXSCL = 49;
inline constexpr int32_t SHOT_GYRO_FIXROT = 50;
inline constexpr int32_t SHOT_GYRO_FIXFOV = 51;
inline constexpr int32_t SHOT_GYRO_OUTHRES = 52;
inline constexpr int32_t SHOT_GYRO_OUTVRES = 53;
inline constexpr int32_t SHOT_GYRO_OUTASP = 54;
inline constexpr int32_t SHOT_GYRO_ACT = 56;
inline constexpr int32_t SHOT_GYRO_REF = 57;
inline constexpr int32_t SHOT_KEEPALPHA = 64;
inline constexpr int32_t SHOT_PREHIPASS = 65;
inline constexpr int32_t SHOT_PREINTERP = 66;
inline constexpr int32_t SHOT_SUPVFILT = 67;
inline constexpr int32_t SHOT_FRAMECNT = 68;  // int: frames of the footage
inline constexpr int32_t SHOT_STEREO = 69;    // int: 0 none, 1 left eye, 2 right eye
inline constexpr int32_t SHOT_PRECUBIC = 70;
inline constexpr int32_t SHOT_PRELENSNAME = 71;
inline constexpr int32_t SHOT_PREROISIZ = 72;
inline constexpr int32_t SHOT_CROSSMAP = 73;
inline constexpr int32_t SHOT_XBINDEX = 74;
inline constexpr int32_t SHOT_PRECOLORNAME = 75;
inline constexpr int32_t SHOT_PREEXPOSE = 76;
inline constexpr int32_t SHOT_16BITOUT = 77;
inline constexpr int32_t SHOT_RENDER_FILE = 78;
inline constexpr int32_t SHOT_RENDER_SET = 79;
inline constexpr int32_t SHOT_RENDER_COMPR = 80;
inline constexpr int32_t SHOT_RENDER_READY = 81;
inline constexpr int32_t SHOT_PREMIRROR = 82;
inline constexpr int32_t SHOT_STDOMIN = 83;   // int: dominant camera of a stereo pair
inline constexpr int32_t SHOT_STIOD_MD = 84;  // ints 84-89: stereo channel modes
inline constexpr int32_t SHOT_STIOD_VAL = 90; // GenKey lists 90-95: stereo values
inline constexpr int32_t SHOT_STIOD_WEI = 96; // GenKey lists 96-101: stereo weights
inline constexpr int32_t SHOT_STAXIS_LOCK = 102;
inline constexpr int32_t SHOT_UATTR = 103;

// Attributes known by number.
inline constexpr int32_t kShotLumaBlurAttr = 113;     // key channel
inline constexpr int32_t kShotChromaBlurAttr = 114;   // key channel
inline constexpr int32_t kShotDenoiseAttr = 117;      // key channel
inline constexpr int32_t kShotQuarticAttr = 119;      // key channel
inline constexpr int32_t kShotAlphaNameAttr = 123;    // string: separate alpha name
inline constexpr int32_t kShotVertScaleAttr = 124;    // key channel
inline constexpr int32_t kShotEccentricityAttr = 125; // key channel
inline constexpr int32_t kShotLensParamSlots = 128;   // lens parameter channels 160..287
inline constexpr int32_t kShotDoCornersAttr = 104;
inline constexpr int32_t kShotUidAttr = 105;
inline constexpr int32_t kShotIsSurveyAttr = 106;         // int
inline constexpr int32_t kShotRollingEnableAttr = 107;    // int
inline constexpr int32_t kShotRollingShutterAttr = 108;   // double
inline constexpr int32_t kShotPreviewFileAttr = 109;      // strings 109-111: preview movie file,
inline constexpr int32_t kShotPreviewComprAttr = 110;     // compression and settings
inline constexpr int32_t kShotPreviewSetAttr = 111;
inline constexpr int32_t kShotLightInvariantAttr = 135;   // int
inline constexpr int32_t kShotVrModeAttr = 118;       // int: bit 0 = a 360-degree VR shot
inline constexpr int32_t kShotLensKindAttr = 120;     // int: the preprocessor's lens kind
inline constexpr int32_t kShotMatchFramesAttr = 136;  // int: number frames as the files do
inline constexpr int32_t kShotSavedWidthAttr = 139;   // ints: processed output size
inline constexpr int32_t kShotSavedHeightAttr = 140;
inline constexpr int32_t kShotCurveEnableAttr = 141;  // int
inline constexpr int32_t kShotCurveRangeAttr = 142;   // double list
inline constexpr int32_t kShotCurvesAttr = 143;       // tables 143-147: colour curves
inline constexpr int32_t kShotCurveCornersAttr = 151; // char lists 151-155
inline constexpr int32_t kShotLensParamAttr0 = 160;   // GenKey lists 160 + i

}  // namespace molt
