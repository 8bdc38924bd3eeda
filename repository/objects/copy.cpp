// copy.cpp - copying an object from one repository into another, bringing
// a copy up to date from its source, and telling whether two objects are
// the same object by UUID.
//
// All four copy operations share one walk over the source object's
// properties: each property is treated by a table that says, per
// operation, whether it is copied, prefixed, left out, or captured for the
// three entries that close every list ("status_no" translated into the
// destination's numbering, "severity", "propagate_status").
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "frame/frame.h"
#include "objects/select.h"
#include "objects/value_entry.h"
#include "zelex.h"

namespace zelex {
namespace {

// The four operations, in the column order of the property table.
enum class CopyKind { kCopy, kCopyByUuid, kUpdate, kUpdateByUuid };

// What an operation does with one property of the source object.
enum class Treatment : unsigned char {
    kCopied,      // added with the source's type, length and value
    kPrefixed,    // the prefix followed by the source's text
    kNotWritten,  // left out
    kStatus,      // captured; written translated after the walk
    kSeverity,    // captured; written after the walk (updates: on request)
    kPropagate,   // captured; written after the walk
};

struct PropertyRule {
    const char *name;
    Treatment treatment[4];  // indexed by CopyKind
};

constexpr Treatment C = Treatment::kCopied;
constexpr Treatment P = Treatment::kPrefixed;
constexpr Treatment N = Treatment::kNotWritten;
constexpr Treatment S = Treatment::kStatus;
constexpr Treatment V = Treatment::kSeverity;
constexpr Treatment G = Treatment::kPropagate;

// Columns: copy, copy by UUID, update, update by UUID.  A property that is
// not listed is copied by every operation.  Names compare exactly.
constexpr PropertyRule kPropertyRules[] = {
    {"uuid", {C, C, N, N}},        {"name", {P, C, N, N}},          {"label", {P, C, P, C}},
    {"class_name", {C, C, N, N}},  {"alarmset_name", {C, C, N, N}}, {"acknowledge", {N, C, N, C}},
    {"DSM_Server", {N, C, C, C}},  {"date_ins", {N, N, N, N}},      {"date_modify", {N, N, N, N}},
    {"islink", {C, C, C, N}},      {"source_class", {C, C, C, N}},  {"source_uuid", {C, C, C, N}},
    {"source_port", {C, C, C, N}}, {"source_seq", {C, C, C, N}},    {"dest_class", {C, C, C, N}},
    {"dest_uuid", {C, C, C, N}},   {"dest_port", {C, C, C, N}},     {"dest_seq", {C, C, C, N}},
    {"status_no", {S, S, S, S}},   {"severity", {V, V, V, V}},      {"propagate_status", {G, G, G, G}},
};

Treatment TreatmentOf(std::string_view name, CopyKind kind) {
    for (const PropertyRule &rule : kPropertyRules) {
        if (name == rule.name) return rule.treatment[static_cast<int>(kind)];
    }
    return Treatment::kCopied;
}

// The by-name operations build prefixed names and labels (and the name the
// copy is looked for under) in buffers of this many bytes; a text that
// would not fit with its terminator is refused with 41 rather than cut.
constexpr std::size_t kTextBufferSize = 256;

struct CopyRequest {
    CopyKind kind = CopyKind::kCopy;
    ZELRV_Repository *source = nullptr;
    ZELRV_Repository *destination = nullptr;
    const char *class_name = nullptr;
    ObjectKey key;
    std::string_view prefix;  // empty: none
    bool copy_severity = true;
    bool status_only = false;
    bool existing_only = false;

    bool by_name() const { return kind == CopyKind::kCopy || kind == CopyKind::kUpdate; }
    bool update() const { return kind == CopyKind::kUpdate || kind == CopyKind::kUpdateByUuid; }
    bool traced() const { return kind != CopyKind::kCopyByUuid; }
    // Properties the destination object lacks are passed over.
    bool only_existing() const {
        return kind == CopyKind::kUpdateByUuid || (kind == CopyKind::kUpdate && existing_only);
    }
};

// The values captured from the source for the closing entries.  A property
// the source has without a value counts as 0 (status, severity) or 1
// (propagation); one the walk never met is not written at all, so that a
// class without them (a link class) can be copied.
struct Captured {
    bool status_seen = false, severity_seen = false, propagate_seen = false;
    int32_t status = 0;
    int32_t severity = 0;
    int32_t propagate = 1;
};

// The trace of an operation that traces (all but the copy by UUID).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
template <class... Args>
void TraceIf(const CopyRequest &request, const char *format, Args... args) {
    if (request.traced()) TraceMessage(format, args...);
}
#pragma GCC diagnostic pop

// One attempt's working state: the source side in `res` (which the retry
// loop releases), the destination side in `dest`.
class CopyAttempt {
public:
    CopyAttempt(const CopyRequest &request, QueryResources &res, QueryResources &dest)
        : request_(request), res_(res), dest_(dest) {}

    // Runs the attempt.  `final` is set for a code that must not be
    // retried although it is 29 (a failure to build criteria or lists).
    int32_t Run(bool &final);

private:
    int32_t SelectSource(bool &final);
    int32_t SelectDestination(bool &final);
    int32_t AddProperty(const char *name, int32_t type, int32_t length, const ZELData *value, bool has_value);
    int32_t Walk();
    int32_t AddClosing();
    int32_t Write();

    const CopyRequest &request_;
    QueryResources &res_;
    QueryResources &dest_;
    ZELRV_Object *source_object_ = nullptr;
    ZELRV_Object *dest_object_ = nullptr;
    int32_t source_properties_ = 0;
    int32_t dest_properties_ = 0;
    std::string dest_name_;
    Captured captured_;
};

int32_t CopyAttempt::SelectSource(bool &final) {
    if (request_.update()) TraceIf(request_, "ZELRV_ObjectList_Select on Source Object");
    const ObjectSelection found =
        SelectObject(request_.source, request_.class_name, request_.key, nullptr, 0, res_, SelectTrace{});
    if (!found.selected()) final = true;
    if (found.code != 0) return found.code;
    if (found.objects == 0) return ZELEX_RC_NO_MATCH;
    source_properties_ = found.properties;
    const int32_t rc = ZELRV_Object_GetNext(res_.object_list, &source_object_, nullptr);
    return rc == ZELRV_RC_MORE_DATA ? 0 : rc;
}

int32_t CopyAttempt::SelectDestination(bool &final) {
    ObjectKey key = request_.key;
    if (request_.kind == CopyKind::kUpdate) {
        // The copy is looked for under the prefixed name.
        dest_name_.assign(request_.prefix);
        dest_name_ += key.name != nullptr ? key.name : "";
        key = ObjectKey::ByName(dest_name_.c_str());
    }
    TraceIf(request_, "ZELRV_ObjectList_Select on Destination Object");
    const ObjectSelection found =
        SelectObject(request_.destination, request_.class_name, key, nullptr, 0, dest_, SelectTrace{});
    if (!found.selected()) final = true;
    if (found.code != 0) return found.code;
    if (found.objects == 0) return ZELEX_RC_NO_MATCH;
    dest_properties_ = found.properties;
    const int32_t rc = ZELRV_Object_GetNext(dest_.object_list, &dest_object_, nullptr);
    return rc == ZELRV_RC_MORE_DATA ? 0 : rc;
}

int32_t CopyAttempt::AddProperty(const char *name, int32_t type, int32_t length, const ZELData *value, bool has_value) {
    const Treatment treatment = TreatmentOf(name, request_.kind);
    const bool text = type == ZELRV_TYPE_STRING;
    // Text values are handed over exactly as delivered (a quote stays one
    // quote).  The by-name operations refuse a text their buffers cannot
    // hold rather than cut it.
    std::string_view raw;
    if (has_value && value != nullptr) {
        raw = std::string_view(reinterpret_cast<const char *>(value->data),
                               static_cast<std::size_t>(std::clamp<int32_t>(length, 0, ZELRV_DATA_MAX)));
    }
    if (treatment == Treatment::kPrefixed && !request_.prefix.empty() && has_value) {
        if (request_.prefix.size() + raw.size() >= kTextBufferSize) {
            TraceIf(request_, "Prefixed value of property <%s> is longer than %d characters", name,
                    static_cast<int>(kTextBufferSize - 1));
            return ZELEX_RC_TOO_LONG;
        }
        std::string prefixed(request_.prefix);
        prefixed += raw;
        return ZELRV_PropertyList_Add(res_.property_list, name, type, static_cast<int32_t>(prefixed.size()),
                                      prefixed.data(), 0);
    }
    if (text && request_.by_name() && raw.size() >= kTextBufferSize) {
        TraceIf(request_, "Value of property <%s> is longer than %d characters", name,
                static_cast<int>(kTextBufferSize - 1));
        return ZELEX_RC_TOO_LONG;
    }
    return ZELRV_PropertyList_Add(res_.property_list, name, type, has_value ? length : 0,
                                  has_value ? static_cast<const void *>(value) : nullptr, has_value ? 0 : 1);
}

int32_t CopyAttempt::Walk() {
    for (int32_t index = 0;; ++index) {
        char name[ZELRV_NAME_BUFFER_SIZE] = {};
        int32_t type = 0;
        int32_t length = 0;
        const ZELData *value = nullptr;
        unsigned char has_value = 0;
        if (ZELRV_Object_GetPropertyByIndex(source_object_, index, name, &type, &length, &value, &has_value) != 0) {
            return 0;  // past the last property
        }
        name[sizeof name - 1] = '\0';
        if (request_.only_existing() &&
            ZELRV_ObjectProperty_GetByName(dest_object_, name, nullptr, nullptr, nullptr, nullptr) != 0) {
            continue;
        }
        const bool present = has_value != 0 && value != nullptr;
        int32_t rc = 0;
        switch (TreatmentOf(name, request_.kind)) {
        case Treatment::kNotWritten: break;
        case Treatment::kStatus:
            captured_.status_seen = true;
            if (present) rc = ZELRV_Data_ToLong(value, &captured_.status);
            break;
        case Treatment::kSeverity:
            captured_.severity_seen = true;
            if (present) rc = ZELRV_Data_ToLong(value, &captured_.severity);
            break;
        case Treatment::kPropagate:
            captured_.propagate_seen = true;
            if (present) {
                char text[kTextBufferSize] = {};
                rc = ZELEx_ZELDataToString(value, type, length, text, sizeof text - 1);
                if (rc == 0) captured_.propagate = TextToInt32(text);
            }
            break;
        case Treatment::kCopied:
        case Treatment::kPrefixed:
            if (request_.kind == CopyKind::kUpdate && request_.status_only) break;
            rc = AddProperty(name, type, length, value, present);
            if (rc != 0) TraceIf(request_, "Unable to add property <%s> to list, rc=%d", name, rc);
            break;
        }
        // The first failure ends the copy: nothing is written.
        if (rc != 0) return rc;
    }
}

int32_t CopyAttempt::AddClosing() {
    int32_t translated = captured_.status;
    if (captured_.status_seen) {
        const int32_t rc = ZELEx_MapStatusNo(request_.source, request_.destination, captured_.status, &translated);
        if (rc != 0) {
            // No status of that name in the destination: the copy keeps the
            // source's number.
            translated = captured_.status;
            TraceIf(request_, "Unable to translate status %d, rc=%d - the copy keeps it", captured_.status, rc);
        }
    }
    const bool severity = captured_.severity_seen && (!request_.update() || request_.copy_severity);
    struct Closing {
        bool written;
        const char *name;
        int32_t type;
        int32_t value;
    };
    const Closing closing[] = {
        {captured_.status_seen, "status_no", ZELRV_TYPE_LONG, translated},
        {severity, "severity", ZELRV_TYPE_LONG, captured_.severity},
        {captured_.propagate_seen, "propagate_status", ZELRV_TYPE_FLAG, captured_.propagate},
    };
    for (const Closing &c : closing) {
        if (!c.written) continue;
        const int32_t rc = ZELRV_PropertyList_Add(res_.property_list, c.name, c.type, 4, &c.value, 0);
        if (rc != 0) {
            TraceIf(request_, "Unable to add property <%s> to list, rc=%d", c.name, rc);
            return rc;
        }
    }
    return 0;
}

int32_t CopyAttempt::Write() {
    if (!request_.update()) {
        const int32_t rc = ZELRV_Object_Create(request_.destination, request_.class_name, res_.property_list);
        if (rc == ZELRV_RC_INVALID_CLASS && request_.kind == CopyKind::kCopy) {
            TraceMessage("Destination repository does not contain definition for class [%s]",
                         TraceText(request_.class_name));
            TraceMessage(" - Recommend use of ZEL Repository Import Export(KAVO) tool");
        }
        return rc;
    }
    if (request_.kind == CopyKind::kUpdate) TraceMessage("ZELRV_Object_Update on Destination Object");
    int32_t updated = 0;
    return ZELRV_Object_Update(request_.destination, request_.class_name, dest_.object_criteria, res_.property_list,
                               &updated);
}

int32_t CopyAttempt::Run(bool &final) {
    dest_.Release();
    int32_t rc = SelectSource(final);
    if (rc != 0) return rc;
    if (request_.update()) {
        rc = SelectDestination(final);
        if (rc != 0) return rc;
    }
    // Building the list is no database work: its failures are final.
    final = true;
    rc = ZELRV_PropertyList_Allocate(&res_.property_list, request_.update() ? dest_properties_ : source_properties_);
    if (request_.kind == CopyKind::kUpdate) TraceMessage("Processing Property List");
    if (rc != 0) return rc;
    rc = Walk();
    if (rc == 0) rc = AddClosing();
    if (rc != 0) return rc;
    final = false;
    return Write();
}

int32_t Copy(const CopyRequest &request) {
    switch (request.kind) {
    case CopyKind::kCopy: SetOperationName("ZELEx_CopyObject"); break;
    case CopyKind::kUpdate: SetOperationName("ZELEx_UpdateObjectCopy"); break;
    case CopyKind::kUpdateByUuid: SetOperationName("ZELEx_UpdateCopyByUuid"); break;
    case CopyKind::kCopyByUuid: break;
    }
    TraceIf(request, "Started...");

    if (request.kind == CopyKind::kUpdate) {
        // The name the copy is looked for under must fit its buffer.
        const std::size_t name = request.key.name != nullptr ? std::strlen(request.key.name) : 0;
        if (request.prefix.size() + name >= kTextBufferSize) {
            TraceMessage("Prefixed name is longer than %d characters", static_cast<int>(kTextBufferSize - 1));
            return ZELEX_RC_TOO_LONG;
        }
    }

    QueryResources res;
    QueryResources dest;
    int32_t rc = 0;
    if (request.kind == CopyKind::kCopyByUuid) {
        bool final = false;
        rc = CopyAttempt(request, res, dest).Run(final);
    } else {
        rc = RetryLoopWithFinal(res, [&](bool &final) { return CopyAttempt(request, res, dest).Run(final); });
    }
    if (request.kind == CopyKind::kUpdate) TraceMessage("Clean up");
    dest.Release();
    res.Release();
    return rc;
}

int MatchUuid(ZELRV_Repository *source, ZELRV_Repository *destination, const char *source_name, const char *dest_name,
              const char *class_name) {
    ZELEx_UUID a{}, b{};
    if (ZELEx_GetUuidByClassAndName(source, class_name, source_name, &a) != 0) return 0;
    if (ZELEx_GetUuidByClassAndName(destination, class_name, dest_name, &b) != 0) return 0;
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0 ? 1 : 0;
}

std::string_view PrefixOf(const char *prefix) {
    return prefix != nullptr ? std::string_view(prefix) : std::string_view();
}

}  // namespace
}  // namespace zelex

using zelex::CopyKind;
using zelex::CopyRequest;
using zelex::Guarded;
using zelex::ObjectKey;

extern "C" {

int32_t ZELEx_CopyObject(ZELRV_Repository *source, ZELRV_Repository *destination, const char *class_name,
                         const char *object_name, const char *prefix) {
    return Guarded([&] {
        CopyRequest request;
        request.kind = CopyKind::kCopy;
        request.source = source;
        request.destination = destination;
        request.class_name = class_name;
        request.key = ObjectKey::ByName(object_name);
        request.prefix = zelex::PrefixOf(prefix);
        return zelex::Copy(request);
    });
}

int32_t ZELEx_CopyObjectByUuid(ZELRV_Repository *source, ZELRV_Repository *destination, ZELEx_UUID uuid,
                               const char *class_name) {
    return Guarded([&] {
        CopyRequest request;
        request.kind = CopyKind::kCopyByUuid;
        request.source = source;
        request.destination = destination;
        request.class_name = class_name;
        request.key = ObjectKey::ByUuid(uuid);
        return zelex::Copy(request);
    });
}

int32_t ZELEx_UpdateObjectCopy(ZELRV_Repository *source, ZELRV_Repository *destination, const char *class_name,
                               const char *object_name, const char *prefix, int copy_severity, int status_only,
                               int existing_only) {
    return Guarded([&] {
        CopyRequest request;
        request.kind = CopyKind::kUpdate;
        request.source = source;
        request.destination = destination;
        request.class_name = class_name;
        request.key = ObjectKey::ByName(object_name);
        request.prefix = zelex::PrefixOf(prefix);
        request.copy_severity = copy_severity != 0;
        request.status_only = status_only != 0;
        request.existing_only = existing_only != 0;
        return zelex::Copy(request);
    });
}

int32_t ZELEx_UpdateCopyByUuid(ZELRV_Repository *source, ZELRV_Repository *destination, ZELEx_UUID uuid,
                               const char *class_name, int copy_severity) {
    return Guarded([&] {
        CopyRequest request;
        request.kind = CopyKind::kUpdateByUuid;
        request.source = source;
        request.destination = destination;
        request.class_name = class_name;
        request.key = ObjectKey::ByUuid(uuid);
        request.copy_severity = copy_severity != 0;
        return zelex::Copy(request);
    });
}

int ZELEx_MatchUuidInSourceAndDest(ZELRV_Repository *source, ZELRV_Repository *destination, const char *source_name,
                                   const char *dest_name, const char *class_name) {
    return Guarded([&] { return zelex::MatchUuid(source, destination, source_name, dest_name, class_name); }, 0, 0);
}

}  // extern "C"
