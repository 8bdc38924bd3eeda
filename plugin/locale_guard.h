/*
 * locale_guard.h - keeps the host's locale across interpreter set-up.
 *
 * Building or destroying a Perl interpreter changes the locale of the
 * calling thread (Perl switches it to a locale object of its own, made from
 * the environment).  The host process's locale, both the global one and the
 * calling thread's choice, is taken on construction and put back on
 * destruction.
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

} // namespace tavik

#endif
