// Numbered file names of image sequences: stepping a name to the next one in its sequence, and
// finding the run of digits that numbers a frame at a fixed place in a name. The number of a
// name is the run of digits that ends its base, before the extension (the text from the last
// '.' of the file part, unless only digits follow that dot); StringBuf::IncrementFileNumber
// steps a StringBuf.
#pragma once

#include <cstddef>
#include <cstdint>

namespace molt {

// The size of the fixed name buffers of sequence scans and writers.
inline constexpr size_t kNameBufferSize = 260;

// Steps the name in a buffer of `capacity` bytes to the next in its sequence, in place:
// img0099.jpg gives img0100.jpg, img999.jpg img1000.jpg, img.jpg img1.jpg. False, with the
// name unchanged, when the next name (and its terminating zero) does not fit the buffer.
bool IncrementFileNumberInPlace(char* name, size_t capacity = kNameBufferSize);

// Scanning from the end, the last run of four or more digits of the text: its position, and
// its length in *length; -1 (and *length 0) when there is none.
int32_t FindNumberRun(const char* text, int32_t* length);

}  // namespace molt
