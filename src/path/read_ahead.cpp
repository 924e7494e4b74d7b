#include "path/read_ahead.h"

#include <algorithm>
#include <vector>

#include "base/claim.h"
#include "base/exit_status.h"
#include "base/pipeline.h"
#include "path/records.h"
#include "programs/cl_chunks.h"
#include "programs/cl_reader.h"

namespace {

// A check takes a file's records batches behind their reading: their
// numbers are parsed and their inverses begun on any thread, and the
// check takes them in order.
class read_ahead {
public:
    // circles: CIRCLE records are read, for the tip; m: the machine whose
    // inverse is begun ahead, or null; planning: the plan a survey's moves
    // go into, their steps worked out ahead, or null.
    read_ahead(checker &check, progress_line &progress, long long done, bool circles, const check_options &o,
               const machine_record *m, plan_follower *planning = nullptr)
        : check_(check), progress_(progress), done_(done), machine_(m), planning_(planning),
          after_choice_(m && check.tip_after_choice()), rows_(check.rows_on_pool()), batches_(slots(o.threads)),
          work_(o.threads, stages(planning, after_choice_, rows_), this, slots_of(batches_))
    {
        for (record_batch &b : batches_)
            b.circles = circles, b.size = o.batch_size ? o.batch_size : record_batch::SIZE;
        filling_ = static_cast<record_batch *>(work_.next());
        clear_filling();
    }

    record_batch &filling() { return *filling_; }
    // The batch filled is handed on; the next is one every stage has taken.
    record_batch &hand_on()
    {
        work_.hand();
        filling_ = static_cast<record_batch *>(work_.next());
        clear_filling();
        return *filling_;
    }
    void end() { work_.finish(); }
    long cl_records() const { return cl_records_; } // in the pieces taken

private:
    // Its moves, for a plan, from those followed: on this thread only.
    void clear_filling()
    {
        filling_->clear();
        if (planning_ && !filling_->moves)
            filling_->moves = planning_->fresh();
    }
    // The take's pauses, and a plan's bursts of moves followed once
    // settled, want about BURST batches in flight whatever the threads;
    // beyond a batch a thread and two, more only hold memory. On 15
    // threads the plan held 85 MB in 32 batches and 52 MB in 17, in the
    // same 0.51 s; on 8, the plan following the tip took 0.94 s in 10
    // batches and 0.72 s in 16.
    static constexpr std::size_t BURST = 16;
    static std::size_t slots(int threads)
    {
        return std::min(slots_for(threads), std::max(static_cast<std::size_t>(threads) + 2, BURST));
    }
    static std::vector<pipeline::stage> stages(plan_follower *planning, bool after_choice, bool rows)
    {
        if (planning)
            return {{parse, false}, {take, true}, {plan, true}};
        if (after_choice)
            return {{parse, false}, {take, true}, {follow_tip, false}, {tally_tip, true}};
        if (rows)
            return {{parse, false}, {take, true}, {format_rows, false}, {write_rows, true}};
        return {{parse, false}, {take, true}};
    }
    // From two threads a plan's moves are filled here, with their
    // candidates, as the choice's poses are listed.
    static void parse(void *owner, void *item)
    {
        const read_ahead &a = *static_cast<read_ahead *>(owner);
        static_cast<record_batch *>(item)->parse(a.machine_, a.check_.choice_only(), a.check_.placed_ahead(),
                                                 a.check_.deviation_within(), a.planning_ && a.check_.plan_candidates(),
                                                 a.planning_ ? a.check_.plan_slides() : nullptr);
    }
    static void take(void *owner, void *item)
    {
        read_ahead &a = *static_cast<read_ahead *>(owner);
        record_batch &b = *static_cast<record_batch *>(item);
        if (b.moves && b.moves->filled)
            b.moves->line_base = a.lines_;
        else if (b.moves)
            b.moves->reserve(b.entries.size());
        if (a.rows_)
            b.rows.reserve(room_for(b.entries.size()));
        b.renumber(a.lines_);
        a.lines_ += b.piece_lines;
        a.check_.take(b, a.progress_, a.done_, a.after_choice_ ? &b.taken : nullptr, a.rows_ ? &b.rows : nullptr);
        a.cl_records_ += b.cl_records;
    }
    static void follow_tip(void *owner, void *item)
    {
        static_cast<read_ahead *>(owner)->check_.follow_taken(*static_cast<record_batch *>(item));
    }
    static void tally_tip(void *owner, void *item)
    {
        static_cast<read_ahead *>(owner)->check_.merge_taken(*static_cast<record_batch *>(item));
    }
    static void format_rows(void *owner, void *item)
    {
        static_cast<read_ahead *>(owner)->check_.format_rows(*static_cast<record_batch *>(item));
    }
    static void write_rows(void *owner, void *item)
    {
        static_cast<read_ahead *>(owner)->check_.write_rows(*static_cast<record_batch *>(item));
    }
    static void plan(void *owner, void *item)
    {
        record_batch &b = *static_cast<record_batch *>(item);
        if (b.moves->size() > 0)
            static_cast<read_ahead *>(owner)->planning_->take(std::move(b.moves));
    }

    checker &check_;
    progress_line &progress_;
    const long long done_; // bytes of the files before
    const machine_record *machine_;
    plan_follower *planning_;
    const bool after_choice_; // the tip followed after the choice, on the pool
    const bool rows_;         // the CSV's rows formatted on the pool
    std::vector<record_batch> batches_;
    pipeline work_; // after the batches: they outlive its threads
    record_batch *filling_;
    long cl_records_ = 0;
    long lines_ = 0; // of the pieces taken
};

} // namespace

int read_program(checker &check, progress_line &progress, long long &done, std::FILE *in, const char (&letters)[2],
                 bool inch, const nc_facts &facts, const check_options &options)
{
    nc_reader reader(in, letters, inch, facts);
    nc_block block;
    read_ahead taking(check, progress, done, true, options, nullptr);
    record_batch *filling = &taking.filling();
    long found = 0;
    while (reader.next(block)) {
        found += block.motion;
        filling->add(block);
        if (filling->full()) {
            filling->bytes = reader.bytes_read();
            filling = &taking.hand_on();
        }
    }
    filling->bytes = reader.bytes_read();
    taking.hand_on();
    taking.end();
    done += reader.bytes_read();
    return reader.failed() ? EXIT_USAGE : found == 0 ? EXIT_PROBLEM : EXIT_FINE;
}

int read_cl_file(checker &check, progress_line &progress, long long &done, std::FILE *in, std::string &head,
                 bool circles, const check_options &options, plan_follower *planning)
{
    // Cut in pieces at records' ends, their records read on the pool.
    cl_chunks chunks(in, head, options.batch_size ? options.batch_size : cl_chunks::USUAL,
                     options.batch_size ? 64 : LONGEST_LINE);
    head.clear();
    read_ahead taking(check, progress, done, circles, options, options.target, planning);
    record_batch *filling = &taking.filling();
    circle_sense sense(circles ? options.circle : CIRCLE_CCW);
    cl_chunks::result cut;
    while ((cut = chunks.next(filling->piece)) == cl_chunks::PIECE) {
        filling->bytes = chunks.bytes_read();
        filling->clockwise = sense.of(filling->piece);
        filling = &taking.hand_on();
    }
    filling->clockwise = sense.of(filling->piece);
    long found = 0; // records of a CL file, read here
    long long bytes = chunks.bytes_read();
    if (cut == cl_chunks::GIVEN_UP) {
        // A line or a record too long to cut around: the rest read here.
        const long long before = bytes - static_cast<long long>(chunks.rest().size());
        cl_reader reader(in, chunks.rest());
        cl_record record;
        while (reader.next(record)) {
            found += is_cl_record(record);
            filling->clockwise = sense.of(record);
            filling->add_raw(record);
            if (filling->full()) {
                filling->bytes = before + reader.bytes_read();
                filling = &taking.hand_on();
            }
        }
        bytes = before + reader.bytes_read();
    }
    filling->bytes = bytes;
    taking.hand_on();
    taking.end();
    found += taking.cl_records();
    done += bytes;
    return chunks.failed() ? EXIT_USAGE : found == 0 ? EXIT_PROBLEM : EXIT_FINE;
}
