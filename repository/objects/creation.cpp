// creation.cpp - making an object of a class from a property list of texts,
// each converted to the data type that the class declares for it.
#include <uuid/uuid.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "classes/ilp_definitions.h"
#include "frame/frame.h"
#include "objects/value_entry.h"
#include "zelex.h"

namespace zelex {
namespace {

// The text of a caller's node for the entry of a property of data type
// `type`: the value up to its terminator, or, for binary values, the bytes
// of the value field as they stand, at most the declared length and never
// beyond the field.
std::string_view NodeValue(const PropertyStruct &node, int32_t type, int32_t declared_length) {
    if (type != ZELRV_TYPE_BINARY) return BoundedText(node.value, sizeof node.value);
    const std::size_t length = static_cast<std::size_t>(std::clamp<int32_t>(declared_length, 0, sizeof node.value));
    return std::string_view(node.value, length);
}

// Adds the entry of one caller node to `list`.  Returns 0 or the code that
// ends the creation (after its trace lines).
int32_t AddNode(IlpDefinitions &definitions, const char *class_name, const PropertyStruct &node,
                ZELRV_PropertyList *list) {
    const std::string property(BoundedText(node.name, sizeof node.name));
    const std::string_view text = BoundedText(node.value, sizeof node.value);
    const int text_length = static_cast<int>(text.size());
    TraceMessage("<%s><%.*s>", property.c_str(), text_length, text.data());

    InstancePropertyRecord definition{};
    int32_t rc = definitions.Get(class_name, property.c_str(), &definition);
    if (rc != 0) {
        TraceMessage("__GetILPDataType - error %d", rc);
        return rc;
    }
    // Creation converts a text exactly as an equality criterion does: texts
    // and single characters by their length, flags to 0 or 1, the other
    // fixed-size kinds with the declared length.
    ValueEntry entry;
    switch (BuildValueEntry(NodeValue(node, definition.type, definition.length), definition.type, definition.length,
                            EntryTable::kCriterion, &entry)) {
    case EntryStatus::kUnknownType:
        TraceMessage("Invalid data type for property <%s> type <%ld>", property.c_str(),
                     static_cast<long>(definition.type));
        rc = ZELEX_RC_DATATYPE_INVALID;
        break;
    case EntryStatus::kBadUuid:
        TraceMessage("Unable to convert to uuid, property <%s>, value <%.*s>", property.c_str(), text_length,
                     text.data());
        rc = ZELEX_RC_DATATYPE_INVALID;
        break;
    case EntryStatus::kOk:
        rc = ZELRV_PropertyList_Add(list, property.c_str(), entry.type(), entry.length(), entry.data(),
                                    entry.no_value());
        break;
    }
    if (rc != 0) TraceMessage("Unable to add property <%s> to list", property.c_str());
    return rc;
}

int32_t CreateObject(ZELRV_Repository *repository, const char *class_name, const char *object_name,
                     PropertyStruct *properties) {
    SetOperationName("ZELEx_CreateObject");
    TraceMessage("Started..");
    const int32_t nodes = ZELEx_CountPropertyStruct(properties);

    QueryResources list;
    int32_t rc = ZELRV_PropertyList_Allocate(&list.property_list, nodes + 2);
    if (rc != 0) {
        TraceMessage("Unable to allocate property list");
        TraceMessage("End, rc = %d", rc);
        return rc;
    }

    // The definitions of the class are read once for all nodes.
    IlpDefinitions definitions(repository);
    for (const PropertyStruct *node = properties; rc == 0 && node != nullptr; node = node->next) {
        rc = AddNode(definitions, class_name, *node, list.property_list);
    }
    if (rc == 0) {
        const char *name = object_name != nullptr ? object_name : "";
        rc = ZELRV_PropertyList_Add(list.property_list, "name", ZELRV_TYPE_STRING,
                                    static_cast<int32_t>(std::strlen(name)), name, 0);
        if (rc != 0) {
            TraceMessage("Error, add property <%s> failed rc=%d", "name", rc);
        } else {
            TraceMessage("ObjectName <%s> added to list", name);
        }
    }
    if (rc == 0) {
        // The platform's generator always delivers a UUID (random, or from
        // the clock where no random source exists).
        ZELEx_UUID uuid{};
        uuid_generate(uuid.bytes);
        rc = ZELRV_PropertyList_Add(list.property_list, "uuid", ZELRV_TYPE_UUID, 16, uuid.bytes, 0);
        if (rc != 0) {
            TraceMessage("Error, add property <%s> failed rc=%d\n", "uuid", rc);
        } else {
            TraceMessage("New uuid created and added");
            TraceMessage("CreateObject called, class <%s>, %d properties to add", TraceText(class_name), nodes);
        }
    }
    if (rc == 0) {
        // The list is built once; every attempt passes the same list.
        QueryResources nothing_held;
        rc = RetryLoop(nothing_held, [&] { return ZELRV_Object_Create(repository, class_name, list.property_list); });
        if (rc == 0) {
            TraceMessage("New object added");
        } else {
            TraceMessage("Failed to create new object, rc=%d", rc);
            if (rc == ZELRV_RC_DATABASE) {
                char error[512];
                error[0] = '\0';
                long native = 0;
                ZELRV_Repository_GetSQLError(repository, error, sizeof error, &native);
                error[sizeof error - 1] = '\0';
                TraceMessage("Native SQL error <%ld> <%s>", native, error);
            }
        }
    }
    list.Release();
    TraceMessage("End, rc = %d", rc);
    return rc;
}

}  // namespace
}  // namespace zelex

extern "C" int32_t ZELEx_CreateObject(ZELRV_Repository *repository, const char *class_name, const char *object_name,
                                      PropertyStruct *properties) {
    return zelex::Guarded([&] { return zelex::CreateObject(repository, class_name, object_name, properties); });
}
