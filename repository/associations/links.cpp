// links.cpp - links between two objects: creating and deleting them (one
// routine does both), testing whether one exists, telling a link class,
// and checking that both ends of a link exist in a repository, which may
// be another one than the repository that holds the link.
#include <uuid/uuid.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "associations/entries.h"
#include "frame/frame.h"
#include "zelex.h"

namespace zelex {
namespace {

// The default link class when a caller names none; it is also the only class that IfLinkExist
// searches and the name that IsLinkClass accepts without asking the repository.
constexpr const char *kLinkClass = "Link";

// Gives the byte length passed for a string property, so a null class name becomes a zero-length
// value rather than a strlen of null.
int32_t TextLength(const char *text) { return text != nullptr ? static_cast<int32_t>(std::strlen(text)) : 0; }

// Both ends are resolved from class and name to UUIDs before anything is allocated, so a failed
// lookup returns its own code with nothing to release. Creating builds one five-property list
// under a freshly generated UUID; deleting builds four criteria on the two ends. Either way the
// repository call runs under RetryLoop, and res is released once afterwards.
int32_t CreateOrDeleteLink(ZELRV_Repository *repository, const char *link_class, const char *source_name,
                           const char *dest_name, const char *source_class, const char *dest_class,
                           ZELEx_UUID *link_uuid, bool remove) {
    // The trace carries the exported name of the operation actually performed, although one
    // routine serves both.
    SetOperationName(remove ? "ZELEx_DeleteLinkEx" : "ZELEx_CreateLinkEx");
    TraceMessage("Started..");
    if (link_class != nullptr) {
        TraceMessage("Link class supplied <%s>", link_class);
    } else {
        TraceMessage("No link class supplied, assuming <%s>", kLinkClass);
        link_class = kLinkClass;
    }

    ZELEx_UUID source_uuid{};
    ZELEx_UUID dest_uuid{};
    int32_t rc = ZELEx_GetUuidByClassAndName(repository, source_class, source_name, &source_uuid);
    if (rc != 0) {
        TraceMessage("Unable to get uuid for object <%s> class <%s>", TraceText(source_name), TraceText(source_class));
        TraceMessage("End, rc = %d", rc);
        return rc;
    }
    rc = ZELEx_GetUuidByClassAndName(repository, dest_class, dest_name, &dest_uuid);
    if (rc != 0) {
        TraceMessage("Unable to get uuid for object <%s> class <%s>", TraceText(dest_name), TraceText(dest_class));
        TraceMessage("End, rc = %d", rc);
        return rc;
    }

    QueryResources res;
    // Handed to both RetryLoop calls in place of res, so the list or criteria held in res are
    // released only at the end of this routine.
    QueryResources nothing_held;
    if (!remove) {
        // The platform's generator always delivers a UUID (random, or from
        // the clock where no random source exists).
        ZELEx_UUID uuid{};
        uuid_generate(uuid.bytes);
        // Room for exactly the five properties added below.
        rc = ZELRV_PropertyList_Allocate(&res.property_list, 5);
        if (rc != 0) {
            TraceMessage("Failure to allocate Property List, rc=%d\n", rc);
            TraceMessage("End, rc = %d", rc);
            return rc;
        }
        // The link records class and UUID for each end; a failure here has already been traced
        // with the message given for that property.
        rc = AddProperties(
            res.property_list,
            {{"uuid", ZELRV_TYPE_UUID, 16, uuid.bytes, "Unable to add uuid to list - %d"},
             {"dest_class", ZELRV_TYPE_STRING, TextLength(dest_class), dest_class,
              "Unable to add destination class to list - %d"},
             {"dest_uuid", ZELRV_TYPE_UUID, 16, dest_uuid.bytes, "Unable to add destination uuid to list - %d"},
             {"source_class", ZELRV_TYPE_STRING, TextLength(source_class), source_class,
              "Unable to add source class to list - %d"},
             {"source_uuid", ZELRV_TYPE_UUID, 16, source_uuid.bytes, "Unable to add source uuid to list - %d"}});
        if (rc != 0) {
            res.Release();
            TraceMessage("End, rc = %d", rc);
            return rc;
        }
        // The list is built once; every attempt passes the same list.
        rc = RetryLoop(nothing_held, [&] { return ZELRV_Object_Create(repository, link_class, res.property_list); });
        // The caller learns the UUID of a link that was created only.
        if (rc == 0 && link_uuid != nullptr) *link_uuid = uuid;
    } else {
        // Room for exactly the four criteria added below.
        rc = ZELRV_ObjectCriteria_Allocate(&res.object_criteria, 4);
        if (rc != 0) {
            TraceMessage("Failure to allocate Criteria List, rc=%d\n", rc);
            TraceMessage("End, rc = %d", rc);
            return rc;
        }
        rc = AddCriteria(
            res.object_criteria,
            {{"source_uuid", ZELRV_TYPE_UUID, 16, source_uuid.bytes, "Unable to add source uuid to list - %d"},
             {"source_class", ZELRV_TYPE_STRING, TextLength(source_class), source_class,
              "Unable to add source class to list - %d"},
             {"dest_uuid", ZELRV_TYPE_UUID, 16, dest_uuid.bytes, "Unable to add destination uuid to list - %d"},
             {"dest_class", ZELRV_TYPE_STRING, TextLength(dest_class), dest_class,
              "Unable to add destination class to list - %d"}});
        if (rc != 0) {
            res.Release();
            TraceMessage("End, rc = %d", rc);
            return rc;
        }
        // The criteria are built once and kept over every attempt.  Every
        // link between the two ends in the class goes.
        int32_t deleted = 0;
        rc = RetryLoop(nothing_held, [&] {
            // Reset on every attempt, so the count tested afterwards comes from the last attempt
            // only.
            deleted = 0;
            return ZELRV_Object_Delete(repository, link_class, res.object_criteria, &deleted);
        });
        // A delete that succeeds but removes nothing is reported as ZELEX_RC_NO_MATCH, so the
        // caller can tell that no such link existed.
        if (rc == 0 && deleted == 0) rc = ZELEX_RC_NO_MATCH;
    }
    res.Release();
    if (rc == 0) {
        TraceMessage("Link %s successfully", remove ? "deleted" : "created");
    } else {
        TraceMessage("Unable to create/delete link object, rc=%d\n", rc);
    }
    TraceMessage("End, rc = %d", rc);
    return rc;
}

// Answers 1 when at least one object of class "Link" joins the two ends and 0 when none does or
// the select fails. It can also return a code instead of a truth value: ZELEX_RC_UNKNOWN for an
// unresolved end, or the add's code when building the criteria fails.
int32_t IfLinkExist(ZELRV_Repository *repository, const char *source_name, const char *dest_name,
                    const char *source_class, const char *dest_class) {
    SetOperationName("ZELEx_IfLinkExist");
    TraceMessage("Started..");
    // An end that cannot be found answers 3, whatever the lookup said.
    ZELEx_UUID source_uuid{};
    int32_t rc = LookUpUuid(repository, source_class, source_name, &source_uuid);
    if (rc != 0) {
        TraceMessage("Unable to get uuid for object <%s> class <%s>\n", TraceText(source_name),
                     TraceText(source_class));
        TraceMessage("End, rc = %d", rc);
        return ZELEX_RC_UNKNOWN;
    }
    ZELEx_UUID dest_uuid{};
    rc = LookUpUuid(repository, dest_class, dest_name, &dest_uuid);
    if (rc != 0) {
        // Each name is cut to 255 characters, so the line is at most 42 fixed characters plus 510,
        // which is 552 bytes and fits 600 without truncation.
        char text[600];
        std::snprintf(text, sizeof text, "Unable to get uuid for object <%.255s> class <%.255s>\n",
                      TraceText(dest_name), TraceText(dest_class));
        PrintLine(text);
        TraceMessage("End, rc = %d", rc);
        return ZELEX_RC_UNKNOWN;
    }

    QueryResources res;
    bool allocated = true;
    bool add_failed = false;
    int32_t found = 0;
    // Allocation and criteria failures set final, which stops the retries, so only the select
    // itself is repeated. found is cleared on each attempt so that a failed attempt leaves no
    // count behind.
    rc = RetryLoopWithFinal(res, [&](bool &final) -> int32_t {
        int32_t code = ZELRV_ObjectCriteria_Allocate(&res.object_criteria, 4);
        if (code != 0) {
            PrintLine("Unable to allocate list for object criteria\n");
            allocated = false;
            final = true;
            return code;
        }
        TraceMessage("Allocate successful");
        code = AddCriteria(
            res.object_criteria,
            {{"dest_class", ZELRV_TYPE_STRING, kClassNameLength, dest_class,
              "Unable to add destination class to list - %d\n"},
             {"dest_uuid", ZELRV_TYPE_UUID, 16, dest_uuid.bytes, "Unable to add destination uuid to list - %d\n"},
             {"source_class", ZELRV_TYPE_STRING, kClassNameLength, source_class,
              "Unable to add source class to list - %d\n"},
             {"source_uuid", ZELRV_TYPE_UUID, 16, source_uuid.bytes, "Unable to add source uuid to list - %d\n"}},
            Report::kStdout);
        if (code != 0) {
            add_failed = final = true;
            return code;
        }
        TraceMessage("Successfully added to criteria - now get 'list'");
        found = 0;
        return ZELRV_ObjectList_Select(repository, kLinkClass, res.object_criteria, nullptr, 0, &res.object_list,
                                       &found, 0, nullptr);
    });
    // Only this failure returns a code. A failed allocation leaves allocated false and falls
    // through to answer 0.
    if (add_failed) {
        res.Release();
        TraceMessage("End, rc = %d", rc);
        return rc;
    }
    int32_t answer = 0;
    // A select that still fails after the retries is printed and answers 0 ("no link"), not the
    // select's code.
    if (allocated && rc != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "Error finding objects - %d\n", rc);
        PrintLine(text);
    } else if (allocated) {
        TraceMessage("%d objects found", found);
        // Any positive count is true, so several matching links still answer 1.
        answer = found != 0 ? 1 : 0;
    }
    res.Release();
    // The end line shows the truth value rather than the code of the select.
    TraceMessage("End, rc = %s", answer == 1 ? "true" : "false");
    return answer;
}

// An exact match on "Link" answers at once. Otherwise it selects classes named `class_name` whose
// superclass is "Link", and any failure of the allocation, the set or the select answers 0.
int IsLinkClass(ZELRV_Repository *repository, const char *class_name) {
    if (class_name != nullptr && std::strcmp(class_name, kLinkClass) == 0) return 1;
    // A class of that name whose superclass is "Link"; the select answers
    // with a code when there is none.
    QueryResources res;
    int32_t rc = ZELRV_ClassCriteria_Allocate(&res.class_criteria);
    if (rc == 0) {
        // The flag and value pairs name the class first and the superclass second, as in the class
        // catalogue's own criteria.
        rc = ZELRV_ClassCriteria_Set(res.class_criteria, 1, class_name, 1, kLinkClass, 0, nullptr, 0, nullptr, 0,
                                     nullptr, 0, nullptr);
    }
    if (rc == 0) rc = ZELRV_ClassNameList_Select(repository, res.class_criteria, &res.class_name_list, 0);
    // Released on every path, including after a failed allocation or set.
    res.Release();
    return rc == 0 ? 1 : 0;
}

// One end of a link as the link object names it.
struct LinkEnd {
    ZELEx_UUID uuid{};
    std::string class_name;
    // Stays 0 unless a sequence is read and has a value.
    int32_t sequence = 0;
};

// Reads the end "source" or "dest" (the properties <end>_uuid,
// <end>_class and, with `sequence`, <end>_seq) of `link`.  False when a
// property cannot be read or has no usable value.
bool ReadEnd(ZELRV_Object *link, const char *end, bool sequence, LinkEnd *out) {
    // The UUID must be present, carry a value and be exactly 16 bytes. A class property without a
    // value is accepted and yields an empty class name.
    const std::string prefix(end);
    int32_t length = 0;
    const ZELData *value = nullptr;
    unsigned char has_value = 0;
    if (ZELRV_ObjectProperty_GetByName(link, (prefix + "_uuid").c_str(), nullptr, &length, &value, &has_value) != 0 ||
        value == nullptr || has_value == 0 || length != 16) {
        return false;
    }
    std::memcpy(out->uuid.bytes, value->data, 16);
    if (ZELRV_ObjectProperty_GetByName(link, (prefix + "_class").c_str(), nullptr, &length, &value, &has_value) != 0 ||
        value == nullptr) {
        return false;
    }
    // A length that is negative, or a property with no value, bounds the copy at 0 and gives an
    // empty name. Lengths above ZELRV_DATA_MAX are capped. strnlen then stops at the first
    // terminator, so a 40-byte value holding "Person" and a terminator yields "Person".
    const std::size_t bounded =
        static_cast<std::size_t>(std::clamp<int32_t>(has_value != 0 ? length : 0, 0, ZELRV_DATA_MAX));
    out->class_name.assign(reinterpret_cast<const char *>(value->data),
                           strnlen(reinterpret_cast<const char *>(value->data), bounded));
    if (!sequence) return true;
    int32_t type = 0;
    if (ZELRV_ObjectProperty_GetByName(link, (prefix + "_seq").c_str(), &type, &length, &value, &has_value) != 0 ||
        value == nullptr) {
        return false;
    }
    // Cleared first, so a sequence property without a value leaves 0 and succeeds. A value that
    // does not convert fails the read.
    out->sequence = 0;
    return has_value == 0 || ZELRV_Data_ToLong(value, &out->sequence) == 0;
}

// ZELEx_IfLinkIsValid (`by_sequence` false: each end must exist) and
// ZELEx_IfLinkIsValidEx (each end must be the child of an inclusion with
// the end's sequence number).  Every failure answers 0 at once.
int IfLinkIsValid(ZELRV_Repository *link_repository, ZELRV_Repository *check_repository, const ZELEx_UUID &uuid,
                  const char *link_class, bool by_sequence) {
    QueryResources res;
    // A single criterion: the link's own UUID.
    int32_t rc = ZELRV_ObjectCriteria_Allocate(&res.object_criteria, 1);
    if (rc != 0) {
        TraceMessage("ZELRV_ObjectCriteria_Allocate failed");
        return 0;
    }
    rc = ZELRV_ObjectCriteria_Add(res.object_criteria, "uuid", ZELRV_TYPE_UUID, 16, uuid.bytes, 0, 1);
    if (rc != 0) {
        TraceMessage("ZELRV_ObjectCriteria_Add failed - %s", ZELEx_PrintError(rc));
        return 0;
    }
    int32_t count = 0;
    rc = ZELRV_ObjectList_Select(link_repository, link_class, res.object_criteria, nullptr, 0, &res.object_list, &count,
                                 0, nullptr);
    if (rc != 0) {
        TraceMessage("ZELRV_ObjectList_Select to Source failed");
        return 0;
    }
    if (count > 1) TraceMessage("More than one link returned for given Uuid");
    // Both no link and a duplicated UUID answer 0; only exactly one link goes on.
    if (count != 1) return 0;
    ZELRV_Object *link = nullptr;
    rc = ZELRV_Object_GetNext(res.object_list, &link, nullptr);
    // With one object selected, the fetch may report either OK or MORE_DATA, and both are
    // accepted.
    if (rc != 0 && rc != ZELRV_RC_MORE_DATA) return 0;

    // Both checks must answer exactly 1; any other value, including a code, counts as missing.
    auto exists = [&](const LinkEnd &end) {
        if (by_sequence)
            return ZELEx_IfSequenceExists(check_repository, end.uuid, end.class_name.c_str(), end.sequence);
        return ZELEx_IfObjectExistsByUuid(check_repository, end.uuid, end.class_name.c_str());
    };
    // The destination is not looked at when the source is missing.
    LinkEnd source;
    if (!ReadEnd(link, "source", by_sequence, &source) || exists(source) != 1) return 0;
    LinkEnd dest;
    if (!ReadEnd(link, "dest", by_sequence, &dest) || exists(dest) != 1) return 0;
    return 1;
}

}  // namespace
}  // namespace zelex

using zelex::Guarded;

extern "C" {

// Uses the default "Link" class and gives no link UUID back.
int32_t ZELEx_CreateLink(ZELRV_Repository *repository, const char *source_name, const char *dest_name,
                         const char *source_class, const char *dest_class) {
    return Guarded([&] {
        return zelex::CreateOrDeleteLink(repository, nullptr, source_name, dest_name, source_class, dest_class, nullptr,
                                         false);
    });
}

// A null `link_class` falls back to "Link"; `link_uuid` may be null and is written only when the
// creation succeeds.
int32_t ZELEx_CreateLinkEx(ZELRV_Repository *repository, const char *link_class, const char *source_name,
                           const char *dest_name, const char *source_class, const char *dest_class,
                           ZELEx_UUID *link_uuid) {
    return Guarded([&] {
        return zelex::CreateOrDeleteLink(repository, link_class, source_name, dest_name, source_class, dest_class,
                                         link_uuid, false);
    });
}

// Removes every "Link" object between the two named ends; when none was removed it returns
// ZELEX_RC_NO_MATCH.
int32_t ZELEx_DeleteLink(ZELRV_Repository *repository, const char *source_name, const char *dest_name,
                         const char *source_class, const char *dest_class) {
    return Guarded([&] {
        return zelex::CreateOrDeleteLink(repository, nullptr, source_name, dest_name, source_class, dest_class, nullptr,
                                         true);
    });
}

// A null `link_class` falls back to "Link", as in the create variant.
int32_t ZELEx_DeleteLinkEx(ZELRV_Repository *repository, const char *link_class, const char *source_name,
                           const char *dest_name, const char *source_class, const char *dest_class) {
    return Guarded([&] {
        return zelex::CreateOrDeleteLink(repository, link_class, source_name, dest_name, source_class, dest_class,
                                         nullptr, true);
    });
}

// Searches class "Link" only; links of other classes are not found.
int32_t ZELEx_IfLinkExist(ZELRV_Repository *repository, const char *source_name, const char *dest_name,
                          const char *source_class, const char *dest_class) {
    return Guarded([&] { return zelex::IfLinkExist(repository, source_name, dest_name, source_class, dest_class); });
}

// Returns 1 or 0 as an int rather than a code.
int ZELEx_IsLinkClass(ZELRV_Repository *repository, const char *class_name) {
    return Guarded([&] { return zelex::IsLinkClass(repository, class_name); }, 0, 0);
}

// Each end is checked for existence by UUID and class only.
int ZELEx_IfLinkIsValid(ZELRV_Repository *link_repository, ZELRV_Repository *check_repository, ZELEx_UUID uuid,
                        const char *link_class) {
    return Guarded([&] { return zelex::IfLinkIsValid(link_repository, check_repository, uuid, link_class, false); }, 0,
                   0);
}

// Each end must also exist with the sequence number the link records for it; an end with no
// sequence value is checked with 0.
int ZELEx_IfLinkIsValidEx(ZELRV_Repository *link_repository, ZELRV_Repository *check_repository, ZELEx_UUID uuid,
                          const char *link_class) {
    return Guarded([&] { return zelex::IfLinkIsValid(link_repository, check_repository, uuid, link_class, true); }, 0,
                   0);
}

}  // extern "C"
