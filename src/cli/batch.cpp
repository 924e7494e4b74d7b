#include "cli/batch.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "base/pipeline.h"
#include "base/rows.h"

namespace {

// The columns of each form of row, inputs then answers.
const char *const FORWARD_POSE[] = {"X", "Y", "Z", nullptr, nullptr, "x", "y", "z", "i", "j", "k"};
const char *const INVERSE_POSE[] = {"x", "y", "z", "i", "j", "k", "X", "Y", "Z", nullptr, nullptr};
const char *const FORWARD[] = {nullptr, nullptr, "i", "j", "k"};
const char *const INVERSE[] = {"i", "j", "k", nullptr, nullptr};

class row_writer {
public:
    row_writer(const batch_options &options, std::FILE *out)
        : options_(options), machine_(*options.target), out_(out, options.digits), previous_(options.from)
    {
    }

    // The numbers a row must have, the form decided by this one if first.
    int row_count(int count) const { return form_ ? form_ : count == whole() ? whole() : plain(); }
    int form() const { return form_; }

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
            write_to(out_, nullptr, nullptr, INVERSE_ERROR);
            return INVERSE_ERROR;
        }
        if (!options_.inverse)
            return answer_to(out_, values, INVERSE_OK, {});
        const double *axis = form_ == whole() ? values + 3 : values;
        const inverse_answer a = inverse(machine_, {axis[0], axis[1], axis[2]}, previous_);
        if (a.status != INVERSE_ERROR && a.status != INVERSE_UNREACHABLE)
            previous_ = a.chosen;
        return answer_to(out_, values, a.status, a.chosen);
    }

    // Decides the form by a row with `count` numbers if none has; true when
    // this one did, and then header() gives the CSV header.
    bool decide_form(int count)
    {
        if (form_)
            return false;
        set_form(row_count(count));
        return true;
    }
    void header(std::string &text) const
    {
        if (options_.format == JSONL)
            return;
        for (int n = 0; n < (form_ == whole() ? 11 : 5); ++n)
            text.append(names_[n]).push_back(',');
        text.append("status\n");
    }

    // A row of the form: its answers written. For the inverse, status and
    // chosen are the choice's; the status the row ends with is returned.
    inverse_status answer_to(out_buffer &out, const double *values, inverse_status status, angle_pair chosen) const
    {
        const bool pose = form_ == whole();
        double answer[6];
        int n = 0;
        if (options_.inverse) {
            const bool angles = status != INVERSE_ERROR && status != INVERSE_UNREACHABLE;
            if (pose && angles) {
                const vec3 m = position_of(machine_, options_.place, {values[0], values[1], values[2]}, chosen);
                answer[n++] = m.i, answer[n++] = m.j, answer[n++] = m.k;
                double over[3];
                if (linear_excess(options_.place, m, over))
                    status = INVERSE_OUTSIDE;
            }
            answer[n++] = chosen.first, answer[n++] = chosen.second;
            write_to(out, values, angles ? answer : nullptr, status);
            return status;
        }
        // Finite angles, reduced in degrees: always a direction.
        const angle_pair angles = pose ? angle_pair{values[3], values[4]} : angle_pair{values[0], values[1]};
        const vec3 d = forward(machine_, angles);
        status = in_travel(machine_, angles) ? INVERSE_OK : INVERSE_OUTSIDE;
        if (pose) {
            const vec3 m = {values[0], values[1], values[2]};
            const vec3 tip = tip_of(machine_, options_.place, m, angles);
            answer[n++] = tip.i, answer[n++] = tip.j, answer[n++] = tip.k;
            double over[3];
            if (linear_excess(options_.place, m, over))
                status = INVERSE_OUTSIDE;
        }
        answer[n++] = d.i, answer[n++] = d.j, answer[n++] = d.k;
        write_to(out, values, answer, status);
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

    // inputs and answers may be null: their fields are left empty.
    void write_to(out_buffer &out, const double *inputs, const double *answers, inverse_status status) const
    {
        const int inputs_n = form_, answers_n = (form_ == whole() ? 11 : 5) - form_;
        const bool json = options_.format == JSONL;
        if (json)
            out.put('{');
        const auto field = [&](const char *name, const double *values, int n) {
            if (json) {
                out.text("\""), out.text(name), out.text("\":");
                values ? out.number(values[n]) : out.text("null");
                out.put(',');
            } else {
                if (values)
                    out.number(values[n]);
                out.put(',');
            }
        };
        for (int n = 0; n < inputs_n; ++n)
            field(names_[n], inputs, n);
        for (int n = 0; n < answers_n; ++n)
            field(names_[inputs_n + n], answers, n);
        if (json)
            out.text("\"status\":\""), out.text(status_name(status)), out.text("\"}\n");
        else
            out.text(status_name(status)), out.text("\n");
    }

private:
    void set_form(int count)
    {
        form_ = count;
        const bool pose = count == whole();
        const char *const *names = options_.inverse ? (pose ? INVERSE_POSE : INVERSE) : (pose ? FORWARD_POSE : FORWARD);
        const int total = pose ? 11 : 5;
        for (int n = 0, angle = 0; n < total; ++n)
            names_[n] = names[n] ? names[n] : machine_.axes[angle++].letter.c_str();
    }
    // The form, and the CSV header that names its columns.
    void decide(int count)
    {
        set_form(count);
        std::string text;
        header(text);
        out_.text(text);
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

int run_query(const batch_options &options, const std::vector<const char *> &fields, std::FILE *out, std::FILE *err)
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

namespace {

// Rows read in batches and worked on by the pipeline's stages: the numbers
// read and the direction's part of the inverse on any thread; in order,
// the form, the choice by the pose before, and the messages; on any
// thread again the answers and their text; in order, the writing.
struct batch_line {
    int file;
    long line;
    std::size_t at, size; // in the batch's text
    bool too_long, first; // the first line of its file that is not blank or a comment
};
struct batch_row {
    int file;
    long line;
    int count; // numbers read; -1 with the fault; -2 for a line too long
    double values[6];
    row_fault fault;
    inverse_start start;
    bool answered; // the row has the form's numbers
    inverse_status status;
    angle_pair chosen;
};
struct row_batch {
    std::string text;
    std::vector<batch_line> lines;
    std::vector<batch_row> rows;
    std::string header, out; // the header when the form was decided in it; the rows' text
    bool all_fine = true;
};

class row_run {
public:
    row_run(const batch_options &options, std::FILE *out, std::FILE *err, const std::vector<const char *> &names)
        : writer_(options, out), options_(options), out_(out), err_(err), names_(names)
    {
    }

    static void parse(void *owner, void *batch)
    {
        static_cast<row_run *>(owner)->parse(*static_cast<row_batch *>(batch));
    }
    static void decide(void *owner, void *batch)
    {
        static_cast<row_run *>(owner)->decide(*static_cast<row_batch *>(batch));
    }
    static void format(void *owner, void *batch)
    {
        static_cast<row_run *>(owner)->format(*static_cast<row_batch *>(batch));
    }
    static void write(void *owner, void *batch)
    {
        static_cast<row_run *>(owner)->write(*static_cast<row_batch *>(batch));
    }

    bool all_fine() const { return all_fine_; }
    // The header if no row decided the form, and the output flushed.
    bool finish() { return writer_.finish() && !write_failed_; }

private:
    void parse(row_batch &b)
    {
        b.rows.clear();
        for (const batch_line &l : b.lines) {
            batch_row r;
            r.file = l.file, r.line = l.line;
            if (l.too_long) {
                r.count = -2;
                b.rows.push_back(r);
                continue;
            }
            const std::string_view line(b.text.data() + l.at, l.size);
            const std::size_t text = line.find_first_not_of(" \t");
            if (text == std::string_view::npos || line[text] == '#' || (l.first && !has_number(line)))
                continue; // blank, a comment, a header
            r.count = read_numbers(line, r.values, 6, r.fault);
            if (options_.inverse && (r.count == 3 || r.count == 6)) {
                const double *axis = r.count == 6 ? r.values + 3 : r.values;
                r.start = inverse_begin(*options_.target, {axis[0], axis[1], axis[2]});
            }
            b.rows.push_back(r);
        }
    }

    void decide(row_batch &b)
    {
        for (batch_row &r : b.rows) {
            const char *name = shown_name(names_[static_cast<std::size_t>(r.file)]);
            if (r.count == -2)
                complain(err_, name, r.line, "line too long");
            const int count = r.count < 0 ? -1 : r.count;
            const int wanted = writer_.row_count(count);
            if (r.count == -1) {
                complain(err_, name, r.line, r.fault.text);
            } else if (r.count >= 0 && count != wanted) {
                char what[64];
                std::snprintf(what, sizeof what, "expected %d numbers, found %d", wanted, count);
                complain(err_, name, r.line, what);
            }
            if (writer_.decide_form(count))
                writer_.header(b.header);
            r.answered = count == writer_.form();
            r.status = INVERSE_ERROR;
            if (r.answered && options_.inverse) {
                const inverse_answer a = inverse_finish(*options_.target, r.start, previous_);
                if (a.status != INVERSE_ERROR && a.status != INVERSE_UNREACHABLE)
                    previous_ = a.chosen;
                r.status = a.status, r.chosen = a.chosen;
                if (a.status == INVERSE_ERROR)
                    complain(err_, name, r.line, row_writer::no_answer());
            }
        }
    }

    void format(row_batch &b)
    {
        b.out.clear();
        b.all_fine = true;
        out_buffer out(&b.out, options_.digits);
        out.text(b.header);
        for (batch_row &r : b.rows) {
            if (!r.answered)
                writer_.write_to(out, nullptr, nullptr, INVERSE_ERROR);
            else
                r.status = writer_.answer_to(out, r.values, r.status, r.chosen);
            b.all_fine = b.all_fine && fine(r.status);
        }
        out.flush();
    }

    void write(row_batch &b)
    {
        if (!b.out.empty() && std::fwrite(b.out.data(), 1, b.out.size(), out_) != b.out.size())
            write_failed_ = true;
        all_fine_ = all_fine_ && b.all_fine;
        b.header.clear();
    }

    row_writer writer_;
    const batch_options &options_;
    std::FILE *out_, *err_;
    const std::vector<const char *> &names_;
    angle_pair previous_ = options_.from;
    bool all_fine_ = true, write_failed_ = false;
};

} // namespace

int run_batch(const batch_options &options, const std::vector<const char *> &files, std::FILE *out, std::FILE *err)
{
    const std::vector<const char *> &names = files_or_standard_input(files);
    row_run run(options, out, err, names);
    const int threads = options.threads > 0 ? options.threads : 1;
    std::vector<row_batch> batches(slots_for(threads));
    pipeline work(threads,
                  {{row_run::parse, false}, {row_run::decide, true}, {row_run::format, false}, {row_run::write, true}},
                  &run, slots_of(batches));
    const std::size_t lines = options.batch_lines > 0 ? options.batch_lines : 4096;
    row_batch *filling = static_cast<row_batch *>(work.next());
    filling->text.clear(), filling->lines.clear();
    const auto hand_on = [&] {
        work.hand();
        filling = static_cast<row_batch *>(work.next());
        filling->text.clear(), filling->lines.clear();
    };
    const auto stop = [&](const char *format, const char *file) {
        if (!filling->lines.empty())
            work.hand();
        work.finish();
        run.finish();
        std::fprintf(err, format, file, std::strerror(errno));
        return EXIT_USAGE;
    };
    for (std::size_t n = 0; n < names.size(); ++n) {
        const char *file = names[n];
        std::FILE *in = open_input(file);
        if (!in)
            return stop("toolaxis: cannot open %s: %s\n", file);
        line_reader reader(in);
        std::string_view line;
        bool first = true;
        while (reader.next(line)) {
            batch_line l = {static_cast<int>(n), reader.line_number(), filling->text.size(),
                            line.size(),         reader.too_long(),    false};
            if (!l.too_long && first) {
                const std::size_t text = line.find_first_not_of(" \t");
                if (text != std::string_view::npos && line[text] != '#')
                    l.first = true, first = false;
            }
            filling->text.append(line);
            filling->lines.push_back(l);
            if (filling->lines.size() >= lines || filling->text.size() >= (1u << 20))
                hand_on();
        }
        const bool failed = reader.failed();
        close_input(file, in);
        if (failed)
            return stop("toolaxis: cannot read %s%.0s\n", shown_name(file));
    }
    if (!filling->lines.empty())
        work.hand();
    work.finish();
    if (!run.finish() || std::fflush(out) != 0)
        return write_failed(err);
    return run.all_fine() ? EXIT_FINE : EXIT_PROBLEM;
}
