#include <gtest/gtest.h>

#include "scene/document/tests/document_fixture.h"

namespace molt {
namespace {

TEST_F(DocumentTest, NewSceneHasOneCamera) {
  EXPECT_EQ(doc_->NewScene(), 0);
  EXPECT_EQ(doc_->objects().Count(), 1);
}

}  // namespace
}  // namespace molt
