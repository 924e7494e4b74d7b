// Blocks of an NC program as a post-processor writes them: ISO (as Fanuc,
// Siemens and Mazak controls read it) or Heidenhain conversational. Each
// motion block comes back with its five axes made absolute, in the unit
// worked in, and the modal state it runs under.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/rows.h"
#include "geometry/kinematics.h"
#include "geometry/pose.h"
#include "programs/nc_calls.h"

enum nc_dialect { NC_ISO, NC_HEIDENHAIN };

struct nc_block {
    long line;
    bool motion;    // else `fault` says why the block could not be read
    bool rapid;     // G0, FMAX
    bool arc;       // G2/G3, C/CR/CT: taken to its end point
    bool tcp;       // TCPM on: X Y Z are the tip in part coordinates
    double axes[5]; // X, Y, Z and the machine's two rotary axes
    // G43.5 I J K, LN T: the tool axis in part coordinates, with the
    // angles the block writes, or none (the inverse's nearest, then).
    bool has_axis, angles_written;
    double axis[3];
    // F in force: per minute in the unit worked (G94, Heidenhain's F), or
    // under G93 the block's 1 / minutes; NaN where none is known (none
    // given, F AUTO, FZ, a feed per revolution with no S).
    double feed;
    bool inverse_time;
    // An arc's centre, in the plane of its start, and the normal it turns
    // counter-clockwise about, in the coordinates of `axes`; where known
    // (ISO I J K or R, Heidenhain C or CP about the pole with DR).
    bool has_centre;
    double centre[3], normal[3];
    char fault[96];
};

// What a program's first lines say: its dialect and its unit.
struct nc_facts {
    nc_dialect dialect = NC_ISO;
    bool unit_found = false, inch = false;
    bool tape = false;                       // ISO between % lines, with listing text around them
    char spindle = 0;                        // the machine's spindle axis, X, Y or Z; 0: any
    std::shared_ptr<const nc_labels> labels; // those the program calls
};

// The axis the machine's tool lies along at the zero pose, as a TOOL CALL
// names it; 0 when it lies along none.
char spindle_axis(const machine_record &m);

// What a line says, read without the program's state, so that lines can be
// read on any thread and then applied in order. Changes of state are -1
// where the line makes none.
enum { NOT_POLAR, POLE, POLAR_LINE, POLAR_ARC, VECTOR_LINE }; // VECTOR_LINE: LN
enum { POLAR_RADIUS = 1, POLAR_ANGLE = 2 };

struct nc_words {
    bool block;              // a block to apply; else the line moves nothing
    bool fault;              // a fault block, whose text read() gives apart
    signed char unit;        // the unit the line sets, 1 inch; kept before a fault
    signed char tcp_kept;    // TCPM as set before a fault (M128, FUNCTION TCPM)
    signed char motion;      // G0 0, G1 1, G2/G3 2; FMAX 0, F 1
    signed char incremental; // G90 0, G91 1
    signed char tcp;         // TRAORI, G43.4 1, G43.5 2; TRAFOOF, G49 0
    signed char cycle;       // G81 to G89: 81 to 89; G80 0
    signed char plane;       // G17 0, G18 1, G19 2
    signed char retract;     // G98 0 (to the first level), G99 1 (to R)
    bool has_r;
    double r;     // a drilling cycle's R level
    double times; // L: a cycle's holes; -1 when not given
    nc_marks marks;
    bool arc;                 // a Heidenhain arc
    bool rapid_block;         // FMAX: rapid for this block alone
    bool percent;             // a % line: where a tape starts or ends
    unsigned char polar;      // NOT_POLAR, POLE (CC), POLAR_LINE (LP), POLAR_ARC (CP)
    unsigned char polar_has;  // POLAR_RADIUS, POLAR_ANGLE given; shifted by 2: incremental
    double radius, angle;     // PR, PA: in the program's unit, degrees
    unsigned char vector_has; // I, J, K (G43.5) or TX, TY, TZ (LN) given, a bit each
    double vector[3];
    double feed;                 // F, FU: its number; NaN none; -1 one not known (F AUTO, FZ)
    double rpm;                  // S: NaN none
    signed char feed_mode;       // G94, F: 0; G93: 1; G95, FU: 2
    signed char arc_sense;       // G3, DR+: 1; G2, DR-: -1; 0 none
    bool about_pole;             // Heidenhain C, CP: about CC
    signed char frame;           // G68.2, PLANE EULER 1; PLANE SPATIAL 2; G69, PLANE RESET 0
    bool orient;                 // G53.1, PLANE ... MOVE or TURN
    unsigned char has, relative; // per axis: a value given, incremental (IX, IC())
    unsigned char absolute;      // per axis: absolute whatever G91 says (AC())
    double given[5];
};

class nc_reader {
public:
    // letters: the machine's two rotary letters; inch: the unit worked in;
    // facts: the program's, read before.
    nc_reader(std::FILE *file, const char (&letters)[2], bool inch, const nc_facts &facts);
    // A reader of lines read elsewhere, by read() and apply() alone.
    nc_reader(const char (&letters)[2], bool inch, const nc_facts &facts) : nc_reader(nullptr, letters, inch, facts) {}
    // The next motion block or fault; false at the end of the file.
    bool next(nc_block &block);
    // What the lines applied last run after them: a subprogram's blocks,
    // a drilling cycle's moves; false when nothing more.
    bool called(nc_block &block);
    bool failed() const { return lines_.failed(); }
    long long bytes_read() const { return lines_.bytes_read(); }
    long line_number() const { return lines_.line_number(); }

    // A line read apart, on any thread: too_long for a line skipped; why
    // it is a fault goes to `fault`.
    void read(std::string_view text, bool too_long, nc_words &w, char (&fault)[96]) const;
    // The line applied, in the program's order, with its fault's text;
    // true with a motion block or a fault in `block`. Then called() gives
    // what it calls.
    bool apply(const nc_words &w, const char *fault, long line, nc_block &block);

private:
    void iso(std::string_view text, nc_words &w, char (&fault)[96]) const;
    void heidenhain(std::string_view text, nc_words &w, char (&fault)[96]) const;
    int axis_of(char letter) const;  // 0..4, or -1
    bool foreign(char letter) const; // a rotary letter of another machine
    void set(int axis, double value, bool incremental);
    void unit(bool inch) { scale_ = inch == inch_ ? 1 : inch ? MM_PER_INCH : 1 / MM_PER_INCH; }
    void polar_move(const nc_words &w, const double (&before)[2]);
    void tilt(const nc_words &w);
    void plane(std::string_view s, nc_words &w, char (&text)[96]) const;
    bool run(const nc_words &w, const char *fault, long line, nc_block &b);
    bool failing(nc_block &b, long line, const char *format, ...);
    void place(nc_block &b, long line, bool rapid, bool arc, bool has_axis);
    void arc_centre(const nc_words &w, const double (&start)[3], nc_block &b) const;
    const char *call(const nc_marks &m);
    bool drill(const nc_words &w, long line, nc_block &b);

    line_reader lines_;
    char letters_[2];
    bool inch_;
    nc_dialect dialect_;
    bool tape_;
    char spindle_;
    // What apply() changes, on lines apart from what read() reads.
    alignas(64) double scale_ = 1; // the program's unit to the one worked in
    double axes_[5] = {};          // where the program is; it starts at zero
    bool rapid_ = true;            // a move before any G0/G1 or F is taken as rapid
    double feed_ = NAN;            // F in force, per minute or revolution in the unit worked
    double rpm_ = NAN;
    int feed_mode_ = 0;
    bool feed_given_ = false; // in the block: what G93 wants
    bool arc_ = false;
    bool incremental_ = false;
    bool tcp_ = false;
    int percents_ = 0;        // % lines of a tape passed
    double pole_[2] = {};     // CC: X, Y in the unit worked in
    bool tcp_vector_ = false; // G43.5: I J K give the tool axis
    bool vector_known_ = false;
    double vector_[3] = {0, 0, 1};           // the tool axis last given
    bool tilted_ = false, oriented_ = false; // G68.2; and G53.1 since
    double origin_[3] = {};                  // of the tilted plane, in the unit worked in
    double frame_[3][3] = {};                // its axes, as columns
    // Calls and their end: labels run in frames, one a call deep.
    struct frame {
        const nc_label *label;
        line_reader lines;
        long line, runs;
        bool done; // M99: this run is over
    };
    std::shared_ptr<const nc_labels> labels_;
    std::vector<frame> frames_;
    long long called_lines_ = 0, most_called_lines_ = FEWEST_CALLED_LINES;
    bool ended_ = false;    // M30, M2: what follows runs only when called
    bool skipping_ = false; // ISO: a subprogram where it stands, up to its M99
    // Drilling cycles: what they keep for the holes after.
    int cycle_ = 0;     // 81 to 89; 0 none
    int plane_ = 0;     // G17, G18, G19
    int arc_sense_ = 0; // G3 1, G2 -1
    bool to_r_ = false; // G99: back to R; G98: to the first level
    double first_level_ = 0, r_level_ = 0, bottom_ = 0;
    bool r_known_ = false, bottom_known_ = false;
    nc_block queued_[5];
    int queued_count_ = 0, queued_at_ = 0;
};

// The machine's rotary letters as a program writes them; false, after
// saying why, when they are not one letter each other than G, N, O, X, Y, Z.
bool nc_letters(const machine_record &m, char (&letters)[2], std::FILE *err);

// The dialect and unit from the program's start; a whole pass at most.
// dialect_given: --dialect chose it. False when the file could not be read.
bool scan_nc(std::FILE *in, bool dialect_given, nc_facts &facts);

// What a text is, from its first megabyte (head_of reads it): a CL file
// when a GOTO/ record is there; else an NC program when a line reads as a
// block ("N10 G1", "X-5.", "BEGIN PGM", "5 L X+0"); else taken as a CL
// file, whose reading says what is wrong.
enum text_kind { CL_TEXT, NC_TEXT };
std::string head_of(std::FILE *in);
text_kind input_kind(std::string_view head);
