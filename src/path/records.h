// The records of a CL file read a batch ahead of the check, their numbers
// parsed: what a record needs of its text is kept.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/rows.h"
#include "geometry/kinematics.h"
#include "geometry/pose.h"
#include "path/move_batch.h"
#include "programs/cl_reader.h"
#include "programs/nc_reader.h"

// NC_AXIS: the block gives its tool axis (numbers 5 to 7); NC_ANGLES: and its angles;
// NC_INVERSE_TIME: its feed (number 8) is under G93; NC_CENTRE: an arc's centre and
// normal are known (numbers 9 to 14).
enum { NC_TCP = 1, NC_ARC = 2, NC_AXIS = 4, NC_ANGLES = 8, NC_INVERSE_TIME = 16, NC_CENTRE = 32 };

// A motion record's numbers, 3 or 6; or -1 with the fault.
int read_move(const cl_record &r, double *numbers, row_fault &fault);

// The feed in force along CL files, from their FEDRAT/ and SPINDL/ records
// as a batch keeps them (FEED_RECORD entries).
struct cl_feed {
    double feed = NAN, rpm = NAN;
    bool per_revolution = false;
    // count 0, FEDRAT/: numbers its value and per_revolution; 1, SPINDL/:
    // off, on and rpm, as read_fedrat() and read_spindl() give them.
    void take(int count, const double *numbers);
    // Per minute in the files' unit; NaN where none is known.
    double per_minute() const
    {
        const double f = per_revolution ? feed * rpm : feed;
        return f > 0 ? f : NAN;
    }
};

// Records of a file read a batch ahead, their numbers parsed, while the
// check takes the batch before: what a record needs of its text is kept.
// A cache line apart, so that filling one does not slow taking the other.
struct alignas(64) record_batch {
    static constexpr std::size_t SIZE = 4096;
    struct entry {
        long line;
        record_kind kind;
        bool from;
        int count; // of a move: numbers read, or -1 with its fault in texts;
                   // of a record cut short: whether it has a name;
                   // of a circle: 7, or -1 with its fault;
                   // of an NC block: NC_ flags, or -1 with its fault
        double numbers[15];
    };
    std::vector<entry> entries;
    std::vector<std::string> texts; // faults and operations' arguments, in order
    long long bytes = 0;            // of the file read, at the batch's end
    bool circles = false;           // CIRCLE and feed records are read: the tip is followed
    bool clockwise = false;         // they turn clockwise about their axis
    std::size_t size = SIZE;        // records a batch holds

    // A piece of the file whose records parse() reads, on any thread; the
    // lines it holds and the records of a CL file found in it. The lines
    // of its entries count from its start (or from the end of the pieces
    // before, for records read without one) until renumber().
    std::string piece;
    long piece_lines = 0;
    long cl_records = 0;
    void renumber(long lines_before)
    {
        for (entry &e : entries)
            e.line += lines_before;
    }

    // Records as read, their numbers parsed later, on any thread, by parse().
    kept_records raw;
    // Per entry, when the tool axis in force is known within the batch:
    // the poses its inverse chooses among (LISTED), or where they hang on
    // the pose before or more is wanted, the direction's part (BEGUN);
    // ahead indexes lists or starts.
    enum { NOT_AHEAD, BEGUN, LISTED };
    struct listed {
        vec3 direction;
        unsigned first; // in poses
        int count;
        inverse_status status;
        // With the tip followed, from each pose of the move entry before
        // (previous) to the one the choice then takes: deviations_count
        // of them, at deviations_first.
        std::size_t previous;
        unsigned deviations_first;
        int deviations_count;
    };
    struct deviation_ahead {
        int next;
        double deviation;
    };
    std::vector<unsigned char> started;
    std::vector<unsigned> ahead;
    std::vector<inverse_start> starts;
    std::vector<listed> lists;
    std::vector<angle_pair> poses;
    std::vector<whole_pose> whole; // beside poses, when the tip is followed
    std::vector<vec3> over;        // beside whole: its slides' linear_excess()
    std::vector<deviation_ahead> deviations;
    // A plan's survey's moves, handed to the plan; filled ahead from the
    // records when parse() is asked for the plan's candidates.
    std::unique_ptr<move_batch> moves;

    // The tip followed after the choice, when nothing wants it in order
    // (no row, plot or copy): per move entry what the check took, as a
    // code (LOST; else the candidate listed, or OWN with angles of its
    // own, with RAPID and ARC), then, on any thread, the batch's tally.
    struct taken_tips {
        enum : std::uint8_t { CANDIDATE = 31, OWN = 31, RAPID = 32, ARC = 64, LOST = 255 };
        static_assert(MAX_SOLUTIONS < OWN);
        std::vector<std::uint8_t> codes;
        std::vector<angle_pair> own;
        std::vector<arc_record> arcs;
        int file = 0;
        bool before_known = false; // the move before the batch, as the tip holds it
        vec3 before_tip = {};
        angle_pair before_angles = {};
        cl_feed feed; // in force before the batch
        std::unique_ptr<tip_follow> tally;
    } taken;
    void follow_taken(const machine_record &m, const placement &p, double tolerance, bool tcp);

    // The CSV's rows, from two threads: what each says, as the check takes
    // its move, then the text they make, on any thread, written in order.
    struct row_values {
        long line;
        double numbers[3], axis[3]; // the record's, and the axis in force
        angle_pair angles;
        vec3 position;
        double step, deviation; // the deviation NaN for none
        inverse_status status;
        std::uint8_t cause;
        bool read, has_angles, has_position, has_step;
    };
    std::vector<row_values> rows;
    std::string rows_text;

    record_batch() { entries.reserve(SIZE); }
    bool full() const { return entries.size() + raw.size() >= size || raw.text.size() >= (1u << 20); }
    void add(const cl_record &r);
    void add(const nc_block &b); // from rapid, numbers its five axes
    void add_raw(const cl_record &r);
    // The piece's records, or the raw ones, made entries; m: the machine
    // whose inverse is begun, or null; list: whether the choice alone is
    // wanted of it; place: where the tip of each pose listed is put, or
    // null; within: how exactly the deviations from pose to pose are
    // worked out, NaN for none; candidates: whether the moves are filled,
    // with the plan's candidates; slides: where the plan puts the tip, to
    // say of each candidate whether its slides run past their travel, or
    // null.
    void parse(const machine_record *m, bool list, const placement *place, double within, bool candidates,
               const placement *slides);
    void fill_moves(move_batch &fill) const;
    void clear()
    {
        entries.clear(), texts.clear(), raw.clear(), piece.clear(), piece_lines = 0, cl_records = 0;
        started.clear(), ahead.clear(), starts.clear(), lists.clear(), poses.clear(), whole.clear(), over.clear(),
            deviations.clear();
        if (moves)
            moves->clear();
        taken.codes.clear(), taken.own.clear(), taken.arcs.clear(), taken.tally.reset();
        rows.clear(), rows_text.clear();
    }
};
