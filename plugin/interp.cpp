/*
 * interp.cpp - the embedded Perl interpreter of the plug-in.
 *
 * Standard headers come first: Perl's headers define many short macros.
 */
#include "interp.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include <dlfcn.h>
#include <unistd.h>

#include "build.h"
#include "locale_guard.h"
#include "log.h"

#include <EXTERN.h>
#include <perl.h>

EXTERN_C void boot_DynaLoader(pTHX_ CV *cv);

namespace tavik {

namespace {

// Process-wide state of the interpreter.  Only trivially destructible
// objects live in static storage: at exit() the C++ destructors of a loaded
// library may run before its unload function does.
PerlInterpreter *g_interp = nullptr;
locale_t g_interp_locale = nullptr;  // the locale object Perl made for it
int g_available = 0;

// What must live as long as the interpreters: Perl keeps the argument
// vector given to perl_parse (and may write into its first entry when a
// script assigns $0); the compat build keeps the last failed interpreter.
struct Kept {
    PerlInterpreter *interp = nullptr;
    locale_t locale = nullptr;
};
struct Held {
    std::string script;
    Kept kept;
};
Held *g_held = nullptr;  // owned; made by the first InitPerlEnvironment

// The process that loaded the plug-in.  A Perl exit in any other process
// (a child forked by a script, or by the engine) ends that process.
pid_t g_owner_pid = 0;

char g_argv0[8] = "PERL";
char *g_argv[3] = {};

// The libperl handle that made its symbols global; deliberately never
// closed: compiled extensions loaded by scripts stay mapped (Perl does not
// unload them) and refer to libperl, so libperl stays for the process.
void *g_libperl = nullptr;

Held &held() {
    if (!g_held) g_held = std::make_unique<Held>().release();
    return *g_held;
}

// The file name under which DynaLoader's bootstrap is registered.  Perl
// keeps the pointer, so it must be a constant string.
constexpr const char kSourceFile[] = "tavik.cpp";

void InitExtensions(pTHX) { newXS("DynaLoader::boot_DynaLoader", boot_DynaLoader, kSourceFile); }

// Copies "TAVIK_ERROR: <text>\n" into out (kMessageSize bytes), cutting text
// (at a character boundary) so that the whole line fits.
void FormatDied(char (&out)[kMessageSize], const char *text, std::size_t len) {
    static constexpr char kPrefix[] = "TAVIK_ERROR: ";
    constexpr std::size_t prefix_len = sizeof kPrefix - 1;
    constexpr std::size_t room = kMessageSize - prefix_len - 2;  // "\n" and NUL
    if (len > room) {
        len = room;
        while (len > 0 && (static_cast<unsigned char>(text[len]) & 0xC0) == 0x80) --len;
    }
    std::memcpy(out, kPrefix, prefix_len);
    std::memcpy(out + prefix_len, text, len);
    out[prefix_len + len] = '\n';
    out[prefix_len + len + 1] = '\0';
}

// Perl's numeric value of a result, held to the range of the 32-bit result:
// integers and floats beyond it, infinities too, give its nearest end, and
// floats within it are cut toward zero.  A NaN gives 0 and sets nan.
int ClampResult(pTHX_ SV *sv, bool &nan) {
    nan = false;
    if (SvIOK(sv)) {  // an exact integer value
        if (SvIsUV(sv)) return SvUVX(sv) > static_cast<UV>(INT_MAX) ? INT_MAX : static_cast<int>(SvUVX(sv));
        const IV value = SvIVX(sv);
        if (value > INT_MAX) return INT_MAX;
        if (value < INT_MIN) return INT_MIN;
        return static_cast<int>(value);
    }
    const NV value = SvNV(sv);  // text, floats, magic: Perl's numeric reading
    if (std::isnan(value)) {
        nan = true;
        return 0;
    }
    if (value >= 2147483648.0) return INT_MAX;
    if (value <= -2147483649.0) return INT_MIN;
    return static_cast<int>(value);
}

// The call itself, between ENTER/SAVETMPS and FREETMPS/LEAVE.
int CallBody(pTHX_ const char *name, const char *arg) {
    dSP;
    ENTER;
    SAVETMPS;
    PUSHMARK(SP);
    if (arg) XPUSHs(sv_2mortal(newSVpv(arg, 0)));
    PUTBACK;

    if constexpr (!kCompat) {
        if (Level() > 1) LogWrite("\t\tStack ready ... calling perl sub\n");
    }
    const int count = static_cast<int>(call_pv(name, G_SCALAR | G_EVAL));
    if constexpr (!kCompat) {
        if (Level() > 1) LogWrite("\t\tReturned from perl sub\n");
    }
    SPAGAIN;
    if (Level() > 0) LogWrite("\t\t Returned: %d values\n", count);

    int result;
    if (SvTRUE(ERRSV)) {
        STRLEN len = 0;
        const char *text = SvPV(ERRSV, len);
        char message[kMessageSize];
        FormatDied(message, text, std::strlen(text) < len ? std::strlen(text) : len);
        ReportError(message);
        (void)POPs;
        result = -1;
    } else if (count != 1) {
        char message[kMessageSize];
        std::snprintf(message, sizeof message, "TAVIK_ERROR: wanted 1 return value, got %d\n", count);
        ReportError(message);
        result = count;
    } else {
        bool nan = false;
        result = ClampResult(aTHX_ POPs, nan);
        if (nan) {
            LogWrite("\t\tPerl sub %s returned NaN, taken as 0\n", name);
            if constexpr (kCompat) LogFlush();
        }
        if (Level() > 0) {
            LogWrite("\t\t Result: %d\n", result);
            if constexpr (kCompat) LogFlush();
        }
    }

    PUTBACK;
    FREETMPS;
    LEAVE;
    return result;
}

// A piece of Perl work run by RunTrapped.
using Step = void (*)(pTHX_ void *data);

// Runs step(data) under a jump environment of our own.  A Perl exit (or an
// exception that escapes every eval) unwinds to here instead of ending the
// process: Perl has then unwound its contexts, what the step left on Perl's
// stacks is undone here, and the call returns false with the exit's status
// in status.  An exit while that is undone (a DESTROY of a freed temporary)
// comes back here too and is handled the same way.  Returns true when the
// step ran to its end.  Nothing with a destructor may live in this frame or
// in the step's.
bool RunTrapped(pTHX_ Step step, void *data, int &status) {
    const I32 old_scope = PL_scopestack_ix;
    const SSize_t old_sp = PL_stack_sp - PL_stack_base;
    const SSize_t old_mark = PL_markstack_ptr - PL_markstack;
    volatile int exit_status = 0;
    int jumped;
    dJMPENV;

    JMPENV_PUSH(jumped);
    if (jumped == 0) {
        step(aTHX_ data);
        JMPENV_POP;
        return true;
    }
    exit_status = static_cast<int>(STATUS_EXIT);
    while (PL_scopestack_ix > old_scope) LEAVE;
    FREETMPS;
    PL_stack_sp = PL_stack_base + old_sp;
    PL_markstack_ptr = PL_markstack + old_mark;
    PL_curstash = PL_defstash;
    JMPENV_POP;
    status = exit_status;
    return false;
}

struct Call {
    const char *name;
    const char *arg;
    int result;
};

void CallStep(pTHX_ void *data) {
    Call &call = *static_cast<Call *>(data);
    call.result = CallBody(aTHX_ call.name, call.arg);
}

bool InForkedChild() { return getpid() != g_owner_pid; }

[[noreturn]] void EndForkedChild(int status);

// Calls the subroutine with exits trapped: an exit is reported and the
// action fails, the interpreter stays usable.  In a process other than the
// plug-in's (a script forked), the exit really ends that process.
int CallTrapped(pTHX_ const char *name, const char *arg) {
    Call call{name, arg, -1};
    int status = 0;
    if (RunTrapped(aTHX_ CallStep, &call, status)) return call.result;
    if (InForkedChild()) EndForkedChild(status);

    char message[kMessageSize];
    std::snprintf(message, sizeof message, "TAVIK_ERROR: Perl sub %s called exit(%d)\n", name, status);
    ReportError(message);
    return -1;
}

// ---- Destruction --------------------------------------------------------------
//
// Destroying an interpreter runs Perl code: END blocks and the DESTROY
// methods of the objects still alive.  perl_destruct does not guard against
// an exit there (outside the END blocks), and Perl would then call the C
// library's exit() from inside the plug-in: the engine would end, or wait
// for ever for the plug-in lock its own reload holds.  So the Perl code of
// destruction is run first, trapped (END blocks, then every object's
// DESTROY), and perl_destruct and perl_free then only release memory.

// An exit in one destruction more often than this stops its Perl code: the
// END blocks left are dropped and the objects left are released without
// their DESTROY (a DESTROY that makes new objects that exit could otherwise
// keep it going for ever).
constexpr int kMaxDestructionExits = 20;

// Marks an object whose DESTROY has been called during destruction.
MGVTBL g_destroy_called_vtbl = {};

// The destroy hook while destruction's Perl code runs: each object's
// DESTROY is called at most once, so one that ended in an exit (with the
// DESTROYs that called it) is released without a second call.
bool DestroyOnce(pTHX_ SV *sv) {
    if (mg_findext(sv, PERL_MAGIC_ext, &g_destroy_called_vtbl)) return false;
    sv_magicext(sv, nullptr, PERL_MAGIC_ext, &g_destroy_called_vtbl, nullptr, 0);
    return true;
}

// The destroy hook once destruction's Perl code is done: no more DESTROYs.
bool NoDestroy(pTHX_ SV *) { return false; }

void EndBlocksStep(pTHX_ void *) {
    if (PL_endav && !PL_minus_c) {
        PERL_SET_PHASE(PERL_PHASE_END);
        call_list(PL_scopestack_ix, PL_endav);
    }
}

void ObjectsStep(pTHX_ void *) {
    PERL_SET_PHASE(PERL_PHASE_DESTRUCT);
    Perl_sv_clean_objs(aTHX);
}

// How one destruction went: the exits trapped and the last one's status.
struct Teardown {
    bool report;  // false in a forked process: nothing goes to the plug-in's log or console
    int exits = 0;
    int status = 0;
};

// Runs step until it gets to its end, each exit trapped and reported with
// what (the kind of Perl code that called it).
void RunUntilDone(pTHX_ Step step, const char *what, Teardown &teardown) {
    int status = 0;
    while (!RunTrapped(aTHX_ step, nullptr, status)) {
        ++teardown.exits;
        teardown.status = status;
        if (teardown.report) {
            char message[kMessageSize];
            std::snprintf(message, sizeof message, "TAVIK_ERROR: Perl %s called exit(%d)", what, status);
            ReportError(message);
        }
        if (teardown.exits >= kMaxDestructionExits) {
            if (PL_endav) av_clear(PL_endav);
            PL_destroyhook = NoDestroy;
        }
    }
}

// perl_destruct with a last guard: no Perl code is left to run, but should
// an exit still come (a Perl I/O layer), it must not end the engine.  Returns
// false when perl_destruct was cut short; the interpreter cannot be freed
// then.
bool DestructTrapped(pTHX_ int &status) {
    int jumped;
    dJMPENV;
    JMPENV_PUSH(jumped);
    if (jumped == 0)
        perl_destruct(aTHX);
    else
        status = static_cast<int>(STATUS_EXIT);
    JMPENV_POP;
    return jumped == 0;
}

// Destroys interp, its Perl code's exits trapped.
// REQUIRES: a LocaleGuard around the call, unless the process is about to end.
Teardown DestroyInterpreter(PerlInterpreter *interp, locale_t interp_locale, bool report) {
    PerlInterpreter *my_perl = interp;
    PERL_SET_CONTEXT(my_perl);
    // The thread's locale object is freed as the interpreter's own.
    SwitchThreadLocale(interp_locale);
    PL_perl_destruct_level = 1;  // full clean-up: more interpreters may follow

    Teardown teardown{report};
    const destroyable_proc_t old_hook = PL_destroyhook;
    PL_destroyhook = DestroyOnce;
    if (PL_exit_flags & PERL_EXIT_DESTRUCT_END) RunUntilDone(aTHX_ EndBlocksStep, "END block", teardown);
    RunUntilDone(aTHX_ ObjectsStep, "DESTROY", teardown);
    PL_destroyhook = NoDestroy;

    int status = 0;
    if (DestructTrapped(aTHX_ status)) {
        PL_destroyhook = old_hook;
        perl_free(my_perl);
    } else {
        // Left allocated: it is half destroyed.
        ++teardown.exits;
        teardown.status = status;
        if (report) {
            char message[kMessageSize];
            std::snprintf(message, sizeof message,
                          "TAVIK_ERROR: Perl called exit(%d) while its interpreter was destroyed", status);
            ReportError(message);
        }
    }
    PERL_SET_CONTEXT(nullptr);
    return teardown;
}

// Destroys one of this plug-in's interpreters.  In a process other than
// the plug-in's, an exit during destruction ends the process (once the
// interpreter is destroyed) with the exit's status.
void Destroy(PerlInterpreter *interp, locale_t interp_locale) {
    const bool forked = InForkedChild();
    const Teardown teardown = DestroyInterpreter(interp, interp_locale, !forked);
    if (forked && teardown.exits > 0) _exit(teardown.status);
}

// A script forked and the child called exit: the child ends as a Perl
// program would, its interpreter destroyed (END blocks, DESTROYs, Perl's
// output flushed), with the exit's status (or that of an exit during the
// destruction).  It writes nothing to the plug-in's log or console, and it
// does not return into the engine that it is a copy of.
void EndForkedChild(int status) {
    g_available = 0;
    PerlInterpreter *interp = std::exchange(g_interp, nullptr);
    const Teardown teardown = DestroyInterpreter(interp, std::exchange(g_interp_locale, nullptr), false);
    _exit(teardown.exits > 0 ? teardown.status : status);
}

}  // namespace

void PerlProcessInit() {
    g_owner_pid = getpid();

    // The engine loads the plug-in with RTLD_LOCAL, so libperl's symbols
    // are not visible to the compiled extensions of modules (POSIX,
    // List::Util, ...), which are not linked against libperl.  Reopening
    // libperl with RTLD_GLOBAL makes them visible.
    Dl_info info{};
    if (!g_libperl && dladdr(reinterpret_cast<void *>(&perl_alloc), &info) && info.dli_fname)
        g_libperl = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL);

    // Perl's process-wide set-up is done once per process, before the first
    // interpreter.  The first interpreter ever allocated becomes
    // PL_curinterp and stays recorded there (libperl stays loaded), so a
    // reload of the plug-in, or a host that embeds Perl itself, is seen.
    if (!PL_curinterp) {
        static char arg0[] = "tavik";
        static char *argv_storage[] = {arg0, nullptr};
        static char *env_storage[] = {nullptr};
        int argc = 1;
        char **argv = argv_storage;
        char **env = env_storage;
        PERL_SYS_INIT3(&argc, &argv, &env);
    }
}

void InitPerlEnvironment() {
    LocaleGuard keep_host_locale;
    SwitchThreadLocale(LC_GLOBAL_LOCALE);  // Perl frees what it replaces
    Held &h = held();

    g_argv[0] = g_argv0;
    g_argv[1] = nullptr;
    g_argv[2] = nullptr;

    if (const char *env = std::getenv("MOXOPRPERL")) {
        LogWrite(kCompat ? "\t\tMOXOPRPERL set to : %s\n" : "MOXOPRPERL set to : %s\n", env);
        h.script = env;
    } else {
        LogWrite(kCompat ? "\t\tMOXOPRPERL not set\n" : "MOXOPRPERL not set\n");
        LogWrite(kCompat ? "\t\t.. defaulting to %s\n" : " -> defaulting to %s\n", kDefaultScript);
        h.script = kDefaultScript;
    }
    g_argv[1] = h.script.data();

    g_interp = perl_alloc();
    if (!g_interp) {
        ReportError(kCompat ? "TAVIK_ERROR: Failed to initialize Perl environment"
                            : "TAVIK_ERROR: Failed to allocate Perl environment");
    } else {
        PerlInterpreter *my_perl = g_interp;
        PERL_SET_CONTEXT(my_perl);
        perl_construct(my_perl);
        // END blocks run when the interpreter is destroyed, not when the
        // script's top level has finished.
        PL_exit_flags |= PERL_EXIT_DESTRUCT_END;
        LogWrite(kCompat ? "\tPerl environment succesfully initialized\n"
                         : "Perl environment succesfully initialized\n");
        if (perl_parse(my_perl, InitExtensions, 2, g_argv, nullptr) != 0) {
            ReportError("TAVIK_ERROR: Failed to parse Perl script");
        } else {
            LogWrite("\tPerl script succesfully parsed\n");
            if (perl_run(my_perl) != 0) {
                ReportError("TAVIK_ERROR: Failed to run Perl script");
            } else {
                LogWrite("\tPerl script ran successfully\n");
                g_available = 1;
            }
        }
        const locale_t built_locale = ThreadLocale();
        g_interp_locale = built_locale != LC_GLOBAL_LOCALE ? built_locale : nullptr;
    }
    LogFlush();
}

void TermPerlEnvironment() {
    g_available = 0;
    if (!g_interp) return;
    LocaleGuard keep_host_locale;
    Destroy(std::exchange(g_interp, nullptr), std::exchange(g_interp_locale, nullptr));
}

void KeepPerlEnvironment() {
    g_available = 0;
    if (!g_interp) return;
    // At most one is kept: the one kept before is released now.
    Kept &kept = held().kept;
    if (kept.interp) {
        LocaleGuard keep_host_locale;
        Destroy(std::exchange(kept.interp, nullptr), std::exchange(kept.locale, nullptr));
    }
    kept = {std::exchange(g_interp, nullptr), std::exchange(g_interp_locale, nullptr)};
}

void DestroyAllPerlEnvironments() {
    TermPerlEnvironment();
    if (g_held) {
        if (g_held->kept.interp) {
            LocaleGuard keep_host_locale;
            Destroy(std::exchange(g_held->kept.interp, nullptr), std::exchange(g_held->kept.locale, nullptr));
        }
        std::unique_ptr<Held> release(std::exchange(g_held, nullptr));
    }
}

bool PerlInterpreterExists() { return g_interp != nullptr; }

bool PerlAvailable() { return g_available != 0; }

void PerlClearAvailable() { g_available = 0; }

void PerlBindContext() {
    if (g_interp) PERL_SET_CONTEXT(g_interp);
}

int PerlCallSub(const char *name, const char *arg) {
    PerlInterpreter *my_perl = g_interp;
    const locale_t host_locale = SwitchThreadLocale(g_interp_locale);
    const int result = CallTrapped(aTHX_ name, arg);
    const locale_t now = SwitchThreadLocale(host_locale);  // a script may have set another
    g_interp_locale = now != LC_GLOBAL_LOCALE ? now : nullptr;
    return result;
}

}  // namespace tavik
