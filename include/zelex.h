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
#define ZELEX_RC_OK                         0
#define ZELEX_RC_UNKNOWN                    3
#define ZELEX_RC_NOT_IMPLEMENTED            4
#define ZELEX_RC_INVALID_KERNEL             5
#define ZELEX_RC_INVALID_MAP_FILE           6
#define ZELEX_RC_INVALID_REPOSITORY         7
#define ZELEX_RC_INVALID_OBJECT             8
#define ZELEX_RC_INVALID_PARENT             9
#define ZELEX_RC_INVALID_CLASS              10
#define ZELEX_RC_INVALID_POINTER            11
#define ZELEX_RC_SELECT_IN_PROGRESS         12
#define ZELEX_RC_NO_SELECT                  13
#define ZELEX_RC_MORE_DATA                  14
#define ZELEX_RC_END_OF_DATA                15
#define ZELEX_RC_NO_MATCH                   16
#define ZELEX_RC_MAX_SUBSCRIPTIONS          17
#define ZELEX_RC_NO_MEMORY                  18
#define ZELEX_RC_INVALID_WINDOW             19
#define ZELEX_RC_KERNEL_NOT_READY           20
#define ZELEX_RC_NO_POPUP_MENU              21
#define ZELEX_RC_PROCESS_NOT_STARTED        22
#define ZELEX_RC_INVALID_MENU_ID            23
#define ZELEX_RC_INVALID_OPERATOR           24
#define ZELEX_RC_INVALID_REPOSITORY_CONTEXT 25
#define ZELEX_RC_BUFFER_TOO_SMALL           26
#define ZELEX_RC_TOO_MANY_CONNECTIONS       27
#define ZELEX_RC_LOGIN_FAILED               28
#define ZELEX_RC_DATABASE                   29 /* retried by every repository operation */
#define ZELEX_RC_TRUNCATED                  30
#define ZELEX_RC_MISSING_CLASSNAME          31
#define ZELEX_RC_CLASS_VIRTUAL              32
#define ZELEX_RC_DATATYPE_INVALID           33
#define ZELEX_RC_DATATYPE_MISMATCH          34
#define ZELEX_RC_REQUIRED_MISSING           35
#define ZELEX_RC_TEMPORARY_FILE             36
#define ZELEX_RC_CLP_MISSING                37
#define ZELEX_RC_SUPERCLASS_MISSING         38
#define ZELEX_RC_NO_ILP                     39
#define ZELEX_RC_INVALID_PROPERTY           40
#define ZELEX_RC_TOO_LONG                   41
#define ZELEX_RC_CLASS_EXISTS               42
#define ZELEX_RC_INVALID_PROP_NAME          43
#define ZELEX_RC_OPERATION_FAILED           44
#define ZELEX_RC_SYSTEM_CLASS               45
#define ZELEX_RC_HAS_SUBCLASS               46
#define ZELEX_RC_HAS_INSTANCE               47
#define ZELEX_RC_PROPERTY_EXISTS            48
#define ZELEX_RC_LIBRARY_NOT_LOADED         49
#define ZELEX_RC_MENU_FORMAT                50
#define ZELEX_RC_MENU_PARAMS_TOO_LONG       51
#define ZELEX_RC_REGISTRY_KEY               52
#define ZELEX_RC_MENU_PARAM_NOT_FOUND       53
#define ZELEX_RC_SYSTEM_ERROR               54
#define ZELEX_RC_INVALID_VALUE              55
#define ZELEX_RC_VERSION                    56
#define ZELEX_RC_INVALID_NOTIFICATION       57
#define ZELEX_RC_CREATE_PROCESS             58
#define ZELEX_RC_INVALID_NOTIFY_HANDLE      59
#define ZELEX_RC_NOTIFICATION_ENABLED       60
#define ZELEX_RC_CONNECTION_BUSY            61
#define ZELEX_RC_READONLY                   62
#define ZELEX_RC_CLASS_PROTECTED            63
#define ZELEX_RC_CANNOT_BE_REQUIRED         64
#define ZELEX_RC_NAME_NOT_UNIQUE            65
#define ZELEX_RC_REQUIRE_VALUE              66
#define ZELEX_RC_INVALID_LENGTH             67

/* A UUID in the platform's binary layout (16 bytes, passed by value). */
typedef struct ZELEx_UUID {
    unsigned char bytes[16];
} ZELEx_UUID;

/* One node of a property list: a name/value pair held as text. */
#define ZELEX_PROPERTY_NAME_SIZE  128 /* name: at most 127 characters  */
#define ZELEX_PROPERTY_VALUE_SIZE 256 /* value: at most 255 characters */
typedef struct PropertyStruct {
    char name[ZELEX_PROPERTY_NAME_SIZE];
    char value[ZELEX_PROPERTY_VALUE_SIZE];
    struct PropertyStruct *next;
} PropertyStruct;

/* ==== Session, version, memory ============================================ */

/* Starts a repository client kernel for `client_name` and connects it to the
 * repository `repository_name` (a repository file's path), passing the two
 * login texts unchanged.  On success stores the handles in *repository and
 * *kernel and returns 0; the caller ends the session with ZELEx_ShutDown.
 * On failure returns the kernel-start or connect code; after a failed
 * connect the kernel has been stopped again, so nothing is left running. */
ZELEX_API int32_t ZELEx_StartUp(const char *repository_name, const char *client_name, ZELRV_Repository **repository,
                                ZELRV_Kernel **kernel, const char *login1, const char *login2);

/* Disconnects `repository` and stops `kernel` (each only when not NULL; both
 * steps are always tried).  Returns the greater of the two codes (0 when
 * both succeeded or were skipped).  The caller's variables are not changed:
 * the handles are invalid afterwards. */
ZELEX_API int32_t ZELEx_ShutDown(ZELRV_Repository *repository, ZELRV_Kernel *kernel);

/* Sets the number of attempts that every repository operation makes when the
 * repository reports a transient database error (29); 5 at load.  The value
 * is stored as given and returned.  Below 1, operations make no attempt and
 * return 29 (ZELEX_RC_DATABASE). */
ZELEX_API int32_t ZELEx_SetSQLErrorRetries(int32_t retries);

/* Writes the product version of libzelex ("1.4.10") into `buffer`, cut to
 * `max_length` characters; `buffer` must hold max_length + 1 bytes.
 * Returns non-zero when the version was found, else 0 with an empty buffer. */
ZELEX_API int32_t ZELEx_GetDLLVersion(char *buffer, int32_t max_length);

/* As ZELEx_GetDLLVersion for any ELF file `file_name`: reads the product
 * version note.  Returns 0 and an empty buffer for a file without one (and
 * for a missing, unreadable or damaged file). */
ZELEX_API int32_t ZELEx_GetVersionFromFile(const char *file_name, char *buffer, int32_t max_length);

/* Releases memory that a ZELEx_ operation allocated and handed to the caller
 * (for example a comma-separated list).  NULL is a harmless no-op. */
ZELEX_API void ZELEx_Free(void *memory);

/* Kept for compatibility: the trace file is chosen only by the per-user
 * setting ZELEX_DEBUG_FILE, read when the library loads (see below).  This
 * function ignores its argument, changes nothing and returns 0. */
ZELEX_API int32_t ZELEx_SetDebugFile(const char *file_name);

/* ==== Error texts ========================================================== */

/* Returns the English text of return code `rc` ("No error message available
 * for this return code" for codes without one).  The text lives in one
 * static buffer of the library, overwritten by the next call. */
ZELEX_API const char *ZELEx_PrintError(int32_t rc);

/* ==== Property list ======================================================== */

/* A property list is a chain of PropertyStruct nodes that the caller may
 * walk itself; it is released with ZELEx_FreePropertyStruct.  Names are
 * compared exactly (case-sensitive, whole name); the first match counts.
 * Copied names are cut to 127 characters, values to 255. */

/* Returns a list of `count` nodes with empty names and values, or NULL when
 * count < 1 or memory is short. */
ZELEX_API PropertyStruct *ZELEx_AllocPropertyStruct(int32_t count);

/* Releases every node of `list` (may be NULL).  Always returns NULL. */
ZELEX_API PropertyStruct *ZELEx_FreePropertyStruct(PropertyStruct *list);

/* Returns the first node named `name`, or NULL. */
ZELEX_API PropertyStruct *ZELEx_FindPropertyInPropertyStruct(PropertyStruct *list, const char *name);

/* Returns 1 when a node named `name` exists, else 0. */
ZELEX_API int32_t ZELEx_IfPropertyExistInPropertyStruct(PropertyStruct *list, const char *name);

/* Appends a new node holding a copy of record->name and record->value at
 * the end of `list` (also when the name is already present).  The record
 * stays the caller's.  Returns 1, or 0 when `list` is empty (NULL) or no
 * node could be allocated (the list is then unchanged). */
ZELEX_API int32_t ZELEx_AddToPropertyStruct(PropertyStruct *list, const PropertyStruct *record);

/* Removes the first node named `name`.  Returns 1, or 0 when none has it.
 * The first node itself is never released, so the caller's list pointer
 * stays valid: when it matches, the second node's contents move into it
 * (and the second node is released); in a one-node list its name and value
 * are emptied instead. */
ZELEX_API int32_t ZELEx_DeleteFromPropertyStruct(PropertyStruct *list, const char *name);

/* Copies `value` (cut to 255 characters) into the first node named `name`.
 * Returns 1, or 0 when no node has the name. */
ZELEX_API int32_t ZELEx_SetValueInPropertyStruct(PropertyStruct *list, const char *name, const char *value);

/* Returns the number of nodes of `list` (0 for NULL). */
ZELEX_API int32_t ZELEx_CountPropertyStruct(PropertyStruct *list);

/* ==== Value conversion ===================================================== */

/* Renders the typed value `value` of data type `type` (ZELRV_TYPE_*) as
 * text into `buffer`, which must hold max_length + 1 bytes; the text never
 * exceeds max_length characters (longer renderings are cut).  `length` is
 * the value's data length; it places the terminator of binary (16) values.
 * Returns 0; 26 when max_length < 1 (nothing written); 33 for an unknown
 * type; 11 for a NULL pointer; or the client library's code of the read. */
ZELEX_API int32_t ZELEx_ZELDataToString(const ZELData *value, int32_t type, int32_t length, char *buffer,
                                        int32_t max_length);

/* Parses `text` as a value of data type `type` into *value, where
 * `defined_length` is the property's length in the repository.  Strings
 * (0, 12) take the whole text; integers (1, 11) and doubles (9) never fail
 * (unreadable text gives 0); a UUID (10) is the 36-character form or "0"
 * for the nil UUID; a character (14) is the first character; binary (16)
 * takes defined_length bytes of the text, stopping at its terminator and
 * zero-filling the rest.  Returns 0; 67 when defined_length < 1; 33 for an
 * unknown type or a text that is not a UUID; 41 for a binary length above
 * ZELRV_DATA_MAX; 11 for a NULL pointer; or the code of ZELRV_Data_Set. */
ZELEX_API int32_t ZELEx_StringToZELData(const char *text, ZELData *value, int32_t type, int32_t defined_length);

/* ==== Trace =================================================================
 * When the per-user file ${XDG_CONFIG_HOME:-$HOME/.config}/zelex/environment
 * holds a line ZELEX_DEBUG_FILE=<path> at the moment the library loads, the
 * operations append their trace lines ("<operation>: <message>") to <path>,
 * each flushed at once.  Nothing in this interface changes the trace. */

/* ==== Objects and instance-level properties ================================ */

/* Size of the buffer that ZELEx_GetNameByUuid fills: an object name of at
 * most 255 characters and its terminator.  Every class derived from
 * ManagedObject declares "name" as a string of 255 characters, which the
 * repository enforces, so its names always fit; a class that declares a
 * longer "name" of its own may hold names that are refused (26). */
#define ZELEX_OBJECT_NAME_SIZE 256

/*
 * Fills *record with the definition of the instance-level property
 * `property_name` of `class_name`: name, data type, declared length and
 * default value.  Writes no trace lines.  Returns 0, or the repository's
 * code (10 unknown class, 16 unknown property); *record is zeroed but for
 * its marker when the definition was looked for, untouched when the class
 * could not be read.
 */
ZELEX_API int32_t ZELEx_GetILPDataType(ZELRV_Repository *repository, const char *class_name, const char *property_name,
                                       InstancePropertyRecord *record);

/*
 * Finds the object named `object_name` of `class_name` (that class only) and
 * copies its 16-byte UUID into *uuid.  Returns 0; 8 when no object or more
 * than one has that name (*uuid untouched); 11 for a NULL `uuid`; or the
 * repository's code.
 */
ZELEX_API int32_t ZELEx_GetUuidByClassAndName(ZELRV_Repository *repository, const char *class_name,
                                              const char *object_name, ZELEx_UUID *uuid);

/*
 * Copies the name of the object of `class_name` whose UUID is `uuid`, with
 * its terminator, into `name`, which must hold ZELEX_OBJECT_NAME_SIZE bytes.
 * Returns 0; 3 when no object or more than one has that UUID; 26 when the
 * name is longer than ZELEX_OBJECT_NAME_SIZE - 1 characters (`name` is then
 * empty); 11 for a NULL `name`; or the repository's code.
 */
ZELEX_API int32_t ZELEx_GetNameByUuid(ZELRV_Repository *repository, ZELEx_UUID uuid, const char *class_name,
                                      char *name);

/* Returns 1 when exactly one object of `class_name` is named `object_name`,
 * else 0 (none, several, or a failure). */
ZELEX_API int ZELEx_IfObjectExist(ZELRV_Repository *repository, const char *object_name, const char *class_name);

/* As ZELEx_IfObjectExist, but returns the lookup's code: 0 when the object
 * exists, 8 when the name is missing or not unique, or the failure code. */
ZELEX_API int32_t ZELEx_IfObjectExists(ZELRV_Repository *repository, const char *object_name, const char *class_name);

/* Returns 1 when exactly one object of `class_name` has the UUID `uuid`,
 * else 0. */
ZELEX_API int ZELEx_IfObjectExistsByUuid(ZELRV_Repository *repository, ZELEx_UUID uuid, const char *class_name);

/*
 * Reads the properties of the object `object_name` of `class_name` as text.
 * With `list` NULL, stores in *count the number of properties of the
 * object ("uuid" and "name" included) and returns 0.  Otherwise fills the
 * caller's nodes in property order with every property but "uuid" and
 * "name" (values cut at 255 characters), until the properties or the nodes
 * run out, moves a node named "alarmset_name" to the second place, and
 * leaves *count alone: callers count first and lend count - 2 nodes.  When
 * several objects have the name, the first one delivered is read.  An
 * object that does not exist gives 0 with the list untouched.
 */
ZELEX_API int32_t ZELEx_BuildObjectStructure(ZELRV_Repository *repository, const char *class_name,
                                             const char *object_name, PropertyStruct *list, int32_t *count);

/*
 * Lists the objects of `class_name` whose properties equal every criterion
 * of `criteria` (NULL: all objects; one node per property; the node's value
 * is the text the property must equal, an empty value asks for a property
 * without value, "0" is the nil UUID).  Stores the number of matches in
 * *match_count and, when `buffer` is not NULL, writes their names
 * (`names` non-zero) or their class names (`names` 0) into it, joined by
 * ",": the buffer must hold every name and separator plus a terminator
 * (call with a NULL buffer to count first).  Returns 0; 33 for a criterion
 * that cannot be converted (bad UUID text, unsupported type); the code of
 * ZELEx_GetILPDataType for a property the class does not define; or the
 * repository's code.
 */
ZELEX_API int32_t ZELEx_EnumObjects(ZELRV_Repository *repository, const char *class_name, PropertyStruct *criteria,
                                    int32_t *match_count, char *buffer, int32_t names);

/*
 * Writes the names of the instance-level properties of `class_name` into
 * `list` (may be NULL), joined by ",", and their number into *count.  The
 * list holds at most ZELRV_NAME_BUFFER_SIZE bytes a name.  Returns 0 (also
 * for a class without ILPs) or the repository's code.
 */
ZELEX_API int32_t ZELEx_ReturnILPs(ZELRV_Repository *repository, const char *class_name, char *list, int32_t *count);

/*
 * Writes the property names of the objects of `class_name`, as a select of
 * the object `object_name` returns them, into `list` (may be NULL: count
 * only), joined by ",", and their number into *count.  The list holds at
 * most ZELRV_NAME_BUFFER_SIZE bytes a name.  Returns 0 or the repository's
 * code.
 */
ZELEX_API int32_t ZELEx_ReturnProperties(ZELRV_Repository *repository, const char *object_name, const char *class_name,
                                         char *list, int32_t *count);

/* Not implemented: always returns -1 and touches none of its arguments.
 * Instance-level properties are made with their class. */
ZELEX_API int32_t ZELEx_CreateILP(ZELRV_InstancePropertyList **ilp_list, ZELRV_Repository *repository,
                                  const char *superclass_name, PropertyStruct *properties, int32_t count);

/*
 * Changes the default value of the ILP `property_name` of `class_name` to
 * the value of `value` read as text of the property's data type.  Returns
 * 0, 33 for text a UUID property cannot take, or the repository's code
 * (nothing is changed when the definition cannot be read).
 */
ZELEX_API int32_t ZELEx_UpdateILPValue(ZELRV_Repository *repository, const char *class_name, const char *property_name,
                                       const char *value);

/*
 * Writes the value of the property `property_name` of the object
 * `object_name` of `class_name` as text into `value`, at most `length`
 * characters and a terminator: the buffer holds length + 1 bytes.  Returns
 * 0; 67 when length is below 1; the code of the name lookup (8 unknown
 * object); or the repository's code.
 */
ZELEX_API int32_t ZELEx_GetILPValue(ZELRV_Repository *repository, const char *class_name, const char *object_name,
                                    const char *property_name, char *value, int32_t length);

/* As ZELEx_GetILPValue for the object of `class_name` whose UUID is *uuid;
 * 15 when no object has it. */
ZELEX_API int32_t ZELEx_GetILPValueByUuid(ZELRV_Repository *repository, const char *class_name, const ZELEx_UUID *uuid,
                                          const char *property_name, char *value, int32_t length);

/*
 * Sets the property `property_name` of the object `object_name` of
 * `class_name` from the text `value`, read by the property's data type:
 * decimal for integers and flags, a decimal number for doubles, the
 * 36-character form or "0" (nil) for UUIDs, the first character for single
 * characters, the bytes zero-padded to the declared length for binary.
 * An empty text clears the property (binary: sets it to zeros).  Returns
 * 0; 16 when no object has that name; 33 for an unparsable UUID or a type
 * without text form; or the repository's code.
 */
ZELEX_API int32_t ZELEx_SetILPValue(ZELRV_Repository *repository, const char *class_name, const char *object_name,
                                    const char *property_name, const char *value);

/* As ZELEx_SetILPValue for the object of `class_name` whose UUID is `uuid`. */
ZELEX_API int32_t ZELEx_SetILPValueByUuid(ZELRV_Repository *repository, const char *class_name, ZELEx_UUID uuid,
                                          const char *property_name, const char *value);

/* ==== Objects: creation and deletion ======================================= */

/*
 * Creates an object of `class_name` named `object_name` with a new UUID
 * (not handed back: look it up by name).  Every node of `properties` (may be
 * NULL) sets one property from its text, converted to the data type the
 * class declares for it: texts and single characters as they stand;
 * integers, doubles and flags read as numbers (a flag is 1 for any non-zero
 * integer); UUIDs in the 36-character form or "0" (nil); binary values are
 * the bytes of the node's value field, at most the declared length and at
 * most the field's 256 bytes, zero-padded.  An empty text stores no value
 * (except for binary properties).  Nothing is created unless every node
 * converts.  Returns 0; the definition lookup's code for a property the
 * class does not define (16) or an unknown class (10); 33 for a type without
 * text form or a text that is not a UUID; 29 when the database stayed busy
 * through every attempt; or the repository's code (35 a required property
 * missing, 41 a text too long, ...).
 */
ZELEX_API int32_t ZELEx_CreateObject(ZELRV_Repository *repository, const char *class_name, const char *object_name,
                                     PropertyStruct *properties);

/* Deletes the object `object_name` of `class_name` (note the order: name,
 * then class), found by its name, together with every object of the class
 * that carries the same UUID (copies).  Inclusions that name it stay.
 * Returns 0; the lookup's code (8: no object or several have that name),
 * with nothing deleted; or the repository's code. */
ZELEX_API int32_t ZELEx_DeleteObject(ZELRV_Repository *repository, const char *object_name, const char *class_name);

/* Deletes the objects of `class_name` whose UUID is `uuid`.  Returns 0, also
 * when there was none, or the repository's code. */
ZELEX_API int32_t ZELEx_DeleteObjectByUuid(ZELRV_Repository *repository, ZELEx_UUID uuid, const char *class_name);

/*
 * With `recursive` 0, ZELEx_DeleteObject.  Otherwise deletes the object and
 * every object included below it (ZELEx_EnumChildInclusions), depth first:
 * each included object, and everything below it, before the object that
 * includes it.  An object already being deleted further up is not entered
 * again, so a cycle of inclusions ends (and its objects are deleted); the
 * depth of the tree is not limited by the stack.  The first object that
 * cannot be deleted (or whose children cannot be listed) ends the call with
 * its code, and every object that includes it stays, so calling again
 * finishes the job.  Inclusions are not deleted.  Uses the process-wide
 * inclusion store (one thread at a time).
 */
ZELEX_API int32_t ZELEx_DeleteObjectEx(ZELRV_Repository *repository, const char *object_name, const char *class_name,
                                       int recursive);

/* ==== Objects: status and severity ========================================== */

/* The object's "severity" read as an integer (a text that is not a number
 * reads as 0), or 999 when it cannot be read (unknown object or property, a
 * repository failure). */
ZELEX_API int32_t ZELEx_GetSeverity(ZELRV_Repository *repository, const char *class_name, const char *object_name);

/* As ZELEx_GetSeverity for the object's "status_no". */
ZELEX_API int32_t ZELEx_GetStatus(ZELRV_Repository *repository, const char *class_name, const char *object_name);

/* The display name of `severity` (0 to 9) in the repository, or "" when it
 * is outside 0..9 (no repository call is made) or has no name.  The text
 * lives in one static buffer of the library, overwritten by the next call. */
ZELEX_API const char *ZELEx_GetSeverityName(ZELRV_Repository *repository, int32_t severity);

/* Stores in *mapped the number that the status with the name of `status` in
 * `source` has in `destination`.  Returns 0, or the code of the failed step
 * (16 when either repository has no such status), leaving *mapped alone. */
ZELEX_API int32_t ZELEx_MapStatusNo(ZELRV_Repository *source, ZELRV_Repository *destination, int32_t status,
                                    int32_t *mapped);

/* ==== Objects: copies between repositories ================================
 * A copy carries its source's "uuid", so the by-UUID operations find it
 * again.  Every operation reads the source object with all its properties
 * and treats each by the table in docs/objects.md: most are copied as
 * they are (a text exactly as stored, quotes included); "date_ins" and
 * "date_modify" never; "status_no" is written translated into the
 * destination's numbering (ZELEx_MapStatusNo; when that fails the copy
 * keeps the source's number); "severity" and "propagate_status" are
 * written after the others (a property without value as 0, 0 and 1).
 * The first property that cannot be added ends the operation with its code
 * and nothing is created or updated.  The by-name operations refuse with
 * 41, before writing anything, a prefixed name or label, or a text value,
 * longer than 255 characters.  A database error (29) repeats the whole
 * attempt, from the select of the source (not ZELEx_CopyObjectByUuid).
 * Common codes: 16 when the source object (or, for the updates, the copy)
 * is not found; the repository's code otherwise (10 when the destination
 * does not define the class). */

/* Creates in `destination` a copy of the object `object_name` of
 * `class_name` in `source` (the first, when several share the name), with
 * the source's UUID; a `prefix` (NULL or "" for none) is put in front of
 * the copy's name and label.  "acknowledge" and "DSM_Server" are not
 * copied.  Returns 0 or a code as above. */
ZELEX_API int32_t ZELEx_CopyObject(ZELRV_Repository *source, ZELRV_Repository *destination, const char *class_name,
                                   const char *object_name, const char *prefix);

/* Creates in `destination` a copy of the object of `class_name` whose UUID
 * is `uuid` in `source`, every property but the two dates as it stands
 * (the status translated).  A single attempt; writes no trace.  Returns 0
 * or a code as above. */
ZELEX_API int32_t ZELEx_CopyObjectByUuid(ZELRV_Repository *source, ZELRV_Repository *destination, ZELEx_UUID uuid,
                                         const char *class_name);

/* Brings the copy of the object `object_name` of `class_name` up to date:
 * the copy is the object named `prefix` + `object_name` in `destination`
 * (its name is left alone; its label gets the prefix).  With
 * `copy_severity` set the severity is written too; `status_only` writes
 * nothing but "status_no", "propagate_status" (and "severity" with
 * `copy_severity`); `existing_only` passes over every property the copy
 * lacks.  "uuid", "name", "class_name", "alarmset_name" and "acknowledge"
 * are never written.  Returns 0 or a code as above. */
ZELEX_API int32_t ZELEx_UpdateObjectCopy(ZELRV_Repository *source, ZELRV_Repository *destination,
                                         const char *class_name, const char *object_name, const char *prefix,
                                         int copy_severity, int status_only, int existing_only);

/* Brings the copy with the UUID `uuid` up to date from the object of
 * `class_name` with that UUID in `source`: only the properties the copy
 * has, never the link and inclusion end points ("source_uuid",
 * "dest_port", ...), the severity only with `copy_severity` set.  Returns 0
 * or a code as above. */
ZELEX_API int32_t ZELEx_UpdateCopyByUuid(ZELRV_Repository *source, ZELRV_Repository *destination, ZELEx_UUID uuid,
                                         const char *class_name, int copy_severity);

/* Returns 1 when the object `source_name` of `class_name` in `source` and
 * the object `dest_name` of that class in `destination` both exist (each
 * the only one of its name) and have the same UUID, else 0. */
ZELEX_API int ZELEx_MatchUuidInSourceAndDest(ZELRV_Repository *source, ZELRV_Repository *destination,
                                             const char *source_name, const char *dest_name, const char *class_name);

/* ==== Inclusions ============================================================
 * An inclusion records that one object (the parent) contains another (the
 * child).  It is itself an object, of the class "Inclusion" unless an Ex
 * operation names a subclass, whose properties "parent_class",
 * "parent_uuid", "child_class" and "child_uuid" name the two objects.
 * Deleting an object does not delete its inclusions (see
 * ZELEx_DeleteObjectEx and the tool's "check"). */

/* Sizes of the lists that a copying call of ZELEx_EnumChildInclusions or
 * ZELEx_EnumParentInclusions writes, per object counted: a name (at most
 * 255 characters) or a class name (at most 31), each with its separator. */
#define ZELEX_INCLUSION_NAME_ITEM_SIZE  257
#define ZELEX_INCLUSION_CLASS_ITEM_SIZE 32

/*
 * Creates an inclusion of the class `inclusion_class` (NULL: "Inclusion")
 * saying that the object `parent_name` of `parent_class` includes the object
 * `child_name` of `child_class`; both are looked up by name
 * (ZELEx_GetUuidByClassAndName).  The inclusion gets a new UUID, copied to
 * *inclusion_uuid on success when it is not NULL.  Nothing is created when
 * either lookup fails.  Returns 0; the lookup's code (8: no object or
 * several have that name); 29 when the database stayed busy through every
 * attempt; or the repository's code.
 */
ZELEX_API int32_t ZELEx_CreateInclusionEx(ZELRV_Repository *repository, const char *inclusion_class,
                                          const char *parent_name, const char *child_name, const char *parent_class,
                                          const char *child_class, ZELEx_UUID *inclusion_uuid);

/* ZELEx_CreateInclusionEx with the class "Inclusion" and no UUID result. */
ZELEX_API int32_t ZELEx_CreateInclusion(ZELRV_Repository *repository, const char *parent_name, const char *child_name,
                                        const char *parent_class, const char *child_class);

/*
 * Deletes the inclusions of class `inclusion_class` (NULL: "Inclusion")
 * between the child `child_uuid` and the parent `parent_uuid`.  Returns 0
 * when exactly one was deleted; 16 when none was, or when several identical
 * ones were (they stay deleted); or the repository's code.
 */
ZELEX_API int32_t ZELEx_DeleteInclusionEx(ZELRV_Repository *repository, const char *inclusion_class,
                                          ZELEx_UUID child_uuid, ZELEx_UUID parent_uuid);

/* ZELEx_DeleteInclusionEx with the class "Inclusion". */
ZELEX_API int32_t ZELEx_DeleteInclusion(ZELRV_Repository *repository, ZELEx_UUID child_uuid, ZELEx_UUID parent_uuid);

/*
 * Tells whether an inclusion of class `inclusion_class` (NULL: "Inclusion")
 * joins the parent `parent_name` of `parent_class` to the child
 * `child_name` of `child_class`.  Returns 1 when one exists (its UUID, the
 * first one's when there are several, copied to *inclusion_uuid when that
 * is not NULL), 0 when none does or the select failed, or otherwise the
 * code of a failed name lookup (8: no object or several have that name) or
 * property read: any result but 0 and 1 is a return code.
 */
ZELEX_API int32_t ZELEx_IfInclusionExistEx(ZELRV_Repository *repository, const char *inclusion_class,
                                           const char *parent_name, const char *child_name, const char *parent_class,
                                           const char *child_class, ZELEx_UUID *inclusion_uuid);

/* ZELEx_IfInclusionExistEx with the class "Inclusion" and no UUID result. */
ZELEX_API int32_t ZELEx_IfInclusionExist(ZELRV_Repository *repository, const char *parent_name, const char *child_name,
                                         const char *parent_class, const char *child_class);

/*
 * The objects that the object `uuid` includes (its children), in two calls.
 *
 * Counting call (`names` or `classes` NULL): finds the inclusions whose
 * parent is `uuid` and looks each child up by its class and UUID together
 * with the extra `criteria` (a property list as ZELEx_EnumObjects takes it,
 * or NULL).  A child that no longer exists, does not match, or whose UUID
 * several objects of its class carry is left out.  Stores the number of
 * children found in *count and holds their names and class names inside
 * the library, replacing what an earlier counting call of either direction
 * held.  During the call a node is linked to the end of `criteria` and
 * unlinked again before it returns: the list must not be used elsewhere
 * meanwhile.  Returns 0; the code of the last child's lookup (or of the
 * select when no child was looked up); 18 out of memory; 26 when a child's
 * name is longer than 255 characters (nothing is held then).  A failed
 * call holds nothing.
 *
 * Copying call (both buffers given): writes the held names into `names`
 * and their class names, in the same order, into `classes`, each joined by
 * ","; `names` must hold *count x ZELEX_INCLUSION_NAME_ITEM_SIZE bytes and
 * `classes` *count x ZELEX_INCLUSION_CLASS_ITEM_SIZE, *count being the
 * counting call's result (with 0 children nothing is written).  Sets *count
 * again, releases what was held and returns 0; 13 when nothing is held (no
 * counting call since the last copying call, or it failed).
 *
 * `class_name` (the class of `uuid`) appears in the trace only.  The held
 * result is process-wide: one thread at a time.  A name that contains ","
 * cannot be told apart from two names in the lists.
 */
ZELEX_API int32_t ZELEx_EnumChildInclusions(ZELRV_Repository *repository, ZELEx_UUID uuid, const char *class_name,
                                            PropertyStruct *criteria, uint32_t *count, char *names, char *classes);

/* As ZELEx_EnumChildInclusions for the objects that include the object
 * `uuid` (its parents); it shares the held result with it. */
ZELEX_API int32_t ZELEx_EnumParentInclusions(ZELRV_Repository *repository, ZELEx_UUID uuid, const char *class_name,
                                             PropertyStruct *criteria, uint32_t *count, char *names, char *classes);

/*
 * Copies the inclusion (of the class "Inclusion") in which the object
 * `parent_name` of `parent_class` includes `child_name` of `child_class`
 * (note the order: name, then class, for each end), both looked up by name
 * in `source`, into `destination`: a new inclusion with every property of
 * the source's (the first, when there are several) as it stands, its
 * "uuid", "parent_uuid" and "child_uuid" included, and without value
 * where the source has none.  The copy is meaningful where both objects
 * exist with the same UUIDs (ZELEx_CopyObject keeps them).  On success the
 * inclusion's UUID is copied to *inclusion_uuid when that is not NULL.
 * Returns 0; 16 when `source` holds no such inclusion; the lookup's code
 * (8: no object or several have that name); 10 when the destination does
 * not define "Inclusion"; 29 when the database stayed busy through every
 * attempt; or the repository's code.
 */
ZELEX_API int32_t ZELEx_CopyInclusionEx(ZELRV_Repository *source, ZELRV_Repository *destination,
                                        const char *parent_name, const char *parent_class, const char *child_name,
                                        const char *child_class, ZELEx_UUID *inclusion_uuid);

/* Returns 1 when `repository` holds an inclusion of the class "Inclusion"
 * whose child is the object `uuid` of `class_name` with the
 * "child_sequence_no" `sequence`, else 0 (also for any failure). */
ZELEX_API int ZELEx_IfSequenceExists(ZELRV_Repository *repository, ZELEx_UUID uuid, const char *class_name,
                                     int32_t sequence);

/* ==== Links =================================================================
 * A link joins a source object to a destination object.  It is an object
 * of the class "Link" (or of a subclass an Ex operation names) whose
 * properties "source_class", "source_uuid", "dest_class" and "dest_uuid"
 * name its two ends; "source_seq" and "dest_seq" give the sequence numbers
 * of its ends (ZELEx_IfLinkIsValidEx).  Deleting an object does not delete
 * its links (the tool's "check" lists the links whose ends are gone). */

/*
 * Creates a link of the class `link_class` (NULL: "Link") from the object
 * `source_name` of `source_class` to `dest_name` of `dest_class`, both
 * looked up by name (ZELEx_GetUuidByClassAndName).  The link gets a new
 * UUID, copied to *link_uuid on success when that is not NULL.  Nothing is
 * created when either lookup fails.  Returns 0; the lookup's code (8: no
 * object or several have that name); 29 when the database stayed busy
 * through every attempt; or the repository's code.
 */
ZELEX_API int32_t ZELEx_CreateLinkEx(ZELRV_Repository *repository, const char *link_class, const char *source_name,
                                     const char *dest_name, const char *source_class, const char *dest_class,
                                     ZELEx_UUID *link_uuid);

/* ZELEx_CreateLinkEx with the class "Link" and no UUID result. */
ZELEX_API int32_t ZELEx_CreateLink(ZELRV_Repository *repository, const char *source_name, const char *dest_name,
                                   const char *source_class, const char *dest_class);

/* Deletes every link of the class `link_class` (NULL: "Link") from the
 * object `source_name` of `source_class` to `dest_name` of `dest_class`
 * (both looked up by name).  Returns 0 when at least one went; 16 when
 * there was none; the lookup's code; or the repository's code. */
ZELEX_API int32_t ZELEx_DeleteLinkEx(ZELRV_Repository *repository, const char *link_class, const char *source_name,
                                     const char *dest_name, const char *source_class, const char *dest_class);

/* ZELEx_DeleteLinkEx with the class "Link". */
ZELEX_API int32_t ZELEx_DeleteLink(ZELRV_Repository *repository, const char *source_name, const char *dest_name,
                                   const char *source_class, const char *dest_class);

/* Tells whether a link of the class "Link" joins the object `source_name`
 * of `source_class` to `dest_name` of `dest_class`.  Returns 1 when one
 * does, 0 when none does or the select failed, 3 when either end cannot
 * be found (whatever the lookup said), or the code of a criterion that
 * could not be built.  A few failures are reported on standard output. */
ZELEX_API int32_t ZELEx_IfLinkExist(ZELRV_Repository *repository, const char *source_name, const char *dest_name,
                                    const char *source_class, const char *dest_class);

/* Returns 1 when `class_name` is "Link" (answered without a repository
 * call) or a class whose direct superclass is "Link", else 0 (also for any
 * failure). */
ZELEX_API int ZELEx_IsLinkClass(ZELRV_Repository *repository, const char *class_name);

/* Returns 1 when `link_repository` holds exactly one link of the class
 * `link_class` with the UUID `uuid` and both its ends exist in
 * `check_repository` (each the only object of its class with its UUID;
 * the two repositories may be the same), else 0 (also for any failure;
 * the destination is not looked at when the source is missing). */
ZELEX_API int ZELEx_IfLinkIsValid(ZELRV_Repository *link_repository, ZELRV_Repository *check_repository,
                                  ZELEx_UUID uuid, const char *link_class);

/* As ZELEx_IfLinkIsValid, but each end must be the child of an inclusion
 * in `check_repository` whose "child_sequence_no" is the end's
 * "source_seq" / "dest_seq" (ZELEx_IfSequenceExists). */
ZELEX_API int ZELEx_IfLinkIsValidEx(ZELRV_Repository *link_repository, ZELRV_Repository *check_repository,
                                    ZELEx_UUID uuid, const char *link_class);

/* ==== Objects: queries that allocate their results ========================= *
 * Each answers in one call, with a single attempt (a database error, 29, is
 * returned rather than retried), and hands the caller memory that zelex
 * allocated: property lists are released with ZELEx_FreePropertyStruct,
 * comma-separated lists with ZELEx_Free. */

/*
 * Reads every property of the object `object_name` of `class_name`, "uuid"
 * and "name" included, as text (values cut at 255 characters) into a new
 * property list of one node per property, in property order with
 * "alarmset_name" moved to the second place.  Sets *list to NULL and
 * *count to 0 first; then *count to the number of properties and *list to
 * the list, which is the caller's also when a later read fails (the nodes
 * not reached stay empty).  An object that does not exist gives 0 with
 * *list NULL.  Returns 0; 18 when the list cannot be allocated; 11 for a
 * NULL `list` or `count`; or the repository's code.
 */
ZELEX_API int32_t ZELEx_MaBuildObjectStructure(ZELRV_Repository *repository, const char *class_name,
                                               const char *object_name, PropertyStruct **list, int32_t *count);

/*
 * As ZELEx_EnumObjects (same criteria, names flag and codes), but appends
 * the names (or class names) of the matches to the comma-separated list
 * *list: NULL, or a list that zelex allocated earlier, whose names stay in
 * front ("a,b" + c gives "a,b,c").  After the call *list is the caller's
 * (release it with ZELEx_Free), also when the call failed part-way: it
 * then holds the names appended so far, and 18 means memory ran out while
 * appending.  Stores the number of matches in *match_count (may be NULL).
 * Returns 0; 11 for a NULL `list`; 18; or ZELEx_EnumObjects's codes.
 */
ZELEX_API int32_t ZELEx_MaEnumObjects(ZELRV_Repository *repository, const char *class_name, PropertyStruct *criteria,
                                      int32_t *match_count, char **list, int32_t names);

/*
 * The children of the object whose UUID is `parent` (the objects that
 * inclusions place inside it) that also match every criterion of
 * `criteria` (NULL: all; as ZELEx_EnumObjects), in one call: their names are
 * appended to *names and their class names to *classes (each NULL or a list
 * zelex allocated; the two stay in step, the n-th name belonging to the
 * n-th class), and their number is stored in *count.  A child that no
 * longer exists is left out; one whose lookup finds several objects is
 * reported on standard output and left out.  `class_name` only names the
 * object in the trace.  The caller's criteria list is unchanged afterwards.
 * The lists are the caller's (ZELEx_Free) whatever the result.  Returns
 * 0; 11 for a NULL `count`, `names` or `classes`; 18 when memory runs out
 * (the lists keep the pairs appended so far); the select's code; or the
 * code of the last lookup.  Keeps no state between calls.
 */
ZELEX_API int32_t ZELEx_MaEnumChildInclusions(ZELRV_Repository *repository, ZELEx_UUID parent, const char *class_name,
                                              PropertyStruct *criteria, int32_t *count, char **names, char **classes);

/* As ZELEx_MaEnumChildInclusions for the parents of the object whose UUID
 * is `child` (the objects that contain it). */
ZELEX_API int32_t ZELEx_MaEnumParentInclusions(ZELRV_Repository *repository, ZELEx_UUID child, const char *class_name,
                                               PropertyStruct *criteria, int32_t *count, char **names, char **classes);

/* ==== Classes: the class catalogue ======================================== */

/* Writes the names of every class, comma-separated, into `list` and their
 * number into *count.  With a null `list` only counts: call once to count,
 * then with a buffer of 32 bytes a class.  An SQL error (29) is retried.
 * When the select fails `list` and *count are untouched; a failed fetch
 * leaves the names fetched so far.  Returns 0 or the repository's code. */
ZELEX_API int32_t ZELEx_GetClassList(ZELRV_Repository *repository, char *list, int32_t *count);

/* Returns 1 when the class `class_name` exists, 0 otherwise (any failure
 * gives 0).  One attempt, no retry. */
ZELEX_API int ZELEx_IfClassExists(ZELRV_Repository *repository, const char *class_name);

/* The direct subclasses of `super_class_name`, in two calls.
 * Counting (list null): selects them, stores their number in *count and
 * holds their comma-separated names inside the library (replacing whatever
 * an earlier counting call left); no subclass gives *count 0 and 0.  On a
 * failure nothing is held and *count is not written.
 * Copying (list not null): copies the held names into `list`, which must
 * hold 257 bytes a subclass counted, and releases them; nothing held gives
 * an empty list.  Returns 0 (count and class arguments unused).
 * The held list is process-wide: one thread at a time.  No retry. */
ZELEX_API int32_t ZELEx_EnumSubClasses(ZELRV_Repository *repository, const char *super_class_name, char *list,
                                       int32_t *count);

/* Appends `class_name` and every class below it, depth first, each class
 * before its subclasses, to the comma-separated *result (set *result to
 * NULL before the first call; release it with ZELEx_Free).  With
 * `leaves_only` non-zero only classes without subclasses are appended.
 * Stops at the first failing class and returns its code; the names appended
 * so far stay.  Returns 0, 11 for a null `result` or `class_name`, 18 when
 * out of memory, or the repository's code. */
ZELEX_API int32_t ZELEx_EnumAllSubClasses(ZELRV_Repository *repository, const char *class_name, char **result,
                                          int32_t leaves_only);

/* Creates the class `class_name` under the superclass named by the node
 * "super_class_name" of `clps` (a property list; further nodes are CLP
 * values for the new class), with the ILP defaults of `ilps` (may be NULL).
 * Returns 38 when `clps` names no superclass (nothing is sent to the
 * repository), 41 for a superclass name over 31 characters, or the code of
 * the failing step.  The instance-level list builder is not provided yet
 * (ZELEx_CreateILP returns -1), so no class is created and -1 is returned. */
ZELEX_API int32_t ZELEx_CreateClass(ZELRV_Repository *repository, const char *class_name, const PropertyStruct *clps,
                                    const PropertyStruct *ilps);

/* ==== Classes: class-level properties ====================================== */

/* Writes the names of the class's CLPs, comma-separated, into `list` (may be
 * NULL: only counts; 32 bytes a name suffice) and their number into *count
 * (0 after a failed select).  Retries an SQL error.  Returns 0 or the
 * repository's code. */
ZELEX_API int32_t ZELEx_ReturnCLPs(ZELRV_Repository *repository, const char *class_name, char *list, int32_t *count);

/* Writes the class's value of the CLP `property_name` as text into `value`,
 * converted by the CLP's declared type (ZELEx_ZELDataToString): at most
 * `length` characters and a terminator, so `value` holds length + 1 bytes.
 * Returns 67 for a length below 1 (no repository call), 11 for a null
 * `value`, 16 for an unknown CLP, or the conversion's code. */
ZELEX_API int32_t ZELEx_GetCLPValue(ZELRV_Repository *repository, const char *class_name, const char *property_name,
                                    char *value, int32_t length);

/* Sets the class's value of the CLP `property_name` from the text `value`,
 * converted by the CLP's declared type (ZELEx_StringToZELData; a text the
 * type cannot take fails there, before anything is stored).  Retries an
 * SQL error.  Returns 0, 11 for a null `value`, or the failing step's code. */
ZELEX_API int32_t ZELEx_SetCLPValue(ZELRV_Repository *repository, const char *class_name, const char *property_name,
                                    const char *value);

/* Builds the CLP value list of the class `class_name` about to be created:
 * one entry for each node of `properties` that the superclass defines, with
 * the node's value text.  The node "super_class_name" sets the superclass,
 * whose name is copied into `super_class_name` (32 bytes, in/out; its last
 * byte is always set to the terminator).  The node names, each with a
 * comma, must fit in 999 characters.
 * On 0 *list holds the value list, which the caller releases with
 * ZELRV_ClassPropertyList_Free; on any other code *list is NULL.  A node the
 * superclass lacks makes its lookup's code the result unless a later node
 * succeeds.  Returns 38 for a null `properties` (and says so on stdout),
 * 41 for a superclass name over 31 characters or names beyond 999
 * characters, 11 for a null `list` or `super_class_name`. */
ZELEX_API int32_t ZELEx_CreateCLP(ZELRV_ClassPropertyList **list, ZELRV_Repository *repository, const char *class_name,
                                  char *super_class_name, const PropertyStruct *properties, int32_t count);

#ifdef __cplusplus
}
#endif

#endif /* ZELEX_H */
