/*
 * Checks, on a new scene with the curve handles installed, how flex and curve handles name
 * themselves, hand out their whole item and travel through the main selection, and that a
 * selection naming a deleted node gives no handle.
 */
#include "curves/curve_things.h"

#include <gtest/gtest.h>

#include <memory>

#include "scene/document/tests/document_fixture.h"
#include "scene/scene_attr_numbers.h"
#include "scene/things/item_things.h"
#include "scene/things/selection.h"

namespace molt {
namespace {

TEST_F(DocumentTest, FlexAndCurveHandlesAndTheSelection) {
  doc_->NewScene();
  InstallCurveThings();
  Operation("Items", [&] {
    doc_->NewNodeTab(11, 0);
    SetStoreText(*doc_, "Edge", 11, 0, 0);
    doc_->NewNodeTab(12, 0);
    SetStoreText(*doc_, "Rim", 12, 0, 2);
  });
  // Flex 0 is the node made at kind 11 and curve 0 the one at kind 12; sub-indices count from zero
  // but names from one, so flex index 4 reads Key5 and curve index 1 reads CP2.
  FlexThing key(doc_.get(), 0, 4), start(doc_.get(), 0, kFlexStart);
  CurveThing point(doc_.get(), 0, 1);
  StringBuf name;
  key.GetName(&name);
  EXPECT_EQ(name, "Edge.Key5");
  start.GetName(&name);
  EXPECT_EQ(name, "Edge.Start");
  point.GetName(&name);
  EXPECT_EQ(name, "Rim.CP2");
  std::unique_ptr<Thing> whole(key.WholeItem());
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->SubIndex(), kFlexWhole);
  EXPECT_EQ(whole->WholeItem(), nullptr);
  whole.reset(point.WholeItem());
  whole->GetName(&name);
  EXPECT_EQ(name, "Rim");
  // The main selection can be a flex point.
  Operation("Select", [&] { SelectThing(*doc_, &key); });
  std::unique_ptr<Thing> main(SelectionAsThing(*doc_));
  ASSERT_TRUE(main);
  EXPECT_EQ(main->Kind(), kThingFlex);
  EXPECT_EQ(main->FlexIndex(), 0);
  EXPECT_EQ(main->SubIndex(), 4);
  // A stored flex that no longer exists gives none.
  Operation("Gone", [&] { doc_->Delete(1, 11, 0); });
  main.reset(SelectionAsThing(*doc_));
  EXPECT_FALSE(main);
  // Resets the curve thing factory to none, so no later test sees it.
  SetCurveThingFactory(nullptr);
}

}  // namespace
}  // namespace molt
