// Trails for the peeling tests: linked blips built frame by frame in memory and written into
// the store, with the linking parameters of the peel.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "tracking/linking/tests/blip_scene.h"
#include "tracking/peeling/peel_context.h"

namespace molt {

// Blips of many trails, linked along each trail, per frame.
class TrailBuilder {
 public:
  // A trail from `first` to `last` at the positions `at` gives; returns its blip index on
  // each frame (the blip of frame f is entry f - first).
  std::vector<int32_t> Add(int32_t first, int32_t last, const std::function<Point(int32_t)>& at,
                           int16_t obj = 0, int16_t type = 1) {
    std::vector<int32_t> index;
    for (int32_t f = first; f <= last; ++f) {
      std::vector<Blip>& list = frames_[f];
      const Point p = at(f);
      Blip b = MakeBlip(static_cast<float>(p.x), static_cast<float>(p.y), type, obj);
      if (f > first) {
        b.previous = index.back();
        frames_[f - 1][index.back()].following = static_cast<int32_t>(list.size());
      }
      index.push_back(static_cast<int32_t>(list.size()));
      list.push_back(b);
    }
    return index;
  }
  std::map<int32_t, std::vector<Blip>>& frames() { return frames_; }

 private:
  std::map<int32_t, std::vector<Blip>> frames_;
};

class PeelTest : public BlipSceneTest {
 protected:
  void Put(int32_t shot, TrailBuilder& trails, int32_t last_frame) {
    for (int32_t f = 0; f <= last_frame; ++f) PutBlips(shot, f, trails.frames()[f]);
  }
  void SetLinkPar(int32_t object, int32_t min_length, int32_t max_count, int32_t min_per_frame) {
    Quiet([&] {
      SetStoreInt(*doc_, min_length, OBJECT, object, OBJ_LINKPAR, OBJ_LINKPAR_MINTRKLEN);
      SetStoreInt(*doc_, max_count, OBJECT, object, OBJ_LINKPAR, OBJ_LINKPAR_MAXTRKCNT);
      SetStoreInt(*doc_, min_per_frame, OBJECT, object, OBJ_LINKPAR, OBJ_LINKPAR_MINTRKPERFRM);
    });
  }
  void SetShotEnd(int32_t shot, int32_t last) {
    Quiet([&] {
      SetStoreInt(*doc_, last, SHOT, shot, SHOT_END);
      SetStoreInt(*doc_, last + 1, SHOT, shot, SHOT_FRAMECNT);
    });
  }
};

}  // namespace molt
