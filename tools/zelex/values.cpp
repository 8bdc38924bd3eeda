// values.cpp - property definitions, value checks and renderings of the
// zelex tool (see values.h).
#include "values.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zelex_tool {
namespace {

// Gives the value 0..15 of a hex digit in either case. Any other character gives -1, which
// ParseHex treats as a refusal.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads 2*n hex digits of `text` into `out`.  False on any other character.
bool ParseHex(std::string_view text, unsigned char *out, std::size_t n) {
    // The length must be exactly two digits per byte, so n = 16 needs 32 characters. On a bad
    // digit found later, the bytes before it have already been written to out.
    if (text.size() != 2 * n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        // Example: "7f" gives hi 7 and lo 15, so 7*16+15 = 127.
        out[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return true;
}

// Writes lower-case hex, two digits per byte with the high nibble first, so byte 0x0a becomes
// "0a". For n = 0 the result is "".
std::string Hex(const unsigned char *bytes, std::size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// Clears the whole ZELData first so that no earlier type, length or bytes remain, then copies n
// raw bytes. The caller must keep n within the size of value->data.
void SetRaw(ZELData *value, int32_t type, const void *raw, std::size_t n) {
    *value = ZELData{};
    value->type = type;
    value->length = static_cast<int32_t>(n);
    if (n > 0) std::memcpy(value->data, raw, n);
}

}  // namespace

// Appends to *out without clearing it. Reads records by index until GetNext returns non-zero. The
// end codes (no match, end of data) become 0, so a class without ILPs gives an empty list and 0.
// The list is freed on every path.
int32_t LoadIlps(ZELRV_Repository *repository, const std::string &cls, std::vector<PropertyDef> *out) {
    ZELRV_InstancePropertyList *list = nullptr;
    int32_t rc = ZELRV_InstancePropertyDefList_Select(repository, cls.c_str(), "*", &list);
    for (int32_t i = 0; rc == 0; ++i) {
        InstancePropertyRecord record{};
        record.marker = 1;
        rc = ZELRV_InstancePropertyDefList_GetNext(list, i, &record);
        if (rc == 0) out->push_back({record.name, record.type, record.length, record.required != 0, record.value});
    }
    ZELRV_InstancePropertyList_Free(&list);
    return rc == ZELRV_RC_NO_MATCH || rc == ZELRV_RC_END_OF_DATA ? 0 : rc;
}

// Works like LoadIlps. A CLP record carries no required flag, so each definition gets required =
// false.
int32_t LoadClps(ZELRV_Repository *repository, const std::string &cls, std::vector<PropertyDef> *out) {
    ZELRV_ClassPropertyList *list = nullptr;
    int32_t rc = ZELRV_ClassPropertyDefList_Select(repository, cls.c_str(), "*", &list);
    for (int32_t i = 0; rc == 0; ++i) {
        ClassPropertyRecord record{};
        record.marker = 1;
        rc = ZELRV_ClassPropertyDefList_GetNext(list, i, &record);
        if (rc == 0) out->push_back({record.name, record.type, record.length, false, record.value});
    }
    ZELRV_ClassPropertyList_Free(&list);
    return rc == ZELRV_RC_NO_MATCH || rc == ZELRV_RC_END_OF_DATA ? 0 : rc;
}

// Searches linearly and returns the first exact name match. The pointer points into defs, so it is
// valid only while that vector is unchanged.
const PropertyDef *FindDef(const std::vector<PropertyDef> &defs, std::string_view name) {
    for (const PropertyDef &def : defs)
        if (def.name == name) return &def;
    return nullptr;
}

const char *TypeName(int32_t type) {
    switch (type) {
    case ZELRV_TYPE_STRING: return "string";
    case ZELRV_TYPE_LONG: return "long";
    case ZELRV_TYPE_DOUBLE: return "double";
    case ZELRV_TYPE_UUID: return "uuid";
    case ZELRV_TYPE_FLAG: return "flag";
    case ZELRV_TYPE_TEXT: return "text";
    case ZELRV_TYPE_CHAR: return "char";
    case ZELRV_TYPE_BINARY: return "binary";
    default: return "?";
    }
}

// "0" is the only short form and gives 16 zero bytes. Any other text must be 36 characters: dashes
// exactly at 8, 13, 18 and 23, and hex in the other 32 positions.
bool ParseUuid(std::string_view text, unsigned char out[16]) {
    if (text == "0") {
        std::memset(out, 0, 16);
        return true;
    }
    if (text.size() != 36) return false;
    std::string digits;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A dash must appear at each of these four positions and nowhere else. Example: a '-' at
        // position 5 fails here.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash != (text[i] == '-')) return false;
        if (!dash) digits += text[i];
    }
    return ParseHex(digits, out, 16);
}

// copy gives strtoll and strtod a NUL-terminated string and gives the messages the text as
// written.
std::string ParseValue(const PropertyDef &def, std::string_view text, ZELData *value) {
    const std::string copy(text);
    switch (def.type) {
    case ZELRV_TYPE_STRING:
    case ZELRV_TYPE_TEXT:
        // The length is measured in bytes, not characters. A text of exactly def.length bytes is
        // accepted.
        if (text.size() > static_cast<std::size_t>(def.length))
            return "longer than " + std::to_string(def.length) + " characters";
        SetRaw(value, def.type, text.data(), text.size());
        return {};
    case ZELRV_TYPE_LONG:
    case ZELRV_TYPE_FLAG: {
        char *end = nullptr;
        errno = 0;
        // errno is reset so that an ERANGE seen afterwards can only come from this strtoll.
        const long long n = std::strtoll(copy.c_str(), &end, 10);
        // Refuses an empty text, trailing characters such as "12x", and leading whitespace, which
        // strtoll would skip silently. A leading '+' or '-' passes.
        if (copy.empty() || *end != '\0' || std::isspace(static_cast<unsigned char>(copy[0])))
            return "\"" + copy + "\" is not an integer";
        // The value is stored in 4 bytes. Example: "2147483648" fits a long long but exceeds
        // INT32_MAX, so it is refused.
        if (errno == ERANGE || n < INT32_MIN || n > INT32_MAX)
            return copy + " is out of range (" + std::to_string(INT32_MIN) + ".." + std::to_string(INT32_MAX) + ")";
        const int32_t v = static_cast<int32_t>(n);
        SetRaw(value, def.type, &v, sizeof v);
        return {};
    }
    case ZELRV_TYPE_DOUBLE: {
        char *end = nullptr;
        const double d = std::strtod(copy.c_str(), &end);
        // isfinite also refuses "inf", "nan" and texts that overflow to infinity, such as "1e999".
        if (copy.empty() || *end != '\0' || std::isspace(static_cast<unsigned char>(copy[0])) || !std::isfinite(d))
            return "\"" + copy + "\" is not a number";
        SetRaw(value, def.type, &d, sizeof d);
        return {};
    }
    case ZELRV_TYPE_UUID: {
        unsigned char raw[16];
        if (!ParseUuid(text, raw)) return "\"" + copy + "\" is not a UUID";
        SetRaw(value, def.type, raw, sizeof raw);
        return {};
    }
    case ZELRV_TYPE_CHAR:
        // One byte, not one multi-byte character.
        if (text.size() != 1) return "\"" + copy + "\" is not one character";
        SetRaw(value, def.type, text.data(), 1);
        return {};
    case ZELRV_TYPE_BINARY: {
        unsigned char raw[ZELRV_DATA_MAX];
        // The definition fixes the size, so def.length 4 needs exactly 8 digits. An n over
        // ZELRV_DATA_MAX is refused before ParseHex could write past raw.
        const std::size_t n = static_cast<std::size_t>(def.length);
        if (n > ZELRV_DATA_MAX || !ParseHex(text, raw, n))
            return "\"" + copy + "\" is not " + std::to_string(2 * n) + " hex digits";
        SetRaw(value, def.type, raw, n);
        return {};
    }
    default: return "has an unknown type";
    }
}

// A length of 0 or less renders as "", the same as no value. n is capped at ZELRV_DATA_MAX, so
// data is never read past its size.
std::string RenderValue(const ZELData &value, int32_t type) {
    if (value.length <= 0) return {};
    const std::size_t n = static_cast<std::size_t>(std::min(value.length, ZELRV_DATA_MAX));
    switch (type) {
    case ZELRV_TYPE_STRING:
    case ZELRV_TYPE_TEXT:
    case ZELRV_TYPE_CHAR: return std::string(reinterpret_cast<const char *>(value.data), n);
    case ZELRV_TYPE_LONG:
    case ZELRV_TYPE_FLAG: {
        int32_t v = 0;
        // A stored value shorter than 4 bytes fills only the low bytes of a zeroed int; the rest
        // read as 0.
        std::memcpy(&v, value.data, std::min(n, sizeof v));
        return std::to_string(v);
    }
    case ZELRV_TYPE_DOUBLE: {
        double d = 0;
        std::memcpy(&d, value.data, std::min(n, sizeof d));
        char text[64];
        // 17 significant digits always read back to the same double, so this text is the fallback.
        std::snprintf(text, sizeof text, "%.17g", d);
        // The shortest of %.15g..%.17g that reads back the same value.
        for (int digits = 15; digits < 17; ++digits) {
            char shorter[64];
            std::snprintf(shorter, sizeof shorter, "%.*g", digits, d);
            if (std::strtod(shorter, nullptr) == d) return shorter;
        }
        return text;
    }
    case ZELRV_TYPE_UUID: {
        const std::string hex = Hex(value.data, std::min<std::size_t>(n, 16));
        // With fewer than 16 stored bytes the hex is returned as is, without dashes.
        if (hex.size() != 32) return hex;
        return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
               hex.substr(20);
    }
    case ZELRV_TYPE_BINARY: return Hex(value.data, n);
    default: return {};
    }
}

// A backslash is doubled, so an escaped newline "\n" can be told apart from a literal backslash
// followed by n. Other control characters pass through unchanged.
std::string Escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace zelex_tool
