// The VBZELEx_ entry points over the object, class and property operations,
// on a real repository: conversions, sizes, codes and two-pass enumerations.
#include <gtest/gtest.h>

#include <uuid/uuid.h>

#include <cstring>
#include <string>
#include <vector>

#include "repository/objects/objects_fixture.h"
#include "repository/vb/vb_support.h"
#include "vbzelex.h"

namespace {

using objects_test::Uuid;
using vb_test::ArrayVar;
using vb_test::Pairs;
using vb_test::StringVar;

std::string UuidText(const ZELEx_UUID &uuid) {
    char text[37];
    uuid_unparse_lower(uuid.bytes, text);
    return text;
}

std::vector<std::string> Split(const std::string &list) {
    std::vector<std::string> items;
    if (list.empty()) return items;
    std::size_t at = 0;
    for (;;) {
        const std::size_t comma = list.find(',', at);
        items.push_back(list.substr(at, comma - at));
        if (comma == std::string::npos) return items;
        at = comma + 1;
    }
}

std::wstring WideOf(const char *ascii) { return std::wstring(ascii, ascii + std::strlen(ascii)); }

class Adapter : public objects_test::ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        Create("Device", "a", 1, {{"s_text", "x"}, {"alarmset_name", "alarms"}});
        Create("Device", "b", 2, {{"s_text", "y"}});
        Create("Device", "c", 3, {{"s_text", "x"}});
    }
    intptr_t repo() const { return reinterpret_cast<intptr_t>(repository()); }

    vb_test::NoLeaks no_leaks_;
};

TEST_F(Adapter, PrintErrorGivesANewStringEachTime) {
    for (int32_t rc = -2; rc <= 70; ++rc) {
        BSTR first = VBZELEx_PrintError(rc);
        BSTR second = VBZELEx_PrintError(rc);
        ASSERT_NE(nullptr, first);
        EXPECT_NE(first, second);
        EXPECT_EQ(std::string(ZELEx_PrintError(rc)), vb_test::Bytes(first)) << rc;
        EXPECT_EQ(vb_test::Bytes(first), vb_test::Bytes(second));
        SysFreeString(first);
        SysFreeString(second);
    }
    ASSERT_EQ(0, Automation_Test_InjectFault("SysAllocStringByteLen", 0, 1));
    EXPECT_EQ(nullptr, VBZELEx_PrintError(0));
}

TEST_F(Adapter, NamesAndUuids) {
    const std::string long_name(255, 'n');
    Create("Device", long_name, 5);
    StringVar name;
    name.text = SysAllocStringByteLen("old", 3);
    ASSERT_EQ(0, VBZELEx_GetObjectNameByUuid(repo(), UuidText(Uuid(5)).c_str(), "Device", &name.text));
    EXPECT_EQ(long_name, vb_test::Bytes(name.text));  // whole, the old string released
    ASSERT_EQ(0, VBZELEx_GetObjectNameByUuid(repo(), UuidText(Uuid(2)).c_str(), "Device", &name.text));
    EXPECT_EQ("b", vb_test::Bytes(name.text));

    // A text that is no UUID: 33 before any repository call.
    ZELRV_Test_ClearFaults();
    for (const char *bad : {"not-a-uuid", "", static_cast<const char *>(nullptr)}) {
        EXPECT_EQ(ZELEX_RC_DATATYPE_INVALID, VBZELEx_GetObjectNameByUuid(repo(), bad, "Device", &name.text));
    }
    EXPECT_EQ(0, ZELRV_Test_CallCount("ZELRV_ObjectList_Select"));
    EXPECT_EQ(ZELEX_RC_UNKNOWN, VBZELEx_GetObjectNameByUuid(repo(), "0", "Device", &name.text));
    EXPECT_EQ("b", vb_test::Bytes(name.text));

    StringVar uuid;
    ASSERT_EQ(0, VBZELEx_GetUuidByClassAndName(repo(), "Device", "c", &uuid.text));
    EXPECT_EQ(UuidText(Uuid(3)), vb_test::Bytes(uuid.text));
    EXPECT_EQ(36u, SysStringByteLen(uuid.text));
    EXPECT_EQ(ZELEX_RC_INVALID_OBJECT, VBZELEx_GetUuidByClassAndName(repo(), "Device", "zz", &uuid.text));
    EXPECT_EQ(UuidText(Uuid(3)), vb_test::Bytes(uuid.text));  // unchanged

    // No string can be made: 18, and the variables stay as they were.
    ASSERT_EQ(0, Automation_Test_InjectFault("SysAllocStringByteLen", 0, 2));
    EXPECT_EQ(ZELEX_RC_NO_MEMORY, VBZELEx_GetUuidByClassAndName(repo(), "Device", "a", &uuid.text));
    EXPECT_EQ(ZELEX_RC_NO_MEMORY, VBZELEx_GetObjectNameByUuid(repo(), UuidText(Uuid(1)).c_str(), "Device", &name.text));
    EXPECT_EQ(UuidText(Uuid(3)), vb_test::Bytes(uuid.text));
    EXPECT_EQ("b", vb_test::Bytes(name.text));
}

TEST_F(Adapter, ObjectStructure) {
    // What the plain operation delivers, as wide text.
    int32_t count = 0;
    ASSERT_EQ(0, ZELEx_BuildObjectStructure(repository(), "Device", "a", nullptr, &count));
    PropertyStruct *list = ZELEx_AllocPropertyStruct(count - 2);
    ASSERT_EQ(0, ZELEx_BuildObjectStructure(repository(), "Device", "a", list, &count));
    Pairs expected;
    for (PropertyStruct *node = list; node != nullptr; node = node->next) {
        expected.emplace_back(WideOf(node->name), WideOf(node->value));
    }
    ZELEx_FreePropertyStruct(list);
    ASSERT_EQ(static_cast<std::size_t>(count - 2), expected.size());
    EXPECT_EQ(L"alarmset_name", expected[1].first);

    ArrayVar var;
    ASSERT_EQ(0, VBZELEx_GetObjectStructure(repo(), "Device", "a", &var.array));
    EXPECT_EQ(1, vb_test::LowerBound(var.array));
    EXPECT_EQ(expected, vb_test::ReadPairs(var.array));
    // The caller's array: lower bound 0.
    ASSERT_EQ(0, VBZELEx_GetObjectStructure(repo(), "Device", "a", &var.array));
    EXPECT_EQ(0, vb_test::LowerBound(var.array));
    EXPECT_EQ(expected, vb_test::ReadPairs(var.array));

    // An object of two properties only: 0 and an empty array.
    ArrayVar two;
    ASSERT_EQ(0, VBZELEx_GetObjectStructure(repo(), "StatusName", "Normal", &two.array));
    ASSERT_NE(nullptr, two.array);
    EXPECT_EQ(1, vb_test::LowerBound(two.array));
    EXPECT_TRUE(vb_test::ReadPairs(two.array).empty());
    // No such object: 0 and the array untouched.
    ArrayVar none;
    EXPECT_EQ(0, VBZELEx_GetObjectStructure(repo(), "Device", "nobody", &none.array));
    EXPECT_EQ(nullptr, none.array);
    EXPECT_EQ(ZELEX_RC_INVALID_CLASS, VBZELEx_GetObjectStructure(repo(), "Nothing", "a", &none.array));
    // The array cannot be made: 44.
    ASSERT_EQ(0, Automation_Test_InjectFault("SafeArrayAllocData", 0, 1));
    EXPECT_EQ(ZELEX_RC_OPERATION_FAILED, VBZELEx_GetObjectStructure(repo(), "Device", "a", &none.array));
    EXPECT_EQ(nullptr, none.array);
}

TEST_F(Adapter, EnumObjects) {
    struct Case {
        Pairs criteria;
        bool dimensioned;
        int32_t names;
        std::vector<std::string> result;
    } cases[] = {
        {{}, false, 1, {"a", "b", "c"}},
        {{}, true, 1, {"a", "b", "c"}},  // no elements: no criteria
        {{{L"s_text", L"x"}}, true, 1, {"a", "c"}},
        {{{L"s_text", L"x"}, {L"name", L"c"}}, true, 1, {"c"}},
        {{{L"s_text", L"y"}}, true, 0, {"Device"}},
        {{{L"s_text", L"nothing"}}, true, 1, {}},
    };
    for (const Case &c : cases) {
        ArrayVar criteria(c.dimensioned ? vb_test::MakePairs(c.criteria) : nullptr);
        ArrayVar result;
        ASSERT_EQ(0, VBZELEx_EnumObjects(repo(), "Device", &criteria.array, &result.array, c.names));
        EXPECT_EQ(1, vb_test::LowerBound(result.array));
        EXPECT_EQ(c.result, vb_test::ReadStrings(result.array));
    }

    // An empty value in the third pair: 44 before the repository is asked.
    ArrayVar bad(vb_test::MakePairs({{L"s_text", L"x"}, {L"name", L"a"}, {L"label", L""}}));
    ArrayVar result;
    ZELRV_Test_ClearFaults();
    EXPECT_EQ(ZELEX_RC_OPERATION_FAILED, VBZELEx_EnumObjects(repo(), "Device", &bad.array, &result.array, 1));
    EXPECT_EQ(0, ZELRV_Test_CallCount("ZELRV_ObjectList_Select"));
    EXPECT_EQ(nullptr, result.array);

    // A failing enumeration still sizes the array, to no elements.
    ArrayVar none;
    EXPECT_EQ(ZELEX_RC_INVALID_CLASS, VBZELEx_EnumObjects(repo(), "Nothing", nullptr, &result.array, 1));
    ASSERT_NE(nullptr, result.array);
    EXPECT_TRUE(vb_test::ReadStrings(result.array).empty());
    // The caller's array is reused; a string array that cannot be filled: 44.
    ASSERT_EQ(0, VBZELEx_EnumObjects(repo(), "Device", &none.array, &result.array, 1));
    EXPECT_EQ(3u, vb_test::ReadStrings(result.array).size());
    ASSERT_EQ(0, Automation_Test_InjectFault("SafeArrayRedim", 0, 1));
    EXPECT_EQ(ZELEX_RC_OPERATION_FAILED, VBZELEx_EnumObjects(repo(), "Device", nullptr, &result.array, 1));
}

TEST_F(Adapter, EmptyNamesAndNonAsciiTextRoundTrip) {
    vb_test::Locale utf8("C.UTF-8");
    ASSERT_TRUE(utf8.ok());
    Create("Other", "p", 10);
    Create("Other", "", 11);
    Create("Other",
           "gr\xc3\xbc\xc3\x9f"
           "e",
           12, {{"label", "\xc3\xa9t\xc3\xa9"}});
    ArrayVar result;
    ASSERT_EQ(0, VBZELEx_EnumObjects(repo(), "Other", nullptr, &result.array, 1));
    int32_t count = 0;
    char plain[3 * 257] = "";
    ASSERT_EQ(0, ZELEx_EnumObjects(repository(), "Other", nullptr, &count, plain, 1));
    ASSERT_EQ(3, count);
    std::vector<std::string> expected = Split(plain);
    // An empty name that comes first leaves no mark in the plain list (no
    // separator follows an empty list); the array still has one element per
    // match, the ones the list does not reach empty.
    expected.resize(3);
    EXPECT_EQ(expected, vb_test::ReadStrings(result.array));

    ArrayVar criteria(vb_test::MakePairs({{L"label", L"\u00e9t\u00e9"}}));
    ASSERT_EQ(0, VBZELEx_EnumObjects(repo(), "Other", &criteria.array, &result.array, 1));
    EXPECT_EQ((std::vector<std::string>{"gr\xc3\xbc\xc3\x9f"
                                        "e"}),
              vb_test::ReadStrings(result.array));

    ArrayVar structure;
    ASSERT_EQ(0, VBZELEx_GetObjectStructure(repo(), "Other",
                                            "gr\xc3\xbc\xc3\x9f"
                                            "e",
                                            &structure.array));
    bool found = false;
    for (const auto &[name, value] : vb_test::ReadPairs(structure.array)) {
        if (name == L"label") found = value == L"\u00e9t\u00e9";
    }
    EXPECT_TRUE(found);
}

TEST_F(Adapter, ClassAndPropertyNameLists) {
    auto plain = [](auto call) {
        int32_t count = 0;
        EXPECT_EQ(0, call(nullptr, &count));
        std::vector<char> buffer(static_cast<std::size_t>(count) * 257 + 1);
        EXPECT_EQ(0, call(buffer.data(), &count));
        return Split(buffer.data());
    };
    ArrayVar classes, ilps, clps;
    ASSERT_EQ(0, VBZELEx_EnumClasses(repo(), &classes.array));
    EXPECT_EQ(plain([&](char *b, int32_t *n) { return ZELEx_GetClassList(repository(), b, n); }),
              vb_test::ReadStrings(classes.array));
    ASSERT_EQ(0, VBZELEx_GetILPNames(repo(), "Device", &ilps.array));
    EXPECT_EQ(plain([&](char *b, int32_t *n) { return ZELEx_ReturnILPs(repository(), "Device", b, n); }),
              vb_test::ReadStrings(ilps.array));
    EXPECT_EQ(20u, vb_test::ReadStrings(ilps.array).size());
    ASSERT_EQ(0, VBZELEx_GetCLPNames(repo(), "Device", &clps.array));
    EXPECT_EQ((std::vector<std::string>{"super_class_name", "description"}), vb_test::ReadStrings(clps.array));
    EXPECT_EQ(ZELEX_RC_INVALID_CLASS, VBZELEx_GetILPNames(repo(), "Nothing", &ilps.array));
    EXPECT_TRUE(vb_test::ReadStrings(ilps.array).empty());
}

TEST_F(Adapter, PropertyValuesAndDefinitions) {
    StringVar value;
    ASSERT_EQ(0, VBZELEx_SetILPValue(repo(), "Device", "b", "l_long", "42"));
    ASSERT_EQ(0, VBZELEx_GetILPValue(repo(), "Device", "b", "l_long", &value.text));
    EXPECT_EQ("42", vb_test::Bytes(value.text));
    EXPECT_NE(0, VBZELEx_GetILPValue(repo(), "Device", "zz", "l_long", &value.text));
    EXPECT_EQ("42", vb_test::Bytes(value.text));  // unchanged on failure
    // The string cannot be made: the operation's code, the variable empty.
    ASSERT_EQ(0, Automation_Test_InjectFault("SysAllocStringByteLen", 0, 1));
    EXPECT_EQ(0, VBZELEx_GetILPValue(repo(), "Device", "b", "l_long", &value.text));
    EXPECT_EQ(nullptr, value.text);

    ASSERT_EQ(0, VBZELEx_SetILPDefault(repo(), "Device", "l_long", "9"));
    Create("Device", "d", 4);
    ASSERT_EQ(0, VBZELEx_GetILPValue(repo(), "Device", "d", "l_long", &value.text));
    EXPECT_EQ("9", vb_test::Bytes(value.text));

    ASSERT_EQ(0, VBZELEx_SetCLPValue(repo(), "Device", "description", "routers"));
    ASSERT_EQ(0, VBZELEx_GetCLPValue(repo(), "Device", "description", &value.text));
    EXPECT_EQ("routers", vb_test::Bytes(value.text));

    int32_t required = -1, type = -1;
    ASSERT_EQ(0, VBZELEx_GetILPDataType(repo(), "Device", "l_long", &required, &type));
    EXPECT_EQ(ZELRV_TYPE_LONG, type);
    EXPECT_EQ(0, required);
    ASSERT_EQ(0, VBZELEx_GetILPDataType(repo(), "Device", "uuid", &required, &type));
    EXPECT_EQ(ZELRV_TYPE_UUID, type);
    EXPECT_EQ(1, required);
    EXPECT_EQ(ZELEX_RC_NO_MATCH, VBZELEx_GetILPDataType(repo(), "Device", "nothing", &required, &type));
    EXPECT_EQ(ZELRV_TYPE_UUID, type);
    EXPECT_EQ(1, required);
}

TEST_F(Adapter, CreateClassConvertsBothArrays) {
    ArrayVar none;
    EXPECT_EQ(ZELEX_RC_OPERATION_FAILED, VBZELEx_CreateClass(repo(), "Router", &none.array, nullptr));
    EXPECT_EQ(ZELEX_RC_OPERATION_FAILED, VBZELEx_CreateClass(repo(), "Router", nullptr, nullptr));
    ArrayVar clps(vb_test::MakePairs({{L"super_class_name", L"Device"}, {L"description", L"r"}}));
    ArrayVar bad(vb_test::MakePairs({{L"s_text", L"a"}, {L"t_text", L""}}));
    ZELRV_Test_ClearFaults();
    EXPECT_EQ(ZELEX_RC_OPERATION_FAILED, VBZELEx_CreateClass(repo(), "Router", &clps.array, &bad.array));
    EXPECT_EQ(ZELEX_RC_OPERATION_FAILED, VBZELEx_CreateClass(repo(), "Router", &bad.array, nullptr));
    EXPECT_EQ(0, ZELRV_Test_CallCount("ZELRV_Class_Create"));

    // Converted, the arrays give what the plain call gives with the same lists.
    PropertyStruct *list = ZELEx_AllocPropertyStruct(2);
    std::strcpy(list->name, "super_class_name");
    std::strcpy(list->value, "Device");
    std::strcpy(list->next->name, "description");
    std::strcpy(list->next->value, "r");
    const int32_t plain = ZELEx_CreateClass(repository(), "Router", list, nullptr);
    ZELEx_FreePropertyStruct(list);
    EXPECT_EQ(plain, VBZELEx_CreateClass(repo(), "Router2", &clps.array, nullptr));
    ArrayVar empty_ilps;
    EXPECT_EQ(plain, VBZELEx_CreateClass(repo(), "Router3", &clps.array, &empty_ilps.array));
}

}  // namespace
