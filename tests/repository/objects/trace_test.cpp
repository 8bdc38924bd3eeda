// The trace of one operation of each kind, line by line.  The trace setting
// is read when the library loads, so each test runs again in a child process
// whose per-user settings name a trace file.
#include <string>
#include <vector>

#include "repository/objects/objects_fixture.h"

namespace {

using objects_test::TraceTail;
using objects_test::Uuid;

// Objects are created only in the child, where the test body runs.
class Trace : public objects_test::ObjectsTest {
protected:
    // In the parent: reruns the test in a child with tracing on and returns
    // true; in the child: returns false and the test body runs.
    bool RanInChild() {
        // In the parent, the child has already run the whole test, so the body must be skipped.
        if (objects_test::RanInTracingChild()) return true;
        Create("Device", "one", 1);
        Create("Device", "twin", 2);
        Create("Device", "twin", 3);
        return false;
    }
};

using objects_test::Join;
using objects_test::Prefixed;

// Expected lines of one GetUuidByClassAndName run. "Now get some details" appears only on success,
// before the end line.
std::vector<std::string> UuidLookup(const char *object, int found, int rc) {
    const std::string o(object);
    std::vector<std::string> m = {"Start...", "Object name:<" + o + "> Class name:<Device>", "Allocate successful",
                                  "Successfully added name to criteria - now get 'list' for object <" + o +
                                      "> class <Device>",
                                  std::to_string(found) + " objects found"};
    // found is the count the select reported, so "twin" gives "2 objects found" with rc 8.
    if (rc == 0) m.push_back("Now get some details");
    m.push_back("End, rc = " + std::to_string(rc));
    return Prefixed("ZELEx_GetUuidByClassAndName", m);
}

// Both existence checks trace their own start, then the nested UUID lookup's complete trace, then
// their own end as "false" or "true". The check by UUID traces under the GetNameByUuid prefix.
TEST_F(Trace, NameAndUuidLookups) {
    if (RanInChild()) return;
    // The tail starts after the objects were created, so setup lines are excluded.
    TraceTail tail;
    ZELEx_UUID uuid;
    char name[ZELEX_OBJECT_NAME_SIZE];
    ZELEx_GetUuidByClassAndName(repository(), "Device", "one", &uuid);
    ZELEx_IfObjectExist(repository(), "twin", "Device");
    ZELEx_IfObjectExists(repository(), "one", "Device");
    // Uuid(9) names no object, so the lookup traces "0 objects found" and ends with 3.
    ZELEx_GetNameByUuid(repository(), Uuid(9), "Device", name);
    ZELEx_IfObjectExistsByUuid(repository(), Uuid(1), "Device");
    EXPECT_EQ(Join({UuidLookup("one", 1, 0),
                    Prefixed("ZELEx_IfObjectExist", {"Started..", "Class:<Device>, Object:<twin>"}),
                    UuidLookup("twin", 2, 8), Prefixed("ZELEx_IfObjectExist", {"End, rc = false"}),
                    Prefixed("ZELEx_IfObjectExists", {"Started..", "Class:<Device>, Object:<one>"}),
                    UuidLookup("one", 1, 0), Prefixed("ZELEx_IfObjectExists", {"End, rc = true"}),
                    Prefixed("ZELEx_GetNameByUuid",
                             {"Start...", "Allocate successful", "Successfully added uuid to criteria - now get 'list'",
                              "0 objects found", "End, rc = 3"}),
                    Prefixed("ZELEx_GetNameByUuid",
                             {"Start...", "Allocate successful", "Successfully added uuid to criteria - now get 'list'",
                              "1 objects found", "End, rc = 0"})}),
              tail.Lines());
}

// Three cases are traced. A missing object traces the failed select with rc 0. Counting "one"
// traces only its start and end. Filling traces the count and then the conversion of its single
// value.
TEST_F(Trace, ObjectStructure) {
    if (RanInChild()) return;
    TraceTail tail;
    int32_t count = 0;
    PropertyStruct *list = ZELEx_AllocPropertyStruct(1);
    ZELEx_BuildObjectStructure(repository(), "Device", "missing", nullptr, &count);
    ZELEx_BuildObjectStructure(repository(), "Device", "one", nullptr, &count);
    ZELEx_BuildObjectStructure(repository(), "Device", "one", list, &count);
    ZELEx_FreePropertyStruct(list);
    EXPECT_EQ(Join({Prefixed("ZELEx_BuildObjectStructure",
                             {"Start...", "Unable to select object - rc = 0, number = 0", "End, rc = 0", "Start...",
                              "End, rc = 0", "Start...", "property count = 20, rc=0"}),
                    // the value is rendered by the conversion, which names itself
                    Prefixed("ZELEx_ZELDataToString", {"Started...", "End, rc = 0", "End, rc = 0"})}),
              tail.Lines());
}

// The second call's criterion "zz" for the uuid property cannot be converted. It ends with 33
// before any select, so no match line is traced.
TEST_F(Trace, EnumObjects) {
    if (RanInChild()) return;
    TraceTail tail;
    PropertyStruct *criteria = ZELEx_AllocPropertyStruct(1);
    std::strcpy(criteria->name, "name");
    std::strcpy(criteria->value, "twin");
    int32_t count = 0;
    char buffer[64];
    // Two "twin" objects match, and the trace reports both before building the list.
    ZELEx_EnumObjects(repository(), "Device", criteria, &count, buffer, 1);
    std::strcpy(criteria->name, "u_uuid");
    std::strcpy(criteria->value, "zz");
    ZELEx_EnumObjects(repository(), "Device", criteria, &count, buffer, 1);
    ZELEx_FreePropertyStruct(criteria);
    EXPECT_EQ(Prefixed("ZELEx_EnumObjects", {"Started..", "<name><twin>", "Select rc = 0. We have 2 matches",
                                             "Now build the comma separated list", "End, rc = 0", "Started..",
                                             "<u_uuid><zz>", "Unable to convert to uuid, property <u_uuid>, value <zz>",
                                             "Unable to add property <u_uuid> to list", "End, rc = 33"}),
              tail.Lines());
}

// SetILPValueByUuid traces under the SetILPValue prefix and stops with 16 after finding no object.
// GetILPValueByUuid traces under the GetILPValue prefix, with the value rendered by the
// conversion.
TEST_F(Trace, SetAndGetValues) {
    if (RanInChild()) return;
    TraceTail tail;
    ZELEx_SetILPValue(repository(), "Device", "one", "l_long", "12");
    ZELEx_SetILPValueByUuid(repository(), "Device", Uuid(9), "l_long", "13");
    char value[16];
    const ZELEx_UUID uuid = Uuid(1);
    ZELEx_GetILPValueByUuid(repository(), "Device", &uuid, "l_long", value, 15);
    ZELEx_GetILPValueByUuid(repository(), "Device", &uuid, "undefined", value, 15);
    // The opening lines of the first set, up to adding the criterion.
    const std::vector<std::string> set_start = {"Start...", "Class:<Device>, property:<l_long>, new value <12>",
                                                "Issued the select", "Allocate ok",
                                                "ZELRV_ObjectCriteria_Add successful"};
    EXPECT_EQ(
        Join({Prefixed("ZELEx_SetILPValue",
                       Join({set_start,
                             {"We have 1 objects, 1 properties, rc = 0", "RetCode from ZELRV_Object_GetNext = 0",
                              "Success allocating property list", "Success adding to property list",
                              "Success updating property", "End, rc = 0"}})),
              Prefixed("ZELEx_SetILPValue", {"Start...", "Class:<Device>, property:<l_long>, new value <13>",
                                             "Issued the select", "Allocate ok", "ZELRV_ObjectCriteria_Add successful",
                                             "We have 0 objects, 1 properties, rc = 0", "End, rc = 16"}),
              Prefixed("ZELEx_GetILPValue",
                       {"Started..", "Allocate ok", "ZELRV_ObjectCriteria_Add successful",
                        "About to add ILPName <l_long>", "We have 1 objects, 1 properties, rc = 0",
                        "RetCode from ZELRV_Object_GetNext = 0", "RetCode from ZELRV_ObjectProperty_GetByName = 0"}),
              Prefixed("ZELEx_ZELDataToString",
                       {"Started...", "End, rc = 0", "Value returned for property <l_long> is <12>", "End, rc = 0"}),
              // a select that fails is not followed by the counts line
              Prefixed("ZELEx_GetILPValue", {"Started..", "Allocate ok", "ZELRV_ObjectCriteria_Add successful",
                                             "About to add ILPName <undefined>", "End, rc = 40"})}),
        tail.Lines());
}

// Traced here: GetILPDataType, which leaves no line, ReturnILPs for Other (12 inherited ILPs), and
// ReturnProperties with a null buffer, which still reports 20. The two UpdateILPValue calls
// differ: a known property's success is traced by the conversion, and an unknown one ends with 16
// after the failed definition select.
TEST_F(Trace, DefinitionsAndDefaults) {
    if (RanInChild()) return;
    TraceTail tail;
    char list[512];
    int32_t count = 0;
    InstancePropertyRecord record;
    ZELEx_GetILPDataType(repository(), "Device", "l_long", &record);  // writes nothing
    ZELEx_ReturnILPs(repository(), "Other", list, &count);
    ZELEx_ReturnProperties(repository(), "one", "Device", nullptr, &count);
    ZELEx_UpdateILPValue(repository(), "Device", "l_long", "8");
    ZELEx_UpdateILPValue(repository(), "Device", "undefined", "8");
    ZELEx_CreateILP(nullptr, repository(), "Device", nullptr, 0);
    EXPECT_EQ(Join({Prefixed("ZELEx_ReturnILPs",
                             {"Start...", "Return ILPs for class <Other>", "We have 12 ILPs", "End, rc = 0"}),
                    Prefixed("ZELEx_ReturnProperties", {"Start...", "Return properties for object <one> class <Device>",
                                                        "We have 20 properties for this object", "End, rc = 0"}),
                    Prefixed("ZELEx_UpdateILPValue",
                             {"Started..", "Class:<Device>, property:<l_long>, new value <8>", "Issued the select"}),
                    Prefixed("ZELEx_StringToZELData", {"Started...", "End, rc = 0", "End, rc = 0"}),
                    Prefixed("ZELEx_UpdateILPValue",
                             {"Started..", "Class:<Device>, property:<undefined>, new value <8>",
                              "Unable to select instance level property definitions - rc = 16", "End, rc = 16"}),
                    Prefixed("ZELEx_CreateILP", {"not implemented"})}),
              tail.Lines());
}

// Two attempts and five faults. Each attempt traces its allocation, criterion and SQL error lines
// again before the single end line with 29.
TEST_F(Trace, RetriesTraceEveryDatabaseError) {
    if (RanInChild()) return;
    ZELEx_SetSQLErrorRetries(2);
    ZELRV_Test_InjectFault("ZELRV_ObjectList_Select", 5, ZELRV_RC_DATABASE);
    TraceTail tail;
    ZELEx_UUID uuid;
    EXPECT_EQ(ZELEX_RC_DATABASE, ZELEx_GetUuidByClassAndName(repository(), "Device", "one", &uuid));
    const std::vector<std::string> attempt = {
        "Allocate successful", "Successfully added name to criteria - now get 'list' for object <one> class <Device>",
        "SQL Error Encountered..."};
    EXPECT_EQ(
        Prefixed("ZELEx_GetUuidByClassAndName",
                 Join({{"Start...", "Object name:<one> Class name:<Device>"}, attempt, attempt, {"End, rc = 29"}})),
        tail.Lines());
}

// A database error that lasts through every attempt is traced once per
// attempt and by nothing else: no failure line of the step, no counts.
TEST_F(Trace, PersistentDatabaseErrorsOfValuesAndDefaults) {
    // One attempt with one fault, for a definition select and then an object select.
    if (RanInChild()) return;
    ZELEx_SetSQLErrorRetries(1);
    TraceTail tail;
    ZELRV_Test_InjectFault("ZELRV_InstancePropertyDefList_Select", 1, ZELRV_RC_DATABASE);
    EXPECT_EQ(ZELEX_RC_DATABASE, ZELEx_UpdateILPValue(repository(), "Device", "l_long", "8"));
    ZELRV_Test_InjectFault("ZELRV_ObjectList_Select", 1, ZELRV_RC_DATABASE);
    char value[16];
    const ZELEx_UUID uuid = Uuid(1);
    EXPECT_EQ(ZELEX_RC_DATABASE, ZELEx_GetILPValueByUuid(repository(), "Device", &uuid, "l_long", value, 15));
    EXPECT_EQ(Join({Prefixed("ZELEx_UpdateILPValue", {"Started..", "Class:<Device>, property:<l_long>, new value <8>",
                                                      "SQL Error Encountered...", "End, rc = 29"}),
                    Prefixed("ZELEx_GetILPValue",
                             {"Started..", "Allocate ok", "ZELRV_ObjectCriteria_Add successful",
                              "About to add ILPName <l_long>", "SQL Error Encountered...", "End, rc = 29"})}),
              tail.Lines());
}

}  // namespace

namespace {

using objects_test::Join;
using objects_test::Prefixed;

// A single Device "one" with Uuid(1) is enough for creating, deleting and reading severity.
class LifecycleTrace : public objects_test::ObjectsTest {
protected:
    bool RanInChild() {
        if (objects_test::RanInTracingChild()) return true;
        Create("Device", "one", 1);
        return false;
    }
};

TEST_F(LifecycleTrace, CreateDeleteAndSeverity) {
    if (RanInChild()) return;
    objects_test::TraceTail tail;
    PropertyStruct *list = ZELEx_AllocPropertyStruct(1);
    std::strcpy(list->name, "l_long");
    std::strcpy(list->value, "5");
    ZELEx_CreateObject(repository(), "Device", "made", list);
    // A null property list creates the object with 0 extra properties.
    ZELEx_CreateObject(repository(), "Device", "bare", nullptr);
    std::strcpy(list->name, "u_uuid");
    std::strcpy(list->value, "zz");
    // "zz" cannot be converted to a UUID, so creation stops with 33 before any create call.
    ZELEx_CreateObject(repository(), "Device", "never", list);
    ZELEx_FreePropertyStruct(list);
    // Deleting a missing object traces its start, then the nested UUID lookup. The error line and
    // the final end line also carry the lookup's prefix.
    ZELEx_DeleteObject(repository(), "missing", "Device");
    ZELEx_DeleteObjectByUuid(repository(), objects_test::Uuid(1), "Device");
    ZELEx_GetSeverity(repository(), "Device", "made");
    const std::vector<std::string> lines = tail.Lines();
    // 18 creation lines, 1 deletion start and 8 lookup lines make the first 27.
    const std::vector<std::string> head(lines.begin(), lines.begin() + 27);
    EXPECT_EQ(
        Join({Prefixed("ZELEx_CreateObject",
                       {"Started..", "<l_long><5>", "ObjectName <made> added to list", "New uuid created and added",
                        "CreateObject called, class <Device>, 1 properties to add", "New object added", "End, rc = 0",
                        "Started..", "ObjectName <bare> added to list", "New uuid created and added",
                        "CreateObject called, class <Device>, 0 properties to add", "New object added", "End, rc = 0",
                        "Started..", "<u_uuid><zz>", "Unable to convert to uuid, property <u_uuid>, value <zz>",
                        "Unable to add property <u_uuid> to list", "End, rc = 33"}),
              Prefixed("ZELEx_DeleteObject", {"Started.."}),
              Prefixed("ZELEx_GetUuidByClassAndName",
                       {"Start...", "Object name:<missing> Class name:<Device>", "Allocate successful",
                        "Successfully added name to criteria - now get 'list' for object <missing> class <Device>",
                        "0 objects found", "End, rc = 8",
                        "Error getting uuid for object <missing> class <Device> - error 8", "End, rc = 8"})}),
        head);
    // The deletion by UUID names nothing and writes under the current name.
    const std::vector<std::string> by_uuid(lines.begin() + 27, lines.begin() + 31);
    EXPECT_EQ(Prefixed("ZELEx_GetUuidByClassAndName", {"Allocate successful", "Successfully added uuid to criteria",
                                                       "1 objects deleted", "End, rc = 0"}),
              std::vector<std::string>(by_uuid.begin(), by_uuid.begin() + 4));
    // Index 31 is the first line after the four deletion lines.
    EXPECT_EQ("ZELEx_GetSeverity: Started...", lines[31]);
    // The last two lines come from the conversion of the severity value and end the trace.
    EXPECT_EQ(Prefixed("ZELEx_ZELDataToString",
                       {"Called ZELEx_GetLPValue successfully - severity = 0, 0", "End, rc = 0"}),
              std::vector<std::string>(lines.end() - 2, lines.end()));
}

}  // namespace
