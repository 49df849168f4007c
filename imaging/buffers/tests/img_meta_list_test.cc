/*
 * Checks that ImgMetaList keeps its keys sorted and unique: setting an existing key replaces its
 * value, Find gives the sorted index or -1, and an empty key is not found.
 */
#include "imaging/buffers/img_meta_list.h"

#include <gtest/gtest.h>

namespace molt {
namespace {

TEST(ImgMetaListTest, KeepsKeysSortedAndUnique) {
  ImgMetaList list;
  list.Set("iso", "100");
  list.Set("exposure", "1/50");
  list.Set("focal", "35");
  list.Set("iso", "200");
  ASSERT_EQ(list.Count(), 3);
  EXPECT_STREQ(list.Key(0), "exposure");
  EXPECT_STREQ(list.Key(1), "focal");
  EXPECT_STREQ(list.Key(2), "iso");
  EXPECT_STREQ(list.Value(2), "200");
  EXPECT_EQ(list.Find("focal"), 1);
  EXPECT_EQ(list.Find("fnumber"), -1);
  EXPECT_EQ(list.Find(""), -1);
}

}  // namespace
}  // namespace molt
