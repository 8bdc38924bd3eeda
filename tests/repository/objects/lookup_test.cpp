// Object lookup by name and UUID, the existence tests and the reading of
// one object's properties.
#include <cstring>
#include <string>
#include <vector>

#include "repository/objects/objects_fixture.h"
#include "support/sql.h"

namespace {

using objects_test::Uuid;

// SetUp gives each lookup case a known match count. "twin" is two Device objects with UUIDs 2 and
// 3. "elsewhere" is only in Other. UUID 5 is shared by two Device objects with different names.
class Lookup : public objects_test::ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        Create("Device", "one", 1);
        Create("Device", "twin", 2);
        Create("Device", "twin", 3);
        Create("Other", "elsewhere", 4);
        Create("Device", "uuid-twin-a", 5);
        Create("Device", "uuid-twin-b", 5);
    }
};

// Each row gives the return of the UUID lookup, then of IfObjectExist and IfObjectExists.
// IfObjectExists returns the lookup's own code in every row: 0 for one match, 8 for none or two.
// IfObjectExist only answers 1 or 0.
TEST_F(Lookup, ByNameWithNoneOneAndTwoMatches) {
    struct Case {
        const char *name;
        int32_t uuid_rc;
        int exist;
        int32_t exists;
    } cases[] = {
        {"missing", 8, 0, 8}, {"elsewhere", 8, 0, 8},                    // an object of another class
        {"one", 0, 1, 0},     {"twin", 8, 0, 8},      {"ONE", 8, 0, 8},  // names are compared exactly
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The output is prefilled with Uuid(0xEE). That way the else branch can show that a failed
        // lookup leaves it unwritten.
        ZELEx_UUID uuid = Uuid(0xEE);
        EXPECT_EQ(c.uuid_rc, ZELEx_GetUuidByClassAndName(repository(), "Device", c.name, &uuid));
        if (c.uuid_rc == 0) {
            // "one" was created with Uuid(1), and it is the only row that succeeds.
            EXPECT_EQ(0, std::memcmp(Uuid(1).bytes, uuid.bytes, 16));
        } else {
            EXPECT_EQ(0, std::memcmp(Uuid(0xEE).bytes, uuid.bytes, 16)) << "the UUID is left alone";
        }
        // Both existence checks take the object name before the class, the reverse of
        // GetUuidByClassAndName.
        EXPECT_EQ(c.exist, ZELEx_IfObjectExist(repository(), c.name, "Device"));
        EXPECT_EQ(c.exists, ZELEx_IfObjectExists(repository(), c.name, "Device"));
    }
}

// Each row gives the UUID index, the class searched, the expected return of GetNameByUuid and the
// name it should write. UUID 4 exists only in Other, and UUID 5 is held by two Device objects, so
// both rows expect 3.
TEST_F(Lookup, ByUuidWithNoneOneAndTwoMatches) {
    struct Case {
        unsigned char uuid;
        const char *cls;
        int32_t rc;
        const char *name;
    } cases[] = {
        {9, "Device", 3, ""},         {4, "Device", 3, ""},  // none; in another class only
        {1, "Device", 0, "one"},      {2, "Device", 0, "twin"},
        {4, "Other", 0, "elsewhere"}, {5, "Device", 3, ""},  // two objects share it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.uuid));
        // The buffer starts as "", so rows expecting "" prove a failed lookup writes no name.
        char name[ZELEX_OBJECT_NAME_SIZE] = "";
        EXPECT_EQ(c.rc, ZELEx_GetNameByUuid(repository(), Uuid(c.uuid), c.cls, name));
        EXPECT_STREQ(c.name, name);
        // The existence check by UUID gives 1 exactly when the name lookup gives 0. So a UUID
        // shared by two objects counts as not existing.
        EXPECT_EQ(c.rc == 0 ? 1 : 0, ZELEx_IfObjectExistsByUuid(repository(), Uuid(c.uuid), c.cls));
    }
}

// A 255-character name plus its terminator must fit in ZELEX_OBJECT_NAME_SIZE bytes. The buffer
// has 16 spare bytes of '#' so that any write past that size shows up.
TEST_F(Lookup, TheLongestNameFitsTheDocumentedBufferAndNothingMore) {
    const std::string longest(255, 'n');  // the store holds names of at most 255 characters
    Create("Other", longest, 7);
    std::vector<char> buffer(ZELEX_OBJECT_NAME_SIZE + 16, '#');
    EXPECT_EQ(0, ZELEx_GetNameByUuid(repository(), Uuid(7), "Other", buffer.data()));
    EXPECT_EQ(longest, std::string(buffer.data()));
    // Every byte from ZELEX_OBJECT_NAME_SIZE onward must still be '#'. The index is streamed so a
    // failure names the byte.
    for (std::size_t i = ZELEX_OBJECT_NAME_SIZE; i < buffer.size(); ++i) ASSERT_EQ('#', buffer[i]) << i;
    EXPECT_EQ(1, ZELEx_IfObjectExistsByUuid(repository(), Uuid(7), "Other"));
}

// One character more than the buffer holds with its terminator: a name of
// 256 characters, written into the file by other means (the store refuses
// it), is refused with 26 and the buffer's last byte is left alone.
TEST_F(Lookup, ANameOfExactlyTheBufferSizeIsRefused) {
    // The name is written with SQL straight into the repository file, which a server setup does
    // not offer.
    ZELEX_SKIP_ON_SERVER();
    Create("Other", "short", 7);
    const std::string name(ZELEX_OBJECT_NAME_SIZE, 'n');
    // The UPDATE has no WHERE clause, so it renames every Other object, "elsewhere" included. Only
    // UUID 7 is read back. The statement must yield an empty result.
    ASSERT_EQ("", zelex_test::SqlValue(repository_path(), "UPDATE \"obj_Other\" SET name = '" + name + "'"));
    std::vector<char> buffer(ZELEX_OBJECT_NAME_SIZE + 16, '#');
    EXPECT_EQ(ZELEX_RC_BUFFER_TOO_SMALL, ZELEx_GetNameByUuid(repository(), Uuid(7), "Other", buffer.data()));
    // The name is refused, not cut to fit. The last byte of the name buffer, where a truncated
    // copy would end, keeps its '#'.
    EXPECT_EQ('#', buffer[ZELEX_OBJECT_NAME_SIZE - 1]);
    for (std::size_t i = ZELEX_OBJECT_NAME_SIZE; i < buffer.size(); ++i) ASSERT_EQ('#', buffer[i]) << i;
}

// A class outside ManagedObject may define a longer "name" (up to the 280
// bytes a value holds): such a name is refused, never cut or overrun.
class LongNames : public objects_test::ObjectsTest {
protected:
    // Tagged derives from Inclusion rather than ManagedObject and declares its own name of up to
    // 280 bytes.
    std::string Schema() const override {
        return std::string(objects_test::kSchema) + "class Tagged : Inclusion\n    ilp name string(280)\nend\n";
    }
};

// The object is built directly with ZELRV calls, because Create only supplies uuid and name and
// cannot pass the parent and child UUIDs Tagged needs.
TEST_F(LongNames, ANameLongerThanTheBufferIsRefused) {
    const std::string name(280, 'n');
    ZELRV_PropertyList *list = nullptr;
    // Room for four properties: uuid, parent_uuid, child_uuid and name.
    ASSERT_EQ(0, ZELRV_PropertyList_Allocate(&list, 4));
    const ZELEx_UUID uuid = Uuid(8), end = Uuid(9);
    ZELRV_PropertyList_Add(list, "uuid", ZELRV_TYPE_UUID, 16, uuid.bytes, 0);
    // parent_uuid and child_uuid both get Uuid(9).
    ZELRV_PropertyList_Add(list, "parent_uuid", ZELRV_TYPE_UUID, 16, end.bytes, 0);
    ZELRV_PropertyList_Add(list, "child_uuid", ZELRV_TYPE_UUID, 16, end.bytes, 0);
    ZELRV_PropertyList_Add(list, "name", ZELRV_TYPE_STRING, static_cast<int32_t>(name.size()), name.c_str(), 0);
    ASSERT_EQ(0, ZELRV_Object_Create(repository(), "Tagged", list));
    ZELRV_PropertyList_Free(&list);

    // There are 64 spare bytes so that an overrun by the 280-byte name past ZELEX_OBJECT_NAME_SIZE
    // is caught.
    std::vector<char> buffer(ZELEX_OBJECT_NAME_SIZE + 64, '#');
    EXPECT_EQ(ZELEX_RC_BUFFER_TOO_SMALL, ZELEx_GetNameByUuid(repository(), uuid, "Tagged", buffer.data()));
    // On refusal only a terminator is written at the start. Every later byte keeps its '#'.
    EXPECT_EQ('\0', buffer[0]);
    for (std::size_t i = 1; i < buffer.size(); ++i) ASSERT_EQ('#', buffer[i]) << i;
    EXPECT_EQ(1, ZELEx_IfObjectExistsByUuid(repository(), uuid, "Tagged")) << "it exists all the same";
}

// Every call that returns a code reports ZELEX_RC_INVALID_CLASS for an unknown class.
// IfObjectExist, which only answers 1 or 0, gives 0.
TEST_F(Lookup, UnknownClass) {
    ZELEx_UUID uuid{};
    EXPECT_EQ(ZELEX_RC_INVALID_CLASS, ZELEx_GetUuidByClassAndName(repository(), "Nowhere", "one", &uuid));
    EXPECT_EQ(ZELEX_RC_INVALID_CLASS, ZELEx_IfObjectExists(repository(), "one", "Nowhere"));
    EXPECT_EQ(0, ZELEx_IfObjectExist(repository(), "one", "Nowhere"));
    char name[ZELEX_OBJECT_NAME_SIZE];
    EXPECT_EQ(ZELEX_RC_INVALID_CLASS, ZELEx_GetNameByUuid(repository(), Uuid(1), "Nowhere", name));
}

// ClearFaults also resets the call counts, so the zero at the end covers only these two calls.
TEST_F(Lookup, NullOutputsAreRefused) {
    ZELRV_Test_ClearFaults();
    EXPECT_EQ(ZELEX_RC_INVALID_POINTER, ZELEx_GetUuidByClassAndName(repository(), "Device", "one", nullptr));
    EXPECT_EQ(ZELEX_RC_INVALID_POINTER, ZELEx_GetNameByUuid(repository(), Uuid(1), "Device", nullptr));
    EXPECT_EQ(0, ZELRV_Test_CallCount("ZELRV_ObjectList_Select")) << "refused before any select";
}

// ---- ZELEx_BuildObjectStructure -------------------------------------------

std::vector<std::string> Names(const PropertyStruct *list) {
    // Follows next until null, collecting names in list order.
    std::vector<std::string> names;
    for (; list != nullptr; list = list->next) names.emplace_back(list->name);
    return names;
}

// Read runs the two-call protocol: first count with a null list, then fill a list of count - 2
// nodes, since uuid and name are not filled.
class ObjectStructure : public objects_test::ObjectsTest {
protected:
    // Counts, allocates count - 2 nodes and reads the object into them.
    PropertyStruct *Read(const char *cls, const char *name) {
        // Primed with -1 so a counting call that fails to write the count is caught.
        int32_t count = -1;
        EXPECT_EQ(0, ZELEx_BuildObjectStructure(repository(), cls, name, nullptr, &count));
        // For a Device the count is 20, so 18 nodes are allocated, one per filled property.
        PropertyStruct *list = ZELEx_AllocPropertyStruct(count - 2);
        int32_t untouched = -7;
        EXPECT_EQ(0, ZELEx_BuildObjectStructure(repository(), cls, name, list, &untouched));
        EXPECT_EQ(-7, untouched) << "the count is only written when counting";
        return list;
    }
};

// Device "dev" gets values for label, alarmset_name and s_text. The other properties keep their
// defaults.
TEST_F(ObjectStructure, CountThenFillSkipsUuidAndNameAndMovesAlarmsetSecond) {
    Create("Device", "dev", 1, {{"label", "Main router"}, {"alarmset_name", "net-alarms"}, {"s_text", "hello"}});
    int32_t count = -1;
    ASSERT_EQ(0, ZELEx_BuildObjectStructure(repository(), "Device", "dev", nullptr, &count));
    // 12 inherited plus 8 declared ILPs gives 20.
    EXPECT_EQ(20, count) << "12 inherited and 8 own properties, uuid and name included";

    PropertyStruct *list = Read("Device", "dev");
    // In class order alarmset_name is the sixth node (after label,
    // class_name, status_no, severity, propagate_status); it moves to the
    // second place and every other node keeps its order.
    const std::vector<std::string> expected = {
        "label",       "alarmset_name", "class_name", "status_no",   "severity", "propagate_status",
        "acknowledge", "DSM_Server",    "date_ins",   "date_modify", "s_text",   "t_text",
        "l_long",      "d_double",      "u_uuid",     "f_flag",      "c_char",   "b_bin"};
    EXPECT_EQ(expected, Names(list));
    EXPECT_STREQ("Main router", ZELEx_FindPropertyInPropertyStruct(list, "label")->value);
    EXPECT_STREQ("net-alarms", ZELEx_FindPropertyInPropertyStruct(list, "alarmset_name")->value);
    EXPECT_STREQ("Device", ZELEx_FindPropertyInPropertyStruct(list, "class_name")->value);
    EXPECT_STREQ("hello", ZELEx_FindPropertyInPropertyStruct(list, "s_text")->value);
    // l_long was never set. It reads back as the schema default, rendered as text.
    EXPECT_STREQ("7", ZELEx_FindPropertyInPropertyStruct(list, "l_long")->value) << "the ILP default";
    ZELEx_FreePropertyStruct(list);
}

// Other has 12 properties but only two nodes are given. Filling stops after label and class_name
// and still returns 0. A null count pointer is accepted when filling.
TEST_F(ObjectStructure, ShortListStopsWhenTheNodesRunOut) {
    Create("Other", "o", 1, {{"label", "L"}});
    PropertyStruct *list = ZELEx_AllocPropertyStruct(2);
    EXPECT_EQ(0, ZELEx_BuildObjectStructure(repository(), "Other", "o", list, nullptr));
    EXPECT_EQ((std::vector<std::string>{"label", "class_name"}), Names(list));
    ZELEx_FreePropertyStruct(list);
}

// A missing object returns 0 but touches neither the list nor the count.
TEST_F(ObjectStructure, AMissingObjectLeavesTheListAlone) {
    PropertyStruct *list = ZELEx_AllocPropertyStruct(2);
    // The second node is prefilled as "alarmset_name" so that a reorder run against a missing
    // object would show.
    std::strcpy(list->name, "keep");
    std::strcpy(list->next->name, "alarmset_name");  // not moved either
    int32_t count = -7;
    EXPECT_EQ(0, ZELEx_BuildObjectStructure(repository(), "Device", "missing", list, &count));
    EXPECT_EQ((std::vector<std::string>{"keep", "alarmset_name"}), Names(list));
    // Counting a missing object also returns 0 and leaves count at -7. A missing object shows only
    // through the unchanged count.
    EXPECT_EQ(0, ZELEx_BuildObjectStructure(repository(), "Device", "missing", nullptr, &count));
    EXPECT_EQ(-7, count);
    // An unknown class, unlike a missing object, is an error.
    EXPECT_EQ(ZELEX_RC_INVALID_CLASS, ZELEx_BuildObjectStructure(repository(), "Nowhere", "x", nullptr, &count));
    ZELEx_FreePropertyStruct(list);
}

// With two objects of one name, the filled values are those of the first one created.
TEST_F(ObjectStructure, TwoObjectsOfOneNameGiveTheFirst) {
    Create("Other", "same", 1, {{"label", "first"}});
    Create("Other", "same", 2, {{"label", "second"}});
    PropertyStruct *list = Read("Other", "same");
    EXPECT_STREQ("first", ZELEx_FindPropertyInPropertyStruct(list, "label")->value);
    ZELEx_FreePropertyStruct(list);
}

}  // namespace
