// classes.cpp - class criteria, class-name lists and class creation.
#include <cstring>

#include "classes.h"
#include "handles.h"
#include "store.h"

namespace moxrv {

namespace {

// Declared length of a new property: 0, 67 or 41.
int32_t DeclaredLength(int32_t type, int32_t length, int32_t *out) {
    // CHAR must be declared with length 0 or 1 and is always stored as 1. Other text types and
    // binaries need a length from 1 to ZELRV_DATA_MAX and keep it. Fixed-size types accept 0 or
    // their exact size.
    switch (FamilyOf(type)) {
    case Family::Text:
        if (type == ZELRV_TYPE_CHAR) {
            if (length != 0 && length != 1) return ZELRV_RC_INVALID_LENGTH;
            *out = 1;
            return ZELRV_RC_OK;
        }
        // Every text type other than CHAR follows the binary rule, so a STRING declared with
        // length 0 fails with INVALID_LENGTH.
        [[fallthrough]];
    case Family::Binary:
        if (length <= 0) return ZELRV_RC_INVALID_LENGTH;
        if (length > ZELRV_DATA_MAX) return ZELRV_RC_TOO_LONG;
        *out = length;
        return ZELRV_RC_OK;
    case Family::Invalid: return ZELRV_RC_DATATYPE_INVALID;
    default:
        // A fixed-size type declared with length 0 takes FixedSize(type). A nonzero length that
        // differs from that size is refused.
        if (length != 0 && length != FixedSize(type)) return ZELRV_RC_INVALID_LENGTH;
        *out = FixedSize(type);
        return ZELRV_RC_OK;
    }
}

// Fills a new CLP or ILP definition from a caller's record: its type,
// declared length and value (`value` names the member).  Returns 0, 33,
// 67, 41 or 34.
template <class Record, class Def>
int32_t NewDefinition(const Record &r, Value Def::*value, Def &d) {
    // The type and declared length are set before the value, because RecordValue converts using
    // d.type and CheckValue tests the value against d.length.
    d.type = r.type;
    int32_t rc = DeclaredLength(r.type, r.length, &d.length);
    if (rc != ZELRV_RC_OK) return rc;
    d.*value = RecordValue(r.value, d.type);
    // The new definition is both the source and the target type here, so this checks only that the
    // value fits the declared length.
    return CheckValue(d.type, d.*value, d.type, d.length);
}

// A class found by name regardless of case (names are unique so).
struct ClassRow {
    bool found = false;
    int64_t id = 0;
    uint32_t flags = 0;
    std::string name;  // as stored
};

// *out is written only when a row matches, so a caller's default-constructed ClassRow keeps found
// == false for an unknown name. Because the match ignores case, "Foo" finds a stored "foo".
int32_t FindClassRow(Database &db, const std::string &name, ClassRow *out) {
    int32_t rc = ZELRV_RC_OK;
    Statement s = db.PrepareKeyed(
        "\x01class by name",
        [&] { return "SELECT id, flags, name FROM class WHERE " + db.CaseFreeEquals("name", "?1"); }, &rc);
    if (!s) return rc;
    s.BindText(1, name.data(), static_cast<int>(name.size()));
    return db.EachRow(s, [&] {
        out->found = true;
        out->id = s.Int(0);
        out->flags = static_cast<uint32_t>(s.Int(1));
        out->name = s.Text(2);
    });
}

// Builds the new class from its superclass and the caller's records
// (inside the creating transaction).
int32_t BuildClass(Database &db, const std::string &name, const std::string &super_name,
                   const ZELRV_ClassPropertyList &clps, const ZELRV_InstancePropertyList *ilps, NewClass &c) {
    // The checks run in this order: the new name is unused, the superclass exists under exactly
    // that name, and the superclass is not final. Only then are the inherited definitions loaded
    // into c.
    ClassRow existing, super;
    int32_t rc = FindClassRow(db, name, &existing);
    if (rc != ZELRV_RC_OK) return rc;
    if (existing.found) return ZELRV_RC_CLASS_EXISTS;  // names are unique regardless of case
    rc = FindClassRow(db, super_name, &super);
    if (rc != ZELRV_RC_OK) return rc;
    // A stored "Base" asked for as "base" is found by FindClassRow but fails this byte comparison.
    if (!super.found || super.name != super_name) return ZELRV_RC_SUPERCLASS_MISSING;  // exact names only
    // A superclass flagged kClassFinal cannot be subclassed.
    if ((super.flags & kClassFinal) != 0) return ZELRV_RC_SYSTEM_CLASS;
    const int64_t super_id = super.id;
    c.name = name;
    c.super_id = super_id;
    // LoadIlps runs only when LoadClps succeeded, so the first failure is the one returned.
    rc = LoadClps(db, super_id, c.clps);
    if (rc == ZELRV_RC_OK) rc = LoadIlps(db, super_id, c.ilps);
    if (rc != ZELRV_RC_OK) return rc;

    // Class-level properties: inherited ones take the caller's value when
    // given; others are new definitions.
    std::vector<bool> given(c.clps.size(), false);
    // given[i] marks the CLPs the caller has already set. A new definition pushes true, which
    // keeps given aligned with c.clps, so any name repeated in the records returns
    // PROPERTY_EXISTS.
    for (const ClassPropertyRecord &r : clps.items) {
        std::string pname = RecordName(r.name);
        // The superclass record is skipped here. Its value is written after the loop from
        // super_name.
        if (pname == kSuperClassClp) continue;
        rc = CheckPropertyName(pname);
        if (rc != ZELRV_RC_OK) return rc;
        size_t i = 0;
        while (i < c.clps.size() && !SameNameIgnoringCase(c.clps[i].name, pname)) ++i;
        // A record whose name matches an inherited CLP only when case is ignored (such as "Color"
        // against "color") is refused, not added as a new property.
        if (i < c.clps.size() && c.clps[i].name != pname) return ZELRV_RC_PROPERTY_EXISTS;
        if (i < c.clps.size()) {
            if (given[i]) return ZELRV_RC_PROPERTY_EXISTS;
            ClpDef &d = c.clps[i];
            // An inherited CLP keeps its own type and length. The record needs only the same
            // family, and its value is converted to the inherited type and checked against the
            // inherited length.
            if (FamilyOf(r.type) != FamilyOf(d.type)) return ZELRV_RC_DATATYPE_MISMATCH;
            Value v = RecordValue(r.value, d.type);
            rc = CheckValue(d.type, v, d.type, d.length);
            if (rc != ZELRV_RC_OK) return rc;
            d.value = std::move(v);
            given[i] = true;
            continue;
        }
        ClpDef d;
        d.name = pname;
        rc = NewDefinition(r, &ClpDef::value, d);
        if (rc != ZELRV_RC_OK) return rc;
        c.clps.push_back(std::move(d));
        given.push_back(true);
    }
    // If an inherited CLP has the superclass name, its value is replaced by super_name, whatever
    // was loaded. If none does, nothing adds one.
    for (ClpDef &d : c.clps) {
        if (d.name == kSuperClassClp) {
            d.value.has = true;
            d.value.bytes = super_name;
        }
    }

    // Instance-level properties: the inherited ones, then the new ones.
    if (ilps != nullptr && c.ilps.size() + ilps->items.size() > kMaxInstanceProperties) {
        db.SetError(TooManyIlpsText(c.ilps.size() + ilps->items.size()), 0);
        return ZELRV_RC_TOO_LONG;
    }
    if (ilps != nullptr) {
        for (const InstancePropertyRecord &r : ilps->items) {
            PropertyDef d;
            d.name = RecordName(r.name);
            rc = CheckPropertyName(d.name);
            if (rc != ZELRV_RC_OK) return rc;
            // A new ILP may not reuse, ignoring case, an inherited name or one added earlier in
            // this loop. Unlike CLPs, inherited ILPs cannot be redefined.
            for (const PropertyDef &e : c.ilps)
                if (SameNameIgnoringCase(e.name, d.name)) return ZELRV_RC_PROPERTY_EXISTS;
            rc = NewDefinition(r, &PropertyDef::default_value, d);
            if (rc != ZELRV_RC_OK) return rc;
            d.required = r.required != 0;
            c.ilps.push_back(std::move(d));
        }
    }
    return ZELRV_RC_OK;
}

}  // namespace

// ---- Class criteria and class-name lists --------------------------------------------

int32_t ClassCriteria_Allocate(ZELRV_ClassCriteria **criteria) {
    // The caller owns the new criteria and releases them with ClassCriteria_Free.
    if (criteria == nullptr) return ZELRV_RC_INVALID_POINTER;
    *criteria = std::make_unique<ZELRV_ClassCriteria>().release();
    return ZELRV_RC_OK;
}

int32_t ClassCriteria_Clear(ZELRV_ClassCriteria *criteria) {
    if (!Valid(criteria)) return ZELRV_RC_INVALID_POINTER;
    criteria->use_name = criteria->use_super = false;
    criteria->name.clear();
    criteria->super.clear();
    return ZELRV_RC_OK;
}

int32_t ClassCriteria_Free(ZELRV_ClassCriteria **criteria) { return FreeHandle(criteria); }

int32_t ClassCriteria_Set(ZELRV_ClassCriteria *criteria, int32_t use_name, const char *class_name, int32_t use_super,
                          const char *super_class_name, int32_t r1, const char *v1, int32_t r2, const char *v2,
                          int32_t r3, const char *v3, int32_t r4, const char *v4) {
    if (!Valid(criteria)) return ZELRV_RC_INVALID_POINTER;
    // Every reserved pair must be zero and null. Any other value returns NOT_IMPLEMENTED before
    // the criteria change.
    if (r1 != 0 || r2 != 0 || r3 != 0 || r4 != 0 || v1 != nullptr || v2 != nullptr || v3 != nullptr || v4 != nullptr)
        return ZELRV_RC_NOT_IMPLEMENTED;
    // This is checked before any field is written, so a failing call leaves the criteria as they
    // were.
    if ((use_name != 0 && class_name == nullptr) || (use_super != 0 && super_class_name == nullptr))
        return ZELRV_RC_MISSING_CLASSNAME;
    // A name longer than any class name matches nothing; keep a bounded copy.
    criteria->use_name = use_name != 0;
    criteria->name = use_name != 0 ? std::string(class_name, strnlen(class_name, ZELRV_DATA_MAX)) : std::string();
    criteria->use_super = use_super != 0;
    criteria->super =
        use_super != 0 ? std::string(super_class_name, strnlen(super_class_name, ZELRV_DATA_MAX)) : std::string();
    return ZELRV_RC_OK;
}

int32_t ClassNameList_Select(ZELRV_Repository *repository, ZELRV_ClassCriteria *criteria, ZELRV_ClassNameList **list,
                             int32_t reserved) {
    (void)reserved;
    // *list is cleared first, so every later failure leaves the caller holding null.
    if (list == nullptr) return ZELRV_RC_INVALID_POINTER;
    *list = nullptr;
    if (!Valid(repository)) return ZELRV_RC_INVALID_REPOSITORY;
    // Null criteria are accepted and select every class.
    if (criteria != nullptr && !Valid(criteria)) return ZELRV_RC_INVALID_POINTER;
    bool by_name = criteria != nullptr && criteria->use_name;
    bool by_super = criteria != nullptr && criteria->use_super;
    Database &db = *repository->db;
    int32_t rc = ZELRV_RC_OK;
    // One statement per combination, so that each is answered from an
    // index: a name through class_name, a superclass through
    // class_subclasses.  class_name ignores case, so an exact name is also
    // compared as bytes.
    static const char *const kKeys[2][2] = {{"\x01classes", "\x01classes by super"},
                                            {"\x01classes by name", "\x01classes by name and super"}};
    // The key is chosen as kKeys[by_name][by_super]; for example, name only picks "\x01classes by
    // name".
    Statement s = db.PrepareKeyed(
        kKeys[by_name][by_super],
        [&] {
            const std::string name = db.CaseFreeEquals("name", "?1") + " AND name = ?1";
            const std::string super =
                "super_id = (SELECT id FROM class WHERE " + db.CaseFreeEquals("name", "?2") + " AND name = ?2)";
            // Name queries are left unordered because names are unique regardless of case, so at
            // most one row can match.
            if (by_name && by_super) return "SELECT name FROM class WHERE " + name + " AND " + super;
            if (by_name) return "SELECT name FROM class WHERE " + name;
            if (by_super) return "SELECT name FROM class WHERE " + super + " ORDER BY name";
            return std::string("SELECT name FROM class ORDER BY name");
        },
        &rc);
    if (!s) return rc;
    if (by_name) s.BindText(1, criteria->name.data(), static_cast<int>(criteria->name.size()));
    if (by_super) s.BindText(2, criteria->super.data(), static_cast<int>(criteria->super.size()));
    auto l = std::make_unique<ZELRV_ClassNameList>();
    rc = db.EachRow(s, [&] { l->names.emplace_back(s.Text(0)); });
    if (rc != ZELRV_RC_OK) return rc;
    // An empty result returns NO_MATCH and no list, so the caller has nothing to free.
    if (l->names.empty()) return ZELRV_RC_NO_MATCH;
    *list = l.release();
    return ZELRV_RC_OK;
}

int32_t ClassNameList_GetNext(ZELRV_ClassNameList *list, char *name) {
    // A null or invalid list reports NO_SELECT.
    if (!Valid(list)) return ZELRV_RC_NO_SELECT;
    if (name == nullptr) return ZELRV_RC_INVALID_POINTER;
    // With two names, the first call returns MORE_DATA, the second OK and the third END_OF_DATA.
    if (list->next >= list->names.size()) return ZELRV_RC_END_OF_DATA;
    CopyOut(name, ZELRV_NAME_BUFFER_SIZE, list->names[list->next++]);
    return list->next < list->names.size() ? ZELRV_RC_MORE_DATA : ZELRV_RC_OK;
}

int32_t ClassNameList_Free(ZELRV_ClassNameList **list) { return FreeHandle(list); }

// ---- Class creation -----------------------------------------------------------------------

int32_t Class_Create(ZELRV_Repository *repository, const char *class_name, ZELRV_ClassPropertyList *clps,
                     ZELRV_InstancePropertyList *ilps) {
    if (!Valid(repository)) return ZELRV_RC_INVALID_REPOSITORY;
    int32_t rc = CheckClassName(class_name);
    if (rc != ZELRV_RC_OK) return rc;
    if (clps != nullptr && !Valid(clps)) return ZELRV_RC_INVALID_POINTER;
    if (ilps != nullptr && !Valid(ilps)) return ZELRV_RC_INVALID_POINTER;
    // A class cannot be created without CLPs, because they must name the superclass.
    if (clps == nullptr) return ZELRV_RC_SUPERCLASS_MISSING;
    std::string super_name;
    bool found = false;
    // The first record with the superclass name is used, and its value is read as a string
    // whatever type the record declares.
    for (const ClassPropertyRecord &r : clps->items) {
        if (RecordName(r.name) == kSuperClassClp) {
            super_name = RecordValue(r.value, ZELRV_TYPE_STRING).bytes;
            found = true;
            break;
        }
    }
    // A superclass value that is present but empty counts as missing.
    if (!found || super_name.empty()) return ZELRV_RC_SUPERCLASS_MISSING;
    return CreateClassFrom(*repository, class_name, super_name, *clps, ilps);
}

// The build, the write and the generation bump share one transaction. Any failure rolls all of it
// back, so no part of the class is left behind.
int32_t CreateClassFrom(ZELRV_Repository &repository, const std::string &name, const std::string &super_name,
                        const ZELRV_ClassPropertyList &clps, const ZELRV_InstancePropertyList *ilps) {
    Database &db = *repository.db;
    int32_t rc = db.Begin();
    if (rc != ZELRV_RC_OK) return rc;
    NewClass c;
    int64_t id = 0;
    rc = BuildClass(db, name, super_name, clps, ilps, c);
    if (rc == ZELRV_RC_OK) rc = WriteClass(db, c, &id);
    if (rc == ZELRV_RC_OK) rc = BumpGeneration(db);
    if (rc != ZELRV_RC_OK) {
        db.Rollback();
        return rc;
    }
    // The result of the commit is returned, so a failing commit is reported as the call's result.
    return db.Commit();
}

}  // namespace moxrv
