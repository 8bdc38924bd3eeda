/*
 * vbzelex.h - the zelex repository interface for Visual Basic-style callers.
 *
 * The VBZELEx_ functions of libzelex take their arguments in the forms a
 * Visual Basic declaration passes (integers, 8-bit texts, string variables,
 * arrays), call the matching ZELEx_ operation (include/zelex.h), and hand
 * the results back as automation strings and arrays (include/automation.h).
 * They add no repository logic of their own and keep no state between
 * calls.
 *
 * Handles
 *   Kernel and repository handles are pointer-sized integers (intptr_t; in
 *   Visual Basic terms LongPtr, the type 64-bit Visual Basic uses for
 *   handles), so that a 64-bit handle is never cut.  A handle variable is
 *   the address of the caller's intptr_t.  0 means no handle.
 *
 * Strings
 *   A string variable (BSTR *) receives a new BSTR holding the bytes of the
 *   8-bit result text (SysAllocStringByteLen: its byte length is the text's
 *   length, no terminator counted); the string it held before is released.
 *   It is changed only on success.  A string result (a BSTR return value)
 *   is made the same way and belongs to the caller (SysFreeString).
 *
 * Arrays (SAFEARRAY **: the address of the caller's array variable)
 *   String arrays hold 8-bit texts as bytes, one name an element, lower
 *   bound 1.  A NULL array variable receives a new array; an existing
 *   string array is resized.  The caller destroys it (SafeArrayDestroy).
 *   Name/value arrays hold PropertyPair records whose strings are wide
 *   characters, converted with the C library's multibyte conversions in
 *   the current locale (setlocale(LC_CTYPE, ...)): a name taken from a pair
 *   keeps at most 99 bytes, a value at most 254; a text that the locale
 *   cannot convert fails with 44.  A name/value array that a function
 *   makes has lower bound 1; an existing one it fills is resized to lower
 *   bound 0.
 *
 * Return codes: those of the ZELEx_ operation called (or of the repository
 * client library, for connecting), plus 18 when memory or a result string
 * cannot be allocated, 44 when an array cannot be read, created, resized
 * or filled or a text cannot be converted, and 33/34 for a UUID text that
 * does not parse.  After 44 from a query, the query itself has been done.
 *
 * Like the rest of zelex: one thread at a time (the trace is process-wide).
 */
#ifndef VBZELEX_H
#define VBZELEX_H

#include <stdint.h>

#include "automation.h"
#include "zelex.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One element of a name/value array: a property name and its value as
 * text, both wide strings owned by the array. */
typedef struct PropertyPair {
    BSTR name;
    BSTR value;
} PropertyPair;

/* ==== Connecting ============================================================ */

/* Starts a repository client kernel named "vbzelex:<process id>:<thread
 * id>" into *kernel and connects it to the repository file
 * `repository_name` into *repository, passing the login texts on.
 * Returns 0, the kernel start's code (nothing started), or the connect's
 * code, in which case the kernel has been stopped again and both variables
 * are 0.  End with VBZELEx_RepositoryDisconnect. */
ZELEX_API int32_t VBZELEx_RepositoryConnect(intptr_t *kernel, intptr_t *repository, const char *repository_name,
                                            const char *login1, const char *login2);

/* As VBZELEx_RepositoryConnect, but the repository is asked for on the
 * controlling terminal (prompt "Repository file: ").  Returns 0 with the
 * kernel running, or the code of the failing step (22: no terminal or no
 * answer) after stopping the kernel again (both variables are then 0). */
ZELEX_API int32_t VBZELEx_RepositoryConnectDialog(intptr_t *kernel, intptr_t *repository);

/* Disconnects `repository` (when not 0) and stops `kernel` (when not 0);
 * both steps are always tried.  Returns the disconnect's code when it
 * failed, else the kernel stop's code (0 when both were 0).  The handles
 * are invalid afterwards. */
ZELEX_API int32_t VBZELEx_RepositoryDisconnect(intptr_t kernel, intptr_t repository);

/* ==== Texts ================================================================= */

/* Returns a new string holding the text of return code `rc` (as
 * ZELEx_PrintError), or NULL when memory is short.  Each call returns a
 * new string; the caller releases it with SysFreeString. */
ZELEX_API BSTR VBZELEx_PrintError(int32_t rc);

/* ==== Objects ================================================================ */

/* Stores in *name the name of the object of `class_name` whose UUID is the
 * 36-character text `uuid_text` ("0": the nil UUID).  Returns 0; 33 for a
 * text that is not a UUID (no repository call); 18 when the string cannot
 * be made; or ZELEx_GetNameByUuid's code.  Names of up to 255 characters
 * are delivered whole. */
ZELEX_API int32_t VBZELEx_GetObjectNameByUuid(intptr_t repository, const char *uuid_text, const char *class_name,
                                              BSTR *name);

/* Stores in *uuid_text the 36-character lower-case UUID of the object
 * `object_name` of `class_name`.  Returns 0; 18 when the string cannot be
 * made; or ZELEx_GetUuidByClassAndName's code (8: no such object). */
ZELEX_API int32_t VBZELEx_GetUuidByClassAndName(intptr_t repository, const char *class_name, const char *object_name,
                                                BSTR *uuid_text);

/* Reads every property of the object `object_name` of `class_name` but
 * "uuid" and "name" into the name/value array *properties (a new array,
 * lower bound 1, when *properties is NULL; else resized, lower bound 0).
 * An object with no further properties gives 0 and an empty array; an
 * object that does not exist gives 0 with the array untouched.  Returns
 * 0, 18, 44, or ZELEx_BuildObjectStructure's code. */
ZELEX_API int32_t VBZELEx_GetObjectStructure(intptr_t repository, const char *class_name, const char *object_name,
                                             SAFEARRAY **properties);

/* As ZELEx_IfObjectExist: 1 when exactly one object of `class_name` is
 * named `object_name`, else 0. */
ZELEX_API int32_t VBZELEx_IfObjectExist(intptr_t repository, const char *object_name, const char *class_name);

/* Lists the names (`names` non-zero) or class names (`names` 0) of the
 * objects of `class_name` that match every pair of the name/value array
 * *criteria (NULL or never dimensioned: all objects) into the string array
 * *result, one a element.  Nothing found gives 0 and an array of no
 * elements.  Returns 0; 44 for a criteria pair with an empty name or value
 * or an array that cannot be filled; 18; 26 when objects were added
 * between the counting and the copying call so that the names no longer
 * fit; or ZELEx_EnumObjects's code (the array is then sized to the count
 * that call reported, usually 0). */
ZELEX_API int32_t VBZELEx_EnumObjects(intptr_t repository, const char *class_name, SAFEARRAY **criteria,
                                      SAFEARRAY **result, int32_t names);

/* Creates the object `object_name` of `class_name` with the properties of
 * the name/value array *properties (NULL, never dimensioned or of no
 * elements: none), as ZELEx_CreateObject.  Returns 44 for a pair with an
 * empty name or value or a text the locale cannot convert (nothing is
 * created), 18, or ZELEx_CreateObject's code. */
ZELEX_API int32_t VBZELEx_CreateObject(intptr_t repository, const char *class_name, const char *object_name,
                                       SAFEARRAY **properties);

/* As ZELEx_DeleteObject (note the order: name, then class). */
ZELEX_API int32_t VBZELEx_DeleteObject(intptr_t repository, const char *object_name, const char *class_name);

/* As ZELEx_GetStatus: the object's "status_no", or 999. */
ZELEX_API int32_t VBZELEx_GetStatus(intptr_t repository, const char *class_name, const char *object_name);

/* As ZELEx_GetSeverity: the object's "severity", or 999. */
ZELEX_API int32_t VBZELEx_GetSeverity(intptr_t repository, const char *class_name, const char *object_name);

/* Returns a new string holding the display name of `severity` (as
 * ZELEx_GetSeverityName: empty outside 0..9 or when it has none), or NULL
 * when memory is short.  The caller releases it with SysFreeString. */
ZELEX_API BSTR VBZELEx_GetSeverityName(intptr_t repository, int32_t severity);

/* ==== Inclusions ============================================================= */

/* As ZELEx_CreateInclusion. */
ZELEX_API int32_t VBZELEx_CreateInclusion(intptr_t repository, const char *parent_name, const char *child_name,
                                          const char *parent_class, const char *child_class);

/* Deletes the inclusion between the child and the parent whose UUIDs are
 * the texts `child_uuid_text` and `parent_uuid_text` (36-character form or
 * "0"), as ZELEx_DeleteInclusion.  Returns 34 when either text is not a
 * UUID (no repository call), or ZELEx_DeleteInclusion's code (16: not
 * exactly one inclusion deleted). */
ZELEX_API int32_t VBZELEx_DeleteInclusion(intptr_t repository, const char *child_uuid_text,
                                          const char *parent_uuid_text);

/* As ZELEx_IfInclusionExist: 1 when the inclusion exists, 0 when not, or a
 * lookup's return code. */
ZELEX_API int32_t VBZELEx_IfInclusionExist(intptr_t repository, const char *parent_name, const char *child_name,
                                           const char *parent_class, const char *child_class);

/* Lists the objects that the object whose UUID is the text `uuid_text`
 * includes (its children) and that match every pair of the name/value
 * array *criteria (NULL or never dimensioned: no criteria): their names
 * into the string array *names and their class names, element by element
 * in step, into *classes (each as VBZELEx_EnumObjects; a name holding ","
 * stays one element).  `class_name` is the object's class (for the trace).
 * Returns 0; 33 for a text that is not a UUID (no repository call); 44 for
 * a criteria pair that cannot be converted or an array that cannot be
 * filled; 18; 26 when another thread's enumeration replaced the result
 * between the two calls; or ZELEx_EnumChildInclusions's code (the arrays
 * then hold as many empty elements as it reported).  Uses the library's
 * process-wide inclusion store: one thread at a time. */
ZELEX_API int32_t VBZELEx_EnumChildInclusions(intptr_t repository, const char *uuid_text, const char *class_name,
                                              SAFEARRAY **criteria, SAFEARRAY **names, SAFEARRAY **classes);

/* As VBZELEx_EnumChildInclusions for the objects that include the object
 * (its parents), as ZELEx_EnumParentInclusions. */
ZELEX_API int32_t VBZELEx_EnumParentInclusions(intptr_t repository, const char *uuid_text, const char *class_name,
                                               SAFEARRAY **criteria, SAFEARRAY **names, SAFEARRAY **classes);

/* ==== Classes and properties ======================================================== */

/* Lists every class name into the string array *result (as
 * VBZELEx_EnumObjects).  Returns 0, 18, 44, 26 (classes were created
 * between the counting and the copying call) or ZELEx_GetClassList's
 * code. */
ZELEX_API int32_t VBZELEx_EnumClasses(intptr_t repository, SAFEARRAY **result);

/* Creates the class `class_name` from the name/value arrays *clps (must be
 * dimensioned; must name "super_class_name") and *ilps (may be NULL or a
 * NULL variable: no instance-level defaults), as ZELEx_CreateClass.
 * Returns 44 for an array that cannot be read or a pair with an empty name
 * or value (nothing is created), 18, or ZELEx_CreateClass's code. */
ZELEX_API int32_t VBZELEx_CreateClass(intptr_t repository, const char *class_name, SAFEARRAY **clps, SAFEARRAY **ilps);

/* Stores in *value the value of the property `property_name` of the
 * object `object_name` of `class_name` as text (at most 255 characters).
 * Returns ZELEx_GetILPValue's code; the variable is changed only on 0 (and
 * left empty, NULL, when the string cannot be made). */
ZELEX_API int32_t VBZELEx_GetILPValue(intptr_t repository, const char *class_name, const char *object_name,
                                      const char *property_name, BSTR *value);

/* Lists the instance-level property names of `class_name` into the string
 * array *result.  Returns 0, 18, 44 or ZELEx_ReturnILPs's code. */
ZELEX_API int32_t VBZELEx_GetILPNames(intptr_t repository, const char *class_name, SAFEARRAY **result);

/* As ZELEx_SetILPValue. */
ZELEX_API int32_t VBZELEx_SetILPValue(intptr_t repository, const char *class_name, const char *object_name,
                                      const char *property_name, const char *value);

/* As ZELEx_UpdateILPValue: changes the default of an instance-level
 * property. */
ZELEX_API int32_t VBZELEx_SetILPDefault(intptr_t repository, const char *class_name, const char *property_name,
                                        const char *value);

/* Lists the class-level property names of `class_name` into the string
 * array *result.  Returns 0, 18, 44 or ZELEx_ReturnCLPs's code. */
ZELEX_API int32_t VBZELEx_GetCLPNames(intptr_t repository, const char *class_name, SAFEARRAY **result);

/* Stores in *value the class's value of the class-level property
 * `property_name` as text (at most 255 characters), as VBZELEx_GetILPValue. */
ZELEX_API int32_t VBZELEx_GetCLPValue(intptr_t repository, const char *class_name, const char *property_name,
                                      BSTR *value);

/* As ZELEx_SetCLPValue. */
ZELEX_API int32_t VBZELEx_SetCLPValue(intptr_t repository, const char *class_name, const char *property_name,
                                      const char *value);

/* Reads the definition of the instance-level property `property_name` of
 * `class_name`: on 0 stores its data type (ZELRV_TYPE_*) in *data_type
 * and 1 in *required when every object must carry a value, else 0.  On
 * any other code (ZELEx_GetILPDataType's) both are left unchanged. */
ZELEX_API int32_t VBZELEx_GetILPDataType(intptr_t repository, const char *class_name, const char *property_name,
                                         int32_t *required, int32_t *data_type);

#ifdef __cplusplus
}
#endif

#endif /* VBZELEX_H */
