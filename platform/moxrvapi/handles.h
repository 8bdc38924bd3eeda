// handles.h - the objects behind the opaque handles of moxrvapi.h.
//
// Every handle carries a kind marker, checked on entry (a handle of the
// wrong kind, or one whose marker was wiped when it was freed, is refused
// with the kind's "invalid" code), and counts itself in the process-wide
// number of open handles while it lives.
#ifndef MOXRVAPI_HANDLES_H
#define MOXRVAPI_HANDLES_H

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue.h"
#include "database.h"
#include "moxrvapi.h"
#include "values.h"

namespace moxrv {

extern std::atomic<int32_t> g_open_handles;

template <uint32_t Marker>
struct Counted {
    uint32_t marker = Marker;
    Counted() { g_open_handles.fetch_add(1, std::memory_order_relaxed); }
    Counted(const Counted &) = delete;
    Counted &operator=(const Counted &) = delete;
    ~Counted() {
        marker = 0;
        g_open_handles.fetch_sub(1, std::memory_order_relaxed);
    }
};

template <class H>
inline bool Valid(const H *h) {
    return h != nullptr && h->marker == H::kMarker;
}

// One entry of a property list or of object criteria.
struct Entry {
    std::string name;
    int32_t type = 0;
    Value value;  // value.has == false: "no value"
};

// The name held in a ClassPropertyRecord / InstancePropertyRecord (not
// necessarily terminated).
inline std::string RecordName(const char (&name)[34]) { return std::string(name, strnlen(name, sizeof name)); }

// A list handle: the items it holds and how many it may hold.
template <class Item, uint32_t Marker>
struct ItemList : Counted<Marker> {
    static constexpr uint32_t kMarker = Marker;
    std::vector<Item> items;
    size_t capacity = 0;
};

// Allocates an empty list handle for up to `capacity` items into *list.
// Returns 0, 11 for a NULL address, 55 for a negative capacity.
template <class List>
int32_t AllocateList(List **list, int32_t capacity) {
    if (list == nullptr) return ZELRV_RC_INVALID_POINTER;
    *list = nullptr;
    if (capacity < 0) return ZELRV_RC_INVALID_VALUE;
    auto l = std::make_unique<List>();
    l->capacity = static_cast<size_t>(capacity);
    l->items.reserve(l->capacity);
    *list = l.release();
    return ZELRV_RC_OK;
}

// Releases the handle *h and sets *h to NULL.  A NULL address or handle is
// a harmless no-op; a handle of another kind (or one already freed) is
// refused with 11.
template <class H>
int32_t FreeHandle(H **h) {
    if (h == nullptr || *h == nullptr) return ZELRV_RC_OK;
    if (!Valid(*h)) return ZELRV_RC_INVALID_POINTER;
    delete *h;
    *h = nullptr;
    return ZELRV_RC_OK;
}

// Adds one entry to a property list or object criteria: 11 invalid list or
// NULL name, 43/41 bad name, 33 bad type, 26 full, then the value's checks
// (ReadCallerValue) unless `no_value`.
template <class List>
int32_t AddEntry(List *list, const char *name, int32_t type, int32_t length, const void *value, int32_t no_value) {
    if (!Valid(list) || name == nullptr) return ZELRV_RC_INVALID_POINTER;
    int32_t rc = CheckPropertyName(name);
    if (rc != ZELRV_RC_OK) return rc;
    if (!ValidType(type)) return ZELRV_RC_DATATYPE_INVALID;
    if (list->items.size() >= list->capacity) return ZELRV_RC_BUFFER_TOO_SMALL;
    Entry e;
    e.name = name;
    e.type = type;
    if (no_value == 0) {
        rc = ReadCallerValue(type, length, value, e.value.bytes);
        if (rc != ZELRV_RC_OK) return rc;
        e.value.has = true;
    }
    list->items.push_back(std::move(e));
    return ZELRV_RC_OK;
}

// The values an object list hands out: one ZELData place for every
// (row, selected property), property after property, made on the first
// request and not initialised (a place is written whole when its value is
// delivered).  A large area is reserved address space only: the system
// backs just the pages of the values a caller asks for, so a caller reading
// one property of each object pays for that one.  Places never move and
// live as long as the area.
class ValueArea {
public:
    ValueArea() = default;
    ValueArea(const ValueArea &) = delete;
    ValueArea &operator=(const ValueArea &) = delete;
    ~ValueArea();

    // The place `index` (< `count` given at the first call; the area is
    // made then).  Throws std::bad_alloc when the area cannot be made.
    ZELData *At(size_t index, size_t count);

private:
    ZELData *base_ = nullptr;
    size_t bytes_ = 0;
    bool mapped_ = false;
};

// The raw bytes of an object list's values, in chunks that never move, so
// the store grows without copying what it holds.  A value never spans two
// chunks; its offset names the chunk (high bits) and the place in it.
class ByteStore {
public:
    // Copies `bytes` (at most ZELRV_DATA_MAX) in and returns their offset.
    // Throws std::bad_alloc past 4 GiB.
    uint32_t Append(std::string_view bytes) {
        if (chunks_.empty() || used_ + bytes.size() > kChunk) {
            if (chunks_.size() >= (uint64_t{1} << 32) / kChunk) throw std::bad_alloc();
            chunks_.push_back(std::make_unique_for_overwrite<char[]>(kChunk));
            used_ = 0;
        }
        const uint32_t offset = static_cast<uint32_t>((chunks_.size() - 1) * kChunk + used_);
        if (!bytes.empty()) std::memcpy(chunks_.back().get() + used_, bytes.data(), bytes.size());
        used_ += bytes.size();
        return offset;
    }
    const char *At(uint32_t offset) const { return chunks_[offset / kChunk].get() + offset % kChunk; }

private:
    static constexpr size_t kChunk = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> chunks_;
    size_t used_ = 0;
};

// Place of one value in an object list's byte store.
struct Cell {
    uint32_t offset = 0;
    uint16_t length = 0;  // at most ZELRV_DATA_MAX
    bool has = false;
};

}  // namespace moxrv

struct ZELRV_Kernel : moxrv::Counted<0x4b524e4c> {
    static constexpr uint32_t kMarker = 0x4b524e4c;
    std::string client;
    bool dialog_ready = false;
    std::string dialog_path;
    uint64_t dialog_serial = 0;
};

struct ZELRV_Repository : moxrv::Counted<0x5245504f> {
    static constexpr uint32_t kMarker = 0x5245504f;
    std::unique_ptr<moxrv::Database> db;
    moxrv::Catalogue catalogue;
    std::string path, login1, login2;
    // The file's data version when the catalogue cache was last known to
    // match it (after an object create committed); unset: not known.
    std::optional<uint32_t> catalogue_checked_at;
    // ZELRV_Repository_KeepGivenDates: creates and updates store the
    // "date_ins" and "date_modify" entries of their lists as given.
    bool keep_given_dates = false;
};

struct ZELRV_ClassCriteria : moxrv::Counted<0x43435249> {
    static constexpr uint32_t kMarker = 0x43435249;
    bool use_name = false, use_super = false;
    std::string name, super;
};

struct ZELRV_ClassNameList : moxrv::Counted<0x434e4c53> {
    static constexpr uint32_t kMarker = 0x434e4c53;
    std::vector<std::string> names;
    size_t next = 0;
};

struct ZELRV_ClassPropertyList : moxrv::ItemList<ClassPropertyRecord, 0x434c504c> {};
struct ZELRV_InstancePropertyList : moxrv::ItemList<InstancePropertyRecord, 0x494c504c> {};
struct ZELRV_PropertyList : moxrv::ItemList<moxrv::Entry, 0x50524f50> {};
struct ZELRV_ObjectCriteria : moxrv::ItemList<moxrv::Entry, 0x4f435249> {};

// An object of a list: a row of its list (not counted as a handle; it lives
// as long as its list).
struct ZELRV_Object {
    static constexpr uint32_t kMarker = 0x4f424a54;
    uint32_t marker = kMarker;
    ZELRV_ObjectList *list = nullptr;
    int32_t row = 0;
};

struct ZELRV_ObjectList : moxrv::Counted<0x4f424a4c> {
    static constexpr uint32_t kMarker = 0x4f424a4c;
    std::shared_ptr<const moxrv::ClassDef> def;
    std::vector<int> columns;  // selected properties (indexes into def->props)
    int32_t rows = 0;
    std::vector<moxrv::Cell> cells;    // rows * columns, row after row
    moxrv::ByteStore bytes;            // the values' raw bytes
    moxrv::ValueArea delivered;        // max(rows, 1) * columns places, column after column
    std::deque<ZELRV_Object> objects;  // the rows delivered so far
    int32_t next = 0;                  // next row GetNext delivers
    int32_t current = -1;              // row last delivered

    ~ZELRV_ObjectList() {
        for (ZELRV_Object &o : objects) o.marker = 0;
    }
};

#endif  // MOXRVAPI_HANDLES_H
