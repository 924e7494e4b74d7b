// What differs between the systems the command runs on, each in a file of
// its own: platform_posix.cpp, platform_win32.cpp. Paths are UTF-8.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Separates the folders of TOOLAXIS_MACHINES.
extern const char PATH_LIST_SEPARATOR;

// Arguments as UTF-8, whatever the system hands the program.
std::vector<std::string> utf8_arguments(int argc, char **argv);

std::FILE *open_file(const char *path, const char *mode);
// To a byte of a file past 2 GB too, where a long may not reach.
bool seek_to(std::FILE *f, long long offset);
// A new empty file of its own, made where `next_to` (a path) lies or, for an
// empty one, in the temporary folder; its path, or empty on failure. The
// caller removes it.
std::string new_file_path(const std::string &next_to);
// Puts `from` in place of `to`, in one step where the system can.
bool replace_file(const char *from, const char *to);
// A file for reading and writing that is gone once closed; null on failure.
std::FILE *temporary_file();
bool is_directory(const char *path);
// Size in bytes of a regular file, -1 when it has none.
long long file_size(const char *path);
// Whether both paths name one file.
bool same_file(const char *a, const char *b);
// Whether an argument is a path rather than a name: it has a separator.
bool has_path_separator(const std::string &text);
// The *.toml files of a folder, sorted; false when there is no such folder.
bool toml_files_in(const std::string &folder, std::vector<std::string> &files);
// An environment variable as UTF-8; false when it is not set.
bool environment(const char *name, std::string &value);
// The user's own machine folder; empty when the system gives none.
std::string user_machine_folder();
// The system's machine folders, read after the user's: on Linux
// /etc/toolaxis/machines, then share/toolaxis/machines of the prefix the
// command is installed in, found from its own path. None on Windows.
std::vector<std::string> system_machine_folders();

// Whether the stream is a terminal (a console), where a progress line shows.
bool is_terminal(std::FILE *f);
// Writes the progress text over the last; an empty text clears it.
void draw_progress(std::FILE *f, const char *text);

// Work run beside the caller's on a thread of its own, until waited for;
// null when no thread could start, and then the work has not run.
struct beside;
beside *start_beside(void (*work)(void *), void *data);
void wait_beside(beside *b);
// Gives the processor to another thread that is ready, if any.
void let_others_run();
// Sleeps a little: for a thread that has found nothing to do for a while.
void rest_briefly();
// The processor cores the process may run on; 0 when the system does not say.
int usable_cores();
