// Tests of value conversion (ZELEx_StringToZELData, ZELEx_ZELDataToString)
// against the store's typed values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zelex.h"

namespace {

// Aliases for the type codes that parse and render. ParseErrors and RenderErrors also pass bare
// numbers such as 2 to 8, 13, 15, 17 and negatives, which both calls reject as invalid types.
constexpr int32_t kStringT = ZELRV_TYPE_STRING, kLongT = ZELRV_TYPE_LONG, kDoubleT = ZELRV_TYPE_DOUBLE,
                  kUuidT = ZELRV_TYPE_UUID, kFlagT = ZELRV_TYPE_FLAG, kTextT = ZELRV_TYPE_TEXT,
                  kCharT = ZELRV_TYPE_CHAR, kBinaryT = ZELRV_TYPE_BINARY;

// Renders `value` into a buffer of max_length + 1 bytes followed by guard
// bytes, checks the guard and returns the text.
std::string Render(const ZELData &value, int32_t type, int32_t length, int32_t max_length, int32_t *rc) {
    // The text and its terminator get max_length + 1 bytes, followed by 32 guard bytes, all set to
    // '#'. For example, a maximum of 5 leaves indices 0 to 5 for the call and 6 to 37 as guard.
    std::vector<char> buffer(static_cast<size_t>(max_length) + 1 + 32, '#');
    *rc = ZELEx_ZELDataToString(&value, type, length, buffer.data(), max_length);
    // Any guard byte that is no longer '#' means the conversion wrote past max_length + 1 bytes.
    for (size_t i = static_cast<size_t>(max_length) + 1; i < buffer.size(); ++i) {
        EXPECT_EQ('#', buffer[i]) << "written past the maximum, type " << type;
    }
    // On a nonzero code the text is replaced by a marker holding the code. A failed render then
    // shows up as a mismatch against the expected text instead of as stale buffer contents.
    if (*rc != 0) return "<rc " + std::to_string(*rc) + ">";
    // strnlen is capped at max_length + 1, so a missing terminator yields the whole buffer rather
    // than a read into the guard bytes.
    return std::string(buffer.data(), strnlen(buffer.data(), static_cast<size_t>(max_length) + 1));
}

// Returns exactly value.length bytes from the data, embedded zeros included. This is how the
// padded binary case "abc" with length 8 can be compared byte for byte.
std::string Bytes(const ZELData &value) {
    return std::string(reinterpret_cast<const char *>(value.data), static_cast<size_t>(value.length));
}

// Returns the object's bytes in host byte order, so a parsed long or double can be compared with
// the raw data the store holds.
template <class T>
std::string RawOf(T v) {
    return std::string(reinterpret_cast<const char *>(&v), sizeof v);
}

// Text -> typed value -> text, for every type code.
TEST(Conversion, ParseAndRenderEveryType) {
    // Each case is parsed with its defined length, then checked against its raw bytes and its
    // rendering at a maximum of 255.
    struct Case {
        int32_t type;
        const char *text;
        int32_t defined_length;
        std::string raw;       // the value's bytes after parsing
        const char *rendered;  // rendered with maximum 255
    } cases[] = {
        {kStringT, "hello world", 30, "hello world", "hello world"},
        {kStringT, "", 30, "", ""},
        {kTextT, "some text", 5, "some text", "some text"},  // the defined length does not cut strings
        {kLongT, "-42", 4, RawOf<int32_t>(-42), "-42"},
        {kLongT, "12abc", 4, RawOf<int32_t>(12), "12"},
        {kLongT, "  +7", 4, RawOf<int32_t>(7), "7"},
        {kLongT, "abc", 4, RawOf<int32_t>(0), "0"},
        {kLongT, "99999999999", 4, RawOf<int32_t>(2147483647), "2147483647"},
        {kLongT, "-99999999999", 4, RawOf<int32_t>(-2147483647 - 1), "-2147483648"},
        {kFlagT, "1", 4, RawOf<int32_t>(1), "1"},
        {kFlagT, "-3x", 4, RawOf<int32_t>(-3), "-3"},
        {kDoubleT, "2.5", 8, RawOf<double>(2.5), "2.500000"},
        {kDoubleT, "-0.125e1", 8, RawOf<double>(-1.25), "-1.250000"},
        {kDoubleT, "no digits", 8, RawOf<double>(0.0), "0.000000"},
        {kUuidT, "0", 16, std::string(16, '\0'), "00000000-0000-0000-0000-000000000000"},
        {kUuidT, "0FE1C2B0-1234-4abc-8def-00112233AABB", 16,
         std::string("\x0f\xe1\xc2\xb0\x12\x34\x4a\xbc\x8d\xef\x00\x11\x22\x33\xaa\xbb", 16),
         "0fe1c2b0-1234-4abc-8def-00112233aabb"},
        {kCharT, "xyz", 1, "x", "x"},
        {kBinaryT, "abcdefghij", 10, "abcdefghij", "abcdefghij"},
        {kBinaryT, "abcdefghijKLMN", 10, "abcdefghij", "abcdefghij"},
        // A text shorter than the defined length: the rest is zero.
        {kBinaryT, "abc", 8, std::string("abc\0\0\0\0\0", 8), "abc"},
    };
    // Filling the value with 0x5a before parsing makes any type or length field left unset by the
    // parse show up as a mismatch.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " \"" + c.text + "\"");
        ZELData value;
        memset(&value, 0x5a, sizeof value);
        // ASSERT ends the test at the first failed parse, because the checks after it would read
        // an unset value.
        ASSERT_EQ(0, ZELEx_StringToZELData(c.text, &value, c.type, c.defined_length));
        EXPECT_EQ(c.type, value.type);
        EXPECT_EQ(c.raw, Bytes(value));
        int32_t rc = -1;
        // The rendering uses the length the parse stored, not the defined length. This is why
        // "some text" survives a defined length of 5.
        EXPECT_EQ(c.rendered, Render(value, c.type, value.length, 255, &rc));
        EXPECT_EQ(0, rc);
    }
}

// The expected codes are from the PrintError table: 67 is invalid length, 33 is invalid data type,
// 41 is data too long and 11 is an invalid pointer.
TEST(Conversion, ParseErrors) {
    struct Case {
        int32_t type;
        std::string text;
        int32_t defined_length;
        int32_t rc;
    } cases[] = {
        {kStringT, "x", 0, 67},
        {kUuidT, "0", 0, 67},
        {kLongT, "1", -1, 67},
        {2, "1", 4, 33},
        {3, "1", 4, 33},
        {4, "1", 4, 33},
        {5, "1", 4, 33},
        {6, "1", 4, 33},
        {7, "1", 4, 33},
        {8, "1", 4, 33},
        {13, "1", 4, 33},
        {15, "1", 4, 33},
        {17, "1", 4, 33},
        {-1, "1", 4, 33},
        {2, "1", 0, 67},  // the length is tested first
        {kUuidT, "not a uuid", 16, 33},
        {kUuidT, "0fe1c2b0-1234-4abc-8def-00112233aab", 16, 33},
        {kUuidT, "", 16, 33},
        {kUuidT, "00", 16, 33},
        // Beyond what a value holds.
        {kBinaryT, "abc", ZELRV_DATA_MAX + 1, 41},
        {kStringT, std::string(ZELRV_DATA_MAX + 1, 's'), 30, 41},
    };
    for (const auto &c : cases) {
        ZELData value;
        memset(&value, 0x5a, sizeof value);
        // Keeping a copy lets the memcmp below prove that a failing parse leaves the whole value
        // as it was.
        ZELData untouched = value;
        EXPECT_EQ(c.rc, ZELEx_StringToZELData(c.text.c_str(), &value, c.type, c.defined_length))
            << c.type << " \"" << c.text << "\" " << c.defined_length;
        EXPECT_EQ(0, memcmp(&value, &untouched, sizeof value)) << "value changed, type " << c.type;
    }
    // Null text and null value are both rejected with 11.
    ZELData value{};
    EXPECT_EQ(11, ZELEx_StringToZELData(nullptr, &value, kStringT, 4));
    EXPECT_EQ(11, ZELEx_StringToZELData("x", nullptr, kStringT, 4));
}

// Fills the value with exactly ZELRV_DATA_MAX bytes, then renders it with several length arguments
// at a maximum of 255.
TEST(Conversion, BinaryOfTheFullValueSize) {
    std::string text(ZELRV_DATA_MAX, 'b');
    ZELData value{};
    ASSERT_EQ(0, ZELEx_StringToZELData(text.c_str(), &value, kBinaryT, ZELRV_DATA_MAX));
    int32_t rc = -1;
    // Data longer than the maximum: terminated at the maximum.
    EXPECT_EQ(std::string(255, 'b'), Render(value, kBinaryT, ZELRV_DATA_MAX, 255, &rc));
    // A length argument of 300 is still cut at the maximum, so 255 'b's come back.
    EXPECT_EQ(std::string(255, 'b'), Render(value, kBinaryT, 300, 255, &rc));
    // Data shorter than the maximum: terminated after the data length.
    EXPECT_EQ(std::string(10, 'b'), Render(value, kBinaryT, 10, 255, &rc));
}

// The first `n` characters of printf's "%f" rendering of `v`.
std::string FixedCut(double v, size_t n) {
    // 400 bytes holds "%f" of ±1e300, which is 308 characters, plus a sign and the terminator.
    char text[400];
    snprintf(text, sizeof text, "%f", v);
    return std::string(text).substr(0, n);
}

// Each expected text is the first max_length characters of the full rendering. For example,
// "-123456" with a maximum of 3 gives "-12", and the guard check in Render covers each case.
TEST(Conversion, RenderingsStayWithinTheMaximum) {
    struct Case {
        int32_t type;
        const char *text;
        int32_t defined_length;
        int32_t max_length;
        std::string rendered;
    } cases[] = {
        {kStringT, "hello world", 30, 5, "hello"},
        {kTextT, "hello world", 30, 1, "h"},
        {kLongT, "-123456", 4, 3, "-12"},
        {kFlagT, "123456", 4, 1, "1"},
        {kDoubleT, "2.5", 8, 4, "2.50"},
        {kDoubleT, "1e300", 8, 255, FixedCut(1e300, 255)},  // "%f" of 1e300 has 308 characters
        {kDoubleT, "-1e300", 8, 255, FixedCut(-1e300, 255)},
        {kUuidT, "0", 16, 8, "00000000"},
        {kUuidT, "0", 16, 36, "00000000-0000-0000-0000-000000000000"},
        {kCharT, "q", 1, 1, "q"},
        {kBinaryT, "abcdef", 6, 4, "abcd"},
    };
    for (const auto &c : cases) {
        ZELData value{};
        ASSERT_EQ(0, ZELEx_StringToZELData(c.text, &value, c.type, c.defined_length));
        int32_t rc = -1;
        std::string text = Render(value, c.type, value.length, c.max_length, &rc);
        EXPECT_EQ(0, rc) << c.type;
        EXPECT_EQ(c.rendered, text) << c.type << " max " << c.max_length;
    }
}

// A maximum of 0 or below gives 26 ("Buffer too small") even for the invalid type 13, so the
// maximum is checked before the type. A valid maximum with a bad type gives 33.
TEST(Conversion, RenderErrors) {
    ZELData number{};
    ASSERT_EQ(0, ZELEx_StringToZELData("5", &number, kLongT, 4));
    // Because the buffer starts as "untouched", the STREQ below can show that no error path writes
    // into it.
    char buffer[16] = "untouched";
    struct Case {
        int32_t type;
        int32_t max_length;
        int32_t rc;
    } cases[] = {
        {kLongT, 0, 26}, {13, 0, 26}, {kLongT, -1, 26},  // maximum first, type not looked at
        {2, 8, 33},      {8, 8, 33},  {13, 8, 33},      {15, 8, 33}, {17, 8, 33}, {-5, 8, 33},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.rc, ZELEx_ZELDataToString(&number, c.type, 4, buffer, c.max_length)) << c.type;
        EXPECT_STREQ("untouched", buffer) << c.type;
    }
    // A null value or a null buffer gives 11, the invalid-pointer code.
    EXPECT_EQ(11, ZELEx_ZELDataToString(nullptr, kLongT, 4, buffer, 8));
    EXPECT_EQ(11, ZELEx_ZELDataToString(&number, kLongT, 4, nullptr, 8));
}

// A value read with the reader of another type gives the store's code.
TEST(Conversion, TypeMismatchIsTheStoresCode) {
    // A 4-byte long value is rendered through each other type's reader. Only a nonzero code is
    // required, not any particular one.
    ZELData number{};
    ASSERT_EQ(0, ZELEx_StringToZELData("5", &number, kLongT, 4));
    for (int32_t type : {kStringT, kTextT, kDoubleT, kUuidT, kCharT, kBinaryT}) {
        int32_t rc = 0;
        Render(number, type, 4, 64, &rc);
        EXPECT_NE(0, rc) << type;
    }
}

}  // namespace
