#include "path/spool.h"

#include "cli/platform.h"

std::FILE *kept_copy(std::FILE *from, long long *size)
{
    std::FILE *copy = temporary_file();
    long long written = 0;
    char block[1 << 16];
    for (std::size_t got; copy && (got = std::fread(block, 1, sizeof block, from)) > 0;)
        if (std::fwrite(block, 1, got, copy) != got) {
            std::fclose(copy);
            copy = nullptr;
        } else {
            written += static_cast<long long>(got);
        }
    if (copy && (std::ferror(from) || std::fflush(copy) != 0)) {
        std::fclose(copy);
        copy = nullptr;
    }
    if (copy)
        std::rewind(copy);
    if (size)
        *size = written;
    return copy;
}
