// inclusions.cpp - inclusions between objects: creating, deleting and
// testing one, and enumerating the children or the parents of an object in
// two calls (count, then copy) through a process-wide store.
#include "associations/inclusions.h"

#include <uuid/uuid.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "associations/entries.h"
#include "classes/ilp_definitions.h"
#include "frame/frame.h"
#include "objects/enum_objects.h"

namespace zelex {
namespace {

// Traces which inclusion class an Ex operation works on and returns it.
const char *InclusionClassOf(const char *inclusion_class) {
    // A null class selects kInclusionClass; a supplied one is used as given.
    if (inclusion_class != nullptr) {
        TraceMessage("Inclusion class supplied <%s>", inclusion_class);
        return inclusion_class;
    }
    TraceMessage("No inclusion class supplied, assuming <%s>", kInclusionClass);
    return kInclusionClass;
}

// Reads the 16-byte UUID property `name` of `object` into `out`.
int32_t ReadUuid(ZELRV_Object *object, const char *name, unsigned char out[16]) {
    int32_t length = 0;
    const ZELData *value = nullptr;
    unsigned char has_value = 0;
    // The type is not requested. Instead, the value must be present, marked as having a value, and
    // exactly 16 bytes long.
    int32_t rc = ZELRV_ObjectProperty_GetByName(object, name, nullptr, &length, &value, &has_value);
    // An absent or wrong-length value becomes ZELEX_RC_UNKNOWN, so memcpy reads only a full
    // 16-byte value.
    if (rc == 0 && (value == nullptr || has_value == 0 || length != 16)) rc = ZELEX_RC_UNKNOWN;
    if (rc == 0) std::memcpy(out, value->data, 16);
    return rc;
}

int32_t CreateInclusionEx(ZELRV_Repository *repository, const char *inclusion_class, const char *parent_name,
                          const char *child_name, const char *parent_class, const char *child_class,
                          ZELEx_UUID *inclusion_uuid) {
    SetOperationName("ZELEx_CreateInclusionEx");
    TraceMessage("Started..");
    const char *cls = InclusionClassOf(inclusion_class);

    // The platform's generator always delivers a UUID (random, or from the
    // clock where no random source exists).
    ZELEx_UUID uuid{};
    // This is the new inclusion's own UUID, generated before the two ends are looked up.
    uuid_generate(uuid.bytes);

    ZELEx_UUID parent_uuid{};
    // Each end is looked up in its own attempt loop. A parent failure returns before the child is
    // looked up.
    int32_t rc = LookUpUuid(repository, parent_class, parent_name, &parent_uuid);
    if (rc != 0) {
        TraceMessage("Unable to get uuid for object <%s> class <%s>, rc = %d\n", TraceText(parent_name),
                     TraceText(parent_class), rc);
        TraceMessage("End, rc = %d", rc);
        return rc;
    }
    ZELEx_UUID child_uuid{};
    rc = LookUpUuid(repository, child_class, child_name, &child_uuid);
    if (rc != 0) {
        TraceMessage("Unable to create uuid for object <%s> class <%s>, rc = %d\n", TraceText(child_name),
                     TraceText(child_class), rc);
        TraceMessage("End, rc = %d", rc);
        return rc;
    }

    QueryResources list;
    // There is room for ten properties, of which five are added below.
    rc = ZELRV_PropertyList_Allocate(&list.property_list, 10);
    if (rc != 0) {
        TraceMessage("Failure to allocate Property List, rc=%d", rc);
        TraceMessage("End, rc = %d", rc);
        return rc;
    }
    rc = AddProperties(
        list.property_list,
        {{"uuid", ZELRV_TYPE_UUID, 16, uuid.bytes, "Unable to add uuid to criteria - %d\n"},
         {"child_class", ZELRV_TYPE_STRING, kClassNameLength, child_class,
          "Unable to add child class to criteria - %d\n"},
         {"child_uuid", ZELRV_TYPE_UUID, 16, child_uuid.bytes, "Unable to add child uuid to criteria - %d\n"},
         {"parent_class", ZELRV_TYPE_STRING, kClassNameLength, parent_class,
          "Unable to add parent class to criteria - %d\n"},
         {"parent_uuid", ZELRV_TYPE_UUID, 16, parent_uuid.bytes, "Unable to add parent uuid to criteria - %d\n"}});
    if (rc != 0) {
        list.Release();
        TraceMessage("End, rc = %d", rc);
        return rc;
    }

    // The list is built once; every attempt passes the same list.
    QueryResources nothing_held;
    // Only the create is attempted again. nothing_held gives the loop no list to release, so the
    // same property list serves every attempt.
    rc = RetryLoop(nothing_held, [&] { return ZELRV_Object_Create(repository, cls, list.property_list); });
    if (rc == 0) {
        // The generated UUID reaches the caller only when the create succeeded.
        if (inclusion_uuid != nullptr) *inclusion_uuid = uuid;
        TraceMessage("Inclusion Object created successfully");
    } else if (rc == ZELRV_RC_DATABASE) {
        TraceMessage("Inclusion Object already exists.");
    } else {
        TraceMessage("Unable to create inclusion object, rc=%d\n", rc);
    }
    list.Release();
    TraceMessage("End, rc = %d", rc);
    return rc;
}

int32_t DeleteInclusionEx(ZELRV_Repository *repository, const char *inclusion_class, const ZELEx_UUID &child_uuid,
                          const ZELEx_UUID &parent_uuid) {
    SetOperationName("ZELEx_DeleteInclusionEx");
    TraceMessage("Started..");
    const char *cls = InclusionClassOf(inclusion_class);

    // The criteria are built once and kept over every attempt.
    QueryResources criteria;
    // Only the two UUIDs are criteria; the classes of the ends are not compared when deleting.
    int32_t rc = ZELRV_ObjectCriteria_Allocate(&criteria.object_criteria, 2);
    if (rc != 0) {
        TraceMessage("Unable to allocate Object Criteria");
        TraceMessage("End, rc = %d", rc);
        return rc;
    }
    // The child UUID is added first, and the parent UUID only if that succeeded.
    rc = ZELRV_ObjectCriteria_Add(criteria.object_criteria, "child_uuid", ZELRV_TYPE_UUID, 16, child_uuid.bytes, 0, 1);
    if (rc != 0) {
        TraceMessage("Unable to add child uuid to criteria - %d\n", rc);
    } else {
        rc = ZELRV_ObjectCriteria_Add(criteria.object_criteria, "parent_uuid", ZELRV_TYPE_UUID, 16, parent_uuid.bytes,
                                      0, 1);
        if (rc != 0) TraceMessage("Unable to add parent uuid to criteria - %d\n", rc);
    }
    if (rc != 0) {
        criteria.Release();
        TraceMessage("End, rc = %d", rc);
        return rc;
    }

    int32_t deleted = 0;
    QueryResources nothing_held;
    rc = RetryLoop(nothing_held, [&] {
        // Reset at each attempt so that a count from an earlier attempt is not carried over.
        deleted = 0;
        return ZELRV_Object_Delete(repository, cls, criteria.object_criteria, &deleted);
    });
    if (rc != 0) {
        TraceMessage("Unable to delete inclusion object, rc=%d\n", rc);
    } else if (deleted != 1) {
        // None, or several identical ones (which stay deleted).
        TraceMessage(
            "No matching inclusion object was found for deletion.\n"
            "Ensure that the child and parent objects are specified correctly\n");
        // Zero deletions, or for example two, both give ZELEX_RC_NO_MATCH, although two identical
        // inclusions are then gone.
        rc = ZELEX_RC_NO_MATCH;
    }
    criteria.Release();
    TraceMessage("End, rc = %d", rc);
    return rc;
}

int32_t IfInclusionExistEx(ZELRV_Repository *repository, const char *inclusion_class, const char *parent_name,
                           const char *child_name, const char *parent_class, const char *child_class,
                           ZELEx_UUID *inclusion_uuid) {
    SetOperationName("ZELEx_IfInclusionExistEx");
    TraceMessage("Started..");
    const char *cls = InclusionClassOf(inclusion_class);

    ZELEx_UUID parent_uuid{};
    int32_t rc = LookUpUuid(repository, parent_class, parent_name, &parent_uuid);
    if (rc != 0) {
        TraceMessage("Unable to get uuid for object <%s> class <%s>\n", TraceText(parent_name),
                     TraceText(parent_class));
        TraceMessage("End, rc = %d", rc);
        return rc;
    }
    ZELEx_UUID child_uuid{};
    rc = LookUpUuid(repository, child_class, child_name, &child_uuid);
    if (rc != 0) {
        TraceMessage("Unable to create uuid for object <%s> class <%s>\n", TraceText(child_name),
                     TraceText(child_class));
        TraceMessage("End, rc = %d", rc);
        return rc;
    }

    QueryResources res;
    bool allocated = true;
    bool add_failed = false;
    int32_t found = 0;
    int32_t property_count = 0;
    // The criteria are allocated and filled inside each attempt, and final is set only for those
    // setup failures, so only the select is repeated.
    rc = RetryLoopWithFinal(res, [&](bool &final) -> int32_t {
        int32_t code = ZELRV_ObjectCriteria_Allocate(&res.object_criteria, 4);
        if (code != 0) {
            TraceMessage("Unable to allocate list for object criteria\n");
            allocated = false;
            final = true;
            return code;
        }
        TraceMessage("Allocate successful");
        code = AddInclusionEnds(res.object_criteria, parent_class, parent_uuid, child_class, child_uuid);
        if (code != 0) {
            add_failed = final = true;
            return code;
        }
        TraceMessage("Successfully added to criteria - now get 'list'");
        found = 0;
        property_count = 0;
        return ZELRV_ObjectList_Select(repository, cls, res.object_criteria, "uuid", 10, &res.object_list, &found, 0,
                                       &property_count);
    });
    // A criterion failure returns its code rather than the 0 or 1 answer.
    if (add_failed) {
        res.Release();
        TraceMessage("End, rc = %d", rc);
        return rc;
    }

    int32_t answer = 0;
    // An allocation failure and ZELRV_RC_DATABASE both give the answer 0 without an error trace.
    if (!allocated || rc == ZELRV_RC_DATABASE) {
        // no answer could be had: "not found"
    } else if (rc != 0) {
        // Other select failures are traced and also answer 0.
        TraceMessage("Error finding objects - %d\n", rc);
    } else {
        TraceMessage("%d objects found", found);
        if (found > 0) {
            if (inclusion_uuid != nullptr) {
                ZELRV_Object *object = nullptr;
                // The UUID is read only when the caller asked for it.
                rc = ZELRV_Object_GetNext(res.object_list, &object, nullptr);
                if (rc == ZELRV_RC_MORE_DATA) rc = 0;  // several: the first one delivered
                if (rc == 0) rc = ReadUuid(object, "uuid", inclusion_uuid->bytes);
                // A failed read returns its nonzero code, such as ZELEX_RC_UNKNOWN for a value
                // that is not 16 bytes, instead of the answer.
                if (rc != 0) {
                    res.Release();
                    TraceMessage("End, rc = %d", rc);
                    return rc;
                }
            }
            answer = 1;
        }
    }
    res.Release();
    TraceMessage("End, rc = %s", answer == 1 ? "true" : "false");
    return answer;
}

// ---- The enumeration ---------------------------------------------------------

// The result of the last counting call, held until a copying call hands it
// over or the next counting call (of either direction) discards it.
struct InclusionStore {
    // A count of 0 is a held, empty result: the copying call then sets the count to 0 and leaves
    // the buffers untouched.
    int32_t count = -1;  // -1: nothing held
    // This separates "no names" from a first name that is empty, and it decides whether a comma
    // precedes the next name.
    bool has_lists = false;
    std::string names;    // joined by ","
    std::string classes;  // in step with names

    void Clear() {
        count = -1;
        has_lists = false;
        // Swapping with an empty string also frees the capacity, which clear() may keep.
        std::string().swap(names);
        std::string().swap(classes);
    }
};

// One store is shared by both directions and every caller. A counting call and its copying call
// must follow each other with no other counting call between them.
InclusionStore g_inclusion_store;

// Links `node` to the end of the caller's criteria for the lifetime of the
// object, so that the caller's list ends where it ended on every path.
class LinkedCriterion {
public:
    // Walks to the last node of the caller's list and appends node there. With a null list, node
    // alone is the head and last_ stays null, so the destructor changes nothing.
    LinkedCriterion(PropertyStruct *criteria, PropertyStruct *node) : last_(criteria) {
        if (last_ == nullptr) {
            head_ = node;
            return;
        }
        while (last_->next != nullptr) last_ = last_->next;
        last_->next = node;
        head_ = criteria;
    }
    // Copies are disabled, so that exactly one object cuts the appended link, once.
    LinkedCriterion(const LinkedCriterion &) = delete;
    LinkedCriterion &operator=(const LinkedCriterion &) = delete;
    ~LinkedCriterion() {
        // Cuts the link at the old last node, which restores the caller's list. uuid_node is
        // declared before the object, so it outlives the link.
        if (last_ != nullptr) last_->next = nullptr;
    }
    PropertyStruct *head() const { return head_; }

private:
    PropertyStruct *last_;
    PropertyStruct *head_ = nullptr;
};

// One inclusion found: the related object's class and UUID.
struct InclusionRecord {
    std::string class_name;
    unsigned char uuid[16] = {};
    // Stays false when the object could not be fetched, or its class or UUID could not be read;
    // such records are skipped in the lookups.
    bool readable = false;
};

int32_t CollectRelated(ZELRV_Repository *repository, const ZELEx_UUID &uuid, const char *class_name,
                       PropertyStruct *criteria, const InclusionQuery &query, std::vector<RelatedObject> *related,
                       bool *walked) {
    *walked = false;
    // For children, the key is the given object as parent, and the child class and UUID are read;
    // for parents, it is the reverse.
    const bool children = query.direction == InclusionDirection::kChildren;
    const char *const key = children ? "parent_uuid" : "child_uuid";
    const char *const properties = children ? "child_class,child_uuid" : "parent_class,parent_uuid";
    const char *const related_class = children ? "child_class" : "parent_class";
    const char *const related_uuid = children ? "child_uuid" : "parent_uuid";

    QueryResources res;
    bool selected = false;
    int32_t inclusions = 0;
    int32_t property_count = 0;
    auto attempt = [&](bool &final) -> int32_t {
        int32_t code = ZELRV_ObjectCriteria_Allocate(&res.object_criteria, 1);
        if (code != 0) {
            char message[80];
            std::snprintf(message, sizeof message, "Unable to allocate storage for object criteria - error %d\n", code);
            // This failure goes to standard output rather than to the trace.
            PrintLine(message);
            final = true;
            return code;
        }
        TraceMessage("Allocate successful");
        code = ZELRV_ObjectCriteria_Add(res.object_criteria, key, ZELRV_TYPE_UUID, 16, uuid.bytes, 0, 1);
        if (code != 0) {
            TraceMessage("Unable to add uuid to list - %d", code);
            final = true;
            return code;
        }
        // Set only once the select is reached. If setup fails, the function returns with walked
        // false and related untouched.
        selected = true;
        inclusions = 0;
        property_count = 0;
        return ZELRV_ObjectList_Select(repository, kInclusionClass, res.object_criteria, properties, 10,
                                       &res.object_list, &inclusions, 0, &property_count);
    };
    int32_t rc = 0;
    // Without retry, one attempt is made and its final flag is not used.
    if (query.retry) {
        rc = RetryLoopWithFinal(res, attempt);
    } else {
        bool final = false;
        rc = attempt(final);
    }
    // ZELRV_RC_DATABASE also returns before the walk, so no result is held.
    if (!selected || rc == ZELRV_RC_DATABASE) return rc;

    TraceMessage("We have %d inclusions for class <%s>, %d properties", inclusions, TraceText(class_name),
                 property_count);
    // Any other select failure goes on with no records, so walked becomes true and an empty result
    // is held while rc carries the failure.
    if (rc != 0) inclusions = 0;  // a failed select delivers nothing
    std::vector<InclusionRecord> records;
    try {
        // A negative count is treated as zero.
        records.resize(static_cast<std::size_t>(std::max(inclusions, 0)));
    } catch (const std::bad_alloc &) {
        PrintLine("Unable to allocate memory (malloc)");
        return ZELEX_RC_NO_MEMORY;
    }
    for (InclusionRecord &record : records) {
        ZELRV_Object *object = nullptr;
        const int32_t fetched = ZELRV_Object_GetNext(res.object_list, &object, nullptr);
        // A failed fetch stops reading; the records not yet read stay unreadable and are skipped.
        if (fetched != 0 && fetched != ZELRV_RC_MORE_DATA) break;
        int32_t length = 0;
        const ZELData *value = nullptr;
        // The related class is read with its length clamped to between 0 and ZELRV_DATA_MAX bytes.
        if (ZELRV_ObjectProperty_GetByName(object, related_class, nullptr, &length, &value, nullptr) != 0 ||
            value == nullptr) {
            continue;
        }
        record.class_name.assign(reinterpret_cast<const char *>(value->data),
                                 static_cast<std::size_t>(std::clamp<int32_t>(length, 0, ZELRV_DATA_MAX)));
        record.readable = ReadUuid(object, related_uuid, record.uuid) == 0;
    }
    // The list is freed before the lookups, because the records hold copies of everything the
    // lookups need.
    ZELRV_ObjectList_Free(&res.object_list);

    // Each related object is looked up by its class, the caller's criteria
    // and its UUID; the definitions of its class are read once.
    *walked = true;
    PropertyStruct uuid_node{};
    // The UUID criterion's value is filled per record with the lowercase 36-character text form of
    // the UUID.
    std::strcpy(uuid_node.name, "uuid");
    LinkedCriterion lookup(criteria, &uuid_node);
    IlpDefinitions definitions(repository);
    for (const InclusionRecord &record : records) {
        if (!record.readable) continue;
        uuid_unparse_lower(record.uuid, uuid_node.value);
        int32_t matches = 0;
        // The first call only counts matches (no name buffer); the second one reads the name.
        rc = EnumObjects(repository, record.class_name.c_str(), lookup.head(), &matches, nullptr, 0, 1, &definitions);
        if (rc != 0) continue;
        // Several objects with one UUID are reported on standard output and left out.
        if (matches > 1) {
            PrintLine("Internal error ulMatchedObjects > 1");
            continue;
        }
        if (matches != 1) continue;  // no longer exists, or does not match
        // One more byte than the longest name, for the terminator.
        char name[kInclusionNameMax + 1];
        rc = EnumObjects(repository, record.class_name.c_str(), lookup.head(), &matches, name, sizeof name, 1,
                         &definitions);
        if (rc == ZELEX_RC_BUFFER_TOO_SMALL || record.class_name.size() > kInclusionClassMax) {
            // The lists that callers lend hold 255 characters a name and 31
            // a class name: a longer one cannot be handed out.
            TraceMessage("Related object of class <%.*s> has a name or class name too long for the lists",
                         static_cast<int>(std::min<std::size_t>(record.class_name.size(), ZELRV_DATA_MAX)),
                         record.class_name.c_str());
            // One name or class that is too long ends the whole walk. The objects already
            // collected are discarded and walked is cleared, so nothing partial is held.
            related->clear();
            *walked = false;
            return ZELEX_RC_BUFFER_TOO_SMALL;
        }
        // Counted only when the name was read (it may have gone meanwhile).
        if (rc == 0 && matches == 1) related->push_back(RelatedObject{name, record.class_name});
    }
    // Returns the code of the last lookup made, or the select's code when no record was readable.
    // A failure on the last record therefore comes back together with the objects collected before
    // it.
    return rc;
}

}  // namespace

int32_t CollectRelatedObjects(ZELRV_Repository *repository, const ZELEx_UUID &uuid, const char *class_name,
                              PropertyStruct *criteria, const InclusionQuery &query,
                              std::vector<RelatedObject> *related) {
    bool walked = false;
    // walked is not passed on; callers here get only the objects and the code.
    return CollectRelated(repository, uuid, class_name, criteria, query, related, &walked);
}

namespace {

void StartEnumeration(InclusionDirection direction) {
    SetOperationName(direction == InclusionDirection::kChildren ? "ZELEx_EnumChildInclusions"
                                                                : "ZELEx_EnumParentInclusions");
    TraceMessage("Started..");
}

// The copying call: hands the held lists over into buffers of the given
// sizes.
int32_t CopyHeldLists(uint32_t *count, char *names, std::size_t names_size, char *classes, std::size_t classes_size) {
    TraceMessage("Return results");
    InclusionStore &store = g_inclusion_store;
    int32_t rc = 0;
    // Nothing is held, because no counting call has succeeded since the last hand-over.
    if (store.count < 0) {
        rc = ZELEX_RC_NO_SELECT;
    } else {
        // The strict comparison leaves room for the terminator. For example, names "a,b" (3
        // characters) need a names_size of at least 4.
        const bool fits = !store.has_lists || (store.names.size() < names_size && store.classes.size() < classes_size);
        if (!fits) {
            // The store is still cleared below, so after this code the caller must count again
            // before copying.
            rc = ZELEX_RC_BUFFER_TOO_SMALL;
        } else {
            if (count != nullptr) *count = static_cast<uint32_t>(store.count);
            if (store.has_lists) {
                // The extra byte copies the terminator.
                std::memcpy(names, store.names.c_str(), store.names.size() + 1);
                std::memcpy(classes, store.classes.c_str(), store.classes.size() + 1);
            }
        }
        // The held result is dropped whether it was handed over or refused.
        store.Clear();
    }
    TraceMessage("End, rc = %d", rc);
    return rc;
}

}  // namespace

int32_t HandOverInclusions(InclusionDirection direction, uint32_t *count, char *names, std::size_t names_size,
                           char *classes, std::size_t classes_size) {
    StartEnumeration(direction);
    return CopyHeldLists(count, names, names_size, classes, classes_size);
}

int32_t EnumInclusions(ZELRV_Repository *repository, const ZELEx_UUID &uuid, const char *class_name,
                       PropertyStruct *criteria, uint32_t *count, char *names, char *classes,
                       InclusionDirection direction, std::vector<RelatedObject> *related) {
    StartEnumeration(direction);
    // With both buffers given, the call copies. Its sizes are kUnboundedBuffer rather than the
    // buffers' real sizes, so the buffers must hold the lists that the counting call reported.
    if (names != nullptr && classes != nullptr) {
        return CopyHeldLists(count, names, kUnboundedBuffer, classes, kUnboundedBuffer);
    }
    uint32_t unused_count = 0;
    // The count is optional when counting.
    if (count == nullptr) count = &unused_count;
    InclusionStore &store = g_inclusion_store;

    TraceMessage("Query the database");
    *count = 0;
    // Whatever was held is discarded; a counting call that fails holds
    // nothing, so that a copying call after it gives 13.
    store.Clear();
    std::vector<RelatedObject> found;
    bool walked = false;
    const int32_t rc =
        CollectRelated(repository, uuid, class_name, criteria, InclusionQuery{direction, true}, &found, &walked);
    // When the walk did not happen (a setup failure, ZELRV_RC_DATABASE, or a name that is too
    // long), the store stays cleared.
    if (walked) {
        for (const RelatedObject &object : found) {
            // For example, names "a" and "b" with classes "X" and "Y" are held as "a,b" and "X,Y".
            // Commas inside names are not escaped.
            if (store.has_lists) {
                store.names += ',';
                store.classes += ',';
            }
            store.names += object.name;
            store.classes += object.class_name;
            store.has_lists = true;
        }
        // The count is held even when no object was found, so an empty result can still be handed
        // over.
        store.count = static_cast<int32_t>(found.size());
        *count = static_cast<uint32_t>(store.count);
    }
    if (related != nullptr) *related = std::move(found);
    TraceMessage("End, rc = %d", rc);
    // rc may be nonzero while a result is held, for instance an empty one after a failed select.
    return rc;
}

}  // namespace zelex

using zelex::Guarded;

extern "C" {

// The plain entry points pass kInclusionClass and no UUID out; the Ex ones pass the caller's class
// and UUID.
int32_t ZELEx_CreateInclusion(ZELRV_Repository *repository, const char *parent_name, const char *child_name,
                              const char *parent_class, const char *child_class) {
    return Guarded([&] {
        return zelex::CreateInclusionEx(repository, zelex::kInclusionClass, parent_name, child_name, parent_class,
                                        child_class, nullptr);
    });
}

int32_t ZELEx_CreateInclusionEx(ZELRV_Repository *repository, const char *inclusion_class, const char *parent_name,
                                const char *child_name, const char *parent_class, const char *child_class,
                                ZELEx_UUID *inclusion_uuid) {
    return Guarded([&] {
        return zelex::CreateInclusionEx(repository, inclusion_class, parent_name, child_name, parent_class, child_class,
                                        inclusion_uuid);
    });
}

int32_t ZELEx_DeleteInclusion(ZELRV_Repository *repository, ZELEx_UUID child_uuid, ZELEx_UUID parent_uuid) {
    return Guarded(
        [&] { return zelex::DeleteInclusionEx(repository, zelex::kInclusionClass, child_uuid, parent_uuid); });
}

int32_t ZELEx_DeleteInclusionEx(ZELRV_Repository *repository, const char *inclusion_class, ZELEx_UUID child_uuid,
                                ZELEx_UUID parent_uuid) {
    return Guarded([&] { return zelex::DeleteInclusionEx(repository, inclusion_class, child_uuid, parent_uuid); });
}

int32_t ZELEx_IfInclusionExist(ZELRV_Repository *repository, const char *parent_name, const char *child_name,
                               const char *parent_class, const char *child_class) {
    return Guarded([&] {
        return zelex::IfInclusionExistEx(repository, zelex::kInclusionClass, parent_name, child_name, parent_class,
                                         child_class, nullptr);
    });
}

int32_t ZELEx_IfInclusionExistEx(ZELRV_Repository *repository, const char *inclusion_class, const char *parent_name,
                                 const char *child_name, const char *parent_class, const char *child_class,
                                 ZELEx_UUID *inclusion_uuid) {
    return Guarded([&] {
        return zelex::IfInclusionExistEx(repository, inclusion_class, parent_name, child_name, parent_class,
                                         child_class, inclusion_uuid);
    });
}

int32_t ZELEx_EnumChildInclusions(ZELRV_Repository *repository, ZELEx_UUID uuid, const char *class_name,
                                  PropertyStruct *criteria, uint32_t *count, char *names, char *classes) {
    return Guarded([&] {
        return zelex::EnumInclusions(repository, uuid, class_name, criteria, count, names, classes,
                                     zelex::InclusionDirection::kChildren);
    });
}

int32_t ZELEx_EnumParentInclusions(ZELRV_Repository *repository, ZELEx_UUID uuid, const char *class_name,
                                   PropertyStruct *criteria, uint32_t *count, char *names, char *classes) {
    return Guarded([&] {
        return zelex::EnumInclusions(repository, uuid, class_name, criteria, count, names, classes,
                                     zelex::InclusionDirection::kParents);
    });
}

}  // extern "C"
