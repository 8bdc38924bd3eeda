// inclusion_copy.cpp - copying the inclusion between two named objects from
// one repository into another, property by property, and telling whether a
// repository holds an inclusion of a given child with a given sequence
// number.
#include <cstring>

#include "associations/entries.h"
#include "associations/inclusions.h"
#include "frame/frame.h"
#include "zelex.h"

namespace zelex {
namespace {

// One attempt of the inclusion copy.  `final` is set for a code that ends
// the operation although it is 29 (building criteria or lists).
int32_t CopyInclusionAttempt(ZELRV_Repository *source, ZELRV_Repository *destination, const char *parent_name,
                             const char *parent_class, const char *child_name, const char *child_class,
                             QueryResources &res, ZELEx_UUID *copied_uuid, bool *have_uuid, bool &final) {
    ZELEx_UUID parent_uuid{};
    ZELEx_UUID child_uuid{};
    // Both UUIDs come from the source repository. The child is looked up only if the parent lookup
    // succeeded, and a failure returns before final is set, so the loop may attempt again.
    int32_t rc = ZELEx_GetUuidByClassAndName(source, parent_class, parent_name, &parent_uuid);
    if (rc == 0) rc = ZELEx_GetUuidByClassAndName(source, child_class, child_name, &child_uuid);
    if (rc != 0) return rc;

    // Set before the allocation, so that a failure to allocate or fill the four criteria ends the
    // operation whatever its code.
    final = true;
    rc = ZELRV_ObjectCriteria_Allocate(&res.object_criteria, 4);
    if (rc != 0) return rc;
    TraceMessage("Allocate successful");
    rc = AddInclusionEnds(res.object_criteria, parent_class, parent_uuid, child_class, child_uuid);
    if (rc != 0) {
        // The partly filled criteria are released at once, before this final return.
        res.Release();
        TraceMessage("End, rc = %d", rc);
        return rc;
    }

    TraceMessage("Successfully added to criteria - now get 'list'");
    int32_t found = 0;
    int32_t properties = 0;
    // Cleared so that a failed select can be attempted again by the loop.
    final = false;
    rc = ZELRV_ObjectList_Select(source, kInclusionClass, res.object_criteria, nullptr, 10, &res.object_list, &found, 0,
                                 &properties);
    if (rc != 0) return rc;
    final = true;
    // A source with no such inclusion ends the operation with ZELEX_RC_NO_MATCH, without another
    // attempt.
    if (found == 0) return ZELEX_RC_NO_MATCH;

    // The first inclusion found; further ones are ignored.
    ZELRV_Object *inclusion = nullptr;
    rc = ZELRV_Object_GetNext(res.object_list, &inclusion, nullptr);
    // ZELRV_RC_MORE_DATA is accepted like 0, and the object delivered first is the one copied.
    if (rc != 0 && rc != ZELRV_RC_MORE_DATA) return rc;
    // The property list is sized by the property count that the select reported.
    rc = ZELRV_PropertyList_Allocate(&res.property_list, properties);
    if (rc != 0) return rc;

    // Every property as delivered, without value where the source has none.
    for (int32_t index = 0;; ++index) {
        char name[ZELRV_NAME_BUFFER_SIZE] = {};
        int32_t type = 0;
        int32_t length = 0;
        const ZELData *value = nullptr;
        unsigned char has_value = 0;
        // The walk ends at the first index whose read fails, which is taken as the end of the
        // object's properties.
        if (ZELRV_Object_GetPropertyByIndex(inclusion, index, name, &type, &length, &value, &has_value) != 0) break;
        // Forces a terminator in case the store filled the whole name buffer.
        name[sizeof name - 1] = '\0';
        // The source's own "uuid" is copied with the other properties, so the new inclusion keeps
        // it. It is also saved for the caller, and have_uuid stays false if the conversion fails.
        if (std::strcmp(name, "uuid") == 0 && has_value != 0 && value != nullptr) {
            *have_uuid = ZELRV_Data_ToUuid(value, copied_uuid->bytes) == 0;
        }
        // Where the source has no value, length 0, a null value and no-value flag 1 are passed.
        // Otherwise the delivered data and length are passed with flag 0.
        rc =
            ZELRV_PropertyList_Add(res.property_list, name, type, has_value != 0 ? length : 0,
                                   has_value != 0 ? static_cast<const void *>(value) : nullptr, has_value != 0 ? 0 : 1);
        if (rc != 0) return rc;
    }

    // Cleared so that a failed create can be attempted again.
    final = false;
    rc = ZELRV_Object_Create(destination, kInclusionClass, res.property_list);
    // Only this code gets an extra trace line, and it is still returned to the caller.
    if (rc == ZELRV_RC_INVALID_CLASS) {
        TraceMessage("Destination repository does not contain definition for class [%s]", kInclusionClass);
    }
    return rc;
}

int32_t CopyInclusionEx(ZELRV_Repository *source, ZELRV_Repository *destination, const char *parent_name,
                        const char *parent_class, const char *child_name, const char *child_class,
                        ZELEx_UUID *inclusion_uuid) {
    SetOperationName("ZELEx_CopyInclusionEx");
    TraceMessage("Started...");
    QueryResources res;
    ZELEx_UUID copied{};
    bool have_uuid = false;
    const int32_t rc = RetryLoopWithFinal(res, [&](bool &final) {
        // Reset at each attempt so that only the UUID read in the attempt that ends the loop is
        // reported.
        have_uuid = false;
        return CopyInclusionAttempt(source, destination, parent_name, parent_class, child_name, child_class, res,
                                    &copied, &have_uuid, final);
    });
    // Releases whatever the last attempt still held, on every outcome.
    res.Release();
    // The caller learns the UUID of the inclusion that was created only.
    if (rc == 0 && have_uuid && inclusion_uuid != nullptr) *inclusion_uuid = copied;
    return rc;
}

int IfSequenceExists(ZELRV_Repository *repository, const ZELEx_UUID &uuid, const char *class_name, int32_t sequence) {
    SetOperationName("ZELEx_IfSequenceExists");
    TraceMessage("Started..");
    QueryResources res;
    bool failed = false;
    int32_t found = 0;
    const int32_t rc = RetryLoopWithFinal(res, [&](bool &final) -> int32_t {
        // Three criteria: child class, child UUID and child sequence number. The parent end is not
        // restricted.
        int32_t code = ZELRV_ObjectCriteria_Allocate(&res.object_criteria, 3);
        if (code != 0) {
            TraceMessage("Unable to allocate list for object criteria\n");
            // failed marks a setup failure. The answer is then 0 without the "Error finding
            // objects" trace.
            failed = final = true;
            return code;
        }
        TraceMessage("Allocate successful");
        code =
            AddCriteria(res.object_criteria,
                        {{"child_class", ZELRV_TYPE_STRING, kClassNameLength, class_name,
                          "Unable to add destination class to list - %d\n"},
                         {"child_uuid", ZELRV_TYPE_UUID, 16, uuid.bytes, "Unable to add destination uuid to list - %d"},
                         {"child_sequence_no", ZELRV_TYPE_LONG, 4, &sequence, nullptr}});
        if (code != 0) {
            res.Release();
            TraceMessage("End, rc = %d", code);
            failed = final = true;
            return code;
        }
        TraceMessage("Successfully added to criteria - now get 'list'");
        found = 0;
        int32_t properties = 0;
        // Only the count is used, and no object of the list is read.
        return ZELRV_ObjectList_Select(repository, kInclusionClass, res.object_criteria, "uuid", 10, &res.object_list,
                                       &found, 0, &properties);
    });
    // ZELRV_RC_DATABASE is not traced, but like every other failure it still gives the answer 0.
    if (!failed && rc != 0 && rc != ZELRV_RC_DATABASE) TraceMessage("Error finding objects - %d\n", rc);
    res.Release();
    // Answers 1 only when the select succeeded with at least one match. Any failure reads as 0,
    // the same as "not found".
    return !failed && rc == 0 && found > 0 ? 1 : 0;
}

}  // namespace
}  // namespace zelex

extern "C" {

int32_t ZELEx_CopyInclusionEx(ZELRV_Repository *source, ZELRV_Repository *destination, const char *parent_name,
                              const char *parent_class, const char *child_name, const char *child_class,
                              ZELEx_UUID *inclusion_uuid) {
    return zelex::Guarded([&] {
        return zelex::CopyInclusionEx(source, destination, parent_name, parent_class, child_name, child_class,
                                      inclusion_uuid);
    });
}

int ZELEx_IfSequenceExists(ZELRV_Repository *repository, ZELEx_UUID uuid, const char *class_name, int32_t sequence) {
    return zelex::Guarded([&] { return zelex::IfSequenceExists(repository, uuid, class_name, sequence); }, 0, 0);
}

}  // extern "C"
