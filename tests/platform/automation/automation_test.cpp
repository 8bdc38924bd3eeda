// Automation strings and arrays: lengths, terminators, ownership of the
// strings inside arrays, bounds, locks and failures.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>

#include "automation.h"

namespace {

// Record element of two wide strings; its size is what SafeArrayCreateRecord is given, and the
// record test checks that shrinking or destroying the array releases both fields of each dropped
// element.
struct Pair {
    BSTR name;
    BSTR value;
};

// Checks that everything a test made was released.
class Automation : public ::testing::Test {
protected:
    // Faults are cleared first, so that one left behind by an earlier failing test cannot hit this
    // one. The live string and array counts taken here are the baseline for TearDown.
    void SetUp() override {
        Automation_Test_ClearFaults();
        strings_ = Automation_Test_LiveStrings();
        arrays_ = Automation_Test_LiveArrays();
    }
    // Faults are cleared again before the counts are compared. A test that forgets one
    // SysFreeString ends one string above the baseline and fails here.
    void TearDown() override {
        Automation_Test_ClearFaults();
        EXPECT_EQ(strings_, Automation_Test_LiveStrings()) << "BSTRs left allocated";
        EXPECT_EQ(arrays_, Automation_Test_LiveArrays()) << "arrays left allocated";
    }

private:
    int64_t strings_ = 0;
    int64_t arrays_ = 0;
};

// String lengths come from the allocation length, not from a search for a zero. Every string still
// ends in a zero wide character.
TEST_F(Automation, StringLengthsAndTerminators) {
    BSTR wide = SysAllocString(L"h\u00e9llo");
    ASSERT_NE(nullptr, wide);
    EXPECT_EQ(5u, SysStringLen(wide));
    EXPECT_EQ(5u * sizeof(wchar_t), SysStringByteLen(wide));
    EXPECT_STREQ(L"h\u00e9llo", wide);
    SysFreeString(wide);

    // Bytes whose length is no multiple of a wide character still end in a
    // whole zero wide character.
    BSTR bytes = SysAllocStringByteLen("abcde", 5);
    // With a 4-byte wchar_t, 5 bytes fill one character and part of a second. SysStringLen
    // therefore reports 5 / 4 = 1 character, while SysStringByteLen keeps the exact 5.
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ(5u, SysStringByteLen(bytes));
    EXPECT_EQ(5u / sizeof(wchar_t), SysStringLen(bytes));
    EXPECT_EQ(0, std::memcmp(bytes, "abcde", 5));
    wchar_t tail = 1;
    // With a 4-byte wchar_t, offset 8 starts the character after the one the fifth byte lies in,
    // which must be the zero terminator.
    std::memcpy(&tail, reinterpret_cast<const char *>(bytes) + 8, sizeof tail);
    EXPECT_EQ(0, tail);
    EXPECT_LT(std::wcslen(bytes), 3u);  // readable as a terminated wide string
    SysFreeString(bytes);

    // Contents may hold zeros; the length counts them.
    BSTR zeros = SysAllocStringLen(L"a\0b", 3);
    // The explicit length of 3 carries the copy past the embedded zero, so 'b' is still at index
    // 2.
    EXPECT_EQ(3u, SysStringLen(zeros));
    EXPECT_EQ(L'b', zeros[2]);
    SysFreeString(zeros);

    // A null source with a length gives that many zero characters. The loop checks indexes 0
    // through 4: four contents plus the terminator.
    BSTR blank = SysAllocStringLen(nullptr, 4);
    EXPECT_EQ(4u, SysStringLen(blank));
    for (int i = 0; i <= 4; ++i) EXPECT_EQ(0, blank[i]);
    SysFreeString(blank);

    BSTR empty = SysAllocStringByteLen("", 0);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0u, SysStringByteLen(empty));
    SysFreeString(empty);

    // Null is accepted everywhere. Allocating from it gives null, both lengths of null are 0, and
    // freeing null does nothing visible.
    EXPECT_EQ(nullptr, SysAllocString(nullptr));
    EXPECT_EQ(0u, SysStringLen(nullptr));
    EXPECT_EQ(0u, SysStringByteLen(nullptr));
    SysFreeString(nullptr);
}

TEST_F(Automation, StringArrayOwnsItsStrings) {
    // Counts are taken relative to this value rather than the fixture baseline, so the checks
    // during the test can be exact.
    const int64_t before = Automation_Test_LiveStrings();
    // Count 3 with lower bound 1 gives upper bound 1 + 3 - 1 = 3.
    SAFEARRAYBOUND bound{3, 1};
    SAFEARRAY *array = SafeArrayCreate(VT_BSTR, 1, &bound);
    ASSERT_NE(nullptr, array);
    EXPECT_EQ(1u, SafeArrayGetDim(array));
    EXPECT_EQ(sizeof(BSTR), SafeArrayGetElemsize(array));
    int32_t lower = -1, upper = -1;
    EXPECT_EQ(S_OK, SafeArrayGetLBound(array, 1, &lower));
    EXPECT_EQ(S_OK, SafeArrayGetUBound(array, 1, &upper));
    EXPECT_EQ(1, lower);
    EXPECT_EQ(3, upper);

    void *data = nullptr;
    ASSERT_EQ(S_OK, SafeArrayAccessData(array, &data));
    auto *elements = static_cast<BSTR *>(data);
    for (int i = 0; i < 3; ++i) {
        // A new string array starts with null elements, so nothing is freed when they are
        // overwritten here.
        EXPECT_EQ(nullptr, elements[i]);
        elements[i] = SysAllocString(L"x");
    }
    // Locked: neither resized nor destroyed.
    SAFEARRAYBOUND one{1, 0};
    // SafeArrayAccessData holds a lock until SafeArrayUnaccessData. A second unaccess finds no
    // lock and returns E_UNEXPECTED.
    EXPECT_EQ(DISP_E_ARRAYISLOCKED, SafeArrayRedim(array, &one));
    EXPECT_EQ(DISP_E_ARRAYISLOCKED, SafeArrayDestroy(array));
    EXPECT_EQ(S_OK, SafeArrayUnaccessData(array));
    EXPECT_EQ(E_UNEXPECTED, SafeArrayUnaccessData(array));
    EXPECT_EQ(before + 3, Automation_Test_LiveStrings());

    // Shrinking releases the dropped strings and sets the new bounds.
    ASSERT_EQ(S_OK, SafeArrayRedim(array, &one));
    // Going from 3 elements to 1 releases the two dropped strings, so the live count falls from
    // before + 3 to before + 1. The new lower bound 0 replaces 1.
    EXPECT_EQ(before + 1, Automation_Test_LiveStrings());
    EXPECT_EQ(S_OK, SafeArrayGetLBound(array, 1, &lower));
    EXPECT_EQ(S_OK, SafeArrayGetUBound(array, 1, &upper));
    EXPECT_EQ(0, lower);
    EXPECT_EQ(0, upper);

    // Growing keeps the first element and adds empty ones.
    SAFEARRAYBOUND four{4, 1};
    // Growing to 4 keeps element 0's "x" and adds three null elements.
    ASSERT_EQ(S_OK, SafeArrayRedim(array, &four));
    ASSERT_EQ(S_OK, SafeArrayAccessData(array, &data));
    elements = static_cast<BSTR *>(data);
    EXPECT_STREQ(L"x", elements[0]);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(nullptr, elements[i]);
    EXPECT_EQ(S_OK, SafeArrayUnaccessData(array));

    // To no elements: the data stays reachable, with no element pointer.
    SAFEARRAYBOUND none{0, 1};
    // Zero elements with lower bound 1 give upper bound 1 + 0 - 1 = 0. Access still succeeds, but
    // it yields a null data pointer.
    ASSERT_EQ(S_OK, SafeArrayRedim(array, &none));
    EXPECT_EQ(before, Automation_Test_LiveStrings());
    EXPECT_EQ(S_OK, SafeArrayGetUBound(array, 1, &upper));
    EXPECT_EQ(0, upper);
    ASSERT_EQ(S_OK, SafeArrayAccessData(array, &data));
    EXPECT_EQ(nullptr, data);
    EXPECT_EQ(S_OK, SafeArrayUnaccessData(array));
    EXPECT_EQ(S_OK, SafeArrayDestroy(array));
    EXPECT_EQ(S_OK, SafeArrayDestroy(nullptr));
}

TEST_F(Automation, RecordArraysReleaseEveryField) {
    const int64_t before = Automation_Test_LiveStrings();
    SAFEARRAYBOUND bound{2, 0};
    // Strings stored directly into the record's fields become the array's, which releases them on
    // shrink and destroy.
    SAFEARRAY *array = SafeArrayCreateRecord(sizeof(Pair), 1, &bound);
    ASSERT_NE(nullptr, array);
    EXPECT_EQ(sizeof(Pair), SafeArrayGetElemsize(array));
    void *data = nullptr;
    ASSERT_EQ(S_OK, SafeArrayAccessData(array, &data));
    auto *pairs = static_cast<Pair *>(data);
    for (int i = 0; i < 2; ++i) {
        pairs[i].name = SysAllocString(L"n");
        pairs[i].value = SysAllocString(L"v");
    }
    EXPECT_EQ(S_OK, SafeArrayUnaccessData(array));
    EXPECT_EQ(before + 4, Automation_Test_LiveStrings());
    SAFEARRAYBOUND one{1, 0};
    // Shrinking from 2 pairs to 1 releases the two strings of the dropped pair; destroying the
    // array releases the other two.
    ASSERT_EQ(S_OK, SafeArrayRedim(array, &one));
    EXPECT_EQ(before + 2, Automation_Test_LiveStrings());
    EXPECT_EQ(S_OK, SafeArrayDestroy(array));
    EXPECT_EQ(before, Automation_Test_LiveStrings());

    // Element sizes 0 and sizeof(BSTR) + 1 are refused.
    EXPECT_EQ(nullptr, SafeArrayCreateRecord(0, 1, &bound));
    EXPECT_EQ(nullptr, SafeArrayCreateRecord(sizeof(BSTR) + 1, 1, &bound));
}

TEST_F(Automation, DescriptorsBoundsAndDimensions) {
    // Built step by step, as a caller that sets its own element size does.
    SAFEARRAY *array = nullptr;
    // A descriptor needs at least one dimension.
    EXPECT_EQ(E_INVALIDARG, SafeArrayAllocDescriptor(0, &array));
    ASSERT_EQ(S_OK, SafeArrayAllocDescriptor(1, &array));
    array->cbElements = 3;  // a string array needs sizeof(BSTR)
    array->fFeatures = FADF_BSTR;
    array->rgsabound[0] = SAFEARRAYBOUND{2, 5};
    // With FADF_BSTR set, an element size other than sizeof(BSTR) is refused; the same descriptor
    // is accepted once it is corrected.
    EXPECT_EQ(E_INVALIDARG, SafeArrayAllocData(array));
    array->cbElements = sizeof(BSTR);
    ASSERT_EQ(S_OK, SafeArrayAllocData(array));
    EXPECT_EQ(E_INVALIDARG, SafeArrayAllocData(array));  // once only
    EXPECT_EQ(S_OK, SafeArrayDestroy(array));

    // Dimension n reads bounds[n - 1]. The second dimension therefore runs from -1 to -1 + 3 - 1 =
    // 1.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, -1}};
    SAFEARRAY *matrix = SafeArrayCreate(VT_BSTR, 2, bounds);
    ASSERT_NE(nullptr, matrix);
    EXPECT_EQ(2u, SafeArrayGetDim(matrix));
    int32_t bound = 99;
    EXPECT_EQ(S_OK, SafeArrayGetLBound(matrix, 2, &bound));
    EXPECT_EQ(-1, bound);
    EXPECT_EQ(S_OK, SafeArrayGetUBound(matrix, 2, &bound));
    EXPECT_EQ(1, bound);
    bound = 99;
    // Dimensions outside 1..2 return DISP_E_BADINDEX and leave the output at 99.
    EXPECT_EQ(DISP_E_BADINDEX, SafeArrayGetLBound(matrix, 0, &bound));
    EXPECT_EQ(DISP_E_BADINDEX, SafeArrayGetUBound(matrix, 3, &bound));
    EXPECT_EQ(99, bound);
    SAFEARRAYBOUND one{1, 0};
    EXPECT_EQ(E_INVALIDARG, SafeArrayRedim(matrix, &one));  // one dimension only
    EXPECT_EQ(S_OK, SafeArrayDestroy(matrix));

    // Sizes beyond memory are refused, not wrapped around.
    SAFEARRAYBOUND huge[2] = {{0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0}};
    // 0xFFFFFFFF squared elements times sizeof(BSTR) exceeds any size_t, so the product has to be
    // refused rather than truncated.
    EXPECT_EQ(nullptr, SafeArrayCreate(VT_BSTR, 2, huge));
    EXPECT_EQ(nullptr, SafeArrayCreate(VT_RECORD, 1, &one));  // records: SafeArrayCreateRecord
    EXPECT_EQ(nullptr, SafeArrayCreate(VT_BSTR, 0, &one));
    EXPECT_EQ(E_INVALIDARG, SafeArrayGetLBound(nullptr, 1, &bound));
    EXPECT_EQ(0u, SafeArrayGetDim(nullptr));
}

TEST_F(Automation, InjectedFailuresLeaveThingsAsTheyWere) {
    // Injection is refused with -1 for SafeArrayDestroy and for a negative second argument.
    EXPECT_EQ(-1, Automation_Test_InjectFault("SafeArrayDestroy", 0, 1));
    EXPECT_EQ(-1, Automation_Test_InjectFault("SafeArrayRedim", -1, 1));

    // The three calls show the effect: the first passes, the second fails and the third passes
    // again. The fault hits one call after one that succeeds.
    ASSERT_EQ(0, Automation_Test_InjectFault("SysAllocStringByteLen", 1, 1));
    BSTR first = SysAllocStringByteLen("a", 1);
    EXPECT_NE(nullptr, first);
    EXPECT_EQ(nullptr, SysAllocStringByteLen("a", 1));
    BSTR third = SysAllocStringByteLen("a", 1);
    EXPECT_NE(nullptr, third);
    SysFreeString(first);
    SysFreeString(third);

    SAFEARRAYBOUND bound{2, 1};
    ASSERT_EQ(0, Automation_Test_InjectFault("SafeArrayAllocData", 0, 1));
    // TearDown's live array count confirms that the failed create left no descriptor behind.
    EXPECT_EQ(nullptr, SafeArrayCreate(VT_BSTR, 1, &bound));  // descriptor released again

    SAFEARRAY *array = SafeArrayCreate(VT_BSTR, 1, &bound);
    ASSERT_NE(nullptr, array);
    ASSERT_EQ(0, Automation_Test_InjectFault("SafeArrayRedim", 0, 1));
    SAFEARRAYBOUND bigger{5, 0};
    // The failed grow reports E_OUTOFMEMORY and keeps the old bounds of 1 to 2.
    EXPECT_EQ(E_OUTOFMEMORY, SafeArrayRedim(array, &bigger));
    int32_t lower = 0, upper = 0;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    EXPECT_EQ(1, lower);
    EXPECT_EQ(2, upper);
    ASSERT_EQ(0, Automation_Test_InjectFault("SafeArrayAccessData", 0, 1));
    void *data = nullptr;
    // The failed access takes no lock, so the destroy that follows succeeds.
    EXPECT_EQ(E_INVALIDARG, SafeArrayAccessData(array, &data));
    EXPECT_EQ(S_OK, SafeArrayDestroy(array));  // not left locked
}

}  // namespace
