// verbs_lifecycle.cpp - objects made and removed, and their status:
//
//   zelex create CLASS NAME [PROP=VALUE...]        make an object, print its UUID
//   zelex delete CLASS OBJECT [-r] [--dry-run]     delete it (with -r everything below it)
//   zelex status CLASS OBJECT                      its status number and name
//   zelex severity CLASS OBJECT                    its severity number and name
//
// create and delete go through libzelex (ZELEx_CreateObject,
// ZELEx_DeleteObjectByUuid, ZELEx_DeleteObjectEx) after the tool's own
// checks of the values and of the name; status and severity read the number
// through the client library (so that --uuid works) and its name through
// ZELEx_GetSeverityName.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "output.h"
#include "values.h"
#include "verb.h"
#include "zelex.h"

namespace zelex_tool {
namespace {

// The value of the text property `property` of the object `key`, read into
// *text.  Returns the client code.
int32_t ReadText(ZELRV_Repository *repository, const ObjectKey &key, const char *property, std::string *text) {
    KeyCriteria criteria(key);
    ObjectList list;
    int32_t rc = ZELRV_ObjectList_Select(repository, key.cls.c_str(), criteria.criteria, property, 0, &list.list,
                                         &list.count, 0, nullptr);
    ZELRV_Object *object = nullptr;
    if (rc == 0) rc = ZELRV_Object_GetNext(list.list, &object, nullptr);
    int32_t type = 0;
    const ZELData *value = nullptr;
    unsigned char has_value = 0;
    if (rc == 0) rc = ZELRV_ObjectProperty_GetByName(object, property, &type, nullptr, &value, &has_value);
    if (rc == 0) *text = has_value && value != nullptr ? RenderValue(*value, type) : "";
    return rc;
}

// The key of the objects of `cls` named `name`.
ObjectKey NameKey(const std::string &cls, const std::string &name) {
    ObjectKey key{cls, "name", {}, cls + " " + name};
    key.value.type = ZELRV_TYPE_STRING;
    key.value.length = static_cast<int32_t>(std::min<std::size_t>(name.size(), ZELRV_DATA_MAX));
    std::memcpy(key.value.data, name.data(), static_cast<std::size_t>(key.value.length));
    return key;
}

// The number of objects of `cls` named `name`, or minus the client code.
int32_t CountNamed(ZELRV_Repository *repository, const std::string &cls, const std::string &name) {
    KeyCriteria criteria(NameKey(cls, name));
    ObjectList list;
    const int32_t rc = ZELRV_ObjectList_Select(repository, cls.c_str(), criteria.criteria, "name", 0, &list.list,
                                               &list.count, 0, nullptr);
    return rc != 0 ? -rc : list.count;
}

// Property-list nodes of libzelex made from checked values: texts as
// given, binaries as their bytes.
std::vector<PropertyStruct> Nodes(const std::vector<std::pair<std::string, std::string>> &assignments,
                                  const CheckedValues &values) {
    std::vector<PropertyStruct> nodes(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        PropertyStruct &node = nodes[i];
        const auto &[def, value] = values[i];
        std::snprintf(node.name, sizeof node.name, "%s", def->name.c_str());
        if (def->type == ZELRV_TYPE_BINARY) {
            std::memcpy(node.value, value.data, std::min<std::size_t>(value.length, sizeof node.value));
        } else {
            std::snprintf(node.value, sizeof node.value, "%s", assignments[i].second.c_str());
        }
        node.next = i + 1 < values.size() ? &nodes[i + 1] : nullptr;
    }
    return nodes;
}

// What a recursive delete of `root` would remove, depth first: each object
// before the objects it includes (indented one level deeper), every object
// once.  The walk keeps its own stack and, as the deletion does, does not
// enter an object (a class and a name) it met before.
int32_t Tree(ZELRV_Repository *repository, const Related &root, std::vector<std::pair<std::size_t, Related>> *out) {
    struct Frame {
        std::size_t depth;
        std::vector<Related> children;
        std::size_t next = 0;
    };
    std::set<std::pair<std::string, std::string>> met = {{root.cls, root.name}};
    std::vector<Frame> stack;
    out->emplace_back(0, root);
    auto enter = [&](const Related &object, std::size_t depth) {
        Frame frame{depth, {}};
        std::string problem;
        const int32_t rc = RelatedObjects(repository, object.uuid, Direction::kChildren, {}, &frame.children, &problem);
        stack.push_back(std::move(frame));
        return rc;
    };
    int32_t rc = enter(root, 0);
    while (rc == 0 && !stack.empty()) {
        Frame &top = stack.back();
        if (top.next == top.children.size()) {
            stack.pop_back();
            continue;
        }
        Related child = top.children[top.next++];
        if (!met.emplace(child.cls, child.name).second) continue;
        const std::size_t depth = top.depth + 1;
        out->emplace_back(depth, child);
        rc = enter(child, depth);
    }
    return rc;
}

int DryRun(const Call &call, bool recursive, const std::string &name) {
    std::vector<std::pair<std::size_t, Related>> objects;
    const Related root{call.object.cls, name, call.object.value};
    if (recursive) {
        if (const int32_t rc = Tree(call.repository, root, &objects); rc != 0) return Fail(rc, call.object.label);
    } else {
        objects.emplace_back(0, root);
    }
    std::vector<Row> rows;
    for (const auto &[depth, object] : objects) {
        if (call.plain)
            rows.push_back({std::to_string(depth), object.cls, object.name});
        else
            rows.push_back({std::string(2 * depth, ' ') + object.cls + " " + object.name});
    }
    if (call.plain) {
        PrintRows(true, {}, rows);
    } else {
        for (const Row &row : rows) std::printf("%s\n", row[0].c_str());
        PrintCount(rows.size(), "object would be deleted", "objects would be deleted");
    }
    return 0;
}

// Removes the inclusions (of "Inclusion" and every class below it) whose
// parent or child is one of `gone` and no longer exists: an object that is
// still there (its deletion passed over it) keeps its inclusions.  Adds
// their number to *removed.  Returns the client code.
int32_t RemoveInclusionsOf(ZELRV_Repository *repository, const std::vector<Related> &gone, int32_t *removed) {
    std::vector<std::string> classes = {"Inclusion"};
    if (const int32_t rc = Subtree(repository, "Inclusion", 0, &classes); rc != 0) return rc;
    for (const Related &object : gone) {
        KeyCriteria key(ObjectKey{object.cls, "uuid", object.uuid, ""});
        ObjectList still;
        int32_t rc = ZELRV_ObjectList_Select(repository, object.cls.c_str(), key.criteria, "uuid", 0, &still.list,
                                             &still.count, 0, nullptr);
        if (rc != 0 && rc != ZELRV_RC_NO_MATCH) return rc;
        if (rc == 0 && still.count > 0) continue;
        for (const char *role : {"parent", "child"}) {
            struct Owned {
                ZELRV_ObjectCriteria *criteria = nullptr;
                ~Owned() { ZELRV_ObjectCriteria_Free(&criteria); }
            } owned;
            if ((rc = ZELRV_ObjectCriteria_Allocate(&owned.criteria, 2)) != 0) return rc;
            ZELRV_ObjectCriteria *raw = owned.criteria;
            const std::string class_column = std::string(role) + "_class";
            const std::string uuid_column = std::string(role) + "_uuid";
            rc = ZELRV_ObjectCriteria_Add(raw, class_column.c_str(), ZELRV_TYPE_STRING,
                                          static_cast<int32_t>(object.cls.size()), object.cls.c_str(), 0, 1);
            if (rc == 0)
                rc = ZELRV_ObjectCriteria_Add(raw, uuid_column.c_str(), ZELRV_TYPE_UUID, 16, object.uuid.data, 0, 1);
            if (rc != 0) return rc;
            for (const std::string &cls : classes) {
                int32_t count = 0;
                if ((rc = ZELRV_Object_Delete(repository, cls.c_str(), raw, &count)) != 0) return rc;
                *removed += count;
            }
        }
    }
    return 0;
}

// status and severity: the number in `property` and its name.
int PrintStatus(const Call &call, const char *property, const char *column) {
    std::vector<PropertyDef> defs;
    if (const int32_t rc = LoadIlps(call.repository, call.object.cls, &defs); rc != 0) return Fail(rc, call.object.cls);
    if (FindDef(defs, property) == nullptr) return Refuse(call.verb, NoProperty(call.object.cls, property));
    std::string text;
    if (const int32_t rc = ReadText(call.repository, call.object, property, &text); rc != 0)
        return Fail(rc, call.object.label);
    if (text.empty()) return Refuse(call.verb, call.object.label + " has no value of \"" + property + "\"");
    const char *name =
        ZELEx_GetSeverityName(call.repository, static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10)));
    PrintRows(call.plain, {column, "NAME"}, {{text, name != nullptr ? name : ""}});
    return 0;
}

}  // namespace

int RunCreate(const Call &call) {
    const std::string &cls = call.words[0];
    const std::string &name = call.words[1];
    std::vector<PropertyDef> defs;
    if (const int32_t rc = LoadIlps(call.repository, cls, &defs); rc != 0) return Fail(rc, cls);
    const PropertyDef *name_def = FindDef(defs, "name");
    if (name_def == nullptr) return Refuse(call.verb, cls + " objects have no name");
    const PropertyDef *uuid_def = FindDef(defs, "uuid");
    if (uuid_def == nullptr || uuid_def->type != ZELRV_TYPE_UUID)
        return Refuse(call.verb, cls + " objects have no UUID: create gives each new object one");
    ZELData ignored{};
    if (name.empty()) return Refuse(call.verb, "the name must not be empty");
    if (const std::string problem = ParseValue(*name_def, name, &ignored); !problem.empty())
        return Refuse(call.verb, "name: " + problem);
    CheckedValues values;
    if (const std::string problem = CheckAssignments(call.assignments, cls, defs, &values); !problem.empty())
        return Refuse(call.verb, problem);
    for (const auto &[def, value] : values) {
        if (KeptByStore(def->name)) return Refuse(call.verb, def->name + ": kept by the repository, cannot be set");
        if (def->name == "name" || def->name == "uuid")
            return Refuse(call.verb, def->name + ": given by NAME and made by the repository, cannot be set");
    }
    // Required properties that would have no value, named before the
    // repository refuses the object without saying which.
    std::vector<std::string> missing;
    for (const PropertyDef &def : defs) {
        if (!def.required || def.name == "name" || def.name == "uuid" || KeptByStore(def.name)) continue;
        const auto given = std::find_if(values.begin(), values.end(), [&](const auto &v) { return v.first == &def; });
        const bool has_value = given != values.end() ? given->second.length > 0 : def.value.length > 0;
        if (!has_value) missing.push_back(def.name);
    }
    if (!missing.empty()) {
        std::string names;
        for (const std::string &m : missing) names += (names.empty() ? "" : ", ") + m;
        return Refuse(call.verb, names + (missing.size() == 1 ? " is" : " are") +
                                     " required and would have no value: give " + missing[0] + "=VALUE");
    }

    std::vector<PropertyStruct> nodes = Nodes(call.assignments, values);
    int32_t rc = ZELEx_CreateObject(call.repository, cls.c_str(), name.c_str(), nodes.empty() ? nullptr : &nodes[0]);
    if (rc != 0) return Fail(rc, cls + " " + name);

    // The new object is the newest object of the class with this name.
    const ObjectKey key = NameKey(cls, name);
    KeyCriteria criteria(key);
    ObjectList list;
    rc = ZELRV_ObjectList_Select(call.repository, cls.c_str(), criteria.criteria, "uuid", 0, &list.list, &list.count, 0,
                                 nullptr);
    std::string uuid;
    for (int32_t more = rc == 0 && list.count > 0 ? ZELRV_RC_MORE_DATA : rc; more == ZELRV_RC_MORE_DATA;) {
        ZELRV_Object *object = nullptr;
        const ZELData *value = nullptr;
        more = ZELRV_Object_GetNext(list.list, &object, nullptr);
        if ((more == 0 || more == ZELRV_RC_MORE_DATA) &&
            ZELRV_ObjectProperty_GetByName(object, "uuid", nullptr, nullptr, &value, nullptr) == 0 && value != nullptr)
            uuid = RenderValue(*value, ZELRV_TYPE_UUID);
    }
    if (uuid.empty()) return Fail(rc != 0 ? rc : ZELRV_RC_INVALID_OBJECT, key.label + " (created; its UUID unread)");
    std::printf("%s\n", uuid.c_str());
    return 0;
}

int RunDelete(const Call &call) {
    const ObjectKey &key = call.object;
    // Only objects with UUIDs can include others.
    const bool recursive = call.Flag("--recursive") && key.property == "uuid";
    std::string name;
    if (key.property != "name") {
        const int32_t rc = ReadText(call.repository, key, "name", &name);
        if (rc != 0 && rc != ZELRV_RC_INVALID_PROPERTY) return Fail(rc, key.label);
    } else {
        name = std::string(reinterpret_cast<const char *>(key.value.data), static_cast<std::size_t>(key.value.length));
    }
    if (call.Flag("--dry-run")) return DryRun(call, recursive, name);
    if (recursive) {
        // The recursive deletion finds the object, and each object below
        // it, by its class and name.
        const int32_t sharing = CountNamed(call.repository, key.cls, name);
        if (sharing < 0) return Fail(-sharing, key.label);
        if (name.empty() || sharing != 1) {
            return Refuse(call.verb, std::to_string(sharing) + " " + key.cls + " objects are named \"" + name +
                                         "\": a recursive delete finds each object by its name");
        }
    }
    // The objects that go, whose inclusions go with them (only objects with
    // UUIDs can be included).
    std::vector<Related> gone;
    if (key.property == "uuid") {
        const Related root{key.cls, name, key.value};
        if (recursive) {
            std::vector<std::pair<std::size_t, Related>> tree;
            if (const int32_t rc = Tree(call.repository, root, &tree); rc != 0) return Fail(rc, key.label);
            for (auto &[depth, object] : tree) gone.push_back(std::move(object));
        } else {
            gone.push_back(root);
        }
    }

    // One transaction: the objects and their inclusions go together, or
    // nothing does.
    int32_t rc = ZELRV_Repository_BeginBatch(call.repository);
    if (rc != 0) return Fail(rc, key.label);
    if (key.property != "uuid") {
        // A class without UUIDs (StatusName): nothing includes its objects.
        KeyCriteria criteria(key);
        int32_t count = 0;
        rc = ZELRV_Object_Delete(call.repository, key.cls.c_str(), criteria.criteria, &count);
    } else if (!recursive) {
        ZELEx_UUID uuid{};
        std::memcpy(uuid.bytes, key.value.data, sizeof uuid.bytes);
        rc = ZELEx_DeleteObjectByUuid(call.repository, uuid, key.cls.c_str());
    } else {
        rc = ZELEx_DeleteObjectEx(call.repository, name.c_str(), key.cls.c_str(), 1);
    }
    int32_t inclusions = 0;
    if (rc == 0) rc = RemoveInclusionsOf(call.repository, gone, &inclusions);
    const int32_t ended = ZELRV_Repository_EndBatch(call.repository, rc == 0 ? 1 : 0);
    if (rc == 0) rc = ended;
    if (rc != 0) return Fail(rc, key.label + " (nothing was deleted)");
    if (!call.plain) {
        std::string with;
        if (inclusions > 0)
            with = ", with " + std::to_string(inclusions) + (inclusions == 1 ? " inclusion" : " inclusions");
        std::printf("deleted %s%s%s\n", key.label.c_str(), recursive ? " and every object included below it" : "",
                    with.c_str());
    }
    return 0;
}

int RunStatus(const Call &call) { return PrintStatus(call, "status_no", "STATUS"); }

int RunSeverity(const Call &call) { return PrintStatus(call, "severity", "SEVERITY"); }

}  // namespace zelex_tool
