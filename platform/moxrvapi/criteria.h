// criteria.h - object criteria as SQL conditions.
#ifndef MOXRVAPI_CRITERIA_H
#define MOXRVAPI_CRITERIA_H

#include <string>
#include <vector>

#include "catalogue.h"
#include "handles.h"

namespace moxrv {

// A value to bind, in parameter order.
struct Binding {
    int32_t type;
    const Value *value;
};

// One condition of object criteria: the column it tests and whether it
// tests for "no value".
struct Condition {
    int col;
    bool no_value;
};

// Checks `criteria` (null or empty: no conditions) against the class `c`
// and appends their conditions and, for those with a value, the values to
// bind in parameter order.  Returns 0, 40 unknown property, 34 a criterion
// whose type does not fit the property.
int32_t ReadCriteria(const ClassDef &c, const ZELRV_ObjectCriteria *criteria, std::vector<Condition> &conditions,
                     std::vector<Binding> &binds);

// Appends " WHERE <cond> AND ..." for `conditions` (none: nothing), numbering
// parameters from `first_parameter`.
void AppendConditions(const ClassDef &c, const std::vector<Condition> &conditions, size_t first_parameter,
                      std::string &sql);

// Appends " WHERE <cond> AND ..." for `criteria` (null or empty: nothing) on
// the class `c` to `sql`, numbering parameters from binds.size() + 1, and
// appends the values to bind.  Every entry is an equality ("col" = ?) or,
// with no value, "col" IS NULL.  Returns 0, 40 unknown property, 34 a
// criterion whose type does not fit the property.
int32_t AppendWhere(const ClassDef &c, const ZELRV_ObjectCriteria *criteria, std::string &sql,
                    std::vector<Binding> &binds);

// Binds `binds` to `s` from parameter 1.
void BindAll(Statement &s, const std::vector<Binding> &binds);

}  // namespace moxrv

#endif  // MOXRVAPI_CRITERIA_H
