// The EXIF block of a JPEG file (its APP1 marker), read without a library: the camera facts
// the metadata keys need. Every offset and count is checked against the block before use; a
// damaged block keeps what was read before the damage.
#pragma once

#include <cstdint>
#include <string>

namespace molt {

struct ExifInfo {
  int bitsPerSample = 0;
  std::string imageDescription, make, model, software, dateTime, artist, copyright;
  int orientation = 0;
  double exposureTime = 0, fNumber = 0;
  int isoSpeed = 0;
  std::string dateTimeOriginal, dateTimeDigitized;
  double shutterSpeedValue = 0, exposureBiasValue = 0, subjectDistance = 0;
  int meteringMode = 0, flash = 0;
  double focalLength = 0;
  std::string userComment, subSecTimeOriginal;
  int imageWidth = 0, imageHeight = 0;
  double focalPlaneXResolution = 0, focalPlaneYResolution = 0;
  int focalPlaneResolutionUnit = 0, focalLengthIn35mm = 0;
  std::string ownerName, bodySerialNumber;
  double focalLengthMin = 0, focalLengthMax = 0, fStopMin = 0, fStopMax = 0;
  std::string lensMake, lensModel, lensSerialNumber;
  char latitudeRef = '?', longitudeRef = '?';
  double latitude[4] = {0, 0, 0, 0};   // degrees, minutes, seconds, decimal degrees
  double longitude[4] = {0, 0, 0, 0};
  int altitudeRef = 0;
  double altitude = 0, dop = 0;
};

// Results of ParseExif.
enum : int {
  kExifOk = 0,
  kExifNoBlock = 1983,    // not an EXIF block (another APP1, such as XMP)
  kExifByteOrder = 1984,  // neither "II" nor "MM"
  kExifCorrupt = 1985,
};

// Parses the APP1 payload into `info` (fields it does not reach keep their values).
int ParseExif(const uint8_t* payload, uint32_t n, ExifInfo* info);

}  // namespace molt
