// catalogue.h - the class catalogue of a repository: its tables, the system
// classes made with a new repository, and the per-connection cache of class
// structures that the object calls work from.
//
// Tables of a repository (see docs/store.md):
//   repository_info(key, value)            format, version, catalogue generation
//   class(id, name, super_id, flags)        one row per class; indexes on the
//                                           name (ignoring case) and on
//                                           (super_id, name)
//   class_property(class_id, seq, name, type, length, value)
//   instance_property(class_id, seq, name, type, length, default_value, required)
//   "obj_<Class>"(one typed column per ILP)  the objects of one class
// A class holds the whole list of its CLPs and ILPs (inherited ones copied
// at creation), so a class's definitions are read from its own rows.
#ifndef MOXRVAPI_CATALOGUE_H
#define MOXRVAPI_CATALOGUE_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database.h"
#include "values.h"

namespace moxrv {

// Class flags.
constexpr uint32_t kClassSystem = 1;  // made with the repository
constexpr uint32_t kClassFinal = 2;   // may not be derived from

// The format marker and version of the repository files this library makes.
constexpr const char *kRepositoryFormat = "moxrvapi repository";
constexpr int64_t kRepositoryVersion = 1;

// Names of the system catalogue.
constexpr const char *kRootClass = "ManagedObject";
constexpr const char *kInclusionClass = "Inclusion";
constexpr const char *kLinkClass = "Link";
constexpr const char *kStatusClass = "StatusName";
constexpr const char *kSuperClassClp = "super_class_name";

// The most instance-level properties a class may hold, inherited ones
// included: each is a column of the class's object table, and the limit
// stays below what every supported database allows in one table (SQLite
// 2,000 columns, PostgreSQL 1,600), so that a repository can move between
// them.  Creating a larger class fails at once with 41.
constexpr std::size_t kMaxInstanceProperties = 1500;

// The reason kept when a class would exceed kMaxInstanceProperties.
inline std::string TooManyIlpsText(std::size_t count) {
    return "a class holds at most " + std::to_string(kMaxInstanceProperties) +
           " instance-level properties, inherited ones included; this one would hold " + std::to_string(count);
}

struct PropertyDef {
    std::string name;
    int32_t type = 0;
    int32_t length = 0;
    bool required = false;
    Value default_value;
};

struct ClpDef {
    std::string name;
    int32_t type = 0;
    int32_t length = 0;
    Value value;
};

// A number no earlier class definition of this process had.
uint64_t NextClassSerial();

struct ClassDef {
    uint64_t serial = NextClassSerial();  // names statements built for this definition
    int64_t id = 0;
    std::string name;
    int64_t super_id = 0;
    uint32_t flags = 0;
    std::string table;  // quoted table name
    std::vector<PropertyDef> props;
    std::vector<std::string> quoted;  // quoted column name of each property
    int class_name_col = -1, date_ins_col = -1, date_modify_col = -1;
    std::string select_all;  // SELECT <every column> FROM <table>
    std::string insert;      // INSERT INTO <table>(<every column>) VALUES(?1, ...)

    // Index of the property `name` (exact), or -1.
    int Find(std::string_view name) const;
};

// A class about to be written by WriteClass.
struct NewClass {
    std::string name;
    int64_t super_id = 0;
    uint32_t flags = 0;
    std::vector<ClpDef> clps;
    std::vector<PropertyDef> ilps;
};

// Per-connection cache of class structures.  The structure of a class
// (its properties, types, lengths, required flags) never changes once made;
// defaults change, and every catalogue change raises the generation counter
// kept in repository_info, so a cached default is checked against it.
class Catalogue {
public:
    // Finds the class `name` (exact), reloading the cache once when it is
    // not known (another connection may have made it).  Returns 0, 10 or a
    // database code.
    // The definition stays valid while a holder keeps the shared pointer,
    // also across reloads.
    int32_t Find(Database &db, std::string_view name, std::shared_ptr<const ClassDef> *out);
    // Reloads when the generation in the database differs from the cache's.
    int32_t Refresh(Database &db);
    int32_t Reload(Database &db);
    // The cached class `root` (exact) and every class below it, in name
    // order; empty when `root` is not cached.  Call Refresh first.
    std::vector<std::shared_ptr<const ClassDef>> Subtree(std::string_view root) const;
    // Checks that the object table of every cached class has the columns
    // the catalogue gives it, in order and with their types.  Returns 0, 7
    // with the first difference kept as the connection's last error, or a
    // database code.
    int32_t CheckTables(Database &db) const;

private:
    std::map<std::string, std::shared_ptr<const ClassDef>, std::less<>> classes_;
    int64_t generation_ = -1;
};

// The CLP / ILP definitions of a class, in their stable order, as stored
// (appended to `out`).  Returns 0 or a database code.
int32_t LoadClps(Database &db, int64_t class_id, std::vector<ClpDef> &out);
int32_t LoadIlps(Database &db, int64_t class_id, std::vector<PropertyDef> &out);

// Reads / raises the catalogue generation.
int32_t ReadGeneration(Database &db, int64_t *generation);
int32_t BumpGeneration(Database &db);

// Writes a class: its row, CLP and ILP rows, object table and indexes.
// Must run inside a transaction.  Stores the new id in *id.
int32_t WriteClass(Database &db, const NewClass &c, int64_t *id);

// Adds the catalogue indexes that repositories made by earlier builds of
// this version lack, when the connection can write (otherwise, or when the
// repository is busy, it is used as it is: they only speed up lookups).
// Returns 0, or a database code when the catalogue cannot be read.
int32_t AddMissingIndexes(Database &db);

// Makes the repository `name` (a file, or a schema on a server) with its
// system catalogue; nothing is left behind on failure.
int32_t CreateRepository(const char *name);

// The reason of the calling thread's last failed create or connect
// (ZELRV_Repository_GetOpenError); set by CreateRepository and the connect.
void SetOpenError(std::string_view reason);

// Checks that `db` is a repository of this library: 0, 7 not ours, 56
// unknown version, 29 busy.
int32_t CheckRepository(Database &db);

}  // namespace moxrv

#endif  // MOXRVAPI_CATALOGUE_H
