#include "cli/batch.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "cli/rows.h"

namespace {

class row_writer {
public:
    row_writer(const batch_options &options, std::FILE *out)
        : options_(options), machine_(*options.target), out_(out, options.digits),
          previous_(options.from)
    {
    }

    void header()
    {
        if (options_.format == JSONL)
            return;
        const char *axes[2] = {machine_.axes[0].letter.c_str(), machine_.axes[1].letter.c_str()};
        if (options_.inverse)
            line("i,j,k,", axes[0], ",", axes[1], ",status\n");
        else
            line(axes[0], ",", axes[1], ",i,j,k,status\n");
    }

    // A row with `count` numbers read; -1 when it could not be read.
    inverse_status row(const double *values, int count)
    {
        const int wanted = options_.inverse ? 3 : 2;
        if (count != wanted) {
            write(nullptr, nullptr, INVERSE_ERROR);
            return INVERSE_ERROR;
        }
        if (options_.inverse) {
            const inverse_answer a = inverse(machine_, {values[0], values[1], values[2]}, previous_);
            const bool angles = a.status != INVERSE_ERROR && a.status != INVERSE_UNREACHABLE;
            if (angles)
                previous_ = a.chosen;
            const double answer[2] = {a.chosen.first, a.chosen.second};
            write(values, angles ? answer : nullptr, a.status);
            return a.status;
        }
        // Finite angles, reduced in degrees: always a direction.
        const vec3 d = forward(machine_, {values[0], values[1]});
        const double answer[3] = {d.i, d.j, d.k};
        const inverse_status status = in_travel(machine_, {values[0], values[1]}) ? INVERSE_OK : INVERSE_OUTSIDE;
        write(values, answer, status);
        return status;
    }

    bool finish() { return out_.flush(); }

    // Why a row that was read gave no answer: only the inverse has none.
    static const char *no_answer() { return "a zero vector has no direction"; }

private:
    template <class... T> void line(const T &...parts) { (out_.text(parts), ...); }

    // inputs and answers may be null: their fields are left empty.
    void write(const double *inputs, const double *answers, inverse_status status)
    {
        const char *const i_j_k[3] = {"i", "j", "k"};
        const char *axes[2] = {machine_.axes[0].letter.c_str(), machine_.axes[1].letter.c_str()};
        const char *const *input_names = options_.inverse ? i_j_k : axes;
        const char *const *answer_names = options_.inverse ? axes : i_j_k;
        const int inputs_n = options_.inverse ? 3 : 2, answers_n = options_.inverse ? 2 : 3;
        const bool json = options_.format == JSONL;
        if (json)
            out_.put('{');
        const auto field = [&](const char *name, const double *values, int n) {
            if (json) {
                line("\"", name, "\":");
                values ? out_.number(values[n]) : out_.text("null");
                out_.put(',');
            } else {
                if (values)
                    out_.number(values[n]);
                out_.put(',');
            }
        };
        for (int n = 0; n < inputs_n; ++n)
            field(input_names[n], inputs, n);
        for (int n = 0; n < answers_n; ++n)
            field(answer_names[n], answers, n);
        if (json)
            line("\"status\":\"", status_name(status), "\"}\n");
        else
            line(status_name(status), "\n");
    }

    const batch_options &options_;
    const machine_record &machine_;
    out_buffer out_;
    angle_pair previous_;
};

bool fine(inverse_status status)
{
    return status == INVERSE_OK || status == INVERSE_POLE;
}

void complain(std::FILE *err, const char *file, long line, const char *what)
{
    std::fprintf(err, "toolaxis: %s:%ld: %s\n", file, line, what);
}

int write_failed(std::FILE *err)
{
    std::fprintf(err, "toolaxis: cannot write the output: %s\n", std::strerror(errno));
    return EXIT_USAGE;
}

} // namespace

int run_query(const batch_options &options, const std::vector<const char *> &fields, std::FILE *out,
              std::FILE *err)
{
    row_writer writer(options, out);
    writer.header();
    double values[3];
    int count = static_cast<int>(fields.size());
    for (int n = 0; n < count && n < 3; ++n) {
        row_fault fault;
        if (!read_number(fields[n], values[n], fault)) {
            std::fprintf(err, "toolaxis: %s\n", fault.text);
            count = -1;
            break;
        }
    }
    const inverse_status status = writer.row(values, count);
    if (status == INVERSE_ERROR && count >= 0)
        std::fprintf(err, "toolaxis: %s\n", writer.no_answer());
    if (!writer.finish() || std::fflush(out) != 0)
        return write_failed(err);
    return fine(status) ? EXIT_FINE : EXIT_PROBLEM;
}

int run_batch(const batch_options &options, const std::vector<const char *> &files, std::FILE *out,
              std::FILE *err)
{
    row_writer writer(options, out);
    writer.header();
    bool all_fine = true;
    const int wanted = options.inverse ? 3 : 2;
    for (const char *file : files_or_standard_input(files)) {
        const char *name = shown_name(file);
        std::FILE *in = open_input(file);
        if (!in) {
            writer.finish();
            std::fprintf(err, "toolaxis: cannot open %s: %s\n", file, std::strerror(errno));
            return EXIT_USAGE;
        }
        line_reader reader(in);
        std::string_view line;
        bool first = true;
        while (reader.next(line)) {
            if (reader.too_long()) {
                complain(err, name, reader.line_number(), "line too long");
                writer.row(nullptr, -1);
                all_fine = false;
                continue;
            }
            const std::size_t text = line.find_first_not_of(" \t");
            if (text == std::string_view::npos || line[text] == '#')
                continue;
            if (first) {
                first = false;
                if (!has_number(line))
                    continue; // a header
            }
            double values[3];
            row_fault fault;
            const int count = read_numbers(line, values, 3, fault);
            if (count < 0) {
                complain(err, name, reader.line_number(), fault.text);
            } else if (count != wanted) {
                char what[64];
                std::snprintf(what, sizeof what, "expected %d numbers, found %d", wanted, count);
                complain(err, name, reader.line_number(), what);
            }
            const inverse_status status = writer.row(values, count);
            if (status == INVERSE_ERROR && count == wanted)
                complain(err, name, reader.line_number(), writer.no_answer());
            all_fine = all_fine && fine(status);
        }
        const bool failed = reader.failed();
        close_input(file, in);
        if (failed) {
            writer.finish();
            std::fprintf(err, "toolaxis: cannot read %s\n", name);
            return EXIT_USAGE;
        }
    }
    if (!writer.finish() || std::fflush(out) != 0)
        return write_failed(err);
    return all_fine ? EXIT_FINE : EXIT_PROBLEM;
}
