#include "programs/cl_words.h"

#include <cmath>

#include "base/rows.h"
#include "programs/cl_reader.h"

std::vector<std::string_view> cl_fields(std::string_view arguments)
{
    std::vector<std::string_view> f;
    for (std::size_t at = 0;;) {
        const std::size_t comma = arguments.find(',', at);
        f.push_back(trimmed(arguments.substr(at, comma == std::string_view::npos ? comma : comma - at)));
        if (comma == std::string_view::npos)
            return f;
        at = comma + 1;
    }
}

double cl_number(std::string_view field)
{
    double v = NAN;
    read_double(field.data(), field.data() + field.size(), v);
    return v;
}

cl_fedrat read_fedrat(std::string_view arguments)
{
    cl_fedrat r = {NAN, -1};
    for (std::string_view v : cl_fields(arguments))
        if (same_word(v, "MMPR") || same_word(v, "IPR"))
            r.per_revolution = 1;
        else if (same_word(v, "MMPM") || same_word(v, "IPM"))
            r.per_revolution = 0;
        else if (std::isfinite(cl_number(v)))
            r.value = cl_number(v);
    return r;
}

cl_spindl read_spindl(std::string_view arguments)
{
    const std::vector<std::string_view> f = cl_fields(arguments);
    cl_spindl s = {same_word(f[0], "OFF"), same_word(f[0], "ON"), NAN, true};
    const std::size_t at = same_word(f[0], "RPM") ? 1 : 0;
    if (!s.off && !s.on && at < f.size())
        s.rpm = cl_number(f[at]);
    s.clockwise = !(at + 1 < f.size() && same_word(f[at + 1], "CCLW"));
    return s;
}
