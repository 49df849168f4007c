// A small scene for store tests: the sixteen kind tables, with
//   tracker 0: attribute 0 the int 42, attribute 1 a list of 3 Points (default {-1, -1}),
//              attribute 2 an empty list of ints (default 7), attribute 3 an empty table;
//   tracker 1: attribute 0 the int 43;
//   scene attribute 0: the double 1.5.
// Checks reported while it runs are captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/scene_store.h"
#include "scene/tests/check_capture.h"

namespace molt {

struct Pt {
  double x, y;
};

// A scratch record that counts the live ones: attached to a node, it tells when the node is
// freed.
class LiveScratch : public NodeScratch {
 public:
  LiveScratch(int* live) : NodeScratch(0x4C495645, 0), live_(live) { ++*live_; }
  ~LiveScratch() override { --*live_; }
  NodeScratch* Clone() const override { return new LiveScratch(live_); }

 private:
  int* live_;
};

class StoreTest : public ::testing::Test {
 protected:
  StoreTest() {
    store_.SuppressUndo();
    for (int kind = 0; kind < 16; ++kind) store_.NewNodeTab(kind);
    const double scale = 1.5;
    store_.Set(DT_DBL, &scale, 8, SCENE, 0);
    store_.NewNodeTab(TRACKER, 0);
    store_.NewNodeTab(TRACKER, 1);
    SetInt(42, TRACKER, 0, 0);
    SetInt(43, TRACKER, 1, 0);
    const Pt none{-1, -1};
    store_.NewList(DT_POINT, &none, sizeof(Pt), TRACKER, 0, 1);
    for (int i = 0; i < 3; ++i) {
      const Pt p{double(i), double(10 * i)};
      store_.Set(DT_POINT, &p, sizeof(Pt), TRACKER, 0, 1, i);
    }
    const int seven = 7;
    store_.NewList(DT_INT, &seven, 4, TRACKER, 0, 2);
    store_.NewNodeTab(TRACKER, 0, 3);
    store_.EndUndoSuppress();
    EXPECT_TRUE(checks_.Take().empty());
  }

  void SetInt(int v, int a0, int a1 = -1, int a2 = -1, int a3 = -1) {
    store_.Set(DT_INT, &v, 4, a0, a1, a2, a3);
  }
  int GetInt(int a0, int a1 = -1, int a2 = -1, int a3 = -1) {
    int v = -999;
    store_.Get(DT_INT, &v, 4, a0, a1, a2, a3);
    return v;
  }
  Pt GetPt(int elem) {
    Pt p{-999, -999};
    store_.Get(DT_POINT, &p, sizeof(Pt), TRACKER, 0, 1, elem);
    return p;
  }
  // Names of the records in the open hold.
  std::vector<std::string> PendingNames() const {
    std::vector<std::string> names;
    for (const IUndo* record : store_.Pending().records()) {
      StringBuf name;
      record->Name(&name);
      names.push_back(name.Text());
    }
    return names;
  }

  CheckCapture checks_;
  int live_ = 0;  // live LiveScratch records; outlives the store that may hold some
  SceneStore store_;
};

}  // namespace molt
