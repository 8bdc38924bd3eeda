// verbs_objects.cpp - the object and instance-level property verbs:
//
//   zelex objects CLASS [PROP=VALUE...]     objects matching every PROP=VALUE
//   zelex show CLASS OBJECT                 an object's properties
//   zelex get CLASS OBJECT PROPERTY         one property value
//   zelex set CLASS OBJECT PROP=VALUE...    change property values, all or none
//   zelex ilps CLASS                        the class's ILPs and their defaults
//   zelex ilp-default CLASS PROP=VALUE...   change ILP defaults, all or none
//
// The verbs read and write through the client library, with the values
// checked and converted by the tool itself (values.h): a command with one
// bad value changes nothing.  RunVerb has found the object of show, get
// and set (Call::object); their words lack the OBJECT word.  Values are
// given as PROP=VALUE so that a value may start with "-".
#include <cstdio>
#include <cstring>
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

// Calls `f(name, type, value, has_value)` for each property of the one
// object of `list`, in the class's order.  Returns the client code.
template <class F>
int32_t EachProperty(ZELRV_ObjectList *list, F &&f) {
    ZELRV_Object *object = nullptr;
    const int32_t rc = ZELRV_Object_GetNext(list, &object, nullptr);
    if (rc != 0) return rc;
    for (int32_t i = 0;; ++i) {
        char name[ZELRV_NAME_BUFFER_SIZE] = "";
        int32_t type = 0;
        const ZELData *value = nullptr;
        unsigned char has_value = 0;
        const int32_t got = ZELRV_Object_GetPropertyByIndex(object, i, name, &type, nullptr, &value, &has_value);
        if (got == ZELRV_RC_NO_MATCH) return 0;
        if (got != 0) return got;
        f(name, type, value, has_value != 0 && value != nullptr);
    }
}

// The properties of the one object of `list`, in the class's order:
// name and rendered value ("" for none).
std::vector<Row> Properties(ZELRV_ObjectList *list, int32_t *rc) {
    std::vector<Row> rows;
    *rc = EachProperty(list, [&](const char *name, int32_t type, const ZELData *value, bool has_value) {
        rows.push_back({name, has_value ? RenderValue(*value, type) : ""});
    });
    return rows;
}

// The properties of the one object of `list` as one JSON object: each
// property's name and typed value (null for none), in the class's order.
Json PropertiesJson(ZELRV_ObjectList *list, int32_t *rc) {
    Json properties = Json::object();
    *rc = EachProperty(list, [&](const char *name, int32_t type, const ZELData *value, bool has_value) {
        properties[name] = JsonValue(value, has_value, type);
    });
    return properties;
}

// Object criteria from the checked PROP=VALUE words (an empty value matches
// objects without one).
struct Criteria {
    ZELRV_ObjectCriteria *criteria = nullptr;
    ~Criteria() { ZELRV_ObjectCriteria_Free(&criteria); }
    int32_t Fill(const CheckedValues &values) {
        if (values.empty()) return 0;
        int32_t rc = ZELRV_ObjectCriteria_Allocate(&criteria, static_cast<int32_t>(values.size()));
        for (const auto &[def, value] : values) {
            if (rc == 0) {
                rc = ZELRV_ObjectCriteria_Add(criteria, def->name.c_str(), def->type, value.length, value.data,
                                              value.length == 0 ? 1 : 0, 1);
            }
        }
        return rc;
    }
};

// Objects are read this many at a time: a listing of any length holds the
// values of one page.
constexpr int32_t kObjectsPage = 10000;

// One cell of an objects listing: "name" or "uuid" of `object`, rendered
// (for a table or record) or as JSON.
struct Cell {
    const char *property;
    std::string text;
    Json json;
};

void ReadCell(ZELRV_Object *object, bool json, Cell *cell) {
    int32_t type = 0;
    const ZELData *value = nullptr;
    unsigned char has_value = 0;
    const bool read = ZELRV_ObjectProperty_GetByName(object, cell->property, &type, nullptr, &value, &has_value) == 0;
    if (json) {
        cell->json = read ? JsonValue(value, has_value != 0, type) : Json();
    } else {
        cell->text = read && has_value && value != nullptr ? RenderValue(*value, type) : "";
    }
}

}  // namespace

// ---- objects -----------------------------------------------------------------

int RunObjects(const Call &call) {
    const bool classes_only = call.Flag("--classes");
    const bool with_uuid = call.Flag("--long");
    const bool recursive = call.Flag("--recursive");
    const std::string &cls = call.words[0];

    std::vector<PropertyDef> defs;
    int32_t rc = LoadIlps(call.repository, cls, &defs);
    if (rc != 0) return Fail(rc, cls);
    CheckedValues values;
    if (const std::string problem = CheckAssignments(call.assignments, cls, defs, &values); !problem.empty())
        return Refuse(call.verb, problem);
    Criteria criteria;
    if ((rc = criteria.Fill(values)) != 0) return Fail(rc, cls);

    std::vector<std::string> classes = {cls};
    if (recursive && (rc = Subtree(call.repository, cls, 0, &classes)) != 0) return Fail(rc, cls);
    const bool has_name = FindDef(defs, "name") != nullptr;
    const bool has_uuid = FindDef(defs, "uuid") != nullptr;
    const bool with_class = classes_only || recursive;
    Row header;
    if (with_class) header.push_back("CLASS");
    if (!classes_only && has_name) header.push_back("NAME");
    if (!classes_only && has_uuid && (with_uuid || !has_name || call.json)) header.push_back("UUID");

    // Only the properties shown are read (any one when only classes are).
    std::vector<Cell> cells;
    for (const std::string &column : header)
        if (column != "CLASS") cells.push_back({column == "NAME" ? "name" : "uuid", {}, {}});
    std::string selected;
    for (const Cell &cell : cells) selected += (selected.empty() ? "" : ",") + std::string(cell.property);
    if (selected.empty() && !defs.empty()) selected = defs.front().name;

    // Printed page by page as the objects are read: --plain records and
    // JSON at once, the table (which needs every width) from packed cells.
    RowSink sink(call.plain, header);
    JsonArrayPrinter json;
    std::vector<std::string_view> row;
    for (const std::string &c : classes) {
        for (int64_t after = 0;;) {
            ObjectList list;
            rc = ZELRV_ObjectList_SelectPage(call.repository, c.c_str(), criteria.criteria, selected.c_str(),
                                             kObjectsPage, &after, &list.list, &list.count);
            if (rc != 0) return Fail(rc, c);
            if (list.count == 0) break;
            for (int32_t more = ZELRV_RC_MORE_DATA; more == ZELRV_RC_MORE_DATA;) {
                ZELRV_Object *object = nullptr;
                more = ZELRV_Object_GetNext(list.list, &object, nullptr);
                if (more != 0 && more != ZELRV_RC_MORE_DATA) return Fail(more, c);
                for (Cell &cell : cells) ReadCell(object, call.json, &cell);
                if (call.json) {
                    Json item = Json::object();
                    if (with_class) item["class"] = c;
                    for (Cell &cell : cells) item[cell.property] = std::move(cell.json);
                    json.Add(item);
                    continue;
                }
                row.clear();
                if (with_class) row.push_back(c);
                for (const Cell &cell : cells) row.push_back(cell.text);
                sink.Add(row);
            }
            if (list.count < kObjectsPage) break;
        }
    }
    if (call.json) {
        json.Finish();
        return 0;
    }
    sink.Finish();
    if (!call.plain) PrintCount(sink.rows(), "object", "objects");
    return 0;
}

// ---- show ----------------------------------------------------------------------

int RunShow(const Call &call) {
    KeyCriteria key(call.object);
    ObjectList list;
    int32_t rc = ZELRV_ObjectList_Select(call.repository, call.object.cls.c_str(), key.criteria, "*", 0, &list.list,
                                         &list.count, 0, nullptr);
    if (call.json) {
        Json properties;
        if (rc == 0) properties = PropertiesJson(list.list, &rc);
        if (rc != 0) return Fail(rc, call.object.label);
        PrintJson(properties);
        return 0;
    }
    std::vector<Row> rows;
    if (rc == 0) rows = Properties(list.list, &rc);
    if (rc != 0) return Fail(rc, call.object.label);
    PrintRows(call.plain, {"PROPERTY", "VALUE"}, rows);
    return 0;
}

// ---- get / set -------------------------------------------------------------------

int RunGet(const Call &call) {
    const std::string &property = call.words[1];
    std::vector<PropertyDef> defs;
    int32_t rc = LoadIlps(call.repository, call.object.cls, &defs);
    if (rc != 0) return Fail(rc, call.object.cls);
    if (FindDef(defs, property) == nullptr) return Refuse(call.verb, NoProperty(call.object.cls, property));
    KeyCriteria key(call.object);
    ObjectList list;
    rc = ZELRV_ObjectList_Select(call.repository, call.object.cls.c_str(), key.criteria, property.c_str(), 0,
                                 &list.list, &list.count, 0, nullptr);
    if (call.json) {
        Json properties;
        if (rc == 0) properties = PropertiesJson(list.list, &rc);
        if (rc == 0 && properties.size() != 1) rc = ZELRV_RC_INVALID_PROPERTY;
        if (rc != 0) return Fail(rc, call.object.label + " " + property);
        PrintJson(properties);
        return 0;
    }
    std::vector<Row> rows;
    if (rc == 0) rows = Properties(list.list, &rc);
    if (rc == 0 && rows.size() != 1) rc = ZELRV_RC_INVALID_PROPERTY;
    if (rc != 0) return Fail(rc, call.object.label + " " + property);
    if (call.plain)
        PrintRows(true, {}, {{rows[0][1]}});
    else
        PrintTable({"PROPERTY", "VALUE"}, rows);
    return 0;
}

int RunSet(const Call &call) {
    const std::string &cls = call.object.cls;
    std::vector<PropertyDef> defs;
    int32_t rc = LoadIlps(call.repository, cls, &defs);
    if (rc != 0) return Fail(rc, cls);
    CheckedValues values;
    if (const std::string problem = CheckAssignments(call.assignments, cls, defs, &values); !problem.empty())
        return Refuse(call.verb, problem);
    for (const auto &[def, value] : values) {
        if (KeptByStore(def->name)) return Refuse(call.verb, def->name + ": kept by the repository, cannot be set");
        if (def->name == call.object.property && value.length == 0)
            return Refuse(call.verb, def->name + ": cannot be cleared, it tells the object apart");
    }

    // One update of the one object with every value: all of them or none.
    ZELRV_PropertyList *list = nullptr;
    rc = ZELRV_PropertyList_Allocate(&list, static_cast<int32_t>(values.size()));
    for (const auto &[def, value] : values) {
        if (rc == 0)
            rc = ZELRV_PropertyList_Add(list, def->name.c_str(), def->type, value.length, value.data,
                                        value.length == 0 ? 1 : 0);
    }
    KeyCriteria key(call.object);
    int32_t count = 0;
    if (rc == 0) rc = ZELRV_Object_Update(call.repository, cls.c_str(), key.criteria, list, &count);
    ZELRV_PropertyList_Free(&list);
    if (rc == 0 && count != 1) rc = ZELRV_RC_INVALID_OBJECT;
    if (rc != 0) return Fail(rc, call.object.label);
    if (!call.plain) {
        for (const auto &[name, text] : call.assignments)
            std::printf("%s: %s set to \"%s\"\n", call.object.label.c_str(), name.c_str(), text.c_str());
    }
    return 0;
}

// ---- ilps / ilp-default --------------------------------------------------------------

int RunIlps(const Call &call) {
    const std::string &cls = call.words[0];
    std::vector<PropertyDef> defs;
    if (const int32_t rc = LoadIlps(call.repository, cls, &defs); rc != 0) return Fail(rc, cls);
    if (call.json) {
        Json ilps = Json::array();
        for (const PropertyDef &def : defs) {
            ilps.push_back({{"name", def.name},
                            {"type", TypeName(def.type)},
                            {"length", def.length},
                            {"required", def.required},
                            {"default", JsonValue(def.value, def.type)}});
        }
        PrintJson(ilps);
        return 0;
    }
    std::vector<Row> rows;
    for (const PropertyDef &def : defs) {
        const std::string value = RenderValue(def.value, def.type);
        rows.push_back({def.name, TypeName(def.type), std::to_string(def.length), def.required ? "yes" : "no",
                        def.value.length > 0 || call.plain ? value : "-"});
    }
    PrintRows(call.plain, {"NAME", "TYPE", "LENGTH", "REQUIRED", "DEFAULT"}, rows);
    return 0;
}

int RunIlpDefault(const Call &call) {
    const std::string &cls = call.words[0];
    std::vector<PropertyDef> defs;
    int32_t rc = LoadIlps(call.repository, cls, &defs);
    if (rc != 0) return Fail(rc, cls);
    CheckedValues values;
    if (const std::string problem = CheckAssignments(call.assignments, cls, defs, &values); !problem.empty())
        return Refuse(call.verb, problem);

    // One update with every default: all of them or none.
    ZELRV_InstancePropertyList *list = nullptr;
    rc = ZELRV_InstancePropertyList_Allocate(&list, static_cast<int32_t>(values.size()));
    for (const auto &[def, value] : values) {
        InstancePropertyRecord record{};
        record.marker = 1;
        std::snprintf(record.name, sizeof record.name, "%s", def->name.c_str());
        record.type = def->type;
        record.length = def->length;
        record.value = value;
        record.required = def->required ? 1 : 0;
        if (rc == 0) rc = ZELRV_InstancePropertyList_Add(list, &record);
    }
    if (rc == 0) rc = ZELRV_InstancePropertyList_Update(call.repository, cls.c_str(), list);
    ZELRV_InstancePropertyList_Free(&list);
    if (rc != 0) return Fail(rc, cls);
    if (!call.plain) {
        for (const auto &[name, text] : call.assignments)
            std::printf("%s: default of %s set to \"%s\"\n", cls.c_str(), name.c_str(), text.c_str());
    }
    return 0;
}

}  // namespace zelex_tool
