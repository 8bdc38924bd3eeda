// Objects: create, select, fetch, read, update, delete, and their errors.
#include <cmath>

#include "platform/moxrvapi/fixture.h"

namespace moxrv_test {
namespace {

// Uses the fixture as it is: a connected repository with the sample schema loaded.
class ObjectsTest : public RepositoryTest {};

TEST_F(ObjectsTest, CreateThenSelectByNameDeliversEveryValue) {
    ASSERT_EQ(0, CreateNamed("Router", "r1", 7));

    ZELRV_ObjectCriteria *crit = nullptr;
    ASSERT_EQ(0, ZELRV_ObjectCriteria_Allocate(&crit, 1));
    ASSERT_EQ(0, ZELRV_ObjectCriteria_Add(crit, "name", ZELRV_TYPE_STRING, 2, "r1", 0, 1));
    ZELRV_ObjectList *list = nullptr;
    int32_t count = -1, props = -1;
    // A null property list selects every property, and the last argument receives how many
    // properties each delivered object carries.
    ASSERT_EQ(0, ZELRV_ObjectList_Select(repo_, "Router", crit, nullptr, 0, &list, &count, 0, &props));
    EXPECT_EQ(1, count);
    // Device's eight come from its ilp lines in the sample schema; its clp lines, vendor and
    // max_ports, add nothing to this count.
    EXPECT_EQ(12 + 8 + 1, props);  // root ILPs, Device's, Router's

    ZELRV_Object *obj = nullptr;
    int32_t pos = 0;
    // Positions start at 1: the first object delivered reports 1.
    EXPECT_EQ(0, ZELRV_Object_GetNext(list, &obj, &pos));
    EXPECT_EQ(1, pos);

    int32_t type = -1, length = -1;
    const ZELData *value = nullptr;
    unsigned char has = 0;
    ASSERT_EQ(0, ZELRV_ObjectProperty_GetByName(obj, "uuid", &type, &length, &value, &has));
    EXPECT_EQ(ZELRV_TYPE_UUID, type);
    EXPECT_EQ(16, length);
    EXPECT_EQ(1, has);
    EXPECT_EQ(7, reinterpret_cast<const unsigned char *>(value)[0]);  // raw bytes first

    char text[300];
    // class_name is filled by the store from the class created; CreateNamed never sets it.
    ASSERT_EQ(0, ZELRV_ObjectProperty_GetByName(obj, "class_name", &type, &length, &value, &has));
    ASSERT_EQ(0, ZELRV_Data_ToString(value, 255, text));
    EXPECT_STREQ("Router", text);

    ASSERT_EQ(0, ZELRV_ObjectProperty_GetByName(obj, "routing", nullptr, nullptr, &value, nullptr));
    ASSERT_EQ(0, ZELRV_Data_ToString(value, 255, text));
    EXPECT_STREQ("ospf", text);  // default

    int32_t n = 0;
    // No port_count was given, so the Device default of 24 from the schema is delivered, and
    // Data_ToLong turns it into an integer.
    ASSERT_EQ(0, ZELRV_ObjectProperty_GetByName(obj, "port_count", nullptr, nullptr, &value, nullptr));
    ASSERT_EQ(0, ZELRV_Data_ToLong(value, &n));
    EXPECT_EQ(24, n);

    // A property with no value still hands out a value of its declared type, with length 0 and the
    // has flag cleared.
    ASSERT_EQ(0, ZELRV_ObjectProperty_GetByName(obj, "load", &type, &length, &value, &has));
    EXPECT_EQ(0, has);
    EXPECT_EQ(0, length);
    EXPECT_EQ(ZELRV_TYPE_DOUBLE, value->type);

    // date_ins is set by the store at create time, as StoreKeepsClassNameAndDatesItself also
    // shows.
    ASSERT_EQ(0, ZELRV_ObjectProperty_GetByName(obj, "date_ins", nullptr, &length, &value, &has));
    EXPECT_EQ(19, length);

    EXPECT_EQ(ZELRV_RC_INVALID_PROPERTY,
              ZELRV_ObjectProperty_GetByName(obj, "nope", nullptr, nullptr, &value, nullptr));
    // End of data is returned again on a call past the end.
    EXPECT_EQ(ZELRV_RC_END_OF_DATA, ZELRV_Object_GetNext(list, &obj, nullptr));
    EXPECT_EQ(ZELRV_RC_END_OF_DATA, ZELRV_Object_GetNext(list, &obj, nullptr));

    // Free sets the caller's pointer to null.
    EXPECT_EQ(0, ZELRV_ObjectList_Free(&list));
    EXPECT_EQ(nullptr, list);
    EXPECT_EQ(0, ZELRV_ObjectCriteria_Free(&crit));
}

TEST_F(ObjectsTest, GetNextSays14WhileMoreFollowThen0ThenEndOfData) {
    for (unsigned char i = 1; i <= 3; ++i) ASSERT_EQ(0, CreateNamed("Switch", "s" + std::to_string(i), i));
    ZELRV_ObjectList *list = nullptr;
    int32_t count = 0;
    ASSERT_EQ(0, ZELRV_ObjectList_Select(repo_, "Switch", nullptr, "name", 10, &list, &count, 0, nullptr));
    ASSERT_EQ(3, count);
    ZELRV_Object *obj = nullptr;
    std::vector<int32_t> codes;
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i) {
        int32_t rc = ZELRV_Object_GetNext(list, &obj, nullptr);
        codes.push_back(rc);
        // Codes 14 and 0 both deliver an object, so the name is read for either.
        if (rc == 0 || rc == 14) {
            const ZELData *v = nullptr;
            char buf[64];
            ZELRV_ObjectProperty_GetByName(obj, "name", nullptr, nullptr, &v, nullptr);
            ZELRV_Data_ToString(v, 63, buf);
            names.push_back(buf);
        }
    }
    // Three objects give 14 twice, 0 for the third, then end of data on the fourth call.
    EXPECT_EQ((std::vector<int32_t>{14, 14, 0, 15}), codes);
    EXPECT_EQ((std::vector<std::string>{"s1", "s2", "s3"}), names);
    ZELRV_ObjectList_Free(&list);
}

TEST_F(ObjectsTest, EmptySelectIsSuccessWithCountZeroAndEndOfDataAtOnce) {
    ZELRV_ObjectList *list = nullptr;
    int32_t count = -1, props = -1;
    // The selected properties are counted even when no object matches: two here.
    ASSERT_EQ(0, ZELRV_ObjectList_Select(repo_, "Router", nullptr, "name,uuid", 0, &list, &count, 0, &props));
    EXPECT_EQ(0, count);
    EXPECT_EQ(2, props);
    ZELRV_Object *obj = nullptr;
    // On an empty list GetNext also sets the object pointer to null.
    EXPECT_EQ(ZELRV_RC_END_OF_DATA, ZELRV_Object_GetNext(list, &obj, nullptr));
    EXPECT_EQ(nullptr, obj);
    // The selected properties can still be described.
    char name[ZELRV_NAME_BUFFER_SIZE];
    EXPECT_EQ(0, ZELRV_ObjectProperty_GetByIndex(list, 1, name, nullptr, nullptr, nullptr, nullptr));
    EXPECT_STREQ("name", name);  // class order, not list order
    ZELRV_ObjectList_Free(&list);
}

TEST_F(ObjectsTest, SelectCoversTheGivenClassOnly) {
    ASSERT_EQ(0, CreateNamed("Device", "d", 1));
    ASSERT_EQ(0, CreateNamed("Router", "r", 2));
    // Each count is 1: the Device select leaves out the Router object, though Router derives from
    // Device.
    EXPECT_EQ(1, CountByText("Device", "ip_address", "10.0.0.1"));
    EXPECT_EQ(1, CountByText("Router", "ip_address", "10.0.0.1"));
}

TEST_F(ObjectsTest, PropertyNamesSelectInClassOrder) {
    ASSERT_EQ(0, CreateNamed("Router", "r1", 1));
    ZELRV_ObjectList *list = nullptr;
    int32_t count = 0, props = 0;
    // Names may carry spaces after commas and come in any order.
    ASSERT_EQ(0, ZELRV_ObjectList_Select(repo_, "Router", nullptr, "routing,uuid, name", 0, &list, &count, 0, &props));
    EXPECT_EQ(3, props);
    ZELRV_Object *obj = nullptr;
    ASSERT_EQ(0, ZELRV_Object_GetNext(list, &obj, nullptr));
    std::vector<std::string> names;
    char name[ZELRV_NAME_BUFFER_SIZE];
    // The loop stops at the first nonzero code, which the check below shows is NO_MATCH past the
    // last of the three properties.
    for (int32_t i = 0; ZELRV_Object_GetPropertyByIndex(obj, i, name, nullptr, nullptr, nullptr, nullptr) == 0; ++i)
        names.push_back(name);
    // uuid and name, which neither Device nor Router declares, come before Router's own routing.
    EXPECT_EQ((std::vector<std::string>{"uuid", "name", "routing"}), names);
    EXPECT_EQ(ZELRV_RC_NO_MATCH, ZELRV_Object_GetPropertyByIndex(obj, 3, name, nullptr, nullptr, nullptr, nullptr));
    ZELRV_ObjectList_Free(&list);
}

TEST_F(ObjectsTest, ValuesStayValidUntilTheListIsFreed) {
    ASSERT_EQ(0, CreateNamed("Switch", "a", 1));
    ASSERT_EQ(0, CreateNamed("Switch", "b", 2));
    ZELRV_ObjectList *list = nullptr;
    int32_t count = 0;
    ASSERT_EQ(0, ZELRV_ObjectList_Select(repo_, "Switch", nullptr, nullptr, 0, &list, &count, 0, nullptr));
    ZELRV_Object *first = nullptr, *second = nullptr;
    const ZELData *a = nullptr, *b = nullptr, *again = nullptr;
    ZELRV_Object_GetNext(list, &first, nullptr);
    ZELRV_ObjectProperty_GetByName(first, "name", nullptr, nullptr, &a, nullptr);
    ZELRV_Object_GetNext(list, &second, nullptr);
    ZELRV_ObjectProperty_GetByName(second, "name", nullptr, nullptr, &b, nullptr);
    // Asking the first object again after the second GetNext gives back the same value pointer, so
    // a later object does not overwrite it.
    ZELRV_ObjectProperty_GetByName(first, "name", nullptr, nullptr, &again, nullptr);
    EXPECT_EQ(a, again);
    EXPECT_EQ('a', a->data[0]);
    EXPECT_EQ('b', b->data[0]);
    ZELRV_ObjectList_Free(&list);
}

TEST_F(ObjectsTest, UpdateSetsValuesAndCountsMatches) {
    ASSERT_EQ(0, CreateNamed("Router", "r1", 1));
    ASSERT_EQ(0, CreateNamed("Router", "r2", 2));
    ZELRV_PropertyList *list = nullptr;
    ZELRV_PropertyList_Allocate(&list, 2);
    int32_t ports = 96;
    ZELRV_PropertyList_Add(list, "port_count", ZELRV_TYPE_LONG, 4, &ports, 0);
    // Length 0, no pointer and the trailing 1 form routing's entry; the select below matches
    // routing with the same form.
    ZELRV_PropertyList_Add(list, "routing", ZELRV_TYPE_STRING, 0, nullptr, 1);
    ZELRV_ObjectCriteria *crit = nullptr;
    ZELRV_ObjectCriteria_Allocate(&crit, 1);
    ZELRV_ObjectCriteria_Add(crit, "name", ZELRV_TYPE_STRING, 30, "r2", 0, 1);  // fixed length 30
    int32_t count = -1;
    // The criterion names only r2, so one object is updated and counted.
    ASSERT_EQ(0, ZELRV_Object_Update(repo_, "Router", crit, list, &count));
    EXPECT_EQ(1, count);
    ZELRV_ObjectCriteria_Free(&crit);

    ZELRV_ObjectCriteria_Allocate(&crit, 2);
    ZELRV_ObjectCriteria_Add(crit, "port_count", ZELRV_TYPE_LONG, 4, &ports, 0, 1);
    ZELRV_ObjectCriteria_Add(crit, "routing", ZELRV_TYPE_STRING, 0, nullptr, 1, 1);
    ZELRV_ObjectList *objects = nullptr;
    // Both new values together match only r2, since r1 keeps 24 ports and its routing default.
    ASSERT_EQ(0, ZELRV_ObjectList_Select(repo_, "Router", crit, "name", 0, &objects, &count, 0, nullptr));
    EXPECT_EQ(1, count);
    ZELRV_ObjectList_Free(&objects);
    ZELRV_ObjectCriteria_Free(&crit);

    // No match is success with a count of 0.
    ZELRV_ObjectCriteria_Allocate(&crit, 1);
    ZELRV_ObjectCriteria_Add(crit, "name", ZELRV_TYPE_STRING, 5, "ghost", 0, 1);
    EXPECT_EQ(0, ZELRV_Object_Update(repo_, "Router", crit, list, &count));
    EXPECT_EQ(0, count);
    ZELRV_ObjectCriteria_Free(&crit);
    ZELRV_PropertyList_Free(&list);
}

TEST_F(ObjectsTest, DeleteRemovesMatchesOfThatClassOnly) {
    ASSERT_EQ(0, CreateNamed("Router", "x", 1));
    ASSERT_EQ(0, CreateNamed("Router", "x", 2));
    ASSERT_EQ(0, CreateNamed("Switch", "x", 3));
    ZELRV_ObjectCriteria *crit = nullptr;
    ZELRV_ObjectCriteria_Allocate(&crit, 1);
    ZELRV_ObjectCriteria_Add(crit, "name", ZELRV_TYPE_STRING, 1, "x", 0, 1);
    int32_t count = -1;
    // Both Router objects named x go in one call.
    ASSERT_EQ(0, ZELRV_Object_Delete(repo_, "Router", crit, &count));
    EXPECT_EQ(2, count);
    // The second delete finds nothing left: success with a count of 0.
    ASSERT_EQ(0, ZELRV_Object_Delete(repo_, "Router", crit, &count));
    EXPECT_EQ(0, count);
    ZELRV_ObjectCriteria_Free(&crit);
    // The Switch of the same name is untouched by the Router deletes.
    EXPECT_EQ(1, CountByText("Switch", "name", "x"));
}

// Error codes of object calls, one row per case.
struct CreateCase {
    // Label printed with a failing row.
    const char *what;
    const char *cls;
    const char *prop;
    int32_t type;
    int32_t length;
    const void *value;
    // The code Object_Create must return for the row.
    int32_t expected;
};

TEST_F(ObjectsTest, CreateRefusesBadInputWithClearCodes) {
    static const int32_t kLong = 5;
    // One character over 255, refused as too long for label.
    static const std::string kLongName(256, 'n');
    // Sixteen characters, one over the string(15) declared for ip_address in the sample schema.
    static const std::string kLongIp(16, '1');
    const CreateCase cases[] = {
        {"unknown class", "Nope", "label", ZELRV_TYPE_STRING, 1, "x", ZELRV_RC_INVALID_CLASS},
        {"unknown property", "Router", "colour", ZELRV_TYPE_STRING, 1, "x", ZELRV_RC_INVALID_PROPERTY},
        {"integer into a text", "Router", "label", ZELRV_TYPE_LONG, 4, &kLong, ZELRV_RC_DATATYPE_MISMATCH},
        {"text into an integer", "Router", "port_count", ZELRV_TYPE_STRING, 1, "5", ZELRV_RC_DATATYPE_MISMATCH},
        {"value over the declared length", "Router", "ip_address", ZELRV_TYPE_STRING, 16, kLongIp.c_str(),
         ZELRV_RC_TOO_LONG},
        {"name over 255", "Router", "label", ZELRV_TYPE_STRING, 256, kLongName.c_str(), ZELRV_RC_TOO_LONG},
    };
    for (const CreateCase &c : cases) {
        ZELRV_PropertyList *list = nullptr;
        // Three slots: the uuid, the name and the row's own entry, so only that entry or the class
        // can be at fault.
        ZELRV_PropertyList_Allocate(&list, 3);
        unsigned char uuid[16] = {1};
        ZELRV_PropertyList_Add(list, "uuid", ZELRV_TYPE_UUID, 16, uuid, 0);
        ZELRV_PropertyList_Add(list, "name", ZELRV_TYPE_STRING, 1, "n", 0);
        ZELRV_PropertyList_Add(list, c.prop, c.type, c.length, c.value, 0);
        EXPECT_EQ(c.expected, ZELRV_Object_Create(repo_, c.cls, list)) << c.what;
        ZELRV_PropertyList_Free(&list);
    }
    // Required "ip_address" missing.
    EXPECT_EQ(ZELRV_RC_REQUIRED_MISSING, CreateNamed("Router", "r", 1, nullptr));
    // Every row used the name "n", and none of them left an object behind.
    EXPECT_EQ(0, CountByText("Router", "name", "n"));
}

TEST_F(ObjectsTest, SelectRefusesBadInputWithClearCodes) {
    ZELRV_ObjectList *list = nullptr;
    int32_t count = 0;
    EXPECT_EQ(ZELRV_RC_INVALID_CLASS,
              ZELRV_ObjectList_Select(repo_, "Nope", nullptr, nullptr, 0, &list, &count, 0, nullptr));
    EXPECT_EQ(ZELRV_RC_MISSING_CLASSNAME,
              ZELRV_ObjectList_Select(repo_, nullptr, nullptr, nullptr, 0, &list, &count, 0, nullptr));
    EXPECT_EQ(ZELRV_RC_INVALID_PROPERTY,
              ZELRV_ObjectList_Select(repo_, "Router", nullptr, "name,colour", 0, &list, &count, 0, nullptr));
    EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY,
              ZELRV_ObjectList_Select(nullptr, "Router", nullptr, nullptr, 0, &list, &count, 0, nullptr));
    EXPECT_EQ(ZELRV_RC_INVALID_POINTER,
              ZELRV_ObjectList_Select(repo_, "Router", nullptr, nullptr, 0, nullptr, &count, 0, nullptr));
    // A refused select leaves the list pointer null.
    EXPECT_EQ(nullptr, list);

    ZELRV_ObjectCriteria *crit = nullptr;
    ZELRV_ObjectCriteria_Allocate(&crit, 1);
    ZELRV_ObjectCriteria_Add(crit, "colour", ZELRV_TYPE_STRING, 1, "x", 0, 1);
    EXPECT_EQ(ZELRV_RC_INVALID_PROPERTY,
              ZELRV_ObjectList_Select(repo_, "Router", crit, nullptr, 0, &list, &count, 0, nullptr));
    ZELRV_ObjectCriteria_Free(&crit);
    ZELRV_ObjectCriteria_Allocate(&crit, 1);
    // A text value against the uuid property is refused with a type mismatch.
    ZELRV_ObjectCriteria_Add(crit, "uuid", ZELRV_TYPE_STRING, 1, "x", 0, 1);
    EXPECT_EQ(ZELRV_RC_DATATYPE_MISMATCH,
              ZELRV_ObjectList_Select(repo_, "Router", crit, nullptr, 0, &list, &count, 0, nullptr));
    // The unknown class is reported although the criterion also mismatches, so the class is
    // checked first.
    EXPECT_EQ(ZELRV_RC_INVALID_CLASS, ZELRV_Object_Delete(repo_, "Nope", crit, &count));
    EXPECT_EQ(ZELRV_RC_DATATYPE_MISMATCH, ZELRV_Object_Delete(repo_, "Router", crit, &count));
    ZELRV_ObjectCriteria_Free(&crit);
    EXPECT_EQ(nullptr, list);
}

TEST_F(ObjectsTest, ListAndCriteriaBuildersRefuseBadEntries) {
    ZELRV_PropertyList *list = nullptr;
    ASSERT_EQ(0, ZELRV_PropertyList_Allocate(&list, 1));
    // Thirty-two characters is too long for a property name.
    const std::string long_name(32, 'p');
    std::string over(ZELRV_DATA_MAX + 1, 'v');
    int32_t n = 1;
    EXPECT_EQ(ZELRV_RC_INVALID_PROP_NAME, ZELRV_PropertyList_Add(list, "bad name", ZELRV_TYPE_STRING, 1, "x", 0));
    EXPECT_EQ(ZELRV_RC_TOO_LONG, ZELRV_PropertyList_Add(list, long_name.c_str(), ZELRV_TYPE_STRING, 1, "x", 0));
    EXPECT_EQ(ZELRV_RC_DATATYPE_INVALID, ZELRV_PropertyList_Add(list, "p", 5, 1, "x", 0));
    EXPECT_EQ(ZELRV_RC_TOO_LONG,
              ZELRV_PropertyList_Add(list, "p", ZELRV_TYPE_STRING, ZELRV_DATA_MAX + 1, over.c_str(), 0));
    // A long takes 4 bytes, so a length of 2 is refused.
    EXPECT_EQ(ZELRV_RC_INVALID_LENGTH, ZELRV_PropertyList_Add(list, "p", ZELRV_TYPE_LONG, 2, &n, 0));
    EXPECT_EQ(ZELRV_RC_INVALID_POINTER, ZELRV_PropertyList_Add(list, "p", ZELRV_TYPE_LONG, 4, nullptr, 0));
    // The database keeps a NaN as "no value": refused rather than lost.
    const double nan = std::nan("");
    EXPECT_EQ(ZELRV_RC_INVALID_VALUE, ZELRV_PropertyList_Add(list, "p", ZELRV_TYPE_DOUBLE, 8, &nan, 0));
    // The first accepted entry fills the single slot from Allocate; none of the refused entries
    // took it.
    EXPECT_EQ(0, ZELRV_PropertyList_Add(list, "p", ZELRV_TYPE_LONG, 4, &n, 0));
    // With the slot full, any further entry is refused as too small.
    EXPECT_EQ(ZELRV_RC_BUFFER_TOO_SMALL, ZELRV_PropertyList_Add(list, "q", ZELRV_TYPE_LONG, 4, &n, 0));
    ZELRV_PropertyList_Free(&list);
    // The free above set the pointer to null, so this add has no list.
    EXPECT_EQ(ZELRV_RC_INVALID_POINTER, ZELRV_PropertyList_Add(nullptr, "p", ZELRV_TYPE_LONG, 4, &n, 0));

    ZELRV_ObjectCriteria *crit = nullptr;
    ASSERT_EQ(0, ZELRV_ObjectCriteria_Allocate(&crit, 1));
    EXPECT_EQ(ZELRV_RC_INVALID_OPERATOR, ZELRV_ObjectCriteria_Add(crit, "p", ZELRV_TYPE_LONG, 4, &n, 0, 2));
    EXPECT_EQ(ZELRV_RC_DATATYPE_INVALID, ZELRV_ObjectCriteria_Add(crit, "p", 13, 4, &n, 0, 1));
    EXPECT_EQ(ZELRV_RC_INVALID_VALUE, ZELRV_ObjectCriteria_Add(crit, "p", ZELRV_TYPE_DOUBLE, 8, &nan, 0, 1));
    // With the trailing 1, a missing value pointer is accepted, unlike the property list add above
    // that was refused with 0.
    EXPECT_EQ(0, ZELRV_ObjectCriteria_Add(crit, "p", ZELRV_TYPE_LONG, 0, nullptr, 1, 1));
    EXPECT_EQ(ZELRV_RC_BUFFER_TOO_SMALL, ZELRV_ObjectCriteria_Add(crit, "p", ZELRV_TYPE_LONG, 4, &n, 0, 1));
    ZELRV_ObjectCriteria_Free(&crit);
    // Freeing a null handle, or a null address, is a no-op.
    EXPECT_EQ(0, ZELRV_ObjectCriteria_Free(&crit));
    EXPECT_EQ(0, ZELRV_ObjectCriteria_Free(nullptr));
}

TEST_F(ObjectsTest, StoreKeepsClassNameAndDatesItself) {
    ZELRV_PropertyList *list = nullptr;
    ZELRV_PropertyList_Allocate(&list, 5);
    unsigned char uuid[16] = {9};
    ZELRV_PropertyList_Add(list, "uuid", ZELRV_TYPE_UUID, 16, uuid, 0);
    ZELRV_PropertyList_Add(list, "name", ZELRV_TYPE_STRING, 1, "z", 0);
    ZELRV_PropertyList_Add(list, "ip_address", ZELRV_TYPE_STRING, 1, "1", 0);
    // class_name and date_ins given by the caller do not make the create fail, but the store
    // replaces them.
    ZELRV_PropertyList_Add(list, "class_name", ZELRV_TYPE_STRING, 5, "Other", 0);
    ZELRV_PropertyList_Add(list, "date_ins", ZELRV_TYPE_STRING, 4, "1999", 0);
    ASSERT_EQ(0, ZELRV_Object_Create(repo_, "Switch", list));
    ZELRV_PropertyList_Free(&list);
    // class_name holds the class created, Switch, not the given Other.
    EXPECT_EQ(1, CountByText("Switch", "class_name", "Switch"));
    // date_ins does not keep the given 1999.
    EXPECT_EQ(0, CountByText("Switch", "date_ins", "1999"));
}

}  // namespace
}  // namespace moxrv_test
