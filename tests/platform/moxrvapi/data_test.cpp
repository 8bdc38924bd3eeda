// Values: ZELRV_Data_Set and the ZELRV_Data_To* readers.
#include <cstring>

#include "platform/moxrvapi/fixture.h"

namespace moxrv_test {
namespace {

TEST(Data, SetAndReadEveryType) {
    ZELData v;
    // Filled with 0x5a so that bytes Set fails to clear past `length` would show: Set takes only 5
    // bytes of "hello world".
    std::memset(&v, 0x5a, sizeof v);
    ASSERT_EQ(0, ZELRV_Data_Set(&v, ZELRV_TYPE_STRING, 5, "hello world"));
    EXPECT_EQ(5, v.length);
    EXPECT_EQ(0, v.data[5]);  // the rest is cleared
    char text[16];
    // Limit 15 gives all five characters, ToText with 3 cuts to "hel", and limit 0 gives the empty
    // string.
    ASSERT_EQ(0, ZELRV_Data_ToString(&v, 15, text));
    EXPECT_STREQ("hello", text);
    ASSERT_EQ(0, ZELRV_Data_ToText(&v, 3, text));
    EXPECT_STREQ("hel", text);
    ASSERT_EQ(0, ZELRV_Data_ToString(&v, 0, text));
    EXPECT_STREQ("", text);

    int32_t n = -42, out = 0;
    ASSERT_EQ(0, ZELRV_Data_Set(&v, ZELRV_TYPE_LONG, 4, &n));
    ASSERT_EQ(0, ZELRV_Data_ToLong(&v, &out));
    EXPECT_EQ(-42, out);
    // A flag keeps any int32; -42 comes back unchanged, not reduced to 0 or 1.
    ASSERT_EQ(0, ZELRV_Data_Set(&v, ZELRV_TYPE_FLAG, 4, &n));
    ASSERT_EQ(0, ZELRV_Data_ToFlag(&v, &out));
    EXPECT_EQ(-42, out);

    double d = 2.5, dout = 0;
    ASSERT_EQ(0, ZELRV_Data_Set(&v, ZELRV_TYPE_DOUBLE, 8, &d));
    ASSERT_EQ(0, ZELRV_Data_ToDouble(&v, &dout));
    EXPECT_EQ(2.5, dout);

    unsigned char uuid[16], back[16];
    // i*11 gives 0 to 165, all distinct, so a swapped or shifted byte would show.
    for (int i = 0; i < 16; ++i) uuid[i] = static_cast<unsigned char>(i * 11);
    ASSERT_EQ(0, ZELRV_Data_Set(&v, ZELRV_TYPE_UUID, 16, uuid));
    ASSERT_EQ(0, ZELRV_Data_ToUuid(&v, back));
    EXPECT_EQ(0, std::memcmp(uuid, back, 16));
    EXPECT_EQ(0, std::memcmp(uuid, &v, 16));  // raw bytes first

    ASSERT_EQ(0, ZELRV_Data_Set(&v, ZELRV_TYPE_CHAR, 1, "q"));
    char c = 0;
    ASSERT_EQ(0, ZELRV_Data_ToChar(&v, &c));
    EXPECT_EQ('q', c);

    // The zero bytes check that ToBinary copies by length and does not stop at a zero.
    unsigned char bytes[4] = {1, 0, 2, 0}, got[8] = {};
    ASSERT_EQ(0, ZELRV_Data_Set(&v, ZELRV_TYPE_BINARY, 4, bytes));
    ASSERT_EQ(0, ZELRV_Data_ToBinary(&v, 8, got));
    EXPECT_EQ(0, std::memcmp(bytes, got, 4));
    EXPECT_EQ(0, got[4]);  // only `length` bytes copied
}

TEST(Data, RefusalsAndMismatches) {
    ZELData v{};
    int32_t n = 0;
    double d = 0;
    char text[8];
    // Type 13 is refused; LONG takes only length 4 and UUID only 16; a negative length is refused;
    // a null value or null source gives INVALID_POINTER.
    EXPECT_EQ(ZELRV_RC_DATATYPE_INVALID, ZELRV_Data_Set(&v, 13, 1, "x"));
    EXPECT_EQ(ZELRV_RC_INVALID_LENGTH, ZELRV_Data_Set(&v, ZELRV_TYPE_LONG, 8, &d));
    EXPECT_EQ(ZELRV_RC_INVALID_LENGTH, ZELRV_Data_Set(&v, ZELRV_TYPE_UUID, 15, "0123456789abcdef"));
    EXPECT_EQ(ZELRV_RC_INVALID_LENGTH, ZELRV_Data_Set(&v, ZELRV_TYPE_STRING, -1, "x"));
    // ZELRV_DATA_MAX characters are accepted and one more gives TOO_LONG; both calls read from the
    // same buffer.
    std::string big(ZELRV_DATA_MAX + 1, 'x');
    EXPECT_EQ(ZELRV_RC_TOO_LONG, ZELRV_Data_Set(&v, ZELRV_TYPE_STRING, ZELRV_DATA_MAX + 1, big.c_str()));
    EXPECT_EQ(0, ZELRV_Data_Set(&v, ZELRV_TYPE_STRING, ZELRV_DATA_MAX, big.c_str()));
    EXPECT_EQ(ZELRV_RC_INVALID_POINTER, ZELRV_Data_Set(nullptr, ZELRV_TYPE_STRING, 1, "x"));
    EXPECT_EQ(ZELRV_RC_INVALID_POINTER, ZELRV_Data_Set(&v, ZELRV_TYPE_STRING, 1, nullptr));

    ASSERT_EQ(0, ZELRV_Data_Set(&v, ZELRV_TYPE_STRING, 1, "x"));
    // Readers check the stored type and never convert: a string refuses the numeric and binary
    // readers, and a long refuses ToString.
    EXPECT_EQ(ZELRV_RC_DATATYPE_MISMATCH, ZELRV_Data_ToLong(&v, &n));
    EXPECT_EQ(ZELRV_RC_DATATYPE_MISMATCH, ZELRV_Data_ToDouble(&v, &d));
    EXPECT_EQ(ZELRV_RC_DATATYPE_MISMATCH, ZELRV_Data_ToBinary(&v, 1, text));
    ASSERT_EQ(0, ZELRV_Data_Set(&v, ZELRV_TYPE_LONG, 4, &n));
    EXPECT_EQ(ZELRV_RC_DATATYPE_MISMATCH, ZELRV_Data_ToString(&v, 7, text));
    EXPECT_EQ(ZELRV_RC_INVALID_POINTER, ZELRV_Data_ToLong(nullptr, &n));
}

// ToBinary with limit 100000 writes at most ZELRV_DATA_MAX bytes, so out[ZELRV_DATA_MAX] keeps
// 0xee; a full area of 'a' with no terminator gives exactly ZELRV_DATA_MAX characters plus a NUL;
// length -5 reads as empty.
TEST(Data, ReadersNeverPassTheDataArea) {
    // A length field beyond the area (a damaged or foreign value) is capped.
    ZELData v{};
    v.type = ZELRV_TYPE_BINARY;
    v.length = 100000;
    std::vector<unsigned char> out(ZELRV_DATA_MAX + 16, 0xee);
    ASSERT_EQ(0, ZELRV_Data_ToBinary(&v, 100000, out.data()));
    EXPECT_EQ(0xee, out[ZELRV_DATA_MAX]);
    v.type = ZELRV_TYPE_STRING;
    std::memset(v.data, 'a', sizeof v.data);
    std::vector<char> text(ZELRV_DATA_MAX + 16, 'z');
    ASSERT_EQ(0, ZELRV_Data_ToString(&v, 100000, text.data()));
    EXPECT_EQ(static_cast<size_t>(ZELRV_DATA_MAX), std::strlen(text.data()));
    v.length = -5;
    ASSERT_EQ(0, ZELRV_Data_ToString(&v, 10, text.data()));
    EXPECT_STREQ("", text.data());
}

// Codes without a text of their own get the generic message, including 68 just above the known 67,
// and -1 and 999.
TEST(Data, ReturnCodeTexts) {
    EXPECT_STREQ("Operation successful", ZELRV_ReturnCode_Text(0));
    EXPECT_STREQ("Low level database error", ZELRV_ReturnCode_Text(29));
    EXPECT_STREQ("Invalid length", ZELRV_ReturnCode_Text(67));
    EXPECT_STREQ("Out of repository context block. Too many repository connections", ZELRV_ReturnCode_Text(27));
    for (int32_t code : {1, 2, 68, -1, 999})
        EXPECT_STREQ("No error message available for this return code", ZELRV_ReturnCode_Text(code));
}

}  // namespace
}  // namespace moxrv_test
