// conversion.cpp - typed repository values to and from text.
//
// The bytes of a ZELData are never interpreted here: reading goes through
// the client library's reader for the value's type and filling through
// ZELRV_Data_Set.  Every rendering is kept within the caller's maximum.
#include <uuid/uuid.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "frame/frame.h"
#include "zelex.h"

using zelex::IsKnownType;
using zelex::SetOperationName;
using zelex::TraceMessage;

bool zelex::IsKnownType(int32_t type) {
    switch (type) {
    case ZELRV_TYPE_STRING:
    case ZELRV_TYPE_LONG:
    case ZELRV_TYPE_DOUBLE:
    case ZELRV_TYPE_UUID:
    case ZELRV_TYPE_FLAG:
    case ZELRV_TYPE_TEXT:
    case ZELRV_TYPE_CHAR:
    case ZELRV_TYPE_BINARY: return true;
    default: return false;
    }
}

namespace {

// The text read as a decimal integer: leading blanks and a sign allowed,
// reading stops at the first non-digit, no digits give 0.  Values outside
// 32 bits are clamped instead of overflowing.
int32_t TextToInt32(const char *text) {
    errno = 0;
    long v = std::strtol(text, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t RenderToString(const ZELData *value, int32_t type, int32_t length, char *buffer, int32_t max_length) {
    // The buffer holds max_length characters and a terminator.
    const size_t room = static_cast<size_t>(max_length) + 1;
    int32_t rc = 0;
    switch (type) {
    case ZELRV_TYPE_STRING: return ZELRV_Data_ToString(value, max_length, buffer);
    case ZELRV_TYPE_TEXT: return ZELRV_Data_ToText(value, max_length, buffer);
    case ZELRV_TYPE_LONG:
    case ZELRV_TYPE_FLAG: {
        int32_t n = 0;
        rc = type == ZELRV_TYPE_LONG ? ZELRV_Data_ToLong(value, &n) : ZELRV_Data_ToFlag(value, &n);
        if (rc == 0) std::snprintf(buffer, room, "%d", n);
        return rc;
    }
    case ZELRV_TYPE_DOUBLE: {
        double d = 0.0;
        rc = ZELRV_Data_ToDouble(value, &d);
        if (rc == 0) std::snprintf(buffer, room, "%f", d);
        return rc;
    }
    case ZELRV_TYPE_UUID: {
        unsigned char raw[16];
        rc = ZELRV_Data_ToUuid(value, raw);
        if (rc != 0) return rc;
        char text[37];
        uuid_unparse_lower(raw, text);
        std::snprintf(buffer, room, "%s", text);
        return 0;
    }
    case ZELRV_TYPE_CHAR:
        rc = ZELRV_Data_ToChar(value, buffer);
        buffer[1] = '\0';
        return rc;
    case ZELRV_TYPE_BINARY: {
        int32_t end = length < max_length ? length : max_length;
        if (end < 0) end = 0;
        // Bytes the value does not deliver read as zero, not as stale
        // buffer contents.
        std::memset(buffer, 0, static_cast<size_t>(end));
        rc = ZELRV_Data_ToBinary(value, max_length, buffer);
        buffer[end] = '\0';
        return rc;
    }
    default: return ZELEX_RC_DATATYPE_INVALID;
    }
}

int32_t ParseToData(const char *text, ZELData *value, int32_t type, int32_t defined_length) {
    switch (type) {
    case ZELRV_TYPE_STRING:
    case ZELRV_TYPE_TEXT: {
        size_t n = std::strlen(text);
        if (n > static_cast<size_t>(INT32_MAX)) return ZELEX_RC_TOO_LONG;
        return ZELRV_Data_Set(value, type, static_cast<int32_t>(n), text);
    }
    case ZELRV_TYPE_LONG:
    case ZELRV_TYPE_FLAG: {
        int32_t n = TextToInt32(text);
        return ZELRV_Data_Set(value, type, 4, &n);
    }
    case ZELRV_TYPE_DOUBLE: {
        double d = std::strtod(text, nullptr);
        return ZELRV_Data_Set(value, type, 8, &d);
    }
    case ZELRV_TYPE_UUID: {
        uuid_t raw;
        if (std::strcmp(text, "0") == 0) {
            uuid_clear(raw);
        } else if (uuid_parse(text, raw) != 0) {
            return ZELEX_RC_DATATYPE_INVALID;
        }
        return ZELRV_Data_Set(value, type, 16, raw);
    }
    case ZELRV_TYPE_CHAR: return ZELRV_Data_Set(value, type, 1, text);
    case ZELRV_TYPE_BINARY: {
        // A value holds at most ZELRV_DATA_MAX bytes.  The text is read
        // up to its terminator at most; the remaining bytes are zero.
        if (defined_length > ZELRV_DATA_MAX) return ZELEX_RC_TOO_LONG;
        unsigned char raw[ZELRV_DATA_MAX] = {};
        size_t n = strnlen(text, static_cast<size_t>(defined_length));
        std::memcpy(raw, text, n);
        return ZELRV_Data_Set(value, type, defined_length, raw);
    }
    default: return ZELEX_RC_DATATYPE_INVALID;
    }
}

}  // namespace

extern "C" ZELEX_API int32_t ZELEx_ZELDataToString(const ZELData *value, int32_t type, int32_t length, char *buffer,
                                                   int32_t max_length) {
    SetOperationName("ZELEx_ZELDataToString");
    TraceMessage("Started...");
    int32_t rc = 0;
    if (max_length < 1) {
        rc = ZELEX_RC_BUFFER_TOO_SMALL;
    } else if (!IsKnownType(type)) {
        TraceMessage("Unknown ZEL data type %d\n", type);
        rc = ZELEX_RC_DATATYPE_INVALID;
    } else if (value == nullptr || buffer == nullptr) {
        rc = ZELEX_RC_INVALID_POINTER;
    } else {
        rc = RenderToString(value, type, length, buffer, max_length);
    }
    TraceMessage("End, rc = %d", rc);
    return rc;
}

extern "C" ZELEX_API int32_t ZELEx_StringToZELData(const char *text, ZELData *value, int32_t type,
                                                   int32_t defined_length) {
    SetOperationName("ZELEx_StringToZELData");
    TraceMessage("Started...");
    int32_t rc = 0;
    if (defined_length < 1) {
        rc = ZELEX_RC_INVALID_LENGTH;
    } else if (!IsKnownType(type)) {
        TraceMessage("Unknown ZEL data type %d", type);
        rc = ZELEX_RC_DATATYPE_INVALID;
    } else if (text == nullptr || value == nullptr) {
        rc = ZELEX_RC_INVALID_POINTER;
    } else {
        rc = ParseToData(text, value, type, defined_length);
    }
    TraceMessage("End, rc = %d", rc);
    return rc;
}
