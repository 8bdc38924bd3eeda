/*
 * locale_guard.cpp - keeps the host's locale across interpreter set-up.
 * (No Perl header here: Perl redefines setlocale for its own callers.)
 */
#include "locale_guard.h"

namespace tavik {

LocaleGuard::LocaleGuard() : thread_locale_(uselocale(static_cast<locale_t>(nullptr))) {
    if (const char *name = setlocale(LC_ALL, nullptr)) {
        global_locale_ = name;
        have_global_ = true;
    }
}

LocaleGuard::~LocaleGuard() {
    if (have_global_) setlocale(LC_ALL, global_locale_.c_str());
    if (thread_locale_) uselocale(thread_locale_);
}

locale_t ThreadLocale() { return uselocale(static_cast<locale_t>(nullptr)); }

locale_t SwitchThreadLocale(locale_t locale) { return uselocale(locale ? locale : LC_GLOBAL_LOCALE); }

}  // namespace tavik
