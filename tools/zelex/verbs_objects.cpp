// verbs_objects.cpp - the object and instance-level property verbs:
//
//   zelex objects CLASS [PROP=VALUE...]     objects matching every PROP=VALUE
//   zelex show CLASS OBJECT                 an object's properties
//   zelex get CLASS OBJECT PROPERTY         one property value
//   zelex set CLASS OBJECT PROP=VALUE...    change property values
//   zelex ilps CLASS                        the class's ILPs and their defaults
//   zelex ilp-default CLASS PROP=VALUE...   change ILP defaults
//
// Every verb takes --repo REPO (default: the user's default repository) and
// --plain (one item a line, for scripts).  Values are given as PROP=VALUE
// so that a value may start with "-".
#include <cstdio>
#include <cstring>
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

// A PROP=VALUE of the object verbs fills one property-list node.
constexpr std::size_t kMaxName = ZELEX_PROPERTY_NAME_SIZE - 1;
constexpr std::size_t kMaxValue = ZELEX_PROPERTY_VALUE_SIZE - 1;

// A property list released on destruction.
struct PropertyList {
    PropertyStruct *list = nullptr;
    ~PropertyList() { ZELEx_FreePropertyStruct(list); }
};

const char *TypeName(int32_t type) {
    switch (type) {
        case ZELRV_TYPE_STRING: return "string";
        case ZELRV_TYPE_LONG: return "long";
        case ZELRV_TYPE_DOUBLE: return "double";
        case ZELRV_TYPE_UUID: return "uuid";
        case ZELRV_TYPE_FLAG: return "flag";
        case ZELRV_TYPE_TEXT: return "text";
        case ZELRV_TYPE_CHAR: return "char";
        case ZELRV_TYPE_BINARY: return "binary";
        default: return "?";
    }
}

// ---- objects -----------------------------------------------------------------

int RunObjects(Args &args) {
    const bool classes = args.Flag("--classes");
    const std::string repo = RepositoryOption(args);
    std::vector<std::string> words;
    if (!args.Positional(words, 1, 64)) return zelex_tool::UsageError("objects", args.problem());
    std::vector<std::pair<std::string, std::string>> assignments;
    if (!zelex_tool::SplitAssignments("objects", words, 1, &assignments, kMaxName, kMaxValue)) return 2;

    zelex_tool::Session session;
    int32_t rc = session.Open(repo);
    if (rc != 0) return zelex_tool::Fail(rc, repo);

    PropertyList criteria;
    if (!assignments.empty()) {
        criteria.list = ZELEx_AllocPropertyStruct(static_cast<int32_t>(assignments.size()));
        if (criteria.list == nullptr) return zelex_tool::Fail(ZELEX_RC_NO_MEMORY);
        PropertyStruct *node = criteria.list;
        for (const auto &[name, value] : assignments) {
            std::memcpy(node->name, name.c_str(), name.size() + 1);
            std::memcpy(node->value, value.c_str(), value.size() + 1);
            node = node->next;
        }
    }
    const char *cls = words[0].c_str();
    const int32_t names = classes ? 0 : 1;
    int32_t count = 0;
    rc = ZELEx_EnumObjects(session.repository(), cls, criteria.list, &count, nullptr, names);
    if (rc != 0) return zelex_tool::Fail(rc, words[0]);
    // Room for every name the count announced (each at most ZELRV_DATA_MAX
    // characters and a separator).
    std::vector<char> buffer(static_cast<size_t>(count) * (ZELRV_DATA_MAX + 1) + 1, '\0');
    if (count > 0) {
        int32_t filled = 0;
        rc = ZELEx_EnumObjects(session.repository(), cls, criteria.list, &filled, buffer.data(), names);
        if (rc != 0) return zelex_tool::Fail(rc, words[0]);
    }
    const std::vector<std::string> items = SplitList(buffer.data());
    if (args.plain) {
        PrintLines(items);
        return 0;
    }
    std::vector<Row> rows;
    for (const std::string &item : items) rows.push_back({item});
    PrintTable({classes ? "CLASS" : "NAME"}, rows);
    zelex_tool::PrintCount(items.size(), "object", "objects");
    return 0;
}

const zelex_tool::VerbRegistrar objects_reg(
    {"objects", "list the objects of a class whose properties equal every PROP=VALUE",
     "zelex objects CLASS [PROP=VALUE...] [--classes] [--repo REPO] [--plain]", RunObjects});

// ---- show ----------------------------------------------------------------------

int RunShow(Args &args) {
    const std::string repo = RepositoryOption(args);
    std::vector<std::string> words;
    if (!args.Positional(words, 2, 2)) return zelex_tool::UsageError("show", args.problem());
    zelex_tool::Session session;
    int32_t rc = session.Open(repo);
    if (rc != 0) return zelex_tool::Fail(rc, repo);
    const char *cls = words[0].c_str();
    const char *name = words[1].c_str();

    ZELEx_UUID uuid{};
    rc = ZELEx_GetUuidByClassAndName(session.repository(), cls, name, &uuid);
    if (rc != 0) return zelex_tool::Fail(rc, words[0] + " " + words[1]);
    int32_t count = 0;
    rc = ZELEx_BuildObjectStructure(session.repository(), cls, name, nullptr, &count);
    if (rc != 0) return zelex_tool::Fail(rc, words[0] + " " + words[1]);
    PropertyList properties;
    if (count > 2) {
        properties.list = ZELEx_AllocPropertyStruct(count - 2);
        if (properties.list == nullptr) return zelex_tool::Fail(ZELEX_RC_NO_MEMORY);
        rc = ZELEx_BuildObjectStructure(session.repository(), cls, name, properties.list, &count);
        if (rc != 0) return zelex_tool::Fail(rc, words[0] + " " + words[1]);
    }
    char uuid_text[ZELEX_PROPERTY_VALUE_SIZE] = "";
    ZELEx_GetILPValue(session.repository(), cls, name, "uuid", uuid_text, sizeof uuid_text - 1);

    std::vector<Row> rows = {{"uuid", uuid_text}, {"name", name}};
    for (const PropertyStruct *node = properties.list; node != nullptr; node = node->next) {
        rows.push_back({node->name, node->value});
    }
    if (args.plain) {
        std::vector<std::string> lines;
        for (const Row &row : rows) lines.push_back(row[0] + "=" + row[1]);
        PrintLines(lines);
    } else {
        PrintTable({"PROPERTY", "VALUE"}, rows);
    }
    return 0;
}

const zelex_tool::VerbRegistrar show_reg({"show", "show the properties of an object",
                                          "zelex show CLASS OBJECT [--repo REPO] [--plain]", RunShow});

// ---- get / set -------------------------------------------------------------------

int RunGet(Args &args) {
    const std::string repo = RepositoryOption(args);
    std::vector<std::string> words;
    if (!args.Positional(words, 3, 3)) return zelex_tool::UsageError("get", args.problem());
    zelex_tool::Session session;
    int32_t rc = session.Open(repo);
    if (rc != 0) return zelex_tool::Fail(rc, repo);
    char value[ZELEX_PROPERTY_VALUE_SIZE] = "";
    rc = ZELEx_GetILPValue(session.repository(), words[0].c_str(), words[1].c_str(), words[2].c_str(), value,
                           sizeof value - 1);
    if (rc != 0) return zelex_tool::Fail(rc, words[0] + " " + words[1] + " " + words[2]);
    if (args.plain) {
        PrintLines({value});
    } else {
        PrintTable({"PROPERTY", "VALUE"}, {{words[2], value}});
    }
    return 0;
}

const zelex_tool::VerbRegistrar get_reg({"get", "print one property value of an object",
                                         "zelex get CLASS OBJECT PROPERTY [--repo REPO] [--plain]", RunGet});

int RunSet(Args &args) {
    const std::string repo = RepositoryOption(args);
    std::vector<std::string> words;
    if (!args.Positional(words, 3, 64)) return zelex_tool::UsageError("set", args.problem());
    std::vector<std::pair<std::string, std::string>> assignments;
    if (!zelex_tool::SplitAssignments("set", words, 2, &assignments, kMaxName, kMaxValue)) return 2;
    zelex_tool::Session session;
    int32_t rc = session.Open(repo);
    if (rc != 0) return zelex_tool::Fail(rc, repo);
    for (const auto &[name, value] : assignments) {
        rc = ZELEx_SetILPValue(session.repository(), words[0].c_str(), words[1].c_str(), name.c_str(), value.c_str());
        if (rc != 0) return zelex_tool::Fail(rc, words[0] + " " + words[1] + " " + name);
        if (!args.plain) std::printf("%s %s: %s set to \"%s\"\n", words[0].c_str(), words[1].c_str(), name.c_str(),
                                     value.c_str());
    }
    return 0;
}

const zelex_tool::VerbRegistrar set_reg(
    {"set", "change property values of an object (an empty VALUE clears the property)",
     "zelex set CLASS OBJECT PROP=VALUE... [--repo REPO] [--plain]", RunSet});

// ---- ilps / ilp-default --------------------------------------------------------------

int RunIlps(Args &args) {
    const std::string repo = RepositoryOption(args);
    std::vector<std::string> words;
    if (!args.Positional(words, 1, 1)) return zelex_tool::UsageError("ilps", args.problem());
    zelex_tool::Session session;
    int32_t rc = session.Open(repo);
    if (rc != 0) return zelex_tool::Fail(rc, repo);
    const char *cls = words[0].c_str();
    int32_t count = 0;
    rc = ZELEx_ReturnILPs(session.repository(), cls, nullptr, &count);
    if (rc != 0) return zelex_tool::Fail(rc, words[0]);
    std::vector<char> buffer(static_cast<size_t>(count) * ZELRV_NAME_BUFFER_SIZE + 1, '\0');
    rc = ZELEx_ReturnILPs(session.repository(), cls, buffer.data(), &count);
    if (rc != 0) return zelex_tool::Fail(rc, words[0]);
    const std::vector<std::string> names = SplitList(buffer.data());
    if (args.plain) {
        PrintLines(names);
        return 0;
    }
    std::vector<Row> rows;
    for (const std::string &n : names) {
        InstancePropertyRecord record{};
        rc = ZELEx_GetILPDataType(session.repository(), cls, n.c_str(), &record);
        if (rc != 0) return zelex_tool::Fail(rc, words[0] + " " + n);
        char text[ZELEX_PROPERTY_VALUE_SIZE] = "";
        if (record.value.length > 0) {
            ZELEx_ZELDataToString(&record.value, record.type, record.value.length, text, sizeof text - 1);
        }
        rows.push_back({n, TypeName(record.type), std::to_string(record.length), record.required ? "yes" : "no",
                        record.value.length > 0 ? text : "-"});
    }
    PrintTable({"NAME", "TYPE", "LENGTH", "REQUIRED", "DEFAULT"}, rows);
    return 0;
}

const zelex_tool::VerbRegistrar ilps_reg({"ilps", "list the instance-level properties of a class",
                                          "zelex ilps CLASS [--repo REPO] [--plain]", RunIlps});

int RunIlpDefault(Args &args) {
    const std::string repo = RepositoryOption(args);
    std::vector<std::string> words;
    if (!args.Positional(words, 2, 64)) return zelex_tool::UsageError("ilp-default", args.problem());
    std::vector<std::pair<std::string, std::string>> assignments;
    if (!zelex_tool::SplitAssignments("ilp-default", words, 1, &assignments, kMaxName, kMaxValue)) return 2;
    zelex_tool::Session session;
    int32_t rc = session.Open(repo);
    if (rc != 0) return zelex_tool::Fail(rc, repo);
    for (const auto &[name, value] : assignments) {
        rc = ZELEx_UpdateILPValue(session.repository(), words[0].c_str(), name.c_str(), value.c_str());
        if (rc != 0) return zelex_tool::Fail(rc, words[0] + " " + name);
        if (!args.plain) std::printf("%s: default of %s set to \"%s\"\n", words[0].c_str(), name.c_str(), value.c_str());
    }
    return 0;
}

const zelex_tool::VerbRegistrar ilp_default_reg(
    {"ilp-default", "change the default values of instance-level properties of a class",
     "zelex ilp-default CLASS PROP=VALUE... [--repo REPO] [--plain]", RunIlpDefault});

}  // namespace
