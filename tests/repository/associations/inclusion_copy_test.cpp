// Copying an inclusion into a second repository, and the sequence-number
// test that recognises it there.
#include <cstring>
#include <map>
#include <string>

#include "repository/objects/two_repositories.h"

namespace {

using objects_test::Uuid;

// Fixture with two repositories: SetUp makes Device "net" (Uuid(1)) and Other "box" (Uuid(2)) in
// the source, links them by an inclusion whose child_sequence_no is 7, and copies both end
// objects, but not the inclusion, into the destination.
class InclusionCopy : public objects_test::TwoRepositoriesTest {
protected:
    void SetUp() override {
        TwoRepositoriesTest::SetUp();
        // A fatal failure in the base SetUp leaves no repositories to fill, so stop here.
        if (HasFatalFailure()) return;
        Make(source(), "Device", "net", 1);
        Make(source(), "Other", "box", 2);
        // A null inclusion class creates in the default class, which Inclusion() below reads under
        // the name "Inclusion"; the new UUID lands in inclusion_.
        ASSERT_EQ(0, ZELEx_CreateInclusionEx(source(), nullptr, "net", "box", "Device", "Other", &inclusion_));
        ASSERT_EQ(0, ZELEx_SetILPValueByUuid(source(), "Inclusion", inclusion_, "child_sequence_no", "7"));
        // The inclusion copy finds its ends in the destination by name, so both objects must be
        // there first; the Failures test shows an unknown name giving ZELEX_RC_INVALID_OBJECT.
        ASSERT_EQ(0, ZELEx_CopyObjectByUuid(source(), destination(), Uuid(1), "Device"));
        ASSERT_EQ(0, ZELEx_CopyObjectByUuid(source(), destination(), Uuid(2), "Other"));
    }

    struct Raw {
        bool has_value = false;
        std::string bytes;
        // Defaulted equality compares the flag and the bytes, so whole property maps can be
        // compared with one EXPECT_EQ.
        bool operator==(const Raw &) const = default;
    };
    // Every property of the inclusion `uuid` in `repo`, raw.
    std::map<std::string, Raw> Inclusion(ZELRV_Repository *repo, const ZELEx_UUID &uuid) {
        std::map<std::string, Raw> values;
        ZELRV_ObjectCriteria *criteria = nullptr;
        ZELRV_ObjectList *list = nullptr;
        // EXPECT rather than ASSERT here: gtest's ASSERT cannot be used in a function that returns
        // a value, and the frees at the end must run.
        EXPECT_EQ(0, ZELRV_ObjectCriteria_Allocate(&criteria, 1));
        EXPECT_EQ(0, ZELRV_ObjectCriteria_Add(criteria, "uuid", ZELRV_TYPE_UUID, 16, uuid.bytes, 0, 1));
        int32_t count = 0;
        EXPECT_EQ(0, ZELRV_ObjectList_Select(repo, "Inclusion", criteria, nullptr, 0, &list, &count, 0, nullptr));
        ZELRV_Object *object = nullptr;
        // Anything but exactly one match, such as a missing or a duplicated UUID, yields an empty
        // map.
        if (count == 1 && ZELRV_Object_GetNext(list, &object, nullptr) == 0) {
            char name[ZELRV_NAME_BUFFER_SIZE];
            int32_t length = 0;
            const ZELData *value = nullptr;
            unsigned char has = 0;
            // Indexes from 0 until the getter returns nonzero, taking one map entry per property.
            for (int32_t i = 0; ZELRV_Object_GetPropertyByIndex(object, i, name, nullptr, &length, &value, &has) == 0;
                 ++i) {
                // The bytes are copied with their stored length rather than up to a zero byte, and
                // the has flag is kept apart from them.
                values[name] = Raw{has != 0, std::string(reinterpret_cast<const char *>(value->data), length)};
            }
        }
        ZELRV_ObjectList_Free(&list);
        ZELRV_ObjectCriteria_Free(&criteria);
        return values;
    }

    ZELEx_UUID inclusion_{};
};

TEST_F(InclusionCopy, CopiesEveryPropertyAsItStands) {
    ZELEx_UUID copied{};
    ASSERT_EQ(0, ZELEx_CopyInclusionEx(source(), destination(), "net", "Device", "box", "Other", &copied));
    // The copy keeps the source inclusion's UUID rather than making a new one.
    EXPECT_EQ(0, std::memcmp(inclusion_.bytes, copied.bytes, 16));
    const auto original = Inclusion(source(), inclusion_);
    // Six properties in the source; the destination must match each name, flag and byte.
    ASSERT_EQ(6u, original.size());
    EXPECT_EQ(original, Inclusion(destination(), inclusion_));

    // The sequence test recognises the child in the destination.
    struct Case {
        unsigned char child;
        const char *cls;
        int32_t sequence;
        int expected;
    } cases[] = {{2, "Other", 7, 1}, {2, "Other", 8, 0}, {2, "Device", 7, 0}, {1, "Device", 7, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.cls << " " << c.sequence);
        EXPECT_EQ(c.expected, ZELEx_IfSequenceExists(destination(), Uuid(c.child), c.cls, c.sequence));
    }

    // No value in the source: none in the copy.
    ASSERT_EQ(0, ZELEx_SetILPValueByUuid(source(), "Inclusion", inclusion_, "child_sequence_no", ""));
    // Remove the earlier copy first: Inclusion() returns an empty map when two objects share the
    // UUID, which would hide a mismatch.
    ASSERT_EQ(0, ZELEx_DeleteObjectByUuid(destination(), inclusion_, "Inclusion"));
    // A null out-pointer is accepted when the caller does not want the UUID.
    ASSERT_EQ(0, ZELEx_CopyInclusionEx(source(), destination(), "net", "Device", "box", "Other", nullptr));
    const auto emptied = Inclusion(source(), inclusion_);
    // Setting the text to empty leaves the property without a value, not with an empty one.
    EXPECT_FALSE(emptied.at("child_sequence_no").has_value);
    EXPECT_EQ(emptied, Inclusion(destination(), inclusion_));
}

TEST_F(InclusionCopy, Failures) {
    ZELEx_UUID untouched = Uuid(99);
    // The other way round: no inclusion in which box includes net.
    EXPECT_EQ(ZELEX_RC_NO_MATCH,
              ZELEx_CopyInclusionEx(source(), destination(), "box", "Other", "net", "Device", &untouched));
    // An unknown end name fails with a different code from a missing inclusion.
    EXPECT_EQ(ZELEX_RC_INVALID_OBJECT,
              ZELEx_CopyInclusionEx(source(), destination(), "nobody", "Device", "box", "Other", &untouched));
    // Neither failure wrote to the out UUID or created an inclusion in the destination.
    EXPECT_EQ(0, std::memcmp(Uuid(99).bytes, untouched.bytes, 16));
    EXPECT_EQ(0, CountIn(destination(), "Inclusion"));

    // The first property that cannot be added ends the copy.
    ZELRV_Test_ClearFaults();
    // ClearFaults above also restarts the call counts, so zero creates below means the copy
    // stopped before creating anything.
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_PropertyList_Add", 1, ZELEX_RC_TOO_LONG));
    EXPECT_EQ(ZELEX_RC_TOO_LONG,
              ZELEx_CopyInclusionEx(source(), destination(), "net", "Device", "box", "Other", nullptr));
    EXPECT_EQ(0, ZELRV_Test_CallCount("ZELRV_Object_Create"));

    // A busy destination: the whole attempt again, lookups included.
    ZELRV_Test_ClearFaults();
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_Object_Create", 1, ZELEX_RC_DATABASE));
    EXPECT_EQ(0, ZELEx_CopyInclusionEx(source(), destination(), "net", "Device", "box", "Other", nullptr));
    // One failed create plus the retry.
    EXPECT_EQ(2, ZELRV_Test_CallCount("ZELRV_Object_Create"));
    EXPECT_EQ(1, CountIn(destination(), "Inclusion"));

    ZELRV_Test_ClearFaults();
    // With five select failures queued, the sequence test answers 0 rather than passing an error
    // on.
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_ObjectList_Select", 5, ZELEX_RC_DATABASE));
    EXPECT_EQ(0, ZELEx_IfSequenceExists(source(), Uuid(2), "Other", 7));
    ZELRV_Test_ClearFaults();
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_ObjectCriteria_Add", 1, ZELEX_RC_NO_MEMORY));
    // A single failing criteria add spoils one test only: the next call, with the fault used up,
    // finds the sequence.
    EXPECT_EQ(0, ZELEx_IfSequenceExists(source(), Uuid(2), "Other", 7));
    EXPECT_EQ(1, ZELEx_IfSequenceExists(source(), Uuid(2), "Other", 7));
}

}  // namespace
