// values.cpp - the properties of one object: their names, and the value
// of one property read or set, the object named within its class or by
// UUID.
#include <cstring>
#include <string_view>

#include "frame/frame.h"
#include "objects/select.h"
#include "objects/value_entry.h"
#include "zelex.h"

namespace zelex {
namespace {

// Maps a null pointer to an empty text so that traces and the string view never see null.
constexpr const char *Text(const char *text) { return text != nullptr ? text : ""; }

// Selects the named object once and appends each of its property names to list; *count gets the
// property count only when the selection succeeded, otherwise 0.
int32_t ReturnProperties(ZELRV_Repository *repository, const char *object_name, const char *class_name, char *list,
                         int32_t *count) {
    SetOperationName("ZELEx_ReturnProperties");
    TraceMessage("Start...");
    TraceMessage("Return properties for object <%s> class <%s>", object_name, class_name);
    AppendToList(list, nullptr);

    QueryResources res;
    ObjectSelection selection;
    // Only the object key is given here; no property name is passed, unlike the value reads.
    int32_t rc = SelectObjectWithRetries(repository, class_name, ObjectKey::ByName(object_name), nullptr, 1, res, {},
                                         &selection);
    const int32_t property_count = selection.properties;
    // The reported count is the selection's property count, even if reading a name below stops
    // early.
    const int32_t found = rc == 0 ? property_count : 0;
    if (rc == 0 && list != nullptr) {
        TraceMessage("Build comma separated list");
        ZELRV_Object *object = nullptr;
        // Moves to the first object of the selection before the names are read by index; this
        // call's code is not kept.
        ZELRV_Object_GetNext(res.object_list, &object, nullptr);
        for (int32_t index = 0; index < property_count; ++index) {
            char name[ZELRV_NAME_BUFFER_SIZE] = {};
            // A failing name read ends the list and becomes the returned code.
            rc = ZELRV_ObjectProperty_GetByIndex(res.object_list, index, name, nullptr, nullptr, nullptr, nullptr);
            if (rc != 0) break;
            // Forces a terminator in case the name filled the whole buffer.
            name[sizeof name - 1] = '\0';
            AppendToList(list, name);
        }
    }
    // Written on failure too, as 0.
    if (count != nullptr) *count = found;
    TraceMessage("We have %d properties for this object", found);
    res.Release();
    TraceMessage("End, rc = %d", rc);
    return rc;
}

int32_t GetILPValueByUuid(ZELRV_Repository *repository, const char *class_name, const ZELEx_UUID *uuid,
                          const char *property_name, char *value, int32_t length) {
    SetOperationName("ZELEx_GetILPValue");
    TraceMessage("Started..");
    // The length is checked before the pointers, so a zero length with a null value still gives
    // ZELEX_RC_INVALID_LENGTH.
    if (length < 1) {
        TraceMessage("End, rc = %d", ZELEX_RC_INVALID_LENGTH);
        return ZELEX_RC_INVALID_LENGTH;
    }
    if (uuid == nullptr || value == nullptr) {
        TraceMessage("End, rc = %d", ZELRV_RC_INVALID_POINTER);
        return ZELRV_RC_INVALID_POINTER;
    }

    // The trace texts for each selection step, kept static so they outlive the call.
    static constexpr SelectTrace kTrace{
        .allocate_failed = "Unable to allocate storage for object criteria - rc = %d",
        .allocated = "Allocate ok",
        .added = "ZELRV_ObjectCriteria_Add successful",
        .selecting = "About to add ILPName <%s>",
        .selected = "We have %d objects, %d properties, rc = %d",
    };
    QueryResources res;
    ObjectSelection selection;
    int32_t rc = SelectObjectWithRetries(repository, class_name, ObjectKey::ByUuid(*uuid), property_name, 10, res,
                                         kTrace, &selection);
    // The operation ends without its closing line when the criteria could
    // not be allocated.
    if (selection.step == ObjectSelection::Step::kAllocate) return rc;

    // Only a successful selection reads the property; a failed one goes straight to the release
    // and the closing line.
    if (rc == 0) {
        ZELRV_Object *object = nullptr;
        rc = ZELRV_Object_GetNext(res.object_list, &object, nullptr);
        TraceMessage("RetCode from ZELRV_Object_GetNext = %d", rc);
        // ZELRV_RC_MORE_DATA means further objects follow; the first one is still read.
        if (rc == 0 || rc == ZELRV_RC_MORE_DATA) {
            int32_t type = 0;
            int32_t data_length = 0;
            const ZELData *data = nullptr;
            // The property is read by name from the object reached, giving its data type, raw
            // length and data.
            rc = ZELRV_ObjectProperty_GetByName(object, property_name, &type, &data_length, &data, nullptr);
            TraceMessage("RetCode from ZELRV_ObjectProperty_GetByName = %d", rc);
            if (rc == 0) {
                // The raw data is formatted as text into value, within length bytes; its code
                // becomes the result.
                rc = ZELEx_ZELDataToString(data, type, data_length, value, length);
                if (rc == 0) TraceMessage("Value returned for property <%s> is <%s>", property_name, value);
            }
        }
        // The object list is freed here, before the remaining resources are released.
        ZELRV_ObjectList_Free(&res.object_list);
    }
    res.Release();
    TraceMessage("End, rc = %d", rc);
    return rc;
}

int32_t GetILPValue(ZELRV_Repository *repository, const char *class_name, const char *object_name,
                    const char *property_name, char *value, int32_t length) {
    SetOperationName("ZELEx_GetILPValue");
    ZELEx_UUID uuid{};
    // The name is first turned into a UUID; a failed lookup returns its code without reading any
    // value.
    const int32_t rc = ZELEx_GetUuidByClassAndName(repository, class_name, object_name, &uuid);
    if (rc != 0) return rc;
    // The UUID read then makes all the argument checks, and sets the same operation name again.
    return GetILPValueByUuid(repository, class_name, &uuid, property_name, value, length);
}

// ---- Setting a value ---------------------------------------------------------
//
// One attempt reads the property's definition, selects the object, builds
// the new value as a property-list entry and updates the object.  A
// database error (29) of the definition's select, the object's select or
// the update repeats the whole attempt; any other failure ends the
// operation.

// How an attempt of SetILPValue ends besides its code.
struct SetAttempt {
    bool final = false;     // no further attempt, whatever the code
    bool untraced = false;  // the operation ends without its closing line
};

// Reads the definition of `property_name` into *definition (its data type
// and declared length).  Only a 29 from the select is tried again; any
// other failure is traced and ends the operation without its closing line.
int32_t ReadDefinition(ZELRV_Repository *repository, const char *class_name, const char *property_name,
                       QueryResources &res, InstancePropertyRecord *definition, SetAttempt &attempt) {
    // Selecting the class's definitions for this property fills res.ilp_list.
    int32_t code = ZELRV_InstancePropertyDefList_Select(repository, class_name, property_name, &res.ilp_list);
    // Returned with attempt still not final, so the loop tries again.
    if (code == ZELRV_RC_DATABASE) return code;
    // Marking final and untraced up front makes every failure below end the operation without its
    // closing line.
    attempt.final = attempt.untraced = true;  // until the definition is read
    if (code != 0) {
        TraceMessage("Unable to select instance level property definitions - rc = %d", code);
        return code;
    }
    TraceMessage("Issued the select");
    definition->marker = 1;
    code = ZELRV_InstancePropertyDef_Get(res.ilp_list, property_name, definition, 0);
    if (code != 0) {
        TraceMessage("Unable to get current definition for property <%s> - rc = %d", property_name, code);
    }
    // The definition list is freed whether or not the definition was read.
    ZELRV_InstancePropertyList_Free(&res.ilp_list);
    // Success clears both marks so that the following steps decide how the attempt ends.
    if (code == 0) attempt = SetAttempt{};
    return code;
}

// Selects the object `key` names and moves to it; ZELRV_RC_NO_MATCH when
// there is none.
int32_t FindObjectToSet(ZELRV_Repository *repository, const char *class_name, ObjectKey key, const char *property_name,
                        QueryResources &res, SetAttempt &attempt) {
    static constexpr SelectTrace kTrace{
        .allocate_failed = "Unable to allocate storage for object criteria - error %d\n",
        .allocated = "Allocate ok",
        .added = "ZELRV_ObjectCriteria_Add successful",
    };
    // SelectObject makes a single try; repetition on 29 comes from the surrounding attempt loop.
    const ObjectSelection selection = SelectObject(repository, class_name, key, property_name, 10, res, kTrace);
    if (!selection.selected()) {
        attempt.final = true;
        // Only a failure at the allocation step skips the closing line; other unselected outcomes
        // still trace it.
        attempt.untraced = selection.step == ObjectSelection::Step::kAllocate;
        return selection.code;
    }
    TraceMessage("We have %d objects, %d properties, rc = %d", selection.objects, selection.properties, selection.code);
    // A 29 here leaves final false, so the whole attempt, including the definition read, runs
    // again.
    if (selection.code == ZELRV_RC_DATABASE) return selection.code;
    attempt.final = true;  // from here on, only the update is repeated on 29
    if (selection.code != 0) return selection.code;
    // A selection that found nothing is reported as no match rather than as success.
    if (selection.objects == 0) return ZELRV_RC_NO_MATCH;
    ZELRV_Object *object = nullptr;
    const int32_t code = ZELRV_Object_GetNext(res.object_list, &object, nullptr);
    TraceMessage("RetCode from ZELRV_Object_GetNext = %d", code);
    // More objects after the first is not an error here.
    return code == ZELRV_RC_MORE_DATA ? 0 : code;
}

// The new value of `property_name` as the one entry of res.property_list,
// converted by the property's definition.
int32_t BuildNewValue(const char *property_name, std::string_view text, const InstancePropertyRecord &definition,
                      QueryResources &res) {
    // The list holds exactly the one entry added below.
    int32_t code = ZELRV_PropertyList_Allocate(&res.property_list, 1);
    if (code != 0) {
        TraceMessage("Error allocating object property list - error %d\n", code);
        return code;
    }
    TraceMessage("Success allocating property list");
    ValueEntry entry;
    // The value table is used, so integers and flags take 4 bytes and doubles 8 whatever the
    // declared length, and an empty text gives a no-value entry that clears the property.
    switch (BuildValueEntry(text, definition.type, definition.length, EntryTable::kValue, &entry)) {
    case EntryStatus::kUnknownType:
        TraceMessage("Unknown data type %d", definition.type);
        return ZELEX_RC_DATATYPE_INVALID;
    // A bad UUID text returns the same code without a trace; attempt is already final from the
    // object's select, so nothing is repeated.
    case EntryStatus::kBadUuid: return ZELEX_RC_DATATYPE_INVALID;
    case EntryStatus::kOk: break;
    }
    // entry is local, so the pointer from data() is valid during this call; for text kinds it
    // points at the caller's text.
    code = ZELRV_PropertyList_Add(res.property_list, property_name, entry.type(), entry.length(), entry.data(),
                                  entry.no_value());
    if (code == 0) TraceMessage("Success adding to property list");
    return code;
}

// Writes res.property_list to the object res.object_criteria names.
int32_t UpdateObject(ZELRV_Repository *repository, const char *class_name, QueryResources &res) {
    int32_t updated = 0;
    // The object is named by the criteria the object's select left in res.
    const int32_t code = ZELRV_Object_Update(repository, class_name, res.object_criteria, res.property_list, &updated);
    if (code == 0) {
        TraceMessage("Success updating property");
    } else if (code != ZELRV_RC_DATABASE) {
        TraceMessage("Error updating ILP Value, rc = %d", code);
    }
    return code;
}

int32_t SetILPValue(ZELRV_Repository *repository, const char *class_name, ObjectKey key, const char *property_name,
                    const char *value) {
    SetOperationName("ZELEx_SetILPValue");
    TraceMessage("Start...");
    TraceMessage("Class:<%s>, property:<%s>, new value <%s>", class_name, property_name, Text(value));
    // A null value becomes empty text, which gives a no-value entry for every type but binary.
    const std::string_view text(Text(value));

    QueryResources res;
    SetAttempt attempt;
    int32_t rc = RetryLoopWithFinal(res, [&](bool &final) -> int32_t {
        // Each attempt starts with fresh marks, and the definition is read again.
        attempt = SetAttempt{};
        InstancePropertyRecord definition{};
        int32_t code = ReadDefinition(repository, class_name, property_name, res, &definition, attempt);
        // Each step runs only if the previous one returned 0; the first non-zero code is the
        // attempt's result.
        if (code == 0) code = FindObjectToSet(repository, class_name, key, property_name, res, attempt);
        if (code == 0) code = BuildNewValue(property_name, text, definition, res);
        if (code == 0) {
            code = UpdateObject(repository, class_name, res);
            attempt.final = code != ZELRV_RC_DATABASE;  // a 29 of the update repeats the whole attempt
        }
        final = attempt.final;
        return code;
    });
    // When an untraced failure ended the operation, both the release and the closing line are
    // skipped.
    if (attempt.untraced) return rc;
    res.Release();
    TraceMessage("End, rc = %d", rc);
    return rc;
}

}  // namespace
}  // namespace zelex

using zelex::Guarded;

extern "C" {

// Each exported entry point forwards its arguments unchanged and runs the call through Guarded.
int32_t ZELEx_ReturnProperties(ZELRV_Repository *repository, const char *object_name, const char *class_name,
                               char *list, int32_t *count) {
    return Guarded([&] { return zelex::ReturnProperties(repository, object_name, class_name, list, count); });
}

int32_t ZELEx_GetILPValue(ZELRV_Repository *repository, const char *class_name, const char *object_name,
                          const char *property_name, char *value, int32_t length) {
    return Guarded(
        [&] { return zelex::GetILPValue(repository, class_name, object_name, property_name, value, length); });
}

int32_t ZELEx_GetILPValueByUuid(ZELRV_Repository *repository, const char *class_name, const ZELEx_UUID *uuid,
                                const char *property_name, char *value, int32_t length) {
    return Guarded(
        [&] { return zelex::GetILPValueByUuid(repository, class_name, uuid, property_name, value, length); });
}

// Setting by name and by UUID share SetILPValue and differ only in the key.
int32_t ZELEx_SetILPValue(ZELRV_Repository *repository, const char *class_name, const char *object_name,
                          const char *property_name, const char *value) {
    return Guarded([&] {
        return zelex::SetILPValue(repository, class_name, zelex::ObjectKey::ByName(object_name), property_name, value);
    });
}

int32_t ZELEx_SetILPValueByUuid(ZELRV_Repository *repository, const char *class_name, ZELEx_UUID uuid,
                                const char *property_name, const char *value) {
    return Guarded([&] {
        return zelex::SetILPValue(repository, class_name, zelex::ObjectKey::ByUuid(uuid), property_name, value);
    });
}

}  // extern "C"
