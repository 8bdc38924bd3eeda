// check.cpp - checking a repository: the database engine's own check of the
// file, then the associations whose ends no longer exist (deleting an object
// leaves the inclusions and links that name it), optionally removing the
// inclusions among them.
//
// An association is an object of an association class (or of a class below
// it) that records each of its two ends as a class name and a UUID, in the
// columns "<role>_class" and "<role>_uuid".  Each kind is one row of
// kAssociations; the check treats every row alike.
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalogue.h"
#include "handles.h"
#include "store.h"

namespace moxrv {
namespace {

struct AssociationKind {
    const char *root_class;
    std::array<const char *, 2> roles;
    int32_t finding;  // ZELRV_CHECK_DANGLING or ZELRV_CHECK_DANGLING_LINK
    // A link's ends may be checked in another repository (a link copied
    // with its objects, say), so a link is reported but never removed.
    bool removable;
};

constexpr AssociationKind kAssociations[] = {
    {kInclusionClass, {"parent", "child"}, ZELRV_CHECK_DANGLING, true},
    {kLinkClass, {"source", "dest"}, ZELRV_CHECK_DANGLING_LINK, false},
};

// One end of a dangling association, as recorded.
struct End {
    std::string class_name;
    unsigned char uuid[16] = {};
    bool has_uuid = false;
    bool missing = false;
};

// A dangling association: its class, row and what it records.
struct Dangling {
    std::shared_ptr<const ClassDef> cls;  // kept alive: a reload may replace the cache's
    const AssociationKind *kind = nullptr;
    int64_t rowid = 0;
    unsigned char uuid[16] = {};
    std::array<End, 2> ends;
};

// Copies a 16-byte UUID column of the current row into `out` (zeros for
// anything else).  True when the column held one.
bool ReadUuid(const Statement &s, int column, unsigned char out[16]) {
    if (s.IsNull(column) || s.Bytes(column) != 16) return false;
    std::memcpy(out, s.Blob(column), 16);
    return true;
}

// Finds the rows of the association class `cls` whose end `role` names no
// existing object, and marks that end missing in *found (by rowid).
int32_t FindMissingEnd(ZELRV_Repository *repository, const ClassDef &cls, const AssociationKind &kind, int role,
                       std::map<int64_t, Dangling> *found) {
    Database &db = *repository->db;
    const std::string class_column = QuoteIdentifier(std::string(kind.roles[role]) + "_class");
    const std::string uuid_column = QuoteIdentifier(std::string(kind.roles[role]) + "_uuid");
    // The end classes the rows record, each looked at once.
    std::vector<std::pair<bool, std::string>> end_classes;  // (recorded, name)
    int32_t rc = ZELRV_RC_OK;
    {
        Statement s = db.Prepare("SELECT DISTINCT " + class_column + " FROM " + cls.table, &rc);
        if (!s) return rc;
        rc = db.EachRow(s, [&] { end_classes.emplace_back(!s.IsNull(0), s.Text(0)); });
        if (rc != ZELRV_RC_OK) return rc;
    }
    for (const auto &[recorded, name] : end_classes) {
        std::string sql = "SELECT rowid FROM " + cls.table + " WHERE " + class_column;
        sql += recorded ? " = ?1" : " IS NULL";
        std::shared_ptr<const ClassDef> end;
        const int32_t looked_up = recorded ? repository->catalogue.Find(db, name, &end) : ZELRV_RC_INVALID_CLASS;
        if (looked_up != ZELRV_RC_OK && looked_up != ZELRV_RC_INVALID_CLASS) return looked_up;
        const int end_uuid = end != nullptr ? end->Find("uuid") : -1;
        if (end_uuid >= 0 && end->props[static_cast<size_t>(end_uuid)].type == ZELRV_TYPE_UUID) {
            // Otherwise no object can carry the UUID: every such row dangles.
            sql += " AND NOT EXISTS (SELECT 1 FROM " + end->table + " AS e WHERE e." +
                   end->quoted[static_cast<size_t>(end_uuid)] + " = " + cls.table + "." + uuid_column + ")";
        }
        Statement s = db.Prepare(sql, &rc);
        if (!s) return rc;
        if (recorded) s.BindText(1, name.c_str(), static_cast<int>(name.size()));
        rc = db.EachRow(s, [&] {
            Dangling &d = (*found)[s.Int(0)];
            d.ends[static_cast<size_t>(role)].missing = true;
        });
        if (rc != ZELRV_RC_OK) return rc;
    }
    return ZELRV_RC_OK;
}

// Finds the dangling associations of class `cls` (appended to *out in
// creation order) and, with `remove`, deletes them.
int32_t CheckClass(ZELRV_Repository *repository, const std::shared_ptr<const ClassDef> &class_def,
                   const AssociationKind &kind, bool remove, std::vector<Dangling> *out) {
    const ClassDef &cls = *class_def;
    for (const char *role : kind.roles) {
        const int column = cls.Find(std::string(role) + "_class");
        const int uuid = cls.Find(std::string(role) + "_uuid");
        // A class below the root has every column of the root.
        if (column < 0 || uuid < 0) return ZELRV_RC_INVALID_PROPERTY;
    }
    std::map<int64_t, Dangling> found;
    for (int role = 0; role < 2; ++role) {
        const int32_t rc = FindMissingEnd(repository, cls, kind, role, &found);
        if (rc != ZELRV_RC_OK) return rc;
    }
    if (found.empty()) return ZELRV_RC_OK;

    Database &db = *repository->db;
    int32_t rc = ZELRV_RC_OK;
    const int uuid = cls.Find("uuid");
    std::string columns;
    for (const char *role : kind.roles) {
        columns += ", " + QuoteIdentifier(std::string(role) + "_class");
        columns += ", " + QuoteIdentifier(std::string(role) + "_uuid");
    }
    const std::string read = "SELECT " + (uuid >= 0 ? cls.quoted[static_cast<size_t>(uuid)] : std::string("NULL")) +
                             columns + " FROM " + cls.table + " WHERE rowid = ?1";
    const std::string erase = "DELETE FROM " + cls.table + " WHERE rowid = ?1";
    for (auto &[rowid, d] : found) {
        d.cls = class_def;
        d.kind = &kind;
        d.rowid = rowid;
        {
            Statement s = db.Prepare(read, &rc);
            if (!s) return rc;
            s.BindInt(1, rowid);
            const StepResult r = s.Step();
            if (r == StepResult::Error) return db.Fail(s.NativeCode());
            if (r == StepResult::Row) {
                ReadUuid(s, 0, d.uuid);
                for (size_t role = 0; role < 2; ++role) {
                    const int column = 1 + 2 * static_cast<int>(role);
                    d.ends[role].class_name = s.Text(column);
                    d.ends[role].has_uuid = ReadUuid(s, column + 1, d.ends[role].uuid);
                }
            }
        }
        if (remove && kind.removable) {
            Statement s = db.Prepare(erase, &rc);
            if (!s) return rc;
            s.BindInt(1, rowid);
            if (s.Step() == StepResult::Error) return db.Fail(s.NativeCode());
        }
        out->push_back(std::move(d));
    }
    return ZELRV_RC_OK;
}

// Finds (and with `remove` deletes) every dangling association.
int32_t FindDangling(ZELRV_Repository *repository, bool remove, std::vector<Dangling> *out) {
    Database &db = *repository->db;
    int32_t rc = repository->catalogue.Refresh(db);
    if (rc != ZELRV_RC_OK) return rc;
    for (const AssociationKind &kind : kAssociations) {
        for (const std::shared_ptr<const ClassDef> &cls : repository->catalogue.Subtree(kind.root_class)) {
            rc = CheckClass(repository, cls, kind, remove, out);
            if (rc != ZELRV_RC_OK) return rc;
        }
    }
    return ZELRV_RC_OK;
}

}  // namespace

int32_t Repository_Check(ZELRV_Repository *repository, int32_t flags, ZELRV_CheckCallback callback, void *context,
                         int32_t *found) {
    if (found != nullptr) *found = 0;
    if (!Valid(repository)) return ZELRV_RC_INVALID_REPOSITORY;
    if ((flags & ~ZELRV_CHECK_REMOVE_DANGLING) != 0) return ZELRV_RC_INVALID_VALUE;
    Database &db = *repository->db;

    std::vector<std::string> problems;
    int32_t rc = db.CheckIntegrity(&problems);
    // A damaged file is only reported, never written to.
    const bool remove = (flags & ZELRV_CHECK_REMOVE_DANGLING) != 0 && problems.empty();
    std::vector<Dangling> dangling;
    if (rc == ZELRV_RC_OK && remove) {
        // One write transaction: exactly the associations found are removed.
        rc = db.Begin();
        if (rc == ZELRV_RC_OK) rc = FindDangling(repository, true, &dangling);
        if (rc == ZELRV_RC_OK) {
            rc = db.Commit();
        } else {
            db.Rollback();
        }
    } else if (rc == ZELRV_RC_OK) {
        rc = FindDangling(repository, false, &dangling);
    }
    if (rc != ZELRV_RC_OK) dangling.clear();

    for (const std::string &problem : problems) {
        ZELRV_CheckFinding finding{};
        finding.kind = ZELRV_CHECK_DATABASE;
        finding.text = problem.c_str();
        finding.class_name = "";
        for (ZELRV_CheckEnd &end : finding.ends) end.role = end.class_name = "";
        if (callback != nullptr) callback(&finding, context);
    }
    for (const Dangling &d : dangling) {
        ZELRV_CheckFinding finding{};
        finding.kind = d.kind->finding;
        finding.text = "";
        finding.class_name = d.cls->name.c_str();
        std::memcpy(finding.uuid, d.uuid, sizeof finding.uuid);
        for (size_t role = 0; role < 2; ++role) {
            ZELRV_CheckEnd &end = finding.ends[role];
            end.role = d.kind->roles[role];
            end.class_name = d.ends[role].class_name.c_str();
            std::memcpy(end.uuid, d.ends[role].uuid, sizeof end.uuid);
            end.has_uuid = d.ends[role].has_uuid ? 1 : 0;
            end.missing = d.ends[role].missing ? 1 : 0;
        }
        finding.removed = remove && d.kind->removable ? 1 : 0;
        if (callback != nullptr) callback(&finding, context);
    }
    if (found != nullptr) *found = static_cast<int32_t>(problems.size() + dangling.size());
    return rc;
}

}  // namespace moxrv
