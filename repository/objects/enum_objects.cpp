// enum_objects.cpp - listing the objects of a class that match a set of
// property values.
#include <cstring>
#include <string>
#include <string_view>

#include "objects/enum_objects.h"

#include "classes/ilp_definitions.h"
#include "frame/frame.h"
#include "objects/enum_criteria.h"
#include "objects/lookup.h"
#include "objects/value_entry.h"
#include "zelex.h"

namespace zelex {
namespace {

// Adds one criterion per node of `criteria` to `object_criteria`, each
// converted by the data type its property has in the class.  Returns 0 or
// the code of the first node that fails.
int32_t AddCriteria(ZELRV_Repository *repository, const char *class_name, const PropertyStruct *criteria,
                    ZELRV_ObjectCriteria *object_criteria, IlpDefinitions *definitions) {
    // Walks the caller's list in order and stops at the first failing node. Criteria added for
    // earlier nodes stay in object_criteria, for the caller to release.
    for (const PropertyStruct *node = criteria; node != nullptr; node = node->next) {
        // Name and value are fixed-size fields that need not be terminated, so BoundedText reads
        // at most the field's size. The name is copied into a std::string so it can be passed on
        // as a terminated C string.
        const std::string property(BoundedText(node->name, sizeof node->name));
        const std::string_view value = BoundedText(node->value, sizeof node->value);
        // The value view is not terminated, so it is traced through "%.*s" with this length as the
        // precision.
        const int value_length = static_cast<int>(value.size());
        TraceMessage("<%s><%.*s>", property.c_str(), value_length, value.data());

        int32_t rc = 0;
        InstancePropertyRecord definition{};
        // A supplied IlpDefinitions answers the type lookup; otherwise each node asks the
        // repository. A lookup failure keeps its code in rc and falls through to the common
        // failure line below.
        rc = definitions != nullptr ? definitions->Get(class_name, property.c_str(), &definition)
                                    : ZELEx_GetILPDataType(repository, class_name, property.c_str(), &definition);
        if (rc != 0) {
            TraceMessage("__GetILPDataType - error %d", rc);
        } else {
            ValueEntry entry;
            // A value that cannot be converted to a UUID and a type BuildValueEntry does not know
            // both end as ZELEX_RC_DATATYPE_INVALID.
            switch (BuildValueEntry(value, definition.type, definition.length, EntryTable::kCriterion, &entry)) {
            case EntryStatus::kBadUuid:
                TraceMessage("Unable to convert to uuid, property <%s>, value <%.*s>", property.c_str(), value_length,
                             value.data());
                rc = ZELEX_RC_DATATYPE_INVALID;
                break;
            case EntryStatus::kUnknownType:
                TraceMessage("Invalid data type for property <%s> type <%ld>", property.c_str(),
                             static_cast<long>(definition.type));
                rc = ZELEX_RC_DATATYPE_INVALID;
                break;
            case EntryStatus::kOk:
                // An entry flagged as having no value is passed with a null data pointer alongside
                // the flag, instead of its buffer.
                rc = ZELRV_ObjectCriteria_Add(object_criteria, property.c_str(), entry.type(), entry.length(),
                                              entry.no_value() ? nullptr : entry.data(), entry.no_value(), 1);
                break;
            }
        }
        // Every failing node gets this line, whichever step failed, and the walk ends with that
        // node's code.
        if (rc != 0) {
            TraceMessage("Unable to add property <%s> to list", property.c_str());
            return rc;
        }
    }
    return 0;
}

}  // namespace

// The list is counted first so the criteria are allocated at exactly that size: three nodes
// allocate three entries. An empty or null list returns 0 without allocating.
int32_t BuildEnumCriteria(ZELRV_Repository *repository, const char *class_name, const PropertyStruct *criteria,
                          QueryResources &criteria_res, IlpDefinitions *definitions) {
    int32_t entries = 0;
    for (const PropertyStruct *node = criteria; node != nullptr; node = node->next) ++entries;
    if (entries == 0) return 0;
    int32_t rc = ZELRV_ObjectCriteria_Allocate(&criteria_res.object_criteria, entries);
    if (rc == 0) {
        rc = AddCriteria(repository, class_name, criteria, criteria_res.object_criteria, definitions);
        // Released on a failed add, so a nonzero return leaves nothing allocated in criteria_res.
        if (rc != 0) criteria_res.Release();
    } else {
        TraceMessage("Unable to allocate property list");
    }
    return rc;
}

int32_t EnumObjects(ZELRV_Repository *repository, const char *class_name, PropertyStruct *criteria,
                    int32_t *match_count, char *buffer, std::size_t buffer_size, int32_t names,
                    IlpDefinitions *definitions) {
    SetOperationName("ZELEx_EnumObjects");
    TraceMessage("Started..");
    int32_t unused_count = 0;
    // A null match_count is pointed at a local, so the select and the code below can always write
    // and read the count.
    if (match_count == nullptr) match_count = &unused_count;
    *match_count = 0;

    // The criteria are built once and kept over every attempt of the select.
    QueryResources criteria_res;
    // A failure to build the criteria returns before any select; BuildEnumCriteria has already
    // released what it made.
    if (const int32_t rc = BuildEnumCriteria(repository, class_name, criteria, criteria_res, definitions); rc != 0) {
        TraceMessage("End, rc = %d", rc);
        return rc;
    }

    // `names` chooses the property each listed object contributes: its own name, or its class
    // name.
    const char *property = names != 0 ? "name" : "class_name";
    QueryResources res;
    // Only the select is repeated by the loop; the criteria built above are reused on every
    // attempt. ZELRV_RC_DATABASE is not traced as a failure here.
    int32_t rc = RetryLoop(res, [&]() -> int32_t {
        const int32_t code = ZELRV_ObjectList_Select(repository, class_name, criteria_res.object_criteria, property, 10,
                                                     &res.object_list, match_count, 0, nullptr);
        if (code != 0 && code != ZELRV_RC_DATABASE) TraceMessage("Select failed, rc = %d", code);
        return code;
    });
    if (rc == 0) {
        TraceMessage("Select rc = %d. We have %ld matches", rc, static_cast<long>(*match_count));
        if (buffer_size > 0) AppendToList(buffer, nullptr);
        if (*match_count > 0 && buffer != nullptr) {
            TraceMessage("Now build the comma separated list");
            // Appends as AppendToList does, without measuring the list anew
            // for every name: linear in the length of the result.
            ListAppender list(buffer);
            // ZELEx_EnumObjects passes kUnboundedBuffer, and then names are written straight into
            // the list with no size check.
            const bool bounded = buffer_size != kUnboundedBuffer;
            for (;;) {
                ZELRV_Object *object = nullptr;
                // Both 0 and ZELRV_RC_MORE_DATA deliver an object. Any other code ends the loop,
                // and ZELRV_RC_END_OF_DATA is turned into success below.
                rc = ZELRV_Object_GetNext(res.object_list, &object, nullptr);
                if (rc != 0 && rc != ZELRV_RC_MORE_DATA) break;
                // A bounded buffer gets each name only when it fits whole.
                // The name is copied straight from the list: no value per
                // object is made and kept until the list is freed.
                char rendered[ZELRV_DATA_MAX + 1];
                // A bounded buffer gets each name rendered aside first, so a name that does not
                // fit never touches `buffer`.
                char *item = bounded ? rendered : list.Reserve();
                rc = ZELRV_ObjectProperty_CopyText(object, property, ZELRV_DATA_MAX, item);
                if (rc != 0) break;
                const std::size_t length = std::char_traits<char>::length(item);
                if (bounded) {
                    // Bytes used so far, plus the name, plus one, must not exceed buffer_size.
                    // With 20 bytes used and a 30-byte buffer, a 9-character name gives 30 and
                    // fits. A 10-character name gives 31 and stops with ZELEX_RC_BUFFER_TOO_SMALL,
                    // keeping the names already committed.
                    if (static_cast<std::size_t>(list.Reserve() - buffer) + length + 1 > buffer_size) {
                        rc = ZELEX_RC_BUFFER_TOO_SMALL;
                        break;
                    }
                    std::memcpy(list.Reserve(), rendered, length);
                }
                list.Commit(length);
            }
            // Running off the end of the list is the normal finish. Other codes, such as a
            // too-small buffer or a failed copy, are returned as they are.
            if (rc == ZELRV_RC_END_OF_DATA) rc = 0;
        }
    }
    // Both resource sets are released on every path that got past the criteria build, whether the
    // select succeeded or not.
    res.Release();
    criteria_res.Release();
    TraceMessage("End, rc = %d", rc);
    return rc;
}

}  // namespace zelex

// The C entry point knows no buffer size, so it passes kUnboundedBuffer and no cached definitions,
// all inside Guarded.
extern "C" int32_t ZELEx_EnumObjects(ZELRV_Repository *repository, const char *class_name, PropertyStruct *criteria,
                                     int32_t *match_count, char *buffer, int32_t names) {
    return zelex::Guarded([&] {
        return zelex::EnumObjects(repository, class_name, criteria, match_count, buffer, zelex::kUnboundedBuffer, names,
                                  nullptr);
    });
}
