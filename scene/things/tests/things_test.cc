/*
 * Exercises the item handles and the selection functions on a small scene built in SetUp. Each
 * change runs inside Operation, so later Undo calls step back one operation at a time. Tests read
 * stored attributes directly to confirm what the handles wrote. Checks() returns the failed checks
 * recorded, so a test can expect none or a specific one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/listener_hooks.h"
#include "scene/document/tests/document_fixture.h"
#include "scene/item_attr_numbers.h"
#include "scene/object_attr_numbers.h"
#include "scene/scene_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/things/item_things.h"
#include "scene/things/selection.h"

namespace molt {
namespace {

// One operation builds a new moving object, three trackers, a light, an extra point, a mesh and
// one checkline on camera row 0. Trackers 0 and 1 belong to the camera and tracker 2 to the new
// object. All three start unselected and shown, with no chosen colour, seed (1, 2, 3) and solve
// (4, 5, 6).
class ThingsTest : public DocumentTest {
 protected:
  void SetUp() override {
    doc_->NewScene();
    Operation("Items", [&] {
      object_ = doc_->objects().NewObject(1);
      for (int t = 0; t < 3; ++t) {
        doc_->NewNodeTab(TRACKER, t);
        SetStoreText(*doc_, ("T" + std::to_string(t)).c_str(), TRACKER, t, TRACKER_NAME);
        SetStoreId(*doc_, NewUniqueId(), TRACKER, t, TRACKER_RUID);
        SetStoreInt(*doc_, t == 2 ? object_ : 0, TRACKER, t, TRACKER_OBJ);
        SetStoreInt(*doc_, 0, TRACKER, t, TRACKER_ISSEL);
        SetStoreInt(*doc_, kNoChosenColor, TRACKER, t, TRACKER_COLOR);
        SetStoreInt(*doc_, 1, TRACKER, t, TRACKER_SHOWN);
        SetStoreVector(*doc_, Vector{1, 2, 3}, TRACKER, t, TRACKER_SEED);
        SetStoreVector(*doc_, Vector{4, 5, 6}, TRACKER, t, TRACKER_SOLVE);
        const int32_t o = t == 2 ? object_ : 0;
        // Appends the tracker's index to its owner's OBJ_TRACKERS list, at the list's current
        // count.
        SetStoreInt(*doc_, t, OBJECT, o, OBJ_TRACKERS, doc_->GetCount(OBJECT, o, OBJ_TRACKERS));
      }
      doc_->NewNodeTab(LITE, 0);
      SetStoreText(*doc_, "Key", LITE, 0, LITE_NAME);
      SetStoreVector(*doc_, Vector{7, 8, 9}, LITE, 0, LITE_POS);
      SetStoreInt(*doc_, 2, LITE, 0, LITE_TIMODE);
      extra_ = doc_->shots().NewExtraPoint();
      SetStoreText(*doc_, "Pin", EXTRA, extra_, EXTRA_NAME);
      SetStoreVector(*doc_, Vector{1, 1, 1}, EXTRA, extra_, EXTRA_POS);
      doc_->NewNodeTab(MESH, 0);
      SetStoreId(*doc_, NewUniqueId(), MESH, 0, kMeshUidAttr);
      SetStoreText(*doc_, "Ground", MESH, 0, MESH_NAME);
      SetStoreInt(*doc_, -1, MESH, 0, MESH_PARENT);
      SetStoreInt(*doc_, 1, MESH, 0, MESH_SHOW);
      SetStoreInt(*doc_, 3, MESH, 0, MESH_TYPENO);
      SetStoreVector(*doc_, Vector{1, 2, 3}, MESH, 0, MESH_SCALE);
      SetStoreVector(*doc_, Vector{4, 4, 1}, MESH, 0, MESH_SEGMENTS);
      SetStoreTransform(*doc_, Transform::Identity(), MESH, 0, MESH_TRANSFORM);
      // Gives camera row 0 its checkline 0, named Camera01.Chk1.
      doc_->objects().AddCheckline(0);
    });
  }
  std::string NameOf(const Thing& t) {
    StringBuf name;
    t.GetName(&name);
    return name.Text();
  }
  // Filled by SetUp with the new object's row and the extra point's row.
  int32_t object_ = -1, extra_ = -1;
};

TEST_F(ThingsTest, KindsFlagsAndIndicesOfEveryHandle) {
  struct Case {
    std::unique_ptr<Thing> thing;
    int32_t kind, flags;
    const char* name;
  };
  // Flags are compared as whole values. The names show the rules: a seed adds " Seed" to its
  // tracker's name, ray index 2 is named Ray3, sub -1 names the whole light, and checkline end -1
  // has no end suffix.
  Case cases[] = {
      {std::make_unique<TrackerThing>(doc_.get(), 1), kThingTracker, 912, "T1"},
      {std::make_unique<SeedThing>(doc_.get(), 1), kThingSeed, 898, "T1 Seed"},
      {std::make_unique<ExtraThing>(doc_.get(), extra_), kThingExtra, 18, "Pin"},
      {std::make_unique<MeshThing>(doc_.get(), 0), kThingMesh, 990, "Ground"},
      {std::make_unique<ObjThing>(doc_.get(), 0), kThingCamera, 935, "Camera01"},
      {std::make_unique<ObjThing>(doc_.get(), object_), kThingObject, 903, "Object01"},
      {std::make_unique<LightThing>(doc_.get(), 0, -1), kThingLight, 914, "Key"},
      {std::make_unique<LightThing>(doc_.get(), 0, 2), kThingLight, 914, "Key.Ray3"},
      {std::make_unique<ChecklineThing>(doc_.get(), 0, 0, -1), kThingCheckline, 16, "Camera01.Chk1"},
      {std::make_unique<SplineThing>(doc_.get(), 0), kThingSpline, 400, "Spline1"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.thing->Kind(), c.kind);
    EXPECT_EQ(c.thing->Flags(), c.flags);
    EXPECT_EQ(NameOf(*c.thing), c.name);
    // Every clone must be the same item, with the same code and no whole item.
    std::unique_ptr<Thing> clone(c.thing->Clone());
    EXPECT_TRUE(clone->IsSame(*c.thing));
    EXPECT_EQ(clone->Code(), c.thing->Code());
    EXPECT_EQ(clone->WholeItem(), nullptr);
  }
  EXPECT_EQ(cases[0].thing->TrackerIndex(), 1);
  EXPECT_EQ(cases[3].thing->MeshIndex(), 0);
  EXPECT_EQ(cases[5].thing->ObjIndex(), object_);
  EXPECT_EQ(cases[7].thing->ItemIndex(), 0);
  EXPECT_EQ(cases[7].thing->SubIndex(), 2);
  EXPECT_EQ(cases[6].thing->SubIndex(), -1);
  EXPECT_EQ(cases[8].thing->OwnerObj(), 0);
  EXPECT_EQ(cases[9].thing->OwnerObj(), 0);
  // Kind is part of identity: the tracker and seed of row 1 share a code but are not the same.
  EXPECT_FALSE(cases[0].thing->IsSame(*cases[1].thing));  // same code, another kind
}

TEST_F(ThingsTest, AnObjectHandleFollowsItsRowWhenCloned) {
  ObjThing handle(doc_.get(), object_);
  EXPECT_EQ(handle.Kind(), kThingObject);
  // Parenting the object to itself makes its row read as a camera, and a clone re-reads the row,
  // so it takes camera kind and flags.
  Operation("Parent", [&] { doc_->objects().SetParent(object_, object_); });
  std::unique_ptr<Thing> clone(handle.Clone());
  EXPECT_EQ(clone->Kind(), kThingCamera);
  EXPECT_EQ(clone->Flags(), 935);
}

TEST_F(ThingsTest, ChecklineNamesInEveryAxisSetting) {
  // The same stored type is named along Y, then along Z once SCENE_AXES is 1; type 0 gives the
  // bare name.
  Operation("Type", [&] { SetStoreInt(*doc_, 0x302, OBJECT, 0, OBJ_CKLTYPE, 0); });
  ChecklineThing start(doc_.get(), 0, 0, 0);
  EXPECT_EQ(NameOf(start), "Camera01.Chk1.start on Y w/length");
  Operation("Axes", [&] { SetStoreInt(*doc_, 1, SCENE, SCENE_AXES); });
  EXPECT_EQ(NameOf(start), "Camera01.Chk1.start on Z w/length");
  Operation("Type", [&] { SetStoreInt(*doc_, 0x001, OBJECT, 0, OBJ_CKLTYPE, 0); });
  EXPECT_EQ(NameOf(ChecklineThing(doc_.get(), 0, 0, 1)), "Camera01.Chk1.end ||X");
  Operation("Type", [&] { SetStoreInt(*doc_, 0, OBJECT, 0, OBJ_CKLTYPE, 0); });
  EXPECT_EQ(NameOf(start), "Camera01.Chk1.start");
}

TEST_F(ThingsTest, DeletingThroughHandlesWithUndo) {
  // Deleting one end removes the whole checkline and its OBJ_CKLTYPE entry.
  Operation("Delete end", [&] { ChecklineThing(doc_.get(), 0, 0, 1).Delete(); });
  EXPECT_EQ(doc_->objects().ChecklineCount(0), 0);  // the whole checkline
  EXPECT_EQ(doc_->GetCount(OBJECT, 0, OBJ_CKLTYPE), 0);
  doc_->Undo(0);
  EXPECT_EQ(doc_->objects().ChecklineCount(0), 1);

  // Deleting a ray removes the whole light.
  Operation("Delete ray", [&] { LightThing(doc_.get(), 0, 1).Delete(); });
  EXPECT_EQ(doc_->GetCount(LITE), 0);  // the whole light
  doc_->Undo(0);
  EXPECT_EQ(doc_->GetCount(LITE), 1);

  Operation("Delete mesh", [&] { MeshThing(doc_.get(), 0).Delete(); });
  EXPECT_EQ(doc_->GetCount(MESH), 0);
  doc_->Undo(0);
  EXPECT_EQ(doc_->GetCount(MESH), 1);

  Operation("Delete spline", [&] { SplineThing(doc_.get(), 0).Delete(); });
  EXPECT_EQ(doc_->GetCount(SPLINE), 0);
  // The spline also leaves the shot's SHOT_SPLINES list.
  EXPECT_EQ(doc_->GetCount(SHOT, 0, SHOT_SPLINES), 0);
  doc_->Undo(0);
  EXPECT_EQ(doc_->GetCount(SPLINE), 1);

  Operation("Delete extra", [&] { ExtraThing(doc_.get(), extra_).Delete(); });
  EXPECT_EQ(doc_->GetCount(EXTRA), 0);
  doc_->Undo(0);
  // Cameras, objects and seeds are not deleted through handles.
  Operation("Delete camera", [&] {
    ObjThing(doc_.get(), 0).Delete();
    SeedThing(doc_.get(), 0).Delete();
  });
  // The camera and seed deletes changed nothing: both objects and all three trackers remain, and
  // no check failed.
  EXPECT_EQ(doc_->objects().Count(), 2);
  EXPECT_EQ(doc_->GetCount(TRACKER), 3);
  EXPECT_TRUE(Checks().empty());
}

TEST_F(ThingsTest, RenamingColoursVisibilityAndExportWithUndo) {
  TrackerThing tracker(doc_.get(), 0);
  MeshThing mesh(doc_.get(), 0);
  LightThing ray(doc_.get(), 0, 0);
  SplineThing spline(doc_.get(), 0);
  ObjThing camera(doc_.get(), 0);
  // With no chosen colour, a tracker shows a colour taken from the preference store, and so does a
  // spline.
  EXPECT_EQ(tracker.GetColor(), SafeStoreInt(*PrefStore(), -5, 0, 10));  // its state's colour
  EXPECT_EQ(spline.GetColor(), SafeStoreInt(*PrefStore(), -5, 0, 50));
  Operation("Edit", [&] {
    tracker.SetName("Corner");
    tracker.SetColor(0x123456);
    tracker.SetHidden(1);
    tracker.SetExportable(0);
    mesh.SetHidden(1);
    mesh.SetColor(0x00FF00);
    ray.SetName("Fill");
    ray.SetExportable(0);
    spline.SetHidden(1);
    camera.SetName("Main");
    camera.SetHidden(1);
    camera.SetExportable(0);
  });
  EXPECT_EQ(NameOf(tracker), "Corner");
  // A seed's name follows its tracker's new name.
  EXPECT_EQ(NameOf(SeedThing(doc_.get(), 0)), "Corner Seed");
  EXPECT_EQ(tracker.GetColor(), 0x123456);
  EXPECT_TRUE(tracker.IsHidden());
  EXPECT_FALSE(tracker.IsExportable());
  EXPECT_TRUE(mesh.IsHidden());
  // Renaming through ray 0 renames its light.
  EXPECT_EQ(NameOf(ray), "Fill.Ray1");
  EXPECT_FALSE(ray.IsExportable());
  EXPECT_TRUE(spline.IsHidden());
  EXPECT_TRUE(camera.IsHidden());
  EXPECT_FALSE(camera.IsExportable());
  // The alternate-colour display keeps a colour of its own.
  doc_->SetTaffyFlag(kTaffyAltTrackerColor, 1);
  // With the alternate-colour flag on, SetColor writes a separate colour; turning the flag off
  // shows the earlier colour again.
  Operation("Alt", [&] { tracker.SetColor(0x0000FF); });
  EXPECT_EQ(tracker.GetColor(), 0x0000FF);
  doc_->SetTaffyFlag(kTaffyAltTrackerColor, 0);
  EXPECT_EQ(tracker.GetColor(), 0x123456);
  // Two undos reverse "Alt", then "Edit".
  doc_->Undo(0);
  doc_->Undo(0);
  EXPECT_EQ(NameOf(tracker), "T0");
  EXPECT_FALSE(tracker.IsHidden());
  EXPECT_FALSE(mesh.IsHidden());
  EXPECT_EQ(NameOf(camera), "Camera01");
  EXPECT_TRUE(camera.IsExportable());
}

TEST_F(ThingsTest, PlacesOfItemsAndTheirParents) {
  TrackerThing tracker(doc_.get(), 0);
  // An unsolved tracker without TRACKER_AXLOCK set sits at the origin.
  EXPECT_EQ(tracker.GetLocalXform(0).Translation(), (Vector{}));  // unsolved, not a seed
  // With TRACKER_AXLOCK at 7 the tracker counts as a seed and sits at its seed; once solved, it
  // sits at its solve (4, 5, 6).
  Operation("Seed", [&] { SetStoreInt(*doc_, 7, TRACKER, 0, TRACKER_AXLOCK); });
  EXPECT_EQ(tracker.Flags(), 914);
  EXPECT_EQ(tracker.GetLocalXform(0).Translation(), (Vector{1, 2, 3}));
  Operation("Solved", [&] { SetStoreInt(*doc_, 1, TRACKER, 0, TRACKER_ISSOLVED); });
  EXPECT_EQ(tracker.GetLocalXform(0).Translation(), (Vector{4, 5, 6}));
  // A tracker of the camera has no parent transform; one of a moving object has the object's.
  EXPECT_EQ(tracker.GetParentXform(3).t[1], 0);
  // Keys object_ at frame 3 with a y translation of 5, which tracker 2 then takes as its parent
  // transform.
  Operation("Move", [&] { doc_->objects().SetBestXformAt(object_, 3, [] {
    Transform x = Transform::Identity();
    x.t[1] = 5;
    return x;
  }(), kKey); });
  EXPECT_EQ(TrackerThing(doc_.get(), 2).GetParentXform(3).t[1], 5);
  EXPECT_EQ(TrackerThing(doc_.get(), 2).GetWorldXform(3).t[1], 5);  // unsolved: origin + parent

  // A seed handle moves the seed, in world space through the parent.
  SeedThing seed(doc_.get(), 2);
  // World (10, 7, 0) less the parent's y of 5 gives the stored seed (10, 2, 0).
  Operation("Seed move", [&] {
    Transform world = Transform::Identity();
    world.t[0] = 10;
    world.t[1] = 7;
    seed.SetWorldXform(3, world);
  });
  EXPECT_EQ(GetStoreVector(*doc_, TRACKER, 2, TRACKER_SEED), (Vector{10, 2, 0}));

  // Extra points and lights carry their positions; a ray handle's place is its light's.
  ExtraThing extra(doc_.get(), extra_);
  Operation("Extra", [&] {
    Transform at = Transform::Identity();
    at.t[2] = 9;
    extra.SetLocalXform(0, at);
  });
  EXPECT_EQ(GetStoreVector(*doc_, EXTRA, extra_, EXTRA_POS), (Vector{0, 0, 9}));
  // Ray 1 takes its place from its light's position.
  EXPECT_EQ(LightThing(doc_.get(), 0, 1).GetLocalXform(0).Translation(), (Vector{7, 8, 9}));
}

TEST_F(ThingsTest, MeshesMoveAndScaleUnlessLocked) {
  MeshThing mesh(doc_.get(), 0);
  // SetPos with kPosScale and kPosSegments writes scale and segments; kPosPosition moves the mesh.
  Operation("Scale", [&] { mesh.SetPos(kPosScale, 0, Vector{2, 3, 4}); });
  EXPECT_EQ(mesh.GetScale(), (Vector{2, 3, 4}));
  EXPECT_EQ(mesh.GetPos(kPosSegments, 0), (Vector{4, 4, 1}));
  Operation("Segments", [&] { mesh.SetPos(kPosSegments, 0, Vector{8, 8, 2}); });
  EXPECT_EQ(GetStoreVector(*doc_, MESH, 0, MESH_SEGMENTS), (Vector{8, 8, 2}));
  Operation("Move", [&] { mesh.SetPos(kPosPosition, 0, Vector{1, 2, 3}); });
  EXPECT_EQ(mesh.GetLocalXform(0).Translation(), (Vector{1, 2, 3}));
  Operation("Lock", [&] { SetStoreInt(*doc_, 1, MESH, 0, kMeshLockedAttr); });
  // With kMeshLockedAttr set, both changes are refused, the values stay and the status line
  // reports it.
  Operation("Refused", [&] {
    mesh.SetPos(kPosPosition, 0, Vector{9, 9, 9});
    mesh.SetScale(Vector{5, 5, 5});
  });
  EXPECT_EQ(mesh.GetLocalXform(0).Translation(), (Vector{1, 2, 3}));
  EXPECT_EQ(mesh.GetScale(), (Vector{2, 3, 4}));
  EXPECT_EQ(ui_.status(), "Trying to change something that is locked!");
  // A parented far mesh takes only its parent's translation.
  Operation("Parent", [&] {
    SetStoreInt(*doc_, 0, MESH, 0, kMeshLockedAttr);
    doc_->meshes().SetParent(0, object_);
    SetStoreInt(*doc_, 1, MESH, 0, MESH_ISFAR);
  });
  // After a far mesh is parented to object_, the parent transform's m[0][0] is 1 and the mesh's id
  // joins the object's kObjMeshIdsAttr list.
  const Transform parent = mesh.GetParentXform(0);
  EXPECT_EQ(parent.m[0][0], 1);
  EXPECT_EQ(doc_->GetCount(OBJECT, object_, kObjMeshIdsAttr), 1);
}

TEST_F(ThingsTest, ScalesAndAnglesInTheScenesAxes) {
  ObjThing camera(doc_.get(), 0);
  // Scale reads as (1, 1, 1) under each of axis settings 0, 1 and 2.
  for (int axes = 0; axes < 3; ++axes) {
    Operation("Axes", [&] { SetStoreInt(*doc_, axes, SCENE, SCENE_AXES); });
    EXPECT_EQ(camera.GetPos(kPosScale, 0), (Vector{1, 1, 1})) << axes;
  }
  Operation("Axes", [&] { SetStoreInt(*doc_, 1, SCENE, SCENE_AXES); });
  // The camera sits at internal (0, -100, 10): (0, 10, 100) in the Y-up axes.
  const Vector p = camera.GetPos(kPosPosition, 0);
  EXPECT_NEAR(p.x, 0, 1e-12);
  EXPECT_NEAR(p.y, 10, 1e-12);
  EXPECT_NEAR(p.z, 100, 1e-12);
  // Setting a position keys the shown (seed) path at the frame and rebuilds it.
  Operation("Move", [&] { camera.SetPos(kPosPosition, 4, Vector{1, 10, 100}); });
  // Setting (1, 10, 100) at frame 4 under axis setting 1 stores internal x 1 and y -100 as a
  // seed-path key; frame 3 stays unkeyed.
  HexKey key;
  EXPECT_EQ(doc_->objects().PathKeyAt(0, 4, &key, kPathSeed), kKey);
  EXPECT_NEAR(key.x, 1, 1e-12);
  EXPECT_NEAR(key.y, -100, 1e-12);
  EXPECT_TRUE(camera.IsKeyAt(4));
  EXPECT_FALSE(camera.IsKeyAt(3));
  // Vector x, y, z are stored as tilt, pan, roll and read back unchanged.
  Operation("Turn", [&] { camera.SetPos(kPosAngles, 4, Vector{0.1, 0.2, 0.3}); });
  doc_->objects().PathKeyAt(0, 4, &key, kPathSeed);
  EXPECT_EQ(key.pan, 0.2);
  EXPECT_EQ(key.tilt, 0.1);
  EXPECT_EQ(key.roll, 0.3);
  EXPECT_EQ(camera.GetPos(kPosAngles, 4), (Vector{0.1, 0.2, 0.3}));
  // Two undos remove both the turn and the move, so frame 4 is no longer a key.
  doc_->Undo(0);
  doc_->Undo(0);
  EXPECT_FALSE(camera.IsKeyAt(4));
  // A bad axis setting is a failed check of "handed" and a neutral answer.
  Operation("Axes", [&] { SetStoreInt(*doc_, 5, SCENE, SCENE_AXES); });
  // Setting 5 is outside 0 to 2, so reading the scale records one failed check, "0|handed".
  camera.GetPos(kPosScale, 0);
  EXPECT_EQ(Checks(), std::vector<std::string>{"0|handed"});
}

TEST_F(ThingsTest, TheWorldTransformOfAnObjectKeysItsShownPath) {
  ObjThing object(doc_.get(), object_);
  Transform target = Transform::Identity();
  target.t[0] = 3;
  target.t[2] = -2;
  // Placing the object at (3, 0, -2) keys frame 6 of its shown path.
  Operation("Place", [&] { object.SetWorldXform(6, target); });
  EXPECT_TRUE(object.IsKeyAt(6));
  EXPECT_NEAR(object.GetWorldXform(6).t[0], 3, 1e-12);
  EXPECT_NEAR(object.GetWorldXform(6).t[2], -2, 1e-12);
  // A delta with a scale: the translation scales too; a moving object has no scale of its own.
  Transform shift = Transform::Identity();
  shift.t[1] = 1;
  // With scale 2, the existing x of 3 becomes 6, while the shift's y of 1 stays 1.
  Operation("Shift", [&] { object.ApplyDelta(6, 2, shift); });
  EXPECT_NEAR(object.GetWorldXform(6).t[0], 6, 1e-12);
  EXPECT_NEAR(object.GetWorldXform(6).t[1], 1, 1e-12);
  EXPECT_EQ(object.GetScale(), (Vector{1, 1, 1}));
}

TEST_F(ThingsTest, TheMainSelection) {
  // A tracker of the active object goes into the trackers' own selection.
  const uint64_t before = SelectionChangeCount();
  Operation("Select", [&] {
    TrackerThing t(doc_.get(), 1);
    SelectThing(*doc_, &t);
  });
  EXPECT_GT(SelectionChangeCount(), before);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, 1, TRACKER_ISSEL), 1);
  EXPECT_EQ(GetStoreInt(*doc_, SCENE, SCENE_SELECTEDKIND), -1);
  std::unique_ptr<Thing> main(SelectionAsThing(*doc_));
  ASSERT_TRUE(main);
  EXPECT_EQ(main->Kind(), kThingTracker);
  EXPECT_EQ(main->Code(), 1);
  // A tracker of another object is stored as the main selection instead.
  Operation("Select", [&] {
    TrackerThing t(doc_.get(), 2);
    SelectThing(*doc_, &t);
  });
  // Tracker 2 belongs to object_, so it becomes the stored pair, and tracker 1's flag is cleared.
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, 1, TRACKER_ISSEL), 0);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, 2, TRACKER_ISSEL), 0);
  EXPECT_EQ(GetStoreInt(*doc_, SCENE, SCENE_SELECTEDKIND), kThingTracker);
  EXPECT_EQ(GetStoreInt(*doc_, SCENE, SCENE_SELECTEDTHING), 2);
  // Two selected trackers: selecting trackers clears the stored main selection, so there is
  // no single handle; the count is 2.
  Operation("Both", [&] {
    doc_->trackers().SetSelected(0, 1);
    doc_->trackers().SetSelected(1, 1);
  });
  EXPECT_EQ(GetStoreInt(*doc_, SCENE, SCENE_SELECTEDKIND), -1);
  main.reset(SelectionAsThing(*doc_));
  EXPECT_FALSE(main);
  // Two selected trackers give no single handle, but the count is 2.
  EXPECT_EQ(SelectionItemCount(*doc_), 2);
  Tab<Thing*> things;
  EXPECT_EQ(SelectionAsThings(*doc_, &things), 2);
  EXPECT_EQ(things[0]->Kind(), kThingTracker);
  // A mesh goes into the mesh selection.
  Operation("Mesh", [&] {
    MeshThing m(doc_.get(), 0);
    SelectThing(*doc_, &m);
  });
  // Selecting the mesh clears the tracker flags and puts row 0 in SCENE_SELMESH.
  EXPECT_EQ(doc_->trackers().SelectedCount(), 0);
  EXPECT_EQ(doc_->GetCount(SCENE, SCENE_SELMESH), 1);
  // The one selected mesh is also the main selection: it is listed once.
  EXPECT_EQ(SelectionAsThings(*doc_, &things), 1);
  EXPECT_EQ(things[0]->Kind(), kThingMesh);
  // A cloned mesh at row 1 joins the selection, and a stored tracker pair is written directly.
  Operation("Second mesh", [&] {
    doc_->PutNode(doc_->NodeAt(MESH, 0)->Clone(), MESH, 1);
    doc_->meshes().SetSelected(1, 1);
    SetStoreInt(*doc_, kThingTracker, SCENE, SCENE_SELECTEDKIND);
    SetStoreInt(*doc_, 2, SCENE, SCENE_SELECTEDTHING);
  });
  EXPECT_EQ(SelectionAsThings(*doc_, &things), 3);  // two meshes, then the stored selection
  EXPECT_EQ(things[1]->MeshIndex(), 1);
  EXPECT_EQ(things[2]->Kind(), kThingTracker);
  // The table's handles are the caller's to delete.
  for (Thing* t : things) delete t;
  // A stored spline that was deleted gives no handle.
  Operation("Spline", [&] {
    SelectThing(*doc_, nullptr);
    SplineThing s(doc_.get(), 0);
    SelectThing(*doc_, &s);
  });
  // A stored spline counts as one item. After its row is deleted, the pair names a missing row, so
  // there is no handle and the count is 0.
  EXPECT_EQ(SelectionItemCount(*doc_), 1);
  Operation("Delete", [&] { doc_->roto().DeleteSpline(0); });
  main.reset(SelectionAsThing(*doc_));
  EXPECT_FALSE(main);
  EXPECT_EQ(SelectionItemCount(*doc_), 0);
  // Clearing: once, and only when something is stored.
  const uint64_t count = SelectionChangeCount();
  // The first clear raises the counter; the second finds nothing stored and does not.
  Operation("Clear", [&] { ClearSelection(*doc_); });
  EXPECT_EQ(SelectionChangeCount(), count + 1);
  Operation("Clear", [&] { ClearSelection(*doc_); });
  EXPECT_EQ(SelectionChangeCount(), count + 1);
  // Undo brings the selection back.
  doc_->Undo(0);
  doc_->Undo(0);
  // After the two undos, the stored pair again names the spline.
  EXPECT_EQ(GetStoreInt(*doc_, SCENE, SCENE_SELECTEDKIND), kThingSpline);
}

// Selecting a roto spline empties the stored pair, and selecting a handle deselects the spline.
TEST_F(ThingsTest, SelectingASplineClearsTheMainSelection) {
  Operation("Select", [&] {
    ObjThing o(doc_.get(), object_);
    SelectThing(*doc_, &o);
  });
  EXPECT_EQ(GetStoreInt(*doc_, SCENE, SCENE_SELECTEDKIND), kThingObject);
  Operation("Spline", [&] { doc_->roto().SelectSpline(0); });
  EXPECT_EQ(GetStoreInt(*doc_, SCENE, SCENE_SELECTEDKIND), -1);
  EXPECT_EQ(doc_->roto().SelectedSpline(), 0);
  // Selecting a handle clears the selected spline.
  Operation("Select", [&] {
    ExtraThing e(doc_.get(), extra_);
    SelectThing(*doc_, &e);
  });
  EXPECT_EQ(doc_->roto().SelectedSpline(), -1);
  EXPECT_EQ(GetStoreInt(*doc_, SCENE, SCENE_SELECTEDKIND), kThingExtra);
}

}  // namespace
}  // namespace molt
