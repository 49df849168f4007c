// The attribute numbers of a shot row (node kind SHOT in the scene store, one row per shot,
// addressed {SHOT, shot, attribute} or {SHOT, shot, attribute, element}). They are fixed: scene
// files store them, and the remote-control listener and the scripts name them. Prepset rows
// carry copies of a shot's preprocessor attributes at the same numbers. Attributes without a
// constant of their own are named by their script names in kShot... constants.
#pragma once

#include <cstdint>

namespace molt {

inline constexpr int32_t SHOT_NAME = 0;         // string: the footage file name
inline constexpr int32_t SHOT_ASPECT = 1;       // double: image aspect of the working image
inline constexpr int32_t SHOT_START = 2;        // int: first frame of the range
inline constexpr int32_t SHOT_END = 3;          // int: last frame of the range
inline constexpr int32_t SHOT_RATE = 4;         // double: frames per second
inline constexpr int32_t SHOT_QLEN = 5;         // int
inline constexpr int32_t SHOT_INTLC = 6;        // int: interlace (field) mode 0-4
inline constexpr int32_t SHOT_HIREZ = 7;        // int
inline constexpr int32_t SHOT_HANDHELD = 8;     // int
inline constexpr int32_t SHOT_SPLINES = 9;      // int list: the shot's roto splines
inline constexpr int32_t SHOT_ALFLEV = 10;      // int: alpha levels
inline constexpr int32_t SHOT_BLIPAR = 11;      // node table of doubles: blip-finding parameters
inline constexpr int32_t SHOT_16BITSRC = 12;    // int: processing depth (a PixelDepth)
inline constexpr int32_t SHOT_RANGEADJ = 13;    // double: range adjustment in f-stops
inline constexpr int32_t SHOT_PLATEW = 14;      // double: back-plate width, mm
inline constexpr int32_t SHOT_SQEZ = 15;        // double: anamorphic squeeze
inline constexpr int32_t SHOT_BIASTIME = 16;    // double
inline constexpr int32_t SHOT_SYNC = 17;        // int
inline constexpr int32_t SHOT_PRESUB = 18;      // int: preprocessor subsample factor 1, 2 or 4
inline constexpr int32_t SHOT_PRECOLOR = 19;    // key channel: saturation, neutral 1
inline constexpr int32_t SHOT_PREHUE = 20;      // key channel: hue, degrees
inline constexpr int32_t SHOT_PRELEVTRK = 21;   // key channel, 3 components: black, mid, white
inline constexpr int32_t SHOT_PREROICTR = 22;   // key channel, 2 components: region centre
inline constexpr int32_t SHOT_PREDISTORT = 23;  // key channel: quadratic lens distortion
inline constexpr int32_t SHOT_PRESCALE = 24;    // key channel: lens scale
inline constexpr int32_t SHOT_PREAPPLY = 25;    // int: which of the preprocessor's two routes
inline constexpr int32_t SHOT_PRECHAN = 26;     // int: channel 0 RGB, 1 luma, 2 R, 3 G, 4 B, 5 A
inline constexpr int32_t SHOT_PREINVERT = 27;   // int
inline constexpr int32_t SHOT_PREBLUR = 28;     // key channel
inline constexpr int32_t SHOT_PREPADL = 29;     // double: padding, fraction of the image
inline constexpr int32_t SHOT_PREPADT = 30;
inline constexpr int32_t SHOT_PREPADR = 31;
inline constexpr int32_t SHOT_PREPADB = 32;
inline constexpr int32_t SHOT_SKIPFRAME = 33;  // char list: per-frame skip flags
inline constexpr int32_t SHOT_SRCASP = 34;     // double: source aspect
inline constexpr int32_t SHOT_REFASP = 35;     // double: reference aspect
inline constexpr int32_t SHOT_AREALMAP = 36;   // areal-map list
inline constexpr int32_t SHOT_AVGVEL = 37;     // Point list
inline constexpr int32_t SHOT_SCNENA = 38;     // int: green-screen key enabled
inline constexpr int32_t SHOT_SCNLUMA = 39;
inline constexpr int32_t SHOT_SCNCHROMA = 40;
inline constexpr int32_t SHOT_SCNHUE = 41;
inline constexpr int32_t SHOT_SCNHUETOL = 42;
inline constexpr int32_t SHOT_SCNRAD = 43;
inline constexpr int32_t SHOT_SCNCOV = 44;
inline constexpr int32_t SHOT_GYRO_MODE = 45;     // int: stabiliser mode bits
inline constexpr int32_t SHOT_GYRO_FREQ = 46;     // key channel
inline constexpr int32_t SHOT_GYRO_MAXSCL = 47;   // double
inline constexpr int32_t SHOT_GYRO_FIXMOT = 48;   // key channel, 2 components: motion adjustment
inline constexpr int32_t SHOT_GYRO_FIXSCL = 49;   // key channel: scale adjustment
inline constexpr int32_t SHOT_GYRO_FIXROT = 50;   // key channel: rotation adjustment, radians
inline constexpr int32_t SHOT_GYRO_FIXFOV = 51;   // key channel: field of view, radians
inline constexpr int32_t SHOT_GYRO_OUTHRES = 52;  // int: stabiliser output width
inline constexpr int32_t SHOT_GYRO_OUTVRES = 53;  // int: stabiliser output height
inline constexpr int32_t SHOT_GYRO_OUTASP = 54;   // double: stabiliser output aspect
inline constexpr int32_t SHOT_GYRO_ACT = 56;      // Vector list: actual rotations per frame
inline constexpr int32_t SHOT_GYRO_REF = 57;      // Vector list: reference rotations per frame
inline constexpr int32_t SHOT_KEEPALPHA = 64;     // int
inline constexpr int32_t SHOT_PREHIPASS = 65;     // key channel
inline constexpr int32_t SHOT_PREINTERP = 66;     // int: resampling kernel
inline constexpr int32_t SHOT_SUPVFILT = 67;      // int
inline constexpr int32_t SHOT_FRAMECNT = 68;      // int: footage frames
inline constexpr int32_t SHOT_STEREO = 69;        // int: 0 no, 1 left eye, 2 right eye
inline constexpr int32_t SHOT_PRECUBIC = 70;      // key channel: cubic lens distortion
inline constexpr int32_t SHOT_PRELENSNAME = 71;   // string: lens preset name
inline constexpr int32_t SHOT_PREROISIZ = 72;  // key channel, 2 components: region-of-interest size
inline constexpr int32_t SHOT_CROSSMAP = 73;
inline constexpr int32_t SHOT_XBINDEX = 74;
inline constexpr int32_t SHOT_PRECOLORNAME = 75;  // string: colour map (LUT) name
inline constexpr int32_t SHOT_PREEXPOSE = 76;     // key channel: exposure
inline constexpr int32_t SHOT_16BITOUT = 77;  // int: store depth; negative: the processing depth
inline constexpr int32_t SHOT_RENDER_FILE = 78;
inline constexpr int32_t SHOT_RENDER_SET = 79;
inline constexpr int32_t SHOT_RENDER_COMPR = 80;
inline constexpr int32_t SHOT_RENDER_READY = 81;
inline constexpr int32_t SHOT_PREMIRROR = 82;     // int
inline constexpr int32_t SHOT_STDOMIN = 83;       // int: dominant camera of a stereo pair
inline constexpr int32_t SHOT_STAXIS_LOCK = 102;  // int list: stereo axis-lock flags
inline constexpr int32_t SHOT_UATTR = 103;        // node table: user attributes

// Attributes known by their script names.
inline constexpr int32_t kShotLumaBlur = 113;      // key channel
inline constexpr int32_t kShotChromaBlur = 114;    // key channel
inline constexpr int32_t kShotDenoise = 117;       // key channel
inline constexpr int32_t kShotVrMode = 118;        // int: 360-degree VR mode
inline constexpr int32_t kShotQuartic = 119;       // key channel
inline constexpr int32_t kShotLensType = 120;      // int: preprocessor lens type 1-12
inline constexpr int32_t kShotAlphaName = 123;     // string: separate alpha name
inline constexpr int32_t kShotVertScale = 124;     // key channel
inline constexpr int32_t kShotEccentricity = 125;  // key channel
inline constexpr int32_t kShotCurveMask = 141;     // int: colour-curve enable bits
inline constexpr int32_t kShotCurveRange = 142;    // double list of 4
inline constexpr int32_t kShotCurves = 143;        // + c: node table of point key channels
inline constexpr int32_t kShotCurveCorners = 151;  // + c: char list of corner flags
inline constexpr int32_t kShotLensParams = 160;    // + i: advanced lens parameter channels
inline constexpr int32_t kShotLensParamSlots = 128;

}  // namespace molt
