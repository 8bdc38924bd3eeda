// catalogue.cpp - catalogue tables, system classes and the class cache.
#include "catalogue.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <set>

namespace moxrv {

namespace {

// The index that repositories made by earlier builds of this version lack:
// created on connect when the repository can be written (see
// AddMissingIndexes).  class_subclasses answers "the subclasses of X in
// name order" from the index alone; the older class_super (super_id only)
// is dropped with it.
const char *const kMissingIndex = "class_subclasses";
// Both statements run in the single Exec of AddMissingIndexes. IF NOT EXISTS and IF EXISTS let it
// run whichever of the two indexes is already present.
const char *const kMissingIndexDdl =
    "CREATE INDEX IF NOT EXISTS class_subclasses ON class(super_id, name); DROP INDEX IF EXISTS class_super";

// The CLP rows of one class (LoadClps).
const char *const kClpRows = "SELECT name, type, length, value FROM class_property WHERE class_id = ?1 ORDER BY seq";

// The one column of the object table of a class without ILPs (a table
// needs a column).
constexpr std::string_view kNoIlpColumn = "_none";
// CheckTables expects this same column and type for a class without ILPs, so WriteClass and
// CheckTables share these constants.
constexpr ColumnKind kNoIlpColumnKind = ColumnKind::Integer;

// Properties whose lookups are index-backed wherever a class has them.
const char *const kIndexedProperties[] = {"name", "uuid", "parent_uuid", "child_uuid", "source_uuid", "dest_uuid"};

Value IntValue(int32_t i) {
    Value v;
    v.has = true;
    // The value is the four raw bytes of the int32 in host byte order, matching the length 4 that
    // the LONG and FLAG ILPs below declare.
    v.bytes.assign(reinterpret_cast<const char *>(&i), sizeof i);
    return v;
}

Value TextValue(std::string_view t) {
    Value v;
    v.has = true;
    // Text values hold just the characters, with no terminator.
    v.bytes.assign(t);
    return v;
}

PropertyDef Ilp(const char *name, int32_t type, int32_t length, bool required = false, Value def = {}) {
    PropertyDef p;
    p.name = name;
    p.type = type;
    p.length = length;
    p.required = required;
    p.default_value = std::move(def);
    return p;
}

// Every system class gets the same two CLPs: super_class_name set to an empty string, matching the
// super_id 0 each system class is written with, and a description.
std::vector<ClpDef> SystemClps(const char *description) {
    return {ClpDef{kSuperClassClp, ZELRV_TYPE_STRING, ZELRV_CLASS_NAME_MAX, TextValue("")},
            ClpDef{"description", ZELRV_TYPE_STRING, 255, TextValue(description)}};
}

// The columns name, type, length, value (0..3) of a class_property or
// instance_property row; `value` is the member that receives the value.
template <class Def>
Def ReadPropertyRow(const Statement &s, Value Def::*value) {
    Def d;
    d.name = s.Text(0);
    d.type = static_cast<int32_t>(s.Int(1));
    d.length = static_cast<int32_t>(s.Int(2));
    // The value column is decoded with the property's own type, so the type (column 1) must be
    // read first.
    d.*value = ReadValue(s, 3, d.type);
    return d;
}

ClpDef ReadClpRow(const Statement &s) { return ReadPropertyRow(s, &ClpDef::value); }

// An instance_property row: the four columns above, then required (4).
PropertyDef ReadIlpRow(const Statement &s) {
    PropertyDef d = ReadPropertyRow(s, &PropertyDef::default_value);
    // Only the ILP queries select column 4; any nonzero value counts as required.
    d.required = s.Int(4) != 0;
    return d;
}

// The statement of LoadClps / LoadIlps: one class's rows in seq order.
template <class Def>
int32_t LoadRows(Database &db, const char *sql, int64_t class_id, std::vector<Def> &out,
                 Def (*read)(const Statement &)) {
    int32_t rc = ZELRV_RC_OK;
    Statement s = db.Prepare(sql, &rc);
    if (!s) return rc;
    s.BindInt(1, class_id);
    // Rows are appended after whatever out already holds.
    return db.EachRow(s, [&] { out.push_back(read(s)); });
}

// Binds the columns of an instance_property row beyond those it shares
// with class_property rows.
void BindExtraColumns(Statement &, const ClpDef &) {}
// Parameter 7 exists only in the instance_property insert. The ClpDef overload binds nothing, so
// the CLP statement needs only six parameters.
void BindExtraColumns(Statement &s, const PropertyDef &p) { s.BindInt(7, p.required ? 1 : 0); }

// Inserts the rows of `defs` with `sql`: ?1 class id, ?2 seq, ?3 name, ?4
// type, ?5 length, ?6 value (`value` names the member), ILPs ?7 required.
template <class Def>
int32_t InsertPropertyRows(Database &db, const char *sql, int64_t id, const std::vector<Def> &defs, Value Def::*value) {
    int32_t rc = ZELRV_RC_OK;
    for (size_t i = 0; i < defs.size(); ++i) {
        const Def &p = defs[i];
        // A statement is prepared for each row. seq is the row's position in defs, so the ORDER BY
        // seq of LoadRows and Reload gives the definitions back in their original order.
        Statement s = db.Prepare(sql, &rc);
        if (!s) return rc;
        s.BindInt(1, id);
        s.BindInt(2, static_cast<int64_t>(i));
        s.BindText(3, p.name.data(), static_cast<int>(p.name.size()));
        s.BindInt(4, p.type);
        s.BindInt(5, p.length);
        BindValue(s, 6, p.type, p.*value);
        BindExtraColumns(s, p);
        // The first failing insert stops the loop; the rows already inserted are left to the
        // caller's transaction.
        if (s.Step() == StepResult::Error) return db.Fail(s.NativeCode());
    }
    return ZELRV_RC_OK;
}

// The names of the status/severity numbers 0 to 9.
const char *const kStatusNames[] = {"Unknown", "Normal",   "Informational", "Warning", "Minor",
                                    "Major",   "Critical", "Fatal",         "Down",    "Unmanaged"};

int32_t WriteSystemCatalogue(Database &db) {
    int32_t rc = ZELRV_RC_OK;
    {
        Statement s = db.Prepare(
            "INSERT INTO repository_info(key, value) VALUES('format', ?1), ('version', ?2),"
            " ('generation', 1)",
            &rc);
        if (!s) return rc;
        // A length of -1 binds the whole NUL-terminated string.
        s.BindText(1, kRepositoryFormat, -1);
        // CheckRepository compares format and version. The generation starts at 1 while a new
        // Catalogue holds -1, so its first Refresh always reloads.
        s.BindInt(2, kRepositoryVersion);
        if (s.Step() == StepResult::Error) return db.Fail(s.NativeCode());
    }
    // Short aliases for the property types used in the class lists below.
    const int32_t S = ZELRV_TYPE_STRING, L = ZELRV_TYPE_LONG, U = ZELRV_TYPE_UUID, F = ZELRV_TYPE_FLAG;
    NewClass root{kRootClass,
                  0,
                  kClassSystem,
                  SystemClps("Root class of the managed objects"),
                  {Ilp("uuid", U, 16, true), Ilp("name", S, 255, true), Ilp("label", S, 255),
                   Ilp("class_name", S, ZELRV_CLASS_NAME_MAX), Ilp("status_no", L, 4, false, IntValue(0)),
                   Ilp("severity", L, 4, false, IntValue(0)), Ilp("propagate_status", F, 4, false, IntValue(1)),
                   Ilp("alarmset_name", S, 64), Ilp("acknowledge", F, 4, false, IntValue(0)), Ilp("DSM_Server", S, 64),
                   Ilp("date_ins", S, 32), Ilp("date_modify", S, 32)}};
    NewClass inclusion{kInclusionClass,
                       0,
                       kClassSystem,
                       SystemClps("An object (the child) lies inside another (the parent)"),
                       {Ilp("uuid", U, 16, true), Ilp("parent_class", S, ZELRV_CLASS_NAME_MAX),
                        Ilp("parent_uuid", U, 16, true), Ilp("child_class", S, ZELRV_CLASS_NAME_MAX),
                        Ilp("child_uuid", U, 16, true), Ilp("child_sequence_no", L, 4, false, IntValue(0))}};
    NewClass link{kLinkClass,
                  0,
                  kClassSystem,
                  SystemClps("An association from a source object to a destination"),
                  {Ilp("uuid", U, 16, true), Ilp("source_class", S, ZELRV_CLASS_NAME_MAX),
                   Ilp("source_uuid", U, 16, true), Ilp("dest_class", S, ZELRV_CLASS_NAME_MAX),
                   Ilp("dest_uuid", U, 16, true), Ilp("source_seq", L, 4, false, IntValue(0)),
                   Ilp("dest_seq", L, 4, false, IntValue(0)), Ilp("islink", F, 4, false, IntValue(1)),
                   Ilp("source_port", S, 64), Ilp("dest_port", S, 64)}};
    // StatusName alone is also marked final, so no class may derive from it.
    NewClass status{kStatusClass,
                    0,
                    kClassSystem | kClassFinal,
                    SystemClps("Display names of the status and severity numbers"),
                    {Ilp("number", L, 4, true), Ilp("name", S, ZELRV_STATUS_NAME_SIZE - 1, true)}};
    int64_t id = 0;
    // The four classes are written in this order, each with super_id 0. The first failure returns
    // its code, leaving the rollback to CreateRepository.
    for (const NewClass *c : {&root, &inclusion, &link, &status}) {
        rc = WriteClass(db, *c, &id);
        if (rc != ZELRV_RC_OK) return rc;
    }
    for (int i = 0; i < 10; ++i) {
        // The table name is the one WriteClass made for StatusName: "obj_" plus the class name,
        // quoted. One row is written per kStatusNames entry, numbers 0 to 9.
        Statement s = db.Prepare("INSERT INTO \"obj_StatusName\"(\"number\", \"name\") VALUES(?1, ?2)", &rc);
        if (!s) return rc;
        s.BindInt(1, i);
        s.BindText(2, kStatusNames[i], -1);
        if (s.Step() == StepResult::Error) return db.Fail(s.NativeCode());
    }
    return ZELRV_RC_OK;
}

}  // namespace

int ClassDef::Find(std::string_view n) const {
    // A linear search by exact, case-sensitive name; the first match wins.
    for (size_t i = 0; i < props.size(); ++i)
        if (props[i].name == n) return static_cast<int>(i);
    return -1;
}

int32_t LoadClps(Database &db, int64_t class_id, std::vector<ClpDef> &out) {
    return LoadRows(db, kClpRows, class_id, out, ReadClpRow);
}

int32_t LoadIlps(Database &db, int64_t class_id, std::vector<PropertyDef> &out) {
    return LoadRows(db,
                    "SELECT name, type, length, default_value, required FROM instance_property"
                    " WHERE class_id = ?1 ORDER BY seq",
                    class_id, out, ReadIlpRow);
}

int32_t ReadGeneration(Database &db, int64_t *generation) {
    int32_t rc = ZELRV_RC_OK;
    Statement s = db.Prepare("SELECT value FROM repository_info WHERE key = 'generation'", &rc);
    if (!s) return rc;
    StepResult r = s.Step();
    if (r == StepResult::Error) return db.Fail(s.NativeCode());
    *generation = r == StepResult::Row ? s.Int(0) : 0;
    return ZELRV_RC_OK;
}

int32_t BumpGeneration(Database &db) {
    int32_t rc = ZELRV_RC_OK;
    // The statement text comes from the Database object, not from this file.
    Statement s = db.Prepare(db.BumpGenerationSql(), &rc);
    if (!s) return rc;
    if (s.Step() == StepResult::Error) return db.Fail(s.NativeCode());
    return ZELRV_RC_OK;
}

int32_t WriteClass(Database &db, const NewClass &c, int64_t *id) {
    int32_t rc = ZELRV_RC_OK;
    {
        // RETURNING yields the new id as the first result row, so a missing row is a failure. The
        // second Step finishes the statement.
        Statement s = db.Prepare("INSERT INTO class(name, super_id, flags) VALUES(?1, ?2, ?3) RETURNING id", &rc);
        if (!s) return rc;
        s.BindText(1, c.name.data(), static_cast<int>(c.name.size()));
        // A super_id of 0 is stored as NULL, and Reload maps NULL back to 0.
        if (c.super_id != 0)
            s.BindInt(2, c.super_id);
        else
            s.BindNull(2);
        s.BindInt(3, c.flags);
        if (s.Step() != StepResult::Row) return db.Fail(s.NativeCode());
        *id = s.Int(0);
        if (s.Step() == StepResult::Error) return db.Fail(s.NativeCode());
    }
    // CLP rows are written first; the ILP rows are written only when they succeeded.
    rc = InsertPropertyRows(db,
                            "INSERT INTO class_property(class_id, seq, name, type, length, value)"
                            " VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
                            *id, c.clps, &ClpDef::value);
    if (rc == ZELRV_RC_OK)
        rc = InsertPropertyRows(db,
                                "INSERT INTO instance_property(class_id, seq, name, type, length, default_value,"
                                " required) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                                *id, c.ilps, &PropertyDef::default_value);
    if (rc != ZELRV_RC_OK) return rc;
    // The table name is "obj_" plus the class name, quoted, the same name Reload derives for
    // ClassDef::table.
    std::string table = QuoteIdentifier("obj_" + c.name);
    std::string columns;
    // Columns follow the ILP order, which is also their seq order, so CheckTables can compare
    // column i with property i.
    for (size_t i = 0; i < c.ilps.size(); ++i)
        columns += (i > 0 ? ", " : "") + QuoteIdentifier(c.ilps[i].name) + " " + ColumnType(db, c.ilps[i].type);
    // A class with no ILPs gets the single column "_none" of the database's integer type.
    if (c.ilps.empty()) columns += QuoteIdentifier(kNoIlpColumn) + " " + db.ColumnTypeName(kNoIlpColumnKind);
    rc = db.Exec(db.ObjectTableDdl(table, columns).c_str());
    if (rc != ZELRV_RC_OK) return rc;
    // Each ILP whose name is in kIndexedProperties gets its own index named
    // obj_<Class>__<property>. For Link this gives indexes on uuid, source_uuid and dest_uuid.
    for (const char *indexed : kIndexedProperties) {
        for (const PropertyDef &p : c.ilps) {
            if (p.name != indexed) continue;
            std::string sql = "CREATE INDEX " + QuoteIdentifier("obj_" + c.name + "__" + p.name) + " ON " + table +
                              "(" + QuoteIdentifier(p.name) + ")";
            rc = db.Exec(sql.c_str());
            if (rc != ZELRV_RC_OK) return rc;
        }
    }
    return ZELRV_RC_OK;
}

int32_t CheckRepository(Database &db) {
    int32_t rc = ZELRV_RC_OK;
    Statement s = db.Prepare("SELECT key, value FROM repository_info WHERE key IN ('format', 'version')", &rc);
    // Prepare fails when repository_info cannot be queried.
    if (!s) {
        // No such table (not ours), not a database, or corrupt.
        if (rc == ZELRV_RC_DATABASE || rc == ZELRV_RC_NO_MEMORY) return rc;
        return ZELRV_RC_INVALID_REPOSITORY;
    }
    bool format_ok = false;
    int64_t version = -1;
    for (;;) {
        StepResult r = s.Step();
        if (r == StepResult::Done) break;
        if (r == StepResult::Error) {
            int32_t code = db.Fail(s.NativeCode());
            // Only database and memory errors keep their own code; any other failure means the
            // file is not taken as a repository.
            return code == ZELRV_RC_DATABASE || code == ZELRV_RC_NO_MEMORY ? code : ZELRV_RC_INVALID_REPOSITORY;
        }
        std::string key = s.Text(0);
        // The format text must match exactly. If a key appears twice, the last row wins.
        if (key == "format") format_ok = std::string(s.Text(1)) == kRepositoryFormat;
        // version stays -1 when its row is absent; that differs from kRepositoryVersion and is
        // reported as unknown version -1.
        if (key == "version") version = s.Int(1);
    }
    if (!format_ok) {
        db.SetError("the file is not a repository of this library", 0);
        return ZELRV_RC_INVALID_REPOSITORY;
    }
    if (version != kRepositoryVersion) {
        db.SetError("unknown repository version " + std::to_string(version), 0);
        return ZELRV_RC_VERSION;
    }
    return ZELRV_RC_OK;
}

int32_t AddMissingIndexes(Database &db) {
    bool exists = false;
    // An error while checking for the index is returned. Only a failure to create it is swallowed
    // below.
    int32_t rc = db.HasIndex(kMissingIndex, &exists);
    if (rc != ZELRV_RC_OK) return rc;
    if (exists || db.ReadOnly()) return ZELRV_RC_OK;
    // Only a speed-up: a repository that cannot take it now (busy,
    // read-only folder, ...) is used as it is and tried again at the next
    // connect.
    rc = db.Begin();
    if (rc == ZELRV_RC_OK) {
        rc = db.Exec(kMissingIndexDdl);
        if (rc == ZELRV_RC_OK)
            rc = db.Commit();
        else
            db.Rollback();
    }
    // The error text is cleared so a failed attempt does not show as the connection's last error;
    // 0 is returned either way.
    if (rc != ZELRV_RC_OK) db.SetError("", 0);
    return ZELRV_RC_OK;
}

int32_t CreateRepository(const char *name) {
    // The reason is cleared first, so one left by an earlier call on this thread does not linger.
    SetOpenError("");
    if (name == nullptr || name[0] == '\0') return ZELRV_RC_INVALID_POINTER;
    std::unique_ptr<Database> db;
    std::string error;
    bool existed = false;
    int32_t rc = Database::Create(name, db, error, &existed);
    if (rc != ZELRV_RC_OK) {
        SetOpenError(error);
        // When the file already existed, any failure other than memory or database is reported as
        // invalid repository.
        if (existed) return rc == ZELRV_RC_NO_MEMORY || rc == ZELRV_RC_DATABASE ? rc : ZELRV_RC_INVALID_REPOSITORY;
        return rc;
    }
    if (existed) {
        rc = CheckRepository(*db);
        // An existing valid repository is reported as ZELRV_RC_CLASS_EXISTS rather than success,
        // and it is left untouched.
        if (rc == ZELRV_RC_OK) return ZELRV_RC_CLASS_EXISTS;
        SetOpenError(db->LastErrorText());
        return rc == ZELRV_RC_DATABASE ? rc : ZELRV_RC_INVALID_REPOSITORY;
    }
    rc = db->Begin();
    if (rc == ZELRV_RC_OK) {
        // The catalogue tables and the system classes are made in one transaction, so both are
        // committed or neither is.
        rc = db->Exec(db->CatalogueDdl());
        if (rc == ZELRV_RC_OK) rc = WriteSystemCatalogue(*db);
        if (rc == ZELRV_RC_OK)
            rc = db->Commit();
        else
            db->Rollback();
    }
    if (rc != ZELRV_RC_OK) {
        SetOpenError(db->LastErrorText());
        // After the rollback, the half-made repository is handed to Discard.
        db->Discard();
        // Every failure except memory is reported as a system error, with the database's text kept
        // as the open error.
        if (rc != ZELRV_RC_NO_MEMORY) rc = ZELRV_RC_SYSTEM_ERROR;
    }
    return rc;
}

// ---- Catalogue cache -------------------------------------------------------------

uint64_t NextClassSerial() {
    static std::atomic<uint64_t> next{0};
    // Relaxed ordering is enough because only uniqueness is needed. The +1 makes the first serial
    // 1, so 0 never occurs.
    return next.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t Catalogue::Reload(Database &db) {
    int64_t generation = 0;
    // The generation is read before the classes. If another connection changes the catalogue in
    // between, the cache records the older generation and the next Refresh reloads again.
    int32_t rc = ReadGeneration(db, &generation);
    if (rc != ZELRV_RC_OK) return rc;
    // Everything is built in locals, so a failure returns with classes_ and generation_ unchanged.
    std::map<int64_t, std::shared_ptr<ClassDef>> by_id;
    {
        Statement s = db.Prepare("SELECT id, name, super_id, flags FROM class", &rc);
        if (!s) return rc;
        rc = db.EachRow(s, [&] {
            auto c = std::make_shared<ClassDef>();
            c->id = s.Int(0);
            c->name = s.Text(1);
            c->super_id = s.IsNull(2) ? 0 : s.Int(2);
            c->flags = static_cast<uint32_t>(s.Int(3));
            c->table = QuoteIdentifier("obj_" + c->name);
            by_id[c->id] = std::move(c);
        });
        if (rc != ZELRV_RC_OK) return rc;
    }
    {
        Statement s = db.Prepare(
            "SELECT name, type, length, default_value, required, class_id"
            " FROM instance_property ORDER BY class_id, seq",
            &rc);
        if (!s) return rc;
        rc = db.EachRow(s, [&] {
            auto it = by_id.find(s.Int(5));
            // Property rows whose class_id has no class row are skipped.
            if (it == by_id.end()) return;
            ClassDef &c = *it->second;
            PropertyDef p = ReadIlpRow(s);
            // Taken before push_back, this index equals the property's position in props. The
            // three special column indexes stay -1 in classes that lack those properties.
            int index = static_cast<int>(c.props.size());
            if (p.name == "class_name") c.class_name_col = index;
            if (p.name == "date_ins") c.date_ins_col = index;
            if (p.name == "date_modify") c.date_modify_col = index;
            c.quoted.push_back(QuoteIdentifier(p.name));
            c.props.push_back(std::move(p));
        });
        if (rc != ZELRV_RC_OK) return rc;
    }
    // Definitions are shared as const, so a pointer already handed out by Find stays valid after
    // classes_ is replaced below.
    std::map<std::string, std::shared_ptr<const ClassDef>, std::less<>> classes;
    for (auto &entry : by_id) {
        ClassDef &c = *entry.second;
        c.select_all = "SELECT ";
        c.insert = "INSERT INTO " + c.table + "(";
        std::string params;
        for (size_t i = 0; i < c.quoted.size(); ++i) {
            c.select_all += (i ? ", " : "") + c.quoted[i];
            c.insert += (i ? ", " : "") + c.quoted[i];
            // Properties a, b and c give "SELECT <a>, <b>, <c> FROM <table>" and the parameters
            // "?1, ?2, ?3", numbered in props order.
            params += (i ? ", ?" : "?") + std::to_string(i + 1);
        }
        c.select_all += " FROM " + c.table;
        c.insert += ") VALUES(" + params + ")";
        classes.emplace(c.name, entry.second);
    }
    // The cache and its generation change together, and only after every query succeeded.
    classes_ = std::move(classes);
    generation_ = generation;
    return ZELRV_RC_OK;
}

int32_t Catalogue::CheckTables(Database &db) const {
    struct Column {
        std::string name, type;
    };
    std::map<std::string, std::vector<Column>, std::less<>> tables;
    int32_t rc = ZELRV_RC_OK;
    {
        Statement s = db.Prepare(db.ObjectColumnsSql(), &rc);
        if (!s) return rc;
        // Columns are grouped by the first result column, in statement order. They are looked up
        // below by class name.
        rc = db.EachRow(s, [&] { tables[s.Text(0)].push_back(Column{s.Text(1), s.Text(2)}); });
        if (rc != ZELRV_RC_OK) return rc;
    }
    {
        // The CLP rows are not read at connect: prepare their statement (it
        // stays cached) so that a damaged table is found here too.
        Statement s = db.Prepare(kClpRows, &rc);
        if (!s) return rc;
    }
    auto fail = [&](const ClassDef &c, const std::string &what) {
        db.SetError("the tables do not match the catalogue: class " + c.name + ": " + what, 0);
        return ZELRV_RC_INVALID_REPOSITORY;
    };
    for (const auto &entry : classes_) {
        const ClassDef &c = *entry.second;
        auto found = tables.find(c.name);
        if (found == tables.end()) return fail(c, "table " + c.table + " is missing");
        const std::vector<Column> &columns = found->second;
        std::vector<Column> expected;
        for (const PropertyDef &p : c.props) expected.push_back(Column{p.name, ColumnType(db, p.type)});
        if (expected.empty())
            expected.push_back(Column{std::string(kNoIlpColumn), db.ColumnTypeName(kNoIlpColumnKind)});
        // The loop runs to the longer list, so both a missing column and an extra one are caught.
        // With two expected and three found, i = 2 reports column 3 as one the catalogue lacks.
        // Names must match exactly; types are compared ignoring case.
        for (size_t i = 0; i < std::max(columns.size(), expected.size()); ++i) {
            const std::string at = "column " + std::to_string(i + 1) + " of " + c.table;
            if (i >= columns.size())
                return fail(c, at + " is missing (the catalogue has " + QuoteIdentifier(expected[i].name) + ")");
            const std::string is = QuoteIdentifier(columns[i].name) + " " + columns[i].type;
            if (i >= expected.size()) return fail(c, at + " is " + is + ", which the catalogue lacks");
            if (columns[i].name != expected[i].name || !SameNameIgnoringCase(columns[i].type, expected[i].type))
                return fail(c, at + " is " + is + " where the catalogue has " + QuoteIdentifier(expected[i].name) +
                                   " " + expected[i].type);
        }
    }
    return ZELRV_RC_OK;
}

std::vector<std::shared_ptr<const ClassDef>> Catalogue::Subtree(std::string_view root) const {
    std::vector<std::shared_ptr<const ClassDef>> out;
    auto found = classes_.find(root);
    if (found == classes_.end()) return out;
    // Classes A, B (super C) and C (super A) are visited in name order. The first pass adds C but
    // not B, since C was not yet in ids. The second pass adds B, and the third adds nothing, which
    // ends the loop.
    std::set<int64_t> ids = {found->second->id};
    // A class's superclass may come after it in name order: repeat until
    // no class joins (the depth of the tree, at most).
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto &entry : classes_)
            if (ids.count(entry.second->super_id) != 0 && ids.insert(entry.second->id).second) grew = true;
    }
    // The result is in the name order of classes_, with the root included.
    for (const auto &entry : classes_)
        if (ids.count(entry.second->id) != 0) out.push_back(entry.second);
    return out;
}

int32_t Catalogue::Refresh(Database &db) {
    int64_t generation = 0;
    int32_t rc = ReadGeneration(db, &generation);
    if (rc != ZELRV_RC_OK) return rc;
    // An unchanged generation keeps the cache; any difference reloads every class.
    return generation == generation_ ? ZELRV_RC_OK : Reload(db);
}

int32_t Catalogue::Find(Database &db, std::string_view name, std::shared_ptr<const ClassDef> *out) {
    auto it = classes_.find(name);
    // Only a miss triggers Refresh. A class found in the cache is returned without checking the
    // generation.
    if (it == classes_.end()) {
        int32_t rc = Refresh(db);
        if (rc != ZELRV_RC_OK) return rc;
        it = classes_.find(name);
        if (it == classes_.end()) return ZELRV_RC_INVALID_CLASS;
    }
    *out = it->second;
    return ZELRV_RC_OK;
}

}  // namespace moxrv
