// ilp.cpp - instance-level properties: the definitions a class holds
// (names, data type, declared length, default value).  The values its
// objects carry are read and set in objects/values.cpp.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "classes/name_lists.h"
#include "frame/frame.h"
#include "zelex.h"

namespace zelex {
namespace {

// Turns null into an empty text, so traces and the conversion always receive a string.
constexpr const char *Text(const char *text) { return text != nullptr ? text : ""; }

// Selects the definitions of one property of the class and copies that definition into *record.
// The record is cleared and marked only after a select that succeeds, so after a failed select it
// is left untouched. Nothing is traced here.
int32_t GetILPDataType(ZELRV_Repository *repository, const char *class_name, const char *property_name,
                       InstancePropertyRecord *record) {
    if (record == nullptr) return ZELRV_RC_INVALID_POINTER;
    QueryResources res;
    int32_t rc = RetryLoop(res, [&] {
        return ZELRV_InstancePropertyDefList_Select(repository, class_name, property_name, &res.ilp_list);
    });
    if (rc == 0) {
        std::memset(record, 0, sizeof *record);
        record->marker = 1;
        rc = ZELRV_InstancePropertyDef_Get(res.ilp_list, property_name, record, 0);
    }
    return rc;  // res releases the definition list
}

// Follows the same steps as ReturnCLPs for instance-level definitions, checking codes against 0
// for OK. BoundedText reads each name no further than its field.
int32_t ReturnILPs(ZELRV_Repository *repository, const char *class_name, char *list, std::size_t list_size,
                   int32_t *count) {
    SetOperationName("ZELEx_ReturnILPs");
    TraceMessage("Start...");
    TraceMessage("Return ILPs for class <%s>", class_name);
    BoundedList names(list, list_size);

    QueryResources res;
    int32_t found = 0;
    int32_t rc = RetryLoop(res, [&] {
        return ZELRV_InstancePropertyDefList_Select(repository, class_name, "*", &res.ilp_list);
    });
    if (rc == 0) {
        for (int32_t index = 0;; ++index) {
            InstancePropertyRecord record{};
            record.marker = 1;
            rc = ZELRV_InstancePropertyDefList_GetNext(res.ilp_list, index, &record);
            if (rc != 0) break;
            if (!names.Append(BoundedText(record.name, sizeof record.name))) {
                rc = ZELRV_RC_BUFFER_TOO_SMALL;
                break;
            }
            ++found;
        }
    }
    if (count != nullptr) *count = found;
    TraceMessage("We have %d ILPs", found);
    // The definitions end with "End of data"; a class without ILPs selects
    // nothing ("No match").  Both are a complete list.
    if (rc == ZELRV_RC_NO_MATCH || rc == ZELRV_RC_END_OF_DATA) rc = 0;
    res.Release();
    TraceMessage("End, rc = %d", rc);
    return rc;
}

// Reads the property's definition, converts value by the definition's type and declared length,
// and writes the record back to the class as a one-record list, so the converted text becomes the
// property's default value.
int32_t UpdateILPValue(ZELRV_Repository *repository, const char *class_name, const char *property_name,
                       const char *value) {
    SetOperationName("ZELEx_UpdateILPValue");
    TraceMessage("Started..");
    TraceMessage("Class:<%s>, property:<%s>, new value <%s>", class_name, property_name, Text(value));

    QueryResources res;
    InstancePropertyRecord record{};
    int32_t rc = RetryLoop(res, [&] {
        return ZELRV_InstancePropertyDefList_Select(repository, class_name, property_name, &res.ilp_list);
    });
    if (rc == ZELRV_RC_DATABASE) {
        // every attempt hit a database error; each one has been traced
    } else if (rc != 0) {
        TraceMessage("Unable to select instance level property definitions - rc = %d", rc);
    } else {
        TraceMessage("Issued the select");
        record.marker = 1;
        rc = ZELRV_InstancePropertyDef_Get(res.ilp_list, property_name, &record, 0);
        if (rc != 0) TraceMessage("Unable to get current definition for property <%s> - rc = %d", property_name, rc);
    }
    // Frees the definition list before res.ilp_list is reused for the one-record list.
    res.Release();

    if (rc == 0) {
        // A null value is converted as an empty text.
        rc = ZELEx_StringToZELData(Text(value), &record.value, record.type, record.length);
    }
    // A default is only written from a definition that was read and a text
    // that converted: anything else would store a wrong default.
    if (rc == 0) {
        std::string_view name(Text(property_name));
        // At most one character less than the field, so the zeroed field keeps a terminator after
        // the name.
        name = name.substr(0, sizeof record.name - 1);
        std::memset(record.name, 0, sizeof record.name);
        std::memcpy(record.name, name.data(), name.size());
        record.marker = 1;
        rc = ZELRV_InstancePropertyList_Allocate(&res.ilp_list, 1);
        if (rc != 0) {
            TraceMessage("Unable to allocate instance level property list - rc = %d", rc);
        } else if ((rc = ZELRV_InstancePropertyList_Add(res.ilp_list, &record)) != 0) {
            TraceMessage("Unable to add to instance level property list - rc = %d", rc);
        } else if ((rc = ZELRV_InstancePropertyList_Update(repository, class_name, res.ilp_list)) != 0) {
            TraceMessage("Unable to update instance level property definition - rc = %d", rc);
        }
        // Frees the one-record list whichever step failed.
        res.Release();
    }
    TraceMessage("End, rc = %d", rc);
    return rc;
}

}  // namespace

// Reachable from the zelex namespace as well as through the C entry ZELEx_ReturnILPs.
int32_t ListILPNames(ZELRV_Repository *repository, const char *class_name, char *list, std::size_t list_size,
                     int32_t *count) {
    return ReturnILPs(repository, class_name, list, list_size, count);
}

}  // namespace zelex

using zelex::Guarded;

extern "C" {

int32_t ZELEx_GetILPDataType(ZELRV_Repository *repository, const char *class_name, const char *property_name,
                             InstancePropertyRecord *record) {
    return Guarded([&] { return zelex::GetILPDataType(repository, class_name, property_name, record); });
}

int32_t ZELEx_ReturnILPs(ZELRV_Repository *repository, const char *class_name, char *list, int32_t *count) {
    return Guarded([&] { return zelex::ListILPNames(repository, class_name, list, zelex::kUnboundedBuffer, count); });
}

int32_t ZELEx_CreateILP(ZELRV_InstancePropertyList ** /*ilp_list*/, ZELRV_Repository * /*repository*/,
                        const char * /*superclass_name*/, PropertyStruct * /*properties*/, int32_t /*count*/) {
    // Sets up no list and calls nothing in the repository; every call traces and returns -1.
    zelex::SetOperationName("ZELEx_CreateILP");
    zelex::TraceMessage("not implemented");
    return -1;
}

int32_t ZELEx_UpdateILPValue(ZELRV_Repository *repository, const char *class_name, const char *property_name,
                             const char *value) {
    return Guarded([&] { return zelex::UpdateILPValue(repository, class_name, property_name, value); });
}

}  // extern "C"
