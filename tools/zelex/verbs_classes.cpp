// verbs_classes.cpp - the class catalogue and class-level property verbs:
//
//   zelex subclasses CLASS [--all | --leaves]   the direct subclasses of CLASS;
//                                                with --all CLASS and every class
//                                                below it, with --leaves only the
//                                                classes without subclasses
//   zelex clps CLASS                             the class-level properties and values
//   zelex clp-get CLASS PROPERTY                 one class-level property value
//   zelex clp-set CLASS PROP=VALUE...            change class-level property values
//
// Every verb takes --repo REPO (default: the user's default repository) and
// --plain (one item a line, for scripts).  ("zelex classes" lists every
// class.)
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "output.h"
#include "verb.h"
#include "zelex.h"

namespace zelex_tool {
namespace {

// Room for one value as text: 255 characters and a terminator.
constexpr int32_t kValueLength = ZELEX_PROPERTY_VALUE_SIZE - 1;

// The class's value of a CLP as text; `rc` gets the code.
std::string ClpValue(ZELRV_Repository *repository, const std::string &cls, const std::string &property,
                     int32_t *rc) {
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

int RunSubclasses(const Call &call) {
    const bool all = call.Flag("--all");
    const bool leaves = call.Flag("--leaves");
    const std::vector<std::string> &words = call.words;
    int32_t rc = 0;
    const std::string &cls = words[0];
    if (ZELEx_IfClassExists(call.repository, cls.c_str()) == 0)
        return Fail(ZELRV_RC_INVALID_CLASS, cls);

    std::vector<std::string> names;
    if (all || leaves)
        rc = Subtree(call.repository, cls, leaves ? 1 : 0, &names);
    else
        rc = DirectSubclasses(call.repository, cls, &names);
    if (rc != 0) return Fail(rc, cls);

    if (call.plain) {
        PrintLines(names);
        return 0;
    }
    std::vector<Row> rows;
    for (const std::string &name : names) {
        std::string super = ClpValue(call.repository, name, "super_class_name", &rc);
        if (rc != 0) return Fail(rc, name);
        rows.push_back({name, super.empty() ? "-" : super});
    }
    PrintTable({"CLASS", "SUPERCLASS"}, rows);
    PrintCount(names.size(), "class", "classes");
    return 0;
}

// ---- clps / clp-get / clp-set ------------------------------------------------------------

int RunClps(const Call &call) {
    const std::vector<std::string> &words = call.words;
    const std::string &cls = words[0];
    int32_t count = 0;
    int32_t rc = ZELEx_ReturnCLPs(call.repository, cls.c_str(), nullptr, &count);
    if (rc != 0) return Fail(rc, cls);
    std::vector<char> buffer(static_cast<std::size_t>(count) * ZELRV_NAME_BUFFER_SIZE + 1, '\0');
    rc = ZELEx_ReturnCLPs(call.repository, cls.c_str(), buffer.data(), &count);
    if (rc != 0) return Fail(rc, cls);
    const std::vector<std::string> names = SplitList(buffer.data());
    if (call.plain) {
        PrintLines(names);
        return 0;
    }
    std::vector<Row> rows;
    for (const std::string &name : names) {
        std::string value = ClpValue(call.repository, cls, name, &rc);
        if (rc != 0) return Fail(rc, cls + " " + name);
        rows.push_back({name, value});
    }
    PrintTable({"NAME", "VALUE"}, rows);
    return 0;
}

int RunClpGet(const Call &call) {
    const std::vector<std::string> &words = call.words;
    int32_t rc = 0;
    const std::string value = ClpValue(call.repository, words[0], words[1], &rc);
    if (rc != 0) return Fail(rc, words[0] + " " + words[1]);
    if (call.plain)
        PrintLines({value});
    else
        PrintTable({"PROPERTY", "VALUE"}, {{words[1], value}});
    return 0;
}

int RunClpSet(const Call &call) {
    const std::vector<std::string> &words = call.words;
    for (const auto &[name, value] : call.assignments) {
        const int32_t rc = ZELEx_SetCLPValue(call.repository, words[0].c_str(), name.c_str(), value.c_str());
        if (rc != 0) return Fail(rc, words[0] + " " + name);
        if (!call.plain) std::printf("%s: %s set to \"%s\"\n", words[0].c_str(), name.c_str(), value.c_str());
    }
    return 0;
}

}  // namespace zelex_tool
