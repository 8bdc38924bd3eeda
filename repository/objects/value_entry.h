// value_entry.h - turning a caller's text into the raw entry of a
// repository property value or selection criterion.
//
// Setting an ILP value, building enumeration criteria and creating objects
// all start from a property's text and the data type and declared length
// of its definition.  ValueEntry holds the result: the data type, the raw
// length, the no-value flag, and the raw bytes, which it owns (text kinds
// point at the caller's text instead, which must outlive the entry).
//
// The conversion never reads past the text it is given: binary values are
// copied up to the text's end and zero-padded to the declared length.
#ifndef ZELEX_OBJECTS_VALUE_ENTRY_H
#define ZELEX_OBJECTS_VALUE_ENTRY_H

#include <array>
#include <cstdint>
#include <string_view>

#include "frame/moxrvapi.h"

namespace zelex {

// The two tables by which a text becomes an entry.  They differ only in
// a few types:
//   kValue     - a property value (setting an ILP value): integers and flags
//                4 bytes, doubles 8, single characters 1 byte.
//   kCriterion - an equality criterion: single characters match as text,
//                a flag is 1 for any non-zero integer, and integers,
//                flags and doubles carry the declared length.
enum class EntryTable { kValue, kCriterion };

enum class EntryStatus {
    kOk,           // the entry is ready
    kBadUuid,      // a type-10 text that is neither "0" nor a UUID
    kUnknownType,  // a data type that has no text form
};

class ValueEntry {
public:
    int32_t type() const { return type_; }
    int32_t length() const { return length_; }
    int32_t no_value() const { return no_value_; }
    // The raw bytes (length() of them) to hand to the repository.
    const void *data() const { return text_ != nullptr ? static_cast<const void *>(text_) : bytes_.data(); }

private:
    friend EntryStatus BuildValueEntry(std::string_view, int32_t, int32_t, EntryTable, ValueEntry *);
    int32_t type_ = 0;
    int32_t length_ = 0;
    int32_t no_value_ = 0;
    const char *text_ = nullptr;                         // text kinds: the caller's text
    std::array<unsigned char, ZELRV_DATA_MAX> bytes_{};  // every other kind
};

// Builds the entry for `text` (exactly those characters; nothing beyond
// them is read) of a property of data type `type` and declared length
// `declared_length`.  An empty text, for any type but binary (16), gives
// a no-value entry (type as given, length 0, flag 1).  Binary entries
// always carry the declared length (at most ZELRV_DATA_MAX bytes), the
// text's bytes zero-padded.  On kBadUuid or kUnknownType the entry is not
// usable.
EntryStatus BuildValueEntry(std::string_view text, int32_t type, int32_t declared_length, EntryTable table,
                            ValueEntry *entry);

// The standard text-to-integer reading (leading blanks, a sign, digits up
// to the first other character; none gives 0), clamped to 32 bits.
int32_t TextToInt32(std::string_view text);
// The standard text-to-double reading (unreadable text gives 0.0).
double TextToDouble(std::string_view text);
// "0" gives the nil UUID, otherwise the standard 36-character form.
// Returns false when the text does not parse.
bool TextToUuid(std::string_view text, unsigned char out[16]);

}  // namespace zelex

#endif  // ZELEX_OBJECTS_VALUE_ENTRY_H
