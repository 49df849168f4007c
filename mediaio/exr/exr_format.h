// OpenEXR stills and sequences through the OpenEXR library. The reader converts "R", "G", "B"
// (and "A" as an 8-bit plane) to the sample type asked for, 16 rows at a time, scaling by the
// shot's range adjustment, and copies every header attribute into the metadata. The writer
// writes half or float colour, half alpha and a float depth plane "Z", with a compression
// method and a DWA level chosen by its settings text "exr: <name>,level".
#pragma once

#include <cstdint>

#include "imaging/buffers/img_buffer.h"
#include "imaging/readers/reader.h"
#include "mediaio/output/sequence_output.h"

namespace molt {

inline constexpr const char* kExrReaderTitle = "Moltrave OpenEXR File Format Reader";
inline constexpr const char* kExrWriterTitle = "Moltrave OpenEXR File Format Writer";

// The library's one-time set-up, guarded; readers and the writer's creation call it.
void EnsureExrLibrary();

ImgBuffer* ReadEXRImage(const char* path, const FrameReadParams& params);
// The same from bytes in memory (fuzz target, tests); `name` labels reports.
ImgBuffer* ReadEXRMemory(const char* data, size_t size, const FrameReadParams& params,
                         const char* name);

// The compression methods by display name, in the order the options dialog lists them.
struct ExrCompressionName {
  const char* name;
  int32_t number;  // the library's compression number
};
inline constexpr ExrCompressionName kExrCompressions[] = {
    {"None", 0},         {"Run-length", 1},      {"ZIP-scanline", 2},  {"ZIP-block", 3},
    {"PIZ Wavelet", 4},  {"PXR Lossy", 5},       {"Block 4x4", 6},     {"Block 4x4 Flat", 7},
    {"DWAA32 Lossy", 8}, {"DWAB256 Lossy", 9},
};

// The remembered compression and DWA level (Run-length and 45 at start), under a lock.
void ExrDefaults(int32_t* compression, double* level);
void SetExrDefaults(int32_t compression, double level);

class EXRMovieOutput : public ImageSequenceOutput {
 public:
  EXRMovieOutput();
  ~EXRMovieOutput() override;
  // Colour or depth.
  int32_t CanWrite(const OutputSpec& spec) override;
  int32_t CanWriteAlpha(const OutputSpec&) override { return 1; }
  // The base request, and which planes are wanted.
  int32_t Open(const OutputSpec& spec) override;
  // One raw frame (and the stored depth plane) to the stored name as it is, then the next.
  int32_t WriteRGBA32(const uint8_t* pixels) override;
  // Keeps the plane (top row first) for the following raw frames.
  int32_t WriteFloatMask(const float* plane) override;
  // "none": no compression, level 45; "exr: <name>,level" (name in any case), else the
  // remembered values.
  void ParseSettings(const char* text) override;
  // Parses the text; the options dialog belongs to the Win32 front end (SetChoice).
  void EditSettings(void* parent_window, StringBuf& settings) override;
  int32_t HasSettings() override { return 1; }
  int32_t AlphaSupport() override { return 2; }
  const char* Extension() override { return "exr"; }
  bool WriteImage(const char* file_name, const ImgBuffer& image) override;

  // The dialog's OK: the values, the rewritten text "exr: <name>,level" and the defaults.
  void SetChoice(int32_t compression, double level, StringBuf* settings);
  int32_t Compression() const { return compression; }
  double DwaLevel() const { return dwaLevel; }

 private:
  bool KeepsNameExtension() const override { return true; }

  int32_t wantColour = 0;
  int32_t wantDepth = 0;
  float* depthPlane = nullptr;
  int32_t compression = 1;
  double dwaLevel = 45.0;
};

}  // namespace molt
