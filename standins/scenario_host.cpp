// A stand-in host: loads the built library the way the host does (load,
// ufusr, ufusr_ask_unload, unload) once per scenario, with the fake host's
// calls for it to import, and reports every run that differs.
#include <cstdio>

#include "fake_host/scenarios.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

// glibc is the reference; another C runtime may differ where scenarios say so.
#ifdef _WIN32
constexpr bool PLATFORM_TRIG_MAY_DIFFER = true;
#else
constexpr bool PLATFORM_TRIG_MAY_DIFFER = false;
#endif

namespace {

const char *library_path;
bool load_failed;

void run_loaded(int *retcod, int *unload)
{
#ifdef _WIN32
    HMODULE library = LoadLibraryA(library_path);
    const auto find = [&](const char *name) {
        return reinterpret_cast<void *>(GetProcAddress(library, name));
    };
#else
    void *library = dlopen(library_path, RTLD_NOW | RTLD_LOCAL);
    const auto find = [&](const char *name) { return dlsym(library, name); };
#endif
    if (!library) {
        load_failed = true;
        return;
    }
    auto ufusr = reinterpret_cast<void (*)(char *, int *, int)>(find("ufusr"));
    auto ask_unload = reinterpret_cast<int (*)()>(find("ufusr_ask_unload"));
    if (ufusr && ask_unload) {
        char param[1] = {};
        ufusr(param, retcod, 0);
        *unload = ask_unload();
    } else {
        load_failed = true;
    }
#ifdef _WIN32
    FreeLibrary(library);
#else
    dlclose(library);
#endif
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
        return 2;
    }
    library_path = argv[1];
    int failed = 0;
    for (const scenario &s : scenarios()) {
        const run_result got = play(s.script, run_loaded);
        if (load_failed) {
#ifdef _WIN32
            std::fprintf(stderr, "cannot load %s (error %lu)\n", library_path, GetLastError());
#else
            std::fprintf(stderr, "cannot load %s: %s\n", library_path, dlerror());
#endif
            return 1;
        }
        const std::string report = mismatch(s, got, PLATFORM_TRIG_MAY_DIFFER);
        std::printf("%s: %s\n", report.empty() ? "ok  " : "FAIL", s.name);
        if (!report.empty()) {
            std::printf("%s", report.c_str());
            ++failed;
        }
    }
    std::printf("%d of %zu scenarios differ\n", failed, scenarios().size());
    return failed ? 1 : 0;
}
