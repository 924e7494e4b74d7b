#include "base/spool.h"

#include "base/platform.h"

std::FILE *kept_copy(std::FILE *from, long long *size, std::string_view head)
{
    std::FILE *copy = temporary_file();
    if (copy && !head.empty() && std::fwrite(head.data(), 1, head.size(), copy) != head.size())
        std::fclose(copy), copy = nullptr;
    long long written = static_cast<long long>(head.size());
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
