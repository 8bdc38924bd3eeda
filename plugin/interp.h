/*
 * interp.h - the embedded Perl interpreter of the plug-in.
 *
 * One interpreter per process: created and its script parsed and run at load
 * and at each reload, destroyed at reload and at unload.  Nothing here takes
 * the plug-in lock; the callers in tavik.cpp do (load and unload aside).
 */
#ifndef TAVIK_INTERP_H
#define TAVIK_INTERP_H

namespace tavik {

// Process-wide Perl set-up, done before the first interpreter of a load:
// records the loading process, makes libperl's symbols visible to the
// compiled parts of Perl modules, and runs PERL_SYS_INIT3 unless this
// process has set Perl up already.
void PerlProcessInit();

// Reads $MOXOPRPERL, creates the interpreter, parses and runs the script;
// the environment becomes available when both succeed.  Logs every step and
// reports failures.  Never clears the available flag itself.
void InitPerlEnvironment();

// Clears the available flag and destroys the interpreter, if there is one.
// An exit in its END blocks or DESTROY methods is trapped and reported;
// destruction goes on and the interpreter is released.  (In a process other
// than the one that loaded the plug-in, such an exit ends the process once
// the interpreter is destroyed.)
void TermPerlEnvironment();

// Compat build: sets a (failed) interpreter aside instead of destroying it.
// At most one is kept: the one set aside before is destroyed now.  The kept
// one is destroyed at unload.
void KeepPerlEnvironment();

// Destroys every interpreter still held (the current one and kept ones).
void DestroyAllPerlEnvironments();

bool PerlInterpreterExists();
bool PerlAvailable();
void PerlClearAvailable();

// Makes the interpreter the current Perl interpreter of the calling thread.
void PerlBindContext();

// Calls the Perl subroutine name in scalar context with arg as its only
// argument (none when arg is null), with errors trapped, and writes the
// call's log lines.  Returns the numeric result held to the int range (NaN
// gives 0, logged), -1 when the subroutine died, does not exist or called
// exit (reported), or the number of values returned when that is not 1
// (reported).  An exit in a process forked by the script ends that process
// and does not return.
// REQUIRES: plug-in lock held, context bound, environment available.
int PerlCallSub(const char *name, const char *arg);

}  // namespace tavik

#endif
