// Tests of the property list (ZELEx_*PropertyStruct).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zelex.h"

namespace {

// Builds a list holding the given names (values "v<i>").
PropertyStruct *MakeList(const std::vector<std::string> &names) {
    // Asks the library for exactly names.size() nodes and walks the chain, giving each node the
    // i-th name and the value "v<i>"; i indexes names with no bound of its own, so the walk relies
    // on the chain being exactly that long. snprintf cuts a name that is too long for the field.
    // An empty vector asks for 0 nodes, which gives null, so the loop does nothing and null is
    // returned.
    PropertyStruct *list = ZELEx_AllocPropertyStruct(static_cast<int32_t>(names.size()));
    int i = 0;
    for (PropertyStruct *node = list; node != nullptr; node = node->next, ++i) {
        snprintf(node->name, sizeof node->name, "%s", names[i].c_str());
        snprintf(node->value, sizeof node->value, "v%d", i);
    }
    return list;
}

// Collects the name of every node from the given one to the end of the chain, so a whole list can
// be compared in one expectation; a null list gives an empty vector.
std::vector<std::string> Names(const PropertyStruct *list) {
    std::vector<std::string> names;
    for (; list != nullptr; list = list->next) names.emplace_back(list->name);
    return names;
}

// Collects the value of every node in chain order, in the same way as Names.
std::vector<std::string> Values(const PropertyStruct *list) {
    std::vector<std::string> values;
    for (; list != nullptr; list = list->next) values.emplace_back(list->value);
    return values;
}

// Owns a list for the length of a test.
struct List {
    // The first node of the list; the destructor passes it to ZELEx_FreePropertyStruct, which
    // releases the whole chain, so nodes added during a test are freed with it.
    PropertyStruct *head;
    explicit List(PropertyStruct *h) : head(h) {}
    ~List() { ZELEx_FreePropertyStruct(head); }
};

// Builds a node on the stack, zero-initialised so that next is null; tests pass its address to
// Add, which copies its contents into a new node.
PropertyStruct Record(const char *name, const char *value) {
    PropertyStruct record{};
    snprintf(record.name, sizeof record.name, "%s", name);
    snprintf(record.value, sizeof record.value, "%s", value);
    return record;
}

// A count of zero or less gives null rather than an empty node; a count of three gives three nodes
// whose names and values are empty strings.
TEST(PropertyList, AllocGivesEmptyNodesOrNull) {
    EXPECT_EQ(nullptr, ZELEx_AllocPropertyStruct(0));
    EXPECT_EQ(nullptr, ZELEx_AllocPropertyStruct(-1));
    List list(ZELEx_AllocPropertyStruct(3));
    ASSERT_NE(nullptr, list.head);
    EXPECT_EQ(3, ZELEx_CountPropertyStruct(list.head));
    EXPECT_EQ((std::vector<std::string>{"", "", ""}), Names(list.head));
    EXPECT_EQ((std::vector<std::string>{"", "", ""}), Values(list.head));
}

// Every operation accepts a null list and reports nothing found or nothing changed; Free returns
// null so callers can assign its result back.
TEST(PropertyList, EmptyListOperations) {
    PropertyStruct record = Record("a", "1");
    EXPECT_EQ(0, ZELEx_CountPropertyStruct(nullptr));
    EXPECT_EQ(nullptr, ZELEx_FreePropertyStruct(nullptr));
    EXPECT_EQ(nullptr, ZELEx_FindPropertyInPropertyStruct(nullptr, "a"));
    EXPECT_EQ(0, ZELEx_IfPropertyExistInPropertyStruct(nullptr, "a"));
    EXPECT_EQ(0, ZELEx_DeleteFromPropertyStruct(nullptr, "a"));
    EXPECT_EQ(0, ZELEx_SetValueInPropertyStruct(nullptr, "a", "x"));
    // Nothing to link a new node to: 0 and nothing allocated (LeakSanitizer).
    EXPECT_EQ(0, ZELEx_AddToPropertyStruct(nullptr, &record));
}

TEST(PropertyList, FindMatchesWholeNameExactly) {
    List list(MakeList({"name", "severity", "status_no"}));
    struct Case {
        const char *name;
        int found_index;  // -1: not found
    } cases[] = {{"name", 0}, {"severity", 1}, {"status_no", 2}, {"Name", -1},
                 {"nam", -1}, {"status", -1},  {"names", -1},    {"", -1}};
    for (const auto &c : cases) {
        PropertyStruct *node = ZELEx_FindPropertyInPropertyStruct(list.head, c.name);
        // The expected node is reached by following found_index links, so the test checks that the
        // very node is returned, not just one with equal text.
        PropertyStruct *expected = nullptr;
        if (c.found_index >= 0) {
            expected = list.head;
            for (int i = 0; i < c.found_index; ++i) expected = expected->next;
        }
        EXPECT_EQ(expected, node) << c.name;
        EXPECT_EQ(c.found_index >= 0 ? 1 : 0, ZELEx_IfPropertyExistInPropertyStruct(list.head, c.name)) << c.name;
    }
}

// With two "severity" nodes, Set changes only the first (index 1). Each Delete removes the first
// remaining match, so after one Delete, Find reaches the node holding v3. Once none is left, both
// calls return 0 and the values stay as they were.
TEST(PropertyList, DuplicateNamesFirstIsSetThenDeletedInTurn) {
    List list(MakeList({"name", "severity", "x", "severity"}));
    EXPECT_EQ(1, ZELEx_SetValueInPropertyStruct(list.head, "severity", "5"));
    EXPECT_EQ((std::vector<std::string>{"v0", "5", "v2", "v3"}), Values(list.head));

    EXPECT_EQ(1, ZELEx_DeleteFromPropertyStruct(list.head, "severity"));
    EXPECT_EQ((std::vector<std::string>{"name", "x", "severity"}), Names(list.head));
    EXPECT_EQ("v3", std::string(ZELEx_FindPropertyInPropertyStruct(list.head, "severity")->value));
    EXPECT_EQ(1, ZELEx_DeleteFromPropertyStruct(list.head, "severity"));
    EXPECT_EQ((std::vector<std::string>{"name", "x"}), Names(list.head));
    EXPECT_EQ(0, ZELEx_DeleteFromPropertyStruct(list.head, "severity"));
    EXPECT_EQ(0, ZELEx_SetValueInPropertyStruct(list.head, "severity", "1"));
    EXPECT_EQ((std::vector<std::string>{"v0", "v2"}), Values(list.head));
}

// Deleting the first node moves the second node's contents into it, so the caller's pointer still
// starts the list. Deleting "c" and then "b" leaves one node, which is cleared to empty strings
// with a null next rather than freed, so Count still gives 1.
TEST(PropertyList, DeletingTheFirstNodeKeepsTheCallersPointerValid) {
    List list(MakeList({"a", "b", "c"}));
    PropertyStruct *head = list.head;
    EXPECT_EQ(1, ZELEx_DeleteFromPropertyStruct(head, "a"));
    // The first node now holds what the second held.
    EXPECT_EQ(head, list.head);
    EXPECT_EQ((std::vector<std::string>{"b", "c"}), Names(head));
    EXPECT_EQ((std::vector<std::string>{"v1", "v2"}), Values(head));
    EXPECT_EQ(1, ZELEx_DeleteFromPropertyStruct(head, "c"));
    EXPECT_EQ(1, ZELEx_DeleteFromPropertyStruct(head, "b"));
    // A one-node list is emptied, not released.
    EXPECT_EQ(1, ZELEx_CountPropertyStruct(head));
    EXPECT_STREQ("", head->name);
    EXPECT_STREQ("", head->value);
    EXPECT_EQ(nullptr, head->next);
}

// Add copies the record's name and value into a new node at the tail, whose next is null. The
// record's own next points at the head: if it were kept, the list would loop back on itself.
// Duplicate names are allowed, and Find still returns the first.
TEST(PropertyList, AddAppendsACopyAtTheEnd) {
    List list(MakeList({"name", "severity"}));
    PropertyStruct record = Record("name", "second");
    record.next = list.head;  // the record's link is neither followed nor kept
    EXPECT_EQ(1, ZELEx_AddToPropertyStruct(list.head, &record));
    EXPECT_EQ((std::vector<std::string>{"name", "severity", "name"}), Names(list.head));
    EXPECT_EQ((std::vector<std::string>{"v0", "v1", "second"}), Values(list.head));
    PropertyStruct *added = list.head->next->next;
    EXPECT_NE(&record, added);
    EXPECT_EQ(nullptr, added->next);
    // The first "name" is still the one found.
    EXPECT_STREQ("v0", ZELEx_FindPropertyInPropertyStruct(list.head, "name")->value);
}

// A record full to the end of both fields, with no terminator, is copied as 127 and 255
// characters; Set cuts a 1000-character value to 255 and keeps a 255-character value whole.
TEST(PropertyList, CopiedTextIsCutToTheFieldSizes) {
    List list(MakeList({"a"}));
    // A record whose fields are full and unterminated.
    PropertyStruct record;
    memset(record.name, 'n', sizeof record.name);
    memset(record.value, 'v', sizeof record.value);
    record.next = nullptr;
    ASSERT_EQ(1, ZELEx_AddToPropertyStruct(list.head, &record));
    EXPECT_EQ(std::string(127, 'n'), list.head->next->name);
    EXPECT_EQ(std::string(255, 'v'), list.head->next->value);

    std::string long_value(1000, 'x');
    ASSERT_EQ(1, ZELEx_SetValueInPropertyStruct(list.head, "a", long_value.c_str()));
    EXPECT_EQ(std::string(255, 'x'), list.head->value);
    std::string exact(255, 'y');
    ASSERT_EQ(1, ZELEx_SetValueInPropertyStruct(list.head, "a", exact.c_str()));
    EXPECT_EQ(exact, list.head->value);
}

// Four allocated nodes plus one added node; LeakSanitizer reports any of the five that Free leaves
// unreleased.
TEST(PropertyList, FreeReturnsNullAndReleasesEveryNode) {
    PropertyStruct *list = MakeList({"a", "b", "c", "d"});
    PropertyStruct record = Record("e", "5");
    ASSERT_EQ(1, ZELEx_AddToPropertyStruct(list, &record));
    list = ZELEx_FreePropertyStruct(list);  // LeakSanitizer checks the release
    EXPECT_EQ(nullptr, list);
}

}  // namespace
