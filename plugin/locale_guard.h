/*
 * locale_guard.h - keeps the host's locale across interpreter set-up.
 *
 * Building or destroying a Perl interpreter changes the locale of the
 * calling thread (Perl switches it to a locale object of its own, made from
 * the environment).  The host process's locale, both the global one and the
 * calling thread's choice, is taken on construction and put back on
 * destruction.
 *
 * Perl treats the calling thread's locale object as its own: it frees it
 * when it replaces it (building an interpreter, a script's setlocale) and
 * when it destroys the interpreter.  So Perl code only ever runs with the
 * global locale or the interpreter's own object current on the thread: the
 * interpreter's object is taken once it is built and after each call
 * (ThreadLocale), made current for each call and for the destruction
 * (SwitchThreadLocale), and the host's object is put back after.
 */
#ifndef TAVIK_LOCALE_GUARD_H
#define TAVIK_LOCALE_GUARD_H

#include <string>

#include <locale.h>

namespace tavik {

class LocaleGuard {
public:
    LocaleGuard();
    ~LocaleGuard();
    LocaleGuard(const LocaleGuard &) = delete;
    LocaleGuard &operator=(const LocaleGuard &) = delete;

private:
    locale_t thread_locale_;
    std::string global_locale_;
    bool have_global_ = false;
};

// The calling thread's locale object; LC_GLOBAL_LOCALE when it uses the
// global locale.
locale_t ThreadLocale();

// Makes locale (LC_GLOBAL_LOCALE for null) the calling thread's locale and
// returns the one it replaces.
locale_t SwitchThreadLocale(locale_t locale);

}  // namespace tavik

#endif
