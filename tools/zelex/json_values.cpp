// json_values.cpp - property values as JSON (see json_values.h).
#include "json_values.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace zelex_tool {
namespace {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool ValidUtf8(std::string_view text) {
    // Reads the bytes as unsigned so that the lead-byte masks below compare the same whether or
    // not char is signed.
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        // n is the number of continuation bytes after the lead byte. least is the smallest code
        // point that needs that many bytes, so anything below it is an overlong form: C0 80
        // decodes to 0, which is below 0x80, and is rejected.
        std::size_t n = 0;
        uint32_t code = 0, least = 0;
        if ((c & 0xe0) == 0xc0) {
            n = 1, code = c & 0x1f, least = 0x80;
        } else if ((c & 0xf0) == 0xe0) {
            n = 2, code = c & 0x0f, least = 0x800;
        } else if ((c & 0xf8) == 0xf0) {
            n = 3, code = c & 0x07, least = 0x10000;
        } else {
            // A continuation byte (10xxxxxx) or a byte from F8 to FF in lead position is rejected.
            return false;
        }
        // The sequence needs n + 1 bytes from p, so end - p <= n means it is cut off by the end of
        // the text.
        if (static_cast<std::size_t>(end - p) <= n) return false;
        for (std::size_t i = 1; i <= n; ++i) {
            if ((p[i] & 0xc0) != 0x80) return false;
            code = (code << 6) | (p[i] & 0x3f);
        }
        // ED A0 80 decodes to 0xD800, a surrogate, and F4 90 80 80 decodes to 0x110000, above the
        // limit; both are rejected.
        if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
        p += n + 1;
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the hex digits of `hex` into `out` (room for ZELRV_DATA_MAX bytes).
// Returns the number of bytes, or -1 for an odd number of digits, another
// character or more than ZELRV_DATA_MAX bytes.
int ReadHex(std::string_view hex, unsigned char *out) {
    // The size is checked before any decoding, so out is never written past ZELRV_DATA_MAX bytes.
    // An empty hex text returns 0.
    if (hex.size() % 2 != 0 || hex.size() / 2 > ZELRV_DATA_MAX) return -1;
    for (std::size_t i = 0; i < hex.size() / 2; ++i) {
        const int hi = HexDigit(hex[2 * i]), lo = HexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return -1;
        // For "a7", hi is 10 and lo is 7, giving 10 * 16 + 7 = 167.
        out[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return static_cast<int>(hex.size() / 2);
}

// The caller keeps n within value->data. ReadHex, the 16-byte UUID and the clamp in JsonText all
// bound it. With n 0 the length is 0, which readers take as no value.
void SetRaw(ZELData *value, int32_t type, const void *raw, std::size_t n) {
    value->type = type;
    value->length = static_cast<int32_t>(n);
    if (n > 0) std::memcpy(value->data, raw, n);
}

// Shortens a value for error messages. The replace handler lets invalid UTF-8 be dumped without an
// exception. A text longer than 40 characters becomes its first 37 plus "...", exactly 40.
std::string Described(const Json &json) {
    std::string text = json.dump(-1, ' ', false, Json::error_handler_t::replace);
    return text.size() > 40 ? text.substr(0, 37) + "..." : text;
}

}  // namespace

// Invalid UTF-8 longer than ZELRV_DATA_MAX is cut to that many bytes before it is rendered as hex.
Json JsonText(std::string_view text) {
    if (ValidUtf8(text)) return Json(std::string(text));
    ZELData raw{};
    SetRaw(&raw, ZELRV_TYPE_BINARY, text.data(), std::min<std::size_t>(text.size(), ZELRV_DATA_MAX));
    return Json{{"bytes", RenderValue(raw, ZELRV_TYPE_BINARY)}};
}

Json JsonValue(const ZELData &value, int32_t type) {
    // A length of 0 or below gives null, the same form that ParseJsonValue turns back into length
    // 0.
    if (value.length <= 0) return Json();
    // Clamps the length so that a recorded length beyond the buffer never reads past data.
    const std::size_t n = static_cast<std::size_t>(std::min(value.length, ZELRV_DATA_MAX));
    switch (type) {
    case ZELRV_TYPE_STRING:
    case ZELRV_TYPE_TEXT:
    case ZELRV_TYPE_CHAR: return JsonText(std::string_view(reinterpret_cast<const char *>(value.data), n));
    case ZELRV_TYPE_LONG:
    case ZELRV_TYPE_FLAG: {
        int32_t v = 0;
        // Copies at most 4 bytes; a shorter value leaves the remaining bytes of v zero.
        std::memcpy(&v, value.data, std::min(n, sizeof v));
        return Json(v);
    }
    case ZELRV_TYPE_DOUBLE: {
        double d = 0;
        std::memcpy(&d, value.data, std::min(n, sizeof d));
        // JSON has no literal for an infinity, so it becomes the string that ParseJsonValue
        // accepts back.
        if (std::isinf(d)) return Json(d > 0 ? "inf" : "-inf");
        return Json(d);
    }
    case ZELRV_TYPE_UUID:
    case ZELRV_TYPE_BINARY: return Json(RenderValue(value, type));
    default: return Json();
    }
}

// The value is reset first, so every path, including each error return, leaves it typed as
// def.type with length 0 unless a value is set.
std::string ParseJsonValue(const PropertyDef &def, const Json &json, ZELData *value) {
    *value = ZELData{};
    value->type = def.type;
    // Null is accepted for every type, including unknown ones, and means no value.
    if (json.is_null()) return {};
    // A negative declared length counts as 0, so any non-empty string or binary is then too long.
    const std::size_t declared = static_cast<std::size_t>(std::max(def.length, 0));
    switch (def.type) {
    case ZELRV_TYPE_STRING:
    case ZELRV_TYPE_TEXT:
    case ZELRV_TYPE_CHAR: {
        std::string bytes;
        if (json.is_string()) {
            bytes = json.get<std::string>();
        } else if (json.is_object() && json.size() == 1 && json.contains("bytes") && json["bytes"].is_string()) {
            unsigned char raw[ZELRV_DATA_MAX];
            const int n = ReadHex(json["bytes"].get_ref<const std::string &>(), raw);
            if (n < 0) return "\"bytes\" is not hex digits of at most " + std::to_string(ZELRV_DATA_MAX) + " bytes";
            bytes.assign(reinterpret_cast<const char *>(raw), static_cast<std::size_t>(n));
        } else {
            return "expected a string, got " + Described(json);
        }
        // Checked after decoding, so a 00 byte given in hex is rejected too.
        if (bytes.find('\0') != std::string::npos) return "a text cannot hold a NUL character";
        // A char holds one byte whatever its declared length.
        const std::size_t limit = def.type == ZELRV_TYPE_CHAR ? 1 : declared;
        if (bytes.size() > limit)
            return std::to_string(bytes.size()) + " bytes, longer than the declared " + std::to_string(limit);
        SetRaw(value, def.type, bytes.data(), bytes.size());
        return {};
    }
    case ZELRV_TYPE_LONG:
    case ZELRV_TYPE_FLAG: {
        if (!json.is_number_integer()) return "expected an integer, got " + Described(json);
        // An unsigned JSON integer cannot be negative, so only its upper bound is checked. Reading
        // 3000000000 as int64 would still fit, but a value above INT64_MAX would wrap, which is
        // why the two cases are split.
        const bool in_range = json.is_number_unsigned()
                                  ? json.get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX)
                                  : json.get<int64_t>() >= INT32_MIN && json.get<int64_t>() <= INT32_MAX;
        if (!in_range) return Described(json) + " is out of range (-2147483648..2147483647)";
        // After the range check the int64 value converts to int32 exactly.
        const int32_t v = static_cast<int32_t>(json.get<int64_t>());
        SetRaw(value, def.type, &v, sizeof v);
        return {};
    }
    case ZELRV_TYPE_DOUBLE: {
        double d = 0;
        if (json.is_number()) {
            d = json.get<double>();
        } else if (json == "inf" || json == "-inf") {
            d = json == "inf" ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
        } else {
            return "expected a number, got " + Described(json);
        }
        SetRaw(value, def.type, &d, sizeof d);
        return {};
    }
    case ZELRV_TYPE_UUID: {
        unsigned char raw[16];
        // A non-string fails before ParseUuid is called.
        if (!json.is_string() || !ParseUuid(json.get_ref<const std::string &>(), raw))
            return "expected a UUID (8-4-4-4-12 hex digits), got " + Described(json);
        SetRaw(value, def.type, raw, sizeof raw);
        return {};
    }
    case ZELRV_TYPE_BINARY: {
        unsigned char raw[ZELRV_DATA_MAX];
        // A non-string maps to -1 so that it shares the hex error message.
        const int n = json.is_string() ? ReadHex(json.get_ref<const std::string &>(), raw) : -1;
        if (n < 0) return "expected hex digits, two a byte, got " + Described(json);
        // ReadHex already bounds the value by ZELRV_DATA_MAX; here it is also held to the
        // property's declared length.
        if (static_cast<std::size_t>(n) > declared)
            return std::to_string(n) + " bytes, longer than the declared " + std::to_string(declared);
        SetRaw(value, def.type, raw, static_cast<std::size_t>(n));
        return {};
    }
    // An unknown type is an error only for a non-null value, since null returned above.
    default: return "the property has an unknown type";
    }
}

void PrintJson(const Json &document) {
    // dump adds no trailing newline, so one is written after it.
    const std::string text = document.dump(2);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

void JsonArrayPrinter::Add(const Json &element) {
    // One level deeper than the array: every line of the element's own
    // text indented two more blanks (strings hold no raw line breaks).
    std::string text = count_++ == 0 ? "[\n  " : ",\n  ";
    for (const char c : element.dump(2)) {
        text += c;
        // Each line break in the element gains two blanks. This works because dumped strings write
        // their line breaks as \n escapes, so every raw newline is a line of the layout.
        if (c == '\n') text += "  ";
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// With no elements this prints "[]" on one line, as dump(2) does for an empty array.
void JsonArrayPrinter::Finish() { std::fputs(count_ == 0 ? "[]\n" : "\n]\n", stdout); }

}  // namespace zelex_tool
