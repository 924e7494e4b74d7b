#include "verify/cl_path.h"

#include <algorithm>

#include "base/platform.h"
#include "base/rows.h"
#include "geometry/pose.h"
#include "path/records.h"

namespace {

constexpr std::size_t RAW_RECORDS = 4096;

// The length of a segment: straight, or on the arc about circle.
double span(const vec3 &from, const vec3 &to, const arc_record *circle)
{
    if (circle) {
        path_point p = {};
        p.from_tip = from, p.tip = to, p.arc = true, p.circle = *circle;
        const arc_frame f = frame_of(p);
        if (f.sound)
            return std::hypot(f.radius * f.span, f.rise);
    }
    return length(minus(to, from));
}

} // namespace

turn turn_of(const vec3 &a, const vec3 &b)
{
    const double w = std::atan2(length(cross(a, b)), dot(a, b));
    return {w, !(w > 1e-12) || w > PI - 1e-9 ? 0 : 1 / std::sin(w)};
}

// A piece of the file, or records read past the pieces; their numbers
// read and their moves made on any thread, then linked in order. On
// lines of its own, as the batches beside it are filled on other threads.
struct alignas(64) cl_source::batch {
    struct record {
        long line; // from the piece's start, or the pieces' end
        record_kind kind;
        bool from, cut_short, named;
        bool zero_axis; // a move's tool axis has no direction
        int count;      // numbers read, or -1
        int fault;      // of a move that cannot be read, in faults; else -1
        double numbers[7];
    };
    std::string piece;
    long piece_lines = 0;
    kept_records raw;
    std::vector<record> records;
    std::vector<std::string> faults;
    // The moves, handed on in fewer cache lines than whole points: each
    // point's start is the move before, an arc's circle is kept apart,
    // and where it lies along the path is added up as it is taken. Made
    // on any thread; the link stage sets what hangs on the batches before:
    // the first move's segment, and the axis of the leading moves, before
    // the first with one.
    struct move {
        vec3 tip, axis;
        long line;   // from line_base
        double span; // of its segment, when cut: a feed move after another
        bool feed, arc;
    };
    std::vector<move> moves;
    std::size_t leading = 0;
    long feeds = 0; // moves past the first that are cut
    long line_base = 0;
    // Beside the moves, worked out on the pool: apart from the lines the
    // links are written on, so that each goes from one core to one other.
    std::vector<turn> turned;
    std::vector<arc_record> circles; // of the arcs, in order
    vec3 axis_before;                // of the move before the first
    bool has_before;
    std::vector<std::pair<long, std::string>> said; // errors, each with its line
    bool last = false;
    bool clockwise = false; // its CIRCLE records turn clockwise about their axis
    std::size_t file = 0;   // of the files read in order

    void clear()
    {
        piece.clear(), raw.clear(), records.clear(), faults.clear(), moves.clear(), turned.clear(), circles.clear(),
            said.clear();
        piece_lines = 0, last = false, leading = 0, feeds = 0;
    }
    void make_moves();
    // Whether a record is one the moves are made of, or a fault of.
    static bool wanted(const cl_record &r)
    {
        return r.kind == RAPID_RECORD || r.kind == CIRCLE_RECORD || r.kind == MOTION_RECORD ||
               (r.kind == OTHER_RECORD && r.cut_short);
    }
    void add(const cl_record &r)
    {
        if (!wanted(r))
            return;
        record e = {r.line, r.kind, r.from, r.cut_short, !r.major.empty(), false, 0, -1, {}};
        row_fault fault;
        if (r.kind == CIRCLE_RECORD) {
            double numbers[7];
            e.count = r.cut_short ? -1 : read_circle(r.arguments, numbers, fault);
            if (e.count >= 7)
                std::copy(numbers, numbers + 7, e.numbers);
            if (clockwise && e.count >= 7)
                turn_counter_clockwise(e.numbers);
        } else if (r.kind == MOTION_RECORD && (e.count = read_move(r, e.numbers, fault)) < 0) {
            e.fault = static_cast<int>(faults.size());
            faults.emplace_back(fault.text);
        }
        records.push_back(e);
    }
    void add_raw(const cl_record &r)
    {
        if (!wanted(r))
            return;
        raw.add(r);
    }
};

cl_source::cl_source(const std::vector<std::FILE *> &in, const std::vector<const char *> &names, std::FILE *err,
                     int threads, std::size_t piece, int circle)
    : in_(in), names_(names), err_(err), piece_(piece), circle_sense_given_(circle),
      chunks_(new cl_chunks(in[0], {}, piece ? piece : cl_chunks::USUAL, piece ? 64 : LONGEST_LINE)), sense_(circle)
{
    // On one thread the taking reads; on two a thread reads ahead; from
    // three a third of them take records apart beside it.
    const int pool = threads >= 3 ? std::max(2, threads / 3) : 1;
    batches_.resize(threads > 1 ? std::max<std::size_t>(4, slots_for(pool)) : 1);
    work_ = new pipeline(threads > 1 ? pool : 1, {{parse, false}, {link, true}, {turns, false}, {publish, true}}, this,
                         slots_of(batches_));
    if (threads > 1)
        helper_ = start_beside(read_on, this);
}

cl_source::~cl_source()
{
    stop_.store(true, std::memory_order_release);
    if (helper_)
        wait_beside(helper_);
    delete work_;
    delete rest_;
}

bool cl_source::feed()
{
    if (ended_)
        return false;
    batch &b = *static_cast<batch *>(work_->next());
    b.clear();
    b.file = file_;
    bool file_ended = false;
    if (!rest_) {
        const cl_chunks::result cut = chunks_->next(b.piece);
        b.clockwise = sense_.of(b.piece);
        if (cut != cl_chunks::GIVEN_UP) {
            file_ended = cut == cl_chunks::END;
        } else {
            // A line or a record too long to cut around: the rest read here.
            rest_ = new cl_reader(in_[file_], chunks_->rest());
        }
    }
    cl_record r;
    while (rest_ && b.raw.size() < RAW_RECORDS && b.raw.text.size() < (1u << 20))
        if (!rest_->next(r)) {
            file_ended = true;
            break;
        } else {
            b.clockwise = sense_.of(r);
            b.add_raw(r);
        }
    // The next file goes on from this one's last move, its sense its own.
    if (file_ended && file_ + 1 < in_.size()) {
        delete rest_;
        rest_ = nullptr;
        ++file_;
        chunks_.reset(new cl_chunks(in_[file_], {}, piece_ ? piece_ : cl_chunks::USUAL, piece_ ? 64 : LONGEST_LINE));
        sense_ = circle_sense(circle_sense_given_);
    } else if (file_ended) {
        b.last = ended_ = true;
    }
    work_->hand();
    return true;
}

void cl_source::read_on(void *given)
{
    cl_source &s = *static_cast<cl_source *>(given);
    for (;; ++s.fed_) {
        // The slot is free once the batch before in it is taken; till then
        // the reading thread takes the batches' stages too.
        while (s.fed_ >= s.consumed_.load(std::memory_order_acquire) + s.batches_.size())
            if (s.stop_.load(std::memory_order_acquire))
                return s.work_->finish();
            else if (!s.work_->step())
                let_others_run();
        if (!s.feed())
            break;
    }
    s.work_->finish();
}

void cl_source::parse(void *, void *given)
{
    batch &b = *static_cast<batch *>(given);
    if (!b.piece.empty()) {
        cl_reader reader{std::string_view(b.piece)};
        cl_record r;
        while (reader.next(r))
            b.add(r);
        b.piece_lines = reader.lines_read();
    }
    for (std::size_t n = 0; n < b.raw.size(); ++n)
        b.add(b.raw[n]);
    b.make_moves();
}

// As the link stage would make them, from what the batch holds.
void cl_source::batch::make_moves()
{
    bool rapid_next = false, arc_next = false, known = false;
    arc_record circle = {};
    vec3 axis = {0, 0, 1}; // of the leading moves till the link stage sets the one in force
    for (record &r : records) {
        const double *n = r.numbers;
        if (r.kind == RAPID_RECORD) {
            rapid_next = true;
        } else if (r.kind == CIRCLE_RECORD) {
            if (r.count >= 7)
                arc_next = true, circle = {{n[0], n[1], n[2]}, {n[3], n[4], n[5]}, n[6]};
        } else if (r.kind == MOTION_RECORD) {
            const bool rapid = rapid_next || r.from, arc = arc_next;
            rapid_next = arc_next = false;
            if (r.count < 0)
                continue;
            if (r.count == 6) {
                const vec3 a = {n[3], n[4], n[5]};
                if ((r.zero_axis = !(length(a) > 0)))
                    continue;
                axis = unit_of(a), known = true;
            }
            move m = {{n[0], n[1], n[2]}, axis, r.line, 0, !rapid, false};
            if (!moves.empty()) {
                m.arc = arc && m.feed;
                if (m.feed)
                    m.span = span(moves.back().tip, m.tip, m.arc ? &circle : nullptr), ++feeds;
                if (m.arc)
                    circles.push_back(circle);
            }
            moves.push_back(m);
            if (!known)
                leading = moves.size();
        }
    }
}

void cl_source::complain(batch &b, long line, const char *what)
{
    b.said.emplace_back(line, what);
    ++faults_;
}

void cl_source::link(void *owner, void *b)
{
    static_cast<cl_source *>(owner)->link(*static_cast<batch *>(b));
}

void cl_source::link(batch &b)
{
    if (b.file != linked_file_)
        lines_before_ = 0, linked_file_ = b.file; // lines count from each file's start
    b.line_base = lines_before_;
    std::size_t at = 0; // the batch's move next
    for (const batch::record &r : b.records) {
        const long line = r.line + lines_before_;
        const double *n = r.numbers;
        switch (r.kind) {
        case RAPID_RECORD: rapid_next_ = true; break;
        case CIRCLE_RECORD:
            if (r.count >= 7)
                arc_next_ = true, circle_ = {{n[0], n[1], n[2]}, {n[3], n[4], n[5]}, n[6]};
            else
                complain(b, line,
                         r.cut_short || r.count < 0 ? "a CIRCLE record that cannot be read"
                                                    : "CIRCLE needs 7 numbers or more");
            break;
        case MOTION_RECORD: {
            const bool rapid = rapid_next_ || r.from;
            const bool arc = arc_next_;
            rapid_next_ = arc_next_ = false;
            if (r.count < 0) {
                complain(b, line, b.faults[static_cast<std::size_t>(r.fault)].c_str());
                break;
            }
            if (r.zero_axis) {
                complain(b, line, "a zero tool axis has no direction");
                break;
            }
            batch::move &m = b.moves[at];
            if (at < b.leading)
                m.axis = axis_;
            else if (r.count == 6)
                axis_ = m.axis;
            if (at++ > 0)
                break;
            // The first move's segment starts in the batch before.
            m.feed = !rapid;
            m.arc = arc && has_last_ && !rapid;
            m.span = m.feed && has_last_ ? span(last_tip_, m.tip, m.arc ? &circle_ : nullptr) : 0;
            if (m.arc)
                b.circles.insert(b.circles.begin(), circle_);
            b.axis_before = last_axis_, b.has_before = has_last_;
            feed_moves_ += m.feed;
            break;
        }
        case OTHER_RECORD: complain(b, line, r.named ? "record cut short" : "line too long, skipped"); break;
        default: break;
        }
    }
    if (!b.moves.empty())
        last_tip_ = b.moves.back().tip, last_axis_ = b.moves.back().axis, has_last_ = true;
    moves_ += static_cast<long>(b.moves.size());
    feed_moves_ += b.feeds;
    lines_before_ += b.piece_lines;
}

void cl_source::turns(void *, void *given)
{
    batch &b = *static_cast<batch *>(given);
    b.turned.resize(b.moves.size());
    for (std::size_t n = 0; n < b.moves.size(); ++n) {
        const bool from = n > 0 || b.has_before;
        b.turned[n] = from ? turn_of(n > 0 ? b.moves[n - 1].axis : b.axis_before, b.moves[n].axis) : turn{};
        // The path runs on as the axis turns, a radian as a unit of length:
        // a turn about a tip that stands has a way to follow too.
        if (from && b.moves[n].feed)
            b.moves[n].span += b.turned[n].angle;
    }
}

void cl_source::publish(void *owner, void *)
{
    cl_source &s = *static_cast<cl_source *>(owner);
    s.produced_.store(s.produced_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

void cl_source::take_next()
{
    if (current_)
        ++taken_;
    if (!helper_) {
        feed(); // on one thread every stage runs as it is handed
    } else {
        consumed_.store(taken_, std::memory_order_release);
        while (produced_.load(std::memory_order_acquire) <= taken_)
            let_others_run();
    }
    current_ = &batches_[taken_ % batches_.size()];
    at_ = arc_at_ = 0;
    if (current_->file != said_file_)
        errors_.finish(err_, names_[said_file_]), said_file_ = current_->file;
    for (const auto &[line, what] : current_->said)
        errors_.say(err_, names_[said_file_], line, what.c_str());
}

bool cl_source::next(path_point &p)
{
    while (!current_ || at_ == current_->moves.size()) {
        if (current_ && current_->last)
            return false;
        take_next();
    }
    const batch::move &m = current_->moves[at_];
    p.turned = current_->turned[at_++];
    p.tip = m.tip, p.axis = m.axis, p.line = current_->line_base + m.line, p.from_line = before_.line;
    p.file = static_cast<int>(current_->file), p.from_file = before_.file;
    p.feed = m.feed;
    p.has_from = has_before_, p.from_tip = before_.tip, p.from_axis = before_.axis;
    p.arc = m.arc, p.circle = m.arc ? current_->circles[arc_at_++] : arc_record{};
    p.start = has_before_ ? before_.end : 0;
    p.end = p.start + m.span;
    p.reached = false;
    before_ = {m.tip, m.axis, p.line, p.file, p.end}, has_before_ = true;
    return true;
}
