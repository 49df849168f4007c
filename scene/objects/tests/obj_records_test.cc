/*
 * Tests of how object rows are created, named, duplicated and linked in a new scene. The edits are
 * wrapped in Operation calls, so each is one undoable step, and Undo is used between cases to
 * return to the earlier rows. The tests cover the naming of new objects and cameras, tuning-store
 * overrides copied into a new camera and its shot, and duplication that follows hierarchy
 * children, attached meshes and stereo partners. They also cover stereo pairing between shots,
 * checklines, screen distance, alpha levels, moving objects between shots, and a hierarchy loop
 * that must not stall the walks over children.
 */
#include <gtest/gtest.h>

#include <string>

#include "hierarchy/geoh_attrs.h"
#include "mesh/mesh_axs.h"
#include "scene/document/tests/document_fixture.h"
#include "scene/item_attr_numbers.h"
#include "scene/object_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "tracking/config_store.h"

namespace molt {
namespace {

// Unlike the lens and path fixtures, SetUp opens no undo step, so each test opens its own through
// Operation.
class ObjRecordsTest : public DocumentTest {
 protected:
  void SetUp() override { doc_->NewScene(); }
  ObjAxs& objects() { return doc_->objects(); }
  // Copies an object's name out of the text buffer so tests can compare it as a std::string.
  std::string Name(int32_t o) {
    StringBuf name;
    objects().GetName(o, &name);
    return name.Text();
  }
  // Inside an open hold.
  int32_t AddMesh(int32_t parent) {
    // The new mesh is appended at index m, the old mesh count. Its parent is first stored as -1,
    // and then attached to the object through the mesh accessor.
    const int32_t m = doc_->GetCount(MESH);
    doc_->NewNodeTab(MESH, m);
    SetStoreId(*doc_, NewUniqueId(), MESH, m, kMeshUidAttr);
    SetStoreText(*doc_, "Box", MESH, m, MESH_NAME);
    SetStoreInt(*doc_, -1, MESH, m, MESH_PARENT);
    doc_->meshes().SetParent(m, parent);
    return m;
  }
};

TEST_F(ObjRecordsTest, NewObjectsTakeNamesWorldSizesAndTheActiveCamera) {
  int32_t first = -1;
  Operation("New Objects", [&] {
    // The world size is written with undo suppressed, so Undo(0) later removes the new rows
    // without also undoing this value.
    doc_->SuppressUndo();
    SetStoreDouble(*doc_, 7.5, OBJECT, 0, OBJ_WLDSZ);
    doc_->EndUndoSuppress();
    first = objects().NewObject(1);
    // One hundred objects in total, so the name numbering must pass two digits.
    for (int i = 0; i < 99; ++i) objects().NewObject(1);
  });
  EXPECT_EQ(Name(first), "Object01");
  EXPECT_EQ(Name(first + 98), "Object99");
  EXPECT_EQ(Name(first + 99), "Object100");  // names go on past two digits
  EXPECT_EQ(objects().WorldSize(first), 7.5);      // copied from the row before
  EXPECT_EQ(objects().Parent(first), 0);
  EXPECT_FALSE(objects().IsCamera(first));
  EXPECT_EQ(objects().CameraOf(first), 0);
  // The new object's colour is read from the preference store.
  EXPECT_EQ(objects().Color(first), SafeStoreInt(*PrefStore(), -5, 0, 35));
  HexKey key;
  // A new object starts with a seed key at frame 0 at the origin.
  EXPECT_EQ(objects().PathKeyAt(first, 0, &key, kPathSeed), kKey);
  EXPECT_EQ(key.x, 0);
  EXPECT_EQ(key.y, 0);
  EXPECT_TRUE(objects().NameExists("Object42"));
  EXPECT_FALSE(objects().NameExists("object42"));  // case matters
  // Undo takes every row back.
  doc_->Undo(0);
  // Only the camera is left.
  EXPECT_EQ(objects().Count(), 1);
}

TEST_F(ObjRecordsTest, ANewCameraGetsItsOwnShotAndTheTuningOverridesOfItsSet) {
  // Tuning overrides are set before the camera is created and cleared right after, so that later
  // tests do not see them.
  TuningStore().SetDouble(FourCC("glob"), FourCC("dcor"), 5);
  TuningStore().SetDouble(5, FourCC("bbsz"), 9);
  TuningStore().SetDouble(5, FourCC("mtkl"), 33);
  int32_t camera = -1;
  Operation("New Camera", [&] { camera = objects().NewCamera(); });
  TuningStore().Clear();
  ASSERT_EQ(camera, 1);
  // The new camera is row 1 and takes the next camera number, Camera02.
  EXPECT_EQ(Name(camera), "Camera02");
  EXPECT_EQ(objects().ShotOf(camera), 1);
  EXPECT_TRUE(objects().IsCamera(camera));
  EXPECT_EQ(GetStoreInt(*doc_, OBJECT, camera, OBJ_COCO), 5);
  EXPECT_EQ(GetStoreInt(*doc_, OBJECT, camera, OBJ_LINKPAR, 0), 33);
  // The blip override went to the new camera's shot, not to the active one.
  EXPECT_EQ(GetStoreInt(*doc_, SHOT, 1, SHOT_BLIPAR, 0), 9);
  EXPECT_EQ(GetStoreInt(*doc_, SHOT, 0, SHOT_BLIPAR, 0), 7);  // the default
  // A spline row is set up for the new camera and its shot.
  EXPECT_EQ(GetStoreInt(*doc_, SPLINE, 1, SPLINE_OBJ), camera);
  EXPECT_EQ(GetStoreInt(*doc_, SPLINE, 1, SPLINE_SHOT), 1);
}

TEST_F(ObjRecordsTest, DuplicateNamesAndCameras) {
  struct Case {
    const char* name;
    const char* copy;
  };
  // A trailing underscore-and-digits suffix is replaced by _1, a bare trailing underscore gets 1,
  // and otherwise _1 is appended, including after a name made only of digits or an empty name.
  const Case cases[] = {{"Box_3", "Box_1"}, {"Box_", "Box_1"}, {"Box12", "Box12_1"},
                        {"123", "123_1"},   {"", "_1"}};
  for (const Case& c : cases) {
    int32_t o = -1, copy = -1;
    Operation("Duplicate", [&] {
      o = objects().NewObject(1);
      objects().SetName(o, c.name);
      copy = objects().DuplicateObject(o, 0);
    });
    EXPECT_EQ(Name(copy), c.copy) << c.name;
    // Undoing each case removes both rows, so every case starts from the same scene.
    doc_->Undo(0);
  }
  Operation("Taken", [&] {
    objects().SetName(objects().NewObject(1), "Box_1");
    const int32_t o = objects().NewObject(1);
    objects().SetName(o, "Box_9");
    // Box_1 is taken, so the copy of Box_9 gets the next free suffix, Box_2.
    EXPECT_EQ(Name(objects().DuplicateObject(o, 1)), "Box_2");  // Box_1 exists already
  });
  const int32_t count = objects().Count();
  int32_t same = -1;
  Operation("Duplicate camera", [&] { same = objects().DuplicateObject(0, 0); });
  // Duplicating the camera returns the camera itself and adds no row.
  EXPECT_EQ(same, 0);
  EXPECT_EQ(objects().Count(), count);
}

TEST_F(ObjRecordsTest, DuplicatingCopiesHierarchyMeshesAndStereoPartners) {
  int32_t parent = -1, o = -1, child = -1, partner = -1, mesh = -1;
  Operation("Build", [&] {
    parent = objects().NewObject(1);
    o = objects().NewObject(1);
    child = objects().NewObject(1);
    partner = objects().NewObject(1);
    SetGeoHParent(*doc_, o, parent);
    SetGeoHParent(*doc_, child, o);
    objects().SetOther(o, partner);
    objects().SetOther(partner, o);
    // Trackers are listed on the source so the test can see that the copy gets none.
    SetStoreInt(*doc_, 0, OBJECT, o, OBJ_TRACKERS, 0);
    mesh = AddMesh(o);
    SetStoreInt(*doc_, 1, MESH, mesh, kMeshLockedAttr);
  });
  const int32_t before = objects().Count();
  int32_t copy = -1;
  Operation("Duplicate", [&] { copy = objects().DuplicateObject(o, 0); });
  EXPECT_TRUE(Checks().empty());
  // The copy, its copied child and the copied partner.
  ASSERT_EQ(objects().Count(), before + 3);
  EXPECT_EQ(GeoHParentIndex(*doc_, copy), parent);
  EXPECT_EQ(doc_->GetCount(OBJECT, copy, OBJ_TRACKERS), 0);
  EXPECT_NE(objects().UniqueId(copy), objects().UniqueId(o));
  const int32_t child_copy = copy + 1;
  EXPECT_EQ(GeoHParentIndex(*doc_, child_copy), copy);
  EXPECT_EQ(GeoHParentIndex(*doc_, child), o);  // the source keeps its child
  ASSERT_EQ(doc_->GetCount(OBJECT, copy, kObjChildIdsAttr), 1);
  // The mesh was copied onto the copy, still locked.
  ASSERT_EQ(doc_->GetCount(MESH), 2);
  EXPECT_EQ(GetStoreInt(*doc_, MESH, 1, MESH_PARENT), copy);
  EXPECT_EQ(GetStoreInt(*doc_, MESH, 1, kMeshLockedAttr), 1);
  EXPECT_EQ(Text(MESH, 1, MESH_NAME), "Box_1");
  EXPECT_EQ(doc_->GetCount(OBJECT, o, kObjMeshIdsAttr), 1);
  EXPECT_EQ(doc_->GetCount(OBJECT, copy, kObjMeshIdsAttr), 1);
  // Two new partners pointing at each other; the sources still point at each other.
  const int32_t partner_copy = GetStoreInt(*doc_, OBJECT, copy, OBJ_OTHER);
  EXPECT_EQ(partner_copy, child_copy + 1);
  EXPECT_EQ(GetStoreInt(*doc_, OBJECT, partner_copy, OBJ_OTHER), copy);
  EXPECT_EQ(GetStoreInt(*doc_, OBJECT, o, OBJ_OTHER), partner);
  EXPECT_EQ(GetStoreInt(*doc_, OBJECT, partner, OBJ_OTHER), o);

  // Without descendants: the row only, still under the source's hierarchy parent.
  int32_t bare = -1;
  // With argument 1 only the row is copied: no child, mesh or partner copy is made, and the stereo
  // link is copied as it stands.
  Operation("Duplicate", [&] { bare = objects().DuplicateObject(o, 1); });
  EXPECT_EQ(objects().Count(), before + 4);
  EXPECT_EQ(GeoHParentIndex(*doc_, bare), parent);
  EXPECT_EQ(doc_->GetCount(OBJECT, bare, kObjMeshIdsAttr), 0);
  EXPECT_EQ(doc_->GetCount(OBJECT, bare, kObjChildIdsAttr), 0);
  EXPECT_EQ(GetStoreInt(*doc_, OBJECT, bare, OBJ_OTHER), partner);  // a plain copy of the row
  EXPECT_EQ(doc_->GetCount(MESH), 2);
}

TEST_F(ObjRecordsTest, StereoPairsAndTheirSides) {
  int32_t right = -1, left_object = -1, right_object = -1;
  Operation("Stereo", [&] {
    right = objects().NewCamera();
    // Shot 0 is marked as the left side and shot 1 as the right side of one stereo pair.
    SetStoreInt(*doc_, 1, SHOT, 0, SHOT_STEREO);
    SetStoreInt(*doc_, 2, SHOT, 1, SHOT_STEREO);
    left_object = objects().NewObject(1);
    doc_->SetActiveObject(right);
    // right_object is created after right becomes the active object, while left_object belongs to
    // camera 0.
    right_object = objects().NewObject(1);
    objects().SetOther(left_object, right_object);
    objects().SetOther(right_object, left_object);
  });
  EXPECT_EQ(objects().StereoPartner(0), right);
  EXPECT_EQ(objects().StereoPartner(right), 0);
  EXPECT_EQ(objects().StereoLeft(0), 0);
  EXPECT_EQ(objects().StereoLeft(right), 0);
  EXPECT_EQ(objects().StereoRight(0), right);
  EXPECT_EQ(objects().StereoPartner(left_object), right_object);
  EXPECT_EQ(objects().StereoRight(left_object), right_object);
  // Dominance 1 (a new shot's) on the partner shot makes the right eye dominant.
  int32_t which = 0;
  // StereoDominant both returns the dominant camera and writes it through the pointer.
  EXPECT_EQ(objects().StereoDominant(&which), right);
  EXPECT_EQ(which, right);
  doc_->SuppressUndo();
  // Setting shot 1's dominance to 0 makes the left camera, 0, dominant.
  SetStoreInt(*doc_, 0, SHOT, 1, SHOT_STDOMIN);
  doc_->EndUndoSuppress();
  which = 0;
  EXPECT_EQ(objects().StereoDominant(&which), 0);
  // A different range breaks the pair.
  doc_->SuppressUndo();
  // The shots' frame ranges now differ, so neither camera has a partner and the objects' pair is
  // broken as well.
  SetStoreInt(*doc_, 8, SHOT, 1, SHOT_END);
  doc_->EndUndoSuppress();
  EXPECT_EQ(objects().StereoPartner(0), -1);
  EXPECT_EQ(objects().StereoLeft(0), -1);
  EXPECT_FALSE(objects().HasStereoPartner(left_object));
}

TEST_F(ObjRecordsTest, ChecklinesScreenDistanceAlphaAndEmptyShots) {
  Operation("Checklines", [&] {
    // AddCheckline returns the index of the new checkline, counting from 0.
    EXPECT_EQ(objects().AddCheckline(0), 0);
    EXPECT_EQ(objects().AddCheckline(0), 1);
    objects().SetCheckEnd(0, 1, 1, Point{0.7, -0.1});
  });
  EXPECT_EQ(objects().ChecklineCount(0), 2);
  // An untouched end keeps the default (-0.2, 0.5).
  EXPECT_EQ(objects().GetCheckEnd(0, 0, 0), (Point{-0.2, 0.5}));
  EXPECT_EQ(objects().GetCheckEnd(0, 1, 1), (Point{0.7, -0.1}));

  // The camera sits at (0, -100, 10) looking along +Y: its third row is (0, -1, 0).
  EXPECT_EQ(objects().ScreenDistAt(0, 0), 2.0 * 100);  // -(preference 212) x world size
  Operation("Reference", [&] {
    const int32_t in_front = doc_->shots().NewExtraPoint();
    SetStoreVector(*doc_, Vector{0, -60, 10}, EXTRA, in_front, EXTRA_POS);
    const int32_t behind = doc_->shots().NewExtraPoint();
    SetStoreVector(*doc_, Vector{0, -150, 10}, EXTRA, behind, EXTRA_POS);
    SetStoreId(*doc_, GetStoreId(*doc_, EXTRA, in_front, kExtraUidAttr), OBJECT, 0,
               kObjScreenRefAttr);
  });
  // The reference point is 40 along the viewing axis: -60 - (-100) = 40.
  EXPECT_NEAR(objects().ScreenDistAt(0, 3), 40, 1e-9);
  Operation("Behind", [&] {
    SetStoreId(*doc_, GetStoreId(*doc_, EXTRA, 1, kExtraUidAttr), OBJECT, 0, kObjScreenRefAttr);
    objects().SetScreenDistance(0, 5);
  });
  // The reference now points at the extra point behind the camera, at y = -150.
  EXPECT_EQ(objects().ScreenDistAt(0, 3), 5);  // behind the camera: the stored distance
  Operation("Clear", [&] { objects().ClearScreenReference(0); });
  EXPECT_EQ(GetStoreId(*doc_, OBJECT, 0, kObjScreenRefAttr), 0);

  EXPECT_TRUE(objects().AlphaMatches(0, 0.9));  // no alpha levels: everything matches
  Operation("Alpha", [&] {
    SetStoreInt(*doc_, 3, SHOT, 0, SHOT_ALFLEV);
    SetStoreDouble(*doc_, 0.5, OBJECT, 0, OBJ_ALFVAL);
  });
  EXPECT_TRUE(objects().AlphaMatches(0, 0.25));
  EXPECT_FALSE(objects().AlphaMatches(0, 0.75));

  // A plain shot name does not mark the camera as an empty-shot camera.
  EXPECT_FALSE(objects().IsEmptyShotCamera(0));
  Operation("Empty", [&] { SetStoreText(*doc_, "C:\\shots\\empty_shot_12.0001", SHOT, 0, SHOT_NAME); });
  EXPECT_TRUE(objects().IsEmptyShotCamera(0));
}

TEST_F(ObjRecordsTest, MovingAnObjectAndItsChildrenToAnotherShot) {
  int32_t camera = -1, o = -1, child = -1;
  Operation("Build", [&] {
    camera = objects().NewCamera();
    o = objects().NewObject(1);
    child = objects().NewObject(1);
    SetGeoHParent(*doc_, child, o);
    // Moving o to shot 1 also moves its child, and both are placed under shot 1's camera.
    objects().SetObjShot(o, 1);
    objects().SetObjShot(0, 1);  // a camera does not move
  });
  EXPECT_EQ(objects().ShotOf(o), 1);
  EXPECT_EQ(objects().Parent(o), camera);
  EXPECT_EQ(objects().ShotOf(child), 1);
  EXPECT_EQ(objects().Parent(child), camera);
  EXPECT_EQ(objects().ShotOf(0), 0);
}

TEST_F(ObjRecordsTest, ALoopOfHierarchyChildrenInADamagedSceneEndsTheWalks) {
  int32_t a = -1, b = -1;
  Operation("Loop", [&] {
    objects().NewCamera();
    a = objects().NewObject(1);
    b = objects().NewObject(1);
    // Each lists the other as its child, as no edit through the program can make them.
    AddGeoHChildId(*doc_, a, b);
    AddGeoHChildId(*doc_, b, a);
  });
  const int32_t rows = objects().Count();
  Operation("Move", [&] { objects().SetObjShot(a, 1); });
  EXPECT_EQ(objects().ShotOf(a), 1);
  EXPECT_EQ(objects().ShotOf(b), 1);
  int32_t copy = -1;
  Operation("Duplicate", [&] { copy = objects().DuplicateObject(a, 0); });
  EXPECT_GE(copy, rows);
  // Rows copied while following the loop are limited by the rows that existed before, so the count
  // stays at 2 × rows + 1 or below.
  EXPECT_LE(objects().Count(), 2 * rows + 1);  // bounded by the rows there were
  EXPECT_TRUE(Checks().empty());
}

}  // namespace
}  // namespace molt
