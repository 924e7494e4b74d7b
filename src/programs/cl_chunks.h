// A CL file read in pieces that end where a record ends, so that other
// threads can take each piece's records apart: a piece ends after a line
// with no '$' in it, which no record goes on from.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

class cl_chunks {
public:
    // head: what was read of the file before. size: the bytes a piece
    // holds at least; give_up: the bytes past that with no end of a record
    // in them after which pieces are not cut (a line or a record that long).
    cl_chunks(std::FILE *file, std::string_view head, std::size_t size, std::size_t give_up);

    // The bytes a piece usually holds: records enough for a thread's
    // while, few enough to keep memory flat.
    static constexpr std::size_t USUAL = 1 << 18;

    enum result { PIECE, END, GIVEN_UP };
    // The next piece; GIVEN_UP: the file is to be read on from rest() as
    // one, after the pieces.
    result next(std::string &piece);
    std::string_view rest() const { return carried_; }
    long long bytes_read() const { return bytes_; }
    bool failed() const { return std::ferror(file_) != 0; }

private:
    std::FILE *file_;
    const std::size_t size_, give_up_;
    std::string carried_; // read past the piece before
    long long bytes_ = 0;
    bool eof_ = false;
};
