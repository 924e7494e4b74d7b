#include "nc/cl_path.h"

#include "cli/platform.h"
#include "cli/rows.h"
#include "geometry/pose.h"
#include "path/records.h"

namespace {

constexpr std::size_t RAW_RECORDS = 4096;

vec3 unit(const vec3 &v)
{
    const double n = length(v);
    return n > 0 ? times(v, 1 / n) : v;
}

// The length of a segment: straight, or on its arc.
double span(const path_point &p)
{
    if (p.arc) {
        const arc_frame f = frame_of(p);
        if (f.sound)
            return std::hypot(f.radius * f.span, f.rise);
    }
    return length(minus(p.tip, p.from_tip));
}

} // namespace

turn turn_of(const vec3 &a, const vec3 &b)
{
    const double w = std::atan2(length(cross(a, b)), dot(a, b));
    return {w, !(w > 1e-12) || w > PI - 1e-9 ? 0 : 1 / std::sin(w)};
}

arc_frame frame_of(const path_point &p)
{
    arc_frame f = {};
    const double size = length(p.circle.axis);
    if (!(size > 0))
        return f;
    f.k = times(p.circle.axis, 1 / size);
    const vec3 start = minus(p.from_tip, p.circle.centre), end = minus(p.tip, p.circle.centre);
    const vec3 across = minus(start, times(f.k, dot(start, f.k)));
    f.radius = length(across);
    if (!(f.radius > 0) || !std::isfinite(f.radius))
        return f;
    f.u = times(across, 1 / f.radius), f.v = cross(f.k, f.u);
    const vec3 e = minus(end, times(f.k, dot(end, f.k)));
    f.span = std::atan2(dot(e, f.v), dot(e, f.u));
    if (f.span <= 0)
        f.span += 2 * PI;
    f.plane = plus(p.circle.centre, times(f.k, dot(start, f.k)));
    f.rise = dot(end, f.k) - dot(start, f.k);
    f.sound = true;
    return f;
}

vec3 on_arc(const arc_frame &f, double phi)
{
    return plus(plus(f.plane, times(f.k, f.rise * phi / f.span)),
                plus(times(f.u, f.radius * std::cos(phi)), times(f.v, f.radius * std::sin(phi))));
}

// A piece of the file, or records read past the pieces; their numbers
// read on any thread, then linked into moves in order. On lines of its
// own, as the batches beside it are filled on other threads.
struct alignas(64) cl_source::batch {
    struct record {
        long line; // from the piece's start, or the pieces' end
        record_kind kind;
        bool from, cut_short, named;
        int count; // numbers read, or -1
        int fault; // of a move that cannot be read, in faults; else -1
        double numbers[7];
    };
    std::string piece;
    long piece_lines = 0;
    kept_records raw;
    std::vector<record> records;
    std::vector<std::string> faults;
    // The moves, handed on in fewer cache lines than whole points: each
    // point's start is the move before, an arc's circle is kept apart.
    struct move {
        vec3 tip, axis;
        long line;
        double start, end;
        bool feed, arc;
    };
    std::vector<move> moves;
    // Beside the moves, worked out on the pool: apart from the lines the
    // links are written on, so that each goes from one core to one other.
    std::vector<turn> turned;
    std::vector<arc_record> circles; // of the arcs, in order
    vec3 axis_before;                // of the move before the first
    bool has_before;
    std::string said;
    bool last = false;

    void clear()
    {
        piece.clear(), raw.clear(), records.clear(), faults.clear(), moves.clear(), turned.clear(), circles.clear(), said.clear();
        piece_lines = 0, last = false;
    }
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
        record e = {r.line, r.kind, r.from, r.cut_short, !r.major.empty(), 0, -1, {}};
        row_fault fault;
        if (r.kind == CIRCLE_RECORD) {
            e.count = r.cut_short ? -1 : read_motion(r.arguments, e.numbers, 7, fault);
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

cl_source::cl_source(std::FILE *in, const char *name, std::FILE *err, int threads, std::size_t piece)
    : in_(in), name_(name), err_(err), chunks_(in, {}, piece ? piece : cl_chunks::USUAL, piece ? 64 : LONGEST_LINE)
{
    // On one thread the taking reads; on two a thread reads ahead; from
    // three a third of them take records apart beside it.
    const int pool = threads >= 3 ? std::max(2, threads / 3) : 1;
    batches_.resize(threads > 1 ? std::max<std::size_t>(4, slots_for(pool)) : 1);
    work_ = new pipeline(threads > 1 ? pool : 1, {{parse, false}, {link, true}, {turns, false}, {publish, true}},
                         this, slots_of(batches_));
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
    if (!rest_) {
        const cl_chunks::result cut = chunks_.next(b.piece);
        if (cut != cl_chunks::GIVEN_UP) {
            b.last = ended_ = cut == cl_chunks::END;
            work_->hand();
            return true;
        }
        // A line or a record too long to cut around: the rest read here.
        rest_ = new cl_reader(in_, chunks_.rest());
    }
    cl_record r;
    while (b.raw.size() < RAW_RECORDS && b.raw.text.size() < (1u << 20))
        if (!rest_->next(r)) {
            b.last = ended_ = true;
            break;
        } else {
            b.add_raw(r);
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
}

void cl_source::complain(batch &b, long line, const char *what)
{
    char text[200];
    std::snprintf(text, sizeof text, "toolaxis: %s:%ld: %s\n", name_, line, what);
    b.said.append(text);
    ++faults_;
}

void cl_source::link(void *owner, void *b)
{
    static_cast<cl_source *>(owner)->link(*static_cast<batch *>(b));
}

void cl_source::link(batch &b)
{
    for (const batch::record &r : b.records) {
        const long line = r.line + lines_before_;
        const double *n = r.numbers;
        switch (r.kind) {
        case RAPID_RECORD: rapid_next_ = true; break;
        case CIRCLE_RECORD:
            if (r.count >= 7)
                arc_next_ = true, circle_ = {{n[0], n[1], n[2]}, {n[3], n[4], n[5]}};
            else
                complain(b, line, r.cut_short || r.count < 0 ? "a CIRCLE record that cannot be read"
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
            if (r.count == 6) {
                const vec3 a = {n[3], n[4], n[5]};
                if (!(length(a) > 0)) {
                    complain(b, line, "a zero tool axis has no direction");
                    break;
                }
                axis_ = unit(a);
            }
            path_point p = {};
            p.tip = {n[0], n[1], n[2]}, p.axis = axis_, p.line = line, p.from_line = last_.line;
            p.feed = !rapid;
            p.has_from = has_last_, p.from_tip = last_.tip, p.from_axis = last_.axis;
            p.arc = arc && has_last_ && !rapid, p.circle = circle_;
            p.start = has_last_ ? last_.end : 0;
            p.end = p.start + (p.feed && p.has_from ? span(p) : 0);
            if (b.moves.empty())
                b.axis_before = last_.axis, b.has_before = has_last_;
            b.moves.push_back({p.tip, p.axis, p.line, p.start, p.end, p.feed, p.arc});
            if (p.arc)
                b.circles.push_back(p.circle);
            last_ = p, has_last_ = true;
            ++moves_;
            feed_moves_ += p.feed;
            break;
        }
        case OTHER_RECORD: complain(b, line, r.named ? "record cut short" : "line too long, skipped"); break;
        default: break;
        }
    }
    lines_before_ += b.piece_lines;
}

void cl_source::turns(void *, void *given)
{
    batch &b = *static_cast<batch *>(given);
    b.turned.resize(b.moves.size());
    for (std::size_t n = 0; n < b.moves.size(); ++n) {
        const bool from = n > 0 || b.has_before;
        b.turned[n] = from ? turn_of(n > 0 ? b.moves[n - 1].axis : b.axis_before, b.moves[n].axis) : turn{};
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
    std::fputs(current_->said.c_str(), err_);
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
    p.tip = m.tip, p.axis = m.axis, p.line = m.line, p.from_line = before_.line;
    p.feed = m.feed;
    p.has_from = has_before_, p.from_tip = before_.tip, p.from_axis = before_.axis;
    p.arc = m.arc, p.circle = m.arc ? current_->circles[arc_at_++] : arc_record{};
    p.start = m.start, p.end = m.end;
    p.reached = false;
    before_ = {m.tip, m.axis, m.line}, has_before_ = true;
    return true;
}
