/*
 * zelex.h - the zelex repository interface.
 *
 * This header is the whole published interface of libzelex.  If a function
 * is not declared here, it is not part of the interface.
 *
 * Conventions
 *   - Every ZELEx_ operation returns a signed 32-bit return code (ZELEX_RC_*,
 *     0 on success; ZELEx_PrintError gives the text), except the tests whose
 *     names begin with If or Is and the few queries documented otherwise.
 *   - Repository handles come from ZELEx_StartUp and are passed first.
 *   - Memory that zelex hands to a caller (allocated lists, property lists)
 *     is released through zelex: ZELEx_Free, ZELEx_FreePropertyStruct.
 *     Buffers a caller lends stay the caller's; their required sizes are
 *     given with each function.
 *   - zelex keeps process-wide state (trace, retry count, static text
 *     buffers, enumeration stores): use it from one thread at a time.
 */
#ifndef ZELEX_H
#define ZELEX_H

#include <stdint.h>

#include "moxrvapi.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(ZELEX_BUILD)
#define ZELEX_API __attribute__((visibility("default")))
#else
#define ZELEX_API
#endif

/* ---- Return codes (texts: ZELEx_PrintError) -------------------------------- */
#define ZELEX_RC_OK                0
#define ZELEX_RC_UNKNOWN           3
#define ZELEX_RC_INVALID_OBJECT    8
#define ZELEX_RC_INVALID_CLASS     10
#define ZELEX_RC_MORE_DATA         14
#define ZELEX_RC_END_OF_DATA       15
#define ZELEX_RC_NO_MATCH          16
#define ZELEX_RC_NO_MEMORY         18
#define ZELEX_RC_BUFFER_TOO_SMALL  26
#define ZELEX_RC_DATABASE          29
#define ZELEX_RC_DATATYPE_INVALID  33
#define ZELEX_RC_DATATYPE_MISMATCH 34
#define ZELEX_RC_SUPERCLASS_MISSING 38
#define ZELEX_RC_OPERATION_FAILED  44
#define ZELEX_RC_INVALID_LENGTH    67

/* A UUID in the platform's binary layout (16 bytes, passed by value). */
typedef struct ZELEx_UUID {
    unsigned char bytes[16];
} ZELEx_UUID;

/* One node of a property list: a name/value pair held as text. */
#define ZELEX_PROPERTY_NAME_SIZE  128   /* name: at most 127 characters  */
#define ZELEX_PROPERTY_VALUE_SIZE 256   /* value: at most 255 characters */
typedef struct PropertyStruct {
    char name[ZELEX_PROPERTY_NAME_SIZE];
    char value[ZELEX_PROPERTY_VALUE_SIZE];
    struct PropertyStruct *next;
} PropertyStruct;

/* ==== Session, version, memory ============================================ */

/* The declarations of the frame are added here (session, trace, errors,
 * property list, value conversion), followed by those of the classes,
 * objects and associations subsystems. */

#ifdef __cplusplus
}
#endif

#endif /* ZELEX_H */
