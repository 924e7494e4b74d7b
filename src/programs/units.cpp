#include "programs/units.h"

#include <cstring>
#include <string>
#include <string_view>

#include "programs/cl_chunks.h"
#include "programs/cl_reader.h"

namespace {

// Each comma-separated word of the arguments, trimmed, until one says.
template <typename said> bool any_word(std::string_view arguments, said &&says)
{
    for (std::size_t at = 0;;) {
        const std::size_t comma = arguments.find(',', at);
        if (says(trimmed(arguments.substr(at, comma == std::string_view::npos ? comma : comma - at))))
            return true;
        if (comma == std::string_view::npos)
            return false;
        at = comma + 1;
    }
}

// What the records say of the unit; true at a UNITS/ record that names one.
bool scanned(cl_reader &reader, cl_units &units)
{
    cl_record r;
    while (reader.next(r)) {
        if (r.kind != OTHER_RECORD || r.cut_short)
            continue;
        if (same_word(r.major, "UNITS")) {
            const bool found = any_word(r.arguments, [&](std::string_view w) {
                if (same_word(w, "INCHES") || same_word(w, "INCH") || same_word(w, "MM"))
                    return units.inch = !same_word(w, "MM"), true;
                return false;
            });
            if (found) {
                units.source = UNITS_RECORD;
                return true;
            }
        } else if (!units.fedrat_found && same_word(r.major, "FEDRAT")) {
            any_word(r.arguments, [&](std::string_view w) {
                if (same_word(w, "IPM") || same_word(w, "IPR") || same_word(w, "MMPM") || same_word(w, "MMPR"))
                    return units.fedrat_inch = w[0] == 'I' || w[0] == 'i', units.fedrat_found = true;
                return false;
            });
        }
    }
    return false;
}

// Whether a text holds the capital letter, in either case: a piece
// without a U holds no UNITS/ record, one without an F no FEDRAT/.
bool holds(std::string_view text, char upper)
{
    return std::memchr(text.data(), upper, text.size()) || std::memchr(text.data(), upper + 'a' - 'A', text.size());
}

} // namespace

bool scan_units(std::FILE *in, cl_units &units)
{
    // Read in pieces that end where a record does, and only the pieces
    // that may hold a record of the unit taken apart.
    cl_chunks chunks(in, {}, cl_chunks::USUAL, LONGEST_LINE);
    std::string piece;
    cl_chunks::result cut;
    while ((cut = chunks.next(piece)) == cl_chunks::PIECE) {
        if (!holds(piece, 'U') && (units.fedrat_found || !holds(piece, 'F')))
            continue;
        cl_reader reader{std::string_view(piece)};
        if (scanned(reader, units))
            return !chunks.failed();
    }
    if (cut == cl_chunks::GIVEN_UP) {
        cl_reader reader(in, chunks.rest());
        scanned(reader, units);
        return !reader.failed();
    }
    return !chunks.failed();
}
