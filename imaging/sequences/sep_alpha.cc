// Separate alpha; see sep_alpha.h.
#include "imaging/sequences/sep_alpha.h"

#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "imaging/readers/image_file.h"
#include "imaging/readers/reader.h"
#include "imaging/sequences/file_numbers.h"
#include "scene/pref_store.h"

namespace molt {

namespace {

// The most digits a frame number is read with; longer runs are not numbers of frames.
constexpr int32_t kMaxNumberDigits = 9;

struct NameParts {
  StringBuf drive, folder, base, ext;

  // The drive and the folder: where the file lies.
  StringBuf Place() const {
    StringBuf place(drive);
    place.Append(folder);
    return place;
  }
};

// The drive, folder, base and extension as SplitPath gives them; Place joins the first two again.
NameParts Split(const StringBuf& name) {
  NameParts parts;
  name.SplitPath(&parts.drive, &parts.folder, &parts.base, &parts.ext);
  return parts;
}

// The length of the run of digits that ends the text.
int32_t TrailingDigits(const StringBuf& text) {
  int32_t n = 0;
  const char* t = text.Text();
  for (int32_t i = text.Length() - 1; i >= 0 && t[i] >= '0' && t[i] <= '9'; --i) ++n;
  return n;
}

// The value of a run of digits (up to kMaxNumberDigits of them); -1 for a longer run.
int32_t DigitsValue(const char* digits, int32_t count) {
  // Nine digits at most keep the value inside int32_t; a longer run is rejected rather than
  // overflowing.
  if (count > kMaxNumberDigits) return -1;
  int32_t v = 0;
  for (int32_t i = 0; i < count; ++i) v = v * 10 + (digits[i] - '0');
  return v;
}

// A file counts as present when it can be opened for reading.
bool CanOpen(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  fclose(f);
  return true;
}

// The text before `pos`, then `middle`, then the text from pos + count on.
StringBuf Replace(const StringBuf& text, int32_t pos, int32_t count, const char* middle) {
  StringBuf out, tail;
  // Example: Replace("clip_0001.png", 5, 4, "0042") gives "clip_0042.png".
  out.AssignMid(text, 0, pos);
  out.AppendText(middle);
  tail.AssignMid(text, pos + count, -1);
  out.Append(tail);
  return out;
}

// The suffix preference split into the text before its extension and its extension.
bool SuffixPreference(StringBuf* suffix_base, StringBuf* suffix_ext) {
  StringBuf pref = PrefText(kAlphaSuffixPref);
  // With no preference there is no suffix to build alpha names from, so every automatic set-up
  // fails.
  if (pref.Empty()) return false;
  StringBuf drive, folder;
  pref.SplitPath(&drive, &folder, suffix_base, suffix_ext);
  return true;
}

// Calls fn(file name) for every entry of the folder (the current folder for an empty one).
template <class Fn>
void ForEachFile(const StringBuf& folder, Fn fn) {
  // The unique_ptr closes the folder on every way out, including a callback that returns early.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.Empty() ? "." : folder.Text()), closedir);
  if (!dir) return;
  while (const dirent* entry = readdir(dir.get())) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    fn(entry->d_name);
  }
}

}  // namespace

bool SepAlpha::SetUp(int32_t reader_type, const StringBuf& main_name, const StringBuf& alpha_name) {
  // Mode is cleared first so a failed set-up leaves separate alpha off. The reader type picks the
  // naming scheme: IFL lists match by trailing number (mode 1), DNG by the number's fixed position
  // (mode 2), all others by frame index (mode 3).
  mode = 0;
  if (main_name.Empty()) return false;
  // Remembered so that ApplyToFrame can tell a chosen alpha file from one found through the suffix
  // preference.
  explicitAlpha = alpha_name.Empty() ? 0 : 1;
  if (reader_type == kIflReaderType) return SetUpFromName(main_name, alpha_name);
  if (reader_type == kDngReaderType) return SetUpFromPosition(main_name, alpha_name);
  return SetUpFromIndex(main_name, alpha_name);
}

bool SepAlpha::SetUpFromName(const StringBuf& main_name, const StringBuf& alpha_name) {
  mode = 0;
  if (!alpha_name.Empty()) {
    if (!CanOpen(alpha_name.Text())) return false;
    NameParts alpha = Split(alpha_name);
    const int32_t digits = TrailingDigits(alpha.base);
    if (digits == 0) return false;
    suffix.Assign(alpha.ext);
    prefix.Assign(alpha.Place());
    StringBuf stem;
    // The prefix is the alpha file's place and base without its trailing number; the number comes
    // from each main frame later.
    stem.AssignMid(alpha.base, 0, alpha.base.Length() - digits);
    prefix.Append(stem);
  } else {
    StringBuf suffix_base, suffix_ext;
    if (!SuffixPreference(&suffix_base, &suffix_ext)) return false;
    NameParts footage = Split(main_name);
    // Without its own extension the suffix preference takes the footage's extension.
    suffix.Assign(suffix_ext.Empty() ? footage.ext : suffix_ext);
    const int32_t digits = TrailingDigits(footage.base);
    if (digits == 0) return false;
    StringBuf before;
    before.AssignMid(footage.base, 0, footage.base.Length() - digits);
    // "img." + "_alpha" gives "img_alpha.", so that the number keeps its dot.
    const bool dot = !before.Empty() && before.Text()[before.Length() - 1] == '.';
    if (dot) before.AssignMid(before, 0, before.Length() - 1);
    before.Append(suffix_base);
    if (dot) before.AppendChar('.');
    prefix.Assign(footage.Place());
    prefix.Append(before);
  }
  // At least one file in the folder must match the prefix and suffix, or the set-up fails.
  if (!ScanFolder(1)) return false;
  mode = 1;
  return true;
}

bool SepAlpha::SetUpFromPosition(const StringBuf& main_name, const StringBuf& alpha_name) {
  mode = 0;
  // Mode 2 needs a run of four or more digits in the main path; its position is in the whole path,
  // not the base.
  mainNumberPos = FindNumberRun(main_name.Text(), &mainNumberLen);
  if (mainNumberPos < 0) return false;
  if (!alpha_name.Empty()) {
    if (!CanOpen(alpha_name.Text())) return false;
    prefix.Assign(alpha_name);
    // The chosen alpha path itself is the pattern, its own four-or-more-digit run being the place
    // where each frame's number goes.
    alphaNumberPos = FindNumberRun(prefix.Text(), &alphaDigits);
    if (alphaNumberPos < 0 || !ScanFolder(2)) return false;
    mode = 2;
    return true;
  }
  StringBuf suffix_base, alpha_ext;
  if (!SuffixPreference(&suffix_base, &alpha_ext)) return false;
  // The extension defaults to "png" and always gets a leading dot, so "png" and ".png" give the
  // same names.
  if (alpha_ext.Empty()) alpha_ext.AssignText("png");
  if (alpha_ext.Text()[0] != '.') {
    StringBuf dotted(".");
    dotted.Append(alpha_ext);
    alpha_ext.Assign(dotted);
  }
  NameParts footage = Split(main_name);

  // First try: the whole footage base, then the suffix (clip_0001_alpha.png).
  prefix.Assign(footage.Place());
  // Example: "clip_0001" with suffix "_alpha" gives "clip_0001_alpha.png".
  prefix.Append(footage.base);
  prefix.Append(suffix_base);
  prefix.Append(alpha_ext);
  alphaNumberPos = FindNumberRun(prefix.Text(), &alphaDigits);
  if (alphaNumberPos < 0) return false;
  if (ScanFolder(2)) {
    mode = 2;
    return true;
  }

  // Second try: the suffix before the number, its separator moved behind it
  // (clip_alpha_0001.png).
  StringBuf before, number, after;
  before.AssignMid(main_name, 0, mainNumberPos);
  number.AssignMid(main_name, mainNumberPos, mainNumberLen);
  const int32_t after_start = mainNumberPos + mainNumberLen;
  // The text between the number and the extension, such as "v" in "clip_0001v.dpx", is kept after
  // the moved suffix.
  const int32_t after_end = main_name.Length() - footage.ext.Length();
  if (after_end > after_start) after.AssignMid(main_name, after_start, after_end - after_start);
  StringBuf separator, rest(suffix_base);
  const char first = suffix_base.Empty() ? 0 : suffix_base.Text()[0];
  // A leading space, dash, dot or underscore is the separator; it is moved to sit just before the
  // number.
  if (first == ' ' || first == '-' || first == '.' || first == '_') {
    separator.AppendChar(first);
    rest.AssignMid(suffix_base, 1, -1);
  }
  prefix.Assign(before);
  prefix.Append(rest);
  prefix.Append(after);
  prefix.Append(separator);
  prefix.Append(number);
  // Example: "clip_0001.dpx" with suffix "_alpha" gives "clip_" + "alpha" + "_" + "0001" + ".png"
  // = "clip_alpha_0001.png".
  prefix.Append(alpha_ext);
  alphaNumberPos = FindNumberRun(prefix.Text(), &alphaDigits);
  if (alphaNumberPos < 0 || !ScanFolder(2)) return false;
  mode = 2;
  return true;
}

bool SepAlpha::SetUpFromIndex(const StringBuf& main_name, const StringBuf& alpha_name) {
  mode = 0;
  if (!alpha_name.Empty()) {
    if (!CanOpen(alpha_name.Text())) return false;
    NameParts alpha = Split(alpha_name);
    const int32_t digits = TrailingDigits(alpha.base);
    const int32_t first = DigitsValue(alpha.base.Text() + alpha.base.Length() - digits, digits);
    // The value is taken before the digit check; with no digits it is 0, and the check then
    // rejects the name anyway.
    if (digits == 0 || first < 0) return false;
    suffix.Assign(alpha.ext);
    alphaDigits = digits;
    StringBuf stem;
    stem.AssignMid(alpha.base, 0, alpha.base.Length() - digits);
    prefix.Assign(alpha.Place());
    prefix.Append(stem);
    // In mode 3 alphaNumberPos holds a starting number, not a position: with "a_0005.tif" chosen,
    // frame index 2 gets "a_0007.tif".
    alphaNumberPos = first;  // the chosen image is the alpha of frame index 0
  } else {
    StringBuf suffix_base, suffix_ext;
    if (!SuffixPreference(&suffix_base, &suffix_ext)) return false;
    // A suffix without an extension gives alpha names without one.
    suffix.Assign(suffix_ext);
    NameParts footage = Split(main_name);
    prefix.Assign(footage.Place());
    prefix.Append(footage.base);
    prefix.Append(suffix_base);
    bool found = false;
    // Widths 1 to 6, and starts 0 then 1 at each width, are tried in that order; the first
    // existing name fixes both.
    for (int32_t digits = 1; digits <= 6 && !found; ++digits) {
      for (int32_t first = 0; first <= 1 && !found; ++first) {
        if (!ProbeNumber(digits, first)) continue;
        alphaDigits = digits;
        alphaNumberPos = first;
        found = true;
      }
    }
    if (!found) return false;
  }
  if (!ScanFolder(3)) return false;
  mode = 3;
  return true;
}

StringBuf SepAlpha::NameWithNumber(const char* number) const {
  // Mode 2 writes the number over the alphaDigits characters at the stored position; the other
  // modes put it between prefix and suffix.
  if (mode == 2) return Replace(prefix, alphaNumberPos, alphaDigits, number);
  StringBuf out(prefix);
  out.AppendText(number);
  out.Append(suffix);
  return out;
}

bool SepAlpha::AlphaNameFor(int32_t index, const StringBuf& main_frame_name, StringBuf* out) const {
  StringBuf number;
  switch (mode) {
    case 1: {
      NameParts frame = Split(main_frame_name);
      const int32_t digits = TrailingDigits(frame.base);
      // Mode 1 keeps the main frame's trailing digits as written, padding included.
      number.AssignMid(frame.base, frame.base.Length() - digits, digits);
      break;
    }
    case 2:
      number.AssignMid(main_frame_name, mainNumberPos, mainNumberLen);
      break;
    case 3:
      // The sum is formed in long long so a large index plus the starting number cannot overflow;
      // the result is padded to alphaDigits.
      number.Format("%0*lld", alphaDigits,
                    static_cast<long long>(index) + static_cast<long long>(alphaNumberPos));
      break;
    default:
      out->Clear();
      return false;
  }
  out->Assign(NameWithNumber(number.Text()));
  if (CanOpen(out->Text())) return true;
  // Past the end of a shorter alpha sequence: the last alpha image.
  if (highestText.Empty()) return false;
  // highestText is what ScanFolder found in the largest-numbered matching name.
  out->Assign(NameWithNumber(highestText.Text()));
  return CanOpen(out->Text());
}

bool SepAlpha::MergeAlpha(const StringBuf& alpha_name, ImgBuffer* frame) {
  const FrameReadParams params = {0, 0, 0.0};
  ImgBuffer* alpha = ReadImageFile(alpha_name.Text(), params);
  if (!alpha) return false;
  // The alpha image is held for the merge and released at the end on every path.
  alpha->AddRef();
  const int32_t w = frame->Wid(), h = frame->Hei();
  bool merged = false;
  // Only an alpha image of the frame's size is merged; otherwise the frame is left untouched and
  // false is returned.
  if (alpha->Wid() == w && alpha->Hei() == h) {
    frame->SetAlphaMode(1);
    merged = frame->AlphaPlane() != nullptr;
  }
  if (merged && w > 0) {
    std::unique_ptr<uint8_t[]> row(new uint8_t[w]);
    std::unique_ptr<uint8_t[]> bgr(new uint8_t[3 * static_cast<size_t>(w)]);
    uint8_t probe;
    // Reading one grey pixel tells whether the image gives grey rows; if not, each row is read as
    // 24-bit colour and the middle byte of every pixel is used as alpha.
    const bool grey = alpha->GetRowGrey8(0, 0, 1, &probe) != 0;
    for (int32_t y = 0; y < h; ++y) {
      if (grey) {
        alpha->GetRowGrey8(0, y, w, row.get());
      } else {
        alpha->GetRowRGB24(0, y, w, bgr.get());
        for (int32_t x = 0; x < w; ++x) row[x] = bgr[3 * x + 1];
      }
      frame->SetAlphaRow(0, y, w, row.get());
    }
  }
  alpha->Release();
  return merged;
}

bool SepAlpha::ApplyToFrame(ImgBuffer* frame, int32_t index, const StringBuf& main_frame_name,
                            bool want_alpha) const {
  if (mode == 0 || !frame || !want_alpha) return false;
  // Automatic alpha does not replace alpha the frame already has; an explicitly chosen alpha file
  // always does.
  if (!explicitAlpha && frame->AlphaMode() == 1) return false;
  StringBuf alpha_name;
  return AlphaNameFor(index, main_frame_name, &alpha_name) && MergeAlpha(alpha_name, frame);
}

bool SepAlpha::ScanFolder(int32_t kind) {
  // The pattern is prefix*suffix (kinds 1 and 3) or the prefix with its number replaced by *
  // (kind 2). It is split at that '*' (not at a '*' the names themselves may hold) into the
  // folder, the text before the star and the text after it.
  StringBuf head, tail;
  if (kind == 2) {
    head.AssignMid(prefix, 0, alphaNumberPos);
    tail.AssignMid(prefix, alphaNumberPos + alphaDigits, -1);
  } else {
    head.Assign(prefix);
    tail.Assign(suffix);
  }
  // The highest number is reset on each scan; since the comparison below is strict, a match
  // numbered 0 never sets highestText.
  highestNumber = 0;
  highestText.Clear();
  StringBuf drive, folder;
  head.SplitPath(&drive, &folder, nullptr, nullptr);
  const int32_t folder_end = drive.Length() + folder.Length();
  for (int32_t i = 0; i < tail.Length(); ++i)
    if (tail.Text()[i] == '/' || tail.Text()[i] == '\\') return false;  // the star is in a folder
  const std::string before(head.Text() + folder_end, head.Length() - folder_end);
  const std::string after(tail.Text(), tail.Length());
  StringBuf where(drive);
  where.Append(folder);
  bool any = false;
  ForEachFile(where, [&](const char* entry) {
    const size_t len = strlen(entry);
    // An entry matches when it is long enough to hold both fixed parts without overlap, starts
    // with the text before the star and ends with the text after it.
    if (len < before.size() + after.size()) return;
    if (before.compare(0, std::string::npos, entry, before.size()) != 0) return;
    if (after.compare(0, std::string::npos, entry + len - after.size(), after.size()) != 0) return;
    any = true;
    const char* middle = entry + before.size();
    const int32_t count = static_cast<int32_t>(len - before.size() - after.size());
    int32_t digits = 0;
    while (digits < count && middle[digits] >= '0' && middle[digits] <= '9') ++digits;
    // Only the leading digits of the middle count toward its value; a run over nine digits gives
    // -1 and never wins, while highestText keeps the whole middle.
    const int32_t value = DigitsValue(middle, digits);
    if (value > highestNumber) {
      highestNumber = value;
      highestText.AssignTextMid(middle, 0, count);
    }
  });
  return any;
}

bool SepAlpha::ProbeNumber(int32_t digits, int32_t number) const {
  StringBuf name(prefix);
  StringBuf text;
  // Example: three digits and number 1 give "001".
  text.Format("%0*d", digits, number);
  name.Append(text);
  name.Append(suffix);
  return CanOpen(name.Text());
}

}  // namespace molt
