/*
 * interp.cpp - the embedded Perl interpreter of the plug-in.
 *
 * Standard headers come first: Perl's headers define many short macros.
 */
#include "interp.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <dlfcn.h>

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
locale_t g_interp_locale = nullptr;   // the locale object Perl made for it
int g_available = 0;

// What must live as long as the interpreters: Perl keeps the argument
// vector given to perl_parse (and may write into its first entry when a
// script assigns $0); the compat build keeps failed interpreters.
struct Kept {
    PerlInterpreter *interp;
    locale_t locale;
};
struct Held {
    std::string script;
    std::vector<Kept> kept;
};
Held *g_held = nullptr;   // owned; made by the first InitPerlEnvironment

char g_argv0[8] = "PERL";
char *g_argv[3] = {};

// The libperl handle that made its symbols global; deliberately never
// closed: compiled extensions loaded by scripts stay mapped (Perl does not
// unload them) and refer to libperl, so libperl stays for the process.
void *g_libperl = nullptr;

Held &held()
{
    if (!g_held)
        g_held = std::make_unique<Held>().release();
    return *g_held;
}

// The file name under which DynaLoader's bootstrap is registered.  Perl
// keeps the pointer, so it must be a constant string.
constexpr const char kSourceFile[] = "tavik.cpp";

void InitExtensions(pTHX)
{
    newXS("DynaLoader::boot_DynaLoader", boot_DynaLoader, kSourceFile);
}

// Copies "TAVIK_ERROR: <text>\n" into out (kMessageSize bytes), cutting text
// (at a character boundary) so that the whole line fits.
void FormatDied(char (&out)[kMessageSize], const char *text, std::size_t len)
{
    static constexpr char kPrefix[] = "TAVIK_ERROR: ";
    constexpr std::size_t prefix_len = sizeof kPrefix - 1;
    constexpr std::size_t room = kMessageSize - prefix_len - 2;   // "\n" and NUL
    if (len > room) {
        len = room;
        while (len > 0 && (static_cast<unsigned char>(text[len]) & 0xC0) == 0x80)
            --len;
    }
    std::memcpy(out, kPrefix, prefix_len);
    std::memcpy(out + prefix_len, text, len);
    out[prefix_len + len] = '\n';
    out[prefix_len + len + 1] = '\0';
}

// Perl's integer value of a result, held to the range of the 32-bit result.
int ClampResult(IV value)
{
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// The call itself, between ENTER/SAVETMPS and FREETMPS/LEAVE.
int CallBody(pTHX_ const char *name, const char *arg)
{
    dSP;
    ENTER;
    SAVETMPS;
    PUSHMARK(SP);
    if (arg)
        XPUSHs(sv_2mortal(newSVpv(arg, 0)));
    PUTBACK;

    if constexpr (!kCompat) {
        if (Level() > 1)
            LogWrite("\t\tStack ready ... calling perl sub\n");
    }
    const int count = static_cast<int>(call_pv(name, G_SCALAR | G_EVAL));
    if constexpr (!kCompat) {
        if (Level() > 1)
            LogWrite("\t\tReturned from perl sub\n");
    }
    SPAGAIN;
    if (Level() > 0)
        LogWrite("\t\t Returned: %d values\n", count);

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
        result = ClampResult(POPi);
        if (Level() > 0) {
            LogWrite("\t\t Result: %d\n", result);
            if constexpr (kCompat)
                LogFlush();
        }
    }

    PUTBACK;
    FREETMPS;
    LEAVE;
    return result;
}

// Runs CallBody under a jump environment of our own.  A Perl exit (or an
// exception that escapes every eval, such as one thrown while the result is
// converted) unwinds to here instead of ending the host process: Perl has
// then unwound its contexts; what this call set up is undone here, the
// interpreter stays usable and the action is reported as failed.
// Nothing with a destructor may live in this frame.
int CallTrapped(pTHX_ const char *name, const char *arg)
{
    const I32 old_scope = PL_scopestack_ix;
    const SSize_t old_sp = PL_stack_sp - PL_stack_base;
    const SSize_t old_mark = PL_markstack_ptr - PL_markstack;
    int jumped;
    dJMPENV;

    JMPENV_PUSH(jumped);
    if (jumped == 0) {
        const int result = CallBody(aTHX_ name, arg);
        JMPENV_POP;
        return result;
    }
    JMPENV_POP;

    while (PL_scopestack_ix > old_scope)
        LEAVE;
    FREETMPS;
    PL_stack_sp = PL_stack_base + old_sp;
    PL_markstack_ptr = PL_markstack + old_mark;
    PL_curstash = PL_defstash;
    const int status = static_cast<int>(STATUS_EXIT);

    char message[kMessageSize];
    std::snprintf(message, sizeof message, "TAVIK_ERROR: Perl sub %s called exit(%d)\n", name, status);
    ReportError(message);
    return -1;
}

// REQUIRES: a LocaleGuard around the call.
void DestroyInterpreter(PerlInterpreter *interp, locale_t interp_locale)
{
    PerlInterpreter *my_perl = interp;
    PERL_SET_CONTEXT(my_perl);
    // The thread's locale object is freed as the interpreter's own.
    SwitchThreadLocale(interp_locale);
    PL_perl_destruct_level = 1;   // full clean-up: more interpreters may follow
    perl_destruct(my_perl);
    perl_free(my_perl);
    PERL_SET_CONTEXT(nullptr);
}

} // namespace

void PerlProcessInit()
{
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

void InitPerlEnvironment()
{
    LocaleGuard keep_host_locale;
    SwitchThreadLocale(LC_GLOBAL_LOCALE);   // Perl frees what it replaces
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

void TermPerlEnvironment()
{
    g_available = 0;
    if (!g_interp)
        return;
    LocaleGuard keep_host_locale;
    DestroyInterpreter(std::exchange(g_interp, nullptr), std::exchange(g_interp_locale, nullptr));
}

void KeepPerlEnvironment()
{
    g_available = 0;
    if (g_interp) {
        held().kept.push_back({g_interp, g_interp_locale});
        g_interp = nullptr;
        g_interp_locale = nullptr;
    }
}

void DestroyAllPerlEnvironments()
{
    TermPerlEnvironment();
    if (g_held) {
        LocaleGuard keep_host_locale;
        for (const Kept &kept : g_held->kept)
            DestroyInterpreter(kept.interp, kept.locale);
        std::unique_ptr<Held> release(std::exchange(g_held, nullptr));
    }
}

bool PerlInterpreterExists() { return g_interp != nullptr; }

bool PerlAvailable() { return g_available != 0; }

void PerlClearAvailable() { g_available = 0; }

void PerlBindContext()
{
    if (g_interp)
        PERL_SET_CONTEXT(g_interp);
}

int PerlCallSub(const char *name, const char *arg)
{
    PerlInterpreter *my_perl = g_interp;
    const locale_t host_locale = SwitchThreadLocale(g_interp_locale);
    const int result = CallTrapped(aTHX_ name, arg);
    const locale_t now = SwitchThreadLocale(host_locale);   // a script may have set another
    g_interp_locale = now != LC_GLOBAL_LOCALE ? now : nullptr;
    return result;
}

} // namespace tavik
