// The release that writes scenes, and how older releases are told apart. A scene records the
// release that wrote it in scene attribute 13 (a double such as 2023.04); its release code is
// round((release - 2000) x 100), so 2023.04 has the code 2304. A scene table of fewer than 14
// slots predates that attribute and counts as release 2004.0.
#pragma once

#include <cmath>
#include <cstdint>

namespace molt {

inline constexpr double kSceneRelease = 2023.04;
inline constexpr int32_t kSceneReleaseCode = 2304;
inline constexpr double kOldestRelease = 2004.0;

inline int32_t ReleaseCode(double release) {
  return static_cast<int32_t>(std::lround((release - 2000.0) * 100.0));
}

// Scene attributes that only the files code names.
inline constexpr int32_t kSceneUidAttr = 71;        // 64-bit: the scene's unique id
inline constexpr int32_t kSceneLastIdAttr = 72;     // 64-bit: the last unique id issued
inline constexpr int32_t kSceneOpenPanelAttr = 75;  // int: the tool panel shown
inline constexpr int32_t kSceneSolverLogAttr = 76;  // string: the solver's log
inline constexpr int32_t kSceneCurrentFrameAttr = 98;
inline constexpr int32_t kScenePathAttr = 106;  // string: the path the scene was saved to

}  // namespace molt
