// verbs_classes.cpp - the class catalogue and class-level property verbs:
//
//   zelex subclasses CLASS [--all | --leaves | --tree]
//                                                the direct subclasses of CLASS;
//                                                with --all CLASS and every class
//                                                below it, with --leaves only the
//                                                classes without subclasses, with
//                                                --tree the subtree indented
//   zelex clps CLASS                             the class-level properties and values
//   zelex clp-get CLASS PROPERTY                 one class-level property value
//   zelex clp-set CLASS PROP=VALUE...            change class-level property values
//
// Every verb takes --repo REPO (default: the user's default repository) and
// --plain (one record a line, for scripts; output.h).  ("zelex classes" lists every
// class.)
#include <cstdio>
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

// Room for one value as text: 255 characters and a terminator.
constexpr int32_t kValueLength = ZELEX_PROPERTY_VALUE_SIZE - 1;

// The class's value of a CLP as text; `rc` gets the code.
std::string ClpValue(ZELRV_Repository *repository, const std::string &cls, const std::string &property, int32_t *rc) {
    char value[kValueLength + 1] = "";
    *rc = ZELEx_GetCLPValue(repository, cls.c_str(), property.c_str(), value, kValueLength);
    return *rc == 0 ? value : "";
}

}  // namespace

// ---- subclasses ------------------------------------------------------------------------

int32_t DirectSubclasses(ZELRV_Repository *repository, const std::string &cls, std::vector<std::string> *out) {
    int32_t count = 0;
    int32_t rc = ZELEx_EnumSubClasses(repository, cls.c_str(), nullptr, &count);
    if (rc != 0 || count < 1) return rc;
    std::vector<char> buffer(static_cast<std::size_t>(count) * 257 + 1, '\0');
    rc = ZELEx_EnumSubClasses(repository, cls.c_str(), buffer.data(), &count);
    if (rc == 0) *out = SplitList(buffer.data());
    return rc;
}

int32_t Subtree(ZELRV_Repository *repository, const std::string &cls, int32_t leaves_only,
                std::vector<std::string> *out) {
    char *result = nullptr;
    int32_t rc = ZELEx_EnumAllSubClasses(repository, cls.c_str(), &result, leaves_only);
    if (rc == 0 && result != nullptr) *out = SplitList(result);
    ZELEx_Free(result);
    return rc;
}

namespace {

// Rows of the tree below `cls`, depth first, each class indented by two
// blanks a level (the plain records carry the depth instead).  The walk
// keeps its own stack, so a deep chain cannot overflow the stack, and shows
// a class once, so a cycle in a damaged catalogue ends.
int32_t TreeRows(ZELRV_Repository *repository, const std::string &cls, bool plain, std::vector<Row> *rows) {
    struct Pending {
        std::string name;
        int depth;
    };
    std::vector<Pending> stack{{cls, 0}};
    std::set<std::string> shown;
    while (!stack.empty()) {
        Pending next = std::move(stack.back());
        stack.pop_back();
        if (!shown.insert(next.name).second) continue;
        rows->push_back(plain ? Row{std::to_string(next.depth), next.name}
                              : Row{std::string(2 * static_cast<std::size_t>(next.depth), ' ') + next.name});
        std::vector<std::string> below;
        if (int32_t rc = DirectSubclasses(repository, next.name, &below); rc != 0) return rc;
        for (auto it = below.rbegin(); it != below.rend(); ++it) stack.push_back({std::move(*it), next.depth + 1});
    }
    return 0;
}

// The DEPTH, CLASS rows of TreeRows (depth first) as one nested document:
// {"class": C, "subclasses": [...]} for each class.
Json TreeJson(const std::vector<Row> &rows) {
    std::vector<Json> open;  // the classes on the path to the current one
    auto close_one = [&open] {
        Json done = std::move(open.back());
        open.pop_back();
        open.back()["subclasses"].push_back(std::move(done));
    };
    for (const Row &row : rows) {
        const std::size_t depth = std::stoul(row[0]);
        while (open.size() > depth) close_one();
        open.push_back({{"class", row[1]}, {"subclasses", Json::array()}});
    }
    while (open.size() > 1) close_one();
    return open.empty() ? Json() : std::move(open.front());
}

}  // namespace

int RunSubclasses(const Call &call) {
    const bool all = call.Flag("--all");
    const bool leaves = call.Flag("--leaves");
    const std::string &cls = call.words[0];
    if (ZELEx_IfClassExists(call.repository, cls.c_str()) == 0) return Fail(ZELRV_RC_INVALID_CLASS, cls);

    int32_t rc = 0;
    if (call.Flag("--tree") && (all || leaves)) return UsageError(call.verb, "--tree lists the whole subtree alone");
    if (call.Flag("--tree")) {
        std::vector<Row> rows;
        if ((rc = TreeRows(call.repository, cls, call.plain || call.json, &rows)) != 0) return Fail(rc, cls);
        if (call.json)
            PrintJson(TreeJson(rows));
        else
            PrintRows(call.plain, {"CLASS"}, rows);
        return 0;
    }
    std::vector<std::string> names;
    if (all || leaves)
        rc = Subtree(call.repository, cls, leaves ? 1 : 0, &names);
    else
        rc = DirectSubclasses(call.repository, cls, &names);
    if (rc != 0) return Fail(rc, cls);

    std::vector<Row> rows;
    Json classes = Json::array();
    for (const std::string &name : names) {
        std::string super = ClpValue(call.repository, name, "super_class_name", &rc);
        if (rc != 0) return Fail(rc, name);
        if (call.json) classes.push_back({{"class", name}, {"superclass", super.empty() ? Json() : Json(super)}});
        rows.push_back({name, super.empty() && !call.plain ? "-" : super});
    }
    if (call.json) {
        PrintJson(classes);
        return 0;
    }
    PrintRows(call.plain, {"CLASS", "SUPERCLASS"}, rows);
    if (!call.plain) PrintCount(names.size(), "class", "classes");
    return 0;
}

// ---- clps / clp-get / clp-set ------------------------------------------------------------

int RunClps(const Call &call) {
    const std::string &cls = call.words[0];
    std::vector<PropertyDef> defs;
    if (const int32_t rc = LoadClps(call.repository, cls, &defs); rc != 0) return Fail(rc, cls);
    std::vector<Row> rows;
    Json clps = Json::array();
    for (const PropertyDef &def : defs) {
        if (call.json) {
            clps.push_back({{"name", def.name},
                            {"type", TypeName(def.type)},
                            {"length", def.length},
                            {"value", JsonValue(def.value, def.type)}});
        }
        rows.push_back({def.name, TypeName(def.type), std::to_string(def.length), RenderValue(def.value, def.type)});
    }
    if (call.json)
        PrintJson(clps);
    else
        PrintRows(call.plain, {"NAME", "TYPE", "LENGTH", "VALUE"}, rows);
    return 0;
}

int RunClpGet(const Call &call) {
    const std::string &cls = call.words[0];
    std::vector<PropertyDef> defs;
    if (const int32_t rc = LoadClps(call.repository, cls, &defs); rc != 0) return Fail(rc, cls);
    const PropertyDef *def = FindDef(defs, call.words[1]);
    if (def == nullptr) return Refuse(call.verb, cls + " has no class-level property \"" + call.words[1] + "\"");
    const std::string value = RenderValue(def->value, def->type);
    if (call.plain)
        PrintLines({value});
    else
        PrintTable({"PROPERTY", "VALUE"}, {{def->name, value}});
    return 0;
}

int RunClpSet(const Call &call) {
    const std::string &cls = call.words[0];
    std::vector<PropertyDef> defs;
    int32_t rc = LoadClps(call.repository, cls, &defs);
    if (rc != 0) return Fail(rc, cls);
    // Every value is checked first, then all are written in one update.
    ZELRV_ClassPropertyList *list = nullptr;
    rc = ZELRV_ClassPropertyList_Allocate(&list, static_cast<int32_t>(call.assignments.size()));
    std::string problem;
    for (const auto &[name, text] : call.assignments) {
        const PropertyDef *def = FindDef(defs, name);
        if (def == nullptr) {
            problem = cls + " has no class-level property \"" + name + "\"";
            break;
        }
        if (name == "super_class_name") {
            problem = name + ": set when the class is made, cannot be changed";
            break;
        }
        ClassPropertyRecord record{};
        record.marker = 1;
        std::snprintf(record.name, sizeof record.name, "%s", name.c_str());
        record.type = def->type;
        record.length = def->length;
        record.value.type = def->type;
        if (!text.empty()) problem = ParseValue(*def, text, &record.value);
        if (!problem.empty()) {
            problem = name + ": " + problem + " (" + TypeName(def->type) + ")";
            break;
        }
        if (rc == 0) rc = ZELRV_ClassPropertyList_Add(list, &record);
    }
    if (problem.empty() && rc == 0) rc = ZELRV_ClassPropertyList_Update(call.repository, cls.c_str(), list);
    ZELRV_ClassPropertyList_Free(&list);
    if (!problem.empty()) return Refuse(call.verb, problem);
    if (rc != 0) return Fail(rc, cls);
    if (!call.plain) {
        for (const auto &[name, text] : call.assignments)
            std::printf("%s: %s set to \"%s\"\n", cls.c_str(), name.c_str(), text.c_str());
    }
    return 0;
}

}  // namespace zelex_tool
