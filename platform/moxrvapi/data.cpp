// data.cpp - reading and filling ZELData values.
//
// A reader never goes past the data area: texts and binaries are limited to
// min(length, ZELRV_DATA_MAX) bytes (a negative length counts as 0), and the
// fixed-size types read their size from the data area, which always holds it.
#include <algorithm>
#include <cstring>

#include "store.h"
#include "values.h"

namespace moxrv {

namespace {

size_t ValidBytes(const ZELData *value) {
    return static_cast<size_t>(std::clamp<int32_t>(value->length, 0, ZELRV_DATA_MAX));
}

int32_t ToChars(const ZELData *value, int32_t max, char *buffer) {
    if (value == nullptr || buffer == nullptr) return ZELRV_RC_INVALID_POINTER;
    if (max < 0) return ZELRV_RC_BUFFER_TOO_SMALL;
    if (FamilyOf(value->type) != Family::Text) return ZELRV_RC_DATATYPE_MISMATCH;
    size_t n = std::min(ValidBytes(value), static_cast<size_t>(max));
    // A text value never holds a terminator; stop at one all the same.
    n = strnlen(reinterpret_cast<const char *>(value->data), n);
    std::memcpy(buffer, value->data, n);
    buffer[n] = '\0';
    return ZELRV_RC_OK;
}

template <class T>
int32_t ToFixed(const ZELData *value, T *out, Family family) {
    if (value == nullptr || out == nullptr) return ZELRV_RC_INVALID_POINTER;
    if (FamilyOf(value->type) != family) return ZELRV_RC_DATATYPE_MISMATCH;
    std::memcpy(out, value->data, sizeof(T));
    return ZELRV_RC_OK;
}

}  // namespace

int32_t Data_ToString(const ZELData *value, int32_t max, char *buffer) { return ToChars(value, max, buffer); }

int32_t Data_ToText(const ZELData *value, int32_t max, char *buffer) { return ToChars(value, max, buffer); }

int32_t Data_ToBinary(const ZELData *value, int32_t max, void *buffer) {
    if (value == nullptr || buffer == nullptr) return ZELRV_RC_INVALID_POINTER;
    if (max < 0) return ZELRV_RC_BUFFER_TOO_SMALL;
    if (FamilyOf(value->type) != Family::Binary) return ZELRV_RC_DATATYPE_MISMATCH;
    size_t n = std::min(ValidBytes(value), static_cast<size_t>(max));
    std::memcpy(buffer, value->data, n);
    return ZELRV_RC_OK;
}

int32_t Data_ToLong(const ZELData *value, int32_t *out) { return ToFixed(value, out, Family::Integer); }

int32_t Data_ToFlag(const ZELData *value, int32_t *out) { return ToFixed(value, out, Family::Integer); }

int32_t Data_ToDouble(const ZELData *value, double *out) { return ToFixed(value, out, Family::Double); }

int32_t Data_ToUuid(const ZELData *value, unsigned char out[16]) {
    if (value == nullptr || out == nullptr) return ZELRV_RC_INVALID_POINTER;
    if (FamilyOf(value->type) != Family::Uuid) return ZELRV_RC_DATATYPE_MISMATCH;
    std::memcpy(out, value->data, 16);
    return ZELRV_RC_OK;
}

int32_t Data_ToChar(const ZELData *value, char *out) {
    if (value == nullptr || out == nullptr) return ZELRV_RC_INVALID_POINTER;
    if (FamilyOf(value->type) != Family::Text) return ZELRV_RC_DATATYPE_MISMATCH;
    *out = value->length > 0 ? static_cast<char>(value->data[0]) : '\0';
    return ZELRV_RC_OK;
}

int32_t Data_Set(ZELData *value, int32_t type, int32_t length, const void *raw) {
    if (value == nullptr) return ZELRV_RC_INVALID_POINTER;
    if (!ValidType(type)) return ZELRV_RC_DATATYPE_INVALID;
    if (length < 0) return ZELRV_RC_INVALID_LENGTH;
    if (length > ZELRV_DATA_MAX) return ZELRV_RC_TOO_LONG;
    int32_t fixed = type == ZELRV_TYPE_CHAR ? 1 : FixedSize(type);
    if (fixed != 0 && length != fixed) return ZELRV_RC_INVALID_LENGTH;
    if (length > 0 && raw == nullptr) return ZELRV_RC_INVALID_POINTER;
    // `raw` may point into *value itself (a record's own value area).
    unsigned char copy[ZELRV_DATA_MAX];
    if (length > 0) std::memcpy(copy, raw, static_cast<size_t>(length));
    FillData(value, type, std::string_view(reinterpret_cast<const char *>(copy), static_cast<size_t>(length)));
    return ZELRV_RC_OK;
}

}  // namespace moxrv
