/*
 * moxrvapi.h - the repository client library.
 *
 * This is the whole published interface of libmoxrvapi: the ZELRV_ functions
 * that zelex (and any other program) uses to reach an object repository.
 * A repository is a database file created by ZELRV_Repository_Create, or a
 * schema of a PostgreSQL database; the repository name given to
 * ZELRV_Repository_Connect is the file's path, or a libpq connection URI
 * or conninfo text (see docs/store.md).
 *
 * Conventions
 *   - Every function returns a signed 32-bit code: 0 on success, otherwise a
 *     code of the zelex return-code table (ZELRV_RC_*).  Any function that
 *     touches the database may return ZELRV_RC_DATABASE (29) when the
 *     database was busy or failed transiently; 29 is only returned when the
 *     work is known not to have been applied, so the call may be repeated.
 *   - Handles are opaque pointers.  An argument documented as "out" is the
 *     address of the caller's handle variable; the Free functions take that
 *     address, release the handle and set the variable to NULL.  Freeing a
 *     NULL handle (or a NULL address) is a harmless no-op returning 0.
 *   - Texts are 8-bit and NUL-terminated.  Class names hold at most 30
 *     characters, property names at most 31; both consist of letters,
 *     digits and '_'.
 *   - Handles are not locked: one handle is used by one thread at a time.
 *     Separate connections (in one process or many) may be used at once.
 *   - A handle of the wrong kind, or one whose memory still shows it was
 *     freed, is refused (11 for lists and criteria, 5 kernel, 7
 *     repository, 8 object) rather than used.
 *   - Every change (create, update, delete, class creation, value updates)
 *     is one transaction; a busy database is waited for up to 2 seconds.
 *     ZELRV_Repository_GetSQLError reports the last native error.
 *   - Values: see ZELData.  Texts handed in with a length are read up to
 *     that many bytes or their terminator, whichever comes first.
 */
#ifndef MOXRVAPI_H
#define MOXRVAPI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(MOXRVAPI_BUILD)
#define ZELRV_API __attribute__((visibility("default")))
#else
#define ZELRV_API
#endif

/* ---- Return codes used by this library ---------------------------------- */
#define ZELRV_RC_OK                 0
#define ZELRV_RC_UNKNOWN            3 /* "Unknown error" */
#define ZELRV_RC_NOT_IMPLEMENTED    4
#define ZELRV_RC_INVALID_KERNEL     5
#define ZELRV_RC_INVALID_REPOSITORY 7
#define ZELRV_RC_INVALID_OBJECT     8
#define ZELRV_RC_INVALID_CLASS      10
#define ZELRV_RC_INVALID_POINTER    11
#define ZELRV_RC_SELECT_IN_PROGRESS 12
#define ZELRV_RC_NO_SELECT          13
#define ZELRV_RC_MORE_DATA          14
#define ZELRV_RC_END_OF_DATA        15
#define ZELRV_RC_NO_MATCH           16
#define ZELRV_RC_NO_MEMORY          18
#define ZELRV_RC_INVALID_OPERATOR   24
#define ZELRV_RC_BUFFER_TOO_SMALL   26
#define ZELRV_RC_LOGIN_FAILED       28
#define ZELRV_RC_DATABASE           29
#define ZELRV_RC_TRUNCATED          30
#define ZELRV_RC_MISSING_CLASSNAME  31
#define ZELRV_RC_DATATYPE_INVALID   33
#define ZELRV_RC_DATATYPE_MISMATCH  34
#define ZELRV_RC_REQUIRED_MISSING   35
#define ZELRV_RC_CLP_MISSING        37
#define ZELRV_RC_SUPERCLASS_MISSING 38
#define ZELRV_RC_NO_ILP             39
#define ZELRV_RC_INVALID_PROPERTY   40
#define ZELRV_RC_TOO_LONG           41
#define ZELRV_RC_CLASS_EXISTS       42
#define ZELRV_RC_INVALID_PROP_NAME  43
#define ZELRV_RC_OPERATION_FAILED   44
#define ZELRV_RC_SYSTEM_CLASS       45
#define ZELRV_RC_HAS_SUBCLASS       46
#define ZELRV_RC_HAS_INSTANCE       47
#define ZELRV_RC_PROPERTY_EXISTS    48
#define ZELRV_RC_SYSTEM_ERROR       54
#define ZELRV_RC_INVALID_VALUE      55
#define ZELRV_RC_VERSION            56
#define ZELRV_RC_CONNECTION_BUSY    61
#define ZELRV_RC_READONLY           62
#define ZELRV_RC_INVALID_LENGTH     67

/* ---- Data types ----------------------------------------------------------- */
#define ZELRV_TYPE_STRING 0  /* characters, no terminator in the raw form  */
#define ZELRV_TYPE_LONG   1  /* 32-bit signed integer, length 4            */
#define ZELRV_TYPE_DOUBLE 9  /* double, length 8                           */
#define ZELRV_TYPE_UUID   10 /* 16 bytes, length 16                        */
#define ZELRV_TYPE_FLAG   11 /* 32-bit signed integer, length 4            */
#define ZELRV_TYPE_TEXT   12 /* characters, like ZELRV_TYPE_STRING         */
#define ZELRV_TYPE_CHAR   14 /* one character, length 1                    */
#define ZELRV_TYPE_BINARY 16 /* bytes, length as declared                  */

/* Limits. */
#define ZELRV_CLASS_NAME_MAX    30  /* characters of a class name            */
#define ZELRV_PROPERTY_NAME_MAX 31  /* characters of a property name         */
#define ZELRV_NAME_BUFFER_SIZE  32  /* buffer that holds any class/property name */
#define ZELRV_DATA_MAX          280 /* bytes of one value (declared length max) */
#define ZELRV_STATUS_NAME_SIZE  64  /* buffer that holds any status/severity name */

/*
 * ZELData: one typed value.  The raw bytes come first, so a pointer to a
 * ZELData is also a pointer to the value's raw bytes (a UUID value's 16
 * bytes can be copied straight from it).  The valid bytes are data[0 ..
 * length-1]; no reader of this library reads beyond them (a length outside
 * 0..ZELRV_DATA_MAX is clamped).  The structure is exactly 288 bytes, the
 * size of the value area of the two records below; an all-zero ZELData is
 * a valid empty string value.  Values this library fills have the bytes
 * after the value zeroed, so a text is also terminated when shorter than
 * ZELRV_DATA_MAX.  Raw forms: texts without terminator, 1/11 a host-order
 * int32_t, 9 a double, 10 sixteen bytes, 14 one character, 16 the bytes.
 *
 * In the value area of a ClassPropertyRecord / InstancePropertyRecord
 * handed to this library, a text (0, 12, 14) ends at its terminator
 * (callers copy a new text into a record whose length field describes the
 * old value); the fixed-size types take their size, binaries `length`
 * bytes; a length of 0 means "no value" (for ILPs: no default).
 */
typedef struct ZELData {
    unsigned char data[ZELRV_DATA_MAX];
    int32_t type;   /* data type code (ZELRV_TYPE_*)     */
    int32_t length; /* number of valid bytes in data     */
} ZELData;

/* One class-level property: definition and the class's value (336 bytes).
 * The marker is set to 1 in every record this library fills; it is not
 * checked in records handed in. */
typedef struct ClassPropertyRecord {
    int16_t marker; /* structure marker: set to 1 before each call */
    char name[34];  /* property name, NUL-terminated              */
    int32_t type;   /* data type code                             */
    int32_t length; /* declared length                            */
    int32_t reserved;
    ZELData value; /* the class's value                          */
} ClassPropertyRecord;

/* One instance-level property definition (376 bytes). */
typedef struct InstancePropertyRecord {
    int16_t marker;   /* structure marker: set to 1 before each call */
    char name[34];    /* property name, NUL-terminated              */
    int32_t type;     /* data type code                             */
    int32_t length;   /* declared length                            */
    ZELData value;    /* default value                              */
    int32_t required; /* 1 when every object must carry a value
                         (offset 332)                               */
    char reserved[40];
} InstancePropertyRecord;

/* Opaque record passed from ZELRV_Dialog_Run to ZELRV_Repository_ConnectDialog. */
typedef struct ZELRV_ConnectionRecord {
    unsigned char opaque[32];
} ZELRV_ConnectionRecord;

/* Handles. */
typedef struct ZELRV_Kernel ZELRV_Kernel;
typedef struct ZELRV_Repository ZELRV_Repository;
typedef struct ZELRV_ClassCriteria ZELRV_ClassCriteria;
typedef struct ZELRV_ClassNameList ZELRV_ClassNameList;
typedef struct ZELRV_ClassPropertyList ZELRV_ClassPropertyList;       /* value or definition list */
typedef struct ZELRV_InstancePropertyList ZELRV_InstancePropertyList; /* value or definition list */
typedef struct ZELRV_PropertyList ZELRV_PropertyList;
typedef struct ZELRV_ObjectCriteria ZELRV_ObjectCriteria;
typedef struct ZELRV_ObjectList ZELRV_ObjectList;
typedef struct ZELRV_Object ZELRV_Object;

/* ---- Repository files ------------------------------------------------------- */

/* Creates the repository file `path` with its system catalogue: the root
 * class "ManagedObject" of the managed objects, the classes "Inclusion" and
 * "Link", the class "StatusName" (whose objects name the status/severity
 * numbers 0..9) and the CLPs "super_class_name" and "description" on every
 * class (see docs/store.md).  Returns 0, 42 when a repository already
 * exists there, 7 when the file exists but is not a repository, 54 when the
 * file cannot be created, 11 for a NULL path.  Nothing is left behind on
 * failure. */
ZELRV_API int32_t ZELRV_Repository_Create(const char *path);

/* Removes the repository `name`: a file with the side files SQLite keeps
 * beside it, or the schema of a repository on a server with everything in
 * it.  Only a repository is removed: a file or schema that holds anything
 * else is refused with 7 and left as it is.  An addition of this library
 * (a tool's failed init leaves nothing behind).  Returns 0 (also when
 * nothing was there), 11 for a NULL name, 7, 29 when the server cannot be
 * reached, or a database code. */
ZELRV_API int32_t ZELRV_Repository_Remove(const char *name);

/* Sets *on_server to 1 when `name` names a repository on a PostgreSQL
 * server (a libpq connection URI, postgresql:// or postgres://, or a
 * conninfo text "keyword=value ..."), 0 when it is the path of a file.  An
 * addition of this library.  Returns 0, or 11 for a NULL argument. */
ZELRV_API int32_t ZELRV_Repository_OnServer(const char *name, int32_t *on_server);

/* Loads a schema (the text format documented in docs/schema.md) into the
 * connected repository.  The whole text is parsed first (a syntax error
 * makes nothing: 55, 33 unknown type, 43/41 bad name, 67/41 bad length);
 * then every class is made as ZELRV_Class_Create makes it, in file order,
 * each in its own transaction.  On failure returns the first failing code
 * and writes "line N: reason" into `error` (at most size-1 characters and a
 * terminator; `error` may be NULL; "" on success).  Classes made before the
 * failure stay. */
ZELRV_API int32_t ZELRV_Schema_LoadText(ZELRV_Repository *repository, const char *text, char *error, int32_t size);
/* As ZELRV_Schema_LoadText for the contents of the file `path` (54 when it
 * cannot be read). */
ZELRV_API int32_t ZELRV_Schema_LoadFile(ZELRV_Repository *repository, const char *path, char *error, int32_t size);

/* ---- Kernel and connection ---------------------------------------------------- */

/* Starts a kernel for the client `client_name` (may be NULL) and stores it in
 * *kernel.  `reserved` must be 0 (55 otherwise).  Returns 0, 11 for a NULL
 * kernel address, 18 when out of memory.  A kernel is independent of the
 * connections made with it: stopping it does not close them. */
ZELRV_API int32_t ZELRV_Kernel_Start(const char *client_name, ZELRV_Kernel **kernel, int32_t reserved);

/* Stops *kernel and sets *kernel to NULL.  Returns 0 or 5 for a NULL kernel. */
ZELRV_API int32_t ZELRV_Kernel_Stop(ZELRV_Kernel **kernel);

/* Copies the client name `kernel` was started with ("" for none) into
 * `buffer` (at most size-1 characters and a terminator).  Returns 0, 5 for
 * an invalid kernel, 11 for a NULL buffer or a size below 1. */
ZELRV_API int32_t ZELRV_Kernel_GetClientName(ZELRV_Kernel *kernel, char *buffer, int32_t size);

/* Opens the repository file `name` for `kernel` and stores the connection in
 * *repository (NULL on failure).  The file is never created here.  The
 * login texts are kept for a server backend and otherwise unused (either
 * may be NULL).  Returns 0; 5 for a NULL kernel; 11 for a NULL address; 7
 * when the file is missing, unreadable, corrupt or not a repository; 56 for
 * a repository of an unknown format version; 54 when the file lies in a
 * folder this process may not write (the database engine keeps two side
 * files beside the repository, "<name>-wal" and "<name>-shm", and cannot
 * make them there) or the system fails; 29 when busy.  A read-only file in
 * a writable folder connects; its changes then fail with 44.  Nothing is
 * written to a file that fails to connect. */
ZELRV_API int32_t ZELRV_Repository_Connect(ZELRV_Kernel *kernel, const char *name, ZELRV_Repository **repository,
                                           const char *login1, const char *login2);

/* Closes *repository and sets it to NULL.  Returns 0 or 7 for a NULL handle. */
ZELRV_API int32_t ZELRV_Repository_Disconnect(ZELRV_Repository **repository);

/* Prepares the connect dialog of `kernel`; `mode` must be 1 (55 otherwise).
 * Returns 0 or 5. */
ZELRV_API int32_t ZELRV_Dialog_Init(ZELRV_Kernel *kernel, int32_t mode);

/* Asks the user for a repository file on the controlling terminal
 * (/dev/tty, prompt "Repository file: ") and fills *record.  Returns 0; 22
 * when there is no terminal or the user gave no answer; 5 for a kernel
 * without ZELRV_Dialog_Init; 11 for a NULL record. */
ZELRV_API int32_t ZELRV_Dialog_Run(ZELRV_Kernel *kernel, ZELRV_ConnectionRecord *record);

/* Connects to the repository chosen in `record` (from ZELRV_Dialog_Run of the
 * same kernel).  Returns as ZELRV_Repository_Connect, or 55 for a record
 * that the kernel did not fill. */
ZELRV_API int32_t ZELRV_Repository_ConnectDialog(ZELRV_Kernel *kernel, const ZELRV_ConnectionRecord *record,
                                                 ZELRV_Repository **repository);

/* Copies the text of the last database error of `repository` into `buffer`
 * (at most size-1 characters and a terminator) and its native code into
 * *native (may be NULL).  Both are empty / 0 when no error happened. */
ZELRV_API int32_t ZELRV_Repository_GetSQLError(ZELRV_Repository *repository, char *buffer, int32_t size, long *native);

/* Copies the reason the calling thread's last ZELRV_Repository_Create or
 * ZELRV_Repository_Connect failed, as the system or the database engine
 * gave it (e.g. "Permission denied", "file is not a database"), or which
 * table of a damaged file does not match its catalogue, into
 * `buffer` (at most size-1 characters and a terminator).  "" after a
 * success, and for failures with no such message (a bad argument, an
 * existing repository).  An addition of this library for tools that show
 * the reason; the return codes are unchanged.  Returns 0, or 11 for a NULL
 * buffer or a size below 1. */
ZELRV_API int32_t ZELRV_Repository_GetOpenError(char *buffer, int32_t size);

/* Opens a batch on `repository`: one write transaction (it waits for the
 * write lock as every change does) around the changes made through this
 * connection until ZELRV_Repository_EndBatch, so that they pay one commit
 * together instead of one each.  Every change keeps its own behaviour and
 * codes: a change that fails undoes itself only (it runs on a savepoint
 * of the batch).  Other connections see nothing of the batch until it is
 * committed, and their changes wait for it (up to the busy timeout).  A
 * batch still open when the connection closes is rolled back.  An
 * addition of this library for programs that make many changes at once
 * (the zelex tool's "copy -r"); nothing else uses it.  Returns 0; 7
 * invalid repository; 61 when a batch is already open; 29 when the write
 * lock could not be had. */
ZELRV_API int32_t ZELRV_Repository_BeginBatch(ZELRV_Repository *repository);

/* Ends the batch of `repository`: with `commit` non-zero every change made
 * in it is committed at once, otherwise every one is undone.  Returns 0; 7
 * invalid repository; 55 when no batch is open; 44 when the batch was lost
 * (the database engine rolled it back after an error; nothing of it was
 * written); or the commit's code (the batch is then rolled back). */
ZELRV_API int32_t ZELRV_Repository_EndBatch(ZELRV_Repository *repository, int32_t commit);

/* Makes the creates and updates of `repository` store the "date_ins" and
 * "date_modify" entries of their property lists as given (on non-zero)
 * instead of the time of the change, or, with on 0, ignore them again as
 * ZELRV_Object_Create describes (the default).  A date without an entry is
 * still the time of the change; "class_name" is always the store's.  The
 * store checks only the declared length of a given date.  An addition of
 * this library for programs that restore objects as they were (the zelex
 * tool's import); nothing else uses it.  Returns 0 or 7 invalid
 * repository. */
ZELRV_API int32_t ZELRV_Repository_KeepGivenDates(ZELRV_Repository *repository, int32_t on);

/* Sets the most bytes of the repository file the database engine of
 * `repository` maps into memory at once (0: none; the default is 256 MiB).
 * Pages read through the map count as resident memory of the process
 * (they are the system's page cache, shared and given up under pressure);
 * a program that reads a whole large repository and must keep its
 * resident size small maps less, and reads the rest through the engine's
 * own page cache.  A server engine has no map: nothing changes.  An
 * addition of this library (the zelex tool's export).  Returns 0; 7
 * invalid repository; 55 a negative size. */
ZELRV_API int32_t ZELRV_Repository_SetMemoryMap(ZELRV_Repository *repository, int64_t bytes);

/* ---- Checking a repository ------------------------------------------------------ */

/* What ZELRV_Repository_Check found. */
#define ZELRV_CHECK_DATABASE      1 /* a problem the database engine's own check reports */
#define ZELRV_CHECK_DANGLING      2 /* an inclusion one of whose ends no longer exists */
#define ZELRV_CHECK_DANGLING_LINK 3 /* a link one of whose ends does not exist in this repository */

/* ZELRV_Repository_Check's flag: remove the dangling inclusions. */
#define ZELRV_CHECK_REMOVE_DANGLING 1

/* One end of an association as the association records it (texts are ""
 * in a DATABASE finding). */
typedef struct ZELRV_CheckEnd {
    const char *role;       /* "parent" or "child" (an inclusion), "source" or "dest" (a link) */
    const char *class_name; /* the class recorded ("" when none) */
    unsigned char uuid[16]; /* the UUID recorded (zeros when none) */
    int32_t has_uuid;       /* 1 when a UUID is recorded */
    int32_t missing;        /* 1 when no object of that class carries that UUID */
} ZELRV_CheckEnd;

/* One finding, valid during the callback only. */
typedef struct ZELRV_CheckFinding {
    int32_t kind;           /* ZELRV_CHECK_DATABASE, ZELRV_CHECK_DANGLING or ZELRV_CHECK_DANGLING_LINK */
    const char *text;       /* DATABASE: the engine's report line; otherwise "" */
    const char *class_name; /* the association's class ("Inclusion", "Link" or a subclass); DATABASE: "" */
    unsigned char uuid[16]; /* the association's UUID (zeros when none) */
    ZELRV_CheckEnd ends[2]; /* its two ends (parent, child or source, dest), at least one of them missing */
    int32_t removed;        /* 1 when the check removed it (dangling inclusions only) */
} ZELRV_CheckFinding;

typedef void (*ZELRV_CheckCallback)(const ZELRV_CheckFinding *finding, void *context);

/*
 * Checks the repository: first the database engine's own check of the file
 * (its structure and indexes), then every association whose end no longer
 * exists: an object of the class "Inclusion" or "Link" (or of a class below
 * one of them) whose parent or child, source or destination, is not an
 * object of the recorded class with the recorded UUID (deleting an object
 * leaves its inclusions and links).  Calls `callback` (may be NULL) once for
 * each finding, database findings first, then the inclusions, then the
 * links, each in class and creation order, and stores their number in
 * *found (may be NULL).
 *
 * With ZELRV_CHECK_REMOVE_DANGLING in `flags`, the dangling inclusions are
 * found and removed in one write transaction, so exactly the ones reported
 * go and nothing else changes; nothing is removed when the database's own
 * check found a problem (a damaged file is not written to).  Dangling links
 * are reported and never removed: the ends of a link may be checked in
 * another repository (ZELEx_IfLinkIsValid).  The callback runs after the
 * transaction ended and tells in `removed` whether each association went;
 * it must not use the same connection meanwhile.
 *
 * Returns 0 when the check ran to its end (whatever it found); 7 invalid
 * repository; 55 for unknown flags; 29 when the database stayed busy; or
 * the database's code.  After a failure nothing was removed and only the
 * database engine's findings (if any) were reported.  An addition of this
 * library for tools such as "zelex check"; the return codes of the other
 * functions are unchanged.
 */
ZELRV_API int32_t ZELRV_Repository_Check(ZELRV_Repository *repository, int32_t flags, ZELRV_CheckCallback callback,
                                         void *context, int32_t *found);

/* ---- Classes -------------------------------------------------------------------- */

/* Class criteria: cleared criteria (and NULL criteria) select every class.
 * ZELRV_ClassCriteria_Set selects by exact name (use_name 1) and/or by
 * direct superclass (use_super 1: the classes whose superclass is that
 * class, not deeper ones); 31 when a used name is NULL; the four further
 * flag/text pairs are reserved and must be 0/NULL (4 otherwise). */
ZELRV_API int32_t ZELRV_ClassCriteria_Allocate(ZELRV_ClassCriteria **criteria);
ZELRV_API int32_t ZELRV_ClassCriteria_Clear(ZELRV_ClassCriteria *criteria);
ZELRV_API int32_t ZELRV_ClassCriteria_Free(ZELRV_ClassCriteria **criteria);
ZELRV_API int32_t ZELRV_ClassCriteria_Set(ZELRV_ClassCriteria *criteria, int32_t use_name, const char *class_name,
                                          int32_t use_super, const char *super_class_name, int32_t r1, const char *v1,
                                          int32_t r2, const char *v2, int32_t r3, const char *v3, int32_t r4,
                                          const char *v4);

/* Selects the names of the classes that `criteria` match, in name order
 * (byte order).  Returns 0 and a list, or 16 when no class matches (*list
 * stays NULL). */
ZELRV_API int32_t ZELRV_ClassNameList_Select(ZELRV_Repository *repository, ZELRV_ClassCriteria *criteria,
                                             ZELRV_ClassNameList **list, int32_t reserved);

/* Delivers the next class name into `name` (ZELRV_NAME_BUFFER_SIZE bytes).
 * Returns 14 when more names follow, 0 for the last one, then 15; 13 for
 * an invalid list. */
ZELRV_API int32_t ZELRV_ClassNameList_GetNext(ZELRV_ClassNameList *list, char *name);
ZELRV_API int32_t ZELRV_ClassNameList_Free(ZELRV_ClassNameList **list);

/* Creates the class `class_name` in one transaction.  `clps` must hold
 * "super_class_name" (the exact name of an existing class).  The class
 * inherits the CLP definitions of the superclass with their values; a
 * record in `clps` that names one of them sets its value, any other adds a
 * new CLP with the record's type, length and value.  `ilps` (may be NULL)
 * holds the new ILP definitions (name, type, declared length, default,
 * required flag); the ILPs of the superclass are inherited and come first,
 * in their order, then the new ones in list order.  Declared lengths: texts
 * and binaries 1..280, fixed-size types 0 or their size, 14 0 or 1.  Class
 * names are unique regardless of case.  Returns 0; 31 no name; 42 class
 * exists; 38 superclass missing or unknown; 45 superclass is a system class
 * that may not be derived from ("StatusName"); 43 invalid class or property
 * name; 41 name, length or value too long, or more than 1,500 ILPs with the
 * inherited ones (the reason kept for ZELRV_Repository_GetSQLError); 48
 * property defined twice (also
 * differing in case only); 33 bad data type; 34 a value of another type
 * than its inherited definition; 67 a bad declared length; 55 a double
 * value that is not a number. */
ZELRV_API int32_t ZELRV_Class_Create(ZELRV_Repository *repository, const char *class_name,
                                     ZELRV_ClassPropertyList *clps, ZELRV_InstancePropertyList *ilps);

/* ---- Class-level properties ---------------------------------------------------------- */

/* A value list of `capacity` records; Add copies the record (26 when full,
 * 11 for a NULL list or record). */
ZELRV_API int32_t ZELRV_ClassPropertyList_Allocate(ZELRV_ClassPropertyList **list, int32_t capacity);
ZELRV_API int32_t ZELRV_ClassPropertyList_Add(ZELRV_ClassPropertyList *list, const ClassPropertyRecord *record);
/* Frees a value list or a definition list. */
ZELRV_API int32_t ZELRV_ClassPropertyList_Free(ZELRV_ClassPropertyList **list);
/* Stores the values of the records in `list` as the class's CLP values, in
 * one transaction (all or none).  Returns 0; 10 unknown class; 37 unknown
 * CLP; 34 type differs from the definition; 41 value too long; 55 a double
 * that is not a number; 62 for "super_class_name", which only class
 * creation sets. */
ZELRV_API int32_t ZELRV_ClassPropertyList_Update(ZELRV_Repository *repository, const char *class_name,
                                                 ZELRV_ClassPropertyList *list);

/* Selects the CLP definitions (with the class's values) named by `names`:
 * "*" all, one name, or a comma list, in the class's CLP order; names the
 * class lacks are passed over.  Returns 0 and a list; 10 unknown class; 16
 * when no named CLP exists (*list stays NULL). */
ZELRV_API int32_t ZELRV_ClassPropertyDefList_Select(ZELRV_Repository *repository, const char *class_name,
                                                    const char *names, ZELRV_ClassPropertyList **list);
/* Fills `record` with the definition named `name`; 16 when the list holds none. */
ZELRV_API int32_t ZELRV_ClassPropertyDef_Get(ZELRV_ClassPropertyList *list, const char *name,
                                             ClassPropertyRecord *record, int32_t reserved);
/* Fills `record` with the definition at `index` (0-based); 15 past the end. */
ZELRV_API int32_t ZELRV_ClassPropertyDefList_GetNext(ZELRV_ClassPropertyList *list, int32_t index,
                                                     ClassPropertyRecord *record);

/* ---- Instance-level property definitions --------------------------------------------- */

ZELRV_API int32_t ZELRV_InstancePropertyList_Allocate(ZELRV_InstancePropertyList **list, int32_t capacity);
ZELRV_API int32_t ZELRV_InstancePropertyList_Add(ZELRV_InstancePropertyList *list,
                                                 const InstancePropertyRecord *record);
/* Frees a value list or a definition list. */
ZELRV_API int32_t ZELRV_InstancePropertyList_Free(ZELRV_InstancePropertyList **list);
/* Stores the default values of the records in `list` for the class's ILPs,
 * in one transaction; a value of length 0 removes the default.  Objects
 * created afterwards (through any connection) take the new defaults.
 * Returns 0; 10 unknown class; 39 unknown ILP; 34 type differs; 41 too long;
 * 55 a double that is not a number. */
ZELRV_API int32_t ZELRV_InstancePropertyList_Update(ZELRV_Repository *repository, const char *class_name,
                                                    ZELRV_InstancePropertyList *list);
/* Selects ILP definitions ("*", one name or a comma list) in the class's
 * stable property order (inherited first, then own, in definition order);
 * names the class lacks are passed over.  Each record carries the default
 * (length 0: none) and the required flag.  Returns 0; 10 unknown class; 16
 * none matched. */
ZELRV_API int32_t ZELRV_InstancePropertyDefList_Select(ZELRV_Repository *repository, const char *class_name,
                                                       const char *names, ZELRV_InstancePropertyList **list);
/* Fills `record` with the definition named `name`; 16 when the list holds
 * none. */
ZELRV_API int32_t ZELRV_InstancePropertyDef_Get(ZELRV_InstancePropertyList *list, const char *name,
                                                InstancePropertyRecord *record, int32_t reserved);
/* Fills `record` with the definition at `index` (0-based); 16 past the end
 * (unlike ZELRV_ClassPropertyDefList_GetNext, which gives 15). */
ZELRV_API int32_t ZELRV_InstancePropertyDefList_GetNext(ZELRV_InstancePropertyList *list, int32_t index,
                                                        InstancePropertyRecord *record);

/* ---- Objects ---------------------------------------------------------------------------- */

/* A property list of `capacity` entries for create and update.  Add copies
 * the name and `length` raw bytes of `value` (a text of type 0/12/14 is
 * read only up to its terminator); with no_value 1 the property gets no
 * value and `value` is not read.  Returns 26 when full, 43 bad name, 33 bad
 * type, 41 too long (name over 31 characters, value over ZELRV_DATA_MAX),
 * 67 a negative length or a fixed-size type of another length, 11 a NULL
 * value with a length, 55 a double (type 9) that is not a number (the
 * database would keep it as "no value"). */
ZELRV_API int32_t ZELRV_PropertyList_Allocate(ZELRV_PropertyList **list, int32_t capacity);
ZELRV_API int32_t ZELRV_PropertyList_Add(ZELRV_PropertyList *list, const char *name, int32_t type, int32_t length,
                                         const void *value, int32_t no_value);
ZELRV_API int32_t ZELRV_PropertyList_Free(ZELRV_PropertyList **list);

/* Creates one object of `class_name` with the entries of `list` (may be
 * NULL), in one transaction; properties not in the list take their ILP
 * default; the last entry for a property wins.  The store sets
 * "class_name", "date_ins" and "date_modify" itself (entries for them are
 * accepted and ignored); dates are "YYYY-MM-DD HH:MM:SS" UTC.  Texts and
 * integers of either kind (0/12/14, 1/11) fit each other.  Returns 0; 10
 * unknown class; 31 no class name; 40 a property the class does not define;
 * 34 a type that differs from the definition; 41 longer than declared; 35 a
 * required property without value. */
ZELRV_API int32_t ZELRV_Object_Create(ZELRV_Repository *repository, const char *class_name, ZELRV_PropertyList *list);

/* Deletes the objects of `class_name` (that class only) that `criteria`
 * (may be NULL: all) match, in one transaction, and stores their number in
 * *count (may be NULL).  A count of 0 is success.  Criteria errors as for
 * ZELRV_ObjectList_Select. */
ZELRV_API int32_t ZELRV_Object_Delete(ZELRV_Repository *repository, const char *class_name,
                                      ZELRV_ObjectCriteria *criteria, int32_t *count);
/* Sets the entries of `list` on the matching objects (criteria NULL: all
 * of the class), updates their "date_modify", in one transaction, and
 * stores their number in *count (may be NULL).  A count of 0 is success.
 * Returns as ZELRV_Object_Create (35 when a required property would lose
 * its value) and as ZELRV_ObjectList_Select for the criteria. */
ZELRV_API int32_t ZELRV_Object_Update(ZELRV_Repository *repository, const char *class_name,
                                      ZELRV_ObjectCriteria *criteria, ZELRV_PropertyList *list, int32_t *count);

/* Object criteria of `entries` entries.  Each entry is an equality test on
 * one property (all entries must hold; no entries: every object); with
 * no_value 1 it matches objects without a value for the property.  `op`
 * must be 1 (equality; 24 otherwise).  A text value (0, 12, 14) is read up
 * to `length` bytes or its terminator, whichever comes first, and compared
 * as text (a type-14 criterion may carry several characters).  Add returns
 * 26 when full, 43 bad name, 33 bad type, 41 too long, 67 bad length, 55 a
 * double that is not a number. */
ZELRV_API int32_t ZELRV_ObjectCriteria_Allocate(ZELRV_ObjectCriteria **criteria, int32_t entries);
ZELRV_API int32_t ZELRV_ObjectCriteria_Add(ZELRV_ObjectCriteria *criteria, const char *name, int32_t type,
                                           int32_t length, const void *value, int32_t no_value, int32_t op);
ZELRV_API int32_t ZELRV_ObjectCriteria_Free(ZELRV_ObjectCriteria **criteria);

/* Selects the objects of `class_name` (that class only, not its subclasses)
 * that `criteria` (NULL: all) match, with the properties named by
 * `property_names` (NULL, "" or "*": all, else one name or a comma list) in
 * the class's property order.  `rows` is a fetch hint (every match is read
 * at once).  Objects come in the order they were created.  Stores the
 * number of objects in *object_count and the number of selected properties
 * in *property_count (both may be NULL).  Returns 0 also when nothing
 * matches (count 0, an empty list); 10 unknown class; 31 no class name; 40
 * unknown property name or criterion; 34 a criterion whose type does not
 * fit the property.  *list is NULL after a failure. */
ZELRV_API int32_t ZELRV_ObjectList_Select(ZELRV_Repository *repository, const char *class_name,
                                          ZELRV_ObjectCriteria *criteria, const char *property_names, int32_t rows,
                                          ZELRV_ObjectList **list, int32_t *object_count, int32_t reserved,
                                          int32_t *property_count);
ZELRV_API int32_t ZELRV_ObjectList_Free(ZELRV_ObjectList **list);

/* Selects as ZELRV_ObjectList_Select at most `limit` of the matching
 * objects: those created after the object whose place *after holds (0:
 * from the first), in creation order, and stores the place of the last
 * object selected in *after (unchanged when none was), so that the next
 * call goes on from there.  A class is so read page by page, with the
 * memory of one page at a time.  Each page is read on its own: objects
 * created meanwhile after the last object read are found by later pages,
 * and changes made meanwhile to objects already read are not.  Places are
 * the store's, only to be handed back.  Returns as ZELRV_ObjectList_Select
 * (an empty list, count 0, at the end); 11 for a NULL `after`; 55 for a
 * limit below 1 or a negative *after.  An addition of this library for
 * programs that read whole classes (the zelex tool's export). */
ZELRV_API int32_t ZELRV_ObjectList_SelectPage(ZELRV_Repository *repository, const char *class_name,
                                              ZELRV_ObjectCriteria *criteria, const char *property_names, int32_t limit,
                                              int64_t *after, ZELRV_ObjectList **list, int32_t *object_count);

/* Stores the number of objects of `class_name` (that class only) that
 * `criteria` (NULL: all) match in *count, without reading them.  Returns 0;
 * 11 for a NULL count; errors as ZELRV_ObjectList_Select.  An addition of
 * this library (the zelex tool's progress line). */
ZELRV_API int32_t ZELRV_ObjectList_Count(ZELRV_Repository *repository, const char *class_name,
                                         ZELRV_ObjectCriteria *criteria, int32_t *count);

/* Delivers the next object of the list into *object (valid until the list
 * is freed).  Returns 14 when more objects follow, 0 for the last, then 15
 * (at once for an empty list); 13 for an invalid list.  `position` (may be
 * NULL) receives the object's 1-based place in the list. */
ZELRV_API int32_t ZELRV_Object_GetNext(ZELRV_ObjectList *list, ZELRV_Object **object, int32_t *position);

/* Describes the selected property at `index` (0-based) of the list's current
 * object (or of the first object before any GetNext; of no object in an
 * empty list, which gives an empty value): its name into `name`
 * (ZELRV_NAME_BUFFER_SIZE bytes); every output may be NULL.  Returns 16
 * past the last property, 13 for an invalid list. */
ZELRV_API int32_t ZELRV_ObjectProperty_GetByIndex(ZELRV_ObjectList *list, int32_t index, char *name, int32_t *type,
                                                  int32_t *length, const ZELData **value, unsigned char *has_value);

/* Reads the property `name` of `object`: its type, the length of its value,
 * a pointer to its value and whether it has one (each output may be NULL).
 * The value belongs to the object list and stays valid until the list is
 * freed; callers never free it.  A property without value delivers an empty
 * value of its type (length 0).  Returns 0 or 40 when not selected. */
ZELRV_API int32_t ZELRV_ObjectProperty_GetByName(ZELRV_Object *object, const char *name, int32_t *type, int32_t *length,
                                                 const ZELData **value, unsigned char *has_value);

/* As ZELRV_ObjectProperty_GetByName for the selected property at `index`,
 * with its name into `name` (ZELRV_NAME_BUFFER_SIZE bytes).  Returns 16
 * past the last property. */
ZELRV_API int32_t ZELRV_Object_GetPropertyByIndex(ZELRV_Object *object, int32_t index, char *name, int32_t *type,
                                                  int32_t *length, const ZELData **value, unsigned char *has_value);

/* Copies at most `max` characters of the text property `name` (type 0, 12
 * or 14) of `object` into `buffer` (room for max + 1 bytes) and terminates
 * it: the text ZELRV_Data_ToText gives for the value
 * ZELRV_ObjectProperty_GetByName delivers, without making that value, so a
 * caller that reads one text of each of many objects keeps no 288-byte
 * value per object alive.  A property without value gives "".  Returns 0;
 * 40 when not selected; 34 not a text; 8 invalid object; 11 NULL name or
 * buffer; 26 negative max. */
ZELRV_API int32_t ZELRV_ObjectProperty_CopyText(ZELRV_Object *object, const char *name, int32_t max, char *buffer);

/* ---- Values ------------------------------------------------------------------------------ */

/* Copy at most `max` characters of a text value (types 0, 12, 14) into
 * `buffer` and a terminator (buffer holds max+1 bytes); a longer value is
 * cut (still 0).  34 for another type, 26 for a negative max. */
ZELRV_API int32_t ZELRV_Data_ToString(const ZELData *value, int32_t max, char *buffer);
ZELRV_API int32_t ZELRV_Data_ToText(const ZELData *value, int32_t max, char *buffer);
/* Copy min(length, max) bytes of a type 16 value; no terminator.  The
 * fixed-size readers below read their size from the data area (a value
 * without value reads as 0); ToLong and ToFlag take either integer type,
 * ToChar any text type (the first character, or 0 for an empty text).
 * Each returns 0, 34 for another type, 11 for a NULL argument. */
ZELRV_API int32_t ZELRV_Data_ToBinary(const ZELData *value, int32_t max, void *buffer);
ZELRV_API int32_t ZELRV_Data_ToLong(const ZELData *value, int32_t *out);          /* type 1  */
ZELRV_API int32_t ZELRV_Data_ToFlag(const ZELData *value, int32_t *out);          /* type 11 */
ZELRV_API int32_t ZELRV_Data_ToDouble(const ZELData *value, double *out);         /* type 9  */
ZELRV_API int32_t ZELRV_Data_ToUuid(const ZELData *value, unsigned char out[16]); /* type 10 */
ZELRV_API int32_t ZELRV_Data_ToChar(const ZELData *value, char *out);             /* type 14 */

/* Fills `value` with `length` raw bytes of type `type`.  Returns 33 for an
 * unknown type, 67 for a length that does not fit a fixed-size type, 41
 * when length exceeds ZELRV_DATA_MAX. */
ZELRV_API int32_t ZELRV_Data_Set(ZELData *value, int32_t type, int32_t length, const void *raw);

/* ---- Status and severity names -------------------------------------------------------- */

/* Writes the display name of status/severity `number` (0..9) into `name`
 * (ZELRV_STATUS_NAME_SIZE bytes; "" on failure).  The names are the objects
 * of the system class "StatusName" ("number", "name") and may be changed
 * like other objects.  Returns 0 or 16 for an unknown number. */
ZELRV_API int32_t ZELRV_Severity_GetName(ZELRV_Repository *repository, int32_t number, char *name);
/* Finds the number that has the display name `name` (exact; the lowest
 * number when several share it); `table` 1 selects the status/severity
 * table (4 for any other table).  Returns 0 or 16. */
ZELRV_API int32_t ZELRV_Status_Map(ZELRV_Repository *repository, const char *name, int32_t *number, int32_t table);

/* ---- Return-code texts ------------------------------------------------------------------ */

/* The fixed English text of a return code (a static string, never freed):
 * "Operation successful" for 0 ... "Invalid length" for 67; codes without a
 * text give "No error message available for this return code". */
ZELRV_API const char *ZELRV_ReturnCode_Text(int32_t code);

/* ---- Fault injection (tests only) ------------------------------------------------------- */

/* Makes the next `count` calls of the function named `function` (for
 * example "ZELRV_ObjectList_Select") return `code` without doing any work
 * (out-handles are left NULL; the handle given to ZELRV_Kernel_Stop or
 * ZELRV_Repository_Disconnect is left as it was, still open).  Affects every thread of the process.  The
 * Free functions are counted but cannot be made to fail (a failed free
 * would leak).  Returns 0 or 55 for an unknown or unfailable function name
 * or a negative count.  Until a process first calls one of the ZELRV_Test_
 * functions, calls are neither counted nor checked (one relaxed atomic
 * load each). */
ZELRV_API int32_t ZELRV_Test_InjectFault(const char *function, int32_t count, int32_t code);
/* Removes every pending injected fault. */
ZELRV_API void ZELRV_Test_ClearFaults(void);
/* Number of calls of `function` made since the last ZELRV_Test_ClearFaults
 * (injected failures included); -1 for an unknown name. */
ZELRV_API int32_t ZELRV_Test_CallCount(const char *function);
/* Number of handles of every kind that are currently allocated in this
 * process (leak checks). */
ZELRV_API int32_t ZELRV_Test_OpenHandles(void);

#ifdef __cplusplus
}
#endif

#endif /* MOXRVAPI_H */
