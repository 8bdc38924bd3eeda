// properties.cpp - class-level property lists and instance-level property
// definition lists: building them, selecting definitions, storing values
// and defaults.
#include <cstring>

#include "classes.h"
#include "handles.h"
#include "store.h"

namespace moxrv {

namespace {

// Parses "*", one name or a comma list into `names` (empty: all).
std::vector<std::string> NameList(const char *names) {
    // An empty result stands for "all names", so "*" returns at once without splitting.
    std::vector<std::string> out;
    if (std::strcmp(names, "*") == 0) return out;
    for (std::string_view item : SplitNameList(names)) out.emplace_back(item);
    return out;
}

// An empty list matches every name; otherwise the name must equal one entry exactly, found by a
// linear scan.
bool Wanted(const std::vector<std::string> &names, const std::string &name) {
    if (names.empty()) return true;
    for (const std::string &n : names)
        if (n == name) return true;
    return false;
}

// The repository is checked before the class name, so a bad repository is reported even when the
// name is also missing; `*id` is written only when the lookup returns OK.
int32_t FindClassId(ZELRV_Repository *repository, const char *class_name, int64_t *id) {
    if (!Valid(repository)) return ZELRV_RC_INVALID_REPOSITORY;
    if (class_name == nullptr || class_name[0] == '\0') return ZELRV_RC_MISSING_CLASSNAME;
    std::shared_ptr<const ClassDef> c;
    int32_t rc = repository->catalogue.Find(*repository->db, class_name, &c);
    if (rc == ZELRV_RC_OK) *id = c->id;
    return rc;
}

// What differs between class-level properties (a value per class) and
// instance-level property definitions (a default per class): the list and
// record types, where their rows live, and the codes.
struct ClpKind {
    using List = ZELRV_ClassPropertyList;
    using Record = ClassPropertyRecord;
    using Def = ClpDef;
    // Returned by UpdateValues when a record names no class-level property of the class.
    static constexpr int32_t kUnknown = ZELRV_RC_CLP_MISSING;
    // ?3 is bound to the definition's position in the list loaded by Load, so that position must
    // equal the row's seq.
    static constexpr const char *kUpdate = "UPDATE class_property SET value = ?1 WHERE class_id = ?2 AND seq = ?3";
    // Past the end of a definition list.
    static constexpr int32_t kPastEnd = ZELRV_RC_END_OF_DATA;
    // Loads the class's class-level property rows as definitions, which SelectDefinitions and
    // UpdateValues then walk in order.
    static int32_t Load(Database &db, int64_t id, std::vector<Def> &out) { return LoadClps(db, id, out); }
    static const Value &Stored(const Def &d) { return d.value; }
    // "super_class_name" is set only by class creation.
    static bool ReadOnly(const std::string &name) { return name == kSuperClassClp; }
    // Class-level records carry no fields beyond the common ones, so nothing is added.
    static void Describe(const Def &, Record &) {}
};

struct IlpKind {
    using List = ZELRV_InstancePropertyList;
    using Record = InstancePropertyRecord;
    using Def = PropertyDef;
    static constexpr int32_t kUnknown = ZELRV_RC_NO_ILP;
    static constexpr const char *kUpdate =
        "UPDATE instance_property SET default_value = ?1 WHERE class_id = ?2 AND seq = ?3";
    // Unlike class-level lists, reading past the end of an instance-level list reports NO_MATCH
    // rather than END_OF_DATA.
    static constexpr int32_t kPastEnd = ZELRV_RC_NO_MATCH;
    static int32_t Load(Database &db, int64_t id, std::vector<Def> &out) { return LoadIlps(db, id, out); }
    static const Value &Stored(const Def &d) { return d.default_value; }
    static bool ReadOnly(const std::string &) { return false; }
    // The flag is normalised to 0 or 1 in the record.
    static void Describe(const Def &d, Record &r) { r.required = d.required ? 1 : 0; }
};

// Stores the values of the records in `list` for the class's properties of
// kind K, in one transaction.
template <class K>
int32_t UpdateValues(ZELRV_Repository *repository, const char *class_name, typename K::List *list) {
    int64_t id = 0;
    // The class lookup runs before the list check, so an unknown class is reported even for an
    // invalid list.
    int32_t rc = FindClassId(repository, class_name, &id);
    if (rc != ZELRV_RC_OK) return rc;
    if (!Valid(list)) return ZELRV_RC_INVALID_POINTER;
    Database &db = *repository->db;
    // All updates share one transaction: the first failing record stops the loop, and the rollback
    // below undoes any rows already written for earlier records.
    rc = db.Begin();
    if (rc != ZELRV_RC_OK) return rc;
    std::vector<typename K::Def> defs;
    // If loading fails, rc is no longer OK, so the loop is skipped and the transaction is rolled
    // back.
    rc = K::Load(db, id, defs);
    // Records are applied in list order; when two records name the same property, both are written
    // and the later value wins.
    for (size_t k = 0; rc == ZELRV_RC_OK && k < list->items.size(); ++k) {
        const typename K::Record &r = list->items[k];
        std::string name = RecordName(r.name);
        size_t i = 0;
        while (i < defs.size() && defs[i].name != name) ++i;
        if (i == defs.size()) {
            rc = K::kUnknown;
            break;
        }
        if (K::ReadOnly(name)) {
            rc = ZELRV_RC_READONLY;
            break;
        }
        // Only the type family must match; the record's value is then converted to the
        // definition's exact type and checked against its type and length.
        if (FamilyOf(r.type) != FamilyOf(defs[i].type)) {
            rc = ZELRV_RC_DATATYPE_MISMATCH;
            break;
        }
        Value v = RecordValue(r.value, defs[i].type);
        rc = CheckValue(defs[i].type, v, defs[i].type, defs[i].length);
        if (rc != ZELRV_RC_OK) break;
        Statement s = db.Prepare(K::kUpdate, &rc);
        // Prepare has already put its failure code into rc, so the loop just stops.
        if (!s) break;
        BindValue(s, 1, defs[i].type, v);
        s.BindInt(2, id);
        s.BindInt(3, static_cast<int64_t>(i));
        if (s.Step() == StepResult::Error) rc = db.Fail(s.NativeCode());
    }
    // The generation is bumped only when every record was stored; an empty list still bumps it and
    // commits.
    if (rc == ZELRV_RC_OK) rc = BumpGeneration(db);
    if (rc != ZELRV_RC_OK) {
        db.Rollback();
        return rc;
    }
    return db.Commit();
}

// Selects the definitions of kind K named by `names` ("*", one, or a comma
// list) in the class's order, with the class's values.
template <class K>
int32_t SelectDefinitions(ZELRV_Repository *repository, const char *class_name, const char *names,
                          typename K::List **list) {
    // The output is cleared first, so once `list` is non-null a failing call leaves `*list` null
    // rather than a stale pointer.
    if (list == nullptr) return ZELRV_RC_INVALID_POINTER;
    *list = nullptr;
    int64_t id = 0;
    int32_t rc = FindClassId(repository, class_name, &id);
    if (rc != ZELRV_RC_OK) return rc;
    // `names` is checked only after the class lookup, so an unknown class takes precedence over a
    // null name list.
    if (names == nullptr) return ZELRV_RC_INVALID_POINTER;
    std::vector<typename K::Def> defs;
    rc = K::Load(*repository->db, id, defs);
    if (rc != ZELRV_RC_OK) return rc;
    // For example, "a,b" keeps only definitions named a or b, still in the class's order, not the
    // order given.
    std::vector<std::string> wanted = NameList(names);
    auto l = std::make_unique<typename K::List>();
    for (const typename K::Def &d : defs) {
        if (!Wanted(wanted, d.name)) continue;
        typename K::Record r;
        // Zeroing the record clears padding, unused name bytes and any kind-specific fields that
        // Describe does not set.
        std::memset(&r, 0, sizeof r);
        r.marker = 1;
        CopyOut(r.name, sizeof r.name, d.name);
        r.type = d.type;
        r.length = d.length;
        const Value &v = K::Stored(d);
        // A definition without a stored value is filled from an empty view.
        FillData(&r.value, d.type, v.has ? std::string_view(v.bytes) : std::string_view());
        K::Describe(d, r);
        l->items.push_back(r);
    }
    // When nothing matched, the unique_ptr frees the empty list and `*list` stays null.
    if (l->items.empty()) return ZELRV_RC_NO_MATCH;
    // Capacity equals the item count, so a later Add to a selected list returns BUFFER_TOO_SMALL.
    l->capacity = l->items.size();
    *list = l.release();
    return ZELRV_RC_OK;
}

template <class List, class Record>
int32_t AddRecord(List *list, const Record *record) {
    if (!Valid(list) || record == nullptr) return ZELRV_RC_INVALID_POINTER;
    // Records are accepted until the count reaches the capacity given at allocation; for a
    // capacity of 2, the third Add fails.
    if (list->items.size() >= list->capacity) return ZELRV_RC_BUFFER_TOO_SMALL;
    list->items.push_back(*record);
    return ZELRV_RC_OK;
}

template <class K>
int32_t GetByName(typename K::List *list, const char *name, typename K::Record *record) {
    if (!Valid(list) || name == nullptr || record == nullptr) return ZELRV_RC_INVALID_POINTER;
    for (const typename K::Record &r : list->items) {
        // The comparison is bounded by the name field's size, so a stored name that fills the
        // field without a terminator is still read safely; the first match wins.
        if (std::strncmp(r.name, name, sizeof r.name) == 0) {
            *record = r;
            return ZELRV_RC_OK;
        }
    }
    return ZELRV_RC_NO_MATCH;
}

template <class K>
int32_t GetByIndex(typename K::List *list, int32_t index, typename K::Record *record) {
    if (!Valid(list) || record == nullptr) return ZELRV_RC_INVALID_POINTER;
    // Negative indexes are past the end too; with 3 items, index 3 returns kPastEnd, letting
    // callers iterate from 0 until that code.
    if (index < 0 || static_cast<size_t>(index) >= list->items.size()) return K::kPastEnd;
    *record = list->items[static_cast<size_t>(index)];
    return ZELRV_RC_OK;
}

}  // namespace

// ---- Class-level properties ---------------------------------------------------------

int32_t ClassPropertyList_Allocate(ZELRV_ClassPropertyList **list, int32_t capacity) {
    // The capacity set here is the limit that ClassPropertyList_Add enforces.
    return AllocateList(list, capacity);
}

int32_t ClassPropertyList_Add(ZELRV_ClassPropertyList *list, const ClassPropertyRecord *record) {
    return AddRecord(list, record);
}

int32_t ClassPropertyList_Free(ZELRV_ClassPropertyList **list) { return FreeHandle(list); }

int32_t ClassPropertyList_Update(ZELRV_Repository *repository, const char *class_name, ZELRV_ClassPropertyList *list) {
    return UpdateValues<ClpKind>(repository, class_name, list);
}

int32_t ClassPropertyDefList_Select(ZELRV_Repository *repository, const char *class_name, const char *names,
                                    ZELRV_ClassPropertyList **list) {
    return SelectDefinitions<ClpKind>(repository, class_name, names, list);
}

int32_t ClassPropertyDef_Get(ZELRV_ClassPropertyList *list, const char *name, ClassPropertyRecord *record,
                             int32_t reserved) {
    (void)reserved;
    return GetByName<ClpKind>(list, name, record);
}

int32_t ClassPropertyDefList_GetNext(ZELRV_ClassPropertyList *list, int32_t index, ClassPropertyRecord *record) {
    // Class-level lists end with END_OF_DATA when the index runs past the last record.
    return GetByIndex<ClpKind>(list, index, record);
}

// ---- Instance-level property definitions --------------------------------------------

int32_t InstancePropertyList_Allocate(ZELRV_InstancePropertyList **list, int32_t capacity) {
    // Same allocation as for class-level lists; the capacity limits InstancePropertyList_Add.
    return AllocateList(list, capacity);
}

int32_t InstancePropertyList_Add(ZELRV_InstancePropertyList *list, const InstancePropertyRecord *record) {
    return AddRecord(list, record);
}

int32_t InstancePropertyList_Free(ZELRV_InstancePropertyList **list) { return FreeHandle(list); }

int32_t InstancePropertyList_Update(ZELRV_Repository *repository, const char *class_name,
                                    ZELRV_InstancePropertyList *list) {
    // Writes each record's value as the class's default for that instance-level property.
    return UpdateValues<IlpKind>(repository, class_name, list);
}

int32_t InstancePropertyDefList_Select(ZELRV_Repository *repository, const char *class_name, const char *names,
                                       ZELRV_InstancePropertyList **list) {
    return SelectDefinitions<IlpKind>(repository, class_name, names, list);
}

int32_t InstancePropertyDef_Get(ZELRV_InstancePropertyList *list, const char *name, InstancePropertyRecord *record,
                                int32_t reserved) {
    (void)reserved;
    return GetByName<IlpKind>(list, name, record);
}

int32_t InstancePropertyDefList_GetNext(ZELRV_InstancePropertyList *list, int32_t index,
                                        InstancePropertyRecord *record) {
    // Instance-level lists end with NO_MATCH when the index runs past the last record.
    return GetByIndex<IlpKind>(list, index, record);
}

}  // namespace moxrv
