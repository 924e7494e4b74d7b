// The built library allocates nothing on the heap during a run. malloc and
// its kin are replaced for the whole process; what the fake host's own calls
// allocate is not the library's and is not counted.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>

#include "fake_host/scenarios.h"

extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void *__libc_memalign(std::size_t, std::size_t);
void __libc_free(void *);
}

namespace {

bool counting;
int allocations;

void note()
{
    if (counting && !fake_inside_host())
        ++allocations;
}

} // namespace

extern "C" {
void *malloc(std::size_t n)
{
    note();
    return __libc_malloc(n);
}
void *calloc(std::size_t n, std::size_t size)
{
    note();
    return __libc_calloc(n, size);
}
void *realloc(void *p, std::size_t n)
{
    note();
    return __libc_realloc(p, n);
}
void *memalign(std::size_t alignment, std::size_t n)
{
    note();
    return __libc_memalign(alignment, n);
}
void *aligned_alloc(std::size_t alignment, std::size_t n)
{
    note();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void **out, std::size_t alignment, std::size_t n)
{
    note();
    *out = __libc_memalign(alignment, n);
    return *out ? 0 : 12;
}
void free(void *p)
{
    __libc_free(p);
}
}

namespace {

void (*ufusr)(char *, int *, int);
int (*ask_unload)();

void run_counted(int *retcod, int *unload)
{
    char param[1] = {};
    counting = true;
    ufusr(param, retcod, 0);
    *unload = ask_unload();
    counting = false;
}

void allocates_nothing(const char *path, const std::vector<scenario> &played)
{
    void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    ufusr = reinterpret_cast<void (*)(char *, int *, int)>(dlsym(library, "ufusr"));
    ask_unload = reinterpret_cast<int (*)()>(dlsym(library, "ufusr_ask_unload"));
    ASSERT_TRUE(ufusr && ask_unload);

    // The counter sees an allocation made while it counts.
    counting = true;
    void *volatile probe = std::malloc(8);
    counting = false;
    std::free(probe);
    ASSERT_EQ(allocations, 1);
    allocations = 0;

    // The C library sets up the time zone once, at the first local time.
    play(played.front().script, run_counted);
    allocations = 0;

    for (const scenario &s : played) {
        const run_result got = play(s.script, run_counted);
        EXPECT_EQ(allocations, 0) << s.name;
        EXPECT_EQ(mismatch(s, got), "") << s.name;
        allocations = 0;
    }
    dlclose(library);
}

TEST(library, allocates_nothing_during_a_run)
{
    allocates_nothing(LIBRARY_PATH, scenarios());
}

TEST(inverse_library, allocates_nothing_during_a_run)
{
    allocates_nothing(INVERSE_LIBRARY_PATH, inverse_scenarios());
}

} // namespace
