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
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "verb.h"
#include "zelex.h"

namespace {

using zelex_tool::Args;

// The repository named by --repo, or the default one.
std::string RepositoryOption(Args &args) {
    std::string repo;
    if (!args.Option("--repo", &repo)) repo = zelex_tool::DefaultRepositoryPath();
    return repo;
}

// Splits PROP=VALUE words.  False (after a usage message) for a word
// without "=" or a name or value too long for a property-list node.
bool SplitAssignments(const char *verb, const std::vector<std::string> &words, size_t first,
                      std::vector<std::pair<std::string, std::string>> *out) {
    for (size_t i = first; i < words.size(); ++i) {
        const size_t eq = words[i].find('=');
        if (eq == std::string::npos || eq == 0) {
            zelex_tool::UsageError(verb, "expected PROP=VALUE, got \"" + words[i] + "\"");
            return false;
        }
        std::string name = words[i].substr(0, eq), value = words[i].substr(eq + 1);
        if (name.size() >= ZELEX_PROPERTY_NAME_SIZE || value.size() >= ZELEX_PROPERTY_VALUE_SIZE) {
            zelex_tool::UsageError(verb, "property name or value too long in \"" + words[i] + "\"");
            return false;
        }
        out->emplace_back(std::move(name), std::move(value));
    }
    return true;
}

// A property list released on destruction.
struct PropertyList {
    PropertyStruct *list = nullptr;
    ~PropertyList() { ZELEx_FreePropertyStruct(list); }
};

std::vector<std::string> SplitList(const char *text) {
    std::vector<std::string> items;
    if (*text == '\0') return items;
    const char *start = text;
    for (const char *p = text;; ++p) {
        if (*p == ',' || *p == '\0') {
            items.emplace_back(start, p);
            if (*p == '\0') break;
            start = p + 1;
        }
    }
    return items;
}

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

// Prints rows as aligned columns under `header`.
void PrintTable(const std::vector<std::string> &header, const std::vector<std::vector<std::string>> &rows) {
    std::vector<size_t> width(header.size());
    for (size_t c = 0; c < header.size(); ++c) width[c] = header[c].size();
    for (const auto &row : rows)
        for (size_t c = 0; c < row.size() && c < width.size(); ++c) width[c] = std::max(width[c], row[c].size());
    auto print = [&](const std::vector<std::string> &row) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            if (c + 1 < row.size()) line += std::string(width[c] - row[c].size() + 2, ' ');
        }
        std::printf("%s\n", line.c_str());
    };
    print(header);
    for (const auto &row : rows) print(row);
}

// ---- objects -----------------------------------------------------------------

int RunObjects(Args &args) {
    const bool classes = args.Flag("--classes");
    const std::string repo = RepositoryOption(args);
    std::vector<std::string> words;
    if (!args.Positional(words, 1, 64)) return zelex_tool::UsageError("objects", "");
    std::vector<std::pair<std::string, std::string>> assignments;
    if (!SplitAssignments("objects", words, 1, &assignments)) return 2;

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
        for (const std::string &item : items) std::printf("%s\n", item.c_str());
        return 0;
    }
    std::vector<std::vector<std::string>> rows;
    for (const std::string &item : items) rows.push_back({item});
    PrintTable({classes ? "CLASS" : "NAME"}, rows);
    std::printf("(%zu object%s)\n", items.size(), items.size() == 1 ? "" : "s");
    return 0;
}

const zelex_tool::VerbRegistrar objects_reg(
    {"objects", "list the objects of a class whose properties equal every PROP=VALUE",
     "zelex objects CLASS [PROP=VALUE...] [--classes] [--repo REPO] [--plain]", RunObjects});

// ---- show ----------------------------------------------------------------------

int RunShow(Args &args) {
    const std::string repo = RepositoryOption(args);
    std::vector<std::string> words;
    if (!args.Positional(words, 2, 2)) return zelex_tool::UsageError("show", "");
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

    std::vector<std::vector<std::string>> rows = {{"uuid", uuid_text}, {"name", name}};
    for (const PropertyStruct *node = properties.list; node != nullptr; node = node->next) {
        rows.push_back({node->name, node->value});
    }
    if (args.plain) {
        for (const auto &row : rows) std::printf("%s=%s\n", row[0].c_str(), row[1].c_str());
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
    if (!args.Positional(words, 3, 3)) return zelex_tool::UsageError("get", "");
    zelex_tool::Session session;
    int32_t rc = session.Open(repo);
    if (rc != 0) return zelex_tool::Fail(rc, repo);
    char value[ZELEX_PROPERTY_VALUE_SIZE] = "";
    rc = ZELEx_GetILPValue(session.repository(), words[0].c_str(), words[1].c_str(), words[2].c_str(), value,
                           sizeof value - 1);
    if (rc != 0) return zelex_tool::Fail(rc, words[0] + " " + words[1] + " " + words[2]);
    if (args.plain) {
        std::printf("%s\n", value);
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
    if (!args.Positional(words, 3, 64)) return zelex_tool::UsageError("set", "");
    std::vector<std::pair<std::string, std::string>> assignments;
    if (!SplitAssignments("set", words, 2, &assignments)) return 2;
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
    if (!args.Positional(words, 1, 1)) return zelex_tool::UsageError("ilps", "");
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
        for (const std::string &n : names) std::printf("%s\n", n.c_str());
        return 0;
    }
    std::vector<std::vector<std::string>> rows;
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
    if (!args.Positional(words, 2, 64)) return zelex_tool::UsageError("ilp-default", "");
    std::vector<std::pair<std::string, std::string>> assignments;
    if (!SplitAssignments("ilp-default", words, 1, &assignments)) return 2;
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
