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

namespace {

using zelex_tool::Args;
using zelex_tool::PrintLines;
using zelex_tool::PrintTable;
using zelex_tool::RepositoryOption;
using zelex_tool::Row;
using zelex_tool::SplitList;

// Room for one value as text: 255 characters and a terminator.
constexpr int32_t kValueLength = ZELEX_PROPERTY_VALUE_SIZE - 1;

// The class's value of a CLP as text; `rc` gets the code.
std::string ClpValue(ZELRV_Repository *repository, const std::string &cls, const std::string &property,
                     int32_t *rc) {
    char value[kValueLength + 1] = "";
    *rc = ZELEx_GetCLPValue(repository, cls.c_str(), property.c_str(), value, kValueLength);
    return *rc == 0 ? value : "";
}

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

int RunSubclasses(Args &args) {
    const std::string repo = RepositoryOption(args);
    const bool all = args.Flag("--all");
    const bool leaves = args.Flag("--leaves");
    std::vector<std::string> words;
    if (!args.Positional(words, 1, 1)) return zelex_tool::UsageError("subclasses", args.problem());
    if (all && leaves) return zelex_tool::UsageError("subclasses", "--all and --leaves exclude each other");
    zelex_tool::Session session;
    int32_t rc = session.Open(repo);
    if (rc != 0) return zelex_tool::Fail(rc, repo);
    const std::string &cls = words[0];
    if (ZELEx_IfClassExists(session.repository(), cls.c_str()) == 0)
        return zelex_tool::Fail(ZELRV_RC_INVALID_CLASS, cls);

    std::vector<std::string> names;
    if (all || leaves)
        rc = Subtree(session.repository(), cls, leaves ? 1 : 0, &names);
    else
        rc = DirectSubclasses(session.repository(), cls, &names);
    if (rc != 0) return zelex_tool::Fail(rc, cls);

    if (args.plain) {
        PrintLines(names);
        return 0;
    }
    std::vector<Row> rows;
    for (const std::string &name : names) {
        std::string super = ClpValue(session.repository(), name, "super_class_name", &rc);
        if (rc != 0) return zelex_tool::Fail(rc, name);
        rows.push_back({name, super.empty() ? "-" : super});
    }
    PrintTable({"CLASS", "SUPERCLASS"}, rows);
    zelex_tool::PrintCount(names.size(), "class", "classes");
    return 0;
}

const zelex_tool::VerbRegistrar subclasses_reg(
    {"subclasses",
     "list the subclasses of a class (--all: the class and its whole subtree, --leaves: the classes without "
     "subclasses)",
     "zelex subclasses CLASS [--all | --leaves] [--repo REPO] [--plain]", RunSubclasses});

// ---- clps / clp-get / clp-set ------------------------------------------------------------

int RunClps(Args &args) {
    const std::string repo = RepositoryOption(args);
    std::vector<std::string> words;
    if (!args.Positional(words, 1, 1)) return zelex_tool::UsageError("clps", args.problem());
    zelex_tool::Session session;
    int32_t rc = session.Open(repo);
    if (rc != 0) return zelex_tool::Fail(rc, repo);
    const std::string &cls = words[0];
    int32_t count = 0;
    rc = ZELEx_ReturnCLPs(session.repository(), cls.c_str(), nullptr, &count);
    if (rc != 0) return zelex_tool::Fail(rc, cls);
    std::vector<char> buffer(static_cast<std::size_t>(count) * ZELRV_NAME_BUFFER_SIZE + 1, '\0');
    rc = ZELEx_ReturnCLPs(session.repository(), cls.c_str(), buffer.data(), &count);
    if (rc != 0) return zelex_tool::Fail(rc, cls);
    const std::vector<std::string> names = SplitList(buffer.data());
    if (args.plain) {
        PrintLines(names);
        return 0;
    }
    std::vector<Row> rows;
    for (const std::string &name : names) {
        std::string value = ClpValue(session.repository(), cls, name, &rc);
        if (rc != 0) return zelex_tool::Fail(rc, cls + " " + name);
        rows.push_back({name, value});
    }
    PrintTable({"NAME", "VALUE"}, rows);
    return 0;
}

const zelex_tool::VerbRegistrar clps_reg({"clps", "list the class-level properties of a class and their values",
                                          "zelex clps CLASS [--repo REPO] [--plain]", RunClps});

int RunClpGet(Args &args) {
    const std::string repo = RepositoryOption(args);
    std::vector<std::string> words;
    if (!args.Positional(words, 2, 2)) return zelex_tool::UsageError("clp-get", args.problem());
    zelex_tool::Session session;
    int32_t rc = session.Open(repo);
    if (rc != 0) return zelex_tool::Fail(rc, repo);
    const std::string value = ClpValue(session.repository(), words[0], words[1], &rc);
    if (rc != 0) return zelex_tool::Fail(rc, words[0] + " " + words[1]);
    if (args.plain)
        PrintLines({value});
    else
        PrintTable({"PROPERTY", "VALUE"}, {{words[1], value}});
    return 0;
}

const zelex_tool::VerbRegistrar clp_get_reg({"clp-get", "print one class-level property value of a class",
                                             "zelex clp-get CLASS PROPERTY [--repo REPO] [--plain]", RunClpGet});

int RunClpSet(Args &args) {
    const std::string repo = RepositoryOption(args);
    std::vector<std::string> words;
    if (!args.Positional(words, 2, 64)) return zelex_tool::UsageError("clp-set", args.problem());
    std::vector<std::pair<std::string, std::string>> assignments;
    if (!zelex_tool::SplitAssignments("clp-set", words, 1, &assignments)) return 2;
    zelex_tool::Session session;
    int32_t rc = session.Open(repo);
    if (rc != 0) return zelex_tool::Fail(rc, repo);
    for (const auto &[name, value] : assignments) {
        rc = ZELEx_SetCLPValue(session.repository(), words[0].c_str(), name.c_str(), value.c_str());
        if (rc != 0) return zelex_tool::Fail(rc, words[0] + " " + name);
        if (!args.plain) std::printf("%s: %s set to \"%s\"\n", words[0].c_str(), name.c_str(), value.c_str());
    }
    return 0;
}

const zelex_tool::VerbRegistrar clp_set_reg({"clp-set", "change class-level property values of a class",
                                             "zelex clp-set CLASS PROP=VALUE... [--repo REPO] [--plain]",
                                             RunClpSet});

}  // namespace
