// Object criteria: equality per entry, every entry must hold, no-value
// matches "has no value".  One table of cases over one set of objects.
#include "platform/moxrvapi/fixture.h"

namespace moxrv_test {
namespace {

// One entry handed to ZELRV_ObjectCriteria_Add in field order; the tables write the type as a bare
// number and, with no_value set, always give length 0 and a null value.
struct Criterion {
    const char *name;
    int32_t type;
    int32_t length;
    const void *value;  // null with no_value
    int32_t no_value;
};

// One row of a table: `what` is printed on failure, every entry of `criteria` must hold at once,
// and `expected` is compared as a whole vector, so count and order both matter; the refusal table
// leaves it empty and never reads it.
struct CriteriaCase {
    const char *what;
    std::vector<Criterion> criteria;
    std::vector<std::string> expected;  // names, in creation order
};

// The objects and the criteria point at these same constants, so a matching criterion compares the
// very bytes that were stored; static storage keeps the pointers in the case tables valid.
const int32_t kPorts24 = 24, kPorts48 = 48, kFlagOn = 1, kFlagOff = 0;
const double kLoadHalf = 0.5;
// kSecret has eight bytes, matching the length 8 that both Make and the criteria give for
// "secret".
const unsigned char kOwnerA[16] = {0xaa, 1}, kOwnerNil[16] = {}, kSecret[8] = {1, 2, 3, 4, 0, 0, 0, 9};

// Makes three Device objects before each test, and both tests run their criteria against that
// fixed set.
class CriteriaTest : public RepositoryTest {
protected:
    void SetUp() override {
        // Runs first because Make needs repo_.
        RepositoryTest::SetUp();
        // name, ports, load, owner, managed, grade, secret, notes
        Make("alpha", &kPorts24, &kLoadHalf, kOwnerA, &kFlagOn, "A", kSecret, "first");
        // Beta has no load, secret or notes; its owner pointer is non-null, so the owner is stored
        // as a value, not left without one.
        Make("beta", &kPorts48, nullptr, kOwnerNil, &kFlagOff, "B", nullptr, nullptr);
        // Gamma has no owner, grade or secret, and its notes are the empty text, stored with
        // length 0 but as a value, which separates it from beta's missing notes.
        Make("gamma", &kPorts48, &kLoadHalf, nullptr, &kFlagOn, nullptr, nullptr, "");
    }

    // A null pointer becomes a no-value entry through the last argument of each Add; ports and
    // managed are non-null in all three calls, so "no value" on port_count matches nothing.
    void Make(const char *name, const int32_t *ports, const double *load, const unsigned char *owner,
              const int32_t *managed, const char *grade, const unsigned char *secret, const char *notes) {
        ZELRV_PropertyList *l = nullptr;
        ZELRV_PropertyList_Allocate(&l, 10);
        // Only the first byte is set, from the name's first letter ('a', 'b', 'g'), so the three
        // uuids differ.
        unsigned char uuid[16] = {static_cast<unsigned char>(name[0])};
        ZELRV_PropertyList_Add(l, "uuid", ZELRV_TYPE_UUID, 16, uuid, 0);
        ZELRV_PropertyList_Add(l, "name", ZELRV_TYPE_STRING, 30, name, 0);
        ZELRV_PropertyList_Add(l, "ip_address", ZELRV_TYPE_STRING, 7, "1.2.3.4", 0);
        ZELRV_PropertyList_Add(l, "port_count", ZELRV_TYPE_LONG, 4, ports, 0);
        ZELRV_PropertyList_Add(l, "load", ZELRV_TYPE_DOUBLE, 8, load, load == nullptr);
        ZELRV_PropertyList_Add(l, "owner_uuid", ZELRV_TYPE_UUID, 16, owner, owner == nullptr);
        ZELRV_PropertyList_Add(l, "managed", ZELRV_TYPE_FLAG, 4, managed, 0);
        ZELRV_PropertyList_Add(l, "grade", ZELRV_TYPE_CHAR, 1, grade, grade == nullptr);
        ZELRV_PropertyList_Add(l, "secret", ZELRV_TYPE_BINARY, 8, secret, secret == nullptr);
        ZELRV_PropertyList_Add(l, "notes", ZELRV_TYPE_TEXT, notes ? static_cast<int32_t>(std::strlen(notes)) : 0, notes,
                               notes == nullptr);
        // A failed ASSERT here leaves only Make; SetUp goes on to the next call.
        ASSERT_EQ(0, ZELRV_Object_Create(repo_, "Device", l));
        ZELRV_PropertyList_Free(&l);
    }

    // Selects Device objects holding only "name" and returns the names in the order delivered;
    // `rc` gets the select's result, and on a nonzero rc no object is read.
    std::vector<std::string> Select(const std::vector<Criterion> &criteria, int32_t *rc) {
        ZELRV_ObjectCriteria *crit = nullptr;
        ZELRV_ObjectCriteria_Allocate(&crit, static_cast<int32_t>(criteria.size()));
        for (const Criterion &c : criteria)
            EXPECT_EQ(0, ZELRV_ObjectCriteria_Add(crit, c.name, c.type, c.length, c.value, c.no_value, 1)) << c.name;
        ZELRV_ObjectList *list = nullptr;
        int32_t count = 0;
        *rc = ZELRV_ObjectList_Select(repo_, "Device", crit, "name", 0, &list, &count, 0, nullptr);
        std::vector<std::string> names;
        ZELRV_Object *obj = nullptr;
        while (*rc == 0 && ZELRV_Object_GetNext(list, &obj, nullptr) != ZELRV_RC_END_OF_DATA) {
            const ZELData *v = nullptr;
            char buf[64];
            ZELRV_ObjectProperty_GetByName(obj, "name", nullptr, nullptr, &v, nullptr);
            // Limit 63 in a 64-byte buffer leaves room for the terminator ToString writes after at
            // most that many characters.
            ZELRV_Data_ToString(v, 63, buf);
            names.push_back(buf);
        }
        // The count the select reports must equal the objects walked.
        EXPECT_EQ(static_cast<size_t>(count), names.size());
        ZELRV_ObjectList_Free(&list);
        ZELRV_ObjectCriteria_Free(&crit);
        return names;
    }
};

TEST_F(CriteriaTest, TableOfCases) {
    using V = std::vector<std::string>;
    // Each row runs on the same three objects. "Type 11 given as type 1" is accepted here, and
    // "AB" against one-character grades matches nothing rather than being refused.
    const CriteriaCase cases[] = {
        {"no criteria: all", {}, V{"alpha", "beta", "gamma"}},
        {"type 0, exact length", {{"name", 0, 4, "beta", 0}}, V{"beta"}},
        {"type 0, fixed length 30 and a shorter text", {{"name", 0, 30, "beta", 0}}, V{"beta"}},
        {"type 0, length shorter than the text", {{"name", 0, 3, "beta", 0}}, V{}},
        {"type 0, case matters", {{"name", 0, 4, "BETA", 0}}, V{}},
        {"type 12 on a text property", {{"notes", 12, 5, "first", 0}}, V{"alpha"}},
        {"empty text is a value", {{"notes", 12, 0, "", 0}}, V{"gamma"}},
        {"type 1", {{"port_count", 1, 4, &kPorts48, 0}}, V{"beta", "gamma"}},
        {"type 1 and type 0: both must hold",
         {{"port_count", 1, 4, &kPorts48, 0}, {"name", 0, 5, "gamma", 0}},
         V{"gamma"}},
        {"type 9", {{"load", 9, 8, &kLoadHalf, 0}}, V{"alpha", "gamma"}},
        {"type 10", {{"owner_uuid", 10, 16, kOwnerA, 0}}, V{"alpha"}},
        {"type 10, the nil uuid", {{"owner_uuid", 10, 16, kOwnerNil, 0}}, V{"beta"}},
        {"type 11", {{"managed", 11, 4, &kFlagOff, 0}}, V{"beta"}},
        {"type 11 given as type 1", {{"managed", 1, 4, &kFlagOn, 0}}, V{"alpha", "gamma"}},
        {"type 14", {{"grade", 14, 1, "B", 0}}, V{"beta"}},
        {"type 14 with a longer text is matched as text", {{"grade", 14, 2, "AB", 0}}, V{}},
        {"type 16", {{"secret", 16, 8, kSecret, 0}}, V{"alpha"}},
        {"no value: double", {{"load", 9, 0, nullptr, 1}}, V{"beta"}},
        {"no value: uuid", {{"owner_uuid", 10, 0, nullptr, 1}}, V{"gamma"}},
        {"no value: text", {{"notes", 12, 0, nullptr, 1}}, V{"beta"}},
        {"no value: char and binary", {{"grade", 14, 0, nullptr, 1}, {"secret", 16, 0, nullptr, 1}}, V{"gamma"}},
        {"no value on a property every object has", {{"port_count", 1, 0, nullptr, 1}}, V{}},
        {"value and no value together", {{"port_count", 1, 4, &kPorts24, 0}, {"load", 9, 0, nullptr, 1}}, V{}},
    };
    // Every row is checked even after one fails, and c.what names the row.
    for (const CriteriaCase &c : cases) {
        int32_t rc = -1;
        EXPECT_EQ(c.expected, Select(c.criteria, &rc)) << c.what;
        EXPECT_EQ(0, rc) << c.what;
    }
}

TEST_F(CriteriaTest, CriteriaOfTheWrongTypeAreRefused) {
    const int32_t n = 1;
    const double d = 1;
    // Each row pairs a criterion type with a property of another kind, and the last shows that
    // no-value entries are type-checked too.
    const CriteriaCase cases[] = {
        {"text against integer", {{"port_count", 0, 2, "24", 0}}, {}},
        {"integer against text", {{"name", 1, 4, &n, 0}}, {}},
        {"double against integer", {{"port_count", 9, 8, &d, 0}}, {}},
        {"binary against uuid", {{"owner_uuid", 16, 16, kOwnerA, 0}}, {}},
        {"uuid against binary", {{"secret", 10, 16, kOwnerA, 0}}, {}},
        {"no value of the wrong type", {{"load", 0, 0, nullptr, 1}}, {}},
    };
    for (const CriteriaCase &c : cases) {
        int32_t rc = -1;
        // The names are discarded; Select's count check still expects an empty walk.
        Select(c.criteria, &rc);
        EXPECT_EQ(ZELRV_RC_DATATYPE_MISMATCH, rc) << c.what;
    }
}

}  // namespace
}  // namespace moxrv_test
