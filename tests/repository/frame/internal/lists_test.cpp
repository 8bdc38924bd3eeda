// Tests of the comma-separated list builders.
#include <gtest/gtest.h>

#include <cstring>

#include "frame/frame.h"
#include "zelex.h"

namespace {

using zelex::AppendToAllocatedList;
using zelex::AppendToList;

TEST(AppendToList, JoinsItemsWithCommas) {
    char list[32] = "";
    const char *expected[] = {"a", "a,b", "a,b,c", "a,b,c,", "a,b,c,,dd"};
    const char *items[] = {"a", "b", "c", "", "dd"};
    for (size_t i = 0; i < std::size(items); ++i) {
        AppendToList(list, items[i]);
        EXPECT_STREQ(expected[i], list) << i;
    }
    AppendToList(list, nullptr);
    EXPECT_STREQ("", list);
    AppendToList(nullptr, "x");  // nothing happens
    AppendToList(list, "x");
    EXPECT_STREQ("x", list);
}

TEST(AppendToAllocatedList, BuildsANewStringAndFreesTheOld) {
    char *list = AppendToAllocatedList(nullptr, "x");
    ASSERT_NE(nullptr, list);
    EXPECT_STREQ("x", list);
    // The old string is freed (AddressSanitizer reports a later use,
    // LeakSanitizer a missed free).
    list = AppendToAllocatedList(list, "y");
    ASSERT_NE(nullptr, list);
    EXPECT_STREQ("x,y", list);
    list = AppendToAllocatedList(list, "");
    EXPECT_STREQ("x,y,", list);
    ZELEx_Free(list);

    char *empty = AppendToAllocatedList(nullptr, "");
    EXPECT_STREQ("", empty);
    ZELEx_Free(empty);
}

}  // namespace
