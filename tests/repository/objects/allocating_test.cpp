// The queries that allocate their results, against their plain
// counterparts on the same data.
#include <uuid/uuid.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "repository/objects/objects_fixture.h"

namespace {

using objects_test::Uuid;

#if defined(__SANITIZE_ADDRESS__)
// True when built under the address sanitizer; the realloc replacement below is then left out, so
// the out-of-memory test skips itself.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// While armed, a realloc of more than kFailAbove bytes fails: the lists
// the library grows run out of memory long before anything else asks for
// that much.  (Not built under the sanitizers, whose allocator this would
// bypass.)
std::atomic<bool> g_fail_large_reallocs{false};
// 16 KiB. The out-of-memory test appends 240 names of 252 or 253 characters each, which with their
// commas come to about 60 KB. The list therefore crosses this limit part-way through.
constexpr std::size_t kFailAbove = 16 * 1024;

}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
extern "C" void *__libc_realloc(void *, std::size_t);
// Replaces realloc for the whole test program. Every call goes straight to the C library's
// __libc_realloc unless the flag is armed and the request is large. A refused request returns null
// and leaves the old block untouched, as a failing realloc must.
extern "C" void *realloc(void *block, std::size_t size) {
    // Only requests above kFailAbove fail. Smaller ones still succeed while armed, so the small
    // allocations made around the call keep working.
    if (g_fail_large_reallocs.load(std::memory_order_relaxed) && size > kFailAbove) return nullptr;
    return __libc_realloc(block, size);
}
#endif

namespace {

using Criteria = std::vector<std::pair<std::string, std::string>>;

// Builds a criteria chain of pairs.size() nodes with ZELEx_AllocPropertyStruct and fills them in
// order by following next. An empty set gives null, which the calls below take as "no criteria".
// The caller frees the result with ZELEx_FreePropertyStruct.
PropertyStruct *CriteriaList(const Criteria &pairs) {
    if (pairs.empty()) return nullptr;
    PropertyStruct *list = ZELEx_AllocPropertyStruct(static_cast<int32_t>(pairs.size()));
    PropertyStruct *node = list;
    for (const auto &[name, value] : pairs) {
        // snprintf truncates to the fixed name and value arrays and always terminates them.
        std::snprintf(node->name, sizeof node->name, "%s", name.c_str());
        std::snprintf(node->value, sizeof node->value, "%s", value.c_str());
        node = node->next;
    }
    return list;
}

// Copies a chain into (name, value) pairs until next is null, so vectors can be compared; a null
// chain gives an empty vector.
std::vector<std::pair<std::string, std::string>> Nodes(const PropertyStruct *list) {
    std::vector<std::pair<std::string, std::string>> nodes;
    for (; list != nullptr; list = list->next) nodes.emplace_back(list->name, list->value);
    return nodes;
}

// Three Devices with UUIDs 1 to 3: a and c share s_text "x", b has "y", and only a has an alarm
// set and a label.
class Allocating : public objects_test::ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        Create("Device", "a", 1, {{"s_text", "x"}, {"alarmset_name", "alarms"}, {"label", "first"}});
        Create("Device", "b", 2, {{"s_text", "y"}});
        Create("Device", "c", 3, {{"s_text", "x"}});
    }
};

TEST_F(Allocating, StructureHoldsEveryPropertyInThePlainOrder) {
    PropertyStruct *list = nullptr;
    int32_t count = 0;
    // The allocating call builds the chain itself and reports its length in count.
    ASSERT_EQ(0, ZELEx_MaBuildObjectStructure(repository(), "Device", "a", &list, &count));
    const auto all = Nodes(list);
    ASSERT_EQ(static_cast<std::size_t>(count), all.size());
    // Twenty properties for a Device, identity included; index 1 holds the alarm set given to a in
    // SetUp.
    EXPECT_EQ(20, count);
    EXPECT_EQ("alarmset_name", all[1].first);
    EXPECT_EQ("alarms", all[1].second);

    // The plain call's list is the same without "uuid" and "name".
    int32_t plain_count = 0;
    // With a null list the plain call only reports how many entries there are.
    ASSERT_EQ(0, ZELEx_BuildObjectStructure(repository(), "Device", "a", nullptr, &plain_count));
    EXPECT_EQ(count, plain_count);
    // Two fewer nodes than the reported count: the plain list leaves out "uuid" and "name", so 20
    // - 2 = 18 nodes are enough.
    PropertyStruct *plain = ZELEx_AllocPropertyStruct(plain_count - 2);
    ASSERT_EQ(0, ZELEx_BuildObjectStructure(repository(), "Device", "a", plain, &plain_count));
    std::vector<std::pair<std::string, std::string>> without_identity;
    std::string uuid, name;
    // Splits the allocating list into the identity values and everything else, keeping the order
    // of the rest.
    for (const auto &node : all) {
        if (node.first == "uuid")
            uuid = node.second;
        else if (node.first == "name")
            name = node.second;
        else
            without_identity.push_back(node);
    }
    // "alarmset_name" goes second in either list: the rest keep their order.
    auto plain_nodes = Nodes(plain);
    // Trace: all = [uuid, alarmset_name, name, X, …] gives without_identity = [alarmset_name, X,
    // …]. plain = [P, alarmset_name, …] becomes [alarmset_name, P, …] after the swap. The
    // comparison thus also checks that P is X.
    EXPECT_EQ("alarmset_name", plain_nodes[1].first);
    std::swap(plain_nodes[0], plain_nodes[1]);
    EXPECT_EQ(plain_nodes, without_identity);
    EXPECT_EQ("uuid", all[0].first);
    EXPECT_EQ("name", all[2].first);
    EXPECT_EQ("a", name);
    // 36 characters of hyphenated text plus the terminator.
    char uuid_text[37];
    // Object a was created with the fixture's UUID 1; its text form must equal the "uuid" value in
    // lower case.
    uuid_unparse_lower(Uuid(1).bytes, uuid_text);
    EXPECT_EQ(uuid_text, uuid);
    ZELEx_FreePropertyStruct(plain);
    ZELEx_FreePropertyStruct(list);
}

TEST_F(Allocating, StructureOutParametersAreSetFirst) {
    // Anything the caller's variables held before is never left there.
    PropertyStruct stale{};
    // The pointer is aimed at a stack node, so a call that left it alone would be caught by the
    // null check.
    PropertyStruct *list = &stale;
    int32_t count = 77;
    // No object named "nobody": this is a success with an empty result, and both out-values are
    // reset.
    EXPECT_EQ(0, ZELEx_MaBuildObjectStructure(repository(), "Device", "nobody", &list, &count));
    EXPECT_EQ(nullptr, list);
    EXPECT_EQ(0, count);

    // Each entry fails the named store function on its first call with the given code.
    struct Fault {
        const char *function;
        int32_t code;
    } faults[] = {{"ZELRV_ObjectCriteria_Allocate", ZELRV_RC_NO_MEMORY},
                  {"ZELRV_ObjectCriteria_Add", ZELRV_RC_TOO_LONG},
                  {"ZELRV_ObjectList_Select", ZELRV_RC_DATABASE}};
    // The out-values are set back to stale contents every round, so each round checks again that
    // they are cleared.
    for (const Fault &fault : faults) {
        ZELRV_Test_ClearFaults();
        list = &stale;
        count = 77;
        // The count argument is how many calls fail before one succeeds: 2 in the database-retry
        // test gives three calls and a success.
        ASSERT_EQ(0, ZELRV_Test_InjectFault(fault.function, 1, fault.code));
        // The store's code is passed through unchanged.
        EXPECT_EQ(fault.code, ZELEx_MaBuildObjectStructure(repository(), "Device", "a", &list, &count));
        EXPECT_EQ(nullptr, list) << fault.function;
        EXPECT_EQ(0, count);
        // One attempt: a database error is not retried.
        EXPECT_GE(1, ZELRV_Test_CallCount("ZELRV_ObjectList_Select"));
    }
    // A null list pointer is refused before any work is done.
    EXPECT_EQ(ZELEX_RC_INVALID_POINTER, ZELEx_MaBuildObjectStructure(repository(), "Device", "a", nullptr, &count));

    // A read that fails part-way: its code, and the list is the caller's.
    ZELRV_Test_ClearFaults();
    // The first property read fails. The call returns that code but still hands back the full
    // 20-node chain.
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_ObjectProperty_GetByName", 1, ZELRV_RC_INVALID_PROPERTY));
    EXPECT_EQ(ZELRV_RC_INVALID_PROPERTY, ZELEx_MaBuildObjectStructure(repository(), "Device", "a", &list, &count));
    // ASSERT stops the test here, so the list->name reads below never go through null.
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(20, count);
    // Walking the chain agrees with the reported count.
    EXPECT_EQ(20, ZELEx_CountPropertyStruct(list));
    EXPECT_STREQ("uuid", list->name);
    // The failed read was uuid's, so that node's value stays empty.
    EXPECT_STREQ("", list->value);
    // On a failure like this one the chain belongs to the caller, who frees it.
    ZELEx_FreePropertyStruct(list);
}

TEST_F(Allocating, EnumObjectsAsThePlainCallAppendedToTheCallersList) {
    // Each criteria set runs through both calls with the same last argument, and the results must
    // agree.
    struct Case {
        Criteria criteria;
        int32_t names;
    } cases[] = {
        {{}, 1},
        {{{"s_text", "x"}}, 1},
        {{{"s_text", "x"}, {"name", "c"}}, 1},
        {{{"s_text", "y"}}, 0},
        {{{"s_text", "none"}}, 1},
    };
    for (const Case &c : cases) {
        PropertyStruct *criteria = CriteriaList(c.criteria);
        int32_t plain_count = 0;
        // Fixed buffer for the plain call; the Device class holds three objects here.
        char plain[4 * 257] = "";
        ASSERT_EQ(0, ZELEx_EnumObjects(repository(), "Device", criteria, &plain_count, plain, c.names));
        char *list = nullptr;
        // -1 cannot match a count the plain call wrote, so an allocating call that never sets
        // count fails the check.
        int32_t count = -1;
        ASSERT_EQ(0, ZELEx_MaEnumObjects(repository(), "Device", criteria, &count, &list, c.names));
        EXPECT_EQ(plain_count, count);
        // A null list is compared as the empty string.
        EXPECT_EQ(std::string(plain), list != nullptr ? std::string(list) : std::string());
        // The allocating call leaves the list null exactly when nothing matched.
        EXPECT_EQ(plain_count == 0, list == nullptr);
        ZELEx_Free(list);
        ZELEx_FreePropertyStruct(criteria);
    }

    // Called again with the list: the names are appended to it.
    char *list = nullptr;
    int32_t count = 0;
    // With no criteria, all three Devices come back in creation order.
    ASSERT_EQ(0, ZELEx_MaEnumObjects(repository(), "Device", nullptr, &count, &list, 1));
    EXPECT_STREQ("a,b,c", list);
    Create("Other", "d", 4);
    // The same list passed again is extended: "d" follows a comma, and count reports only this
    // call's one match, not the four in the list.
    ASSERT_EQ(0, ZELEx_MaEnumObjects(repository(), "Other", nullptr, &count, &list, 1));
    EXPECT_STREQ("a,b,c,d", list);
    EXPECT_EQ(1, count);

    // One attempt; the list is kept as it was when the select fails.
    ZELRV_Test_ClearFaults();
    // The select fails on its first call: the list is kept, and the select is not tried again.
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_ObjectList_Select", 1, ZELRV_RC_DATABASE));
    EXPECT_EQ(ZELRV_RC_DATABASE, ZELEx_MaEnumObjects(repository(), "Device", nullptr, &count, &list, 1));
    EXPECT_EQ(1, ZELRV_Test_CallCount("ZELRV_ObjectList_Select"));
    EXPECT_STREQ("a,b,c,d", list);
    // A criteria value that is not valid for a UUID property is rejected with DATATYPE_INVALID,
    // and the list is untouched.
    PropertyStruct *bad = CriteriaList({{"u_uuid", "not-a-uuid"}});
    EXPECT_EQ(ZELEX_RC_DATATYPE_INVALID, ZELEx_MaEnumObjects(repository(), "Device", bad, &count, &list, 1));
    EXPECT_STREQ("a,b,c,d", list);
    ZELEx_FreePropertyStruct(bad);
    // A null list pointer is refused.
    EXPECT_EQ(ZELEX_RC_INVALID_POINTER, ZELEx_MaEnumObjects(repository(), "Device", nullptr, &count, nullptr, 1));
    ZELEx_Free(list);
}

TEST_F(Allocating, EnumObjectsOutOfMemoryKeepsTheCallersList) {
    if (kSanitized) GTEST_SKIP() << "needs the C library's allocator";
    // Names are this 250-character base plus the number, 252 or 253 characters each, so few fit
    // under kFailAbove.
    const std::string long_name(250, 'n');
    // UUIDs 10 to 249 keep clear of the fixture's 1 to 3, and the suffix makes every name
    // distinct.
    for (int i = 10; i < 250; ++i) Create("Other", long_name + std::to_string(i), static_cast<unsigned char>(i));
    char *list = nullptr;
    int32_t count = 0;
    // "a,b,c" is built before arming, so only the second call runs short of memory.
    ASSERT_EQ(0, ZELEx_MaEnumObjects(repository(), "Device", nullptr, &count, &list, 1));
    // Armed only around the call under test; the flag is cleared again before any check runs.
    g_fail_large_reallocs = true;
    const int32_t rc = ZELEx_MaEnumObjects(repository(), "Other", nullptr, &count, &list, 1);
    g_fail_large_reallocs = false;
    EXPECT_EQ(ZELEX_RC_NO_MEMORY, rc);
    ASSERT_NE(nullptr, list);
    // The list as it stood: the earlier names, then whole names only.
    std::vector<std::string> kept;
    // Splits on commas: at is where the current name starts, and comma is the absolute offset of
    // the next comma or npos. For "a,b": at 0 gives comma 1 and "a"; then at 2 gives npos and "b".
    for (std::size_t at = 0;;) {
        const std::size_t comma =
            std::strchr(list + at, ',') != nullptr ? std::strchr(list + at, ',') - list : std::string::npos;
        kept.emplace_back(list + at, comma == std::string::npos ? std::strlen(list + at) : comma - at);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    // More than the three Devices: some Other names went in before memory ran out. Fewer than all
    // 243: the failure cut the list short.
    ASSERT_GT(kept.size(), 3u);
    EXPECT_LT(kept.size(), 3u + 240u);
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), std::vector<std::string>(kept.begin(), kept.begin() + 3));
    // Whole names only, each once.
    std::set<std::string> names;
    for (int i = 10; i < 250; ++i) names.insert(long_name + std::to_string(i));
    // erase returns 1 only for a full name not seen before, so a truncated name or a repeat fails
    // here.
    for (std::size_t i = 3; i < kept.size(); ++i) EXPECT_EQ(1u, names.erase(kept[i])) << kept[i];
    ZELEx_Free(list);
}

}  // namespace

namespace {

// rack (UUID 1) includes a, b (an Other), c, UUID 5 and UUID 9. Two Devices share UUID 5, no
// object has 9, and b also includes c. Only a and b are given severity 5.
class AllocatingInclusions : public objects_test::ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        Create("Device", "rack", 1);
        Create("Device", "a", 2);
        Create("Other", "b", 3);
        Create("Device", "c", 4);
        Create("Device", "twin", 5);
        Create("Device", "twin-again", 5);  // the same UUID twice
        const int32_t five = 5;
        // A four-byte long written straight through the store.
        SetRaw("Device", 2, "severity", ZELRV_TYPE_LONG, 4, &five);
        SetRaw("Other", 3, "severity", ZELRV_TYPE_LONG, 4, &five);
        Include("Device", 1, "Device", 2);
        Include("Device", 1, "Other", 3);
        Include("Device", 1, "Device", 4);
        Include("Device", 1, "Device", 5);  // ambiguous child
        Include("Device", 1, "Device", 9);  // a child that no longer exists
        Include("Other", 3, "Device", 4);   // c has two parents
    }

    // An inclusion made through the store.
    void Include(const char *parent_class, unsigned char parent, const char *child_class, unsigned char child) {
        // Room for the five properties of an inclusion.
        ZELRV_PropertyList *list = nullptr;
        ASSERT_EQ(0, ZELRV_PropertyList_Allocate(&list, 5));
        // Each inclusion gets its own UUID, 100 upward in creation order, clear of the object
        // UUIDs 1 to 9.
        const ZELEx_UUID own = Uuid(static_cast<unsigned char>(100 + inclusions_++));
        const ZELEx_UUID p = Uuid(parent), c = Uuid(child);
        // The Add results are not checked; the create below is.
        ZELRV_PropertyList_Add(list, "uuid", ZELRV_TYPE_UUID, 16, own.bytes, 0);
        ZELRV_PropertyList_Add(list, "parent_class", ZELRV_TYPE_STRING, static_cast<int32_t>(std::strlen(parent_class)),
                               parent_class, 0);
        ZELRV_PropertyList_Add(list, "parent_uuid", ZELRV_TYPE_UUID, 16, p.bytes, 0);
        ZELRV_PropertyList_Add(list, "child_class", ZELRV_TYPE_STRING, static_cast<int32_t>(std::strlen(child_class)),
                               child_class, 0);
        ZELRV_PropertyList_Add(list, "child_uuid", ZELRV_TYPE_UUID, 16, c.bytes, 0);
        EXPECT_EQ(0, ZELRV_Object_Create(repository(), "Inclusion", list));
        ZELRV_PropertyList_Free(&list);
    }

    // Counts inclusions made so far; it starts at zero for each test.
    int inclusions_ = 0;
};

// Owns the two allocated lists and hands them to ZELEx_Free on scope exit, including when an
// ASSERT returns early. A count of -1 shows that the call never set it.
struct Lists {
    ~Lists() {
        ZELEx_Free(names);
        ZELEx_Free(classes);
    }
    char *names = nullptr;
    char *classes = nullptr;
    int32_t count = -1;
};

TEST_F(AllocatingInclusions, ChildrenAndParentsInOneCall) {
    Lists children;
    // The child with UUID 5 matches two objects, and the call reports this on standard output.
    testing::internal::CaptureStdout();
    ASSERT_EQ(0, ZELEx_MaEnumChildInclusions(repository(), Uuid(1), "Device", nullptr, &children.count, &children.names,
                                             &children.classes));
    EXPECT_EQ("Internal error ulMatchedObjects > 1\n", testing::internal::GetCapturedStdout());
    // Three children: the ambiguous child and the missing UUID 9 are left out, while a, b and c
    // keep rack's inclusion order.
    EXPECT_EQ(3, children.count);
    EXPECT_STREQ("a,b,c", children.names);
    EXPECT_STREQ("Device,Other,Device", children.classes);

    // The plain enumeration gives the same names and classes in the same order.
    uint32_t plain_count = 0;
    testing::internal::CaptureStdout();
    // Null buffers: the first plain call only reports the count. Its copy of the same output line
    // is discarded.
    ASSERT_EQ(0, ZELEx_EnumChildInclusions(repository(), Uuid(1), "Device", nullptr, &plain_count, nullptr, nullptr));
    testing::internal::GetCapturedStdout();
    // Each buffer holds count items of the per-item size, plus the terminator.
    std::vector<char> plain_names(plain_count * ZELEX_INCLUSION_NAME_ITEM_SIZE + 1);
    std::vector<char> plain_classes(plain_count * ZELEX_INCLUSION_CLASS_ITEM_SIZE + 1);
    ASSERT_EQ(0, ZELEx_EnumChildInclusions(repository(), Uuid(1), "Device", nullptr, &plain_count, plain_names.data(),
                                           plain_classes.data()));
    EXPECT_EQ(3u, plain_count);
    EXPECT_STREQ(plain_names.data(), children.names);
    EXPECT_STREQ(plain_classes.data(), children.classes);

    Lists parents;
    // c has two parents, rack (a Device) and b (an Other), found through both inclusions that name
    // c.
    ASSERT_EQ(0, ZELEx_MaEnumParentInclusions(repository(), Uuid(4), "Device", nullptr, &parents.count, &parents.names,
                                              &parents.classes));
    EXPECT_EQ(2, parents.count);
    EXPECT_STREQ("rack,b", parents.names);
    EXPECT_STREQ("Device,Other", parents.classes);

    // Appended to lists the caller already has.
    ASSERT_EQ(0, ZELEx_MaEnumParentInclusions(repository(), Uuid(2), "Device", nullptr, &parents.count, &parents.names,
                                              &parents.classes));
    // a has rack as its only parent. The names are appended to the earlier lists, while count
    // reports just this call's one.
    EXPECT_EQ(1, parents.count);
    EXPECT_STREQ("rack,b,rack", parents.names);
    EXPECT_STREQ("Device,Other,Device", parents.classes);

    Lists none;
    ASSERT_EQ(0, ZELEx_MaEnumChildInclusions(repository(), Uuid(2), "Device", nullptr, &none.count, &none.names,
                                             &none.classes));
    // a includes nothing, so both lists stay null and count is 0.
    EXPECT_EQ(0, none.count);
    EXPECT_EQ(nullptr, none.names);
    EXPECT_EQ(nullptr, none.classes);
}

TEST_F(AllocatingInclusions, CriteriaSelectChildrenAndAreGivenBack) {
    // Only a and b were given severity 5, so c is not selected.
    PropertyStruct *criteria = CriteriaList({{"severity", "5"}});
    Lists children;
    ASSERT_EQ(0, ZELEx_MaEnumChildInclusions(repository(), Uuid(1), "Device", criteria, &children.count,
                                             &children.names, &children.classes));
    EXPECT_EQ(2, children.count);
    EXPECT_STREQ("a,b", children.names);
    EXPECT_STREQ("Device,Other", children.classes);
    // The caller's list ends where it ended, also after a failure.
    EXPECT_EQ(nullptr, criteria->next);
    // The criteria node keeps its value after the call.
    EXPECT_STREQ("5", criteria->value);
    // Two nodes: a valid one, then a UUID criterion that cannot be parsed.
    PropertyStruct *bad = CriteriaList({{"severity", "5"}, {"u_uuid", "not-a-uuid"}});
    Lists failed;
    EXPECT_EQ(ZELEX_RC_DATATYPE_INVALID, ZELEx_MaEnumChildInclusions(repository(), Uuid(1), "Device", bad,
                                                                     &failed.count, &failed.names, &failed.classes));
    // Even after the failure, the chain still ends after its second node.
    EXPECT_EQ(nullptr, bad->next->next);
    ZELEx_FreePropertyStruct(bad);
    ZELEx_FreePropertyStruct(criteria);
}

TEST_F(AllocatingInclusions, AFailedSelectIsNoEmptySuccess) {
    Lists children;
    // A caller-owned list set up before the call; Lists frees it at the end.
    children.names = static_cast<char *>(std::malloc(4));
    std::strcpy(children.names, "old");
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_ObjectList_Select", 1, ZELRV_RC_DATABASE));
    // The select fails: its code is returned rather than 0 with an empty result.
    EXPECT_EQ(ZELRV_RC_DATABASE, ZELEx_MaEnumChildInclusions(repository(), Uuid(1), "Device", nullptr, &children.count,
                                                             &children.names, &children.classes));
    EXPECT_EQ(1, ZELRV_Test_CallCount("ZELRV_ObjectList_Select"));  // one attempt
    // The count is reset, the names passed in are kept as they were, and no class list is
    // allocated.
    EXPECT_EQ(0, children.count);
    EXPECT_STREQ("old", children.names);
    EXPECT_EQ(nullptr, children.classes);

    ZELRV_Test_ClearFaults();
    // The criteria cannot be allocated: the code comes back, and a line naming the failure is
    // printed.
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_ObjectCriteria_Allocate", 1, ZELRV_RC_NO_MEMORY));
    testing::internal::CaptureStdout();
    EXPECT_EQ(ZELRV_RC_NO_MEMORY, ZELEx_MaEnumChildInclusions(repository(), Uuid(1), "Device", nullptr, &children.count,
                                                              &children.names, &children.classes));
    EXPECT_EQ("Unable to allocate storage for object criteria - error 18\n", testing::internal::GetCapturedStdout());
    // A null count pointer is refused.
    EXPECT_EQ(ZELEX_RC_INVALID_POINTER, ZELEx_MaEnumChildInclusions(repository(), Uuid(1), "Device", nullptr, nullptr,
                                                                    &children.names, &children.classes));
}

}  // namespace
