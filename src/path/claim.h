// A batch's memory is filled on one core after another core read it last:
// a store to such a line waits for it, and holds up every store behind it
// (a quarter of a check's time on four threads). Asking for the line a few
// elements ahead, to write, lets the filling go on meanwhile.
#pragma once

#include <cstddef>
#include <vector>

template <typename T> inline void claim_ahead(const std::vector<T> &v, std::size_t ahead)
{
#if defined(__GNUC__) // a hint: none where the compiler has no way to give it
    if (v.size() + ahead < v.capacity())
        __builtin_prefetch(v.data() + v.size() + ahead, 1);
#endif
}
