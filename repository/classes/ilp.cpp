// ilp.cpp - instance-level properties: the definitions a class holds
// (names, data type, declared length, default value) and the values its
// objects carry.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "frame/frame.h"
#include "objects/lookup.h"
#include "objects/value_entry.h"
#include "zelex.h"

namespace zelex {
namespace {

constexpr const char *Text(const char *text) { return text != nullptr ? text : ""; }
int32_t TextLength(const char *text) { return static_cast<int32_t>(std::strlen(Text(text))); }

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

int32_t ReturnILPs(ZELRV_Repository *repository, const char *class_name, char *list, int32_t *count) {
    SetOperationName("ZELEx_ReturnILPs");
    TraceMessage("Start...");
    TraceMessage("Return ILPs for class <%s>", class_name);
    AppendToList(list, nullptr);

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
            AppendToList(list, std::string(BoundedText(record.name, sizeof record.name)).c_str());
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

int32_t ReturnProperties(ZELRV_Repository *repository, const char *object_name, const char *class_name,
                         char *list, int32_t *count) {
    SetOperationName("ZELEx_ReturnProperties");
    TraceMessage("Start...");
    TraceMessage("Return properties for object <%s> class <%s>", object_name, class_name);
    AppendToList(list, nullptr);

    QueryResources res;
    int32_t object_count = 0;
    int32_t property_count = 0;
    int32_t rc = RetryLoopWithFinal(res, [&](bool &final) -> int32_t {
        int32_t code = ZELRV_ObjectCriteria_Allocate(&res.object_criteria, 1);
        if (code == 0) {
            code = ZELRV_ObjectCriteria_Add(res.object_criteria, "name", ZELRV_TYPE_STRING, TextLength(object_name),
                                            Text(object_name), 0, 1);
        }
        if (code != 0) {
            final = true;
            return code;
        }
        object_count = 0;
        property_count = 0;
        return ZELRV_ObjectList_Select(repository, class_name, res.object_criteria, nullptr, 1, &res.object_list,
                                       &object_count, 0, &property_count);
    });
    const int32_t found = rc == 0 ? property_count : 0;
    if (rc == 0 && list != nullptr) {
        TraceMessage("Build comma separated list");
        ZELRV_Object *object = nullptr;
        ZELRV_Object_GetNext(res.object_list, &object, nullptr);
        for (int32_t index = 0; index < property_count; ++index) {
            char name[ZELRV_NAME_BUFFER_SIZE] = {};
            rc = ZELRV_ObjectProperty_GetByIndex(res.object_list, index, name, nullptr, nullptr, nullptr, nullptr);
            if (rc != 0) break;
            name[sizeof name - 1] = '\0';
            AppendToList(list, name);
        }
    }
    if (count != nullptr) *count = found;
    TraceMessage("We have %d properties for this object", found);
    res.Release();
    TraceMessage("End, rc = %d", rc);
    return rc;
}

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
    res.Release();

    if (rc == 0) {
        rc = ZELEx_StringToZELData(Text(value), &record.value, record.type, record.length);
    }
    // A default is only written from a definition that was read and a text
    // that converted: anything else would store a wrong default.
    if (rc == 0) {
        std::string_view name(Text(property_name));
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
        res.Release();
    }
    TraceMessage("End, rc = %d", rc);
    return rc;
}

int32_t GetILPValueByUuid(ZELRV_Repository *repository, const char *class_name, const ZELEx_UUID *uuid,
                          const char *property_name, char *value, int32_t length) {
    SetOperationName("ZELEx_GetILPValue");
    TraceMessage("Started..");
    if (length < 1) {
        TraceMessage("End, rc = %d", ZELEX_RC_INVALID_LENGTH);
        return ZELEX_RC_INVALID_LENGTH;
    }
    if (uuid == nullptr || value == nullptr) {
        TraceMessage("End, rc = %d", ZELRV_RC_INVALID_POINTER);
        return ZELRV_RC_INVALID_POINTER;
    }

    QueryResources res;
    bool returned_early = false;
    int32_t object_count = 0;
    int32_t property_count = 0;
    int32_t rc = RetryLoopWithFinal(res, [&](bool &final) -> int32_t {
        int32_t code = ZELRV_ObjectCriteria_Allocate(&res.object_criteria, 1);
        if (code != 0) {
            TraceMessage("Unable to allocate storage for object criteria - rc = %d", code);
            returned_early = final = true;
            return code;
        }
        TraceMessage("Allocate ok");
        code = ZELRV_ObjectCriteria_Add(res.object_criteria, "uuid", ZELRV_TYPE_UUID, 16, uuid->bytes, 0, 1);
        if (code != 0) {
            final = true;
            return code;
        }
        TraceMessage("ZELRV_ObjectCriteria_Add successful");
        TraceMessage("About to add ILPName <%s>", property_name);
        object_count = 0;
        property_count = 0;
        code = ZELRV_ObjectList_Select(repository, class_name, res.object_criteria, property_name, 10,
                                       &res.object_list, &object_count, 0, &property_count);
        // Only a select that succeeded is traced with its counts.
        if (code == 0) TraceMessage("We have %d objects, %d properties, rc = %d", object_count, property_count, code);
        return code;
    });
    if (returned_early) return rc;

    if (rc == 0) {
        ZELRV_Object *object = nullptr;
        rc = ZELRV_Object_GetNext(res.object_list, &object, nullptr);
        TraceMessage("RetCode from ZELRV_Object_GetNext = %d", rc);
        if (rc == 0 || rc == ZELRV_RC_MORE_DATA) {
            int32_t type = 0;
            int32_t data_length = 0;
            const ZELData *data = nullptr;
            rc = ZELRV_ObjectProperty_GetByName(object, property_name, &type, &data_length, &data, nullptr);
            TraceMessage("RetCode from ZELRV_ObjectProperty_GetByName = %d", rc);
            if (rc == 0) {
                rc = ZELEx_ZELDataToString(data, type, data_length, value, length);
                if (rc == 0) TraceMessage("Value returned for property <%s> is <%s>", property_name, value);
            }
        }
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
    const int32_t rc = ZELEx_GetUuidByClassAndName(repository, class_name, object_name, &uuid);
    if (rc != 0) return rc;
    return GetILPValueByUuid(repository, class_name, &uuid, property_name, value, length);
}

// The object whose property ZELEx_SetILPValue(ByUuid) sets: by name or by UUID.
struct ObjectKey {
    const char *name;
    const ZELEx_UUID *uuid;
};

int32_t SetILPValue(ZELRV_Repository *repository, const char *class_name, ObjectKey key, const char *property_name,
                    const char *value) {
    SetOperationName("ZELEx_SetILPValue");
    TraceMessage("Start...");
    TraceMessage("Class:<%s>, property:<%s>, new value <%s>", class_name, property_name, Text(value));
    const std::string_view text(Text(value));

    QueryResources res;
    bool returned_early = false;
    int32_t rc = RetryLoopWithFinal(res, [&](bool &final) -> int32_t {
        // 1, 2: the property's definition gives its data type and length.
        int32_t code = ZELRV_InstancePropertyDefList_Select(repository, class_name, property_name, &res.ilp_list);
        if (code == ZELRV_RC_DATABASE) return code;
        if (code != 0) {
            TraceMessage("Unable to select instance level property definitions - rc = %d", code);
            returned_early = final = true;
            return code;
        }
        TraceMessage("Issued the select");
        InstancePropertyRecord definition{};
        definition.marker = 1;
        code = ZELRV_InstancePropertyDef_Get(res.ilp_list, property_name, &definition, 0);
        if (code != 0) {
            TraceMessage("Unable to get current definition for property <%s> - rc = %d", property_name, code);
        }
        ZELRV_InstancePropertyList_Free(&res.ilp_list);
        if (code != 0) {
            returned_early = final = true;
            return code;
        }

        // 3, 4: criteria naming the object.
        code = ZELRV_ObjectCriteria_Allocate(&res.object_criteria, 1);
        if (code != 0) {
            TraceMessage("Unable to allocate storage for object criteria - error %d\n", code);
            returned_early = final = true;
            return code;
        }
        TraceMessage("Allocate ok");
        code = key.uuid != nullptr
                   ? ZELRV_ObjectCriteria_Add(res.object_criteria, "uuid", ZELRV_TYPE_UUID, 16, key.uuid->bytes, 0, 1)
                   : ZELRV_ObjectCriteria_Add(res.object_criteria, "name", ZELRV_TYPE_STRING, TextLength(key.name),
                                              Text(key.name), 0, 1);
        if (code != 0) {
            final = true;
            return code;
        }
        TraceMessage("ZELRV_ObjectCriteria_Add successful");

        // 5 - 7: the object must exist.
        int32_t object_count = 0;
        int32_t property_count = 0;
        code = ZELRV_ObjectList_Select(repository, class_name, res.object_criteria, property_name, 10,
                                       &res.object_list, &object_count, 0, &property_count);
        TraceMessage("We have %d objects, %d properties, rc = %d", object_count, property_count, code);
        if (code == ZELRV_RC_DATABASE) return code;
        final = true;  // from here on, only the update is repeated on 29
        if (code != 0) return code;
        if (object_count == 0) return ZELRV_RC_NO_MATCH;
        ZELRV_Object *object = nullptr;
        code = ZELRV_Object_GetNext(res.object_list, &object, nullptr);
        TraceMessage("RetCode from ZELRV_Object_GetNext = %d", code);
        if (code != 0 && code != ZELRV_RC_MORE_DATA) return code;

        // 8, 9: the new value as a property-list entry.
        code = ZELRV_PropertyList_Allocate(&res.property_list, 1);
        if (code != 0) {
            TraceMessage("Error allocating object property list - error %d\n", code);
            return code;
        }
        TraceMessage("Success allocating property list");
        ValueEntry entry;
        switch (BuildValueEntry(text, definition.type, definition.length, EntryTable::kValue, &entry)) {
            case EntryStatus::kUnknownType:
                TraceMessage("Unknown data type %d", definition.type);
                return ZELEX_RC_DATATYPE_INVALID;
            case EntryStatus::kBadUuid:
                return ZELEX_RC_DATATYPE_INVALID;
            case EntryStatus::kOk:
                break;
        }
        code = ZELRV_PropertyList_Add(res.property_list, property_name, entry.type(), entry.length(), entry.data(),
                                      entry.no_value());
        if (code != 0) return code;
        TraceMessage("Success adding to property list");

        // 10: the update.
        int32_t updated = 0;
        code = ZELRV_Object_Update(repository, class_name, res.object_criteria, res.property_list, &updated);
        if (code == 0) {
            TraceMessage("Success updating property");
        } else if (code != ZELRV_RC_DATABASE) {
            TraceMessage("Error updating ILP Value, rc = %d", code);
        } else {
            final = false;  // repeat the whole attempt
        }
        return code;
    });
    if (returned_early) return rc;
    res.Release();
    TraceMessage("End, rc = %d", rc);
    return rc;
}

}  // namespace
}  // namespace zelex

using zelex::Guarded;

extern "C" {

int32_t ZELEx_GetILPDataType(ZELRV_Repository *repository, const char *class_name, const char *property_name,
                             InstancePropertyRecord *record) {
    return Guarded([&] { return zelex::GetILPDataType(repository, class_name, property_name, record); });
}

int32_t ZELEx_ReturnILPs(ZELRV_Repository *repository, const char *class_name, char *list, int32_t *count) {
    return Guarded([&] { return zelex::ReturnILPs(repository, class_name, list, count); });
}

int32_t ZELEx_ReturnProperties(ZELRV_Repository *repository, const char *object_name, const char *class_name,
                               char *list, int32_t *count) {
    return Guarded([&] { return zelex::ReturnProperties(repository, object_name, class_name, list, count); });
}

int32_t ZELEx_CreateILP(ZELRV_InstancePropertyList ** /*ilp_list*/, ZELRV_Repository * /*repository*/,
                        const char * /*superclass_name*/, PropertyStruct * /*properties*/, int32_t /*count*/) {
    zelex::SetOperationName("ZELEx_CreateILP");
    zelex::TraceMessage("not implemented");
    return -1;
}

int32_t ZELEx_UpdateILPValue(ZELRV_Repository *repository, const char *class_name, const char *property_name,
                             const char *value) {
    return Guarded([&] { return zelex::UpdateILPValue(repository, class_name, property_name, value); });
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

int32_t ZELEx_SetILPValue(ZELRV_Repository *repository, const char *class_name, const char *object_name,
                          const char *property_name, const char *value) {
    return Guarded([&] {
        return zelex::SetILPValue(repository, class_name, zelex::ObjectKey{object_name, nullptr}, property_name, value);
    });
}

int32_t ZELEx_SetILPValueByUuid(ZELRV_Repository *repository, const char *class_name, ZELEx_UUID uuid,
                                const char *property_name, const char *value) {
    return Guarded([&] {
        return zelex::SetILPValue(repository, class_name, zelex::ObjectKey{nullptr, &uuid}, property_name, value);
    });
}

}  // extern "C"
