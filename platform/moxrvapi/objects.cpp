// objects.cpp - property lists, object create/update/delete, object lists.
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include "criteria.h"
#include "handles.h"
#include "store.h"

namespace moxrv {

namespace {

// Checks the repository and finds the class.
int32_t FindClass(ZELRV_Repository *repository, const char *class_name, std::shared_ptr<const ClassDef> *c) {
    if (!Valid(repository)) return ZELRV_RC_INVALID_REPOSITORY;
    if (class_name == nullptr || class_name[0] == '\0') return ZELRV_RC_MISSING_CLASSNAME;
    return repository->catalogue.Find(*repository->db, class_name, c);
}

// Properties the store keeps itself: entries for them are accepted and
// ignored (the dates not while the connection keeps given dates).
bool Maintained(const ClassDef &c, int col, bool keep_given_dates) {
    if (keep_given_dates) return col == c.class_name_col;
    return col == c.class_name_col || col == c.date_ins_col || col == c.date_modify_col;
}

// Checks the entries of a property list against the class.  Returns 0, 40,
// 34, 41, 67; with `for_update`, 35 when a required property is cleared.
int32_t CheckEntries(const ClassDef &c, const ZELRV_PropertyList &list, bool for_update, bool keep_given_dates) {
    for (const Entry &e : list.items) {
        int col = c.Find(e.name);
        if (col < 0) return ZELRV_RC_INVALID_PROPERTY;
        const PropertyDef &p = c.props[static_cast<size_t>(col)];
        if (FamilyOf(e.type) != FamilyOf(p.type)) return ZELRV_RC_DATATYPE_MISMATCH;
        if (Maintained(c, col, keep_given_dates)) continue;
        int32_t rc = CheckValue(e.type, e.value, p.type, p.length);
        if (rc != ZELRV_RC_OK) return rc;
        if (for_update && !e.value.has && p.required) return ZELRV_RC_REQUIRED_MISSING;
    }
    return ZELRV_RC_OK;
}

Value TextValue(const std::string &s) {
    Value v;
    v.has = true;
    v.bytes = s;
    return v;
}

// Runs a statement that changes rows (autocommit: one transaction).
int32_t RunChange(Database &db, const std::string &sql, const std::vector<Binding> &binds, int32_t *count) {
    int32_t rc = ZELRV_RC_OK;
    Statement s = db.Prepare(sql, &rc);
    if (!s) return rc;
    BindAll(s, binds);
    if (s.Step() == StepResult::Error) return db.Fail(s.NativeCode());
    if (count != nullptr) *count = db.Changes();
    return ZELRV_RC_OK;
}

// Appends the value of column `col` of the current row to the list.
void AppendCell(ZELRV_ObjectList &list, const Statement &s, int col, int32_t type) {
    Cell cell;
    if (!s.IsNull(col)) {
        ColumnScratch scratch;
        std::string_view raw = ColumnRaw(s, col, type, scratch);
        cell.has = true;
        cell.offset = list.bytes.Append(raw);
        cell.length = static_cast<uint16_t>(raw.size());
    }
    list.cells.push_back(cell);
}

// Delivers the value of (row, selected column col); row -1 (an empty list)
// gives an empty value.
int32_t Deliver(ZELRV_ObjectList &list, int32_t row, int32_t col, char *name, int32_t *type, int32_t *length,
                const ZELData **value, unsigned char *has_value) {
    const PropertyDef &p = list.def->props[static_cast<size_t>(list.columns[static_cast<size_t>(col)])];
    if (name != nullptr) CopyOut(name, ZELRV_NAME_BUFFER_SIZE, p.name);
    if (type != nullptr) *type = p.type;
    Cell cell;
    if (row >= 0) cell = list.cells[static_cast<size_t>(row) * list.columns.size() + static_cast<size_t>(col)];
    if (length != nullptr) *length = cell.has ? cell.length : 0;
    if (has_value != nullptr) *has_value = cell.has ? 1 : 0;
    if (value != nullptr) {
        const size_t rows = std::max<size_t>(static_cast<size_t>(list.rows), 1);
        const size_t place = static_cast<size_t>(col) * rows + static_cast<size_t>(std::max(row, 0));
        ZELData *data = list.delivered.At(place, rows * list.columns.size());
        // The whole place is written each time (a place may hold what an
        // earlier list left there): the value, zeros after it, its type and
        // length.  Writing a place again writes the same bytes.
        const size_t length = cell.has ? cell.length : 0;
        if (length > 0) std::memcpy(data->data, list.bytes.At(cell.offset), length);
        std::memset(data->data + length, 0, sizeof data->data - length);
        data->type = p.type;
        data->length = static_cast<int32_t>(length);
        *value = data;
    }
    return ZELRV_RC_OK;
}

// Selects the columns named in `names` (null, "" or "*": all) in class
// order.  Returns 0 or 40.
int32_t SelectColumns(const ClassDef &c, const char *names, std::vector<int> &cols) {
    cols.reserve(c.props.size());
    if (names == nullptr || names[0] == '\0' || std::strcmp(names, "*") == 0) {
        for (size_t i = 0; i < c.props.size(); ++i) cols.push_back(static_cast<int>(i));
        return ZELRV_RC_OK;
    }
    std::vector<bool> chosen(c.props.size(), false);
    for (std::string_view item : SplitNameList(names)) {
        int col = c.Find(item);
        if (col < 0) return ZELRV_RC_INVALID_PROPERTY;
        chosen[static_cast<size_t>(col)] = true;
    }
    for (size_t i = 0; i < chosen.size(); ++i)
        if (chosen[i]) cols.push_back(static_cast<int>(i));
    return ZELRV_RC_OK;
}

// The key of the statement of a select in the connection's cache: the class
// definition, the selected columns and the criteria's columns and tests (a
// handful of bytes, where the SQL text has hundreds).
std::string SelectKey(const ClassDef &c, const std::vector<int> &cols, const std::vector<Condition> &conditions) {
    std::string key = "\x01select ";
    key += std::to_string(c.serial);
    auto put = [&key](int n) {
        key += static_cast<char>(n & 0xff);
        key += static_cast<char>((n >> 8) & 0xff);
    };
    if (cols.size() == c.props.size()) {
        key += '*';
    } else {
        key += ':';
        for (int col : cols) put(col);
    }
    for (const Condition &cond : conditions) {
        key += cond.no_value ? 'N' : '=';
        put(cond.col);
    }
    return key;
}

// A page of a select (ZELRV_ObjectList_SelectPage): at most `limit`
// objects after the one whose rowid is `after`.
struct Page {
    int64_t after;
    int32_t limit;
};

// SELECT <cols> FROM <table> WHERE <conditions> ORDER BY rowid: objects in
// the order they were created, whatever index answers the conditions.  A
// page also selects the rowid (after the columns), starts after the rowid
// of parameter `bound` + 1 and stops at the limit of parameter `bound` + 2
// (`bound`: the number of values the conditions bind).
std::string SelectSql(const ClassDef &c, const std::vector<int> &cols, const std::vector<Condition> &conditions,
                      bool page, size_t bound) {
    std::string sql;
    if (cols.size() == c.props.size() && !page) {
        sql = c.select_all;
    } else {
        sql = "SELECT ";
        for (size_t i = 0; i < cols.size(); ++i) sql += (i ? ", " : "") + c.quoted[static_cast<size_t>(cols[i])];
        if (page) sql += cols.empty() ? "rowid" : ", rowid";
        sql += " FROM " + c.table;
    }
    AppendConditions(c, conditions, 1, sql);
    if (page) sql += (conditions.empty() ? " WHERE rowid > ?" : " AND rowid > ?") + std::to_string(bound + 1);
    sql += " ORDER BY rowid";
    if (page) sql += " LIMIT ?" + std::to_string(bound + 2);
    return sql;
}

// ZELRV_ObjectList_Select, and with `page` ZELRV_ObjectList_SelectPage
// (*last: the rowid of the last object read, unchanged when none).
int32_t SelectObjects(ZELRV_Repository *repository, const char *class_name, ZELRV_ObjectCriteria *criteria,
                      const char *property_names, const Page *page, ZELRV_ObjectList **list, int32_t *object_count,
                      int32_t *property_count, int64_t *last) {
    if (list == nullptr) return ZELRV_RC_INVALID_POINTER;
    *list = nullptr;
    if (object_count != nullptr) *object_count = 0;
    if (property_count != nullptr) *property_count = 0;
    std::shared_ptr<const ClassDef> c;
    int32_t rc = FindClass(repository, class_name, &c);
    if (rc != ZELRV_RC_OK) return rc;
    if (criteria != nullptr && !Valid(criteria)) return ZELRV_RC_INVALID_POINTER;
    std::vector<int> cols;
    rc = SelectColumns(*c, property_names, cols);
    if (rc != ZELRV_RC_OK) return rc;
    std::vector<Condition> conditions;
    std::vector<Binding> binds;
    rc = ReadCriteria(*c, criteria, conditions, binds);
    if (rc != ZELRV_RC_OK) return rc;

    auto l = std::make_unique<ZELRV_ObjectList>();
    l->def = c;
    l->columns = std::move(cols);
    Database &db = *repository->db;
    {
        const size_t bound = binds.size();
        Statement s = db.PrepareKeyed(
            SelectKey(*c, l->columns, conditions) + (page != nullptr ? "P" : ""),
            [&] { return SelectSql(*c, l->columns, conditions, page != nullptr, bound); }, &rc);
        if (!s) return rc;
        BindAll(s, binds);
        if (page != nullptr) {
            s.BindInt(static_cast<int>(bound + 1), page->after);
            s.BindInt(static_cast<int>(bound + 2), page->limit);
        }
        // One statement reads every match (one read snapshot); the list
        // keeps the raw values only.
        const size_t ncols = l->columns.size();
        l->cells.reserve(ncols);
        for (;;) {
            StepResult r = s.Step();
            if (r == StepResult::Done) break;
            if (r == StepResult::Error) return db.Fail(s.NativeCode());
            for (size_t i = 0; i < ncols; ++i)
                AppendCell(*l, s, static_cast<int>(i), c->props[static_cast<size_t>(l->columns[i])].type);
            if (page != nullptr) *last = s.Int(static_cast<int>(ncols));
            ++l->rows;
        }
    }
    if (object_count != nullptr) *object_count = l->rows;
    if (property_count != nullptr) *property_count = static_cast<int32_t>(l->columns.size());
    *list = l.release();
    return ZELRV_RC_OK;
}

}  // namespace

// Areas up to this size come from the heap, whose freed memory the next
// list reuses without a page fault; larger ones are reserved address space,
// backed page by page as values are written.  Neither is zeroed: Deliver
// writes every byte of a place before handing it out.
constexpr size_t kMappedAreaBytes = 32 * 1024 * 1024;

ValueArea::~ValueArea() {
    if (mapped_)
        munmap(base_, bytes_);
    else
        std::free(base_);
}

ZELData *ValueArea::At(size_t index, size_t count) {
    if (base_ == nullptr) {
        if (count > SIZE_MAX / sizeof(ZELData)) throw std::bad_alloc();
        bytes_ = count * sizeof(ZELData);
        if (bytes_ < kMappedAreaBytes) {
            base_ = static_cast<ZELData *>(std::malloc(bytes_));
        } else {
            void *p = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (p != MAP_FAILED) {
                base_ = static_cast<ZELData *>(p);
                mapped_ = true;
                // Values are written in runs (a property of object after
                // object): large pages take one fault where small ones take
                // hundreds.  Only advice: without large pages it changes
                // nothing.
                madvise(p, bytes_, MADV_HUGEPAGE);
            }
        }
        if (base_ == nullptr) throw std::bad_alloc();
    }
    return base_ + index;
}

// ---- Property lists ------------------------------------------------------------

int32_t PropertyList_Allocate(ZELRV_PropertyList **list, int32_t capacity) { return AllocateList(list, capacity); }

int32_t PropertyList_Add(ZELRV_PropertyList *list, const char *name, int32_t type, int32_t length, const void *value,
                         int32_t no_value) {
    return AddEntry(list, name, type, length, value, no_value);
}

int32_t PropertyList_Free(ZELRV_PropertyList **list) { return FreeHandle(list); }

// ---- Create, update, delete -------------------------------------------------------

int32_t Object_Create(ZELRV_Repository *repository, const char *class_name, ZELRV_PropertyList *list) {
    std::shared_ptr<const ClassDef> c;
    int32_t rc = FindClass(repository, class_name, &c);
    if (rc != ZELRV_RC_OK) return rc;
    if (list != nullptr && !Valid(list)) return ZELRV_RC_INVALID_POINTER;
    const bool keep_dates = repository->keep_given_dates;
    if (list != nullptr) {
        rc = CheckEntries(*c, *list, false, keep_dates);
        if (rc != ZELRV_RC_OK) return rc;
    }
    Database &db = *repository->db;
    rc = db.Begin();
    if (rc != ZELRV_RC_OK) return rc;
    // Defaults may have changed since the cache was filled.  Every commit
    // changes the file's data version, so while it is the one seen after
    // this connection's last create nothing (no catalogue change either)
    // was committed since, and the generation need not be read again.
    // An engine that cannot tell (nullopt) has the generation read each time.
    const std::optional<uint32_t> checked_at = std::exchange(repository->catalogue_checked_at, std::nullopt);
    const std::optional<uint32_t> version = db.DataVersion();
    if (!version || checked_at != version) {
        rc = repository->catalogue.Refresh(db);
        if (rc == ZELRV_RC_OK) rc = repository->catalogue.Find(db, class_name, &c);
    }
    if (rc != ZELRV_RC_OK) {
        db.Rollback();
        return rc;
    }
    std::vector<const Value *> values(c->props.size());
    std::vector<bool> given(c->props.size(), false);
    for (size_t i = 0; i < c->props.size(); ++i) values[i] = &c->props[i].default_value;
    if (list != nullptr) {
        for (const Entry &e : list->items) {
            const size_t col = static_cast<size_t>(c->Find(e.name));
            values[col] = &e.value;
            given[col] = true;
        }
    }
    Value class_value = TextValue(c->name), now = TextValue(TimestampNow());
    if (c->class_name_col >= 0) values[static_cast<size_t>(c->class_name_col)] = &class_value;
    for (const int col : {c->date_ins_col, c->date_modify_col}) {
        if (col >= 0 && !(keep_dates && given[static_cast<size_t>(col)])) values[static_cast<size_t>(col)] = &now;
    }
    for (size_t i = 0; i < c->props.size(); ++i) {
        if (c->props[i].required && !values[i]->has) {
            db.Rollback();
            return ZELRV_RC_REQUIRED_MISSING;
        }
    }
    {
        Statement s = db.Prepare(c->insert, &rc);
        if (!s) {
            db.Rollback();
            return rc;
        }
        for (size_t i = 0; i < c->props.size(); ++i)
            BindValue(s, static_cast<int>(i + 1), c->props[i].type, *values[i]);
        if (s.Step() == StepResult::Error) {
            rc = db.Fail(s.NativeCode());
            db.Rollback();
            return rc;
        }
    }
    rc = db.Commit();
    if (rc == ZELRV_RC_OK) repository->catalogue_checked_at = db.DataVersion();
    return rc;
}

int32_t Object_Delete(ZELRV_Repository *repository, const char *class_name, ZELRV_ObjectCriteria *criteria,
                      int32_t *count) {
    if (count != nullptr) *count = 0;
    std::shared_ptr<const ClassDef> c;
    int32_t rc = FindClass(repository, class_name, &c);
    if (rc != ZELRV_RC_OK) return rc;
    if (criteria != nullptr && !Valid(criteria)) return ZELRV_RC_INVALID_POINTER;
    std::string sql = "DELETE FROM " + c->table;
    std::vector<Binding> binds;
    rc = AppendWhere(*c, criteria, sql, binds);
    if (rc != ZELRV_RC_OK) return rc;
    return RunChange(*repository->db, sql, binds, count);
}

int32_t Object_Update(ZELRV_Repository *repository, const char *class_name, ZELRV_ObjectCriteria *criteria,
                      ZELRV_PropertyList *list, int32_t *count) {
    if (count != nullptr) *count = 0;
    std::shared_ptr<const ClassDef> c;
    int32_t rc = FindClass(repository, class_name, &c);
    if (rc != ZELRV_RC_OK) return rc;
    if (!Valid(list)) return ZELRV_RC_INVALID_POINTER;
    if (criteria != nullptr && !Valid(criteria)) return ZELRV_RC_INVALID_POINTER;
    const bool keep_dates = repository->keep_given_dates;
    rc = CheckEntries(*c, *list, true, keep_dates);
    if (rc != ZELRV_RC_OK) return rc;
    // The last entry for a property wins.
    std::vector<const Entry *> set(c->props.size(), nullptr);
    for (const Entry &e : list->items) {
        int col = c->Find(e.name);
        if (!Maintained(*c, col, keep_dates)) set[static_cast<size_t>(col)] = &e;
    }
    Value now = TextValue(TimestampNow());
    std::vector<Binding> binds;
    std::string sets;
    for (size_t i = 0; i < set.size(); ++i) {
        const Value *v = set[i] != nullptr ? &set[i]->value : nullptr;
        if (static_cast<int>(i) == c->date_modify_col && v == nullptr) v = &now;
        if (v == nullptr) continue;
        binds.push_back(Binding{c->props[i].type, v});
        sets += (sets.empty() ? "" : ", ") + c->quoted[i] + " = ?" + std::to_string(binds.size());
    }
    std::string sql;
    if (sets.empty()) {
        // Nothing to write: report how many objects match.
        sql = "SELECT count(*) FROM " + c->table;
        rc = AppendWhere(*c, criteria, sql, binds);
        if (rc != ZELRV_RC_OK) return rc;
        Statement s = repository->db->Prepare(sql, &rc);
        if (!s) return rc;
        BindAll(s, binds);
        if (s.Step() != StepResult::Row) return repository->db->Fail(s.NativeCode());
        if (count != nullptr) *count = static_cast<int32_t>(s.Int(0));
        return ZELRV_RC_OK;
    }
    sql = "UPDATE " + c->table + " SET " + sets;
    rc = AppendWhere(*c, criteria, sql, binds);
    if (rc != ZELRV_RC_OK) return rc;
    return RunChange(*repository->db, sql, binds, count);
}

// ---- Object lists ---------------------------------------------------------------------

int32_t ObjectList_Select(ZELRV_Repository *repository, const char *class_name, ZELRV_ObjectCriteria *criteria,
                          const char *property_names, int32_t rows, ZELRV_ObjectList **list, int32_t *object_count,
                          int32_t reserved, int32_t *property_count) {
    (void)rows;  // a fetch hint: every matching object is read at once
    (void)reserved;
    return SelectObjects(repository, class_name, criteria, property_names, nullptr, list, object_count, property_count,
                         nullptr);
}

int32_t ObjectList_SelectPage(ZELRV_Repository *repository, const char *class_name, ZELRV_ObjectCriteria *criteria,
                              const char *property_names, int32_t limit, int64_t *after, ZELRV_ObjectList **list,
                              int32_t *object_count) {
    if (list != nullptr) *list = nullptr;
    if (object_count != nullptr) *object_count = 0;
    if (after == nullptr) return ZELRV_RC_INVALID_POINTER;
    if (limit < 1 || *after < 0) return ZELRV_RC_INVALID_VALUE;
    const Page page{*after, limit};
    return SelectObjects(repository, class_name, criteria, property_names, &page, list, object_count, nullptr, after);
}

int32_t ObjectList_Count(ZELRV_Repository *repository, const char *class_name, ZELRV_ObjectCriteria *criteria,
                         int32_t *count) {
    if (count == nullptr) return ZELRV_RC_INVALID_POINTER;
    *count = 0;
    std::shared_ptr<const ClassDef> c;
    int32_t rc = FindClass(repository, class_name, &c);
    if (rc != ZELRV_RC_OK) return rc;
    if (criteria != nullptr && !Valid(criteria)) return ZELRV_RC_INVALID_POINTER;
    std::string sql = "SELECT count(*) FROM " + c->table;
    std::vector<Binding> binds;
    rc = AppendWhere(*c, criteria, sql, binds);
    if (rc != ZELRV_RC_OK) return rc;
    Statement s = repository->db->Prepare(sql, &rc);
    if (!s) return rc;
    BindAll(s, binds);
    if (s.Step() != StepResult::Row) return repository->db->Fail(s.NativeCode());
    *count = static_cast<int32_t>(s.Int(0));
    return ZELRV_RC_OK;
}

int32_t ObjectList_Free(ZELRV_ObjectList **list) { return FreeHandle(list); }

int32_t Object_GetNext(ZELRV_ObjectList *list, ZELRV_Object **object, int32_t *position) {
    if (object != nullptr) *object = nullptr;
    if (!Valid(list)) return ZELRV_RC_NO_SELECT;
    if (object == nullptr) return ZELRV_RC_INVALID_POINTER;
    if (list->next >= list->rows) return ZELRV_RC_END_OF_DATA;
    list->current = list->next++;
    // Objects are made as they are delivered, in row order; a deque keeps
    // the ones delivered earlier in place.
    if (static_cast<size_t>(list->current) == list->objects.size()) {
        ZELRV_Object &made = list->objects.emplace_back();
        made.list = list;
        made.row = list->current;
    }
    *object = &list->objects[static_cast<size_t>(list->current)];
    if (position != nullptr) *position = list->current + 1;
    return list->next < list->rows ? ZELRV_RC_MORE_DATA : ZELRV_RC_OK;
}

int32_t ObjectProperty_GetByIndex(ZELRV_ObjectList *list, int32_t index, char *name, int32_t *type, int32_t *length,
                                  const ZELData **value, unsigned char *has_value) {
    if (value != nullptr) *value = nullptr;
    if (!Valid(list)) return ZELRV_RC_NO_SELECT;
    if (index < 0 || static_cast<size_t>(index) >= list->columns.size()) return ZELRV_RC_NO_MATCH;
    int32_t row = list->current >= 0 ? list->current : (list->rows > 0 ? 0 : -1);
    return Deliver(*list, row, index, name, type, length, value, has_value);
}

int32_t ObjectProperty_GetByName(ZELRV_Object *object, const char *name, int32_t *type, int32_t *length,
                                 const ZELData **value, unsigned char *has_value) {
    if (value != nullptr) *value = nullptr;
    if (!Valid(object)) return ZELRV_RC_INVALID_OBJECT;
    if (name == nullptr) return ZELRV_RC_INVALID_POINTER;
    ZELRV_ObjectList &list = *object->list;
    for (size_t i = 0; i < list.columns.size(); ++i)
        if (list.def->props[static_cast<size_t>(list.columns[i])].name == name)
            return Deliver(list, object->row, static_cast<int32_t>(i), nullptr, type, length, value, has_value);
    return ZELRV_RC_INVALID_PROPERTY;
}

int32_t ObjectProperty_CopyText(ZELRV_Object *object, const char *name, int32_t max, char *buffer) {
    if (!Valid(object)) return ZELRV_RC_INVALID_OBJECT;
    if (name == nullptr || buffer == nullptr) return ZELRV_RC_INVALID_POINTER;
    if (max < 0) return ZELRV_RC_BUFFER_TOO_SMALL;
    const ZELRV_ObjectList &list = *object->list;
    for (size_t i = 0; i < list.columns.size(); ++i) {
        const PropertyDef &p = list.def->props[static_cast<size_t>(list.columns[i])];
        if (p.name != name) continue;
        if (FamilyOf(p.type) != Family::Text) return ZELRV_RC_DATATYPE_MISMATCH;
        const Cell cell = list.cells[static_cast<size_t>(object->row) * list.columns.size() + i];
        size_t n = 0;
        if (cell.has) {
            const char *text = list.bytes.At(cell.offset);
            // As Data_ToText: at most `max`, and never past a terminator.
            n = strnlen(text, std::min<size_t>(cell.length, static_cast<size_t>(max)));
            std::memcpy(buffer, text, n);
        }
        buffer[n] = '\0';
        return ZELRV_RC_OK;
    }
    return ZELRV_RC_INVALID_PROPERTY;
}

int32_t Object_GetPropertyByIndex(ZELRV_Object *object, int32_t index, char *name, int32_t *type, int32_t *length,
                                  const ZELData **value, unsigned char *has_value) {
    if (value != nullptr) *value = nullptr;
    if (!Valid(object)) return ZELRV_RC_INVALID_OBJECT;
    ZELRV_ObjectList &list = *object->list;
    if (index < 0 || static_cast<size_t>(index) >= list.columns.size()) return ZELRV_RC_NO_MATCH;
    return Deliver(list, object->row, index, name, type, length, value, has_value);
}

}  // namespace moxrv
