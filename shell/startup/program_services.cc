/*
 * Fills the lower libraries' seams by calling each installer in a fixed order, media factories
 * first and the tracking step last; the tests expect a second call to keep the same disk cache and
 * colour tables.
 */
#include "shell/startup/program_services.h"

#include "curves/curve_things.h"
#include "mediaio/baff/disk_cache.h"
#include "mediaio/factory/media_factories.h"
#include "mediaio/luts/color_lut_cache.h"
#include "preprocess/prep_process_frame.h"
#include "scene/files/delete_items.h"
#include "tracking/track/tracking_step.h"

namespace molt {

void InstallProgramServices() {
  InstallMediaFactories();
  InstallColorLutServices();
  InstallDiskCacheServices();
  InstallFramePreprocessor();
  InstallDeletionHooks();
  InstallCurveThings();
  InstallTrackingStep();
}

}  // namespace molt
