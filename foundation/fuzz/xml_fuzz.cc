// libFuzzer target for the XML reader and writer. Whatever reads must write back to a document
// that reads as the same tree, and writing that tree again must give the same bytes (a saved
// file does not change, or grow, from one save to the next). A copy of the tree must write the
// same bytes as the tree. No input may raise a failed check.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/fuzz/fuzz_ui.h"
#include "foundation/tests/xml_compare.h"
#include "foundation/xml.h"

namespace molt {
namespace {

// Owns one reference to an element.
struct Root {
  XmlElement* e = new XmlElement;
  ~Root() { e->Release(); }
};

std::string Written(const XmlElement& root) {
  char* bytes = nullptr;
  size_t size = 0;
  std::FILE* stream = open_memstream(&bytes, &size);
  if (!stream) std::abort();
  if (!root.WriteDocument(stream)) std::abort();
  std::fclose(stream);
  std::string out(bytes, size);
  std::free(bytes);
  return out;
}

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

}  // namespace
}  // namespace molt

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace molt;
  static FuzzUi ui;  // a failed check ends the run
  static ScopedUi scope(&ui);

  Root first;
  if (!first.e->ReadText(reinterpret_cast<const char*>(data), static_cast<int64_t>(size))) {
    return 0;
  }
  const std::string written = Written(*first.e);
  Root second;
  StringBuf error;
  if (!second.e->ReadText(written.data(), static_cast<int64_t>(written.size()), &error)) {
    Fail("what was written does not read", std::string(error.Text()) + "\n" + written);
  }
  const std::string diff = XmlDifference(first.e, second.e);
  if (!diff.empty()) Fail("what was written reads differently", diff + "\n" + written);
  if (Written(*second.e) != written) Fail("a second write differs", written);

  Root copy;
  copy.e->CopyFrom(*first.e);
  if (Written(*copy.e) != written) Fail("a copy writes differently", written);
  return 0;
}
