// Listing the objects of a class that match property values.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "repository/objects/objects_fixture.h"

namespace {

using objects_test::Uuid;

// Formats the sixteen bytes as lowercase hex with dashes after bytes 3, 5, 7 and 9 (groups of
// 8-4-4-4-12 digits), which is the text form the u_uuid criteria take.
std::string UuidText(const ZELEx_UUID &u) {
    std::string text;
    for (int i = 0; i < 16; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", u.bytes[i]);
        text += hex;
        if (i == 3 || i == 5 || i == 7 || i == 9) text += '-';
    }
    return text;
}

// A criteria list built from name/value pairs (null for none).
struct Criteria {
    explicit Criteria(const std::vector<std::pair<std::string, std::string>> &pairs) {
        // With no pairs, list stays null, and ZELEx_EnumObjects sees no criteria.
        if (pairs.empty()) return;
        list = ZELEx_AllocPropertyStruct(static_cast<int32_t>(pairs.size()));
        PropertyStruct *node = list;
        for (const auto &[name, value] : pairs) {
            // Copies at most one byte less than the field, so an overlong name or value is cut
            // short.
            std::strncpy(node->name, name.c_str(), sizeof node->name - 1);
            std::strncpy(node->value, value.c_str(), sizeof node->value - 1);
            node = node->next;
        }
    }
    // The destructor frees the list even when a test has overwritten its fields.
    ~Criteria() { ZELEx_FreePropertyStruct(list); }
    PropertyStruct *list = nullptr;
};

class EnumObjects : public objects_test::ObjectsTest {
protected:
    // Three Devices and one Other are created, then typed values are written raw, so the matching
    // rows test only how the criteria text is converted. Object c gets nothing here, so it keeps
    // the class defaults and has no s_text or u_uuid value.
    void SetUp() override {
        ObjectsTest::SetUp();
        Create("Device", "a", 1, {{"s_text", "x"}, {"t_text", "tt"}, {"c_char", "q"}});
        Create("Device", "b", 2, {{"s_text", "y"}});
        Create("Device", "c", 3);
        Create("Other", "o", 4);
        const int32_t five = 5, one = 1, zero = 0;
        const double two_and_a_half = 2.5;
        const ZELEx_UUID nine = Uuid(9), nil{};
        // The value is 'a', 'b' and six zero bytes, the same bytes the text "ab" gives once padded
        // to the declared 8.
        const unsigned char ab[8] = {'a', 'b'};
        SetRaw("Device", 1, "l_long", ZELRV_TYPE_LONG, 4, &five);
        SetRaw("Device", 2, "l_long", ZELRV_TYPE_LONG, 4, &five);
        SetRaw("Device", 1, "d_double", ZELRV_TYPE_DOUBLE, 8, &two_and_a_half);
        SetRaw("Device", 1, "u_uuid", ZELRV_TYPE_UUID, 16, nine.bytes);
        // Object b gets the nil UUID, which the criterion text "0" selects.
        SetRaw("Device", 2, "u_uuid", ZELRV_TYPE_UUID, 16, nil.bytes);
        SetRaw("Device", 1, "f_flag", ZELRV_TYPE_FLAG, 4, &one);
        SetRaw("Device", 2, "f_flag", ZELRV_TYPE_FLAG, 4, &zero);
        SetRaw("Device", 1, "b_bin", ZELRV_TYPE_BINARY, 8, ab);
    }
};

TEST_F(EnumObjects, EachCriteriaType) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> criteria;
        const char *names;
    } cases[] = {
        {{}, "a,b,c"},
        {{{"s_text", "x"}}, "a"},
        {{{"t_text", "tt"}}, "a"},
        {{{"l_long", "5"}}, "a,b"},
        {{{"l_long", "7"}}, "c"},  // the default
        {{{"l_long", "5abc"}}, "a,b"},
        {{{"d_double", "2.5"}}, "a"},
        {{{"u_uuid", UuidText(Uuid(9))}}, "a"},
        {{{"u_uuid", "0"}}, "b"},  // the nil UUID
        {{{"f_flag", "7"}}, "a"},  // any non-zero text is 1
        {{{"f_flag", "0"}}, "b"},
        {{{"c_char", "q"}}, "a"},
        {{{"b_bin", "ab"}}, "a"},  // zero-padded to the declared 8 bytes
        {{{"s_text", ""}}, "c"},   // no value
        {{{"u_uuid", ""}}, "c"},
        {{{"l_long", "5"}, {"s_text", "y"}}, "b"},
        {{{"s_text", "nothing"}}, ""},
        {{{"name", "b"}}, "b"},
    };
    for (const Case &c : cases) {
        std::string label;
        for (const auto &[n, v] : c.criteria) label += n + "=" + v + " ";
        SCOPED_TRACE(label);
        Criteria criteria(c.criteria);
        char buffer[64];
        // The '#' fill makes STREQ fail unless the call wrote a terminated list over it.
        std::memset(buffer, '#', sizeof buffer);
        int32_t count = -1;
        EXPECT_EQ(0, ZELEx_EnumObjects(repository(), "Device", criteria.list, &count, buffer, 1));
        EXPECT_STREQ(c.names, buffer);
        const std::string names = c.names;
        // The expected count is the commas plus one, or 0 for an empty list; for example, "a,b"
        // gives 2.
        const int32_t expected =
            names.empty() ? 0 : 1 + static_cast<int32_t>(std::count(names.begin(), names.end(), ','));
        EXPECT_EQ(expected, count);
    }
}

TEST_F(EnumObjects, Failures) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> criteria;
        const char *cls;
        int32_t rc;
    } cases[] = {
        {{{"u_uuid", "not-a-uuid"}}, "Device", ZELEX_RC_DATATYPE_INVALID},
        {{{"u_uuid", UuidText(Uuid(9)) + "0"}}, "Device", ZELEX_RC_DATATYPE_INVALID},
        {{{"s_text", "x"}, {"undefined", "1"}}, "Device", ZELEX_RC_NO_MATCH},  // from ZELEx_GetILPDataType
        {{}, "Nowhere", ZELEX_RC_INVALID_CLASS},
        {{{"s_text", "x"}}, "Nowhere", ZELEX_RC_INVALID_CLASS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rc);
        Criteria criteria(c.criteria);
        // On failure, the buffer must stay as it was and the count must be set to 0.
        char buffer[16] = "untouched";
        int32_t count = -1;
        EXPECT_EQ(c.rc, ZELEx_EnumObjects(repository(), c.cls, criteria.list, &count, buffer, 1));
        EXPECT_EQ(0, count);
        EXPECT_STREQ("untouched", buffer);
    }
}

TEST_F(EnumObjects, NullBufferOnlyCounts) {
    int32_t count = -1;
    EXPECT_EQ(0, ZELEx_EnumObjects(repository(), "Device", nullptr, &count, nullptr, 1));
    // Only the three Devices are counted; the Other object is not.
    EXPECT_EQ(3, count);
}

TEST_F(EnumObjects, ClassNamesWhenTheNamesFlagIsZero) {
    Criteria criteria({{std::string("l_long"), std::string("5")}});
    char buffer[64];
    int32_t count = -1;
    // With the flag at 0, each match contributes its class name, so the two matches on l_long=5
    // give "Device,Device".
    EXPECT_EQ(0, ZELEx_EnumObjects(repository(), "Device", criteria.list, &count, buffer, 0));
    EXPECT_STREQ("Device,Device", buffer);
    EXPECT_EQ(2, count);
}

TEST_F(EnumObjects, UnterminatedCriteriaFieldsAreReadWithinTheNode) {
    Criteria criteria({{std::string("s_text"), std::string()}});
    // Fills the whole value field with 'x' and leaves no terminator.
    std::memset(criteria.list->value, 'x', sizeof criteria.list->value);  // no terminator
    char buffer[64];
    int32_t count = -1;
    // 256 x's: longer than s_text can hold, so nothing matches; nothing past
    // the node is read (AddressSanitizer would tell).
    const int32_t rc = ZELEx_EnumObjects(repository(), "Device", criteria.list, &count, buffer, 1);
    // Either return code is accepted; what the test holds to is that nothing matches.
    EXPECT_TRUE(rc == 0 || rc == 41) << rc;
    EXPECT_EQ(0, count);
}

}  // namespace
