#include "base/rows.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "base/platform.h"

namespace {

constexpr std::size_t CHUNK = 1 << 16;

bool separator(char c)
{
    return c == ' ' || c == '\t' || c == ',' || c == ';';
}

// Calls each(field) for every field of the line; stops when it returns false.
template <class F> void fields(std::string_view line, F each)
{
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && separator(line[at]))
            ++at;
        const std::size_t start = at;
        while (at < line.size() && !separator(line[at]))
            ++at;
        if (at > start && !each(line.substr(start, at - start)))
            return;
    }
}

void describe(row_fault &fault, const char *what, std::string_view text)
{
    const int shown = static_cast<int>(text.size() > 40 ? 40 : text.size());
    std::snprintf(fault.text, sizeof fault.text, "%s: '%.*s%s'", what, shown, text.data(),
                  text.size() > 40 ? "..." : "");
}

} // namespace

bool is_standard_input(const char *path)
{
    return std::strcmp(path, "-") == 0;
}

const char *shown_name(const char *path)
{
    return is_standard_input(path) ? "<stdin>" : path;
}

const std::vector<const char *> &files_or_standard_input(const std::vector<const char *> &files)
{
    static const std::vector<const char *> STANDARD_INPUT = {"-"};
    return files.empty() ? STANDARD_INPUT : files;
}

std::FILE *open_input(const char *path)
{
    return is_standard_input(path) ? stdin : open_file(path, "rb");
}

void close_input(const char *path, std::FILE *file)
{
    if (!is_standard_input(path))
        std::fclose(file);
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

line_reader::line_reader(std::FILE *file, std::string_view head)
    : file_(file), buffer_(head.size() > CHUNK ? head.size() : CHUNK), data_(buffer_.data()), end_(head.size()),
      bytes_(static_cast<long long>(head.size()))
{
    if (!head.empty())
        std::memcpy(buffer_.data(), head.data(), head.size());
}

line_reader::line_reader(std::string_view text)
    : file_(nullptr), data_(text.data()), end_(text.size()), bytes_(static_cast<long long>(text.size())), eof_(true)
{
}

bool line_reader::fill()
{
    if (eof_)
        return false;
    if (start_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
    }
    if (end_ == buffer_.size())
        buffer_.resize(buffer_.size() * 2); // a long line; next() stops at LONGEST_LINE
    data_ = buffer_.data();
    const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
    bytes_ += static_cast<long long>(got);
    end_ += got;
    if (got == 0)
        eof_ = true;
    return got > 0;
}

bool line_reader::next(std::string_view &line)
{
    too_long_ = false;
    // Too long whatever the buffer held when its end was found.
    const auto skipped = [&] {
        too_long_ = true;
        line = std::string_view();
        ++number_;
        return true;
    };
    std::size_t scanned = start_;
    for (;;) {
        const char *data = data_;
        const void *feed = std::memchr(data + scanned, '\n', end_ - scanned);
        if (feed) {
            const std::size_t stop = static_cast<std::size_t>(static_cast<const char *>(feed) - data);
            line = std::string_view(data + start_, stop - start_);
            start_ = stop + 1;
            if (line.size() >= LONGEST_LINE)
                return skipped();
            break;
        }
        if (end_ - start_ >= LONGEST_LINE && file_) {
            // Skip to the end of this line, keeping nothing of it.
            start_ = end_ = 0;
            for (;;) {
                const std::size_t got = std::fread(buffer_.data(), 1, buffer_.size(), file_);
                bytes_ += static_cast<long long>(got);
                if (got == 0) {
                    eof_ = true;
                    break;
                }
                const void *rest = std::memchr(buffer_.data(), '\n', got);
                if (rest) {
                    start_ = static_cast<std::size_t>(static_cast<const char *>(rest) - buffer_.data()) + 1;
                    end_ = got;
                    break;
                }
            }
            return skipped();
        }
        const std::size_t before = start_;
        scanned = end_;
        if (!fill()) {
            if (start_ == end_)
                return false;
            line = std::string_view(data_ + start_, end_ - start_); // no final LF
            start_ = end_;
            if (line.size() >= LONGEST_LINE)
                return skipped();
            break;
        }
        scanned -= before - start_;
    }
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    ++number_;
    return true;
}

std::from_chars_result read_double(const char *first, const char *last, double &value)
{
    static constexpr double TENS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char *at = first;
    const bool negative = at < last && *at == '-';
    at += negative;
    const char *const digits_start = at;
    while (at < last && *at == '0')
        ++at;
    const char *const significant = at;
    unsigned long long digits = 0;
    const auto run = [&] {
        for (unsigned d; at < last && (d = static_cast<unsigned>(*at - '0')) < 10; ++at)
            digits = digits * 10 + d;
    };
    run();
    const char *const whole_end = at;
    long decimals = 0;
    if (at < last && *at == '.') {
        const char *const fraction = ++at;
        run();
        decimals = at - fraction;
    }
    // Up to 15 digits after the leading zeros, up to 22 decimals, no
    // exponent; anything else, or no digit at all, takes the general reading.
    const long counted = (whole_end - significant) + decimals;
    const bool any = whole_end > digits_start || decimals > 0;
    if (!any || counted > 15 || decimals > 22 || (at < last && (*at == 'e' || *at == 'E')))
        return std::from_chars(first, last, value);
    const double magnitude = static_cast<double>(digits) / TENS[decimals];
    value = negative ? -magnitude : magnitude;
    return {at, std::errc()};
}

bool read_number(std::string_view text, double &value, row_fault &fault)
{
    const char *first = text.data(), *last = text.data() + text.size();
    if (first < last && *first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+')
        ++first;
    const auto r = read_double(first, last, value);
    if (r.ec == std::errc::result_out_of_range) {
        describe(fault, "number out of range", text);
        return false;
    }
    if (r.ec != std::errc() || r.ptr != last) {
        describe(fault, "not a number", text);
        return false;
    }
    if (!std::isfinite(value)) {
        describe(fault, "not a finite number", text);
        return false;
    }
    return true;
}

int read_numbers(std::string_view line, double *numbers, int room, row_fault &fault)
{
    int count = 0;
    bool good = true;
    fields(line, [&](std::string_view field) {
        double value;
        if (!read_number(field, value, fault)) {
            good = false;
            return false;
        }
        if (count < room)
            numbers[count] = value;
        ++count;
        return true;
    });
    return good ? count : -1;
}

bool looks_like_number(std::string_view field)
{
    double value;
    const char *first = field.data(), *last = field.data() + field.size();
    if (first < last && *first == '+')
        ++first;
    const auto r = std::from_chars(first, last, value);
    return r.ptr == last && r.ptr != first;
}

bool has_number(std::string_view line)
{
    bool found = false;
    fields(line, [&](std::string_view field) {
        found = looks_like_number(field);
        return !found;
    });
    return found;
}

void out_buffer::text(std::string_view s)
{
    if (used_ + s.size() > sizeof data_) {
        flush();
        if (sink_ && s.size() > sizeof data_) {
            sink_->append(s);
            return;
        }
        if (s.size() > sizeof data_) {
            if (std::fwrite(s.data(), 1, s.size(), file_) != s.size())
                failed_ = true;
            return;
        }
    }
    std::memcpy(data_ + used_, s.data(), s.size());
    used_ += s.size();
}

void out_buffer::number(double value)
{
    // Room for any double in fixed notation with up to 30 decimals.
    constexpr std::size_t LONGEST = 360;
    if (sizeof data_ - used_ < LONGEST)
        flush();
    char *const at = data_ + used_;
    const auto r = digits_ < 0 ? std::to_chars(at, data_ + sizeof data_, value)
                               : std::to_chars(at, data_ + sizeof data_, value, std::chars_format::fixed, digits_);
    used_ = static_cast<std::size_t>(r.ptr - data_);
}

bool out_buffer::flush()
{
    if (sink_) {
        sink_->append(data_, used_);
        used_ = 0;
        return true;
    }
    if (used_ > 0 && std::fwrite(data_, 1, used_, file_) != used_)
        failed_ = true;
    used_ = 0;
    return !failed_;
}
