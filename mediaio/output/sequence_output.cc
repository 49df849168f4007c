// The common part of the image-sequence writers: the request, raw frames into image buffers,
// the stored name and its number, and the one-flag settings.
#include "mediaio/output/sequence_output.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/ui_services.h"
#include "imaging/buffers/buffer_create.h"
#include "mediaio/common/read_support.h"
#include "mediaio/output/writer_defaults.h"

namespace molt {
namespace {

// The stored name with its extension (the text after the last dot of the file part, unless
// only digits follow it) replaced by `ext`.
bool NameWithExtension(const char* name, const char* ext, char* out, size_t capacity) {
  // Only the drive, folder and base are kept, and the old extension is dropped. For example
  // "frame0001.png" with "tga" gives "frame0001.tga".
  StringBuf drive, folder, base, old_ext;
  StringBuf(name).SplitPath(&drive, &folder, &base, &old_ext);
  const int n = std::snprintf(out, capacity, "%s%s%s.%s", drive.Text(), folder.Text(),
                              base.Text(), ext);
  // A failed or truncated snprintf gives false, so no frame is written under a cut-off name.
  return n >= 0 && static_cast<size_t>(n) < capacity;
}

}  // namespace

int32_t ImageSequenceOutput::CanWrite(const OutputSpec& spec) {
  // Exactly one of colour and depth must be requested: both or neither is refused.
  return (spec.wantColour != 0) != (spec.wantDepth != 0);
}

int32_t ImageSequenceOutput::CanWriteAlpha(const OutputSpec& spec) {
  // Alpha is accepted only together with colour.
  return spec.wantAlpha == 0 || spec.wantColour != 0;
}

int32_t ImageSequenceOutput::Open(const OutputSpec& spec) {
  // path is a fixed array. A name that does not fit with its terminating zero is refused before
  // the copy, and the copy's + 1 brings the terminator along.
  if (spec.path.Length() >= static_cast<int32_t>(sizeof path)) return 0;
  if (spec.width <= 0 || spec.height <= 0) return 0;
  std::memcpy(path, spec.path.Text(), spec.path.Length() + 1);
  width = spec.width;
  height = spec.height;
  pixelAspect = static_cast<float>(spec.pixelAspect);
  // Alpha is kept only when asked for and the writer supports it.
  alphaFlag = (spec.wantAlpha != 0 && AlphaSupport() > 0) ? 1 : 0;
  // Empty settings text leaves the writer's current values in place.
  if (!spec.settings.Empty()) ParseSettings(spec.settings.Text());
  return 1;
}

int32_t ImageSequenceOutput::WriteRGBA32(const uint8_t* pixels) {
  // An empty stored name means Open never succeeded.
  if (pixels == nullptr || width <= 0 || height <= 0 || path[0] == 0) return 0;
  char name[kNameBufferSize];
  if (!RawFrameName(name)) return 0;
  BufferHold image = RawFrameImage(pixels, alphaFlag != 0);
  if (!image) return 0;
  const bool ok = WriteImage(name, *image);
  // The stored name's number advances even when the write failed, so the next frame gets the next
  // name.
  IncrementFileNumberInPlace(path, sizeof path);
  return ok ? 1 : 0;
}

bool ImageSequenceOutput::RawFrameName(char* name) const {
  // The stored name is used as it is, extension included. The whole buffer is copied, terminator
  // and all.
  if (KeepsNameExtension()) {
    std::memcpy(name, path, kNameBufferSize);
    return true;
  }
  // The extension is the writer's; Extension() is not const for the libraries' sake.
  return NameWithExtension(path, const_cast<ImageSequenceOutput*>(this)->Extension(), name,
                           kNameBufferSize);
}

BufferHold ImageSequenceOutput::RawFrameImage(const uint8_t* pixels, bool alpha) const {
  // GetPixelAccess returning 0 marks a buffer that cannot be filled, and an empty hold is returned
  // instead.
  BufferHold image(NewGeneric24OrEmpty(width, height, nullptr));
  if (image->GetPixelAccess(nullptr, nullptr, nullptr) == 0) return BufferHold();
  if (alpha) image->SetAlphaMode(1);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  for (int32_t y = 0; y < height; ++y) {
    // Memory holds the bottom row first.
    const uint8_t* src = pixels + static_cast<size_t>(height - 1 - y) * width * 4;
    for (int32_t x = 0; x < width; ++x) {
      // The row takes the frame's bytes 2, 1, 0 (blue, green, red) in that order.
      row[3 * x + 0] = src[4 * x + 2];
      row[3 * x + 1] = src[4 * x + 1];
      row[3 * x + 2] = src[4 * x + 0];
    }
    image->SetRowRGB24(0, y, width, row.data());
    // Alpha comes from every fourth byte, starting at byte 3 of the frame row.
    if (alpha) image->SetAlphaRowFromRGBA(0, y, width, src + 3);
  }
  return image;
}

int32_t ImageSequenceOutput::WriteFrame(const char* file_name, const ImgBuffer* image) {
  if (file_name == nullptr || image == nullptr) return 0;
  // Names are held to the same bound as the stored name.
  if (std::strlen(file_name) >= kNameBufferSize) return 0;
  if (image->Wid() <= 0 || image->Hei() <= 0) return 0;
  return WriteImage(file_name, *image) ? 1 : 0;
}

int32_t ImageSequenceOutput::Close() { return 1; }

// Writers without settings ignore the text.
void ImageSequenceOutput::ParseSettings(const char*) {}

void FlagSequenceOutput::ParseSettings(const char* text) {
  // "none" turns the flag off. Text such as "tga: 1" sets it to the number. Anything else falls
  // back to the default stored for the extension.
  if (text != nullptr && std::strcmp(text, "none") == 0) {
    flag = 0;
    return;
  }
  char format[16];
  std::snprintf(format, sizeof format, "%s: %%d", Extension());
  int value = 0;
  if (text != nullptr && std::sscanf(text, format, &value) == 1) {
    flag = value;
  } else {
    flag = WriterDefault(Extension());
  }
}

// Without a window the text is only parsed. Cancel keeps the text and the default, though the
// parsed flag stays. Yes or No rewrites the text as "<extension>: <flag>" and stores the flag as
// the default.
void FlagSequenceOutput::EditSettings(void* parent_window, StringBuf& settings) {
  ParseSettings(settings.Text());
  if (parent_window == nullptr) return;
  StringBuf question(Question());
  question.AppendText(flag ? "(yes)" : "(no)");
  const int32_t answer =
      Ui().ShowMessage(question.Text(), WriterTitle(), kMbYesNoCancel | kMbIconQuestion);
  if (answer != kIdYes && answer != kIdNo) return;
  flag = answer == kIdYes ? 1 : 0;
  settings.Format("%s: %d", Extension(), flag);
  SetWriterDefault(Extension(), flag);
}

}  // namespace molt
