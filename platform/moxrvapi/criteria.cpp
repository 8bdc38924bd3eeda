// criteria.cpp - object criteria: building them and turning them into SQL.
#include "criteria.h"

#include "store.h"

namespace moxrv {

int32_t ObjectCriteria_Allocate(ZELRV_ObjectCriteria **criteria, int32_t entries) {
    if (criteria == nullptr) return ZELRV_RC_INVALID_POINTER;
    *criteria = nullptr;
    if (entries < 0) return ZELRV_RC_INVALID_VALUE;
    auto c = std::make_unique<ZELRV_ObjectCriteria>();
    c->capacity = static_cast<size_t>(entries);
    c->entries.reserve(c->capacity);
    *criteria = c.release();
    return ZELRV_RC_OK;
}

int32_t ObjectCriteria_Add(ZELRV_ObjectCriteria *criteria, const char *name, int32_t type, int32_t length,
                           const void *value, int32_t no_value, int32_t op) {
    if (!Valid(criteria) || name == nullptr) return ZELRV_RC_INVALID_POINTER;
    if (op != 1) return ZELRV_RC_INVALID_OPERATOR;
    int32_t rc = CheckPropertyName(name);
    if (rc != ZELRV_RC_OK) return rc;
    if (!ValidType(type)) return ZELRV_RC_DATATYPE_INVALID;
    if (criteria->entries.size() >= criteria->capacity) return ZELRV_RC_BUFFER_TOO_SMALL;
    Entry e;
    e.name = name;
    e.type = type;
    if (no_value == 0) {
        rc = ReadCallerValue(type, length, value, e.value.bytes);
        if (rc != ZELRV_RC_OK) return rc;
        e.value.has = true;
    }
    criteria->entries.push_back(std::move(e));
    return ZELRV_RC_OK;
}

int32_t ObjectCriteria_Free(ZELRV_ObjectCriteria **criteria) {
    if (criteria == nullptr || *criteria == nullptr) return ZELRV_RC_OK;
    if (!Valid(*criteria)) return ZELRV_RC_INVALID_POINTER;
    delete *criteria;
    *criteria = nullptr;
    return ZELRV_RC_OK;
}

int32_t AppendWhere(const ClassDef &c, const ZELRV_ObjectCriteria *criteria, std::string &sql,
                    std::vector<Binding> &binds) {
    if (criteria == nullptr || criteria->entries.empty()) return ZELRV_RC_OK;
    bool first = true;
    for (const Entry &e : criteria->entries) {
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
