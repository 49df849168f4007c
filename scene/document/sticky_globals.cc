/*
 * Maps each sticky setting to its "g." key through two tables of pointers to members, one for
 * doubles and one for 32-bit ints. The tables are used to copy the single program-wide
 * StickyGlobals instance out of and into a VuCache settings store. Reading and writing walk the
 * same tables, so a setting is kept in the store only if it has a row there.
 */
#include "scene/document/sticky_globals.h"

namespace molt {
namespace {

struct DoubleKey {
  const char* key;
  // A pointer to member names a field without an instance, so one loop can reach each listed field
  // of the instance it is applied to.
  double StickyGlobals::*member;
};
struct IntKey {
  const char* key;
  int32_t StickyGlobals::*member;
};

const DoubleKey kDoubles[] = {
    {"g.spn_size", &StickyGlobals::spn_size},   {"g.spn_density", &StickyGlobals::spn_density},
    {"g.spn_sharp", &StickyGlobals::spn_sharp}, {"g.fuzrad", &StickyGlobals::fuzrad},
    {"g.fuzstr", &StickyGlobals::fuzstr},       {"g.fuzflow", &StickyGlobals::fuzflow},
    {"g.soften_range", &StickyGlobals::soften_range},
};

const IntKey kInts[] = {
    {"g.relaxkernel", &StickyGlobals::relaxkernel},
    {"g.airbrush_thru", &StickyGlobals::airbrush_thru},
    {"g.airbrush_updating", &StickyGlobals::airbrush_updating},
    {"g.smudge_softly", &StickyGlobals::smudge_softly},
    {"g.lockRelaxBoundary", &StickyGlobals::lockRelaxBoundary},
    {"g.meshAlignFlags", &StickyGlobals::meshAlignFlags},
    {"g.show_planar_rgb", &StickyGlobals::show_planar_rgb},
    {"g.jeoshow", &StickyGlobals::jeoshow},
    {"g.affect_all_wsz", &StickyGlobals::affect_all_wsz},
    {"g.gyro_affect", &StickyGlobals::gyro_affect},
    {"g.maintain_aspect", &StickyGlobals::maintain_aspect},
    {"g.dpx_do_compress", &StickyGlobals::dpx_do_compress},
    {"g.sgi_do_compress", &StickyGlobals::sgi_do_compress},
    {"g.tga_do_compress", &StickyGlobals::tga_do_compress},
    {"g.tif_do_compress", &StickyGlobals::tif_do_compress},
    {"g.lidar_recenter", &StickyGlobals::lidar_recenter},
    {"g.lidar_axismode", &StickyGlobals::lidar_axismode},
    {"g.lidar_colormode", &StickyGlobals::lidar_colormode},
};

}  // namespace

StickyGlobals& Sticky() {
  // Created on the first call and never deleted, so the returned reference stays valid for the
  // rest of the program, even during exit.
  static StickyGlobals* sticky = new StickyGlobals;
  return *sticky;
}

void ReadStickyGlobals(const VuCache& store) {
  StickyGlobals& g = Sticky();
  // &(g.*k.member) gives the store the field's own address, so a value that is found lands
  // directly in the shared instance.
  for (const DoubleKey& k : kDoubles) store.GetDouble(k.key, &(g.*k.member));
  for (const IntKey& k : kInts) store.GetInt(k.key, &(g.*k.member));
}

void WriteStickyGlobals(VuCache& store) {
  const StickyGlobals& g = Sticky();
  for (const DoubleKey& k : kDoubles) store.PutDouble(k.key, g.*k.member);
  for (const IntKey& k : kInts) store.PutInt(k.key, g.*k.member);
}

}  // namespace molt
