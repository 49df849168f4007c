// Separate alpha: a second sequence of images (mattes) whose grey values become the alpha of a
// shot's frames. For each shot with one, the name of the alpha image of a frame is worked out
// once (SetUp), the alpha folder is scanned for the highest-numbered alpha image, and then for
// every frame read the matching alpha image is found (AlphaNameFor) and merged (MergeAlpha).
// A frame past the end of a shorter alpha sequence takes the last alpha image.
//
// The alpha name follows from the footage in one of three ways:
//   mode 1  image sequences (reader type 'i'): from the frame file's trailing number;
//           img0001.jpg pairs with img_alpha0001.png (the "alphaSuffix" preference)
//   mode 2  DNG footage (type 'n'), numbered at a fixed place: the number (a run of four or
//           more digits) is copied into the alpha name; clip_0001.dng pairs with
//           clip_0001_alpha.png or clip_alpha_0001.png
//   mode 3  movies and other readers: from the frame index; clip.mov pairs with
//           clip_alpha0.png, clip_alpha000.png, clip_alpha1.png... (the first found fixes
//           the digit count and the number of frame 0)
// An explicit alpha name (the shot names one of the alpha images) fixes the pattern instead of
// the preference, and its alpha replaces any alpha the frames have. Every set-up that fails
// leaves mode 0 and the frames are read without a separate alpha; no message is shown.
#pragma once

#include <cstdint>

#include "foundation/string_buf.h"
#include "imaging/buffers/img_buffer.h"

namespace molt {

// The "alphaSuffix" preference (Separate-alpha suffix, default "_alpha.png").
inline constexpr int32_t kAlphaSuffixPref = 234;

class SepAlpha {
 public:
  // Sets up the mode the footage reader's type code calls for (see above), with the shot's
  // alpha name (empty: from the preference); `explicitAlpha` is set when one is named. No
  // set-up at all for an empty footage name. Returns whether a separate alpha is in use.
  bool SetUp(int32_t reader_type, const StringBuf& main_name, const StringBuf& alpha_name);

  // The three set-ups; each first sets mode 0 and on success sets its mode.
  bool SetUpFromName(const StringBuf& main_name, const StringBuf& alpha_name);
  bool SetUpFromPosition(const StringBuf& main_name, const StringBuf& alpha_name);
  bool SetUpFromIndex(const StringBuf& main_name, const StringBuf& alpha_name);

  // The alpha image for frame `index`, whose footage file is `main_frame_name` (the reader's
  // FrameFileName, or the footage name): the image of the same number, else the
  // highest-numbered one. False when neither can be opened (and in mode 0).
  bool AlphaNameFor(int32_t index, const StringBuf& main_frame_name, StringBuf* out) const;

  // Reads the alpha image and writes its grey values (the green channel of a colour image)
  // into the frame's alpha plane. False, with the frame's alpha as it was, when the image
  // cannot be read or its size differs from the frame's.
  static bool MergeAlpha(const StringBuf& alpha_name, ImgBuffer* frame);

  // What the frame fetcher does with a frame that was read: when a separate alpha is in use,
  // the caller wants alpha, and the alpha is explicit or the frame has none of its own, merges
  // the frame's alpha image. Returns whether alpha was merged.
  bool ApplyToFrame(ImgBuffer* frame, int32_t index, const StringBuf& main_frame_name,
                    bool want_alpha) const;

  // Searches the alpha folder for the pattern of `kind` (1 and 3: prefix*suffix, 2: prefix
  // with its number replaced by *) and records the highest number found; whether any file
  // matched.
  bool ScanFolder(int32_t kind);
  // Whether prefix + `number` (zero-padded to `digits`) + suffix can be opened.
  bool ProbeNumber(int32_t digits, int32_t number) const;

  int32_t mode = 0;
  int32_t explicitAlpha = 0;
  StringBuf prefix;
  StringBuf suffix;
  int32_t mainNumberPos = 0;
  int32_t mainNumberLen = 0;
  int32_t alphaNumberPos = 0;
  int32_t alphaDigits = 0;
  int32_t highestNumber = 0;
  StringBuf highestText;

 private:
  // The alpha name for the number text `number` in the current mode.
  StringBuf NameWithNumber(const char* number) const;
};

}  // namespace molt
