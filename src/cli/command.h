// What the subcommands' options share, and the settling of them once parsed:
// the machine, the pose before, the part's origin, the threads.
#pragma once

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "geometry/pose.h"

struct command {
    CLI::App *sub = nullptr;
    std::string machine_text;
    double tool_length = 0;
    std::string origin_text;
    std::vector<std::string> folders;
    std::string from_text;
    int digits = -1;
    std::string format = "csv";
    std::vector<std::string> arguments;
    int threads = 0; // 0: the cores the process may use
};

// What a command's options come to, once its machine is found.
struct settled {
    machine_record target;
    angle_pair from = {0, 0};
    vec3 origin = {0, 0, 0};
    const vec3 *origin_given = nullptr; // &origin when --origin was given
    int threads = 1;
    std::size_t batch_size = 0; // records a batch holds; 0: the usual
};

extern const char *const MACHINE_HELP;
extern const char *const FOLDER_HELP;

void add_machine_options(CLI::App *sub, command &c);
void add_threads_option(CLI::App *sub, command &c);
void add_geometry_options(CLI::App *sub, command &c, const char *unit);
void add_circle_option(CLI::App *sub, std::string &circle);
int circle_of(const std::string &circle); // CIRCLE_FROM_FILE, CIRCLE_CW, CIRCLE_CCW

// Says what is wrong, and returns the usage status.
int usage(const std::string &what);
// Exactly `count` numbers separated by commas, as "FIRST,SECOND" or "X,Y,Z".
bool read_list(const std::string &text, double *values, int count);
std::vector<const char *> pointers(const std::vector<std::string> &texts);

// Returns 0, or the exit status after saying what is wrong.
int settle(const command &c, settled &s);

// Each subcommand: its options added to the app, and its run once parsed.
struct machines_command {
    command c;
    std::string show_id;
    std::vector<std::string> check_files;
    bool ids_only = false;
};
CLI::App *add_machines_command(CLI::App &app, machines_command &m);
int run_machines_command(const machines_command &m);

CLI::App *add_rows_command(CLI::App &app, const char *name, const char *description, command &c, bool inverse);
int run_rows_command(const command &c, bool inverse);

struct check_command {
    command c;
    double max_step = 5;
    bool plan = false;
    std::string csv_path, plot_path, units, linearize_path, input, dialect, circle;
    double tolerance = NAN;
    bool tcp = false;
};
CLI::App *add_check_command(CLI::App &app, check_command &k);
int run_check_command(const check_command &k);

struct verify_command {
    command c;
    double tolerance = NAN, angle_tolerance = 0.01;
    bool tcp = false;
    std::string dialect, circle;
};
CLI::App *add_verify_command(CLI::App &app, verify_command &v);
int run_verify_command(const verify_command &v);

struct post_command {
    command c;
    double max_step = 5, tolerance = NAN, angle_tolerance = NAN, retract = NAN;
    bool tcp = false;
    int decimals = -1;
    std::string output, dialect, feed, circle, program, units;
};
CLI::App *add_post_command(CLI::App &app, post_command &p);
int run_post_command(const post_command &p);
