// library.cpp - load and unload of libzelex.
//
// The ELF constructor and destructor below stand in for the process attach
// and detach notifications: the trace setting is read exactly once, when the
// library is mapped into the process, and the trace stream is closed when it
// is unmapped.  Loading never fails.
#include "frame/library.h"

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/frame.h"

namespace zelex {

namespace {
// The module's own file name, kept at load (the loader's string is only
// valid while the library is mapped; a copy keeps it simple).
char g_module_file_name[4096] = "";
}  // namespace

std::string UserEnvironmentPath() {
    std::string base;
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        const char *home = std::getenv("HOME");
        if (home == nullptr || home[0] == '\0') {
            struct passwd pwd;
            struct passwd *found = nullptr;
            char text[4096];
            if (getpwuid_r(getuid(), &pwd, text, sizeof text, &found) == 0 && found != nullptr) {
                base = std::string(found->pw_dir) + "/.config";
            }
        } else {
            base = std::string(home) + "/.config";
        }
    }
    if (base.empty()) return base;
    return base + "/zelex/environment";
}

size_t ReadUserEnvironmentValue(const char *name, char *buffer, size_t size) {
    if (buffer == nullptr || size == 0) return 0;
    buffer[0] = '\0';
    std::string path = UserEnvironmentPath();
    if (name == nullptr || path.empty()) return 0;
    std::FILE *file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return 0;

    size_t name_length = std::strlen(name);
    std::string value;
    bool found = false;
    char *line = nullptr;
    size_t capacity = 0;
    ssize_t length;
    while ((length = getline(&line, &capacity, file)) >= 0) {
        std::string_view text(line, static_cast<size_t>(length));
        if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        if (text.size() > name_length && text.compare(0, name_length, name) == 0 && text[name_length] == '=') {
            value.assign(text.substr(name_length + 1));
            found = true;
        }
    }
    std::free(line);
    std::fclose(file);

    // The value is read only when it fits the buffer with its terminator.
    if (!found || value.size() + 1 > size) return 0;
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    return value.size() + 1;
}

void OnLibraryLoad() {
    char setting[kSettingBufferSize];
    if (ReadUserEnvironmentValue("ZELEX_DEBUG_FILE", setting, sizeof setting) > 0 && setting[0] != '\0') {
        g_trace_file = std::fopen(setting, "a");
    }
    g_sql_error_retries = 5;
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&OnLibraryLoad), &info) != 0 && info.dli_fname != nullptr) {
        std::snprintf(g_module_file_name, sizeof g_module_file_name, "%s", info.dli_fname);
    }
}

void OnLibraryUnload() {
    if (g_trace_file != nullptr) {
        std::fclose(g_trace_file);
        g_trace_file = nullptr;
    }
}

const char *ModuleFileName() { return g_module_file_name; }

}  // namespace zelex

namespace {
__attribute__((constructor)) void LibraryLoad() {
    try {
        zelex::OnLibraryLoad();
    } catch (...) {
        // Loading never fails: without memory the trace simply stays off.
    }
}
__attribute__((destructor)) void LibraryUnload() { zelex::OnLibraryUnload(); }
}  // namespace
