// value_entry.cpp - text to raw property entries (see value_entry.h).
#include "objects/value_entry.h"

#include "frame/frame.h"

#include <uuid/uuid.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace zelex {

// Leading blanks are skipped, one optional sign is read, then digits up to the first other
// character; text with no digits gives 0.
int32_t TextToInt32(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    // The cap is one past the largest int32 so that the most negative value survives negation:
    // "-2147483648" reads 2147483648, negates to -2147483648 and passes the clamp, while
    // "2147483648" clamps to 2147483647.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Saturating at kLimit after each digit keeps the int64 from overflowing on any number of
        // digits, e.g. "99999999999" stays at 2147483648 and ends as 2147483647.
        value = std::min(value * 10 + (text[i] - '0'), kLimit);
    }
    if (negative) value = -value;
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

double TextToDouble(std::string_view text) {
    const std::string copy(text);  // strtod needs a terminated text
    return std::strtod(copy.c_str(), nullptr);
}

bool TextToUuid(std::string_view text, unsigned char out[16]) {
    // "0" is checked first, so it is the only short text accepted; it yields sixteen zero bytes.
    if (text == "0") {
        std::memset(out, 0, 16);
        return true;
    }
    if (text.size() != 36) return false;
    char copy[37];
    std::memcpy(copy, text.data(), 36);
    copy[36] = '\0';
    // Parsing into a local buffer leaves out unchanged when the text does not parse.
    uuid_t parsed;
    if (uuid_parse(copy, parsed) != 0) return false;
    std::memcpy(out, parsed, 16);
    return true;
}

namespace {

// Room for a fixed-size kind: the declared length in criteria (never more
// than the entry holds), the natural size for values.
int32_t FixedLength(EntryTable table, int32_t natural, int32_t declared_length) {
    if (table == EntryTable::kValue) return natural;
    return std::clamp<int32_t>(declared_length, 0, ZELRV_DATA_MAX);
}

}  // namespace

EntryStatus BuildValueEntry(std::string_view text, int32_t type, int32_t declared_length, EntryTable table,
                            ValueEntry *entry) {
    *entry = ValueEntry{};
    // The type is stored before the empty-text case so that a no-value entry still carries it.
    entry->type_ = type;

    // Binary is excluded so that an empty binary text becomes a zero-filled value of the declared
    // length instead.
    if (text.empty() && type != ZELRV_TYPE_BINARY) {
        // No value: the property is cleared, or must have no value.
        entry->no_value_ = 1;
        // A non-null text_ makes data() return this text rather than the zeroed bytes; "" is used
        // when the view's pointer is null.
        entry->text_ = text.data() != nullptr ? text.data() : "";
        return EntryStatus::kOk;
    }
    // The type is checked only after the empty case, so an empty text with an unknown type still
    // returns kOk.
    if (!IsKnownType(type)) return EntryStatus::kUnknownType;

    auto &bytes = entry->bytes_;
    switch (type) {
    case ZELRV_TYPE_STRING:
    case ZELRV_TYPE_TEXT:
        // text_ points into the caller's characters, which need no terminator; length_ bounds what
        // is read.
        entry->text_ = text.data();
        entry->length_ = static_cast<int32_t>(text.size());
        break;
    case ZELRV_TYPE_CHAR:
        if (table == EntryTable::kCriterion) {  // matched as text
            entry->text_ = text.data();
            entry->length_ = static_cast<int32_t>(text.size());
        } else {
            // The text is non-empty here, so text[0] exists; only the first character is kept.
            bytes[0] = static_cast<unsigned char>(text[0]);
            entry->length_ = 1;
        }
        break;
    case ZELRV_TYPE_LONG:
    case ZELRV_TYPE_FLAG: {
        int32_t value = TextToInt32(text);
        // Example: "5" gives 1 in a criterion but stays 5 as a value.
        if (type == ZELRV_TYPE_FLAG && table == EntryTable::kCriterion) value = value != 0 ? 1 : 0;
        std::memcpy(bytes.data(), &value, sizeof value);
        // A criterion's declared length may exceed the 4 bytes written; the extra bytes are zero
        // because the entry was reset at the start.
        entry->length_ = FixedLength(table, sizeof value, declared_length);
        break;
    }
    case ZELRV_TYPE_DOUBLE: {
        const double value = TextToDouble(text);
        std::memcpy(bytes.data(), &value, sizeof value);
        entry->length_ = FixedLength(table, sizeof value, declared_length);
        break;
    }
    case ZELRV_TYPE_UUID:
        // On failure length_ stays 0 and the status marks the entry as unusable.
        if (!TextToUuid(text, bytes.data())) return EntryStatus::kBadUuid;
        entry->length_ = FixedLength(table, 16, declared_length);
        break;
    case ZELRV_TYPE_BINARY: {
        const int32_t length = std::clamp<int32_t>(declared_length, 0, ZELRV_DATA_MAX);
        // Example: declared length 8 and text "abc" copy 3 bytes and give length 8, the other 5
        // bytes zero.
        const std::size_t copied = std::min<std::size_t>(text.size(), length);
        if (copied > 0) std::memcpy(bytes.data(), text.data(), copied);
        entry->length_ = length;  // the rest stays zero
        break;
    }
    }
    return EntryStatus::kOk;
}

}  // namespace zelex
