// Object creation: every row of the conversion of a caller's texts, nothing
// created when any node fails, and the retry with the same list.
#include <cstring>
#include <string>
#include <vector>

#include "repository/objects/objects_fixture.h"

namespace {

// Adds the class Big to the shared schema, builds property lists that the fixture frees at
// teardown, and reads stored values back byte for byte.
class Creation : public objects_test::ObjectsTest {
protected:
    // Big declares a binary property of 280 bytes, which is longer than the value field a node
    // carries, so a test can check that the rest is filled with zeros and not read from memory
    // past the field.
    std::string Schema() const override {
        return std::string(objects_test::kSchema) + "class Big : ManagedObject\n    ilp big binary(280)\nend\n";
    }

    // A property list of (name, value) nodes; empty: NULL.
    PropertyStruct *List(const std::vector<std::pair<std::string, std::string>> &nodes) {
        // An empty input gives the null list that ZELEx_CreateObject accepts for "no properties";
        // nothing is recorded, so TearDown has nothing to free for it.
        if (nodes.empty()) return nullptr;
        // The loop follows next through this chain, so it relies on the allocation linking exactly
        // nodes.size() nodes.
        PropertyStruct *list = ZELEx_AllocPropertyStruct(static_cast<int32_t>(nodes.size()));
        PropertyStruct *node = list;
        for (const auto &[name, value] : nodes) {
            // strcpy has no bound, so every name and value passed in must fit its field; the tests
            // that need full or unterminated fields overwrite them after List returns.
            std::strcpy(node->name, name.c_str());
            std::strcpy(node->value, value.c_str());
            node = node->next;
        }
        // Recorded so that TearDown frees each list once, after the calls under test have used it;
        // the tests themselves never free a list.
        lists_.push_back(list);
        return list;
    }
    void TearDown() override {
        for (PropertyStruct *list : lists_) ZELEx_FreePropertyStruct(list);
        ObjectsTest::TearDown();
    }

    // The raw value of `prop` of the object `name`: its bytes, or nullopt-like
    // "has_value" false.
    struct Raw {
        // Stays false when the object holds no value for the property, and bytes then stays empty.
        bool has_value = false;
        int32_t type = -1;
        std::string bytes;
    };
    // Selects the objects of cls whose name equals name, asking only for prop. Exactly one match
    // must come back; otherwise a failure is recorded and an empty Raw is returned.
    Raw ReadRaw(const char *cls, const char *name, const char *prop) {
        Raw raw;
        ZELRV_ObjectCriteria *criteria = nullptr;
        ZELRV_ObjectList *list = nullptr;
        EXPECT_EQ(0, ZELRV_ObjectCriteria_Allocate(&criteria, 1));
        // The length passed is strlen(name), without the terminator.
        EXPECT_EQ(0, ZELRV_ObjectCriteria_Add(criteria, "name", ZELRV_TYPE_STRING, static_cast<int32_t>(strlen(name)),
                                              name, 0, 1));
        int32_t count = 0;
        EXPECT_EQ(0, ZELRV_ObjectList_Select(repository(), cls, criteria, prop, 0, &list, &count, 0, nullptr));
        ZELRV_Object *object = nullptr;
        // A missing name (count 0) and a duplicate name (count 2 or more) both fall to the failure
        // branch.
        if (count == 1 && ZELRV_Object_GetNext(list, &object, nullptr) == 0) {
            int32_t length = 0;
            const ZELData *value = nullptr;
            unsigned char has_value = 0;
            EXPECT_EQ(0, ZELRV_ObjectProperty_GetByName(object, prop, &raw.type, &length, &value, &has_value));
            raw.has_value = has_value != 0;
            // The copy takes length bytes, not up to a terminator, so embedded and trailing zeros
            // of binary values survive for the comparisons.
            if (raw.has_value) raw.bytes.assign(reinterpret_cast<const char *>(value->data), length);
        } else {
            ADD_FAILURE() << count << " objects named " << name;
        }
        // Both are freed on every path, including the failure branch.
        ZELRV_ObjectList_Free(&list);
        ZELRV_ObjectCriteria_Free(&criteria);
        return raw;
    }

    int32_t Count(const char *cls) {
        // Starts at -1, so a call that never sets the count cannot pass for a count of zero.
        int32_t count = -1;
        // A null criteria list and a null buffer only count the objects of the class.
        EXPECT_EQ(0, ZELEx_EnumObjects(repository(), cls, nullptr, &count, nullptr, 1));
        return count;
    }

private:
    std::vector<PropertyStruct *> lists_;
};

// Builds the host's in-memory bytes of the number; for example, Int32Bytes(-42) is the four bytes
// of -42 in host byte order, which is what ReadRaw returns for a long.
std::string Int32Bytes(int32_t v) { return std::string(reinterpret_cast<const char *>(&v), sizeof v); }
std::string DoubleBytes(double v) { return std::string(reinterpret_cast<const char *>(&v), sizeof v); }

TEST_F(Creation, EveryRowOfTheConversion) {
    // Expected bytes for the u_uuid row: the sixteen bytes the hex text spells, in the same order.
    const std::string uuid_bytes("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10", 16);
    struct Case {
        const char *property, *text;
        bool has_value;
        std::string stored;
    } cases[] = {
        {"s_text", "hello world", true, "hello world"},
        {"t_text", "a longer text", true, "a longer text"},
        {"c_char", "x", true, "x"},
        {"l_long", "  -42 apples", true, Int32Bytes(-42)},
        {"l_long", "apples", true, Int32Bytes(0)},
        {"d_double", "2.5e1", true, DoubleBytes(25.0)},
        {"u_uuid", "01020304-0506-0708-090a-0b0c0d0e0f10", true, uuid_bytes},
        {"u_uuid", "0", true, std::string(16, '\0')},
        {"f_flag", "7", true, Int32Bytes(1)},
        {"f_flag", "-3", true, Int32Bytes(1)},
        {"f_flag", "no digits", true, Int32Bytes(0)},
        {"b_bin", "abc", true, std::string("abc\0\0\0\0\0", 8)},
        {"b_bin", "", true, std::string(8, '\0')},  // binary: empty is zeros, not "no value"
        // An empty text is no value, whatever the type.
        {"s_text", "", false, ""},
        {"l_long", "", false, ""},
        {"u_uuid", "", false, ""},
        {"f_flag", "", false, ""},
        {"d_double", "", false, ""},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Each row gets a fresh object, object-0, object-1 and so on, so no row reads a value that
        // another row wrote.
        const std::string name = "object-" + std::to_string(n++);
        SCOPED_TRACE(std::string(c.property) + " <" + c.text + ">");
        // ASSERT stops the loop at the first failed creation, because the reads that follow would
        // only add noise.
        ASSERT_EQ(0, ZELEx_CreateObject(repository(), "Device", name.c_str(), List({{c.property, c.text}})));
        const Raw raw = ReadRaw("Device", name.c_str(), c.property);
        EXPECT_EQ(c.has_value, raw.has_value);
        EXPECT_EQ(c.stored, raw.bytes);
    }
    // Every object has a UUID of its own.
    ZELEx_UUID a{}, b{};
    ASSERT_EQ(0, ZELEx_GetUuidByClassAndName(repository(), "Device", "object-0", &a));
    ASSERT_EQ(0, ZELEx_GetUuidByClassAndName(repository(), "Device", "object-1", &b));
    // object-0 and object-1 were created with no UUID in their lists, so differing UUIDs show that
    // one is made for each object.
    EXPECT_NE(0, std::memcmp(a.bytes, b.bytes, 16));
}

TEST_F(Creation, NullListMakesJustNameAndUuid) {
    ASSERT_EQ(0, ZELEx_CreateObject(repository(), "Device", "bare", nullptr));
    EXPECT_EQ(1, ZELEx_IfObjectExist(repository(), "bare", "Device"));
    // With no list, l_long keeps the class default, and s_text has no value at all.
    EXPECT_EQ(Int32Bytes(7), ReadRaw("Device", "bare", "l_long").bytes);  // the class's default
    EXPECT_FALSE(ReadRaw("Device", "bare", "s_text").has_value);
}

TEST_F(Creation, BinaryValuesComeFromTheWholeFieldButNeverBeyondIt) {
    // The bytes after the text's terminator are part of the value field.
    PropertyStruct *list = List({{"b_bin", "ab"}, {"s_text", "next node"}});
    // Writes bytes past the terminator of "ab". The stored value is "ab\0cd" padded with zeros to
    // 8 bytes, so the conversion takes the field up to the declared length, not up to the
    // terminator.
    std::memcpy(list->value, "ab\0cd", 5);
    ASSERT_EQ(0, ZELEx_CreateObject(repository(), "Device", "field", list));
    EXPECT_EQ(std::string("ab\0cd\0\0\0", 8), ReadRaw("Device", "field", "b_bin").bytes);

    // A declared length of 280 takes the 256 bytes of the field (here not
    // even terminated) and zeros: not the link to the next node that follows
    // the field in memory.
    PropertyStruct *big = List({{"big", ""}, {"label", "next node"}});
    // The value field is filled with 'v' with no terminator; the expected 280 bytes are 256 'v'
    // followed by 24 zeros.
    std::memset(big->value, 'v', sizeof big->value);
    ASSERT_EQ(0, ZELEx_CreateObject(repository(), "Big", "wide", big));
    EXPECT_EQ(std::string(256, 'v') + std::string(24, '\0'), ReadRaw("Big", "wide", "big").bytes);
    // The second node still reads back intact, so the walk reached it and the first node's value
    // took nothing from it.
    EXPECT_EQ("next node", ReadRaw("Big", "wide", "label").bytes);
}

TEST_F(Creation, NothingIsCreatedWhenAnyNodeFails) {
    struct Case {
        const char *label;
        std::vector<std::pair<std::string, std::string>> nodes;
        int32_t rc;
    } cases[] = {
        {"property the class lacks", {{"s_text", "ok"}, {"undefined", "x"}}, ZELRV_RC_NO_MATCH},
        {"bad uuid text", {{"s_text", "ok"}, {"u_uuid", "not-a-uuid"}}, ZELEX_RC_DATATYPE_INVALID},
        {"text too long for its property", {{"s_text", std::string(41, 's')}}, ZELRV_RC_TOO_LONG},
        {"two characters for a char", {{"c_char", "xy"}}, ZELRV_RC_TOO_LONG},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case has one node that fails, and the object "never" must not exist afterwards,
        // even when an earlier node in the list converted without error.
        EXPECT_EQ(c.rc, ZELEx_CreateObject(repository(), "Device", "never", List(c.nodes)));
        EXPECT_EQ(0, ZELEx_IfObjectExist(repository(), "never", "Device"));
    }
    EXPECT_EQ(ZELRV_RC_INVALID_CLASS, ZELEx_CreateObject(repository(), "Nowhere", "never", List({{"a", "b"}})));
    EXPECT_EQ(ZELRV_RC_INVALID_CLASS, ZELEx_CreateObject(repository(), "Nowhere", "never", nullptr));

    // A failing add stops the walk: nothing is created and the list is released.
    ZELRV_Test_ClearFaults();
    ZELRV_Test_InjectFault("ZELRV_PropertyList_Add", 1, ZELRV_RC_INVALID_VALUE);
    EXPECT_EQ(ZELRV_RC_INVALID_VALUE,
              ZELEx_CreateObject(repository(), "Device", "never", List({{"s_text", "a"}, {"l_long", "1"}})));
    // A single Add and no Create show that the walk stopped at the first node and never reached
    // the store.
    EXPECT_EQ(1, ZELRV_Test_CallCount("ZELRV_PropertyList_Add"));
    EXPECT_EQ(0, ZELRV_Test_CallCount("ZELRV_Object_Create"));
    EXPECT_EQ(0, Count("Device"));
}

TEST_F(Creation, RetriesWithTheSameList) {
    ZELRV_Test_ClearFaults();
    // The first three creates fail; the fourth attempt succeeds.
    ZELRV_Test_InjectFault("ZELRV_Object_Create", 3, ZELRV_RC_DATABASE);
    EXPECT_EQ(0, ZELEx_CreateObject(repository(), "Device", "patient", List({{"l_long", "5"}})));
    EXPECT_EQ(4, ZELRV_Test_CallCount("ZELRV_Object_Create"));
    // One allocate and three adds across four attempts: the list is built once and passed again on
    // each retry.
    EXPECT_EQ(1, ZELRV_Test_CallCount("ZELRV_PropertyList_Allocate"));
    EXPECT_EQ(3, ZELRV_Test_CallCount("ZELRV_PropertyList_Add"));  // the node, name, uuid: once
    EXPECT_EQ(1, Count("Device"));

    // Five failing creates outlast the retries, so the store's error is returned and no second
    // object appears.
    ZELRV_Test_InjectFault("ZELRV_Object_Create", 5, ZELRV_RC_DATABASE);
    EXPECT_EQ(ZELRV_RC_DATABASE, ZELEx_CreateObject(repository(), "Device", "impatient", nullptr));
    EXPECT_EQ(1, Count("Device"));
}

TEST_F(Creation, TypeLookupsSelectTheClassOnce) {
    ZELRV_Test_ClearFaults();
    ASSERT_EQ(0, ZELEx_CreateObject(repository(), "Device", "many",
                                    List({{"s_text", "a"},
                                          {"t_text", "b"},
                                          {"l_long", "1"},
                                          {"d_double", "2"},
                                          {"f_flag", "1"},
                                          {"c_char", "c"}})));
    // Six properties of six types cost one select of the class's property definitions, not one per
    // node.
    EXPECT_EQ(1, ZELRV_Test_CallCount("ZELRV_InstancePropertyDefList_Select"));
}

}  // namespace
