/*
 * Checks what SceneDocument::NewScene builds: the scene attributes, the one camera with its shot
 * and roto spline, and the document state. Each test starts from the fixture's factory-default
 * preferences in a fresh temporary folder, so preferences set just before NewScene are the ones
 * copied into the scene. Further tests cover how NewScene treats the undo history, and its refusal
 * while an operation is open. They also cover shots created and then undone and redone together
 * with their runtimes, and a write, read and rewrite that must give the same bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "scene/document/tests/document_fixture.h"
#include "scene/item_attr_numbers.h"
#include "scene/object_attr_numbers.h"
#include "scene/scene_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/scene_attributes.h"
#include "scene/unique_id.h"

namespace molt {
namespace {

TEST_F(DocumentTest, NewSceneSceneAttributes) {
  // Set before NewScene so that the two attributes read below show they came from the preferences,
  // not from built-in values.
  SetPrefInt(4, 2);     // axes
  SetPrefDouble(34, 0.125);  // near clip
  ASSERT_EQ(doc_->NewScene(), 0);
  EXPECT_TRUE(Checks().empty());
  SceneStore& s = *doc_;
  EXPECT_EQ(GetStoreDouble(s, SCENE, SCENE_VERSION), 2023.04);
  EXPECT_EQ(GetStoreInt(s, SCENE, SCENE_ANIMS), -1);
  EXPECT_EQ(GetStoreInt(s, SCENE, SCENE_ANIME), -1);
  EXPECT_EQ(GetStoreInt(s, SCENE, SCENE_NEXT_TRACKER), 1);
  EXPECT_EQ(GetStoreInt(s, SCENE, SCENE_SELECTEDKIND), -1);
  EXPECT_EQ(GetStoreInt(s, SCENE, SCENE_AXES), 2);
  EXPECT_EQ(GetStoreInt(s, SCENE, SCENE_SELSPLINE), -1);
  EXPECT_EQ(GetStoreInt(s, SCENE, SCENE_MEDIT), -1);
  EXPECT_EQ(GetStoreDouble(s, SCENE, SCENE_PNEAR), 0.125);
  EXPECT_EQ(GetStoreDouble(s, SCENE, SCENE_HOLD_FRAC), 0.3);
  EXPECT_EQ(GetStoreInt(s, SCENE, SCENE_HOLD_MINLEN), 6);
  EXPECT_EQ(Text(SCENE, SCENE_LIVEVIEW), "Quad");  // no layout file: no layouts to name
  EXPECT_EQ(Text(SCENE, SCENE_FINFO), kSceneInfoPrefix);
  EXPECT_FALSE(Text(SCENE, SCENE_CTIME).empty());
  // The two scene ids are equal and smaller than the camera's, so the camera's id was made after
  // them.
  EXPECT_EQ(GetStoreId(s, SCENE, 71), GetStoreId(s, SCENE, 72));
  EXPECT_GT(GetStoreId(s, OBJECT, 0, kObjUidAttr), GetStoreId(s, SCENE, 71));
  EXPECT_EQ(GetStoreInt(s, SCENE, 75), 9);
  EXPECT_EQ(GetStoreInt(s, SCENE, 96), -1);
  EXPECT_EQ(GetStoreInt(s, SCENE, 98), -1);
  EXPECT_EQ(GetStoreInt(s, SCENE, 107), 1);
  // Compared with the preference store instead of fixed numbers, so the test does not depend on
  // those defaults.
  EXPECT_EQ(GetStoreInt(s, SCENE, 81), SafeStoreInt(*PrefStore(), -5, 0, 298));
  EXPECT_EQ(GetStoreInt(s, SCENE, 101), SafeStoreInt(*PrefStore(), -5, 0, 84));
  const Vector tweak = GetStoreVector(s, SCENE, SCENE_TXTR_ALTWEAK);
  EXPECT_EQ(tweak, (Vector{0, 1, 1}));
  // The selected meshes: an empty int list whose default element is -1.
  EXPECT_EQ(s.GetType(SCENE, SCENE_SELMESH), DT_LIS);
  EXPECT_EQ(s.GetCount(SCENE, SCENE_SELMESH), 0);
  // An empty list still answers index 0 with its default element.
  EXPECT_EQ(GetStoreInt(s, SCENE, SCENE_SELMESH, 0), -1);
  // Rooms from the preferences, and the window settings stores (none yet).
  EXPECT_GT(s.GetCount(SCENE, 69), 0);
  EXPECT_EQ(GetStoreInt(s, SCENE, 70), 0);
  EXPECT_EQ(s.GetType(SCENE, 97), DT_NOD);
  // Attributes that a new scene does not create.
  for (int a : {5, 43, 44, 53, 64}) EXPECT_EQ(s.GetSafeType(SCENE, a), DT_NUL) << a;
  // Every node kind exists; the camera fills kinds 1, 3, 7 and the spline kinds.
  ASSERT_EQ(s.GetCount(), 16);
  EXPECT_EQ(s.GetCount(SHOT), 1);
  EXPECT_EQ(s.GetCount(OBJECT), 1);
  EXPECT_EQ(s.GetCount(7), 1);
  EXPECT_EQ(s.GetCount(SPLINE), 1);
  EXPECT_EQ(s.GetCount(SPLINK), 1);
  EXPECT_EQ(s.GetCount(TRACKER), 0);
  EXPECT_EQ(s.GetCount(MESH), 0);
}

TEST_F(DocumentTest, NewSceneCameraShotAndSpline) {
  ASSERT_EQ(doc_->NewScene(), 0);
  SceneStore& s = *doc_;
  ObjAxs& objects = doc_->objects();
  StringBuf name;
  objects.GetName(0, &name);
  EXPECT_EQ(name, "Camera01");
  EXPECT_TRUE(objects.IsCamera(0));
  EXPECT_EQ(objects.ShotOf(0), 0);
  EXPECT_EQ(objects.Color(0), SafeStoreInt(*PrefStore(), -5, 0, 34));
  EXPECT_EQ(objects.WorldSize(0), 100.0);  // preference 255
  EXPECT_EQ(GetStoreInt(s, OBJECT, 0, OBJ_ENDF), 30);
  EXPECT_EQ(GetStoreInt(s, OBJECT, 0, OBJ_LINKPAR, 1), 120);
  EXPECT_EQ(objects.GetObjAdvLensType(0), 1);
  EXPECT_EQ(GetStoreDouble(s, OBJECT, 0, kObjSquashFovAttr), std::numbers::pi / 3);
  // Adding or removing an object attribute that NewScene fills changes this count.
  EXPECT_EQ(s.GetCount(OBJECT, 0), 271);  // through the focus channel
  // The seed path: a key at frame 0 at (0, -100, 10), the other frames interpolated from it.
  HexKey key;
  // kKey marks a stored key at frame 0 and kValue a value derived at frame 9. With a single key,
  // both have y = -100.
  EXPECT_EQ(objects.PathKeyAt(0, 0, &key, kPathSeed), kKey);
  EXPECT_EQ(key.y, -100);
  EXPECT_EQ(key.z, 10);
  EXPECT_EQ(key.keytypes, 63);
  EXPECT_EQ(objects.PathKeyAt(0, 9, &key, kPathSeed), kValue);
  EXPECT_EQ(key.y, -100);
  // One seed entry per frame of the shot, 0 through 9, and no history yet.
  EXPECT_EQ(s.GetCount(OBJECT, 0, OBJ_PATHSEED), 10);
  EXPECT_EQ(s.GetCount(OBJECT, 0, OBJ_PATHHIST), 0);
  double fov;
  EXPECT_EQ(objects.FovSeedAt(0, 0, &fov), kKey);
  // DOUBLE_EQ allows rounding in the stored angle, while the squash field of view above is
  // compared exactly.
  EXPECT_DOUBLE_EQ(fov, std::numbers::pi / 4);
  EXPECT_EQ(objects.FovSeedAt(0, 9, &fov), kValue);
  EXPECT_DOUBLE_EQ(fov, std::numbers::pi / 4);
  // Constraint channels.
  EXPECT_EQ(objects.SoftWeightAt(0, 0, 5), 0);
  EXPECT_EQ(objects.SoftWeightAt(0, 7, 5), 60);
  EXPECT_EQ(objects.DistCnsAt(0, 5), 20);
  EXPECT_EQ(objects.FiltFreqAt(0, 5), 5);
  EXPECT_EQ(objects.FiltStrengthAt(0, 5), 1);

  // The shot: frames 0 to 9 at 30 per second, aspect 1.7778, its runtime and blip row.
  EXPECT_EQ(GetStoreInt(s, SHOT, 0, SHOT_START), 0);
  EXPECT_EQ(GetStoreInt(s, SHOT, 0, SHOT_END), 9);
  // Frame count 10 = end 9 - start 0 + 1.
  EXPECT_EQ(GetStoreInt(s, SHOT, 0, SHOT_FRAMECNT), 10);
  EXPECT_EQ(GetStoreDouble(s, SHOT, 0, SHOT_RATE), 30.0);
  EXPECT_EQ(GetStoreDouble(s, SHOT, 0, SHOT_ASPECT), 1.7778);
  EXPECT_EQ(GetStoreDouble(s, SHOT, 0, SHOT_SCNHUE), -135.0);
  EXPECT_EQ(GetStoreInt(s, SHOT, 0, SHOT_16BITOUT), -1);
  EXPECT_EQ(GetStoreDouble(s, SHOT, 0, 137), 180.0);  // shutter angle preference, as a double
  // Matches the 1920 that the fixture passes to SetPrimaryScreenWidth.
  EXPECT_EQ(GetStoreInt(s, SHOT, 0, kShotSavedWidthAttr), 1920);
  EXPECT_EQ(GetStoreInt(s, SHOT, 0, kShotLensKindAttr), 1);
  EXPECT_EQ(GetStoreInt(s, SHOT, 0, SHOT_STDOMIN), 1);
  EXPECT_EQ(s.GetCount(SHOT, 0, SHOT_STIOD_VAL), 1);
  ASSERT_EQ(doc_->shot_runtimes().Count(), 1);
  // The runtime is tied to its shot by uid, which is how later tests follow it through undo and
  // redo.
  EXPECT_EQ(doc_->shot_runtimes().At(0)->uid(), GetStoreId(s, SHOT, 0, kShotUidAttr));
  EXPECT_EQ(s.GetType(7, 0), DT_NOD);

  // One roto spline: the full-frame rectangle of the camera's shot, linked to the camera.
  EXPECT_EQ(Text(SPLINE, 0, SPLINE_NAME), "Spline1");
  EXPECT_EQ(GetStoreInt(s, SPLINE, 0, SPLINE_OBJ), 0);
  EXPECT_EQ(GetStoreInt(s, SPLINE, 0, SPLINE_SHOT), 0);
  EXPECT_EQ(s.GetCount(SHOT, 0, SHOT_SPLINES), 1);
  EXPECT_EQ(s.GetCount(SPLINK, 0), 6);
  EXPECT_EQ(GetStoreInt(s, SPLINE, 0, SPLINE_CORNER, 3), 1);
  EXPECT_EQ(GetStoreInt(s, SCENE, SCENE_SPLCHG), 1);

  // Document state.
  EXPECT_EQ(doc_->active_object(), 0);
  EXPECT_EQ(doc_->current_frame(), 0);
  EXPECT_EQ(doc_->trackers().CacheCount(), 0);
  EXPECT_TRUE(Checks().empty());
}

TEST_F(DocumentTest, NewSceneLeavesNothingToUndoAndKeepsItsPreferences) {
  Operation("Earlier", [&] { SetStoreInt(*doc_, 1, SCENE); });
  doc_->NewScene();
  // The earlier operation does not survive: NewScene empties the undo, redo and pending lists.
  EXPECT_EQ(doc_->Undos().Count(), 0);
  EXPECT_EQ(doc_->Redos().Count(), 0);
  EXPECT_EQ(doc_->Pending().Count(), 0);
  doc_->Undo(0);  // nothing to undo
  EXPECT_EQ(doc_->objects().Count(), 1);
  SetPrefInt(4, 1);
  // The scene keeps the axes value it copied when it was created; changing the preference
  // afterwards does not reach it.
  EXPECT_EQ(GetStoreInt(*doc_, SCENE, SCENE_AXES), 0);
}

TEST_F(DocumentTest, NewSceneIsRefusedWhileAnOperationIsOpen) {
  doc_->NewScene();
  doc_->UndoBegin();
  doc_->objects().SetName(0, "Renamed");
  EXPECT_EQ(doc_->NewScene(), -1);
  // Checks() joins the failed expression and its file with "|": here the check "!holding" in the
  // file "undo".
  EXPECT_EQ(Checks(), std::vector<std::string>{"!holding|undo"});
  // Nothing changed: the open operation is intact and can still be accepted and undone.
  doc_->UndoAccept("Rename");
  StringBuf name;
  doc_->objects().GetName(0, &name);
  EXPECT_EQ(name, "Renamed");
  doc_->Undo(0);
  doc_->objects().GetName(0, &name);
  EXPECT_EQ(name, "Camera01");
}

TEST_F(DocumentTest, NewShotsAreUndoneAndRedoneWithTheirRuntimes) {
  doc_->NewScene();
  int32_t first = -1, second = -1;
  // Both shots are made in one operation, so a single Undo removes both.
  Operation("New Shots", [&] {
    first = doc_->NewShot();
    second = doc_->NewShot();
  });
  ASSERT_EQ(first, 1);
  ASSERT_EQ(second, 2);
  const UniqueId a = GetStoreId(*doc_, SHOT, 1, kShotUidAttr);
  const UniqueId b = GetStoreId(*doc_, SHOT, 2, kShotUidAttr);
  EXPECT_LT(a, b);  // ids in creation order
  EXPECT_EQ(doc_->shot_runtimes().Count(), 3);
  ShotRuntime* kept = doc_->shot_runtimes().At(0);
  doc_->Undo(0);
  EXPECT_EQ(doc_->GetCount(SHOT), 1);
  EXPECT_EQ(doc_->GetCount(7), 1);
  EXPECT_EQ(doc_->shot_runtimes().Count(), 1);
  // Undo trims the runtimes back to one and keeps the first shot's runtime object itself, not a
  // copy.
  EXPECT_EQ(doc_->shot_runtimes().At(0), kept);  // the first shot kept its runtime
  doc_->Redo();
  EXPECT_EQ(doc_->GetCount(SHOT), 3);
  EXPECT_EQ(doc_->shot_runtimes().Count(), 3);
  // Redo rebuilds the third runtime with the second shot's uid b.
  EXPECT_EQ(doc_->shot_runtimes().At(2)->uid(), b);
}

TEST_F(DocumentTest, ANewSceneSavesWithTheStoresWriterAndReadsBackWhole) {
  doc_->NewScene();
  Operation("New Camera", [&] { doc_->objects().NewCamera(); });
  const std::string path = folder_ + "/new.mtz";
  ASSERT_EQ(doc_->WriteFile(path.c_str()), 1);
  SceneStore read;
  ASSERT_EQ(read.ReadFile(path.c_str()), 1);
  ASSERT_EQ(read.GetCount(OBJECT), 2);
  StringBuf name;
  GetStoreText(read, &name, OBJECT, 1, OBJ_NAME);
  EXPECT_EQ(name, "Camera02");
  EXPECT_EQ(GetStoreDouble(read, SCENE, SCENE_VERSION), 2023.04);
  EXPECT_EQ(read.GetCount(OBJECT, 1), doc_->GetCount(OBJECT, 1));
  HexKey key;
  // The key is read raw through Get with its type code and size, not through the object accessors.
  read.Get(DT_HEXKEY, &key, sizeof(key), OBJECT, 1, OBJ_PATHSEED, 0);
  EXPECT_EQ(key.valid, kKey);
  EXPECT_EQ(key.y, -100);
  // Written again from what was read, the file is the same byte for byte.
  const std::string again = folder_ + "/again.mtz";
  ASSERT_EQ(read.WriteFile(again.c_str()), 1);
  // Reads a whole file in binary mode, 4096 bytes at a time.
  auto bytes = [](const std::string& p) {
    std::FILE* f = std::fopen(p.c_str(), "rb");
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
  };
  // Equal bytes show that the read store holds everything the document wrote, with nothing lost or
  // reordered.
  EXPECT_EQ(bytes(path), bytes(again));
}

}  // namespace
}  // namespace molt
