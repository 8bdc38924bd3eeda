// lookup.cpp - finding objects by name and UUID, existence tests and the
// reading of one object's properties.
#include "objects/lookup.h"

#include <cstring>

#include "frame/frame.h"
#include "objects/select.h"
#include "zelex.h"

namespace zelex {
namespace {

// Compares at most `size` bytes, so a field filled to its full size without a terminator still
// compares. A field holding "names" does not match "name", because the terminator of "name"
// differs from the 's'.
bool IsNamed(const char *field, std::size_t size, const char *name) { return std::strncmp(field, name, size) == 0; }

// Selects the objects of the class with this name and requires exactly one. Zero or several
// matches give ZELEX_RC_INVALID_OBJECT; one match has its "uuid" property copied into *uuid.
int32_t GetUuidByClassAndName(ZELRV_Repository *repository, const char *class_name, const char *object_name,
                              ZELEx_UUID *uuid) {
    SetOperationName("ZELEx_GetUuidByClassAndName");
    TraceMessage("Start...");
    TraceMessage("Object name:<%s> Class name:<%s>", object_name, class_name);
    // Checked before any repository work, so a null uuid costs no select.
    if (uuid == nullptr) {
        TraceMessage("End, rc = %d", ZELEX_RC_INVALID_POINTER);
        return ZELEX_RC_INVALID_POINTER;
    }

    static constexpr SelectTrace kTrace{
        .allocate_failed = "Unable to allocate list for object criteria\n",
        .allocated = "Allocate successful",
        .add_failed = "Error adding to criteria - rc = %d\n",
        .added = "Successfully added name to criteria - now get 'list' for object <%s> class <%s>",
        .select_failed = "Error finding objects - rc = %d\n",
    };
    QueryResources res;
    ObjectSelection found;
    // A null property list and a rows hint of 0 are passed; a database error from the select is
    // retried inside SelectObjectWithRetries.
    int32_t rc = SelectObjectWithRetries(repository, class_name, ObjectKey::ByName(object_name), nullptr, 0, res,
                                         kTrace, &found);
    const int32_t object_count = found.objects;

    if (rc == 0) {
        TraceMessage("%d objects found", object_count);
        // A name shared by several objects is not resolved to any one of them.
        if (object_count != 1) {
            rc = ZELEX_RC_INVALID_OBJECT;
        } else {
            ZELRV_Object *object = nullptr;
            rc = ZELRV_Object_GetNext(res.object_list, &object, nullptr);
            if (rc != 0) {
                TraceMessage("Error getting next object - rc = %d\n", rc);
            } else {
                TraceMessage("Now get some details");
                const ZELData *value = nullptr;
                rc = ZELRV_ObjectProperty_GetByName(object, "uuid", nullptr, nullptr, &value, nullptr);
                // A success that yields no value still fails, as ZELEX_RC_UNKNOWN, so *uuid is
                // written only from a returned value.
                if (rc != 0 || value == nullptr) {
                    TraceMessage("Error getting object details\n");
                    if (rc == 0) rc = ZELEX_RC_UNKNOWN;
                } else {
                    std::memcpy(uuid->bytes, value->data, sizeof uuid->bytes);
                }
            }
        }
    }
    // Released on every path, including a failure to build the criteria, since SelectObject leaves
    // whatever it allocated in res.
    res.Release();
    TraceMessage("End, rc = %d", rc);
    return rc;
}

// Existence means a successful UUID lookup, that is, exactly one object of that name in the class.
// The lookup's code goes out through *rc for callers that want the reason.
bool IfObjectExistsCommon(const char *trace_name, ZELRV_Repository *repository, const char *object_name,
                          const char *class_name, int32_t *rc) {
    SetOperationName(trace_name);
    TraceMessage("Started..");
    TraceMessage("Class:<%s>, Object:<%s>", class_name, object_name);
    ZELEx_UUID uuid{};
    *rc = GetUuidByClassAndName(repository, class_name, object_name, &uuid);
    // GetUuidByClassAndName set its own operation name, so the caller's name is set again before
    // the closing line is traced.
    SetOperationName(trace_name);
    TraceMessage("End, rc = %s", *rc == 0 ? "true" : "false");
    return *rc == 0;
}

}  // namespace

// Only nodes after the first are searched, and a match already in second place (prev == first) is
// left alone. Example: first→a→b→alarmset_name→c becomes first→alarmset_name→a→b→c.
void MoveAlarmsetSecond(PropertyStruct *first) {
    if (first == nullptr) return;
    // prev trails node by one so that the match can be unlinked in place.
    for (PropertyStruct *prev = first, *node = first->next; node != nullptr; prev = node, node = node->next) {
        if (IsNamed(node->name, sizeof node->name, "alarmset_name")) {
            if (prev != first) {
                prev->next = node->next;
                node->next = first->next;
                first->next = node;
            }
            return;
        }
    }
}

namespace {

// A null list asks only for the property count. Otherwise the caller's nodes are filled in turn
// with the name and text value of each property of the first selected object, leaving out "uuid"
// and "name".
int32_t BuildObjectStructure(ZELRV_Repository *repository, const char *class_name, const char *object_name,
                             PropertyStruct *list, int32_t *count) {
    SetOperationName("ZELEx_BuildObjectStructure");
    TraceMessage("Start...");

    static constexpr SelectTrace kTrace{
        .allocate_failed = "Unable to allocate object criteria - rc %d\n",
        .add_failed = "Unable to add to criteria list - rc %d\n",
    };
    QueryResources res;
    ObjectSelection found;
    int32_t rc = SelectObjectWithRetries(repository, class_name, ObjectKey::ByName(object_name), nullptr, 1000, res,
                                         kTrace, &found);
    // select_ran stays true once any attempt reached the select, even if the last attempt did not.
    const bool selected = found.select_ran;  // a select in an earlier attempt still counts
    const int32_t object_count = found.objects;
    const int32_t property_count = found.properties;

    // A failure to build the criteria has already traced its own line and code, so nothing more is
    // written here.
    if (!selected) {
        // criteria could not be built; the code says why
    } else if (rc != 0 || object_count == 0) {
        TraceMessage("Unable to select object - rc = %d, number = %d\n", rc, object_count);
    } else if (list == nullptr) {
        // *count is written only on this path; on every other path it keeps the caller's value.
        if (count != nullptr) *count = property_count;
    } else {
        ZELRV_Object *object = nullptr;
        const int32_t fetched = ZELRV_Object_GetNext(res.object_list, &object, nullptr);
        TraceMessage("property count = %d, rc=%d", property_count, fetched);
        // ZELRV_RC_MORE_DATA means further objects of that name follow; the first one is read and
        // rc becomes 0.
        rc = fetched == ZELRV_RC_MORE_DATA ? 0 : fetched;  // several objects of that name: read the first
        PropertyStruct *node = list;
        // Property indexes count up from 0 while nodes advance only past kept properties. The loop
        // ends at the first failing code or when the caller's nodes run out.
        for (int32_t index = 0; rc == 0 && node != nullptr; ++index) {
            rc =
                ZELRV_ObjectProperty_GetByIndex(res.object_list, index, node->name, nullptr, nullptr, nullptr, nullptr);
            if (rc == 0 &&
                (IsNamed(node->name, sizeof node->name, "uuid") || IsNamed(node->name, sizeof node->name, "name"))) {
                continue;  // the node stays; the next index overwrites its name
            }
            if (rc == 0) {
                int32_t type = 0;
                int32_t length = 0;
                const ZELData *value = nullptr;
                rc = ZELRV_ObjectProperty_GetByName(object, node->name, &type, &length, &value, nullptr);
                if (rc == 0)
                    rc = ZELEx_ZELDataToString(value, type, length, node->value, ZELEX_PROPERTY_VALUE_SIZE - 1);
            }
            node = node->next;
        }
        res.Release();
        // Asking for an index past the last property is taken as the normal end of the walk.
        if (rc == ZELRV_RC_NO_MATCH) rc = 0;
        // The filled list is reordered so that an "alarmset_name" node, if present, comes second.
        MoveAlarmsetSecond(list);
    }
    // Also covers the paths that skipped the fill above.
    res.Release();
    TraceMessage("End, rc = %d", rc);
    return rc;
}

}  // namespace

// Selects by UUID within the class and requires exactly one match, otherwise ZELEX_RC_UNKNOWN. The
// name is then copied only if it fits whole.
int32_t GetNameByUuidInto(ZELRV_Repository *repository, const ZELEx_UUID &uuid, const char *class_name, char *name,
                          std::size_t size) {
    SetOperationName("ZELEx_GetNameByUuid");
    TraceMessage("Start...");
    if (name == nullptr) {
        TraceMessage("End, rc = %d", ZELEX_RC_INVALID_POINTER);
        return ZELEX_RC_INVALID_POINTER;
    }

    static constexpr SelectTrace kTrace{
        .allocate_failed = "Unable to allocate list for object criteria\n",
        .allocated = "Allocate successful",
        .add_failed = "Error creating criteria - %d\n",
        .added = "Successfully added uuid to criteria - now get 'list'",
        .select_failed = "Error finding objects - %d\n",
    };
    QueryResources res;
    ObjectSelection found;
    int32_t rc =
        SelectObjectWithRetries(repository, class_name, ObjectKey::ByUuid(uuid), nullptr, 0, res, kTrace, &found);
    const int32_t object_count = found.objects;

    if (rc == 0) {
        TraceMessage("%d objects found", object_count);
        // Zero or several objects with this UUID both give ZELEX_RC_UNKNOWN.
        if (object_count != 1) {
            rc = ZELEX_RC_UNKNOWN;
        } else {
            ZELRV_Object *object = nullptr;
            rc = ZELRV_Object_GetNext(res.object_list, &object, nullptr);
            if (rc != 0) {
                TraceMessage("Error getting next object - %d\n", rc);
            } else {
                int32_t length = 0;
                const ZELData *value = nullptr;
                rc = ZELRV_ObjectProperty_GetByName(object, "name", nullptr, &length, &value, nullptr);
                if (rc != 0 || value == nullptr) {
                    if (rc == 0) rc = ZELEX_RC_UNKNOWN;
                    TraceMessage("Error getting object details - %d\n", rc);
                } else if (length < 0 || static_cast<std::size_t>(length) >= size ||
                           static_cast<std::size_t>(length) > sizeof value->data) {
                    // Refused rather than cut: a cut name would name another object.
                    TraceMessage("Object name of %d characters does not fit a buffer of %zu bytes", length, size);
                    // Leaves an empty string where there is room for one, so the caller never
                    // reads an earlier name.
                    if (size > 0) name[0] = '\0';
                    rc = ZELEX_RC_BUFFER_TOO_SMALL;
                } else {
                    // Example: a 7-character name in an 8-byte buffer copies 7 bytes and puts the
                    // terminator at name[7]; a 7-byte buffer was refused above.
                    std::memcpy(name, value->data, static_cast<std::size_t>(length));
                    name[length] = '\0';
                }
            }
        }
    }
    res.Release();
    TraceMessage("End, rc = %d", rc);
    return rc;
}

}  // namespace zelex

using zelex::Guarded;

extern "C" {

int32_t ZELEx_GetUuidByClassAndName(ZELRV_Repository *repository, const char *class_name, const char *object_name,
                                    ZELEx_UUID *uuid) {
    return Guarded([&] { return zelex::GetUuidByClassAndName(repository, class_name, object_name, uuid); });
}

// The C entry point assumes a buffer of ZELEX_OBJECT_NAME_SIZE bytes; a longer name gives
// ZELEX_RC_BUFFER_TOO_SMALL and an empty buffer.
int32_t ZELEx_GetNameByUuid(ZELRV_Repository *repository, ZELEx_UUID uuid, const char *class_name, char *name) {
    return Guarded(
        [&] { return zelex::GetNameByUuidInto(repository, uuid, class_name, name, ZELEX_OBJECT_NAME_SIZE); });
}

// Returns 1 when exactly one object of that name exists and 0 otherwise; the lookup's code is
// dropped.
int ZELEx_IfObjectExist(ZELRV_Repository *repository, const char *object_name, const char *class_name) {
    return Guarded(
        [&]() -> int {
            int32_t rc = 0;
            return zelex::IfObjectExistsCommon("ZELEx_IfObjectExist", repository, object_name, class_name, &rc) ? 1 : 0;
        },
        0, 0);
}

// Runs the same test but returns the lookup's code: 0 when the object exists, or the reason it
// does not.
int32_t ZELEx_IfObjectExists(ZELRV_Repository *repository, const char *object_name, const char *class_name) {
    return Guarded([&] {
        int32_t rc = 0;
        zelex::IfObjectExistsCommon("ZELEx_IfObjectExists", repository, object_name, class_name, &rc);
        return rc;
    });
}

int ZELEx_IfObjectExistsByUuid(ZELRV_Repository *repository, ZELEx_UUID uuid, const char *class_name) {
    return Guarded(
        [&]() -> int {
            // Room for any name the repository can hold, so that a long name
            // never makes an existing object look missing.
            char name[ZELRV_DATA_MAX + 1];
            // Existence by UUID means the name lookup succeeded, so zero or several matches read
            // as 0.
            return zelex::GetNameByUuidInto(repository, uuid, class_name, name, sizeof name) == 0 ? 1 : 0;
        },
        0, 0);
}

int32_t ZELEx_BuildObjectStructure(ZELRV_Repository *repository, const char *class_name, const char *object_name,
                                   PropertyStruct *list, int32_t *count) {
    return Guarded([&] { return zelex::BuildObjectStructure(repository, class_name, object_name, list, count); });
}

}  // extern "C"
