#include "path/units.h"

#include <string_view>

#include "path/cl_reader.h"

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

} // namespace

bool scan_units(std::FILE *in, cl_units &units)
{
    cl_reader reader(in);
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
                return !reader.failed();
            }
        } else if (!units.fedrat_found && same_word(r.major, "FEDRAT")) {
            any_word(r.arguments, [&](std::string_view w) {
                if (same_word(w, "IPM") || same_word(w, "IPR") || same_word(w, "MMPM") || same_word(w, "MMPR"))
                    return units.fedrat_inch = w[0] == 'I' || w[0] == 'i', units.fedrat_found = true;
                return false;
            });
        }
    }
    return !reader.failed();
}
