#include "path/spool.h"

#include "cli/platform.h"

// Standard input kept in a temporary file, for a second reading; null
// when it could not be.
std::FILE *spooled_standard_input()
{
    std::FILE *spool = temporary_file();
    char block[1 << 16];
    for (std::size_t got; spool && (got = std::fread(block, 1, sizeof block, stdin)) > 0;)
        if (std::fwrite(block, 1, got, spool) != got) {
            std::fclose(spool);
            spool = nullptr;
        }
    if (spool && (std::ferror(stdin) || std::fflush(spool) != 0)) {
        std::fclose(spool);
        spool = nullptr;
    }
    return spool;
}

// A second copy of a temporary file, read on its own.
std::FILE *copy_of(std::FILE *spool)
{
    std::FILE *copy = temporary_file();
    std::rewind(spool);
    char block[1 << 16];
    for (std::size_t got; copy && (got = std::fread(block, 1, sizeof block, spool)) > 0;)
        if (std::fwrite(block, 1, got, copy) != got) {
            std::fclose(copy);
            copy = nullptr;
        }
    if (copy)
        std::rewind(copy);
    return copy;
}
