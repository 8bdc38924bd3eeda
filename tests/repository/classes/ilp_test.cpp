// Instance-level properties: definitions, defaults and the values of objects.
#include <cstring>
#include <string>
#include <vector>

#include "repository/objects/objects_fixture.h"

namespace {

using objects_test::Uuid;

// SetUp adds two Device objects, so each test can check that one object changes while the other
// does not.
class Ilp : public objects_test::ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        // "dev" is created with number 1 and "other" with 2; ReadRaw and Value reach them through
        // Uuid(1) and Uuid(2).
        Create("Device", "dev", 1);
        Create("Device", "other", 2);
    }

    // The raw stored value of `prop` of the object Uuid(n), through the store.
    struct Raw {
        // The result of the select, or of the property read when an object was found.
        int32_t rc = -1;
        // Stays -1 unless the property read sets it.
        int32_t length = -1;
        // Set from the store's flag for whether the property holds a value.
        bool has_value = false;
        // Filled only when the property read returns 0.
        std::vector<unsigned char> bytes;
    };
    // Selects the single object whose uuid equals Uuid(n), asking for prop alone. The stored bytes
    // come back without text conversion, so padding and cleared values can be seen.
    Raw ReadRaw(const char *cls, unsigned char n, const char *prop) {
        Raw raw;
        ZELRV_ObjectCriteria *criteria = nullptr;
        ZELRV_ObjectList *list = nullptr;
        const ZELEx_UUID uuid = Uuid(n);
        ZELRV_ObjectCriteria_Allocate(&criteria, 1);
        // The only criterion is uuid equality on 16 bytes.
        ZELRV_ObjectCriteria_Add(criteria, "uuid", ZELRV_TYPE_UUID, 16, uuid.bytes, 0, 1);
        int32_t count = 0;
        raw.rc = ZELRV_ObjectList_Select(repository(), cls, criteria, prop, 1, &list, &count, 0, nullptr);
        ZELRV_Object *object = nullptr;
        // When no object comes back, rc keeps the select's result and has_value stays false.
        if (raw.rc == 0 && ZELRV_Object_GetNext(list, &object, nullptr) == 0) {
            const ZELData *value = nullptr;
            unsigned char has = 0;
            raw.rc = ZELRV_ObjectProperty_GetByName(object, prop, nullptr, &raw.length, &value, &has);
            raw.has_value = has != 0;
            // Copies exactly raw.length bytes, so the zero padding of binary values is kept.
            if (raw.rc == 0) raw.bytes.assign(value->data, value->data + raw.length);
        }
        // Both are freed on every path, including after a failed select.
        ZELRV_ObjectList_Free(&list);
        ZELRV_ObjectCriteria_Free(&criteria);
        return raw;
    }
};

// Each row sets dev's property from text and reads it back. "abc" and "none" become zero, leading
// spaces before "-42" are skipped, "-1e3x" keeps -1000, an uppercase UUID reads back in lowercase
// and "qrs" keeps "q".
TEST_F(Ilp, SetAndGetEveryDataTypeFromText) {
    const std::string some_uuid = "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9";
    struct Case {
        const char *prop;
        std::string text;
        std::string expected;
    } cases[] = {
        {"s_text", "hello world", "hello world"},
        {"t_text", "some text", "some text"},
        {"l_long", "12abc", "12"},
        {"l_long", "abc", "0"},
        {"l_long", "  -42", "-42"},
        {"l_long", "99999999999", "2147483647"},  // beyond 32 bits: clamped
        {"d_double", "2.5", "2.500000"},
        {"d_double", "-1e3x", "-1000.000000"},
        {"d_double", "none", "0.000000"},
        {"u_uuid", some_uuid, some_uuid},
        {"u_uuid", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", some_uuid},
        {"u_uuid", "0", "00000000-0000-0000-0000-000000000000"},
        {"f_flag", "3", "3"},
        {"c_char", "qrs", "q"},
        {"b_bin", "ab", "ab"},
        {"b_bin", "abcdefgh", "abcdefgh"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.prop) + "=" + c.text);
        // Reads other's value first, so the check below shows the set reached only dev.
        const std::string before = Value("Device", 2, c.prop);
        EXPECT_EQ(0, ZELEx_SetILPValue(repository(), "Device", "dev", c.prop, c.text.c_str()));
        // The length passed is one less than the buffer, leaving room for the terminator.
        char value[ZELEX_PROPERTY_VALUE_SIZE] = "#";
        EXPECT_EQ(0, ZELEx_GetILPValue(repository(), "Device", "dev", c.prop, value, sizeof value - 1));
        EXPECT_EQ(c.expected, value);
        EXPECT_EQ(before, Value("Device", 2, c.prop)) << "the other object is untouched";
    }
}

TEST_F(Ilp, BinaryTextIsZeroPaddedToTheDeclaredLength) {
    // "ab" in an 8-byte binary is stored as 'a', 'b' and six zero bytes.
    ASSERT_EQ(0, ZELEx_SetILPValue(repository(), "Device", "dev", "b_bin", "ab"));
    Raw raw = ReadRaw("Device", 1, "b_bin");
    EXPECT_EQ(8, raw.length);
    EXPECT_EQ((std::vector<unsigned char>{'a', 'b', 0, 0, 0, 0, 0, 0}), raw.bytes);
    // An empty text is a value too for binary: eight zero bytes.
    ASSERT_EQ(0, ZELEx_SetILPValue(repository(), "Device", "dev", "b_bin", ""));
    raw = ReadRaw("Device", 1, "b_bin");
    EXPECT_TRUE(raw.has_value);
    EXPECT_EQ(std::vector<unsigned char>(8, 0), raw.bytes);
}

TEST_F(Ilp, AnEmptyTextClearsEveryTypeButBinary) {
    // Each property first gets a valid non-empty value, "0" for the UUID, so the clear below
    // starts from a stored value.
    const std::pair<const char *, const char *> props[] = {{"s_text", "1"},   {"t_text", "1"}, {"l_long", "1"},
                                                           {"d_double", "1"}, {"u_uuid", "0"}, {"f_flag", "1"},
                                                           {"c_char", "1"}};
    for (const auto &[prop, text] : props) {
        SCOPED_TRACE(prop);
        ASSERT_EQ(0, ZELEx_SetILPValue(repository(), "Device", "dev", prop, text));
        EXPECT_TRUE(ReadRaw("Device", 1, prop).has_value);
        // An empty text removes the value rather than storing an empty one.
        EXPECT_EQ(0, ZELEx_SetILPValue(repository(), "Device", "dev", prop, ""));
        EXPECT_FALSE(ReadRaw("Device", 1, prop).has_value);
    }
}

TEST_F(Ilp, ByUuidTwins) {
    // Uuid(2) is the object "other". The set takes the UUID by value and the get takes a pointer.
    const ZELEx_UUID uuid = Uuid(2);
    EXPECT_EQ(0, ZELEx_SetILPValueByUuid(repository(), "Device", uuid, "s_text", "by uuid"));
    char value[32];
    EXPECT_EQ(0, ZELEx_GetILPValueByUuid(repository(), "Device", &uuid, "s_text", value, sizeof value - 1));
    EXPECT_STREQ("by uuid", value);
    // Uuid(77) matches no object, so the set gives NO_MATCH.
    EXPECT_EQ(ZELEX_RC_NO_MATCH, ZELEx_SetILPValueByUuid(repository(), "Device", Uuid(77), "s_text", "x"));
}

TEST_F(Ilp, Failures) {
    // Keeps its text unless a failing get writes into it.
    char value[32] = "untouched";
    struct Case {
        const char *what;
        int32_t expected;
        int32_t rc;
    } cases[] = {
        {"set on an unknown object", ZELEX_RC_NO_MATCH,
         ZELEx_SetILPValue(repository(), "Device", "missing", "s_text", "x")},
        {"set of a malformed UUID", ZELEX_RC_DATATYPE_INVALID,
         ZELEx_SetILPValue(repository(), "Device", "dev", "u_uuid", "0a1b2c3d")},
        {"set of an undefined property", ZELEX_RC_NO_MATCH,
         ZELEx_SetILPValue(repository(), "Device", "dev", "undefined", "x")},
        {"set in an unknown class", ZELEX_RC_INVALID_CLASS,
         ZELEx_SetILPValue(repository(), "Nowhere", "dev", "s_text", "x")},
        {"get of an unknown object", ZELEX_RC_INVALID_OBJECT,
         ZELEx_GetILPValue(repository(), "Device", "missing", "s_text", value, 31)},
        {"get with length 0", ZELEX_RC_INVALID_LENGTH,
         ZELEx_GetILPValue(repository(), "Device", "dev", "s_text", value, 0)},
        {"get of an undefined property", ZELRV_RC_INVALID_PROPERTY,
         ZELEx_GetILPValue(repository(), "Device", "dev", "undefined", value, 31)},
    };
    for (const Case &c : cases) EXPECT_EQ(c.expected, c.rc) << c.what;
    EXPECT_STREQ("untouched", value);
    // dev had no u_uuid value after SetUp, so any stored value here would have come from the
    // malformed set.
    EXPECT_FALSE(ReadRaw("Device", 1, "u_uuid").has_value) << "the malformed UUID changed nothing";
}

TEST_F(Ilp, GetOfAnUnknownObjectNeverSelectsTheProperty) {
    ZELRV_Test_ClearFaults();
    char value[16];
    EXPECT_EQ(ZELEX_RC_INVALID_OBJECT, ZELEx_GetILPValue(repository(), "Device", "missing", "l_long", value, 15));
    // The count of one shows the property select never ran after the name lookup failed.
    EXPECT_EQ(1, ZELRV_Test_CallCount("ZELRV_ObjectList_Select")) << "only the name lookup's select";
}

TEST_F(Ilp, LongValuesAreCutToTheBuffer) {
    ASSERT_EQ(0, ZELEx_SetILPValue(repository(), "Device", "dev", "s_text", "0123456789"));
    char value[8];
    std::memset(value, '#', sizeof value);
    // Length 4 gives "0123" with the terminator at index 4, and index 5 is left alone.
    EXPECT_EQ(0, ZELEx_GetILPValue(repository(), "Device", "dev", "s_text", value, 4));
    EXPECT_STREQ("0123", value);
    EXPECT_EQ('#', value[5]);
}

TEST_F(Ilp, ReturnILPs) {
    char list[1024] = "old";
    int32_t count = -1;
    // Other has only the twelve base properties, listed in this order.
    EXPECT_EQ(0, ZELEx_ReturnILPs(repository(), "Other", list, &count));
    EXPECT_STREQ(
        "uuid,name,label,class_name,status_no,severity,propagate_status,alarmset_name,acknowledge,"
        "DSM_Server,date_ins,date_modify",
        list);
    EXPECT_EQ(12, count);
    EXPECT_EQ(0, ZELEx_ReturnILPs(repository(), "Device", nullptr, &count));
    // Device has 20 properties: the twelve base ones plus eight of its own.
    EXPECT_EQ(20, count);
    EXPECT_EQ(ZELEX_RC_INVALID_CLASS, ZELEx_ReturnILPs(repository(), "Nowhere", list, &count));
    // An unknown class still resets the count and empties the buffer.
    EXPECT_EQ(0, count);
    EXPECT_STREQ("", list);
}

// The definitions end with 15 or 16 past the last one, depending on the
// store's version: both end a complete list; any other code is a failure.
TEST_F(Ilp, ReturnILPsEndsAtEitherEndCode) {
    const struct {
        int32_t past_end;
        int32_t rc;
    } cases[] = {{ZELRV_RC_END_OF_DATA, 0}, {ZELRV_RC_NO_MATCH, 0}, {ZELRV_RC_NO_SELECT, ZELRV_RC_NO_SELECT}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.past_end);
        ZELRV_Test_ClearFaults();
        // Only the first GetNext returns the injected code, so the list is empty in every row.
        ASSERT_EQ(0, ZELRV_Test_InjectFault("ZELRV_InstancePropertyDefList_GetNext", 1, c.past_end));
        char list[64] = "old";
        int32_t count = -1;
        EXPECT_EQ(c.rc, ZELEx_ReturnILPs(repository(), "Other", list, &count));
        EXPECT_EQ(0, count);
        EXPECT_STREQ("", list);
    }
    ZELRV_Test_ClearFaults();
}

TEST_F(Ilp, ReturnProperties) {
    char list[1024] = "old";
    int32_t count = -1;
    // A null buffer returns the count alone and leaves list as it was.
    EXPECT_EQ(0, ZELEx_ReturnProperties(repository(), "dev", "Device", nullptr, &count));
    EXPECT_EQ(20, count);
    EXPECT_STREQ("old", list);
    EXPECT_EQ(0, ZELEx_ReturnProperties(repository(), "dev", "Device", list, &count));
    EXPECT_EQ(20, count);
    // 27 is the length of this prefix.
    EXPECT_EQ(0, std::strncmp("uuid,name,label,class_name,", list, 27)) << list;
    // Device's own properties follow the base ones, in this order.
    EXPECT_NE(nullptr, std::strstr(list, ",s_text,t_text,l_long,d_double,u_uuid,f_flag,c_char,b_bin"));
    EXPECT_EQ(ZELEX_RC_INVALID_CLASS, ZELEx_ReturnProperties(repository(), "dev", "Nowhere", list, &count));
    EXPECT_EQ(0, count);
}

TEST_F(Ilp, GetILPDataType) {
    struct Case {
        const char *prop;
        int32_t rc;
        int32_t type;
        int32_t length;
    } cases[] = {
        {"s_text", 0, ZELRV_TYPE_STRING, 40},
        {"l_long", 0, ZELRV_TYPE_LONG, 4},
        {"b_bin", 0, ZELRV_TYPE_BINARY, 8},
        {"uuid", 0, ZELRV_TYPE_UUID, 16},
        {"undefined", ZELEX_RC_NO_MATCH, 0x5A5A5A5A, 0x5A5A5A5A},  // nothing selected: untouched
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.prop);
        InstancePropertyRecord record;
        // The 0x5A fill shows which fields the call wrote.
        std::memset(&record, 0x5A, sizeof record);
        EXPECT_EQ(c.rc, ZELEx_GetILPDataType(repository(), "Device", c.prop, &record));
        // In the undefined row these stay 0x5A5A5A5A, because nothing was selected.
        EXPECT_EQ(c.type, record.type);
        EXPECT_EQ(c.length, record.length);
        if (c.rc == 0) {
            EXPECT_STREQ(c.prop, record.name);
        }
    }
    InstancePropertyRecord record;
    std::memset(&record, 0x5A, sizeof record);
    EXPECT_EQ(ZELEX_RC_INVALID_CLASS, ZELEx_GetILPDataType(repository(), "Nowhere", "s_text", &record));
    // Only the low 16 bits of marker are compared with the fill.
    EXPECT_EQ(0x5A5A, static_cast<uint16_t>(record.marker)) << "untouched when the class cannot be read";
}

TEST_F(Ilp, UpdateILPValueChangesTheDefault) {
    struct Case {
        const char *prop;
        const char *text;
        int32_t rc;
        const char *default_text;
    } cases[] = {
        {"l_long", "9", 0, "9"},
        {"s_text", "fresh", 0, "fresh"},
        {"b_bin", "ab", 0, "ab"},
        {"u_uuid", "garbage", ZELEX_RC_DATATYPE_INVALID, ""},  // nothing written
        {"undefined", "1", ZELEX_RC_NO_MATCH, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.prop);
        // Changes the class default, not any object's value.
        EXPECT_EQ(c.rc, ZELEx_UpdateILPValue(repository(), "Device", c.prop, c.text));
        if (c.default_text == nullptr) continue;
        InstancePropertyRecord record{};
        ASSERT_EQ(0, ZELEx_GetILPDataType(repository(), "Device", c.prop, &record));
        char text[64] = "";
        // A default of length zero is kept as empty text, which the malformed UUID row relies on.
        if (record.value.length > 0) {
            EXPECT_EQ(0, ZELEx_ZELDataToString(&record.value, record.type, record.value.length, text, 63));
        }
        EXPECT_STREQ(c.default_text, text);
    }
    // Object 3 is created after the updates, so it takes the new l_long default of 9.
    Create("Device", "new", 3);
    EXPECT_EQ("9", Value("Device", 3, "l_long")) << "new objects take the new default";
    InstancePropertyRecord record{};
    ASSERT_EQ(0, ZELEx_GetILPDataType(repository(), "Device", "b_bin", &record));
    EXPECT_EQ(8, record.value.length) << "binary defaults carry the declared length";
}

// The library's CreateILP returns -1 and does not write the handle; the 0x1 sentinel shows it
// unchanged.
TEST(IlpPlaceholder, CreateILPReturnsMinusOne) {
    ZELRV_InstancePropertyList *list = reinterpret_cast<ZELRV_InstancePropertyList *>(0x1);
    EXPECT_EQ(-1, ZELEx_CreateILP(&list, nullptr, "ManagedObject", nullptr, 3));
    EXPECT_EQ(reinterpret_cast<ZELRV_InstancePropertyList *>(0x1), list);
}

}  // namespace
