// The VBZELEx_ entry points over the object, class and property operations,
// on a real repository: conversions, sizes, codes and two-pass enumerations.
#include <gtest/gtest.h>

#include <uuid/uuid.h>

#include <algorithm>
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

// Formats a UUID as the 36-character lowercase hyphenated text that the VBZELEx_ entry points take
// and return. The 37-byte buffer leaves room for the terminator that uuid_unparse_lower writes.
std::string UuidText(const ZELEx_UUID &uuid) {
    char text[37];
    uuid_unparse_lower(uuid.bytes, text);
    return text;
}

// Turns a comma-separated list from the plain operations into its items. An empty list yields no
// items rather than one empty item. Otherwise empty items are kept: "a,,b" gives {"a", "", "b"}
// and "a," gives {"a", ""}.
std::vector<std::string> Split(const std::string &list) {
    std::vector<std::string> items;
    if (list.empty()) return items;
    std::size_t at = 0;
    for (;;) {
        const std::size_t comma = list.find(',', at);
        // On the last item `comma` is npos, so `comma - at` is huge and substr clamps it to the
        // end of the string. The remainder becomes the final item before the loop returns.
        items.push_back(list.substr(at, comma - at));
        if (comma == std::string::npos) return items;
        at = comma + 1;
    }
}

// Widens each byte to a wchar_t with no locale conversion. This matches the adapter's wide text
// only for ASCII, so it is used only for the ASCII names and values of object "a".
std::wstring WideOf(const char *ascii) { return std::wstring(ascii, ascii + std::strlen(ascii)); }

// Every test starts with three Device objects: "a", "b" and "c" with UUIDs Uuid(1..3). "a" and "c"
// share s_text "x", "b" has "y", and only "a" sets alarmset_name. The enumeration and inclusion
// expectations below depend on exactly this data.
class Adapter : public objects_test::ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        Create("Device", "a", 1, {{"s_text", "x"}, {"alarmset_name", "alarms"}});
        Create("Device", "b", 2, {{"s_text", "y"}});
        Create("Device", "c", 3, {{"s_text", "x"}});
    }
    // The VBZELEx_ entry points take the repository as an integer handle, so the fixture's pointer
    // is passed reinterpreted as intptr_t.
    intptr_t repo() const { return reinterpret_cast<intptr_t>(repository()); }

    // As a member it is constructed before SetUp runs and destroyed after TearDown, so it spans
    // every step of each test.
    vb_test::NoLeaks no_leaks_;
};

// Every code from -2 to 70 must give the same bytes as the plain ZELEx_PrintError. Each call must
// also give a distinct string that the caller frees. Once string allocation is made to fail, the
// result is NULL instead.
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

// Name lookup must return all 255 characters of a long name. The StringVar is seeded with "old"
// first, so the test also shows that the result replaces an existing string.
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
    // Malformed, empty and null UUID texts are all rejected with the same code. The call count
    // checked next shows the refusal happens before any object selection.
    for (const char *bad : {"not-a-uuid", "", static_cast<const char *>(nullptr)}) {
        EXPECT_EQ(ZELEX_RC_DATATYPE_INVALID, VBZELEx_GetObjectNameByUuid(repo(), bad, "Device", &name.text));
    }
    EXPECT_EQ(0, ZELRV_Test_CallCount("ZELRV_ObjectList_Select"));
    // "0" gets past the text check and fails in the lookup with ZELEX_RC_UNKNOWN. The name from
    // the earlier successful call is left in place.
    EXPECT_EQ(ZELEX_RC_UNKNOWN, VBZELEx_GetObjectNameByUuid(repo(), "0", "Device", &name.text));
    EXPECT_EQ("b", vb_test::Bytes(name.text));

    StringVar uuid;
    ASSERT_EQ(0, VBZELEx_GetUuidByClassAndName(repo(), "Device", "c", &uuid.text));
    EXPECT_EQ(UuidText(Uuid(3)), vb_test::Bytes(uuid.text));
    EXPECT_EQ(36u, SysStringByteLen(uuid.text));
    // An unknown object name gives ZELEX_RC_INVALID_OBJECT, and the previously returned UUID
    // string is kept.
    EXPECT_EQ(ZELEX_RC_INVALID_OBJECT, VBZELEx_GetUuidByClassAndName(repo(), "Device", "zz", &uuid.text));
    EXPECT_EQ(UuidText(Uuid(3)), vb_test::Bytes(uuid.text));  // unchanged

    // No string can be made: 18, and the variables stay as they were.
    ASSERT_EQ(0, Automation_Test_InjectFault("SysAllocStringByteLen", 0, 2));
    // The results would fit, but allocation fails, so both lookups report ZELEX_RC_NO_MEMORY.
    // Neither output variable is touched.
    EXPECT_EQ(ZELEX_RC_NO_MEMORY, VBZELEx_GetUuidByClassAndName(repo(), "Device", "a", &uuid.text));
    EXPECT_EQ(ZELEX_RC_NO_MEMORY, VBZELEx_GetObjectNameByUuid(repo(), UuidText(Uuid(1)).c_str(), "Device", &name.text));
    EXPECT_EQ(UuidText(Uuid(3)), vb_test::Bytes(uuid.text));
    EXPECT_EQ("b", vb_test::Bytes(name.text));
}

// Builds the expected pairs with the plain two-pass protocol. A first call with a null list
// returns a count, then a list is allocated and filled. The same pairs must then come back through
// the VB array, whether the array is fresh or reused.
TEST_F(Adapter, ObjectStructure) {
    // What the plain operation delivers, as wide text.
    int32_t count = 0;
    ASSERT_EQ(0, ZELEx_BuildObjectStructure(repository(), "Device", "a", nullptr, &count));
    // The count from the first pass is two more than the number of list nodes filled. The size
    // assertion below checks this, and the two-property StatusName "Normal" shows it gives an
    // empty array.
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
    // A newly made array gets lower bound 1. Passing the now-dimensioned array again reuses it,
    // and the reused array then reports lower bound 0.
    ASSERT_EQ(0, VBZELEx_GetObjectStructure(repo(), "Device", "a", &var.array));
    EXPECT_EQ(1, vb_test::LowerBound(var.array));
    EXPECT_EQ(expected, vb_test::ReadPairs(var.array));
    // The caller's array: lower bound 0.
    ASSERT_EQ(0, VBZELEx_GetObjectStructure(repo(), "Device", "a", &var.array));
    EXPECT_EQ(0, vb_test::LowerBound(var.array));
    EXPECT_EQ(expected, vb_test::ReadPairs(var.array));

    // An object of two properties only: 0 and an empty array.
    ArrayVar two;
    // Zero delivered properties still yields a real, empty array rather than NULL. A missing
    // object, by contrast, returns 0 and leaves the array NULL, while a missing class is an error.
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
    // With array storage allocation failing, the call reports ZELEX_RC_OPERATION_FAILED and the
    // output stays NULL.
    EXPECT_EQ(ZELEX_RC_OPERATION_FAILED, VBZELEx_GetObjectStructure(repo(), "Device", "a", &none.array));
    EXPECT_EQ(nullptr, none.array);
}

// Each case pairs criteria with the expected match list. `dimensioned` false passes a null array,
// which, like an array with no elements, means no criteria. With `names` 0 the one match, "b", is
// reported by its class "Device" instead of by its name.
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
        // A null criteria array stands for "no array". MakePairs otherwise builds a name/value
        // array from the case's pairs.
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
    // The third pair's empty value is found while converting the criteria. The call fails with 44,
    // no select is issued and no result array is created.
    EXPECT_EQ(ZELEX_RC_OPERATION_FAILED, VBZELEx_EnumObjects(repo(), "Device", &bad.array, &result.array, 1));
    EXPECT_EQ(0, ZELRV_Test_CallCount("ZELRV_ObjectList_Select"));
    EXPECT_EQ(nullptr, result.array);

    // A failing enumeration still sizes the array, to no elements.
    ArrayVar none;
    // Even with an unknown class, the result array is created and sized to zero elements, so
    // callers can always iterate it.
    EXPECT_EQ(ZELEX_RC_INVALID_CLASS, VBZELEx_EnumObjects(repo(), "Nothing", nullptr, &result.array, 1));
    ASSERT_NE(nullptr, result.array);
    EXPECT_TRUE(vb_test::ReadStrings(result.array).empty());
    // The caller's array is reused; a string array that cannot be filled: 44.
    ASSERT_EQ(0, VBZELEx_EnumObjects(repo(), "Device", &none.array, &result.array, 1));
    // `none.array` is null, so this is an enumeration with no criteria. It reuses the existing
    // result array and refills it with all three Devices.
    EXPECT_EQ(3u, vb_test::ReadStrings(result.array).size());
    ASSERT_EQ(0, Automation_Test_InjectFault("SafeArrayRedim", 0, 1));
    // Resizing the existing result array is made to fail, which surfaces as
    // ZELEX_RC_OPERATION_FAILED.
    EXPECT_EQ(ZELEX_RC_OPERATION_FAILED, VBZELEx_EnumObjects(repo(), "Device", nullptr, &result.array, 1));
}

TEST_F(Adapter, EmptyNamesAndNonAsciiTextRoundTrip) {
    // A UTF-8 locale is needed so the adapter can convert the non-ASCII name and label between
    // multibyte and wide text.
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
    // Room for three entries of 257 bytes each, the same per-entry size the name-list test
    // allocates.
    char plain[3 * 257] = "";
    ASSERT_EQ(0, ZELEx_EnumObjects(repository(), "Other", nullptr, &count, plain, 1));
    ASSERT_EQ(3, count);
    std::vector<std::string> expected = Split(plain);
    // An empty name that comes first leaves no mark in the plain list (no
    // separator follows an empty list); the array still has one element per
    // match, the ones the list does not reach empty.
    expected.resize(3);
    EXPECT_EQ(expected, vb_test::ReadStrings(result.array));

    // A non-ASCII wide criteria value must match the label stored as UTF-8, selecting only the
    // object whose name has umlauts and "ß".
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
        // `found` reflects the last "label" pair seen; the test expects a single such pair holding
        // the non-ASCII value.
        if (name == L"label") found = value == L"\u00e9t\u00e9";
    }
    EXPECT_TRUE(found);
}

TEST_F(Adapter, ClassAndPropertyNameLists) {
    // Runs the plain two-call protocol: a null buffer to learn the count, then a buffer of 257
    // bytes per name plus one for the terminator. The result is split into items for comparison
    // with the array form.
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
    // Device has 20 instance-level properties. Its class-level properties are listed next in their
    // returned order.
    EXPECT_EQ(20u, vb_test::ReadStrings(ilps.array).size());
    ASSERT_EQ(0, VBZELEx_GetCLPNames(repo(), "Device", &clps.array));
    EXPECT_EQ((std::vector<std::string>{"super_class_name", "description"}), vb_test::ReadStrings(clps.array));
    // An unknown class gives ZELEX_RC_INVALID_CLASS and empties the reused array rather than
    // leaving the old names.
    EXPECT_EQ(ZELEX_RC_INVALID_CLASS, VBZELEx_GetILPNames(repo(), "Nothing", &ilps.array));
    EXPECT_TRUE(vb_test::ReadStrings(ilps.array).empty());
}

TEST_F(Adapter, PropertyValuesAndDefinitions) {
    StringVar value;
    ASSERT_EQ(0, VBZELEx_SetILPValue(repo(), "Device", "b", "l_long", "42"));
    ASSERT_EQ(0, VBZELEx_GetILPValue(repo(), "Device", "b", "l_long", &value.text));
    EXPECT_EQ("42", vb_test::Bytes(value.text));
    // A failed read leaves the previous string in place. A failed string allocation, by contrast,
    // still returns the operation's 0 but sets the variable to NULL.
    EXPECT_NE(0, VBZELEx_GetILPValue(repo(), "Device", "zz", "l_long", &value.text));
    EXPECT_EQ("42", vb_test::Bytes(value.text));  // unchanged on failure
    // The string cannot be made: the operation's code, the variable empty.
    ASSERT_EQ(0, Automation_Test_InjectFault("SysAllocStringByteLen", 0, 1));
    EXPECT_EQ(0, VBZELEx_GetILPValue(repo(), "Device", "b", "l_long", &value.text));
    EXPECT_EQ(nullptr, value.text);

    // The new default reaches only objects created afterwards. Device "d" is created after the
    // change and reads back "9".
    ASSERT_EQ(0, VBZELEx_SetILPDefault(repo(), "Device", "l_long", "9"));
    Create("Device", "d", 4);
    ASSERT_EQ(0, VBZELEx_GetILPValue(repo(), "Device", "d", "l_long", &value.text));
    EXPECT_EQ("9", vb_test::Bytes(value.text));

    ASSERT_EQ(0, VBZELEx_SetCLPValue(repo(), "Device", "description", "routers"));
    ASSERT_EQ(0, VBZELEx_GetCLPValue(repo(), "Device", "description", &value.text));
    EXPECT_EQ("routers", vb_test::Bytes(value.text));

    int32_t required = -1, type = -1;
    // `required` is 1 for the uuid property and 0 for l_long. For an unknown property the call
    // returns ZELEX_RC_NO_MATCH and both outputs keep their last values.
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
    // A missing class-level array, whether a null array or no array at all, is refused with 44.
    EXPECT_EQ(ZELEX_RC_OPERATION_FAILED, VBZELEx_CreateClass(repo(), "Router", &none.array, nullptr));
    EXPECT_EQ(ZELEX_RC_OPERATION_FAILED, VBZELEx_CreateClass(repo(), "Router", nullptr, nullptr));
    ArrayVar clps(vb_test::MakePairs({{L"super_class_name", L"Device"}, {L"description", L"r"}}));
    ArrayVar bad(vb_test::MakePairs({{L"s_text", L"a"}, {L"t_text", L""}}));
    ZELRV_Test_ClearFaults();
    // The invalid pair list is refused in either position before any class is created, as the zero
    // ZELRV_Class_Create count confirms.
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
    // A null instance-level array and an empty one are treated alike: both give the plain call's
    // code.
    EXPECT_EQ(plain, VBZELEx_CreateClass(repo(), "Router3", &clps.array, &empty_ilps.array));
}

TEST_F(Adapter, CreateAndDeleteObjects) {
    vb_test::Locale utf8("C.UTF-8");
    ASSERT_TRUE(utf8.ok());
    struct Case {
        const char *name;
        bool dimensioned;
        Pairs properties;
        int32_t lower;
        int32_t rc;
    } cases[] = {
        {"p1", true, {{L"s_text", L"hello"}, {L"l_long", L"5"}}, 1, 0},
        {"p2", true, {{L"label", L"\u00e9t\u00e9"}}, 0, 0},  // lower bound 0, non-ASCII value
        {"p3", false, {}, 1, 0},                             // no array: no properties
        {"p4", true, {}, 1, 0},                              // no elements: no properties
        // An empty value in the third pair: 44, nothing created.
        {"p5", true, {{L"s_text", L"a"}, {L"l_long", L"1"}, {L"label", L""}}, 1, ZELEX_RC_OPERATION_FAILED},
        {"p6", true, {{L"", L"a"}}, 1, ZELEX_RC_OPERATION_FAILED},
        {"p7", true, {{L"nothing", L"a"}}, 1, ZELEX_RC_NO_MATCH},  // the operation's own code
    };
    // Each case clears the counters first, so the ZELRV_Object_Create count concerns only that
    // case's call. An object must exist afterwards exactly when the call returned 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ArrayVar properties(c.dimensioned ? vb_test::MakePairs(c.properties, c.lower) : nullptr);
        ZELRV_Test_ClearFaults();
        EXPECT_EQ(c.rc, VBZELEx_CreateObject(repo(), "Device", c.name, &properties.array));
        EXPECT_EQ(c.rc == 0 ? 1 : 0, VBZELEx_IfObjectExist(repo(), c.name, "Device"));
        if (c.rc == ZELEX_RC_OPERATION_FAILED) {
            EXPECT_EQ(0, ZELRV_Test_CallCount("ZELRV_Object_Create"));
        }
        // Only created objects are read back, and each given pair must appear among the object's
        // structure pairs.
        if (c.rc != 0) continue;
        // Read back through a name/value array: every pair given arrives.
        ArrayVar structure;
        ASSERT_EQ(0, VBZELEx_GetObjectStructure(repo(), "Device", c.name, &structure.array));
        const Pairs read = vb_test::ReadPairs(structure.array);
        for (const auto &pair : c.properties) {
            EXPECT_NE(read.end(), std::find(read.begin(), read.end(), pair))
                << std::string(pair.first.begin(), pair.first.end());
        }
    }

    // A character the locale cannot express: 44, nothing created.
    {
        vb_test::Locale c_locale("C");
        ArrayVar properties(vb_test::MakePairs({{L"label", L"\u00e9t\u00e9"}}));
        // Under the "C" locale "été" cannot be converted, so the call fails with 44 and "p8" is
        // not created. The braces end the Locale object's life after this call.
        EXPECT_EQ(ZELEX_RC_OPERATION_FAILED, VBZELEx_CreateObject(repo(), "Device", "p8", &properties.array));
        EXPECT_EQ(0, VBZELEx_IfObjectExist(repo(), "p8", "Device"));
    }

    EXPECT_EQ(0, VBZELEx_DeleteObject(repo(), "p1", "Device"));
    EXPECT_EQ(0, VBZELEx_IfObjectExist(repo(), "p1", "Device"));
    // Deleting an already deleted object reports ZELEX_RC_INVALID_OBJECT.
    EXPECT_EQ(ZELEX_RC_INVALID_OBJECT, VBZELEx_DeleteObject(repo(), "p1", "Device"));
}

TEST_F(Adapter, StatusAndSeverity) {
    ASSERT_EQ(0, VBZELEx_SetILPValue(repo(), "Device", "b", "severity", "3"));
    ASSERT_EQ(0, VBZELEx_SetILPValue(repo(), "Device", "b", "status_no", "6"));
    EXPECT_EQ(3, VBZELEx_GetSeverity(repo(), "Device", "b"));
    EXPECT_EQ(6, VBZELEx_GetStatus(repo(), "Device", "b"));
    // 999 is returned for a missing object and for a missing class alike.
    EXPECT_EQ(999, VBZELEx_GetSeverity(repo(), "Device", "nobody"));
    EXPECT_EQ(999, VBZELEx_GetStatus(repo(), "Nothing", "b"));

    // For severities -1 through 10, each call must return a new non-NULL string equal to the plain
    // severity name, even when that name is empty.
    for (int32_t severity : {-1, 0, 3, 9, 10}) {
        const std::string expected = ZELEx_GetSeverityName(repository(), severity);
        BSTR first = VBZELEx_GetSeverityName(repo(), severity);
        BSTR second = VBZELEx_GetSeverityName(repo(), severity);
        ASSERT_NE(nullptr, first) << severity;  // an empty name is an empty string, not NULL
        EXPECT_NE(first, second);
        EXPECT_EQ(expected, vb_test::Bytes(first)) << severity;
        SysFreeString(first);
        SysFreeString(second);
    }
    BSTR warning = VBZELEx_GetSeverityName(repo(), 3);
    EXPECT_EQ("Warning", vb_test::Bytes(warning));
    SysFreeString(warning);
    ASSERT_EQ(0, Automation_Test_InjectFault("SysAllocStringByteLen", 0, 1));
    EXPECT_EQ(nullptr, VBZELEx_GetSeverityName(repo(), 3));
}

TEST_F(Adapter, Inclusions) {
    // The Other object's name contains a comma, so the test can show that array results do not
    // split names on commas.
    Create("Other", "x,y", 7, {{"label", "comma"}});
    for (const char *child : {"b", "c"}) ASSERT_EQ(0, VBZELEx_CreateInclusion(repo(), "a", child, "Device", "Device"));
    ASSERT_EQ(0, VBZELEx_CreateInclusion(repo(), "a", "x,y", "Device", "Other"));
    // Inclusion is directional: a→b exists but b→a does not. An unknown child is reported as
    // ZELEX_RC_INVALID_OBJECT rather than 0.
    EXPECT_EQ(1, VBZELEx_IfInclusionExist(repo(), "a", "b", "Device", "Device"));
    EXPECT_EQ(0, VBZELEx_IfInclusionExist(repo(), "b", "a", "Device", "Device"));
    EXPECT_EQ(ZELEX_RC_INVALID_OBJECT, VBZELEx_IfInclusionExist(repo(), "a", "zz", "Device", "Device"));
    EXPECT_EQ(ZELEX_RC_INVALID_OBJECT, VBZELEx_CreateInclusion(repo(), "zz", "a", "Device", "Device"));

    using Enum = int32_t (*)(intptr_t, const char *, const char *, SAFEARRAY **, SAFEARRAY **, SAFEARRAY **);
    struct Case {
        const char *what;
        Enum call;
        unsigned char object;
        Pairs criteria;
        std::vector<std::string> names;
        std::vector<std::string> classes;
    } cases[] = {
        // A name holding "," stays one element, in step with its class.
        {"children", VBZELEx_EnumChildInclusions, 1, {}, {"b", "c", "x,y"}, {"Device", "Device", "Other"}},
        {"children matching", VBZELEx_EnumChildInclusions, 1, {{L"label", L"comma"}}, {"x,y"}, {"Other"}},
        {"parents", VBZELEx_EnumParentInclusions, 7, {}, {"a"}, {"Device"}},
        {"no parents", VBZELEx_EnumParentInclusions, 1, {}, {}, {}},
    };
    // Both enumerations share one signature, so each case picks its call through a function
    // pointer. Empty criteria pass a null array. The two output arrays must stay in step, name i
    // with class i.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ArrayVar criteria(c.criteria.empty() ? nullptr : vb_test::MakePairs(c.criteria));
        ArrayVar names, classes;
        ASSERT_EQ(0, c.call(repo(), UuidText(Uuid(c.object)).c_str(), "Device", &criteria.array, &names.array,
                            &classes.array));
        EXPECT_EQ(1, vb_test::LowerBound(names.array));
        EXPECT_EQ(1, vb_test::LowerBound(classes.array));
        EXPECT_EQ(c.names, vb_test::ReadStrings(names.array));
        EXPECT_EQ(c.classes, vb_test::ReadStrings(classes.array));
        // What the counting call found has been handed over: nothing stays
        // held by the library's two-call enumeration.
        if (c.names.empty()) continue;
        uint32_t count = 0;
        char list[8], class_list[8];
        // A plain call made after the VB enumeration returns ZELEX_RC_NO_SELECT. The VB call must
        // therefore have finished the two-call protocol itself rather than leaving a selection
        // pending.
        EXPECT_EQ(ZELEX_RC_NO_SELECT,
                  ZELEx_EnumChildInclusions(repository(), Uuid(1), "Device", nullptr, &count, list, class_list));
    }

    // The class array cannot be made after the name array was: 44, the
    // enumeration done (nothing held), every array the caller's or released.
    {
        ArrayVar names, classes;
        // Array creation is made to fail so the class array fails after the name array exists. The
        // name array keeps its three names while the class array stays NULL.
        ASSERT_EQ(0, Automation_Test_InjectFault("SafeArrayCreate", 1, 1));
        EXPECT_EQ(ZELEX_RC_OPERATION_FAILED, VBZELEx_EnumChildInclusions(repo(), UuidText(Uuid(1)).c_str(), "Device",
                                                                         nullptr, &names.array, &classes.array));
        EXPECT_EQ((std::vector<std::string>{"b", "c", "x,y"}), vb_test::ReadStrings(names.array));
        EXPECT_EQ(nullptr, classes.array);
        Automation_Test_ClearFaults();
    }

    // Refusals before any repository call: a text that is no UUID (33), a
    // criteria pair with an empty value (44); the arrays stay untouched.
    ArrayVar names, classes;
    ArrayVar bad_criteria(vb_test::MakePairs({{L"s_text", L""}}));
    ZELRV_Test_ClearFaults();
    // Each bad text is refused with ZELEX_RC_DATATYPE_INVALID by both child and parent
    // enumeration.
    for (const char *bad : {"a", "", static_cast<const char *>(nullptr)}) {
        EXPECT_EQ(ZELEX_RC_DATATYPE_INVALID,
                  VBZELEx_EnumChildInclusions(repo(), bad, "Device", nullptr, &names.array, &classes.array));
        EXPECT_EQ(ZELEX_RC_DATATYPE_INVALID,
                  VBZELEx_EnumParentInclusions(repo(), bad, "Device", nullptr, &names.array, &classes.array));
    }
    // An empty criteria value is refused with 44. The zero select count and NULL arrays show none
    // of these refusals reached the repository or touched the outputs.
    EXPECT_EQ(ZELEX_RC_OPERATION_FAILED,
              VBZELEx_EnumChildInclusions(repo(), UuidText(Uuid(1)).c_str(), "Device", &bad_criteria.array,
                                          &names.array, &classes.array));
    EXPECT_EQ(0, ZELRV_Test_CallCount("ZELRV_ObjectList_Select"));
    EXPECT_EQ(nullptr, names.array);
    EXPECT_EQ(nullptr, classes.array);

    // Deleting: the child's text first, then the parent's.
    const std::string a = UuidText(Uuid(1));
    const std::string b = UuidText(Uuid(2));
    // DeleteInclusion takes the child's UUID text and then the parent's. A bad text in either
    // place, or a null child, gives ZELEX_RC_DATATYPE_MISMATCH.
    for (const auto &[child, parent] :
         {std::pair<const char *, const char *>{"zz", a.c_str()}, {b.c_str(), "zz"}, {nullptr, a.c_str()}}) {
        EXPECT_EQ(ZELEX_RC_DATATYPE_MISMATCH, VBZELEx_DeleteInclusion(repo(), child, parent));
    }
    EXPECT_EQ(0, ZELRV_Test_CallCount("ZELRV_Object_Delete"));
    // Swapping parent and child finds no inclusion. The correct order deletes it, after which a
    // repeat finds nothing.
    EXPECT_EQ(ZELEX_RC_NO_MATCH, VBZELEx_DeleteInclusion(repo(), a.c_str(), b.c_str()));  // the wrong way round
    EXPECT_EQ(0, VBZELEx_DeleteInclusion(repo(), b.c_str(), a.c_str()));
    EXPECT_EQ(0, VBZELEx_IfInclusionExist(repo(), "a", "b", "Device", "Device"));
    EXPECT_EQ(ZELEX_RC_NO_MATCH, VBZELEx_DeleteInclusion(repo(), b.c_str(), a.c_str()));
}

}  // namespace
