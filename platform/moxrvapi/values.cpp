// values.cpp - data types and the raw form of values.
#include "values.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

namespace moxrv {

// Types of one family are bound, read and checked alike; an unknown number is Invalid, which
// ValidType rejects.
Family FamilyOf(int32_t type) {
    switch (type) {
    case ZELRV_TYPE_STRING:
    case ZELRV_TYPE_TEXT:
    case ZELRV_TYPE_CHAR: return Family::Text;
    case ZELRV_TYPE_LONG:
    case ZELRV_TYPE_FLAG: return Family::Integer;
    case ZELRV_TYPE_DOUBLE: return Family::Double;
    case ZELRV_TYPE_UUID: return Family::Uuid;
    case ZELRV_TYPE_BINARY: return Family::Binary;
    default: return Family::Invalid;
    }
}

// Goes through the family, so both integer types give 4; text, binary and invalid types have no
// fixed size.
int32_t FixedSize(int32_t type) {
    switch (FamilyOf(type)) {
    case Family::Integer: return 4;
    case Family::Double: return 8;
    case Family::Uuid: return 16;
    default: return 0;
    }
}

// UUIDs, binaries and invalid types all map to blob columns.
ColumnKind KindOf(int32_t type) {
    switch (FamilyOf(type)) {
    case Family::Text: return ColumnKind::Text;
    case Family::Integer: return ColumnKind::Integer;
    case Family::Double: return ColumnKind::Real;
    default: return ColumnKind::Blob;
    }
}

// At most the target's size is copied and missing bytes stay zero, so 2 bytes fill only the
// low-address half of the integer; extra bytes are ignored. Text and blob bytes are bound by
// reference in the SQLite engine and must outlive the step.
void BindRaw(Statement &s, int index, int32_t type, std::string_view bytes) {
    switch (FamilyOf(type)) {
    case Family::Text: s.BindText(index, bytes.data(), static_cast<int>(bytes.size())); break;
    case Family::Integer: {
        int32_t v = 0;
        std::memcpy(&v, bytes.data(), std::min<size_t>(bytes.size(), sizeof v));
        s.BindInt(index, v);
        break;
    }
    case Family::Double: {
        double v = 0;
        std::memcpy(&v, bytes.data(), std::min<size_t>(bytes.size(), sizeof v));
        s.BindDouble(index, v);
        break;
    }
    default: s.BindBlob(index, bytes.data(), static_cast<int>(bytes.size())); break;
    }
}

void BindValue(Statement &s, int index, int32_t type, const Value &v) {
    if (!v.has)
        s.BindNull(index);
    else
        BindRaw(s, index, type, v.bytes);
}

// Text is read before Bytes so that the length counts the text form of the column; texts and blobs
// are cut to ZELRV_DATA_MAX.
std::string_view ColumnRaw(const Statement &s, int column, int32_t type, ColumnScratch &scratch) {
    switch (FamilyOf(type)) {
    case Family::Text: {
        const char *text = s.Text(column);
        return std::string_view(text, static_cast<size_t>(std::min(s.Bytes(column), ZELRV_DATA_MAX)));
    }
    case Family::Integer: {
        // The 64-bit column value is narrowed to 32 bits, so a stored value beyond that range does
        // not come back intact.
        int32_t i = static_cast<int32_t>(s.Int(column));
        std::memcpy(scratch.bytes, &i, sizeof i);
        return std::string_view(scratch.bytes, sizeof i);
    }
    case Family::Double: {
        double d = s.Double(column);
        std::memcpy(scratch.bytes, &d, sizeof d);
        return std::string_view(scratch.bytes, sizeof d);
    }
    // UUIDs take this path too, so a UUID column holding fewer than 16 bytes comes back short;
    // NULL or empty gives an empty view.
    default: {
        const void *b = s.Blob(column);
        int n = std::min(s.Bytes(column), ZELRV_DATA_MAX);
        if (b == nullptr || n <= 0) return {};
        return std::string_view(static_cast<const char *>(b), static_cast<size_t>(n));
    }
    }
}

// The scratch is local, which works because append copies the bytes before it goes away.
void AppendColumn(const Statement &s, int column, int32_t type, std::string &out) {
    ColumnScratch scratch;
    out.append(ColumnRaw(s, column, type, scratch));
}

// Only NULL gives no value; an empty text column gives a value with zero bytes.
Value ReadValue(const Statement &s, int column, int32_t type) {
    Value v;
    if (s.IsNull(column)) return v;
    v.has = true;
    AppendColumn(s, column, type, v.bytes);
    return v;
}

// Empty items are kept: "a,,b" gives "a", "", "b", and "" gives one empty name. The views point
// into names.
std::vector<std::string_view> SplitNameList(std::string_view names) {
    std::vector<std::string_view> out;
    while (true) {
        size_t comma = names.find(',');
        std::string_view item = names.substr(0, comma);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        out.push_back(item);
        if (comma == std::string_view::npos) return out;
        names.remove_prefix(comma + 1);
    }
}

// Zeroing the rest terminates any text shorter than the area: "abc" gives length 3 and data[3]
// onward 0.
void FillData(ZELData *out, int32_t type, std::string_view bytes) {
    size_t n = std::min<size_t>(bytes.size(), ZELRV_DATA_MAX);
    if (n > 0) std::memcpy(out->data, bytes.data(), n);
    std::memset(out->data + n, 0, ZELRV_DATA_MAX - n);
    out->type = type;
    out->length = static_cast<int32_t>(n);
}

// An empty text counts as no value; fixed-size types read their full size whenever length > 0, so
// a double with length 2 still takes 8 bytes.
Value RecordValue(const ZELData &data, int32_t type) {
    Value v;
    const char *raw = reinterpret_cast<const char *>(data.data);
    switch (FamilyOf(type)) {
    case Family::Text: {
        size_t n = strnlen(raw, ZELRV_DATA_MAX);
        v.has = n > 0;
        v.bytes.assign(raw, n);
        break;
    }
    case Family::Integer:
    case Family::Double:
    case Family::Uuid:
        if (data.length > 0) {
            v.has = true;
            v.bytes.assign(raw, static_cast<size_t>(FixedSize(type)));
        }
        break;
    case Family::Binary:
        if (data.length > 0) {
            v.has = true;
            v.bytes.assign(raw, static_cast<size_t>(std::min<int32_t>(data.length, ZELRV_DATA_MAX)));
        }
        break;
    case Family::Invalid: break;
    }
    return v;
}

bool NotANumber(int32_t type, std::string_view raw) {
    if (FamilyOf(type) != Family::Double || raw.size() != sizeof(double)) return false;
    double d = 0;
    std::memcpy(&d, raw.data(), sizeof d);
    return std::isnan(d);
}

// An absent value always passes; otherwise the record's type family must match the property's
// before size is checked.
int32_t CheckValue(int32_t entry_type, const Value &v, int32_t type, int32_t length) {
    if (!v.has) return ZELRV_RC_OK;
    Family f = FamilyOf(type);
    if (FamilyOf(entry_type) != f) return ZELRV_RC_DATATYPE_MISMATCH;
    switch (f) {
    case Family::Text:
    case Family::Binary: return v.bytes.size() > static_cast<size_t>(length) ? ZELRV_RC_TOO_LONG : ZELRV_RC_OK;
    default:
        if (v.bytes.size() != static_cast<size_t>(FixedSize(type))) return ZELRV_RC_INVALID_LENGTH;
        return NotANumber(type, v.bytes) ? ZELRV_RC_INVALID_VALUE : ZELRV_RC_OK;
    }
}

// Length 0 with a null value is allowed and gives empty bytes for texts and binaries. A text stops
// at its terminator inside length: length 10 holding "abc" gives 3 bytes.
int32_t ReadCallerValue(int32_t type, int32_t length, const void *value, std::string &out) {
    Family f = FamilyOf(type);
    if (f == Family::Invalid) return ZELRV_RC_DATATYPE_INVALID;
    if (length < 0) return ZELRV_RC_INVALID_LENGTH;
    if (length > 0 && value == nullptr) return ZELRV_RC_INVALID_POINTER;
    const char *raw = static_cast<const char *>(value);
    switch (f) {
    case Family::Text: {
        size_t n = length > 0 ? strnlen(raw, static_cast<size_t>(length)) : 0;
        if (n > ZELRV_DATA_MAX) return ZELRV_RC_TOO_LONG;
        out.assign(raw != nullptr ? raw : "", n);
        return ZELRV_RC_OK;
    }
    case Family::Binary:
        if (length > ZELRV_DATA_MAX) return ZELRV_RC_TOO_LONG;
        out.assign(raw != nullptr ? raw : "", static_cast<size_t>(length));
        return ZELRV_RC_OK;
    default:
        // Checked before the value is read, so length 0 with a null pointer ends here without
        // dereferencing it.
        if (length != FixedSize(type)) return ZELRV_RC_INVALID_LENGTH;
        out.assign(raw, static_cast<size_t>(length));
        return NotANumber(type, out) ? ZELRV_RC_INVALID_VALUE : ZELRV_RC_OK;
    }
}

namespace {

// Characters are checked before length, so a long name with a bad character reports a bad name,
// not too long; only ASCII letters count.
int32_t CheckName(std::string_view name, size_t max) {
    if (name.empty()) return ZELRV_RC_INVALID_PROP_NAME;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return ZELRV_RC_INVALID_PROP_NAME;
    }
    return name.size() > max ? ZELRV_RC_TOO_LONG : ZELRV_RC_OK;
}

}  // namespace

int32_t CheckClassName(const char *name) {
    if (name == nullptr || name[0] == '\0') return ZELRV_RC_MISSING_CLASSNAME;
    // strnlen stops at 4096 bytes, which still exceeds the limit and gives too long.
    return CheckName(std::string_view(name, strnlen(name, 4096)), ZELRV_CLASS_NAME_MAX);
}

int32_t CheckPropertyName(std::string_view name) {
    int32_t rc = CheckName(name, ZELRV_PROPERTY_NAME_MAX);
    if (rc != ZELRV_RC_OK) return rc;
    // Names the engine keeps for itself.
    if (SameNameIgnoringCase(name, "rowid") || SameNameIgnoringCase(name, "oid") ||
        SameNameIgnoringCase(name, "_rowid_"))
        return ZELRV_RC_INVALID_PROP_NAME;
    return ZELRV_RC_OK;
}

int32_t CheckPropertyName(const char *name) {
    if (name == nullptr) return ZELRV_RC_INVALID_POINTER;
    return CheckPropertyName(std::string_view(name, strnlen(name, 4096)));
}

// size must count the terminator: size 1 writes only it; cutting is by byte, not character.
void CopyOut(char *buffer, size_t size, std::string_view text) {
    if (buffer == nullptr || size == 0) return;
    size_t n = std::min(text.size(), size - 1);
    if (n > 0) std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// Folds ASCII letters only; other bytes must match exactly.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// gmtime_r gives UTC; the 19 characters and terminator fit the 32-byte buffer.
std::string TimestampNow() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

}  // namespace moxrv
