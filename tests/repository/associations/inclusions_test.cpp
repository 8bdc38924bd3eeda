// Inclusions: creating, testing and deleting one, the two-call enumeration
// of children and parents and its process-wide store.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "repository/associations/inclusions_fixture.h"

namespace {

using inclusions_test::Listing;
using objects_test::Uuid;

// Wide objects may carry names longer than the lists can hold.
class Inclusions : public inclusions_test::InclusionsTest {
protected:
    // Adds a Link subclass whose name may hold 280 characters, longer than the enumeration lists
    // allow; only ANameTooLongForTheListsIsRefused uses it.
    std::string Schema() const override {
        return std::string(objects_test::kSchema) + "class Wide : Link\n    ilp name string(280)\nend\n";
    }
    void SetUp() override {
        InclusionsTest::SetUp();
        // p is Uuid(1), c1 Uuid(2), c2 Uuid(3) and of class Other, c3 Uuid(4); the tests pass
        // these numbers wherever a UUID is wanted.
        Create("Device", "p", 1);
        Create("Device", "c1", 2);
        Create("Other", "c2", 3);
        Create("Device", "c3", 4);
    }
    // Takes names, then classes, both defaulting to Device, and returns the library's code
    // unchanged.
    int32_t Include(const char *parent, const char *child, const char *parent_class = "Device",
                    const char *child_class = "Device") {
        return ZELEx_CreateInclusion(repository(), parent, child, parent_class, child_class);
    }
    // Makes p the parent of c1, c2 and c3.
    void IncludeAllThree() {
        ASSERT_EQ(0, Include("p", "c1"));
        ASSERT_EQ(0, Include("p", "c2", "Device", "Other"));
        ASSERT_EQ(0, Include("p", "c3"));
    }
};

TEST_F(Inclusions, CreateTestAndDelete) {
    ASSERT_EQ(0, Include("p", "c1"));
    EXPECT_EQ(1, ZELEx_IfInclusionExist(repository(), "p", "c1", "Device", "Device"));
    EXPECT_EQ(0, ZELEx_IfInclusionExist(repository(), "c1", "p", "Device", "Device"));  // direction matters
    EXPECT_EQ(1, CountObjects("Inclusion"));

    // Deletion takes the child's UUID first: Uuid(2) is c1, Uuid(1) is p.
    EXPECT_EQ(0, ZELEx_DeleteInclusion(repository(), Uuid(2), Uuid(1)));
    EXPECT_EQ(0, ZELEx_IfInclusionExist(repository(), "p", "c1", "Device", "Device"));
    // Nothing left to delete gives ZELEX_RC_NO_MATCH.
    EXPECT_EQ(ZELEX_RC_NO_MATCH, ZELEx_DeleteInclusion(repository(), Uuid(2), Uuid(1)));
    EXPECT_EQ(ZELEX_RC_NO_MATCH, ZELEx_DeleteInclusion(repository(), Uuid(1), Uuid(2)));  // child first

    // Two identical inclusions: both go, and the caller is told 16.
    ASSERT_EQ(0, Include("p", "c1"));
    ASSERT_EQ(0, Include("p", "c1"));
    EXPECT_EQ(ZELEX_RC_NO_MATCH, ZELEx_DeleteInclusion(repository(), Uuid(2), Uuid(1)));
    EXPECT_EQ(0, CountObjects("Inclusion"));
}

TEST_F(Inclusions, ExFormsNameTheClassAndHandTheUuid) {
    ZELEx_UUID made{};
    // A null class creates in the default class; the existence test then finds it under the name
    // Inclusion.
    ASSERT_EQ(0, ZELEx_CreateInclusionEx(repository(), nullptr, "p", "c1", "Device", "Device", &made));
    ZELEx_UUID found{};
    EXPECT_EQ(1, ZELEx_IfInclusionExistEx(repository(), "Inclusion", "p", "c1", "Device", "Device", &found));
    // The Ex existence test hands back the UUID of the inclusion it found, here the one just made.
    EXPECT_EQ(0, std::memcmp(made.bytes, found.bytes, 16));
    ZELEx_UUID other{};
    ASSERT_EQ(0, ZELEx_CreateInclusionEx(repository(), nullptr, "p", "c3", "Device", "Device", &other));
    EXPECT_NE(0, std::memcmp(made.bytes, other.bytes, 16)) << "every inclusion gets its own UUID";

    // The stored properties name both ends.
    char value[64];
    // 63 leaves room for the terminator in the 64-byte buffer.
    EXPECT_EQ(0, ZELEx_GetILPValueByUuid(repository(), "Inclusion", &made, "parent_class", value, 63));
    EXPECT_STREQ("Device", value);
    EXPECT_EQ(0, ZELEx_GetILPValueByUuid(repository(), "Inclusion", &made, "child_uuid", value, 63));
    // child_uuid reads back as the text form of Uuid(2), c1's UUID.
    EXPECT_STREQ("02000000-0000-0000-0000-0000000000a5", value);

    // An inclusion class the repository lacks, and deleting in another class.
    EXPECT_EQ(ZELEX_RC_INVALID_CLASS,
              ZELEx_CreateInclusionEx(repository(), "Nowhere", "p", "c1", "Device", "Device", nullptr));
    EXPECT_EQ(ZELEX_RC_INVALID_CLASS, ZELEx_DeleteInclusionEx(repository(), "Nowhere", Uuid(2), Uuid(1)));
    // A null class deletes from the default class, where the first inclusion was made.
    EXPECT_EQ(0, ZELEx_DeleteInclusionEx(repository(), nullptr, Uuid(2), Uuid(1)));
}

TEST_F(Inclusions, FailedLookupsCreateNothingAndAreNotAnAnswer) {
    struct Case {
        const char *parent, *child, *parent_class, *child_class;
    } cases[] = {
        {"missing", "c1", "Device", "Device"},
        {"p", "missing", "Device", "Device"},
        {"p", "c2", "Device", "Device"},  // c2 is an Other
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.parent) + "/" + c.child);
        // An end that cannot be found, or is found only under another class, yields an error code
        // from both calls; the existence test does not answer 0 for it.
        EXPECT_EQ(ZELEX_RC_INVALID_OBJECT, Include(c.parent, c.child, c.parent_class, c.child_class));
        EXPECT_EQ(ZELEX_RC_INVALID_OBJECT,
                  ZELEx_IfInclusionExist(repository(), c.parent, c.child, c.parent_class, c.child_class));
    }
    // None of the failed creations stored an inclusion.
    EXPECT_EQ(0, CountObjects("Inclusion"));
}

TEST_F(Inclusions, CreationRetriesWithTheSameList) {
    ZELRV_Test_ClearFaults();  // counts from here
    // One failed create, which the creation retries.
    ZELRV_Test_InjectFault("ZELRV_Object_Create", 1, ZELRV_RC_DATABASE);
    EXPECT_EQ(0, Include("p", "c1"));
    EXPECT_EQ(2, ZELRV_Test_CallCount("ZELRV_Object_Create"));
    // The property list is built once and reused for the retry.
    EXPECT_EQ(1, ZELRV_Test_CallCount("ZELRV_PropertyList_Allocate"));
    EXPECT_EQ(1, CountObjects("Inclusion"));

    ZELRV_Test_ClearFaults();
    // Five failures outlast the retries, so the code is passed on and c3 gets no inclusion.
    ZELRV_Test_InjectFault("ZELRV_Object_Create", 5, ZELRV_RC_DATABASE);
    EXPECT_EQ(ZELEX_RC_DATABASE, Include("p", "c3"));
    EXPECT_EQ(1, CountObjects("Inclusion"));

    ZELRV_Test_ClearFaults();
    // Deletion retries too, reusing its single criteria allocation.
    ZELRV_Test_InjectFault("ZELRV_Object_Delete", 2, ZELRV_RC_DATABASE);
    EXPECT_EQ(0, ZELEx_DeleteInclusion(repository(), Uuid(2), Uuid(1)));
    EXPECT_EQ(1, ZELRV_Test_CallCount("ZELRV_ObjectCriteria_Allocate"));
}

TEST_F(Inclusions, FailedStepsReturnTheirCodeAndReleaseEverything) {
    // The fixture checks that no handle is left open.  Creation fails in
    // its own list; deletion in its criteria (it makes no lookup first).
    struct Case {
        const char *function;
        int32_t code;
        // Chooses which call sequence the case runs; codes, including the bare 44, are expected
        // back unchanged.
        bool deletion;
    } cases[] = {
        {"ZELRV_PropertyList_Allocate", ZELRV_RC_NO_MEMORY, false},
        {"ZELRV_PropertyList_Add", ZELRV_RC_INVALID_VALUE, false},
        {"ZELRV_Object_Create", 44, false},
        {"ZELRV_ObjectCriteria_Allocate", ZELRV_RC_NO_MEMORY, true},
        {"ZELRV_ObjectCriteria_Add", ZELRV_RC_INVALID_VALUE, true},
        {"ZELRV_Object_Delete", 44, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.function);
        ZELRV_Test_ClearFaults();
        if (c.deletion) {
            // Deletion needs an inclusion to fail on; the last step removes it so the next case
            // starts with none.
            ASSERT_EQ(0, Include("p", "c1"));
            ZELRV_Test_InjectFault(c.function, 1, c.code);
            EXPECT_EQ(c.code, ZELEx_DeleteInclusion(repository(), Uuid(2), Uuid(1)));
            EXPECT_EQ(1, CountObjects("Inclusion"));
            EXPECT_EQ(0, ZELEx_DeleteInclusion(repository(), Uuid(2), Uuid(1)));
        } else {
            ZELRV_Test_InjectFault(c.function, 1, c.code);
            EXPECT_EQ(c.code, Include("p", "c1"));
            // Creation failed at that step, so nothing is stored.
            EXPECT_EQ(0, CountObjects("Inclusion"));
        }
    }
}

TEST_F(Inclusions, ExistenceTestOfAFailedSelectIsNo) {
    ASSERT_EQ(0, Include("p", "c1"));
    // Link has no child_class to select by: the select fails, the answer is 0.
    EXPECT_EQ(0, ZELEx_IfInclusionExistEx(repository(), "Link", "p", "c1", "Device", "Device", nullptr));
    // The same query in the right class finds it.
    EXPECT_EQ(1, ZELEx_IfInclusionExistEx(repository(), "Inclusion", "p", "c1", "Device", "Device", nullptr));
}

// ---- Enumeration ---------------------------------------------------------------

TEST_F(Inclusions, ChildrenThatNoLongerExistAreLeftOut) {
    IncludeAllThree();
    // Names and classes come back as comma-separated lists in step with each other.
    Listing all = Children(1);
    EXPECT_EQ(0, all.count_rc);
    EXPECT_EQ(3u, all.count);
    EXPECT_EQ("c1,c2,c3", all.names);
    EXPECT_EQ("Device,Other,Device", all.classes);

    // Deletes the object c2 itself; its inclusion is not touched here, yet the listing leaves c2
    // out.
    Remove("Other", 3);
    Listing two = Children(1);
    EXPECT_EQ(0, two.count_rc);
    EXPECT_EQ(2u, two.count);
    EXPECT_EQ("c1,c3", two.names);
    EXPECT_EQ("Device,Device", two.classes);
    EXPECT_EQ(0, two.copy_rc);

    // The other direction, from a child with two parents.
    ASSERT_EQ(0, Include("c3", "c1"));
    Listing parents = Parents(2);
    EXPECT_EQ(2u, parents.count);
    EXPECT_EQ("p,c3", parents.names);
    EXPECT_EQ("Device,Device", parents.classes);
    Listing none = Children(2);
    EXPECT_EQ(0, none.count_rc);
    EXPECT_EQ(0u, none.count);
    EXPECT_EQ(0, none.copy_rc);
    EXPECT_EQ("", none.names);
}

TEST_F(Inclusions, CountingAndCopyingProtocol) {
    IncludeAllThree();
    ZELRV_Repository *repo = repository();
    // Room for four items, one more than p has children.
    char names[4 * ZELEX_INCLUSION_NAME_ITEM_SIZE];
    char classes[4 * ZELEX_INCLUSION_CLASS_ITEM_SIZE];
    // 99 shows that a refused copy leaves count alone.
    uint32_t count = 99;

    // Nothing held yet (or any more): 13.
    EXPECT_EQ(ZELEX_RC_NO_SELECT, ZELEx_EnumChildInclusions(repo, Uuid(1), "Device", nullptr, &count, names, classes));
    EXPECT_EQ(99u, count);

    // A counting call, with both buffers null, stores the result for the next copy.
    ASSERT_EQ(0, ZELEx_EnumChildInclusions(repo, Uuid(1), "Device", nullptr, &count, nullptr, nullptr));
    EXPECT_EQ(3u, count);
    // The copying call does not look at its other arguments.
    count = 0;
    // The copying call returns the held list whatever UUID, class or direction it names, then
    // drops it, so the next copy is refused.
    EXPECT_EQ(0, ZELEx_EnumParentInclusions(repo, Uuid(9), "Other", nullptr, &count, names, classes));
    EXPECT_EQ(3u, count);
    EXPECT_STREQ("c1,c2,c3", names);
    EXPECT_EQ(ZELEX_RC_NO_SELECT, ZELEx_EnumChildInclusions(repo, Uuid(1), "Device", nullptr, &count, names, classes));

    // One buffer given is a counting call, and replaces what was held.
    ASSERT_EQ(0, ZELEx_EnumChildInclusions(repo, Uuid(1), "Device", nullptr, &count, nullptr, nullptr));
    // c3 (Uuid(4)) has one parent, p; with classes null this is a counting call and replaces the
    // three held children.
    ASSERT_EQ(0, ZELEx_EnumParentInclusions(repo, Uuid(4), "Device", nullptr, &count, names, nullptr));
    EXPECT_EQ(1u, count);
    // The copy then returns that parent list, though it asks for children.
    EXPECT_EQ(0, ZELEx_EnumChildInclusions(repo, Uuid(1), "Device", nullptr, &count, names, classes));
    EXPECT_EQ(1u, count);
    EXPECT_STREQ("p", names);

    // A counting call that fails holds nothing: the copy gives 13.
    ASSERT_EQ(0, ZELEx_EnumChildInclusions(repo, Uuid(1), "Device", nullptr, &count, nullptr, nullptr));
    ZELRV_Test_InjectFault("ZELRV_ObjectList_Select", 5, ZELRV_RC_DATABASE);
    // With five select failures queued the count fails and count is reset to 0.
    EXPECT_EQ(ZELEX_RC_DATABASE, ZELEx_EnumChildInclusions(repo, Uuid(1), "Device", nullptr, &count, nullptr, nullptr));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(ZELEX_RC_NO_SELECT, ZELEx_EnumChildInclusions(repo, Uuid(1), "Device", nullptr, &count, names, classes));

    // Nothing found: count 0, and the copy writes nothing.
    ASSERT_EQ(0, ZELEx_EnumChildInclusions(repo, Uuid(3), "Other", nullptr, &count, nullptr, nullptr));
    EXPECT_EQ(0u, count);
    std::strcpy(names, "untouched");
    std::strcpy(classes, "untouched");
    // A copy of an empty result succeeds and leaves both buffers as they were.
    EXPECT_EQ(0, ZELEx_EnumChildInclusions(repo, Uuid(3), "Other", nullptr, &count, names, classes));
    EXPECT_STREQ("untouched", names);
    EXPECT_STREQ("untouched", classes);
}

TEST_F(Inclusions, ExtraCriteriaAreHonouredAndTheListIsGivenBack) {
    IncludeAllThree();
    // c4 (Uuid(5)) becomes a fourth child of p.
    Create("Device", "c4", 5);
    ASSERT_EQ(0, Include("p", "c4"));
    for (const char *name : {"c1", "c3", "c4"})
        ASSERT_EQ(0, ZELEx_SetILPValue(repository(), "Device", name, "severity", "5"));
    ASSERT_EQ(0, ZELEx_SetILPValue(repository(), "Device", "c3", "label", "edge"));
    ASSERT_EQ(0, ZELEx_SetILPValue(repository(), "Device", "c4", "label", "edge"));
    ASSERT_EQ(0, ZELEx_SetILPValue(repository(), "Device", "c4", "l_long", "8"));

    // Three linked criteria nodes, kept in an array as well so the chain can be checked
    // afterwards.
    PropertyStruct *criteria = ZELEx_AllocPropertyStruct(3);
    PropertyStruct *nodes[3] = {criteria, criteria->next, criteria->next->next};
    const char *values[3][2] = {{"severity", "5"}, {"label", "edge"}, {"l_long", "7"}};
    for (int i = 0; i < 3; ++i) {
        std::strcpy(nodes[i]->name, values[i][0]);
        std::strcpy(nodes[i]->value, values[i][1]);
    }
    // c2 (Other) has no l_long: its lookup fails, and that is not the last one.
    Listing matched = Children(1, "Device", criteria);
    EXPECT_EQ(0, matched.count_rc);
    EXPECT_EQ(1u, matched.count);
    EXPECT_EQ("c3", matched.names);
    // The caller's list comes back with its three nodes and the third still last.
    EXPECT_EQ(3, ZELEx_CountPropertyStruct(criteria));
    EXPECT_EQ(nullptr, nodes[2]->next);

    // A failing lookup (bad UUID text) ends with the list given back too.
    std::strcpy(nodes[2]->name, "u_uuid");
    std::strcpy(nodes[2]->value, "not-a-uuid");
    uint32_t count = 0;
    EXPECT_EQ(ZELEX_RC_DATATYPE_INVALID,
              ZELEx_EnumChildInclusions(repository(), Uuid(1), "Device", criteria, &count, nullptr, nullptr));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(nullptr, nodes[2]->next);
    // The list stays the caller's to free.
    ZELEx_FreePropertyStruct(criteria);
}

TEST_F(Inclusions, AmbiguousUuidsAndFailuresGoToStandardOutput) {
    IncludeAllThree();
    // c1's UUID now matches two Devices, so c1 is dropped with a message and the rest are still
    // listed.
    Create("Device", "twin", 2);  // a second Device with c1's UUID
    testing::internal::CaptureStdout();
    Listing listing = Children(1);
    EXPECT_EQ("Internal error ulMatchedObjects > 1\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ("c2,c3", listing.names);
    EXPECT_EQ(2u, listing.count);

    testing::internal::CaptureStdout();
    // A failed allocation returns its code and prints it in the message.
    ZELRV_Test_InjectFault("ZELRV_ObjectCriteria_Allocate", 1, ZELRV_RC_NO_MEMORY);
    uint32_t count = 0;
    EXPECT_EQ(ZELRV_RC_NO_MEMORY,
              ZELEx_EnumChildInclusions(repository(), Uuid(1), "Device", nullptr, &count, nullptr, nullptr));
    EXPECT_EQ("Unable to allocate storage for object criteria - error 18\n", testing::internal::GetCapturedStdout());
}

TEST_F(Inclusions, ListsAtTheirLongestFitTheSizesCallersLend) {
    // Names of 255 characters and class names of 30 (the longest a class
    // may have) fill the buffers that the header asks for; the fixture's
    // buffers are exactly that size, so one byte more shows under ASan.
    ASSERT_EQ(0, ZELRV_Schema_LoadText(repository(), "class ABCDEFGHIJKLMNOPQRSTUVWXYZ0123 : ManagedObject\nend\n",
                                       nullptr, 0));
    const std::string long_class = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    std::string expected_names, expected_classes;
    // Four children, UUIDs 20 to 23, each named by 254 copies of its own letter and a final z, 255
    // characters in all.
    for (unsigned char n = 20; n < 24; ++n) {
        const std::string name = std::string(254, static_cast<char>('a' + n - 20)) + "z";
        Create(long_class.c_str(), name, n);
        ASSERT_EQ(0, Include("p", name.c_str(), "Device", long_class.c_str()));
        expected_names += (expected_names.empty() ? "" : ",") + name;
        expected_classes += (expected_classes.empty() ? "" : ",") + long_class;
    }
    // The fixture's buffers are exactly count times the item size, and all four full-length names
    // and classes must come back whole.
    Listing listing = Children(1);
    EXPECT_EQ(4u, listing.count);
    EXPECT_EQ(expected_names, listing.names);
    EXPECT_EQ(expected_classes, listing.classes);
}

TEST_F(Inclusions, ANameTooLongForTheListsIsRefused) {
    // Wide (a Link) declares a "name" of 280 characters.
    const std::string name(256, 'w');
    ZELRV_PropertyList *list = nullptr;
    // Made through the store with its UUID, both ends pointing at p (Uuid(1)) and the
    // 256-character name.
    ASSERT_EQ(0, ZELRV_PropertyList_Allocate(&list, 4));
    const ZELEx_UUID uuid = Uuid(30), end = Uuid(1);
    EXPECT_EQ(0, ZELRV_PropertyList_Add(list, "uuid", ZELRV_TYPE_UUID, 16, uuid.bytes, 0));
    EXPECT_EQ(0, ZELRV_PropertyList_Add(list, "source_uuid", ZELRV_TYPE_UUID, 16, end.bytes, 0));
    EXPECT_EQ(0, ZELRV_PropertyList_Add(list, "dest_uuid", ZELRV_TYPE_UUID, 16, end.bytes, 0));
    EXPECT_EQ(0, ZELRV_PropertyList_Add(list, "name", ZELRV_TYPE_STRING, 256, name.c_str(), 0));
    EXPECT_EQ(0, ZELRV_Object_Create(repository(), "Wide", list));
    ZELRV_PropertyList_Free(&list);
    // p includes the Wide object, found by its long name.
    ASSERT_EQ(0, Include("p", name.c_str(), "Device", "Wide"));
    Listing listing = Children(1);
    // The counting call refuses the whole list, reports count 0 and holds nothing, so the copy is
    // refused as well.
    EXPECT_EQ(ZELEX_RC_BUFFER_TOO_SMALL, listing.count_rc);
    EXPECT_EQ(0u, listing.count);
    EXPECT_EQ(ZELEX_RC_NO_SELECT, listing.copy_rc);
}

}  // namespace
