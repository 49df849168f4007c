// The pass-through preprocessor; see prep_process_frame.h.
#include "preprocess/prep_process_frame.h"

#include <memory>
#include <vector>

#include "imaging/buffers/buffer_create.h"
#include "imaging/buffers/field_buffer.h"
#include "imaging/filters/apply_color_table.h"
#include "imaging/filters/apply_kurves.h"
#include "imaging/fetch/frame_processor.h"

namespace molt {

namespace {

// Copies row `from` of src to row `to` of dst, both of the same kind, in a row format that
// carries every sample exactly: float rows for float and half samples (stored units), 16-bit
// rows for integer samples.
void CopyRow(const ImgBuffer& src, int32_t from, ImgBuffer* dst, int32_t to,
             std::vector<float>* floats, std::vector<uint16_t>* words) {
  const int32_t w = src.Wid();
  if (src.IsMono()) {
    if (src.FloatKind() != 0) {
      src.GetRowGreyFloat(0, from, w, floats->data());
      dst->SetRowGreyFloat(0, to, w, floats->data());
    } else {
      src.GetRowGrey16(0, from, w, words->data());
      dst->SetRowGrey16(0, to, w, words->data());
    }
  } else if (src.FloatKind() != 0) {
    src.GetRowFloat(0, from, w, floats->data());
    dst->SetRowFloat(0, to, w, floats->data());
  } else {
    src.GetRowRGBA64(0, from, w, words->data());
    dst->SetRowRGBA64(0, to, w, words->data());
  }
}

// The lines of one parity of the source, line-doubled back to full height.
ImgBuffer* OneField(const ImgBuffer& src, int32_t parity) {
  const int32_t w = src.Wid(), h = src.Hei();
  const int32_t rows = h > parity ? (h - parity + 1) / 2 : 0;
  ImgBuffer* field = NewImgBufferLike(w, rows, &src);
  field->SetSourceDepth(src.SourceDepth());
  if (field->HasPixels() && field->GetPixelAccess(nullptr, nullptr, nullptr)) {
    std::vector<float> floats(3 * static_cast<size_t>(w));
    std::vector<uint16_t> words(4 * static_cast<size_t>(w));
    for (int32_t k = 0; k < rows; ++k) CopyRow(src, 2 * k + parity, field, k, &floats, &words);
    if (src.AlphaMode() == 1) {
      field->SetAlphaMode(1);
      std::vector<uint8_t> alpha(w);
      for (int32_t k = 0; k < rows; ++k) {
        src.GetAlphaRow(0, 2 * k + parity, w, alpha.data());
        field->SetAlphaRow(0, k, w, alpha.data());
      }
    }
  }
  auto* frame = new FieldBuffer(field, parity, w, 2 * rows);
  frame->SetSourceDepth(src.SourceDepth());
  frame->frame = src.frame;
  return frame;
}

}  // namespace

std::atomic<int32_t>& PrepInteractive() { return FrameProcessorInteractive(); }

void InstallFramePreprocessor() { SetFrameProcessor(&PrepProcessFrame); }

ImgBuffer* PrepProcessFrame(const FetchRequestHolder& holder, int32_t, ImgBuffer* source,
                            int32_t keep_source, int32_t) {
  if (!source) return nullptr;
  const FetchRequest& request = holder.request();
  const int32_t mode = request.fieldMode;
  ImgBuffer* result = source;  // nothing to change: the source is the result
  if (mode == 3 || mode == 4) {
    result = OneField(*source, mode - 3);
    if (!keep_source) source->Release();
    keep_source = 0;
  }
  if (CanApplyColorTable(request)) result = ApplyColorTable(true, result, &keep_source, request);
  if (request.curveMask & 0x1F) result = ApplyKurves(true, result, &keep_source, request);
  return result;
}

}  // namespace molt
