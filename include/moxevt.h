/*
 * moxevt.h - the event library.
 *
 * This is the whole published interface of libmoxevt: where components of
 * the event-management product keep their log files, and how they write a
 * record to the operator's event console.
 *
 * The event console is the file "console.log" in the log directory.  Every
 * record becomes exactly one line, appended with a single write so that
 * lines of concurrent writers (threads or processes) never interleave:
 *
 *     <time stamp> <node> <severity> <module> <message>
 *
 *   time stamp  local time, ISO 8601 with milliseconds and UTC offset,
 *               e.g. 2024-01-15T09:05:00.123+0100
 *   node        the node name: $COMPUTERNAME, else the host name; "-" if
 *               neither is known.  Blanks in it are written as '_'.
 *   severity    the record's severity character ('E' error, 'W' warning,
 *               'I' information); '-' when the record has none.
 *   module      the record's module name, blanks written as '_'; "-" when
 *               the record has none.
 *   message     the record's text with its trailing line breaks removed;
 *               any line break left inside it is written as the two
 *               characters "\n" and other control characters (tab aside)
 *               as '?', so that the record stays on one line.
 *
 * The log directory is $MOXEVT_LOGDIR when that is set and not empty
 * (used as given, not created).  Otherwise it is
 * ${XDG_STATE_HOME:-$HOME/.local/state}/moxevt, created (mode 0700) when
 * missing; when that cannot be made writable, ${TMPDIR:-/tmp}.
 *
 * A program may also see every console line as it is written: see
 * EmEvt_setConsoleMirror.
 */
#ifndef MOXEVT_H
#define MOXEVT_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(MOXEVT_BUILD)
#define MOXEVT_API __attribute__((visibility("default")))
#else
#define MOXEVT_API
#endif

/* Size of the path buffer EmEvt_logDir fills, terminator included. */
#define MOXEVT_PATH_MAX 260

/* Routes accepted by EmEvt_wto. */
#define MOXEVT_ROUTE_CONSOLE 0 /* the operator's event console */

/* Severity characters. */
#define MOXEVT_SEV_ERROR   'E'
#define MOXEVT_SEV_WARNING 'W'
#define MOXEVT_SEV_INFO    'I'

/*
 * One event record.  Callers zero the whole record and fill the fields they
 * use; reserved bytes must stay zero.  The field order is that of the
 * product's 112-byte record of 32-bit builds (severity at offset 44, the
 * message pointer at 48, the module pointer at 64); on 64-bit builds the
 * pointers are 8 bytes wide and the later offsets move accordingly.
 * The record and its texts are only read, and only during the call.
 */
typedef struct EmEvt_Record {
    char reserved0[44];
    char severity; /* MOXEVT_SEV_*, 0 for none */
    char reserved1[3];
    const char *message; /* NUL-terminated text, or NULL */
    char reserved2[12];
    const char *module; /* NUL-terminated module name, or NULL */
    char reserved3[44];
} EmEvt_Record;

/*
 * Fill dir (a buffer of MOXEVT_PATH_MAX bytes) with the directory where
 * the component running on node keeps its log files, without a trailing
 * '/'.  node may be NULL (this node); it does not change the directory.
 * Returns 0; or -1 when dir is NULL, or when no directory is known or it
 * does not fit in MOXEVT_PATH_MAX bytes, in which case dir holds "".
 */
MOXEVT_API int EmEvt_logDir(const char *node, char *dir);

/*
 * Write one record to the event console (route MOXEVT_ROUTE_CONSOLE, the
 * only route) as one line of "console.log" in the log directory; the line
 * format is described at the top of this header.  Returns 0 when the line
 * was written; -1 when route is not MOXEVT_ROUTE_CONSOLE, record is NULL,
 * or the console file cannot be written (errno tells why).
 */
MOXEVT_API int EmEvt_wto(int route, const EmEvt_Record *record);

/*
 * A function that receives each console line: line is the text written to
 * "console.log" without its final newline (NUL-terminated, valid only
 * during the call), context is the pointer given to EmEvt_setConsoleMirror.
 */
typedef void (*EmEvt_ConsoleMirror)(const char *line, void *context);

/*
 * Mirror the event console: from now on, every record EmEvt_wto formats is
 * also handed to mirror (in the writing thread, after the line was
 * appended to "console.log", and also when it could not be appended).
 * NULL stops mirroring.  One mirror at a time: a new one replaces the
 * last.  Set it before other threads write records, and do not call
 * EmEvt_wto from inside the mirror.  Not part of the product's
 * interface: an addition of this library, for programs that host a
 * component and want its console lines (tavik-run echoes them on stderr).
 */
MOXEVT_API void EmEvt_setConsoleMirror(EmEvt_ConsoleMirror mirror, void *context);

#ifdef __cplusplus
}
#endif

#endif /* MOXEVT_H */
