// The conversions between the Visual Basic-style values and the library's
// own forms: list elements, string arrays, name/value arrays, wide strings.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "repository/classes/trace_capture.h"
#include "repository/vb/vb_support.h"
#include "vb/conversions.h"

namespace {

using namespace zelex::vb;
using vb_test::ArrayVar;
using vb_test::Locale;
using vb_test::Pairs;

class Conversions : public ::testing::Test {
protected:
    vb_test::NoLeaks no_leaks_;
};

std::vector<std::string> Elements(const char *list) {
    std::vector<std::string> elements;
    ListElementReader reader(list);
    std::string_view element;
    while (reader.NextListElement(&element)) elements.emplace_back(element);
    EXPECT_FALSE(reader.NextListElement(&element)) << "the end is reported again";
    return elements;
}

TEST_F(Conversions, ListElements) {
    const std::string long_element(300, 'x');
    struct Case {
        std::string list;
        std::vector<std::string> elements;
    } cases[] = {
        {"a,,b", {"a", "", "b"}}, {"", {""}},       {"a,", {"a", ""}},
        {",", {"", ""}},          {"one", {"one"}}, {long_element + ",b", {std::string(255, 'x'), "b"}},
    };
    for (const Case &c : cases) EXPECT_EQ(c.elements, Elements(c.list.c_str())) << c.list;

    // Two readers at once: each keeps its own position.
    ListElementReader first("a,b,c");
    ListElementReader second("x,y");
    std::string_view element;
    ASSERT_TRUE(first.NextListElement(&element));
    ASSERT_TRUE(second.NextListElement(&element));
    ASSERT_TRUE(first.NextListElement(&element));
    EXPECT_EQ("b", element);
    ASSERT_TRUE(second.NextListElement(&element));
    EXPECT_EQ("y", element);
}

TEST_F(Conversions, ListElementTraceLines) {
    if (classes_test::RanInTracingChild()) return;
    const std::vector<std::string> lines = classes_test::TraceOf([] { Elements("a,b"); });
    // Three calls deliver two elements and the end, plus the end asked again.
    const std::vector<std::string> expected = {"__GetListElement: Started...", "__GetListElement: Ended...",
                                               "__GetListElement: Started...", "__GetListElement: Started...",
                                               "__GetListElement: Started..."};
    EXPECT_EQ(expected, lines);
}

TEST_F(Conversions, StringArrays) {
    {  // A null list: count empty strings in a new array, lower bound 1.
        ArrayVar var;
        ASSERT_TRUE(ListToStringArray(nullptr, &var.array, 3));
        EXPECT_EQ(1, vb_test::LowerBound(var.array));
        EXPECT_EQ((std::vector<std::string>{"", "", ""}), vb_test::ReadStrings(var.array));
    }
    {  // More than 255 characters in all: every element is delivered.
        std::string list;
        std::vector<std::string> expected;
        for (int i = 0; i < 100; ++i) {
            expected.push_back("name-" + std::to_string(i));
            list += (i == 0 ? "" : ",") + expected.back();
        }
        ArrayVar var;
        ASSERT_TRUE(ListToStringArray(list.c_str(), &var.array, 100));
        EXPECT_EQ(expected, vb_test::ReadStrings(var.array));

        // The caller's array again, smaller: resized, lower bound 1, and the
        // element the list does not reach holds nothing of the last call.
        ASSERT_TRUE(ListToStringArray("p,,q", &var.array, 4));
        EXPECT_EQ(1, vb_test::LowerBound(var.array));
        EXPECT_EQ((std::vector<std::string>{"p", "", "q", ""}), vb_test::ReadStrings(var.array));
        // The count bounds what is taken from the list.
        ASSERT_TRUE(ListToStringArray("p,q,r", &var.array, 2));
        EXPECT_EQ((std::vector<std::string>{"p", "q"}), vb_test::ReadStrings(var.array));
        ASSERT_TRUE(ListToStringArray("", &var.array, 0));
        EXPECT_TRUE(vb_test::ReadStrings(var.array).empty());
    }
    {  // Only a one-dimensional string array takes strings.
        SAFEARRAYBOUND bound{2, 1};
        ArrayVar records(SafeArrayCreateRecord(sizeof(PropertyPair), 1, &bound));
        SAFEARRAY *before = records.array;
        EXPECT_FALSE(ListToStringArray("a,b", &records.array, 2));
        EXPECT_EQ(before, records.array);
        SAFEARRAYBOUND bounds[2] = {{2, 1}, {2, 1}};
        ArrayVar matrix(SafeArrayCreate(VT_BSTR, 2, bounds));
        EXPECT_FALSE(ListToStringArray("a,b", &matrix.array, 2));
    }
}

TEST_F(Conversions, StringArrayFailuresReleaseEverything) {
    const char *functions[] = {"SafeArrayCreate", "SafeArrayAccessData", "SysAllocStringByteLen"};
    for (const char *function : functions) {
        ASSERT_EQ(0, Automation_Test_InjectFault(function, 0, 1));
        SAFEARRAY *array = nullptr;
        EXPECT_FALSE(ListToStringArray("a,b", &array, 2)) << function;
        EXPECT_EQ(nullptr, array) << "a new array is handed over only on success";
        Automation_Test_ClearFaults();
    }
    // The second string fails: the first, already stored, stays the array's.
    ArrayVar var;
    ASSERT_TRUE(ListToStringArray(nullptr, &var.array, 2));
    ASSERT_EQ(0, Automation_Test_InjectFault("SysAllocStringByteLen", 1, 1));
    EXPECT_FALSE(ListToStringArray("a,b", &var.array, 2));
    ASSERT_EQ(0, Automation_Test_InjectFault("SafeArrayRedim", 0, 1));
    EXPECT_FALSE(ListToStringArray("a,b", &var.array, 3));
}

TEST_F(Conversions, NameValueArraysFromLists) {
    PropertyStruct *list = ZELEx_AllocPropertyStruct(2);
    std::snprintf(list->name, sizeof list->name, "label");
    std::snprintf(list->value, sizeof list->value, "core");
    std::snprintf(list->next->name, sizeof list->next->name, "severity");
    std::snprintf(list->next->value, sizeof list->next->value, "%s", "");

    ArrayVar var;
    ASSERT_TRUE(PropertyListToArray(list, &var.array, 2));
    EXPECT_EQ(sizeof(PropertyPair), SafeArrayGetElemsize(var.array));
    EXPECT_EQ(1, vb_test::LowerBound(var.array));
    EXPECT_EQ((Pairs{{L"label", L"core"}, {L"severity", L""}}), vb_test::ReadPairs(var.array));

    // The caller's array: lower bound 0; elements without a node are empty.
    ASSERT_TRUE(PropertyListToArray(list, &var.array, 3));
    EXPECT_EQ(0, vb_test::LowerBound(var.array));
    EXPECT_EQ((Pairs{{L"label", L"core"}, {L"severity", L""}, {L"", L""}}), vb_test::ReadPairs(var.array));
    ASSERT_TRUE(PropertyListToArray(list, &var.array, 0));
    EXPECT_TRUE(vb_test::ReadPairs(var.array).empty());

    // A string array is no name/value array: nothing is written into it.
    SAFEARRAYBOUND bound{2, 1};
    ArrayVar strings(SafeArrayCreate(VT_BSTR, 1, &bound));
    EXPECT_FALSE(PropertyListToArray(list, &strings.array, 2));

    // Failures of the array or a string: a new array is not handed over.
    const char *functions[] = {"SafeArrayAllocDescriptor", "SafeArrayAllocData", "SafeArrayAccessData"};
    for (const char *function : functions) {
        ASSERT_EQ(0, Automation_Test_InjectFault(function, 0, 1));
        SAFEARRAY *array = nullptr;
        EXPECT_FALSE(PropertyListToArray(list, &array, 2)) << function;
        EXPECT_EQ(nullptr, array);
        Automation_Test_ClearFaults();
    }
    for (int skip = 0; skip < 4; ++skip) {
        ASSERT_EQ(0, Automation_Test_InjectFault("SysAllocStringLen", skip, 1));
        SAFEARRAY *array = nullptr;
        EXPECT_FALSE(PropertyListToArray(list, &array, 2)) << skip;
        EXPECT_EQ(nullptr, array);
        Automation_Test_ClearFaults();
    }
    ZELEx_FreePropertyStruct(list);
}

TEST_F(Conversions, NameValueArraysToLists) {
    const std::wstring long_name(120, L'n');
    const std::wstring long_value(300, L'v');
    ArrayVar var(vb_test::MakePairs({{long_name, long_value}, {L"a", L"1"}, {L"b", L""}, {L"c", L"3"}}));
    PropertyStruct *list = ZELEx_AllocPropertyStruct(4);
    for (PropertyStruct *node = list; node != nullptr; node = node->next) {
        std::snprintf(node->name, sizeof node->name, "old");
        std::snprintf(node->value, sizeof node->value, "old");
    }
    // The third pair has an empty value: failure, the nodes before it
    // filled, its own emptied, the one after it untouched.
    EXPECT_FALSE(PropertyArrayToList(var.array, list));
    EXPECT_EQ(std::string(99, 'n'), list->name);
    EXPECT_EQ(std::string(254, 'v'), list->value);
    EXPECT_STREQ("a", list->next->name);
    EXPECT_STREQ("1", list->next->value);
    EXPECT_STREQ("", list->next->next->name);
    EXPECT_STREQ("", list->next->next->value);
    EXPECT_STREQ("old", list->next->next->next->name);

    // A list with fewer nodes than elements takes only as many.
    ArrayVar good(vb_test::MakePairs({{L"x", L"1"}, {L"y", L"2"}}, 0));
    PropertyStruct *one = ZELEx_AllocPropertyStruct(1);
    EXPECT_TRUE(PropertyArrayToList(good.array, one));
    EXPECT_STREQ("x", one->name);

    // Not a name/value array, or no array at all.
    SAFEARRAYBOUND bound{2, 1};
    ArrayVar strings(SafeArrayCreate(VT_BSTR, 1, &bound));
    EXPECT_FALSE(PropertyArrayToList(strings.array, one));
    EXPECT_FALSE(PropertyArrayToList(nullptr, one));
    ASSERT_EQ(0, Automation_Test_InjectFault("SafeArrayAccessData", 0, 1));
    EXPECT_FALSE(PropertyArrayToList(good.array, one));
    ZELEx_FreePropertyStruct(one);
    ZELEx_FreePropertyStruct(list);
}

TEST_F(Conversions, LocaleDecidesWhatConverts) {
    PropertyStruct *node = ZELEx_AllocPropertyStruct(1);
    // 60 two-byte characters: cut at a character boundary, 98 bytes.
    const std::wstring accented(60, L'\u00e9');
    ArrayVar pairs(vb_test::MakePairs({{accented, L"\u00fcber"}}));
    {
        Locale utf8("C.UTF-8");
        ASSERT_TRUE(utf8.ok());
        ASSERT_TRUE(PropertyArrayToList(pairs.array, node));
        std::string expected;
        for (int i = 0; i < 49; ++i) expected += "\xc3\xa9";
        EXPECT_EQ(expected, node->name);
        EXPECT_STREQ(
            "\xc3\xbc"
            "ber",
            node->value);

        BSTR wide = ToWideString(
            "\xc3\xbc"
            "ber");
        ASSERT_NE(nullptr, wide);
        EXPECT_EQ(4u, SysStringLen(wide));  // characters, not bytes
        EXPECT_EQ(std::wstring(L"\u00fcber"), vb_test::Wide(wide));
        SysFreeString(wide);
        EXPECT_EQ(nullptr, ToWideString("\xc3("));  // not UTF-8
    }
    {  // The C locale has no form for these characters: failure, no garbage.
        Locale c("C");
        EXPECT_FALSE(PropertyArrayToList(pairs.array, node));
        EXPECT_STREQ("", node->name);
        EXPECT_EQ(nullptr, ToWideString("\xc3\xbc"));
        SAFEARRAY *array = nullptr;
        std::snprintf(node->name, sizeof node->name, "\xc3\xbc");
        EXPECT_FALSE(PropertyListToArray(node, &array, 1));
        EXPECT_EQ(nullptr, array);
        BSTR empty = ToWideString(nullptr);
        EXPECT_EQ(0u, SysStringLen(empty));
        SysFreeString(empty);
    }
    ZELEx_FreePropertyStruct(node);
}

}  // namespace
