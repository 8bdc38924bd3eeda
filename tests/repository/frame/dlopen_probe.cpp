// dlopen_probe.cpp - loads libzelex with dlopen, makes it trace one failed
// start-up, and unloads it again, as many times as asked.
//
//   frame_dlopen_probe <libzelex file> <repository file> <loads>
//
// Exit status: 0; 2 bad arguments; 3 dlopen failed; 4 symbol missing;
// 5 the library was still mapped after dlclose.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
using StartUpFn = int32_t (*)(const char *, const char *, void **, void **, const char *, const char *);
}

int main(int argc, char **argv) {
    if (argc != 4) return 2;
    const char *library = argv[1];
    const char *repository_file = argv[2];
    int loads = std::atoi(argv[3]);
    for (int i = 0; i < loads; ++i) {
        void *handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            std::fprintf(stderr, "dlopen: %s\n", dlerror());
            return 3;
        }
        auto start_up = reinterpret_cast<StartUpFn>(dlsym(handle, "ZELEx_StartUp"));
        if (start_up == nullptr) {
            dlclose(handle);
            return 4;
        }
        void *repository = nullptr;
        void *kernel = nullptr;
        start_up(repository_file, "probe", &repository, &kernel, "", "");
        dlclose(handle);
        void *still = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
        if (still != nullptr) {
            dlclose(still);
            return 5;
        }
    }
    return 0;
}
