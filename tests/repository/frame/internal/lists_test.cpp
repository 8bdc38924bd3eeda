// Tests of the comma-separated list builders.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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

TEST(BoundedList, NeverWritesPastTheBuffer) {
    struct Case {
        std::size_t size;
        std::vector<const char *> items;
        const char *list;     // what the buffer holds afterwards
        std::size_t refused;  // index of the first item refused; items.size(): none
    } cases[] = {
        {6, {"ab", "cd"}, "ab,cd", 2},  // exactly: 5 characters and the terminator
        {5, {"ab", "cd"}, "ab", 1},     // one byte short
        {3, {"ab"}, "ab", 1},           // a first item has no separator
        {2, {"ab", "c"}, "c", 0},       // too long first: refused, a shorter one may follow
        {1, {"", "a"}, "", 1},          // an empty first item as AppendToList: no mark
        {4, {"", "a", "b"}, "a,b", 3},  // ... and no separator after it
        {0, {"a"}, "", 0},              // no room even for the terminator: untouched
        {zelex::kUnboundedBuffer, {"a", "b"}, "a,b", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<char> buffer(c.size == zelex::kUnboundedBuffer ? 16 : c.size + 1, '#');
        zelex::BoundedList list(buffer.data(), c.size);
        std::size_t refused = c.items.size();
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            if (!list.Append(c.items[i]) && refused == c.items.size()) refused = i;
        }
        EXPECT_EQ(c.refused, refused);
        EXPECT_EQ(std::string(c.list), std::string(buffer.data(), strnlen(buffer.data(), buffer.size() - 1)));
        if (c.size != zelex::kUnboundedBuffer) {
            EXPECT_EQ('#', buffer[c.size]) << "written past the buffer";
        }
    }
    // A null buffer takes everything and writes nothing (a counting call).
    zelex::BoundedList counting(nullptr, 0);
    EXPECT_TRUE(counting.Append("anything"));
}

}  // namespace
