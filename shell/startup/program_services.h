// The program's services behind the seams that lower libraries leave open: footage readers
// and writers, colour maps and the disk cache for frame requests, the preprocessor, deletion
// of trackers from selection handles, curve handles and the tracking step. The program and
// batch runs call InstallProgramServices once at start-up, after the preferences and tuning
// constants are read and before any shot opens.
#pragma once

namespace molt {

void InstallProgramServices();

}  // namespace molt
