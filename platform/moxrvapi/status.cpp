// status.cpp - display names of the status and severity numbers.
//
// The names are the objects of the system class "StatusName" ("number",
// "name"), so they can be read and changed like any other objects.
#include <cstring>

#include "catalogue.h"
#include "handles.h"
#include "store.h"

namespace moxrv {

namespace {

// Runs a lookup of one row among the status names: `bind` binds its
// parameter, `read` takes the row.  Returns 0, 16 without a row, or a
// database code.
template <class Bind, class Read>
int32_t LookUp(ZELRV_Repository *repository, const char *sql, Bind bind, Read read) {
    Database &db = *repository->db;
    int32_t rc = ZELRV_RC_OK;
    Statement s = db.Prepare(sql, &rc);
    if (!s) return rc;
    bind(s);
    StepResult r = s.Step();
    if (r == StepResult::Error) return db.Fail(s.NativeCode());
    if (r == StepResult::Done) return ZELRV_RC_NO_MATCH;
    read(s);
    return ZELRV_RC_OK;
}

}  // namespace

int32_t Severity_GetName(ZELRV_Repository *repository, int32_t number, char *name) {
    if (!Valid(repository)) return ZELRV_RC_INVALID_REPOSITORY;
    if (name == nullptr) return ZELRV_RC_INVALID_POINTER;
    name[0] = '\0';
    return LookUp(
        repository, "SELECT \"name\" FROM \"obj_StatusName\" WHERE \"number\" = ?1 AND \"name\" IS NOT NULL LIMIT 1",
        [&](Statement &s) { s.BindInt(1, number); },
        [&](const Statement &s) { CopyOut(name, ZELRV_STATUS_NAME_SIZE, s.Text(0)); });
}

int32_t Status_Map(ZELRV_Repository *repository, const char *name, int32_t *number, int32_t table) {
    if (table != 1) return ZELRV_RC_NOT_IMPLEMENTED;
    if (!Valid(repository)) return ZELRV_RC_INVALID_REPOSITORY;
    if (name == nullptr || number == nullptr) return ZELRV_RC_INVALID_POINTER;
    return LookUp(
        repository,
        "SELECT \"number\" FROM \"obj_StatusName\" WHERE \"name\" = ?1 AND \"number\" IS NOT NULL"
        " ORDER BY \"number\" LIMIT 1",
        [&](Statement &s) { s.BindText(1, name, static_cast<int>(strnlen(name, ZELRV_DATA_MAX + 1))); },
        [&](const Statement &s) { *number = static_cast<int32_t>(s.Int(0)); });
}

}  // namespace moxrv
