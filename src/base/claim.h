// A batch's memory is filled on one core after another core read it last:
// a store to such a line waits for it, and holds up every store behind it
// (a quarter of a check's time on four threads). Asking for the line a few
// elements ahead, to write, lets the filling go on meanwhile.
#pragma once

#include <bit>
#include <cstddef>
#include <vector>

// The room a batch's vector is given for n elements: a power of two, so
// that it grows a few times in a run rather than at every batch larger
// than any before, each time leaving its old room behind.
inline std::size_t room_for(std::size_t n)
{
    return std::bit_ceil(n);
}

// An element of more than a line asks for a line every 64 bytes of it: its
// tail's line is the next one's head (asking for it too measured slower).
template <typename T> inline void claim_ahead(const std::vector<T> &v, std::size_t ahead)
{
#if defined(__GNUC__) // a hint: none where the compiler has no way to give it
    if (v.size() + ahead >= v.capacity())
        return;
    const char *const at = reinterpret_cast<const char *>(v.data() + v.size() + ahead);
    __builtin_prefetch(at, 1);
    if constexpr (sizeof(T) > 64) {
        for (std::size_t line = 64; line < sizeof(T); line += 64)
            __builtin_prefetch(at + line, 1);
    }
#endif
}
