// values.h - data types, the raw form of values, and their passage between
// ZELData, property lists and database columns.
//
// Raw form of a value, by type: texts (0, 12) and characters (14) are their
// characters without terminator; 1 and 11 are a 32-bit integer in host
// order (4 bytes); 9 a double (8 bytes); 10 sixteen bytes; 16 the bytes as
// given.  In the database texts are text columns, integers integer, doubles
// real, UUIDs and binaries blobs (each engine names them its own way), and
// "no value" is NULL.
#ifndef MOXRVAPI_VALUES_H
#define MOXRVAPI_VALUES_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database.h"
#include "moxrvapi.h"

namespace moxrv {

// Storage families: values of one family are stored and compared alike.
enum class Family { Text, Integer, Double, Uuid, Binary, Invalid };

Family FamilyOf(int32_t type);
inline bool ValidType(int32_t type) { return FamilyOf(type) != Family::Invalid; }

// Size of the fixed-size types (1, 11: 4; 9: 8; 10: 16), 0 for the others.
int32_t FixedSize(int32_t type);

// The storage kind of values of a data type (texts, integers, doubles,
// UUIDs and binaries as blobs), and the column type `db` gives it.
ColumnKind KindOf(int32_t type);
inline const char *ColumnType(const Database &db, int32_t type) { return db.ColumnTypeName(KindOf(type)); }

// One value in raw form, or no value.
struct Value {
    bool has = false;
    std::string bytes;
};

// Binds a raw value of `type` (NULL when !has).
void BindValue(Statement &s, int index, int32_t type, const Value &v);
void BindRaw(Statement &s, int index, int32_t type, std::string_view bytes);

// Reads column `column` as a raw value of `type`.
Value ReadValue(const Statement &s, int column, int32_t type);
// Room for the raw form of a fixed-size value read from a column.
struct ColumnScratch {
    char bytes[8];
};
// The raw form of column `column` (not NULL) of the current row as a value
// of `type`: at most ZELRV_DATA_MAX bytes, valid until the statement moves
// on (or, for numbers, in `scratch`).
std::string_view ColumnRaw(const Statement &s, int column, int32_t type, ColumnScratch &scratch);
// Appends the raw form of column `column` (not NULL) as a value of `type`
// to `out`: at most ZELRV_DATA_MAX bytes.
void AppendColumn(const Statement &s, int column, int32_t type, std::string &out);

// The names of a comma list ("a,b" or "a, b"), blanks around each removed.
std::vector<std::string_view> SplitNameList(std::string_view names);

// Fills *out with `bytes` as a value of `type` (the rest of the data area
// zeroed).  bytes.size() must not exceed ZELRV_DATA_MAX.
void FillData(ZELData *out, int32_t type, std::string_view bytes);

// The raw value held in the value area of a record whose type is `type`:
// a text ends at its terminator (at most ZELRV_DATA_MAX bytes; the length
// field is not trusted for texts, because callers copy a text into a record
// whose length describes an older value); fixed-size types take their size
// (length 0 means no value); binaries take `length` bytes.
Value RecordValue(const ZELData &data, int32_t type);

// True for a raw double (type 9) that is not a number.  The database
// stores such a value as "no value", so the store refuses it (55) rather
// than lose it.
bool NotANumber(int32_t type, std::string_view raw);

// Checks a raw value against a property of `type` and declared `length`:
// 0, 34 other family, 41 longer than declared, 67 wrong fixed size, 55 a
// double that is not a number.
int32_t CheckValue(int32_t entry_type, const Value &v, int32_t type, int32_t length);

// Reads the raw value handed to PropertyList_Add / ObjectCriteria_Add:
// texts up to `length` bytes or their terminator; fixed types exactly their
// size; binaries `length` bytes.  Returns 0, 11 null value, 67 bad length,
// 41 longer than ZELRV_DATA_MAX, 55 a double that is not a number.
int32_t ReadCallerValue(int32_t type, int32_t length, const void *value, std::string &out);

// Name checks: letters, digits, '_'.  Return 0, 43 bad character or empty,
// 41 too long (class names 30, property names 31).
int32_t CheckClassName(const char *name);
int32_t CheckPropertyName(const char *name);
int32_t CheckPropertyName(std::string_view name);

// Copies `text` into a caller's buffer of `size` bytes (cut, terminated).
void CopyOut(char *buffer, size_t size, std::string_view text);

// Case-insensitive equality for names (SQL identifiers ignore case).
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// The current time as stored in "date_ins" / "date_modify":
// "YYYY-MM-DD HH:MM:SS" in UTC.
std::string TimestampNow();

}  // namespace moxrv

#endif  // MOXRVAPI_VALUES_H
