// The footage subsystem's entry points into the frame supply: the reader factory that turns a
// footage name into an opened Reader, and the single-image reader by extension or by the
// file's first bytes. InstallMediaFactories fills imaging's seams (SetReaderFactory,
// SetImageFileReader) with them; the program calls it once at start-up, before any shot is
// opened, and tests that read real files call it in their set-up.
#pragma once

#include "foundation/string_buf.h"
#include "imaging/readers/reader.h"

namespace molt {

// Installs both entry points; safe to call more than once and from any thread.
void InstallMediaFactories();

// An opened reader for the footage name, never null: the image-list and sequence reader for
// lists, sequences and still images, the placeholder readers for generated empty shots, and an
// unopened NullReader when nothing opens it. Movie containers whose readers live in other
// libraries are passed over and give the NullReader. Open may rewrite `name`.
Reader* OpenFootageReader(StringBuf& name);

// One still image by the path's extension (case ignored) or, without one, by its first bytes;
// a new buffer or null. Failures go to the error log, never to a box.
ImgBuffer* ReadImageFileByType(const char* path, const FrameReadParams& params);

}  // namespace molt
