// NC programs written: ISO (as a plain Fanuc-like control reads it) or
// Heidenhain conversational, the words the readers beside it read. A block
// writes the words that changed, every axis after full().
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/rows.h"
#include "programs/nc_reader.h"

struct nc_writer_options {
    nc_dialect dialect = NC_ISO;
    bool inch = false;
    bool tcp = false;
    int decimals = 3;
    std::string program = "1";
    char letters[2] = {'A', 'C'};
    char spindle = 'Z'; // for TOOL CALL
    // A post writer's lines for the frame's own, where given: {program},
    // {tool}, {rpm} and {unit} filled in. TCPM is still turned on and off.
    const std::vector<std::string> *start = nullptr, *tool_change = nullptr, *end = nullptr;
};

enum { FEED_PER_MINUTE, FEED_INVERSE_TIME };

class nc_writer {
public:
    nc_writer(std::FILE *out, const nc_writer_options &o) : out_(out, -1), o_(o) {}
    void start(std::string_view source, std::string_view machine);
    void comment(std::string_view text);
    void tool(int number, double rpm);
    void spindle(double rpm, bool clockwise); // rpm 0: stopped
    void coolant(int m);                      // 7, 8 or 9
    // A move to the five axes: rapid, or at `feed` (per minute in the
    // program's unit, or 1 / minutes under inverse time).
    void move(const double (&axes)[5], bool rapid, double feed, int feed_mode);
    // An arc to the axes about the centre, per minute, in the plane normal
    // to X, Y or Z (plane 0, 1, 2; Heidenhain only 2), the rotaries still.
    void arc(const double (&axes)[5], const double (&centre)[3], int plane, bool clockwise, double feed);
    void full() { full_ = true; }
    // TCPM on before the first move where no tool change turned it on.
    void tcp_on(int tool);
    void end();
    bool flush() { return out_.flush(); }
    long rapid_blocks = 0, feed_blocks = 0, arc_blocks = 0;

private:
    void line(const std::string &text);
    void block(const double (&axes)[5], int motion, double feed, int feed_mode, const double *centre, int plane);
    void lines(const std::vector<std::string> &frame, int tool, double rpm);
    std::string number(double v) const;
    out_buffer out_;
    nc_writer_options o_;
    long block_ = 0; // Heidenhain's numbers
    bool full_ = true;
    std::string written_[5];
    int motion_ = -1, feed_mode_ = -1;
    int plane_ = 2;    // ISO's G17 at the start
    std::string pole_; // Heidenhain's CC as written last
    std::string feed_;
    bool tcp_on_ = false;
};
