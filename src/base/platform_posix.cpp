#include "base/platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <sched.h>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>

const char PATH_LIST_SEPARATOR = ':';

std::vector<std::string> utf8_arguments(int argc, char **argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

std::FILE *open_file(const char *path, const char *mode)
{
    return std::fopen(path, mode);
}

bool seek_to(std::FILE *f, long long offset)
{
    return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::string new_file_path(const std::string &next_to)
{
    std::string folder;
    const std::size_t slash = next_to.rfind('/');
    if (!next_to.empty())
        folder = slash == std::string::npos ? "." : next_to.substr(0, slash == 0 ? 1 : slash);
    else if (const char *tmp = std::getenv("TMPDIR"); tmp && *tmp)
        folder = tmp;
    else
        folder = "/tmp";
    std::string pattern = folder + "/.toolaxis-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return {};
    close(fd);
    return pattern;
}

bool replace_file(const char *from, const char *to)
{
    return std::rename(from, to) == 0;
}

std::FILE *temporary_file()
{
    return std::tmpfile();
}

bool is_directory(const char *path)
{
    struct stat s;
    return stat(path, &s) == 0 && S_ISDIR(s.st_mode);
}

long long file_size(const char *path)
{
    struct stat s;
    return stat(path, &s) == 0 && S_ISREG(s.st_mode) ? static_cast<long long>(s.st_size) : -1;
}

bool same_file(const char *a, const char *b)
{
    struct stat x, y;
    return stat(a, &x) == 0 && stat(b, &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

bool has_path_separator(const std::string &text)
{
    return text.find('/') != std::string::npos;
}

bool toml_files_in(const std::string &folder, std::vector<std::string> &files)
{
    DIR *d = opendir(folder.c_str());
    if (!d)
        return false;
    std::vector<std::string> found;
    while (const dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".toml") == 0) {
            const std::string path = folder + (folder.back() == '/' ? "" : "/") + name;
            if (file_size(path.c_str()) >= 0)
                found.push_back(path);
        }
    }
    closedir(d);
    std::sort(found.begin(), found.end());
    files = std::move(found);
    return true;
}

bool environment(const char *name, std::string &value)
{
    const char *v = std::getenv(name);
    if (!v)
        return false;
    value = v;
    return true;
}

std::string user_machine_folder()
{
    std::string base;
    if (environment("XDG_CONFIG_HOME", base) && !base.empty() && base[0] == '/')
        return base + "/toolaxis/machines";
    if (environment("HOME", base) && !base.empty())
        return base + "/.config/toolaxis/machines";
    return "";
}

std::vector<std::string> system_machine_folders()
{
    std::vector<std::string> folders = {"/etc/toolaxis/machines"};
    // The prefix is the folder above the command's own: bin/toolaxis.
    char own[4096];
    const ssize_t got = readlink("/proc/self/exe", own, sizeof own - 1);
    if (got > 0) {
        std::string path(own, static_cast<std::size_t>(got));
        const std::size_t bin = path.rfind('/');
        const std::size_t prefix = bin == std::string::npos || bin == 0 ? std::string::npos : path.rfind('/', bin - 1);
        if (prefix != std::string::npos)
            folders.push_back(path.substr(0, prefix) + "/share/toolaxis/machines");
    }
    return folders;
}

bool is_terminal(std::FILE *f)
{
    return isatty(fileno(f)) == 1;
}

void draw_progress(std::FILE *f, const char *text)
{
    std::fprintf(f, *text ? "\r%s" : "\r\033[K", text);
    std::fflush(f);
}

struct beside {
    std::thread thread;
};

beside *start_beside(void (*work)(void *), void *data)
{
    try {
        return new beside{std::thread(work, data)};
    } catch (const std::exception &) {
        return nullptr;
    }
}

void wait_beside(beside *b)
{
    b->thread.join();
    delete b;
}

void let_others_run()
{
    sched_yield();
}

void rest_briefly()
{
    const timespec pause = {0, 50000};
    nanosleep(&pause, nullptr);
}

int usable_cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 0;
    return CPU_COUNT(&set);
}
