#include <gtest/gtest.h>

#include <memory>

#include "foundation/listener_hooks.h"
#include "scene/document/tests/document_fixture.h"
#include "scene/item_attr_numbers.h"
#include "scene/object_attr_numbers.h"
#include "scene/scene_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/things/item_things.h"
#include "scene/things/selection.h"
#include "views/cam_view.h"

namespace molt {
namespace {

class ActiveObjectTest : public DocumentTest {
 protected:
  void SetUp() override {
    doc_->NewScene();
    Operation("New", [&] {
      doc_->objects().NewCamera();               // 1, on shot 1
      moving_ = doc_->objects().NewObject(1);  // 2, on the active shot 0
      for (int t = 0; t < 2; ++t) {
        doc_->NewNodeTab(TRACKER, t);
        SetStoreInt(*doc_, 1, TRACKER, t, TRACKER_ISSEL);
        SetStoreInt(*doc_, 0, TRACKER, t, TRACKER_OBJ);
        SetStoreId(*doc_, NewUniqueId(), TRACKER, t, TRACKER_RUID);
        SetStoreInt(*doc_, t, OBJECT, 0, OBJ_TRACKERS, t);
      }
    });
  }
  int32_t moving_ = -1;
};

TEST_F(ActiveObjectTest, CurrentFrameIsClampedToTheActiveShot) {
  doc_->SetCurrentFrame(25);
  EXPECT_EQ(doc_->current_frame(), 9);
  doc_->SetCurrentFrame(-3);
  EXPECT_EQ(doc_->current_frame(), 0);
  doc_->SuppressUndo();
  SetStoreInt(*doc_, 10, SHOT, 0, SHOT_START);
  SetStoreInt(*doc_, 5, SHOT, 0, SHOT_END);
  doc_->EndUndoSuppress();
  for (int frame : {-100, 0, 7, 100}) {
    doc_->SetCurrentFrame(frame);
    EXPECT_EQ(doc_->current_frame(), 5) << frame;  // the end wins
  }
}

TEST_F(ActiveObjectTest, MakingAnObjectActiveDeselectsTrackersAndIsUndone) {
  const uint64_t changes = SelectionChangeCount();
  Operation("Set Active", [&] { doc_->SetActiveObject(1); });
  EXPECT_EQ(doc_->active_object(), 1);
  EXPECT_EQ(doc_->active_shot(), 1);
  EXPECT_EQ(GetStoreInt(*doc_, SCENE, SCENE_ACTOBJ), 1);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, 0, TRACKER_ISSEL), 0);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, 1, TRACKER_ISSEL), 0);
  EXPECT_GT(SelectionChangeCount(), changes);
  EXPECT_EQ(doc_->play_start(), 0);
  EXPECT_EQ(doc_->play_end(), 9);

  doc_->Undo(0);
  EXPECT_EQ(doc_->active_object(), 0);
  EXPECT_EQ(doc_->active_shot(), 0);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, 0, TRACKER_ISSEL), 1);
  EXPECT_EQ(doc_->trackers().SelectedCount(), 2);  // the selection cache followed the undo
  // Redo re-applies the stored changes; the re-synchronisation is the Redo command's.
  doc_->Redo();
  EXPECT_EQ(GetStoreInt(*doc_, SCENE, SCENE_ACTOBJ), 1);
  doc_->SyncActiveObject();
  EXPECT_EQ(doc_->active_object(), 1);

  // The active object again: still a step of its own that deselects.
  const int32_t steps = doc_->Undos().Count();
  Operation("Set Active", [&] { doc_->SetActiveObject(1); });
  EXPECT_EQ(doc_->Undos().Count(), steps + 1);
  EXPECT_TRUE(Checks().empty());
}

TEST_F(ActiveObjectTest, ResynchronisingKeepsAPlayRangeInsideTheShot) {
  doc_->SetPlayRange(2, 7);
  doc_->SyncActiveObject();
  EXPECT_EQ(doc_->play_start(), 2);
  EXPECT_EQ(doc_->play_end(), 7);
  doc_->SetPlayRange(2, 12);
  doc_->SyncActiveObject();
  EXPECT_EQ(doc_->play_start(), 0);
  EXPECT_EQ(doc_->play_end(), 9);
  // A damaged stored active object is taken as the first object, without a failed check.
  doc_->SuppressUndo();
  SetStoreInt(*doc_, 99, SCENE, SCENE_ACTOBJ);
  doc_->EndUndoSuppress();
  doc_->SyncActiveObject();
  EXPECT_EQ(doc_->active_object(), 0);
  EXPECT_TRUE(Checks().empty());
}

TEST_F(ActiveObjectTest, ACameraViewIsPointedAtTheNewObject) {
  CamView pane_other{doc_.get()}, pane{doc_.get()}, focused{doc_.get()}, floating{doc_.get()};
  pane_other.SetViewedObject(1);  // shows shot 1
  pane.SetViewedObject(0);
  focused.SetViewedObject(0);
  focused.has_focus = true;
  floating.instance = 4;
  floating.SetViewedObject(1);
  for (CamView* v : {&floating, &pane_other, &pane, &focused}) doc_->AddCamView(v);

  // The moving object is on the active shot: the focused view of that shot takes it.
  Operation("Set Active", [&] { doc_->SetActiveObject(moving_); });
  EXPECT_EQ(focused.object, moving_);
  EXPECT_EQ(pane.object, 0);
  // Camera 1's shot is not the active shot now... but a view shows it already: nothing moves.
  Operation("Set Active", [&] { doc_->SetActiveObject(1); });
  EXPECT_EQ(pane_other.object, 1);
  EXPECT_EQ(focused.object, moving_);
  // With no view of the shot, the first view that does not float takes the object.
  for (CamView* v : {&pane_other, &pane, &focused}) v->SetViewedObject(moving_);
  floating.SetViewedObject(moving_);
  Operation("Set Active", [&] { doc_->SetActiveObject(1); });
  EXPECT_EQ(pane_other.object, 1);
  EXPECT_EQ(floating.object, moving_);
  for (CamView* v : {&floating, &pane_other, &pane, &focused}) doc_->RemoveCamView(v);
}

TEST_F(ActiveObjectTest, ViewsFindTheirObjectsAgainAfterRenumbering) {
  CamView view{doc_.get()};
  view.SetViewedObject(moving_);
  doc_->AddCamView(&view);
  const UniqueId id = view.object_uid;
  doc_->SuppressUndo();
  doc_->Delete(1, OBJECT, 1);  // the camera before it goes
  doc_->EndUndoSuppress();
  doc_->SyncActiveObject();
  EXPECT_EQ(view.object, moving_ - 1);
  EXPECT_EQ(view.object_uid, id);
  doc_->SuppressUndo();
  doc_->Delete(1, OBJECT, moving_ - 1);  // and the object itself
  doc_->EndUndoSuppress();
  doc_->SyncActiveObject();
  EXPECT_EQ(view.object, doc_->active_object());
  doc_->RemoveCamView(&view);
}

TEST_F(ActiveObjectTest, TheExaminedObjectFollowsTheSelectionOnlyWhenAsked) {
  SetPrefInt(364, 0);
  Operation("Select", [&] {
    ObjThing camera(doc_.get(), 1);
    SelectThing(*doc_, &camera);
  });
  EXPECT_EQ(ExaminedObject(*doc_), 0);  // preference 364 off
  SetPrefInt(364, 1);
  EXPECT_EQ(ExaminedObject(*doc_), 1);
  Operation("Select", [&] { SelectThing(*doc_, nullptr); });
  EXPECT_EQ(ExaminedObject(*doc_), 0);
}

}  // namespace
}  // namespace molt
