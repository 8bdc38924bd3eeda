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
    if (op != 1) return ZELRV_RC_INVALID_OPERATOR;
    return AddEntry(criteria, name, type, length, value, no_value);
}

int32_t ObjectCriteria_Free(ZELRV_ObjectCriteria **criteria) { return FreeHandle(criteria); }

int32_t AppendWhere(const ClassDef &c, const ZELRV_ObjectCriteria *criteria, std::string &sql,
                    std::vector<Binding> &binds) {
    if (criteria == nullptr || criteria->items.empty()) return ZELRV_RC_OK;
    bool first = true;
    for (const Entry &e : criteria->items) {
        int col = c.Find(e.name);
        if (col < 0) return ZELRV_RC_INVALID_PROPERTY;
        const PropertyDef &p = c.props[static_cast<size_t>(col)];
        if (FamilyOf(e.type) != FamilyOf(p.type)) return ZELRV_RC_DATATYPE_MISMATCH;
        sql += first ? " WHERE " : " AND ";
        first = false;
        sql += c.quoted[static_cast<size_t>(col)];
        if (!e.value.has) {
            sql += " IS NULL";
        } else {
            binds.push_back(Binding{p.type, &e.value});
            sql += " = ?";
            sql += std::to_string(binds.size());
        }
    }
    return ZELRV_RC_OK;
}

void BindAll(Statement &s, const std::vector<Binding> &binds) {
    for (size_t i = 0; i < binds.size(); ++i) BindValue(s, static_cast<int>(i + 1), binds[i].type, *binds[i].value);
}

}  // namespace moxrv
