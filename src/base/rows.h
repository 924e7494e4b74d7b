// Reading text rows and writing numbers, for the command line: a line
// reader that streams a file through one buffer, a row splitter, and a
// buffered writer. Nothing here allocates per row.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// "-" names standard input, shown in messages as "<stdin>".
bool is_standard_input(const char *path);
const char *shown_name(const char *path);
// The files named, or standard input when none is.
const std::vector<const char *> &files_or_standard_input(const std::vector<const char *> &files);
// The file opened for reading (standard input for "-"), null on failure;
// close_input leaves standard input open.
std::FILE *open_input(const char *path);
void close_input(const char *path, std::FILE *file);

// Without the spaces and tabs at either end.
std::string_view trimmed(std::string_view s);

// Lines longer than this are reported and skipped, so memory stays flat.
inline constexpr std::size_t LONGEST_LINE = 4u << 20;

class line_reader {
public:
    // head: what was read of the file before, to be read first.
    explicit line_reader(std::FILE *file, std::string_view head = {});
    // The lines of a text in memory; it outlives the reader.
    explicit line_reader(std::string_view text);
    // The next line, without its LF or CR LF; false at the end of the file.
    // A line of LONGEST_LINE bytes or more comes back empty with too_long
    // set.
    bool next(std::string_view &line);
    long line_number() const { return number_; }
    bool too_long() const { return too_long_; }
    bool failed() const { return file_ && std::ferror(file_) != 0; }
    long long bytes_read() const { return bytes_; }
    // Where in the file the next line starts.
    long long offset() const { return bytes_ - static_cast<long long>(end_ - start_); }

private:
    bool fill();
    std::FILE *file_;
    std::vector<char> buffer_;
    const char *data_; // the buffer's, or the text's
    std::size_t start_ = 0, end_ = 0;
    long number_ = 0;
    long long bytes_ = 0;
    bool eof_ = false, too_long_ = false;
};

// What went wrong with a row, for "FILE:LINE: reason".
struct row_fault {
    char text[96];
};

// Splits a row at spaces, tabs, commas and semicolons and reads up to
// `room` numbers. Returns how many fields the row has, or -1 with the fault
// of the first field that is not a finite double.
int read_numbers(std::string_view line, double *numbers, int room, row_fault &fault);

// Whether the text is written as a number, in range or not, finite or not.
bool looks_like_number(std::string_view field);
// Whether any field of the line is (a header has none).
bool has_number(std::string_view line);

// std::from_chars for a double, quicker for the plain decimals CAM systems
// and tables write ("-12.3456"): up to 15 significant digits and 22
// decimals are one exact integer divided by an exact power of ten, which
// IEEE division rounds correctly, so the result is the same double.
std::from_chars_result read_double(const char *first, const char *last, double &value);

// One number: the whole text, an optional '+', finite.
bool read_number(std::string_view text, double &value, row_fault &fault);

class out_buffer {
public:
    // digits < 0: the shortest text that reads back to the same double.
    out_buffer(std::FILE *file, int digits) : file_(file), digits_(digits) {}
    // Into a text instead, as a batch formatted on another thread is.
    out_buffer(std::string *text, int digits) : file_(nullptr), sink_(text), digits_(digits) {}
    ~out_buffer() { flush(); }
    void text(std::string_view s);
    void put(char c)
    {
        if (used_ == sizeof data_)
            flush();
        data_[used_++] = c;
    }
    void number(double value);
    bool flush(); // false when the file refuses it

private:
    std::FILE *file_;
    std::string *sink_ = nullptr;
    int digits_;
    bool failed_ = false;
    std::size_t used_ = 0;
    char data_[1 << 16];
};
