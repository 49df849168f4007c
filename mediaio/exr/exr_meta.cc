// Header attributes to metadata texts.
#include "mediaio/exr/exr_meta.h"

#include <ImfBoxAttribute.h>
#include <ImfDoubleAttribute.h>
#include <ImfFloatAttribute.h>
#include <ImfIntAttribute.h>
#include <ImfRationalAttribute.h>
#include <ImfStringAttribute.h>
#include <ImfTimeCodeAttribute.h>
#include <ImfVecAttribute.h>

#include <cstdarg>
#include <cstdio>

namespace molt {
namespace {

// The format attribute lets the compiler check the arguments against the printf format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  // vsnprintf cuts the text to 255 characters plus a NUL, so longer values are truncated.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// The value text of one attribute, and any extra pair it gives.
std::string ValueText(const std::string& name, const Imf::Attribute& attr, ImgBuffer* image) {
  // Kept as the value text for attribute types that none of the tests below match.
  const std::string type = attr.typeName();
  // Each dynamic_cast tests for one concrete attribute class, and the first match returns.
  if (auto* a = dynamic_cast<const Imf::IntAttribute*>(&attr)) return Format("%d", a->value());
  if (auto* a = dynamic_cast<const Imf::RationalAttribute*>(&attr)) {
    return Format("%d/%u", a->value().n, a->value().d);
  }
  if (auto* a = dynamic_cast<const Imf::FloatAttribute*>(&attr)) {
    const std::string text = Format("%.6g", a->value());
    // focus is also stored multiplied by 1000, so 1.5 gives "1500".
    if (name == "focus") image->SetMeta("focus", Format("%.6g", a->value() * 1000.0).c_str());
    if (name == "expTime") image->SetMeta("exposure", text.c_str());
    if (name == "aperture") image->SetMeta("fnumber", text.c_str());
    if (name == "isoSpeed") image->SetMeta("iso", text.c_str());
    return text;
  }
  if (auto* a = dynamic_cast<const Imf::DoubleAttribute*>(&attr)) return Format("%.10g", a->value());
  if (auto* a = dynamic_cast<const Imf::StringAttribute*>(&attr)) {
    if (name == "capDate") {
      int t[6] = {0, 0, 0, 0, 0, 0};
      // Fields the text lacks stay 0, so a date with no time part gives shootTime "00:00:00".
      std::sscanf(a->value().c_str(), "%d:%d:%d %d:%d:%d", &t[0], &t[1], &t[2], &t[3], &t[4], &t[5]);
      image->SetMeta("shootDate", Format("%04d-%02d-%02d", t[0], t[1], t[2]).c_str());
      image->SetMeta("shootTime", Format("%02d:%02d:%02d", t[3], t[4], t[5]).c_str());
    }
    return a->value();
  }
  if (auto* a = dynamic_cast<const Imf::V2iAttribute*>(&attr)) {
    return Format("%d,%d", a->value().x, a->value().y);
  }
  if (auto* a = dynamic_cast<const Imf::V2fAttribute*>(&attr)) {
    return Format("%.6f,%.6f", a->value().x, a->value().y);
  }
  if (auto* a = dynamic_cast<const Imf::V3iAttribute*>(&attr)) {
    return Format("%d,%d,%d", a->value().x, a->value().y, a->value().z);
  }
  if (auto* a = dynamic_cast<const Imf::V3fAttribute*>(&attr)) {
    return Format("%.6f,%.6f,%.6f", a->value().x, a->value().y, a->value().z);
  }
  if (auto* a = dynamic_cast<const Imf::Box2iAttribute*>(&attr)) {
    const Imath::Box2i& b = a->value();
    return Format("%d,%d %d,%d", b.min.x, b.min.y, b.max.x, b.max.y);
  }
  if (auto* a = dynamic_cast<const Imf::TimeCodeAttribute*>(&attr)) {
    // The timecode key gets the plain form, while the attribute's own pair gets the form with flag
    // letters.
    image->SetMeta("timecode", TimecodeText(a->value(), false).c_str());
    return TimecodeText(a->value(), true);
  }
  // Unknown types use their type name as the value.
  return type;
}

}  // namespace

std::string TimecodeText(const Imf::TimeCode& tc, bool flags) {
  // Example: 1 h 2 min 3 s, frame 4, drop frame gives "01:02:03;04", and "01:02:03;04d" with
  // flags.
  std::string text = Format("%02d:%02d:%02d%s%02d", tc.hours(), tc.minutes(), tc.seconds(),
                            tc.dropFrame() ? ";" : ":", tc.frame());
  if (flags) {
    if (tc.dropFrame()) text += "d";
    if (tc.colorFrame()) text += "c";
    if (tc.fieldPhase()) text += "f";
    if (tc.bgf0()) text += "F0";
    if (tc.bgf1()) text += "F1";
    if (tc.bgf2()) text += "F2";
  }
  return text;
}

void AddExrMetadata(const Imf::Header& header, ImgBuffer* image) {
  try {
    // This has its own try block, so a failure here doesn't skip the attribute loop.
    image->SetMeta("pixelAspect", Format("%g", header.pixelAspectRatio()).c_str());
  } catch (const std::exception&) {
  }
  try {
    for (auto it = header.begin(); it != header.end(); ++it) {
      const std::string name = it.name();
      // The key is the type name, an underscore and the attribute name: a float named expTime
      // gives "float_expTime".
      const std::string key = std::string(it.attribute().typeName()) + "_" + name;
      // ValueText may set camera keys before this pair is stored.
      const std::string value = ValueText(name, it.attribute(), image);
      image->SetMeta(key.c_str(), value.c_str());
    }
  } catch (const std::exception&) {
    // A damaged attribute ends the metadata; the pixels are already read.
  }
}

}  // namespace molt
