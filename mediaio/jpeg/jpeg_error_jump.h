// libjpeg ends the process on a fatal error unless its error manager's exit is replaced: ours
// keeps the library's message and jumps back to the reader or writer, which reports it.
// Include after <cstdio> and <jpeglib.h>.
#pragma once

#include <csetjmp>

namespace molt {

struct JpegErrorJump {
  jpeg_error_mgr mgr;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// error_exit of a JpegErrorJump: formats the message and jumps to `jump`.
inline void JpegJumpOnFatal(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegErrorJump*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

}  // namespace molt
