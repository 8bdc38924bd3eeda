// properties.cpp - class-level property lists and instance-level property
// definition lists: building them, selecting definitions, storing values
// and defaults.
#include <cstring>

#include "classes.h"
#include "handles.h"
#include "store.h"

namespace moxrv {

namespace {

std::string RecordName(const char (&name)[34]) { return std::string(name, strnlen(name, sizeof name)); }

// Parses "*", one name or a comma list into `names` (empty: all).
std::vector<std::string> NameList(const char *names) {
    std::vector<std::string> out;
    if (std::strcmp(names, "*") == 0) return out;
    std::string_view rest(names);
    while (true) {
        size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        out.emplace_back(item);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return out;
}

bool Wanted(const std::vector<std::string> &names, const std::string &name) {
    if (names.empty()) return true;
    for (const std::string &n : names)
        if (n == name) return true;
    return false;
}

template <class Record>
void SetRecordHead(Record &r, const std::string &name, int32_t type, int32_t length) {
    std::memset(&r, 0, sizeof r);
    r.marker = 1;
    CopyOut(r.name, sizeof r.name, name);
    r.type = type;
    r.length = length;
}

int32_t FindClassId(ZELRV_Repository *repository, const char *class_name, int64_t *id) {
    if (!Valid(repository)) return ZELRV_RC_INVALID_REPOSITORY;
    if (class_name == nullptr || class_name[0] == '\0') return ZELRV_RC_MISSING_CLASSNAME;
    std::shared_ptr<const ClassDef> c;
    int32_t rc = repository->catalogue.Find(*repository->db, class_name, &c);
    if (rc == ZELRV_RC_OK) *id = c->id;
    return rc;
}

template <class List, class Record>
int32_t AllocateList(List **list, int32_t capacity) {
    if (list == nullptr) return ZELRV_RC_INVALID_POINTER;
    *list = nullptr;
    if (capacity < 0) return ZELRV_RC_INVALID_VALUE;
    auto l = std::make_unique<List>();
    l->capacity = static_cast<size_t>(capacity);
    l->records.reserve(l->capacity);
    *list = l.release();
    return ZELRV_RC_OK;
}

template <class List, class Record>
int32_t AddRecord(List *list, const Record *record) {
    if (!Valid(list) || record == nullptr) return ZELRV_RC_INVALID_POINTER;
    if (list->records.size() >= list->capacity) return ZELRV_RC_BUFFER_TOO_SMALL;
    list->records.push_back(*record);
    return ZELRV_RC_OK;
}

template <class List>
int32_t FreeList(List **list) {
    if (list == nullptr || *list == nullptr) return ZELRV_RC_OK;
    if (!Valid(*list)) return ZELRV_RC_INVALID_POINTER;
    delete *list;
    *list = nullptr;
    return ZELRV_RC_OK;
}

template <class List, class Record>
int32_t GetByName(List *list, const char *name, Record *record) {
    if (!Valid(list) || name == nullptr || record == nullptr) return ZELRV_RC_INVALID_POINTER;
    for (const Record &r : list->records) {
        if (std::strncmp(r.name, name, sizeof r.name) == 0) {
            *record = r;
            return ZELRV_RC_OK;
        }
    }
    return ZELRV_RC_NO_MATCH;
}

// `past_end` is the code for an index outside the list: 15 for CLP
// definitions, 16 for ILP definitions.
template <class List, class Record>
int32_t GetByIndex(List *list, int32_t index, Record *record, int32_t past_end) {
    if (!Valid(list) || record == nullptr) return ZELRV_RC_INVALID_POINTER;
    if (index < 0 || static_cast<size_t>(index) >= list->records.size()) return past_end;
    *record = list->records[static_cast<size_t>(index)];
    return ZELRV_RC_OK;
}

}  // namespace

// ---- Class-level properties ---------------------------------------------------------

int32_t ClassPropertyList_Allocate(ZELRV_ClassPropertyList **list, int32_t capacity) {
    return AllocateList<ZELRV_ClassPropertyList, ClassPropertyRecord>(list, capacity);
}

int32_t ClassPropertyList_Add(ZELRV_ClassPropertyList *list, const ClassPropertyRecord *record) {
    return AddRecord(list, record);
}

int32_t ClassPropertyList_Free(ZELRV_ClassPropertyList **list) { return FreeList(list); }

int32_t ClassPropertyList_Update(ZELRV_Repository *repository, const char *class_name,
                                 ZELRV_ClassPropertyList *list) {
    int64_t id = 0;
    int32_t rc = FindClassId(repository, class_name, &id);
    if (rc != ZELRV_RC_OK) return rc;
    if (!Valid(list)) return ZELRV_RC_INVALID_POINTER;
    Database &db = *repository->db;
    rc = db.Begin();
    if (rc != ZELRV_RC_OK) return rc;
    std::vector<ClpDef> defs;
    rc = LoadClps(db, id, defs);
    for (size_t k = 0; rc == ZELRV_RC_OK && k < list->records.size(); ++k) {
        const ClassPropertyRecord &r = list->records[k];
        std::string name = RecordName(r.name);
        size_t i = 0;
        while (i < defs.size() && defs[i].name != name) ++i;
        if (i == defs.size()) {
            rc = ZELRV_RC_CLP_MISSING;
            break;
        }
        if (name == kSuperClassClp) {
            rc = ZELRV_RC_READONLY;
            break;
        }
        if (FamilyOf(r.type) != FamilyOf(defs[i].type)) {
            rc = ZELRV_RC_DATATYPE_MISMATCH;
            break;
        }
        Value v = RecordValue(r.value, defs[i].type);
        rc = CheckValue(defs[i].type, v, defs[i].type, defs[i].length);
        if (rc != ZELRV_RC_OK) break;
        Statement s = db.Prepare("UPDATE class_property SET value = ?1 WHERE class_id = ?2 AND seq = ?3", &rc);
        if (!s) break;
        BindValue(s, 1, defs[i].type, v);
        s.BindInt(2, id);
        s.BindInt(3, static_cast<int64_t>(i));
        if (s.Step() == StepResult::Error) rc = db.Fail(s.NativeCode());
    }
    if (rc == ZELRV_RC_OK) rc = BumpGeneration(db);
    if (rc != ZELRV_RC_OK) {
        db.Rollback();
        return rc;
    }
    return db.Commit();
}

int32_t ClassPropertyDefList_Select(ZELRV_Repository *repository, const char *class_name, const char *names,
                                    ZELRV_ClassPropertyList **list) {
    if (list == nullptr) return ZELRV_RC_INVALID_POINTER;
    *list = nullptr;
    int64_t id = 0;
    int32_t rc = FindClassId(repository, class_name, &id);
    if (rc != ZELRV_RC_OK) return rc;
    if (names == nullptr) return ZELRV_RC_INVALID_POINTER;
    std::vector<ClpDef> defs;
    rc = LoadClps(*repository->db, id, defs);
    if (rc != ZELRV_RC_OK) return rc;
    std::vector<std::string> wanted = NameList(names);
    auto l = std::make_unique<ZELRV_ClassPropertyList>();
    for (const ClpDef &d : defs) {
        if (!Wanted(wanted, d.name)) continue;
        ClassPropertyRecord r;
        SetRecordHead(r, d.name, d.type, d.length);
        FillData(&r.value, d.type, d.value.has ? std::string_view(d.value.bytes) : std::string_view());
        l->records.push_back(r);
    }
    if (l->records.empty()) return ZELRV_RC_NO_MATCH;
    l->capacity = l->records.size();
    *list = l.release();
    return ZELRV_RC_OK;
}

int32_t ClassPropertyDef_Get(ZELRV_ClassPropertyList *list, const char *name, ClassPropertyRecord *record,
                             int32_t reserved) {
    (void)reserved;
    return GetByName(list, name, record);
}

int32_t ClassPropertyDefList_GetNext(ZELRV_ClassPropertyList *list, int32_t index, ClassPropertyRecord *record) {
    return GetByIndex(list, index, record, ZELRV_RC_END_OF_DATA);
}

// ---- Instance-level property definitions --------------------------------------------

int32_t InstancePropertyList_Allocate(ZELRV_InstancePropertyList **list, int32_t capacity) {
    return AllocateList<ZELRV_InstancePropertyList, InstancePropertyRecord>(list, capacity);
}

int32_t InstancePropertyList_Add(ZELRV_InstancePropertyList *list, const InstancePropertyRecord *record) {
    return AddRecord(list, record);
}

int32_t InstancePropertyList_Free(ZELRV_InstancePropertyList **list) { return FreeList(list); }

int32_t InstancePropertyList_Update(ZELRV_Repository *repository, const char *class_name,
                                    ZELRV_InstancePropertyList *list) {
    int64_t id = 0;
    int32_t rc = FindClassId(repository, class_name, &id);
    if (rc != ZELRV_RC_OK) return rc;
    if (!Valid(list)) return ZELRV_RC_INVALID_POINTER;
    Database &db = *repository->db;
    rc = db.Begin();
    if (rc != ZELRV_RC_OK) return rc;
    std::vector<PropertyDef> defs;
    rc = LoadIlps(db, id, defs);
    for (size_t k = 0; rc == ZELRV_RC_OK && k < list->records.size(); ++k) {
        const InstancePropertyRecord &r = list->records[k];
        std::string name = RecordName(r.name);
        size_t i = 0;
        while (i < defs.size() && defs[i].name != name) ++i;
        if (i == defs.size()) {
            rc = ZELRV_RC_NO_ILP;
            break;
        }
        if (FamilyOf(r.type) != FamilyOf(defs[i].type)) {
            rc = ZELRV_RC_DATATYPE_MISMATCH;
            break;
        }
        Value v = RecordValue(r.value, defs[i].type);
        rc = CheckValue(defs[i].type, v, defs[i].type, defs[i].length);
        if (rc != ZELRV_RC_OK) break;
        Statement s =
            db.Prepare("UPDATE instance_property SET default_value = ?1 WHERE class_id = ?2 AND seq = ?3", &rc);
        if (!s) break;
        BindValue(s, 1, defs[i].type, v);
        s.BindInt(2, id);
        s.BindInt(3, static_cast<int64_t>(i));
        if (s.Step() == StepResult::Error) rc = db.Fail(s.NativeCode());
    }
    if (rc == ZELRV_RC_OK) rc = BumpGeneration(db);
    if (rc != ZELRV_RC_OK) {
        db.Rollback();
        return rc;
    }
    return db.Commit();
}

int32_t InstancePropertyDefList_Select(ZELRV_Repository *repository, const char *class_name, const char *names,
                                       ZELRV_InstancePropertyList **list) {
    if (list == nullptr) return ZELRV_RC_INVALID_POINTER;
    *list = nullptr;
    int64_t id = 0;
    int32_t rc = FindClassId(repository, class_name, &id);
    if (rc != ZELRV_RC_OK) return rc;
    if (names == nullptr) return ZELRV_RC_INVALID_POINTER;
    std::vector<PropertyDef> defs;
    rc = LoadIlps(*repository->db, id, defs);
    if (rc != ZELRV_RC_OK) return rc;
    std::vector<std::string> wanted = NameList(names);
    auto l = std::make_unique<ZELRV_InstancePropertyList>();
    for (const PropertyDef &d : defs) {
        if (!Wanted(wanted, d.name)) continue;
        InstancePropertyRecord r;
        SetRecordHead(r, d.name, d.type, d.length);
        FillData(&r.value, d.type,
                 d.default_value.has ? std::string_view(d.default_value.bytes) : std::string_view());
        r.required = d.required ? 1 : 0;
        l->records.push_back(r);
    }
    if (l->records.empty()) return ZELRV_RC_NO_MATCH;
    l->capacity = l->records.size();
    *list = l.release();
    return ZELRV_RC_OK;
}

int32_t InstancePropertyDef_Get(ZELRV_InstancePropertyList *list, const char *name, InstancePropertyRecord *record,
                                int32_t reserved) {
    (void)reserved;
    return GetByName(list, name, record);
}

int32_t InstancePropertyDefList_GetNext(ZELRV_InstancePropertyList *list, int32_t index,
                                        InstancePropertyRecord *record) {
    return GetByIndex(list, index, record, ZELRV_RC_NO_MATCH);
}

}  // namespace moxrv
