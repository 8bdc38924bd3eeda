/*
 * tavik.h - the Perl event-action plug-in.
 *
 * This is the whole published interface of libtavik (and of its variant
 * libtavik-compat, which keeps the older build's messages and codes).  An
 * event engine loads the library with dlopen and finds the three functions
 * by name; the typedefs below give their types.
 *
 * Loading the library opens its log file <log directory>/TAVIK.LOG
 * (truncated; the directory comes from the event library, see moxevt.h),
 * creates one Perl interpreter and parses and runs the script named by
 * $MOXOPRPERL (default /tmp/TEST.PL).  Unloading destroys the interpreter
 * and closes the log.  Failures are written to the log and, as messages
 * beginning "TAVIK_ERROR: ", to the event console.
 *
 * PerlExec and PerlReload may be called from any thread; the plug-in
 * serialises them.  DebugLevel may be called at any time.
 */
#ifndef TAVIK_H
#define TAVIK_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(TAVIK_BUILD)
#define TAVIK_API __attribute__((visibility("default")))
#else
#define TAVIK_API
#endif

/*
 * Set the detail of the log from level, a decimal text read like atoi
 * (anything not starting with a number, and NULL, give 0): 0 writes only
 * set-up lines and failures, 1 adds a line per action and its result, 2 adds
 * the steps of each call, 3 adds the unload line.  Writes
 * "DebugLevel set to <n>".  Returns 0.
 */
TAVIK_API int DebugLevel(const char *level);

/*
 * Run one action.  parm is "<function>" or "<function> <argument>": the
 * Perl subroutine <function> is called in scalar context with the argument
 * text (everything after the first space and the spaces following it) as
 * its only argument, or with none.  NULL is taken as "".  The caller keeps
 * parm.  Returns the subroutine's result converted to a number (undef and
 * non-numeric text give 0) and held to the int range (NaN gives 0); -1 when
 * the subroutine died, does not exist or called exit, or when no script is
 * available (the compat build returns 1 then); or the number of values
 * returned when that is not 1.  An exit in a process forked by the script
 * ends that process.
 */
TAVIK_API int PerlExec(const char *parm);

/*
 * Destroy the interpreter and build a new one from $MOXOPRPERL, read again.
 * Returns 1 when the new script parsed and ran (actions can run), 0 when
 * not.  An exit in the old interpreter's END blocks or DESTROY methods is
 * reported and does not stop the reload.  The compat build returns the
 * inverse (0 available, 1 not) and keeps the last interpreter whose script
 * had failed instead of destroying it.
 */
TAVIK_API int PerlReload(void);

/* Types of the three functions, for dlsym. */
typedef int (*TavikDebugLevelFn)(const char *level);
typedef int (*TavikPerlExecFn)(const char *parm);
typedef int (*TavikPerlReloadFn)(void);

#ifdef __cplusplus
}
#endif

#endif /* TAVIK_H */
