#include "cli/batch.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "cli/rows.h"

namespace {

// The columns of each form of row, inputs then answers.
const char *const FORWARD_POSE[] = {"X", "Y", "Z", nullptr, nullptr, "x", "y", "z", "i", "j", "k"};
const char *const INVERSE_POSE[] = {"x", "y", "z", "i", "j", "k", "X", "Y", "Z", nullptr, nullptr};
const char *const FORWARD[] = {nullptr, nullptr, "i", "j", "k"};
const char *const INVERSE[] = {"i", "j", "k", nullptr, nullptr};

class row_writer {
public:
    row_writer(const batch_options &options, std::FILE *out)
        : options_(options), machine_(*options.target), out_(out, options.digits),
          previous_(options.from)
    {
    }

    // The numbers a row must have, the form decided by this one if first.
    int row_count(int count) const { return form_ ? form_ : count == whole() ? whole() : plain(); }

    // The numbers a row has: of a direction alone, or of a whole pose.
    int plain() const { return options_.inverse ? 3 : 2; }
    int whole() const { return options_.inverse ? 6 : 5; }

    // A row with `count` numbers read; -1 when it could not be read. The
    // first row decides the form of all.
    inverse_status row(const double *values, int count)
    {
        if (!form_)
            decide(row_count(count));
        if (count != form_) {
            write(nullptr, nullptr, INVERSE_ERROR);
            return INVERSE_ERROR;
        }
        const bool pose = form_ == whole();
        double answer[6];
        inverse_status status;
        if (options_.inverse) {
            const double *axis = pose ? values + 3 : values;
            const inverse_answer a = inverse(machine_, {axis[0], axis[1], axis[2]}, previous_);
            const bool angles = a.status != INVERSE_ERROR && a.status != INVERSE_UNREACHABLE;
            if (angles)
                previous_ = a.chosen;
            status = a.status;
            int n = 0;
            if (pose && angles) {
                const vec3 m = position_of(machine_, options_.place, {values[0], values[1], values[2]}, a.chosen);
                answer[n++] = m.i, answer[n++] = m.j, answer[n++] = m.k;
                double over[3];
                if (linear_excess(options_.place, m, over))
                    status = INVERSE_OUTSIDE;
            }
            answer[n++] = a.chosen.first, answer[n++] = a.chosen.second;
            write(values, angles ? answer : nullptr, status);
            return status;
        }
        // Finite angles, reduced in degrees: always a direction.
        const angle_pair angles = pose ? angle_pair{values[3], values[4]} : angle_pair{values[0], values[1]};
        const vec3 d = forward(machine_, angles);
        status = in_travel(machine_, angles) ? INVERSE_OK : INVERSE_OUTSIDE;
        int n = 0;
        if (pose) {
            const vec3 m = {values[0], values[1], values[2]};
            const vec3 tip = tip_of(machine_, options_.place, m, angles);
            answer[n++] = tip.i, answer[n++] = tip.j, answer[n++] = tip.k;
            double over[3];
            if (linear_excess(options_.place, m, over))
                status = INVERSE_OUTSIDE;
        }
        answer[n++] = d.i, answer[n++] = d.j, answer[n++] = d.k;
        write(values, answer, status);
        return status;
    }

    bool finish()
    {
        if (!form_)
            decide(plain());
        return out_.flush();
    }

    // Why a row that was read gave no answer: only the inverse has none.
    static const char *no_answer() { return "a zero vector has no direction"; }

private:
    template <class... T> void line(const T &...parts) { (out_.text(parts), ...); }

    // The form, and the CSV header that names its columns.
    void decide(int count)
    {
        form_ = count;
        const bool pose = count == whole();
        const char *const *names = options_.inverse ? (pose ? INVERSE_POSE : INVERSE) : (pose ? FORWARD_POSE : FORWARD);
        const int total = pose ? 11 : 5;
        for (int n = 0, angle = 0; n < total; ++n)
            names_[n] = names[n] ? names[n] : machine_.axes[angle++].letter.c_str();
        if (options_.format == JSONL)
            return;
        for (int n = 0; n < total; ++n)
            line(names_[n], ",");
        line("status\n");
    }

    // inputs and answers may be null: their fields are left empty.
    void write(const double *inputs, const double *answers, inverse_status status)
    {
        const int inputs_n = form_, answers_n = (form_ == whole() ? 11 : 5) - form_;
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
            field(names_[n], inputs, n);
        for (int n = 0; n < answers_n; ++n)
            field(names_[inputs_n + n], answers, n);
        if (json)
            line("\"status\":\"", status_name(status), "\"}\n");
        else
            line(status_name(status), "\n");
    }

    const batch_options &options_;
    const machine_record &machine_;
    out_buffer out_;
    angle_pair previous_;
    int form_ = 0; // numbers a row has, once the first row is read
    const char *names_[11] = {};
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
    double values[6];
    int count = static_cast<int>(fields.size());
    for (int n = 0; n < count && n < 6; ++n) {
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
    bool all_fine = true;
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
            double values[6];
            row_fault fault;
            const int count = read_numbers(line, values, 6, fault);
            const int wanted = writer.row_count(count);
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
