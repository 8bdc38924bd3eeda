// verbs_associations.cpp - the inclusion verbs:
//
//   zelex include PARENT_CLASS PARENT CHILD_CLASS CHILD   make an inclusion
//   zelex exclude PARENT_CLASS PARENT CHILD_CLASS CHILD   delete it
//   zelex children CLASS OBJECT [PROP=VALUE...]           what the object includes
//   zelex parents CLASS OBJECT                            what includes the object
//
// include and exclude go through libzelex (ZELEx_CreateInclusionEx,
// ZELEx_DeleteInclusion), after the tool has found each object and refused
// an ambiguous name.  children and parents read the inclusions through the
// client library and look each related object up as libzelex's enumeration
// does (RelatedObjects), so that a name holding "," stays one record.
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "json_values.h"
#include "output.h"
#include "values.h"
#include "verb.h"
#include "zelex.h"

namespace zelex_tool {
namespace {

constexpr const char *kInclusionClass = "Inclusion";

// The text of a text property of `object` ("" when it has none).
std::string TextOf(ZELRV_Object *object, const char *property) {
    int32_t type = 0;
    const ZELData *value = nullptr;
    unsigned char has_value = 0;
    if (ZELRV_ObjectProperty_GetByName(object, property, &type, nullptr, &value, &has_value) != 0) return {};
    return has_value && value != nullptr ? RenderValue(*value, type) : std::string();
}

// How the related objects of one class are looked up: the class's ILPs
// and the checked match values (`usable` false: the class lacks a PROP or
// has no UUIDs, so none of its objects is listed).
struct ClassLookup {
    bool usable = false;
    bool has_name = false;
    std::vector<PropertyDef> defs;
    CheckedValues values;
};

// Fills *lookup for `cls`.  Returns the client code (0 also for an unknown
// class, which is not usable); *problem names a value that does not fit.
int32_t PrepareLookup(ZELRV_Repository *repository, const std::string &cls,
                      const std::vector<std::pair<std::string, std::string>> &match, std::set<std::string> *seen,
                      ClassLookup *lookup, std::string *problem) {
    const int32_t rc = LoadIlps(repository, cls, &lookup->defs);
    if (rc == ZELRV_RC_INVALID_CLASS) return 0;
    if (rc != 0) return rc;
    const PropertyDef *uuid = FindDef(lookup->defs, "uuid");
    lookup->usable = uuid != nullptr && uuid->type == ZELRV_TYPE_UUID;
    lookup->has_name = FindDef(lookup->defs, "name") != nullptr;
    for (const auto &[name, text] : match) {
        if (FindDef(lookup->defs, name) == nullptr) {
            lookup->usable = false;
            continue;
        }
        seen->insert(name);
    }
    if (!lookup->usable) return 0;
    *problem = CheckAssignments(match, cls, lookup->defs, &lookup->values);
    if (!problem->empty()) *problem += " in class " + cls;
    return 0;
}

// Looks up the one object of `cls` with the UUID `uuid` that matches the
// lookup's values; appends it to *out when there is exactly one.
int32_t LookUpRelated(ZELRV_Repository *repository, const std::string &cls, const ClassLookup &lookup,
                      const ZELData &uuid, std::vector<Related> *out) {
    ZELRV_ObjectCriteria *criteria = nullptr;
    int32_t rc = ZELRV_ObjectCriteria_Allocate(&criteria, static_cast<int32_t>(lookup.values.size() + 1));
    if (rc == 0) rc = ZELRV_ObjectCriteria_Add(criteria, "uuid", ZELRV_TYPE_UUID, uuid.length, uuid.data, 0, 1);
    for (const auto &[def, value] : lookup.values) {
        if (rc == 0)
            rc = ZELRV_ObjectCriteria_Add(criteria, def->name.c_str(), def->type, value.length, value.data,
                                          value.length == 0 ? 1 : 0, 1);
    }
    ObjectList list;
    if (rc == 0)
        rc = ZELRV_ObjectList_Select(repository, cls.c_str(), criteria, lookup.has_name ? "name" : "uuid", 0,
                                     &list.list, &list.count, 0, nullptr);
    ZELRV_ObjectCriteria_Free(&criteria);
    if (rc != 0 || list.count != 1) return rc;
    ZELRV_Object *object = nullptr;
    rc = ZELRV_Object_GetNext(list.list, &object, nullptr);
    if (rc != 0) return rc;
    out->push_back({cls, lookup.has_name ? TextOf(object, "name") : std::string(), uuid});
    return 0;
}

// The objects at the other end of the inclusions in `direction` from the
// object `key` (which must have a UUID), printed as NAME, CLASS (and UUID
// with --long).
int ListRelated(const Call &call, Direction direction) {
    if (call.object.property != "uuid") {
        return Refuse(call.verb, call.object.cls + " objects have no UUID: they are never included");
    }
    std::vector<Related> related;
    std::string problem;
    const int32_t rc =
        RelatedObjects(call.repository, call.object.value, direction, call.assignments, &related, &problem);
    if (!problem.empty()) return Refuse(call.verb, problem);
    if (rc != 0) return Fail(rc, call.object.label);
    if (call.json) {
        Json objects = Json::array();
        for (const Related &r : related) {
            objects.push_back({{"name", r.name.empty() ? Json() : JsonText(r.name)},
                               {"class", r.cls},
                               {"uuid", JsonValue(r.uuid, ZELRV_TYPE_UUID)}});
        }
        PrintJson(objects);
        return 0;
    }
    const bool with_uuid = call.Flag("--long");
    Row header = {"NAME", "CLASS"};
    if (with_uuid) header.push_back("UUID");
    std::vector<Row> rows;
    for (const Related &r : related) {
        rows.push_back({r.name, r.cls});
        if (with_uuid) rows.back().push_back(RenderValue(r.uuid, ZELRV_TYPE_UUID));
    }
    PrintRows(call.plain, header, rows);
    if (!call.plain) PrintCount(rows.size(), "object", "objects");
    return 0;
}

// Finds the parent (words 0, 1) and the child (words 2, 3) of include and
// exclude.  Returns 0 or the exit code of the failure it reported.
int FindEnds(const Call &call, ObjectKey *parent, ObjectKey *child) {
    if (const int code = FindObject(call, call.words[0], false, call.words[1], parent); code != 0) return code;
    if (const int code = FindObject(call, call.words[2], false, call.words[3], child); code != 0) return code;
    for (const ObjectKey *key : {parent, child}) {
        if (key->property != "uuid")
            return Refuse(call.verb, key->cls + " objects have no UUID: they cannot be included");
    }
    return 0;
}

// 1 when `parent` includes `child`, 0 when not, or the failed lookup's code.
int32_t Includes(const Call &call) {
    return ZELEx_IfInclusionExist(call.repository, call.words[1].c_str(), call.words[3].c_str(), call.words[0].c_str(),
                                  call.words[2].c_str());
}

ZELEx_UUID UuidOf(const ObjectKey &key) {
    ZELEx_UUID uuid{};
    std::copy(key.value.data, key.value.data + sizeof uuid.bytes, uuid.bytes);
    return uuid;
}

}  // namespace

int32_t RelatedObjects(ZELRV_Repository *repository, const ZELData &uuid, Direction direction,
                       const std::vector<std::pair<std::string, std::string>> &match, std::vector<Related> *out,
                       std::string *problem) {
    const bool children = direction == Direction::kChildren;
    const char *from = children ? "parent_uuid" : "child_uuid";
    const char *to_class = children ? "child_class" : "parent_class";
    const char *to_uuid = children ? "child_uuid" : "parent_uuid";

    ZELRV_ObjectCriteria *criteria = nullptr;
    int32_t rc = ZELRV_ObjectCriteria_Allocate(&criteria, 1);
    if (rc == 0) rc = ZELRV_ObjectCriteria_Add(criteria, from, ZELRV_TYPE_UUID, uuid.length, uuid.data, 0, 1);
    ObjectList inclusions;
    const std::string properties = std::string(to_class) + "," + to_uuid;
    if (rc == 0)
        rc = ZELRV_ObjectList_Select(repository, kInclusionClass, criteria, properties.c_str(), 0, &inclusions.list,
                                     &inclusions.count, 0, nullptr);
    ZELRV_ObjectCriteria_Free(&criteria);
    if (rc != 0) return rc;

    std::map<std::string, ClassLookup> lookups;
    std::set<std::string> seen;  // the PROPs some related class has
    for (int32_t i = 0; i < inclusions.count; ++i) {
        ZELRV_Object *inclusion = nullptr;
        rc = ZELRV_Object_GetNext(inclusions.list, &inclusion, nullptr);
        if (rc != 0 && rc != ZELRV_RC_MORE_DATA) return rc;
        const std::string cls = TextOf(inclusion, to_class);
        const ZELData *end = nullptr;
        unsigned char has_value = 0;
        rc = ZELRV_ObjectProperty_GetByName(inclusion, to_uuid, nullptr, nullptr, &end, &has_value);
        if (rc != 0) return rc;
        if (!has_value || end == nullptr || cls.empty()) continue;
        auto [it, added] = lookups.try_emplace(cls);
        if (added) {
            rc = PrepareLookup(repository, cls, match, &seen, &it->second, problem);
            if (rc != 0 || !problem->empty()) return rc;
        }
        if (!it->second.usable) continue;
        rc = LookUpRelated(repository, cls, it->second, *end, out);
        if (rc != 0) return rc;
    }
    for (const auto &[name, text] : match) {
        if (!lookups.empty() && seen.count(name) == 0) {
            *problem = "no " + std::string(children ? "child" : "parent") + "'s class has a property \"" + name + "\"";
            out->clear();
            return 0;
        }
    }
    return 0;
}

int RunChildren(const Call &call) { return ListRelated(call, Direction::kChildren); }

int RunParents(const Call &call) { return ListRelated(call, Direction::kParents); }

int RunInclude(const Call &call) {
    ObjectKey parent, child;
    if (const int code = FindEnds(call, &parent, &child); code != 0) return code;
    const int32_t exists = Includes(call);
    if (exists == 1) return Refuse(call.verb, parent.label + " already includes " + child.label);
    if (exists != 0) return Fail(exists, parent.label + " / " + child.label);
    ZELEx_UUID uuid{};
    const int32_t rc = ZELEx_CreateInclusionEx(call.repository, nullptr, call.words[1].c_str(), call.words[3].c_str(),
                                               call.words[0].c_str(), call.words[2].c_str(), &uuid);
    if (rc != 0) return Fail(rc, parent.label + " / " + child.label);
    ZELData value{};
    value.type = ZELRV_TYPE_UUID;
    value.length = sizeof uuid.bytes;
    std::copy(uuid.bytes, uuid.bytes + sizeof uuid.bytes, value.data);
    std::printf("%s\n", RenderValue(value, ZELRV_TYPE_UUID).c_str());
    return 0;
}

int RunExclude(const Call &call) {
    ObjectKey parent, child;
    if (const int code = FindEnds(call, &parent, &child); code != 0) return code;
    int32_t rc = Includes(call);
    if (rc == 0) return Refuse(call.verb, parent.label + " does not include " + child.label);
    if (rc != 1) return Fail(rc, parent.label + " / " + child.label);
    rc = ZELEx_DeleteInclusion(call.repository, UuidOf(child), UuidOf(parent));
    // 16 also when several identical inclusions went at once: gone is gone.
    if (rc == ZELRV_RC_NO_MATCH && Includes(call) == 0) rc = 0;
    if (rc != 0) return Fail(rc, parent.label + " / " + child.label);
    if (!call.plain) std::printf("%s no longer includes %s\n", parent.label.c_str(), child.label.c_str());
    return 0;
}

}  // namespace zelex_tool
