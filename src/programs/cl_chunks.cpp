#include "programs/cl_chunks.h"

#include <algorithm>
#include <cstring>

cl_chunks::cl_chunks(std::FILE *file, std::string_view head, std::size_t size, std::size_t give_up)
    : file_(file), size_(size ? size : 1), give_up_(give_up), carried_(head),
      bytes_(static_cast<long long>(head.size()))
{
}

cl_chunks::result cl_chunks::next(std::string &piece)
{
    piece.swap(carried_);
    carried_.clear();
    std::size_t searched = 0; // no line end before this is one to cut at
    std::size_t cut = std::string::npos;
    while (cut == std::string::npos) {
        std::size_t at = std::max(searched, std::min(piece.size(), size_ - 1));
        while (const void *feed = std::memchr(piece.data() + at, '\n', piece.size() - at)) {
            const std::size_t end = static_cast<std::size_t>(static_cast<const char *>(feed) - piece.data());
            std::size_t start = end;
            while (start > 0 && piece[start - 1] != '\n')
                --start;
            at = end + 1;
            if (!std::memchr(piece.data() + start, '$', end - start)) {
                cut = at;
                break;
            }
        }
        if (cut != std::string::npos)
            break;
        searched = piece.size();
        if (eof_) {
            cut = piece.size();
            break;
        }
        if (piece.size() >= size_ + give_up_) {
            carried_.swap(piece);
            return GIVEN_UP;
        }
        // Up to the size, then a little at a time to the line's end.
        const std::size_t old = piece.size();
        const std::size_t more = std::max(old < size_ ? size_ - old : 0, std::min<std::size_t>(size_, 4096));
        piece.resize(old + more);
        const std::size_t got = std::fread(&piece[old], 1, more, file_);
        piece.resize(old + got);
        bytes_ += static_cast<long long>(got);
        eof_ = got == 0;
    }
    carried_.assign(piece, cut, std::string::npos);
    piece.resize(cut);
    return piece.empty() ? END : PIECE;
}
