// criteria.cpp - object criteria: building them and turning them into SQL.
#include "criteria.h"

#include "store.h"

namespace moxrv {

int32_t ObjectCriteria_Allocate(ZELRV_ObjectCriteria **criteria, int32_t entries) {
    return AllocateList(criteria, entries);
}

int32_t ObjectCriteria_Add(ZELRV_ObjectCriteria *criteria, const char *name, int32_t type, int32_t length,
                           const void *value, int32_t no_value, int32_t op) {
    if (!Valid(criteria) || name == nullptr) return ZELRV_RC_INVALID_POINTER;
    // Only operator 1 is accepted. Any other value returns INVALID_OPERATOR and adds nothing.
    if (op != 1) return ZELRV_RC_INVALID_OPERATOR;
    return AddEntry(criteria, name, type, length, value, no_value);
}

int32_t ObjectCriteria_Free(ZELRV_ObjectCriteria **criteria) { return FreeHandle(criteria); }

int32_t ReadCriteria(const ClassDef &c, const ZELRV_ObjectCriteria *criteria, std::vector<Condition> &conditions,
                     std::vector<Binding> &binds) {
    if (criteria == nullptr) return ZELRV_RC_OK;
    for (const Entry &e : criteria->items) {
        // An entry naming no property of the class stops the read with INVALID_PROPERTY.
        // Conditions appended before it stay in the vectors.
        int col = c.Find(e.name);
        if (col < 0) return ZELRV_RC_INVALID_PROPERTY;
        const PropertyDef &p = c.props[static_cast<size_t>(col)];
        if (FamilyOf(e.type) != FamilyOf(p.type)) return ZELRV_RC_DATATYPE_MISMATCH;
        // Bindings are appended only for entries with a value, in entry order, so the nth "= ?"
        // condition lines up with the nth new binding. Each binding points into the criteria,
        // which must outlive binds.
        conditions.push_back(Condition{col, !e.value.has});
        if (e.value.has) binds.push_back(Binding{p.type, &e.value});
    }
    return ZELRV_RC_OK;
}

void AppendConditions(const ClassDef &c, const std::vector<Condition> &conditions, size_t first_parameter,
                      std::string &sql) {
    size_t parameter = first_parameter;
    for (size_t i = 0; i < conditions.size(); ++i) {
        sql += i == 0 ? " WHERE " : " AND ";
        sql += c.quoted[static_cast<size_t>(conditions[i].col)];
        if (conditions[i].no_value) {
            sql += " IS NULL";
        } else {
            sql += " = ?";
            sql += std::to_string(parameter++);
        }
    }
}

int32_t AppendWhere(const ClassDef &c, const ZELRV_ObjectCriteria *criteria, std::string &sql,
                    std::vector<Binding> &binds) {
    std::vector<Condition> conditions;
    // The first parameter number is taken before ReadCriteria appends. With two binds already
    // present, the new parameters start at ?3.
    const size_t first = binds.size() + 1;
    int32_t rc = ReadCriteria(c, criteria, conditions, binds);
    if (rc == ZELRV_RC_OK) AppendConditions(c, conditions, first, sql);
    return rc;
}

void BindAll(Statement &s, const std::vector<Binding> &binds) {
    // Parameters are numbered from 1 across the whole vector, matching the numbering AppendWhere
    // continues from binds.size() + 1.
    for (size_t i = 0; i < binds.size(); ++i) BindValue(s, static_cast<int>(i + 1), binds[i].type, *binds[i].value);
}

}  // namespace moxrv
