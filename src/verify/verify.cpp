#include "verify/verify.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "base/error_list.h"
#include "base/exit_status.h"
#include "base/pipeline.h"
#include "base/platform.h"
#include "base/spool.h"
#include "path/check.h"
#include "path/positions.h"
#include "programs/nc_reader.h"
#include "programs/units.h"
#include "verify/cl_path.h"
#include "verify/matching.h"

namespace {

// A program's lines a batch at a time: read on any thread; applied in
// order, which makes them blocks; where each block puts the tip and the
// tool axis on any thread; then matched to the path in order.
struct block_batch {
    static constexpr std::size_t SIZE = 4096;
    struct line {
        long number;
        std::size_t at, size; // in text
        bool too_long;
    };
    // A block as the stages after the reading hand it on, in a cache line:
    // its five axes.
    struct block {
        long line;
        int fault; // in faults, or -1 for a motion block
        bool rapid, tcp;
        double at[5];
        bool has_axis; // G43.5, LN: the tool axis given, in part coordinates
        double axis[3];
    };
    // Where a feed block puts the tip and the tool axis: beside the blocks,
    // so that each cache line goes from one core to one other.
    struct placed {
        vec3 tip, axis;
    };
    std::string text;
    std::vector<line> lines;
    std::vector<nc_words> words;
    std::vector<std::string> faults; // of the lines
    std::vector<int> line_faults;    // per line, in faults, or -1
    std::vector<block> blocks;
    std::vector<placed> places;
};

// Read by every thread: on lines of its own.
struct alignas(64) block_run {
    const machine_record &m;
    const placement &where;
    bool tcp;
    nc_reader &program;
    follower &path;
    const char *name;
    std::FILE *err;
    long blocks = 0, faults = 0;
    error_list errors; // the program's, said in order

    static void read(void *owner, void *batch)
    {
        const block_run &r = *static_cast<const block_run *>(owner);
        block_batch &b = *static_cast<block_batch *>(batch);
        b.words.resize(b.lines.size());
        b.line_faults.assign(b.lines.size(), -1);
        b.faults.clear();
        char fault[96];
        for (std::size_t n = 0; n < b.lines.size(); ++n) {
            const block_batch::line &l = b.lines[n];
            r.program.read(std::string_view(b.text).substr(l.at, l.size), l.too_long, b.words[n], fault);
            if (b.words[n].fault) {
                b.line_faults[n] = static_cast<int>(b.faults.size());
                b.faults.emplace_back(fault);
            }
        }
    }

    static void apply(void *owner, void *batch)
    {
        block_run &r = *static_cast<block_run *>(owner);
        block_batch &b = *static_cast<block_batch *>(batch);
        b.blocks.clear();
        nc_block k;
        for (std::size_t n = 0; n < b.lines.size(); ++n) {
            const int fault = b.line_faults[n];
            const char *text = fault < 0 ? "" : b.faults[static_cast<std::size_t>(fault)].c_str();
            for (bool more = r.program.apply(b.words[n], text, b.lines[n].number, k) || r.program.called(k); more;
                 more = r.program.called(k)) {
                // A fault is kept by its text: the line's own, which read()
                // kept, or what a call or a cycle found.
                int kept = -1;
                if (!k.motion && fault >= 0 && k.line == b.lines[n].number) {
                    kept = fault;
                } else if (!k.motion) {
                    kept = static_cast<int>(b.faults.size());
                    b.faults.emplace_back(k.fault);
                }
                block_batch::block c = {k.line, kept, k.rapid, k.tcp, {}, k.has_axis, {}};
                std::memcpy(c.at, k.axes, sizeof k.axes);
                std::memcpy(c.axis, k.axis, sizeof k.axis);
                b.blocks.push_back(c);
            }
        }
    }

    static void place(void *owner, void *batch)
    {
        const block_run &r = *static_cast<const block_run *>(owner);
        block_batch &b = *static_cast<block_batch *>(batch);
        b.places.resize(b.blocks.size());
        for (std::size_t n = 0; n < b.blocks.size(); ++n) {
            const block_batch::block &k = b.blocks[n];
            if (k.fault >= 0 || k.rapid)
                continue;
            const angle_pair angles = {k.at[3], k.at[4]};
            const vec3 xyz = {k.at[0], k.at[1], k.at[2]};
            const vec3 given = {k.axis[0], k.axis[1], k.axis[2]};
            b.places[n] = {k.tcp || r.tcp ? xyz : tip_of(r.m, r.where, xyz, angles),
                           k.has_axis ? times(given, 1 / length(given)) : forward(r.m, angles)};
        }
    }

    static void match(void *owner, void *batch)
    {
        block_run &r = *static_cast<block_run *>(owner);
        const block_batch &b = *static_cast<const block_batch *>(batch);
        // Counted here and added once: the run is read by every thread.
        long blocks = 0, faults = 0;
        for (std::size_t n = 0; n < b.blocks.size(); ++n) {
            const block_batch::block &k = b.blocks[n];
            if (k.fault >= 0) {
                r.errors.say(r.err, r.name, k.line, b.faults[static_cast<std::size_t>(k.fault)].c_str());
                ++faults;
                continue;
            }
            ++blocks;
            if (!k.rapid)
                r.path.block(k.line, b.places[n].tip, b.places[n].axis);
            else // a rapid block may go anywhere
                r.path.rapid();
        }
        r.blocks += blocks, r.faults += faults;
    }
};

// A file opened for reading more than once. A stream (standard input, a
// pipe) is read once, into a copy kept for the readings after.
std::FILE *opened_again(const char *path, std::FILE *&kept)
{
    if (kept) {
        std::rewind(kept);
        return kept;
    }
    const bool standard = is_standard_input(path);
    if (!standard && file_size(path) >= 0)
        return open_input(path);
    std::FILE *in = open_input(path);
    if (!in)
        return nullptr;
    kept = kept_copy(in);
    close_input(path, in);
    return kept;
}

void closed(const char *path, std::FILE *in, std::FILE *kept)
{
    if (in != kept)
        close_input(path, in);
}

} // namespace

int run_verify(const verify_options &options, const std::vector<const char *> &cl_paths, const char *nc_path,
               std::FILE *out, std::FILE *err)
{
    int standard = is_standard_input(nc_path);
    for (const char *path : cl_paths)
        standard += is_standard_input(path);
    if (standard > 1) {
        std::fprintf(err, "toolaxis: only one of the files can be standard input\n");
        return EXIT_USAGE;
    }
    char letters[2];
    if (!nc_letters(*options.target, letters, err))
        return EXIT_USAGE;
    // Each file's copy, when it is a stream.
    std::vector<std::FILE *> cl_kept(cl_paths.size(), nullptr);
    std::FILE *nc_kept = nullptr;
    const auto drop_kept = [&] {
        for (std::FILE *f : cl_kept)
            if (f)
                std::fclose(f);
        if (nc_kept)
            std::fclose(nc_kept);
    };
    const auto fail = [&](const char *what, const char *path) {
        std::fprintf(err, "toolaxis: %s %s%s%s\n", what, shown_name(path), errno ? ": " : "",
                     errno ? std::strerror(errno) : "");
        drop_kept();
        return EXIT_USAGE;
    };
    // The units: the CL files' as check finds them, the program's own; both
    // compared in the CL files'.
    cl_units units;
    std::FILE *in = nullptr;
    for (std::size_t n = 0; n < cl_paths.size() && units.source == UNITS_UNKNOWN; ++n) {
        errno = 0;
        if (!(in = opened_again(cl_paths[n], cl_kept[n])))
            return fail("cannot open", cl_paths[n]);
        const bool read = scan_units(in, units);
        closed(cl_paths[n], in, cl_kept[n]);
        if (!read)
            return fail("cannot read", cl_paths[n]);
    }
    const bool inch = units.source == UNITS_RECORD ? units.inch
                      : units.fedrat_found         ? units.fedrat_inch
                                                   : options.target->geometry.inch;
    const char *cl_units_from = units.source == UNITS_RECORD ? "the UNITS record"
                                : units.fedrat_found         ? "the FEDRAT record"
                                                             : "the machine";
    errno = 0;
    if (!(in = opened_again(nc_path, nc_kept)))
        return fail("cannot open", nc_path);
    nc_facts facts;
    facts.dialect = options.dialect == DIALECT_HEIDENHAIN ? NC_HEIDENHAIN : NC_ISO;
    facts.spindle = spindle_axis(*options.target);
    if (!scan_nc(in, options.dialect != DIALECT_FROM_FILE, facts))
        return closed(nc_path, in, nc_kept), fail("cannot read", nc_path);
    closed(nc_path, in, nc_kept);
    if (!facts.unit_found)
        facts.inch = options.target->geometry.inch;
    facts.unit_found = true;

    const machine_record &m = *options.target;
    const placement place =
        placement_of(m, inch, options.tool_length, options.origin_given ? &options.origin : nullptr);
    const double tolerance = !std::isnan(options.tolerance) ? options.tolerance : inch ? 0.0004 : 0.01;

    std::vector<std::FILE *> cl_in;
    std::vector<const char *> cl_names;
    const auto close_cl = [&] {
        for (std::size_t n = 0; n < cl_in.size(); ++n)
            closed(cl_paths[n], cl_in[n], cl_kept[n]);
        cl_in.clear();
    };
    for (std::size_t n = 0; n < cl_paths.size(); ++n) {
        errno = 0;
        std::FILE *f = opened_again(cl_paths[n], cl_kept[n]);
        if (!f)
            return close_cl(), fail("cannot open", cl_paths[n]);
        cl_in.push_back(f), cl_names.push_back(shown_name(cl_paths[n]));
    }
    errno = 0;
    std::FILE *nc_in = opened_again(nc_path, nc_kept);
    if (!nc_in)
        return close_cl(), fail("cannot open", nc_path);
    const int threads = options.threads > 0 ? options.threads : 1;
    long blocks = 0, nc_faults = 0, cl_moves = 0, cl_feed_moves = 0, cl_faults = 0;
    long checked = 0, reached = 0, faults = 0, counts[FAULT_KINDS] = {};
    std::size_t cl_failed = cl_paths.size(); // the file that could not be read, if any
    std::vector<fault_example> shown;
    nc_reader program(letters, inch, facts);
    line_reader lines(nc_in);
    {
        cl_source cl(cl_in, cl_names, err, threads, options.batch_lines, options.circle);
        follower path(cl, tolerance, options.angle_tolerance);
        block_run run{m, place, options.tcp, program, path, shown_name(nc_path), err, 0, 0, {}};
        {
            std::vector<block_batch> batches(slots_for(threads));
            pipeline work(threads,
                          {{block_run::read, false},
                           {block_run::apply, true},
                           {block_run::place, false},
                           {block_run::match, true}},
                          &run, slots_of(batches));
            const std::size_t size = options.batch_lines > 0 ? options.batch_lines : block_batch::SIZE;
            block_batch *filling = static_cast<block_batch *>(work.next());
            filling->text.clear(), filling->lines.clear();
            std::string_view line;
            while (lines.next(line)) {
                filling->lines.push_back({lines.line_number(), filling->text.size(), line.size(), lines.too_long()});
                filling->text.append(line);
                if (filling->lines.size() == size || filling->text.size() >= (1u << 20)) {
                    work.hand();
                    filling = static_cast<block_batch *>(work.next());
                    filling->text.clear(), filling->lines.clear();
                }
            }
            work.hand();
            work.finish();
        }
        path.finish(lines.line_number());
        cl.errors_said();
        run.errors.finish(err, shown_name(nc_path));
        blocks = run.blocks, nc_faults = run.faults;
        cl_moves = cl.moves(), cl_feed_moves = cl.feed_moves(), cl_faults = cl.faults();
        for (std::size_t n = 0; n < cl_in.size() && cl_failed == cl_paths.size(); ++n)
            if (std::ferror(cl_in[n]))
                cl_failed = n;
        checked = path.checked(), reached = path.reached(), faults = path.faults();
        for (int k = 0; k < FAULT_KINDS; ++k)
            counts[k] = path.counts()[k];
        for (int n = 0; n < path.shown(); ++n)
            shown.push_back(path.example(n));
    }
    const bool read = cl_failed == cl_paths.size() && !lines.failed();
    close_cl();
    closed(nc_path, nc_in, nc_kept);
    drop_kept();
    std::string cl_shown; // the files' names, as the summary and its faults give them
    for (const char *name : cl_names)
        cl_shown += (cl_shown.empty() ? "" : ", ") + std::string(name);
    if (!read) {
        std::fprintf(err, "toolaxis: cannot read %s\n",
                     cl_failed < cl_paths.size() ? cl_names[cl_failed] : shown_name(nc_path));
        return EXIT_USAGE;
    }
    if (cl_moves == 0) {
        std::fprintf(err, "toolaxis: %s: no CL records\n", cl_shown.c_str());
        return EXIT_USAGE;
    }
    if (blocks == 0) {
        std::fprintf(err, "toolaxis: %s: no motion blocks\n", shown_name(nc_path));
        return EXIT_USAGE;
    }

    const int decimals = tolerance >= 1e-3 ? 4 : 2 + static_cast<int>(std::ceil(-std::log10(tolerance)));
    const char *unit_name = inch ? "inch" : "mm";
    std::fprintf(out, "cl         %s: %ld moves, %ld feed; units %s (from %s)\n", cl_shown.c_str(), cl_moves,
                 cl_feed_moves, unit_name, cl_units_from);
    std::fprintf(out, "program    %s: %ld motion blocks, %s; units %s\n", shown_name(nc_path), blocks,
                 facts.dialect == NC_HEIDENHAIN ? "Heidenhain" : "ISO", facts.inch ? "inch" : "mm");
    std::fprintf(out, "machine    %s (%s)\n", m.id.c_str(), m.name.c_str());
    std::fprintf(out, "tool       length %g, origin %g, %g, %g (%s)\n", place.tool_length, place.origin.i,
                 place.origin.j, place.origin.k, unit_name);
    std::fprintf(out, "within     %g %s and %g degrees of the path\n", tolerance, unit_name, options.angle_tolerance);
    std::fprintf(out, "checked    %ld feed blocks; %ld of %ld CL feed moves reached\n", checked, reached,
                 cl_feed_moves);
    for (const fault_example &e : shown) {
        std::string kinds;
        for (int k = 0; k < FAULT_KINDS; ++k)
            if ((e.kinds >> k) & 1)
                kinds += (kinds.empty() ? "" : ", ") + std::string(FAULT_NAMES[k]);
        std::fprintf(out, "  %-17s %s:%ld  %s:%ld  distance %.*f, angle %.4f\n", kinds.c_str(), shown_name(nc_path),
                     e.nc_line, cl_names[static_cast<std::size_t>(e.cl.file)], e.cl.line, decimals, e.distance,
                     e.angle);
    }
    if (faults > SHOWN)
        std::fprintf(out, "  and %ld more\n", faults - SHOWN);
    const long *c = counts;
    std::fprintf(out, "faults     off the path %ld, axis off %ld, move not reached %ld, out of order %ld\n",
                 c[OFF_PATH], c[AXIS_OFF], c[NOT_REACHED], c[OUT_OF_ORDER]);
    if (faults == 0)
        std::fprintf(out, "verdict    the program follows the toolpath\n");
    else
        std::fprintf(out, "verdict    %ld fault%s\n", faults, faults == 1 ? "" : "s");
    if (std::fflush(out) != 0) {
        std::fprintf(err, "toolaxis: cannot write the output: %s\n", std::strerror(errno));
        return EXIT_USAGE;
    }
    return faults > 0 || nc_faults > 0 || cl_faults > 0 ? EXIT_PROBLEM : EXIT_FINE;
}
