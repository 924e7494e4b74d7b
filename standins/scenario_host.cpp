// A stand-in host: loads a built library the way the host does (load,
// ufusr, ufusr_ask_unload, unload) once per scenario, with the fake host's
// calls for it to import, and reports every run that differs. The
// calculator's scenarios, or with "inverse" the inverse user function's.
#include <clocale>
#include <cstdio>
#include <cstring>

#include "fake_host/scenarios.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

// glibc is the reference; another C runtime may differ where scenarios say so.
#ifdef _WIN32
constexpr bool PLATFORM_TRIG_MAY_DIFFER = true;
constexpr const char *COMMA_LOCALE = "German_Germany.1252";
#else
constexpr bool PLATFORM_TRIG_MAY_DIFFER = false;
constexpr const char *COMMA_LOCALE = "de_DE.UTF-8";
#endif

namespace {

const char *library_path;
const std::vector<scenario> *played;
bool load_failed;

void run_loaded(int *retcod, int *unload)
{
#ifdef _WIN32
    HMODULE library = LoadLibraryA(library_path);
    const auto find = [&](const char *name) { return reinterpret_cast<void *>(GetProcAddress(library, name)); };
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

// Plays every scenario; returns how many differ, or -1 if the library
// would not load.
int play_all(const char *setting)
{
    int failed = 0;
    for (const scenario &s : *played) {
        const run_result got = play(s.script, run_loaded);
        if (load_failed) {
#ifdef _WIN32
            std::fprintf(stderr, "cannot load %s (error %lu)\n", library_path, GetLastError());
#else
            std::fprintf(stderr, "cannot load %s: %s\n", library_path, dlerror());
#endif
            return -1;
        }
        const std::string report = mismatch(s, got, PLATFORM_TRIG_MAY_DIFFER);
        std::printf("%s: %s (%s)\n", report.empty() ? "ok  " : "FAIL", s.name, setting);
        if (!report.empty()) {
            std::printf("%s", report.c_str());
            ++failed;
        }
    }
    return failed;
}

int main(int argc, char **argv)
{
    const bool inverse = argc == 3 && std::strcmp(argv[2], "inverse") == 0;
    if (argc != 2 && !inverse) {
        std::fprintf(stderr, "usage: %s LIBRARY [inverse]\n", argv[0]);
        return 2;
    }
    library_path = argv[1];
    played = inverse ? &inverse_scenarios() : &scenarios();
    const int in_c = play_all("C locale");
    if (in_c < 0)
        return 1;

    // Again with the decimal comma a host may have set: no byte may change.
    if (!std::setlocale(LC_ALL, COMMA_LOCALE)) {
        std::fprintf(stderr, "locale %s is not available\n", COMMA_LOCALE);
        return 1;
    }
    char probe[8];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    if (std::strcmp(probe, "1,5") != 0) {
        std::fprintf(stderr, "locale %s prints 1.5 as %s, not with a decimal comma\n", COMMA_LOCALE, probe);
        return 1;
    }
    const int in_comma = play_all(COMMA_LOCALE);
    if (in_comma < 0)
        return 1;
    std::printf("%d of %zu scenarios differ, twice over\n", in_c + in_comma, 2 * played->size());
    return in_c + in_comma ? 1 : 0;
}
