// Tests of the return-code texts (ZELEx_PrintError).
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "zelex.h"

namespace {

// One row for each code: the code and the exact text PrintError must return for it.
struct CodeText {
    int32_t code;
    const char *text;
};

// The table holds 0 and 3 to 67, which is 66 rows. Codes 1 and 2 are left out and belong with the
// default text.
const CodeText kTable[] = {{0, "Operation successful"},
                           {3, "Unknown error"},
                           {4, "Function not implemented yet"},
                           {5, "Invalid kernel context"},
                           {6, "Invalid map file"},
                           {7, "Invalid repository"},
                           {8, "Invalid object"},
                           {9, "Invalid parent"},
                           {10, "Invalid class"},
                           {11, "Invalid pointer parameter"},
                           {12, "Select in progress"},
                           {13, "No select"},
                           {14, "More data"},
                           {15, "End of data"},
                           {16, "No match"},
                           {17, "Maximum number of subscriptions reached"},
                           {18, "Not enough memory to complete the operation"},
                           {19, "Window handle invalid"},
                           {20, "Kernel not ready"},
                           {21, "No popup menu"},
                           {22, "Process could not be started"},
                           {23, "Invalid menu ID"},
                           {24, "Invalid operator"},
                           {25, "Invalid repository context"},
                           {26, "Buffer too small"},
                           {27, "Out of repository context block. Too many repository connections"},
                           {28, "Repository login failed"},
                           {29, "Low level database error"},
                           {30, "String data length was truncated"},
                           {31, "Missing classname"},
                           {32, "Class is virtual"},
                           {33, "Datatype invalid"},
                           {34, "Datatype mismatch"},
                           {35, "Required properity missing"},
                           {36, "Error on temporary file"},
                           {37, "Class level property missing"},
                           {38, "Superclass name missing"},
                           {39, "No instance level property"},
                           {40, "Invalid property"},
                           {41, "Data length too long"},
                           {42, "Class already exists"},
                           {43, "Invalid property name"},
                           {44, "Operation failed"},
                           {45, "Class is a system class"},
                           {46, "Class has a subclass"},
                           {47, "Class has an instance"},
                           {48, "Property already exists"},
                           {49, "Library could not be loaded"},
                           {50, "Menu format error"},
                           {51, "Menu parameters too long"},
                           {52, "Registry key could not be opened"},
                           {53, "Menu parameter not found"},
                           {54, "System error"},
                           {55, "Invalid value"},
                           {56, "Version number unknown or outdated"},
                           {57, "Invalid notification code"},
                           {58, "Create process failed"},
                           {59, "Invalid notification handle"},
                           {60, "Notification already enabled"},
                           {61, "Repository connection busy"},
                           {62, "Property is readonly"},
                           {63, "Class is protected"},
                           {64, "Property cannot be required"},
                           {65, "Name is not unique"},
                           {66, "Property require value"},
                           {67, "Invalid length"}};

// The text every code outside the table must get.
constexpr const char kNoText[] = "No error message available for this return code";

// Asserting the row count first means a dropped or duplicated row fails before the per-code
// checks.
TEST(PrintError, EveryCodeOfTheTableHasItsText) {
    ASSERT_EQ(66u, std::size(kTable));
    for (const auto &entry : kTable) EXPECT_STREQ(entry.text, ZELEx_PrintError(entry.code)) << entry.code;
}

// Covers the gap at 1 and 2, just past the last code, negative codes and both int32_t extremes.
TEST(PrintError, CodesOutsideTheTableGetTheDefaultText) {
    for (int32_t code : {1, 2, 68, 69, 999, -1, -29, INT_MIN, INT_MAX}) {
        EXPECT_STREQ(kNoText, ZELEx_PrintError(code)) << code;
    }
}

// The client library gives the same texts from the same table.
TEST(PrintError, AgreesWithTheClientLibrary) {
    // The range -2 to 70 spans both ends of the table and the gap at 1 and 2, so the two libraries
    // must agree on default texts as well as real ones.
    for (int32_t code = -2; code <= 70; ++code) {
        EXPECT_STREQ(ZELRV_ReturnCode_Text(code), ZELEx_PrintError(code)) << code;
    }
    EXPECT_STREQ(ZELRV_ReturnCode_Text(INT_MIN), ZELEx_PrintError(INT_MIN));
}

// Code 27 has the longest text, and comparing it whole shows that the shared buffer holds it
// without truncation.
TEST(PrintError, LongestTextIsWhole) {
    EXPECT_EQ(std::string("Out of repository context block. Too many repository connections"), ZELEx_PrintError(27));
}

// Both calls return the same pointer, and after the second call the first pointer reads "No
// match". A caller must copy the text before calling PrintError again.
TEST(PrintError, TheTextLivesInOneBufferOverwrittenByTheNextCall) {
    const char *first = ZELEx_PrintError(0);
    const char *second = ZELEx_PrintError(16);
    EXPECT_EQ(first, second);
    EXPECT_STREQ("No match", first);
}

}  // namespace
