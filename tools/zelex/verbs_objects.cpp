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

namespace zelex_tool {
namespace {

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

}  // namespace

// ---- objects -----------------------------------------------------------------

int RunObjects(const Call &call) {
    const bool classes = call.Flag("--classes");
    const std::vector<std::string> &words = call.words;

    PropertyList criteria;
    if (!call.assignments.empty()) {
        criteria.list = ZELEx_AllocPropertyStruct(static_cast<int32_t>(call.assignments.size()));
        if (criteria.list == nullptr) return Fail(ZELEX_RC_NO_MEMORY);
        PropertyStruct *node = criteria.list;
        for (const auto &[name, value] : call.assignments) {
            std::memcpy(node->name, name.c_str(), name.size() + 1);
            std::memcpy(node->value, value.c_str(), value.size() + 1);
            node = node->next;
        }
    }
    const char *cls = words[0].c_str();
    const int32_t names = classes ? 0 : 1;
    int32_t count = 0;
    int32_t rc = ZELEx_EnumObjects(call.repository, cls, criteria.list, &count, nullptr, names);
    if (rc != 0) return Fail(rc, words[0]);
    // Room for every name the count announced (each at most ZELRV_DATA_MAX
    // characters and a separator).
    std::vector<char> buffer(static_cast<size_t>(count) * (ZELRV_DATA_MAX + 1) + 1, '\0');
    if (count > 0) {
        int32_t filled = 0;
        rc = ZELEx_EnumObjects(call.repository, cls, criteria.list, &filled, buffer.data(), names);
        if (rc != 0) return Fail(rc, words[0]);
    }
    const std::vector<std::string> items = SplitList(buffer.data());
    if (call.plain) {
        PrintLines(items);
        return 0;
    }
    std::vector<Row> rows;
    for (const std::string &item : items) rows.push_back({item});
    PrintTable({classes ? "CLASS" : "NAME"}, rows);
    PrintCount(items.size(), "object", "objects");
    return 0;
}

// ---- show ----------------------------------------------------------------------

int RunShow(const Call &call) {
    const std::vector<std::string> &words = call.words;
    int32_t rc = 0;
    const char *cls = words[0].c_str();
    const char *name = words[1].c_str();

    ZELEx_UUID uuid{};
    rc = ZELEx_GetUuidByClassAndName(call.repository, cls, name, &uuid);
    if (rc != 0) return Fail(rc, words[0] + " " + words[1]);
    int32_t count = 0;
    rc = ZELEx_BuildObjectStructure(call.repository, cls, name, nullptr, &count);
    if (rc != 0) return Fail(rc, words[0] + " " + words[1]);
    PropertyList properties;
    if (count > 2) {
        properties.list = ZELEx_AllocPropertyStruct(count - 2);
        if (properties.list == nullptr) return Fail(ZELEX_RC_NO_MEMORY);
        rc = ZELEx_BuildObjectStructure(call.repository, cls, name, properties.list, &count);
        if (rc != 0) return Fail(rc, words[0] + " " + words[1]);
    }
    char uuid_text[ZELEX_PROPERTY_VALUE_SIZE] = "";
    ZELEx_GetILPValue(call.repository, cls, name, "uuid", uuid_text, sizeof uuid_text - 1);

    std::vector<Row> rows = {{"uuid", uuid_text}, {"name", name}};
    for (const PropertyStruct *node = properties.list; node != nullptr; node = node->next) {
        rows.push_back({node->name, node->value});
    }
    if (call.plain) {
        std::vector<std::string> lines;
        for (const Row &row : rows) lines.push_back(row[0] + "=" + row[1]);
        PrintLines(lines);
    } else {
        PrintTable({"PROPERTY", "VALUE"}, rows);
    }
    return 0;
}

// ---- get / set -------------------------------------------------------------------

int RunGet(const Call &call) {
    const std::vector<std::string> &words = call.words;
    char value[ZELEX_PROPERTY_VALUE_SIZE] = "";
    const int32_t rc = ZELEx_GetILPValue(call.repository, words[0].c_str(), words[1].c_str(), words[2].c_str(),
                                         value, sizeof value - 1);
    if (rc != 0) return Fail(rc, words[0] + " " + words[1] + " " + words[2]);
    if (call.plain) {
        PrintLines({value});
    } else {
        PrintTable({"PROPERTY", "VALUE"}, {{words[2], value}});
    }
    return 0;
}

int RunSet(const Call &call) {
    const std::vector<std::string> &words = call.words;
    for (const auto &[name, value] : call.assignments) {
        const int32_t rc = ZELEx_SetILPValue(call.repository, words[0].c_str(), words[1].c_str(), name.c_str(), value.c_str());
        if (rc != 0) return Fail(rc, words[0] + " " + words[1] + " " + name);
        if (!call.plain) std::printf("%s %s: %s set to \"%s\"\n", words[0].c_str(), words[1].c_str(), name.c_str(),
                                     value.c_str());
    }
    return 0;
}

// ---- ilps / ilp-default --------------------------------------------------------------

int RunIlps(const Call &call) {
    const std::vector<std::string> &words = call.words;
    const char *cls = words[0].c_str();
    int32_t count = 0;
    int32_t rc = ZELEx_ReturnILPs(call.repository, cls, nullptr, &count);
    if (rc != 0) return Fail(rc, words[0]);
    std::vector<char> buffer(static_cast<size_t>(count) * ZELRV_NAME_BUFFER_SIZE + 1, '\0');
    rc = ZELEx_ReturnILPs(call.repository, cls, buffer.data(), &count);
    if (rc != 0) return Fail(rc, words[0]);
    const std::vector<std::string> names = SplitList(buffer.data());
    if (call.plain) {
        PrintLines(names);
        return 0;
    }
    std::vector<Row> rows;
    for (const std::string &n : names) {
        InstancePropertyRecord record{};
        rc = ZELEx_GetILPDataType(call.repository, cls, n.c_str(), &record);
        if (rc != 0) return Fail(rc, words[0] + " " + n);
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

int RunIlpDefault(const Call &call) {
    const std::vector<std::string> &words = call.words;
    for (const auto &[name, value] : call.assignments) {
        const int32_t rc = ZELEx_UpdateILPValue(call.repository, words[0].c_str(), name.c_str(), value.c_str());
        if (rc != 0) return Fail(rc, words[0] + " " + name);
        if (!call.plain) std::printf("%s: default of %s set to \"%s\"\n", words[0].c_str(), name.c_str(), value.c_str());
    }
    return 0;
}

}  // namespace zelex_tool
