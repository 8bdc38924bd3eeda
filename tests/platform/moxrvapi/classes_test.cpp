// Classes: the system catalogue, class criteria, class creation, CLP and ILP
// definition lists and their updates, schema loading.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "platform/moxrvapi/fixture.h"

namespace moxrv_test {
namespace {

class ClassesTest : public RepositoryTest {
protected:
    // Lists class names matching an optional name and an optional direct superclass, each switched
    // on by its use_ flag. The select's code goes to select_rc so a caller can tell NO_MATCH from
    // success; a failed select gives an empty vector.
    std::vector<std::string> ClassNames(int32_t use_name, const char *name, int32_t use_super, const char *super,
                                        int32_t *select_rc = nullptr) {
        ZELRV_ClassCriteria *crit = nullptr;
        EXPECT_EQ(0, ZELRV_ClassCriteria_Allocate(&crit));
        EXPECT_EQ(0, ZELRV_ClassCriteria_Set(crit, use_name, name, use_super, super, 0, nullptr, 0, nullptr, 0, nullptr,
                                             0, nullptr));
        ZELRV_ClassNameList *list = nullptr;
        int32_t rc = ZELRV_ClassNameList_Select(repo_, crit, &list, 0);
        if (select_rc != nullptr) *select_rc = rc;
        std::vector<std::string> names;
        char buf[ZELRV_NAME_BUFFER_SIZE];
        // rc is not changed inside the loop. The loop leaves on the first GetNext code other than
        // 0 or MORE_DATA, which comes after the last name.
        while (rc == 0) {
            int32_t next = ZELRV_ClassNameList_GetNext(list, buf);
            if (next != 0 && next != ZELRV_RC_MORE_DATA) break;
            names.push_back(buf);
        }
        ZELRV_ClassNameList_Free(&list);
        ZELRV_ClassCriteria_Free(&crit);
        return names;
    }

    // Returns the ILP definition names of cls in the order the list holds them. names is "*" for
    // all or a comma list, and a failed select gives an empty vector.
    std::vector<std::string> IlpNames(const char *cls, const char *names) {
        ZELRV_InstancePropertyList *defs = nullptr;
        std::vector<std::string> out;
        if (ZELRV_InstancePropertyDefList_Select(repo_, cls, names, &defs) != 0) return out;
        InstancePropertyRecord r{};
        // Reading by index stops at the first nonzero code; past the end that is NO_MATCH, as
        // DefinitionListsPastTheEnd shows.
        for (int32_t i = 0; ZELRV_InstancePropertyDefList_GetNext(defs, i, &r) == 0; ++i) out.push_back(r.name);
        ZELRV_InstancePropertyList_Free(&defs);
        return out;
    }

    // Creates `cls` under `super` with one extra ILP record.
    int32_t CreateClass(const char *cls, const char *super, const char *ilp = nullptr, int32_t type = 0,
                        int32_t length = 10) {
        ZELRV_ClassPropertyList *clps = nullptr;
        ZELRV_InstancePropertyList *ilps = nullptr;
        // Each list is allocated for one record: the CLP list takes only super_class_name, and the
        // ILP list at most the one extra property.
        ZELRV_ClassPropertyList_Allocate(&clps, 1);
        ZELRV_InstancePropertyList_Allocate(&ilps, 1);
        // c{} zeroes value.data, so copying at most ZELRV_DATA_MAX - 1 bytes always leaves a
        // terminator.
        ClassPropertyRecord c{};
        c.marker = 1;
        std::strcpy(c.name, "super_class_name");
        c.type = ZELRV_TYPE_STRING;
        c.length = 30;
        std::strncpy(reinterpret_cast<char *>(c.value.data), super, ZELRV_DATA_MAX - 1);
        ZELRV_ClassPropertyList_Add(clps, &c);
        if (ilp != nullptr) {
            InstancePropertyRecord i{};
            i.marker = 1;
            std::strncpy(i.name, ilp, sizeof i.name - 1);
            i.type = type;
            i.length = length;
            ZELRV_InstancePropertyList_Add(ilps, &i);
        }
        // Both lists are freed whatever the create returns.
        int32_t rc = ZELRV_Class_Create(repo_, cls, clps, ilps);
        ZELRV_ClassPropertyList_Free(&clps);
        ZELRV_InstancePropertyList_Free(&ilps);
        return rc;
    }
};

// The system classes come with fixed ILPs. Names are checked in order, and types and lengths
// against the table below.
TEST_F(ClassesTest, SystemCatalogueHoldsTheRootInclusionLinkAndStatusNames) {
    EXPECT_EQ((std::vector<std::string>{"uuid", "name", "label", "class_name", "status_no", "severity",
                                        "propagate_status", "alarmset_name", "acknowledge", "DSM_Server", "date_ins",
                                        "date_modify"}),
              IlpNames("ManagedObject", "*"));
    EXPECT_EQ((std::vector<std::string>{"uuid", "parent_class", "parent_uuid", "child_class", "child_uuid",
                                        "child_sequence_no"}),
              IlpNames("Inclusion", "*"));
    EXPECT_EQ((std::vector<std::string>{"uuid", "source_class", "source_uuid", "dest_class", "dest_uuid", "source_seq",
                                        "dest_seq", "islink", "source_port", "dest_port"}),
              IlpNames("Link", "*"));
    struct Def {
        const char *cls, *name;
        int32_t type, length;
    } defs[] = {{"ManagedObject", "uuid", 10, 16},
                {"ManagedObject", "status_no", 1, 4},
                {"ManagedObject", "severity", 1, 4},
                {"ManagedObject", "propagate_status", 11, 4},
                {"ManagedObject", "class_name", 0, 30},
                {"Inclusion", "child_class", 0, 30},
                {"Inclusion", "child_sequence_no", 1, 4},
                {"Link", "dest_uuid", 10, 16},
                {"Link", "source_seq", 1, 4}};
    for (const Def &d : defs) {
        ZELRV_InstancePropertyList *list = nullptr;
        ASSERT_EQ(0, ZELRV_InstancePropertyDefList_Select(repo_, d.cls, d.name, &list)) << d.name;
        InstancePropertyRecord r{};
        r.marker = 1;
        ASSERT_EQ(0, ZELRV_InstancePropertyDef_Get(list, d.name, &r, 0));
        EXPECT_EQ(d.type, r.type) << d.name;
        EXPECT_EQ(d.length, r.length) << d.name;
        ZELRV_InstancePropertyList_Free(&list);
    }
    char name[ZELRV_STATUS_NAME_SIZE];
    // Each severity 0 to 9 has a name that maps back to the same number in mode 1. Severity 10 has
    // none, an unknown name gives NO_MATCH, and mode 2 is not implemented.
    for (int32_t n = 0; n <= 9; ++n) {
        ASSERT_EQ(0, ZELRV_Severity_GetName(repo_, n, name)) << n;
        int32_t back = -1;
        ASSERT_EQ(0, ZELRV_Status_Map(repo_, name, &back, 1));
        EXPECT_EQ(n, back);
    }
    EXPECT_EQ(ZELRV_RC_NO_MATCH, ZELRV_Severity_GetName(repo_, 10, name));
    int32_t number = 0;
    EXPECT_EQ(ZELRV_RC_NO_MATCH, ZELRV_Status_Map(repo_, "No such status", &number, 1));
    EXPECT_EQ(ZELRV_RC_NOT_IMPLEMENTED, ZELRV_Status_Map(repo_, "Normal", &number, 2));
}

TEST_F(ClassesTest, RecordsKeepTheirDocumentedLayout) {
    // Pins record sizes and field offsets, so any change to field order or array sizes fails here.
    EXPECT_EQ(288u, sizeof(ZELData));
    EXPECT_EQ(336u, sizeof(ClassPropertyRecord));
    EXPECT_EQ(376u, sizeof(InstancePropertyRecord));
    EXPECT_EQ(48u, offsetof(ClassPropertyRecord, value));
    EXPECT_EQ(44u, offsetof(InstancePropertyRecord, value));
    EXPECT_EQ(332u, offsetof(InstancePropertyRecord, required));
}

TEST_F(ClassesTest, ClassCriteriaSelectByNameAndDirectSuperclass) {
    using Names = std::vector<std::string>;
    struct Case {
        const char *what;
        int32_t use_name;
        const char *name;
        int32_t use_super;
        const char *super;
        Names expected;  // empty: 16
    } cases[] = {
        {"subclasses in byte order", 0, nullptr, 1, "Device", Names{"Router", "Switch"}},
        {"direct subclasses only", 0, nullptr, 1, "ManagedObject", Names{"Device"}},
        {"a leaf has none", 0, nullptr, 1, "Router", Names{}},
        {"superclass names are exact", 0, nullptr, 1, "device", Names{}},
        {"unknown superclass", 0, nullptr, 1, "Nope", Names{}},
        {"one class", 1, "Router", 0, nullptr, Names{"Router"}},
        {"class names are exact", 1, "router", 0, nullptr, Names{}},
        {"name and superclass", 1, "Router", 1, "Device", Names{"Router"}},
        {"name under another superclass", 1, "Router", 1, "Link", Names{}},
        {"name under a superclass in other case", 1, "Router", 1, "DEVICE", Names{}},
    };
    for (const Case &c : cases) {
        int32_t rc = -1;
        EXPECT_EQ(c.expected, ClassNames(c.use_name, c.name, c.use_super, c.super, &rc)) << c.what;
        // An empty result must come with NO_MATCH and a non-empty one with 0.
        EXPECT_EQ(c.expected.empty() ? ZELRV_RC_NO_MATCH : 0, rc) << c.what;
    }
    Names all = ClassNames(0, nullptr, 0, nullptr);
    EXPECT_EQ(7u, all.size());  // four system classes and three of the schema
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));

    ZELRV_ClassCriteria *crit = nullptr;
    ZELRV_ClassCriteria_Allocate(&crit);
    // Turning on a third criterion, beyond name and superclass, is refused.
    EXPECT_EQ(ZELRV_RC_NOT_IMPLEMENTED,
              ZELRV_ClassCriteria_Set(crit, 1, "X", 0, nullptr, 1, "y", 0, nullptr, 0, nullptr, 0, nullptr));
    ZELRV_ClassCriteria_Free(&crit);
}

// Device has two subclasses, so the first read gives MORE_DATA, the second (the last) 0, and a
// third END_OF_DATA.
TEST_F(ClassesTest, ClassNameListDeliversWith14Then0Then15) {
    ZELRV_ClassCriteria *crit = nullptr;
    ZELRV_ClassCriteria_Allocate(&crit);
    ZELRV_ClassCriteria_Set(crit, 0, nullptr, 1, "Device", 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr);
    ZELRV_ClassNameList *list = nullptr;
    ASSERT_EQ(0, ZELRV_ClassNameList_Select(repo_, crit, &list, 0));
    char name[ZELRV_NAME_BUFFER_SIZE];
    EXPECT_EQ(ZELRV_RC_MORE_DATA, ZELRV_ClassNameList_GetNext(list, name));
    EXPECT_EQ(0, ZELRV_ClassNameList_GetNext(list, name));
    EXPECT_EQ(ZELRV_RC_END_OF_DATA, ZELRV_ClassNameList_GetNext(list, name));
    ZELRV_ClassNameList_Free(&list);
    ZELRV_ClassCriteria_Free(&crit);
}

TEST_F(ClassesTest, CreateClassInheritsIlpsInStableOrder) {
    ASSERT_EQ(0, CreateClass("EdgeRouter", "Router", "uplink", ZELRV_TYPE_STRING, 20));
    std::vector<std::string> names = IlpNames("EdgeRouter", "*");
    // 12 ILPs come from ManagedObject, as the catalogue test lists; the rest are inherited through
    // Device and Router, plus uplink.
    ASSERT_EQ(12u + 8u + 1u + 1u, names.size());
    EXPECT_EQ("uuid", names.front());
    // routing just before uplink shows the inherited ILPs come first and the class's own last.
    EXPECT_EQ("routing", names[names.size() - 2]);
    EXPECT_EQ("uplink", names.back());
    // A comma list keeps the class's order.
    EXPECT_EQ((std::vector<std::string>{"name", "uplink"}), IlpNames("EdgeRouter", "uplink,name"));
    // The new class is usable at once, and its superclass is recorded.
    EXPECT_EQ(0, CreateNamed("EdgeRouter", "e1", 1));
    EXPECT_EQ((std::vector<std::string>{"EdgeRouter"}), ClassNames(0, nullptr, 1, "Router"));
}

struct CreateClassCase {
    const char *what;
    const char *cls;
    const char *super;
    const char *ilp;
    int32_t type;
    int32_t length;
    int32_t expected;
};

TEST_F(ClassesTest, CreateClassRefusesWithTheFittingCode) {
    // A 31-character class name and a 32-character property name are both refused as too long.
    const std::string long_class(31, 'C');
    const std::string long_prop(32, 'p');
    // Class and property names clash regardless of case (ROUTER, Name), while a superclass must be
    // named in its exact case.
    const CreateClassCase cases[] = {
        {"class exists", "Router", "Device", nullptr, 0, 0, ZELRV_RC_CLASS_EXISTS},
        {"class exists in other case", "ROUTER", "Device", nullptr, 0, 0, ZELRV_RC_CLASS_EXISTS},
        {"superclass unknown", "A", "Nope", nullptr, 0, 0, ZELRV_RC_SUPERCLASS_MISSING},
        {"superclass in other case", "A", "device", nullptr, 0, 0, ZELRV_RC_SUPERCLASS_MISSING},
        {"superclass empty", "A", "", nullptr, 0, 0, ZELRV_RC_SUPERCLASS_MISSING},
        {"final system class", "A", "StatusName", nullptr, 0, 0, ZELRV_RC_SYSTEM_CLASS},
        {"bad class name", "A-B", "Device", nullptr, 0, 0, ZELRV_RC_INVALID_PROP_NAME},
        {"class name too long", long_class.c_str(), "Device", nullptr, 0, 0, ZELRV_RC_TOO_LONG},
        {"no class name", "", "Device", nullptr, 0, 0, ZELRV_RC_MISSING_CLASSNAME},
        {"bad property name", "A", "Device", "a b", 0, 10, ZELRV_RC_INVALID_PROP_NAME},
        {"reserved property name", "A", "Device", "rowid", 1, 4, ZELRV_RC_INVALID_PROP_NAME},
        {"property name too long", "A", "Device", long_prop.c_str(), 0, 10, ZELRV_RC_TOO_LONG},
        {"inherited property again", "A", "Device", "Name", 0, 10, ZELRV_RC_PROPERTY_EXISTS},
        {"bad data type", "A", "Device", "p", 7, 4, ZELRV_RC_DATATYPE_INVALID},
        {"declared length too long", "A", "Device", "p", 0, ZELRV_DATA_MAX + 1, ZELRV_RC_TOO_LONG},
        {"text without length", "A", "Device", "p", 0, 0, ZELRV_RC_INVALID_LENGTH},
        {"integer of length 8", "A", "Device", "p", 1, 8, ZELRV_RC_INVALID_LENGTH},
    };
    for (const CreateClassCase &c : cases)
        EXPECT_EQ(c.expected, CreateClass(c.cls, c.super, c.ilp, c.type, c.length)) << c.what;
    // None of the refused cases left a class A behind.
    EXPECT_TRUE(ClassNames(1, "A", 0, nullptr).empty());

    // Without "super_class_name".
    ZELRV_ClassPropertyList *clps = nullptr;
    // An empty CLP list and a null one both lack super_class_name.
    ZELRV_ClassPropertyList_Allocate(&clps, 1);
    EXPECT_EQ(ZELRV_RC_SUPERCLASS_MISSING, ZELRV_Class_Create(repo_, "A", clps, nullptr));
    EXPECT_EQ(ZELRV_RC_SUPERCLASS_MISSING, ZELRV_Class_Create(repo_, "A", nullptr, nullptr));
    ZELRV_ClassPropertyList_Free(&clps);
}

TEST_F(ClassesTest, ClpDefinitionsAndValues) {
    ZELRV_ClassPropertyList *defs = nullptr;
    // "*" gives Router's four CLPs in order, super_class_name first, so index 4 is past the end.
    ASSERT_EQ(0, ZELRV_ClassPropertyDefList_Select(repo_, "Router", "*", &defs));
    std::vector<std::string> names;
    ClassPropertyRecord r{};
    for (int32_t i = 0; ZELRV_ClassPropertyDefList_GetNext(defs, i, &r) == 0; ++i) names.push_back(r.name);
    EXPECT_EQ((std::vector<std::string>{"super_class_name", "description", "vendor", "max_ports"}), names);
    EXPECT_EQ(ZELRV_RC_END_OF_DATA, ZELRV_ClassPropertyDefList_GetNext(defs, 4, &r));
    ASSERT_EQ(0, ZELRV_ClassPropertyDef_Get(defs, "super_class_name", &r, 0));
    // One byte more than ZELRV_DATA_MAX, for the terminator.
    char text[ZELRV_DATA_MAX + 1];
    ASSERT_EQ(0, ZELRV_Data_ToString(&r.value, ZELRV_DATA_MAX, text));
    EXPECT_STREQ("Device", text);
    EXPECT_EQ(ZELRV_RC_NO_MATCH, ZELRV_ClassPropertyDef_Get(defs, "nope", &r, 0));
    ZELRV_ClassPropertyList_Free(&defs);

    // An unknown name among known ones is passed over; only unknown ones: 16.
    ASSERT_EQ(0, ZELRV_ClassPropertyDefList_Select(repo_, "Router", "super_class_name,nope", &defs));
    EXPECT_EQ(ZELRV_RC_NO_MATCH, ZELRV_ClassPropertyDef_Get(defs, "nope", &r, 0));
    ZELRV_ClassPropertyList_Free(&defs);
    EXPECT_EQ(ZELRV_RC_NO_MATCH, ZELRV_ClassPropertyDefList_Select(repo_, "Router", "nope", &defs));
    // An unknown class is refused and defs is left null.
    EXPECT_EQ(ZELRV_RC_INVALID_CLASS, ZELRV_ClassPropertyDefList_Select(repo_, "Nope", "*", &defs));
    EXPECT_EQ(nullptr, defs);

    // Update a value the way callers do: definition record, new value.
    ASSERT_EQ(0, ZELRV_ClassPropertyDefList_Select(repo_, "Router", "max_ports", &defs));
    ASSERT_EQ(0, ZELRV_ClassPropertyDef_Get(defs, "max_ports", &r, 0));
    ZELRV_ClassPropertyList_Free(&defs);
    // The definition record read back supplies name and type; only its value is replaced, with 96.
    // The update is then read back through a fresh select.
    int32_t n = 96;
    ASSERT_EQ(0, ZELRV_Data_Set(&r.value, ZELRV_TYPE_LONG, 4, &n));
    ZELRV_ClassPropertyList *values = nullptr;
    ZELRV_ClassPropertyList_Allocate(&values, 1);
    ZELRV_ClassPropertyList_Add(values, &r);
    ASSERT_EQ(0, ZELRV_ClassPropertyList_Update(repo_, "Router", values));
    ZELRV_ClassPropertyList_Free(&values);
    ASSERT_EQ(0, ZELRV_ClassPropertyDefList_Select(repo_, "Router", "max_ports", &defs));
    ASSERT_EQ(0, ZELRV_ClassPropertyDef_Get(defs, "max_ports", &r, 0));
    int32_t back = 0;
    ASSERT_EQ(0, ZELRV_Data_ToLong(&r.value, &back));
    EXPECT_EQ(96, back);
    ZELRV_ClassPropertyList_Free(&defs);
}

// Past the end, CLP definitions give 15 and ILP definitions 16; a missing
// name gives 16 for both.
TEST_F(ClassesTest, DefinitionListsPastTheEnd) {
    ZELRV_ClassPropertyList *clps = nullptr;
    ZELRV_InstancePropertyList *ilps = nullptr;
    ASSERT_EQ(0, ZELRV_ClassPropertyDefList_Select(repo_, "Router", "vendor,max_ports", &clps));
    ASSERT_EQ(0, ZELRV_InstancePropertyDefList_Select(repo_, "Router", "name,routing", &ilps));
    ClassPropertyRecord c{};
    InstancePropertyRecord i{};
    // Indices 0 and 1 are the two selected names in each list, so after the loop i holds the
    // second ILP, routing.
    for (int32_t index : {0, 1}) {
        EXPECT_EQ(0, ZELRV_ClassPropertyDefList_GetNext(clps, index, &c)) << index;
        EXPECT_EQ(0, ZELRV_InstancePropertyDefList_GetNext(ilps, index, &i)) << index;
    }
    EXPECT_STREQ("routing", i.name);
    // Indices 2 and 3 lie past the end, and -1 lies before the start.
    for (int32_t index : {2, 3, -1}) {
        EXPECT_EQ(ZELRV_RC_END_OF_DATA, ZELRV_ClassPropertyDefList_GetNext(clps, index, &c)) << index;
        EXPECT_EQ(ZELRV_RC_NO_MATCH, ZELRV_InstancePropertyDefList_GetNext(ilps, index, &i)) << index;
    }
    EXPECT_STREQ("routing", i.name);  // a failed read leaves the record alone
    // A list holds only the names selected into it. routing is an ILP and vendor a CLP, so neither
    // is found in the other list.
    EXPECT_EQ(ZELRV_RC_NO_MATCH, ZELRV_ClassPropertyDef_Get(clps, "routing", &c, 0));
    EXPECT_EQ(ZELRV_RC_NO_MATCH, ZELRV_InstancePropertyDef_Get(ilps, "vendor", &i, 0));
    ZELRV_ClassPropertyList_Free(&clps);
    ZELRV_InstancePropertyList_Free(&ilps);
}

TEST_F(ClassesTest, ClpUpdateErrors) {
    struct Case {
        const char *what;
        const char *cls;
        const char *name;
        int32_t type;
        const char *text;
        int32_t expected;
    } cases[] = {
        {"unknown class", "Nope", "vendor", 0, "x", ZELRV_RC_INVALID_CLASS},
        {"unknown CLP", "Router", "colour", 0, "x", ZELRV_RC_CLP_MISSING},
        {"type differs", "Router", "vendor", 1, "x", ZELRV_RC_DATATYPE_MISMATCH},
        {"too long", "Router", "vendor", 0, "0123456789012345678901234567890123456789012345678901234567890123456789",
         ZELRV_RC_TOO_LONG},
        {"superclass is read-only", "Router", "super_class_name", 0, "Switch", ZELRV_RC_READONLY},
    };
    for (const Case &c : cases) {
        // Each record is built from nothing. The value is always a string and type is set on its
        // own, so a type of 1 against vendor's string gives the mismatch, and the 70-character
        // text is longer than vendor takes.
        ClassPropertyRecord r{};
        r.marker = 1;
        std::strncpy(r.name, c.name, sizeof r.name - 1);
        r.type = c.type;
        ZELRV_Data_Set(&r.value, ZELRV_TYPE_STRING, static_cast<int32_t>(std::strlen(c.text)), c.text);
        ZELRV_ClassPropertyList *values = nullptr;
        ZELRV_ClassPropertyList_Allocate(&values, 1);
        ZELRV_ClassPropertyList_Add(values, &r);
        EXPECT_EQ(c.expected, ZELRV_ClassPropertyList_Update(repo_, c.cls, values)) << c.what;
        ZELRV_ClassPropertyList_Free(&values);
    }
}

TEST_F(ClassesTest, IlpDefaultUpdateReachesNewObjects) {
    ZELRV_InstancePropertyList *defs = nullptr;
    ASSERT_EQ(0, ZELRV_InstancePropertyDefList_Select(repo_, "Router", "routing", &defs));
    InstancePropertyRecord r{};
    // The routing definition is read, and only its default is replaced, with "bgp".
    ASSERT_EQ(0, ZELRV_InstancePropertyDef_Get(defs, "routing", &r, 0));
    ZELRV_InstancePropertyList_Free(&defs);
    ASSERT_EQ(0, ZELRV_Data_Set(&r.value, ZELRV_TYPE_STRING, 3, "bgp"));
    ZELRV_InstancePropertyList *values = nullptr;
    ZELRV_InstancePropertyList_Allocate(&values, 1);
    ZELRV_InstancePropertyList_Add(values, &r);
    ASSERT_EQ(0, ZELRV_InstancePropertyList_Update(repo_, "Router", values));
    // The same record under a name Router does not have.
    std::strcpy(r.name, "colour");
    ZELRV_InstancePropertyList_Free(&values);
    ZELRV_InstancePropertyList_Allocate(&values, 1);
    ZELRV_InstancePropertyList_Add(values, &r);
    EXPECT_EQ(ZELRV_RC_NO_ILP, ZELRV_InstancePropertyList_Update(repo_, "Router", values));
    ZELRV_InstancePropertyList_Free(&values);
    // A default that is not a number would be kept as "no default".
    std::strcpy(r.name, "load");
    r.type = ZELRV_TYPE_DOUBLE;
    const double nan = std::nan("");
    ASSERT_EQ(0, ZELRV_Data_Set(&r.value, ZELRV_TYPE_DOUBLE, 8, &nan));
    ZELRV_InstancePropertyList_Allocate(&values, 1);
    ZELRV_InstancePropertyList_Add(values, &r);
    // A NaN default is refused.
    EXPECT_EQ(ZELRV_RC_INVALID_VALUE, ZELRV_InstancePropertyList_Update(repo_, "Router", values));
    ZELRV_InstancePropertyList_Free(&values);

    // A second connection (its cache filled before the change) sees it too.
    ASSERT_EQ(0, CreateNamed("Router", "r1", 1));
    // The object made after the update shows bgp in routing, so new objects take the changed
    // default.
    EXPECT_EQ(1, CountByText("Router", "routing", "bgp"));
}

// other connects before Firewall exists. The class and its port_count default of 8 come from
// repo_, and the object comes from other without a port_count value. repo_ then finds it by
// port_count 8, so other used both the new class and the new default.
TEST_F(ClassesTest, OtherConnectionsSeeNewClassesAndDefaults) {
    ZELRV_Repository *other = nullptr;
    ASSERT_EQ(0, ZELRV_Repository_Connect(kernel_, path_.c_str(), &other, nullptr, nullptr));
    ASSERT_EQ(0, CreateClass("Firewall", "Device"));
    // Default changed here after `other` filled its cache.
    ZELRV_InstancePropertyList *defs = nullptr;
    ASSERT_EQ(0, ZELRV_InstancePropertyDefList_Select(repo_, "Firewall", "port_count", &defs));
    InstancePropertyRecord r{};
    ZELRV_InstancePropertyDef_Get(defs, "port_count", &r, 0);
    ZELRV_InstancePropertyList_Free(&defs);
    int32_t n = 8;
    ZELRV_Data_Set(&r.value, ZELRV_TYPE_LONG, 4, &n);
    ZELRV_InstancePropertyList *values = nullptr;
    ZELRV_InstancePropertyList_Allocate(&values, 1);
    ZELRV_InstancePropertyList_Add(values, &r);
    ASSERT_EQ(0, ZELRV_InstancePropertyList_Update(repo_, "Firewall", values));
    ZELRV_InstancePropertyList_Free(&values);

    ZELRV_PropertyList *list = nullptr;
    // Three slots: uuid, name and ip_address.
    ZELRV_PropertyList_Allocate(&list, 3);
    unsigned char uuid[16] = {1};
    ZELRV_PropertyList_Add(list, "uuid", ZELRV_TYPE_UUID, 16, uuid, 0);
    ZELRV_PropertyList_Add(list, "name", ZELRV_TYPE_STRING, 2, "f1", 0);
    ZELRV_PropertyList_Add(list, "ip_address", ZELRV_TYPE_STRING, 1, "1", 0);
    ASSERT_EQ(0, ZELRV_Object_Create(other, "Firewall", list));
    ZELRV_PropertyList_Free(&list);

    ZELRV_ObjectCriteria *crit = nullptr;
    ZELRV_ObjectCriteria_Allocate(&crit, 1);
    ZELRV_ObjectCriteria_Add(crit, "port_count", ZELRV_TYPE_LONG, 4, &n, 0, 1);
    ZELRV_ObjectList *objects = nullptr;
    int32_t count = 0;
    ASSERT_EQ(0, ZELRV_ObjectList_Select(repo_, "Firewall", crit, "name", 0, &objects, &count, 0, nullptr));
    EXPECT_EQ(1, count);
    ZELRV_ObjectList_Free(&objects);
    ZELRV_ObjectCriteria_Free(&crit);
    ZELRV_Repository_Disconnect(&other);
}

// Every refusal that comes from inside a write transaction (object
// creation, value and default updates, class creation, schema loading) ends
// that transaction: the same connection then makes an object at once, and
// another connection sees it.
TEST_F(ClassesTest, RefusalsInsideATransactionLeaveTheConnectionClean) {
    // Records for ZELRV_ClassPropertyList_Update / ZELRV_InstancePropertyList_Update.
    const auto clp_update = [&](const char *name, int32_t type, const char *text) {
        // Builds a one-record CLP update of Router. The value is always a string and type is set
        // separately, so a type mismatch can be staged.
        ClassPropertyRecord r{};
        r.marker = 1;
        std::strncpy(r.name, name, sizeof r.name - 1);
        r.type = type;
        ZELRV_Data_Set(&r.value, ZELRV_TYPE_STRING, static_cast<int32_t>(std::strlen(text)), text);
        ZELRV_ClassPropertyList *values = nullptr;
        ZELRV_ClassPropertyList_Allocate(&values, 1);
        ZELRV_ClassPropertyList_Add(values, &r);
        int32_t rc = ZELRV_ClassPropertyList_Update(repo_, "Router", values);
        ZELRV_ClassPropertyList_Free(&values);
        return rc;
    };
    // Builds a one-record ILP default update of Router from a value of the given type, length and
    // raw bytes.
    const auto ilp_update = [&](const char *name, int32_t type, int32_t length, const void *raw) {
        InstancePropertyRecord r{};
        r.marker = 1;
        std::strncpy(r.name, name, sizeof r.name - 1);
        r.type = type;
        ZELRV_Data_Set(&r.value, type, length, raw);
        ZELRV_InstancePropertyList *values = nullptr;
        ZELRV_InstancePropertyList_Allocate(&values, 1);
        ZELRV_InstancePropertyList_Add(values, &r);
        int32_t rc = ZELRV_InstancePropertyList_Update(repo_, "Router", values);
        ZELRV_InstancePropertyList_Free(&values);
        return rc;
    };
    // nan and four are captured by reference and live until every case has run.
    const double nan = std::nan("");
    const int32_t four = 4;
    struct Case {
        const char *what;
        int32_t expected;
        // std::function lets lambdas with different captures share one array.
        std::function<int32_t()> refused;
    } cases[] = {
        {"create without a required value", ZELRV_RC_REQUIRED_MISSING,
         [&] { return CreateNamed("Router", "no-ip", 1, nullptr); }},
        {"update clearing a required value", ZELRV_RC_REQUIRED_MISSING,
         [&] {
             ZELRV_PropertyList *list = nullptr;
             ZELRV_PropertyList_Allocate(&list, 1);
             ZELRV_PropertyList_Add(list, "ip_address", ZELRV_TYPE_STRING, 0, nullptr, 1);
             int32_t count = 0;
             // Null criteria aim the update at every Router.
             int32_t rc = ZELRV_Object_Update(repo_, "Router", nullptr, list, &count);
             ZELRV_PropertyList_Free(&list);
             return rc;
         }},
        {"CLP superclass", ZELRV_RC_READONLY, [&] { return clp_update("super_class_name", 0, "Switch"); }},
        {"unknown CLP", ZELRV_RC_CLP_MISSING, [&] { return clp_update("colour", 0, "red"); }},
        {"CLP of another type", ZELRV_RC_DATATYPE_MISMATCH, [&] { return clp_update("vendor", 1, "x"); }},
        {"unknown ILP", ZELRV_RC_NO_ILP, [&] { return ilp_update("colour", ZELRV_TYPE_LONG, 4, &four); }},
        {"ILP default of another type", ZELRV_RC_DATATYPE_MISMATCH,
         [&] { return ilp_update("routing", ZELRV_TYPE_LONG, 4, &four); }},
        {"ILP default not a number", ZELRV_RC_INVALID_VALUE,
         [&] { return ilp_update("load", ZELRV_TYPE_DOUBLE, 8, &nan); }},
        {"class exists", ZELRV_RC_CLASS_EXISTS, [&] { return CreateClass("Router", "Device"); }},
        {"superclass unknown", ZELRV_RC_SUPERCLASS_MISSING, [&] { return CreateClass("A", "Nope"); }},
        {"final superclass", ZELRV_RC_SYSTEM_CLASS, [&] { return CreateClass("A", "StatusName"); }},
        {"inherited property again", ZELRV_RC_PROPERTY_EXISTS, [&] { return CreateClass("A", "Device", "Name"); }},
        {"bad declared length", ZELRV_RC_INVALID_LENGTH, [&] { return CreateClass("A", "Device", "p", 0, 0); }},
        {"second class of a schema", ZELRV_RC_CLASS_EXISTS,
         [&] {
             char error[128];
             // The first class, Made, is valid and the second clashes with Router. Made stays, as
             // checked after the loop.
             return ZELRV_Schema_LoadText(repo_, "class Made : Device\nend\nclass Router : Device\nend\n", error,
                                          sizeof error);
         }},
    };
    ZELRV_Repository *other = nullptr;
    ASSERT_EQ(0, ZELRV_Repository_Connect(kernel_, path_.c_str(), &other, nullptr, nullptr));
    ASSERT_EQ(0, CreateNamed("Router", "before", 1));
    // "before" took UUID {1}, and each later object gets the next one, so none clash.
    unsigned char n = 2;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, c.refused());
        const std::string name = std::string("after ") + c.what;
        EXPECT_EQ(0, CreateNamed("Router", name, n++));
        // The count is taken through other, not repo_: other must see the new row at once.
        EXPECT_EQ(1, CountByText("Router", "name", name, other));
    }
    // The count is "before" plus one object per case, all with ip_address 10.0.0.1. The update
    // that tried to clear it changed none.
    EXPECT_EQ(static_cast<int32_t>(std::size(cases)) + 1, CountByText("Router", "ip_address", "10.0.0.1", other))
        << "no value was cleared";
    EXPECT_EQ(1, static_cast<int>(ClassNames(1, "Made", 0, nullptr).size())) << "the schema's first class stays";
    ZELRV_Repository_Disconnect(&other);
}

struct SchemaCase {
    const char *what;
    const char *text;
    int32_t expected;
    const char *error;
};

TEST_F(ClassesTest, SchemaErrorsNameTheLine) {
    const SchemaCase cases[] = {
        {"unknown type", "class A : Device\n  ilp p colour\nend\n", ZELRV_RC_DATATYPE_INVALID,
         "line 2: unknown type \"colour\""},
        {"missing end", "class A : Device\n", ZELRV_RC_INVALID_VALUE, "line 1: class \"A\" has no \"end\""},
        {"unknown superclass", "\nclass A : Nope\nend\n", ZELRV_RC_SUPERCLASS_MISSING,
         "line 2: class A: Superclass name missing"},
        {"bad default", "class A : Device\n  ilp p long = 12x\nend\n", ZELRV_RC_INVALID_VALUE,
         "line 2: bad integer value \"12x\""},
        {"default too long", "class A : Device\n  ilp p string(2) = \"abc\"\nend\n", ZELRV_RC_TOO_LONG,
         "line 2: value longer than 2 characters"},
        {"class exists", "class Router : Device\nend\n", ZELRV_RC_CLASS_EXISTS,
         "line 1: class Router: Class already exists"},
        {"property outside", "ilp p long\n", ZELRV_RC_INVALID_VALUE, "line 1: \"ilp\" outside a class"},
        {"unterminated string", "class A : Device\n ilp p string(3) = \"ab\nend\n", ZELRV_RC_INVALID_VALUE,
         "line 2: unterminated string"},
        {"unknown escape", "class A : Device\n ilp p string(3) = \"a\\qb\"\nend\n", ZELRV_RC_INVALID_VALUE,
         "line 2: unknown escape \\q"},
        {"class without colon", "class A Device\nend\n", ZELRV_RC_INVALID_VALUE,
         "line 1: expected \"class NAME : SUPERCLASS\""},
        {"class without superclass", "class A :\nend\n", ZELRV_RC_INVALID_VALUE,
         "line 1: expected \"class NAME : SUPERCLASS\""},
        {"bad class name", "class A-B : Device\nend\n", ZELRV_RC_INVALID_PROP_NAME, "line 1: bad class name \"A-B\""},
        {"class inside a class", "class A : Device\nclass B : Device\nend\n", ZELRV_RC_INVALID_VALUE,
         "line 2: class \"A\" has no \"end\""},
        {"end without class", "\n\nend\n", ZELRV_RC_INVALID_VALUE, "line 3: \"end\" without \"class\""},
        {"end with words", "class A : Device\nend now\n", ZELRV_RC_INVALID_VALUE,
         "line 2: unknown line starting \"end\""},
        {"property without type", "class A : Device\n ilp p\nend\n", ZELRV_RC_INVALID_VALUE,
         "line 2: expected \"ilp NAME TYPE\""},
        {"bad property name", "class A : Device\n clp a-b long\nend\n", ZELRV_RC_INVALID_PROP_NAME,
         "line 2: bad property name \"a-b\""},
        {"property name too long", "class A : Device\n ilp p0123456789012345678901234567890 long\nend\n",
         ZELRV_RC_TOO_LONG, "line 2: bad property name \"p0123456789012345678901234567890\""},
        {"text without length", "class A : Device\n ilp p string\nend\n", ZELRV_RC_INVALID_LENGTH,
         "line 2: type \"string\" needs a length"},
        {"integer with length", "class A : Device\n ilp p long(4)\nend\n", ZELRV_RC_INVALID_LENGTH,
         "line 2: type \"long\" takes no length"},
        {"length 0", "class A : Device\n ilp p string(0)\nend\n", ZELRV_RC_INVALID_LENGTH,
         "line 2: bad length in \"string(0)\""},
        {"length not a number", "class A : Device\n ilp p binary(x)\nend\n", ZELRV_RC_INVALID_LENGTH,
         "line 2: bad length in \"binary(x)\""},
        {"length too large", "class A : Device\n ilp p string(281)\nend\n", ZELRV_RC_TOO_LONG,
         "line 2: length over 280 in \"string(281)\""},
        {"unclosed length", "class A : Device\n ilp p string(5\nend\n", ZELRV_RC_INVALID_VALUE,
         "line 2: bad type \"string(5\""},
        {"required on a clp", "class A : Device\n clp p long required\nend\n", ZELRV_RC_INVALID_VALUE,
         "line 2: \"required\" applies to ilp lines only"},
        {"value without equals", "class A : Device\n ilp p long 5\nend\n", ZELRV_RC_INVALID_VALUE,
         "line 2: expected \"= VALUE\" at the end of the line"},
        {"equals without value", "class A : Device\n ilp p long =\nend\n", ZELRV_RC_INVALID_VALUE,
         "line 2: expected \"= VALUE\" at the end of the line"},
        {"integer overflow", "class A : Device\n ilp p long = 2147483648\nend\n", ZELRV_RC_INVALID_VALUE,
         "line 2: bad integer value \"2147483648\""},
        {"bad double", "class A : Device\n ilp p double = 1.5x\nend\n", ZELRV_RC_INVALID_VALUE,
         "line 2: bad double value \"1.5x\""},
        {"double not a number", "class A : Device\n ilp p double = nan\nend\n", ZELRV_RC_INVALID_VALUE,
         "line 2: bad double value \"nan\""},
        {"short uuid", "class A : Device\n ilp p uuid = 0011\nend\n", ZELRV_RC_INVALID_VALUE,
         "line 2: bad uuid value \"0011\""},
        {"uuid with a bad digit", "class A : Device\n ilp p uuid = 0011223g-4455-6677-8899-aabbccddeeff\nend\n",
         ZELRV_RC_INVALID_VALUE, "line 2: bad uuid value \"0011223g-4455-6677-8899-aabbccddeeff\""},
        {"odd binary", "class A : Device\n ilp p binary(4) = 0x123\nend\n", ZELRV_RC_INVALID_VALUE,
         "line 2: bad binary value \"0x123\""},
        {"binary too long", "class A : Device\n ilp p binary(1) = 0x1234\nend\n", ZELRV_RC_TOO_LONG,
         "line 2: value longer than 1 bytes"},
        {"two characters", "class A : Device\n ilp p char = \"ab\"\nend\n", ZELRV_RC_TOO_LONG,
         "line 2: value longer than 1 characters"},
        {"inherited property again", "class A : Device\n ilp Port_Count long\nend\n", ZELRV_RC_PROPERTY_EXISTS,
         "line 1: class A: Property already exists"},
        {"final superclass", "class A : StatusName\nend\n", ZELRV_RC_SYSTEM_CLASS,
         "line 1: class A: Class is a system class"},
    };
    // Each case checks the return code and also the exact error text.
    for (const SchemaCase &c : cases) {
        char error[128];
        EXPECT_EQ(c.expected, ZELRV_Schema_LoadText(repo_, c.text, error, sizeof error)) << c.what;
        EXPECT_STREQ(c.error, error) << c.what;
    }
    // None of the refused texts left a class A.
    EXPECT_TRUE(ClassNames(1, "A", 0, nullptr).empty());
    char tiny[8];
    EXPECT_EQ(ZELRV_RC_DATATYPE_INVALID, ZELRV_Schema_LoadText(repo_, cases[0].text, tiny, sizeof tiny));
    EXPECT_STREQ("line 2:", tiny);
    // A missing file gives SYSTEM_ERROR, and a null error buffer with size 0 is accepted.
    EXPECT_EQ(ZELRV_RC_SYSTEM_ERROR, ZELRV_Schema_LoadFile(repo_, dir_.File("missing.schema").c_str(), nullptr, 0));
}

// A class of more instance-level properties than the store allows (1,500,
// inherited ones included) is refused at once with 41 and a reason naming
// the limit; one of exactly 1,500 is made.  ManagedObject holds 12.
TEST_F(ClassesTest, ClassesOfTooManyIlpsAreRefusedAtOnce) {
    // wide(name, own) makes a class under ManagedObject with own long ILPs p0 to p(own-1), one per
    // line after the class line.
    auto wide = [](const char *name, int own) {
        std::string text = std::string("class ") + name + " : ManagedObject\n";
        for (int i = 0; i < own; ++i) text += "  ilp p" + std::to_string(i) + " long\n";
        return text + "end\n";
    };
    const std::string limit = "a class holds at most 1500 instance-level properties, inherited ones included; ";
    const struct {
        const char *what;
        std::string text;
        int32_t expected;
        std::string error;
    } cases[] = {
        {"one too many with the inherited ones", wide("Wider", 1489), ZELRV_RC_TOO_LONG,
         "line 1: class Wider: Data length too long: " + limit + "this one would hold 1501"},
        {"far too many: the parse stops at the first one past the limit", wide("Huge", 200000), ZELRV_RC_TOO_LONG,
         "line 1502: " + limit + "this one would hold 1501 or more"},
        {"exactly the limit", wide("Wide", 1488), ZELRV_RC_OK, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        char error[256];
        EXPECT_EQ(c.expected, ZELRV_Schema_LoadText(repo_, c.text.c_str(), error, sizeof error));
        // On success, error holds the empty string.
        EXPECT_EQ(c.error, error);
    }
    char reason[256];
    long native = -1;
    // Neither refused class exists, and the one at the limit does.
    EXPECT_TRUE(ClassNames(1, "Wider", 0, nullptr).empty());
    EXPECT_TRUE(ClassNames(1, "Huge", 0, nullptr).empty());
    EXPECT_EQ(1u, ClassNames(1, "Wide", 0, nullptr).size());
    ASSERT_EQ(0, CreateNamed("Wide", "w1", 1, nullptr));  // every column inserted and read back
    EXPECT_EQ(1, CountByText("Wide", "name", "w1"));
    // The reason stays for ZELRV_Repository_GetSQLError after a refusal.
    ASSERT_EQ(ZELRV_RC_TOO_LONG, ZELRV_Schema_LoadText(repo_, wide("Wider", 1489).c_str(), nullptr, 0));
    ASSERT_EQ(0, ZELRV_Repository_GetSQLError(repo_, reason, sizeof reason, &native));
    EXPECT_EQ(limit + "this one would hold 1501", std::string(reason));
}

// Texts made by cutting, doubling and changing characters of a valid
// schema: each loads, or fails with a code and "line N: reason" naming a
// line of the text, and never writes past the error buffer.
TEST_F(ClassesTest, DamagedSchemasFailCleanly) {
    // A valid schema with one ILP of each kind, comments and an escaped quote; each round's damage
    // starts from it.
    const std::string base = R"(# sample
class Gadget : Device
    clp colour  string(10) = "blue \"sky\""
    ilp t       text(20) = "text"   # comment
    ilp l       long = -42
    ilp d       double = 2.5
    ilp u       uuid = 00112233-4455-6677-8899-aabbccddeeff
    ilp c       char = "x"
    ilp b       binary(4) = 0x0a0B0c0d
    ilp r       long required
end
class Widget : Gadget
end
)";
    // The characters that matter to the schema syntax, so the edits tend to hit the parser's edge
    // cases.
    const std::string alphabet = "\"\\=:#() \t\n0x9aZ_-(),.e+";
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so every run makes the same 300 texts.
    // next(n) takes bits 16 and up modulo n, giving 0 to n - 1.
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 300; ++round) {
        std::string text = base;
        // Each text gets one to three edits: cut 1 to 8 characters, insert one, replace one, or
        // double up to 39 characters at the position.
        for (uint32_t edits = 1 + next(3); edits > 0; --edits) {
            // at lies below text.size(). The base is long enough that three cuts of at most 8
            // characters never empty it, so next is never asked for a modulo of zero.
            size_t at = next(static_cast<uint32_t>(text.size()));
            switch (next(4)) {
            case 0: text.erase(at, 1 + next(8)); break;
            case 1: text.insert(at, 1, alphabet[next(static_cast<uint32_t>(alphabet.size()))]); break;
            case 2: text[at] = alphabet[next(static_cast<uint32_t>(alphabet.size()))]; break;
            default: text.insert(at, text.substr(at, next(40))); break;
            }
        }
        // 64 bytes are offered. The 8 after them are filled with 0x5a and must stay so, and a
        // terminator must lie within the 64.
        char error[64 + 8];
        std::memset(error, 0x5a, sizeof error);
        int32_t rc = ZELRV_Schema_LoadText(repo_, text.c_str(), error, 64);
        SCOPED_TRACE(text);
        for (size_t i = 64; i < sizeof error; ++i) ASSERT_EQ(0x5a, error[i]) << "written past the buffer";
        ASSERT_NE(nullptr, std::memchr(error, '\0', 64));
        // A text that loads leaves error as the empty string.
        if (rc == 0) {
            EXPECT_STREQ("", error);
            continue;
        }
        int line = 0, used = 0;
        // %n stores how far "line N: " reached, and a reason must follow it. N must fall between 1
        // and the number of lines, counting a last line without a newline.
        ASSERT_EQ(1, std::sscanf(error, "line %d: %n", &line, &used)) << rc << " " << error;
        EXPECT_GT(used, 0) << error;
        EXPECT_NE('\0', error[used]) << "no reason: " << error;
        EXPECT_GE(line, 1);
        EXPECT_LE(line, 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n')));
        // Every failing code must also have a text.
        EXPECT_NE(nullptr, ZELRV_ReturnCode_Text(rc));
    }
}

// Loads one ILP of each type with a default, then reads the defaults back through the typed
// getters.
TEST_F(ClassesTest, SchemaValuesOfEveryType) {
    const char *text = R"(
class Everything : ManagedObject   # a comment
    clp colour  string(10) = "blue \"sky\""
    ilp t       text(20) = "text"
    ilp l       long = -42
    ilp f       flag = 1
    ilp d       double = 2.5
    ilp u       uuid = 00112233-4455-6677-8899-aabbccddeeff
    ilp c       char = "x"
    ilp b       binary(4) = 0x0a0B0c0d
    ilp r       long required
end
)";
    char error[128];
    ASSERT_EQ(0, ZELRV_Schema_LoadText(repo_, text, error, sizeof error)) << error;
    ZELRV_InstancePropertyList *defs = nullptr;
    ASSERT_EQ(0, ZELRV_InstancePropertyDefList_Select(repo_, "Everything", "l,d,u,b,r", &defs));
    InstancePropertyRecord r{};
    int32_t l = 0;
    double d = 0;
    unsigned char u[16], b[4];
    ZELRV_InstancePropertyDef_Get(defs, "l", &r, 0);
    ZELRV_Data_ToLong(&r.value, &l);
    EXPECT_EQ(-42, l);
    ZELRV_InstancePropertyDef_Get(defs, "d", &r, 0);
    ZELRV_Data_ToDouble(&r.value, &d);
    // 2.5 is exact in binary, so plain equality holds.
    EXPECT_EQ(2.5, d);
    ZELRV_InstancePropertyDef_Get(defs, "u", &r, 0);
    ZELRV_Data_ToUuid(&r.value, u);
    // The UUID text gives 00 as the first byte and ff as the last.
    EXPECT_EQ(0x00, u[0]);
    EXPECT_EQ(0xff, u[15]);
    ZELRV_InstancePropertyDef_Get(defs, "b", &r, 0);
    EXPECT_EQ(4, r.value.length);
    ZELRV_Data_ToBinary(&r.value, 4, b);
    // Hex digits may be in either case: 0x0a0B0c0d gives four bytes, with b[1] equal to 0x0b.
    EXPECT_EQ(0x0b, b[1]);
    ZELRV_InstancePropertyDef_Get(defs, "r", &r, 0);
    // The required keyword sets the record's required field.
    EXPECT_EQ(1, r.required);
    EXPECT_EQ(0, r.value.length);  // no default
    ZELRV_InstancePropertyList_Free(&defs);
}

}  // namespace
}  // namespace moxrv_test
