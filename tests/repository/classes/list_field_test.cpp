// ExtractListField is internal to libzelex (hidden there), so its source is
// compiled into this test.
#include "../../../repository/classes/list_field.cpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FieldCase {
    const char *list;
    int n;
    char separator;
    const char *field;
    int result;
};

const FieldCase kCases[] = {
    {"X,Y,Z", 2, ',', "Y", 0}, {"X,Y,Z", 1, ',', "X", 0}, {"X,Y,Z", 3, ',', "Z", 0},
    {"X,Y,Z", 4, ',', "", 1},                                                       // past the last field
    {"X,Y,Z", 0, ',', "", 1},                                                       // no field 0
    {"X", 1, ',', "X", 1},                                                          // no separator: the whole list
    {"X", 3, ',', "X", 1},     {"", 1, ',', "", 1},       {"A,,C", 2, ',', "", 0},  // an empty field is still a field
    {"A,B,", 3, ',', "", 0},   {"a;b", 2, ';', "b", 0},   {nullptr, 1, ',', "", 1},
};

TEST(ExtractListField, TableOfCases) {
    for (const FieldCase &c : kCases) {
        SCOPED_TRACE(std::string(c.list != nullptr ? c.list : "(null)") + " n=" + std::to_string(c.n));
        char field[zelex::kListFieldSize];
        std::memset(field, '#', sizeof field);
        EXPECT_EQ(zelex::ExtractListField(c.list, c.n, c.separator, field), c.result);
        EXPECT_STREQ(field, c.field);
    }
}

TEST(ExtractListField, LongFieldIsCutToTheBuffer) {
    const std::string long_field(400, 'q');
    const std::string lists[] = {"a," + long_field + ",b", long_field};
    const int fields[] = {2, 1};
    for (int i = 0; i < 2; ++i) {
        char field[zelex::kListFieldSize + 8];
        std::memset(field, '#', sizeof field);
        zelex::ExtractListField(lists[i].c_str(), fields[i], ',', field);
        EXPECT_EQ(std::string(field), long_field.substr(0, zelex::kListFieldSize - 1));
        EXPECT_EQ(field[zelex::kListFieldSize], '#');  // nothing written past the 256 bytes
    }
}

TEST(ExtractListField, NullFieldWritesNothing) { EXPECT_EQ(zelex::ExtractListField("X,Y", 1, ',', nullptr), 1); }

}  // namespace
