// Every attempt loop against injected database errors (29): one error and
// then success is retried; a persistent error is returned after the
// configured number of attempts; every attempt releases what it allocated.
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "repository/objects/objects_fixture.h"
#include "support/sql.h"

namespace {

using objects_test::Uuid;

// One Device "one" with Uuid(1) is the object every operation reads or writes.
class Retry : public objects_test::ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        Create("Device", "one", 1);
    }
};

// Each row names an operation and the repository function whose database errors its attempt loop
// retries. SetILPValue appears three times because three of its steps each have a loop.
TEST_F(Retry, EveryLoopRetriesTheDatabaseStep) {
    ZELRV_Repository *repo = repository();
    const ZELEx_UUID uuid = Uuid(1);
    char buffer[512];
    int32_t count = 0;
    InstancePropertyRecord record;
    // The EnumObjects criterion is l_long = 7. "one" matches it only through the schema default.
    PropertyStruct *criteria = ZELEx_AllocPropertyStruct(1);
    std::strcpy(criteria->name, "l_long");
    std::strcpy(criteria->value, "7");

    struct Case {
        const char *operation;
        const char *function;  // the step that hits the database
        std::function<int32_t()> run;
    } cases[] = {
        {"GetUuidByClassAndName", "ZELRV_ObjectList_Select",
         [&] {
             ZELEx_UUID out;
             return ZELEx_GetUuidByClassAndName(repo, "Device", "one", &out);
         }},
        {"GetNameByUuid", "ZELRV_ObjectList_Select", [&] { return ZELEx_GetNameByUuid(repo, uuid, "Device", buffer); }},
        {"IfObjectExists", "ZELRV_ObjectList_Select", [&] { return ZELEx_IfObjectExists(repo, "one", "Device"); }},
        {"BuildObjectStructure", "ZELRV_ObjectList_Select",
         [&] { return ZELEx_BuildObjectStructure(repo, "Device", "one", nullptr, &count); }},
        {"EnumObjects", "ZELRV_ObjectList_Select",
         [&] { return ZELEx_EnumObjects(repo, "Device", criteria, &count, buffer, 1); }},
        {"GetILPDataType", "ZELRV_InstancePropertyDefList_Select",
         [&] { return ZELEx_GetILPDataType(repo, "Device", "l_long", &record); }},
        {"ReturnILPs", "ZELRV_InstancePropertyDefList_Select",
         [&] { return ZELEx_ReturnILPs(repo, "Device", buffer, &count); }},
        {"ReturnProperties", "ZELRV_ObjectList_Select",
         [&] { return ZELEx_ReturnProperties(repo, "one", "Device", buffer, &count); }},
        {"UpdateILPValue", "ZELRV_InstancePropertyDefList_Select",
         [&] { return ZELEx_UpdateILPValue(repo, "Device", "l_long", "7"); }},
        {"GetILPValue", "ZELRV_ObjectList_Select",
         [&] { return ZELEx_GetILPValue(repo, "Device", "one", "l_long", buffer, 100); }},
        {"GetILPValueByUuid", "ZELRV_ObjectList_Select",
         [&] { return ZELEx_GetILPValueByUuid(repo, "Device", &uuid, "l_long", buffer, 100); }},
        {"SetILPValue", "ZELRV_InstancePropertyDefList_Select",
         [&] { return ZELEx_SetILPValue(repo, "Device", "one", "l_long", "7"); }},
        {"SetILPValue", "ZELRV_ObjectList_Select",
         [&] { return ZELEx_SetILPValue(repo, "Device", "one", "l_long", "7"); }},
        {"SetILPValue", "ZELRV_Object_Update", [&] { return ZELEx_SetILPValue(repo, "Device", "one", "l_long", "7"); }},
        {"SetILPValueByUuid", "ZELRV_Object_Update",
         [&] { return ZELEx_SetILPValueByUuid(repo, "Device", uuid, "l_long", "7"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " / " + c.function);
        // Open handles are recorded before the row. After each faulted run the count must be back
        // to this value, proving every attempt releases what it allocated.
        const int32_t handles = ZELRV_Test_OpenHandles();

        // Five attempts, so a single injected fault is recovered from.
        ZELEx_SetSQLErrorRetries(5);
        ZELRV_Test_ClearFaults();
        // A clean run gives the baseline number of calls to the function. The faulted run is
        // compared against it.
        ASSERT_EQ(0, c.run());
        const int32_t calls = ZELRV_Test_CallCount(c.function);

        // One error, then success: one more call, the same result.
        ZELRV_Test_ClearFaults();
        // Only the next call to the function fails.
        ASSERT_EQ(0, ZELRV_Test_InjectFault(c.function, 1, ZELRV_RC_DATABASE));
        EXPECT_EQ(0, c.run());
        // Exactly one extra call, showing the failed call was repeated once and nothing else was
        // added.
        EXPECT_EQ(calls + 1, ZELRV_Test_CallCount(c.function));
        EXPECT_EQ(handles, ZELRV_Test_OpenHandles());

        // A persistent error: returned after three attempts.
        ZELEx_SetSQLErrorRetries(3);
        ZELRV_Test_ClearFaults();
        // 100 failing calls is more than the three attempts can use.
        ASSERT_EQ(0, ZELRV_Test_InjectFault(c.function, 100, ZELRV_RC_DATABASE));
        const int32_t rc = c.run();
        EXPECT_EQ(ZELEX_RC_DATABASE, rc);
        // The counts were cleared, so exactly 3 calls shows the setting counts attempts, including
        // the first.
        EXPECT_EQ(3, ZELRV_Test_CallCount(c.function));
        EXPECT_EQ(handles, ZELRV_Test_OpenHandles());
    }
    ZELRV_Test_ClearFaults();
    ZELEx_FreePropertyStruct(criteria);
}

// Two failed selects and a third that works. The criteria must be allocated once and reused by
// every attempt.
TEST_F(Retry, EnumerationCriteriaAreBuiltOnceForAllAttempts) {
    PropertyStruct *criteria = ZELEx_AllocPropertyStruct(1);
    std::strcpy(criteria->name, "name");
    std::strcpy(criteria->value, "one");
    ZELRV_Test_ClearFaults();
    ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_ObjectList_Select", 2, ZELRV_RC_DATABASE));
    char buffer[64];
    int32_t count = 0;
    EXPECT_EQ(0, ZELEx_EnumObjects(repository(), "Device", criteria, &count, buffer, 1));
    EXPECT_STREQ("one", buffer) << "the later attempts still select with the criteria";
    // One allocation across three select calls.
    EXPECT_EQ(1, ZELRV_Test_CallCount("ZELRV_ObjectCriteria_Allocate"));
    ZELEx_FreePropertyStruct(criteria);
}

// Only the select, update or create of an attempt is repeated on 29: a 29
// from any other step (building criteria and lists, reading a definition,
// fetching an object, the once-tried default update) ends the operation.
TEST_F(Retry, StepsOutsideTheRetriedCallAreTriedOnce) {
    // The lambdas are shared by several rows, which differ only in the step that fails.
    ZELRV_Repository *repo = repository();
    const ZELEx_UUID uuid = Uuid(1);
    char buffer[64];
    int32_t count = 0;
    InstancePropertyRecord record;
    PropertyStruct *criteria = ZELEx_AllocPropertyStruct(1);
    std::strcpy(criteria->name, "l_long");
    std::strcpy(criteria->value, "7");
    const auto uuid_lookup = [&] {
        ZELEx_UUID out;
        return ZELEx_GetUuidByClassAndName(repo, "Device", "one", &out);
    };
    const auto structure = [&] { return ZELEx_BuildObjectStructure(repo, "Device", "one", nullptr, &count); };
    const auto set = [&] { return ZELEx_SetILPValue(repo, "Device", "one", "l_long", "1"); };
    const auto get = [&] { return ZELEx_GetILPValueByUuid(repo, "Device", &uuid, "l_long", buffer, 60); };
    // UpdateILPValue changes the definition's default for l_long rather than an object's value.
    const auto update = [&] { return ZELEx_UpdateILPValue(repo, "Device", "l_long", "3"); };

    struct Case {
        const char *operation;
        const char *function;
        std::function<int32_t()> run;
    } cases[] = {
        {"GetUuidByClassAndName", "ZELRV_ObjectCriteria_Allocate", uuid_lookup},
        {"GetUuidByClassAndName", "ZELRV_ObjectCriteria_Add", uuid_lookup},
        {"GetUuidByClassAndName", "ZELRV_Object_GetNext", uuid_lookup},
        {"BuildObjectStructure", "ZELRV_ObjectCriteria_Allocate", structure},
        {"BuildObjectStructure", "ZELRV_ObjectCriteria_Add", structure},
        {"EnumObjects", "ZELRV_ObjectCriteria_Allocate",
         [&] { return ZELEx_EnumObjects(repo, "Device", criteria, &count, buffer, 1); }},
        {"EnumObjects", "ZELRV_ObjectCriteria_Add",
         [&] { return ZELEx_EnumObjects(repo, "Device", criteria, &count, buffer, 1); }},
        {"GetILPDataType", "ZELRV_InstancePropertyDef_Get",
         [&] { return ZELEx_GetILPDataType(repo, "Device", "l_long", &record); }},
        {"GetILPValueByUuid", "ZELRV_ObjectCriteria_Add", get},
        {"GetILPValueByUuid", "ZELRV_Object_GetNext", get},
        {"SetILPValue", "ZELRV_InstancePropertyDef_Get", set},
        {"SetILPValue", "ZELRV_ObjectCriteria_Allocate", set},
        {"SetILPValue", "ZELRV_Object_GetNext", set},
        {"SetILPValue", "ZELRV_PropertyList_Allocate", set},
        {"SetILPValue", "ZELRV_PropertyList_Add", set},
        {"UpdateILPValue", "ZELRV_InstancePropertyDef_Get", update},
        {"UpdateILPValue", "ZELRV_InstancePropertyList_Update", update},
    };
    // A single fault at a step outside the retried call must end the operation with
    // ZELEX_RC_DATABASE after that one call, with handles released.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " / " + c.function);
        const int32_t handles = ZELRV_Test_OpenHandles();
        ZELRV_Test_ClearFaults();
        ASSERT_EQ(0, ZELRV_Test_InjectFault(c.function, 1, ZELRV_RC_DATABASE));
        EXPECT_EQ(ZELEX_RC_DATABASE, c.run());
        // One call proves the failed step was not repeated.
        EXPECT_EQ(1, ZELRV_Test_CallCount(c.function));
        EXPECT_EQ(handles, ZELRV_Test_OpenHandles());
    }
    ZELRV_Test_ClearFaults();
    ZELEx_FreePropertyStruct(criteria);
}

// With the retry count at 0, no attempt is made. The operation returns ZELEX_RC_DATABASE without
// calling select.
TEST_F(Retry, NoAttemptWithARetryCountBelowOne) {
    ZELEx_SetSQLErrorRetries(0);
    ZELRV_Test_ClearFaults();
    ZELEx_UUID uuid;
    EXPECT_EQ(ZELEX_RC_DATABASE, ZELEx_GetUuidByClassAndName(repository(), "Device", "one", &uuid));
    EXPECT_EQ(0, ZELRV_Test_CallCount("ZELRV_ObjectList_Select"));
}

// A real write lock, held by another connection past the busy timeout: the
// first update waits the timeout out and gets 29, the loop tries again, and
// the lock released meanwhile lets the second attempt through.
TEST_F(Retry, AWriteLockReleasedBetweenAttemptsIsOvercome) {
    // WriteLock holds a write lock on the repository file through a separate connection, which a
    // server setup does not allow.
    ZELEX_SKIP_ON_SERVER();
    zelex_test::WriteLock lock(repository_path());
    ASSERT_TRUE(lock.held());
    ZELRV_Test_ClearFaults();
    int32_t rc = -1;
    // SetILPValue runs on another thread. Its first Object_Update blocks on the lock until the
    // busy timeout and then fails with 29.
    std::thread writer([&] { rc = ZELEx_SetILPValue(repository(), "Device", "one", "l_long", "8"); });
    // Released once the first attempt has failed and the second has begun.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls until the second update has begun, or until 30 seconds pass. Releasing earlier would
    // let the first attempt through and leave the count at 1.
    while (ZELRV_Test_CallCount("ZELRV_Object_Update") < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    lock.Release();
    writer.join();
    EXPECT_EQ(0, rc);
    // Exactly two updates: the one that timed out and the one that got through.
    EXPECT_EQ(2, ZELRV_Test_CallCount("ZELRV_Object_Update"));
    // The new value is read back through the library to confirm the second attempt wrote it.
    EXPECT_EQ("8", Value("Device", 1, "l_long"));
}

}  // namespace
